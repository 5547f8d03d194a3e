// The business clock on a host in UTC: with the server's clock set to 2026-01-01 04:59 UTC a
// Colombian business is still on 2025-12-31 (record times, the year of the tax tables, the
// month a register close belongs to); two minutes later its day turns, the shift forgotten
// open closes at that midnight and December's close is due. A business in another zone turns
// its day at its own midnight. The withholding bases follow the document's date: those of the
// 2025 reform from 1 June 2025, the earlier ones before, at the UVT of the date's year. Runs on
// SQLite, and again on PostgreSQL when available.
#include "suite_servidor.h"
#include "core/base_datos.h"
#include "core/servicios.h"
#include "ventas_prueba.h"

#include <QJsonArray>
#include <QtTest>
#include <ctime>

class PruebaReloj : public SuiteServidor {
    Q_OBJECT
public:
    using SuiteServidor::SuiteServidor;

private:
    qint64 cliente_ = 0, producto_ = 0, proveedor_ = 0;   // of a_, for the withholdings by date
    Reloj &reloj() { return srv_->servidor().servicios().reloj; }
    // A fresh access token at the server's clock.
    QString entrar(const NegocioPrueba &n)
    {
        return http_->post(QStringLiteral("/auth/login"), {{QStringLiteral("username"), n.username}, {QStringLiteral("password"), n.password}})
            .json.value(QStringLiteral("access_token")).toString();
    }
    QJsonObject abrirCaja(const QString &token)
    {
        const RespuestaHttp r = http_->post(QStringLiteral("/api/caja/abrir"), {{QStringLiteral("base_inicial"), 50000}}, token);
        return r.status == 201 ? r.json.value(QStringLiteral("caja")).toObject() : QJsonObject{{QStringLiteral("status"), r.status}};
    }

private slots:
    void initTestCase()
    {
        iniciar();
        reloj().fijar(QDateTime(QDate(2025, 12, 20), QTime(15, 0), Qt::UTC));
        a_ = registrarNegocio(*http_, QStringLiteral("reloja"));
        QVERIFY(a_.idNegocio > 0);
    }
    void cleanupTestCase() { reloj().soltar(); }

    void diaDelNegocio()
    {
        reloj().fijar(QDateTime(QDate(2026, 1, 1), QTime(4, 59), Qt::UTC));
        const QString t = entrar(a_);
        const QJsonObject caja = abrirCaja(t);
        QCOMPARE(caja.value(QStringLiteral("fecha_apertura")).toString(), QStringLiteral("2025-12-31T23:59:00"));
        // The tax tables of the business's year.
        const QJsonObject ret = http_->get(QStringLiteral("/api/config/retenciones"), t).json;
        QCOMPARE(ret.value(QStringLiteral("anio")).toInt(), 2025);
        QCOMPARE(ret.value(QStringLiteral("uvt")).toInteger(), 49799);
        // December is still the business's current month: no close is due, none may be made.
        const QString base = QStringLiteral("/api/caja/%1").arg(a_.idNegocio);
        QVERIFY(http_->get(base + QStringLiteral("/mes-pendiente"), t).json.value(QStringLiteral("pendiente")).isNull());
        QCOMPARE(http_->get(base + QStringLiteral("/cierre-mensual/preview?anio=2025&mes=12"), t)
                     .json.value(QStringLiteral("meta")).toObject().value(QStringLiteral("mes_terminado")).toBool(), false);

        // 00:01 in Bogotá: the forgotten shift closes at the midnight that passed, December is due.
        reloj().avanzar(120);
        const QString t2 = entrar(a_);
        QVERIFY(http_->get(base + QStringLiteral("/actual"), t2).json.value(QStringLiteral("caja")).isNull());
        const auto cerrada = srv_->db().fila(QStringLiteral("SELECT estado, cierre_automatico, fecha_cierre FROM caja_sesiones WHERE id_caja_sesion = :s"),
                                             {{":s", caja.value(QStringLiteral("id_caja_sesion")).toInteger()}});
        QCOMPARE(cerrada->value(QStringLiteral("estado")).toString(), QStringLiteral("cerrada"));
        QCOMPARE(cerrada->value(QStringLiteral("fecha_cierre")).toString(), QStringLiteral("2025-12-31T23:59:59"));
        const QJsonObject pendiente = http_->get(base + QStringLiteral("/mes-pendiente"), t2).json.value(QStringLiteral("pendiente")).toObject();
        QCOMPARE(pendiente.value(QStringLiteral("anio")).toInt(), 2025);
        QCOMPARE(pendiente.value(QStringLiteral("mes")).toInt(), 12);
        QCOMPARE(abrirCaja(t2).value(QStringLiteral("status")).toInt(), 409);
        QCOMPARE(http_->get(QStringLiteral("/api/config/retenciones"), t2).json.value(QStringLiteral("anio")).toInt(), 2026);
    }

