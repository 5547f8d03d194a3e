// The withholding certificate driven offscreen against the stand-in server running in this
// process, from withholdings written on documents as the documents write them: the button of a
// document, the certificate of a supplier over a period, and the toasts when there is none. The
// button's condition and the supplier path as tables.
#include "apoyo_suite.h"

#include "core/base_datos.h"
#include "modulos/certificados_retencion.h"
#include "services/reporte_service.h"
#include "widgets/dialogos/certificado_retencion_modal.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
// Looks up the child widget named by fila, then the QLabel named "valor" inside it, and returns
// that label's text; a null root, a missing row or a missing label gives "<sin fila …>", so a
// failed QCOMPARE names the row instead of dereferencing null.
QString valorDe(QWidget *raiz, const QString &fila)
{
    QWidget *f = raiz ? raiz->findChild<QWidget *>(fila) : nullptr;
    auto *l = f ? f->findChild<QLabel *>(QStringLiteral("valor")) : nullptr;
    return l ? l->text() : QStringLiteral("<sin fila %1>").arg(fila);
}

// Collects the text of every QLabel under raiz with the given object name, in findChildren order;
// a null name, as passed with {} below, matches every label. Unlike valorDe, raiz must not be null
// here.
QStringList textos(QWidget *raiz, const QString &nombre)
{
    QStringList t;
    for (QLabel *l : raiz->findChildren<QLabel *>(nombre))
        t << l->text();
    return t;
}
}

// Drives the withholding certificate widgets against the suite's server; n_ is the one business
// registered in initTestCase and shared by every test below.
class TstCertificadoRetencion : public SuitePantallas {
    Q_OBJECT

    NegocioPrueba n_;

    // Records one withholding for the test business through certificados_retencion::registrar.
    // base and valor are in centavos and milesimas is the rate in thousandths of a percent: base
    // 100000000 with 966 is $ 1.000.000 at 0,966%, and 966000 is $ 9.660.
    void retencion(const QString &doc, qint64 id, const QString &fecha, const QString &tercero, qint64 idTercero, const QString &tipo,
                   const QString &concepto, qint64 base, qint64 milesimas, qint64 valor)
    {
        // A fresh context is opened for each call and dropped when it returns.
        ContextoPrueba ctx(*srv_, n_.idNegocio, n_.idUsuario);
        certificados_retencion::registrar(*ctx, {.tipoDocumento = doc,
                                                       .idDocumento = id,
                                                       .fecha = fecha,
                                                       .tercero = tercero,
                                                       .idTercero = idTercero,
                                                       .nombreTercero = QStringLiteral("Constructora Andina S.A.S."),
                                                       .identificacion = QStringLiteral("901555222"),
                                                       .tipo = tipo,
                                                       .concepto = concepto,
                                                       .base = Dinero::centavos(base),
                                                       .tarifaMilesimas = milesimas,
                                                       .valor = Dinero::centavos(valor)});
    }

private slots:
    void initTestCase()
    {
        // fallo_ carries the reason when the suite cannot start.
        QVERIFY2(iniciar(QStringLiteral("certificado")), qPrintable(fallo_));
        // Registration must come first: the session and every withholding below need n_.idNegocio.
        n_ = registrarNegocio(*http_, QStringLiteral("certcli"));
        QVERIFY(n_.idNegocio > 0);
        // Stores n_'s session, which the widgets' requests depend on.
        guardarSesion(n_);
        // Two withholdings on sale 120 and one on purchase 8 for supplier 31 in January.
        // certificadoDeVenta and certificadoDeProveedor expect exactly these; sale 121 and
        // February get none, which sinCertificado relies on.
        retencion(QStringLiteral("venta"), 120, QStringLiteral("2026-02-10"), QStringLiteral("cliente"), 7, QStringLiteral("ica"), QString(),
                  100000000, 966, 966000);
        retencion(QStringLiteral("venta"), 120, QStringLiteral("2026-02-10"), QStringLiteral("cliente"), 7, QStringLiteral("fuente"),
                  QStringLiteral("Compras generales"), 100000000, 2500, 2500000);
        retencion(QStringLiteral("compra"), 8, QStringLiteral("2026-01-15"), QStringLiteral("proveedor"), 31, QStringLiteral("fuente"),
                  QStringLiteral("Servicios generales"), 50000000, 4000, 2000000);
    }

