// Monthly payroll of a business: the month's parameters, the liquidation of a draft period for
// the active employees with their novelties, the periods and their payslips, closing (which
// queues the electronic payroll for DIAN when electronic invoicing is on), deleting a draft, and
// the retry and annulment of a payslip's electronic document. Amounts are worked out in integer
// cents (modulos/nomina_calculo.h).
#include "core/base_datos.h"
#include "core/dinero_texto.h"
#include "core/http.h"
#include "core/modulos.h"
#include "core/servicios.h"
#include "modulos/emision.h"
#include "modulos/nomina_calculo.h"
#include "modulos/proveedor_facturacion.h"
#include "modulos/referencias.h"

#include <QDate>
#include <QHash>
#include <QSet>

namespace {
const QString kSeccion = QStringLiteral("NOMINA");
const QString kEntidad = QStringLiteral("NOMINA");
const QString kOrigen = QStringLiteral("nomina");
const QString kOrigenEliminacion = QStringLiteral("nomina_eliminacion");
const QString kBorrador = QStringLiteral("borrador");
const QString kLiquidada = QStringLiteral("liquidada");

const QStringList kAportes = {QStringLiteral("aplica_auxilio_transporte"), QStringLiteral("aporta_salud_empleador"),
                              QStringLiteral("aporta_pension_empleador"),  QStringLiteral("aporta_arl"),
                              QStringLiteral("aporta_caja"),               QStringLiteral("aporta_sena"),
                              QStringLiteral("aporta_icbf")};
const QStringList kDevengadosExtra = {QStringLiteral("comisiones"), QStringLiteral("bonificaciones"), QStringLiteral("otros_devengados")};
const QStringList kDeduccionesExtra = {QStringLiteral("prestamos"), QStringLiteral("otras_deducciones"), QStringLiteral("retencion_fuente")};
// Hours of one type in a month: at most every hour of it.
constexpr double kMaxHoras = 744;

const FormatoFila &formatoComprobante()
{
    static const FormatoFila f{{QStringLiteral("dian_encolada")},
                               {QStringLiteral("devengados"), QStringLiteral("deducciones"), QStringLiteral("aportes_empleador"),
                                QStringLiteral("provisiones"), QStringLiteral("detalle_horas"), QStringLiteral("novedades"),
                                QStringLiteral("parafiscales")}};
    return f;
}

QString textoJson(const QJsonValue &v)
{
    return QString::fromUtf8(v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                         : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
}

QString etiquetaPeriodo(const QJsonObject &p)
{
    return nomina::nombreMes(int(p.value(QStringLiteral("mes")).toInteger())) + QLatin1Char(' ')
           + QString::number(p.value(QStringLiteral("anio")).toInteger());
}

// ---- Reading --------------------------------------------------------------------------------

// The payslip's electronic payroll as the screen follows it: the state of its document (or
// "anulada" once the deletion note is validated), the number, CUNE and address of the document,
// and the last message that asks for attention (none once validated).
void agregarDian(QJsonObject &comp, const std::optional<QJsonObject> &doc, const std::optional<QJsonObject> &eliminacion)
{
    const QString mensajePropio = comp.value(QStringLiteral("dian_mensaje")).toString();
    const bool encolada = comp.value(QStringLiteral("dian_encolada")).toBool();
    comp.remove(QStringLiteral("dian_encolada"));
    comp.remove(QStringLiteral("dian_mensaje"));
    QString estado, mensaje;
    if (doc) {
        estado = doc->value(QStringLiteral("estado")).toString();
        comp.insert(QStringLiteral("numero_dian"), doc->value(QStringLiteral("numero")));
        comp.insert(QStringLiteral("cune"), doc->value(QStringLiteral("codigo")));
        comp.insert(QStringLiteral("pdf_url"), doc->value(QStringLiteral("qr_url")));
        if (estado != QStringLiteral("emitida"))
            mensaje = doc->value(QStringLiteral("mensaje")).toString();
        if (eliminacion) {
            if (eliminacion->value(QStringLiteral("estado")).toString() == QStringLiteral("emitida"))
                estado = QStringLiteral("anulada");
            else
                mensaje = eliminacion->value(QStringLiteral("mensaje")).toString();
        }
    } else if (encolada) {
        estado = QStringLiteral("pendiente");
        mensaje = mensajePropio;
    }
    if (!estado.isEmpty())
        comp.insert(QStringLiteral("estado_dian"), estado);
    if (!mensaje.isEmpty())
        comp.insert(QStringLiteral("dian_mensaje"), mensaje);
}

QJsonArray comprobantes(BaseDatos &db, qint64 idNegocio, const QString &condicion, const ParametrosLista &p)
{
    const QJsonArray filas = db.filas(QStringLiteral("SELECT c.* FROM nomina_comprobantes c WHERE ") + condicion
                                          + QStringLiteral(" ORDER BY c.empleado_nombre, c.id_comprobante"),
                                      p, formatoComprobante());
    // The electronic documents of these payslips, read at once.
    QHash<QString, QJsonObject> docs;
    ParametrosLista pd = p;
    pd.append({QStringLiteral(":neg"), idNegocio});
    const QJsonArray fe = db.filas(QStringLiteral("SELECT f.origen, f.id_origen, f.numero, f.codigo, f.qr_url, f.estado, f.mensaje FROM fe_documentos f "
                                                  "JOIN nomina_comprobantes c ON c.id_comprobante = f.id_origen "
                                                  "WHERE f.id_negocio = :neg AND f.origen IN ('nomina', 'nomina_eliminacion') AND ")
                                       + condicion,
                                   pd);
    for (const QJsonValue &v : fe) {
        const QJsonObject d = v.toObject();
        docs.insert(d.value(QStringLiteral("origen")).toString() + QLatin1Char(':') + QString::number(d.value(QStringLiteral("id_origen")).toInteger()), d);
    }
    QJsonArray r;
    for (const QJsonValue &v : filas) {
        QJsonObject comp = v.toObject();
        const QString id = QString::number(comp.value(QStringLiteral("id_comprobante")).toInteger());
        const auto buscar = [&](const QString &origen) -> std::optional<QJsonObject> {
            const auto it = docs.constFind(origen + QLatin1Char(':') + id);
            return it == docs.constEnd() ? std::nullopt : std::optional<QJsonObject>(*it);
        };
        agregarDian(comp, buscar(kOrigen), buscar(kOrigenEliminacion));
        comp.insert(QStringLiteral("detalle_horas"), QJsonObject{{QStringLiteral("detalle"), comp.value(QStringLiteral("detalle_horas"))}});
        r.append(comp);
    }
    return r;
}

const QString kColumnasPeriodo = QStringLiteral(
    "id_periodo, anio, mes, estado, cantidad_empleados, total_neto, total_devengado, total_deducido, total_aportes_empleador, "
    "total_provisiones, fecha_inicio, fecha_fin, liquidado_en, cerrado_en");

QJsonObject periodo(BaseDatos &db, qint64 idPeriodo)
{
    QJsonObject p = *db.fila(QStringLiteral("SELECT %1, id_negocio FROM nomina_periodos WHERE id_periodo = :p").arg(kColumnasPeriodo), {{":p", idPeriodo}},
                             FormatoFila{});
    p.insert(QStringLiteral("comprobantes"),
             comprobantes(db, p.value(QStringLiteral("id_negocio")).toInteger(), QStringLiteral("c.id_periodo = :p"), {{QStringLiteral(":p"), idPeriodo}}));
    return p;
}

Respuesta listarPeriodos(Contexto &c)
{
    const QJsonArray filas = c.db.filas(QStringLiteral("SELECT %1 FROM nomina_periodos WHERE id_negocio = :n ORDER BY anio DESC, mes DESC")
                                            .arg(kColumnasPeriodo),
                                        {{":n", c.negocio()}}, FormatoFila{});
    return Respuesta::ok({{QStringLiteral("periodos"), filas}});
}

std::pair<int, int> anioMes(const QJsonObject &o)
{
    const qint64 anio = campos::entero(o, QStringLiteral("anio"), QStringLiteral("año"));
    const qint64 mes = campos::entero(o, QStringLiteral("mes"), QStringLiteral("mes"));
    if (anio < 2000 || anio > 2100)
        err::solicitudInvalida(QStringLiteral("El año no es válido"));
    if (mes < 1 || mes > 12)
        err::solicitudInvalida(QStringLiteral("El mes va de 1 a 12"));
    return {int(anio), int(mes)};
}

Respuesta verParametros(Contexto &c)
{
    const auto [anio, mes] = anioMes({{QStringLiteral("anio"), c.req.q(QStringLiteral("anio"))}, {QStringLiteral("mes"), c.req.q(QStringLiteral("mes"))}});
    return Respuesta::ok(nomina::parametros(c.db, anio, mes).json());
}

Respuesta verPeriodo(Contexto &c)
{
    return Respuesta::ok(periodo(c.db, c.req.id(QStringLiteral("id_periodo"))));
}

// ---- Liquidation ----------------------------------------------------------------------------

struct Solicitado {
    qint64 idEmpleado = 0;
    nomina::Entrada entrada;
    QJsonObject novedades;       // as stored with the payslip
    QJsonObject parafiscales;    // the period's overrides
};

Dinero montoNoNegativo(const QJsonObject &o, const QString &clave, const QString &etiqueta)
{
    const Dinero d = campos::dineroOpcional(o, clave, etiqueta).value_or(Dinero());
    if (d.esNegativo())
        err::solicitudInvalida(QStringLiteral("El valor de %1 no puede ser negativo").arg(etiqueta));
    return d;
}

Solicitado leerEmpleado(const QJsonValue &v, const nomina::Parametros &p)
{
    if (!v.isObject())
        err::solicitudInvalida(QStringLiteral("Cada empleado a liquidar es un objeto"));
    const QJsonObject o = v.toObject();
    Solicitado s;
    s.idEmpleado = referencias::idObligatorio(o, QStringLiteral("id_empleado"), QStringLiteral("empleado"));
    const qint64 dias = campos::enteroOpcional(o, QStringLiteral("dias"), QStringLiteral("días")).value_or(30);
    if (dias < 0 || dias > 30)
        err::solicitudInvalida(QStringLiteral("Los días trabajados van de 0 a 30."));
    s.entrada.dias = int(dias);
    s.novedades.insert(QStringLiteral("dias"), dias);

    const QJsonValue horas = o.value(QStringLiteral("horas"));
    if (!horas.isUndefined() && !horas.isNull()) {
        if (!horas.isObject())
            err::solicitudInvalida(QStringLiteral("Las horas van por tipo"));
        const QJsonObject h = horas.toObject();
        QJsonObject guardadas;
        for (auto it = h.begin(); it != h.end(); ++it) {
            const auto conocido = std::find_if(p.tipos.begin(), p.tipos.end(), [&](const nomina::TipoHora &t) { return t.tipo == it.key(); });
            if (conocido == p.tipos.end())
                err::solicitudInvalida(QStringLiteral("Tipo de hora desconocido: %1").arg(it.key().left(20)));
            const double cantidad = campos::numero(h, it.key(), conocido->nombre);
            if (!(cantidad >= 0) || cantidad > kMaxHoras)
                err::solicitudInvalida(QStringLiteral("Las horas de %1 no son válidas").arg(conocido->nombre.toLower()));
            if (cantidad > 0) {
                s.entrada.horas.append({it.key(), cantidad});
                guardadas.insert(it.key(), cantidad);
            }
        }
        if (!guardadas.isEmpty())
            s.novedades.insert(QStringLiteral("horas"), guardadas);
    }
    const QJsonObject dev = o.value(QStringLiteral("devengados_extra")).toObject();
    const QJsonObject ded = o.value(QStringLiteral("deducciones_extra")).toObject();
    s.entrada.comisiones = montoNoNegativo(dev, QStringLiteral("comisiones"), QStringLiteral("comisiones"));
    s.entrada.bonificaciones = montoNoNegativo(dev, QStringLiteral("bonificaciones"), QStringLiteral("bonificaciones"));
    s.entrada.otrosDevengados = montoNoNegativo(dev, QStringLiteral("otros_devengados"), QStringLiteral("otros pagos"));
    s.entrada.prestamos = montoNoNegativo(ded, QStringLiteral("prestamos"), QStringLiteral("préstamos"));
    s.entrada.otrasDeducciones = montoNoNegativo(ded, QStringLiteral("otras_deducciones"), QStringLiteral("otros descuentos"));
    s.entrada.retencionFuente = montoNoNegativo(ded, QStringLiteral("retencion_fuente"), QStringLiteral("retención en la fuente"));
    const Dinero montos[] = {s.entrada.comisiones, s.entrada.bonificaciones, s.entrada.otrosDevengados,
                             s.entrada.prestamos,  s.entrada.otrasDeducciones, s.entrada.retencionFuente};
    const QStringList claves = kDevengadosExtra + kDeduccionesExtra;
    for (int i = 0; i < claves.size(); ++i)
        s.novedades.insert(claves.at(i), montos[i].aJson());

    const QJsonObject extra = o.value(QStringLiteral("parafiscales_extra")).toObject();
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        if (!kAportes.contains(it.key()))
            err::solicitudInvalida(QStringLiteral("Parafiscal desconocido: %1").arg(it.key().left(40)));
        if (!it.value().isBool())
            err::solicitudInvalida(QStringLiteral("Cada parafiscal del período es sí o no"));
        s.parafiscales.insert(it.key(), it.value());
    }
    return s;
}

nomina::Aportes aportesDe(const QJsonObject &empleado, const QJsonObject &extra)
{
    const auto flag = [&](const QString &k) -> std::optional<bool> {
        const QJsonValue v = extra.contains(k) ? extra.value(k) : empleado.value(k);
        if (v.isNull() || v.isUndefined())
            return std::nullopt;
        return v.isBool() ? v.toBool() : v.toInteger() != 0;
    };
    nomina::Aportes a;
    a.auxilioTransporte = flag(QStringLiteral("aplica_auxilio_transporte"));
    a.saludEmpleador = flag(QStringLiteral("aporta_salud_empleador")).value_or(true);
    a.pensionEmpleador = flag(QStringLiteral("aporta_pension_empleador")).value_or(true);
    a.arl = flag(QStringLiteral("aporta_arl")).value_or(true);
    a.caja = flag(QStringLiteral("aporta_caja")).value_or(true);
    a.sena = flag(QStringLiteral("aporta_sena")).value_or(true);
    a.icbf = flag(QStringLiteral("aporta_icbf")).value_or(true);
    return a;
}

Respuesta liquidar(Contexto &c)
{
    const qint64 n = c.negocio();
    const QJsonObject b = c.req.cuerpo();
    const auto [anio, mes] = anioMes(b);
    const nomina::Parametros p = nomina::parametros(c.db, anio, mes);
    if (!p.disponible)
        err::noProcesable(p.mensaje);
    const QJsonValue lista = b.value(QStringLiteral("empleados"));
    if (!lista.isArray() || lista.toArray().isEmpty())
        err::solicitudInvalida(QStringLiteral("Elige al menos un empleado para liquidar"));

    QList<Solicitado> solicitados;
    QSet<qint64> vistos;
    for (const QJsonValue &v : lista.toArray()) {
        Solicitado s = leerEmpleado(v, p);
        if (vistos.contains(s.idEmpleado))
            err::solicitudInvalida(QStringLiteral("Un empleado viene dos veces en la liquidación"));
        vistos.insert(s.idEmpleado);
        solicitados.append(std::move(s));
    }

    const QString etiqueta = nomina::nombreMes(mes) + QLatin1Char(' ') + QString::number(anio);
    const auto previo = c.db.fila(QStringLiteral("SELECT id_periodo, estado FROM nomina_periodos WHERE id_negocio = :n AND anio = :a AND mes = :m{{FOR_UPDATE}}"),
                                  {{":n", n}, {":a", anio}, {":m", mes}});
    if (previo && previo->value(QStringLiteral("estado")).toString() == kLiquidada)
        err::conflicto(QStringLiteral("La nómina de %1 ya está cerrada: no se puede liquidar de nuevo").arg(etiqueta));

    QHash<qint64, QJsonObject> empleados;
    const QJsonArray filas = c.db.filas(QStringLiteral("SELECT id_empleado, nombres, apellidos, numero_documento, cargo, salario_base, activo, "
                                                       "aplica_auxilio_transporte, aporta_salud_empleador, aporta_pension_empleador, aporta_arl, "
                                                       "aporta_caja, aporta_sena, aporta_icbf FROM empleados WHERE id_negocio = :n"),
                                        {{":n", n}});
    for (const QJsonValue &v : filas)
        empleados.insert(v.toObject().value(QStringLiteral("id_empleado")).toInteger(), v.toObject());

    const QDate inicio(anio, mes, 1);
    const QString ahora = c.ahoraIso();
    qint64 idPeriodo = 0;
    if (previo) {
        idPeriodo = previo->value(QStringLiteral("id_periodo")).toInteger();
        c.db.ejecutar(QStringLiteral("DELETE FROM nomina_comprobantes WHERE id_periodo = :p"), {{":p", idPeriodo}});
    } else {
        idPeriodo = c.db.insertar(QStringLiteral("INSERT INTO nomina_periodos (id_negocio, anio, mes, estado, fecha_inicio, fecha_fin, liquidado_en, creado_en) "
                                                 "VALUES (:n, :a, :m, 'borrador', :i, :f, :h, :h) RETURNING id_periodo"),
                                  {{":n", n}, {":a", anio}, {":m", mes}, {":i", inicio.toString(Qt::ISODate)},
                                   {":f", inicio.addMonths(1).addDays(-1).toString(Qt::ISODate)}, {":h", ahora}});
    }

    Dinero devengado, deducido, neto, aportes, provisiones;
    for (const Solicitado &s : std::as_const(solicitados)) {
        const auto it = empleados.constFind(s.idEmpleado);
        if (it == empleados.constEnd())
            err::noEncontrado(QStringLiteral("Empleado no encontrado"));
        const QJsonObject &e = *it;
        const QString nombre = (e.value(QStringLiteral("nombres")).toString() + QLatin1Char(' ') + e.value(QStringLiteral("apellidos")).toString()).trimmed();
        if (e.value(QStringLiteral("activo")).toInteger() == 0)
            err::noProcesable(QStringLiteral("%1 no está activo: no se liquida").arg(nombre));
        const Dinero salario = Dinero::centavos(e.value(QStringLiteral("salario_base")).toInteger());
        if (salario.centavos() <= 0)
            err::noProcesable(QStringLiteral("%1 no tiene salario en su ficha: escríbelo en Personal › Empleados para liquidarlo").arg(nombre));
        const nomina::Liquidacion l = nomina::liquidar(p, salario, aportesDe(e, s.parafiscales), s.entrada);
        if (l.neto.esNegativo())
            err::noProcesable(QStringLiteral("Los descuentos de %1 superan lo que devenga en %2").arg(nombre, etiqueta));
        c.db.insertar(QStringLiteral("INSERT INTO nomina_comprobantes (id_periodo, id_negocio, id_empleado, empleado_nombre, empleado_documento, empleado_cargo, "
                                     "dias, salario_base, ibc, total_devengado, total_deducido, neto_pagar, devengados, deducciones, aportes_empleador, "
                                     "provisiones, detalle_horas, novedades, parafiscales, creado_en) VALUES (:p, :n, :e, :nom, :doc, :car, :d, :s, :ibc, "
                                     ":td, :tded, :neto, :dev, :ded, :ap, :prov, :horas, :nov, :para, :h) RETURNING id_comprobante"),
                      {{":p", idPeriodo}, {":n", n}, {":e", s.idEmpleado}, {":nom", nombre},
                       {":doc", e.value(QStringLiteral("numero_documento")).toString()}, {":car", e.value(QStringLiteral("cargo")).toString()},
                       {":d", s.entrada.dias}, {":s", salario.centavos()}, {":ibc", l.ibc.centavos()}, {":td", l.totalDevengado.centavos()},
                       {":tded", l.totalDeducido.centavos()}, {":neto", l.neto.centavos()}, {":dev", textoJson(l.devengados)},
                       {":ded", textoJson(l.deducciones)}, {":ap", textoJson(l.aportesEmpleador)}, {":prov", textoJson(l.provisiones)},
                       {":horas", textoJson(l.detalleHoras)}, {":nov", textoJson(s.novedades)}, {":para", textoJson(s.parafiscales)}, {":h", ahora}});
        devengado += l.totalDevengado;
        deducido += l.totalDeducido;
        neto += l.neto;
        aportes += l.totalAportes;
        provisiones += l.totalProvisiones;
    }
    // The year's figures the amounts come from stay with the period (closing compares them).
    c.db.ejecutar(QStringLiteral("UPDATE nomina_periodos SET cantidad_empleados = :c, total_devengado = :dev, total_deducido = :ded, total_neto = :neto, "
                                 "total_aportes_empleador = :ap, total_provisiones = :prov, liquidado_en = :h, valor_smmlv = :smmlv, "
                                 "valor_auxilio_transporte = :aux WHERE id_periodo = :p"),
                  {{":c", qint64(solicitados.size())}, {":dev", devengado.centavos()}, {":ded", deducido.centavos()}, {":neto", neto.centavos()},
                   {":ap", aportes.centavos()}, {":prov", provisiones.centavos()}, {":h", ahora}, {":smmlv", p.smmlv.centavos()},
                   {":aux", p.auxilioTransporte.centavos()}, {":p", idPeriodo}});
    const QString conteo = solicitados.size() == 1 ? QStringLiteral("1 empleado") : QStringLiteral("%1 empleados").arg(solicitados.size());
    c.auditar(previo ? QStringLiteral("EDITAR") : QStringLiteral("CREAR"), kEntidad, idPeriodo,
              QStringLiteral("Nómina de %1 %2 (%3)").arg(etiqueta, previo ? QStringLiteral("liquidada de nuevo") : QStringLiteral("liquidada"), conteo));
    return Respuesta::exito(QStringLiteral("Nómina de %1 liquidada: %2").arg(etiqueta, conteo), {{QStringLiteral("periodo"), periodo(c.db, idPeriodo)}});
}

// ---- Closing and deleting -------------------------------------------------------------------

QJsonObject periodoPropio(Contexto &c)
{
    return *c.db.fila(QStringLiteral("SELECT id_periodo, anio, mes, estado, valor_smmlv, valor_auxilio_transporte FROM nomina_periodos "
                                     "WHERE id_periodo = :p{{FOR_UPDATE}}"),
                      {{":p", c.req.id(QStringLiteral("id_periodo"))}});
}

facturacion::Documento documentoDe(const QJsonObject &comp, const QJsonObject &per)
{
    facturacion::Documento d;
    d.origen = kOrigen;
    d.idOrigen = comp.value(QStringLiteral("id_comprobante")).toInteger();
    d.tipo = facturacion::Tipo::Nomina;
    d.subtotal = Dinero::desdeJson(comp.value(QStringLiteral("total_devengado"))).value_or(Dinero());
    d.deducciones = Dinero::desdeJson(comp.value(QStringLiteral("total_deducido"))).value_or(Dinero());
    d.total = Dinero::desdeJson(comp.value(QStringLiteral("neto_pagar"))).value_or(Dinero());
    d.identificacionTercero = comp.value(QStringLiteral("empleado_documento")).toString();
    d.detalle = {{QStringLiteral("periodo"), QJsonObject{{QStringLiteral("anio"), per.value(QStringLiteral("anio"))},
                                                         {QStringLiteral("mes"), per.value(QStringLiteral("mes"))},
                                                         {QStringLiteral("fecha_inicio"), per.value(QStringLiteral("fecha_inicio"))},
                                                         {QStringLiteral("fecha_fin"), per.value(QStringLiteral("fecha_fin"))}}},
                 {QStringLiteral("empleado"), QJsonObject{{QStringLiteral("nombre"), comp.value(QStringLiteral("empleado_nombre"))},
                                                          {QStringLiteral("documento"), comp.value(QStringLiteral("empleado_documento"))},
                                                          {QStringLiteral("cargo"), comp.value(QStringLiteral("empleado_cargo"))}}},
                 {QStringLiteral("dias"), comp.value(QStringLiteral("dias"))},
                 {QStringLiteral("ibc"), comp.value(QStringLiteral("ibc"))},
                 {QStringLiteral("devengados"), comp.value(QStringLiteral("devengados"))},
                 {QStringLiteral("deducciones"), comp.value(QStringLiteral("deducciones"))}};
    return d;
}

// A year's figure as the clerk reads it: "$ 1.750.905", or "$ 262.000,50" with its cents.
QString textoCifra(Dinero d)
{
    const qint64 centavos = d.centavos() % 100;
    return centavos == 0 ? textoPesos(d) : textoPesos(Dinero::centavos(d.centavos() - centavos)) + QStringLiteral(",%1").arg(centavos, 2, 10, QLatin1Char('0'));
}

// A draft keeps the amounts of the year's figures it was liquidated with; once those are corrected
// it does not close until it is liquidated again. The year's row stays locked until the closing
// ends, so a correction made meanwhile by another server process finds the period closed and keeps
// the figures.
void exigirCifrasVigentes(Contexto &c, const QJsonObject &per, const QString &etiqueta)
{
    const qint64 anio = per.value(QStringLiteral("anio")).toInteger();
    const auto vigentes = c.db.fila(QStringLiteral("SELECT valor_smmlv, valor_auxilio_transporte FROM nomina_parametros WHERE anio = :a{{FOR_UPDATE}}"),
                                    {{":a", anio}});
    const auto cifra = [](const QJsonObject &o, const char *k) { return Dinero::centavos(o.value(QLatin1String(k)).toInteger()); };
    const Dinero smmlv = cifra(per, "valor_smmlv"), auxilio = cifra(per, "valor_auxilio_transporte");
    if (vigentes && cifra(*vigentes, "valor_smmlv") == smmlv && cifra(*vigentes, "valor_auxilio_transporte") == auxilio)
        return;
    QString ahora = QStringLiteral("ya no están");
    if (vigentes)
        ahora = QStringLiteral("ahora son %1 y %2").arg(textoCifra(cifra(*vigentes, "valor_smmlv")), textoCifra(cifra(*vigentes, "valor_auxilio_transporte")));
    err::conflicto(QStringLiteral("La nómina de %1 se liquidó con un salario mínimo de %2 y un auxilio de transporte de %3, pero las cifras "
                                  "de %4 %5. Vuelve a liquidarla con «Liquidar nómina» para cerrarla.")
                       .arg(etiqueta, textoCifra(smmlv), textoCifra(auxilio), QString::number(anio), ahora));
}

Respuesta cerrar(Contexto &c)
{
    const QJsonObject per = periodoPropio(c);
    const qint64 id = per.value(QStringLiteral("id_periodo")).toInteger();
    const QString etiqueta = etiquetaPeriodo(per);
    if (per.value(QStringLiteral("estado")).toString() == kLiquidada)
        err::conflicto(QStringLiteral("La nómina de %1 ya estaba cerrada").arg(etiqueta));
    exigirCifrasVigentes(c, per, etiqueta);
    c.db.ejecutar(QStringLiteral("UPDATE nomina_periodos SET estado = 'liquidada', cerrado_en = :h WHERE id_periodo = :p"), {{":p", id}, {":h", c.ahoraIso()}});
    QString mensaje = QStringLiteral("Nómina de %1 cerrada").arg(etiqueta);
    if (facturacion::activa(c)) {
        // Each payslip goes to DIAN on its own: one that cannot be numbered or is refused stays
        // queued with its message, and the closing holds.
        c.db.ejecutar(QStringLiteral("UPDATE nomina_comprobantes SET dian_encolada = 1 WHERE id_periodo = :p"), {{":p", id}});
        const QJsonObject detalle = periodo(c.db, id);
        const auto proveedor = facturacion::proveedor(c.srv);
        int emitidas = 0, pendientes = 0;
        for (const QJsonValue &v : detalle.value(QStringLiteral("comprobantes")).toArray()) {
            const QJsonObject comp = v.toObject();
            const qint64 idComp = comp.value(QStringLiteral("id_comprobante")).toInteger();
            QString falla;
            bool emitida = false;
            const bool ok = c.db.intentarEnPuntoGuardado(QStringLiteral("emitir_nomina"), [&] {
                try {
                    emitida = proveedor->emitir(c, documentoDe(comp, detalle)).estado == facturacion::Estado::Emitida;
                } catch (const ErrorApi &e) {
                    falla = e.mensaje();
                    throw;
                }
            });
            if (!ok)
                c.db.ejecutar(QStringLiteral("UPDATE nomina_comprobantes SET dian_mensaje = :m WHERE id_comprobante = :c"), {{":m", falla}, {":c", idComp}});
            emitida ? ++emitidas : ++pendientes;
        }
        mensaje += pendientes == 0 ? QStringLiteral(": nómina electrónica emitida ante la DIAN")
                                   : QStringLiteral(": %1 de %2 desprendibles quedaron pendientes ante la DIAN").arg(pendientes).arg(emitidas + pendientes);
    }
    c.auditar(QStringLiteral("CERRAR"), kEntidad, id, QStringLiteral("Nómina de %1 cerrada").arg(etiqueta));
    return Respuesta::exito(mensaje);
}

Respuesta eliminar(Contexto &c)
{
    const QJsonObject per = periodoPropio(c);
    const qint64 id = per.value(QStringLiteral("id_periodo")).toInteger();
    const QString etiqueta = etiquetaPeriodo(per);
    if (per.value(QStringLiteral("estado")).toString() == kLiquidada)
        err::conflicto(QStringLiteral("La nómina de %1 está cerrada: no se puede eliminar").arg(etiqueta));
    c.db.ejecutar(QStringLiteral("DELETE FROM nomina_comprobantes WHERE id_periodo = :p"), {{":p", id}});
    c.db.ejecutar(QStringLiteral("DELETE FROM nomina_periodos WHERE id_periodo = :p"), {{":p", id}});
    c.auditar(QStringLiteral("ELIMINAR"), kEntidad, id, QStringLiteral("Borrador de nómina de %1 eliminado").arg(etiqueta));
    return Respuesta::exito(QStringLiteral("Borrador de %1 eliminado").arg(etiqueta));
}

// ---- Electronic payroll of one payslip ------------------------------------------------------

struct ComprobanteCerrado {
    QJsonObject comprobante;
    QJsonObject periodo;
};

// The payslip of the path with its period; its period must be closed.
ComprobanteCerrado comprobanteCerrado(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_comprobante"));
    const auto fila = c.db.fila(QStringLiteral("SELECT c.*, p.estado AS estado_periodo, p.anio, p.mes, p.fecha_inicio, p.fecha_fin "
                                               "FROM nomina_comprobantes c JOIN nomina_periodos p ON p.id_periodo = c.id_periodo "
                                               "WHERE c.id_comprobante = :c"),
                                {{":c", id}}, formatoComprobante());
    if (fila->value(QStringLiteral("estado_periodo")).toString() != kLiquidada)
        err::noProcesable(QStringLiteral("Cierra el período para transmitir su nómina electrónica"));
    return {*fila, *fila};
}

QJsonObject comprobanteActual(Contexto &c, qint64 id)
{
    const QJsonArray l = comprobantes(c.db, c.negocio(), QStringLiteral("c.id_comprobante = :c"), {{QStringLiteral(":c"), id}});
    return l.isEmpty() ? QJsonObject() : l.first().toObject();
}

Respuesta respuestaDian(Contexto &c, qint64 id, const facturacion::Emision &e)
{
    const emision::Resultado r{facturacion::texto(e.estado), e.numero, e.codigo, e.qrUrl, e.mensaje};
    return Respuesta::ok(r.respuestaReintento(QStringLiteral("comprobante"), comprobanteActual(c, id)));
}

Respuesta emitir(Contexto &c)
{
    const ComprobanteCerrado cc = comprobanteCerrado(c);
    const qint64 id = cc.comprobante.value(QStringLiteral("id_comprobante")).toInteger();
    const auto proveedor = facturacion::proveedor(c.srv);
    const facturacion::Emision e = facturacion::emisionDe(c, kOrigen, id) ? proveedor->reintentar(c, kOrigen, id)
                                                                          : proveedor->emitir(c, documentoDe(cc.comprobante, cc.periodo));
    c.db.ejecutar(QStringLiteral("UPDATE nomina_comprobantes SET dian_encolada = 1, dian_mensaje = NULL WHERE id_comprobante = :c"), {{":c", id}});
    c.auditar(QStringLiteral("EMITIR"), kEntidad, id,
              QStringLiteral("Nómina electrónica de %1: %2").arg(cc.comprobante.value(QStringLiteral("empleado_nombre")).toString(), facturacion::texto(e.estado)));
    return respuestaDian(c, id, e);
}

Respuesta anular(Contexto &c)
{
    const ComprobanteCerrado cc = comprobanteCerrado(c);
    const qint64 id = cc.comprobante.value(QStringLiteral("id_comprobante")).toInteger();
    const QString motivo = campos::textoOpcional(c.req.cuerpo(), QStringLiteral("motivo"), QStringLiteral("motivo"), 250).trimmed();
    facturacion::Documento d;
    d.origen = kOrigenEliminacion;
    d.idOrigen = id;
    d.tipo = facturacion::Tipo::NotaAjusteNomina;
    d.identificacionTercero = cc.comprobante.value(QStringLiteral("empleado_documento")).toString();
    if (!motivo.isEmpty())
        d.detalle.insert(QStringLiteral("motivo"), motivo);
    const facturacion::Emision e = facturacion::proveedor(c.srv)->anular(c, kOrigen, id, d);
    const QString nombre = cc.comprobante.value(QStringLiteral("empleado_nombre")).toString();
    c.auditar(QStringLiteral("ANULAR"), kEntidad, id,
              QStringLiteral("Anulación ante la DIAN de la nómina de %1: %2%3")
                  .arg(nombre, facturacion::texto(e.estado), motivo.isEmpty() ? QString() : QStringLiteral(" (") + motivo + QLatin1Char(')')));
    return respuestaDian(c, id, e);
}
}

