/*
 * Turns ApiClient answers into the values screens consume. The lectura readers return a decoded
 * object or list only on the expected status. ResultadoServicio::desde folds an answer and a
 * ReglaResultado into a success, text and payload map. PaginaLista::desde checks a paged answer's
 * parts and derives rows, totals and page counts, falling back to the empty failed page that
 * PaginaLista::fallida shapes from the rule. ConsultaLista::manual encodes the query such lists
 * are requested with.
 */
#include "services/resultado_servicio.h"

#include <QUrl>

#include <algorithm>
#include <climits>
#include <cmath>

// ---------------------------------------------------------------------------------------------
// Readers

namespace lectura {
std::optional<QJsonObject> objeto(const RespuestaApi &r, int estado)
{
    // The status must equal `estado` exactly; for example, a 201 does not satisfy the default of
    // 200.
    if (r.status != estado)
        return std::nullopt;
    return r.objeto();
}

std::optional<QJsonArray> lista(const RespuestaApi &r, int estado)
{
    if (r.status != estado)
        return std::nullopt;
    const auto v = r.json();
    // Only a decoded array is accepted; an object body gives nothing.
    if (!v || !v->isArray())
        return std::nullopt;
    return v->toArray();
}

std::optional<QJsonArray> listaEn(const RespuestaApi &r, const QString &clave, int estado)
{
    // The status check in objeto runs first. A missing key reads as undefined and so fails the
    // list test.
    const auto o = objeto(r, estado);
    if (!o || !o->value(clave).isArray())
        return std::nullopt;
    return o->value(clave).toArray();
}

std::optional<QJsonObject> objetoEn(const RespuestaApi &r, const QString &clave, int estado)
{
    const auto o = objeto(r, estado);
    if (!o || !o->value(clave).isObject())
        return std::nullopt;
    return o->value(clave).toObject();
}
}

// ---------------------------------------------------------------------------------------------
// ResultadoServicio

QString ResultadoServicio::textoConexion(TextoConexion modo, const QString &descripcion)
{
    switch (modo) {
    case TextoConexion::ErrorDeConexion:
        return QStringLiteral("Error de conexión: ") + descripcion;
    case TextoConexion::ErrorConServidor:
        return QStringLiteral("Error de conexión con el servidor: ") + descripcion;
    case TextoConexion::Fijo:
        return QStringLiteral("Error de conexión");
    case TextoConexion::SinConexion:
        return QStringLiteral("No se pudo conectar con el servidor");
    }
    // Reached only by a value outside the four enumerators.
    return QStringLiteral("Error de conexión");
}

ResultadoServicio ResultadoServicio::fallo(const QString &texto, const QString &claveTexto, const QString &claveExito)
{
    return ResultadoServicio(QJsonObject{{claveExito, false}, {claveTexto, texto}});
}

ResultadoServicio ResultadoServicio::desde(const RespuestaApi &r, const ReglaResultado &regla)
{
    // With no failure key set, failures use the same text key as successes.
    const QString claveFallo = regla.claveTextoFallo.isEmpty() ? regla.claveTexto : regla.claveTextoFallo;
    if (!r.conectada())
        return fallo(textoConexion(regla.conexion, r.error), claveFallo, regla.claveExito);
    const std::optional<QJsonValue> decodificado = r.json();
    // A body r.json() cannot decode, such as HTML on a 502, reads as a connection failure naming
    // the status: "Error de conexión: la respuesta del servidor no es válida (HTTP 502)".
    if (!decodificado || (regla.exigeObjeto && !decodificado->isObject())) {
        return fallo(textoConexion(regla.conexion, QStringLiteral("la respuesta del servidor no es válida (HTTP %1)").arg(r.status)),
                     claveFallo, regla.claveExito);
    }
    // A non-object value turns into an empty object here. When exigeObjeto is off, an array body
    // then has no success key and no text.
    const QJsonObject cuerpo = decodificado->toObject();
    const bool estadoEsperado = regla.estadosExito.contains(r.status);
    const bool cuerpoDiceSi = lectura::esVerdadero(cuerpo.value(regla.claveExito));
    bool exito = false;
    switch (regla.modo) {
    case ModoExito::Estado:
        exito = estadoEsperado;
        break;
    case ModoExito::EstadoYCuerpo:
        exito = estadoEsperado && cuerpoDiceSi;
        break;
    case ModoExito::CuerpoOk:
        exito = cuerpoDiceSi;
        break;
    }
    QJsonObject mapa{{regla.claveExito, exito}};
    const std::optional<QString> texto = lectura::primerTexto(cuerpo, regla.clavesTexto);
    // On success the default is inserted unless porDefectoSoloEnFallo is set; on failure, unless
    // porDefectoSoloEnExito is set. With neither flag, a failure without text also carries
    // porDefecto.
    const QString claveTexto = exito ? regla.claveTexto : claveFallo;
    if (texto)
        mapa.insert(claveTexto, *texto);
    else if (exito ? !regla.porDefectoSoloEnFallo : !regla.porDefectoSoloEnExito)
        mapa.insert(claveTexto, regla.porDefecto);
    // `data` holds the whole decoded value, even when it is not an object.
    if (regla.conData)
        mapa.insert(QStringLiteral("data"), *decodificado);
    for (const QString &c : regla.clavesCarga) {
        // Payload keys are copied only when the body has them, so absent keys stay absent rather
        // than becoming null.
        if (cuerpo.contains(c))
            mapa.insert(c, cuerpo.value(c));
    }
    return ResultadoServicio(mapa);
}

