#pragma once
// Selling for the screen tests of the sales history and the note lists: a business with
// electronic invoicing on (the server's simulated provider, whose answers `fe_simulacion`
// chooses), an open register, a product with stock and barcode and a customer with complete
// invoicing data; sales and notes registered over HTTP as the program sends them.
//
//   TiendaPrueba t = TiendaPrueba::abrir(*srv_, *http_, "hist1");
//   const QJsonObject v = t.vender({lineaProducto(t.producto, 2, 59500)}, {.electronica = true});
//   t.simulacion() = "rechazar";
//   const QJsonObject nc = t.notaCredito(v, 1);
#include "core/servicios.h"
#include "facturacion_prueba.h"
#include "ventas_prueba.h"

#include <QJsonArray>
#include <QTest>

struct OpcionesVenta {
    bool electronica = false;          // to the customer, with an electronic invoice
    bool conCliente = false;           // to the customer without an electronic invoice
    QString metodo = QStringLiteral("Efectivo");
    QJsonObject extra;                 // keys replaced or added in the body
};

struct TiendaPrueba {
    ServidorPrueba *srv = nullptr;
    ClienteHttp *http = nullptr;
    NegocioPrueba n;
    qint64 producto = 0;               // "Taladro percutor", $ 238.000, barcode 7701234500017
    qint64 cliente = 0;                // "Cliente 900500600"
    QString barras;

    // The server's simulated provider: "normal", "rechazar", "sin_respuesta".
    QString &simulacion() const { return srv->servidor().servicios().config.feSimulacion; }

    static TiendaPrueba abrir(ServidorPrueba &srv, ClienteHttp &http, const QString &sufijo)
    {
        TiendaPrueba t;
        t.srv = &srv;
        t.http = &http;
        t.n = registrarNegocio(http, sufijo);
        const QString fallo = activarFacturacion(http, t.n, {{QStringLiteral("fe_email"), QStringLiteral("fe@%1.co").arg(sufijo)},
                                                             {QStringLiteral("fe_client_id"), QStringLiteral("cliente-") + sufijo},
                                                             {QStringLiteral("fe_client_secret"), QStringLiteral("Secreto-Tienda-91")},
                                                             {QStringLiteral("fe_password"), QStringLiteral("Clave-Tienda-77")}});
        if (!fallo.isEmpty())
            qWarning() << "invoicing not active:" << fallo;
        // Debit notes have their range too.
        const QString base = QStringLiteral("/api/facturacion-electronica/%1/").arg(t.n.idNegocio);
        const QJsonArray rangos = http.get(base + QStringLiteral("catalogos/numbering_ranges"), t.n.access).json.value(QStringLiteral("items")).toArray();
        http.put(base + QStringLiteral("config"), {{QStringLiteral("fe_numbering_range_nd"), rangoDeTipo(rangos, QStringLiteral("nota_debito"))}}, t.n.access);
        abrirCaja(http, t.n);
        static int serie = 0;
        t.barras = QStringLiteral("77012345%1").arg(++serie, 5, 10, QLatin1Char('0'));
        QJsonObject p = cuerpoProducto(QStringLiteral("Taladro percutor"), 238000);
        p.insert(QStringLiteral("stock_inicial"), 500);
        p.insert(QStringLiteral("codigo_barras"), t.barras);
        t.producto = sembrarProducto(http, t.n, p);
        t.cliente = sembrarCliente(http, t.n, QStringLiteral("900500600"));
        return t;
    }

    // Registers a sale; the stored sale of the answer (empty when refused).
    QJsonObject vender(const QJsonArray &lineas, const OpcionesVenta &op = {}) const
    {
        QJsonObject extra{{QStringLiteral("metodo_pago"), op.metodo}};
        if (op.electronica || op.conCliente)
            extra.insert(QStringLiteral("id_cliente"), cliente);
        extra.insert(QStringLiteral("facturar_electronicamente"), op.electronica);
        for (auto it = op.extra.begin(); it != op.extra.end(); ++it)
            extra.insert(it.key(), it.value());
        const RespuestaHttp r = registrarVenta(*http, n, cuerpoVenta(n, lineas, extra));
        if (r.status != 201)
            qWarning() << "sale refused" << r.status << r.cuerpo;
        return r.json.value(QStringLiteral("venta")).toObject();
    }
    QJsonObject vender(int unidades = 1, const OpcionesVenta &op = {}) const
    {
        return vender({lineaProducto(producto, unidades, 238000.0 * unidades)}, op);
    }

    // A partial credit note returning `unidades` of the product; the note (empty when refused).
    QJsonObject notaCredito(const QJsonObject &venta, double unidades) const
    {
        const RespuestaHttp r = http->post(QStringLiteral("/api/notas-credito/crear"),
                                           {{QStringLiteral("id_negocio"), n.idNegocio},
                                            {QStringLiteral("id_venta"), venta.value(QStringLiteral("id_venta"))},
                                            {QStringLiteral("tipo"), QStringLiteral("parcial")},
                                            {QStringLiteral("motivo_codigo"), QStringLiteral("1")},
                                            {QStringLiteral("motivo_descripcion"), QStringLiteral("Llegó con la carcasa rota")},
                                            {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("tipo_item"), QStringLiteral("producto")},
                                                                                            {QStringLiteral("id_producto"), producto},
                                                                                            {QStringLiteral("cantidad"), unidades}}}}},
                                           n.access);
        if (r.status != 201)
            qWarning() << "credit note refused" << r.status << r.cuerpo;
        return r.json.value(QStringLiteral("nota")).toObject();
    }

    // A debit note charging transport, collected by `metodo`; the note (empty when refused).
    QJsonObject notaDebito(const QJsonObject &venta, const QString &metodo) const
    {
        const RespuestaHttp r = http->post(QStringLiteral("/api/notas-debito/crear"),
                                           {{QStringLiteral("id_negocio"), n.idNegocio},
                                            {QStringLiteral("id_venta"), venta.value(QStringLiteral("id_venta"))},
                                            {QStringLiteral("motivo_codigo"), QStringLiteral("2")},
                                            {QStringLiteral("motivo_descripcion"), QString()},
                                            {QStringLiteral("metodo_cobro"), metodo},
                                            {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("concepto"), QStringLiteral("Transporte")},
                                                                                            {QStringLiteral("cantidad"), 1},
                                                                                            {QStringLiteral("valor_total"), 23800},
                                                                                            {QStringLiteral("tributo"), QStringLiteral("IVA")},
                                                                                            {QStringLiteral("iva_rate"), 0.19}}}}},
                                           n.access);
        if (r.status != 201)
            qWarning() << "debit note refused" << r.status << r.cuerpo;
        return r.json.value(QStringLiteral("nota")).toObject();
    }
};
