// The sales report ("/api/reportes/ventas", eight groupings) and the detail behind one of its rows
// ("/api/reportes/ventas/detalle"). Every figure is what was sold net of the notes, each document
// on its own date (modulos/cifras_ventas.h): a credit note lowers the period, day, item, customer,
// method, seller and branch of the sale it corrects on the note's date, a debit note raises them.
// One base in every grouping: the total is before the customer's withholdings, and each row's
// subtotal plus its taxes is its total, so every grouping adds up to the same total.
#include "modulos/reportes.h"

#include "core/http.h"
#include "core/json_salida.h"
#include "modulos/cifras_ventas.h"

namespace {
using namespace reportes;

const QStringList kAgrupar = {QStringLiteral("periodo"), QStringLiteral("producto"), QStringLiteral("rama"),
                              QStringLiteral("cliente"), QStringLiteral("metodo"),   QStringLiteral("vendedor"),
                              QStringLiteral("sede"),    QStringLiteral("general")};

// The label of every sales total: the base it is on.
const QString kEtiquetaTotal = QStringLiteral("Total (antes de retenciones)");

QJsonObject columnaMoneda(const QString &clave, const QString &etiqueta)
{
    return columna(clave, etiqueta, QStringLiteral("moneda"), QStringLiteral("der"));
}

// The money columns every sales document ends with.
void columnasDeCifras(QJsonArray &cols)
{
    cols.append(columnaMoneda(QStringLiteral("subtotal"), QStringLiteral("Subtotal")));
    cols.append(columnaMoneda(QStringLiteral("impuestos"), QStringLiteral("Impuestos")));
    cols.append(columnaMoneda(QStringLiteral("total"), kEtiquetaTotal));
}

// A row's quantity when it has one, subtotal, taxes and total (read from "cant", "sub", "imp" and
// "tot"), added to the totals.
struct Cifras {
    double cantidad = 0;
    Dinero subtotal, impuestos, total;
    void anotar(QJsonObject &fila, const QJsonObject &d)
    {
        if (d.contains(QStringLiteral("cant"))) {
            fila.insert(QStringLiteral("cantidad"), j(d, "cant"));
            cantidad += j(d, "cant").toDouble();
        }
        const Dinero s = dinero(j(d, "sub")), i = dinero(j(d, "imp")), t = dinero(j(d, "tot"));
        fila.insert(QStringLiteral("subtotal"), s.aJson());
        fila.insert(QStringLiteral("impuestos"), i.aJson());
        fila.insert(QStringLiteral("total"), t.aJson());
        subtotal += s;
        impuestos += i;
        total += t;
    }
    void en(QJsonObject &totales, bool conCantidad = false) const
    {
        if (conCantidad)
            totales.insert(QStringLiteral("cantidad"), cantidad);
        totales.insert(QStringLiteral("subtotal"), subtotal.aJson());
        totales.insert(QStringLiteral("impuestos"), impuestos.aJson());
        totales.insert(QStringLiteral("total"), total.aJson());
    }
};

QString nombreRama(const QString &tipoItem)
{
    if (tipoItem == QStringLiteral("servicio"))
        return QStringLiteral("Servicios");
    if (tipoItem == QStringLiteral("cargo"))
        return QStringLiteral("Cargos de notas débito");
    return QStringLiteral("Productos");
}

// By a column of the sale (its day for "periodo": the day of each document): the sales made in
// the group (one whose credit notes in the group took all of it back is none) and what was sold.
Respuesta porGrupo(Contexto &c, const Periodo &per, const Filtro &f, const QString &agrupar)
{
    static const QHash<QString, Grupo> grupos = {
        {QStringLiteral("periodo"), {QStringLiteral("p.dia AS k, p.dia AS etiqueta"), QStringLiteral("p.dia"), QStringLiteral("dia"),
                                     QStringLiteral("Día"), QStringLiteral("fecha")}},
        {QStringLiteral("cliente"), {QStringLiteral("v.id_cliente AS k, COALESCE(MAX(v.nombre_cliente), 'Consumidor Final') AS etiqueta"),
                                     QStringLiteral("v.id_cliente"), QStringLiteral("id_cliente"), QStringLiteral("Cliente")}},
        {QStringLiteral("metodo"), {QStringLiteral("v.metodo_pago AS k, v.metodo_pago AS etiqueta"), QStringLiteral("v.metodo_pago"),
                                    QStringLiteral("metodo"), QStringLiteral("Método de pago")}},
        {QStringLiteral("vendedor"), {QStringLiteral("v.id_usuario AS k, MAX(v.nombre_usuario) AS etiqueta"), QStringLiteral("v.id_usuario"),
                                      QStringLiteral("id_usuario"), QStringLiteral("Vendedor")}},
        {QStringLiteral("sede"), {QStringLiteral("v.id_sede AS k, COALESCE(MAX(s.nombre), 'Sin sede') AS etiqueta"), QStringLiteral("v.id_sede"),
                                  QStringLiteral("id_sede"), QStringLiteral("Sede")}},
    };
    const bool porDia = agrupar == QStringLiteral("periodo");
    QString desde;
    if (porDia) {
        // Summed by day without a group of each sale; on SQLite the sales are read in the order of
        // their day (index ventas_dia), found by the period's bounds on it.
        Filtro dias = f;
        per.condicionesDelDia(c.db, QStringLiteral("m.fecha"), dias.cond);
        desde = QStringLiteral("FROM %1").arg(cifras_ventas::dias(dias.where()));
    } else {
        desde = QStringLiteral("FROM %1 JOIN ventas v ON v.id_venta = p.id_venta LEFT JOIN sedes s ON s.id_sede = v.id_sede")
                    .arg(cifras_ventas::porVenta(f.where()));
    }
    Agregado ventas{QStringLiteral("Ventas"), desde, QStringLiteral("p.subtotal"), QStringLiteral("p.impuestos"), QStringLiteral("p.total"),
                    QStringLiteral("ventas"), QStringLiteral("Ventas"), QStringLiteral("impuestos"), QStringLiteral("Impuestos")};
    ventas.conteo = QStringLiteral("SUM(p.ventas)");
    ventas.etiquetaTotal = kEtiquetaTotal;
    return reportePorGrupo(c, per, Filtro{{QStringLiteral("1 = 1")}, f.p}, ventas, grupos[agrupar], porDia);
}

// One row per item (or per line of business): the quantity and amount sold, less what credit
// notes took back of it; the debit notes' charges are a line of their own. An item credited in
// full within the period is not listed.
Respuesta porItem(Contexto &c, const Periodo &per, const Filtro &f, bool porRama)
{
    const QString claves = porRama ? QStringLiteral("l.tipo_item") : QStringLiteral("l.tipo_item, l.id_producto, l.id_servicio");
    const QString sumas = QStringLiteral("MAX(l.nombre) AS nombre, SUM(l.cantidad) AS cantidad, SUM(l.base) AS base, SUM(l.impuesto) AS impuesto, "
                                         "SUM(l.total) AS total");
    const QJsonArray datos = c.db.filas(
        QStringLiteral("SELECT %1, MAX(l.nombre) AS nombre, SUM(l.cantidad) AS cant, SUM(l.base) AS sub, SUM(l.impuesto) AS imp, "
                       "SUM(l.total) AS tot FROM %2 GROUP BY %1 HAVING SUM(l.total) <> 0 OR ABS(SUM(l.cantidad)) > 0.000001 "
                       "ORDER BY %3")
            .arg(claves, cifras_ventas::lineasPor(claves, sumas, f.where()), porRama ? QStringLiteral("l.tipo_item") : QStringLiteral("tot DESC, nombre")),
        f.p);
    QJsonArray filas;
    Cifras cifras;
    for (const QJsonValue &x : datos) {
        const QJsonObject d = x.toObject();
        const QString tipo = v(d, "tipo_item");
        QJsonObject fila;
        if (porRama) {
            fila.insert(QStringLiteral("item"), nombreRama(tipo));
        } else {
            const bool cargo = tipo == QStringLiteral("cargo");
            fila.insert(QStringLiteral("item"), cargo ? nombreRama(tipo) : v(d, "nombre"));
            fila.insert(QStringLiteral("tipo"), cargo                              ? QStringLiteral("Nota débito")
                                                : tipo == QStringLiteral("servicio") ? QStringLiteral("Servicio")
                                                                                     : QStringLiteral("Producto"));
            fila.insert(QStringLiteral("tipo_item"), tipo);
            for (const char *clave : {"id_producto", "id_servicio"})
                if (!j(d, clave).isNull())
                    fila.insert(QLatin1String(clave), j(d, clave));
        }
        cifras.anotar(fila, d);
        filas.append(fila);
    }
    QJsonArray cols{columna(QStringLiteral("item"), porRama ? QStringLiteral("Rama") : QStringLiteral("Ítem"))};
    if (!porRama)
        cols.append(columna(QStringLiteral("tipo"), QStringLiteral("Tipo")));
    cols.append(columna(QStringLiteral("cantidad"), QStringLiteral("Cantidad"), QStringLiteral("numero"), QStringLiteral("der")));
    columnasDeCifras(cols);
    QJsonObject totales;
    cifras.en(totales, true);
    return Respuesta::ok(documento(QStringLiteral("Ventas"), per, cols, filas, filas.isEmpty() ? QJsonObject() : totales));
}

// One row per document (the general listing and the drill-downs that are not by item): each sale
// at its full value and each note with what it took back or added, on their own dates; the
// conditions of `f` are over the documents "m" and their sale "v". `subtitulo` names a key of
// the first row to use as the subtitle (`fijo`: the subtitle itself). Paged when the query asks
// for a page (reportes::paginaDe): the rows of that page in the same order. The totals of every
// row are summed by the database and the rows are written straight into the answer.
Respuesta unaPorDocumento(Contexto &c, const QString &titulo, const Periodo &per, const Filtro &f, const QString &subtitulo = {},
                          const QString &fijo = {})
{
    const std::optional<listas::Pagina> pagina = paginaDe(c);
    const QString desde = QStringLiteral("FROM %1 JOIN ventas v ON v.id_venta = m.id_venta LEFT JOIN sedes s ON s.id_sede = v.id_sede WHERE %2")
                              .arg(cifras_ventas::documentos(), f.where());
    const QString select = QStringLiteral("SELECT m.fecha, m.documento, m.codigo, COALESCE(v.nombre_cliente, 'Consumidor Final') AS cliente, "
                                          "v.nombre_usuario, v.metodo_pago, m.subtotal AS sub, m.iva + m.inc AS imp, m.total AS tot, "
                                          "COALESCE(s.nombre, '') AS sede %1 "
                                          "ORDER BY m.fecha, CASE WHEN m.documento = 'venta' THEN 0 ELSE 1 END, m.id_documento")
                               .arg(desde);
    ParametrosLista p = f.p;
    QString limite;
    if (pagina) {
        limite = QStringLiteral(" LIMIT :limite OFFSET :desplazamiento");
        p.append({QStringLiteral(":limite"), pagina->perPage});
        p.append({QStringLiteral(":desplazamiento"), pagina->desplazamiento()});
    }
    // Each row as the document's row object would be written (its keys in order).
    const QByteArray filas = c.db.filasJson(select + limite, p, [](QByteArray &out, const FilaSql &fila) {
        const auto texto = [&](const char *clave, int k) {
            json_salida::bytes(out, clave);
            json_salida::valor(out, fila.json(k));
        };
        const auto moneda = [&](const char *clave, int k) {
            json_salida::bytes(out, clave);
            json_salida::valor(out, dinero(fila.json(k)).aJson());
        };
        texto("{\"cliente\":", 3);
        texto(",\"codigo\":", 2);
        texto(",\"fecha\":", 0);
        moneda(",\"impuestos\":", 7);
        texto(",\"metodo\":", 5);
        texto(",\"sede\":", 9);
        moneda(",\"subtotal\":", 6);
        moneda(",\"total\":", 8);
        texto(",\"vendedor\":", 4);
        out.append('}');
    });
    const QJsonObject suma = c.db.fila(QStringLiteral("SELECT COUNT(*) AS n, COALESCE(SUM(CASE WHEN m.documento = 'venta' THEN 1 ELSE 0 END), 0) AS ventas, "
                                                      "COALESCE(SUM(m.subtotal), 0) AS sub, COALESCE(SUM(m.iva + m.inc), 0) AS imp, "
                                                      "COALESCE(SUM(m.total), 0) AS tot %1")
                                           .arg(desde),
                                       f.p)
                                 .value_or(QJsonObject());
    const qint64 documentos = j(suma, "n").toVariant().toLongLong(), ventas = j(suma, "ventas").toVariant().toLongLong();
    QJsonArray cols{columna(QStringLiteral("fecha"), QStringLiteral("Fecha"), QStringLiteral("fecha")),
                    columna(QStringLiteral("codigo"), QStringLiteral("Documento")),
                    columna(QStringLiteral("cliente"), QStringLiteral("Cliente")),
                    columna(QStringLiteral("vendedor"), QStringLiteral("Vendedor")),
                    columna(QStringLiteral("metodo"), QStringLiteral("Método"))};
    columnasDeCifras(cols);
    const qint64 notas = documentos - ventas;
    QJsonObject totales{{QStringLiteral("codigo"), notas > 0 ? QStringLiteral("%1 ventas · %2 notas").arg(ventas).arg(notas)
                                                             : QStringLiteral("%1 ventas").arg(ventas)}};
    QJsonObject fila;
    Cifras deTodas;
    deTodas.anotar(fila, suma);
    deTodas.en(totales);
    // The subtitle is the first row's of the whole report, also on a later page.
    QString sub = fijo;
    if (!subtitulo.isEmpty() && documentos > 0) {
        const QHash<QString, const char *> columnaDe{{QStringLiteral("cliente"), "cliente"}, {QStringLiteral("vendedor"), "nombre_usuario"},
                                                     {QStringLiteral("metodo"), "metodo_pago"}, {QStringLiteral("sede"), "sede"}};
        sub = v(c.db.fila(select + QStringLiteral(" LIMIT 1"), f.p).value_or(QJsonObject()), columnaDe.value(subtitulo, "cliente"));
    }
    return documentoEscrito(documento(titulo, per, cols, {}, documentos == 0 ? QJsonObject() : totales, {}, sub), filas, documentos, pagina);
}

// The lines of one item behind its row: each sale of it and each note that credited it.
Respuesta lineasDeItem(Contexto &c, const Periodo &per, const QString &clave, qint64 id)
{
    Filtro f = filtroDocumentos(c, per, QStringLiteral("l"));
    f.cond << QStringLiteral("l.%1 = :k").arg(clave);
    f.p.append({QStringLiteral(":k"), id});
    const QJsonArray datos = c.db.filas(
        QStringLiteral("SELECT l.fecha, l.codigo, COALESCE(v.nombre_cliente, 'Consumidor Final') AS cliente, l.nombre, l.cantidad AS cant, "
                       "l.base AS sub, l.impuesto AS imp, l.total AS tot FROM %1 JOIN ventas v ON v.id_venta = l.id_venta WHERE %2 "
                       "ORDER BY l.fecha, l.id_venta, CASE WHEN l.documento = 'venta' THEN 0 ELSE 1 END, l.codigo, l.posicion")
            .arg(cifras_ventas::lineas(), f.where()),
        f.p);
    QJsonArray filas;
    Cifras cifras;
    for (const QJsonValue &x : datos) {
        const QJsonObject d = x.toObject();
        QJsonObject fila{{QStringLiteral("fecha"), j(d, "fecha")}, {QStringLiteral("codigo"), j(d, "codigo")}, {QStringLiteral("cliente"), j(d, "cliente")}};
        cifras.anotar(fila, d);
        filas.append(fila);
    }
    QJsonArray cols{columna(QStringLiteral("fecha"), QStringLiteral("Fecha"), QStringLiteral("fecha")),
                    columna(QStringLiteral("codigo"), QStringLiteral("Documento")),
                    columna(QStringLiteral("cliente"), QStringLiteral("Cliente")),
                    columna(QStringLiteral("cantidad"), QStringLiteral("Cantidad"), QStringLiteral("numero"), QStringLiteral("der"))};
    columnasDeCifras(cols);
    QJsonObject totales;
    cifras.en(totales, true);
    return Respuesta::ok(documento(QStringLiteral("Detalle de ventas"), per, cols, filas, filas.isEmpty() ? QJsonObject() : totales, {},
                                   datos.isEmpty() ? QString() : v(datos.first().toObject(), "nombre")));
}
}

