// Customers: the paged list with its cards, one POST that creates or updates (also reactivates
// and deactivates), delete-or-deactivate and the deletable check.
#include "modulos/clientes.h"
#include "core/base_datos.h"
#include "core/dinero_texto.h"
#include "core/http.h"
#include "core/listas.h"
#include "core/modulos.h"
#include "core/servicios.h"
#include "modulos/busqueda.h"
#include "modulos/maestros.h"
#include "modulos/referencias.h"

#include "common/claves_tercero.h"

#include <QDate>
#include <QHash>
#include <QUrl>
#include <cmath>

namespace clientes {

namespace {
const QString kSeccion = QStringLiteral("CLIENTES");
const QString kEntidad = QStringLiteral("CLIENTE");     // audit entity
const QString kIndice = QStringLiteral("cliente");      // word index entity
constexpr int kPorPaginaDefecto = 20;
constexpr int kPorPaginaMax = 100;
const maestros::Tipo kTipo{QStringLiteral("clientes"), QStringLiteral("id_cliente"), QStringLiteral("cliente"), kEntidad, kIndice,
                           QStringLiteral("cliente"), QStringLiteral("CLI")};

const QString kColumnas = QStringLiteral(
    "c.id_cliente, c.id_negocio, c.codigo_comercial, c.identificacion, c.nombre, c.tipo_persona, c.email, c.telefono, "
    "c.departamento, c.ciudad, c.direccion, c.cupo_credito, c.saldo_pendiente, c.retiene_iva, c.retiene_ica, c.activo, "
    "c.creado_en, c.actualizado_en");

const FormatoFila kFormato{{QStringLiteral("retiene_iva"), QStringLiteral("retiene_ica"), QStringLiteral("activo")}};

// Sections whose documents pick a customer: their users search customers and may register one
// (or complete one's data) from the document.
const QStringList kSeccionesDocumento = {QStringLiteral("VENTAS"), QStringLiteral("COTIZACIONES"),
                                         QStringLiteral("ORDENES_SERVICIO"), QStringLiteral("CONTRATOS"),
                                         QStringLiteral("CUENTAS_MESA")};
const QStringList kSeccionesLectura = QStringList{kSeccion, QStringLiteral("HISTORIAL_VENTAS"),
                                                  QStringLiteral("HISTORIAL_COTIZACIONES"), QStringLiteral("CUENTAS_POR_COBRAR"),
                                                  QStringLiteral("SALON")}
                                      + kSeccionesDocumento;

bool puedeAlguna(const Contexto &c, const QStringList &secciones, const QStringList &acciones)
{
    for (const QString &s : secciones)
        for (const QString &a : acciones)
            if (c.puede(s, a))
                return true;
    return false;
}

[[noreturn]] void sinPermiso()
{
    err::prohibido(QStringLiteral("Tu rol no tiene permiso para esta acción"));
}

// Sort keys of the list, each mapped to its SQL expression; anything else sorts by name.
// "ESTADO" ascending lists active customers first (as "Activo" comes before "Inactivo").
const QHash<QString, QString> &ordenes()
{
    static const QHash<QString, QString> o = {
        {QStringLiteral("NOMBRE"), QStringLiteral("c.nombre_orden")},
        {QStringLiteral("IDENTIFICACION"), QStringLiteral("c.identificacion_clave")},
        {QStringLiteral("ESTADO"), QStringLiteral("(1 - c.activo)")},
        {QStringLiteral("SALDO"), QStringLiteral("c.saldo_pendiente")},
        {QStringLiteral("CODIGO"), QStringLiteral("c.codigo_comercial")},
        {QStringLiteral("CREADO"), QStringLiteral("c.creado_en")},
    };
    return o;
}

QJsonObject aFicha(QJsonObject f)
{
    f.remove(QStringLiteral("identificacion_clave"));
    f.remove(QStringLiteral("nombre_orden"));
    for (const QLatin1StringView k : {clave_cliente::kDepartamento, clave_cliente::kCiudad})
        if (f.value(k).toString().isEmpty())
            f.insert(k, QJsonValue::Null);
    return f;
}

// The raw row (cents, 0/1) of a customer of the caller's business.
QJsonObject filaPropia(Contexto &c, qint64 id)
{
    return maestros::filaPropia(c, kTipo, id);
}

void indexar(BaseDatos &db, qint64 negocio, qint64 id, const QString &nombre, const QString &identificacion, const QString &codigo)
{
    // The compact form too, so "900123" finds "900.123.456-7".
    busqueda::indexar(db, negocio, kIndice, id, {nombre, identificacion, claveIdentificacion(identificacion), codigo});
}

// A document number already held by another customer of the business is refused, naming it.
void exigirIdentificacionLibre(BaseDatos &db, qint64 negocio, const QString &clave, const QString &identificacion, qint64 excluir)
{
    const auto o = db.fila(QStringLiteral("SELECT nombre, activo FROM clientes WHERE id_negocio = :n AND identificacion_clave = :k "
                                          "AND id_cliente <> :x"),
                           {{":n", negocio}, {":k", clave}, {":x", excluir}});
    if (!o)
        return;
    const QString nombre = o->value(QStringLiteral("nombre")).toString();
    const QString mensaje = o->value(QStringLiteral("activo")).toInteger() != 0
                                ? QStringLiteral("Ya existe un cliente con la identificación %1: %2").arg(identificacion, nombre)
                                : QStringLiteral("Ya existe un cliente inactivo con la identificación %1: %2. Reactívalo desde la lista de clientes")
                                      .arg(identificacion, nombre);
    throw ErrorApi(409, mensaje, {{QStringLiteral("campo"), clave_cliente::kIdentificacion}});
}

// The fields a body carries, each checked on its own; absent keys stay empty.
struct Datos {
    std::optional<QString> identificacion, nombre, tipoPersona, email, telefono, direccion;
    bool traeDepartamento = false, traeCiudad = false;
    QString departamento, ciudad;      // empty: none chosen
    std::optional<qint64> cupo;        // cents
    std::optional<bool> retieneIva, retieneIca, activo;
};

Datos leer(const QJsonObject &b)
{
    Datos d;
    if (b.contains(clave_cliente::kIdentificacion))
        d.identificacion = campos::texto(b, clave_cliente::kIdentificacion, QStringLiteral("identificación"), 30);
    if (b.contains(clave_cliente::kNombre))
        d.nombre = campos::texto(b, clave_cliente::kNombre, QStringLiteral("nombre o razón social"), 200);
    if (b.contains(clave_cliente::kTipoPersona)) {
        const QString t = campos::textoOpcional(b, clave_cliente::kTipoPersona, QStringLiteral("tipo de persona"), 20).toLower();
        if (!t.isEmpty() && t != QStringLiteral("juridica") && t != QStringLiteral("natural"))
            err::solicitudInvalida(QStringLiteral("El tipo de persona debe ser juridica o natural"));
        d.tipoPersona = t.isEmpty() ? QStringLiteral("juridica") : t;
    }
    if (b.contains(clave_cliente::kEmail))
        d.email = campos::textoOpcional(b, clave_cliente::kEmail, QStringLiteral("correo electrónico"), 200);
    if (b.contains(clave_cliente::kTelefono))
        d.telefono = campos::textoOpcional(b, clave_cliente::kTelefono, QStringLiteral("teléfono"), 40);
    if (b.contains(clave_cliente::kDireccion))
        d.direccion = campos::textoOpcional(b, clave_cliente::kDireccion, QStringLiteral("dirección"), 300);
    if (b.contains(clave_cliente::kDepartamento)) {
        d.traeDepartamento = true;
        d.departamento = campos::textoOpcional(b, clave_cliente::kDepartamento, QStringLiteral("departamento"), 100);
    }
    if (b.contains(clave_cliente::kCiudad)) {
        d.traeCiudad = true;
        d.ciudad = campos::textoOpcional(b, clave_cliente::kCiudad, QStringLiteral("municipio"), 100);
    }
    if (const auto v = campos::dineroOpcional(b, clave_cliente::kCupoCredito, QStringLiteral("cupo de crédito"))) {
        if (v->esNegativo())
            err::solicitudInvalida(QStringLiteral("El cupo de crédito no puede ser negativo"));
        d.cupo = v->centavos();
    }
    d.retieneIva = campos::booleano(b, clave_cliente::kRetieneIva, QStringLiteral("retiene ReteIVA"));
    d.retieneIca = campos::booleano(b, clave_cliente::kRetieneIca, QStringLiteral("retiene ReteICA"));
    d.activo = campos::booleano(b, clave_cliente::kActivo, QStringLiteral("activo"));
    return d;
}

// ---------------------------------------------------------------------------------------------
// Handlers

Respuesta lista(Contexto &c)
{
    const qint64 n = c.negocio();
    const listas::Pagina pg = listas::leerPagina(c.req, kPorPaginaDefecto, kPorPaginaMax);

    QStringList condiciones{QStringLiteral("c.id_negocio = :n")};
    if (const QString estado = listas::condicionEstado(c.req, QStringLiteral("c.activo")); !estado.isEmpty())
        condiciones << estado;
    const QString saldo = c.req.qFormulario(QStringLiteral("saldo")).simplified().toUpper();
    if (saldo == QStringLiteral("CON SALDO"))
        condiciones << QStringLiteral("c.saldo_pendiente > 0");
    else if (!saldo.isEmpty() && saldo != QStringLiteral("TODOS"))
        err::solicitudInvalida(QStringLiteral("El filtro de saldo debe ser TODOS o CON SALDO"));
    maestros::Consulta q;
    q.alias = QStringLiteral("c");
    q.columnas = kColumnas;
    q.columnaClave = QStringLiteral("identificacion_clave");
    q.condiciones = condiciones;
    q.parametros = {{QStringLiteral(":n"), n}};
    q.orden = listas::leerOrden(c.req, ordenes(), QStringLiteral("NOMBRE"));
    q.buscado = c.req.qFormulario(QStringLiteral("search"));
    // A search that is a customer's identification lists that customer first.
    q.exacta = claveIdentificacion(q.buscado);
    const maestros::Pagina pagina = maestros::pagina(c, kTipo, q, pg, kFormato);
    QJsonArray filas;
    for (const QJsonValue &v : pagina.filas)
        filas.append(aFicha(v.toObject()));
    // The cards count this month's new customers.
    const QDate hoy = c.hoy();
    QJsonObject out = listas::pagina(clave_cliente::kLista, filas, pagina.total, pg);
    out.insert(QStringLiteral("sort_by"), q.orden.clave);
    out.insert(QStringLiteral("order"), q.orden.ascendente ? QStringLiteral("asc") : QStringLiteral("desc"));
    out.insert(QStringLiteral("stats"), maestros::cifras(c, kTipo, QDate(hoy.year(), hoy.month(), 1).toString(Qt::ISODate)));
    return Respuesta::ok(out);
}

// The new customer's row, index words and audit entry; the code given, else the next one.
qint64 crearRegistro(Contexto &c, qint64 n, const Datos &d, const QString &codigoDado)
{
    if (!d.identificacion)
        err::solicitudInvalida(QStringLiteral("El campo identificación es obligatorio"));
    if (!d.nombre)
        err::solicitudInvalida(QStringLiteral("El campo nombre o razón social es obligatorio"));
    const QString clave = claveIdentificacion(*d.identificacion);
    if (clave.isEmpty())
        err::solicitudInvalida(QStringLiteral("El campo identificación es obligatorio"));
    if (!d.ciudad.isEmpty() && d.departamento.isEmpty())
        err::solicitudInvalida(QStringLiteral("Elige el departamento del municipio"));
    exigirIdentificacionLibre(c.db, n, clave, *d.identificacion, 0);
    const QString codigo = codigoDado.isEmpty() ? maestros::siguienteCodigo(c.db, kTipo, n) : codigoDado;
    const QString ahora = c.ahoraIso();
    const auto nulo = [](const QString &t) { return t.isEmpty() ? QVariant() : QVariant(t); };
    const qint64 id = c.db.insertar(QStringLiteral(
        "INSERT INTO clientes (id_negocio, codigo_comercial, identificacion, identificacion_clave, nombre, nombre_orden, "
        "tipo_persona, email, telefono, departamento, ciudad, direccion, cupo_credito, saldo_pendiente, retiene_iva, retiene_ica, "
        "activo, creado_en, actualizado_en) VALUES (:n, :cod, :id, :clave, :nom, :orden, :tp, :em, :tel, :dep, :ciu, :dir, :cupo, 0, "
        ":riva, :rica, :act, :t, :t) RETURNING id_cliente"),
        {{":n", n}, {":cod", codigo}, {":id", *d.identificacion}, {":clave", clave}, {":nom", *d.nombre},
         {":orden", busqueda::normalizar(*d.nombre)}, {":tp", d.tipoPersona.value_or(QStringLiteral("juridica"))},
         {":em", d.email.value_or(QString())}, {":tel", d.telefono.value_or(QString())}, {":dep", nulo(d.departamento)},
         {":ciu", nulo(d.ciudad)}, {":dir", d.direccion.value_or(QString())}, {":cupo", d.cupo.value_or(0)},
         {":riva", d.retieneIva.value_or(false) ? 1 : 0}, {":rica", d.retieneIca.value_or(false) ? 1 : 0},
         {":act", d.activo.value_or(true) ? 1 : 0}, {":t", ahora}});
    indexar(c.db, n, id, *d.nombre, *d.identificacion, codigo);
    c.auditar(QStringLiteral("CREAR"), kEntidad, id, QStringLiteral("%1 (%2)").arg(*d.nombre, *d.identificacion));
    return id;
}

Respuesta crear(Contexto &c, qint64 n, const Datos &d)
{
    if (!c.puede(kSeccion, QStringLiteral("crear")) && !puedeAlguna(c, kSeccionesDocumento, {QStringLiteral("crear")}))
        sinPermiso();
    const qint64 id = crearRegistro(c, n, d, {});
    const QJsonObject ficha = *clientes::ficha(c.db, id);
    return Respuesta::exito(QStringLiteral("Cliente creado"), {{clave_cliente::kIdCliente, id}, {clave_cliente::kRegistro, ficha}}, 201);
}

Respuesta actualizar(Contexto &c, qint64 id, const Datos &d)
{
    const QJsonObject actual = filaPropia(c, id);
    const qint64 negocio = actual.value(QStringLiteral("id_negocio")).toInteger();
    const bool estabaActivo = actual.value(QStringLiteral("activo")).toInteger() != 0;
    const bool activo = d.activo.value_or(estabaActivo);
    const qint64 cupoActual = actual.value(QStringLiteral("cupo_credito")).toInteger();
    const qint64 saldo = actual.value(QStringLiteral("saldo_pendiente")).toInteger();
    const QString identificacionActual = actual.value(QStringLiteral("identificacion")).toString();

    // The values after the change.
    const auto texto = [&](const std::optional<QString> &nuevo, const QString &col) {
        return nuevo ? *nuevo : actual.value(col).toString();
    };
    const auto bandera = [&](const std::optional<bool> &nuevo, const QString &col) {
        return nuevo ? (*nuevo ? 1 : 0) : int(actual.value(col).toInteger());
    };
    const QString nombre = texto(d.nombre, QStringLiteral("nombre"));
    const QString tipo = texto(d.tipoPersona, QStringLiteral("tipo_persona"));
    const QString email = texto(d.email, QStringLiteral("email"));
    const QString telefono = texto(d.telefono, QStringLiteral("telefono"));
    const QString direccion = texto(d.direccion, QStringLiteral("direccion"));
    const QString departamento = d.traeDepartamento ? d.departamento : actual.value(QStringLiteral("departamento")).toString();
    QString ciudad = d.traeCiudad ? d.ciudad : actual.value(QStringLiteral("ciudad")).toString();
    if (d.traeDepartamento && !d.traeCiudad && departamento != actual.value(QStringLiteral("departamento")).toString())
        ciudad.clear();   // a municipality belongs to its department
    const qint64 cupo = d.cupo.value_or(cupoActual);
    const int retieneIva = bandera(d.retieneIva, QStringLiteral("retiene_iva"));
    const int retieneIca = bandera(d.retieneIca, QStringLiteral("retiene_ica"));
    const bool cambiaDatos = nombre != actual.value(QStringLiteral("nombre")).toString()
                             || tipo != actual.value(QStringLiteral("tipo_persona")).toString()
                             || email != actual.value(QStringLiteral("email")).toString()
                             || telefono != actual.value(QStringLiteral("telefono")).toString()
                             || direccion != actual.value(QStringLiteral("direccion")).toString()
                             || departamento != actual.value(QStringLiteral("departamento")).toString()
                             || ciudad != actual.value(QStringLiteral("ciudad")).toString() || cupo != cupoActual
                             || retieneIva != actual.value(QStringLiteral("retiene_iva")).toInteger()
                             || retieneIca != actual.value(QStringLiteral("retiene_ica")).toInteger();

    // Rights: deactivating is the delete right's business, reactivating and the credit limit the
    // edit right's; the other data may also be completed from a document being made (a sale
    // refused for a customer's missing data).
    const bool editar = c.puede(kSeccion, QStringLiteral("editar"));
    if (!activo && estabaActivo && !c.puede(kSeccion, QStringLiteral("eliminar")))
        sinPermiso();
    if (activo && !estabaActivo && !editar)
        sinPermiso();
    if (cupo != cupoActual && !editar)
        sinPermiso();
    if (cambiaDatos && !editar && !puedeAlguna(c, kSeccionesDocumento, {QStringLiteral("crear"), QStringLiteral("editar")}))
        sinPermiso();
    if (!activo && estabaActivo && saldo > 0)
        err::conflicto(QStringLiteral("El cliente tiene un saldo pendiente por cobrar: no se puede desactivar"));
    if (d.identificacion && claveIdentificacion(*d.identificacion) != actual.value(QStringLiteral("identificacion_clave")).toString())
        err::solicitudInvalida(QStringLiteral("La identificación de un cliente registrado no se puede cambiar"));
    if (!ciudad.isEmpty() && departamento.isEmpty())
        err::solicitudInvalida(QStringLiteral("Elige el departamento del municipio"));

    const auto nulo = [](const QString &t) { return t.isEmpty() ? QVariant() : QVariant(t); };
    c.db.ejecutar(QStringLiteral(
        "UPDATE clientes SET nombre = :nom, nombre_orden = :orden, tipo_persona = :tp, email = :em, telefono = :tel, "
        "departamento = :dep, ciudad = :ciu, direccion = :dir, cupo_credito = :cupo, retiene_iva = :riva, retiene_ica = :rica, "
        "activo = :act, actualizado_en = :t WHERE id_cliente = :c"),
        {{":nom", nombre}, {":orden", busqueda::normalizar(nombre)}, {":tp", tipo}, {":em", email}, {":tel", telefono},
         {":dep", nulo(departamento)}, {":ciu", nulo(ciudad)}, {":dir", direccion}, {":cupo", cupo}, {":riva", retieneIva},
         {":rica", retieneIca}, {":act", activo ? 1 : 0}, {":t", c.ahoraIso()}, {":c", id}});
    if (nombre != actual.value(QStringLiteral("nombre")).toString())
        indexar(c.db, negocio, id, nombre, identificacionActual, actual.value(QStringLiteral("codigo_comercial")).toString());

    const QString mensaje = maestros::auditarCambio(c, kTipo, id, nombre, estabaActivo, activo);
    return Respuesta::exito(mensaje, {{clave_cliente::kIdCliente, id}, {clave_cliente::kRegistro, *clientes::ficha(c.db, id)}});
}

Respuesta guardar(Contexto &c)
{
    const QJsonObject b = c.req.cuerpo();
    const qint64 n = c.negocio();
    const Datos d = leer(b);
    const auto id = referencias::id(b, clave_cliente::kIdCliente, QStringLiteral("cliente"));
    if (!id)
        return crear(c, n, d);
    if (*id <= 0)
        err::noEncontrado(QStringLiteral("Cliente no encontrado"));
    // The customer must be of the business the body names.
    exigirDelNegocio(c.db.fila(QStringLiteral("SELECT id_negocio FROM clientes WHERE id_cliente = :c"), {{":c", *id}}), n,
                     QStringLiteral("Cliente no encontrado"));
    return actualizar(c, *id, d);
}

QJsonObject estadoEliminable(BaseDatos &db, const QJsonObject &fila)
{
    const qint64 saldo = fila.value(QStringLiteral("saldo_pendiente")).toInteger();
    QJsonObject estado = maestros::eliminable(
        db, kTipo, fila.value(QStringLiteral("id_cliente")).toInteger(), fila.value(QStringLiteral("nombre")).toString(),
        fila.value(QStringLiteral("activo")).toInteger() != 0,
        saldo > 0 ? QStringLiteral("El cliente tiene un saldo pendiente por cobrar de %1").arg(textoPesos(Dinero::centavos(saldo))) : QString());
    estado.insert(clave_cliente::kSaldoPendiente, Dinero::centavos(saldo).aJson());
    return estado;
}

Respuesta eliminable(Contexto &c)
{
    const QJsonObject fila = filaPropia(c, c.req.id(QStringLiteral("id_cliente")));
    return Respuesta::ok(estadoEliminable(c.db, fila));
}

Respuesta eliminar(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_cliente"));
    const QJsonObject fila = filaPropia(c, id);
    const QString nombre = fila.value(QStringLiteral("nombre")).toString();
    if (fila.value(QStringLiteral("saldo_pendiente")).toInteger() > 0)
        err::conflicto(QStringLiteral("El cliente tiene un saldo pendiente por cobrar: no se puede eliminar ni desactivar"));
    // A record named by documents keeps them: it is deactivated, never deleted.
    const maestros::Eliminacion hecho =
        maestros::eliminarODesactivar(c, kTipo, fila, nombre, referencias::tieneReferencias(c.db, kTipo.tabla, id));
    return Respuesta::eliminacion(hecho.eliminado, hecho.mensaje);
}
} // namespace

QString claveIdentificacion(const QString &identificacion)
{
    QString out;
    for (const QChar ch : identificacion.normalized(QString::NormalizationForm_C)) {
        if (ch.isSpace() || ch == QLatin1Char('.') || ch == QLatin1Char('-') || ch == QLatin1Char(','))
            continue;
        out.append(ch.toUpper());
    }
    return out;
}

std::optional<QJsonObject> ficha(BaseDatos &db, qint64 idCliente)
{
    const auto f = db.fila(QStringLiteral("SELECT %1 FROM clientes c WHERE c.id_cliente = :c").arg(kColumnas), {{":c", idCliente}},
                           kFormato);
    if (!f)
        return std::nullopt;
    return aFicha(*f);
}

qint64 crear(Contexto &c, qint64 idNegocio, const QJsonObject &datos, const QString &codigo)
{
    return crearRegistro(c, idNegocio, leer(datos), codigo);
}

QJsonObject fichaPropia(Contexto &c, qint64 idCliente)
{
    filaPropia(c, idCliente);
    return *ficha(c.db, idCliente);
}

void ajustarSaldo(BaseDatos &db, qint64 idCliente, qint64 centavos, const QString &ahora)
{
    db.ejecutar(QStringLiteral("UPDATE clientes SET saldo_pendiente = CASE WHEN saldo_pendiente + :d < 0 THEN 0 "
                               "ELSE saldo_pendiente + :d END, actualizado_en = :t WHERE id_cliente = :c"),
                {{":d", centavos}, {":t", ahora}, {":c", idCliente}});
}

QList<Derecho> derechosDeLectura()
{
    QList<Derecho> d;
    for (const QString &s : kSeccionesLectura)
        d.append({s, QStringLiteral("ver")});
    return d;
}
} // namespace clientes

