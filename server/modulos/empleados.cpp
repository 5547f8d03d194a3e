// Staff register of a business: the paged list with its figures, create and update through one
// POST, and delete-or-deactivate with its eligibility check. Salaries are integer cents.
#include "core/base_datos.h"
#include "core/http.h"
#include "core/listas.h"
#include "core/modulos.h"
#include "core/servicios.h"
#include "modulos/administracion.h"
#include "modulos/busqueda.h"
#include "modulos/maestros.h"
#include "modulos/referencias.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <algorithm>

namespace {
const QString kSeccion = QStringLiteral("EMPLEADOS");
const QString kEntidad = QStringLiteral("EMPLEADO");
const QString kIndice = QStringLiteral("empleado");

const QStringList kTiposDocumento = {QStringLiteral("CC"), QStringLiteral("CE"), QStringLiteral("TI"), QStringLiteral("PEP"),
                                     QStringLiteral("PA")};
const QStringList kGeneros = {QStringLiteral("masculino"), QStringLiteral("femenino"), QStringLiteral("otro")};
const QStringList kContratos = {QStringLiteral("indefinido"), QStringLiteral("fijo"), QStringLiteral("obra_labor"),
                                QStringLiteral("prestacion_servicios"), QStringLiteral("aprendizaje")};
const QStringList kEstadosLaborales = {QStringLiteral("activo"), QStringLiteral("suspendido"), QStringLiteral("retirado")};
const QStringList kTiposCuenta = {QStringLiteral("ahorros"), QStringLiteral("corriente")};
const QStringList kAportes = {QStringLiteral("aporta_salud_empleador"), QStringLiteral("aporta_pension_empleador"),
                              QStringLiteral("aporta_arl"), QStringLiteral("aporta_caja"), QStringLiteral("aporta_sena"),
                              QStringLiteral("aporta_icbf")};
// Free texts of the record: key, label, longest length.
const QList<std::tuple<QString, QString, int>> kTextos = {
    {QStringLiteral("email"), QStringLiteral("email"), 150},
    {QStringLiteral("celular"), QStringLiteral("celular"), 40},
    {QStringLiteral("direccion"), QStringLiteral("dirección"), 200},
    {QStringLiteral("cargo"), QStringLiteral("cargo"), 100},
    {QStringLiteral("eps"), QStringLiteral("EPS"), 100},
    {QStringLiteral("afp_pension"), QStringLiteral("fondo de pensión"), 100},
    {QStringLiteral("arl"), QStringLiteral("ARL"), 100},
    {QStringLiteral("caja_compensacion"), QStringLiteral("caja de compensación"), 100},
    {QStringLiteral("banco"), QStringLiteral("banco"), 100},
    {QStringLiteral("numero_cuenta"), QStringLiteral("número de cuenta"), 40}};

const QString kSelect = QStringLiteral(
    "SELECT e.*, CASE WHEN EXISTS (SELECT 1 FROM usuarios u WHERE u.id_empleado = e.id_empleado) THEN 1 ELSE 0 END AS tiene_acceso "
    "FROM ");

const FormatoFila &formato()
{
    static const FormatoFila f{{QStringLiteral("activo"), QStringLiteral("es_supernumerario"),
                                             QStringLiteral("tiene_acceso"), QStringLiteral("aplica_auxilio_transporte"),
                                             QStringLiteral("aporta_salud_empleador"), QStringLiteral("aporta_pension_empleador"),
                                             QStringLiteral("aporta_arl"), QStringLiteral("aporta_caja"),
                                             QStringLiteral("aporta_sena"), QStringLiteral("aporta_icbf")}};
    return f;
}

QString codigo(qint64 id)
{
    return QStringLiteral("EMP-%1").arg(id, 4, 10, QLatin1Char('0'));
}

QJsonObject aFicha(QJsonObject f)
{
    const qint64 id = f.value(QStringLiteral("id_empleado")).toInteger();
    f.insert(QStringLiteral("codigo_comercial"), codigo(id));
    f.insert(QStringLiteral("nombre_completo"), (f.value(QStringLiteral("nombres")).toString() + QLatin1Char(' ')
                                                 + f.value(QStringLiteral("apellidos")).toString()).trimmed());
    f.remove(QStringLiteral("actualizado_en"));
    return f;
}

// What every user of the business may read (the pickers of other screens): no salary or personal data.
QJsonObject resumen(const QJsonObject &f)
{
    QJsonObject r;
    for (const char *k : {"id_empleado", "id_negocio", "codigo_comercial", "nombres", "apellidos", "nombre_completo", "cargo",
                          "id_sede", "activo", "tiene_acceso", "estado_laboral"})
        r.insert(QLatin1String(k), f.value(QLatin1String(k)));
    return r;
}

std::optional<QJsonObject> porId(BaseDatos &db, qint64 id)
{
    const auto f = db.fila(kSelect + QStringLiteral("empleados e WHERE e.id_empleado = :e"), {{":e", id}}, formato());
    if (!f)
        return std::nullopt;
    return aFicha(*f);
}

// The employee addressed by the path; it must belong to the caller's business (404 otherwise).
QJsonObject empleadoPropio(Contexto &c, qint64 id)
{
    const auto e = porId(c.db, id);
    if (!e)
        err::noEncontrado(QStringLiteral("Empleado no encontrado"));
    c.exigirPropio(e->value(QStringLiteral("id_negocio")).toInteger());
    return *e;
}

void indexar(BaseDatos &db, qint64 idNegocio, qint64 id, const QJsonObject &f)
{
    busqueda::indexar(db, idNegocio, kIndice, id,
                      {f.value(QStringLiteral("nombres")).toString(), f.value(QStringLiteral("apellidos")).toString(),
                       f.value(QStringLiteral("numero_documento")).toString(), f.value(QStringLiteral("cargo")).toString(),
                       codigo(id)});
}

// Employees written before the word index knew them (the administrator's own record at sign-up).
void indexarPendientes(BaseDatos &db, qint64 idNegocio)
{
    const QJsonArray faltan = db.filas(QStringLiteral(
        "SELECT e.id_empleado, e.nombres, e.apellidos, e.numero_documento, e.cargo FROM empleados e WHERE e.id_negocio = :n "
        "AND NOT EXISTS (SELECT 1 FROM busqueda_terminos b WHERE b.entidad = 'empleado' AND b.id_registro = e.id_empleado)"),
        {{":n", idNegocio}});
    for (const QJsonValue &v : faltan) {
        const QJsonObject f = v.toObject();
        indexar(db, idNegocio, f.value(QStringLiteral("id_empleado")).toInteger(), f);
    }
}

Respuesta listar(Contexto &c)
{
    const qint64 n = c.negocio();
    // The payroll reads the whole records; the pickers of other screens (waiters, technicians,
    // the account dialog) read a summary.
    const bool completo = c.puede(kSeccion, QStringLiteral("ver")) || c.puede(QStringLiteral("NOMINA"), QStringLiteral("ver"));
    const listas::Pagina pg = listas::leerPagina(c.req, 20, 1000);

    QStringList condiciones{QStringLiteral("e.id_negocio = :n")};
    ParametrosLista p{{QStringLiteral(":n"), n}};
    if (const QString estado = listas::condicionEstado(c.req, QStringLiteral("e.activo")); !estado.isEmpty())
        condiciones << estado;

    QString origen = QStringLiteral("empleados e");
    const QString texto = c.req.q(QStringLiteral("search")).left(200);
    if (!busqueda::palabras(texto).isEmpty()) {
        indexarPendientes(c.db, n);
        const QString ids = busqueda::subconsultaIds(c.db, n, kIndice, texto, p);
        origen = QStringLiteral("(%1) m JOIN empleados e ON e.id_empleado = m.id_registro").arg(ids);
    }
    static const QHash<QString, QString> ordenes = {
        {QStringLiteral("CODIGO"), QStringLiteral("e.id_empleado")},
        {QStringLiteral("DOCUMENTO"), QStringLiteral("e.numero_documento")},
        {QStringLiteral("NOMBRE"), QStringLiteral("LOWER(e.nombres || ' ' || e.apellidos)")},
        {QStringLiteral("CARGO"), QStringLiteral("LOWER(e.cargo)")},
        {QStringLiteral("SALARIO"), QStringLiteral("e.salario_base")},
        {QStringLiteral("ESTADO"), QStringLiteral("e.activo")}};
    // The summary leaves out the salary and the document: no ordering by them either.
    if (!completo)
        listas::rechazarOrdenOculta(c.req, {QStringLiteral("SALARIO"), QStringLiteral("DOCUMENTO")});
    const listas::Orden o = listas::leerOrden(c.req, ordenes, QStringLiteral("NOMBRE"));
    const QString donde = QStringLiteral(" WHERE ") + condiciones.join(QStringLiteral(" AND "));

    const qint64 total = c.db.valor(QStringLiteral("SELECT COUNT(*) FROM ") + origen + donde, p).toLongLong();
    QJsonArray empleados;
    if (total > pg.desplazamiento()) {
        ParametrosLista pl = p;
        pl.append({QStringLiteral(":l"), pg.perPage});
        pl.append({QStringLiteral(":o"), pg.desplazamiento()});
        const QJsonArray filas = c.db.filas(kSelect + origen + donde
                                                + QStringLiteral(" ORDER BY %1 %2, e.id_empleado %2 LIMIT :l OFFSET :o").arg(o.sql, o.direccion()),
                                            pl, formato());
        for (const QJsonValue &f : filas)
            empleados.append(completo ? aFicha(f.toObject()) : resumen(aFicha(f.toObject())));
    }
    QJsonObject r = listas::pagina(QStringLiteral("empleados"), empleados, total, pg);
    if (completo) {
        const QString inicioMes = c.hoy().toString(QStringLiteral("yyyy-MM-01"));
        const auto s = c.db.fila(QStringLiteral(
            "SELECT COUNT(*) AS total_registros, COALESCE(SUM(CASE WHEN activo = 1 THEN 1 ELSE 0 END), 0) AS activos, "
            "COALESCE(SUM(CASE WHEN COALESCE(fecha_ingreso, creado_en) >= :m THEN 1 ELSE 0 END), 0) AS nuevos_mes "
            "FROM empleados WHERE id_negocio = :n"),
            {{":n", n}, {":m", inicioMes}});
        QJsonObject stats;
        for (const char *k : {"total_registros", "activos", "nuevos_mes"})
            stats.insert(QLatin1String(k), s ? qint64(s->value(QLatin1String(k)).toDouble()) : 0);
        r.insert(QStringLiteral("stats"), stats);
    }
    return Respuesta::ok(r);
}

// A text among the allowed values; the default when missing, null or empty.
QString opcion(const QJsonObject &b, const QString &clave, const QStringList &validas, const QString &porDefecto, const QString &etiqueta)
{
    const QString v = campos::textoOpcional(b, clave, etiqueta, 40).trimmed();
    if (v.isEmpty())
        return porDefecto;
    if (!validas.contains(v))
        err::solicitudInvalida(QStringLiteral("Valor no válido para %1").arg(etiqueta));
    return v;
}

// A date or date-time as the day it names ("2026-03-02", "2026-03-02T00:00:00.000", or an
// instant with a zone, taken in the business's time zone); null when missing or null.
QVariant fecha(const QJsonObject &b, const QString &clave, const QString &etiqueta, const QTimeZone &zona)
{
    const QString t = campos::textoOpcional(b, clave, etiqueta, 40).trimmed();
    if (t.isEmpty())
        return {};
    QDate d = QDate::fromString(t, Qt::ISODate);
    if (!d.isValid()) {
        QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
        if (!dt.isValid())
            dt = QDateTime::fromString(t, Qt::ISODate);
        if (dt.isValid())
            d = (dt.timeSpec() == Qt::LocalTime ? dt : dt.toTimeZone(zona)).date();
    }
    if (!d.isValid())
        err::solicitudInvalida(QStringLiteral("La %1 no es una fecha válida").arg(etiqueta));
    return campos::fechaEnRango(d, etiqueta).toString(Qt::ISODate);
}

Respuesta guardar(Contexto &c)
{
    const QJsonObject b = c.req.cuerpo();
    const auto idEmpleado = campos::enteroOpcional(b, QStringLiteral("id_empleado"), QStringLiteral("empleado"));
    std::optional<QJsonObject> previo;
    qint64 n = 0;
    if (idEmpleado) {
        previo = empleadoPropio(c, *idEmpleado);
        n = previo->value(QStringLiteral("id_negocio")).toInteger();
        if (const auto idNegocio = campos::enteroOpcional(b, QStringLiteral("id_negocio"), QStringLiteral("negocio")))
            if (*idNegocio != n)
                err::prohibido(QStringLiteral("No puedes modificar datos de otro negocio"));
        c.exigirPermiso(kSeccion, QStringLiteral("editar"));
    } else {
        n = c.negocio();
        c.exigirPermiso(kSeccion, QStringLiteral("crear"));
    }

    ParametrosLista v;
    const auto poner = [&v](const QString &col, const QVariant &val) { v.append({col, val}); };
    const QString nombres = campos::texto(b, QStringLiteral("nombres"), QStringLiteral("nombres"), 100);
    const QString apellidos = campos::texto(b, QStringLiteral("apellidos"), QStringLiteral("apellidos"), 100);
    poner(QStringLiteral("nombres"), nombres);
    poner(QStringLiteral("apellidos"), apellidos);
    poner(QStringLiteral("tipo_documento"), opcion(b, QStringLiteral("tipo_documento"), kTiposDocumento, QStringLiteral("CC"),
                                                   QStringLiteral("tipo de documento")));
    QString documento = campos::texto(b, QStringLiteral("numero_documento"), QStringLiteral("número de documento"), 30);
    // The document number is fixed once the employee exists.
    if (previo)
        documento = previo->value(QStringLiteral("numero_documento")).toString();
    poner(QStringLiteral("numero_documento"), documento);
    poner(QStringLiteral("genero"), opcion(b, QStringLiteral("genero"), kGeneros, QStringLiteral("otro"), QStringLiteral("género")));
    poner(QStringLiteral("fecha_nacimiento"), fecha(b, QStringLiteral("fecha_nacimiento"), QStringLiteral("fecha de nacimiento"), c.zona()));
    for (const auto &[clave, etiqueta, largo] : kTextos)
        poner(clave, campos::textoOpcional(b, clave, etiqueta, largo).trimmed());
    const QString dep = campos::textoOpcional(b, QStringLiteral("departamento"), QStringLiteral("departamento"), 120).trimmed();
    const QString ciu = campos::textoOpcional(b, QStringLiteral("ciudad"), QStringLiteral("municipio"), 120).trimmed();
    poner(QStringLiteral("departamento"), dep.isEmpty() ? QVariant() : QVariant(dep));
    poner(QStringLiteral("ciudad"), ciu.isEmpty() ? QVariant() : QVariant(ciu));
    // The branch keys come only from a business with several branches; absent, they keep their value.
    if (b.contains(QStringLiteral("id_sede"))) {
        const auto idSede = referencias::id(b, QStringLiteral("id_sede"), QStringLiteral("sede"));
        const bool mismo = previo && idSede && previo->value(QStringLiteral("id_sede")).toInteger() == *idSede;
        if (idSede && !mismo
            && !c.db.valor(QStringLiteral("SELECT 1 FROM sedes WHERE id_sede = :s AND id_negocio = :n AND activo = 1"),
                           {{":s", *idSede}, {":n", n}}).isValid())
            err::noEncontrado(QStringLiteral("La sede seleccionada no existe"));
        poner(QStringLiteral("id_sede"), idSede ? QVariant(*idSede) : QVariant());
    }
    if (const auto sup = campos::booleano(b, QStringLiteral("es_supernumerario"), QStringLiteral("supernumerario")))
        poner(QStringLiteral("es_supernumerario"), *sup ? 1 : 0);
    poner(QStringLiteral("tipo_contrato"), opcion(b, QStringLiteral("tipo_contrato"), kContratos, QStringLiteral("indefinido"),
                                                  QStringLiteral("tipo de contrato")));
    const Dinero salario = campos::dineroOpcional(b, QStringLiteral("salario_base"), QStringLiteral("salario base")).value_or(Dinero());
    if (salario.esNegativo())
        err::solicitudInvalida(QStringLiteral("El salario base no es válido"));
    poner(QStringLiteral("salario_base"), salario.centavos());
    poner(QStringLiteral("fecha_ingreso"), fecha(b, QStringLiteral("fecha_ingreso"), QStringLiteral("fecha de ingreso"), c.zona()));
    const QString estadoLaboral = opcion(b, QStringLiteral("estado_laboral"), kEstadosLaborales, QStringLiteral("activo"),
                                         QStringLiteral("estado laboral"));
    poner(QStringLiteral("estado_laboral"), estadoLaboral);
    // A retired employee leaves the active list; saving any other state brings it back.
    poner(QStringLiteral("activo"), estadoLaboral == QStringLiteral("retirado") ? 0 : 1);
    poner(QStringLiteral("tipo_cuenta"), opcion(b, QStringLiteral("tipo_cuenta"), kTiposCuenta, QStringLiteral("ahorros"),
                                                QStringLiteral("tipo de cuenta")));
    const auto auxilio = campos::booleano(b, QStringLiteral("aplica_auxilio_transporte"), QStringLiteral("auxilio de transporte"));
    poner(QStringLiteral("aplica_auxilio_transporte"), auxilio ? QVariant(*auxilio ? 1 : 0) : QVariant());
    for (const QString &k : kAportes)
        poner(k, campos::booleano(b, k, k).value_or(true) ? 1 : 0);

    if (c.db.valor(QStringLiteral("SELECT 1 FROM empleados WHERE id_negocio = :n AND numero_documento = :d AND id_empleado <> :e"),
                   {{":n", n}, {":d", documento}, {":e", idEmpleado.value_or(0)}}).isValid())
        err::conflicto(QStringLiteral("Ya existe un empleado con el documento %1").arg(documento));

    ParametrosLista p;
    QStringList cols, marcas, sets;
    for (int i = 0; i < v.size(); ++i) {
        const QString m = QStringLiteral(":v%1").arg(i);
        cols << v[i].first;
        marcas << m;
        sets << v[i].first + QStringLiteral(" = ") + m;
        p.append({m, v[i].second});
    }
    qint64 id = 0;
    QString m;
    const QString nombre = nombres + QLatin1Char(' ') + apellidos;
    if (previo) {
        id = *idEmpleado;
        p.append({QStringLiteral(":act"), c.ahoraIso()});
        p.append({QStringLiteral(":id"), id});
        c.db.ejecutar(QStringLiteral("UPDATE empleados SET %1, actualizado_en = :act WHERE id_empleado = :id").arg(sets.join(QStringLiteral(", "))), p);
        const bool reactivado = !previo->value(QStringLiteral("activo")).toBool() && estadoLaboral != QStringLiteral("retirado");
        administracion::auditar(c, n, QStringLiteral("EDITAR"), kEntidad, id,
                                QStringLiteral("Empleado %1%2").arg(nombre, reactivado ? QStringLiteral(" reactivado") : QString()));
        m = QStringLiteral("Empleado actualizado");
    } else {
        p.append({QStringLiteral(":n"), n});
        p.append({QStringLiteral(":c"), c.ahoraIso()});
        id = c.db.insertar(QStringLiteral("INSERT INTO empleados (%1, id_negocio, creado_en) VALUES (%2, :n, :c) RETURNING id_empleado")
                               .arg(cols.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))),
                           p);
        administracion::auditar(c, n, QStringLiteral("CREAR"), kEntidad, id, QStringLiteral("Empleado %1 (%2)").arg(nombre, documento));
        m = QStringLiteral("Empleado registrado");
    }
    // The employee's login accounts work where it does (a new employee has none yet).
    if (previo && (b.contains(QStringLiteral("id_sede")) || b.contains(QStringLiteral("es_supernumerario"))))
        administracion::alinearCuentasDeEmpleado(c.db, id);
    const QJsonObject ficha = *porId(c.db, id);
    indexar(c.db, n, id, ficha);
    return Respuesta::exito(m, {{QStringLiteral("id_empleado"), id}, {QStringLiteral("data"), ficha}}, previo ? 200 : 201);
}

