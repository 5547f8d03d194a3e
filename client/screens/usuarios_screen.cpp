/*
 * Builds the accounts list screen on the shared PantallaLista pattern. The constructor passes the
 * list's name and source, the column table and a row reader. The reader's callbacks turn each
 * account object into cells, a row id, a muted flag and the row's actions. The same named list can
 * be reached through listaEn, so rolesAsignables and the account form read their roles from the
 * answer this screen loaded. Row actions hold a QPointer to the screen and do nothing once it is
 * destroyed. Saves reload the list; resets go through the shared confirmation dialog, which runs
 * reseteo.
 */
#include "screens/usuarios_screen.h"

#include <QDateTime>

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "services/usuario_service.h"
#include "utils/cantidad.h"
#include "utils/fechas.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/resetear_password_dialog.h"
#include "widgets/dialogos/usuario_modal.h"
#include "widgets/shared/orvane_toast.h"

namespace {
// kSeccion is the rights section that puede() is asked about for crear, editar and eliminar;
// kLista is the name the accounts list is kept under in the scope.
const QString kSeccion = QStringLiteral("USUARIOS");
const QString kLista = QStringLiteral("cuentas");

ListaRemota<QJsonObject>::Config configLista()
{
    // The constructor and listaEn both build their config here, so the screen and the static
    // helpers describe the same list with the same source and default query.
    return {.fuente = &UsuarioService::listar, .consulta = UsuarioService::consulta()};
}

QString textoO(const QJsonObject &o, const QString &clave, const QString &porDefecto)
{
    // An empty text, from a missing key or a blank value, falls back to the default; for example,
    // an account without codigo_comercial shows "-" in the code column.
    const QString t = lectura::texto(o.value(clave));
    return t.isEmpty() ? porDefecto : t;
}

bool activa(const QJsonObject &o)
{
    // Only an explicit false marks an account inactive: a missing, null or non-boolean "activo"
    // reads as active, so {"activo": null} gives true.
    const QJsonValue v = o.value(QStringLiteral("activo"));
    return !v.isBool() || v.toBool();
}

QCoro::Task<QJsonObject> reseteo(qint64 id)
{
    // Runs the reset request and hands its result map to confirmarResetearPassword as a plain JSON
    // object.
    const ResultadoServicio r = co_await UsuarioService::resetearPassword(id);
    co_return QJsonObject(r.mapa());
}
}

ListaRemota<QJsonObject> &UsuariosScreen::listaEn(AmbitoRaiz &ambito)
{
    // Uses the same name and config as the constructor's .nombreLista and .lista, so callers
    // outside the screen reach the list the screen shows.
    return ListaRemota<QJsonObject>::de(ambito, kLista, configLista());
}

QCoro::Task<QList<QJsonObject>> UsuariosScreen::rolesAsignables(QPointer<AmbitoRaiz> ambito)
{
    // Without a scope there are no roles, and the caller gets an empty list.
    if (!ambito)
        co_return {};
    ListaRemota<QJsonObject> &l = listaEn(*ambito);
    // The list is loaded only when it has never answered; a list that has already answered is read
    // as it stands.
    if (!l.state().respondida)
        co_await l.recargar();
    // The scope can be destroyed while the reload is awaited, so it is checked again and the list
    // is looked up afresh instead of reusing the reference l.
    if (!ambito)
        co_return {};
    // roles_asignables sits in the body of the list's answer, not in its rows; a missing key gives
    // an empty list.
    co_return lectura::objetos(listaEn(*ambito).state().cuerpo.value(QStringLiteral("roles_asignables")).toArray());
}

const QList<AppTableColumn> &UsuariosScreen::columnas()
{
    // Built on the first call and shared afterwards. The order here is the column index that celda
    // switches on: 0 is the code and 6 is the actions.
    static const QList<AppTableColumn> c = {
        {QStringLiteral("CÓDIGO"), QStringLiteral("CODIGO"), 8},
        {QStringLiteral("USUARIO"), QStringLiteral("USUARIO"), 14},
        {QStringLiteral("NOMBRE"), QStringLiteral("NOMBRE"), 20},
        {QStringLiteral("ROL"), QString(), 14},
        {QStringLiteral("ÚLTIMO ACCESO"), QString(), 14},
        {QStringLiteral("ESTADO"), QStringLiteral("ESTADO"), 9},
        {QStringLiteral("ACCIONES"), QString(), 14},
    };
    return c;
}

QString UsuariosScreen::fechaAcceso(const QJsonValue &v)
{
    // A null or absent value means the account has never signed in. This differs from a value that
    // fechas::leer cannot parse, which shows "-".
    if (v.isNull() || v.isUndefined())
        return QStringLiteral("Nunca");
    const auto t = fechas::leer(v);
    return t ? fechas::textoFechaHora(*t) : QStringLiteral("-");
}

QString UsuariosScreen::etiquetaRol(const QJsonObject &cuenta)
{
    // rol_nombre is preferred and rol is the fallback; if both are empty the label is empty and
    // the badge has no text.
    QString t = lectura::texto(cuenta.value(QStringLiteral("rol_nombre")));
    if (t.isEmpty())
        t = lectura::texto(cuenta.value(QStringLiteral("rol")));
    return t;
}

