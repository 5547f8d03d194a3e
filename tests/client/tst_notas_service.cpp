// The credit-note and debit-note services against a scripted server: what each answer becomes
// (statuses, texts, bodies that are not objects), the paths and queries as sent, the bodies the
// dialogs build, and the idempotency key of a creation.
#include "apoyo_pantallas.h"
#include "apoyo_servicios.h"

#include "services/notas_service.h"
#include "utils/constantes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

// Registers ClaseNota with Qt's metatype system so the data tables can use it as a column type and
// QFETCH can read it back.
Q_DECLARE_METATYPE(ClaseNota)

namespace {
// Builds a partial credit-note request for business 7 and sale 41 with one product line (id 12,
// quantity 1.5) and one service line (id 3, quantity 1). The reason has blanks at both ends so
// cuerpos can check that they are trimmed.
SolicitudNotaCredito solicitudCredito()
{
    return {.idNegocio = 7,
            .idVenta = QJsonValue(41),
            .tipo = QStringLiteral("parcial"),
            .motivoCodigo = QStringLiteral("1"),
            .motivoDescripcion = QStringLiteral("  Cliente devolvió una silla  "),
            .items = {{QStringLiteral("producto"), 12, 1.5}, {QStringLiteral("servicio"), 3, 1}},
            .reembolsoAbonos = QStringLiteral("efectivo")};
}

// Builds a debit-note request on the same sale, charged as "cxc", with an empty reason and one
// line whose concept is padded with blanks and whose value is 23800 pesos. The dereference relies
// on desdePesos giving a value for that amount.
SolicitudNotaDebito solicitudDebito()
{
    return {.idNegocio = 7,
            .idVenta = QJsonValue(41),
            .motivoCodigo = QStringLiteral("3"),
            .motivoDescripcion = QString(),
            .metodoCobro = QStringLiteral("cxc"),
            .items = {{QStringLiteral("  Transporte  "), 2, *Dinero::desdePesos(23800), QStringLiteral("IVA"), 0.19}}};
}
}

// Each slot runs against the scripted server kept by SuiteServicio. It is opened before every slot
// and closed after it, so scripted answers and recorded requests do not carry over from one row to
// the next.
class TstNotasService : public SuiteServicio {
    Q_OBJECT
private slots:
    // If setup fails, the whole suite stops and fallo_ gives the reason.
    void initTestCase() { QVERIFY2(iniciar(QStringLiteral("servicio_notas")), qPrintable(fallo_)); }
    void cleanupTestCase() { terminar(); }
    void init() { abrirServidor(); }
    void cleanup() { cerrarServidor(); }

    // The list's request: 50 a page, the search always sent and percent-encoded as typed; no sort.
    void consultaDeLaLista_data()
    {
        QTest::addColumn<ClaseNota>("clase");
        QTest::addColumn<QString>("busqueda");
        QTest::addColumn<int>("pagina");
        QTest::addColumn<QByteArray>("esperada");
        QTest::newRow("vacía") << ClaseNota::credito << "" << 1 << QByteArray("/api/notas-credito/7?page=1&per_page=50&search=");
        // In the encoded search each space becomes %20, the & becomes %26 and each accented letter
        // becomes its UTF-8 bytes. The leading and trailing blanks are still there, so the search
        // is sent untrimmed.
        QTest::newRow("blancos y &") << ClaseNota::debito << " Pérez & Cía " << 3
                                     << QByteArray("/api/notas-debito/7?page=3&per_page=50&search=%20P%C3%A9rez%20%26%20C%C3%ADa%20");
    }
    void consultaDeLaLista()
    {
        QFETCH(ClaseNota, clase);
        QFETCH(QString, busqueda);
        QFETCH(int, pagina);
        QFETCH(QByteArray, esperada);
        // Only the search and the page change from the service's default query, so per_page=50 in
        // the expected paths comes from that default.
        ConsultaLista c = NotasService::consulta();
        c.busqueda = busqueda;
        c.pagina = pagina;
        esperar(NotasService::listar(clase, 7, c));
        // The path and the query of the last request are compared as one byte string, so the order
        // of the parameters matters as well.
        QCOMPARE(ruta(), esperada);
    }