// Whether the employee can go: deleted when nothing points at it (no login account, payslip, table
// account or service order), deactivated otherwise; the caller's own employee record cannot be touched.
QJsonObject estadoEliminable(Contexto &c, const QJsonObject &e)
{
    const qint64 id = e.value(QStringLiteral("id_empleado")).toInteger();
    const bool activo = e.value(QStringLiteral("activo")).toBool();
    const bool cuenta = e.value(QStringLiteral("tiene_acceso")).toBool();
    const bool propio = c.yo().idUsuario > 0
                        && c.db.valor(QStringLiteral("SELECT 1 FROM usuarios WHERE id_usuario = :u AND id_empleado = :e"),
                                      {{":u", c.yo().idUsuario}, {":e", id}}).isValid();
    QJsonValue motivo = QJsonValue::Null;
    bool bloqueado = true;
    bool conRegistros = false;
    if (propio) {
        motivo = QStringLiteral("Es tu propio registro de empleado: no puedes eliminarlo ni desactivarlo");
    } else if (cuenta && !activo) {
        motivo = QStringLiteral("El empleado ya está inactivo");
    } else if (cuenta) {
        bloqueado = false;
        motivo = QStringLiteral("Tiene una cuenta de acceso vinculada");
    } else {
        bloqueado = false;
        // Payslips, table accounts and service orders keep pointing at the employee: it is
        // deactivated, and the question says so before the user confirms.
        conRegistros = c.db.valor(QStringLiteral("SELECT 1 WHERE EXISTS (SELECT 1 FROM nomina_comprobantes WHERE id_empleado = :e1) "
                                                 "OR EXISTS (SELECT 1 FROM cuentas_mesa WHERE id_empleado_mesero = :e2 OR id_empleado_repartidor = :e3) "
                                                 "OR EXISTS (SELECT 1 FROM ordenes_servicio WHERE id_empleado_responsable = :e4)"),
                                  {{":e1", id}, {":e2", id}, {":e3", id}, {":e4", id}})
                           .isValid();
        if (conRegistros)
            motivo = QStringLiteral("Tiene comprobantes de nómina u otros registros a su nombre");
    }
    return {{QStringLiteral("success"), true},
            {QStringLiteral("id_empleado"), id},
            {QStringLiteral("nombre"), e.value(QStringLiteral("nombre_completo"))},
            {QStringLiteral("activo"), activo},
            {QStringLiteral("bloqueado"), bloqueado},
            {QStringLiteral("puede_eliminar"), !bloqueado && !cuenta && !conRegistros},
            {QStringLiteral("motivo"), motivo}};
}

