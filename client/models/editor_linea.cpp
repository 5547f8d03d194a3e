/*
 * Holds the line editor's state as field texts plus an unrounded unit price, and keeps them
 * consistent as the user edits. The constructor finds the catalogue entry behind the item and
 * reads unit, price, package size, tax rate, stocks and net cost from it. For an edited line it
 * also restores the quantity, price and total the line already carries. Quantity setters recompute
 * the total from the price, a typed total recomputes the price, and a typed margin recomputes
 * both. The checks only read the stored state, and confirmar writes a unidad_medida that the
 * constructor can parse back.
 */
#include "models/editor_linea.h"

#include "models/ficha_producto.h"
#include "models/lectura_json.h"
#include "utils/cantidad.h"
#include "utils/moneda.h"

#include <algorithm>
#include <cmath>

namespace {
// Base tolerance of iguales, scaled by the magnitude of the compared value once that is above 1.
constexpr double kEpsilon = 1e-9;

QString tipoDe(const QJsonObject &o)
{
    // A missing or empty tipo_item counts as a product.
    const QString t = lectura::texto(o.value(QStringLiteral("tipo_item")));
    return t.isEmpty() ? QStringLiteral("producto") : t;
}

QJsonValue idDe(const QJsonObject &o)
{
    // Services are keyed by id_servicio and everything else by id_producto, so a product and a
    // service sharing a number never match in fuenteDe.
    return o.value(tipoDe(o) == QLatin1String("servicio") ? QStringLiteral("id_servicio") : QStringLiteral("id_producto"));
}

// The catalogue entry of the item (same kind and id), else the item itself: an edited line whose
// entry left the catalogue is read from the catalogue facts the line carries.
QJsonObject fuenteDe(const QJsonObject &item, const QList<ItemCatalogo> &catalogo)
{
    const QString tipo = tipoDe(item);
    const QJsonValue id = idDe(item);
    for (const ItemCatalogo &e : catalogo)
        if (tipoDe(e.json) == tipo && idDe(e.json) == id)
            return e.json;
    return item;
}

bool presente(const QJsonValue &v)
{
    // A missing key and an explicit null both count as absent; 0 and false are present.
    return !v.isUndefined() && !v.isNull();
}

// 1/X kept to five decimals; nothing when X is not above 0.
std::optional<double> fraccion(const QString &denominador)
{
    bool ok = false;
    const double x = denominador.trimmed().toDouble(&ok);
    // Non-numeric text, zero, negatives, NaN and infinity all give nothing; "3" gives
    // round(33333.33) / 100000 = 0.33333.
    if (!ok || !(x > 0) || !std::isfinite(x))
        return std::nullopt;
    return std::round(1.0 / x * 100000.0) / 100000.0;
}

// The unit price of a total over a quantity above 0, unrounded.
double porUnidad(Dinero total, double cantidad)
{
    // Callers check the quantity is above 0 first.
    return total.pesos() / cantidad;
}

// A total as its field shows it: whole pesos, grouped.
QString textoTotal(Dinero total)
{
    return numero_es::formatearNumero(total.pesos(), 0, 0);
}

bool iguales(double a, double b)
{
    // The tolerance is kEpsilon times |b|, floored at kEpsilon when |b| is below 1.
    return std::fabs(a - b) <= kEpsilon * std::max(1.0, std::fabs(b));
}
}

