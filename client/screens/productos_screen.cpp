/*
 * The products screen lists FichaProducto records fetched through ProductoService. It has a "Nuevo
 * producto" button, cards for the total and for low stock, a state filter, and per-row edit,
 * delete and reactivate actions gated by the PRODUCTOS section's rights. pintarCabecera runs
 * through alCambiar after every list change and after every session change. It enables the button
 * and fills the cards, showing "—" until there is data. Dialog saves call recargar, and row
 * deletions and reactivations go through the base class's flows, which reload on success. listaEn
 * asks the root scope for the holder by the same name and configuration the constructor uses.
 */
#include "screens/productos_screen.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "services/producto_service.h"
#include "theme/app_fonts.h"
#include "utils/cantidad.h"
#include "utils/moneda.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/dialogos/producto_modal.h"
#include "widgets/shared/orvane_toast.h"

namespace {
const QString kSeccion = QStringLiteral("PRODUCTOS");

// Without an id this gives an empty string, so the row is named just "producto_".
QString idTexto(const FichaProducto &p)
{
    return p.idProducto() ? QString::number(*p.idProducto()) : QString();
}
}

namespace {
const QString kLista = QStringLiteral("productos");

ListaRemota<FichaProducto>::Config configLista()
{
    return {.fuente = &ProductoService::listar, .lector = &FichaProducto::leer, .consulta = ProductoService::consulta()};
}
}

ListaRemota<FichaProducto> &ProductosContent::listaEn(AmbitoRaiz &ambito)
{
    return ListaRemota<FichaProducto>::de(ambito, kLista, configLista());
}

const QList<AppTableColumn> &ProductosContent::columnas()
{
    // The list is built once. Its eight entries are in the order of celda's switch (0 to 6, then
    // actions), so a reorder here must be matched there.
    static const QList<AppTableColumn> c = {
        {QStringLiteral("CÓDIGO"), QStringLiteral("codigo_comercial"), 10},
        {QStringLiteral("REFERENCIA"), QStringLiteral("referencia"), 10},
        {QStringLiteral("NOMBRE"), QStringLiteral("nombre"), 22},
        {QStringLiteral("UNIDAD"), QString(), 8},
        {QStringLiteral("PRECIO VENTA"), QStringLiteral("precio_venta"), 12, Qt::AlignRight},
        {QStringLiteral("MARGEN"), QStringLiteral("margen_real"), 8, Qt::AlignHCenter},
        {QStringLiteral("ESTADO"), QStringLiteral("activo"), 9, Qt::AlignHCenter},
        {QStringLiteral("ACCIONES"), QString(), 10},
    };
    return c;
}

// The server's bajo_stock figure is used when it is a number. Otherwise only the rows passed in
// are counted, those with stock at most 5; for example, stocks 0, 5 and 6 give 2.
qint64 ProductosContent::bajoStockDe(const QJsonObject &stats, const QList<FichaProducto> &filas)
{
    const QJsonValue v = stats.value(QStringLiteral("bajo_stock"));
    if (v.isDouble())
        return qint64(v.toDouble());
    qint64 n = 0;
    for (const FichaProducto &p : filas)
        n += p.stockActual() <= 5 ? 1 : 0;
    return n;
}

QString ProductosContent::textoMargen(const QJsonValue &margen)
{
    // A margin that is not a number is shown as 0, followed by "%".
    const double m = margen.isDouble() ? margen.toDouble() : 0;
    return moneda::formatearNumero(m, 0, 3) + QLatin1Char('%');
}

