#pragma once
// The line editor: the dialog in which the quantity and the price of one catalogue entry are set
// before it enters a cart, or a line already in the cart is changed. Packaged or retail (a
// fraction 1/X or a decimal of a package), the total typed by hand or derived from a target
// margin, the stock left after the line, and every field refused while it does not make sense.
// The point of sale opens it with its default texts; the service-order, quotation and contract
// editors with their own.
//
//   const auto negativo = [&ambito] { return ambito.auth().permiteInventarioNegativo(); };
//   const std::optional<LineaCarrito> l = co_await LineaDocumentoModal::show(this, false, entrada.json,
//                                                                            catalogo, negativo);
//   if (l && yo) carrito.append(*l);
//   co_await LineaDocumentoModal::show(this, true, carrito[i].json, catalogo, negativo,
//                                      {.etiquetaTotal = "TOTAL DE LA ORDEN", .tituloAgregar = "Agregar a la orden"});
//
// Whether negative stock is allowed is asked of `permiteNegativo` at every repaint of the dialog.
//
// Nothing is sent to the server; the caller stores the line. The dialog completes with nothing on
// "Cancelar" or its close button. The state and its rules are EditorLinea (models/editor_linea.h).
#include "models/editor_linea.h"
#include "models/item_catalogo.h"
#include "models/linea_carrito.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include <functional>
#include <optional>

class AppButton;
class AppTextField;
class OrvanePressable;
class QLabel;

struct TextosLineaDocumento {
    QString etiquetaTotal = QStringLiteral("TOTAL A COBRAR");
    QString tituloAgregar = QStringLiteral("Agregar al carrito");
};

class LineaDocumentoModal : public QWidget {
    Q_OBJECT
public:
    using PermiteNegativo = std::function<bool()>;

    static QCoro::Task<std::optional<LineaCarrito>> show(QWidget *contexto, bool esEdicion, QJsonObject item,
                                                         QList<ItemCatalogo> catalogo, PermiteNegativo permiteNegativo,
                                                         TextosLineaDocumento textos = {});
    // "Editar servicio" / "Editar producto" when editing, else the caller's title for a new line.
    static QString tituloPara(bool esEdicion, const QJsonObject &item, const TextosLineaDocumento &textos);

    const EditorLinea &editor() const { return e_; }
    // The views, for tests and the keyboard.
    AppTextField *campoCantidad() const { return entera_; }
    AppTextField *campoDenominador() const { return denominador_; }
    AppTextField *campoDecimal() const { return decimal_; }
    AppTextField *campoTotal() const { return total_; }
    AppTextField *campoMargen() const { return margen_; }
    AppButton *botonConfirmar() const { return confirmar_; }
    QString textoDisponibilidad() const;

private:
    LineaDocumentoModal(EditorLinea editor, PermiteNegativo permiteNegativo, const TextosLineaDocumento &textos,
                        QWidget *parent = nullptr);
    QWidget *construirSelector();
    QWidget *construirCantidad();
    QWidget *construirTotales(const QString &etiquetaTotal);
    // Draws the editor's state again: marks, texts, the visible quantity row, the enabled confirmation.
    void pintar();
    bool negativoPermitido() const;
    void confirmarSiSePuede();
    // Writes a text into a field the user is not typing in.
    static void escribir(AppTextField *campo, const QString &texto);

    EditorLinea e_;
    PermiteNegativo permiteNegativo_;
    QLabel *punto_ = nullptr;
    QLabel *disponibilidad_ = nullptr;
    QList<QWidget *> mitades_;           // "Por <unidad>", "Al menudeo"
    QLabel *etiquetaCantidad_ = nullptr;
    QWidget *filaEntera_ = nullptr, *filaFraccion_ = nullptr, *filaDecimal_ = nullptr;
    AppTextField *entera_ = nullptr, *denominador_ = nullptr, *decimal_ = nullptr;
    AppTextField *total_ = nullptr, *margen_ = nullptr;
    AppButton *confirmar_ = nullptr;
};