EditorLinea::EditorLinea(bool esEdicion, QJsonObject item_, const QList<ItemCatalogo> &catalogo)
    : esEdicion(esEdicion), item(std::move(item_))
{
    esServicio_ = tipoDe(item) == QLatin1String("servicio");
    fuente_ = fuenteDe(item, catalogo);
    const QJsonObject &f = fuente_;
    // The unit falls back from unidad_medida_base to unidad_medida to "Unidad".
    unidad_ = lectura::texto(f.value(QStringLiteral("unidad_medida_base")));
    if (unidad_.isEmpty())
        unidad_ = lectura::texto(f.value(QStringLiteral("unidad_medida")));
    if (unidad_.isEmpty())
        unidad_ = QStringLiteral("Unidad");
    precioCatalogo_ = lectura::dinero(f.value(QStringLiteral("precio_venta")));
    porEmpaque_ = leerNumero(f.value(QStringLiteral("unidades_por_empaque")), 1);
    // A missing, zero or negative package size becomes 1.
    if (!(porEmpaque_ > 0))
        porEmpaque_ = 1;
    permiteMenudeo_ = lectura::esVerdadero(f.value(QStringLiteral("permite_menudeo")));
    tasa_ = leerNumero(f.value(QStringLiteral("iva_rate")), 0.19);
    stockEmpaquetado_ = leerNumero(f.value(QStringLiteral("stock_empaquetado")));
    stockMenudeo_ = leerNumero(f.value(QStringLiteral("stock_menudeo")));

    // The net cost: the entry's last net cost or unit cost, else the line's own; when that is not
    // above 0, the last cost with IVA without its tax.
    QJsonObject costos{{QStringLiteral("iva_rate"), tasa_}};
    const auto copiar = [&](const QJsonObject &de, const char *clave) {
        // Only present keys are copied, so costoNetoUnitarioDe meets the same absences as the
        // sources and its order of preference holds.
        if (presente(de.value(QLatin1String(clave))))
            costos.insert(QLatin1String(clave), leerNumero(de.value(QLatin1String(clave))));
    };
    copiar(f, "ultimo_costo_neto");
    copiar(f, "costo_unitario");
    copiar(item, "costo_neto_base");
    // The cost with IVA comes from the entry when it has one, else from the line.
    copiar(presente(f.value(QStringLiteral("ultimo_costo_iva"))) ? f : item, "ultimo_costo_iva");
    costo_ = costoNetoUnitarioDe(costos);

    // Only an edited line can open in retail mode; a new one starts packaged with the default
    // quantity text "1".
    menudeo_ = esEdicion && lectura::esVerdadero(item.value(QStringLiteral("es_menudeo")));
    if (esEdicion && !menudeo_) {
        // A missing quantity reads as 1, and the value is passed through redondearPesos and
        // truncated to an integer.
        const double q = leerNumero(item.value(QStringLiteral("cantidad")), 1);
        cantidadTexto_ = QString::number(qint64(redondearPesos(q)));
    }
    if (menudeo_) {
        // The retail fields state the line's own quantity ("1/4" or "0,25", as the line was made),
        // so that editing the price never changes the quantity behind the cashier's back.
        const double q = leerNumero(item.value(QStringLiteral("cantidad")));
        // The first word of the line's unit, such as "1/4" from "1/4 Kilo", which is the form
        // confirmar writes.
        const QString escrito = lectura::texto(item.value(QStringLiteral("unidad_medida"))).trimmed().section(QLatin1Char(' '), 0, 0);
        const std::optional<double> comoDecimal = cantidad::parseCantidad(escrito);
        // A written 1/X is kept only if 1/X, rounded to five decimals, matches the stored
        // quantity: "1/4" with 0.25 keeps the denominator "4".
        if (escrito.startsWith(QLatin1String("1/")) && fraccion(escrito.mid(2)) && iguales(*fraccion(escrito.mid(2)), q)) {
            denominadorTexto_ = escrito.mid(2);
        } else if (!escrito.contains(QLatin1Char('/')) && comoDecimal && iguales(*comoDecimal, q)) {
            decimal_ = true;
            decimalTexto_ = escrito;
        } else if (q > 0 && fraccion(QString::number(std::llround(1.0 / q))) && iguales(*fraccion(QString::number(std::llround(1.0 / q))), q)) {
            denominadorTexto_ = QString::number(std::llround(1.0 / q));
        } else {
            // Anything else is shown as a decimal, such as 0.3.
            decimal_ = true;
            decimalTexto_ = cantidad::formatearCantidad(q);
        }
    }
    // An edited line keeps its own unit price, falling back to the catalogue price when it has
    // none.
    precio_ = esEdicion ? leerNumero(item.value(QStringLiteral("precio_unitario")), precioCatalogo_.pesos()) : precioCatalogo_.pesos();
    // A new line shows one catalogue price, matching its starting quantity of 1.
    totalTexto_ = textoTotal(esEdicion ? lectura::dinero(item.value(QStringLiteral("total_linea"))) : precioCatalogo_);
    margenTexto_ = textoMargen(margenDe(precio_, costo_, tasa_));
}

// ---------------------------------------------------------------- reading the fields

qint64 EditorLinea::cantidadEntera() const
{
    bool ok = false;
    // Surrounding spaces are ignored; empty, non-integer or overflowing text reads as 0.
    const qint64 q = cantidadTexto_.trimmed().toLongLong(&ok);
    return ok ? q : 0;
}

std::optional<double> EditorLinea::cantidadMenudeo() const
{
    // Only the active retail field is read; the other keeps its text for switching back.
    const std::optional<double> m = decimal_ ? cantidad::parseCantidad(decimalTexto_) : fraccion(denominadorTexto_);
    // Results of zero or less become nothing, so a typed "0" counts as missing.
    return m && *m > 0 ? m : std::nullopt;
}

