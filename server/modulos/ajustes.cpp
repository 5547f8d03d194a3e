// Inventory adjustments: one document corrects the stock of several products at one branch, by a
// physical count or by entries and exits. The document, its lines and every stock change happen in
// the request's one transaction, through stock::aplicar; the list and the detail read them back.
#include "core/base_datos.h"
#include "core/http.h"
#include "core/listas.h"
#include "core/numeracion.h"
#include "core/modulos.h"
#include "core/servicios.h"
#include "modulos/busqueda.h"
#include "modulos/productos.h"
#include "modulos/stock.h"
#include "modulos/referencias.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {
// The permission section the three routes check, with "crear" for the batch and "ver" for the list
// and the detail.
const QString kSeccion = QStringLiteral("AJUSTE_INVENTARIO");
// The entity name under which documents are indexed and searched. indexar and subconsultaIds must
// use the same one for search hits to match.
const QString kEntidadBusqueda = QStringLiteral("AJUSTE");
const QString kEntrada = QStringLiteral("ENTRADA");
const QString kSalida = QStringLiteral("SALIDA");
// Checked against the array size before any line is parsed.
constexpr int kMaxLineas = 500;

// One line as the body sends it, before the product's package rules reshape its quantity.
struct LineaPedida {
    qint64 idProducto = 0;
    QString tipo;        // ENTRADA or SALIDA
    // Always above zero once leerLineas accepts it; the direction comes from tipo.
    double cantidad = 0; // magnitude
    QString motivo;
};

QList<LineaPedida> leerLineas(const QJsonObject &b)
{
    const QJsonValue v = b.value(QStringLiteral("lineas"));
    if (!v.isArray())
        err::solicitudInvalida(QStringLiteral("El ajuste debe traer sus líneas"));
    const QJsonArray a = v.toArray();
    if (a.isEmpty())
        err::solicitudInvalida(QStringLiteral("Agrega al menos un producto al ajuste"));
    if (a.size() > kMaxLineas)
        err::solicitudInvalida(QStringLiteral("Un ajuste admite máximo %1 productos").arg(kMaxLineas));
    QList<LineaPedida> out;
    QSet<qint64> vistos;
    for (int i = 0; i < a.size(); ++i) {
        if (!a.at(i).isObject())
            err::solicitudInvalida(QStringLiteral("La línea %1 del ajuste no es válida").arg(i + 1));
        const QJsonObject o = a.at(i).toObject();
        LineaPedida l;
        l.idProducto = referencias::idObligatorio(o, QStringLiteral("id_producto"), QStringLiteral("producto"));
        // Upper-cased first, so "entrada" and "Salida" are accepted and stored in the canonical
        // form.
        l.tipo = campos::texto(o, QStringLiteral("tipo_movimiento"), QStringLiteral("tipo de movimiento"), 20).toUpper();
        if (l.tipo != kEntrada && l.tipo != kSalida)
            err::solicitudInvalida(QStringLiteral("El tipo de movimiento debe ser ENTRADA o SALIDA"));
        // Rounded before the zero test, so a quantity that rounds to nothing is rejected too.
        // isfinite also rejects NaN and infinities, which `<= 0` alone would let through.
        l.cantidad = stock::redondear(campos::cantidad(o, QStringLiteral("cantidad"), QStringLiteral("cantidad")));
        if (!std::isfinite(l.cantidad) || l.cantidad <= 0)
            err::solicitudInvalida(QStringLiteral("La cantidad de cada línea debe ser mayor que cero"));
        l.motivo = campos::textoOpcional(o, QStringLiteral("motivo"), QStringLiteral("motivo de la línea"), 300);
        // Each product may appear only once, so it gets one line and one stock change per
        // document. Two lines for product 5 are refused even if one is an entry and the other an
        // exit.
        if (vistos.contains(l.idProducto))
            err::solicitudInvalida(QStringLiteral("Un producto aparece dos veces en el ajuste"));
        vistos.insert(l.idProducto);
        out.append(l);
    }
    return out;
}

// Quantities by unit of the document's lines: {"entradas": {unit: qty}, "salidas": {...}, and the
// totals}.
struct PorUnidad {
    QJsonObject entradas, salidas;
    double totalEntrada = 0, totalSalida = 0;
};

