/*
 * Reads the selling catalogue from the server and shapes it into pages. fetchPagina asks for one
 * page with the query that consultaPagina writes. An object answer is read by
 * PaginaCatalogo::fromJson, an array answer is filtered and cut into pages by paginarEnCliente,
 * and any other answer becomes PaginaCatalogo::fallida. listar wraps that page in the generic
 * PaginaLista, and fetchCatalogo takes the whole list without paging.
 */
#include "services/catalogo_service.h"

#include "services/api_client.h"
#include "services/resultado_servicio.h"

#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

#include <cmath>

namespace {
// Both item kinds go in one parameter; once encoded, the comma travels as %2C.
const QString kIncluir = QStringLiteral("producto,servicio");

QString rutaCatalogo(qint64 id)
{
    return QStringLiteral("/api/catalogo/") + QString::number(id);
}

// Form encoding: a blank travels as "+", a comma as %2C.
QString formulario(const QString &s)
{
    // The blank is excluded from percent-encoding so that the replace can turn it into "+". A
    // literal plus is encoded as %2B, so the server can tell it apart from a blank. For example,
    // "arroz blanco, 1kg" becomes "arroz+blanco%2C+1kg".
    QString out = QString::fromLatin1(QUrl::toPercentEncoding(s, " "));
    out.replace(QLatin1Char(' '), QLatin1Char('+'));
    return out;
}

// A JSON value taken as text (missing as empty).
QString comoTexto(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    // A number becomes its shortest exact text, so 2.5 gives "2.5". Null, arrays and objects read
    // as empty and never contain a search word.
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

qint64 comoEntero(const QJsonValue &v, qint64 porDefecto)
{
    // Non-numbers, infinities and NaN fall back to porDefecto. Fractions are cut toward zero, so
    // 2.9 gives 2 and -2.9 gives -2.
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return porDefecto;
    return qint64(std::trunc(v.toDouble()));
}

bool esProducto(const QJsonObject &o)
{
    const QJsonValue t = o.value(QStringLiteral("tipo_item"));
    // An entry with no `tipo_item`, or a null one, counts as a product; a non-string value reads
    // as "" and does not.
    return t.isUndefined() || t.isNull() || t.toString() == QLatin1String("producto");
}

QList<ItemCatalogo> entradas(const QJsonArray &a)
{
    QList<ItemCatalogo> out;
    for (const QJsonObject &o : lectura::objetos(a))
        out.append(ItemCatalogo::fromJson(o));
    return out;
}
}

PaginaCatalogo PaginaCatalogo::fromJson(const QJsonObject &o, int paginaPedida)
{
    PaginaCatalogo p;
    // A missing or non-array `items` gives an empty list, and entradas skips elements that are not
    // objects.
    p.items = entradas(o.value(QStringLiteral("items")).toArray());
    p.total = comoEntero(o.value(QStringLiteral("total")), 0);
    // When the server omits `page`, the page that was asked is echoed back.
    p.page = int(comoEntero(o.value(QStringLiteral("page")), paginaPedida));
    p.perPage = int(comoEntero(o.value(QStringLiteral("per_page")), kPorPagina));
    p.totalPages = int(comoEntero(o.value(QStringLiteral("total_pages")), 0));
    const QJsonValue c = o.value(QStringLiteral("coincidencia_barras"));
    if (c.isObject())
        p.coincidenciaBarras = ItemCatalogo::fromJson(c.toObject());
    p.error = false;
    return p;
}

PaginaCatalogo PaginaCatalogo::fallida(int paginaPedida)
{
    PaginaCatalogo p;
    p.page = paginaPedida;
    p.error = true;
    return p;
}

QCoro::Task<CatalogoCompleto> CatalogoService::fetchCatalogo(qint64 idNegocio)
{
    const RespuestaApi r = co_await ApiClient::get(rutaCatalogo(idNegocio) + QStringLiteral("?incluir=")
                                                   + QString::fromLatin1(QUrl::toPercentEncoding(kIncluir)));
    CatalogoCompleto c;
    // Any status but 200 is an error. A 200 whose body is not an array gives an empty list with
    // error false, indistinguishable from an empty catalogue.
    if (r.status != 200) {
        c.error = true;
        co_return c;
    }
    const auto v = r.json();
    if (v && v->isArray())
        c.items = entradas(v->toArray());
    co_return c;
}

ConsultaLista CatalogoService::consulta()
{
    return ConsultaLista{.pagina = 1, .porPagina = PaginaCatalogo::kPorPagina};
}

QCoro::Task<PaginaLista> CatalogoService::listar(qint64 idNegocio, ConsultaLista c)
{
    // The retail filter is on only when the query's filter is exactly "1"; any other value, or
    // none, turns it off.
    const PaginaCatalogo p = co_await fetchPagina(idNegocio, c.pagina, c.busqueda, c.filtro(kFiltroFraccionables) == QLatin1String("1"));
    PaginaLista l;
    l.page = p.page;
    l.perPage = p.perPage;
    l.error = p.error;
    // A failed page keeps page, perPage and the error flag, but has no items, total or cuerpo.
    if (p.error)
        co_return l;
    for (const ItemCatalogo &e : p.items)
        l.items.append(e.json);
    l.total = p.total;
    l.totalPages = p.totalPages;
    // The key is always present, holding null when there is no barcode hit, so readers need not
    // test for it.
    l.cuerpo = QJsonObject{{QStringLiteral("coincidencia_barras"),
                            p.coincidenciaBarras ? QJsonValue(p.coincidenciaBarras->json) : QJsonValue(QJsonValue::Null)}};
    co_return l;
}

QString CatalogoService::consultaPagina(int page, const QString &search, bool soloFraccionables)
{
    // For page 2 and search "pan" this gives
    // "incluir=producto%2Cservicio&page=2&per_page=30&search=pan".
    QStringList partes{QStringLiteral("incluir=") + formulario(kIncluir), QStringLiteral("page=%1").arg(page),
                       QStringLiteral("per_page=%1").arg(PaginaCatalogo::kPorPagina)};
    if (!search.isEmpty())
        partes.append(QStringLiteral("search=") + formulario(search));
    if (soloFraccionables)
        partes.append(QStringLiteral("solo_fraccionables=1"));
    return partes.join(QLatin1Char('&'));
}

QCoro::Task<PaginaCatalogo> CatalogoService::fetchPagina(qint64 idNegocio, int page, QString search, bool soloFraccionables)
{
    const RespuestaApi r = co_await ApiClient::get(rutaCatalogo(idNegocio) + QLatin1Char('?')
                                                   + consultaPagina(page, search, soloFraccionables));
    if (r.status != 200)
        co_return PaginaCatalogo::fallida(page);
    const auto v = r.json();
    if (v && v->isObject())
        co_return PaginaCatalogo::fromJson(v->toObject(), page);
    if (v && v->isArray())
        co_return paginarEnCliente(v->toArray(), page, search, soloFraccionables);
    co_return PaginaCatalogo::fallida(page);
}

PaginaCatalogo CatalogoService::paginarEnCliente(const QJsonArray &lista, int page, const QString &search, bool soloFraccionables)
{
    static const QRegularExpression blancos(QStringLiteral("\\s+"));
    // The search is lowered and split on runs of whitespace. A blank search gives no words, and
    // all_of over no words is true, so every entry passes.
    const QStringList palabras = search.toLower().split(blancos, Qt::SkipEmptyParts);
    const QList<QJsonObject> todos = lectura::objetos(lista);

    QList<ItemCatalogo> coinciden;
    for (const QJsonObject &o : todos) {
        // permite_menudeo must be truthy when the retail filter is on; entries without it are
        // dropped.
        if (soloFraccionables && !lectura::esVerdadero(o.value(QStringLiteral("permite_menudeo"))))
            continue;
        const QStringList campos = {comoTexto(o.value(QStringLiteral("nombre"))).toLower(),
                                    comoTexto(o.value(QStringLiteral("codigo_comercial"))).toLower(),
                                    comoTexto(o.value(QStringLiteral("referencia"))).toLower(),
                                    comoTexto(o.value(QStringLiteral("codigo_barras"))).toLower()};
        const bool todas = std::all_of(palabras.begin(), palabras.end(), [&](const QString &p) {
            return std::any_of(campos.begin(), campos.end(), [&](const QString &c) { return c.contains(p); });
        });
        if (todas)
            coinciden.append(ItemCatalogo::fromJson(o));
    }

    constexpr int n = PaginaCatalogo::kPorPagina;
    const qint64 pagina = std::max(1, page);
    // A page below 1 slices as page 1. With 65 matches and page 3, desde is 60 and hasta is
    // min(90, 65) = 65, so 5 items are returned, and totalPages is (65 + 29) / 30 = 3. A page past
    // the end gives desde ≥ hasta and no items.
    const qint64 desde = (pagina - 1) * n;
    const qint64 hasta = std::min<qint64>(pagina * n, coinciden.size());
    PaginaCatalogo p;
    for (qint64 i = desde; i < hasta; ++i)
        p.items.append(coinciden.at(i));
    p.total = coinciden.size();
    // The answer keeps the page asked, even 0, while the slice above used 1.
    p.page = page;
    p.perPage = n;
    p.totalPages = int((coinciden.size() + n - 1) / n);
    if (!search.isEmpty()) {
        for (const QJsonObject &o : todos) {
            // The barcode search compares the raw search text, neither lowered nor split, against
            // every product of the whole list. It ignores the retail filter and the word matching,
            // and skips services.
            if (esProducto(o) && comoTexto(o.value(QStringLiteral("codigo_barras"))) == search) {
                p.coincidenciaBarras = ItemCatalogo::fromJson(o);
                break;
            }
        }
    }
    return p;
}