ProductosContent::ProductosContent(AmbitoRaiz &ambito, QWidget *parent)
    : PantallaLista(ambito,
                    {.pagina = {.titulo = QStringLiteral("Productos"), .subtitulo = QStringLiteral("Catálogo de productos y precios"),
                                .busqueda = QStringLiteral("Buscar por nombre o referencia..."), .iconoVacio = QStringLiteral("package"),
                                .textoVacio = QStringLiteral("No se encontraron productos")},
                     .nombreLista = kLista,
                     .lista = configLista(),
                     .columnas = columnas()},
                    parent)
{
    setObjectName(QStringLiteral("productosContent"));
    AppPageHeader *cabecera = pagina_->cabecera();
    // The button is kept as a member so pintarCabecera can enable it according to the crear right.
    nuevo_ = AppButton::primary(QStringLiteral("Nuevo producto"),
                                {.icono = QStringLiteral("plus"), .onPressed = [this] { abrirFormulario(std::nullopt); }, .small = true});
    nuevo_->setObjectName(QStringLiteral("nuevoProducto"));
    cabecera->addAction(nuevo_);
    kpiTotal_ = new AppKpiCard(QStringLiteral("Total productos"), QStringLiteral("—"), QStringLiteral("package"));
    kpiTotal_->setObjectName(QStringLiteral("kpiTotal"));
    kpiBajoStock_ = new AppKpiCard(QStringLiteral("Bajo stock (≤ 5)"), QStringLiteral("—"), QStringLiteral("warning"));
    kpiBajoStock_->setObjectName(QStringLiteral("kpiBajoStock"));
    cabecera->addKpi(kpiTotal_);
    cabecera->addKpi(kpiBajoStock_);
    pagina_->buscador()->setObjectName(QStringLiteral("buscarProductos"));
    pagina_->paginador()->setObjectName(QStringLiteral("paginadorProductos"));
    pagina_->tabla()->setObjectName(QStringLiteral("tablaProductos"));

    // The state filter uses masculine wording ("Activos", "Inactivos").
    agregarFiltroEstado();

    setLector({.celda = [this](const FichaProducto &p, int c) { return celda(p, c); },
               .id = [](const FichaProducto &p) { return QStringLiteral("producto_") + idTexto(p); },
               .atenuada = [](const FichaProducto &p) { return !p.activo(); },
               .acciones = [this](const FichaProducto &p) { return acciones(p); }});
    // This is set before iniciar(), because iniciar paints at once and calls this callback.
    alCambiar([this](const EstadoLista<FichaProducto> &s) { pintarCabecera(s); });
    // iniciar comes last, after the reader and callback are in place.
    iniciar();
}

void ProductosContent::pintarCabecera(const EstadoLista<FichaProducto> &s)
{
    nuevo_->setEnabled(puede(kSeccion, QStringLiteral("crear")));
    // The cards show "—" until the first answer and while the last load failed.
    const bool conDatos = s.respondida && !s.error;
    // A search that matches very many products is counted only up to a cap (`total_exacto` false).
    const QString total = cantidad::conteo(s.total, QStringLiteral("producto"));
    // The total counts as exact unless total_exacto is literally false, so a missing key means
    // exact.
    const bool exacto = s.cuerpo.value(QStringLiteral("total_exacto")) != QJsonValue(false);
    // When the count is capped, the card reads "Más de " followed by the counted total.
    kpiTotal_->setValue(!conDatos ? QStringLiteral("—") : exacto ? total : QStringLiteral("Más de ") + total);
    kpiBajoStock_->setValue(conDatos ? cantidad::conteo(bajoStockDe(s.stats, s.filas), QStringLiteral("alerta")) : QStringLiteral("—"));
}

AppCelda ProductosContent::celda(const FichaProducto &p, int columna) const
{
    switch (columna) {
    case 0:
        // A missing commercial code shows as "-".
        return AppCelda::leyenda(p.codigoComercial().value_or(QStringLiteral("-")));
    case 1:
        return AppCelda::de(p.referencia().value_or(QStringLiteral("-")), 600);
    case 2:
        return AppCelda::de(p.nombre().toUpper(), 700);
    case 3:
        return AppCelda::de(p.unidadMedida(), 400, &OrvaneColors::text2);
    case 4:
        return AppCelda::cifra(moneda::formatoMoneda(p.precioVenta()), &OrvaneColors::text1, true);
    case 5:
        // A product without a cost shows a dash with the explanatory help text instead of a
        // margin.
        if (p.sinCosto()) {
            AppCelda sin = AppCelda::cifra(QStringLiteral("—"), &OrvaneColors::text3).llamada(QStringLiteral("margen"));
            sin.ayuda = FichaProducto::kAyudaSinCosto;
            return sin;
        }
        // The margin is read from the raw JSON field "margen", not from a typed accessor.
        return AppCelda::cifra(textoMargen(p.json.value(QStringLiteral("margen"))), &OrvaneColors::text2).llamada(QStringLiteral("margen"));
    case 6:
        return (p.activo() ? AppCelda::insignia(QStringLiteral("Activo"), AppStatusBadge::Kind::success)
                           : AppCelda::insignia(QStringLiteral("Inactivo"), AppStatusBadge::Kind::error))
            .llamada(QStringLiteral("estado"));
    default:
        // Column 7 (and any higher index) is the actions cell.
        return AppCelda::acciones();
    }
}