// Sums every document of `ids` in one query. Each id gets its own placeholder: {9, 12} binds "IN
// (:a0, :a1)". A document with no detail rows gets no entry, and callers' value() then yields the
// zeroed default.
QHash<qint64, PorUnidad> porUnidadDe(BaseDatos &db, const QList<qint64> &ids)
{
    QHash<qint64, PorUnidad> out;
    if (ids.isEmpty())
        return out;
    ParametrosLista p;
    QStringList marcas;
    for (int i = 0; i < ids.size(); ++i) {
        marcas << QStringLiteral(":a%1").arg(i);
        p.append({marcas.last(), ids.at(i)});
    }
    const QJsonArray filas = db.filas(QStringLiteral(
        "SELECT id_ajuste, unidad, tipo_movimiento, SUM(cantidad) AS cantidad FROM ajustes_detalle WHERE id_ajuste IN (%1) "
        "GROUP BY id_ajuste, unidad, tipo_movimiento ORDER BY id_ajuste, unidad").arg(marcas.join(QStringLiteral(", "))), p);
    for (const QJsonValue &v : filas) {
        const QJsonObject f = v.toObject();
        // operator[] creates the document's entry on its first row.
        PorUnidad &u = out[f.value(QStringLiteral("id_ajuste")).toInteger()];
        const double c = stock::redondear(f.value(QStringLiteral("cantidad")).toDouble());
        const QString unidad = f.value(QStringLiteral("unidad")).toString();
        // Any movement type other than ENTRADA is counted as an exit.
        if (f.value(QStringLiteral("tipo_movimiento")).toString() == kEntrada) {
            u.entradas.insert(unidad, c);
            u.totalEntrada += c;
        } else {
            u.salidas.insert(unidad, c);
            u.totalSalida += c;
        }
    }
    return out;
}

// Money columns go out in pesos by their type; these rows have nothing else to format.
const FormatoFila kFormatoDoc{};
// Shared by the list and the detail, so both return the same fields.
const QString kColumnasDoc = QStringLiteral(
    "a.id_ajuste, a.id_negocio, a.id_sede, se.nombre AS sede, a.codigo_comercial, a.motivo, a.observaciones, a.modo, "
    "a.usuario, a.num_lineas, a.total_costo, a.tipo_resumen, a.fecha");

// Works on its own copy of the row. The totals add every unit together: 5 kg plus 3 und in and 2
// out give total_entrada 8 and neto 6.
QJsonObject documento(QJsonObject f, const PorUnidad &u)
{
    f.insert(QStringLiteral("entradas_por_unidad"), u.entradas);
    f.insert(QStringLiteral("salidas_por_unidad"), u.salidas);
    f.insert(QStringLiteral("total_entrada"), stock::redondear(u.totalEntrada));
    f.insert(QStringLiteral("total_salida"), stock::redondear(u.totalSalida));
    f.insert(QStringLiteral("neto"), stock::redondear(u.totalEntrada - u.totalSalida));
    // Absent values are left out rather than sent as null.
    for (const QString &k : {QStringLiteral("id_sede"), QStringLiteral("sede"), QStringLiteral("observaciones")})
        if (f.value(k).isNull())
            f.remove(k);
    return f;
}

// The whole document with its lines; 404 when it is not there.
QJsonObject documentoCompleto(BaseDatos &db, qint64 id)
{
    const auto f = db.fila(QStringLiteral("SELECT %1 FROM ajustes_inventario a LEFT JOIN sedes se ON se.id_sede = a.id_sede "
                                          "WHERE a.id_ajuste = :a").arg(kColumnasDoc),
                           {{":a", id}}, kFormatoDoc);
    if (!f)
        err::noEncontrado(QStringLiteral("Ajuste no encontrado"));
    // The document's quantities by unit, zeroed when it has no lines.
    QJsonObject doc = documento(*f, porUnidadDe(db, {id}).value(id));
    QJsonArray lineas;
    for (const QJsonValue &v : db.filas(QStringLiteral(
             "SELECT id_detalle_ajuste, id_ajuste, id_producto, producto, referencia, unidad, tipo_movimiento, cantidad, costo_unitario, "
             "costo_del_ajuste, motivo, stock_anterior, stock_resultante FROM ajustes_detalle WHERE id_ajuste = :a ORDER BY id_detalle_ajuste"),
             {{":a", id}}, kFormatoDoc)) {
        QJsonObject l = v.toObject();
        // Lines with a null or empty reason lose the key, so a client reads the document's motivo
        // for them.
        if (l.value(QStringLiteral("motivo")).isNull() || l.value(QStringLiteral("motivo")).toString().isEmpty())
            l.remove(QStringLiteral("motivo"));
        lineas.append(l);
    }
    doc.insert(QStringLiteral("lineas"), lineas);
    return doc;
}