int UsuariosScreen::indiceColorRol(const QString &etiqueta)
{
    // Sums the UTF-16 units of the label as given, case included, so equal labels always get the
    // same tone. For example, "Cajero" sums to 67+97+106+101+114+111 = 596, and 596 % 5 = 1.
    int suma = 0;
    for (const QChar ch : etiqueta)
        suma += ch.unicode();
    return suma % 5;
}

QColor UsuariosScreen::colorRol(const QJsonObject &cuenta)
{
    // The two fixed colours are chosen by the lower-cased rol code, not by the display label, so a
    // role with a custom rol_nombre still matches here.
    const QString rol = lectura::texto(cuenta.value(QStringLiteral("rol"))).toLower();
    const OrvaneColors &c = OrvaneColors::c();
    if (rol == QStringLiteral("administrador"))
        return c.accent;
    if (rol == QStringLiteral("superusuario"))
        return QColor(0x45, 0x27, 0xA0);
    const QList<QColor> tonos = {c.info, c.warning, c.success, QColor(0x7E, 0x57, 0xC2), QColor(0x26, 0xA6, 0x9A)};
    // The index is always in the range 0 to 4 because the sum is never negative. Index 1 from
    // "Cajero" picks the warning tone.
    return tonos[indiceColorRol(etiquetaRol(cuenta))];
}

UsuariosScreen::UsuariosScreen(AmbitoRaiz &ambito, QWidget *parent)
    : PantallaLista(ambito,
                    {.pagina = {.titulo = QStringLiteral("Usuarios y Accesos"), .subtitulo = QStringLiteral("Cuentas de ingreso y roles del sistema"),
                                .busqueda = QStringLiteral("Buscar por usuario o nombre..."), .iconoVacio = QStringLiteral("users-three"),
                                .textoVacio = QStringLiteral("No se encontraron cuentas")},
                     .nombreLista = kLista,
                     .lista = configLista(),
                     .columnas = columnas()},
                    parent)
{
    setObjectName(QStringLiteral("usuariosScreen"));
    AppPageHeader *cabecera = pagina_->cabecera();
    nuevo_ = AppButton::primary(QStringLiteral("Nueva cuenta"),
                                {.icono = QStringLiteral("user-plus"), .onPressed = [this] { abrirFormulario(std::nullopt); }, .small = true});
    nuevo_->setObjectName(QStringLiteral("nuevaCuenta"));
    cabecera->addAction(nuevo_);
    kpiTotal_ = new AppKpiCard(QStringLiteral("Total cuentas"), QStringLiteral("0"), QStringLiteral("users"));
    kpiTotal_->setObjectName(QStringLiteral("kpiTotalCuentas"));
    cabecera->addKpi(kpiTotal_);
    pagina_->buscador()->setObjectName(QStringLiteral("buscarCuentas"));
    pagina_->paginador()->setObjectName(QStringLiteral("paginadorCuentas"));
    pagina_->tabla()->setObjectName(QStringLiteral("tablaCuentas"));

    agregarFiltroEstado(true);

    // A write reloads from page 1.
    setRecargaDesdeLaPrimera(true);
    // The id callback gives "cuenta_<id_usuario>", or just "cuenta_" when the id is missing.
    // atenuada mutes every inactive row.
    setLector({.celda = [this](const QJsonObject &c, int col) { return celda(c, col); },
               .id = [](const QJsonObject &c) {
                   const auto id = lectura::entero(c.value(QStringLiteral("id_usuario")));
                   return QStringLiteral("cuenta_") + (id ? QString::number(*id) : QString());
               },
               .atenuada = [](const QJsonObject &c) { return !activa(c); },
               .acciones = [this](const QJsonObject &c) { return acciones(c); }});
    // Runs on each change of the list state: the create button follows the current crear right,
    // and the card shows the list's total count.
    alCambiar([this](const EstadoLista<QJsonObject> &s) {
        nuevo_->setVisible(puede(kSeccion, QStringLiteral("crear")));
        kpiTotal_->setValue(cantidad::entero(s.total));
    });
    // Called after the reader and the change handler are set.
    iniciar();
}

AppCelda UsuariosScreen::celda(const QJsonObject &c, int columna) const
{
    // The case numbers follow the order of columnas().
    switch (columna) {
    case 0:
        return AppCelda::leyenda(textoO(c, QStringLiteral("codigo_comercial"), QStringLiteral("-")));
    case 1:
        return AppCelda::de(QLatin1Char('@') + textoO(c, QStringLiteral("username"), QStringLiteral("-")), 600);
    case 2:
        return AppCelda::de(lectura::texto(c.value(QStringLiteral("nombre_completo"))).toUpper(), 700);
    case 3: {
        QString etiqueta = etiquetaRol(c);
        // Only the display copy has its first character upper-cased. An empty label is left alone,
        // so index 0 is never written on an empty string.
        if (!etiqueta.isEmpty())
            etiqueta[0] = etiqueta[0].toUpper();
        return AppCelda::insignia(etiqueta, colorRol(c)).llamada(QStringLiteral("rolBadge"));
    }
    case 4:
        return AppCelda::de(fechaAcceso(c.value(QStringLiteral("ultimo_acceso"))), 400, &OrvaneColors::text2);
    case 5:
        return (activa(c) ? AppCelda::insignia(QStringLiteral("Activo"), AppStatusBadge::Kind::success)
                          : AppCelda::insignia(QStringLiteral("Inactivo"), AppStatusBadge::Kind::error))
            .llamada(QStringLiteral("estado"));
    default:
        // Column 6 is the actions column; its buttons come from acciones.
        return AppCelda::acciones();
    }
}

