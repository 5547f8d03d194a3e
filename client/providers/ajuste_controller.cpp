/*
 * Holds a stock adjustment being written: a paged remote product search, the lines picked from its
 * results, the selected branch and the stock of each product in that branch. For a single-branch
 * business the shown stock is read from each result row. For a multi-branch one it comes from
 * stockSede, which hidratarStock fills after each search answer, when a line is added and when the
 * branch changes. Each line's quantity is read according to the current modo. The valid lines feed
 * the totals, the per-unit sums and the JSON body, while aviso reports the first reason not to
 * send. estructura signals changes to the lines or highlight, resultadosCambiados new result rows
 * or stock, and changed any change.
 */
#include "providers/ajuste_controller.h"

#include "providers/ambito_raiz.h"
#include "services/producto_service.h"
#include "services/sede_service.h"
#include "utils/cantidad.h"

#include <QJsonArray>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {
// Gives "s" for every n other than 1, including 0.
QString sufijoPlural(int n)
{
    return n == 1 ? QString() : QStringLiteral("s");
}

// Asks for kResultados rows per page and only products whose estado is ACTIVOS.
ConsultaLista consultaProductos()
{
    ConsultaLista c = ProductoService::consulta();
    c.porPagina = AjusteController::kResultados;
    c.setFiltro(QStringLiteral("estado"), QStringLiteral("ACTIVOS"));
    return c;
}
}

AjusteController::AjusteController(AmbitoRaiz &ambito, qint64 negocio, bool multisede, bool elige, QList<QJsonObject> listaSedes,
                                   std::optional<qint64> sede, QObject *parent)
    : QObject(parent), idNegocio(negocio), esMultisede(multisede), puedeElegirSede(elige), sedes(std::move(listaSedes)), idSede(sede)
{
    // Parented to the controller so the list is deleted with it; espera delays a search until
    // typing has paused for kEsperaBusquedaMs.
    busquedaProductos_ = new ListaRemota<QJsonObject>(ambito, {.fuente = &ProductoService::listar, .consulta = consultaProductos(),
                                                               .espera = std::chrono::milliseconds(kEsperaBusquedaMs)});
    busquedaProductos_->setParent(this);
    connect(busquedaProductos_, &NotificadorBase::changed, this, &AjusteController::resultadosCambiados);
    // The stock of the results in the branch, once they are there.
    connect(busquedaProductos_, &ListaRemotaBase::respondida, this, [this] {
        // Rows without a readable id_producto are skipped.
        QList<qint64> ids;
        for (const QJsonObject &f : resultados())
            if (const auto id = lectura::entero(f.value(QStringLiteral("id_producto"))))
                ids << *id;
        hidratarStock(ids);
    });
    timerResaltado_.setSingleShot(true);
    timerResaltado_.setInterval(kResaltadoMs);
    // The highlight set by resaltar clears itself after kResaltadoMs.
    connect(&timerResaltado_, &QTimer::timeout, this, [this] {
        idResaltado.reset();
        emit estructura();
        emit changed();
    });
}

const QList<QJsonObject> &AjusteController::resultados() const
{
    // A reference into the list's state, which may change on the next answer or reset.
    return busquedaProductos_->state().filas;
}

bool AjusteController::buscando() const
{
    return busquedaProductos_->state().cargando;
}

// Returns a pointer into lineas, which can be invalidated by the next insertion or removal.
// agregarProducto keeps ids unique, so the first match is the only one.
AjusteLinea *AjusteController::linea(qint64 idProducto)
{
    for (AjusteLinea &l : lineas)
        if (l.idProducto == idProducto)
            return &l;
    return nullptr;
}

void AjusteController::buscar(const QString &texto)
{
    busqueda_ = texto;
    // busqueda_ keeps the raw text, which cargarMasResultados checks.
    if (texto.trimmed().isEmpty()) {
        // An answer on its way is dropped.
        busquedaProductos_->reset();
        emit changed();
        return;
    }
    busquedaProductos_->buscar(texto);
}

// Multi-branch: a row with no id reads as a known 0, while a product not yet read reads as unknown
// (nullopt), and callers treat that case as still pending.
std::optional<double> AjusteController::stockEnSede(const QJsonObject &fila) const
{
    if (!esMultisede)
        return lectura::numero(fila.value(QStringLiteral("stock_actual")));
    const auto id = lectura::entero(fila.value(QStringLiteral("id_producto")));
    if (!id)
        return 0.0;
    if (!stockSede.contains(*id))
        return std::nullopt;
    return stockSede.value(*id);
}

