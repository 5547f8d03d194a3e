#pragma once
// Money: one type over integer cents that both programs use, so the client and the server round
// alike and no sum ever drifts.
//
//   Dinero::desdeJson(QJsonValue(1.005))   -> 1,01      JSON number or its text, decimal rounding
//   Dinero::desdeTexto(u"-0.005")          -> -0,01     half away from zero, as people round
//   precio.porTasa(0.19)                   -> the IVA of a price, rounded once
//   base.porPorcentaje(2.5)                -> 2.5 % of it, rounded once
//   costo.porCantidad(2.75)                -> the value of a quantity, rounded once
//   retenido.fraccion(acreditado, vendido)  -> the share of a whole, exact, rounded once
//   Dinero::suma(lineas)                   -> exact: integer cents
//   total.aJson()                          -> 1234.5    a JSON number in pesos
//
// Arithmetic that would not fit throws DesbordeDinero instead of wrapping around. Conversions from
// outside (JSON, text, a double) take amounts up to ±kMaxPesos and answer nothing beyond.
#include <QJsonValue>
#include <QStringView>
#include <QtGlobal>
#include <compare>
#include <optional>
#include <stdexcept>

class DesbordeDinero : public std::overflow_error {
public:
    DesbordeDinero() : std::overflow_error("money amount out of range") {}
};

class Dinero {
public:
    // Ten trillion pesos: far above any business's figures, and every amount up to it is a JSON
    // number with its cents intact.
    static constexpr qint64 kMaxPesos = 10'000'000'000'000;

    constexpr Dinero() = default;
    static constexpr Dinero centavos(qint64 c) { return Dinero(c); }
    // The amount of a count of whole pesos.
    static Dinero pesos(qint64 p);
    static std::optional<Dinero> desdePesos(double pesos);
    static std::optional<Dinero> desdeTexto(QStringView texto);
    // A JSON number, or a text holding one; nothing for anything else.
    static std::optional<Dinero> desdeJson(const QJsonValue &v);

    constexpr qint64 centavos() const { return c_; }
    // In pesos, for the wire: a double whose shortest text is the exact amount ("1234.5").
    double pesos() const { return double(c_) / 100.0; }
    QJsonValue aJson() const { return QJsonValue(pesos()); }

    // The amount times a rate written as a fraction (0.19 for 19 %), rounded once.
    Dinero porTasa(double tasa) const;
    // The amount times a percentage (19 for 19 %), rounded once.
    Dinero porPorcentaje(double porcentaje) const;
    // The amount times a quantity (2.75 units of a unit cost), rounded once.
    Dinero porCantidad(double cantidad) const { return porTasa(cantidad); }
    // The amount divided by a factor (a price with its tax over 1.19), rounded once.
    Dinero entre(double divisor) const;
    // The share `parte` / `todo` of the amount (what 2 of 3 units carry), with exact integers and
    // one rounding half away from zero, whatever the size; `todo` must not be zero.
    Dinero fraccion(qint64 parte, qint64 todo) const;

    template <typename Rango>
    static Dinero suma(const Rango &montos)
    {
        Dinero t;
        for (const Dinero &m : montos)
            t += m;
        return t;
    }

    Dinero operator+(Dinero o) const;
    Dinero operator-(Dinero o) const;
    Dinero operator-() const;
    Dinero &operator+=(Dinero o) { return *this = *this + o; }
    Dinero &operator-=(Dinero o) { return *this = *this - o; }
    constexpr auto operator<=>(const Dinero &) const = default;
    constexpr bool esCero() const { return c_ == 0; }
    constexpr bool esNegativo() const { return c_ < 0; }

private:
    constexpr explicit Dinero(qint64 c) : c_(c) {}
    qint64 c_ = 0;
};
