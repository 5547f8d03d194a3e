/*
 * Builds the employees list on the shared list screen: the constructor sets the page texts, the
 * remote list kept in the scope under kLista, three KPI cards, the row reader and a state
 * listener, then starts the list. Each list state repaints the header (the KPIs from the stats,
 * the new button by right). Row actions lead to the employee form, the delete flow, reactivation
 * or the account modal. Every deferred path holds a QPointer to the screen and stops once the
 * screen is gone, and a write reloads from page 1.
 */
#include "screens/empleados_screen.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "screens/usuarios_screen.h"
#include "services/empleado_service.h"
#include "utils/cantidad.h"
#include "utils/moneda.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/eliminar_dialog.h"
#include "widgets/dialogos/empleado_modal.h"
#include "widgets/dialogos/usuario_modal.h"
#include "widgets/shared/orvane_toast.h"

namespace {
// The rights section that puede checks for the crear, editar and eliminar actions of this screen.
const QString kSeccion = QStringLiteral("EMPLEADOS");
// The name of the list in the scope; listaEn and the constructor both use it, so both reach the
// same ListaRemota.
const QString kLista = QStringLiteral("empleados");

// Built in one place so the list found by name through listaEn has the same source and query as
// the one the screen passes.
ListaRemota<QJsonObject>::Config configLista()
{
    return {.fuente = &EmpleadoService::listar, .consulta = EmpleadoService::consulta()};
}

// An empty text and a missing key both give the fallback, e.g. an employee without "cargo" shows
// "-".
QString textoO(const QJsonObject &o, const QString &clave, const QString &porDefecto)
{
    const QString t = lectura::texto(o.value(clave));
    return t.isEmpty() ? porDefecto : t;
}
}

// Reaches the employees list held by the scope, with this screen's configuration, without needing
// the screen itself.
ListaRemota<QJsonObject> &EmpleadosScreen::listaEn(AmbitoRaiz &ambito)
{
    return ListaRemota<QJsonObject>::de(ambito, kLista, configLista());
}

const QList<AppTableColumn> &EmpleadosScreen::columnas()
{
    // Built once. The order of these entries is the order of celda's cases (0 code … 6 status,
    // then the actions), so a column added or moved here needs the switch changed too. The last
    // number is the column's share of the width.
    static const QList<AppTableColumn> c = {
        {QStringLiteral("CÓDIGO"), QStringLiteral("CODIGO"), 8},
        {QStringLiteral("DOCUMENTO"), QStringLiteral("DOCUMENTO"), 11},
        {QStringLiteral("NOMBRE"), QStringLiteral("NOMBRE"), 22},
        {QStringLiteral("CARGO"), QStringLiteral("CARGO"), 14},
        {QStringLiteral("SALARIO"), QStringLiteral("SALARIO"), 12},
        {QStringLiteral("ACCESO"), QString(), 9},
        {QStringLiteral("ESTADO"), QStringLiteral("ESTADO"), 9},
        {QStringLiteral("ACCIONES"), QString(), 9},
    };
    return c;
}

EmpleadosScreen::EmpleadosScreen(AmbitoRaiz &ambito, QWidget *parent)
    : PantallaLista(ambito,
                    {.pagina = {.titulo = QStringLiteral("Empleados"), .subtitulo = QStringLiteral("Personal de la empresa · base para nómina"),
                                .busqueda = QStringLiteral("Buscar por nombre, documento o cargo..."),
                                .iconoVacio = QStringLiteral("identification-badge"), .textoVacio = QStringLiteral("No se encontraron empleados")},
                     .nombreLista = kLista,
                     .lista = configLista(),
                     .columnas = columnas()},
                    parent)
{
    setObjectName(QStringLiteral("empleadosScreen"));
    AppPageHeader *cabecera = pagina_->cabecera();
    // Without an employee, abrirFormulario opens the form for a new one. Whether the button shows
    // is decided in pintarCabecera on each list state.
    nuevo_ = AppButton::primary(QStringLiteral("Nuevo empleado"),
                                {.icono = QStringLiteral("user-plus"), .onPressed = [this] { abrirFormulario(std::nullopt); }, .small = true});
    nuevo_->setObjectName(QStringLiteral("nuevoEmpleado"));
    cabecera->addAction(nuevo_);
    kpiTotal_ = new AppKpiCard(QStringLiteral("Total empleados"), QStringLiteral("0"), QStringLiteral("users"));
    kpiTotal_->setObjectName(QStringLiteral("kpiTotalEmpleados"));
    kpiActivos_ = new AppKpiCard(QStringLiteral("Activos"), QStringLiteral("0"), QStringLiteral("user-check"));
    kpiActivos_->setObjectName(QStringLiteral("kpiActivos"));
    kpiNuevos_ = new AppKpiCard(QStringLiteral("Nuevos este mes"), QStringLiteral("+0"), QStringLiteral("user-plus"));
    kpiNuevos_->setObjectName(QStringLiteral("kpiNuevosMes"));
    cabecera->addKpi(kpiTotal_);
    cabecera->addKpi(kpiActivos_);
    cabecera->addKpi(kpiNuevos_);
    pagina_->buscador()->setObjectName(QStringLiteral("buscarEmpleados"));
    pagina_->paginador()->setObjectName(QStringLiteral("paginadorEmpleados"));
    pagina_->tabla()->setObjectName(QStringLiteral("tablaEmpleados"));
    pagina_->vacio()->setObjectName(QStringLiteral("sinEmpleados"));

    agregarFiltroEstado();

    // A write reloads from page 1.
    setRecargaDesdeLaPrimera(true);
    // A row's id is "empleado_" plus id_empleado, or just "empleado_" when the id can't be read.
    // Inactive employees are drawn muted.
    setLector({.celda = [this](const QJsonObject &e, int c) { return celda(e, c); },
               .id = [](const QJsonObject &e) {
                   const auto id = lectura::entero(e.value(QStringLiteral("id_empleado")));
                   return QStringLiteral("empleado_") + (id ? QString::number(*id) : QString());
               },
               .atenuada = [](const QJsonObject &e) { return !ficha_empleado::activo(e); },
               .acciones = [this](const QJsonObject &e) { return acciones(e); }});
    // Every list state repaints the header, so the main button follows the current rights and the
    // KPIs follow the stats of the last answer.
    alCambiar([this](const EstadoLista<QJsonObject> &s) { pintarCabecera(s); });
    // Called after the reader and the listener are set.
    iniciar();
}

