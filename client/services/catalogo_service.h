#pragma once
// The selling catalogue ("/api/catalogo/<id_negocio>"): products and services together, whole or
// one page of 30 with search, the retail-only filter and the product whose barcode equals the
// search text. Stateless static coroutines that never throw.
//
//   const PaginaCatalogo p = co_await CatalogoService::fetchPagina(idNegocio, 1, "arroz", false);
//   if (p.coincidenciaBarras) agregarAlCarrito(*p.coincidenciaBarras);
#include "models/item_catalogo.h"
#include "services/resultado_servicio.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QCoroTask>

#include <optional>

// The whole catalogue.
struct CatalogoCompleto {
    QList<ItemCatalogo> items;
    bool error = false;
};

// One catalogue page.
struct PaginaCatalogo {
    static constexpr int kPorPagina = 30;

    QList<ItemCatalogo> items;
    qint64 total = 0;
    int page = 1;
    int perPage = kPorPagina;
    int totalPages = 0;
    std::optional<ItemCatalogo> coincidenciaBarras;
    bool error = false;

    // A server page: `items` (objects only), `total` and `total_pages` as integers (0 when
    // missing), `page` (the one asked when missing), `per_page`, `coincidencia_barras` (an object
    // or nothing); `error` false.
    static PaginaCatalogo fromJson(const QJsonObject &o, int paginaPedida);
    // The failed page: no items, page as asked, no pages, `error` true.
    static PaginaCatalogo fallida(int paginaPedida);
};

class CatalogoService {
public:
    // GET "/api/catalogo/<id>?incluir=producto%2Cservicio": the entries on 200 (an empty list
    // when the body is not an array); `error` on another status or a failure.
    static QCoro::Task<CatalogoCompleto> fetchCatalogo(qint64 idNegocio);
    // GET "/api/catalogo/<id>?incluir=producto%2Cservicio&page=&per_page=30[&search=][&solo_fraccionables=1]"
    // (form encoding). An object answer is the server's page; an array answer (the whole list)
    // is paged here with paginarEnCliente; anything else is the failed page.
    static QCoro::Task<PaginaCatalogo> fetchPagina(qint64 idNegocio, int page, QString search, bool soloFraccionables);
    // The point-of-sale catalogue as a ListaRemota reads it: fetchPagina with the query's page and
    // search and its filter `solo_fraccionables` ("1": on). The page's barcode hit stays in the
    // answer (`cuerpo`) under `coincidencia_barras`; a failure is the failed page.
    static QCoro::Task<PaginaLista> listar(qint64 idNegocio, ConsultaLista consulta);
    // The query the point of sale opens with: page 1 of 30, no search, no filter.
    static ConsultaLista consulta();
    static inline const QString kFiltroFraccionables = QStringLiteral("solo_fraccionables");
    // The query of fetchPagina (without "?").
    static QString consultaPagina(int page, const QString &search, bool soloFraccionables);
    // One page of 30 built from the whole list: entries whose name, code, reference or barcode
    // contain every word of the search (any case; words may match different fields), retail
    // products only when asked, in list order; the barcode match is the first product of the
    // whole list whose barcode equals the search exactly. Page below 1 reads as 1 (the answer
    // keeps the page asked).
    static PaginaCatalogo paginarEnCliente(const QJsonArray &lista, int page, const QString &search, bool soloFraccionables);
};
