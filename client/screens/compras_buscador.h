#pragma once
// One type-ahead field of the purchase entry's search console (the supplier, the product): it
// searches 300 ms after the last keystroke (a blank text closes the panel and asks nothing), shows
// the matches in a floating panel 440 px wide under the field, loads further pages as the panel is
// scrolled to its end, and ends the panel with "REGISTRAR NUEVO ...". Its list is a ListaRemota of
// its own, so an answer to an earlier text, or a next page of it, never shows under a newer search.
// Every answer's rows also go to `alRecibir` (the product cache).
#include "widgets/dialogos/buscador_flotante.h"

#include <functional>

class ComprasBuscador : public BuscadorFlotante {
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

protected:
    QWidget *fila(int i, const QJsonObject &o) override;
    void alPulsarPie() override;
    int anchoPanel() const override { return 440; }
    QPoint posicionPanel() const override;
    void alRecibir(const QList<QJsonObject> &filas) override;

private:
    Config config_;
};
