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
#include <QCoroTask>

#include <functional>
#include <optional>

#include "widgets/dialogos/buscador_flotante.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/ventas/modal_cobro.h"

class ClienteSearchField : public BuscadorFlotante {
    Q_OBJECT
public:
    using AlElegir = std::function<void(const QJsonObject &cliente)>;

    static constexpr int kEsperaMs = 300;
    static constexpr int kPorPagina = 20;

    ClienteSearchField(AmbitoRaiz &ambito, AlElegir onSelected, const QString &hint, QWidget *parent = nullptr);

    // Makes the field for the charge dialog's customer picker, over `ambito`.
    static BuscadorCliente buscador(AmbitoRaiz &ambito);
    static QCoro::Task<std::optional<QJsonObject>> buscarClienteUnico(QPointer<AmbitoRaiz> ambito, QString identificacion);
    // The row of `filas` whose identification, trimmed, equals `identificacion` trimmed.
    static std::optional<QJsonObject> coincidenciaExacta(const QList<QJsonObject> &filas, const QString &identificacion);

    // For tests and callers that inspect it.
    int paginaActual() const;
    bool quedanPaginas() const;
    bool cargandoMas() const;
    // Width of the panel for a window width: width − 24 within [0, 420].
    static int anchoPanel(int anchoVentana);

protected:
    QWidget *fila(int i, const QJsonObject &c) override;
    void alPulsarPie() override;
    int anchoPanel() const override { return anchoPanel(window()->width()); }
    QPoint posicionPanel() const override;

private:
    QPointer<AmbitoRaiz> ambito_;
    AlElegir onSelected_;
};
