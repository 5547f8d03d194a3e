// The sales history against the real server: sales registered as the point of sale sends them
// appear with their figures and today's cards; every sortable column both ways; the search by
// code, customer and seller; the detail of a sale and the actions each user is offered (the
// withholding certificate, the receipt's reprint, the emission retry of administrators, the note
// openers by permission); and, against a scripted server, failed loads and an overtaken answer.
#include "apoyo_suite.h"
#include "apoyo_documentos.h"
#include "apoyo_listas.h"
#include "apoyo_pantallas.h"
#include "apoyo_pos.h"
#include "apoyo_ventas.h"
#include "servidor_simulado.h"

#include "providers/auth_provider.h"
#include "screens/espacio_trabajo.h"
#include "screens/historial_ventas_screen.h"
#include "screens/notas_screen.h"
#include "utils/constantes.h"
#include "utils/export/recibo_venta_pdf.h"
#include "utils/moneda.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_fila_dato.h"
#include "widgets/shared/app_list_page.h"
#include "widgets/shared/app_table.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/ventas/registro_venta.h"
#include "widgets/ventas/venta_detalle_view.h"

#include <QFileDialog>
#include <QJsonArray>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>

namespace {
struct Historial : PantallaPrueba<HistorialVentasScreen> {
    explicit Historial(const NegocioPrueba &n) : PantallaPrueba(n) { QVERIFY(cargada()); }
    explicit Historial(const UsuarioSesion &u) : PantallaPrueba(std::nullopt, u) {}

    FilaTabla venta(const QJsonObject &v) const { return fila(QStringLiteral("venta_%1").arg(v.value("id_venta").toInteger())); }
    // The sale numbers of the rows, top to bottom.
    QStringList numeros() const
    {
        QStringList n;
        for (const DocumentoVenta &v : p->lista().state().filas)
            n << v.numero();
        return n;
    }
    AppSearchBar *buscador() const { return p->pagina()->buscador(); }
    void buscar(const QString &texto)
    {
        QLineEdit *l = buscador()->lineEdit();
        l->setFocus();
        l->selectAll();
        QVERIFY(tras([&] { teclear(l, texto); }));
        QTRY_VERIFY(!p->lista().state().cargando);
    }
    // The detail dialog of a sale, opened by a click on its row.
    VentaDetalleView *abrir(const QJsonObject &v)
    {
        const FilaTabla f = venta(v);
        if (!f)
            return nullptr;
        f.pulsar();
        QDeadlineTimer plazo(5000);
        while (!dialogo<VentaDetalleView>() && !plazo.hasExpired())
            QTest::qWait(10);
        return dialogo<VentaDetalleView>();
    }
    QString dato(const QString &nombre) const
    {
        auto *f = modal() ? modal()->findChild<AppFilaDato *>(nombre) : nullptr;
        return f ? f->etiqueta() + QStringLiteral(" = ") + f->valor() : QStringLiteral("<none>");
    }
    QStringList insignias() const
    {
        QStringList t;
        if (QWidget *fila = modal() ? modal()->findChild<QWidget *>(QStringLiteral("insignias")) : nullptr)
            for (AppStatusBadge *b : fila->findChildren<AppStatusBadge *>())
                t << b->accessibleName();
        return t;
    }
    QStringList acciones() const
    {
        QStringList t;
        if (modal())
            for (AppButton *b : modal()->findChildren<AppButton *>())
                if (b->isVisible() && !b->text().isEmpty())
                    t << b->text();
        return t;
    }
};

QString codigo(const QJsonObject &v) { return v.value(QStringLiteral("codigo_comercial")).toString(); }
QString dinero(const QJsonValue &v) { return moneda::formatoMoneda(v.toDouble()); }
}

