/*
 * Writes a synthetic product catalogue for one business straight into the database with SQL,
 * without going through the server. nombre, barras and activo derive a product's fields from its
 * index alone. sembrar inserts a range of indices in one transaction: for each, one productos row
 * whose id is read back, then the words busqueda::terminos returns as busqueda_terminos rows
 * pointing at that id. It ends by setting the business's 'producto' series to the range's end.
 * Each product's random draws are seeded by its own index, so seeding in steps yields the same
 * rows as one call.
 */
#pragma once
// A large catalogue for the benchmarks: products of one business written straight into the
// server's database in one transaction, with their search words, as the product endpoints would
// leave them. Names read like a Colombian shop's shelf ("Arroz Diana Premium 500 g").
//
//   catalogo_grande::sembrar(srv.db(), negocio.idNegocio, 100000);
//   http.get("/api/productos/barcode/" + id + "?codigo=" + catalogo_grande::barras(42));
#include "core/base_datos.h"
#include "core/claves.h"
#include "modulos/busqueda.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QStringList>

namespace catalogo_grande {
// nombre hard-codes 40, 30, 10 and 10 as the sizes of these four lists. Adding an entry leaves it
// unused, and removing one sends at() past the end.
inline const QStringList kNombres = {
    QStringLiteral("Arroz"), QStringLiteral("Aceite"), QStringLiteral("Azúcar"), QStringLiteral("Café"), QStringLiteral("Chocolate"),
    QStringLiteral("Galletas"), QStringLiteral("Leche"), QStringLiteral("Queso"), QStringLiteral("Yogur"), QStringLiteral("Jabón"),
    QStringLiteral("Detergente"), QStringLiteral("Champú"), QStringLiteral("Atún"), QStringLiteral("Sardinas"), QStringLiteral("Pasta"),
    QStringLiteral("Harina"), QStringLiteral("Sal"), QStringLiteral("Panela"), QStringLiteral("Fríjol"), QStringLiteral("Lenteja"),
    QStringLiteral("Arveja"), QStringLiteral("Avena"), QStringLiteral("Cereal"), QStringLiteral("Mantequilla"), QStringLiteral("Margarina"),
    QStringLiteral("Mayonesa"), QStringLiteral("Salsa"), QStringLiteral("Vinagre"), QStringLiteral("Gaseosa"), QStringLiteral("Jugo"),
    QStringLiteral("Agua"), QStringLiteral("Cerveza"), QStringLiteral("Vino"), QStringLiteral("Papel"), QStringLiteral("Servilletas"),
    QStringLiteral("Toallas"), QStringLiteral("Pañales"), QStringLiteral("Crema"), QStringLiteral("Desodorante"), QStringLiteral("Cepillo")};
inline const QStringList kMarcas = {
    QStringLiteral("Diana"), QStringLiteral("Roa"), QStringLiteral("Florhuila"), QStringLiteral("Manuelita"), QStringLiteral("Riopaila"),
    QStringLiteral("Colcafé"), QStringLiteral("Sello Rojo"), QStringLiteral("Águila"), QStringLiteral("Alpina"), QStringLiteral("Colanta"),
    QStringLiteral("Zenú"), QStringLiteral("Doria"), QStringLiteral("Noel"), QStringLiteral("Ramo"), QStringLiteral("Fruco"),
    QStringLiteral("Van Camps"), QStringLiteral("Nestlé"), QStringLiteral("Quaker"), QStringLiteral("Postobón"), QStringLiteral("Familia"),
    QStringLiteral("Scott"), QStringLiteral("Protex"), QStringLiteral("Fab"), QStringLiteral("Ariel"), QStringLiteral("Dersa"),
    QStringLiteral("Gourmet"), QStringLiteral("Premier"), QStringLiteral("Olímpica"), QStringLiteral("Éxito"), QStringLiteral("Ekono")};
inline const QStringList kDescriptores = {QStringLiteral("Premium"), QStringLiteral("Tradicional"), QStringLiteral("Light"), QStringLiteral("Integral"),
                                   QStringLiteral("Extra"), QStringLiteral("Clásico"), QStringLiteral("Orgánico"), QStringLiteral("Familiar"),
                                   QStringLiteral("Económico"), QStringLiteral("Especial")};
inline const QStringList kTamanos = {QStringLiteral("250 g"), QStringLiteral("500 g"), QStringLiteral("1 kg"), QStringLiteral("2 kg"), QStringLiteral("5 kg"),
                              QStringLiteral("350 ml"), QStringLiteral("1 L"), QStringLiteral("2 L"), QStringLiteral("x 6"), QStringLiteral("x 12")};

// The name of the i-th product.
inline QString nombre(int i)
{
    // Each list advances once the previous one has cycled. For example, i = 12345 gives kind 25,
    // brand 308 % 30 = 8, descriptor 10 % 10 = 0 and size 1 % 10 = 1. The whole cycle is
    // 40·30·10·10 = 120,000, so index i + 120000 repeats the name of i.
    return QStringLiteral("%1 %2 %3 %4").arg(kNombres.at(i % 40), kMarcas.at((i / 40) % 30), kDescriptores.at((i / 1200) % 10),
                                             kTamanos.at((i / 12000) % 10));
}
// The barcode of the i-th product.
inline QString barras(int i) { return QStringLiteral("770%1").arg(1000000000 + qint64(i)); }

// Whether the i-th product is active: every seventeenth one is not.
inline bool activo(int i) { return i % 17 != 0; }

// Inserts products [desde, hasta) in one transaction, so a catalogue can grow step by step; stock
// 0..39 and prices 1,000 to 51,000 pesos, each product's drawn from its own index (the same
// catalogue whatever the steps).
inline void sembrar(BaseDatos &db, qint64 negocio, int desde, int hasta)
{
    // Nothing this call inserts is committed until confirmar at the end. Both statements are
    // prepared on db.conexion() so that they run inside that transaction.
    db.comenzar();
    QSqlQuery ins(db.conexion());
    ins.prepare(QStringLiteral(
        "INSERT INTO productos (id_negocio, codigo_comercial, codigo_clave, referencia, referencia_clave, codigo_barras, nombre, nombre_orden, "
        "unidad_medida, precio_venta, iva_rate, tribute_id, costo_unitario, stock_empaquetado, stock_actual, activo, creado_en, actualizado_en) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'Unidad', ?, 0.19, 1, ?, ?, ?, ?, '2026-01-01T00:00:00', '2026-01-01T00:00:00') RETURNING id_producto"));
    QSqlQuery term(db.conexion());
    term.prepare(QStringLiteral("INSERT INTO busqueda_terminos (id_negocio, entidad, termino, id_registro) VALUES (?, 'producto', ?, ?)"));
    for (int i = desde; i < hasta; ++i) {
        // Seeding by 42 + i ties the draws to the index, not to desde. The draw order (price, then
        // stock) is part of that: swapping it changes every product.
        QRandomGenerator rng(quint32(42 + i));
        const QString nom = nombre(i);
        // The width 6 is a minimum: i = 0 gives "PRD-000001", while i = 1234567 gives seven
        // digits.
        const QString codigo = QStringLiteral("PRD-%1").arg(i + 1, 6, 10, QLatin1Char('0'));
        const QString ref = QStringLiteral("R%1").arg(i);
        // bounded(5000000) returns 0 to 4,999,999, so precio lies in [100000, 5100000).
        // costo_unitario is precio / 2 in integer division, e.g. 100001 gives 50000.
        const qint64 precio = 100000 + qint64(rng.bounded(5000000));
        const double stock = rng.bounded(40);
        // The order must match the thirteen placeholders: business, code and its key, reference
        // and its key, barcode, name, normalized name, sale price, cost, stock twice, active flag.
        const QVariantList v = {negocio, codigo, claves::deTexto(codigo), ref, claves::deTexto(ref), barras(i), nom, busqueda::normalizar(nom),
                                precio, precio / 2, stock, stock, activo(i) ? 1 : 0};
        for (int k = 0; k < v.size(); ++k)
            ins.bindValue(k, v.at(k));
        // qFatal ends the process here, so the open transaction is never confirmed.
        if (!ins.exec() || !ins.next())
            qFatal("insert failed");
        const qint64 id = ins.value(0).toLongLong();
        // finish releases the RETURNING result before the statement is executed again for the next
        // product.
        ins.finish();
        for (const QString &w : busqueda::terminos({nom, ref, codigo, barras(i)})) {
            term.bindValue(0, negocio);
            term.bindValue(1, w);
            term.bindValue(2, id);
            if (!term.exec())
                qFatal("term insert failed");
        }
    }
    // ultimo becomes hasta, which is the number in the code of the range's last product. The
    // upsert overwrites any earlier value, so later steps move it forward. An empty range still
    // sets it to hasta.
    db.ejecutar(QStringLiteral("INSERT INTO series (id_negocio, serie, ultimo) VALUES (:n, 'producto', :u) "
                               "ON CONFLICT (id_negocio, serie) DO UPDATE SET ultimo = :u"),
                {{":u", hasta}, {":n", negocio}});
    db.confirmar();
}

// Inserts `total` products in one transaction.
inline void sembrar(BaseDatos &db, qint64 negocio, int total) { sembrar(db, negocio, 0, total); }
}