void EmpleadosScreen::pintarCabecera(const EstadoLista<QJsonObject> &s)
{
    // The button hides, rather than being disabled, without EMPLEADOS crear.
    nuevo_->setVisible(puede(kSeccion, QStringLiteral("crear")));
    kpiTotal_->setValue(cantidad::entero(cifra(s.stats, QStringLiteral("total_registros"))));
    kpiActivos_->setValue(cantidad::entero(cifra(s.stats, QStringLiteral("activos"))));
    // The count gets a "+" in front, e.g. nuevos_mes 3 gives "+3".
    kpiNuevos_->setValue(QStringLiteral("+") + cantidad::entero(cifra(s.stats, QStringLiteral("nuevos_mes"))));
}

AppCelda EmpleadosScreen::celda(const QJsonObject &e, int columna) const
{
    switch (columna) {
    case 0:
        return AppCelda::leyenda(textoO(e, QStringLiteral("codigo_comercial"), QStringLiteral("-")));
    case 1:
        return AppCelda::de(textoO(e, QStringLiteral("numero_documento"), QStringLiteral("-")), 600);
    case 2:
        // No fallback here: an employee without a name shows an empty cell.
        return AppCelda::de(lectura::texto(e.value(QStringLiteral("nombre_completo"))).toUpper(), 700);
    case 3:
        return AppCelda::de(textoO(e, QStringLiteral("cargo"), QStringLiteral("-")), 400, &OrvaneColors::text2);
    case 4:
        return AppCelda::de(moneda::formatoMoneda(lectura::dinero(e.value(QStringLiteral("salario_base")))), 700);
    case 5:
        // "Sin acceso" takes the muted text colour instead of a badge kind.
        return (ficha_empleado::tieneAcceso(e) ? AppCelda::insignia(QStringLiteral("Con acceso"), AppStatusBadge::Kind::info)
                                               : AppCelda::insignia(QStringLiteral("Sin acceso"), OrvaneColors::c().text3))
            .llamada(QStringLiteral("acceso"));
    case 6:
        return (ficha_empleado::activo(e) ? AppCelda::insignia(QStringLiteral("Activo"), AppStatusBadge::Kind::success)
                                          : AppCelda::insignia(QStringLiteral("Inactivo"), AppStatusBadge::Kind::error))
            .llamada(QStringLiteral("estado"));
    default:
        return AppCelda::acciones();
    }
}

