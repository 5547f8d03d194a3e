/*
 * Configures BuscadorFlotante for the purchase entry's searches. configLista fixes the page size
 * and the 300 ms wait. The constructor passes object names derived from `config.nombre`. fila()
 * builds a result tile that closes the panel and hands its row to `alElegir`. The footer and each
 * answer go to the optional `alNuevo` and `alRecibir` callbacks.
 */
#include "screens/compras_buscador.h"

#include "theme/orvane_colors.h"
#include "widgets/shared/app_text_field.h"

namespace {
ListaRemota<QJsonObject>::Config configLista(const ComprasBuscador::Config &config)
{
    ConsultaLista c = config.consulta;
    // Always overrides whatever page size the caller's query carried.
    c.porPagina = ComprasBuscador::kPorPagina;
    return {.fuente = config.fuente, .consulta = c, .espera = std::chrono::milliseconds(300)};
}
}

ComprasBuscador::ComprasBuscador(AmbitoRaiz &ambito, Config config, QWidget *parent)
    : BuscadorFlotante(ambito, config.etiqueta, config.hint, config.icono, configLista(config),
                       {.nombre = QStringLiteral("resultados_") + config.nombre,
                        .altoMaximo = 300,
                        .pie = QStringLiteral("REGISTRAR NUEVO ") + config.pie,
                        .nombrePie = QStringLiteral("nuevo_") + config.nombre},
                       parent),
      config_(std::move(config))
{
    setObjectName(QStringLiteral("buscador_") + config_.nombre);
    campo()->setObjectName(QStringLiteral("campo_") + config_.nombre);
}

QWidget *ComprasBuscador::fila(int i, const QJsonObject &o)
{
    QPointer<ComprasBuscador> yo(this);
    // The tile holds a QPointer, so a press after the search is destroyed does nothing.
    auto *t = new AppSearchResultTile(config_.iconoFila, config_.titulo(o), config_.subtitulo(o), [yo, o] {
        if (!yo)
            return;
        // The panel closes before the choice is handed on.
        yo->cerrarPanel();
        if (yo->config_.alElegir)
            yo->config_.alElegir(o);
    });
    t->setObjectName(QStringLiteral("resultado_%1").arg(i));
    return t;
}

void ComprasBuscador::alPulsarPie()
{
    // An unset callback makes the footer do nothing.
    if (config_.alNuevo)
        config_.alNuevo();
}

QPoint ComprasBuscador::posicionPanel() const
{
    // The panel's top-left 80 px below the field's top-left.
    const QPoint origen = mapTo(window(), QPoint(0, 0));
    // The shadow margins are subtracted so the visible panel edge lines up with the field. A field
    // at (100, 50) with a shadow of 8 left and 6 top gives (92, 124).
    const QMargins sombra = margenSombra(OrvaneElevation::e2);
    return {origen.x() - sombra.left(), origen.y() + 80 - sombra.top()};
}

void ComprasBuscador::alRecibir(const QList<QJsonObject> &filas)
{
    if (config_.alRecibir)
        config_.alRecibir(filas);
}