    // What a list answer becomes: the page as it came, or the failure page of the notes.
    void lecturaDeLaLista_data()
    {
        // Adds the status and body columns that give each row its scripted answer, the same
        // columns crear reads as status and cuerpo.
        columnasRespuesta();
        QTest::addColumn<bool>("error");
        QTest::addColumn<int>("filas");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("paginas");
        QTest::newRow("página") << 200 << QByteArray(R"({"items": [{"id_nota_credito": 1}, {"id_nota_credito": 2}], "total": 62, "total_pages": 2})")
                                << false << 2 << qint64(62) << 2;
        // With neither total nor total_pages the page reports total 0 and one page, not zero
        // pages.
        QTest::newRow("sin total_pages ni total") << 200 << QByteArray(R"({"items": []})") << false << 0 << qint64(0) << 1;
        // This row and the next two must all give the failure page: a 500 with an object body, a
        // 200 whose body is not JSON, and a 200 whose body is an array.
        QTest::newRow("500") << 500 << QByteArray(R"({"error": "fallo"})") << true << 0 << qint64(0) << 0;
        QTest::newRow("HTML") << 200 << QByteArray("<html>") << true << 0 << qint64(0) << 0;
        QTest::newRow("una lista") << 200 << QByteArray("[]") << true << 0 << qint64(0) << 0;
    }
    void lecturaDeLaLista()
    {
        QFETCH(bool, error);
        QFETCH(int, filas);
        QFETCH(qint64, total);
        QFETCH(int, paginas);
        responderFila();
        const PaginaLista p = esperar(NotaCreditoService::listar(7, NotaCreditoService::consulta()));
        QCOMPARE(p.error, error);
        QCOMPARE(int(p.items.size()), filas);
        QCOMPARE(p.total, total);
        QCOMPARE(p.totalPages, paginas);
        // A failed page converted back to JSON still reads as page 1 with 50 a page and zero
        // pages, and it has no error_red key.
        if (error) {
            const QJsonObject o = p.toJson();
            QCOMPARE(o.value("page"), QJsonValue(1));
            QCOMPARE(o.value("per_page"), QJsonValue(50));
            QCOMPARE(o.value("total_pages"), QJsonValue(0));
            QVERIFY(!o.contains("error_red"));
        }
    }

