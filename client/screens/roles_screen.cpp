/*
 * Shows the business's roles in a PantallaLista table fed by RolService through the remote list
 * named "roles", with a "new role" button and a KPI of the row count, both refreshed on every list
 * change. celda renders the six columns by index, and acciones gives each row an edit and a delete
 * action gated by the ROLES permissions, with a reason text for system roles (es_sistema).
 * Creating and editing first await the role catalogue, then open RolModal with the catalogue
 * filtered by the business mode; deleting asks for confirmation before calling
 * RolService::eliminar. Both paths show a toast and reload the list on success.
 */
#include "screens/roles_screen.h"

#include <QJsonArray>

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/rol_provider.h"
#include "services/rol_service.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "utils/modo_negocio.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/orvane_toast.h"
#include "widgets/dialogos/rol_modal.h"

namespace {
// kSeccion is the permission section checked for crear, editar and eliminar; kLista is the list
// name shared by listaEn and the screen's configuration.
const QString kSeccion = QStringLiteral("ROLES");
const QString kLista = QStringLiteral("roles");

ListaRemota<QJsonObject>::Config configLista()
{
    return {.fuente = [](qint64 idNegocio, ConsultaLista c) { return RolService::listar(idNegocio, std::move(c)); }};
}

qint64 enteroO(const QJsonObject &o, const QString &clave)
{
    // A missing or unreadable field reads as 0.
    return lectura::entero(o.value(clave)).value_or(0);
}

bool esSistema(const QJsonObject &rol)
{
    return lectura::esVerdadero(rol.value(QStringLiteral("es_sistema")));
}
}

ListaRemota<QJsonObject> &RolesScreen::listaEn(AmbitoRaiz &ambito)
{
    // Reaches the same named list and source the screen uses, without building the screen.
    return ListaRemota<QJsonObject>::de(ambito, kLista, configLista());
}

const QList<AppTableColumn> &RolesScreen::columnas()
{
    // The order here is the column index celda switches on, from 0 (name) to 5 (actions).
    static const QList<AppTableColumn> c = {
        {QStringLiteral("ROL"), QString(), 22},
        {QStringLiteral("DESCRIPCIÓN"), QString(), 30},
        {QStringLiteral("SECCIONES"), QString(), 14, Qt::AlignHCenter},
        {QStringLiteral("USUARIOS"), QString(), 12, Qt::AlignHCenter},
        {QStringLiteral("TIPO"), QString(), 12},
        {QStringLiteral("ACCIONES"), QString(), 10},
    };
    return c;
}

QString RolesScreen::textoEliminar(const QString &nombre, qint64 n)
{
    // Example: n 1 gives "1 usuario asignado" and n 3 gives "3 usuarios asignados"; n 0 or less
    // gives the permanent-deletion text with the name.
    if (n > 0)
        return QStringLiteral("Este rol tiene ")
               + (n == 1 ? QStringLiteral("1 usuario asignado") : QString::number(n) + QStringLiteral(" usuarios asignados"))
               + QStringLiteral(". Reasígnalos antes de eliminarlo.");
    return QStringLiteral("El rol \"") + nombre + QStringLiteral("\" se eliminará permanentemente.");
}