bool ResultadoServicio::exito() const
{
    // Both key names are checked, whatever claveExito the rule used.
    return lectura::esVerdadero(mapa_.value(QStringLiteral("success"))) || lectura::esVerdadero(mapa_.value(QStringLiteral("ok")));
}

QString ResultadoServicio::texto() const
{
    return lectura::primerTexto(mapa_, {QStringLiteral("message"), QStringLiteral("mensaje"), QStringLiteral("error")})
        .value_or(QString());
}

// ---------------------------------------------------------------------------------------------
// Paged lists

namespace {
QString componente(const QString &s)
{
    // As a URI component: a blank is %20.
    return QString::fromLatin1(QUrl::toPercentEncoding(s, "!'()*"));
}

QList<QPair<QString, QString>> orden(const ConsultaLista &c)
{
    // With no sort key, neither the key nor its direction is sent.
    if (c.ordenarPor.isEmpty())
        return {};
    if (c.direccion == ConsultaLista::Direccion::Ascending)
        return {{QStringLiteral("sort_by"), c.ordenarPor},
                {QStringLiteral("ascending"), c.ascendente ? QStringLiteral("true") : QStringLiteral("false")}};
    return {{QStringLiteral("sort_by"), c.ordenarPor},
            {QStringLiteral("order"), c.ascendente ? QStringLiteral("asc") : QStringLiteral("desc")}};
}
}

QString ConsultaLista::manual() const
{
    // Example: page 2, 20 rows, search "ana maria", sort "nombre" descending in Order style,
    // filter estado=activo gives
    // `page=2&per_page=20&search=ana%20maria&sort_by=nombre&order=desc&estado=activo`.
    QStringList partes{QStringLiteral("page=%1").arg(pagina), QStringLiteral("%1=%2").arg(clavePorPagina).arg(porPagina),
                       QStringLiteral("search=") + componente(busqueda)};
    for (const auto &p : orden(*this))
        partes.append(p.first + QLatin1Char('=') + componente(p.second));
    for (const auto &f : filtros)
        partes.append(componente(f.first) + QLatin1Char('=') + componente(f.second));
    return partes.join(QLatin1Char('&'));
}

QString ConsultaLista::filtro(const QString &clave) const
{
    // The first pair with the key wins. An absent filter and an empty one read alike.
    for (const auto &f : filtros)
        if (f.first == clave)
            return f.second;
    return {};
}

void ConsultaLista::setFiltro(const QString &clave, const QString &valor)
{
    // Only the first matching pair is edited or removed. An empty value for a new key adds
    // nothing.
    for (qsizetype i = 0; i < filtros.size(); ++i) {
        if (filtros[i].first != clave)
            continue;
        if (valor.isEmpty())
            filtros.removeAt(i);
        else
            filtros[i].second = valor;
        return;
    }
    if (!valor.isEmpty())
        filtros.append({clave, valor});
}

PaginaLista PaginaLista::fallida(const Regla &regla, std::optional<bool> red, int status, const QString &mensaje)
{
    PaginaLista p;
    p.mensaje = mensaje;
    // A failed page is page 1 of zero pages, sized by the rule.
    p.page = 1;
    p.perPage = regla.porPagina;
    p.totalPages = 0;
    if (regla.fallo == Fallo::SinBandera)
        return p;
    p.error = true;
    if (regla.fallo == Fallo::ConRed) {
        // When no network flag is given, ConRed assumes a network failure. The status is recorded
        // only for a server refusal.
        p.errorRed = red.value_or(true);
        if (!p.errorRed.value())
            p.status = status;
    }
    return p;
}