double EditorLinea::cantidad() const
{
    return menudeo_ ? cantidadMenudeo().value_or(0) : double(cantidadEntera());
}

double EditorLinea::stockDisponible() const
{
    // Retail mode combines packaged and retail stock through the package size; packaged mode
    // counts packaged stock alone.
    return menudeo_ ? cantidad::stockEnUnidades(stockEmpaquetado_, stockMenudeo_, porEmpaque_) : stockEmpaquetado_;
}

bool EditorLinea::excede() const
{
    if (esServicio_)
        return false;
    if (menudeo_) {
        const std::optional<double> m = cantidadMenudeo();
        // A missing retail quantity never exceeds the stock; bloqueada catches it instead.
        return m && *m > stockDisponible();
    }
    return double(cantidadEntera()) > stockEmpaquetado_;
}

bool EditorLinea::bloqueada(bool negativoPermitido) const
{
    if (esServicio_)
        return false;
    // A retail line without a valid quantity is always blocked; going over the stock blocks only
    // when negative stock is not allowed.
    return (menudeo_ && !cantidadMenudeo()) || (excede() && !negativoPermitido);
}

bool EditorLinea::puedeConfirmar(bool negativoPermitido) const
{
    if (bloqueada(negativoPermitido) || errorCantidad() || errorTotal())
        return false;
    // Re-checks the quantity of the active mode, so confirmar never receives a quantity of 0.
    return menudeo_ ? cantidadMenudeo().has_value() : cantidadEntera() > 0;
}

std::optional<QString> EditorLinea::errorCantidad() const
{
    const QString maximo = QStringLiteral("La cantidad no puede pasar de ") + cantidad::formatearCantidad(kMaxCantidad);
    if (menudeo_) {
        const std::optional<double> m = cantidadMenudeo();
        if (!m)
            return decimal_ ? QStringLiteral("Escribe una cantidad mayor que cero") : QStringLiteral("Escribe un divisor mayor que cero");
        if (*m > kMaxCantidad)
            return maximo;
        return std::nullopt;
    }
    const QString t = cantidadTexto_.trimmed();
    bool ok = false;
    const qint64 q = t.toLongLong(&ok);
    // A run of digits too long to read is an absurd quantity, not a missing one.
    const bool soloDigitos = !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
    // Twenty nines fail toLongLong but are all digits, so they get the limit message, while "abc"
    // asks for a quantity above zero.
    if (!ok && soloDigitos)
        return maximo;
    if (!ok || q <= 0)
        return QStringLiteral("Escribe una cantidad mayor que cero");
    // For example, 1000001 passes the earlier tests and is refused here.
    if (double(cantidadEntera()) > kMaxCantidad)
        return maximo;
    return std::nullopt;
}

std::optional<Dinero> EditorLinea::totalEfectivo() const
{
    // An empty field falls back to price times quantity; otherwise the typed text rules, and
    // unparsable text gives nothing.
    if (totalTexto_.trimmed().isEmpty())
        return pesosRedondeados(precio_ * cantidad());
    return moneda::parseMoneda(totalTexto_);
}

std::optional<QString> EditorLinea::errorTotal() const
{
    // While the quantity has an error, only that error is shown.
    if (errorCantidad())
        return std::nullopt;
    const std::optional<Dinero> t = totalEfectivo();
    // A number too large for money at all is above the limit too, not a missing total.
    const bool fueraDeRango = !t && cantidad::parseCantidad(totalTexto_).value_or(0) > kMaxTotal.pesos();
    if ((t && *t > kMaxTotal) || fueraDeRango)
        return QStringLiteral("El total no puede pasar de ") + moneda::formatoMoneda(kMaxTotal);
    if (!t || *t <= Dinero())
        return QStringLiteral("Escribe un total mayor que cero");
    return std::nullopt;
}

// ---------------------------------------------------------------- what the user does

void EditorLinea::recalcular()
{
    // The total always follows price times quantity here, replacing any total typed by hand, which
    // is why setTotal and setMargen do not call this.
    totalTexto_ = moneda::formatoMiles(redondearPesos(precio_ * cantidad()));
    margenTexto_ = textoMargen(margenDe(precio_, costo_, tasa_));
}

void EditorLinea::setModoMenudeo(bool menudeo)
{
    // A request for retail mode on a service, or on a product without permite_menudeo, leaves
    // packaged mode on.
    menudeo_ = menudeo && permiteMenudeo_ && !esServicio_;
    if (!menudeo_)
        cantidadTexto_ = QStringLiteral("1");
    recalcular();
}

