#include "common/dinero.h"
#include "common/decimal.h"

#include <QString>
#include <limits>

namespace {
constexpr qint64 kMaxCentavos = Dinero::kMaxPesos * 100;

std::optional<Dinero> deNotacion(const std::optional<decimal::Notacion> &n)
{
    if (!n)
        return std::nullopt;
    const decimal::Fijo f = decimal::redondear(*n, 2);
    if (f.entero.size() > 15)
        return std::nullopt;
    bool ok = false;
    const qint64 c = (f.entero + f.fraccion).toLongLong(&ok);
    if (!ok || c > kMaxCentavos)
        return std::nullopt;
    return Dinero::centavos(f.negativo ? -c : c);
}

// centavos × factor × 10^potencia10 with exact integers (the factor read as its shortest decimal
// text) and one rounding half away from zero; `dividir`: centavos ÷ factor × 10^potencia10.
Dinero escalar(qint64 centavos, double factor, bool dividir, int potencia10 = 0)
{
    const auto n = decimal::deDouble(factor);
    if (!n)
        throw DesbordeDinero();
    bool ok = false;
    const qint64 m = n->digitos.toLongLong(&ok);
    if (!ok)
        throw DesbordeDinero();
    if (m == 0) {
        if (dividir)
            throw DesbordeDinero();
        return Dinero();
    }
    using i128 = __int128;
    const auto por = [](i128 a, i128 b) {
        i128 r = 0;
        if (__builtin_mul_overflow(a, b, &r))
            throw DesbordeDinero();
        return r;
    };
    // value = num / den, both positive.
    i128 num = centavos < 0 ? -i128(centavos) : i128(centavos);
    i128 den = 1;
    const bool negativo = (centavos < 0) != n->negativo;
    int e = n->exponente;
    if (dividir) {
        den = m;
        e = -e;
    } else {
        num = por(num, m);
    }
    e += potencia10;
    if (e > 40)
        throw DesbordeDinero();
    for (; e > 0; --e)
        num = por(num, 10);
    for (; e < 0; ++e) {
        // A divisor past 10^38 leaves far less than a cent of anything this type holds.
        if (__builtin_mul_overflow(den, i128(10), &den))
            return Dinero();
    }
    const i128 q = (por(num, 2) + den) / por(den, 2);   // half away from zero on the magnitude
    if (q > i128(std::numeric_limits<qint64>::max()))
        throw DesbordeDinero();
    return Dinero::centavos(negativo ? -qint64(q) : qint64(q));
}
}

Dinero Dinero::pesos(qint64 p)
{
    qint64 c = 0;
    if (__builtin_mul_overflow(p, qint64(100), &c))
        throw DesbordeDinero();
    return Dinero(c);
}

std::optional<Dinero> Dinero::desdePesos(double pesos)
{
    return deNotacion(decimal::deDouble(pesos));
}

std::optional<Dinero> Dinero::desdeTexto(QStringView texto)
{
    return deNotacion(decimal::deTexto(texto));
}

std::optional<Dinero> Dinero::desdeJson(const QJsonValue &v)
{
    if (v.isDouble())
        return desdePesos(v.toDouble());
    if (v.isString())
        return desdeTexto(v.toString());
    return std::nullopt;
}

Dinero Dinero::porTasa(double tasa) const { return escalar(c_, tasa, false); }
Dinero Dinero::porPorcentaje(double porcentaje) const { return escalar(c_, porcentaje, false, -2); }
Dinero Dinero::entre(double divisor) const { return escalar(c_, divisor, true); }

Dinero Dinero::fraccion(qint64 parte, qint64 todo) const
{
    if (todo == 0)
        throw DesbordeDinero();
    using u128 = unsigned __int128;
    const bool negativo = ((c_ < 0) != (parte < 0)) != (todo < 0);
    const auto magnitud = [](qint64 v) { return v < 0 ? u128(-(v + 1)) + 1 : u128(v); };
    // Each magnitude is at most 2^63: the product, doubled, still fits in 128 bits.
    const u128 den = magnitud(todo);
    const u128 q = (magnitud(c_) * magnitud(parte) * 2 + den) / (den * 2);   // half away from zero on the magnitude
    if (q > u128(std::numeric_limits<qint64>::max()))
        throw DesbordeDinero();
    return Dinero::centavos(negativo ? -qint64(q) : qint64(q));
}

Dinero Dinero::operator+(Dinero o) const
{
    qint64 r = 0;
    if (__builtin_add_overflow(c_, o.c_, &r))
        throw DesbordeDinero();
    return Dinero(r);
}

Dinero Dinero::operator-(Dinero o) const
{
    qint64 r = 0;
    if (__builtin_sub_overflow(c_, o.c_, &r))
        throw DesbordeDinero();
    return Dinero(r);
}

Dinero Dinero::operator-() const
{
    return Dinero() - *this;
}
