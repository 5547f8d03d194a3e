/*
 * Seeds a business's data for sales tests, mostly through the HTTP API with its access token
 * (customers, ICA tariff, register shift, sales) and, for services, straight into the database,
 * and builds sale bodies and lines. EmisorGuionado takes the place of the server's invoicing
 * emitter, so a test decides which businesses emit and what each attempt returns. postEnParalelo
 * sends a batch of POSTs at once across several network managers and blocks on a local event loop
 * until every reply is done. postSinClave sends a POST without an Idempotency-Key.
 */
#pragma once
// Selling seeded over HTTP (customers, a register shift, sale bodies) and a scripted
// electronic-invoicing provider, shared by the sales, receivables and notes tests.
#include "core/base_datos.h"
#include "core/http.h"
#include "modulos/busqueda.h"
#include "modulos/emision.h"
#include "productos_prueba.h"
#include "servidor_prueba.h"

#include <QCryptographicHash>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <QStringList>
#include <QUuid>

// A customer of the business with complete invoicing data; `extra` replaces or adds keys. Its id.
inline qint64 sembrarCliente(ClienteHttp &http, const NegocioPrueba &n, const QString &identificacion, const QJsonObject &extra = {})
{
    // The defaults describe a legal person with no credit limit that withholds neither IVA nor
    // ICA; extra then overrides by key, so {"cupo_credito": 500000} replaces the 0.
    QJsonObject c{{QStringLiteral("id_negocio"), n.idNegocio},
                  {QStringLiteral("identificacion"), identificacion},
                  {QStringLiteral("nombre"), QStringLiteral("Cliente ") + identificacion},
                  {QStringLiteral("tipo_persona"), QStringLiteral("juridica")},
                  {QStringLiteral("email"), QStringLiteral("compras@cliente%1.co").arg(identificacion)},
                  {QStringLiteral("telefono"), QStringLiteral("6045550000")},
                  {QStringLiteral("departamento"), QStringLiteral("Antioquia")},
                  {QStringLiteral("ciudad"), QStringLiteral("Medellín")},
                  {QStringLiteral("direccion"), QStringLiteral("Carrera 43A # 1-50")},
                  {QStringLiteral("cupo_credito"), 0},
                  {QStringLiteral("retiene_iva"), false},
                  {QStringLiteral("retiene_ica"), false}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        c.insert(it.key(), it.value());
    const RespuestaHttp r = http.post(QStringLiteral("/api/clientes"), c, n.access);
    // A refusal only logs a warning; with no id_cliente in the answer, the returned id is 0.
    if (r.status != 201)
        qWarning() << "customer refused" << r.status << r.cuerpo;
    return r.json.value(QStringLiteral("id_cliente")).toInteger();
}

// A service of the business, written directly (the service catalogue screens come later). Its id.
inline qint64 sembrarServicio(ServidorPrueba &srv, const NegocioPrueba &n, const QString &nombre, double precio,
                              bool requiereOrden = false, double ivaRate = 0.19)
{
    // The counter is static, so it is shared by every call in the process and keeps codes unique
    // across businesses and tests: the first call gives "SRV-00001", the second "SRV-00002".
    static int numero = 0;
    const QString ahora = QDateTime::currentDateTime().toString(Qt::ISODate);
    // nombre_orden stores the normalized name used for searching, the price goes in as centavos,
    // requiere_orden as 1 or 0, and both timestamps take the same current local time.
    return srv.db().insertar(
        QStringLiteral("INSERT INTO servicios (id_negocio, codigo_comercial, nombre, nombre_orden, precio_venta, iva_rate, requiere_orden, "
                       "concepto_retencion_default, creado_en, actualizado_en) VALUES (:n, :c, :nom, :o, :p, :r, :ro, "
                       "'servicios_generales', :t, :t2) RETURNING id_servicio"),
        {{":n", n.idNegocio}, {":c", QStringLiteral("SRV-%1").arg(++numero, 5, 10, QLatin1Char('0'))}, {":nom", nombre},
         {":o", busqueda::normalizar(nombre)}, {":p", Dinero::desdePesos(precio)->centavos()}, {":r", ivaRate}, {":ro", requiereOrden ? 1 : 0},
         {":t", ahora}, {":t2", ahora}});
}

// The business's ICA tariff in its own municipality (Medellín, DANE 05001) for activity 4752, at
// `porMil` per mil; the answer's status (201 when stored).
inline int sembrarTarifaIca(ClienteHttp &http, const NegocioPrueba &n, double porMil = 9.66)
{
    // The key is a fresh UUID with braces, so each call counts as a new request.
    return http.post(QStringLiteral("/api/config/tarifas-ica"),
                     {{QStringLiteral("municipality_id"), 5001}, {QStringLiteral("codigo_actividad"), QStringLiteral("4752")},
                      {QStringLiteral("nombre_actividad"), QStringLiteral("Ferretería")}, {QStringLiteral("tarifa_por_mil"), porMil},
                      {QStringLiteral("id_negocio"), n.idNegocio}},
                     n.access, QUuid::createUuid().toByteArray())
        .status;
}

// Opens the user's register shift; its id (0 when refused).
inline qint64 abrirCaja(ClienteHttp &http, const NegocioPrueba &n, double base = 0)
{
    const RespuestaHttp r = http.post(QStringLiteral("/api/caja/abrir"),
                                      {{QStringLiteral("id_negocio"), n.idNegocio}, {QStringLiteral("base_inicial"), base}}, n.access,
                                      QUuid::createUuid().toByteArray());
    // The shift id is nested inside the "caja" object; when the opening is refused, the missing
    // keys yield 0.
    return r.json.value(QStringLiteral("caja")).toObject().value(QStringLiteral("id_caja_sesion")).toInteger();
}

// The unit price is derived from the total, so unit price times quantity gives the total back: a
// total of 30000 for 2 units sends 15000. The IVA rate is always 0.19, whatever the product.
inline QJsonObject lineaProducto(qint64 id, double cantidad, double total, bool menudeo = false)
{
    return {{QStringLiteral("tipo_item"), QStringLiteral("producto")},
            {QStringLiteral("cantidad"), cantidad},
            {QStringLiteral("total_linea"), total},
            {QStringLiteral("precio_unitario"), total / cantidad},
            {QStringLiteral("iva_rate"), 0.19},
            {QStringLiteral("id_producto"), id},
            {QStringLiteral("es_menudeo"), menudeo}};
}

inline QJsonObject lineaServicio(qint64 id, double cantidad, double total)
{
    return {{QStringLiteral("tipo_item"), QStringLiteral("servicio")},
            {QStringLiteral("cantidad"), cantidad},
            {QStringLiteral("total_linea"), total},
            {QStringLiteral("precio_unitario"), total / cantidad},
            {QStringLiteral("iva_rate"), 0.19},
            {QStringLiteral("id_servicio"), id}};
}

// A cash sale's registration body, as the point of sale sends it; `extra` replaces or adds keys.
inline QJsonObject cuerpoVenta(const NegocioPrueba &n, const QJsonArray &lineas, const QJsonObject &extra = {})
{
    // By default the sale has no customer, is paid in cash on the spot, has no withholding concept
    // and no electronic invoice.
    QJsonObject b{{QStringLiteral("id_negocio"), n.idNegocio},
                  {QStringLiteral("id_usuario"), n.idUsuario},
                  {QStringLiteral("id_cliente"), QJsonValue::Null},
                  {QStringLiteral("metodo_pago"), QStringLiteral("Efectivo")},
                  {QStringLiteral("tipo_venta"), QStringLiteral("Contado")},
                  {QStringLiteral("concepto_retencion"), QJsonValue::Null},
                  {QStringLiteral("facturar_electronicamente"), false},
                  {QStringLiteral("productos"), lineas}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        b.insert(it.key(), it.value());
    return b;
}

// Without braces, unlike the braced keys sent by sembrarTarifaIca and abrirCaja.
inline QByteArray claveNueva() { return QUuid::createUuid().toByteArray(QUuid::WithoutBraces); }

// The default argument is evaluated on each call, so every call made without a key sends a new
// one; passing the same key twice sends a repeat of the same request.
inline RespuestaHttp registrarVenta(ClienteHttp &http, const NegocioPrueba &n, const QJsonObject &cuerpo, const QByteArray &clave = claveNueva())
{
    return http.post(QStringLiteral("/api/ventas/registrar"), cuerpo, n.access, clave);
}

// A sale of one unit of `producto`, paid in part in cash and in part by card ("Mixto").
inline RespuestaHttp registrarVentaMixta(ClienteHttp &http, const NegocioPrueba &n, qint64 producto, double efectivo, double datafono)
{
    // The line's total is the sum of both payments: 30000 in cash plus 20000 by card gives one
    // unit at 50000, so the payments cover the sale exactly.
    const QJsonArray pagos{QJsonObject{{QStringLiteral("metodo"), QStringLiteral("Efectivo")}, {QStringLiteral("monto"), efectivo}},
                           QJsonObject{{QStringLiteral("metodo"), QStringLiteral("Datáfono")}, {QStringLiteral("monto"), datafono}}};
    return registrarVenta(http, n, cuerpoVenta(n, {lineaProducto(producto, 1, efectivo + datafono)},
                                               {{QStringLiteral("metodo_pago"), QStringLiteral("Mixto")}, {QStringLiteral("pagos"), pagos}}));
}

// A provider whose answers the test scripts: which businesses emit, and the state of each next
// attempt (emitida when nothing is queued).
class EmisorGuionado : public emision::Emisor {
public:
    // Puts a new one in place of the server's emitter (emision::usar(nullptr) restores it).
    static EmisorGuionado *instalar()
    {
        // Ownership passes to emision::usar; the test keeps the raw pointer to script answers and
        // read what was sent.
        auto e = std::make_unique<EmisorGuionado>();
        EmisorGuionado *p = e.get();
        emision::usar(std::move(e));
        return p;
    }

    QSet<qint64> activos;
    QStringList proximos;   // "emitida", "rechazada", "pendiente"
    int intentos = 0;
    QList<emision::Documento> emitidos;   // every document sent, in order

    // Only businesses added to activos are treated as emitting.
    bool activa(Contexto &c) override { return activos.contains(c.negocio()); }
    emision::Resultado emitir(Contexto &, const emision::Documento &d) override
    {
        // The document is recorded before its outcome is chosen, so rejected and pending attempts
        // also appear in emitidos.
        emitidos.append(d);
        // Documents are keyed by origin and id: origin "x" with id 12 gives "x/12", which
        // reintentar rebuilds the same way.
        const QString clave = d.origen + QLatin1Char('/') + QString::number(d.idOrigen);
        emision::Resultado r;
        // The counter grows on each emitir call, so emitting the same document again gives it a
        // new number, while reintentar keeps the stored one.
        r.numero = QStringLiteral("SETP%1").arg(990000000 + (++consecutivo_));
        // The code is a hex SHA-384 of the key, so a given document always gets the same code.
        r.codigo = QString::fromLatin1(QCryptographicHash::hash(clave.toUtf8(), QCryptographicHash::Sha384).toHex());
        r.qrUrl = QStringLiteral("https://catalogo-vpfe-hab.dian.gov.co/document/searchqr?documentkey=") + r.codigo;
        documentos_.insert(clave, r);
        return intentar(clave);
    }
    emision::Resultado reintentar(Contexto &, const QString &origen, qint64 idOrigen) override
    {
        return intentar(origen + QLatin1Char('/') + QString::number(idOrigen));
    }

private:
    emision::Resultado intentar(const QString &clave)
    {
        // intentos counts every attempt, from both emitir and reintentar.
        ++intentos;
        // A retry of a document never emitted starts from a default Resultado, with only the state
        // and message filled in.
        emision::Resultado r = documentos_.value(clave);
        // Queued states are consumed from the front: with {"rechazada", "emitida"} the first
        // attempt is rejected and the retry goes through; once the queue is empty, every attempt
        // is emitida.
        r.estado = proximos.isEmpty() ? QStringLiteral("emitida") : proximos.takeFirst();
        // Any state other than "rechazada" or "pendiente" gets the validated message.
        r.mensaje = r.estado == QStringLiteral("rechazada") ? QStringLiteral("Rechazo simulado: NIT del adquirente no válido")
                    : r.estado == QStringLiteral("pendiente") ? QStringLiteral("Sin respuesta del proveedor")
                                                              : QStringLiteral("Documento validado por la DIAN");
        documentos_.insert(clave, r);
        return r;
    }
    int consecutivo_ = 0;
    QHash<QString, emision::Resultado> documentos_;
};

// One POST of a batch sent at the same time.
struct PeticionParalela {
    QString base;            // server address
    QString ruta;
    QJsonObject cuerpo;
    QString token;
    QByteArray clave;        // Idempotency-Key
};

// Sends every request at once over `conexiones` connection pools and waits for all answers.
inline QList<RespuestaHttp> postEnParalelo(const QList<PeticionParalela> &peticiones, int conexiones = 4)
{
    // Requests are spread over the managers in turn (k % conexiones): 10 requests over 4 managers
    // give 3, 3, 2 and 2.
    std::vector<std::unique_ptr<QNetworkAccessManager>> redes;
    for (int k = 0; k < conexiones; ++k)
        redes.push_back(std::make_unique<QNetworkAccessManager>());
    QList<QNetworkReply *> respuestas;
    QEventLoop bucle;
    int pendientes = int(peticiones.size());
    for (int k = 0; k < peticiones.size(); ++k) {
        const PeticionParalela &p = peticiones.at(k);
        QNetworkRequest req(QUrl(p.base + p.ruta));
        req.setTransferTimeout(60000);
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        req.setRawHeader("Authorization", "Bearer " + p.token.toUtf8());
        // An empty key sends no Idempotency-Key header at all.
        if (!p.clave.isEmpty())
            req.setRawHeader("Idempotency-Key", p.clave);
        QNetworkReply *r = redes[size_t(k % conexiones)]->post(req, QJsonDocument(p.cuerpo).toJson(QJsonDocument::Compact));
        // The lambda captures the loop and the counter by reference; both outlive every reply
        // because the function blocks until the last one finishes.
        QObject::connect(r, &QNetworkReply::finished, &bucle, [&] {
            if (--pendientes == 0)
                bucle.quit();
        });
        respuestas.append(r);
    }
    // With an empty batch nothing would ever quit the loop, so exec is skipped.
    if (pendientes > 0)
        bucle.exec();
    QList<RespuestaHttp> out;
    // Answers come back in request order, not in the order they finished; a reply with no HTTP
    // status gives 0, and a body that is not a JSON object leaves json empty.
    for (QNetworkReply *r : respuestas) {
        RespuestaHttp h;
        h.status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        h.cuerpo = r->readAll();
        h.json = QJsonDocument::fromJson(h.cuerpo).object();
        out.append(h);
        r->deleteLater();
    }
    return out;
}

// A POST with a session and no Idempotency-Key (what an old or careless client would send).
inline RespuestaHttp postSinClave(ClienteHttp &http, const QString &ruta, const QJsonObject &cuerpo, const QString &token)
{
    // Only these two headers go out, whereas ClienteHttp::post adds a fresh key whenever it has a
    // token.
    return http.crudo("POST", ruta, QJsonDocument(cuerpo).toJson(QJsonDocument::Compact),
                      {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + token.toUtf8()}});
}