// ---------------------------------------------------------------------------------------------
// Handlers

Respuesta registrarLote(Contexto &c)
{
    const QJsonObject b = c.req.cuerpo();
    const qint64 n = c.negocio();
    const auto sedePedida = referencias::id(b, QStringLiteral("id_sede"), QStringLiteral("sede"));
    // A user bound to a branch adjusts that branch only; naming none means it too.
    if (sedePedida)
        c.exigirSedePropia(*sedePedida);
    const std::optional<qint64> atada = c.yo().sedeAtada();
    // The branch is the one named, else the caller's bound branch, else the business's main one.
    // exigirSede returns the name used in messages, the audit text and the search text.
    const qint64 sede = sedePedida ? *sedePedida : atada ? *atada : stock::sedePrincipal(c.db, n);
    const QString nombreSede = stock::exigirSede(c.db, n, sede);
    const QString motivo = campos::texto(b, QStringLiteral("motivo"), QStringLiteral("motivo"), 300);
    const QString observaciones = campos::textoOpcional(b, QStringLiteral("observaciones"), QStringLiteral("observaciones"), 1000);
    // The mode is stored on the document; below, every line is applied by its own tipo whatever
    // the mode.
    QString modo = campos::textoOpcional(b, QStringLiteral("modo"), QStringLiteral("modo"), 20).toLower();
    if (modo.isEmpty())
        modo = QStringLiteral("movimiento");
    if (modo != QStringLiteral("conteo") && modo != QStringLiteral("movimiento"))
        err::solicitudInvalida(QStringLiteral("El modo debe ser conteo o movimiento"));
    // All of the body is checked before a number is taken and the header is written.
    const QList<LineaPedida> lineas = leerLineas(b);

    const qint64 numero = numeracion::siguiente(c.db, n, QStringLiteral("ajuste"));
    // For example, number 37 gives "AJ-00037".
    const QString codigo = QStringLiteral("AJ-%1").arg(numero, 5, 10, QLatin1Char('0'));
    const QString ahora = c.ahoraIso();
    const Llamante &yo = c.yo();
    // Stored as NULL when the caller has no user id above zero; the display name is recorded
    // either way.
    const QVariant usuario = yo.idUsuario > 0 ? QVariant(yo.idUsuario) : QVariant();
    const QString nombreUsuario = yo.nombreCompleto.isEmpty() ? yo.username : yo.nombreCompleto;
    // The header goes in first so movements and detail rows can point at its id. num_lineas,
    // total_costo and tipo_resumen are filled in by the UPDATE after the loop.
    const qint64 id = c.db.insertar(QStringLiteral(
        "INSERT INTO ajustes_inventario (id_negocio, id_sede, numero, codigo_comercial, motivo, observaciones, modo, id_usuario, usuario, "
        "fecha) VALUES (:n, :s, :num, :cod, :m, :o, :modo, :u, :un, :f) RETURNING id_ajuste"),
        {{":n", n}, {":s", sede}, {":num", numero}, {":cod", codigo}, {":m", motivo},
         {":o", observaciones.isEmpty() ? QVariant() : QVariant(observaciones)}, {":modo", modo}, {":u", usuario},
         {":un", nombreUsuario}, {":f", ahora}});

    // Read once and applied to every exit line.
    const bool negativoPermitido = stock::permiteNegativo(c.db, n);
    qint64 totalCosto = 0;
    bool hayEntradas = false, haySalidas = false;
    // Collects the text the document is indexed under; each line adds its product's name,
    // reference and reason.
    QStringList textos{codigo, motivo, observaciones, nombreUsuario, nombreSede};
    for (const LineaPedida &l : lineas) {
        const auto prod = c.db.fila(QStringLiteral("SELECT id_negocio, nombre, referencia, codigo_comercial, unidad_medida, activo, "
                                                   "costo_unitario, permite_menudeo, unidades_por_empaque FROM productos WHERE id_producto = :p"),
                                    {{":p", l.idProducto}});
        // A product of another business is refused like a missing one.
        exigirDelNegocio(prod, n, QStringLiteral("Producto no encontrado"));
        const QString nombre = prod->value(QStringLiteral("nombre")).toString();
        // An inactive product stops the whole document with 422.
        if (prod->value(QStringLiteral("activo")).toInteger() == 0)
            err::noProcesable(QStringLiteral("El producto \"%1\" está inactivo").arg(nombre));
        // A product sold by fractions moves whole packages and, for the rest, whole loose pieces
        // (to the nearest one): the line keeps the quantity that moved.
        const qint64 unidades = std::max<qint64>(1, prod->value(QStringLiteral("unidades_por_empaque")).toInteger());
        const bool porPiezas = stock::porPiezas(prod->value(QStringLiteral("permite_menudeo")).toInteger() != 0, unidades);
        const stock::Partes partes = stock::partir(l.cantidad, porPiezas, unidades);
        // The stored quantity is rebuilt from the parts: 2 packages and 6 pieces of a 12-piece
        // package give 2.5. The stock change, the cost and the line all use this figure, not the
        // requested one.
        const double cantidad = stock::redondear(partes.paquetes + partes.piezas / double(unidades));
        // Zero when the parts come back empty because less than a piece was asked; the message
        // names the package size.
        if (!(cantidad > 0))
            err::solicitudInvalida(QStringLiteral("La cantidad de \"%1\" es menor que una pieza: cada paquete tiene %2").arg(nombre).arg(unidades));
        // The signed change, used below to work out the stock before the change.
        const double cambio = l.tipo == kEntrada ? cantidad : -cantidad;
        const qint64 costoUnit = prod->value(QStringLiteral("costo_unitario")).toInteger();
        // The cost is kept unsigned for the movement and signed for the line and the document
        // total, so exits lower total_costo.
        const qint64 magnitud = stock::valor(costoUnit, cantidad);
        const qint64 valor = l.tipo == kEntrada ? magnitud : -magnitud;

        stock::Movimiento m;
        m.idProducto = l.idProducto;
        m.idSede = sede;
        m.tipo = QStringLiteral("AJUSTE");
        // For example "AJ-00037 · Conteo", using the line's own reason when it has one.
        m.referencia = codigo + QStringLiteral(" · ") + (l.motivo.isEmpty() ? motivo : l.motivo);
        m.documento = QStringLiteral("ajuste");
        m.idDocumento = id;
        m.costoCentavos = magnitud;
        if (l.tipo == kEntrada) {
            stock::devolver(c, m, partes, unidades);
        } else {
            stock::Falta falta;
            // The shortage callback is set only when negative stock is not allowed; otherwise
            // sacar gets an empty one. The outer lambda returns the handler that raises 422 with
            // the quantity on hand. Both capture by reference, which holds only while sacar runs.
            if (!negativoPermitido)
                falta = [&](const QString &, double) {
                    return [&](double hay) {
                        err::noProcesable(QStringLiteral("Stock insuficiente de \"%1\" en %2: hay %3 disponibles")
                                              .arg(nombre, nombreSede, stock::textoCantidad(hay)));
                    };
                };
            stock::sacar(c, m, partes, unidades, falta);
        }
        // What the branch held before and after, in packages (loose pieces as their share of one),
        // from the change itself.
        const double despues = stock::enSede(c.db, l.idProducto, sede).total;
        // Worked back from the change, not read before it: 8 left after an exit of 3 gives antes
        // 11.
        const double antes = stock::redondear(despues - cambio);

        QString referencia = prod->value(QStringLiteral("referencia")).toString();
        // The reference falls back to the product's commercial code, and the unit to "und".
        if (referencia.isEmpty())
            referencia = prod->value(QStringLiteral("codigo_comercial")).toString();
        QString unidad = prod->value(QStringLiteral("unidad_medida")).toString();
        if (unidad.isEmpty())
            unidad = QStringLiteral("und");
        c.db.ejecutar(QStringLiteral(
            "INSERT INTO ajustes_detalle (id_ajuste, id_producto, producto, referencia, unidad, tipo_movimiento, cantidad, costo_unitario, "
            "costo_del_ajuste, motivo, stock_anterior, stock_resultante) VALUES (:a, :p, :nom, :ref, :u, :t, :c, :cu, :v, :m, :sa, :sr)"),
            {{":a", id}, {":p", l.idProducto}, {":nom", nombre}, {":ref", referencia}, {":u", unidad}, {":t", l.tipo}, {":c", cantidad},
             {":cu", costoUnit}, {":v", valor}, {":m", l.motivo.isEmpty() ? QVariant() : QVariant(l.motivo)}, {":sa", antes},
             {":sr", despues}});
        // Each line's signed value is added through Dinero and stock::acotado: an entry of 5000
        // cents and an exit of 2000 leave 3000.
        totalCosto = stock::acotado(Dinero::centavos(totalCosto) + Dinero::centavos(valor)).centavos();
        hayEntradas = hayEntradas || l.tipo == kEntrada;
        haySalidas = haySalidas || l.tipo == kSalida;
        textos << nombre << referencia << l.motivo;
    }
    // At least one flag is set, since leerLineas never returns an empty list. MIXTO is chosen only
    // when both are set.
    const QString resumen = hayEntradas && haySalidas ? QStringLiteral("MIXTO") : hayEntradas ? kEntrada : kSalida;
    c.db.ejecutar(QStringLiteral("UPDATE ajustes_inventario SET num_lineas = :nl, total_costo = :tc, tipo_resumen = :tr WHERE id_ajuste = :a"),
                  {{":nl", qint64(lineas.size())}, {":tc", totalCosto}, {":tr", resumen}, {":a", id}});
    // Indexed after the loop so the text holds every product name, reference and line reason.
    busqueda::indexar(c.db, n, kEntidadBusqueda, id, textos);
    c.auditar(QStringLiteral("CREAR"), QStringLiteral("AJUSTE"), id,
              QStringLiteral("%1 en %2: %3 (%4 productos)").arg(codigo, nombreSede, motivo).arg(lineas.size()));

    const QString mensaje = QStringLiteral("Ajuste %1 registrado").arg(codigo);
    // The returned document is re-read from the database, so it shows the stored values, totals
    // included.
    return Respuesta::exito(mensaje, {{QStringLiteral("aplicados"), qint64(lineas.size())}, {QStringLiteral("codigo"), codigo},
                                      {QStringLiteral("codigos"), QJsonArray{codigo}}, {QStringLiteral("id_ajuste"), id},
                                      {QStringLiteral("ajuste"), documentoCompleto(c.db, id)}}, 201);
}

