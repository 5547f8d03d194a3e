#include "providers/superadmin_provider.h"

#include "services/superadmin_service.h"
#include "services/token_service.h"

#include <QJsonArray>

namespace {
QList<QJsonObject> objetos(const QJsonArray &a)
{
    return lectura::objetos(a);
}
}

QCoro::Task<ResultadoServicio> SuperAdminNotifier::login(QString username, QString password)
{
    SuperAdminState s = state();
    s.isLoading = true;
    setState(s);
    const ResultadoServicio r = co_await SuperAdminService::superLogin(username, password);
    s = state();
    s.isLoading = false;
    if (r.exito()) {
        s.autenticado = true;
        const QJsonValue data = r.valor(QStringLiteral("data"));
        if (data.isObject())
            s.superUsuario = data.toObject();
    }
    setState(s);
    co_return r;
}

QCoro::Task<void> SuperAdminNotifier::cargarConsola()
{
    SuperAdminState s = state();
    s.isLoading = true;
    s.carga = EstadoCarga::cargando();
    setState(s);
    const std::optional<QJsonObject> metricas = co_await SuperAdminService::fetchMetricas();
    const std::optional<QJsonArray> negocios = co_await SuperAdminService::fetchNegocios();
    const std::optional<QJsonArray> superusuarios = co_await SuperAdminService::fetchSuperusuarios();
    const bool clave = co_await SuperAdminService::claveAccesoSuperConfigurada();
    s = state();
    if (metricas)
        s.metricas = metricas;
    // A list that could not be read keeps what was shown, and the console tells of the failure.
    if (negocios)
        s.negocios = objetos(*negocios);
    if (superusuarios)
        s.superusuarios = objetos(*superusuarios);
    s.superusuariosFallidos = !superusuarios;
    s.carga = EstadoCarga::de(negocios);
    s.claveAccesoSuperConfigurada = clave;
    s.isLoading = false;
    setState(s);
}

QCoro::Task<void> SuperAdminNotifier::recargarSuperusuarios()
{
    const std::optional<QJsonArray> l = co_await SuperAdminService::fetchSuperusuarios();
    SuperAdminState s = state();
    if (l)
        s.superusuarios = objetos(*l);
    s.superusuariosFallidos = !l;
    setState(s);
}

QCoro::Task<ResultadoServicio> SuperAdminNotifier::crearSuperusuario(QString username, QString password,
                                                                     QString nombreCompleto, QString clave)
{
    const ResultadoServicio r = co_await SuperAdminService::crearSuperusuario(username, password, nombreCompleto, clave);
    if (r.exito())
        co_await recargarSuperusuarios();
    co_return r;
}

QCoro::Task<ResultadoServicio> SuperAdminNotifier::actualizarSuperusuario(qint64 idUsuario, QString username,
                                                                          QString password, QString nombreCompleto)
{
    const ResultadoServicio r =
        co_await SuperAdminService::actualizarSuperusuario(idUsuario, username, password, nombreCompleto);
    if (r.exito())
        co_await recargarSuperusuarios();
    co_return r;
}

QCoro::Task<ResultadoServicio> SuperAdminNotifier::actualizarClaveAccesoSuper(QString clave)
{
    const ResultadoServicio r = co_await SuperAdminService::actualizarClaveAccesoSuper(clave);
    if (r.exito()) {
        SuperAdminState s = state();
        s.claveAccesoSuperConfigurada = true;
        setState(s);
    }
    co_return r;
}

QCoro::Task<ResultadoServicio> SuperAdminNotifier::cambiarModoNegocio(qint64 idNegocio, QString modo)
{
    const ResultadoServicio r = co_await SuperAdminService::cambiarModoNegocio(idNegocio, modo);
    if (r.exito())
        co_await cargarConsola();
    co_return r;
}

void SuperAdminNotifier::salir()
{
    TokenService::clearSuperToken();
    reset();
}

const QStringList &seccionesSuperusuario()
{
    static const QStringList s = {
        QStringLiteral("INICIO"), QStringLiteral("PRODUCTOS"), QStringLiteral("SERVICIOS"),
        QStringLiteral("ORDENES_SERVICIO"), QStringLiteral("CONTRATOS"), QStringLiteral("SALON"),
        QStringLiteral("CUENTAS_MESA"), QStringLiteral("COCINA"), QStringLiteral("CLIENTES"),
        QStringLiteral("PROVEEDORES"), QStringLiteral("COTIZACIONES"), QStringLiteral("VENTAS"),
        QStringLiteral("COMPRAS"), QStringLiteral("INVENTARIO"), QStringLiteral("AJUSTE_INVENTARIO"),
        QStringLiteral("MOVIMIENTOS_CAJA"), QStringLiteral("CUENTAS_POR_COBRAR"), QStringLiteral("CUENTAS_POR_PAGAR"),
        QStringLiteral("EMPLEADOS"), QStringLiteral("USUARIOS"), QStringLiteral("ROLES"), QStringLiteral("NOMINA"),
        QStringLiteral("HISTORIAL_COTIZACIONES"), QStringLiteral("HISTORIAL_VENTAS"), QStringLiteral("NOTAS_CREDITO"),
        QStringLiteral("NOTAS_DEBITO"), QStringLiteral("HISTORIAL_COMPRAS"), QStringLiteral("DEVOLUCIONES_COMPRA"),
        QStringLiteral("REPORTES"), QStringLiteral("CONFIGURACION"), QStringLiteral("TARIFAS_ICA"),
        QStringLiteral("AUDITORIA")};
    return s;
}

UsuarioSesion contextoImpersonacion(const QJsonObject &negocio)
{
    auto copia = [&](const QString &clave) {
        const QJsonValue v = negocio.value(clave);
        return v.isUndefined() ? QJsonValue(QJsonValue::Null) : v;
    };
    const QJsonValue modo = negocio.value(QStringLiteral("negocio_modo"));
    QString textoModo;
    if (modo.isString())
        textoModo = modo.toString();
    else if (modo.isDouble())
        textoModo = modo.toVariant().toString();
    else if (modo.isBool())
        textoModo = modo.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (modo.isUndefined() || modo.isNull())
        textoModo = QStringLiteral("comercio");
    QJsonObject o;
    o.insert(QStringLiteral("id_usuario"), -1);
    o.insert(QStringLiteral("id_negocio"), copia(QStringLiteral("id_negocio")));
    o.insert(QStringLiteral("username"), QStringLiteral("root"));
    o.insert(QStringLiteral("nombre_completo"), QStringLiteral("Superusuario"));
    o.insert(QStringLiteral("nombre_negocio"), copia(QStringLiteral("nombre_negocio")));
    o.insert(QStringLiteral("nit"), copia(QStringLiteral("nit")));
    o.insert(QStringLiteral("tipo_persona"), copia(QStringLiteral("tipo_persona")));
    o.insert(QStringLiteral("es_impersonado"), true);
    o.insert(QStringLiteral("ajustes_operativos"), QJsonObject{{QStringLiteral("negocio_modo"), textoModo}});
    o.insert(QStringLiteral("permisos"),
             QJsonObject{{QStringLiteral("rol"), QStringLiteral("superusuario")},
                         {QStringLiteral("rol_canonico"), QStringLiteral("superusuario")},
                         {QStringLiteral("es_superusuario"), true},
                         {QStringLiteral("es_admin"), true},
                         {QStringLiteral("secciones"), QJsonArray::fromStringList(seccionesSuperusuario())},
                         {QStringLiteral("permisos"), QJsonObject{}}});
    return UsuarioSesion::fromJson(o);
}
