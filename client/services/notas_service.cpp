/*
 * Implements credit and debit notes once; the kind of note changes only the base path and the
 * default texts. Listing and creation go through recurso_api with their page and result options.
 * The concept reader keeps only the concepts that parse. The emission retry builds its result map
 * by hand, because success needs both status 200 and the body's ok.
 */
#include "services/notas_service.h"

#include "services/api_client.h"
#include "services/recurso_api.h"

QString NotasService::base(ClaseNota clase)
{
    // Any kind other than credito gets the debit path.
    return clase == ClaseNota::credito ? QStringLiteral("/api/notas-credito") : QStringLiteral("/api/notas-debito");
}

ConsultaLista NotasService::consulta()
{
    return ConsultaLista{.porPagina = kPorPagina};
}

QCoro::Task<PaginaLista> NotasService::listar(ClaseNota clase, qint64 idNegocio, ConsultaLista consulta)
{
    // The path is "<base>/<id_negocio>", for example "/api/notas-credito/12".
    // FalloPagina::SoloError selects the failed-page shape that listar returns.
    co_return co_await recurso_api::listar(base(clase) + QLatin1Char('/') + QString::number(idNegocio), consulta,
                                           {.porPagina = kPorPagina, .fallo = FalloPagina::SoloError});
}

QCoro::Task<std::optional<QList<MotivoNota>>> NotasService::fetchMotivos(ClaseNota clase)
{
    const RespuestaApi r = co_await ApiClient::get(base(clase) + QStringLiteral("/motivos"));
    const std::optional<QJsonArray> lista = lectura::listaEn(r, QStringLiteral("motivos"));
    if (!lista)
        co_return std::nullopt;
    QList<MotivoNota> motivos;
    // A concept whose fromJson gives nothing is dropped. A list in which none of the concepts
    // parse therefore gives an empty list, not nothing.
    for (const QJsonObject &o : lectura::objetos(*lista))
        if (std::optional<MotivoNota> m = MotivoNota::fromJson(o))
            motivos.append(*m);
    co_return motivos;
}

QCoro::Task<ResultadoServicio> NotasService::crear(ClaseNota clase, QJsonObject cuerpo, QString clave)
{
    // EstadoYCuerpo needs both an accepted status, 200 or 201, and the body's success. nota and
    // facturacion_electronica are copied into the result.
    co_return co_await recurso_api::enviar(
        base(clase) + QStringLiteral("/crear"), cuerpo, clave,
        {.estadosExito = {200, 201},
         .porDefecto = clase == ClaseNota::credito ? QStringLiteral("No se pudo registrar la nota crédito")
                                                   : QStringLiteral("No se pudo registrar la nota débito"),
         .claveTexto = QStringLiteral("mensaje"),
         .porDefectoSoloEnFallo = true,
         .conData = false,
         .exigeObjeto = true,
         .clavesCarga = {QStringLiteral("nota"), QStringLiteral("facturacion_electronica")},
         .modo = ModoExito::EstadoYCuerpo});
}

QCoro::Task<ResultadoServicio> NotasService::reintentar(ClaseNota clase, qint64 idNegocio, qint64 idNota)
{
    const RespuestaApi r = co_await ApiClient::post(base(clase) + QLatin1Char('/') + QString::number(idNegocio) + QStringLiteral("/emitir/")
                                                    + QString::number(idNota));
    const std::optional<QJsonObject> cuerpo = r.objeto();
    // A failed connection or a body that is not an object ends here with the connection-failure
    // result, so everything below always has a parsed object.
    if (!r.conectada() || !cuerpo)
        co_return recurso_api::falloDeConexion(r);
    // Status 200 with ok true succeeds; status 200 with ok false fails, and so does status 500
    // with ok true.
    const bool exito = r.status == 200 && lectura::esVerdadero(cuerpo->value(QStringLiteral("ok")));
    QJsonObject mapa{{QStringLiteral("success"), exito}};
    std::optional<QString> texto = lectura::primerTexto(cuerpo->value(QStringLiteral("resultado")).toObject(), {QStringLiteral("mensaje")});
    if (!texto)
        texto = lectura::primerTexto(*cuerpo, {QStringLiteral("error")});
    // "No se pudo emitir" applies only on a failure; a success with no text carries no mensaje key
    // at all.
    if (texto)
        mapa.insert(QStringLiteral("mensaje"), *texto);
    else if (!exito)
        mapa.insert(QStringLiteral("mensaje"), QStringLiteral("No se pudo emitir"));
    if (cuerpo->contains(QStringLiteral("nota")))
        mapa.insert(QStringLiteral("nota"), cuerpo->value(QStringLiteral("nota")));
    // The result is built straight from the map; no ReglaResultado applies to this answer.
    co_return ResultadoServicio(mapa);
}

QCoro::Task<std::optional<NotasDeVenta>> NotaCreditoService::fetchNotasDeVenta(qint64 idVenta)
{
    const RespuestaApi r = co_await ApiClient::get(QStringLiteral("/api/notas-credito/venta/") + QString::number(idVenta));
    const std::optional<QJsonObject> o = lectura::objeto(r);
    // Any answer that lectura::objeto rejects gives nothing; otherwise fromJson always produces a
    // value.
    co_return o ? std::optional<NotasDeVenta>(NotasDeVenta::fromJson(*o)) : std::nullopt;
}
