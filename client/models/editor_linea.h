#pragma once
// The state of the line editor (LineaDocumentoModal) and everything it does short of drawing: what
// it reads from the catalogue entry or the cart line, the packaged or retail quantity (a fraction
// 1/X or a decimal), the price set by hand or by a target margin, the stock marks, the checks of
// every field and the line it returns. It touches no widget, so it is tested alone; the dialog
// draws it after every change.
//
//   EditorLinea e(/*esEdicion=*/false, entrada.json, catalogo);
//   e.setModoMenudeo(true);  e.setDenominador("4");           // a quarter of a package
//   e.setMargen("30");                                         // price from the net cost
//   if (e.puedeConfirmar(negativoPermitido)) carrito.append(e.confirmar());
//
// Limits: a quantity above kMaxCantidad or a total above kMaxTotal is refused in its field, as a
// zero, negative or unreadable one is; the server applies the same bounds to a sale.
#include "models/item_catalogo.h"
#include "models/linea_carrito.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class EditorLinea {
public:
    static constexpr double kMaxCantidad = 1'000'000;
    static constexpr Dinero kMaxTotal = Dinero::centavos(100'000'000'000 * 100);

    // How the quantity and the stock look now.
    enum class Marca { ninguna, ok, aviso, error };

    EditorLinea(bool esEdicion, QJsonObject item, const QList<ItemCatalogo> &catalogo);

    // Fixed when the editor opens.
    const bool esEdicion;
    const QJsonObject item;
    bool esServicio() const { return esServicio_; }
    QString unidad() const { return unidad_; }
    Dinero precioCatalogo() const { return precioCatalogo_; }
    double unidadesPorEmpaque() const { return porEmpaque_; }
    bool permiteMenudeo() const { return permiteMenudeo_; }
    double tasa() const { return tasa_; }
    double stockEmpaquetado() const { return stockEmpaquetado_; }
    double stockMenudeo() const { return stockMenudeo_; }
    double costoNeto() const { return costo_; }
    Dinero precioPorFraccion() const { return precioCatalogo_.entre(porEmpaque_); }

    // The fields (texts as the user sees them) and the held unit price.
    bool modoMenudeo() const { return menudeo_; }
    bool formaDecimal() const { return decimal_; }
    QString cantidadTexto() const { return cantidadTexto_; }
    QString denominadorTexto() const { return denominadorTexto_; }
    QString decimalTexto() const { return decimalTexto_; }
    QString totalTexto() const { return totalTexto_; }
    QString margenTexto() const { return margenTexto_; }
    // The held unit price: a rate per unit, kept unrounded (a typed total over 1/3 is not whole
    // cents); the line's money is its total.
    double precioPorUnidad() const { return precio_; }

    // What the user does. Each runs the editor's recalculation as the dialog expects.
    void setModoMenudeo(bool menudeo);        // "Por <unidad>" (quantity back to 1) or "Al menudeo"
    void setFormaDecimal(bool decimal);       // the chips "Decimal" and "Fracción"
    void menos();                             // never below 1
    void mas();
    void setCantidad(const QString &texto);   // the integer field
    void setDenominador(const QString &texto);
    void setDecimal(const QString &texto);
    // A total typed by hand: the unit price follows (total / quantity); a total not above 0 changes nothing.
    void setTotal(const QString &texto);
    // A target margin on the net selling price: the price follows from the net cost (enabled only
    // with a cost above 0); an unreadable margin changes nothing.
    void setMargen(const QString &texto);

    // The integer field read as an integer (0 when unreadable).
    qint64 cantidadEntera() const;
    // The retail quantity: the decimal text, or 1/X kept to five decimals; nothing when not above 0.
    std::optional<double> cantidadMenudeo() const;
    // The quantity the line would carry now (0 when there is none).
    double cantidad() const;
    // The stock shown: packaged, or packaged plus retail in retail mode.
    double stockDisponible() const;
    // The quantity is above the stock shown (never for a service).
    bool excede() const;
    bool bloqueada(bool negativoPermitido) const;
    bool puedeConfirmar(bool negativoPermitido) const;

    // The availability line: "Servicio — sin control de existencias", or "3 Unidades disponibles"
    // followed, when the quantity exceeds it, by "· Stock insuficiente" or "· Quedará en negativo".
    QString textoDisponibilidad(bool negativoPermitido) const;
    Marca marcaDisponibilidad(bool negativoPermitido) const;
    // The mark of the quantity field in use: error for a refused quantity or a stock it may not
    // exceed, a warning for a stock it will leave negative.
    Marca marcaCantidad(bool negativoPermitido) const;
    // The text under the quantity field and under the total field; nothing when they are fine.
    std::optional<QString> errorCantidad() const;
    std::optional<QString> errorTotal() const;
    // The margin enabled (a net cost above 0).
    bool margenHabilitado() const { return costo_ > 0; }

    // The line for the cart (the 22 keys of a cart line).
    LineaCarrito confirmar() const;

    // The margin of a price on its net selling price, with cost c and rate r; nothing without a
    // cost or a net price above 0.
    static std::optional<double> margenDe(double precio, double costo, double tasa);
    // "—" for no margin; one decimal with a point otherwise ("20.7").
    static QString textoMargen(std::optional<double> margen);

private:
    void recalcular();
    std::optional<Dinero> totalEfectivo() const;

    bool esServicio_ = false;
    QJsonObject fuente_;
    QString unidad_;
    Dinero precioCatalogo_;
    double porEmpaque_ = 1, tasa_ = 0.19;
    bool permiteMenudeo_ = false;
    double stockEmpaquetado_ = 0, stockMenudeo_ = 0, costo_ = 0;

    bool menudeo_ = false, decimal_ = false;
    QString cantidadTexto_ = QStringLiteral("1");
    QString denominadorTexto_ = QStringLiteral("2");
    QString decimalTexto_ = QStringLiteral("0,5");
    QString totalTexto_, margenTexto_;
    double precio_ = 0;
};
