#include "services/proveedor_service.h"

#include "services/api_client.h"
#include "services/recurso_api.h"

#include "common/claves_tercero.h"

#include <QUrl>

namespace {
const QString kRuta = QStringLiteral("/api/proveedores/");
const QString kFiltro = QStringLiteral("filtroEstado");

QString ruta(qint64 id)
{
    return kRuta + QString::number(id);
}

// One form-encoded part: "clave=valor", or the bare key when the value is empty.
QString parte(const QString &clave, const QString &valor)
{
    if (valor.isEmpty())
        return clave;
    // Form encoding: a blank is "+", a "+" is %2B.
    QString t = QString::fromUtf8(QUrl::toPercentEncoding(valor));
    t.replace(QStringLiteral("%20"), QStringLiteral("+"));
    return clave + QLatin1Char('=') + t;
}

// A write's answer: success on `estado` with `textoExito`; a refusal with the answer's `error`,
// else "Error"; no answer or no JSON: "Error de conexión".
ResultadoServicio resultado(const RespuestaApi &r, int estado, const QString &textoExito)
{
    const std::optional<QJsonValue> json = r.conectada() ? r.json() : std::nullopt;
    if (!json)
        return ResultadoServicio::fallo(QStringLiteral("Error de conexión"));
    const QJsonObject cuerpo = json->toObject();
    if (r.status == estado)
        return ResultadoServicio({{QStringLiteral("success"), true}, {QStringLiteral("message"), textoExito},
                                  {QStringLiteral("data"), cuerpo}});
    return ResultadoServicio({{QStringLiteral("success"), false},
                              {QStringLiteral("message"), lectura::texto(cuerpo.value(QStringLiteral("error")), QStringLiteral("Error"))},
                              {QStringLiteral("data"), cuerpo}});
}
}

ConsultaLista ProveedorService::consulta(int porPagina)
{
    ConsultaLista c;
    c.porPagina = porPagina;
    c.clavePorPagina = QStringLiteral("limit");
    c.ordenarPor = QStringLiteral("NOMBRE");
    c.ascendente = true;
    c.filtros = {{kFiltro, QStringLiteral("TODOS")}};
    return c;
}

QString ProveedorService::rutaLista(qint64 idNegocio, const ConsultaLista &c)
{
    const QStringList partes{parte(QStringLiteral("page"), QString::number(c.pagina)),
                             parte(QStringLiteral("limit"), QString::number(c.porPagina)),
                             parte(QStringLiteral("search"), c.busqueda),
                             parte(QStringLiteral("sortBy"), c.ordenarPor.isEmpty() ? QStringLiteral("NOMBRE") : c.ordenarPor),
                             parte(QStringLiteral("ascending"), c.ascendente ? QStringLiteral("true") : QStringLiteral("false")),
                             parte(kFiltro, c.filtro(kFiltro).isEmpty() ? QStringLiteral("TODOS") : c.filtro(kFiltro))};
    return ruta(idNegocio) + QLatin1Char('?') + partes.join(QLatin1Char('&'));
}

QCoro::Task<PaginaLista> ProveedorService::listar(qint64 idNegocio, ConsultaLista consulta)
{
    const RespuestaApi r = co_await ApiClient::get(rutaLista(idNegocio, consulta));
    PaginaLista p = PaginaLista::desde(r, {.porPagina = consulta.porPagina, .clavesItems = {clave_proveedor::kLista},
                                           .fallo = FalloPagina::SoloError});
    if (p.totalPages < 1)
        p.totalPages = 1;
    if (!p.cuerpo.isEmpty() && !p.cuerpo.value(QStringLiteral("stats")).isObject())
        p.stats = {{QStringLiteral("total_registros"), 0}, {QStringLiteral("nuevos_mes"), 0}};
    co_return p;
}

QCoro::Task<PaginaLista> ProveedorService::fetchProveedores(qint64 idNegocio, QString filtroEstado, int porPagina, Opciones o)
{
    ConsultaLista c = consulta(porPagina);
    c.pagina = o.page;
    c.busqueda = o.search;
    c.ordenarPor = o.sortBy;
    c.ascendente = o.ascending;
    c.setFiltro(kFiltro, filtroEstado);
    co_return co_await listar(idNegocio, c);
}

QCoro::Task<ResultadoServicio> ProveedorService::crear(QJsonObject cuerpo, QString clave)
{
    const RespuestaApi r = co_await ApiClient::post(kRuta, cuerpo, std::nullopt, clave);
    co_return resultado(r, 201, QStringLiteral("Guardado"));
}

QCoro::Task<ResultadoServicio> ProveedorService::actualizar(qint64 idProveedor, QJsonObject cuerpo)
{
    const RespuestaApi r = co_await ApiClient::put(ruta(idProveedor), cuerpo);
    co_return resultado(r, 200, QStringLiteral("Actualizado"));
}

QCoro::Task<ResultadoServicio> ProveedorService::reactivar(qint64 idProveedor)
{
    co_return co_await actualizar(idProveedor, {{clave_proveedor::kActivo, true}});
}

QCoro::Task<ResultadoServicio> ProveedorService::eliminar(qint64 idProveedor, qint64 idNegocio)
{
    const RespuestaApi r = co_await ApiClient::del(ruta(idProveedor) + QStringLiteral("?id_negocio=") + QString::number(idNegocio));
    const std::optional<QJsonObject> cuerpo = r.conectada() ? r.objeto() : std::nullopt;
    if (!cuerpo)
        co_return ResultadoServicio::fallo(QStringLiteral("Error de conexión"));
    co_return ResultadoServicio(
        {{QStringLiteral("success"), r.status == 200},
         {QStringLiteral("action"), cuerpo->value(QStringLiteral("action"))},
         {QStringLiteral("message"),
          lectura::primerTexto(*cuerpo, {QStringLiteral("message"), QStringLiteral("error")}).value_or(QStringLiteral("Procesado"))},
         {QStringLiteral("data"), *cuerpo}});
}

QCoro::Task<ResultadoServicio> ProveedorService::eliminable(qint64 idProveedor)
{
    co_return co_await recurso_api::eliminable(ruta(idProveedor));
}