class TstHistorialVentasScreen : public SuitePantallas {
    Q_OBJECT
    TiendaPrueba t_;
    // Cash to the final consumer; an electronic invoice by transfer; a sale withholding at source.
    QJsonObject contado_, factura_, conRetencion_;
    NegocioPrueba cajero_;

private slots:
    void initTestCase()
    {
        QVERIFY2(iniciar(QStringLiteral("historial_ventas")), qPrintable(fallo_));
        t_ = TiendaPrueba::abrir(*srv_, *http_, QStringLiteral("hist"));
        contado_ = t_.vender(1);
        factura_ = t_.vender(2, {.electronica = true, .metodo = QStringLiteral("Transferencia")});
        conRetencion_ = t_.vender(10, {.conCliente = true, .extra = {{QStringLiteral("concepto_retencion"), QStringLiteral("compras_generales")}}});
        QVERIFY(!contado_.isEmpty() && !factura_.isEmpty() && !conRetencion_.isEmpty());
        QCOMPARE(factura_.value("estado_dian").toString(), QStringLiteral("emitida"));
        QVERIFY(conRetencion_.value("valor_retencion").toDouble() > 0);
        // A cashier who may see the history and nothing more.
        cajero_ = crearUsuarioConRol(*srv_, *http_, t_.n, QStringLiteral("cajero_hist"), QStringLiteral("Cajero"),
                                     matrizPermisos({{"HISTORIAL_VENTAS", {"ver"}}, {"VENTAS", {"ver", "crear"}}}));
        QVERIFY(cajero_.idNegocio > 0);
    }

    void init()
    {
        constantes::fijarDireccionServidor(srv_->url());
        Espera::modoManual(false);
        t_.simulacion() = QStringLiteral("normal");
    }

    void cleanupTestCase() { terminar(); }

    // Each sale shows as it was registered, newest first, and the cards count today's sales from
    // the server's own figures.
    void ventasConSusCifras()
    {
        Historial s(t_.n);
        QCOMPARE(s.numeros().mid(0, 3), (QStringList{codigo(conRetencion_), codigo(factura_), codigo(contado_)}));
        for (const QJsonObject &v : {contado_, factura_, conRetencion_}) {
            const FilaTabla f = s.venta(v);
            QVERIFY2(f, qPrintable(codigo(v)));
            QCOMPARE(f.texto("numero"), codigo(v));
            QCOMPARE(f.texto("fecha"), QDateTime::fromString(v.value("fecha").toString(), Qt::ISODate).toString("dd/MM/yyyy HH:mm"));
            QCOMPARE(f.texto("vendedor"), v.value("nombre_usuario").toString());
            QCOMPARE(f.texto("total"), dinero(v.value("total")));
        }
        // The state column always says where a sale stands: an invoice emitted to DIAN says so.
        QCOMPARE(s.venta(contado_).texto("estado"), QStringLiteral("Registrada"));
        QCOMPARE(s.venta(factura_).texto("estado"), QStringLiteral("Emitida DIAN"));
        QCOMPARE(s.venta(contado_).texto("cliente"), QStringLiteral("Consumidor final"));
        QCOMPARE(s.venta(factura_).texto("cliente"), QStringLiteral("Cliente 900500600"));
        QCOMPARE(s.venta(contado_).texto("metodo"), QStringLiteral("Efectivo"));
        QCOMPARE(s.venta(factura_).texto("metodo"), QStringLiteral("Transferencia"));

        const QJsonArray items = http_->get(QStringLiteral("/api/ventas/historial/%1?page=1&per_page=200").arg(t_.n.idNegocio), t_.n.access)
                                     .json.value("items").toArray();
        // What was sold, before the withholdings (the sale with a withholding was paid less), as
        // its card says.
        double vendido = 0;
        for (const QJsonValue &v : items)
            for (const char *k : {"subtotal", "iva", "inc"})
                vendido += v.toObject().value(QLatin1String(k)).toDouble();
        QCOMPARE(s.kpi(QStringLiteral("kpiVentasHoy")), QString::number(items.size()));
        QCOMPARE(s.kpi(QStringLiteral("kpiVendidoHoy")), moneda::formatoMoneda(vendido));
        QCOMPARE(s.p->findChild<AppKpiCard *>(QStringLiteral("kpiVendidoHoy"))->caption(), QStringLiteral("Antes de retenciones"));
        QCOMPARE(s.kpi(QStringLiteral("kpiTotal")), QString::number(items.size()));
    }