    void cleanupTestCase() { terminar(); }

    // Cases for tieneRetencionesPracticadas: a numeric amount above zero in any of the three
    // withholding fields counts, and the state "anulada" cancels it.
    void tieneRetenciones_data()
    {
        QTest::addColumn<QJsonObject>("documento");
        QTest::addColumn<bool>("tiene");
        QTest::newRow("solo ReteICA") << QJsonObject{{QStringLiteral("valor_retencion"), 0}, {QStringLiteral("valor_reteiva"), 0},
                                                     {QStringLiteral("valor_reteica"), 1500}}
                                      << true;
        QTest::newRow("todo en cero") << QJsonObject{{QStringLiteral("valor_retencion"), 0}, {QStringLiteral("valor_reteiva"), 0},
                                                     {QStringLiteral("valor_reteica"), 0}}
                                      << false;
        QTest::newRow("sin valores") << QJsonObject{} << false;
        // A fractional amount still counts as a withholding.
        QTest::newRow("retención en la fuente") << QJsonObject{{QStringLiteral("valor_retencion"), 2500.5}} << true;
        QTest::newRow("negativo") << QJsonObject{{QStringLiteral("valor_reteiva"), -3}} << false;
        // Only JSON numbers count; a numeric string is ignored.
        QTest::newRow("como texto no cuenta") << QJsonObject{{QStringLiteral("valor_reteiva"), QStringLiteral("300")}} << false;
        // A void takes the withholdings back; a document credited in part keeps the rest.
        QTest::newRow("anulado") << QJsonObject{{QStringLiteral("valor_retencion"), 2500}, {QStringLiteral("estado"), QStringLiteral("anulada")}}
                                 << false;
        QTest::newRow("devuelto en parte") << QJsonObject{{QStringLiteral("valor_retencion"), 2500},
                                                          {QStringLiteral("estado"), QStringLiteral("devuelta_parcial")}}
                                           << true;
        QTest::newRow("facturada") << QJsonObject{{QStringLiteral("valor_reteica"), 900}, {QStringLiteral("estado"), QStringLiteral("facturada")}}
                                   << true;
    }

    void tieneRetenciones()
    {
        QFETCH(QJsonObject, documento);
        QFETCH(bool, tiene);
        QCOMPARE(tieneRetencionesPracticadas(documento), tiene);
    }

    // Each date is appended only when given, as an ISO date, with desde before hasta.
    void rutaProveedor()
    {
        QCOMPARE(ReporteService::Rutas::certificadoProveedor(4, 31, std::nullopt, std::nullopt),
                 QStringLiteral("/api/reportes/retenciones-practicadas/certificado?id_negocio=4&id_proveedor=31"));
        QCOMPARE(ReporteService::Rutas::certificadoProveedor(4, 31, QDate(2026, 1, 1), QDate(2026, 3, 31)),
                 QStringLiteral("/api/reportes/retenciones-practicadas/certificado?id_negocio=4&id_proveedor=31&desde=2026-01-01&hasta=2026-03-31"));
        QCOMPARE(ReporteService::Rutas::certificadoProveedor(4, 31, std::nullopt, QDate(2026, 3, 31)),
                 QStringLiteral("/api/reportes/retenciones-practicadas/certificado?id_negocio=4&id_proveedor=31&hasta=2026-03-31"));
    }

