// Seeded business days over real HTTP, then every figure against every view that shows it. A seed
// (a row of the table, or ORVANE_SEMILLA to add one) drives three days of one business: sales of
// every kind (cash, card, split, credit, to a customer who withholds, loose pieces of a package,
// with a tip), partial credit notes, annulments and debit notes, purchases in cash and on credit
// with part of two returned, a support document, collections and payments, the register's own
// movements and counts (or a shift left for the server to close at midnight), a branch transfer,
// a quotation converted into a sale and a contract's period approved into one (or, in a
// restaurant, a table's account charged). Then: stock per product and branch (inventory, branch
// stock, kardex, valuation, the point of sale's catalogue) against what the days moved; the
// expected cash of each shift (open register, close, detail, cash report); what customers and
// suppliers owe (records, lists, receivables and payables report, home panel); sales net of notes
// (each grouping of the sales report, home panel, the history's day figures); IVA and withholdings
// against the ledger; every voucher balanced and the cash account equal to the registers. A failure
// prints its seed. Runs on SQLite, and again on PostgreSQL when available.
#include "suite_servidor.h"
#include "ventas_prueba.h"
#include "core/servicios.h"
#include "modulos/stock.h"

#include <QDate>
#include <QJsonArray>
#include <QMap>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>

namespace {
// Turns a JSON amount in pesos into whole cents, rounding rather than truncating, so a double such
// as 1499.9899999 still gives 149999. A missing or non-numeric value reads as 0. Every comparison
// in the test is made on these integers, never on doubles.
qint64 cts(const QJsonValue &v) { return qRound64(v.toDouble() * 100); }
// The reverse, used only in messages. -23050 cents prints as "-230.50", and the -1 sentinels used
// when a figure is not found print as "-0.01".
QString pesosTexto(qint64 c) { return QString::number(double(c) / 100.0, 'f', 2); }

// The seeds every run checks, plus ORVANE_SEMILLA when set.
QList<quint32> semillas()
{
    // Of these, 11 and 2027 are odd and run a shop with quotations and contracts, while 90210 is
    // even and runs a restaurant, so every run covers both modes.
    QList<quint32> s{11u, 2027u, 90210u};
    bool ok = false;
    // An unset or non-numeric variable leaves ok false and adds nothing. A seed already in the
    // list is not added twice. An added seed is prepended, so its row runs before the fixed ones.
    const quint32 extra = qEnvironmentVariable("ORVANE_SEMILLA").toUInt(&ok);
    if (ok && !s.contains(extra))
        s.prepend(extra);
    return s;
}
}