    // A sale previewed for a customer who withholds, and a support document to a payee who does
    // not declare (both at the non-declarant's rate), on the business's day `fecha`, with one
    // line of `base` pesos without tax: the withholding of each, and the bases the settings offer
    // that day.
    void retencionPorFecha_data()
    {
        QTest::addColumn<QDate>("fecha");
        QTest::addColumn<QString>("concepto");
        QTest::addColumn<int>("base");
        QTest::addColumn<int>("baseUvt");      // the concept's minimum that day
        QTest::addColumn<int>("basePesos");
        QTest::addColumn<double>("retenido");
        const QDate mayo(2025, 5, 31), junio(2025, 6, 1);
        const QString compras = QStringLiteral("compras_generales"), servicios = QStringLiteral("servicios_generales");
        // 2025: UVT 49.799; 27 UVT = 1.345.000, 10 UVT = 498.000, 4 UVT = 199.000, 2 UVT = 100.000.
        QTest::newRow("compras 31 mayo, bajo 27 UVT") << mayo << compras << 600000 << 27 << 1345000 << 0.0;
        QTest::newRow("compras 31 mayo, en 27 UVT") << mayo << compras << 1345000 << 27 << 1345000 << 47075.0;
        QTest::newRow("compras 1 junio, sobre 10 UVT") << junio << compras << 600000 << 10 << 498000 << 21000.0;
        QTest::newRow("compras 1 junio, bajo 10 UVT") << junio << compras << 497000 << 10 << 498000 << 0.0;
        QTest::newRow("servicios 31 mayo, bajo 4 UVT") << mayo << servicios << 150000 << 4 << 199000 << 0.0;
        QTest::newRow("servicios 31 mayo, en 4 UVT") << mayo << servicios << 199000 << 4 << 199000 << 11940.0;
        QTest::newRow("servicios 1 junio, sobre 2 UVT") << junio << servicios << 150000 << 2 << 100000 << 9000.0;
        // 2024: UVT 47.065, 27 UVT = 1.271.000.
        QTest::newRow("compras 2024, con su UVT") << QDate(2024, 12, 31) << compras << 1300000 << 27 << 1271000 << 45500.0;
    }
    void retencionPorFecha()
    {
        QFETCH(QDate, fecha);
        QFETCH(QString, concepto);
        QFETCH(int, base);
        QFETCH(int, baseUvt);
        QFETCH(int, basePesos);
        QFETCH(double, retenido);
        // Noon in Bogotá on that day.
        reloj().fijar(QDateTime(fecha, QTime(17, 0), Qt::UTC));
        const QString t = entrar(a_);
        if (!cliente_) {
            NegocioPrueba n = a_;
            n.access = t;
            cliente_ = sembrarCliente(*http_, n, QStringLiteral("800555111"));
            producto_ = sembrarProducto(*http_, n, cuerpoProducto(QStringLiteral("Sin IVA"), 1000, {{QStringLiteral("iva_rate"), 0}}));
            const RespuestaHttp p = http_->post(QStringLiteral("/api/proveedores/"),
                                                {{QStringLiteral("id_negocio"), a_.idNegocio}, {QStringLiteral("nit"), QStringLiteral("1036555111")},
                                                 {QStringLiteral("nombre_empresa"), QStringLiteral("Payee por fecha")},
                                                 {QStringLiteral("tipo_persona"), QStringLiteral("natural")}, {QStringLiteral("obligado_facturar"), false},
                                                 {QStringLiteral("departamento_empresa"), QStringLiteral("Antioquia")},
                                                 {QStringLiteral("ciudad_empresa"), QStringLiteral("Medellín")},
                                                 {QStringLiteral("direccion_empresa"), QStringLiteral("Carrera 43 # 10-20")}},
                                                t, claveNueva());
            proveedor_ = p.json.value(QStringLiteral("id_proveedor")).toInteger();
            QVERIFY(cliente_ > 0 && producto_ > 0 && proveedor_ > 0);
        }

        const QJsonObject config = http_->get(QStringLiteral("/api/config/retenciones"), t).json;
        QCOMPARE(config.value(QStringLiteral("anio")).toInt(), fecha.year());
        QJsonObject ofrecido;
        for (const QJsonValue &v : config.value(QStringLiteral("conceptos")).toArray())
            if (v.toObject().value(QStringLiteral("codigo")).toString() == concepto)
                ofrecido = v.toObject();
        QCOMPARE(ofrecido.value(QStringLiteral("base_uvt")).toInt(), baseUvt);
        QCOMPARE(ofrecido.value(QStringLiteral("base_pesos")).toInt(), basePesos);

        const RespuestaHttp venta = http_->post(QStringLiteral("/api/ventas/previsualizar"),
                                                {{QStringLiteral("id_negocio"), a_.idNegocio}, {QStringLiteral("id_cliente"), cliente_},
                                                 {QStringLiteral("concepto_retencion"), concepto},
                                                 {QStringLiteral("productos"), QJsonArray{lineaProducto(producto_, 1, base)}}},
                                                t);
        QCOMPARE(venta.status, 200);
        QCOMPARE(venta.json.value(QStringLiteral("subtotal")).toDouble(), double(base));
        QCOMPARE(venta.json.value(QStringLiteral("valor_retencion")).toDouble(), retenido);

        const RespuestaHttp soporte = http_->post(
            QStringLiteral("/api/documentos-soporte/registro"),
            {{QStringLiteral("id_negocio"), a_.idNegocio}, {QStringLiteral("id_proveedor"), proveedor_},
             {QStringLiteral("lineas"), QJsonArray{QJsonObject{{QStringLiteral("descripcion"), QStringLiteral("Servicio")},
                                                               {QStringLiteral("cantidad"), 1}, {QStringLiteral("valor_unitario"), base}}}},
             {QStringLiteral("metodo_pago"), QStringLiteral("transferencia")}, {QStringLiteral("tipo_gasto"), QStringLiteral("servicios")},
             {QStringLiteral("retencion_concepto"), concepto}, {QStringLiteral("proveedor_declarante"), false}},
            t, claveNueva());
        QCOMPARE(soporte.status, 201);
        const QJsonObject doc = soporte.json.value(QStringLiteral("documento")).toObject();
        QVERIFY(doc.value(QStringLiteral("fecha")).toString().startsWith(fecha.toString(Qt::ISODate)));
        QCOMPARE(doc.value(QStringLiteral("retencion")).toDouble(), retenido);
    }