    // The document's button opens its certificate: both parties, one row per withholding with base
    // and rate, totals per kind in order, and the total.
    void certificadoDeVenta()
    {
        // The same checks run under the light and the dark theme, with one screenshot for each.
        for (const bool oscuro : {false, true}) {
            aplicarTema(*qApp, oscuro, false);
            QWidget ventana;
            ventana.resize(1200, 800);
            auto *l = new QVBoxLayout(&ventana);
            // Bound to sale 120, the document that carries the ICA and source withholdings.
            auto *boton = new BotonCertificadoRetencion(QStringLiteral("venta"), 120);
            l->addWidget(boton, 0, Qt::AlignTop | Qt::AlignLeft);
            ventana.show();
            QVERIFY(QTest::qWaitForWindowExposed(&ventana));
            QCOMPARE(boton->text(), QStringLiteral("Ver certificado de retención"));
            QTest::mouseClick(boton, Qt::LeftButton);
            // The dialog appears only after the certificate loads, so this polls for it.
            QTRY_VERIFY(AppModal::superior(&ventana));
            AppModal *m = AppModal::superior(&ventana);
            QCOMPARE(m->titulo(), QStringLiteral("Certificado de retención"));
            QWidget *c = m->cuerpo();
            // The withholder's NIT is read back from the database, where registration stored it.
            const QString nit = srv_->db().valor(QStringLiteral("SELECT nit FROM negocios WHERE id_negocio = %1").arg(n_.idNegocio)).toString();
            QCOMPARE(valorDe(c, QStringLiteral("retenedorNit")), nit);
            QCOMPARE(valorDe(c, QStringLiteral("retenidoNombre")), QStringLiteral("Constructora Andina S.A.S."));
            QCOMPARE(valorDe(c, QStringLiteral("retenidoIdentificacion")), QStringLiteral("901555222"));
            QVERIFY(textos(c, {}).contains(QStringLiteral("RETENIDO (el cliente)")));
            // Source withholding is listed before ReteICA although ReteICA was recorded first; an
            // empty concept shows as "-".
            QCOMPARE(textos(c, QStringLiteral("tituloDesglose")),
                     (QStringList{QStringLiteral("Retención en la fuente · Compras generales"), QStringLiteral("ReteICA · -")}));
            // Base 100000000 centavos shows as $ 1.000.000; rates of 2500 and 966 thousandths show
            // as 2,5% and 0,966%.
            QCOMPARE(textos(c, QStringLiteral("detalleDesglose")),
                     (QStringList{QStringLiteral("Base $ 1.000.000 · tarifa 2,5%"), QStringLiteral("Base $ 1.000.000 · tarifa 0,966%")}));
            QCOMPARE(textos(c, QStringLiteral("valorDesglose")), (QStringList{QStringLiteral("$ 25.000"), QStringLiteral("$ 9.660")}));
            QCOMPARE(valorDe(c, QStringLiteral("total_fuente")), QStringLiteral("$ 25.000"));
            QCOMPARE(valorDe(c, QStringLiteral("total_ica")), QStringLiteral("$ 9.660"));
            // The total is $ 25.000 + $ 9.660 = $ 34.660.
            QCOMPARE(valorDe(c, QStringLiteral("totalRetenido")), QStringLiteral("$ 34.660"));
            captura(&ventana, QStringLiteral("certificado_venta_%1.png").arg(oscuro ? QStringLiteral("oscuro") : QStringLiteral("claro")));
            // Closing here keeps the next theme's pass from finding this dialog as the topmost
            // one.
            m->cerrarCon({});
        }
        // Restores the light theme for the tests that follow.
        aplicarTema(*qApp, false, false);
    }