bool AjusteController::hayStockPendiente() const
{
    return std::any_of(lineas.begin(), lineas.end(), [](const AjusteLinea &l) { return !l.stockConocido; });
}

QCoro::Task<> AjusteController::leerStockPendiente()
{
    // An empty list is enough, because hidratarStock adds every line whose stock is unknown by
    // itself.
    co_await hidratarStock({});
}

void AjusteController::cargarMasResultados()
{
    const EstadoLista<QJsonObject> &s = busquedaProductos_->state();
    // Only the search whose rows are shown goes on (not a text typed since, still waiting).
    if (busqueda_.trimmed().isEmpty() || !s.quedanPaginas() || s.cargandoMas || s.cargando
        || s.consulta.busqueda != busquedaProductos_->consulta().busqueda)
        return;
    busquedaProductos_->siguientePagina();
}

bool AjusteController::hayMasResultados() const
{
    return busquedaProductos_->state().quedanPaginas();
}

bool AjusteController::cargandoMasResultados() const
{
    return busquedaProductos_->state().cargandoMas;
}

QCoro::Task<> AjusteController::hidratarStock(QList<qint64> ids)
{
    // Without a multi-branch business or a selected branch there is no per-branch stock to read.
    if (!esMultisede || !idSede)
        co_return;
    // Lines whose stock could not be read before are asked again with every read.
    for (const AjusteLinea &l : lineas)
        if (!l.stockConocido)
            ids << l.idProducto;
    QList<qint64> faltan;
    // Ids already cached and repeated ids are dropped, so each product is asked once per call.
    for (qint64 id : ids)
        if (!stockSede.contains(id) && !faltan.contains(id))
            faltan << id;
    if (faltan.isEmpty())
        co_return;
    // The branch is taken before the await, so an answer for a branch changed since is recognised
    // and discarded.
    const qint64 sede = *idSede;
    QPointer<AjusteController> yo(this);
    // After this point only yo is used, since the controller may have been destroyed while
    // waiting.
    const std::optional<QList<QJsonObject>> filas = co_await SedeService::fetchStockPorSede(idNegocio, sede, faltan);
    // A failed read leaves those products unknown (they read 0 and are asked again later).
    if (!yo || !filas || yo->idSede != sede)
        co_return;
    for (const QJsonObject &f : *filas)
        if (const auto id = lectura::entero(f.value(QStringLiteral("id_producto"))))
            yo->stockSede.insert(*id, lectura::numero(f.value(f.contains(QStringLiteral("stock_total")) ? QStringLiteral("stock_total")
                                                                                                       : QStringLiteral("stock_empaquetado"))));
    // Products asked for but missing from the answer are stored as 0 so they are not asked again.
    for (qint64 id : faltan)
        if (!yo->stockSede.contains(id))
            yo->stockSede.insert(id, 0);
    // A line added before its stock was known takes it now.
    bool lineasAlDia = false;
    for (AjusteLinea &l : yo->lineas) {
        if (!l.stockConocido && yo->stockSede.contains(l.idProducto)) {
            l.stockActual = yo->stockSede.value(l.idProducto);
            l.stockConocido = true;
            lineasAlDia = true;
        }
    }
    emit yo->resultadosCambiados();
    if (lineasAlDia)
        emit yo->estructura();
    emit yo->changed();
}

QCoro::Task<> AjusteController::cargarStockSede()
{
    // The cache belongs to one branch, so it is emptied before reading the new one.
    if (!esMultisede || !idSede)
        co_return;
    stockSede.clear();
    QPointer<AjusteController> yo(this);
    if (!lineas.isEmpty()) {
        // While set, the lines show their stock as loading; it is cleared once every line has been
        // read or marked unknown.
        cargandoStockSede = true;
        emit estructura();
        emit changed();
        QList<qint64> ids;
        for (const AjusteLinea &l : lineas)
            ids << l.idProducto;
        co_await hidratarStock(ids);
        if (!yo)
            co_return;
        // A failed read leaves the lines without a known stock (asked again later), never at 0.
        for (AjusteLinea &l : yo->lineas) {
            l.stockConocido = yo->stockSede.contains(l.idProducto);
            l.stockActual = yo->stockSede.value(l.idProducto, 0);
        }
        yo->cargandoStockSede = false;
        emit yo->estructura();
        emit yo->changed();
    }
    // The search results are read for the new branch too, whether or not there were lines.
    if (yo && !yo->resultados().isEmpty()) {
        QList<qint64> ids;
        for (const QJsonObject &f : yo->resultados())
            if (const auto id = lectura::entero(f.value(QStringLiteral("id_producto"))))
                ids << *id;
        co_await yo->hidratarStock(ids);
    }
}

