// The municipality search over the DANE list and the ICA tariffs of a business (rates per mil,
// one per municipality and CIIU activity).
#include "modulos/tarifas_ica.h"

#include "core/base_datos.h"
#include "core/http.h"
#include "core/modulos.h"
#include "core/servicios.h"

#include <QFile>
#include <QHash>
#include <QTextStream>

#include <algorithm>
#include <cmath>

namespace municipios {
namespace {
// Three parallel lists share one position per municipality: lista holds the record, nombres its
// normalised name and completos its normalised "name department". porCodigo maps the integer DANE
// code to that position, so "05001" is stored under 5001. A row whose code does not parse as an
// integer is still listed and searchable but cannot be found by code.
struct Indice {
    QList<Municipio> lista;
    QList<QString> nombres;        // normalised name, same order
    QList<QString> completos;      // normalised "name department"
    QHash<qint64, int> porCodigo;
};

const Indice &indice()
{
    // Built once, on the first call, by a function-local static (its initialisation is thread-safe
    // in C++11) and never changed afterwards. If the embedded file cannot be opened the index
    // stays empty: searches return nothing, porCodigo always gives null, and leerDatos then
    // rejects every municipality.
    static const Indice ix = [] {
        Indice i;
        QFile f(QStringLiteral(":/datos/colombia_divipola.csv"));
        if (!f.open(QIODevice::ReadOnly))
            return i;
        QTextStream in(&f);
        in.setEncoding(QStringConverter::Utf8);
        // The first non-empty line is the header and is skipped.
        bool cabecera = true;
        while (!in.atEnd()) {
            const QString linea = in.readLine().trimmed();
            if (linea.isEmpty())
                continue;
            if (cabecera) {
                cabecera = false;
                continue;
            }
            // Columns are code, department and then municipality. Everything after the second
            // comma is joined back into the name, so a row "1,B,c,d" gives the municipality "c,d"
            // and the department "B".
            const QStringList c = linea.split(QLatin1Char(','));
            if (c.size() < 3)
                continue;
            Municipio m{c.at(0).trimmed(), c.mid(2).join(QLatin1Char(',')).trimmed(), c.at(1).trimmed()};
            bool ok = false;
            const qint64 n = m.codigo.toLongLong(&ok);
            // With duplicate codes, QHash::insert replaces the earlier entry, so the last row with
            // that code wins.
            if (ok)
                i.porCodigo.insert(n, int(i.lista.size()));
            i.nombres.append(normalizar(m.municipio));
            i.completos.append(normalizar(m.municipio + QLatin1Char(' ') + m.departamento));
            // Moved only after both normalised keys were taken from it.
            i.lista.append(std::move(m));
        }
        return i;
    }();
    return ix;
}
}

const QList<Municipio> &todos()
{
    return indice().lista;
}

QString normalizar(const QString &texto)
{
    // NFD splits an accented letter into its base letter plus a combining mark, and the loop drops
    // the marks. Runs of whitespace become one space, and leading or trailing blanks vanish
    // because a space is only written before a following character. For example "  Bogotá,  D.C. "
    // gives "bogota, d.c.".
    const QString d = texto.normalized(QString::NormalizationForm_D);
    QString s;
    s.reserve(d.size());
    bool blanco = false;
    for (const QChar ch : d) {
        if (ch.category() == QChar::Mark_NonSpacing)
            continue;
        if (ch.isSpace()) {
            // Blanks seen while nothing has been written yet are not remembered, which drops
            // leading whitespace.
            blanco = !s.isEmpty();
            continue;
        }
        if (blanco)
            s.append(QLatin1Char(' '));
        blanco = false;
        s.append(ch.toLower());
    }
    return s;
}

QList<Municipio> buscar(const QString &q, int limite)
{
    const Indice &ix = indice();
    const QString n = normalizar(q);
    struct Hallazgo {
        int grupo;
        int pos;
    };
    QList<Hallazgo> hallados;
    for (int i = 0; i < ix.lista.size(); ++i) {
        // With an empty query every municipality is taken in file order and the sort below is
        // skipped, so the first limite rows of the file come back.
        if (n.isEmpty()) {
            hallados.append({0, i});
            continue;
        }
        const QString &nombre = ix.nombres.at(i);
        // Only the first matching group counts. Searching "cruz", a name "santa cruz" falls in
        // group 1, while "veracruz" matches only as a substring and falls in group 2.
        int grupo = -1;
        if (nombre.startsWith(n))
            grupo = 0;
        else if (nombre.contains(QLatin1Char(' ') + n) || nombre.contains(QLatin1Char('-') + n))
            grupo = 1;
        else if (ix.completos.at(i).contains(n))
            grupo = 2;
        if (grupo >= 0)
            hallados.append({grupo, i});
    }
    if (!n.isEmpty())
        std::stable_sort(hallados.begin(), hallados.end(), [&ix](const Hallazgo &a, const Hallazgo &b) {
            if (a.grupo != b.grupo)
                return a.grupo < b.grupo;
            return ix.completos.at(a.pos) < ix.completos.at(b.pos);
        });
    QList<Municipio> r;
    // The limit is applied after all matches are ranked. A limite of zero or less returns an empty
    // list.
    for (int k = 0; k < hallados.size() && k < limite; ++k)
        r.append(ix.lista.at(hallados.at(k).pos));
    return r;
}

const Municipio *porCodigo(qint64 codigo)
{
    const Indice &ix = indice();
    const auto it = ix.porCodigo.constFind(codigo);
    // The pointer is into the static index, which is never modified after it is built, so it stays
    // valid for the life of the program.
    return it == ix.porCodigo.constEnd() ? nullptr : &ix.lista.at(*it);
}
}