    // A creation: success only with 200/201 and the body's own `success`; the server's text, else
    // the note's failure text on a failure and none on a success; a body that is not an object is
    // a failed connection. The dialog's key travels with it.
    void crear_data()
    {
        QTest::addColumn<ClaseNota>("clase");
        columnasRespuesta();
        QTest::addColumn<bool>("exito");
        QTest::addColumn<QString>("mensaje");   // "<none>": no text
        // The first row is the only one with nota and facturacion_electronica, which crear checks
        // for 201 successes.
        QTest::newRow("201 con mensaje") << ClaseNota::credito << 201
                                         << QByteArray(R"({"success": true, "mensaje": "Nota crédito NC-000004 registrada", "nota": {"id_nota_credito": 4}, "facturacion_electronica": {"estado_dian": "pendiente"}})")
                                         << true << "Nota crédito NC-000004 registrada";
        QTest::newRow("200 sin texto") << ClaseNota::debito << 200 << QByteArray(R"({"success": true})") << true << "<none>";
        QTest::newRow("200 que dice que no") << ClaseNota::credito << 200 << QByteArray(R"({"success": false, "error": "La venta ya está anulada"})")
                                             << false << "La venta ya está anulada";
        // Here the body says success but the status is 422, so the creation fails. With no server
        // text, the note's generic failure text is used.
        QTest::newRow("422 aunque diga que sí") << ClaseNota::credito << 422 << QByteArray(R"({"success": true})") << false
                                                << "No se pudo registrar la nota crédito";
        QTest::newRow("409 débito sin texto") << ClaseNota::debito << 409 << QByteArray(R"({"requiere_caja": true})") << false
                                              << "No se pudo registrar la nota débito";
        // Both this row and the array row count as a failed connection, and the text includes the
        // HTTP status as it came.
        QTest::newRow("HTML") << ClaseNota::credito << 502 << QByteArray("<html>") << false
                              << "Error de conexión: la respuesta del servidor no es válida (HTTP 502)";
        QTest::newRow("una lista") << ClaseNota::debito << 201 << QByteArray("[]") << false
                                   << "Error de conexión: la respuesta del servidor no es válida (HTTP 201)";
    }
    void crear()
    {
        QFETCH(ClaseNota, clase);
        QFETCH(int, status);
        QFETCH(QByteArray, cuerpo);
        QFETCH(bool, exito);
        QFETCH(QString, mensaje);
        respuesta_ = con(status, cuerpo);
        // Both services get the same key, so the check that follows can see it reach the
        // Idempotency-Key header unchanged.
        const ResultadoServicio r = esperar(clase == ClaseNota::credito ? NotaCreditoService::crear(solicitudCredito(), QStringLiteral("clave-1"))
                                                                        : NotaDebitoService::crear(solicitudDebito(), QStringLiteral("clave-1")));
        QCOMPARE(r.exito(), exito);
        QCOMPARE(r.texto().isEmpty() ? QStringLiteral("<none>") : r.texto(), mensaje);
        // last() takes the most recently recorded request, which is the creation this row just
        // sent.
        const PeticionSimulada &p = srv_->peticiones().last();
        QCOMPARE(p.ruta, clase == ClaseNota::credito ? QByteArray("/api/notas-credito/crear") : QByteArray("/api/notas-debito/crear"));
        QCOMPARE(p.cabecera("Idempotency-Key"), QByteArray("clave-1"));
        // valor reads keys of the answer body, so a success passes the server's nota and its
        // electronic-invoicing state on to the caller.
        if (exito && status == 201) {
            QCOMPARE(r.valor("nota").toObject().value("id_nota_credito"), QJsonValue(4));
            QCOMPARE(r.valor("facturacion_electronica").toObject().value("estado_dian"), QJsonValue("pendiente"));
        }
    }

    // The bodies as the dialogs send them: each line keyed by its kind, texts trimmed, the refund
    // of earlier payments only when asked, money as JSON numbers in pesos.
    void cuerpos()
    {
        // The bodies are built straight from the requests, with no server involved.
        const QJsonObject c = solicitudCredito().toJson();
        QCOMPARE(c.value("id_venta"), QJsonValue(41));
        QCOMPARE(c.value("motivo_descripcion"), QJsonValue("Cliente devolvió una silla"));
        QCOMPARE(c.value("reembolso_abonos"), QJsonValue("efectivo"));
        // Each line is keyed by its kind: a product line carries id_producto and a service line
        // carries id_servicio. Quantities keep their value (1.5 stays 1.5), and no price is sent.
        QCOMPARE(c.value("items").toArray(),
                 (QJsonArray{QJsonObject{{"tipo_item", "producto"}, {"id_producto", 12}, {"cantidad", 1.5}},
                             QJsonObject{{"tipo_item", "servicio"}, {"id_servicio", 3}, {"cantidad", 1}}}));
        SolicitudNotaCredito sinAbonos = solicitudCredito();
        // After the optional refund method is reset, the key is left out of the body altogether
        // rather than sent as null.
        sinAbonos.reembolsoAbonos.reset();
        QVERIFY(!sinAbonos.toJson().contains("reembolso_abonos"));
        const QJsonObject d = solicitudDebito().toJson();
        // keys() comes back sorted, so this fixes the debit body to exactly these six keys. It
        // also shows that an empty reason is still sent under its key.
        QCOMPARE(d.keys(), (QStringList{"id_negocio", "id_venta", "items", "metodo_cobro", "motivo_codigo", "motivo_descripcion"}));
        // The 23800-peso value goes out as the JSON number 23800, and the concept is trimmed.
        QCOMPARE(d.value("items").toArray().first().toObject(),
                 (QJsonObject{{"concepto", "Transporte"}, {"cantidad", 2}, {"valor_total", 23800}, {"tributo", "IVA"}, {"iva_rate", 0.19}}));
    }