RolesScreen::RolesScreen(AmbitoRaiz &ambito, QWidget *parent)
    : PantallaLista(ambito,
                    {.pagina = {.titulo = QStringLiteral("Roles y Permisos"),
                                .subtitulo = QStringLiteral("Define los roles de tu negocio y qué puede hacer cada uno"),
                                .iconoVacio = QStringLiteral("shield"), .textoVacio = QStringLiteral("Aún no hay roles personalizados")},
                     .nombreLista = kLista,
                     .lista = configLista(),
                     .columnas = columnas()},
                    parent)
{
    setObjectName(QStringLiteral("rolesScreen"));
    nuevo_ = AppButton::primary(QStringLiteral("Nuevo rol"),
                                {.icono = QStringLiteral("plus"), .onPressed = [this] { abrirModal(std::nullopt); }, .small = true});
    nuevo_->setObjectName(QStringLiteral("nuevoRol"));
    pagina_->cabecera()->addAction(nuevo_);
    kpi_ = new AppKpiCard(QStringLiteral("Roles definidos"), QStringLiteral("0"), QStringLiteral("shield-check"));
    kpi_->setObjectName(QStringLiteral("kpiRoles"));
    pagina_->cabecera()->addKpi(kpi_);
    pagina_->tabla()->setObjectName(QStringLiteral("tablaRoles"));

    setLector({.celda = [this](const QJsonObject &r, int c) { return celda(r, c); },
               .id = [](const QJsonObject &r) {
                   const auto id = lectura::entero(r.value(QStringLiteral("id_rol")));
                   // Without a readable id_rol the row key is just "rol_".
                   return QStringLiteral("rol_") + (id ? QString::number(*id) : QString());
               },
               .acciones = [this](const QJsonObject &r) { return acciones(r); }});
    // On every state change the button's visibility follows the crear permission again, and the
    // KPI shows how many rows the state holds.
    alCambiar([this](const EstadoLista<QJsonObject> &s) {
        nuevo_->setVisible(puede(kSeccion, QStringLiteral("crear")));
        kpi_->setValue(QString::number(s.filas.size()));
    });
    // Starts loading the role catalogue early; abrirModal still awaits cargar before it shows the
    // modal.
    ambito_.de<CatalogoRolesNotifier>().cargar();
    // Runs last, after the reader and the listener are set, so the first state is already handled
    // by both.
    iniciar();
}

QList<QJsonObject> RolesScreen::catalogoDelModo() const
{
    return catalogoRolesDelModo(ambito_.de<CatalogoRolesNotifier>().state(), ambito_.auth().modoNegocio());
}

AppCelda RolesScreen::celda(const QJsonObject &rol, int columna) const
{
    const bool sistema = esSistema(rol);
    switch (columna) {
    case 0: {
        const QString nombre = lectura::texto(rol.value(QStringLiteral("nombre")));
        // An empty name shows "-"; an empty description below shows an em dash.
        AppCelda c = AppCelda::de(nombre.isEmpty() ? QStringLiteral("-") : nombre, 700);
        c.icono = sistema ? QStringLiteral("shield-check") : QStringLiteral("shield");
        return c;
    }
    case 1: {
        const QString desc = lectura::texto(rol.value(QStringLiteral("descripcion")));
        return AppCelda::de(desc.isEmpty() ? QStringLiteral("—") : desc, 400, &OrvaneColors::text2);
    }
    case 2:
        // The number of entries in secciones; a missing or non-array value counts as 0.
        return AppCelda::de(QString::number(rol.value(QStringLiteral("secciones")).toArray().size()), 600);
    case 3:
        return AppCelda::de(QString::number(enteroO(rol, QStringLiteral("usuarios_count"))), 600);
    case 4: {
        const OrvaneColors &c = OrvaneColors::c();
        return (sistema ? AppCelda::insignia(QStringLiteral("Sistema"), c.accent, c.accentSoft)
                        : AppCelda::insignia(QStringLiteral("Personalizado"), c.info, conOpacidad(c.info, 0.10)))
            .llamada(QStringLiteral("tipo"));
    }
    default:
        // Column 5, and any other index, renders the actions cell.
        return AppCelda::acciones();
    }
}