namespace {
const QString kEntidad = QStringLiteral("TARIFA_ICA");
const FormatoFila kFormato{{QStringLiteral("activa")}};
// Every SELECT reads these columns; tarifaJson needs tarifa_milesimas and municipality_id among
// them.
const QString kColumnas = QStringLiteral(
    "id_tarifa_ica, id_negocio, municipality_id, codigo_actividad, nombre_actividad, tarifa_milesimas, activa");

// The stored thousandths go out as the rate per mil.
QJsonObject tarifaJson(QJsonObject fila)
{
    // take() removes the integer column, so the reply carries only the converted rate; 9660
    // thousandths go out as 9.66. The municipality and department keys are added only when the
    // stored code is in the list.
    const qint64 milesimas = fila.take(QStringLiteral("tarifa_milesimas")).toInteger();
    fila.insert(QStringLiteral("tarifa_por_mil"), double(milesimas) / 1000.0);
    if (const municipios::Municipio *m = municipios::porCodigo(fila.value(QStringLiteral("municipality_id")).toInteger())) {
        fila.insert(QStringLiteral("municipio"), m->municipio);
        fila.insert(QStringLiteral("departamento"), m->departamento);
    }
    return fila;
}

QJsonObject tarifaPorId(BaseDatos &db, qint64 id)
{
    const auto f = db.fila(QStringLiteral("SELECT %1 FROM tarifas_ica WHERE id_tarifa_ica = :i").arg(kColumnas), {{":i", id}}, kFormato);
    if (!f)
        err::noEncontrado(QStringLiteral("Tarifa no encontrada"));
    return tarifaJson(*f);
}

// Tariffs are kept from their own section or from the business settings.
Acceso derecho(const QString &accion)
{
    // Either right suffices. On CONFIGURACION, viewing needs "ver", while creating, editing and
    // deleting all need "editar".
    return Acceso::alguno({{QStringLiteral("TARIFAS_ICA"), accion},
                           {QStringLiteral("CONFIGURACION"), accion == QStringLiteral("ver") ? accion : QStringLiteral("editar")}});
}

struct Datos {
    // DANE code as an integer, already checked against the list.
    qint64 municipio;
    QString codigo;
    QString nombre;
    // Rate per mil times 1000; for example 9.66 per mil is 9660.
    qint64 milesimas;
};

// The valid rates, in thousandths of a per mil.
constexpr qint64 kTarifaMinima = 2000;
// 2000 and 13800 are the 2 and 13.8 per mil bounds in these units.
constexpr qint64 kTarifaMaxima = 13800;

Datos leerDatos(const QJsonObject &b)
{
    Datos d;
    // The municipality is checked before the text fields and the rate, so an unknown code is the
    // error reported even when other fields are also wrong.
    d.municipio = campos::entero(b, QStringLiteral("municipality_id"), QStringLiteral("municipio"));
    if (!municipios::porCodigo(d.municipio))
        err::noProcesable(QStringLiteral("El municipio no existe en la división del DANE"));
    d.codigo = campos::texto(b, QStringLiteral("codigo_actividad"), QStringLiteral("código de actividad"), 20);
    d.nombre = campos::texto(b, QStringLiteral("nombre_actividad"), QStringLiteral("nombre de la actividad"), 200);
    const double tarifa = campos::numero(b, QStringLiteral("tarifa_por_mil"), QStringLiteral("tarifa por mil"));
    // The law's range: from 2 per mil up to the 13.8 per mil of the highest municipal rates.
    d.milesimas = std::isfinite(tarifa) ? std::llround(tarifa * 1000.0) : -1;
    if (d.milesimas < kTarifaMinima || d.milesimas > kTarifaMaxima)
        err::noProcesable(QStringLiteral("La tarifa por mil debe estar entre 2 y 13,8"));
    return d;
}

void exigirUnica(Contexto &c, qint64 negocio, const Datos &d, qint64 excepto)
{
    // At most one tariff per business, municipality and activity code. excepto is the id of the
    // row being edited so that row does not clash with itself; crear passes 0.
    if (c.db.valor(QStringLiteral("SELECT 1 FROM tarifas_ica WHERE id_negocio = :n AND municipality_id = :m "
                                  "AND codigo_actividad = :c AND id_tarifa_ica <> :i"),
                   {{":n", negocio}, {":m", d.municipio}, {":c", d.codigo}, {":i", excepto}}).isValid())
        err::conflicto(QStringLiteral("Ya existe una tarifa para ese municipio y actividad"));
}

Respuesta buscarMunicipios(Contexto &c)
{
    bool ok = false;
    // A missing, non-numeric, zero or negative limit falls back to 30, and anything above 200 is
    // capped: "abc" gives 30 and "500" gives 200.
    int limite = c.req.q(QStringLiteral("limite")).toInt(&ok);
    if (!ok || limite <= 0)
        limite = 30;
    limite = std::min(limite, 200);
    // The query is cut to 100 characters before it is normalised.
    const QList<municipios::Municipio> r = municipios::buscar(c.req.q(QStringLiteral("q")).left(100), limite);
    QJsonArray items;
    for (const municipios::Municipio &m : r)
        items.append(QJsonObject{{QStringLiteral("codigo"), m.codigo}, {QStringLiteral("municipio"), m.municipio},
                                 {QStringLiteral("departamento"), m.departamento}});
    // total counts the items returned, not every match.
    return Respuesta::ok({{QStringLiteral("items"), items}, {QStringLiteral("total"), items.size()}});
}

Respuesta listar(Contexto &c)
{
    const qint64 n = c.negocio();
    QJsonArray items;
    // Ordered by municipality code, then activity code, with the id as a tie-break, so repeated
    // listings come back in the same order.
    const QJsonArray filas = c.db.filas(QStringLiteral("SELECT %1 FROM tarifas_ica WHERE id_negocio = :n "
                                                       "ORDER BY municipality_id, codigo_actividad, id_tarifa_ica").arg(kColumnas),
                                        {{":n", n}}, kFormato);
    for (const QJsonValue &f : filas)
        items.append(tarifaJson(f.toObject()));
    return Respuesta::ok({{QStringLiteral("items"), items}, {QStringLiteral("total"), items.size()}});
}

Respuesta crear(Contexto &c)
{
    const QJsonObject b = c.req.cuerpo();
    const qint64 n = c.negocio();
    // Validation and the uniqueness check both run before anything is written.
    const Datos d = leerDatos(b);
    exigirUnica(c, n, d, 0);
    const qint64 id = c.db.insertar(QStringLiteral(
        "INSERT INTO tarifas_ica (id_negocio, municipality_id, codigo_actividad, nombre_actividad, tarifa_milesimas, activa, creado_en) "
        "VALUES (:n, :m, :c, :nom, :t, 1, :f) RETURNING id_tarifa_ica"),
        {{":n", n}, {":m", d.municipio}, {":c", d.codigo}, {":nom", d.nombre}, {":t", d.milesimas}, {":f", c.ahoraIso()}});
    c.auditar(QStringLiteral("CREAR"), kEntidad, id, QStringLiteral("%1 · DANE %2").arg(d.codigo).arg(d.municipio));
    // Reread through tarifaPorId so the reply has the same shape as a row of listar. The audit
    // text carries the municipality without leading zeros, as in "4711 · DANE 5001".
    return Respuesta::exito(QStringLiteral("Tarifa creada"), {{QStringLiteral("tarifa_ica"), tarifaPorId(c.db, id)}}, 201);
}

Respuesta actualizar(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_tarifa_ica"));
    const QJsonObject actual = tarifaPorId(c.db, id);
    // The business comes from the stored row, not from the body, so an edit never moves a tariff
    // to another business.
    const qint64 n = actual.value(QStringLiteral("id_negocio")).toInteger();
    const QJsonObject b = c.req.cuerpo();
    // Every field except activa must be sent on each edit, since the whole body goes through
    // leerDatos again.
    const Datos d = leerDatos(b);
    exigirUnica(c, n, d, id);
    ParametrosLista p{{QStringLiteral(":m"), d.municipio}, {QStringLiteral(":c"), d.codigo}, {QStringLiteral(":nom"), d.nombre},
                      {QStringLiteral(":t"), d.milesimas}, {QStringLiteral(":f"), c.ahoraIso()}, {QStringLiteral(":i"), id}};
    QString activa;
    // activa is written only when the body carries it; otherwise the stored state is kept.
    if (const auto a = campos::booleano(b, QStringLiteral("activa"), QStringLiteral("activa"))) {
        activa = QStringLiteral(", activa = :a");
        p.append({QStringLiteral(":a"), *a ? 1 : 0});
    }
    c.db.ejecutar(QStringLiteral("UPDATE tarifas_ica SET municipality_id = :m, codigo_actividad = :c, nombre_actividad = :nom, "
                                 "tarifa_milesimas = :t, actualizado_en = :f%1 WHERE id_tarifa_ica = :i").arg(activa), p);
    c.auditar(QStringLiteral("EDITAR"), kEntidad, id, QStringLiteral("%1 · DANE %2").arg(d.codigo).arg(d.municipio));
    return Respuesta::exito(QStringLiteral("Tarifa actualizada"), {{QStringLiteral("tarifa_ica"), tarifaPorId(c.db, id)}});
}

Respuesta eliminar(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_tarifa_ica"));
    // Reading the row first makes an unknown id fail before the DELETE and keeps its code and
    // municipality for the audit text.
    const QJsonObject actual = tarifaPorId(c.db, id);
    c.db.ejecutar(QStringLiteral("DELETE FROM tarifas_ica WHERE id_tarifa_ica = :i"), {{":i", id}});
    c.auditar(QStringLiteral("ELIMINAR"), kEntidad, id,
              QStringLiteral("%1 · DANE %2").arg(actual.value(QStringLiteral("codigo_actividad")).toString())
                  .arg(actual.value(QStringLiteral("municipality_id")).toInteger()));
    return Respuesta::exito(QStringLiteral("Tarifa eliminada"));
}
}

void registrarTarifasIca(Enrutador &r)
{
    // Ties the id_tarifa_ica path parameter to the tarifas_ica table, with the message used when
    // no row has that id.
    r.propiedad(QStringLiteral("id_tarifa_ica"), QStringLiteral("tarifas_ica"), QStringLiteral("Tarifa no encontrada"));
    // The municipality pickers of every form (customers, employees, the business record).
    r.get(QStringLiteral("/api/config/municipios"), Acceso::usuario(), buscarMunicipios);
    r.get(QStringLiteral("/api/config/tarifas-ica/<id_negocio>"), derecho(QStringLiteral("ver")), listar);
    r.post(QStringLiteral("/api/config/tarifas-ica"), derecho(QStringLiteral("crear")), crear);
    r.put(QStringLiteral("/api/config/tarifas-ica/<id_tarifa_ica>"), derecho(QStringLiteral("editar")), actualizar);
    r.del(QStringLiteral("/api/config/tarifas-ica/<id_tarifa_ica>"), derecho(QStringLiteral("eliminar")), eliminar);
}
