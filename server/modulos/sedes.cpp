// Branches of a business: list, create, update. Stock by branch and transfers live with inventory.
#include "core/base_datos.h"
#include "core/claves.h"
#include "core/http.h"
#include "core/json_salida.h"
#include "core/modulos.h"
#include "core/servicios.h"

namespace {
// Serves a business's branches: a list kept in a per-business cache keyed by the branches'
// version, plus create and update handlers that keep each name unique per business. Uniqueness
// uses a key from claves::deTexto, checked before the write and again through siDuplicado around
// it. The list is written as JSON text straight from the statement's rows, and its multisede flag
// and total are counted from that text. Update builds its SET clause only from the keys the body
// carries, and refuses to deactivate the main branch or the last active one. Create and update
// answer with the row reread through sedePorId.
const FormatoFila kFormatoSede{{QStringLiteral("es_principal"), QStringLiteral("activo")}};
const QString kNombreRepetido = QStringLiteral("Ya existe una sede con ese nombre");
const QString kColumnas = QStringLiteral("id_sede, id_negocio, nombre, direccion, telefono, es_principal, activo");

// Reads one branch with kColumnas. The dereference after the check relies on err::noEncontrado not
// returning, so callers only go on with a found row.
QJsonObject sedePorId(BaseDatos &db, qint64 id)
{
    const auto s = db.fila(QStringLiteral("SELECT %1 FROM sedes WHERE id_sede = :i").arg(kColumnas), {{":i", id}}, kFormatoSede);
    if (!s)
        err::noEncontrado(QStringLiteral("Sede no encontrada"));
    return *s;
}

// The list's rows, their columns in the order of the keys of a JSON object (as its text has always
// been written): each row is written straight from the statement.
const QString kLista = QStringLiteral(
    "SELECT activo, direccion, es_principal, id_negocio, id_sede, nombre, telefono FROM sedes WHERE id_negocio = :n "
    "ORDER BY es_principal DESC, id_sede");

// The answer of the list of business `n`, as its JSON text.
QByteArray listaJson(BaseDatos &db, qint64 n)
{
    // One output column: its key text, prepared once, and the way BaseDatos writes that column's
    // value.
    struct Columna {
        QByteArray llave; // ,"name": (the first row key without its comma)
        BaseDatos::Salida salida;
    };
    // Built on first use and kept for the process. For activo the key becomes a comma, the name as
    // JSON text, then a colon; the rows below reuse these bytes instead of escaping names per row.
    static const QList<Columna> columnas = [] {
        QList<Columna> l;
        // The names must stay in the order of kLista's SELECT, because fila.escribir writes value
        // i under key i. Swapping two names here would label one column with another's value.
        for (const char *nombre : {"activo", "direccion", "es_principal", "id_negocio", "id_sede", "nombre", "telefono"}) {
            Columna c{",", BaseDatos::salidaDe(QString::fromLatin1(nombre), kFormatoSede)};
            json_salida::texto(c.llave, QString::fromLatin1(nombre));
            c.llave.append(':');
            l.append(c);
        }
        return l;
    }();
    const QByteArray filas = db.filasJson(kLista, {{QStringLiteral(":n"), n}}, [](QByteArray &out, const FilaSql &fila) {
        out.append('{');
        for (int i = 0; i < columnas.size(); ++i) {
            // The first key drops its leading comma through sliced(1), so each row opens as
            // {"activo": and the count below can find it.
            json_salida::bytes(out, QByteArrayView(columnas.at(i).llave).sliced(i == 0 ? 1 : 0));
            fila.escribir(out, i, columnas.at(i).salida);
        }
        out.append('}');
    });
    // Counted from the text, so a read that started over counts once: every row begins with its
    // flag `activo` (the first key), and a text value never holds an unescaped quote.
    const qsizetype total = filas.count("{\"activo\":");
    // Only rows written with activo true count as active, and multisede needs two of them. One
    // active and three inactive branches give multisede false and total 4.
    const qsizetype activas = filas.count("{\"activo\":true");
    QByteArray json;
    // The 48 extra bytes leave room for the wrapper keys and the total around the rows.
    json.reserve(filas.size() + 48);
    json.append(activas > 1 ? "{\"multisede\":true,\"sedes\":" : "{\"multisede\":false,\"sedes\":");
    json.append(filas);
    json.append(",\"total\":");
    json_salida::entero(json, total);
    json.append('}');
    return json;
}

// On a cache hit the stored bytes go out as they are, with no read of the database. On a miss the
// list is built, stored under the same business and version, then returned.
Respuesta listar(Contexto &c)
{
    const qint64 n = c.negocio();
    // Kept per business under the branches' version this request read with its caller
    // (core/llamantes.h).
    const qint64 version = c.yo().versionSedes;
    Respuesta r;
    if (std::optional<QByteArray> guardada = c.srv.sedes.tomar(n, version)) {
        r.json = std::move(*guardada);
        return r;
    }
    r.json = listaJson(c.db, n);
    c.srv.sedes.guardar(n, version, r.json);
    return r;
}

// Checks the name's key first, so a repeated name answers with kNombreRepetido. siDuplicado wraps
// the insert with that same message. A new branch always starts with es_principal 0, and its row
// is reread after the audit for the 201 answer.
Respuesta crear(Contexto &c)
{
    const QJsonObject b = c.req.cuerpo();
    const qint64 n = c.negocio();
    const QString nombre = campos::texto(b, QStringLiteral("nombre"), QStringLiteral("nombre"), 120);
    if (c.db.valor(QStringLiteral("SELECT 1 FROM sedes WHERE id_negocio = :n AND nombre_clave = :k"),
                   {{":n", n}, {":k", claves::deTexto(nombre)}}).isValid())
        err::conflicto(kNombreRepetido);
    const qint64 id = siDuplicado(kNombreRepetido, [&] {
        return c.db.insertar(QStringLiteral(
            "INSERT INTO sedes (id_negocio, nombre, nombre_clave, direccion, telefono, es_principal, creado_en) "
            "VALUES (:n, :nom, :k, :dir, :tel, 0, :c) RETURNING id_sede"),
            {{":n", n}, {":nom", nombre}, {":k", claves::deTexto(nombre)},
             {":dir", campos::textoOpcional(b, QStringLiteral("direccion"), QStringLiteral("dirección"), 200)},
             {":tel", campos::textoOpcional(b, QStringLiteral("telefono"), QStringLiteral("teléfono"), 40)},
             {":c", c.ahoraIso()}});
    });
    c.auditar(QStringLiteral("CREAR"), QStringLiteral("SEDE"), id, nombre);
    const QJsonObject sede = sedePorId(c.db, id);
    return Respuesta::exito(QStringLiteral("Sede creada"), {{QStringLiteral("id_sede"), id}, {QStringLiteral("SEDE"), sede}}, 201);
}

// Looks the branch up first, so an unknown id fails before the body is read. The business used by
// the name and active checks comes from that stored row, not from the request.
Respuesta actualizar(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_sede"));
    QJsonObject sede = sedePorId(c.db, id);
    const QJsonObject b = c.req.cuerpo();
    ParametrosLista sets;
    QStringList partes;
    if (b.contains(QStringLiteral("nombre"))) {
        const QString nombre = campos::texto(b, QStringLiteral("nombre"), QStringLiteral("nombre"), 120);
        // The branch's own row is left out of the search, so resending its current name is no
        // conflict.
        if (c.db.valor(QStringLiteral("SELECT 1 FROM sedes WHERE id_negocio = :n AND nombre_clave = :k AND id_sede <> :i"),
                       {{":n", sede.value(QStringLiteral("id_negocio")).toInteger()}, {":k", claves::deTexto(nombre)}, {":i", id}}).isValid())
            err::conflicto(kNombreRepetido);
        partes << QStringLiteral("nombre = :nom") << QStringLiteral("nombre_clave = :k");
        sets.append({QStringLiteral(":nom"), nombre});
        sets.append({QStringLiteral(":k"), claves::deTexto(nombre)});
    }
    if (b.contains(QStringLiteral("direccion"))) {
        partes << QStringLiteral("direccion = :dir");
        sets.append({QStringLiteral(":dir"), campos::textoOpcional(b, QStringLiteral("direccion"), QStringLiteral("dirección"), 200)});
    }
    if (b.contains(QStringLiteral("telefono"))) {
        partes << QStringLiteral("telefono = :tel");
        sets.append({QStringLiteral(":tel"), campos::textoOpcional(b, QStringLiteral("telefono"), QStringLiteral("teléfono"), 40)});
    }
    if (const auto activo = campos::booleano(b, QStringLiteral("activo"), QStringLiteral("activo"))) {
        // The main branch holds the business's defaults (new accounts, stock without a branch).
        if (!*activo && sede.value(QStringLiteral("es_principal")).toBool())
            err::noProcesable(QStringLiteral("La sede principal no se puede desactivar"));
        // Only deactivation is checked, and activating needs neither check. When this is the last
        // active branch, the count of others is 0 and the change is refused.
        if (!*activo) {
            const qint64 otras = c.db.valor(QStringLiteral("SELECT COUNT(*) FROM sedes WHERE id_negocio = :n AND activo = 1 AND id_sede <> :i"),
                                            {{":n", sede.value(QStringLiteral("id_negocio")).toInteger()}, {":i", id}}).toLongLong();
            if (otras == 0)
                err::noProcesable(QStringLiteral("Debe quedar al menos una sede activa"));
        }
        partes << QStringLiteral("activo = :act");
        sets.append({QStringLiteral(":act"), *activo ? 1 : 0});
    }
    // A body with none of the four keys writes nothing and is refused. activo only counts when
    // campos::booleano reads a value for it.
    if (partes.isEmpty())
        err::solicitudInvalida(QStringLiteral("No hay cambios para guardar"));
    // :i is bound last and used only by WHERE. With nombre and activo sent, the clause reads
    // nombre = :nom, nombre_clave = :k, activo = :act.
    sets.append({QStringLiteral(":i"), id});
    siDuplicado(kNombreRepetido, [&] {
        c.db.ejecutar(QStringLiteral("UPDATE sedes SET %1 WHERE id_sede = :i").arg(partes.join(QStringLiteral(", "))), sets);
    });
    c.auditar(QStringLiteral("EDITAR"), QStringLiteral("SEDE"), id);
    return Respuesta::exito(QStringLiteral("Sede actualizada"), {{QStringLiteral("SEDE"), sedePorId(c.db, id)}});
}
}

// Registers id_sede with the sedes table and its not-found message for the router. The list is
// open to any user; create and update need the CONFIGURACION edit right.
void registrarSedes(Enrutador &r)
{
    const Acceso editar = Acceso::permiso(QStringLiteral("CONFIGURACION"), QStringLiteral("editar"));
    r.propiedad(QStringLiteral("id_sede"), QStringLiteral("sedes"), QStringLiteral("Sede no encontrada"));
    // Every screen reads the branches (pickers, the shell's branch switch).
    r.get(QStringLiteral("/api/sedes/<id_negocio>"), Acceso::usuario(), listar);
    r.post(QStringLiteral("/api/sedes"), editar, crear);
    r.put(QStringLiteral("/api/sedes/<id_sede>"), editar, actualizar);
}