Respuesta eliminable(Contexto &c)
{
    const QJsonObject e = empleadoPropio(c, c.req.id(QStringLiteral("id_empleado")));
    return Respuesta::ok(estadoEliminable(c, e));
}

Respuesta eliminar(Contexto &c)
{
    const QJsonObject e = empleadoPropio(c, c.req.id(QStringLiteral("id_empleado")));
    const qint64 id = e.value(QStringLiteral("id_empleado")).toInteger();
    const qint64 n = e.value(QStringLiteral("id_negocio")).toInteger();
    const QString nombre = e.value(QStringLiteral("nombre_completo")).toString();
    const QJsonObject estado = estadoEliminable(c, e);
    if (estado.value(QStringLiteral("bloqueado")).toBool())
        err::noProcesable(estado.value(QStringLiteral("motivo")).toString());
    maestros::Retiro r;
    r.activo = e.value(QStringLiteral("activo")).toBool();
    r.conservar = !estado.value(QStringLiteral("puede_eliminar")).toBool();
    // Records of other modules (payroll) may still point at the employee: then it is deactivated.
    r.puntoGuardado = QStringLiteral("borrar_empleado");
    r.borrar = [&] { c.db.ejecutar(QStringLiteral("DELETE FROM empleados WHERE id_empleado = :e"), {{":e", id}}); };
    r.desactivar = [&] {
        c.db.ejecutar(QStringLiteral("UPDATE empleados SET activo = 0, estado_laboral = 'retirado', actualizado_en = :a WHERE id_empleado = :e"),
                      {{":e", id}, {":a", c.ahoraIso()}});
        administracion::auditar(c, n, QStringLiteral("ELIMINAR"), kEntidad, id, QStringLiteral("Empleado %1 desactivado").arg(nombre));
    };
    r.alBorrar = [&] {
        busqueda::borrar(c.db, kIndice, id);
        administracion::auditar(c, n, QStringLiteral("ELIMINAR"), kEntidad, id, QStringLiteral("Empleado %1 eliminado").arg(nombre));
    };
    r.mensajes = {QStringLiteral("El empleado ya estaba inactivo"), QStringLiteral("Empleado desactivado"),
                  QStringLiteral("El empleado tiene registros asociados: se desactivó"), QStringLiteral("Empleado eliminado")};
    const maestros::Eliminacion hecho = maestros::retirar(c.db, r);
    return Respuesta::eliminacion(hecho.eliminado, hecho.mensaje);
}
}

void registrarEmpleados(Enrutador &r)
{
    r.propiedad(QStringLiteral("id_empleado"), QStringLiteral("empleados"), QStringLiteral("Empleado no encontrado"));
    // The pickers of other screens (waiters, technicians, the account dialog) read a summary
    // without salaries; the staff and payroll rights read whole records (the handler decides).
    r.get(QStringLiteral("/api/empleados/<id_negocio>"), Acceso::usuario(), listar);
    // One POST creates (create right) or updates (edit right): the handler checks which.
    r.post(QStringLiteral("/api/empleados"), Acceso::alguno({{kSeccion, QStringLiteral("crear")}, {kSeccion, QStringLiteral("editar")}}), guardar);
    r.del(QStringLiteral("/api/empleados/<id_empleado>"), Acceso::permiso(kSeccion, QStringLiteral("eliminar")), eliminar);
    r.get(QStringLiteral("/api/empleados/<id_empleado>/eliminable"), Acceso::permiso(kSeccion, QStringLiteral("ver")), eliminable);
}