AccionesFila ProductosContent::acciones(const FichaProducto &p)
{
    QPointer<ProductosContent> yo(this);
    // The id, name and JSON are copied out, so the action lambdas never refer to `p` after this
    // call.
    const std::optional<qint64> id = p.idProducto();
    const QString nombre = p.nombre();
    const QJsonObject fila = p.json;
    AccionesFila a(PoliticaDerechos::Deshabilitar);
    // Every row gets edit, allowed by the editar right. An inactive product also gets the text
    // "Reactiva el producto para editarlo" with it.
    a.agregar({.nombre = QStringLiteral("editar"), .icono = QStringLiteral("pencil-simple"), .color = &OrvaneColors::text2,
               .tooltip = QStringLiteral("Editar"),
               .alPulsar = [yo, fila] {
                   if (yo)
                       yo->abrirFormulario(fila);
               }},
              puede(kSeccion, QStringLiteral("editar")), p.activo() ? QString() : QStringLiteral("Reactiva el producto para editarlo"));
    // A row without an id offers only edit, since delete and reactivate need the id.
    if (!id)
        return a;
    const qint64 idProducto = *id;
    // An active product offers delete, which checks ProductoService::eliminable first. An inactive
    // one offers reactivate, gated by the editar right.
    if (p.activo()) {
        a.agregar({.nombre = QStringLiteral("eliminar"), .icono = QStringLiteral("trash"), .color = &OrvaneColors::danger,
                   .tooltip = QStringLiteral("Eliminar"),
                   .alPulsar = [yo, idProducto] {
                       if (yo)
                           yo->eliminarFila(QStringLiteral("producto"), [idProducto] { return ProductoService::eliminable(idProducto); },
                                            [idProducto] { return ProductoService::eliminar(idProducto); });
                   }},
                  puede(kSeccion, QStringLiteral("eliminar")));
    } else {
        // Reactivating is an edit on the server.
        a.agregar({.nombre = QStringLiteral("reactivar"), .icono = QStringLiteral("arrow-counter-clockwise"), .color = &OrvaneColors::info,
                   .tooltip = QStringLiteral("Reactivar"),
                   .alPulsar = [yo, idProducto, nombre] {
                       if (yo)
                           yo->reactivarFila(QStringLiteral("producto"), QStringLiteral("¿Deseas reactivar \"") + nombre + QStringLiteral("\"?"),
                                             nombre, [idProducto] { return ProductoService::reactivar(idProducto); });
                   }},
                  puede(kSeccion, QStringLiteral("editar")));
    }
    return a;
}

void ProductosContent::abrirFormulario(std::optional<QJsonObject> producto)
{
    QPointer<ProductosContent> yo(this);
    // This is decided before `producto` is moved into the dialog. No product means a new one.
    const bool nuevo = !producto;
    ProductoModal::show(this, [yo, nuevo](const QJsonObject &) {
        if (!yo)
            return;
        OrvaneToast::success(yo, nuevo ? QStringLiteral("Producto registrado") : QStringLiteral("Producto actualizado"));
        // This screen never calls setRecargaDesdeLaPrimera, so recargar reloads the query and
        // stays on the page shown.
        yo->recargar();
    }, ambito_, std::move(producto));
}
