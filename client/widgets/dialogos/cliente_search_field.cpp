/*
 * Builds the customer search field on top of BuscadorFlotante. The base is handed
 * ClienteService::listar, a query limited to active customers and a kEsperaMs wait, and calls back
 * into fila() for each result, posicionPanel() and anchoPanel() to place the panel, and
 * alPulsarPie() when the footer is tapped. Tapping a row closes the panel, empties the field and
 * the list, then hands the row to onSelected_. The footer opens ClienteModal; after a save, the
 * new customer is looked up through buscarClienteUnico, which keeps only an exact identification
 * match from coincidenciaExacta.
 */
#include "widgets/dialogos/cliente_search_field.h"

#include <QJsonArray>

#include <cmath>

#include "providers/ambito_raiz.h"
#include "theme/orvane_colors.h"
#include "providers/auth_provider.h"
#include "services/cliente_service.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/dialogos/cliente_modal.h"

namespace {
// The query used both by the field's pages and by buscarClienteUnico: estado is fixed to ACTIVOS
// and saldo is set to an empty QString, so both ask the same thing and differ only in page size.
ConsultaLista consultaActivos(int porPagina)
{
    ConsultaLista c = ClienteService::consulta(porPagina);
    c.setFiltro(QStringLiteral("estado"), QStringLiteral("ACTIVOS"));
    c.setFiltro(QStringLiteral("saldo"), QString());
    return c;
}

// Reads a field as text whether the server sent a string or a number. Numbers use up to 17
// significant digits in 'g' form, so 900123456 prints as "900123456" and not in exponent form.
// Missing, null, bool or object values give an empty string.
QString texto(const QJsonObject &o, const QString &clave)
{
    const QJsonValue v = o.value(clave);
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    return {};
}
}

// The scope is held through a QPointer. A factory that the charge dialog keeps after the scope is
// gone then returns nullptr rather than building a field over a dangling reference.
BuscadorCliente ClienteSearchField::buscador(AmbitoRaiz &ambito)
{
    QPointer<AmbitoRaiz> a(&ambito);
    return [a](const QString &hint, std::function<void(const QJsonObject &)> alElegir) -> QWidget * {
        return a ? new ClienteSearchField(*a, std::move(alElegir), hint) : nullptr;
    };
}

// The footer row "REGISTRAR NUEVO CLIENTE" routes to alPulsarPie(), and altoMaximo caps the
// results panel at 240 px.
ClienteSearchField::ClienteSearchField(AmbitoRaiz &ambito, AlElegir onSelected, const QString &hint, QWidget *parent)
    : BuscadorFlotante(ambito, QString(), hint, QStringLiteral("magnifying-glass"),
                       {.fuente = &ClienteService::listar, .consulta = consultaActivos(kPorPagina), .espera = std::chrono::milliseconds(kEsperaMs)},
                       {.nombre = QStringLiteral("resultadosClientes"),
                        .altoMaximo = 240,
                        .pie = QStringLiteral("REGISTRAR NUEVO CLIENTE"),
                        .nombrePie = QStringLiteral("registrarNuevoCliente")},
                       parent),
      ambito_(&ambito), onSelected_(std::move(onSelected))
{
    setObjectName(QStringLiteral("clienteSearchField"));
    campo()->setObjectName(QStringLiteral("buscarCliente"));
}

int ClienteSearchField::paginaActual() const
{
    return lista().state().pagina;
}

bool ClienteSearchField::quedanPaginas() const
{
    return lista().state().quedanPaginas();
}

bool ClienteSearchField::cargandoMas() const
{
    return lista().state().cargandoMas;
}

// Example: a 300-wide window gives 276, a 1000-wide window is capped at 420, and any window
// narrower than 24 gives 0.
int ClienteSearchField::anchoPanel(int anchoVentana)
{
    return std::clamp(anchoVentana - 24, 0, 420);
}