    // The detail reads the row as it came: the electronic invoice's badges, the customer, the
    // lines, the amounts and the total; the withholding's row and its certificate, which opens.
    void detalle()
    {
        Historial s(t_.n);
        QVERIFY(s.abrir(factura_));
        QCOMPARE(s.modal()->titulo(), QStringLiteral("Venta ") + codigo(factura_));
        QCOMPARE(s.insignias(), (QStringList{QStringLiteral("Factura electrónica"), QStringLiteral("Emitida DIAN")}));
        QCOMPARE(s.modal()->findChild<QLabel *>(QStringLiteral("clienteVenta"))->text(), QStringLiteral("Cliente: Cliente 900500600"));
        QCOMPARE(s.modal()->findChild<QLabel *>(QStringLiteral("nombreLinea"))->text(), QStringLiteral("Taladro percutor"));
        QCOMPARE(s.modal()->findChild<QLabel *>(QStringLiteral("cantidad"))->text(), QStringLiteral("x2"));
        QCOMPARE(s.modal()->findChild<QLabel *>(QStringLiteral("montoLinea"))->text(), QStringLiteral("$ 476.000"));
        QCOMPARE(s.dato("subtotal"), QStringLiteral("Subtotal = ") + dinero(factura_.value("subtotal")));
        QCOMPARE(s.dato("iva"), QStringLiteral("IVA = ") + dinero(factura_.value("iva")));
        QCOMPARE(s.dato("totalFacturado"), QStringLiteral("TOTAL FACTURADO = $ 476.000"));
        QCOMPARE(s.dato("retencion"), QStringLiteral("<none>"));
        QVERIFY(!botonTexto(s.modal(), QStringLiteral("Ver certificado de retención")));
        s.modal()->pulsarCerrar();
        QTRY_VERIFY(!s.modal());

        QVERIFY(s.abrir(conRetencion_));
        QCOMPARE(s.insignias(), QStringList());
        // "Compras generales" withholds 3.5 % from a customer who does not declare: written "3,5%".
        QCOMPARE(s.dato("retencion"), QStringLiteral("Retención (3,5%) = - %1").arg(dinero(conRetencion_.value("valor_retencion"))));
        QCOMPARE(s.dato("totalFacturado"), QStringLiteral("TOTAL FACTURADO = ") + dinero(conRetencion_.value("total")));
        captura(s.ventana.get(), QStringLiteral("historial_detalle_retencion.png"));
        AppButton *certificado = botonTexto(s.modal(), QStringLiteral("Ver certificado de retención"));
        QVERIFY(certificado);
        AppModal *detalle = s.modal();
        pulsar(certificado);
        QTRY_VERIFY(s.modal() && s.modal() != detalle);
        QCOMPARE(s.modal()->titulo(), QStringLiteral("Certificado de retención"));
        QVERIFY(hijo<QWidget>(s.modal(), QStringLiteral("totalRetenido")));
        s.modal()->cerrarCon({});
        QTRY_COMPARE(s.modal(), detalle);
    }

    // A tap on a sortable header loads page 1 in that order: a new column starts with the highest
    // values, a second tap turns it round; the date, already the order, turns round at once.
    void ordenarPorCadaColumna_data()
    {
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QString>("descendente");   // sale letters, top to bottom
        QTest::newRow("ID") << "id_venta" << "CBA";
        QTest::newRow("FECHA Y HORA") << "fecha" << "ACB";
        QTest::newRow("MÉTODO") << "metodo_pago" << "BAC";
        QTest::newRow("TOTAL") << "total" << "BCA";
    }
    void ordenarPorCadaColumna()
    {
        QFETCH(QString, clave);
        QFETCH(QString, descendente);
        // A business of its own with three sales: A (1 unit, cash, 10:00), B (3, transfer, 08:00),
        // C (2, card, 09:00): each column orders them differently.
        static TiendaPrueba tienda;
        static QHash<QChar, QString> codigos;
        if (codigos.isEmpty()) {
            tienda = TiendaPrueba::abrir(*srv_, *http_, QStringLiteral("orden"));
            const QList<std::tuple<QChar, int, QString, QString>> ventas = {{QLatin1Char('A'), 1, QStringLiteral("Efectivo"), QStringLiteral("10:00:00")},
                                                                            {QLatin1Char('B'), 3, QStringLiteral("Transferencia"), QStringLiteral("08:00:00")},
                                                                            {QLatin1Char('C'), 2, QStringLiteral("Datáfono"), QStringLiteral("09:00:00")}};
            for (const auto &[letra, unidades, metodo, hora] : ventas) {
                const QJsonObject v = tienda.vender(unidades, {.metodo = metodo});
                QVERIFY(!v.isEmpty());
                codigos.insert(letra, codigo(v));
                srv_->db().ejecutar(QStringLiteral("UPDATE ventas SET fecha = :f WHERE id_venta = :v"),
                                    {{":f", srv_->hoyNegocio().toString(Qt::ISODate) + QLatin1Char('T') + hora}, {":v", v.value("id_venta").toInteger()}});
            }
        }
        const auto esperado = [&](const QString &letras) {
            QStringList c;
            for (const QChar l : letras)
                c << codigos.value(l);
            return c;
        };
        QString ascendente = descendente;
        std::reverse(ascendente.begin(), ascendente.end());

        Historial s(tienda.n);
        QCOMPARE(s.numeros(), esperado(QStringLiteral("ACB")));   // by date, newest first
        QVERIFY(s.cabecera(clave));
        const bool yaEsElOrden = clave == QStringLiteral("fecha");
        RegistroPeticiones r;
        QVERIFY(s.tras([&] { s.cabecera(clave).pulsar(); }));
        QCOMPARE(s.numeros(), esperado(yaEsElOrden ? ascendente : descendente));
        QCOMPARE(s.cabecera(clave).ascendente(), yaEsElOrden);
        QVERIFY(s.tras([&] { s.cabecera(clave).pulsar(); }));
        QCOMPARE(s.numeros(), esperado(yaEsElOrden ? descendente : ascendente));
        QCOMPARE(s.cabecera(clave).ascendente(), !yaEsElOrden);
        const QStringList consultas = r.consultas();
        QCOMPARE(consultas.size(), 2);
        for (const QString &q : consultas) {
            QVERIFY2(q.startsWith(QStringLiteral("page=1&per_page=50&search=&sort_by=") + clave), qPrintable(q));
        }
        QVERIFY(s.cabecera(QStringLiteral("metodo_pago")) && !s.cabecera(QStringLiteral("nombre_cliente")));
    }

