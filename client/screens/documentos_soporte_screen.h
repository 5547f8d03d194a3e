#pragma once
// Support documents: the page an administrator opens from the cash movements ("Generar documentos
// soporte"), and the rules of its rows. The form that generates one is FormularioDocumentoSoporte
// (screens/documento_soporte_formulario.h).
//
// DocumentosSoporteScreen lists the business's support documents, newest first, fifty to a page
// (a failed load says so, with "Reintentar"), with what was paid, how, and their DIAN state; per
// document the actions its state allows (retry the transmission, pay the balance, retry the
// adjustment note, annul); and "Generar documento soporte", which opens the form in a dialog. Every action and every
// generation reloads the list; money that moved through the user's register reloads the register
// state too. It is a full page with a back button; its owner awaits its destruction.
#include "screens/pantalla_lista.h"
#include "services/resultado_servicio.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QCoroTask>

#include <optional>

#include "theme/orvane_colors.h"

class AmbitoRaiz;

// The rules of one document's row, pure.
namespace documento_soporte {
// (key, label) of the actions its state allows, in order: "reintentar" "Reintentar emisión",
// "abonar" "Registrar pago", "nota" "Reintentar nota de ajuste", "anular" "Anular".
QList<QPair<QString, QString>> acciones(const QJsonObject &d);
// Its badge: label and colour role.
struct Badge {
    QString texto;
    RolColor color;
};
Badge badge(const QJsonObject &d);
// "Caja", "Efectivo", "Crédito" or "Transferencia".
QString pago(const QJsonObject &d);
// The note, else the lines' descriptions joined with ", ".
QString concepto(const QJsonObject &d);
// The annulment reason, the note's DIAN message and the document's own, one a line.
QString mensaje(const QJsonObject &d);
bool anulado(const QJsonObject &d);
}

class DocumentosSoporteScreen : public PantallaLista<QJsonObject> {
    Q_OBJECT
public:
    explicit DocumentosSoporteScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);
    // Pushes the page over the screen of `contexto` and completes when it is closed (the cash
    // movements' "Generar documentos soporte").
    static QCoro::Task<void> abrir(QWidget *contexto, AmbitoRaiz &ambito);

    bool cargando() const { return estadoLista().cargando || !estadoLista().respondida; }
    bool conError() const { return estadoLista().error.has_value(); }
    const QList<QJsonObject> &documentos() const { return estadoLista().filas; }

    // The actions of the rows (the row menu calls them; tests too).
    QCoro::Task<> nuevo();
    QCoro::Task<> ejecutar(QString accion, QJsonObject documento);

private:
    QCoro::Task<> cargar();
    QCoro::Task<> reintentar(QJsonObject d);
    QCoro::Task<> reintentarNota(QJsonObject d);
    QCoro::Task<> abonar(QJsonObject d);
    QCoro::Task<> anular(QJsonObject d);
    QCoro::Task<> avisar(ResultadoServicio r, QString porDefecto);
    QCoro::Task<> refrescarCaja();
    qint64 idNegocio() const;
    void menuDe(const QJsonObject &d);
};