// A data-driven QtTest case built on the server suite, whose srv_, http_ and motor_ it uses. While
// it drives the server over HTTP, it keeps its own model of what should result: pieces per product
// and branch, each sale and what of it is still uncredited, and each shift's figures at close. The
// checks then compare that model, the database and the server's views with one another. Mismatches
// are collected per group instead of stopping at the first, so one failing run shows every
// identity that broke.
class PruebaConciliacion : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    // Also fixes the reports' range, from diaIso(0) to diaIso(kDias - 1), and which day's shift is
    // left open at the end.
    static constexpr int kDias = 3;
    // Product index 2 is the only one sold in these pieces. A returned package takes all of them
    // out of the model at once.
    static constexpr int kPiezasHuevos = 30;   // loose pieces in a package of eggs

    // A product and what the days left of it, in loose pieces, per branch.
    struct Producto {
        qint64 id = 0;
        // 1 for products sold whole, so pieces equal units. The eggs start at 60 packages, that is
        // 1800 pieces. A branch's expected stock is its pieces divided by this.
        int piezasPorEmpaque = 1;
        QMap<qint64, qint64> piezas;   // branch -> pieces (whole units times pieces per package)
    };
    // A sale line the notes may credit: what is left of it uncredited, in whole units, or in loose
    // pieces for a line sold by fractions.
    struct Linea {
        int producto = -1;   // index in productos_; -1: the service
        // Starts at the units, or pieces, that were sold. Each partial credit note takes one off,
        // and an annulment sets it to 0 after crediting whatever was left.
        int quedan = 0;
        // When true, quedan counts pieces, and a credit note for one of them sends the fraction
        // 1/piezasPorEmpaque of a package.
        bool piezas = false;
    };
    // A sale the server accepted, kept as the notes need it. Refused sales are never added to
    // ventas_.
    struct Venta {
        qint64 id = 0;
        // A credit sale. Its partial notes ask for the paid part back in cash, and it is never
        // chosen for annulment.
        bool credito = false;
        // Set for sales tied to a customer, so that a debit note may be charged to receivables
        // ("cxc").
        bool conCliente = false;
        // Sum of the lines' total_linea in cents, before any tip. Only the annulment limit reads
        // it.
        qint64 totalCts = 0;
        // Keeps the sale out of later annulments and out of debit notes.
        bool anulada = false;
        QList<Linea> lineas;
    };
    // A shift and the figures its close gave.
    struct Turno {
        qint64 id = 0;
        // Also true for a shift left open for the server's midnight close, since both kinds are
        // compared against the figures stored here.
        bool cerrado = false;
        qint64 esperadoAlCierre = 0;
        // Counted minus expected, as the close returned it. It stays 0 for a shift the server
        // closed without a count.
        qint64 diferencia = 0;
    };

    // Reseeded for each data row. Every random choice, down to prices and amounts, comes from it,
    // so the same seed replays the same requests as long as the server answers the same way.
    QRandomGenerator rng_;
    // The business under test, with its id and its current access and refresh tokens. alDia
    // replaces both tokens.
    NegocioPrueba x_;
    // The branch created with the business and the warehouse branch created in montarNegocio. They
    // are the keys of every product's piezas map.
    qint64 principal_ = 0, bodega_ = 0;
    // Indices follow creation order and are used directly: 0 the rice, 1 the oil, 2 the eggs sold
    // by pieces.
    QList<Producto> productos_;
    qint64 asesoria_ = 0, cliente_ = 0, retenedor_ = 0, proveedor_ = 0, beneficiario_ = 0;
    QList<Venta> ventas_;
    QList<Turno> turnos_;
    // The day-0 credit purchase and the day-1 register purchase. Later days return part of each.
    qint64 compraCredito_ = 0, compraCaja_ = 0;
    bool restaurante_ = false;
    qint64 mesa_ = 0, plato_ = 0;
    // Filled by refused reads and session renewals as well as writes. It is checked before the
    // comparisons and again after them.
    QStringList fallos_;   // operations the server refused

    // Day 0 is 2026-04-06 and day 2 is 2026-04-08, all in one month. The dashboard's month figures
    // therefore cover the whole run, and its daily series is indexed by day of month.
    QDate dia(int d) const { return QDate(2026, 4, 6).addDays(d); }
    QString diaIso(int d) const { return dia(d).toString(Qt::ISODate); }
    // Inclusive at both ends, since bounded takes an exclusive upper bound: entre(1, 3) yields 1,
    // 2 or 3.
    int entre(int a, int b) { return int(rng_.bounded(a, b + 1)); }
    // An amount in pesos between a and b; one in three carries cents.
    double monto(int a, int b)
    {
        // A multiple of 50 pesos: monto(2000, 40000) draws k from 40 to 800 and gives 50k pesos.
        // When cents are added, they are 1 to 99, giving for example 12350.37. A lower bound of 0
        // can give 0.
        const double pesos = entre(a / 50, b / 50) * 50.0;
        return rng_.bounded(3) == 0 ? pesos + entre(1, 99) / 100.0 : pesos;
    }

    // Fixes the clock on day `d` at `hora` (Bogotá) and renews the session at it (by its refresh
    // token: a sign-in would hash the password again each time).
    void alDia(int d, int hora = 9)
    {
        // Bogotá is five hours behind UTC, so hora 9 sets 14:00 UTC. Hora 18 sets 23:00 UTC, which
        // is still the same calendar day there.
        srv_->servidor().servicios().reloj.fijar(QDateTime(dia(d), QTime(hora + 5, 0), Qt::UTC));
        // Both tokens in the answer replace the stored ones, so each renewal uses the refresh
        // token the previous renewal returned.
        const RespuestaHttp r = http_->crudo("POST", QStringLiteral("/auth/refresh"), {}, {{"Authorization", "Bearer " + x_.refresh.toUtf8()}});
        if (r.status != 200)
            fallos_ << QStringLiteral("sesión del día %1: %2").arg(d).arg(r.status);
        x_.access = r.json.value(QStringLiteral("access_token")).toString();
        x_.refresh = r.json.value(QStringLiteral("refresh_token")).toString();
    }
    // A write that must succeed; a refusal is kept to fail the run with its reason.
    RespuestaHttp escribir(const QString &que, const QString &ruta, const QJsonObject &cuerpo, int esperado = 201)
    {
        // Each write is sent with a new value from claveNueva().
        const RespuestaHttp r = http_->post(ruta, cuerpo, x_.access, claveNueva());
        // Creations answer 201 by default. Callers that update an existing record, such as a
        // collection, a payment, a close or a contract's state, pass 200.
        if (r.status != esperado)
            fallos_ << QStringLiteral("%1: %2 %3").arg(que).arg(r.status).arg(QString::fromUtf8(r.cuerpo.left(300)));
        return r;
    }
    QJsonObject leer(const QString &ruta)
    {
        const RespuestaHttp r = http_->get(ruta, x_.access);
        if (r.status != 200)
            fallos_ << QStringLiteral("GET %1: %2 %3").arg(ruta).arg(r.status).arg(QString::fromUtf8(r.cuerpo.left(300)));
        return r.json;
    }
    QJsonArray leerLista(const QString &ruta)
    {
        // Parses the raw body because these endpoints are read as a JSON array. A refused or
        // unparsable answer yields an empty array, so sums over it come to 0 while the run fails
        // on the recorded error.
        const RespuestaHttp r = http_->get(ruta, x_.access);
        if (r.status != 200)
            fallos_ << QStringLiteral("GET %1: %2").arg(ruta).arg(r.status);
        return QJsonDocument::fromJson(r.cuerpo).array();
    }
    QString reporte(const QString &ruta, const QString &consulta = {}) const
    {
        // Every report covers the full run. reporte("caja") gives
        // /api/reportes/caja?id_negocio=N&desde=2026-04-06&hasta=2026-04-08. The consulta argument
        // must start with "&".
        return QStringLiteral("/api/reportes/%1?id_negocio=%2&desde=%3&hasta=%4").arg(ruta).arg(x_.idNegocio).arg(diaIso(0), diaIso(kDias - 1))
               + consulta;
    }
    static qint64 total(const QJsonObject &doc, const char *clave = "total")
    {
        // Reads totales.<clave> in cents. A missing key gives 0.
        return cts(doc.value(QStringLiteral("totales")).toObject().value(QLatin1String(clave)));
    }

    // ---- the business and its days -------------------------------------------------------------

    // An even seed runs a restaurant (its tables instead of quotations and contracts).
    static bool esRestaurante(quint32 semilla) { return semilla % 2 == 0; }

    void montarNegocio(quint32 semilla)
    {
        // The same object runs every data row, so all per-row state is reset here before the
        // business is built. The generator is seeded first, so product prices and every later draw
        // already follow the seed.
        rng_.seed(semilla);
        restaurante_ = esRestaurante(semilla);
        ventas_.clear();
        turnos_.clear();
        productos_.clear();
        fallos_.clear();
        compraCredito_ = compraCaja_ = 0;
        // 13:00 UTC is 08:00 in Bogotá on day 0, before the first day's shift opens at 09:00.
        srv_->servidor().servicios().reloj.fijar(QDateTime(dia(0), QTime(13, 0), Qt::UTC));
        // The sign-up hashes a password on threads of the lowest priority, which a loaded machine may
        // hold past the client's wait: one more try under another name.
        const QString modo = restaurante_ ? QStringLiteral("restaurante") : QStringLiteral("comercio_servicios");
        // The seed and the engine letter keep apart the businesses of each row and of the SQLite
        // and PostgreSQL runs. The retry appends "r" so it does not collide with a half-finished
        // first attempt.
        const QString nombre = QStringLiteral("concilia%1%2").arg(semilla).arg(motor_ == ServidorPrueba::Motor::SQLite ? "s" : "p");
        x_ = registrarNegocio(*http_, nombre, modo);
        if (x_.idNegocio == 0)
            x_ = registrarNegocio(*http_, nombre + QStringLiteral("r"), modo);
        // A failed QVERIFY returns only from this method. cifrasCuadran therefore checks
        // QTest::currentTestFailed before going on.
        QVERIFY(x_.idNegocio > 0);
        // Queried before the warehouse is created, so it can only find the branch that came with
        // the business.
        principal_ = srv_->db().valor(QStringLiteral("SELECT id_sede FROM sedes WHERE id_negocio = :n"), {{":n", x_.idNegocio}}).toLongLong();
        const RespuestaHttp s = http_->post(QStringLiteral("/api/sedes"), {{"nombre", "Bodega"}, {"id_negocio", x_.idNegocio}}, x_.access);
        // The id is taken from the top level of the answer or, failing that, from a nested "sede"
        // object.
        bodega_ = s.json.value(QStringLiteral("id_sede")).toInteger();
        if (bodega_ == 0)
            bodega_ = s.json.value(QStringLiteral("sede")).toObject().value(QStringLiteral("id_sede")).toInteger();
        QVERIFY2(principal_ > 0 && bodega_ > 0, s.cuerpo.constData());

        // stock_inicial is in packages, while the model keeps pieces: the eggs' 60 packages become
        // 60 × 30 = 1800 pieces at the main branch. The retail flags are sent only for packages of
        // more than one piece.
        const auto producto = [&](const QString &nombre, int empaque, int stock) {
            QJsonObject p = cuerpoProducto(nombre, monto(2000, 40000), {{QStringLiteral("stock_inicial"), stock}});
            if (empaque > 1) {
                p.insert(QStringLiteral("permite_menudeo"), true);
                p.insert(QStringLiteral("unidades_por_empaque"), empaque);
            }
            Producto k;
            k.id = sembrarProducto(*http_, x_, p);
            k.piezasPorEmpaque = empaque;
            k.piezas[principal_] = qint64(stock) * empaque;
            // The warehouse is set to 0 explicitly so that the per-branch checks also expect it to
            // hold exactly what the transfers sent.
            k.piezas[bodega_] = 0;
            productos_ << k;
        };
        producto(QStringLiteral("Arroz Diana"), 1, 300);
        producto(QStringLiteral("Aceite Girasol"), 1, 300);
        producto(QStringLiteral("Huevos AA"), kPiezasHuevos, 60);
        for (const Producto &p : std::as_const(productos_))
            QVERIFY(p.id > 0);
        asesoria_ = sembrarServicio(*srv_, x_, QStringLiteral("Asesoría contable"), 600000);
        // The tax id is the seed modulo 1000000 zero-padded to six digits. Seed 11 gives 800000011
        // for this customer and 830000011 for the withholding one.
        cliente_ = sembrarCliente(*http_, x_, QStringLiteral("800%1").arg(semilla % 1000000, 6, 10, QLatin1Char('0')));
        retenedor_ = sembrarCliente(*http_, x_, QStringLiteral("830%1").arg(semilla % 1000000, 6, 10, QLatin1Char('0')),
                                    {{QStringLiteral("retiene_iva"), true}});
        QVERIFY(asesoria_ > 0 && cliente_ > 0 && retenedor_ > 0);
        // Both suppliers share every field but the tax id and whether they are obliged to invoice.
        const auto proveedor = [&](const QString &nit, bool obligado) {
            return escribir(QStringLiteral("proveedor"), QStringLiteral("/api/proveedores/"),
                            {{"id_negocio", x_.idNegocio}, {"nit", nit}, {"nombre_empresa", QStringLiteral("Proveedor ") + nit},
                             {"tipo_persona", "natural"}, {"obligado_facturar", obligado}, {"departamento_empresa", "Antioquia"},
                             {"ciudad_empresa", "Medellín"}, {"direccion_empresa", "Carrera 43 # 10-20"}})
                .json.value(QStringLiteral("id_proveedor")).toInteger();
        };
        // Padded with '1' and '2' instead. Seed 11 gives 900111111 for the supplier and 71222211
        // for the beneficiary of the support document, which is the one not obliged to invoice.
        proveedor_ = proveedor(QStringLiteral("900%1").arg(semilla % 1000000, 6, 10, QLatin1Char('1')), true);
        beneficiario_ = proveedor(QStringLiteral("71%1").arg(semilla % 1000000, 6, 10, QLatin1Char('2')), false);
        QVERIFY(proveedor_ > 0 && beneficiario_ > 0);
        if (restaurante_) {
            // The table needs a zone. The table and the dish are used only by cobrarMesa.
            const qint64 zona = escribir(QStringLiteral("zona"), QStringLiteral("/api/salon/zonas"), {{"id_negocio", x_.idNegocio}, {"nombre", "Salón"}, {"orden", 1}})
                                    .json.value(QStringLiteral("id_zona")).toInteger();
            mesa_ = escribir(QStringLiteral("mesa"), QStringLiteral("/api/salon/mesas"),
                             {{"id_negocio", x_.idNegocio}, {"id_zona", zona}, {"nombre", "1"}, {"capacidad", 4}})
                        .json.value(QStringLiteral("id_mesa")).toInteger();
            // The dish is a service, so charging it moves no stock.
            plato_ = sembrarServicio(*srv_, x_, QStringLiteral("Bandeja paisa"), monto(18000, 45000));
            QVERIFY(mesa_ > 0 && plato_ > 0);
        }
    }

    // A table's account: dishes and a product, charged into a sale.
    void cobrarMesa()
    {
        // The new account's id sits inside the "cuenta" object. On 0, escribir has already
        // recorded the refusal, so the method just stops.
        const qint64 cuenta = escribir(QStringLiteral("cuenta de mesa"), QStringLiteral("/api/salon/cuentas"),
                                       {{"id_negocio", x_.idNegocio}, {"id_mesa", mesa_}, {"comensales", entre(1, 4)}})
                                  .json.value(QStringLiteral("cuenta")).toObject().value(QStringLiteral("id_cuenta_mesa")).toInteger();
        if (cuenta == 0)
            return;
        // Only the product units are modelled. They leave the main branch only when the charge is
        // accepted.
        const int unidades = entre(1, 3);
        if (escribir(QStringLiteral("consumo de la mesa"), QStringLiteral("/api/salon/cuentas/%1/lineas").arg(cuenta),
                     {{"items", QJsonArray{QJsonObject{{"tipo_item", "servicio"}, {"id_servicio", plato_}, {"cantidad", entre(1, 4)}},
                                           QJsonObject{{"tipo_item", "producto"}, {"id_producto", productos_.at(0).id}, {"cantidad", unidades}}}}})
                .status != 201)
            return;
        // Charged as a cash sale, paid in cash or by card at random.
        if (escribir(QStringLiteral("cobro de la mesa"), QStringLiteral("/api/salon/cuentas/%1/cobrar").arg(cuenta),
                     {{"tipo_venta", "Contado"}, {"metodo_pago", rng_.bounded(2) ? "Efectivo" : "Datáfono"}, {"facturar_electronicamente", false}})
                .status == 201)
            productos_[0].piezas[principal_] -= unidades;
    }

    QJsonObject lineaDe(int producto, int unidades, bool piezas = false)
    {
        // For a line sold by pieces, the quantity is a fraction of a package: 7 eggs are 7/30 ≈
        // 0.2333 packages. Each line gets its own random price.
        const Producto &p = productos_.at(producto);
        const double cantidad = piezas ? double(unidades) / p.piezasPorEmpaque : double(unidades);
        return lineaProducto(p.id, cantidad, monto(1500, 60000), piezas);
    }

    void vender()
    {
        // The type fixes the payment, the customer and which lines are added.
        const int tipo = entre(0, 5);   // cash, card, split, credit, withholding customer, loose pieces
        QJsonArray lineas;
        Venta v;
        // Type 4 is a single service line for the withholding customer, with no products. Service
        // lines are modelled with index -1 and never move stock.
        if (tipo == 4) {
            lineas.append(lineaServicio(asesoria_, 1, monto(300000, 1200000)));
            v.lineas << Linea{-1, 1};
        } else if (tipo == 5) {
            // Between 1 and 29 pieces, so never a whole package. The model subtracts the pieces
            // directly.
            const int piezas = entre(1, kPiezasHuevos - 1);
            lineas.append(lineaDe(2, piezas, true));
            productos_[2].piezas[principal_] -= piezas;
            v.lineas << Linea{2, piezas, true};
        }
        const int cuantas = tipo == 4 ? 0 : entre(1, 3);
        for (int k = 0; k < cuantas; ++k) {
            const int p = entre(0, 2);
            const int unidades = entre(1, 4);
            lineas.append(lineaDe(p, unidades));
            // Whole units leave in pieces: 2 packages of eggs are 60 pieces.
            productos_[p].piezas[principal_] -= qint64(unidades) * productos_.at(p).piezasPorEmpaque;
            v.lineas << Linea{p, unidades};
        }
        // One sale in four, except type 4, also carries a small service line.
        if (tipo != 4 && rng_.bounded(4) == 0) {
            lineas.append(lineaServicio(asesoria_, 1, monto(20000, 90000)));
            v.lineas << Linea{-1, 1};
        }
        qint64 totalCts = 0;
        // Adds up the line totals that the line helpers computed. The split payment and the
        // annulment limit both rely on this sum.
        for (const QJsonValue &l : std::as_const(lineas))
            totalCts += cts(l.toObject().value(QStringLiteral("total_linea")));
        QJsonObject extra;
        // Now and then a tip on a sale paid in one go: the figures of what was sold leave it out.
        if ((tipo == 0 || tipo == 1) && rng_.bounded(3) == 0)
            extra.insert(QStringLiteral("propina"), monto(1000, 8000));
        if (tipo == 1) {
            extra.insert(QStringLiteral("metodo_pago"), QStringLiteral("Datáfono"));
        } else if (tipo == 2) {
            // The cash share is a whole number of tenths of the total, computed in integer cents,
            // and the card takes the rest, so the two add up exactly. With a total of 123457 cents
            // and 3 tenths, cash is 37037 cents (370.37) and card is 86420 (864.20).
            const double efectivo = double(totalCts * entre(1, 9) / 10) / 100.0;
            extra.insert(QStringLiteral("metodo_pago"), QStringLiteral("Mixto"));
            extra.insert(QStringLiteral("pagos"), QJsonArray{QJsonObject{{"metodo", "Efectivo"}, {"monto", efectivo}},
                                                             QJsonObject{{"metodo", "Datáfono"}, {"monto", double(totalCts - qRound64(efectivo * 100)) / 100.0}}});
        } else if (tipo == 3) {
            // On credit, now and then to the customer who withholds.
            const bool retiene = rng_.bounded(3) == 0;
            // Chosen one credit sale in three. Only then is the general purchases withholding
            // concept sent.
            extra.insert(QStringLiteral("id_cliente"), retiene ? retenedor_ : cliente_);
            if (retiene)
                extra.insert(QStringLiteral("concepto_retencion"), QStringLiteral("compras_generales"));
            extra.insert(QStringLiteral("tipo_venta"), QStringLiteral("Crédito"));
            extra.insert(QStringLiteral("metodo_pago"), QStringLiteral("Crédito"));
            extra.insert(QStringLiteral("dias_credito"), 15);
            // Half of the credit sales get a cash down payment of 1 to 5 tenths of the total, in
            // integer cents.
            if (rng_.bounded(2) == 0)
                extra.insert(QStringLiteral("pagos"),
                             QJsonArray{QJsonObject{{"metodo", "Efectivo"}, {"monto", double(totalCts * entre(1, 5) / 10) / 100.0}}});
            v.credito = v.conCliente = true;
        } else if (tipo == 4) {
            // Type 4 sells the service to the withholding customer under the services concept,
            // paid by transfer or in cash.
            extra.insert(QStringLiteral("id_cliente"), retenedor_);
            extra.insert(QStringLiteral("concepto_retencion"), QStringLiteral("servicios_generales"));
            extra.insert(QStringLiteral("metodo_pago"), rng_.bounded(2) ? QStringLiteral("Transferencia") : QStringLiteral("Efectivo"));
            v.conCliente = true;
        }
        v.totalCts = totalCts;
        const RespuestaHttp r = registrarVenta(*http_, x_, cuerpoVenta(x_, lineas, extra));
        // On refusal nothing is kept, so the notes never pick a sale the server does not have.
        if (r.status != 201) {
            fallos_ << QStringLiteral("venta de tipo %1: %2 %3").arg(tipo).arg(r.status).arg(QString::fromUtf8(r.cuerpo.left(300)));
            return;
        }
        v.id = r.json.value(QStringLiteral("id_venta")).toInteger();
        ventas_ << v;
    }

    // One unit of a line credited back, leaving at least one on the sale.
    void notaCredito()
    {
        // Only product lines with at least 2 left qualify, so at least one unit or piece always
        // stays on the sale. Annulled sales have 0 left on every line and never qualify, and
        // neither do service lines.
        QList<std::pair<int, int>> candidatas;   // sale, line
        for (int i = 0; i < ventas_.size(); ++i)
            for (int k = 0; k < ventas_.at(i).lineas.size(); ++k)
                if (ventas_.at(i).lineas.at(k).producto >= 0 && ventas_.at(i).lineas.at(k).quedan >= 2)
                    candidatas << std::pair{i, k};
        if (candidatas.isEmpty())
            return;
        // Uniform over all qualifying lines of all sales.
        const auto [i, k] = candidatas.at(entre(0, int(candidatas.size()) - 1));
        Venta &v = ventas_[i];
        Linea &l = v.lineas[k];
        QJsonObject b{{"id_negocio", x_.idNegocio}, {"id_venta", v.id}, {"tipo", "parcial"}, {"motivo_codigo", "1"},
                      {"items", QJsonArray{QJsonObject{{"tipo_item", "producto"}, {"id_producto", productos_.at(l.producto).id},
                                                       {"cantidad", l.piezas ? 1.0 / productos_.at(l.producto).piezasPorEmpaque : 1.0}}}}};
        if (v.credito)
            b.insert(QStringLiteral("reembolso_abonos"), QStringLiteral("efectivo"));
        // The model changes only when the note is accepted: one piece back, or a whole unit's
        // pieces.
        if (escribir(QStringLiteral("nota crédito"), QStringLiteral("/api/notas-credito/crear"), b).status == 201) {
            --l.quedan;
            productos_[l.producto].piezas[principal_] += l.piezas ? 1 : productos_.at(l.producto).piezasPorEmpaque;
        }
    }

    // A sale annulled whole by a credit note: what is left of each of its lines comes back. Only a
    // sale the drawer can refund in cash.
    void anular()
    {
        // Candidates are not annulled, not on credit, and total less than 15000000 cents, that is
        // 150000 pesos.
        QList<int> candidatas;
        for (int i = 0; i < ventas_.size(); ++i)
            if (!ventas_.at(i).anulada && !ventas_.at(i).credito && ventas_.at(i).totalCts < 15000000)
                candidatas << i;
        if (candidatas.isEmpty())
            return;
        Venta &v = ventas_[candidatas.at(entre(0, int(candidatas.size()) - 1))];
        QJsonArray items;
        // Each line is credited by what is left of it, skipping fully credited lines, so the total
        // note covers exactly the remainder. Pieces are sent as fractions of a package.
        for (const Linea &l : std::as_const(v.lineas)) {
            if (l.quedan == 0)
                continue;
            if (l.producto < 0)
                items.append(QJsonObject{{"tipo_item", "servicio"}, {"id_servicio", asesoria_}, {"cantidad", l.quedan}});
            else
                items.append(QJsonObject{{"tipo_item", "producto"}, {"id_producto", productos_.at(l.producto).id},
                                         {"cantidad", l.piezas ? double(l.quedan) / productos_.at(l.producto).piezasPorEmpaque : double(l.quedan)}});
        }
        if (escribir(QStringLiteral("anulación de venta"), QStringLiteral("/api/notas-credito/crear"),
                     {{"id_negocio", x_.idNegocio}, {"id_venta", v.id}, {"tipo", "total"}, {"motivo_codigo", "2"}, {"items", items}})
                .status != 201)
            return;
        // Marked annulled with every line at 0, so neither another annulment nor a partial note
        // picks it again. Each product line's remainder returns to the main branch.
        v.anulada = true;
        for (Linea &l : v.lineas) {
            if (l.producto >= 0)
                productos_[l.producto].piezas[principal_] += l.piezas ? l.quedan : qint64(l.quedan) * productos_.at(l.producto).piezasPorEmpaque;
            l.quedan = 0;
        }
    }

    void notaDebito()
    {
        // A freight charge with 19 % IVA on any sale not annulled. It moves no stock, so the model
        // is untouched.
        QList<int> vigentes;
        for (int i = 0; i < ventas_.size(); ++i)
            if (!ventas_.at(i).anulada)
                vigentes << i;
        if (vigentes.isEmpty())
            return;
        const Venta &v = ventas_.at(vigentes.at(entre(0, int(vigentes.size()) - 1)));
        // Only a sale with a customer can be charged to receivables, and then half the time;
        // otherwise the charge is collected in cash or not in cash at random. The && skips the
        // first draw for sales without a customer.
        escribir(QStringLiteral("nota débito"), QStringLiteral("/api/notas-debito/crear"),
                 {{"id_negocio", x_.idNegocio}, {"id_venta", v.id}, {"motivo_codigo", "2"},
                  {"metodo_cobro", v.conCliente && rng_.bounded(2) ? "cxc" : rng_.bounded(2) ? "efectivo" : "no_efectivo"},
                  {"items", QJsonArray{QJsonObject{{"concepto", "Flete"}, {"cantidad", 1}, {"valor_total", monto(2000, 20000)},
                                                   {"tributo", "IVA"}, {"iva_rate", 0.19}}}}});
    }

    QJsonObject lineaCompra(int producto, int unidades, int costoMin, int costoMax)
    {
        // Adds the units to the main branch's pieces as it builds the line. Each line gets a
        // random cost with 19 % IVA.
        productos_[producto].piezas[principal_] += qint64(unidades) * productos_.at(producto).piezasPorEmpaque;
        return {{"id_producto", productos_.at(producto).id}, {"cantidad", unidades}, {"costo_unitario", monto(costoMin, costoMax)},
                {"aplica_iva", true}, {"iva_rate", 0.19}};
    }

    void comprar(int d)
    {
        // One purchase a day, plus the returns that depend on earlier days' purchases: day 0 on
        // credit, day 1 from the register with a partial return of the credit purchase, and later
        // days in cash with a return from the register purchase.
        if (d == 0) {
            // Rice and oil on credit, due 30 days later, with discount, freight and withholding.
            // The id is kept for the next day's return.
            const RespuestaHttp r = escribir(
                QStringLiteral("compra a crédito"), QStringLiteral("/api/compras/registro"),
                {{"id_negocio", x_.idNegocio}, {"id_proveedor", proveedor_}, {"numero_factura", "FV-C1"}, {"metodo_pago", "credito"},
                 {"estado_pago", "pendiente"}, {"fecha_vencimiento", dia(d).addDays(30).toString(Qt::ISODate)},
                 {"descuento", monto(0, 5000)}, {"flete", monto(0, 8000)}, {"retencion_fuente", monto(1000, 9000)},
                 {"productos", QJsonArray{lineaCompra(0, entre(10, 30), 1000, 20000), lineaCompra(1, entre(10, 30), 1000, 20000)}}});
            compraCredito_ = r.json.value(QStringLiteral("id_compra")).toInteger();
        } else if (d == 1) {
            // Two to four packages of eggs paid from the open register. The id is kept for the
            // next day's return.
            compraCaja_ = escribir(QStringLiteral("compra de contado con la caja"), QStringLiteral("/api/compras/registro"),
                                   {{"id_negocio", x_.idNegocio}, {"id_proveedor", proveedor_}, {"numero_factura", "FV-C2"}, {"metodo_pago", "contado"},
                                    {"estado_pago", "pagado"}, {"pagada_con_caja", true},
                                    {"productos", QJsonArray{lineaCompra(2, entre(2, 4), 5000, 15000)}}})
                              .json.value(QStringLiteral("id_compra")).toInteger();
            // Part of the credit purchase goes back to the supplier.
            const int unidades = entre(1, 5);
            // Asks to reduce inventory, so the returned rice also leaves the main branch in the
            // model, once the return is accepted.
            if (escribir(QStringLiteral("devolución parcial de compra"), QStringLiteral("/api/devoluciones-compra/crear"),
                         {{"id_negocio", x_.idNegocio}, {"id_compra", compraCredito_}, {"tipo", "parcial"}, {"motivo_codigo", "1"},
                          {"reducir_inventario", true}, {"items", QJsonArray{QJsonObject{{"id_producto", productos_.at(0).id}, {"cantidad", unidades}}}}})
                    .status == 201)
                productos_[0].piezas[principal_] -= unidades;
        } else {
            // Oil bought in cash, not from the register.
            escribir(QStringLiteral("compra de contado"), QStringLiteral("/api/compras/registro"),
                     {{"id_negocio", x_.idNegocio}, {"id_proveedor", proveedor_}, {"numero_factura", "FV-C3"}, {"metodo_pago", "contado"},
                      {"estado_pago", "pagado"}, {"productos", QJsonArray{lineaCompra(1, entre(5, 15), 3000, 30000)}}});
            // A package of yesterday's purchase from the register goes back, its cash into the drawer.
            if (compraCaja_ && escribir(QStringLiteral("devolución de compra de contado"), QStringLiteral("/api/devoluciones-compra/crear"),
                                        {{"id_negocio", x_.idNegocio}, {"id_compra", compraCaja_}, {"tipo", "parcial"}, {"motivo_codigo", "1"},
                                         {"reducir_inventario", true}, {"metodo_reembolso", rng_.bounded(2) ? "efectivo" : "no_efectivo"},
                                         {"items", QJsonArray{QJsonObject{{"id_producto", productos_.at(2).id}, {"cantidad", 1}}}}})
                                   .status == 201)
                productos_[2].piezas[principal_] -= kPiezasHuevos;
        }
    }

    void documentoSoporte()
    {
        // Only the first form is paid from the register. It uses a small amount the drawer can
        // cover and carries no withholding; the other forms use larger amounts with a services
        // withholding.
        const int forma = entre(0, 2);   // from the register, by transfer, on credit
        const bool conCaja = forma == 0;
        escribir(QStringLiteral("documento soporte"), QStringLiteral("/api/documentos-soporte/registro"),
                 {{"id_negocio", x_.idNegocio}, {"id_proveedor", beneficiario_}, {"observacion", "Servicio del mes"},
                  {"lineas", QJsonArray{QJsonObject{{"descripcion", "Mantenimiento"}, {"cantidad", 1},
                                                    {"valor_unitario", conCaja ? monto(10000, 60000) : monto(250000, 700000)}}}},
                  {"pagar_con_caja", conCaja}, {"metodo_pago", forma == 1 ? "transferencia" : forma == 2 ? "credito" : "efectivo"},
                  {"dias_credito", 30}, {"tipo_gasto", "servicios"},
                  {"retencion_concepto", conCaja ? QJsonValue() : QJsonValue(QStringLiteral("servicios_generales"))},
                  {"proveedor_declarante", true}});
    }

    void cobrarYPagar()
    {
        // The open receivables and payables are read from the server rather than the model, since
        // down payments and earlier collections already changed them.
        const QJsonArray cxc = leerLista(QStringLiteral("/api/ventas/cxc/%1").arg(x_.idNegocio));
        if (!cxc.isEmpty()) {
            const QJsonObject c = cxc.at(entre(0, int(cxc.size()) - 1)).toObject();
            const qint64 saldo = cts(c.value(QStringLiteral("saldo_pendiente")));
            // Pays k tenths of the balance, and at least one cent. A balance of 80000 cents with 3
            // tenths pays 24000 (240.00).
            escribir(QStringLiteral("abono de cartera"), QStringLiteral("/api/ventas/cobrar"),
                     {{"id_cxc", c.value(QStringLiteral("id_cxc"))}, {"monto", double(std::max<qint64>(1, saldo * entre(1, 10) / 10)) / 100.0},
                      {"metodo_pago", rng_.bounded(2) ? "Efectivo" : "Transferencia"}},
                     200);
        }
        const QJsonArray cxp = leerLista(QStringLiteral("/api/compras/cxp/%1").arg(x_.idNegocio));
        if (!cxp.isEmpty()) {
            const QJsonObject c = cxp.at(entre(0, int(cxp.size()) - 1)).toObject();
            const qint64 saldo = cts(c.value(QStringLiteral("saldo_pendiente")));
            const bool deCaja = rng_.bounded(2) == 0;
            // From the register at most a small part, which the drawer holds.
            const qint64 pago = deCaja ? std::min<qint64>(saldo, entre(500000, 3000000)) : std::max<qint64>(1, saldo * entre(1, 10) / 10);
            escribir(QStringLiteral("pago a proveedor"), QStringLiteral("/api/compras/pagar"),
                     {{"id_cxp", c.value(QStringLiteral("id_cxp"))}, {"monto", double(pago) / 100.0},
                      {"metodo_pago", deCaja ? "Efectivo de la caja" : "Transferencia"}},
                     200);
        }
    }

    void movimientosDeCaja(qint64 turno, int d)
    {
        // Every movement posts against the given shift. The amounts are small next to the opening
        // base, so the drawer never runs short.
        const auto mover = [&](const char *tipo, const char *categoria, const char *concepto, double valor) {
            escribir(QStringLiteral("movimiento de caja"), QStringLiteral("/api/caja/%1/movimiento").arg(turno),
                     {{"tipo", tipo}, {"categoria", categoria}, {"concepto", concepto}, {"monto", valor}});
        };
        mover("entrada", "otro_ingreso", "Ingreso por reciclaje", monto(5000, 50000));
        mover("salida", "gasto", "Papelería", monto(3000, 30000));
        // Only day 1 adds an owner's withdrawal.
        if (d == 1)
            mover("salida", "gasto", "Retiro del propietario", monto(10000, 40000));
    }

    void trasladar()
    {
        // Moves one to eight rice units from the main branch to the warehouse. Rice has one piece
        // per unit, so units and pieces coincide in the model.
        const int unidades = entre(1, 8);
        if (escribir(QStringLiteral("traslado"), QStringLiteral("/api/sedes/traslado"),
                     {{"id_negocio", x_.idNegocio}, {"id_producto", productos_.at(0).id}, {"id_sede_origen", principal_},
                      {"id_sede_destino", bodega_}, {"cantidad", unidades}, {"motivo", "Reposición"}})
                .status == 201) {
            productos_[0].piezas[principal_] -= unidades;
            productos_[0].piezas[bodega_] += unidades;
        }
    }

    void convertirCotizacion(int d)
    {
        // A quotation of oil for the plain customer, converted into a cash sale. Stock leaves the
        // model only when the conversion is accepted.
        const int unidades = entre(1, 4);
        const RespuestaHttp r = escribir(
            QStringLiteral("cotización"), QStringLiteral("/api/cotizaciones/registrar"),
            {{"id_negocio", x_.idNegocio}, {"id_cliente", cliente_}, {"concepto_retencion", QJsonValue()}, {"dias_validez", 15},
             {"fecha_vencimiento", dia(d).addDays(15).toString(Qt::ISODate) + QStringLiteral("T00:00:00.000")}, {"notas", QJsonValue()},
             {"productos", QJsonArray{lineaProducto(productos_.at(1).id, unidades, monto(5000, 80000))}}});
        const qint64 id = r.json.value(QStringLiteral("cotizacion")).toObject().value(QStringLiteral("id_cotizacion")).toInteger();
        if (id == 0)
            return;
        if (escribir(QStringLiteral("conversión de cotización"), QStringLiteral("/api/cotizaciones/%1/convertir").arg(id),
                     {{"tipo_venta", "Contado"}, {"metodo_pago", "Efectivo"}, {"facturar_electronicamente", false}})
                .status == 201)
            productos_[1].piezas[principal_] -= unidades;
    }

    // A monthly contract that began last month: its first period approved into a sale.
    void aprobarContrato()
    {
        // The contract carries the service and 1 to 3 rice units. Only the approval of its period
        // takes the rice out of the model.
        const int unidades = entre(1, 3);
        const RespuestaHttp r = escribir(
            QStringLiteral("contrato"), QStringLiteral("/api/contratos"),
            {{"id_negocio", x_.idNegocio}, {"id_cliente", cliente_}, {"id_sede", QJsonValue()}, {"periodicidad", "mensual"}, {"dia_corte", 1},
             {"fecha_inicio", QDate(2026, 3, 1).toString(Qt::ISODate)}, {"fecha_fin", QJsonValue()}, {"tipo_venta", "Contado"},
             {"metodo_pago", rng_.bounded(2) ? "Transferencia" : "Efectivo"}, {"dias_credito", QJsonValue()},
             {"facturar_electronicamente", false}, {"notas", QJsonValue()},
             {"productos", QJsonArray{lineaServicio(asesoria_, 1, monto(40000, 90000)), lineaProducto(productos_.at(0).id, unidades, monto(3000, 30000))}}});
        const qint64 id = r.json.value(QStringLiteral("contrato")).toObject().value(QStringLiteral("id_contrato")).toInteger();
        if (id == 0)
            return;
        // The contract is activated before its pending periods are looked up.
        escribir(QStringLiteral("activación del contrato"), QStringLiteral("/api/contratos/%1/estado").arg(id), {{"estado", "activo"}}, 200);
        qint64 periodo = 0;
        // The first pending period of this contract is taken; the guard ignores any later match
        // and other contracts' periods.
        for (const QJsonValue &v : leer(QStringLiteral("/api/contratos/generaciones?estado=pendiente")).value(QStringLiteral("items")).toArray())
            if (v.toObject().value(QStringLiteral("id_contrato")).toInteger() == id && periodo == 0)
                periodo = v.toObject().value(QStringLiteral("id_generacion")).toInteger();
        if (periodo == 0) {
            fallos_ << QStringLiteral("el contrato %1 no generó períodos").arg(id);
            return;
        }
        if (escribir(QStringLiteral("aprobación del período"), QStringLiteral("/api/contratos/generaciones/%1/aprobar").arg(periodo),
                     {{"concepto_retencion", QJsonValue()}})
                .status == 201)
            productos_[0].piezas[principal_] -= unidades;
    }

    // The shift's expected cash as the open register, its detail and the cash report give it now.
    void mismoEsperado(qint64 turno, qint64 esperado, const QString &momento)
    {
        // Four readings must all equal esperado: the detail's total balance, its meta's expected
        // balance, the last row's running balance and the cash report's expected figure for this
        // shift.
        const QJsonObject detalle = leer(QStringLiteral("/api/caja/%1/detalle").arg(turno));
        const qint64 enDetalle = total(detalle, "saldo");
        const qint64 enMeta = cts(detalle.value(QStringLiteral("meta")).toObject().value(QStringLiteral("saldo_esperado")));
        // The detail's running balance ends where its total does.
        const QJsonArray filas = detalle.value(QStringLiteral("filas")).toArray();
        // -1 when the detail has no rows, and likewise for enReporte when the report lacks the
        // shift, so a missing figure never passes.
        const qint64 ultimo = filas.isEmpty() ? -1 : cts(filas.last().toObject().value(QStringLiteral("saldo")));
        qint64 enReporte = -1;
        for (const QJsonValue &f : leer(reporte(QStringLiteral("caja"))).value(QStringLiteral("filas")).toArray())
            if (f.toObject().value(QStringLiteral("id_caja_sesion")).toInteger() == turno)
                enReporte = cts(f.toObject().value(QStringLiteral("esperado")));
        // The message names the moment so that a failure shows which shift and which point of the
        // run broke.
        if (enDetalle != esperado || enMeta != esperado || ultimo != esperado || enReporte != esperado)
            caja_ << QStringLiteral("caja %1 (%2): esperado %3, detalle %4 (meta %5, último saldo %6), reporte de caja %7")
                         .arg(turno).arg(momento, pesosTexto(esperado), pesosTexto(enDetalle), pesosTexto(enMeta), pesosTexto(ultimo),
                              pesosTexto(enReporte));
    }

    void jornada(int d)
    {
        // The day starts at 09:00. The register, the transfer, the sales, the purchase and the
        // register's movements all happen in the morning.
        alDia(d);
        // A base above what the day's exits from the drawer may add up to, which it never refuses.
        const qint64 turno = abrirCaja(*http_, x_, double(entre(6, 12) * 50000));
        if (turno == 0) {
            fallos_ << QStringLiteral("día %1: la caja no abrió").arg(d);
            return;
        }
        // Only the id is set here; the close fills the rest.
        turnos_ << Turno{turno};
        if (d == 1)
            trasladar();
        const int ventas = entre(6, 10);
        for (int k = 0; k < ventas; ++k)
            vender();
        comprar(d);
        movimientosDeCaja(turno, d);
        // Moves the clock to 14:00 so that the notes, collections, support document, contract,
        // quotation and table come after the morning's sales.
        alDia(d, 14);
        for (int k = entre(1, 2); k > 0; --k)
            notaCredito();
        if (rng_.bounded(2) == 0)
            anular();
        notaDebito();
        // Collections and payments start on day 1, once a credit purchase and credit sales exist.
        if (d >= 1)
            cobrarYPagar();
        if (d == 1) {
            documentoSoporte();
            if (!restaurante_)
                aprobarContrato();
        }
        if (d == 2 && !restaurante_)
            convertirCotizacion(d);
        if (restaurante_)
            cobrarMesa();
        // The open register's own figure is the reference. The other views are compared with it,
        // and the count and the close are checked against it.
        const qint64 ahora = cts(http_->get(QStringLiteral("/api/caja/%1/actual").arg(x_.idNegocio), x_.access)
                                     .json.value(QStringLiteral("caja")).toObject().value(QStringLiteral("saldo_esperado_actual")));
        mismoEsperado(turno, ahora, QStringLiteral("abierta el día %1").arg(d));
        if (d == kDias - 1)
            return;   // the last day's shift stays open
        // One day in three, except the last, the shift is left open. The model expects the server
        // to close it with the figure read now and a difference of 0.
        if (rng_.bounded(3) == 0) {
            // Left open: the server closes it at midnight without a count, keeping what it expected.
            turnos_.last().cerrado = true;
            turnos_.last().esperadoAlCierre = ahora;
            return;
        }
        // The count finds the drawer right, a surplus or a shortage.
        const qint64 diferencia = QList<qint64>{0, 150000, -23050}.at(entre(0, 2));
        const RespuestaHttp c = escribir(QStringLiteral("cierre de caja"), QStringLiteral("/api/caja/%1/cerrar").arg(turno),
                                         {{"saldo_contado", double(ahora + diferencia) / 100.0}}, 200);
        turnos_.last().cerrado = true;
        // The close's own figures are kept for cuadrarCaja. They must equal what the open register
        // showed and the difference that was counted.
        turnos_.last().esperadoAlCierre = cts(c.json.value(QStringLiteral("saldo_esperado")));
        turnos_.last().diferencia = cts(c.json.value(QStringLiteral("diferencia")));
        if (turnos_.last().esperadoAlCierre != ahora || turnos_.last().diferencia != diferencia)
            caja_ << QStringLiteral("caja %1: al cierre esperado %2 y diferencia %3; la caja abierta esperaba %4 y se contó %5")
                         .arg(turno).arg(pesosTexto(turnos_.last().esperadoAlCierre), pesosTexto(turnos_.last().diferencia), pesosTexto(ahora),
                              pesosTexto(ahora + diferencia));
    }

    // ---- the identities ------------------------------------------------------------------------

    QStringList stock_, caja_, saldos_, ventasNetas_, impuestos_, contable_;

    // Stock can be fractional, such as 59.7667 packages of eggs, so equality allows a tiny error
    // from doubles.
    static bool mismaCantidad(double a, double b) { return std::abs(a - b) < 1e-6; }

    // Compares each product's stock across the views: the inventory list, the point-of-sale
    // catalogue, branch stock, the valuation report both whole and per branch, and the kardex. The
    // kardex's movements are also summed in pieces, overall and per branch.
    void cuadrarStock()
    {
        QHash<qint64, double> enInventario, enCatalogo;
        for (const QJsonValue &v : leer(QStringLiteral("/api/productos/inventario/%1?per_page=200").arg(x_.idNegocio)).value(QStringLiteral("items")).toArray())
            enInventario.insert(v.toObject().value(QStringLiteral("id_producto")).toInteger(), v.toObject().value(QStringLiteral("stock_actual")).toDouble());
        for (const QJsonValue &v : leerLista(QStringLiteral("/api/catalogo/%1").arg(x_.idNegocio)))
            if (v.toObject().value(QStringLiteral("tipo_item")).toString() == QStringLiteral("producto"))
                enCatalogo.insert(v.toObject().value(QStringLiteral("id_producto")).toInteger(), v.toObject().value(QStringLiteral("stock_actual")).toDouble());
        QHash<std::pair<qint64, qint64>, double> enSede;
        // Keyed by product and branch, matching the model's piezas map.
        for (const QJsonValue &v : leer(QStringLiteral("/api/sedes/stock/%1").arg(x_.idNegocio)).value(QStringLiteral("stock")).toArray())
            enSede.insert({v.toObject().value(QStringLiteral("id_producto")).toInteger(), v.toObject().value(QStringLiteral("id_sede")).toInteger()},
                          v.toObject().value(QStringLiteral("stock_total")).toDouble());
        // The valuation report, whole and per branch, by product code.
        const auto valorizacion = [&](qint64 sede) {
            QHash<QString, double> r;
            // The valuation rows name products by code, not by id, hence the code read from the
            // database below. A branch of 0 asks for the whole business.
            const QString consulta = QStringLiteral("/api/reportes/inventario?id_negocio=%1&tipo=valorizacion").arg(x_.idNegocio)
                                     + (sede ? QStringLiteral("&id_sede=%1").arg(sede) : QString());
            for (const QJsonValue &v : leer(consulta).value(QStringLiteral("filas")).toArray())
                r.insert(v.toObject().value(QStringLiteral("codigo")).toString(), v.toObject().value(QStringLiteral("stock")).toDouble());
            return r;
        };
        const QHash<QString, double> valorTodo = valorizacion(0), valorPrincipal = valorizacion(principal_), valorBodega = valorizacion(bodega_);
        // The stock's value at cost: the valuation report's total and the home panel's.
        const qint64 valorReporte = total(leer(QStringLiteral("/api/reportes/inventario?id_negocio=%1&tipo=valorizacion").arg(x_.idNegocio)), "valor");
        const qint64 valorPanel = cts(leer(QStringLiteral("/api/dashboard/%1").arg(x_.idNegocio)).value(QStringLiteral("resumen_inventario")).toObject()
                                          .value(QStringLiteral("valor_costo")));
        if (valorReporte != valorPanel)
            stock_ << QStringLiteral("valor del inventario: valorización %1, panel %2").arg(pesosTexto(valorReporte), pesosTexto(valorPanel));

        for (const Producto &p : std::as_const(productos_)) {
            const QString codigo = srv_->db().valor(QStringLiteral("SELECT codigo_comercial FROM productos WHERE id_producto = :p"), {{":p", p.id}}).toString();
            double esperado = 0;
            for (auto it = p.piezas.cbegin(); it != p.piezas.cend(); ++it) {
                // Pieces are turned back into packages with the server's rounding. 1793 egg pieces
                // are 59.7666… packages, rounded by stock::redondear. A branch missing from a view
                // reads as 0.
                const double enSedeEsperado = stock::redondear(double(it.value()) / p.piezasPorEmpaque);
                esperado += enSedeEsperado;
                const double leido = enSede.value({p.id, it.key()}, 0.0);
                const double valorado = (it.key() == principal_ ? valorPrincipal : valorBodega).value(codigo, 0.0);
                if (!mismaCantidad(leido, enSedeEsperado) || !mismaCantidad(valorado, enSedeEsperado))
                    stock_ << QStringLiteral("producto %1 en la sede %2: movido %3, stock de la sede %4, valorización %5")
                                  .arg(p.id).arg(it.key()).arg(enSedeEsperado).arg(leido).arg(valorado);
            }
            // The product's total is rounded again after adding up the rounded branch figures.
            esperado = stock::redondear(esperado);
            // The kardex: its newest balance is the product's stock, and its movements, counted in
            // pieces, add up to what each branch holds.
            const QJsonArray kardex = leerLista(QStringLiteral("/api/productos/historial/%1?limit=1000").arg(p.id));
            const auto enPiezas = [&](const QJsonObject &m) {
                // A movement's size in pieces is its own piece count when given. Otherwise it is
                // the quantity times pieces per package, rounded, so 0.2333333 × 30 gives 7.
                return m.contains(QStringLiteral("piezas")) ? qRound64(m.value(QStringLiteral("piezas")).toDouble())
                                                            : qRound64(m.value(QStringLiteral("cantidad")).toDouble() * p.piezasPorEmpaque);
            };
            qint64 suma = 0;
            QHash<qint64, qint64> porSede;
            for (const QJsonValue &v : kardex) {
                const QJsonObject m = v.toObject();
                // Signed by es_positivo.
                const qint64 q = enPiezas(m) * (m.value(QStringLiteral("es_positivo")).toBool() ? 1 : -1);
                // A transfer takes its pieces from the origin branch and adds them to the
                // destination. It leaves the product's total unchanged, so it stays out of the
                // overall sum.
                if (m.value(QStringLiteral("tipo")).toString() == QStringLiteral("TRASLADO")) {
                    porSede[m.value(QStringLiteral("id_sede")).toInteger()] -= enPiezas(m);
                    porSede[m.value(QStringLiteral("id_sede_destino")).toInteger()] += enPiezas(m);
                    continue;
                }
                suma += q;
                porSede[m.value(QStringLiteral("id_sede")).toInteger()] += q;
            }
            // The list is taken as newest first, so its first row's balance is the current stock.
            // A product with no movements reads as 0.
            const double saldoKardex = kardex.isEmpty() ? 0.0 : kardex.first().toObject().value(QStringLiteral("saldo")).toDouble();
            qint64 piezas = 0;
            for (auto it = p.piezas.cbegin(); it != p.piezas.cend(); ++it) {
                piezas += it.value();
                if (porSede.value(it.key()) != it.value())
                    stock_ << QStringLiteral("producto %1 en la sede %2: movidas %3 piezas, el kardex suma %4")
                                  .arg(p.id).arg(it.key()).arg(it.value()).arg(porSede.value(it.key()));
            }
            // The kardex's overall sum, without transfers, must equal the pieces the model holds
            // across all branches.
            if (suma != piezas)
                stock_ << QStringLiteral("producto %1: movidas %2 piezas, el kardex suma %3").arg(p.id).arg(piezas).arg(suma);
            // A product missing from the inventory or the catalogue reads as -1 and fails the
            // check.
            const double inventario = enInventario.value(p.id, -1), catalogo = enCatalogo.value(p.id, -1);
            if (!mismaCantidad(inventario, esperado) || !mismaCantidad(catalogo, esperado) || !mismaCantidad(valorTodo.value(codigo), esperado)
                || !mismaCantidad(saldoKardex, esperado))
                stock_ << QStringLiteral("producto %1: movido %2, inventario %3, punto de venta %4, valorización %5, saldo del kardex %6")
                              .arg(p.id).arg(esperado).arg(inventario).arg(catalogo).arg(valorTodo.value(codigo)).arg(saldoKardex);
        }
    }

    void cuadrarCaja()
    {
        // Report rows keyed by shift id.
        QHash<qint64, QJsonObject> enReporte;
        for (const QJsonValue &f : leer(reporte(QStringLiteral("caja"))).value(QStringLiteral("filas")).toArray())
            enReporte.insert(f.toObject().value(QStringLiteral("id_caja_sesion")).toInteger(), f.toObject());
        // Every opened shift, closed or still open, must appear exactly once in the report.
        if (enReporte.size() != turnos_.size())
            caja_ << QStringLiteral("el reporte de caja lista %1 turnos de %2").arg(enReporte.size()).arg(turnos_.size());
        for (const Turno &t : std::as_const(turnos_)) {
            // The last day's shift is still open; it is checked by mismoEsperado below.
            if (!t.cerrado)
                continue;
            const QJsonObject fila = enReporte.value(t.id);
            const QJsonObject meta = leer(QStringLiteral("/api/caja/%1/detalle").arg(t.id)).value(QStringLiteral("meta")).toObject();
            // Closed shifts, including those closed at midnight, must show in both the report row
            // and the detail's meta what the close returned: the expected figure and the
            // difference.
            if (cts(fila.value(QStringLiteral("esperado"))) != t.esperadoAlCierre || cts(meta.value(QStringLiteral("saldo_esperado"))) != t.esperadoAlCierre
                || cts(fila.value(QStringLiteral("diferencia"))) != t.diferencia || cts(meta.value(QStringLiteral("diferencia"))) != t.diferencia)
                caja_ << QStringLiteral("caja %1 cerrada con esperado %2 y diferencia %3: reporte %4 / %5, detalle %6 / %7")
                             .arg(t.id).arg(pesosTexto(t.esperadoAlCierre), pesosTexto(t.diferencia),
                                            pesosTexto(cts(fila.value(QStringLiteral("esperado")))), pesosTexto(cts(fila.value(QStringLiteral("diferencia")))),
                                            pesosTexto(cts(meta.value(QStringLiteral("saldo_esperado")))), pesosTexto(cts(meta.value(QStringLiteral("diferencia")))));
        }
        // turnos_ holds a shift for every day here, because a register that did not open records a
        // failure and the run stops before the checks.
        mismoEsperado(turnos_.last().id,
                      cts(http_->get(QStringLiteral("/api/caja/%1/actual").arg(x_.idNegocio), x_.access)
                              .json.value(QStringLiteral("caja")).toObject().value(QStringLiteral("saldo_esperado_actual"))),
                      QStringLiteral("abierta al final"));
    }

    void cuadrarSaldos()
    {
        // What each customer owes: the record, the list and the open receivables agree.
        qint64 pendiente = 0;
        // Open receivables are summed per customer and in all. These sums are the reference for
        // every other view of what customers owe.
        QHash<qint64, qint64> porCliente;
        for (const QJsonValue &v : leerLista(QStringLiteral("/api/ventas/cxc/%1").arg(x_.idNegocio))) {
            porCliente[v.toObject().value(QStringLiteral("id_cliente")).toInteger()] += cts(v.toObject().value(QStringLiteral("saldo_pendiente")));
            pendiente += cts(v.toObject().value(QStringLiteral("saldo_pendiente")));
        }
        const QJsonArray clientes = leer(QStringLiteral("/api/clientes/%1?per_page=100").arg(x_.idNegocio)).value(QStringLiteral("clientes")).toArray();
        // Exactly the two customers created, the plain one and the withholding one.
        if (clientes.size() != 2)
            saldos_ << QStringLiteral("la lista de clientes trae %1 de 2").arg(clientes.size());
        for (const QJsonValue &v : clientes) {
            const qint64 id = v.toObject().value(QStringLiteral("id_cliente")).toInteger();
            const qint64 enLista = cts(v.toObject().value(QStringLiteral("saldo_pendiente")));
            // Read from the table itself, not through the API.
            const qint64 enFicha = srv_->db().valor(QStringLiteral("SELECT saldo_pendiente FROM clientes WHERE id_cliente = :c"), {{":c", id}}).toLongLong();
            if (enLista != porCliente.value(id) || enFicha != porCliente.value(id))
                saldos_ << QStringLiteral("cliente %1: cartera abierta %2, lista de clientes %3, ficha %4")
                               .arg(id).arg(pesosTexto(porCliente.value(id)), pesosTexto(enLista), pesosTexto(enFicha));
        }
        const QJsonObject cxc = leer(QStringLiteral("/api/reportes/cartera?id_negocio=%1&tipo=cxc").arg(x_.idNegocio));
        const QJsonObject cxp = leer(QStringLiteral("/api/reportes/cartera?id_negocio=%1&tipo=cxp").arg(x_.idNegocio));
        const QJsonObject kpis = leer(QStringLiteral("/api/dashboard/%1").arg(x_.idNegocio)).value(QStringLiteral("kpis")).toObject();
        // The receivables report's balance and the dashboard's pending receivables must both equal
        // the open receivables.
        if (total(cxc, "saldo") != pendiente || cts(kpis.value(QStringLiteral("cxc_pendiente"))) != pendiente)
            saldos_ << QStringLiteral("por cobrar: cartera abierta %1, reporte %2, panel %3")
                           .arg(pesosTexto(pendiente), pesosTexto(total(cxc, "saldo")), pesosTexto(cts(kpis.value(QStringLiteral("cxc_pendiente")))));
        // Each report's meta.diferencia must be 0. The payables wording adds returns to the
        // amounts less payments.
        for (const auto &[doc, nombre] : {std::pair{cxc, "por cobrar"}, std::pair{cxp, "por pagar"}})
            if (const qint64 d = cts(doc.value(QStringLiteral("meta")).toObject().value(QStringLiteral("diferencia"))); d != 0)
                saldos_ << QStringLiteral("reporte de cuentas %1: monto menos abonos%2 no da el saldo (diferencia %3)")
                               .arg(QLatin1String(nombre), QLatin1String(doc == cxp ? " y devoluciones" : ""), pesosTexto(d));
        // What is owed to suppliers: the payables list, the report and the panel.
        qint64 porPagar = 0;
        for (const QJsonValue &v : leerLista(QStringLiteral("/api/compras/cxp/%1").arg(x_.idNegocio)))
            porPagar += cts(v.toObject().value(QStringLiteral("saldo_pendiente")));
        // The same for suppliers: the payables report and the dashboard against the sum of open
        // payables.
        if (total(cxp, "saldo") != porPagar || cts(kpis.value(QStringLiteral("cxp_pendiente"))) != porPagar)
            saldos_ << QStringLiteral("por pagar: cuentas abiertas %1, reporte %2, panel %3")
                           .arg(pesosTexto(porPagar), pesosTexto(total(cxp, "saldo")), pesosTexto(cts(kpis.value(QStringLiteral("cxp_pendiente")))));
    }

    void cuadrarVentas()
    {
        // What was sold, net of the notes, before withholdings, counted from the documents themselves.
        const qint64 documentos = srv_->db().valor(QStringLiteral(
            "SELECT (SELECT COALESCE(SUM(subtotal + iva + inc), 0) FROM ventas WHERE id_negocio = :n) "
            "- (SELECT COALESCE(SUM(subtotal + iva + inc), 0) FROM notas_credito WHERE id_negocio = :n2) "
            "+ (SELECT COALESCE(SUM(total), 0) FROM notas_debito WHERE id_negocio = :n3)"),
            {{":n", x_.idNegocio}, {":n2", x_.idNegocio}, {":n3", x_.idNegocio}}).toLongLong();
        // Sales made: those that no note annulled within the period (a grouping by day counts a
        // sale on its own day even when a later day annulled it).
        const qint64 hechas = srv_->db().valor(QStringLiteral("SELECT COUNT(*) FROM ventas WHERE id_negocio = :n AND estado <> 'anulada'"),
                                               {{":n", x_.idNegocio}}).toLongLong();
        QHash<QString, qint64> porDia, cuantasPorDia;
        // Each grouping of the sales report must total documentos, both in its totals and in the
        // sum of its rows. The by-day rows are also kept, amount and count, for the day checks
        // below.
        for (const QString &agrupar : {"periodo", "producto", "rama", "cliente", "metodo", "vendedor", "sede", "general"}) {
            const QJsonObject doc = leer(reporte(QStringLiteral("ventas"), QStringLiteral("&agrupar=") + agrupar));
            qint64 filas = 0;
            for (const QJsonValue &f : doc.value(QStringLiteral("filas")).toArray()) {
                filas += cts(f.toObject().value(QStringLiteral("total")));
                if (agrupar == QStringLiteral("periodo")) {
                    porDia.insert(f.toObject().value(QStringLiteral("dia")).toString(), cts(f.toObject().value(QStringLiteral("total"))));
                    cuantasPorDia.insert(f.toObject().value(QStringLiteral("dia")).toString(), f.toObject().value(QStringLiteral("ventas")).toInteger());
                }
            }
            if (total(doc) != documentos || filas != documentos)
                ventasNetas_ << QStringLiteral("ventas por %1: total %2, filas %3, documentos %4")
                                    .arg(agrupar, pesosTexto(total(doc)), pesosTexto(filas), pesosTexto(documentos));
            const QJsonValue cuenta = doc.value(QStringLiteral("totales")).toObject().value(QStringLiteral("ventas"));
            // Checked only when the report gives a count. The by-day grouping is left out for the
            // reason above.
            if (!cuenta.isUndefined() && agrupar != QStringLiteral("periodo") && cuenta.toInteger() != hechas)
                ventasNetas_ << QStringLiteral("ventas por %1: %2 ventas, hechas %3").arg(agrupar).arg(cuenta.toInteger()).arg(hechas);
        }
        const QJsonObject panel = leer(QStringLiteral("/api/dashboard/%1").arg(x_.idNegocio));
        // All days fall in April, so the month's sales cover the whole run.
        const qint64 mes = cts(panel.value(QStringLiteral("kpis")).toObject().value(QStringLiteral("ventas_mes")));
        if (mes != documentos)
            ventasNetas_ << QStringLiteral("panel: ventas del mes %1, documentos %2").arg(pesosTexto(mes), pesosTexto(documentos));
        // By line of business: products and services, the debit notes' charges belonging to neither.
        const QJsonObject rama = panel.value(QStringLiteral("ingreso_por_rama")).toObject();
        const qint64 cargos = srv_->db().valor(QStringLiteral("SELECT COALESCE(SUM(total), 0) FROM notas_debito WHERE id_negocio = :n"),
                                               {{":n", x_.idNegocio}}).toLongLong();
        const qint64 ramas = cts(rama.value(QStringLiteral("producto"))) + cts(rama.value(QStringLiteral("servicio")));
        // Product and service income, plus the debit notes' charges, must give back documentos.
        if (ramas + cargos != documentos)
            ventasNetas_ << QStringLiteral("panel por rama: productos y servicios %1 más cargos de notas débito %2, documentos %3")
                                .arg(pesosTexto(ramas), pesosTexto(cargos), pesosTexto(documentos));
        qint64 cuantasMes = 0;
        for (const qint64 n : std::as_const(cuantasPorDia))
            cuantasMes += n;
        // The dashboard's month count must equal the sum of the by-day report's counts.
        if (const qint64 n = panel.value(QStringLiteral("kpis")).toObject().value(QStringLiteral("ventas_count_mes")).toInteger(); n != cuantasMes)
            ventasNetas_ << QStringLiteral("panel: %1 ventas del mes, el reporte por día %2").arg(n).arg(cuantasMes);
        const QJsonArray serie = panel.value(QStringLiteral("ventas_mes_dias")).toArray();
        for (int d = 0; d < kDias; ++d) {
            // Indexed by day of month: day 0, April 6, is element 5.
            const qint64 enPanel = cts(serie.at(dia(d).day() - 1).toObject().value(QStringLiteral("total")));
            // Moves the clock to 18:00 of day d, which makes that day "today" for the history and
            // the dashboard. Afterwards the clock goes back to the last day.
            alDia(d, 18);
            const QJsonObject resumen = leer(QStringLiteral("/api/ventas/historial/%1?page=1").arg(x_.idNegocio)).value(QStringLiteral("resumen_hoy")).toObject();
            const qint64 enHistorial = cts(resumen.value(QStringLiteral("total")));
            const qint64 cuantas = cuantasPorDia.value(diaIso(d));
            const qint64 cuantasPanel = serie.at(dia(d).day() - 1).toObject().value(QStringLiteral("count")).toInteger();
            // The day's count must agree in the by-day report, the dashboard's series and the
            // history's summary.
            if (resumen.value(QStringLiteral("cantidad")).toInteger() != cuantas || cuantasPanel != cuantas)
                ventasNetas_ << QStringLiteral("día %1: %2 ventas en el reporte, %3 en el panel, %4 en el historial")
                                    .arg(diaIso(d)).arg(cuantas).arg(cuantasPanel).arg(resumen.value(QStringLiteral("cantidad")).toInteger());
            // The dashboard is read afresh for each day, since its today figure follows the clock.
            const qint64 hoyPanel = cts(leer(QStringLiteral("/api/dashboard/%1").arg(x_.idNegocio)).value(QStringLiteral("kpis")).toObject()
                                            .value(QStringLiteral("ventas_hoy")));
            const qint64 enReporte = porDia.value(diaIso(d));
            if (enPanel != enReporte || enHistorial != enReporte || hoyPanel != enReporte)
                ventasNetas_ << QStringLiteral("día %1: reporte %2, panel del mes %3, panel de hoy %4, historial %5")
                                    .arg(diaIso(d), pesosTexto(enReporte), pesosTexto(enPanel), pesosTexto(hoyPanel), pesosTexto(enHistorial));
        }
        alDia(kDias - 1, 18);
    }

    // The ledger of the whole period: balanced in all and by voucher and day; its net by account.
    QHash<QString, qint64> libro()
    {
        // The auxiliary ledger over the whole run. Its debits and credits must match in all.
        const QJsonObject doc = leer(QStringLiteral("/api/contabilidad/%1/libro-auxiliar?desde=%2&hasta=%3").arg(x_.idNegocio).arg(diaIso(0), diaIso(kDias - 1)));
        if (total(doc, "debito") != total(doc, "credito"))
            contable_ << QStringLiteral("libro auxiliar: débitos %1, créditos %2").arg(pesosTexto(total(doc, "debito")), pesosTexto(total(doc, "credito")));
        QHash<QString, qint64> neto, porComprobante;
        for (const QJsonValue &v : doc.value(QStringLiteral("filas")).toArray()) {
            const QJsonObject f = v.toObject();
            // Net per account is debit minus credit, so accounts with a credit balance come out
            // negative and the checks negate them.
            const qint64 d = cts(f.value(QStringLiteral("debito"))) - cts(f.value(QStringLiteral("credito")));
            neto[f.value(QStringLiteral("cuenta")).toString()] += d;
            // The key is the voucher plus the first ten characters of its date, the day part of an
            // ISO timestamp. Each such group must net to 0.
            porComprobante[f.value(QStringLiteral("comprobante")).toString() + QLatin1Char('|') + f.value(QStringLiteral("fecha")).toString().left(10)] += d;
        }
        for (auto it = porComprobante.cbegin(); it != porComprobante.cend(); ++it)
            if (it.value() != 0)
                contable_ << QStringLiteral("comprobante %1 descuadrado en %2").arg(it.key(), pesosTexto(it.value()));
        const QJsonObject diario = leer(QStringLiteral("/api/contabilidad/%1/comprobante-diario?desde=%2&hasta=%3").arg(x_.idNegocio).arg(diaIso(0), diaIso(kDias - 1)));
        // The daily voucher report must carry the same debit and credit totals as the ledger.
        if (total(diario, "debito") != total(doc, "debito") || total(diario, "credito") != total(doc, "credito"))
            contable_ << QStringLiteral("comprobante diario %1 / %2 frente al libro %3 / %4")
                             .arg(pesosTexto(total(diario, "debito")), pesosTexto(total(diario, "credito")), pesosTexto(total(doc, "debito")),
                                  pesosTexto(total(doc, "credito")));
        return neto;
    }

    void cuadrarImpuestosYContabilidad()
    {
        // The ledger's account codes are those named in the messages below. Each is checked
        // against the report or list that shows the same figure.
        const QHash<QString, qint64> neto = libro();
        const QJsonObject iva = leer(reporte(QStringLiteral("impuestos"), QStringLiteral("&tipo=iva")));
        const QJsonObject ventas = leer(reporte(QStringLiteral("ventas"), QStringLiteral("&agrupar=periodo")));
        // The IVA account nets sales IVA against purchases' deductible IVA, so the deductible is
        // added back. With 19000 of sales IVA and 3800 deductible, the account shows a credit of
        // 15200, and 15200 + 3800 gives 19000.
        if (total(iva, "impuesto") != total(ventas, "impuestos") || -neto.value(QStringLiteral("2408")) + deducible(iva) != total(iva, "impuesto"))
            impuestos_ << QStringLiteral("IVA generado: reporte de impuestos %1, reporte de ventas %2, libro (2408 con el descontable devuelto) %3")
                              .arg(pesosTexto(total(iva, "impuesto")), pesosTexto(total(ventas, "impuestos")),
                                   pesosTexto(-neto.value(QStringLiteral("2408")) + deducible(iva)));
        // The sales base must agree in the tax report, the sales report's subtotal, and the income
        // account's credit balance.
        if (total(iva, "base") != total(ventas, "subtotal") || -neto.value(QStringLiteral("4135")) != total(ventas, "subtotal"))
            impuestos_ << QStringLiteral("base: reporte de impuestos %1, reporte de ventas %2, libro (4135) %3")
                              .arg(pesosTexto(total(iva, "base")), pesosTexto(total(ventas, "subtotal")), pesosTexto(-neto.value(QStringLiteral("4135"))));
        // Withholdings made by customers carry a debit balance and are compared as they are. Those
        // the business made carry a credit balance, hence the sign below.
        const qint64 retenciones = total(leer(reporte(QStringLiteral("retenciones"))), "valor");
        if (retenciones != neto.value(QStringLiteral("135515")))
            impuestos_ << QStringLiteral("retenciones que nos practicaron: reporte %1, libro (135515) %2")
                              .arg(pesosTexto(retenciones), pesosTexto(neto.value(QStringLiteral("135515"))));
        const qint64 practicadas = total(leer(reporte(QStringLiteral("retenciones-practicadas"))), "valor");
        if (practicadas != -neto.value(QStringLiteral("2365")))
            impuestos_ << QStringLiteral("retenciones practicadas: reporte %1, libro (2365) %2")
                              .arg(pesosTexto(practicadas), pesosTexto(-neto.value(QStringLiteral("2365"))));
        // The cash account moves as the registers do: their cash in and out, and what the counts
        // found over or under.
        qint64 registros = 0;
        // Each shift adds its cash in minus its cash out, plus its counted difference when it has
        // one. A shift never counted has a null difference.
        for (const QJsonValue &f : leer(reporte(QStringLiteral("caja"))).value(QStringLiteral("filas")).toArray()) {
            const QJsonObject o = f.toObject();
            registros += cts(o.value(QStringLiteral("entradas"))) - cts(o.value(QStringLiteral("salidas")));
            if (!o.value(QStringLiteral("diferencia")).isNull())
                registros += cts(o.value(QStringLiteral("diferencia")));
        }
        // The cash account's net movement over the run must equal that register total.
        if (neto.value(QStringLiteral("110505")) != registros)
            contable_ << QStringLiteral("caja general (110505) %1, registros de caja %2")
                             .arg(pesosTexto(neto.value(QStringLiteral("110505"))), pesosTexto(registros));
        // Receivables and payables in the books are what is still owed.
        qint64 porCobrar = 0, porPagar = 0;
        // Open receivables and payables, re-read from the server.
        for (const QJsonValue &v : leerLista(QStringLiteral("/api/ventas/cxc/%1").arg(x_.idNegocio)))
            porCobrar += cts(v.toObject().value(QStringLiteral("saldo_pendiente")));
        for (const QJsonValue &v : leerLista(QStringLiteral("/api/compras/cxp/%1").arg(x_.idNegocio)))
            porPagar += cts(v.toObject().value(QStringLiteral("saldo_pendiente")));
        if (neto.value(QStringLiteral("130505")) != porCobrar)
            contable_ << QStringLiteral("clientes (130505) %1, cartera abierta %2").arg(pesosTexto(neto.value(QStringLiteral("130505"))), pesosTexto(porCobrar));
        // Both payables accounts, taken together as credit balances, must equal the open payables.
        if (-neto.value(QStringLiteral("2205")) - neto.value(QStringLiteral("2335")) != porPagar)
            contable_ << QStringLiteral("proveedores (2205) y gastos por pagar (2335) %1, cuentas por pagar abiertas %2")
                             .arg(pesosTexto(-neto.value(QStringLiteral("2205")) - neto.value(QStringLiteral("2335"))), pesosTexto(porPagar));
    }
    // The purchases' deductible IVA of the tax report (its second table), which the ledger posts on
    // the same IVA account.
    static qint64 deducible(const QJsonObject &iva)
    {
        // Sums the impuesto of every row named "IVA descontable" in meta.tabla_extra, and gives 0
        // when that table is absent.
        qint64 r = 0;
        for (const QJsonValue &f : iva.value(QStringLiteral("meta")).toObject().value(QStringLiteral("tabla_extra")).toObject().value(QStringLiteral("filas")).toArray())
            if (f.toObject().value(QStringLiteral("concepto")).toString() == QStringLiteral("IVA descontable"))
                r += cts(f.toObject().value(QStringLiteral("impuesto")));
        return r;
    }

