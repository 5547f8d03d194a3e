#pragma once
// ListaOpciones: the open list of the kit's drop-downs (AppDropdownField, AppFilterDropdown), a floating
// panel under its field. It never changes a value: it reports the index of the option chosen.
//
//   auto *l = ListaOpciones::abrir(this, {{"Antioquia"}, {"Atlántico", true}});
//   connect(l, &ListaOpciones::elegido, this, [=](int i) { emit changed(opciones_[i].first); });
//
// Keyboard: Up/Down, Page Up/Down, Home/End move, Enter chooses, Escape closes. Typing finds: in a short
// list the first entry that starts with what was typed (accents and case aside) becomes the current one;
// a long list (more than kUmbralFiltro entries) has a filter box at its top that keeps the entries
// containing what is typed, as the municipality search does.
#include <QWidget>

class QLineEdit;
class QListWidget;
class QLabel;

struct OpcionLista {
    QString texto;
    bool elegida = false;   // the field's current value (marked in the list, current when it opens)
    bool titulo = false;    // the heading of a group of entries: shown, never chosen
};

class ListaOpciones : public QWidget {
    Q_OBJECT
public:
    enum class Estilo { campo, filtro };   // filtro: a circle before each entry, the chosen one checked
    static constexpr int kUmbralFiltro = 10;

    // Opens under `ancla` (above it when there is no room below), at least as wide as it. Group
    // headings (OpcionLista::titulo) show in the label style, a line above each but the first. The
    // list deletes itself when closed.
    static ListaOpciones *abrir(QWidget *ancla, QList<OpcionLista> opciones, Estilo estilo = Estilo::campo);

    // Tests and the field's type-to-find: the visible entry texts, the filter box (nullptr in a short
    // list), and a click on the visible entry with this exact text (false when there is none).
    QStringList textosVisibles() const;
    QLineEdit *filtro() const { return filtro_; }
    QString actual() const;
    bool elegir(const QString &texto);
    // Finds as typing does (short list: moves to the first entry starting with `texto`; long list:
    // filters by it).
    void teclear(const QString &texto);

    // Type-to-find, shared with the closed fields: keys typed within a second build one search for the
    // first option that starts with them (accents and case aside) from `actual` on, wrapping; when that
    // finds nothing the last key alone searches from the next option. -1 when nothing matches.
    struct BusquedaTecleada {
        QString buscado;
        qint64 ultimaTecla = 0;
        int buscar(const QList<OpcionLista> &opciones, const QString &tecla, int actual);
    };

signals:
    void elegido(int indice);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *) override;

private:
    ListaOpciones(QWidget *ancla, QList<OpcionLista> opciones, Estilo estilo);
    void filtrar(const QString &texto);
    void aceptar();
    void colocar(QWidget *ancla);
    bool moverCon(QKeyEvent *e);

    QList<OpcionLista> opciones_;
    Estilo estilo_;
    QLineEdit *filtro_ = nullptr;
    QListWidget *lista_;
    QLabel *vacio_;
    BusquedaTecleada busqueda_;
};