void registrarClientes(Enrutador &r)
{
    using namespace clientes;
    r.propiedad(QStringLiteral("id_cliente"), QStringLiteral("clientes"), QStringLiteral("Cliente no encontrado"));
    r.get(QStringLiteral("/api/clientes/<id_cliente>/eliminable"), Acceso::permiso(kSeccion, QStringLiteral("ver")), eliminable);
    r.get(QStringLiteral("/api/clientes/<id_negocio>"), Acceso::alguno(derechosDeLectura()), lista);
    // One POST creates, updates, reactivates or deactivates: the route lets in every right that
    // may do one of them, the handler checks the one the body asks for.
    QList<Derecho> quienGuarda;
    for (const QString &a : {QStringLiteral("crear"), QStringLiteral("editar"), QStringLiteral("eliminar")})
        quienGuarda.append({kSeccion, a});
    for (const QString &s : kSeccionesDocumento)
        for (const QString &a : {QStringLiteral("crear"), QStringLiteral("editar")})
            quienGuarda.append({s, a});
    r.post(QStringLiteral("/api/clientes"), Acceso::alguno(quienGuarda), guardar).conClave();
    r.del(QStringLiteral("/api/clientes/<id_cliente>"), Acceso::permiso(kSeccion, QStringLiteral("eliminar")), eliminar);
}
