#pragma once
// BuscadorFlotante: a type-ahead field whose matches float in a panel over the window. It searches
// after the list's wait (a blank text closes the panel and asks nothing; a read-only field asks
// nothing), shows the rows in a panel with a footer button, keeps the panel's scroll
// when a next page arrives, loads that next page as the panel is scrolled to its end, and keeps
// the panel in place as the window moves or resizes. Its list is a ListaRemota of its own, so an
// answer to an earlier text, or a next page of it, never shows under a newer search.
//
// A field is its rows, the footer's action and where the panel goes:
//
//   class BuscadorX : public BuscadorFlotante {
//       QWidget *fila(int i, const QJsonObject &o) override;   // a tile that ends in cerrarPanel()
//       void alPulsarPie() override;
//       int anchoPanel() const override;
//       QPoint posicionPanel() const override;                  // the panel's top-left in the window
//   };
#include "providers/lista_remota.h"
#include "widgets/shared/app_text_field.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>

class AmbitoRaiz;
class AppSearchField;
class AppSearchResultsPanel;

class BuscadorFlotante : public QWidget {
    Q_OBJECT
public:
    ~BuscadorFlotante() override;

    AppSearchField *campo() const { return campo_; }
    AppSearchResultsPanel *panel() const { return panel_; }
    ListaRemota<QJsonObject> &lista() const { return *lista_; }
    QList<QJsonObject> resultados() const { return lista_->state().filas; }
    void cerrarPanel();

signals:
    // A search or a next page was shown (tests).
    void resultadosCambiados();
    // The panel opened.
    void panelAbierto();

protected:
    // The panel's object name and height at most, and its footer's text and object name.
    struct Panel {
        QString nombre;
        int altoMaximo = 300;
        QString pie, nombrePie;
    };
    // The field's label, hint and icon; the list's source, query and wait.
    BuscadorFlotante(AmbitoRaiz &ambito, const QString &etiqueta, const QString &hint, const QString &icono, ListaRemota<QJsonObject>::Config lista,
                     Panel panel, QWidget *parent);

    // The panel's row `i`, showing `o`.
    virtual QWidget *fila(int i, const QJsonObject &o) = 0;
    virtual void alPulsarPie() = 0;
    virtual int anchoPanel() const = 0;
    // Where the panel (its shadow's room included) goes, in the window's coordinates.
    virtual QPoint posicionPanel() const = 0;
    // Every answer's rows, before the panel shows them.
    virtual void alRecibir(const QList<QJsonObject> &) {}

    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void alCambiarTexto(const QString &texto);
    void alCambiarLista();
    void mostrarPanel();
    void ubicarPanel();
    void alDesplazar();

    Panel opcionesPanel_;
    AppSearchField *campo_;
    ListaRemota<QJsonObject> *lista_;
    QPointer<AppSearchResultsPanel> panel_;
};