// Looks the id up in the branch list; an id not found gives the fixed fallback text.
QString AjusteController::nombreSede(qint64 id) const
{
    for (const QJsonObject &s : sedes)
        if (lectura::entero(s.value(QStringLiteral("id_sede"))) == id)
            return lectura::texto(s.value(QStringLiteral("nombre")));
    return QStringLiteral("seleccionada");
}

// Returns true only when lines existed before the switch and the controller still exists, which
// means their stock was reloaded. Selecting the current branch again reloads nothing and returns
// false.
QCoro::Task<bool> AjusteController::cambiarSede(qint64 id)
{
    if (idSede == id)
        co_return false;
    const bool habiaLineas = !lineas.isEmpty();
    // Set before loading so hidratarStock reads the new branch.
    idSede = id;
    QPointer<AjusteController> yo(this);
    co_await cargarStockSede();
    co_return yo && habiaLineas;
}

// A row without an id gives sinId; a product already in the list is highlighted instead of added
// again. A new line goes to the top, and the search is cleared so the next product can be typed.
AjusteController::Agregado AjusteController::agregarProducto(const QJsonObject &fila)
{
    const auto id = lectura::entero(fila.value(QStringLiteral("id_producto")));
    if (!id)
        return Agregado::sinId;
    if (linea(*id)) {
        resaltar(*id);
        return Agregado::repetido;
    }
    const std::optional<double> stock = stockEnSede(fila);
    AjusteLinea l(*id, lectura::texto(fila.value(QStringLiteral("nombre"))), referenciaDe(fila), unidadDe(fila),
                  lectura::dinero(fila.value(QStringLiteral("precio_venta"))), lectura::dinero(fila.value(QStringLiteral("costo_unitario"))),
                  stock.value_or(0));
    // An unknown stock leaves stockActual at 0 with stockConocido false, which aviso and
    // hidratarStock act on.
    l.stockConocido = stock.has_value();
    lineas.prepend(l);
    busqueda_.clear();
    busquedaProductos_->reset();
    emit estructura();
    emit changed();
    // Picked before the branch's stock of the results arrived: read it for the line.
    if (!stock)
        hidratarStock({*id});
    return Agregado::nuevo;
}

void AjusteController::resaltar(qint64 idProducto)
{
    idResaltado = idProducto;
    // Restarting the timer means a repeated highlight lasts kResaltadoMs from the latest call.
    timerResaltado_.start();
    emit estructura();
    emit changed();
}

// Removes only the first matching line; the signals are emitted even when nothing matched.
void AjusteController::quitarLinea(qint64 idProducto)
{
    for (int i = 0; i < lineas.size(); ++i) {
        if (lineas[i].idProducto == idProducto) {
            lineas.removeAt(i);
            break;
        }
    }
    emit estructura();
    emit changed();
}

void AjusteController::cambiarModo(AjusteModo m)
{
    if (m == modo)
        return;
    modo = m;
    // Quantities are cleared because each mode reads them differently.
    for (AjusteLinea &l : lineas)
        l.cantidadTexto.clear();
    emit estructura();
    emit changed();
}

// Pointers into lineas, valid only until lineas changes.
QList<const AjusteLinea *> AjusteController::validas() const
{
    QList<const AjusteLinea *> out;
    for (const AjusteLinea &l : lineas)
        if (l.esValida(modo))
            out << &l;
    return out;
}

int AjusteController::lineasValidasCount() const
{
    return int(validas().size());
}

Dinero AjusteController::valorCostoTotal() const
{
    Dinero t;
    for (const AjusteLinea *l : validas())
        t += l->valorCosto(modo);
    return t;
}

Dinero AjusteController::valorVentaTotal() const
{
    Dinero t;
    for (const AjusteLinea *l : validas())
        t += l->valorVenta(modo);
    return t;
}

// signo > 0 keeps positive deltas, signo < 0 negative ones and 0 all nonzero ones; neto sums them
// with their sign, otherwise as absolute values. Example: deltas +5 and −3 in "und" give entradas
// 5, salidas 3 and neto 2.
QMap<QString, double> AjusteController::porUnidad(int signo, bool neto) const
{
    QMap<QString, double> m;
    for (const AjusteLinea *l : validas()) {
        const double d = l->delta(modo);
        if ((signo > 0 && d <= 0) || (signo < 0 && d >= 0) || d == 0)
            continue;
        m[l->unidadMedida] += neto ? d : std::abs(d);
    }
    return m;
}

