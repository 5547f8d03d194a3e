/*
 * Seeds a business's products through SQL, with no server endpoints involved. Each product's
 * fields come from its index through nombre, barras and activo. sembrar writes a range of indices:
 * per product, one productos row whose id comes back through RETURNING, then its search words as
 * busqueda_terminos rows with that id. Last, it moves the 'producto' series to the range's end.
 * The whole call runs in a single transaction on db's connection.
 */
#pragma once
// A synthetic catalogue for the benchmarks: product names made of a kind, a brand, a descriptor
// and a size (kind i % 40, brand (i / 40) % 30, descriptor (i / 1200) % 10, size (i / 12000) % 10),
// barcodes 770 + (10^9 + i), every seventeenth product inactive; inserted with their search words
// straight into a business's tables, in ranges, so a catalogue can grow step by step.
#include "core/base_datos.h"
#include "core/claves.h"
#include "modulos/busqueda.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QStringList>

namespace catalogo_sintetico {
// These lists are const at namespace scope without inline, so each translation unit that includes
// this header gets its own copy. Their sizes of 40, 30, 10 and 10 are hard-coded in nombre.
const QStringList kNombres = {
    QStringLiteral("Arroz"), QStringLiteral("Aceite"), QStringLiteral("Azúcar"), QStringLiteral("Café"), QStringLiteral("Chocolate"),
    QStringLiteral("Galletas"), QStringLiteral("Leche"), QStringLiteral("Queso"), QStringLiteral("Yogur"), QStringLiteral("Jabón"),
    QStringLiteral("Detergente"), QStringLiteral("Champú"), QStringLiteral("Atún"), QStringLiteral("Sardinas"), QStringLiteral("Pasta"),
    QStringLiteral("Harina"), QStringLiteral("Sal"), QStringLiteral("Panela"), QStringLiteral("Fríjol"), QStringLiteral("Lenteja"),
    QStringLiteral("Arveja"), QStringLiteral("Avena"), QStringLiteral("Cereal"), QStringLiteral("Mantequilla"), QStringLiteral("Margarina"),
    QStringLiteral("Mayonesa"), QStringLiteral("Salsa"), QStringLiteral("Vinagre"), QStringLiteral("Gaseosa"), QStringLiteral("Jugo"),
    QStringLiteral("Agua"), QStringLiteral("Cerveza"), QStringLiteral("Vino"), QStringLiteral("Papel"), QStringLiteral("Servilletas"),
    QStringLiteral("Toallas"), QStringLiteral("Pañales"), QStringLiteral("Crema"), QStringLiteral("Desodorante"), QStringLiteral("Cepillo")};
const QStringList kMarcas = {
    QStringLiteral("Diana"), QStringLiteral("Roa"), QStringLiteral("Florhuila"), QStringLiteral("Manuelita"), QStringLiteral("Riopaila"),
    QStringLiteral("Colcafé"), QStringLiteral("Sello Rojo"), QStringLiteral("Águila"), QStringLiteral("Alpina"), QStringLiteral("Colanta"),
    QStringLiteral("Zenú"), QStringLiteral("Doria"), QStringLiteral("Noel"), QStringLiteral("Ramo"), QStringLiteral("Fruco"),
    QStringLiteral("Van Camps"), QStringLiteral("Nestlé"), QStringLiteral("Quaker"), QStringLiteral("Postobón"), QStringLiteral("Familia"),
    QStringLiteral("Scott"), QStringLiteral("Protex"), QStringLiteral("Fab"), QStringLiteral("Ariel"), QStringLiteral("Dersa"),
    QStringLiteral("Gourmet"), QStringLiteral("Premier"), QStringLiteral("Olímpica"), QStringLiteral("Éxito"), QStringLiteral("Ekono")};
const QStringList kDescriptores = {QStringLiteral("Premium"), QStringLiteral("Tradicional"), QStringLiteral("Light"), QStringLiteral("Integral"),
                                   QStringLiteral("Extra"), QStringLiteral("Clásico"), QStringLiteral("Orgánico"), QStringLiteral("Familiar"),
                                   QStringLiteral("Económico"), QStringLiteral("Especial")};
const QStringList kTamanos = {QStringLiteral("250 g"), QStringLiteral("500 g"), QStringLiteral("1 kg"), QStringLiteral("2 kg"), QStringLiteral("5 kg"),
                              QStringLiteral("350 ml"), QStringLiteral("1 L"), QStringLiteral("2 L"), QStringLiteral("x 6"), QStringLiteral("x 12")};

// With 300,000 products, indices 0 to 59,999 share their name with two others (i + 120000, i +
// 240000), and the rest with one other.
inline QString nombre(int i)
{
    return QStringLiteral("%1 %2 %3 %4").arg(kNombres.at(i % 40), kMarcas.at((i / 40) % 30), kDescriptores.at((i / 1200) % 10),
                                             kTamanos.at((i / 12000) % 10));
}
// For any non-negative int i, 10^9 + i has ten digits, so every barcode has thirteen characters; i
// = 42 gives "7701000000042".
inline QString barras(int i) { return QStringLiteral("770%1").arg(1000000000 + qint64(i)); }

// Index 0 is inactive, as are 17, 34 and so on.
inline bool activo(int i) { return i % 17 != 0; }

// Products [desde, hasta) of the business, in one transaction.
inline void sembrar(BaseDatos &db, qint64 negocio, int desde, int hasta)
{
    db.comenzar();
    QSqlQuery ins(db.conexion());
    ins.prepare(QStringLiteral(
        "INSERT INTO productos (id_negocio, codigo_comercial, codigo_clave, referencia, referencia_clave, codigo_barras, nombre, nombre_orden, "
        "unidad_medida, precio_venta, iva_rate, tribute_id, costo_unitario, stock_empaquetado, stock_actual, activo, creado_en, actualizado_en) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'Unidad', ?, 0.19, 1, ?, ?, ?, ?, '2026-01-01T00:00:00', '2026-01-01T00:00:00') RETURNING id_producto"));
    QSqlQuery term(db.conexion());
    term.prepare(QStringLiteral("INSERT INTO busqueda_terminos (id_negocio, entidad, termino, id_registro) VALUES (?, 'producto', ?, ?)"));
    // When desde ≥ hasta the loop inserts nothing, but the series below is still set to hasta.
    for (int i = desde; i < hasta; ++i) {
        // The draws depend only on i and on the order price-then-stock, so splitting a range
        // across calls does not change any product.
        QRandomGenerator rng(quint32(42 + i));
        const QString nom = nombre(i);
        const QString codigo = QStringLiteral("PRD-%1").arg(i + 1, 6, 10, QLatin1Char('0'));
        const QString ref = QStringLiteral("R%1").arg(i);
        const qint64 precio = 100000 + qint64(rng.bounded(5000000));
        const double stock = rng.bounded(40);
        // The values are bound by position to the thirteen placeholders in column order.
        // costo_unitario takes half the price, truncated, and both stock columns take the same
        // draw of 0 to 39.
        const QVariantList v = {negocio, codigo, claves::deTexto(codigo), ref, claves::deTexto(ref), barras(i), nom, busqueda::normalizar(nom),
                                precio, precio / 2, stock, stock, activo(i) ? 1 : 0};
        for (int k = 0; k < v.size(); ++k)
            ins.bindValue(k, v.at(k));
        // next() reads the id from RETURNING, and finish() frees that result so the prepared
        // statement can run again. Either failure aborts the process through qFatal.
        if (!ins.exec() || !ins.next())
            qFatal("insert failed");
        const qint64 id = ins.value(0).toLongLong();
        ins.finish();
        // Each word gets its own row for the same product id, under entidad 'producto'.
        for (const QString &w : busqueda::terminos({nom, ref, codigo, barras(i)})) {
            term.bindValue(0, negocio);
            term.bindValue(1, w);
            term.bindValue(2, id);
            if (!term.exec())
                qFatal("term insert failed");
        }
    }
    // The two uses of :u take the same value. On a second call the upsert replaces ultimo rather
    // than failing on the existing (id_negocio, serie) row.
    db.ejecutar(QStringLiteral("INSERT INTO series (id_negocio, serie, ultimo) VALUES (:n, 'producto', :u) "
                               "ON CONFLICT (id_negocio, serie) DO UPDATE SET ultimo = :u"),
                {{":u", hasta}, {":n", negocio}});
    db.confirmar();
}
}