    // A retry: success only with 200 and `ok` true; the text of `resultado`, else `error`, else
    // "No se pudo emitir" on a failure; the note's own id in the path; no key.
    void reintentar_data()
    {
        QTest::addColumn<ClaseNota>("clase");
        columnasRespuesta();
        QTest::addColumn<bool>("exito");
        QTest::addColumn<QString>("mensaje");
        QTest::newRow("emitida") << ClaseNota::credito << 200 << QByteArray(R"({"ok": true, "resultado": {"mensaje": "Documento validado"}})")
                                 << true << "Documento validado";
        QTest::newRow("emitida sin texto") << ClaseNota::debito << 200 << QByteArray(R"({"ok": true})") << true << "<none>";
        // When both are present, resultado.mensaje is preferred over error.
        QTest::newRow("rechazada otra vez") << ClaseNota::credito << 200
                                            << QByteArray(R"({"ok": false, "resultado": {"mensaje": "Rechazado por la DIAN"}, "error": "otro"})")
                                            << false << "Rechazado por la DIAN";
        // An empty object has no ok, so the retry fails with the fallback text.
        QTest::newRow("sin ok") << ClaseNota::debito << 200 << QByteArray(R"({})") << false << "No se pudo emitir";
        // Any status other than 200 fails even when the body says ok is true.
        QTest::newRow("409 con error") << ClaseNota::credito << 409 << QByteArray(R"({"ok": true, "error": "La factura todavía no ha sido emitida"})")
                                       << false << "La factura todavía no ha sido emitida";
        QTest::newRow("HTML") << ClaseNota::debito << 500 << QByteArray("<html>") << false
                              << "Error de conexión: la respuesta del servidor no es válida (HTTP 500)";
    }
    void reintentar()
    {
        QFETCH(ClaseNota, clase);
        QFETCH(bool, exito);
        QFETCH(QString, mensaje);
        responderFila();
        // The business id 7 and the note id 15 appear in the path as /7/emitir/15.
        const ResultadoServicio r =
            esperar(clase == ClaseNota::credito ? NotaCreditoService::reintentar(7, 15) : NotaDebitoService::reintentar(7, 15));
        QCOMPARE(r.exito(), exito);
        QCOMPARE(r.texto().isEmpty() ? QStringLiteral("<none>") : r.texto(), mensaje);
        const PeticionSimulada &p = srv_->peticiones().last();
        QCOMPARE(p.metodo, QByteArray("POST"));
        QCOMPARE(p.ruta, clase == ClaseNota::credito ? QByteArray("/api/notas-credito/7/emitir/15") : QByteArray("/api/notas-debito/7/emitir/15"));
        // Unlike a creation, a retry sends no idempotency key.
        QVERIFY(!p.tiene("Idempotency-Key"));
    }

