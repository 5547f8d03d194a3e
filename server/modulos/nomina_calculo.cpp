/*
 * Works out one employee's monthly payroll and keeps each year's minimum wage and transport
 * allowance in the `nomina_parametros` table. `parametros` builds the month's hours and hour types
 * from the date, and takes the money figures from the year's row. `liquidar` turns those
 * parameters, the contribution flags and the month's novelties into earnings, the IBC, deductions,
 * employer contributions and provisions. `fijarCifrasAnios` writes or corrects the yearly rows at
 * start, one transaction per year, and leaves a year alone once one of its periods is closed.
 */
#include "modulos/nomina_calculo.h"

#include "common/meses.h"
#include "core/base_datos.h"

#include <algorithm>

namespace nomina {

QString nombreMes(int mes)
{
    return meses::nombre(mes);
}

namespace {
// The working week shrinks every July from 2023 to 2026 (48, 47, 46, 44, then 42 hours).
int jornada(int anio, int mes)
{
    // Packs year and month into one comparable number: June 2024 gives 202406, which is below
    // 202407, so the week is 47 hours.
    const int k = anio * 100 + mes;
    if (k < 202307)
        return 48;
    if (k < 202407)
        return 47;
    if (k < 202507)
        return 46;
    if (k < 202607)
        return 44;
    return 42;
}

// The Sunday and holiday surcharge rises every July from 2025 (75 %, 80, 90, then 100 %).
double recargoDominical(int anio, int mes)
{
    // Same year-month key as `jornada`: a month before July 2025 gets 75.
    const int k = anio * 100 + mes;
    if (k < 202507)
        return 75;
    if (k < 202607)
        return 80;
    if (k < 202707)
        return 90;
    return 100;
}

Dinero proporcion(Dinero mensual, int dias)
{
    // Multiplies by the days before dividing by 30: a salary of 1,300,000 for 15 days gives
    // 650,000.
    return mensual.porCantidad(dias).entre(30);
}
}

QJsonObject Parametros::json() const
{
    QJsonArray t;
    for (const TipoHora &h : tipos)
        t.append(QJsonObject{{QStringLiteral("tipo"), h.tipo},
                             {QStringLiteral("nombre"), h.nombre},
                             {QStringLiteral("porcentaje"), h.porcentaje},
                             {QStringLiteral("extra"), h.extra}});
    QJsonObject o{{QStringLiteral("anio"), anio},
                  {QStringLiteral("mes"), mes},
                  {QStringLiteral("disponible"), disponible},
                  {QStringLiteral("tipos"), t},
                  {QStringLiteral("horas_mes"), horasMes},
                  {QStringLiteral("jornada_semanal"), jornadaSemanal}};
    // The money figures only mean something when the year's row exists; otherwise the client gets
    // the reason instead.
    if (disponible) {
        o.insert(QStringLiteral("smmlv"), smmlv.aJson());
        o.insert(QStringLiteral("auxilio_transporte"), auxilioTransporte.aJson());
    } else {
        o.insert(QStringLiteral("mensaje"), mensaje);
    }
    return o;
}

Parametros parametros(BaseDatos &db, int anio, int mes)
{
    Parametros p;
    p.anio = anio;
    p.mes = mes;
    p.jornadaSemanal = jornada(anio, mes);
    // A 46-hour week gives 230 monthly hours, the divisor of the ordinary hour in `liquidar`.
    p.horasMes = p.jornadaSemanal * 5;
    const double d = recargoDominical(anio, mes);
    // The Sunday types add their own percentage on top of the surcharge: with d = 75, HEDDF is
    // 100, HENDF 150 and RNDF 110. The types are filled in even when the year has no figures.
    p.tipos = {{QStringLiteral("HED"), QStringLiteral("Hora extra diurna"), 25, true},
               {QStringLiteral("HEN"), QStringLiteral("Hora extra nocturna"), 75, true},
               {QStringLiteral("RN"), QStringLiteral("Recargo nocturno"), 35, false},
               {QStringLiteral("HEDDF"), QStringLiteral("Extra dominical diurna"), d + 25, true},
               {QStringLiteral("HENDF"), QStringLiteral("Extra dominical nocturna"), d + 75, true},
               {QStringLiteral("RDDF"), QStringLiteral("Recargo dominical o festivo"), d, false},
               {QStringLiteral("RNDF"), QStringLiteral("Recargo nocturno dominical"), d + 35, false}};
    // The money figures are looked up by year only; the month affects only the week and the
    // surcharge.
    const auto f = db.fila(QStringLiteral("SELECT valor_smmlv, valor_auxilio_transporte FROM nomina_parametros WHERE anio = :a"), {{":a", anio}});
    if (!f) {
        p.mensaje = QStringLiteral("Aún no están el salario mínimo y el auxilio de transporte de %1: ese año no se puede liquidar todavía.").arg(anio);
        return p;
    }
    p.disponible = true;
    p.smmlv = Dinero::centavos(f->value(QStringLiteral("valor_smmlv")).toInteger());
    p.auxilioTransporte = Dinero::centavos(f->value(QStringLiteral("valor_auxilio_transporte")).toInteger());
    return p;
}

namespace {
void fijarCifras(BaseDatos &db, const CifrasNominaAnio &c)
{
    // Reads the stored row before deciding; `valores` serves both the insert and the update.
    const auto f = db.fila(QStringLiteral("SELECT valor_smmlv, valor_auxilio_transporte FROM nomina_parametros WHERE anio = :a{{FOR_UPDATE}}"),
                           {{":a", c.anio}});
    const ParametrosLista valores{{QStringLiteral(":a"), c.anio}, {QStringLiteral(":s"), c.smmlv.centavos()},
                                  {QStringLiteral(":t"), c.auxilioTransporte.centavos()}};
    if (!f) {
        // Another server process on the same database may write the same year at the same time.
        if (db.ejecutar(QStringLiteral("INSERT INTO nomina_parametros (anio, valor_smmlv, valor_auxilio_transporte) VALUES (:a, :s, :t) "
                                       "ON CONFLICT (anio) DO NOTHING"),
                        valores)
                .numRowsAffected()
            > 0)
            qInfo().noquote() << QStringLiteral("Nómina: cifras de %1 escritas (%2)").arg(c.anio).arg(c.texto());
        // Logs only when this process actually inserted the row; a row written concurrently is
        // left as it is.
        return;
    }
    const CifrasNominaAnio guardadas{c.anio, Dinero::centavos(f->value(QStringLiteral("valor_smmlv")).toInteger()),
                                     Dinero::centavos(f->value(QStringLiteral("valor_auxilio_transporte")).toInteger())};
    // Identical figures need neither a write nor a log line.
    if (guardadas == c)
        return;
    const auto contar = [&](const char *estado) {
        // Counts the year's periods in one state; used for closed periods before any change and
        // for drafts after the update.
        return db.valor(QStringLiteral("SELECT COUNT(*) FROM nomina_periodos WHERE anio = :a AND estado = :e"),
                        {{":a", c.anio}, {":e", QString::fromLatin1(estado)}})
            .toLongLong();
    };
    const qint64 cerrados = contar("liquidada");
    // Any closed period freezes the year's figures, so the function returns without writing.
    if (cerrados > 0) {
        qWarning().noquote() << QStringLiteral("Nómina: las cifras de %1 no se cambian a %2: %3 de ese año ya se cerraron con %4, que se "
                                               "conservan. Quita o corrige el ajuste de nómina de %1.")
                                    .arg(c.anio)
                                    .arg(c.texto(), cerrados == 1 ? QStringLiteral("1 período") : QStringLiteral("%1 períodos").arg(cerrados),
                                         guardadas.texto());
        return;
    }
    db.ejecutar(QStringLiteral("UPDATE nomina_parametros SET valor_smmlv = :s, valor_auxilio_transporte = :t WHERE anio = :a"), valores);
    const qint64 borradores = contar("borrador");
    QString aviso = QStringLiteral("Nómina: cifras de %1 corregidas de %2 a %3").arg(c.anio).arg(guardadas.texto(), c.texto());
    if (borradores == 0) {
        qInfo().noquote() << aviso;
        return;
    }
    // The second argument adds "n" to both verbs only for more than one draft, so the sentence
    // agrees in number.
    aviso += QStringLiteral("; %1 de ese año conserva%2 las anteriores hasta que se liquide%2 de nuevo, y no se cierra%2 antes")
                 .arg(borradores == 1 ? QStringLiteral("1 borrador") : QStringLiteral("%1 borradores").arg(borradores),
                      borradores == 1 ? QString() : QStringLiteral("n"));
    qWarning().noquote() << aviso;
}
}

void fijarCifrasAnios(BaseDatos &db, const QList<CifrasNominaAnio> &anios)
{
    // Each year commits on its own: if one fails, its transaction is rolled back and the exception
    // goes on, while years already written stay committed.
    for (const CifrasNominaAnio &c : anios) {
        db.comenzar();
        try {
            fijarCifras(db, c);
            db.confirmar();
        } catch (...) {
            db.revertir();
            throw;
        }
    }
}

double porcentajeFsp(Dinero ibc, Dinero smmlv)
{
    // Compares whole cents against multiples of the minimum wage: with a minimum of 1,000,000, an
    // IBC of 16,500,000 passes 16 but not 17 and gets 1.2 %.
    const auto desde = [&](qint64 veces) { return ibc.centavos() >= smmlv.centavos() * veces; };
    // A zero minimum wage would make every threshold true, so it yields no solidarity fund.
    if (smmlv.esCero() || !desde(4))
        return 0;
    if (!desde(16))
        return 1;
    if (!desde(17))
        return 1.2;
    if (!desde(18))
        return 1.4;
    if (!desde(19))
        return 1.6;
    if (!desde(20))
        return 1.8;
    return 2;
}

Liquidacion liquidar(const Parametros &p, Dinero salarioBase, const Aportes &aportes, const Entrada &e)
{
    Liquidacion l;
    const Dinero salario = proporcion(salarioBase, e.dias);
    // With no override, the allowance depends on the full base salary, not on the prorated one.
    const bool conAuxilio = aportes.auxilioTransporte.value_or(salarioBase.centavos() <= p.smmlv.centavos() * 2);
    const Dinero auxilio = conAuxilio ? proporcion(p.auxilioTransporte, e.dias) : Dinero();

    Dinero horasExtra, recargos;
    // The outer loop runs over the parameter types, so `detalleHoras` follows their order. A code
    // repeated in the input adds one entry per occurrence, and codes not in `p.tipos` are skipped.
    for (const TipoHora &t : p.tipos) {
        for (const auto &[tipo, cantidad] : e.horas) {
            if (tipo != t.tipo || cantidad <= 0)
                continue;
            // Overtime pays the whole hour plus its percentage, and a surcharge only the
            // percentage: HED 25 gives 1.25, RN 35 gives 0.35.
            const double factor = t.porcentaje / 100.0 + (t.extra ? 1.0 : 0.0);
            // 2,300,000 over 230 hours is 10,000 an hour, so 2 HED give 10,000 × 2 × 1.25 =
            // 25,000.
            const Dinero valor = p.horasMes > 0 ? salarioBase.porCantidad(cantidad * factor).entre(p.horasMes) : Dinero();
            (t.extra ? horasExtra : recargos) += valor;
            l.detalleHoras.append(QJsonObject{{QStringLiteral("tipo"), t.tipo},
                                              {QStringLiteral("nombre"), t.nombre},
                                              {QStringLiteral("cantidad"), cantidad},
                                              {QStringLiteral("porcentaje"), t.porcentaje},
                                              {QStringLiteral("extra"), t.extra},
                                              {QStringLiteral("valor"), valor.aJson()}});
        }
    }

    const Dinero salarial = salario + horasExtra + recargos + e.comisiones;
    const Dinero noSalarial = e.bonificaciones + e.otrosDevengados;
    // What the non-salary payments exceed of 40 % of the whole pay counts for contributions.
    Dinero exceso = noSalarial - (salarial + noSalarial).porPorcentaje(40);
    if (exceso.esNegativo())
        exceso = Dinero();
    Dinero ibc = salarial + exceso;
    // Zero days means no contribution base at all, so contributions and the solidarity fund come
    // out zero.
    if (e.dias > 0) {
        const Dinero minimo = proporcion(p.smmlv, e.dias);
        const Dinero maximo = Dinero::centavos(p.smmlv.centavos() * 25);
        ibc = std::clamp(ibc, minimo, maximo);
    } else {
        ibc = Dinero();
    }
    l.ibc = ibc;

    const Dinero salud = ibc.porPorcentaje(4);
    const Dinero pension = ibc.porPorcentaje(4);
    // The solidarity bracket compares the bounded IBC against the full monthly minimum wage,
    // whatever the days.
    const Dinero fsp = ibc.porPorcentaje(porcentajeFsp(ibc, p.smmlv));

    // The transport allowance is paid but stays out of the IBC.
    l.totalDevengado = salarial + noSalarial + auxilio;
    l.totalDeducido = salud + pension + fsp + e.retencionFuente + e.prestamos + e.otrasDeducciones;
    l.neto = l.totalDevengado - l.totalDeducido;
    l.devengados = {{QStringLiteral("salario"), salario.aJson()},
                    {QStringLiteral("auxilio_transporte"), auxilio.aJson()},
                    {QStringLiteral("horas_extra"), horasExtra.aJson()},
                    {QStringLiteral("recargos"), recargos.aJson()},
                    {QStringLiteral("comisiones"), e.comisiones.aJson()},
                    {QStringLiteral("bonificaciones"), e.bonificaciones.aJson()},
                    {QStringLiteral("otros_devengados"), e.otrosDevengados.aJson()}};
    l.deducciones = {{QStringLiteral("salud"), salud.aJson()},
                     {QStringLiteral("pension"), pension.aJson()},
                     {QStringLiteral("fsp"), fsp.aJson()},
                     {QStringLiteral("retencion_fuente"), e.retencionFuente.aJson()},
                     {QStringLiteral("prestamos"), e.prestamos.aJson()},
                     {QStringLiteral("otras_deducciones"), e.otrasDeducciones.aJson()}};

    // Each employer contribution is a percentage of the IBC, or zero when its flag is off.
    const auto aporte = [&](bool aplica, double porcentaje) { return aplica ? ibc.porPorcentaje(porcentaje) : Dinero(); };
    const Dinero aportesLista[] = {aporte(aportes.saludEmpleador, 8.5), aporte(aportes.pensionEmpleador, 12), aporte(aportes.arl, 0.522),
                                   aporte(aportes.caja, 4),             aporte(aportes.sena, 2),             aporte(aportes.icbf, 3)};
    const char *clavesAportes[] = {"salud", "pension", "arl", "caja", "sena", "icbf"};
    // The keys and the amounts share positions, so both arrays must keep the same order and six
    // entries.
    for (int i = 0; i < 6; ++i)
        l.aportesEmpleador.insert(QLatin1String(clavesAportes[i]), aportesLista[i].aJson());
    l.totalAportes = Dinero::suma(aportesLista);

    const Dinero basePrestaciones = salarial + auxilio;
    const Dinero cesantias = basePrestaciones.porPorcentaje(8.33);
    // The interest is 12 % of the severance provision, not of the base.
    const Dinero intereses = cesantias.porPorcentaje(12);
    const Dinero prima = basePrestaciones.porPorcentaje(8.33);
    // Holidays use only the prorated salary, without overtime, surcharges, commissions or the
    // allowance.
    const Dinero vacaciones = salario.porPorcentaje(4.17);
    l.provisiones = {{QStringLiteral("cesantias"), cesantias.aJson()},
                     {QStringLiteral("intereses_cesantias"), intereses.aJson()},
                     {QStringLiteral("prima"), prima.aJson()},
                     {QStringLiteral("vacaciones"), vacaciones.aJson()}};
    l.totalProvisiones = cesantias + intereses + prima + vacaciones;
    return l;
}
}