namespace reportes {
Respuesta reporteVentas(Contexto &c)
{
    const Periodo per = Periodo::leer(c);
    const QString agrupar = agrupacion(c, kAgrupar);
    if (agrupar == QStringLiteral("producto") || agrupar == QStringLiteral("rama"))
        return porItem(c, per, filtroDocumentos(c, per, QStringLiteral("l")), agrupar == QStringLiteral("rama"));
    const Filtro f = filtroDocumentos(c, per, QStringLiteral("m"));
    if (agrupar == QStringLiteral("general"))
        return unaPorDocumento(c, QStringLiteral("Ventas"), per, f);
    return porGrupo(c, per, f, agrupar);
}

// The documents behind one row of the sales report: by item, one row per line of a sale or note;
// otherwise one row per sale or note.
Respuesta reporteVentasDetalle(Contexto &c)
{
    const Periodo per = Periodo::leer(c);
    for (const char *clave : {"id_producto", "id_servicio"})
        if (const std::optional<qint64> id = idDe(c, QLatin1String(clave)))
            return lineasDeItem(c, per, QLatin1String(clave), *id);
    Filtro f = filtroDocumentos(c, per, QStringLiteral("m"));
    // The other keys name a column of the sale; the subtitle names the group from the first row.
    struct Clave {
        const char *nombre;
        const char *condicion;
        const char *subtitulo;
        bool esId;
    };
    static const Clave claves[] = {{"id_cliente", "v.id_cliente = :k", "cliente", true},
                                   {"metodo", "v.metodo_pago = :k", "metodo", false},
                                   {"id_usuario", "v.id_usuario = :k", "vendedor", true},
                                   {"id_sede", "v.id_sede = :k", "sede", true}};
    const QString titulo = QStringLiteral("Detalle de ventas");
    for (const Clave &k : claves) {
        const QString nombre = QLatin1String(k.nombre);
        if (!c.req.tieneQ(nombre))
            continue;
        f.cond << QLatin1String(k.condicion);
        f.p.append({QStringLiteral(":k"), k.esId ? QVariant(*idDe(c, nombre)) : QVariant(c.req.q(nombre))});
        return unaPorDocumento(c, titulo, per, f, QLatin1String(k.subtitulo));
    }
    if (c.req.tieneQ(QStringLiteral("dia"))) {
        const std::optional<QDate> dia = fechaDe(c, QStringLiteral("dia"));
        if (!dia)
            err::solicitudInvalida(QStringLiteral("Falta el día"));
        f.cond << QStringLiteral("m.fecha >= :dia") << QStringLiteral("m.fecha < :diasig");
        f.p.append({QStringLiteral(":dia"), dia->toString(Qt::ISODate)});
        f.p.append({QStringLiteral(":diasig"), dia->addDays(1).toString(Qt::ISODate)});
        return unaPorDocumento(c, titulo, per, f, {}, dia->toString(QStringLiteral("dd/MM/yyyy")));
    }
    err::solicitudInvalida(QStringLiteral("Indica qué fila del reporte quieres ver"));
}
}