void registrarNomina(Enrutador &r)
{
    r.propiedad(QStringLiteral("id_periodo"), QStringLiteral("nomina_periodos"), QStringLiteral("Período de nómina no encontrado"));
    r.propiedad(QStringLiteral("id_comprobante"), QStringLiteral("nomina_comprobantes"), QStringLiteral("Desprendible no encontrado"));
    const Acceso ver = Acceso::permiso(kSeccion, QStringLiteral("ver"));
    r.get(QStringLiteral("/api/nomina/<id_negocio>/periodos"), ver, listarPeriodos);
    r.get(QStringLiteral("/api/nomina/<id_negocio>/parametros"), ver, verParametros);
    r.get(QStringLiteral("/api/nomina/periodo/<id_periodo>"), ver, verPeriodo);
    r.post(QStringLiteral("/api/nomina/<id_negocio>/liquidar"),
           Acceso::alguno({{kSeccion, QStringLiteral("crear")}, {kSeccion, QStringLiteral("editar")}}), liquidar);
    r.put(QStringLiteral("/api/nomina/periodo/<id_periodo>/cerrar"), Acceso::permiso(kSeccion, QStringLiteral("editar")), cerrar);
    r.del(QStringLiteral("/api/nomina/periodo/<id_periodo>"), Acceso::permiso(kSeccion, QStringLiteral("eliminar")), eliminar);
    r.post(QStringLiteral("/api/nomina/<id_negocio>/emitir/<id_comprobante>"), Acceso::permiso(kSeccion, QStringLiteral("editar")), emitir);
    r.post(QStringLiteral("/api/nomina/<id_negocio>/anular/<id_comprobante>"), Acceso::permiso(kSeccion, QStringLiteral("editar")), anular);
}