void EditorLinea::setFormaDecimal(bool decimal)
{
    decimal_ = decimal;
    recalcular();
}

void EditorLinea::menos()
{
    bool ok = false;
    qint64 q = cantidadTexto_.trimmed().toLongLong(&ok);
    // Unreadable text counts as 1, so the button then does nothing.
    if (!ok)
        q = 1;
    // A quantity of 2 becomes 1, while 1 stays and leaves the total untouched.
    if (q - 1 > 0) {
        cantidadTexto_ = QString::number(q - 1);
        recalcular();
    }
}

void EditorLinea::mas()
{
    // Clamping first caps the text at kMaxCantidad + 1, which errorCantidad refuses; unreadable
    // text becomes 1.
    cantidadTexto_ = QString::number(std::min(cantidadEntera(), qint64(kMaxCantidad)) + 1);
    recalcular();
}

void EditorLinea::setCantidad(const QString &texto)
{
    cantidadTexto_ = texto;
    recalcular();
}

void EditorLinea::setDenominador(const QString &texto)
{
    denominadorTexto_ = texto;
    recalcular();
}

void EditorLinea::setDecimal(const QString &texto)
{
    decimalTexto_ = texto;
    recalcular();
}

void EditorLinea::setTotal(const QString &texto)
{
    // The text is stored even when refused, so errorTotal can report it.
    totalTexto_ = texto;
    const Dinero t = moneda::parseMoneda(texto).value_or(Dinero());
    // An unreadable, zero, negative or over-limit total leaves price and margin unchanged.
    if (t <= Dinero() || t > kMaxTotal)
        return;
    // An unreadable integer quantity counts as 1, and a missing retail one skips the update; 1000
    // over 1/3 (0.33333) gives a price of about 3000.03.
    const double q = menudeo_ ? cantidadMenudeo().value_or(0) : double(std::max<qint64>(cantidadEntera(), 1));
    if (q > 0)
        precio_ = porUnidad(t, q);
    margenTexto_ = textoMargen(margenDe(precio_, costo_, tasa_));
}

void EditorLinea::setMargen(const QString &texto)
{
    margenTexto_ = texto;
    // Without a net cost above 0, the text is stored but drives nothing.
    if (!margenHabilitado())
        return;
    QString t = texto.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double m = t.toDouble(&ok);
    if (!ok || !std::isfinite(m))
        return;
    // Solves margin = (net − cost) / net for net, so cost 8000 at 20 gives 10000; a margin of 100
    // or more would divide by zero or go negative, so twice the cost is used.
    const double neto = m >= 100 ? costo_ * 2 : costo_ / (1 - m / 100);
    // IVA is added back, so 10000 at 0.19 gives 11900.
    precio_ = tasa_ > 0 ? neto * (1 + tasa_) : neto;
    // The total uses the quantity, or 1 when that is empty, unreadable or not above 0; 11900 at a
    // quantity of 3 gives 35700.
    double k = menudeo_ ? cantidadMenudeo().value_or(0) : double(cantidadEntera());
    if (!menudeo_ && cantidadTexto_.trimmed().isEmpty())
        k = 1;
    if (!(k > 0))
        k = 1;
    totalTexto_ = moneda::formatoMiles(redondearPesos(precio_ * k));
}

// ---------------------------------------------------------------- marks and texts

QString EditorLinea::textoDisponibilidad(bool negativoPermitido) const
{
    if (esServicio_)
        return QStringLiteral("Servicio — sin control de existencias");
    const double s = stockDisponible();
    // Singular forms are used only for exactly 1, while 0, 2 or 0.5 take the plural.
    const bool uno = s == 1;
    QString t = cantidad::formatearCantidad(s) + QLatin1Char(' ') + (uno ? unidad_ : cantidad::pluralUnidad(unidad_))
                + QStringLiteral(" disponible") + (uno ? QString() : QStringLiteral("s"));
    if (excede())
        t += negativoPermitido ? QStringLiteral(" · Quedará en negativo") : QStringLiteral(" · Stock insuficiente");
    return t;
}

EditorLinea::Marca EditorLinea::marcaDisponibilidad(bool negativoPermitido) const
{
    if (esServicio_)
        return Marca::ninguna;
    if (excede())
        return negativoPermitido ? Marca::aviso : Marca::error;
    // A stock of 0 or less is an error even when the quantity does not exceed it.
    return stockDisponible() > 0 ? Marca::ok : Marca::error;
}

