// The restaurant's rules without a server: line states, table labels, the restaurant writes'
// result, the account's totals, the modifier choice, the kitchen ticket and the board's texts.
#include "models/cocina_estados.h"
#include "models/totales_cuenta_mesa.h"
#include "screens/cocina_screen.h"
#include "screens/cuenta_mesa_screen.h"
#include "screens/salon_screen.h"
#include "services/salon_service.h"
#include "utils/export/comanda_pdf.h"
#include "utils/fechas.h"
#include "servidor_prueba.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace ce = cocina_estados;

namespace {
// Parses a JSON literal and returns its top-level object; an array or text that fails to parse
// gives an empty QJsonObject, because QJsonDocument::object() returns an empty object in both
// cases.
QJsonObject json(const char *texto)
{
    return QJsonDocument::fromJson(texto).object();
}

// A missing state is written "-" in the tables below.
ce::Estado estado(const QString &t)
{
    // Only "-" maps to a default-built Estado, so a table row can stand for a line with no state.
    // Any other text is passed to the Estado constructor as it is, including unknown states such
    // as "devuelta".
    return t == QStringLiteral("-") ? ce::Estado() : ce::Estado(t);
}
}

// QtTest runs each private slot in turn. A slot that has a matching _data slot runs once per row
// of that table, reading each row's columns with QFETCH.
class TstRestauranteReglas : public QObject {
    Q_OBJECT

private slots:
    // Rows for transicionLineaValida. Among the pairs tested, a served line may only be voided. A
    // "lista" line may go back to preparation. Voided, unknown and missing states accept nothing.
    void transiciones_data()
    {
        QTest::addColumn<QString>("desde");
        QTest::addColumn<QString>("hacia");
        QTest::addColumn<bool>("valida");
        QTest::newRow("pedida a cocina") << "pedida" << "en_preparacion" << true;
        QTest::newRow("pedida anulada") << "pedida" << "anulada" << true;
        QTest::newRow("pedida no se sirve") << "pedida" << "servida" << false;
        QTest::newRow("lista vuelve a preparación") << "lista" << "en_preparacion" << true;
        QTest::newRow("servida no vuelve a cocina") << "servida" << "en_preparacion" << false;
        QTest::newRow("servida anulada") << "servida" << "anulada" << true;
        QTest::newRow("anulada a nada") << "anulada" << "pedida" << false;
        QTest::newRow("estado desconocido") << "devuelta" << "anulada" << false;
        QTest::newRow("sin estado") << "-" << "en_preparacion" << false;
    }
    void transiciones()
    {
        QFETCH(QString, desde);
        QFETCH(QString, hacia);
        QFETCH(bool, valida);
        // Only "desde" goes through estado(), so "-" becomes the empty state there. "hacia"
        // reaches the rule as plain text.
        QCOMPARE(ce::transicionLineaValida(estado(desde), hacia), valida);
    }

    // Each row gives four answers for one state. For example, en_preparacion and lista can be
    // served and count as already sent to the kitchen, but can no longer be edited. A line with no
    // state is editable but not yet sendable.
    void preguntasDeLinea_data()
    {
        QTest::addColumn<QString>("estado");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("enviable");
        QTest::addColumn<bool>("servible");
        QTest::addColumn<bool>("fueACocina");
        QTest::newRow("sin estado") << "-" << true << false << false << false;
        QTest::newRow("pedida") << "pedida" << true << true << false << false;
        QTest::newRow("en preparación") << "en_preparacion" << false << false << true << true;
        QTest::newRow("lista") << "lista" << false << false << true << true;
        QTest::newRow("servida") << "servida" << false << false << false << true;
        QTest::newRow("anulada") << "anulada" << false << false << false << false;
    }
    void preguntasDeLinea()
    {
        QFETCH(QString, estado);
        QFETCH(bool, editable);
        QFETCH(bool, enviable);
        QFETCH(bool, servible);
        QFETCH(bool, fueACocina);
        // Written with :: because the QString named estado, fetched above, hides the helper
        // function of the same name.
        const ce::Estado e = ::estado(estado);
        QCOMPARE(ce::esEditable(e), editable);
        QCOMPARE(ce::puedeEnviarse(e), enviable);
        QCOMPARE(ce::puedeServirse(e), servible);
        QCOMPARE(ce::yaFueACocina(e), fueACocina);
    }

