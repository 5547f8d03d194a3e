#pragma once
// The type-ahead field with which a document picks its customer: it searches active customers
// 300 ms after the last keystroke, shows the matches in a floating panel under the field (right
// aligned with it), loads further pages as the panel is scrolled to its end, and offers
// "REGISTRAR NUEVO CLIENTE", which opens the customer dialog and selects the customer created.
// Its list is a ListaRemota of its own: an answer to an earlier text, or a next page of it, is
// never shown under a newer search.
//
//   auto *campo = new ClienteSearchField(ambito, [this](const QJsonObject &c) { elegir(c); },
//                                        "Buscar por nombre o identificación...");
//
//   // The customer picker of the shared charge dialog (ModalCobro):
//   ModalCobro::show(this, {..., .permitirCliente = true, .buscadorCliente = ClienteSearchField::buscador(ambito)});
//
//   // One active customer by a text (the server's first match), e.g. after a save:
//   const std::optional<QJsonObject> c = co_await ClienteSearchField::buscarClienteUnico(ambito, identificacion);
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include <functional>
#include <optional>

#include "providers/lista_remota.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/modal_cobro.h"

class AmbitoRaiz;
class AppSearchField;
class AppSearchResultsPanel;

class ClienteSearchField : public QWidget {
    Q_OBJECT
public:
    using AlElegir = std::function<void(const QJsonObject &cliente)>;

    static constexpr int kEsperaMs = 300;
    static constexpr int kPorPagina = 20;

    ClienteSearchField(AmbitoRaiz &ambito, AlElegir onSelected, const QString &hint, QWidget *parent = nullptr);
    ~ClienteSearchField() override;

    // Makes the field for the charge dialog's customer picker, over `ambito`.
    static BuscadorCliente buscador(AmbitoRaiz &ambito);
    static QCoro::Task<std::optional<QJsonObject>> buscarClienteUnico(QPointer<AmbitoRaiz> ambito, QString identificacion);
    // The row of `filas` whose identification, trimmed, equals `identificacion` trimmed.
    static std::optional<QJsonObject> coincidenciaExacta(const QList<QJsonObject> &filas, const QString &identificacion);

    // For tests and callers that inspect it.
    AppSearchField *campo() const { return campo_; }
    AppSearchResultsPanel *panel() const { return panel_; }
    QList<QJsonObject> resultados() const;
    int paginaActual() const;
    bool quedanPaginas() const;
    bool cargandoMas() const;
    ListaRemota<QJsonObject> &lista() const { return *lista_; }
    // Width of the panel for a window width: width − 24 within [0, 420].
    static int anchoPanel(int anchoVentana);

signals:
    // A search or a next page was applied (tests).
    void resultadosCambiados();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void alCambiarTexto(const QString &texto);
    void alCambiarLista();
    void mostrarPanel();
    void cerrarPanel();
    void ubicarPanel();
    void alDesplazar();
    void abrirNuevoCliente();

    QPointer<AmbitoRaiz> ambito_;
    AlElegir onSelected_;
    AppSearchField *campo_;
    ListaRemota<QJsonObject> *lista_;
    QPointer<AppSearchResultsPanel> panel_;
};