EditorLinea::Marca EditorLinea::marcaCantidad(bool negativoPermitido) const
{
    if (errorCantidad())
        return Marca::error;
    if (excede())
        return negativoPermitido ? Marca::aviso : Marca::error;
    return Marca::ninguna;
}

// ---------------------------------------------------------------- the line

LineaCarrito EditorLinea::confirmar() const
{
    const double q = cantidad();
    // The line's total is money, to the cent, as typed; the unit price is that total over the quantity.
    const std::optional<Dinero> tecleado = moneda::parseMoneda(totalTexto_);
    // Without a parseable typed total, price times quantity is rounded to pesos, or zero when that
    // fails.
    const Dinero total = tecleado ? *tecleado : pesosRedondeados(precio_ * q).value_or(Dinero());
    // With a quantity of 0 the held price is kept rather than dividing.
    const double precio = q > 0 ? porUnidad(total, q) : precio_;
    const QJsonObject &f = fuente_;
    const auto deFuenteOItem = [&](const char *clave) {
        const QJsonValue v = f.value(QLatin1String(clave));
        // Ids and catalogue facts come from the entry when present, else from the edited item.
        return presente(v) ? v : item.value(QLatin1String(clave));
    };
    // This first word of unidad_medida, as in "1/4 Kilo" or "0,25 Kilo", is what the constructor
    // parses back.
    const QString retail = decimal_ ? decimalTexto_.trimmed() : QStringLiteral("1/") + denominadorTexto_.trimmed();
    const QJsonValue nada(QJsonValue::Null);
    // The other kind's id is written as null, and stock or service fields are null or false for
    // the kind that does not use them.
    return LineaCarrito::fromJson({
        {QStringLiteral("tipo_item"), esServicio_ ? QStringLiteral("servicio") : tipoDe(item)},
        {QStringLiteral("id_producto"), esServicio_ ? nada : deFuenteOItem("id_producto")},
        {QStringLiteral("id_servicio"), esServicio_ ? deFuenteOItem("id_servicio") : nada},
        {QStringLiteral("nombre"), item.value(QStringLiteral("nombre"))},
        {QStringLiteral("unidad_medida"), menudeo_ ? retail + QLatin1Char(' ') + unidad_ : unidad_},
        {QStringLiteral("precio_unitario"), precio},
        {QStringLiteral("total_linea"), total.aJson()},
        {QStringLiteral("cantidad"), q},
        {QStringLiteral("costo_base"), costo_},
        {QStringLiteral("es_menudeo"), !esServicio_ && menudeo_},
        {QStringLiteral("iva_rate"), tasa_},
        {QStringLiteral("unidades_por_empaque"), porEmpaque_},
        {QStringLiteral("costo_neto_base"), costo_},
        {QStringLiteral("unidad_medida_base"), unidad_},
        {QStringLiteral("precio_venta"), precioCatalogo_.aJson()},
        {QStringLiteral("permite_menudeo"), !esServicio_ && permiteMenudeo_},
        {QStringLiteral("stock_empaquetado"), esServicio_ ? nada : QJsonValue(stockEmpaquetado_)},
        {QStringLiteral("stock_menudeo"), esServicio_ ? nada : QJsonValue(stockMenudeo_)},
        {QStringLiteral("requiere_orden"), esServicio_ && lectura::esVerdadero(f.value(QStringLiteral("requiere_orden")))},
        {QStringLiteral("requiere_agenda"), esServicio_ && lectura::esVerdadero(f.value(QStringLiteral("requiere_agenda")))},
        {QStringLiteral("ejecutable_en_sitio"), esServicio_ && lectura::esVerdadero(f.value(QStringLiteral("ejecutable_en_sitio")))},
        {QStringLiteral("concepto_retencion_default"), esServicio_ ? f.value(QStringLiteral("concepto_retencion_default")) : nada},
    });
}

std::optional<double> EditorLinea::margenDe(double precio, double costo, double tasa)
{
    if (!(costo > 0))
        return std::nullopt;
    // For example, 11900 at 0.19 is net 10000, and with cost 8000 that gives (10000 − 8000) /
    // 10000 × 100 = 20.
    const double neto = tasa > 0 ? precio / (1 + tasa) : precio;
    if (!(neto > 0))
        return std::nullopt;
    return (neto - costo) / neto * 100;
}

QString EditorLinea::textoMargen(std::optional<double> margen)
{
    if (!margen)
        return QStringLiteral("—");
    // With the decimal comma, as the field is typed and read back (setMargen).
    return QString::number(*margen, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}