Respuesta listar(Contexto &c)
{
    const qint64 n = c.negocio();
    const listas::Pagina pg = listas::leerPagina(c.req, 50, 200);

    // Sort keys from a whitelist; the newest first by default.
    static const QHash<QString, QString> ordenes = {
        {QStringLiteral("fecha"), QStringLiteral("a.fecha")},
        {QStringLiteral("codigo_comercial"), QStringLiteral("a.numero")},
        {QStringLiteral("total_costo"), QStringLiteral("a.total_costo")},
        {QStringLiteral("num_lineas"), QStringLiteral("a.num_lineas")},
        {QStringLiteral("usuario"), QStringLiteral("LOWER(a.usuario)")},
    };
    // The client's key picks from the map, so only these SQL fragments reach ORDER BY.
    // codigo_comercial sorts by the numeric numero, so AJ-00100 follows AJ-00099. The default is
    // fecha, newest first.
    const listas::Orden o = listas::leerOrden(c.req, ordenes, QStringLiteral("fecha"), false);

    ParametrosLista p{{QStringLiteral(":n"), n}};
    QString where = QStringLiteral("a.id_negocio = :n");
    // A user bound to a branch sees that branch's documents, whatever branch the query names.
    std::optional<qint64> sede = c.yo().sedeAtada();
    // Only a caller with no bound branch may filter by the branch the query names.
    if (!sede)
        sede = listas::leerSede(c);
    if (sede) {
        where += QStringLiteral(" AND a.id_sede = :s");
        p.append({QStringLiteral(":s"), *sede});
    }
    // The search may add its own parameters to `p`, so it runs before `p` is copied for the page
    // query and before the totals.
    const QString sub = busqueda::subconsultaIds(c.db, n, kEntidadBusqueda, c.req.q(QStringLiteral("search")), p);
    if (!sub.isEmpty())
        where += QStringLiteral(" AND a.id_ajuste IN (%1)").arg(sub);

    // Counts and cost over the whole filtered set, not only the page.
    const auto cifras = c.db.fila(QStringLiteral("SELECT COUNT(*) AS documentos, COALESCE(SUM(a.total_costo), 0) AS total_costo "
                                                 "FROM ajustes_inventario a WHERE %1").arg(where), p, kFormatoDoc);
    const qint64 total = cifras ? cifras->value(QStringLiteral("documentos")).toInteger() : 0;
    ParametrosLista pp2 = p;
    pp2.append({QStringLiteral(":lim"), pg.perPage});
    pp2.append({QStringLiteral(":off"), pg.desplazamiento()});
    // Ordering by id in the same direction after the sort key keeps pages stable when dates tie.
    const QJsonArray filas = c.db.filas(QStringLiteral(
        "SELECT %1 FROM ajustes_inventario a LEFT JOIN sedes se ON se.id_sede = a.id_sede WHERE %2 "
        "ORDER BY %3 %4, a.id_ajuste %4 LIMIT :lim OFFSET :off").arg(kColumnasDoc, where, o.sql, o.direccion()),
        pp2, kFormatoDoc);
    QList<qint64> ids;
    for (const QJsonValue &v : filas)
        ids << v.toObject().value(QStringLiteral("id_ajuste")).toInteger();
    // One query for all the page's documents instead of one for each.
    const QHash<qint64, PorUnidad> unidades = porUnidadDe(c.db, ids);
    QJsonArray items;
    for (const QJsonValue &v : filas) {
        const QJsonObject f = v.toObject();
        items.append(documento(f, unidades.value(f.value(QStringLiteral("id_ajuste")).toInteger())));
    }

    // Net by unit over the whole filtered list.
    QJsonObject netoPorUnidad;
    double neto = 0;
    // Uses the same filter on a join with the details, with `p`, which holds no limit or offset,
    // so the net covers every filtered document.
    for (const QJsonValue &v : c.db.filas(QStringLiteral(
             "SELECT d.unidad, SUM(CASE WHEN d.tipo_movimiento = 'ENTRADA' THEN d.cantidad ELSE -d.cantidad END) AS neto "
             "FROM ajustes_detalle d JOIN ajustes_inventario a ON a.id_ajuste = d.id_ajuste WHERE %1 GROUP BY d.unidad ORDER BY d.unidad").arg(where),
             p)) {
        const QJsonObject f = v.toObject();
        const double q = stock::redondear(f.value(QStringLiteral("neto")).toDouble());
        netoPorUnidad.insert(f.value(QStringLiteral("unidad")).toString(), q);
        neto += q;
    }
    const QJsonObject stats{{QStringLiteral("documentos"), total},
                            {QStringLiteral("neto_por_unidad"), netoPorUnidad},
                            {QStringLiteral("neto"), stock::redondear(neto)},
                            {QStringLiteral("total_costo"), cifras ? cifras->value(QStringLiteral("total_costo")).toDouble() : 0.0}};
    QJsonObject out = listas::pagina(QStringLiteral("items"), items, total, pg);
    out.insert(QStringLiteral("sort_by"), o.clave);
    out.insert(QStringLiteral("ascending"), o.ascendente);
    out.insert(QStringLiteral("stats"), stats);
    return Respuesta::ok(out);
}