    // Expected table labels. "Mesa " goes in front of a number, of trimmed numeric text, and of
    // "B-12", "ÑU 2" and "Ba". "Terraza 3", "Año" and text already starting with "Mesa" are kept
    // as they are. A missing or blank value gives just "Mesa".
    void etiquetas_data()
    {
        QTest::addColumn<QJsonValue>("valor");
        QTest::addColumn<QString>("mesa");
        QTest::newRow("número") << QJsonValue(12) << "Mesa 12";
        QTest::newRow("texto con blancos") << QJsonValue(QStringLiteral("  5 ")) << "Mesa 5";
        QTest::newRow("letra y número") << QJsonValue(QStringLiteral("B-12")) << "Mesa B-12";
        QTest::newRow("palabra") << QJsonValue(QStringLiteral("Terraza 3")) << "Terraza 3";
        QTest::newRow("ya dice mesa") << QJsonValue(QStringLiteral("Mesa 4")) << "Mesa 4";
        QTest::newRow("eñe y tilde") << QJsonValue(QStringLiteral("Año")) << "Año";
        QTest::newRow("dos letras") << QJsonValue(QStringLiteral("ÑU 2")) << "Mesa ÑU 2";
        QTest::newRow("Ba") << QJsonValue(QStringLiteral("Ba")) << "Mesa Ba";
        QTest::newRow("falta") << QJsonValue() << "Mesa";
        QTest::newRow("blancos") << QJsonValue(QStringLiteral("   ")) << "Mesa";
    }
    void etiquetas()
    {
        QFETCH(QJsonValue, valor);
        QFETCH(QString, mesa);
        QCOMPARE(etiqueta_mesa::etiquetaMesa(valor), mesa);
    }

    void textos()
    {
        // textoComensales accepts a number or numeric text and uses the singular only for 1, so 0
        // reads "0 comensales". A missing value puts a dash in place of the count.
        QCOMPARE(etiqueta_mesa::textoComensales(QJsonValue(QStringLiteral("1"))), QStringLiteral("1 comensal"));
        QCOMPARE(etiqueta_mesa::textoComensales(QJsonValue(2)), QStringLiteral("2 comensales"));
        QCOMPARE(etiqueta_mesa::textoComensales(QJsonValue(0)), QStringLiteral("0 comensales"));
        QCOMPARE(etiqueta_mesa::textoComensales(QJsonValue()), QString::fromUtf8("— comensales"));
        // etiquetaEstadoLinea gives a dash for an empty state and a readable label for a known
        // one. An unknown state comes back as its raw text.
        QCOMPARE(ce::etiquetaEstadoLinea(QString()), QString::fromUtf8("—"));
        QCOMPARE(ce::etiquetaEstadoLinea(QStringLiteral("en_preparacion")), QString::fromUtf8("En preparación"));
        QCOMPARE(ce::etiquetaEstadoLinea(QStringLiteral("devuelta")), QStringLiteral("devuelta"));
    }