AccionesFila EmpleadosScreen::acciones(const QJsonObject &e)
{
    // The actions run later, on a click; the QPointer lets each one do nothing if the screen is
    // gone by then.
    QPointer<EmpleadosScreen> yo(this);
    const bool act = ficha_empleado::activo(e);
    const bool acc = ficha_empleado::tieneAcceso(e);
    // An action whose right is false stays in the row but is disabled.
    AccionesFila a(PoliticaDerechos::Deshabilitar);
    a.agregar({.nombre = QStringLiteral("editar"), .icono = QStringLiteral("pencil-simple"), .color = &OrvaneColors::text2,
               .tooltip = QStringLiteral("Editar"),
               .alPulsar = [yo, e] {
                   if (yo)
                       yo->abrirFormulario(e);
               }},
              puede(kSeccion, QStringLiteral("editar")));
    // Creating an account needs USUARIOS crear, not a right of this section.
    const bool creaCuentas = puede(QStringLiteral("USUARIOS"), QStringLiteral("crear"));
    // The last argument is the reason the action is off: "Ya tiene cuenta" when the employee has
    // access; "Empleado inactivo" when inactive and the user may create accounts; otherwise none.
    // E.g. an inactive employee without access, for a user without USUARIOS crear, gets no reason
    // and is disabled by the right alone.
    a.agregar({.nombre = QStringLiteral("crearAcceso"), .icono = QStringLiteral("key"), .color = &OrvaneColors::accent,
               .tooltip = QStringLiteral("Crear acceso"),
               .alPulsar = [yo, e] {
                   if (yo)
                       yo->crearAcceso(e);
               }},
              creaCuentas, acc ? QStringLiteral("Ya tiene cuenta") : (!act && creaCuentas) ? QStringLiteral("Empleado inactivo") : QString());
    const std::optional<qint64> id = lectura::entero(e.value(QStringLiteral("id_empleado")));
    std::function<void()> tercera;
    // Active with an id: delete, asking EmpleadoService::eliminable before eliminar. Inactive:
    // reactivate. Active without a readable id: tercera stays empty and the button has nothing to
    // run.
    if (act && id) {
        const qint64 idE = *id;
        tercera = [yo, idE] {
            if (yo)
                yo->eliminarFila(QStringLiteral("empleado"), [idE] { return EmpleadoService::eliminable(idE); },
                                 [idE] { return EmpleadoService::eliminar(idE); });
        };
    } else if (!act) {
        tercera = [yo, e] {
            if (yo)
                yo->reactivar(e);
        };
    }
    // The same slot changes icon, colour and tooltip with the state, and is gated by EMPLEADOS
    // eliminar in both forms.
    a.agregar({.nombre = QStringLiteral("eliminarOReactivar"), .icono = act ? QStringLiteral("trash") : QStringLiteral("arrow-counter-clockwise"),
               .color = act ? &OrvaneColors::danger : &OrvaneColors::info,
               .tooltip = act ? QStringLiteral("Eliminar") : QStringLiteral("Reactivar"), .alPulsar = tercera},
              puede(kSeccion, QStringLiteral("eliminar")));
    return a;
}

void EmpleadosScreen::abrirFormulario(std::optional<QJsonObject> empleado)
{
    QPointer<EmpleadosScreen> yo(this);
    // An object without id_empleado counts as new, which picks the toast text. The reactivation
    // path passes a row with its id, so it reads "Empleado actualizado".
    const bool nuevo = !empleado || !empleado->contains(QStringLiteral("id_empleado"));
    // The modal can close after the screen is gone, hence the check before the toast and the
    // reload.
    EmpleadoModal::show(this, std::move(empleado), [yo, nuevo](const QJsonObject &) {
        if (!yo)
            return;
        OrvaneToast::success(yo, nuevo ? QStringLiteral("Empleado registrado") : QStringLiteral("Empleado actualizado"));
        yo->recargar();
    }, ambito_);
}

QCoro::Task<> EmpleadosScreen::reactivar(QJsonObject empleado)
{
    QPointer<EmpleadosScreen> yo(this);
    const QString nombre = lectura::texto(empleado.value(QStringLiteral("nombre_completo")));
    // Asked here; done through the form, where the employee's data can be brought up to date.
    const bool si = co_await eliminar_dialog::confirmarReactivacion(this, QStringLiteral("empleado"),
                                                                    QStringLiteral("¿Deseas reactivar a ") + nombre + QStringLiteral("?"), nombre);
    // Stops when the user declines, the screen is destroyed, or it is no longer visible (the user
    // left it).
    if (!yo || !si || !yo->isVisible())
        co_return;
    // The list is brought up to date first (page 1, same search, filter and sort), so the form opens
    // with the employee as the server holds it now, not as it was painted.
    const std::optional<qint64> id = lectura::entero(empleado.value(QStringLiteral("id_empleado")));
    co_await yo->lista().recargar(true);
    // The reload is awaited, so the screen is checked again afterwards.
    if (!yo || !yo->isVisible())
        co_return;
    // Takes the fresh row with the same id. If it isn't among the rows now loaded (e.g. beyond
    // page 1), the painted object is used as it was.
    if (id)
        for (const QJsonObject &fila : yo->estadoLista().filas)
            if (lectura::entero(fila.value(QStringLiteral("id_empleado"))) == id) {
                empleado = fila;
                break;
            }
    // The form opens already marked active; saving it is what reactivates the employee.
    empleado.insert(QStringLiteral("activo"), true);
    empleado.insert(QStringLiteral("estado_laboral"), QStringLiteral("activo"));
    yo->abrirFormulario(empleado);
}

QCoro::Task<> EmpleadosScreen::crearAcceso(QJsonObject empleado)
{
    QPointer<EmpleadosScreen> yo(this);
    // The roles come first; the await may outlive the screen or its visibility, so both are
    // checked before the modal opens.
    const QList<QJsonObject> roles = co_await UsuariosScreen::rolesAsignables(&ambito_);
    if (!yo || !yo->isVisible())
        co_return;
    // No user is given (a new account) and the employee is passed, so the account is created for
    // that employee; the list reloads on completion.
    UsuarioModal::show(yo, [yo] {
        if (yo)
            yo->recargar();
    }, yo->ambito_, roles, std::nullopt, empleado);
}