AccionesFila RolesScreen::acciones(const QJsonObject &rol)
{
    QPointer<RolesScreen> yo(this);
    const bool sistema = esSistema(rol);
    // Each action is added with its permission flag and, for system roles, a reason text; how a
    // disallowed action looks depends on the Deshabilitar policy.
    AccionesFila a(PoliticaDerechos::Deshabilitar);
    a.agregar({.nombre = QStringLiteral("editar"), .icono = QStringLiteral("pencil-simple"), .color = &OrvaneColors::text2,
               .tooltip = QStringLiteral("Editar"),
               .alPulsar = [yo, rol] {
                   // The row callback can outlive the screen, so it acts only while the screen
                   // exists.
                   if (yo)
                       yo->abrirModal(rol);
               }},
              puede(kSeccion, QStringLiteral("editar")), sistema ? QStringLiteral("Rol del sistema (no editable)") : QString());
    a.agregar({.nombre = QStringLiteral("eliminar"), .icono = QStringLiteral("trash"), .color = &OrvaneColors::danger,
               .tooltip = QStringLiteral("Eliminar"),
               .alPulsar = [yo, rol] {
                   if (yo)
                       yo->confirmarEliminar(rol);
               }},
              puede(kSeccion, QStringLiteral("eliminar")), sistema ? QStringLiteral("No eliminable") : QString());
    return a;
}

QCoro::Task<> RolesScreen::abrirModal(std::optional<QJsonObject> rol)
{
    QPointer<RolesScreen> yo(this);
    // Waits until the catalogue is loaded so the modal gets catalogoDelModo's entries; the screen
    // may close meanwhile, hence the check below.
    co_await ambito_.de<CatalogoRolesNotifier>().cargar();
    if (!yo)
        co_return;
    // Read before rol is moved into show, which decides between the "created" and "updated"
    // toasts.
    const bool nuevo = !rol;
    RolModal::show(yo, yo->catalogoDelModo(), [yo, nuevo] {
        if (!yo)
            return;
        OrvaneToast::success(yo, nuevo ? QStringLiteral("Rol creado") : QStringLiteral("Rol actualizado"));
        yo->recargar();
    }, yo->ambito_, std::move(rol));
}

QCoro::Task<> RolesScreen::confirmarEliminar(QJsonObject rol)
{
    const std::optional<qint64> id = lectura::entero(rol.value(QStringLiteral("id_rol")));
    // A role without a readable id_rol cannot be deleted, so nothing is shown.
    if (!id)
        co_return;
    const QString nombre = lectura::texto(rol.value(QStringLiteral("nombre")));
    auto *cuerpo = AppType::etiqueta(textoEliminar(nombre, enteroO(rol, QStringLiteral("usuarios_count"))), AppTextStyle::body);
    cuerpo->setObjectName(QStringLiteral("textoEliminarRol"));
    cuerpo->setWordWrap(true);
    // The button callbacks close the modal only while the body still exists.
    QPointer<QWidget> pc(cuerpo);
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [pc] {
                                          if (pc)
                                              AppModal::cerrar(pc, false);
                                      }});
    auto *eliminar = AppButton::danger(QStringLiteral("Eliminar"), {.icono = QStringLiteral("trash"), .onPressed = [pc] {
                                           if (pc)
                                               AppModal::cerrar(pc, true);
                                       }});
    eliminar->setObjectName(QStringLiteral("confirmarEliminarRol"));
    QPointer<RolesScreen> yo(this);
    const QVariant r = co_await AppModal::show(this, QStringLiteral("Eliminar rol"), cuerpo,
                                               {.actions = {cancelar, eliminar}, .subtitle = nombre});
    // Only a boolean true continues; Cancelar's false or any other close ends here.
    if (!yo || !(r.typeId() == QMetaType::Bool && r.toBool()))
        co_return;
    const ResultadoServicio res = co_await RolService::eliminar(*id);
    // The screen may have closed while the deletion ran.
    if (!yo)
        co_return;
    if (res.exito()) {
        // The server's text is preferred; the fixed messages are used only when it is empty.
        OrvaneToast::success(yo, res.texto().isEmpty() ? QStringLiteral("Rol eliminado") : res.texto());
        yo->recargar();
    } else {
        OrvaneToast::error(yo, res.texto().isEmpty() ? QStringLiteral("No se pudo eliminar el rol") : res.texto());
    }
}