    // The search finds a sale by its code (with or without the prefix), by the customer and by the
    // seller; nothing found says so.
    void busqueda()
    {
        Historial s(t_.n);
        s.buscar(codigo(factura_));
        QCOMPARE(s.numeros(), QStringList{codigo(factura_)});
        QCOMPARE(s.kpi(QStringLiteral("kpiTotal")), QStringLiteral("1"));
        s.buscar(QString::number(factura_.value("id_venta").toInteger()).prepend(QLatin1Char('#')));
        QCOMPARE(s.numeros(), QStringList{codigo(factura_)});
        s.buscar(QStringLiteral("Cliente 900500600"));
        QVERIFY(s.numeros().contains(codigo(factura_)) && s.numeros().contains(codigo(conRetencion_)));
        QVERIFY(!s.numeros().contains(codigo(contado_)));
        s.buscar(QStringLiteral("900500600"));
        QVERIFY(s.numeros().contains(codigo(conRetencion_)));
        s.buscar(contado_.value("nombre_usuario").toString());
        QVERIFY(s.numeros().contains(codigo(contado_)));
        s.buscar(QStringLiteral("nadie compró esto"));
        QCOMPARE(s.p->pagina()->cuerpo(), AppListPage::Cuerpo::vacio);
        QCOMPARE(s.p->pagina()->vacio()->titulo(), QStringLiteral("No se encontraron registros"));
    }

