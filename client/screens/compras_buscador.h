#pragma once
// One type-ahead field of the purchase entry's search console (the supplier, the product): it
// searches 300 ms after the last keystroke (a blank text closes the panel and asks nothing), shows
// the matches in a floating panel 440 px wide under the field, loads further pages as the panel is
// scrolled to its end, and ends the panel with "REGISTRAR NUEVO ...". Its list is a ListaRemota of
// its own, so an answer to an earlier text, or a next page of it, never shows under a newer search.
// Every answer's rows also go to `alRecibir` (the product cache).
#include "providers/lista_remota.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class AmbitoRaiz;
class AppSearchField;
class AppSearchResultsPanel;

class ComprasBuscador : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPorPagina = 20;

    struct Config {
        QString nombre;                                      // object-name stem: "proveedor", "producto"
        QString etiqueta, hint, icono, iconoFila, pie;
        ListaRemota<QJsonObject>::Fuente fuente;
        ConsultaLista consulta;
        std::function<QString(const QJsonObject &)> titulo, subtitulo;
        std::function<void(const QJsonObject &)> alElegir;
        std::function<void()> alNuevo;
        std::function<void(const QList<QJsonObject> &)> alRecibir;
    };
    ComprasBuscador(AmbitoRaiz &ambito, Config config, QWidget *parent = nullptr);
    ~ComprasBuscador() override;

    AppSearchField *campo() const { return campo_; }
    AppSearchResultsPanel *panel() const { return panel_; }
    ListaRemota<QJsonObject> &lista() const { return *lista_; }
    QList<QJsonObject> resultados() const { return lista_->state().filas; }
    void cerrarPanel();

signals:
    // A search or a next page was shown (tests).
    void resultadosCambiados();
    // This field's panel opened (the other field closes its own).
    void panelAbierto();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void alCambiarTexto(const QString &texto);
    void alCambiarLista();
    void mostrarPanel();
    void ubicarPanel();
    void alDesplazar();

    Config config_;
    AppSearchField *campo_;
    ListaRemota<QJsonObject> *lista_;
    QPointer<AppSearchResultsPanel> panel_;
};