    // The one rule of every restaurant write.
    void resultadoDeEscritura_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("cuerpo");
        QTest::addColumn<bool>("exito");
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<bool>("conData");
        // Only the status the caller expects (201 here) counts as success. On success with an
        // empty object, the caller's default text "Zona creada" is used; a "mensaje" in the body
        // replaces it.
        QTest::newRow("esperado, objeto vacío") << 201 << QByteArray("{}") << true << "Zona creada" << true;
        QTest::newRow("esperado con texto") << 201 << QByteArray(R"({"mensaje":"Hecho"})") << true << "Hecho" << true;
        // A 200 is still a failure because it is not the expected status. On failure the text is
        // the body's "error", or empty when there is none.
        QTest::newRow("otro éxito cuenta como fallo") << 200 << QByteArray("{}") << false << "" << true;
        QTest::newRow("400 vacío") << 400 << QByteArray("{}") << false << "" << true;
        QTest::newRow("400 con error") << 400 << QByteArray(R"({"error":"Nombre repetido"})") << false << "Nombre repetido" << true;
        // An empty body or a JSON array is reported as a connection error. Its text begins "Error
        // de conexión: " and carries no "data". Every row whose body is an object keeps "data",
        // whatever the status.
        QTest::newRow("cuerpo vacío") << 201 << QByteArray() << false << "Error de conexión: " << false;
        QTest::newRow("no es objeto") << 201 << QByteArray("[1]") << false << "Error de conexión: " << false;
    }
    void resultadoDeEscritura()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, cuerpo);
        QFETCH(bool, exito);
        QFETCH(QString, mensaje);
        QFETCH(bool, conData);
        RespuestaApi r;
        r.status = status;
        r.cuerpo = cuerpo;
        r.contentType = "application/json";
        // The second and third arguments are the expected status and the default success text.
        // Every row is checked against these same two values.
        const ResultadoServicio res = SalonService::resultado(r, 201, QStringLiteral("Zona creada"));
        QCOMPARE(res.exito(), exito);
        // A connection-error text has variable detail after its prefix, so only the prefix is
        // compared. Any other text must match exactly.
        if (mensaje.startsWith(QStringLiteral("Error de conexión")))
            QVERIFY2(res.texto().startsWith(mensaje), qPrintable(res.texto()));
        else
            QCOMPARE(res.texto(), mensaje);
        QCOMPARE(res.contiene(QStringLiteral("data")), conData);
    }

    void consultaDeCuentas()
    {
        // Parameters come in a fixed order: page, then per_page, then estado. estado appears only
        // when a filter is given; an empty filter leaves it out.
        QCOMPARE(SalonService::consultaCuentas({}, 1, 20), QStringLiteral("page=1&per_page=20"));
        QCOMPARE(SalonService::consultaCuentas(QStringLiteral("abierta"), 2, 100), QStringLiteral("page=2&per_page=100&estado=abierta"));
    }

    void totalesDeLaCuenta_data()
    {
        QTest::addColumn<QByteArray>("cuenta");
        QTest::addColumn<qint64>("consumo");   // cents
        QTest::addColumn<qint64>("total");
        // Each line rounded once, as the server stores it: 10,01 × 0,5 is 5,01 twice, 10,02 in all
        // (a sum of doubles gave 10,01).
        QTest::newRow("cada línea redondeada")
            << QByteArray(R"({"lineas":[{"cantidad":0.5,"precio_unitario":10.01},{"cantidad":0.5,"precio_unitario":10.01}]})")
            << qint64(1002) << qint64(1002);
        // Quantity and price may arrive as JSON strings: 2.5 × 1000 = 2500, which is 250000 cents.
        // The line marked anulada (1 × 500) is left out of both consumption and total.
        QTest::newRow("anuladas fuera, texto aceptado")
            << QByteArray(R"({"lineas":[{"cantidad":"2.5","precio_unitario":"1000"},{"cantidad":1,"precio_unitario":500,"estado_linea":"anulada"}]})")
            << qint64(250000) << qint64(250000);
        // For domicilio, cargo_envio is added to the total only. 20000 of consumption is 2000000
        // cents; adding 5000 of delivery gives 2500000.
        QTest::newRow("domicilio con envío")
            << QByteArray(R"({"tipo_pedido":"domicilio","cargo_envio":5000,"lineas":[{"cantidad":1,"precio_unitario":20000}]})")
            << qint64(2000000) << qint64(2500000);
        // The same delivery charge does not count when tipo_pedido is llevar, so the total equals
        // the consumption.
        QTest::newRow("para llevar ignora el envío")
            << QByteArray(R"({"tipo_pedido":"llevar","cargo_envio":5000,"lineas":[{"cantidad":1,"precio_unitario":20000}]})")
            << qint64(2000000) << qint64(2000000);
        // The server's own figure is the one shown.
        QTest::newRow("el total del servidor manda")
            << QByteArray(R"({"total_parcial":30000,"lineas":[{"cantidad":1,"precio_unitario":20000}]})") << qint64(2000000) << qint64(3000000);
    }
    void totalesDeLaCuenta()
    {
        QFETCH(QByteArray, cuenta);
        QFETCH(qint64, consumo);
        QFETCH(qint64, total);
        // Both figures are compared as whole cents through centavos(), so the rounding of each
        // line is checked exactly rather than through doubles.
        const QJsonObject c = QJsonDocument::fromJson(cuenta).object();
        QCOMPARE(totales_cuenta_mesa::consumo(c).centavos(), consumo);
        QCOMPARE(totales_cuenta_mesa::totalParcial(c).centavos(), total);
    }

    // Rows for whether a modifier group still lacks choices. A group without obligatorio or
    // min_selecciones needs nothing. An obligatorio group with a minimum of 0 still needs one
    // choice. One chosen id falls short of a minimum of two.
    void gruposDeModificadores_data()
    {
        QTest::addColumn<QByteArray>("grupo");
        QTest::addColumn<QList<qint64>>("elegidas");
        QTest::addColumn<bool>("falta");
        QTest::newRow("opcional vacío") << QByteArray(R"({"id_modificador_grupo":1,"nombre":"Extras"})") << QList<qint64>{} << false;
        QTest::newRow("obligatorio sin mínimo pide uno") << QByteArray(R"({"id_modificador_grupo":1,"nombre":"T","obligatorio":true,"min_selecciones":0})")
                                                          << QList<qint64>{} << true;
        QTest::newRow("mínimo dos con uno") << QByteArray(R"({"id_modificador_grupo":1,"nombre":"T","min_selecciones":2})") << QList<qint64>{5} << true;
        QTest::newRow("mínimo dos con dos") << QByteArray(R"({"id_modificador_grupo":1,"nombre":"T","min_selecciones":2})") << QList<qint64>{5, 6}
                                            << false;
    }
    void gruposDeModificadores()
    {
        QFETCH(QByteArray, grupo);
        QFETCH(QList<qint64>, elegidas);
        QFETCH(bool, falta);
        const QJsonObject g = QJsonDocument::fromJson(grupo).object();
        // The chosen option ids are paired with group id 1, which matches each group's
        // id_modificador_grupo. A non-empty result from gruposFaltantes means that group still
        // lacks choices.
        QCOMPARE(!CuentaMesaController::gruposFaltantes({g}, {{1, elegidas}}).isEmpty(), falta);
    }

    void opcionesYResumen()
    {
        // A price delta follows the name after two spaces, in parentheses, with its sign and a dot
        // between thousands, so 3000 becomes "+$ 3.000". Without delta_precio only the name is
        // shown.
        QCOMPARE(CuentaMesaController::etiquetaOpcion(json(R"({"nombre":"Sin proteína","delta_precio":-500})")), QString::fromUtf8("Sin proteína  (-$ 500)"));
        QCOMPARE(CuentaMesaController::etiquetaOpcion(json(R"({"nombre":"Queso","delta_precio":3000})")), QStringLiteral("Queso  (+$ 3.000)"));
        QCOMPARE(CuentaMesaController::etiquetaOpcion(json(R"({"nombre":"Medio"})")), QStringLiteral("Medio"));
        const QJsonArray grupos = QJsonDocument::fromJson(R"([{"opciones":[{"id_modificador":1,"nombre":"Medio"},{"id_modificador":2,"nombre":"Bien"}]},
                                                              {"opciones":[{"id_modificador":3,"nombre":"Queso","activo":false}]}])")
                                      .array();
        // Names follow the order of the groups and their options, not the order of the chosen ids,
        // so {3, 2} gives "Bien, Queso". An option marked activo false is still named when it is
        // chosen.
        QCOMPARE(CuentaMesaController::resumenModificadores(grupos, {3, 2}), QStringLiteral("Bien, Queso"));
    }

    void cantidadDeComanda_data()
    {
        QTest::addColumn<QJsonValue>("valor");
        QTest::addColumn<QString>("texto");
        // Quantities print with at most two decimals and no trailing zeros. 0.333 gives "0.33" and
        // 2.999 rounds to "3". Numeric text is parsed; text that cannot be read gives "0".
        QTest::newRow("entero") << QJsonValue(2.0) << "2";
        QTest::newRow("medio") << QJsonValue(1.5) << "1.5";
        QTest::newRow("tercio") << QJsonValue(0.333) << "0.33";
        QTest::newRow("casi tres") << QJsonValue(2.999) << "3";
        QTest::newRow("texto") << QJsonValue(QStringLiteral("0.5")) << "0.5";
        QTest::newRow("ilegible") << QJsonValue(QStringLiteral("x")) << "0";
    }
    void cantidadDeComanda()
    {
        QFETCH(QJsonValue, valor);
        QFETCH(QString, texto);
        QCOMPARE(ComandaPdf::cantidad(valor), texto);
    }

    // One ticket per station with lines, each named after its own station; the order's title.
    void comandas()
    {
        // Three stations: "Fría" has no lines, "Parrilla" has a half portion with a blank
        // modifier, and the third station has a null name.
        const QJsonObject tanda = json(R"({"numero":3,"tipo_pedido":"mesa","nombre_mesa":"4","nombre_zona":"Terraza","comensales":0,
            "enviado_en":"2026-12-14T19:05:00","por_estacion":[{"nombre_estacion":"Fría","lineas":[]},
            {"nombre_estacion":"Parrilla","lineas":[{"cantidad":0.5,"nombre":"Churrasco","modificadores":["Medio"," "],"nota_libre":"sin sal"}]},
            {"nombre_estacion":null,"lineas":[{"cantidad":1,"nombre":"Limonada","modificadores":[]}]}]})");
        const QList<ComandaPdf::Ticket> t = ComandaPdf::construir(tanda);
        // The station with no lines produces no ticket, leaving two.
        QCOMPARE(t.size(), 2);
        // A ticket's job name is "Comanda", then the table name, then "T" with the order number,
        // then the station. The ticket for the null-named station ends after the number.
        QCOMPARE(t.at(0).nombreTrabajo, QStringLiteral("Comanda 4 T3 Parrilla"));
        QCOMPARE(t.at(1).nombreTrabajo, QStringLiteral("Comanda 4 T3"));
        QCOMPARE(t.at(0).documento.paginas().size(), 1);
        // For a mesa order the title is "MESA" plus the table name. For llevar the table name
        // itself is upper-cased.
        QCOMPARE(ComandaPdf::tituloPedido(tanda), QStringLiteral("MESA 4"));
        QCOMPARE(ComandaPdf::tituloPedido(json(R"({"tipo_pedido":"llevar","nombre_mesa":"Para llevar #9"})")), QStringLiteral("PARA LLEVAR #9"));
        // hora keeps only the hours and minutes of the ISO timestamp.
        QCOMPARE(ComandaPdf::hora(QJsonValue(QStringLiteral("2026-12-14T19:05:00"))), QStringLiteral("19:05"));
        // An order without por_estacion builds no tickets at all.
        QVERIFY(ComandaPdf::construir(json(R"({"numero":1})")).isEmpty());
        // The ticket as printed, to look at (pdftoppm -png).
        QFile f(carpetaSalidaPruebas() + QStringLiteral("/comanda_parrilla.pdf"));
        // The test fails if the output file cannot be opened. The first ticket's PDF bytes are
        // then written there for viewing.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(t.at(0).documento.pdf());
    }

    // A station's ticket that fails to print is said, and the other stations' tickets still go to
    // the print dialog. (Accepted here with no printer to reach, so each one fails.)
    void comandaQueFallaNoDetieneLasDemas()
    {
        // Two stations with one line each, so the test expects two print dialogs in this order.
        const QJsonObject tanda = json(R"({"numero":5,"tipo_pedido":"mesa","nombre_mesa":"2","enviado_en":"2026-12-14T19:05:00","por_estacion":[
            {"nombre_estacion":"Parrilla","lineas":[{"cantidad":1,"nombre":"Churrasco","modificadores":[]}]},
            {"nombre_estacion":"Bar","lineas":[{"cantidad":2,"nombre":"Limonada","modificadores":[]}]}]})");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QStringList trabajos;
        // Every 20 ms the timer looks for a visible QPrintDialog among the top-level widgets. It
        // records the printer's document name, points the output at a path inside a subfolder that
        // is never created, and accepts the dialog.
        QTimer vigia;
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *d = qobject_cast<QPrintDialog *>(w);
                if (!d || !d->isVisible())
                    continue;
                trabajos << d->printer()->docName();
                d->printer()->setOutputFileName(dir.filePath(QStringLiteral("no/existe/comanda.pdf")));
                d->accept();
            }
        });
        vigia.start(20);
        // QCoro::waitFor keeps the event loop running until imprimir finishes, so the timer can
        // answer each dialog in the meantime. The result is the list of failure texts.
        const QStringList fallas = QCoro::waitFor(ComandaPdf::imprimir(tanda));
        vigia.stop();
        // Dialogs come one station after another in por_estacion order, named like the tickets
        // that construir builds.
        QCOMPARE(trabajos, (QStringList{QStringLiteral("Comanda 2 T5 Parrilla"), QStringLiteral("Comanda 2 T5 Bar")}));
        QCOMPARE(fallas.size(), 2);
        // Each failure text starts with its station's name and ": ".
        QVERIFY2(fallas.at(0).startsWith(QStringLiteral("Parrilla: ")), qPrintable(fallas.at(0)));
        QVERIFY2(fallas.at(1).startsWith(QStringLiteral("Bar: ")), qPrintable(fallas.at(1)));
    }

    void tableroDeCocina_data()
    {
        QTest::addColumn<int>("segundos");
        QTest::addColumn<QString>("texto");
        // Less than a minute ago, or any future time, reads "recién". Under an hour only minutes
        // show; from an hour on, hours and minutes show, so 125 minutes reads "hace 2h 5m".
        QTest::newRow("recién") << 30 << "recién";
        QTest::newRow("en el futuro") << -120 << "recién";
        QTest::newRow("59 minutos") << 59 * 60 << "hace 59m";
        QTest::newRow("una hora") << 60 * 60 << "hace 1h 0m";
        QTest::newRow("dos horas y cinco") << 125 * 60 << "hace 2h 5m";
    }
    void tableroDeCocina()
    {
        QFETCH(int, segundos);
        QFETCH(QString, texto);
        const QDateTime ahora(QDate(2026, 12, 14), QTime(20, 0));
        // The time is written as ISO text and read back through fechas::leer, which tests the
        // parsing too. Passing ahora explicitly keeps the result independent of the clock.
        QCOMPARE(fechas::textoHace(*fechas::leer(QJsonValue(ahora.addSecs(-segundos).toString(Qt::ISODate))), ahora), texto);
    }

    // A split table shows its earliest account; the floor counts tables whatever the filter.
    void planoDelSalon()
    {
        const QJsonArray cuentas = QJsonDocument::fromJson(R"([{"abierta_en":"2026-12-14T19:05:00"},{"abierta_en":"2026-12-14T18:40:00"}])").array();
        // primeraApertura picks the earliest abierta_en, not the first account in the array. An
        // empty list gives a null value.
        QCOMPARE(SalonScreen::primeraApertura(cuentas).toString(), QStringLiteral("2026-12-14T18:40:00"));
        QVERIFY(SalonScreen::primeraApertura({}).isNull());
        // Four tables across two zones. A table counts as occupied when cuentas_abiertas is
        // non-empty, so the table with two accounts counts once. A table with no such key is free,
        // so libres() gives 2.
        const QJsonArray zonas = QJsonDocument::fromJson(R"([{"mesas":[{"cuentas_abiertas":[{}]},{"cuentas_abiertas":[]},{}]},{"mesas":[{"cuentas_abiertas":[{},{}]}]}])").array();
        const SalonScreen::Conteo c = SalonScreen::contar(zonas);
        QCOMPARE(c.mesas, 4);
        QCOMPARE(c.ocupadas, 2);
        QCOMPARE(c.libres(), 2);
    }

    void etiquetasDelTablero()
    {
        // Text that cannot be read as a date yields a dash.
        QCOMPARE(fechas::textoHace(QJsonValue(QStringLiteral("ayer"))), QString::fromUtf8("—"));
        // etiquetaPlato joins the table label and the zone with a middle dot. A name already
        // holding a word, such as "Domicilio #12", is kept as it is; a missing name gives "Mesa
        // —".
        QCOMPARE(CocinaScreen::etiquetaPlato(json(R"({"nombre_mesa":"4","nombre_zona":"Terraza"})")), QString::fromUtf8("Mesa 4 · Terraza"));
        QCOMPARE(CocinaScreen::etiquetaPlato(json(R"({"nombre_mesa":"Domicilio #12"})")), QStringLiteral("Domicilio #12"));
        QCOMPARE(CocinaScreen::etiquetaPlato(json("{}")), QString::fromUtf8("Mesa —"));
    }
};

// Builds the application object that the print-dialog test needs and runs every slot of the class.
QTEST_MAIN(TstRestauranteReglas)
#include "tst_restaurante_reglas.moc"
