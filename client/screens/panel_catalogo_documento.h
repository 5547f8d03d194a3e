#pragma once
// The catalogue pane of the document editors (quotations, contracts): the point of sale's paged
// catalogue of products and services (the same list holder, so a search here also moves the point
// of sale's), a search box that waits 300 ms after the last keystroke and takes a keyboard-wedge
// scanner (Enter looks the code up; a barcode hit of the search is reported too), the retail-only
// chip, the loader / error / empty / rows switch and the compact pager. It reports choices; the
// editor decides what a choice or a scanned product does.
#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>


class AmbitoRaiz;
class AppButton;
class AppSearchBar;
class Espera;
class ListaCatalogoPos;
class ModeloCatalogoPos;
class PaginadorCompacto;
class QStackedWidget;

class PanelCatalogoDocumento : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEsperaBusquedaMs = 300;
    // The empty state's "Registrar producto" opens the product dialog and then searches the new name.
    PanelCatalogoDocumento(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    // While the editor loads, the pane shows the loader whatever the list holds.
    void setCargando(bool cargando);
    // A locked document: the search and the rows do nothing.
    void setActivo(bool activo);
    // The box emptied, the pending search cancelled and the catalogue back to its first page.
    void limpiar();
    // Shows `texto` in the box and searches it at once.
    QCoro::Task<> buscar(QString texto);
    AppSearchBar *buscador() const { return buscador_; }
    ListaCatalogoPos *lista() const { return lista_; }
    // What the pane shows: "cargando", "error", "vacio" or "lista".
    QString estado() const;
    // The retail-only chip with its name, and the same chip as an icon on a narrow pane.
    AppButton *chipFraccionables() const { return chip_; }
    AppButton *chipFraccionablesCorto() const { return chipCorto_; }

signals:
    void elegida(const QJsonObject &entrada);
    // A product found by its barcode (Enter, or the search's barcode hit).
    void escaneado(const QJsonObject &producto);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void ajustarChip();
    QCoro::Task<> alEnviar();
    QCoro::Task<> nuevoProducto();
    void alResponder();
    void pintar();

    AmbitoRaiz &ambito_;
    bool cargando_ = true;
    bool activo_ = true;
    AppSearchBar *buscador_ = nullptr;
    bool conChip_ = false;
    AppButton *chip_ = nullptr, *chipCorto_ = nullptr;
    Espera *espera_ = nullptr;
    QStackedWidget *pila_ = nullptr;
    QWidget *cargandoVista_ = nullptr, *error_ = nullptr, *paginaLista_ = nullptr;
    QPointer<QWidget> vacio_;
    ModeloCatalogoPos *modelo_ = nullptr;
    ListaCatalogoPos *lista_ = nullptr;
    PaginadorCompacto *paginador_ = nullptr;
};