Respuesta detalle(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_ajuste"));
    // Only the documents of the list a user bound to a branch is shown: that branch's.
    if (const std::optional<qint64> atada = c.yo().sedeAtada()) {
        const QVariant sede = c.db.valor(QStringLiteral("SELECT id_sede FROM ajustes_inventario WHERE id_ajuste = :a"), {{":a", id}});
        // For a bound caller a missing document also yields null and ends in 403, not 404. Callers
        // with no bound branch get the 404 from documentoCompleto.
        if (sede.isNull() || sede.toLongLong() != *atada)
            err::prohibido(QStringLiteral("Solo puedes ver los ajustes de tu sede"));
    }
    return Respuesta::ok(documentoCompleto(c.db, id));
}
}

void registrarAjustes(Enrutador &r)
{
    r.propiedad(QStringLiteral("id_ajuste"), QStringLiteral("ajustes_inventario"), QStringLiteral("Ajuste no encontrado"));
    r.post(QStringLiteral("/api/productos/ajuste/lote"), Acceso::permiso(kSeccion, QStringLiteral("crear")), registrarLote);
    r.get(QStringLiteral("/api/productos/ajustes/<id_negocio>"), Acceso::permiso(kSeccion, QStringLiteral("ver")), listar);
    r.get(QStringLiteral("/api/productos/ajustes/detalle/<id_ajuste>"), Acceso::permiso(kSeccion, QStringLiteral("ver")), detalle);
}
