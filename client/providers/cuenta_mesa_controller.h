#pragma once
// The state of a table account's page (a table, a take-away or a delivery order) and everything it
// does short of drawing: the account with its load state, the floor's table names, the electronic
// invoicing switch of the charge and the charge's key, the free tables a move or a split offers,
// the options of the dishes being added, and the round the waiter is putting together, which stays
// until the server takes it. It touches no widget, so it is tested alone; the page
// (screens/cuenta_mesa_screen.h) draws it and asks the user what it needs.
//
//   CuentaMesaController c(ambito, idCuenta);
//   c.cargar();                                          // changed() at every step
//   const std::optional<QJsonArray> grupos = co_await c.leerOpciones(plato);   // waits in pendientes()
//   c.agregarAlBorrador({.tipo = "servicio", .id = 9, .nombre = "Bandeja"});
//   const ResultadoServicio r = co_await c.enviarTanda();   // refused: the round stays as it was
//   co_await c.cargarMesasLibres();                      // mesasLibres(): loading, failed or the tables
#include "common/dinero.h"
#include "models/item_catalogo.h"
#include "providers/lista_remota.h"
#include "services/intento_escritura.h"
#include "services/resultado_servicio.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QCoroTask>

#include <optional>

class AmbitoRaiz;

class CuentaMesaController : public QObject {
    Q_OBJECT
public:
    // One pick of the round being added: a dish with its chosen options, or a product.
    struct LineaBorrador {
        QString tipo;                                   // "servicio" or "producto"
        qint64 id = 0;
        QString nombre;
        Dinero precio;                                  // one unit with its options, as the server prices it
        QList<qint64> mods;
        QString resumen;                                // the options' names, for the row
        QString cantidad = QStringLiteral("1");         // as typed
        QString nota;
    };
    // A dish whose options are being read (or whose read failed) before it joins the round.
    struct OpcionesPendientes {
        int clave = 0;
        ItemCatalogo item;
        bool cargando = true;
        QString error;                                  // the failed read, said in the round
    };
    // A free table: id and "Zona · Mesa".
    using MesaLibre = QPair<qint64, QString>;

    CuentaMesaController(AmbitoRaiz &ambito, qint64 idCuenta, QObject *parent = nullptr);

    const qint64 idCuenta;

    // ---- The account.
    const std::optional<QJsonObject> &cuenta() const { return cuenta_; }
    bool cargando() const { return cargando_; }
    bool fallo() const { return fallo_; }
    bool abierta() const;
    // "mesa", "llevar" or "domicilio" ("mesa" when missing).
    QString tipoPedido() const;
    // Reads the account (and, the first time, the floor's table names).
    QCoro::Task<> cargar();
    // A write of the page: the account is read again when it succeeded (waited for).
    QCoro::Task<ResultadoServicio> hacer(QCoro::Task<ResultadoServicio> escritura);

    // The totals of an account are models/totales_cuenta_mesa's, computed as the server does.

    // ---- Names.
    QString nombreMesa() const;
    // "Mesa 4 (Terraza)"; "#id" for a table the floor did not list; empty for no table.
    QString nombreMesaDe(const QJsonValue &idMesa) const;
    QString etiquetaCuentaCorta(const QJsonObject &c) const;

    // ---- The charge.
    // Whether electronic invoicing can be asked for (read once; unknown when the read failed).
    QCoro::Task<> cargarDisponibilidadFe();
    bool feDisponible() const { return feDisponible_; }
    bool feSinLeer() const { return feSinLeer_; }
    // The charge's Idempotency-Key: the same while the charge data is the same, so charging again
    // after an answer that never came replays that sale instead of failing on a closed account.
    IntentoEscritura &intentoCobro() { return intentoCobro_; }

    // ---- Free tables for a move or a split, the account's own table left out, in the floor's
    // order. A failed read is a failure (with "Reintentar"), never "no free table".
    const EstadoLista<MesaLibre> &mesasLibres() const { return mesasLibres_; }
    QCoro::Task<> cargarMesasLibres();

    // ---- The round being added.
    const QList<LineaBorrador> &borrador() const { return borrador_; }
    const QList<OpcionesPendientes> &pendientes() const { return pendientes_; }
    // The options of a dish: its groups (empty for none), or nothing while it cannot be added
    // (the read failed, and the dish waits in pendientes() with the failure, or the user took it
    // out meanwhile).
    QCoro::Task<std::optional<QJsonArray>> leerOpciones(ItemCatalogo item);
    void quitarPendiente(int clave);
    // Adds a pick; the same dish again, with the same options and no note yet, is one more of it.
    void agregarAlBorrador(LineaBorrador linea);
    void quitarDelBorrador(int indice);
    void setCantidad(int indice, const QString &texto);
    void setNota(int indice, const QString &texto);
    // The waiter gave up on the round.
    void descartarBorrador();
    // The round as sent: the lines with a quantity above zero.
    QJsonArray itemsTanda() const;
    // What a pick adds to the account: its unit price times its quantity, rounded once (0 while the
    // quantity is not above zero); the round's total is the sum of its picks, the figures the server
    // will store.
    static Dinero importe(const LineaBorrador &linea);
    Dinero totalTanda() const;
    // What stops sending the round now, or nothing.
    std::optional<QString> avisoTanda() const;
    // Sends the round; it is emptied only when the server took it (and the account is read again).
    QCoro::Task<ResultadoServicio> enviarTanda();

    // ---- Modifier rules.
    // A group must be chosen: `obligatorio` or `min_selecciones` of 1 or more.
    static bool grupoRequerido(const QJsonObject &grupo);
    // The names of the required groups whose choice is still short.
    static QStringList gruposFaltantes(const QJsonArray &grupos, const QMap<qint64, QList<qint64>> &eleccion);
    // One unit of a dish with the chosen options: its price plus their price changes, never below 0.
    static Dinero precioConOpciones(Dinero base, const QJsonArray &grupos, const QList<qint64> &ids);
    // "Papas  (+$ 2.000)"; the name alone without a price change.
    static QString etiquetaOpcion(const QJsonObject &opcion);
    // The summary of a choice: the chosen options' names, group by group, joined with ", ".
    static QString resumenModificadores(const QJsonArray &grupos, const QList<qint64> &ids);

signals:
    // The account or its load state changed.
    void changed();
    // An answer of the account arrived and is shown.
    void cargada();
    void mesasLibresCambiadas();
    // The round or its waiting dishes changed.
    void borradorCambiado();
    // A quantity typed into the round changed its total (the round is not redrawn for it).
    void totalTandaCambiado();

private:
    AmbitoRaiz &ambito_;
    std::optional<QJsonObject> cuenta_;
    bool cargando_ = true;
    bool fallo_ = false;
    bool feDisponible_ = false;
    bool feSinLeer_ = false;
    IntentoEscritura intentoCobro_;
    QHash<qint64, QPair<QString, QString>> mesas_;   // id_mesa -> (table, zone)
    EstadoLista<MesaLibre> mesasLibres_;
    int turnoMesas_ = 0;
    QList<LineaBorrador> borrador_;
    QList<OpcionesPendientes> pendientes_;
    int clavePendiente_ = 0;
    bool enviando_ = false;
};
