// Time to build an 80 mm sale receipt and write its PDF bytes (layout, fonts, logo, QR code),
// the way the point of sale does before it opens the print dialog. Prints the median and the 95th
// percentile in milliseconds for a short cash receipt and for a long electronic invoice with a
// logo, withholdings and its DIAN QR code, and the median of the processor time the process spent
// on each (steadier than the elapsed time on a machine busy with other work). Goal: a receipt in
// at most 10 ms.
//
//   bench_recibo [--repeticiones R]
#include "cifras.h"
#include "utils/export/recibo_venta_pdf.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {
QJsonObject venta(int lineas, bool dian)
{
    QJsonArray detalles;
    qint64 total = 0;
    for (int i = 0; i < lineas; ++i) {
        const qint64 subtotal = 1190 * (i + 3);
        total += subtotal;
        detalles.append(QJsonObject{{"nombre", QStringLiteral("Producto de prueba número %1 con nombre largo").arg(i + 1)},
                                    {"cantidad", i % 3 + 1}, {"subtotal", double(subtotal)}, {"iva_rate", 0.19},
                                    {"modificadores", i % 4 == 0 ? QJsonArray{QJsonObject{{"nombre", "Extra"}, {"delta_precio", 500}}} : QJsonArray{}}});
    }
    QJsonObject v{{"id_venta", 123}, {"codigo_comercial", "VEN-000123"}, {"fecha", "2026-03-03T14:05:09"}, {"nombre_usuario", "Cajera"},
                  {"tipo_venta", "Contado"}, {"metodo_pago", "Efectivo"}, {"detalles", detalles}, {"total", double(total)},
                  {"efectivo_recibido", double(total + 5000)}, {"cambio", 5000}};
    if (dian) {
        v.insert("nombre_cliente", "COMERCIALIZADORA ANDINA S.A.S.");
        v.insert("identificacion_cliente", "901555222");
        v.insert("valor_retencion", 4000);
        v.insert("tarifa_retencion", 4);
        v.insert("valor_reteiva", 2850);
        v.insert("total", double(total - 6850));
        v.insert("estado_dian", "emitida");
        v.insert("tipo_documento_dian", "factura");
        v.insert("numero_dian", "SETP990000123");
        v.insert("cufe", "3f1c9a7e5b2d4c6e8a0b1d3f5e7c9a1b3d5f7e9c1a3b5d7f9e1c3a5b7d9f1e3c5a7b9d1f3e5c7a9b1d3f5e7c9a");
        v.insert("qr_url", "https://catalogo-vpfe.dian.gov.co/document/searchqr?documentkey=3f1c9a7e5b2d4c6e8a0b1d3f5e7c9a1b");
    }
    return v;
}

QByteArray logo()
{
    QImage img(600, 240, QImage::Format_ARGB32);
    img.fill(QColor(20, 90, 160));
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return b;
}

void medir(const char *que, const QByteArray &clave, const QJsonObject &v, const QJsonObject &sesion, const std::optional<QByteArray> &l, int repeticiones)
{
    qsizetype bytes = ReciboVentaPdf::documento(v, sesion, l).pdf().size();   // warm-up: fonts, caches
    auto cpu = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    QList<double> ms, cpuMs;
    for (int i = 0; i < repeticiones; ++i) {
        QElapsedTimer t;
        const double c0 = cpu();
        t.start();
        bytes = ReciboVentaPdf::documento(v, sesion, l).pdf().size();
        ms.append(double(t.nsecsElapsed()) / 1e6);
        cpuMs.append(cpu() - c0);
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpuMs.begin(), cpuMs.end());
    const double mediana = ms.at(ms.size() / 2), p95 = ms.at(std::min<qsizetype>(ms.size() - 1, qsizetype(ms.size() * 0.95)));
    std::printf("%-52s %8.2f %8.2f %8.2f   %7lld\n", que, mediana, p95, cpuMs.at(cpuMs.size() / 2), qlonglong(bytes));
    cifras::anotar(clave + ".mediana_ms", mediana);
    cifras::anotar(clave + ".p95_ms", p95);
}
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    cifras::salidaPorLineas();
    int repeticiones = 200;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--repeticiones")
            repeticiones = std::max(1, QByteArray(argv[i + 1]).toInt());
    const QJsonObject sesion{{"nombre_negocio", "Panadería La Espiga"}, {"nit", "900123456-7"}, {"direccion_negocio", "Calle 10 # 43-12"},
                             {"telefono_negocio", "604 444 5566"},
                             {"ajustes_operativos", QJsonObject{{"doc_pie_legal", "Régimen común. Resolución DIAN 18764000001."}}}};
    std::printf("receipt PDF render (build + bytes), %d runs          median ms   p95 ms   cpu ms    bytes\n", repeticiones);
    medir("cash receipt, 5 lines, no logo", "recibo.contado_5", venta(5, false), sesion, std::nullopt, repeticiones);
    medir("cash receipt, 5 lines, logo", "recibo.contado_5_logo", venta(5, false), sesion, logo(), repeticiones);
    medir("electronic invoice, 5 lines, logo, QR, withholdings", "recibo.factura_5", venta(5, true), sesion, logo(), repeticiones);
    medir("electronic invoice, 40 lines, logo, QR, withholdings", "recibo.factura_40", venta(40, true), sesion, logo(), repeticiones);
    cifras::imprimir();
    return 0;
}