    // No certificate: the toast of each kind, and no dialog.
    void sinCertificado()
    {
        QWidget ventana;
        ventana.resize(1000, 700);
        ventana.show();
        // Sale 121 has no withholdings: the awaited call leaves no dialog and raises an error
        // toast.
        esperar(CertificadoRetencionModal::show(&ventana, 121, QStringLiteral("venta")));
        QVERIFY(!AppModal::superior(&ventana));
        QVERIFY(hayToast(QStringLiteral("No se pudo cargar el certificado de retención"), OrvaneToast::Variante::error));
        // Supplier 31's only withholding is dated January 15, so February finds nothing and gives
        // the supplier toast.
        esperar(CertificadoRetencionModal::showProveedor(&ventana, QDate(2026, 2, 1), QDate(2026, 2, 28), n_.idNegocio, 31));
        QVERIFY(!AppModal::superior(&ventana));
        QVERIFY(hayToast(QStringLiteral("No hay retenciones practicadas a este proveedor en el período"), OrvaneToast::Variante::error));
    }

    void certificadoDeProveedor()
    {
        QWidget ventana;
        ventana.resize(1920, 1080);
        ventana.show();
        // Not awaited; the next line polls for the dialog instead.
        CertificadoRetencionModal::showProveedor(&ventana, QDate(2026, 1, 1), QDate(2026, 1, 31), n_.idNegocio, 31);
        QTRY_VERIFY(AppModal::superior(&ventana));
        QWidget *c = AppModal::superior(&ventana)->cuerpo();
        QVERIFY(textos(c, {}).contains(QStringLiteral("RETENIDO (el proveedor)")));
        QCOMPARE(textos(c, QStringLiteral("tituloDesglose")), QStringList{QStringLiteral("Retención en la fuente · Servicios generales")});
        // Base 50000000 centavos at 4000 thousandths (4%) gives 2000000 centavos, shown as $
        // 20.000.
        QCOMPARE(valorDe(c, QStringLiteral("totalRetenido")), QStringLiteral("$ 20.000"));
        captura(&ventana, QStringLiteral("certificado_proveedor.png"));
        AppModal::superior(&ventana)->cerrarCon({});
    }

    // Missing parts show "-" and 0; a NIT without verification digit stands alone; an unknown kind keeps its name.
    void certificadoIncompleto()
    {
        // A certificate with only a numeric withholder NIT, one breakdown row of a kind outside
        // the known ones, and a zero total for it.
        const QJsonObject cert{{QStringLiteral("retenedor"), QJsonObject{{QStringLiteral("nit"), 900123456}}},
                               {QStringLiteral("desglose"), QJsonArray{QJsonObject{{QStringLiteral("tipo"), QStringLiteral("timbre")}}}},
                               {QStringLiteral("totales_por_tipo"), QJsonObject{{QStringLiteral("timbre"), 0}}}};
        // construir builds the body without a server or dialog; the unique_ptr owns it because no
        // window does.
        std::unique_ptr<QWidget> c(CertificadoRetencionModal::construir(cert, QStringLiteral("RETENIDO (el cliente)")));
        QCOMPARE(valorDe(c.get(), QStringLiteral("retenedorNombre")), QStringLiteral("-"));
        // A numeric NIT with no verification digit is shown on its own.
        QCOMPARE(valorDe(c.get(), QStringLiteral("retenedorNit")), QStringLiteral("900123456"));
        QCOMPARE(valorDe(c.get(), QStringLiteral("retenidoIdentificacion")), QStringLiteral("-"));
        QCOMPARE(textos(c.get(), QStringLiteral("tituloDesglose")), QStringList{QStringLiteral("timbre · -")});
        // A breakdown row without base or rate shows both as zero.
        QCOMPARE(textos(c.get(), QStringLiteral("detalleDesglose")), QStringList{QStringLiteral("Base $ 0 · tarifa 0%")});
        QCOMPARE(valorDe(c.get(), QStringLiteral("total_timbre")), QStringLiteral("$ 0"));
        QCOMPARE(valorDe(c.get(), QStringLiteral("totalRetenido")), QStringLiteral("$ 0"));
    }
};

QTEST_MAIN(TstCertificadoRetencion)
#include "tst_certificado_retencion.moc"
