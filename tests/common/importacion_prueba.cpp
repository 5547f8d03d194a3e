/*
 * Builds migration workbooks of generated clients, products and suppliers, wraps a file in a
 * multipart body, uploads it to the business's Excel import endpoint, and polls the resulting job
 * until it finishes. subir chains iniciar, which starts the job, with esperar, which waits for it
 * and reshapes the finished job into an ordinary response. Each row builder depends only on its
 * index, so the same index always yields the same row.
 */
#include "importacion_prueba.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTest>

namespace importacion_prueba {
namespace {
// Each C string is read as UTF-8, so accented header text survives.
QVariantList textos(std::initializer_list<const char *> l)
{
    QVariantList v;
    for (const char *t : l)
        v << QString::fromUtf8(t);
    return v;
}

// Built once on first use; rows cycle through these five department and city pairs by index.
const QList<std::pair<QString, QString>> &lugares()
{
    static const QList<std::pair<QString, QString>> l = {
        {QStringLiteral("Antioquia"), QStringLiteral("Medellín")},   {QStringLiteral("Cundinamarca"), QStringLiteral("Chía")},
        {QStringLiteral("Valle del Cauca"), QStringLiteral("Cali")}, {QStringLiteral("Atlántico"), QStringLiteral("Barranquilla")},
        {QStringLiteral("Santander"), QStringLiteral("Bucaramanga")}};
    return l;
}
}

QVariantList cabeceraClientes()
{
    return textos({"nombre", "identificacion", "tipo_persona", "email", "telefono", "departamento", "ciudad", "direccion",
                   "cupo_credito"});
}

QVariantList cabeceraProductos()
{
    return textos({"nombre", "precio_venta", "iva", "codigo_barras", "referencia", "unidad_medida", "unidades_por_empaque",
                   "permite_menudeo", "stock_inicial", "ultimo_costo"});
}

QVariantList cabeceraProveedores()
{
    return textos({"nit", "nombre_empresa", "tipo_persona", "departamento", "ciudad", "direccion", "vendedor_nombre",
                   "vendedor_telefono", "vendedor_email", "obligado_facturar"});
}

QVariantList filaCliente(int i)
{
    // The index modulo five picks the place, so i = 7 gives Cundinamarca and Chía.
    const auto &[dep, ciu] = lugares().at(i % lugares().size());
    // The identification is "10" plus i padded to eight digits, so i = 42 gives 1000000042. Every
    // third client, index 0 included, is juridica. The credit limit cycles from 0 to 900000 in
    // steps of 100000.
    return {QStringLiteral("Cliente Migrado %1").arg(i), QStringLiteral("10%1").arg(i, 8, 10, QLatin1Char('0')),
            i % 3 == 0 ? QStringLiteral("juridica") : QStringLiteral("natural"), QStringLiteral("cliente%1@example.com").arg(i),
            QStringLiteral("300%1").arg(i, 7, 10, QLatin1Char('0')), dep, ciu, QStringLiteral("Cra %1 #10-20").arg(i % 90 + 1),
            double((i % 10) * 100000)};
}

QVariantList filaProducto(int i)
{
    // The IVA rate cycles 19, 5, 0 with i % 3.
    static const double ivas[] = {19, 5, 0};
    // Price is 1000 + (i % 500) * 100, so i = 503 gives 1300. Every fourth product comes in packs
    // of 12 with menudeo "SI"; the rest have 1 and "NO".
    return {QStringLiteral("Producto Migrado %1").arg(i), double(1000 + (i % 500) * 100), ivas[i % 3],
            QStringLiteral("770%1").arg(i, 10, 10, QLatin1Char('0')), QStringLiteral("REF-%1").arg(i, 6, 10, QLatin1Char('0')),
            QStringLiteral("Unidad"), double(i % 4 == 0 ? 12 : 1), i % 4 == 0 ? QStringLiteral("SI") : QStringLiteral("NO"),
            double(i % 40 + 1), double(600 + (i % 500) * 60)};
}

QVariantList filaProveedor(int i)
{
    const auto &[dep, ciu] = lugares().at(i % lugares().size());
    // The NIT is 800, then i padded to six digits, then a dash and the last digit of i, so i = 12
    // gives 800000012-2. Every fifth supplier is marked not obliged to invoice.
    return {QStringLiteral("800%1-%2").arg(i, 6, 10, QLatin1Char('0')).arg(i % 10), QStringLiteral("Proveedor Migrado %1 S.A.S.").arg(i),
            QStringLiteral("juridica"), dep, ciu, QStringLiteral("Cll %1 #40-50").arg(i % 90 + 1), QStringLiteral("Vendedor %1").arg(i),
            QStringLiteral("310%1").arg(i, 7, 10, QLatin1Char('0')), QStringLiteral("ventas%1@example.com").arg(i),
            i % 5 == 0 ? QStringLiteral("NO") : QStringLiteral("SI")};
}

QList<libro_prueba::Hoja> migracion(int clientes, int productos, int proveedores)
{
    // The header is the first row of each sheet, and data rows follow it.
    libro_prueba::Hoja c{QStringLiteral("Clientes"), {cabeceraClientes()}};
    for (int i = 0; i < clientes; ++i)
        c.filas << filaCliente(i);
    libro_prueba::Hoja p{QStringLiteral("Productos"), {cabeceraProductos()}};
    for (int i = 0; i < productos; ++i)
        p.filas << filaProducto(i);
    libro_prueba::Hoja v{QStringLiteral("Proveedores"), {cabeceraProveedores()}};
    for (int i = 0; i < proveedores; ++i)
        v.filas << filaProveedor(i);
    // The instructions sheet comes first, followed by Clientes, Productos and Proveedores in that
    // order.
    return {{QStringLiteral("Instrucciones"), {{QStringLiteral("PLANTILLA DE MIGRACIÓN — ORVANE VEL")}}}, c, p, v};
}

QByteArray cuerpoMultipart(const QByteArray &archivo, const QString &nombre, QByteArray *contentType)
{
    const QByteArray limite = "----orvane-prueba-7c1f";
    *contentType = "multipart/form-data; boundary=" + limite;
    // One part named "archivo" carries the raw bytes and is followed by the closing boundary;
    // contentType must point to storage for the matching header.
    return "--" + limite + "\r\nContent-Disposition: form-data; name=\"archivo\"; filename=\"" + nombre.toUtf8()
           + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + archivo + "\r\n--" + limite + "--\r\n";
}

RespuestaHttp subir(ClienteHttp &http, const NegocioPrueba &n, const QByteArray &archivo, bool confirmar,
                    const QByteArray &claveIdempotencia, const QString &nombre)
{
    const RespuestaHttp inicio = iniciar(http, n, archivo, confirmar, claveIdempotencia, nombre);
    // Anything other than 202 is returned as it is, without polling.
    if (inicio.status != 202)
        return inicio;
    return esperar(http, n, inicio.json.value(QStringLiteral("id_trabajo")).toString());
}

RespuestaHttp iniciar(ClienteHttp &http, const NegocioPrueba &n, const QByteArray &archivo, bool confirmar,
                      const QByteArray &claveIdempotencia, const QString &nombre)
{
    QByteArray tipo;
    const QByteArray cuerpo = cuerpoMultipart(archivo, nombre, &tipo);
    QList<QPair<QByteArray, QByteArray>> h{{"Content-Type", tipo}, {"Authorization", "Bearer " + n.access.toUtf8()}};
    // The header is only sent for a non-empty key.
    if (!claveIdempotencia.isEmpty())
        h.append({"Idempotency-Key", claveIdempotencia});
    // confirmar travels as 1 or 0 in the query string.
    return http.crudo("POST", QStringLiteral("/api/importacion/%1/excel?confirmar=%2").arg(n.idNegocio).arg(confirmar ? 1 : 0), cuerpo, h);
}

RespuestaHttp esperar(ClienteHttp &http, const NegocioPrueba &n, const QString &idTrabajo, const std::function<void(const QJsonObject &)> &alSondear)
{
    const QString ruta = QStringLiteral("/api/importacion/%1/trabajos/%2").arg(n.idNegocio).arg(idTrabajo);
    QElapsedTimer reloj;
    reloj.start();
    // The job is polled for up to 600000 ms, ten minutes, with a 10 ms wait between polls.
    while (reloj.elapsed() < 600000) {
        const RespuestaHttp e = http.get(ruta, n.access);
        if (e.status != 200)
            return e;
        // The callback sees each raw job state, the finished one included.
        if (alSondear)
            alSondear(e.json);
        if (e.json.value(QStringLiteral("estado")).toString() == QStringLiteral("terminado")) {
            // The HTTP status, JSON and body are replaced with the job's own status and
            // "resultado", so callers read the result like a synchronous upload.
            RespuestaHttp r = e;
            r.status = e.json.value(QStringLiteral("status")).toInt();
            r.json = e.json.value(QStringLiteral("resultado")).toObject();
            r.cuerpo = QJsonDocument(r.json).toJson(QJsonDocument::Compact);
            return r;
        }
        QTest::qWait(10);
    }
    // On timeout a default-constructed response is returned.
    return {};
}
}