QWidget *ClienteSearchField::fila(int i, const QJsonObject &c)
{
    // The tap closure can outlive this field, so it holds a QPointer and does nothing once the
    // field is gone. The row `c` is captured by value, so the callback gets the row exactly as it
    // was displayed.
    QPointer<ClienteSearchField> yo(this);
    auto *t = new AppSearchResultTile(QStringLiteral("user"), texto(c, QStringLiteral("nombre")),
                                      QStringLiteral("ID: ") + texto(c, QStringLiteral("identificacion")), [yo, c] {
                                          if (!yo)
                                              return;
                                          // The panel goes later: this tap runs inside it.
                                          yo->cerrarPanel();
                                          yo->campo()->setText(QString());
                                          // The field text and the results are emptied before
                                          // onSelected_ runs.
                                          yo->lista().reset();
                                          if (yo->onSelected_)
                                              yo->onSelected_(c);
                                      });
    t->setObjectName(QStringLiteral("resultado_%1").arg(i));
    return t;
}

QPoint ClienteSearchField::posicionPanel() const
{
    // Top-right corner 8 below the field's bottom-right corner.
    const QPoint abajoDerecha = mapTo(window(), QPoint(width(), height()));
    // The card sits inside the room kept for its shadow.
    const QMargins sombra = margenSombra(OrvaneElevation::e2);
    // Example with made-up numbers: the field's bottom-right corner is at (500, 60), the panel is
    // 420 wide, and the shadow margins are 10 on the right and 6 on top. The panel then goes to
    // (500 − 420 + 10, 60 + 8 − 6) = (90, 62).
    return {abajoDerecha.x() - panel()->width() + sombra.right(), abajoDerecha.y() + 8 - sombra.top()};
}

void ClienteSearchField::alPulsarPie()
{
    if (!ambito_)
        return;
    // Both the field and the scope are held weakly, because the save callback runs after the
    // dialog has closed, and either of them may be gone by then.
    QPointer<ClienteSearchField> yo(this);
    QPointer<AmbitoRaiz> ambito = ambito_;
    // The callback starts a coroutine lambda that takes what it needs as parameters. Parameters
    // are copied into the coroutine frame, whereas lambda captures would dangle after the first
    // co_await once the temporary lambda is destroyed.
    ClienteModal::show(this, [yo, ambito](const QJsonObject &cuerpo) {
        // The saved body has no id: the server's record is looked up by its identification.
        [](QPointer<ClienteSearchField> campo, QPointer<AmbitoRaiz> a, QString identificacion) -> QCoro::Task<> {
            const std::optional<QJsonObject> c = co_await ClienteSearchField::buscarClienteUnico(a, identificacion);
            // The new customer is selected only when the lookup found an exact identification
            // match and the field and its callback still exist. Otherwise the save passes
            // silently.
            if (c && campo && campo->onSelected_)
                campo->onSelected_(*c);
        }(yo, ambito, cuerpo.value(QStringLiteral("identificacion")).toString());
    }, *ambito_);
}

std::optional<QJsonObject> ClienteSearchField::coincidenciaExacta(const QList<QJsonObject> &filas, const QString &identificacion)
{
    // Both sides are trimmed, so " 123 " matches a row holding "123". A blank identification never
    // matches, and the first matching row wins.
    const QString buscada = identificacion.trimmed();
    if (buscada.isEmpty())
        return std::nullopt;
    for (const QJsonObject &f : filas)
        if (texto(f, QStringLiteral("identificacion")).trimmed() == buscada)
            return f;
    return std::nullopt;
}

QCoro::Task<std::optional<QJsonObject>> ClienteSearchField::buscarClienteUnico(QPointer<AmbitoRaiz> ambito, QString identificacion)
{
    // When there is no business id (the scope is gone or no id is set) or the identification is
    // blank, the result is nullopt without any request.
    const std::optional<qint64> idNegocio = ambito ? ambito->auth().idNegocio() : std::nullopt;
    if (!idNegocio || identificacion.trimmed().isEmpty())
        co_return std::nullopt;
    // The server lists the exact identification first.
    ConsultaLista c = consultaActivos(5);
    c.busqueda = identificacion.trimmed();
    const PaginaLista p = co_await ClienteService::listar(*idNegocio, c);
    co_return coincidenciaExacta(lectura::objetos(p.items), identificacion);
}