QMap<QString, double> AjusteController::entradasPorUnidad() const { return porUnidad(1, false); }
QMap<QString, double> AjusteController::salidasPorUnidad() const { return porUnidad(-1, false); }
QMap<QString, double> AjusteController::netoPorUnidad() const { return porUnidad(0, true); }

QJsonObject AjusteController::cuerpo() const
{
    // id_sede is sent only when a branch is set and observaciones only when not blank; motivo and
    // observaciones go trimmed, and only valid lines are included.
    QJsonObject b{{QStringLiteral("id_negocio"), idNegocio}};
    if (idSede)
        b.insert(QStringLiteral("id_sede"), *idSede);
    b.insert(QStringLiteral("motivo"), motivo.trimmed());
    if (!observaciones.trimmed().isEmpty())
        b.insert(QStringLiteral("observaciones"), observaciones.trimmed());
    b.insert(QStringLiteral("modo"), ajuste_modo::wire(modo));
    QJsonArray l;
    for (const AjusteLinea *x : validas())
        l.append(x->aJson(modo));
    b.insert(QStringLiteral("lineas"), l);
    return b;
}

// Checks run in this order and the first failure is returned; nullopt means the adjustment may be
// sent.
std::optional<QString> AjusteController::aviso() const
{
    // A count is compared with the branch's stock: it waits until that stock is known.
    if (modo == AjusteModo::conteo)
        for (const AjusteLinea &l : lineas)
            if (!l.stockConocido && l.cantidadIngresada())
                return esMultisede && !idSede ? QStringLiteral("Selecciona la sede afectada")
                                              : QStringLiteral("Todavía no se conoce el stock de ") + l.nombre
                                                    + QStringLiteral(" en la sede; espera un momento y vuelve a intentarlo");
    if (lineasValidasCount() == 0)
        return QStringLiteral("Agrega al menos un producto con una cantidad distinta a la actual");
    if (motivo.trimmed().isEmpty())
        return QStringLiteral("El motivo es obligatorio");
    if (esMultisede && !idSede)
        return QStringLiteral("Selecciona la sede afectada");
    return std::nullopt;
}

QList<const AjusteLinea *> AjusteController::lineasNegativas() const
{
    QList<const AjusteLinea *> negativas;
    for (const AjusteLinea *l : validas())
        if (l->quedaNegativo(modo))
            negativas << l;
    return negativas;
}

QCoro::Task<ResultadoServicio> AjusteController::aplicar()
{
    const QJsonObject body = cuerpo();
    // The key intento_ gives for this body is sent with it.
    co_return co_await ProductoService::registrarAjusteLote(body, intento_.clave(body));
}

QString AjusteController::textoAplicado(const ResultadoServicio &r, int enviadas)
{
    // The count comes from the answer's aplicados and falls back to enviadas when that is missing.
    const int n = int(lectura::entero(r.valor(QStringLiteral("aplicados"))).value_or(enviadas));
    const QJsonValue codigo = r.valor(QStringLiteral("codigo"));
    // Without a codigo in the answer the text counts ajustes; with one it names the code and
    // counts products.
    if (codigo.isUndefined() || codigo.isNull())
        return cantidad::conteo(n, QStringLiteral("ajuste")) + QStringLiteral(" aplicado") + sufijoPlural(n);
    return QStringLiteral("Ajuste ") + lectura::texto(codigo) + QStringLiteral(" registrado · ") + productos(n);
}

QString AjusteController::productos(int n)
{
    return cantidad::conteo(n, QStringLiteral("producto"));
}

// Takes the first non-blank of referencia and codigo_comercial, otherwise "-".
QString AjusteController::referenciaDe(const QJsonObject &fila)
{
    for (const QString &k : {QStringLiteral("referencia"), QStringLiteral("codigo_comercial")}) {
        const QString t = lectura::texto(fila.value(k)).trimmed();
        if (!t.isEmpty())
            return t;
    }
    return QStringLiteral("-");
}

QString AjusteController::unidadDe(const QJsonObject &fila)
{
    const QString u = lectura::texto(fila.value(QStringLiteral("unidad_medida"))).trimmed();
    // A blank unit becomes "und".
    return u.isEmpty() ? QStringLiteral("und") : u;
}