PaginaLista PaginaLista::desde(const RespuestaApi &r, const Regla &regla)
{
    if (!r.conectada())
        return fallida(regla, true, 0, ResultadoServicio::textoConexion(TextoConexion::ErrorDeConexion, r.error));
    const std::optional<QJsonObject> o = r.objeto();
    if (r.status != 200) {
        // The body's text is searched in the order mensaje, message, error. A 404 without text
        // reads "El servidor respondió con un error (HTTP 404)".
        const QString texto = o ? lectura::primerTexto(*o, {QStringLiteral("mensaje"), QStringLiteral("message"), QStringLiteral("error")})
                                      .value_or(QString())
                                : QString();
        return fallida(regla, false, r.status,
                       texto.isEmpty() ? QStringLiteral("El servidor respondió con un error (HTTP %1)").arg(r.status) : texto);
    }
    if (!o)
        return fallida(regla, true, 0,
                       ResultadoServicio::textoConexion(TextoConexion::ErrorDeConexion,
                                                        QStringLiteral("la respuesta del servidor no es válida (HTTP %1)").arg(r.status)));
    // A part of the wrong kind (rows that are not a list, a total that is not a whole number)
    // makes the answer unreadable: a failed load, never an empty list.
    const auto presente = [&o](const QString &k) { return o->contains(k) && !o->value(k).isNull(); };
    // Keys that are absent or null pass the check; only present values of the wrong kind fail it.
    bool valida = true;
    for (const QString &k : regla.clavesItems)
        valida = valida && (!presente(k) || o->value(k).isArray());
    for (const QString &k : {QStringLiteral("total"), QStringLiteral("total_pages"), QStringLiteral("page")})
        valida = valida && (!presente(k) || lectura::entero(o->value(k)).has_value());
    for (const QString &k : {QStringLiteral("stats"), QStringLiteral("resumen")})
        valida = valida && (!presente(k) || o->value(k).isObject());
    if (!valida)
        return fallida(regla, true, 0,
                       ResultadoServicio::textoConexion(TextoConexion::ErrorDeConexion,
                                                        QStringLiteral("la respuesta del servidor no es válida (HTTP %1)").arg(r.status)));
    PaginaLista p;
    p.cuerpo = *o;
    // The first items key holding an array fills the rows; if none does, the rows stay empty.
    for (const QString &c : regla.clavesItems) {
        if (o->value(c).isArray()) {
            p.items = o->value(c).toArray();
            break;
        }
    }
    // `stats` is preferred over `resumen` when both are objects.
    if (o->value(QStringLiteral("stats")).isObject())
        p.stats = o->value(QStringLiteral("stats")).toObject();
    else if (o->value(QStringLiteral("resumen")).isObject())
        p.stats = o->value(QStringLiteral("resumen")).toObject();
    // Without a numeric `total`, the figure named by totalEnStats is used, and 0 when that is
    // missing too.
    const std::optional<qint64> total = lectura::entero(o->value(QStringLiteral("total")));
    if (total)
        p.total = *total;
    else if (!regla.totalEnStats.isEmpty())
        p.total = lectura::entero(p.stats.value(regla.totalEnStats)).value_or(0);
    p.page = static_cast<int>(lectura::entero(o->value(QStringLiteral("page"))).value_or(1));
    p.perPage = static_cast<int>(lectura::entero(o->value(QStringLiteral("per_page"))).value_or(regla.porPagina));
    // A sent page count is clamped to [0, INT_MAX]. Otherwise, with a total of 45 and a divisor of
    // 20, (45 + 19) / 20 gives 3 pages; a total of 0 gives 0, which is clamped up to 1.
    if (const auto tp = lectura::entero(o->value(QStringLiteral("total_pages")))) {
        p.totalPages = static_cast<int>(std::clamp<qint64>(*tp, 0, INT_MAX));
    } else if (regla.calcularPaginasCon > 0) {
        const qint64 n = (p.total + regla.calcularPaginasCon - 1) / regla.calcularPaginasCon;
        p.totalPages = static_cast<int>(std::clamp<qint64>(n, 1, 9999));
    } else {
        p.totalPages = 1;
    }
    return p;
}

QJsonObject PaginaLista::toJson() const
{
    QJsonObject o{{QStringLiteral("items"), items},
                  {QStringLiteral("total"), total},
                  {QStringLiteral("page"), page},
                  {QStringLiteral("per_page"), perPage},
                  {QStringLiteral("total_pages"), totalPages}};
    // A failed page with empty stats leaves out `stats`, so a screen can tell it apart from an
    // empty success.
    if (!stats.isEmpty() || !error)
        o.insert(QStringLiteral("stats"), stats);
    if (error)
        o.insert(QStringLiteral("error"), true);
    // `error_red` is written only for the ConRed shape, and `status` only when it is a server
    // refusal.
    if (errorRed) {
        o.insert(QStringLiteral("error_red"), *errorRed);
        if (!*errorRed)
            o.insert(QStringLiteral("status"), status);
    }
    return o;
}