private slots:
    void initTestCase() { iniciar(); }
    // QtTest calls this after each data row, so a row's fixed clock never carries over into the
    // next.
    void cleanup() { srv_->servidor().servicios().reloj.soltar(); }

    void cifrasCuadran_data()
    {
        // One row per seed, named like "semilla 11".
        QTest::addColumn<quint32>("semilla");
        for (const quint32 s : semillas())
            QTest::addRow("semilla %u", s) << s;
    }
    void cifrasCuadran()
    {
        // Builds the business, plays the days, then runs the comparisons. Each group of mismatches
        // fails with its own message.
        QFETCH(quint32, semilla);
        // Whatever fails, the seed that reproduces it is printed.
        struct Aviso {
            quint32 semilla;
            // The destructor runs on every way out of the row, including a QVERIFY's early return,
            // so a failed row always prints the variable that repeats it.
            ~Aviso()
            {
                if (QTest::currentTestFailed())
                    qWarning("falló con la semilla %u: ORVANE_SEMILLA=%u la repite", semilla, semilla);
            }
        } aviso{semilla};
        // The mismatch lists belong to the object, so they are cleared for each row.
        stock_.clear();
        caja_.clear();
        saldos_.clear();
        ventasNetas_.clear();
        impuestos_.clear();
        contable_.clear();
        montarNegocio(semilla);
        // A failed QVERIFY inside montarNegocio returned only from it, so the row stops here.
        if (QTest::currentTestFailed())
            return;
        for (int d = 0; d < kDias; ++d)
            jornada(d);
        // A refused operation leaves the model wrong, so the run stops before comparing anything.
        QVERIFY2(fallos_.isEmpty(), qPrintable(fallos_.join(QStringLiteral("\n"))));
        cuadrarStock();
        cuadrarCaja();
        cuadrarSaldos();
        cuadrarVentas();
        cuadrarImpuestosYContabilidad();
        // The comparisons' own reads and session renewals can also record failures.
        QVERIFY2(fallos_.isEmpty(), qPrintable(fallos_.join(QStringLiteral("\n"))));
        // Checked in this order. The first non-empty group ends the row, so later groups are not
        // printed.
        QVERIFY2(stock_.isEmpty(), qPrintable(stock_.join(QStringLiteral("\n"))));
        QVERIFY2(caja_.isEmpty(), qPrintable(caja_.join(QStringLiteral("\n"))));
        QVERIFY2(saldos_.isEmpty(), qPrintable(saldos_.join(QStringLiteral("\n"))));
        QVERIFY2(ventasNetas_.isEmpty(), qPrintable(ventasNetas_.join(QStringLiteral("\n"))));
        QVERIFY2(impuestos_.isEmpty(), qPrintable(impuestos_.join(QStringLiteral("\n"))));
        QVERIFY2(contable_.isEmpty(), qPrintable(contable_.join(QStringLiteral("\n"))));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The application object is created before the suites run on each engine.
    return ejecutarEnCadaMotor<PruebaConciliacion>(argc, argv);
}

#include "tst_conciliacion.moc"
