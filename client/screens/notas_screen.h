#pragma once
// The note lists: NotasCreditoScreen (section NOTAS_CREDITO) and NotasDebitoScreen (NOTAS_DEBITO),
// twins over NotasScreen. Each shows two cards (the notes that match and the sum of the page
// shown), a search box that reloads on every change, a table of 50 notes a page with the DIAN
// state of each, and a read-only detail per note; a note DIAN rejected offers "Reintentar
// emisión" to administrators (the server sends notes again for them only).
//
// Notes are created from the sales history's sale detail, never here. A list screen on the shared
// pattern (screens/pantalla_lista.h): answers overtaken by a newer search or page are dropped.
#include "models/nota_venta.h"
#include "screens/pantalla_lista.h"

#include <QJsonObject>
#include <QString>
#include <QCoroTask>

class AmbitoRaiz;
class AppKpiCard;

class NotasScreen : public PantallaLista<QJsonObject> {
    Q_OBJECT
public:
    // The list of the kind in the scope (the screen's holder).
    static ListaRemota<QJsonObject> &listaEn(AmbitoRaiz &ambito, ClaseNota clase);
    static const QList<AppTableColumn> &columnas();
    ClaseNota clase() const { return clase_; }

    // By `estado_dian`: "Emitida DIAN", "Rechazada", "En cola DIAN"; "Interna" for anything else.
    static Insignia insigniaDian(const std::optional<QString> &estado);
    // By a debit note's `metodo_cobro`: "Efectivo", "Otro medio", "Pendiente" (cxc); "CxC" otherwise.
    static Insignia insigniaCobro(const QString &metodo);

    // The detail dialog of a note (a click on its row).
    QCoro::Task<> verDetalle(QJsonObject nota);
    // The dialog's body and its title and subtitle.
    static QWidget *construirDetalle(const NotaVenta &nota);
    static QString tituloDetalle(const NotaVenta &nota);
    static QString subtituloDetalle(const NotaVenta &nota);
    // Sends the note to DIAN again, says how it went and reloads the page shown.
    QCoro::Task<> reintentar(qint64 idNota);

protected:
    NotasScreen(AmbitoRaiz &ambito, ClaseNota clase, QWidget *parent);

private:
    AppCelda celda(const QJsonObject &o, int columna) const;
    void pintarCifras(const EstadoLista<QJsonObject> &s);

    ClaseNota clase_;
    AppKpiCard *kpiTotal_, *kpiPagina_;
};

class NotasCreditoScreen : public NotasScreen {
    Q_OBJECT
public:
    explicit NotasCreditoScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr) : NotasScreen(ambito, ClaseNota::credito, parent) {}
};

class NotasDebitoScreen : public NotasScreen {
    Q_OBJECT
public:
    explicit NotasDebitoScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr) : NotasScreen(ambito, ClaseNota::debito, parent) {}
};