    // A sale charged at the point of sale ("Procesar venta", cash received, "Confirmar") shows in
    // the history with its figures, and "Reimprimir recibo" prints the receipt the sale got at
    // the counter, cash received and change included, from the row alone; the dialog stays open.
    void ventaDelPuntoDeVenta()
    {
        QJsonObject venta;
        QString impresoAlCobrar;
        {
            Pos pos(t_.n);
            pos.escanear(t_.barras);
            pulsar(pos.p->botonProcesar());
            QTRY_VERIFY_WITH_TIMEOUT(pos.cobro(), 10000);
            escribir(pos.cobro()->recibido(), QStringLiteral("300000"));
            VigiaImpresion impresion;
            QSignalSpy atendida(pos.p->registro(), &RegistroVenta::atendida);
            pulsar(pos.cobro()->botonConfirmar());
            QVERIFY(atendida.wait(15000) || atendida.count() > 0);
            const ResultadoCobro r = atendida.first().first().value<ResultadoCobro>();
            QVERIFY(r.success && r.venta);
            venta = *r.venta;
            QTRY_COMPARE_WITH_TIMEOUT(impresion.trabajo, QStringLiteral("Recibo ") + codigo(venta), 10000);
            impresoAlCobrar = textoDelPdf(ReciboVentaPdf::documento(venta, pos.ambito->auth().state()->json, std::nullopt,
                                                                    {.efectivoRecibido = Dinero::centavos(30000000), .cambio = Dinero::centavos(6200000)}),
                                          QStringLiteral("historial_recibo_al_cobrar"));
        }
        QVERIFY2(contieneTexto(impresoAlCobrar, "Cambio"), qPrintable(impresoAlCobrar));

        Historial s(t_.n);
        QCOMPARE(s.numeros().first(), codigo(venta));
        const FilaTabla f = s.venta(venta);
        QCOMPARE(f.texto("total"), QStringLiteral("$ 238.000"));
        QCOMPARE(f.texto("metodo"), QStringLiteral("Efectivo"));
        QCOMPARE(f.texto("cliente"), QStringLiteral("Consumidor final"));
        QVERIFY(s.abrir(venta));
        QTemporaryDir dir;
        const QString reimpreso = dir.filePath(QStringLiteral("reimpreso.pdf"));
        pulsar(botonTexto(s.modal(), QStringLiteral("Reimprimir recibo")));
        QTRY_VERIFY(dialogoImpresionAbierto());
        QPrintDialog *d = dialogoImpresionAbierto();
        QCOMPARE(d->printer()->docName(), QStringLiteral("Recibo ") + codigo(venta));
        d->accept();
        // What the dialog chose is replaced by a file, so the test never reaches a real printer.
        d->printer()->setOutputFormat(QPrinter::PdfFormat);
        d->printer()->setOutputFileName(reimpreso);
        QTRY_VERIFY(QFileInfo(reimpreso).size() > 0);
        QVERIFY(s.dialogo<VentaDetalleView>());
        const auto texto = [](const QString &ruta) {
            return ejecutarPoppler(QStringLiteral("pdftotext"), {ruta, QStringLiteral("-")}).value_or(QString()).simplified();
        };
        QTRY_COMPARE(texto(reimpreso), texto(carpetaSalidaDocumentos() + QStringLiteral("/historial_recibo_al_cobrar.pdf")));

        // "Guardar PDF": the file dialog offers the receipt's name, and the file chosen holds the
        // same receipt on a page of the roll's width.
        const QString guardado = dir.filePath(QStringLiteral("guardado.pdf"));
        pulsar(botonTexto(s.modal(), QStringLiteral("Guardar PDF")));
        QFileDialog *fd = nullptr;
        QTRY_VERIFY([&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *x = qobject_cast<QFileDialog *>(w); x && x->isVisible())
                    fd = x;
            return fd != nullptr;
        }());
        QVERIFY(fd->selectedFiles().value(0).endsWith(QStringLiteral("recibo_") + QString(codigo(venta)).replace(QLatin1Char('-'), QLatin1Char('_'))
                                                      + QStringLiteral(".pdf")));
        fd->selectFile(guardado);
        QMetaObject::invokeMethod(fd, "accept");
        QTRY_VERIFY(QFileInfo(guardado).size() > 0);
        QTRY_VERIFY(hayToast(QStringLiteral("Recibo guardado en ") + QDir::toNativeSeparators(guardado), OrvaneToast::Variante::success));
        QCOMPARE(texto(guardado), texto(reimpreso));
        if (const auto info = ejecutarPoppler(QStringLiteral("pdfinfo"), {guardado}))
            QVERIFY2(info->contains(QRegularExpression(QStringLiteral("Page size:\\s+227 x"))), qPrintable(*info));
    }

    // A rejected invoice: the cashier is offered no retry; the administrator's retry, while DIAN
    // still refuses, says why and keeps the dialog; once it accepts, the dialog closes and the
    // row reloads as issued.
    void reintentoDeEmision()
    {
        t_.simulacion() = QStringLiteral("rechazar");
        const QJsonObject v = t_.vender(1, {.electronica = true});
        QCOMPARE(v.value("estado_dian").toString(), QStringLiteral("rechazada"));
        {
            Historial cajero(cajero_);
            QVERIFY(cajero.cargada());
            QVERIFY(cajero.abrir(v));
            QCOMPARE(cajero.insignias(), (QStringList{QStringLiteral("Factura electrónica"), QStringLiteral("Rechazada DIAN")}));
            QCOMPARE(cajero.acciones(), (QStringList{QStringLiteral("Reimprimir recibo"), QStringLiteral("Guardar PDF")}));
        }
        Historial s(t_.n);
        QVERIFY(s.abrir(v));
        AppButton *b = botonTexto(s.modal(), QStringLiteral("Reintentar emisión"));
        QVERIFY(b);
        pulsar(b);
        QTRY_VERIFY2(hayToast(QStringLiteral("Rechazado por la DIAN: la validación previa del documento devolvió errores"), OrvaneToast::Variante::error),
                     qPrintable(toasts().join('|')));
        QVERIFY2(!hayToast(QStringLiteral("Factura emitida ante la DIAN"), OrvaneToast::Variante::success), qPrintable(toasts().join('|')));
        QVERIFY(s.dialogo<VentaDetalleView>());

        t_.simulacion() = QStringLiteral("normal");
        QVERIFY(s.tras([&] { pulsar(botonTexto(s.modal(), QStringLiteral("Reintentar emisión"))); }));
        QVERIFY(hayToast(QStringLiteral("Factura emitida ante la DIAN"), OrvaneToast::Variante::success));
        QTRY_VERIFY(!s.modal());
        QVERIFY(s.abrir(v));
        QCOMPARE(s.insignias(), (QStringList{QStringLiteral("Factura electrónica"), QStringLiteral("Emitida DIAN")}));
        QVERIFY(!botonTexto(s.modal(), QStringLiteral("Reintentar emisión")));
    }

    // The note openers follow the sale's state and the user's rights: an annulled sale offers
    // neither; a cashier who may create credit notes only sees "Anular venta"; an internal
    // receipt never offers an emission retry. An opener closes the detail.
    void accionesPorEstadoYPermiso()
    {
        const QJsonObject anulada = t_.vender(1);
        const RespuestaHttp nc = http_->post(QStringLiteral("/api/notas-credito/crear"),
                                             {{QStringLiteral("id_negocio"), t_.n.idNegocio},
                                              {QStringLiteral("id_venta"), anulada.value(QStringLiteral("id_venta"))},
                                              {QStringLiteral("tipo"), QStringLiteral("total")},
                                              {QStringLiteral("motivo_codigo"), QStringLiteral("2")},
                                              {QStringLiteral("motivo_descripcion"), QString()},
                                              {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("tipo_item"), QStringLiteral("producto")},
                                                                                              {QStringLiteral("id_producto"), t_.producto},
                                                                                              {QStringLiteral("cantidad"), 1}}}}},
                                             t_.n.access);
        QCOMPARE(nc.status, 201);
        const NegocioPrueba anulador = crearUsuarioConRol(*srv_, *http_, t_.n, QStringLiteral("anulador_hist"), QStringLiteral("Supervisor"),
                                                          matrizPermisos({{"HISTORIAL_VENTAS", {"ver"}}, {"NOTAS_CREDITO", {"ver", "crear"}}}));
        QVERIFY(anulador.idNegocio > 0);

        Historial s(t_.n);
        QCOMPARE(s.venta(anulada).texto("estado"), QStringLiteral("Anulada"));
        QVERIFY(s.abrir(anulada));
        QCOMPARE(s.insignias(), QStringList{QStringLiteral("Anulada")});
        QCOMPARE(s.acciones(), (QStringList{QStringLiteral("Reimprimir recibo"), QStringLiteral("Guardar PDF")}));
        s.modal()->pulsarCerrar();
        QTRY_VERIFY(!s.modal());
        QVERIFY(s.abrir(contado_));
        QCOMPARE(s.acciones(), (QStringList{QStringLiteral("Reimprimir recibo"), QStringLiteral("Guardar PDF"), QStringLiteral("Emitir nota débito"), QStringLiteral("Anular venta")}));
        pulsar(botonTexto(s.modal(), QStringLiteral("Anular venta")));
        QTRY_VERIFY(!s.dialogo<VentaDetalleView>());

        Historial a(anulador);
        QVERIFY(a.cargada());
        QVERIFY(a.abrir(contado_));
        QCOMPARE(a.acciones(), (QStringList{QStringLiteral("Reimprimir recibo"), QStringLiteral("Guardar PDF"), QStringLiteral("Anular venta")}));
    }

    // The shell offers each list to the roles that may read it, and each opens with its rows
    // from the server: the administrator sees the three, a cashier the history alone, a clerk of
    // credit notes only those.
    void desdeElMenu_data()
    {
        QTest::addColumn<QString>("quien");
        QTest::addColumn<QStringList>("secciones");
        QTest::newRow("administrador") << "admin" << QStringList{"HISTORIAL_VENTAS", "NOTAS_CREDITO", "NOTAS_DEBITO"};
        QTest::newRow("cajero") << "cajero" << QStringList{"HISTORIAL_VENTAS"};
        QTest::newRow("notas crédito") << "notas" << QStringList{"NOTAS_CREDITO"};
    }
    void desdeElMenu()
    {
        QFETCH(QString, quien);
        QFETCH(QStringList, secciones);
        static const NegocioPrueba notas = crearUsuarioConRol(*srv_, *http_, t_.n, QStringLiteral("notas_hist"), QStringLiteral("Auxiliar"),
                                                              matrizPermisos({{"NOTAS_CREDITO", {"ver"}}}));
        const NegocioPrueba n = quien == QStringLiteral("admin") ? t_.n : quien == QStringLiteral("cajero") ? cajero_ : notas;
        QVERIFY(n.idNegocio > 0);
        AmbitoRaiz ambito;
        iniciarSesion(ambito, n);
        VentanaPrueba v;
        auto *d = new EspacioTrabajo(ambito);
        v.navegador->push(d);
        for (const QString &codigo : {QStringLiteral("HISTORIAL_VENTAS"), QStringLiteral("NOTAS_CREDITO"), QStringLiteral("NOTAS_DEBITO")}) {
            QWidget *tile = d->findChild<QWidget *>(QStringLiteral("nav_") + codigo);
            QCOMPARE(bool(tile), secciones.contains(codigo));
            if (!tile)
                continue;
            if (!tile->isVisible())
                pulsar(hijo<QWidget>(d, QStringLiteral("grupo_VENTAS"))->findChild<QWidget *>(QStringLiteral("cabeceraGrupo")));
            QTRY_VERIFY(tile->isVisible());
            pulsar(tile);
            QCOMPARE(d->seccionActual(), codigo);
            if (auto *h = qobject_cast<HistorialVentasScreen *>(d->pantallaActual())) {
                QCOMPARE(codigo, QStringLiteral("HISTORIAL_VENTAS"));
                QTRY_VERIFY(h->lista().state().respondida && !h->lista().state().cargando);
                QVERIFY(!h->lista().state().error);
                QVERIFY(!h->lista().state().filas.isEmpty());
            } else {
                auto *l = qobject_cast<NotasScreen *>(d->pantallaActual());
                QVERIFY2(l, qPrintable(codigo));
                QCOMPARE(l->clase(), codigo == QStringLiteral("NOTAS_CREDITO") ? ClaseNota::credito : ClaseNota::debito);
                QTRY_VERIFY(l->lista().state().respondida && !l->lista().state().cargando);
                QVERIFY(!l->lista().state().error);
            }
        }
    }

    // Pictures for review: the list and the detail at 1200 × 800 and 1920 × 1080, light and dark,
    // and with the large text scale.
    void capturas()
    {
        for (const bool oscuro : {false, true}) {
            aplicarTema(*qApp, oscuro, false);
            for (const QSize tam : {QSize(1200, 800), QSize(1920, 1080)}) {
                Historial s(t_.n);
                s.ventana->resize(tam);
                const QString sufijo = QStringLiteral("%1x%2_%3.png").arg(tam.width()).arg(tam.height()).arg(oscuro ? "oscuro" : "claro");
                captura(s.ventana.get(), QStringLiteral("historial_") + sufijo);
                QVERIFY(s.abrir(factura_));
                captura(s.ventana.get(), QStringLiteral("historial_detalle_") + sufijo);
            }
        }
        aplicarTema(*qApp, false, false);
        AppTheme::fijarEscalaTexto(1.3);
        {
            Historial s(t_.n);
            s.ventana->resize(1200, 800);
            captura(s.ventana.get(), QStringLiteral("historial_1200x800_letra_grande.png"));
            QVERIFY(s.abrir(conRetencion_));
            captura(s.ventana.get(), QStringLiteral("historial_detalle_letra_grande.png"));
        }
        AppTheme::fijarEscalaTexto(1.0);
    }

    // A failed load says whether the server was reached, with "—" in the cards; "Reintentar"
    // asks the same page again.
    void falloDeCarga_data()
    {
        QTest::addColumn<bool>("sinRed");
        QTest::addColumn<QString>("titulo");
        QTest::newRow("servidor") << false << "El servidor no pudo procesar la solicitud";
        QTest::newRow("red") << true << "No se pudo conectar con el servidor";
    }
    void falloDeCarga()
    {
        QFETCH(bool, sinRed);
        QFETCH(QString, titulo);
        GuionQueFalla g(R"({"items": [{"id_venta": 9, "total": "1500.50", "fecha": "2026-01-02T10:00:00"}], "total": 1, "total_pages": 1})");
        constantes::fijarDireccionServidor(sinRed ? QStringLiteral("http://127.0.0.1:9") : g.guion.url());
        Historial s(UsuarioSesion::fromJson({{"id_usuario", 1}, {"id_negocio", 4}, {"rol", "administrador"}}));
        QVERIFY(s.cargada());
        QCOMPARE(s.p->pagina()->cuerpo(), AppListPage::Cuerpo::error);
        QCOMPARE(s.p->pagina()->panelError()->titulo(), titulo);
        for (const char *k : {"kpiVentasHoy", "kpiVendidoHoy", "kpiTotal"})
            QCOMPARE(s.kpi(QString::fromLatin1(k)), QStringLiteral("—"));
        g.falla = false;
        constantes::fijarDireccionServidor(g.guion.url());
        QVERIFY(s.tras([&] { pulsar(s.p->pagina()->panelError()->findChild<AppButton *>(QStringLiteral("reintentar"))); }));
        QVERIFY(s.fila(QStringLiteral("venta_9")));
        QCOMPARE(s.venta({{"id_venta", 9}}).texto("numero"), QStringLiteral("#9"));
        QCOMPARE(s.kpi(QStringLiteral("kpiTotal")), QStringLiteral("1"));
        // Without the server's figures the cards count the page's rows dated today (none here).
        QCOMPARE(s.kpi(QStringLiteral("kpiVentasHoy")), QStringLiteral("0"));
    }

    // Typing on: each change is one request for page 1, and an answer that arrives after the one
    // of a newer search is never shown.
    void respuestaAdelantada()
    {
        comprobarRespuestaAdelantada<HistorialVentasScreen>(
            [](const QByteArray &busqueda) {
                return QByteArray(R"({"items": [{"id_venta": )") + (busqueda == "ab" ? "2" : "1") + R"(, "total": 1000}], "total": 1})";
            },
            [](const QByteArray &busqueda) { return QStringLiteral("venta_") + (busqueda == "ab" ? "2" : "1"); });
    }

    // A sale credited in part keeps its certificate, net of the note; credited in full it is
    // voided: the server has nothing left to certify (404) and the detail no longer offers it.
    void certificadoTrasNotaCredito_data()
    {
        QTest::addColumn<int>("devueltas");   // of 10 sold
        QTest::addColumn<bool>("ofrece");
        QTest::newRow("devuelta en parte") << 4 << true;
        QTest::newRow("anulada") << 10 << false;
    }
    void certificadoTrasNotaCredito()
    {
        QFETCH(int, devueltas);
        QFETCH(bool, ofrece);
        const QJsonObject venta = t_.vender(10, {.conCliente = true, .metodo = QStringLiteral("Transferencia"),
                                                 .extra = {{QStringLiteral("concepto_retencion"), QStringLiteral("compras_generales")}}});
        QVERIFY(venta.value("valor_retencion").toDouble() > 0);
        const qint64 id = venta.value("id_venta").toInteger();
        const bool total = devueltas == 10;
        const RespuestaHttp nota = http_->post(
            QStringLiteral("/api/notas-credito/crear"),
            {{"id_negocio", t_.n.idNegocio}, {"id_venta", id}, {"tipo", total ? "total" : "parcial"}, {"motivo_codigo", total ? "2" : "1"},
             {"motivo_descripcion", "Cliente devuelve"},
             {"items", QJsonArray{QJsonObject{{"tipo_item", "producto"}, {"id_producto", t_.producto}, {"cantidad", devueltas}}}}},
            t_.n.access, claveNueva());
        QCOMPARE(nota.status, 201);
        QCOMPARE(http_->get(QStringLiteral("/api/reportes/retenciones/certificado/venta/%1").arg(id), t_.n.access).status, ofrece ? 200 : 404);
        Historial s(t_.n);
        QVERIFY(s.abrir(venta));
        QString estado;
        for (const DocumentoVenta &v : s.p->lista().state().filas)
            if (v.idVenta() == id)
                estado = v.estado();
        QCOMPARE(estado, total ? QStringLiteral("anulada") : QStringLiteral("devuelta_parcial"));
        QCOMPARE(botonTexto(s.modal(), QStringLiteral("Ver certificado de retención")) != nullptr, ofrece);
        s.modal()->cerrarCon({});
    }
};

QTEST_MAIN(TstHistorialVentasScreen)
#include "tst_historial_ventas_screen.moc"