    void motivos_data()
    {
        columnasRespuesta();
        QTest::addColumn<QStringList>("codigos");
        QTest::addColumn<bool>("leida");   // false: the read failed (nothing, not an empty list)
        // The 5 is not an object and the third entry has no codigo, so both are skipped. Only "1"
        // and "2" remain, in their order.
        QTest::newRow("lista") << 200 << QByteArray(R"({"motivos": [{"codigo": "1", "nombre": "Devolución"}, 5, {"nombre": "sin código"}, {"codigo": "2", "nombre": "Anulación"}]})")
                               << QStringList{"1", "2"} << true;
        QTest::newRow("lista vacía") << 200 << QByteArray(R"({"motivos": []})") << QStringList{} << true;
        // An object without motivos is a failed read, not an empty list.
        QTest::newRow("sin motivos") << 200 << QByteArray(R"({"items": []})") << QStringList{} << false;
        // A 500 fails even though its body holds a valid list.
        QTest::newRow("500") << 500 << QByteArray(R"({"motivos": [{"codigo": "1"}]})") << QStringList{} << false;
    }
    void motivos()
    {
        QFETCH(QStringList, codigos);
        QFETCH(bool, leida);
        responderFila();
        // One scripted answer serves both classes, and each call is checked against its own path.
        for (const ClaseNota clase : {ClaseNota::credito, ClaseNota::debito}) {
            const std::optional<QList<MotivoNota>> motivos = esperar(NotasService::fetchMotivos(clase));
            QCOMPARE(motivos.has_value(), leida);
            QStringList vistos;
            for (const MotivoNota &m : motivos.value_or(QList<MotivoNota>()))
                vistos << m.codigo;
            QCOMPARE(vistos, codigos);
            QCOMPARE(ruta(), clase == ClaseNota::credito ? QByteArray("/api/notas-credito/motivos") : QByteArray("/api/notas-debito/motivos"));
        }
    }

    // What earlier notes credited on a sale, by the ids the server writes as object keys; a failed
    // read gives nothing (the dialog must not take it for "nothing credited").
    void notasDeVenta()
    {
        // The ids are JSON object keys, so they are strings. The service's amount is also the
        // string "1", and it still reads back as 1.0.
        respuesta_ = con(200, R"({"notas": [{"id_nota_credito": 3}], "acreditado_por_producto": {"12": 1.5}, "acreditado_por_servicio": {"3": "1"}})");
        const std::optional<NotasDeVenta> n = esperar(NotaCreditoService::fetchNotasDeVenta(41));
        QCOMPARE(ruta(), QByteArray("/api/notas-credito/venta/41"));
        QVERIFY(n);
        QCOMPARE(n->notas().size(), 1);
        QCOMPARE(n->acreditadoProducto(12), 1.5);
        // An id with no entry in the map reads as 0.0, not as a failure.
        QCOMPARE(n->acreditadoProducto(13), 0.0);
        QCOMPARE(n->acreditadoServicio(3), 1.0);
        respuesta_ = con(404, R"({"error": "Venta no encontrada"})");
        // A 404 gives no value at all, so it stays apart from a sale with no credit.
        QVERIFY(!esperar(NotaCreditoService::fetchNotasDeVenta(41)));
    }

    // Without a server every operation gives its failure value.
    void sinConexion()
    {
        // Once the server is dropped, every request fails to connect.
        srv_.reset();
        const PaginaLista p = esperar(NotaDebitoService::listar(7, NotaDebitoService::consulta()));
        QVERIFY(p.error);
        QVERIFY(!esperar(NotaCreditoService::fetchMotivos()));
        QVERIFY(!esperar(NotaCreditoService::fetchNotasDeVenta(1)));
        // Creation and retry both report a connection failure with the same "Error de conexión: "
        // prefix that a body that is not an object gives.
        for (const ResultadoServicio &r : {esperar(NotaCreditoService::crear(solicitudCredito(), QStringLiteral("k"))),
                                           esperar(NotaDebitoService::reintentar(7, 1))}) {
            QVERIFY(!r.exito());
            QVERIFY2(r.texto().startsWith(QStringLiteral("Error de conexión: ")), qPrintable(r.texto()));
        }
    }
};

// QTEST_MAIN creates the application and runs the slots. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstNotasService)
#include "tst_notas_service.moc"