    // The zone is a setting of each business; an unknown zone is refused.
    void zonaDeOtroNegocio()
    {
        reloj().fijar(QDateTime(QDate(2026, 1, 1), QTime(4, 59), Qt::UTC));
        const NegocioPrueba b = registrarNegocio(*http_, QStringLiteral("relojb"));
        const QString t = entrar(b);
        const QString config = QStringLiteral("/api/negocio/%1/config").arg(b.idNegocio);
        QCOMPARE(http_->get(config, t).json.value(QStringLiteral("zona_horaria")).toString(), QStringLiteral("America/Bogota"));
        QCOMPARE(http_->put(config, {{QStringLiteral("zona_horaria"), QStringLiteral("Marte/Olimpo")}}, t).status, 400);
        QCOMPARE(http_->put(config, {{QStringLiteral("zona_horaria"), QStringLiteral("Europe/Madrid")}}, t).status, 200);
        QCOMPARE(abrirCaja(t).value(QStringLiteral("fecha_apertura")).toString(), QStringLiteral("2026-01-01T05:59:00"));
    }
};

int main(int argc, char **argv)
{
    // A host whose own clock runs in UTC: nothing may follow it.
    qputenv("TZ", "UTC");
    tzset();
    QCoreApplication app(argc, argv);
    return ejecutarEnCadaMotor<PruebaReloj>(argc, argv);
}

#include "tst_reloj.moc"