AccionesFila UsuariosScreen::acciones(const QJsonObject &c)
{
    // Each button closure keeps this QPointer, so a press after the screen is gone does nothing.
    QPointer<UsuariosScreen> yo(this);
    const std::optional<qint64> id = lectura::entero(c.value(QStringLiteral("id_usuario")));
    const bool act = activa(c);
    const bool sup = lectura::texto(c.value(QStringLiteral("rol"))).toLower() == QStringLiteral("superusuario");
    const std::optional<qint64> yoId = ambito_.auth().usuario() ? ambito_.auth().usuario()->idUsuario() : std::nullopt;
    // The account counts as the user's own only when both ids are known and equal; a missing id on
    // either side gives false.
    const bool own = id && yoId && *id == *yoId;
    const bool ed = puede(kSeccion, QStringLiteral("editar"));
    const bool el = puede(kSeccion, QStringLiteral("eliminar"));
    const QString noEditable = QStringLiteral("No editable");

    // Each agregar below passes the action, the flag for the right that gates it, and a lock text.
    AccionesFila a(PoliticaDerechos::Deshabilitar);
    a.agregar({.nombre = QStringLiteral("editar"), .icono = QStringLiteral("pencil-simple"), .color = &OrvaneColors::text2,
               .tooltip = QStringLiteral("Editar"),
               .alPulsar = [yo, c] {
                   if (yo)
                       yo->abrirFormulario(c);
               }},
              ed, sup ? noEditable : QString());
    a.agregar({.nombre = QStringLiteral("resetear"), .icono = QStringLiteral("key"), .color = &OrvaneColors::warning,
               .tooltip = QStringLiteral("Restablecer contraseña"),
               .alPulsar = [yo, c] {
                   if (yo)
                       yo->resetear(c);
               }},
              ed, sup ? noEditable : own ? QStringLiteral("Usa \"Cambiar contraseña\"") : !act ? QStringLiteral("Cuenta desactivada") : QString());
    std::function<void()> tercera;
    // Deletion needs an active account with a known id. eliminarFila is given a check (eliminable)
    // and the delete call (eliminar) for that id.
    if (act && id) {
        const qint64 idU = *id;
        tercera = [yo, idU] {
            if (yo)
                yo->eliminarFila(QStringLiteral("cuenta"), [idU] { return UsuarioService::eliminable(idU); },
                                 [idU] { return UsuarioService::eliminar(idU); });
        };
    } else {
        // An inactive account comes back through its form.
        tercera = [yo, c] {
            if (yo)
                yo->abrirFormulario(c);
        };
    }
    a.agregar({.nombre = QStringLiteral("desactivar"), .icono = act ? QStringLiteral("prohibit") : QStringLiteral("arrow-counter-clockwise"),
               .color = act ? &OrvaneColors::danger : &OrvaneColors::info,
               .tooltip = act ? QStringLiteral("Desactivar") : QStringLiteral("Reactivar"),
               .alPulsar = tercera},
              el && (act || ed), sup ? noEditable : own ? QStringLiteral("Es tu cuenta") : QString());
    return a;
}

void UsuariosScreen::abrirFormulario(std::optional<QJsonObject> cuenta)
{
    QPointer<UsuariosScreen> yo(this);
    // With no account given, the form creates a new account, and this flag picks the toast text
    // after saving.
    const bool nueva = !cuenta;
    UsuarioModal::show(this, [yo, nueva] {
        if (!yo)
            return;
        OrvaneToast::success(yo, nueva ? QStringLiteral("Cuenta creada") : QStringLiteral("Cuenta actualizada"));
        // After a save the list reloads, starting from page 1 as set in the constructor.
        yo->recargar();
    }, ambito_, lectura::objetos(estadoLista().cuerpo.value(QStringLiteral("roles_asignables")).toArray()), std::move(cuenta));
}

QCoro::Task<> UsuariosScreen::resetear(QJsonObject cuenta)
{
    const std::optional<qint64> id = lectura::entero(cuenta.value(QStringLiteral("id_usuario")));
    // A row without id_usuario cannot be reset, and the call ends without a message.
    if (!id)
        co_return;
    const qint64 idU = *id;
    const QString label = QLatin1Char('@') + textoO(cuenta, QStringLiteral("username"), QStringLiteral("-"));
    // The dialog gets a factory rather than a result, so the reset request is made only when the
    // dialog calls it.
    co_await confirmarResetearPassword(this, label, [idU] { return reseteo(idU); });
}
