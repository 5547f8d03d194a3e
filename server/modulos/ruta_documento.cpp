#include "modulos/ruta_documento.h"
#include "core/http.h"
#include "modulos/clientes.h"

#include <QSet>
#include <stdexcept>

namespace ruta_documento {

namespace {
QVariant nuloSiVacio(const QString &t) { return t.isEmpty() ? QVariant() : QVariant(t); }

const char *nombrePaso(Paso p)
{
    switch (p) {
    case Paso::Ninguno: return "ninguno";
    case Paso::Bloqueo: return "bloqueo";
    case Paso::Precio: return "precio";
    case Paso::Stock: return "stock";
    case Paso::Caja: return "caja";
    case Paso::Saldo: return "saldo";
    case Paso::Impuestos: return "impuestos";
    case Paso::Asiento: return "asiento";
    case Paso::Emision: return "emision";
    case Paso::Auditoria: return "auditoria";
    case Paso::Consumo: return "consumo";
    }
    return "?";
}
}

void guardarEmision(BaseDatos &db, const Destino &d, qint64 id, const emision::Resultado &r)
{
    const QString qr = d.columnaQr.isEmpty() ? QString() : QStringLiteral(", %1 = :q").arg(d.columnaQr);
    ParametrosLista p{{QStringLiteral(":e"), r.estado},
                      {QStringLiteral(":num"), nuloSiVacio(r.numero)},
                      {QStringLiteral(":c"), nuloSiVacio(r.codigo)},
                      {QStringLiteral(":m"), d.mensajeVacioNulo ? nuloSiVacio(r.mensaje) : QVariant(r.mensaje)},
                      {QStringLiteral(":i"), id}};
    if (!qr.isEmpty())
        p.append({QStringLiteral(":q"), nuloSiVacio(r.qrUrl)});
    db.ejecutar(QStringLiteral("UPDATE %1 SET estado_dian = :e, numero_dian = :num, %2 = :c%3, dian_mensaje = :m WHERE %4 = :i")
                    .arg(d.tabla, d.columnaCodigo, qr, d.columnaId),
                p);
}

Ruta::Ruta(Contexto &c, QString entidad) : c_(c), entidad_(std::move(entidad)) {}

int Ruta::rango(Paso p) const
{
    // Late stock: between the audit and the consumption.
    if (existenciasAlFinal_ && p == Paso::Stock)
        return int(Paso::Auditoria) * 2 + 1;
    return int(p) * 2;
}

void Ruta::existenciasAlFinal()
{
    if (rango(ultimo_) >= rango(Paso::Precio))
        throw std::logic_error(QStringLiteral("%1: el orden de los pasos se fija antes del precio").arg(entidad_).toStdString());
    existenciasAlFinal_ = true;
}

void Ruta::paso(Paso p)
{
    // Every step after the price records against the document's id.
    const bool sinDocumento = rango(p) > rango(Paso::Precio) && id_ <= 0;
    if (rango(p) <= rango(ultimo_) || sinDocumento)
        throw std::logic_error(QStringLiteral("%1: paso «%2» fuera de orden (después de «%3»)")
                                   .arg(entidad_, QLatin1String(nombrePaso(p)), QLatin1String(nombrePaso(ultimo_)))
                                   .toStdString());
    ultimo_ = p;
}

std::optional<QJsonObject> Ruta::bloquear(const QString &sql, const ParametrosLista &p)
{
    paso(Paso::Bloqueo);
    bloqueado_ = true;
    return c_.db.fila(sql, p);
}

qint64 Ruta::precio(const std::function<qint64()> &insertar)
{
    paso(Paso::Precio);
    id_ = insertar();
    if (id_ <= 0)
        throw std::logic_error(QStringLiteral("%1: el documento no quedó registrado").arg(entidad_).toStdString());
    return id_;
}

namespace {
// Exits that stock::sacarPaquetes takes together: whole packages only, of different products, from
// one branch, each valued at its product's cost, with nothing to update before it. Anything else
// (loose pieces that may open a package, a product twice, entries) goes one movement at a time.
bool juntables(const QList<MovimientoStock> &movimientos)
{
    QSet<qint64> productos;
    for (const MovimientoStock &m : movimientos) {
        if (m.clase != MovimientoStock::Clase::Salida || m.antes || !(m.partes.paquetes > 0) || m.partes.piezas > 0
            || m.base.costoCentavos >= 0 || m.base.tipoStock != stock::kEmpaquetado || m.base.idSede <= 0
            || m.base.idSede != movimientos.first().base.idSede || productos.contains(m.base.idProducto))
            return false;
        productos.insert(m.base.idProducto);
    }
    return !movimientos.isEmpty();
}
}

QList<qint64> Ruta::stock(const QList<MovimientoStock> &movimientos)
{
    paso(Paso::Stock);
    if (juntables(movimientos)) {
        QList<stock::Movimiento> salidas;
        for (const MovimientoStock &m : movimientos) {
            stock::Movimiento base = m.base;
            base.idDocumento = id_;
            base.cantidad = -m.partes.paquetes;
            base.sinExistencias = m.falta ? m.falta(QStringLiteral("empaquetadas"), m.partes.paquetes) : nullptr;
            salidas.append(std::move(base));
        }
        const QList<qint64> valores = stock::sacarPaquetes(c_, salidas);
        for (qsizetype k = 0; k < movimientos.size(); ++k)
            if (movimientos.at(k).despues)
                movimientos.at(k).despues(valores.at(k));
        return valores;
    }
    QList<qint64> valores;
    valores.reserve(movimientos.size());
    for (const MovimientoStock &m : movimientos) {
        stock::Movimiento base = m.base;
        base.idDocumento = id_;
        qint64 valor = 0;
        if (m.antes)
            m.antes();
        switch (m.clase) {
        case MovimientoStock::Clase::Salida:
            valor = stock::sacar(c_, base, m.partes, m.unidadesPorEmpaque, m.falta);
            break;
        case MovimientoStock::Clase::Regreso:
            stock::devolver(c_, base, m.partes, m.unidadesPorEmpaque);
            break;
        case MovimientoStock::Clase::Directo:
            valor = stock::aplicar(c_, base).costo;
            break;
        }
        if (m.despues)
            m.despues(valor);
        valores.append(valor);
    }
    return valores;
}

namespace {
// The movements of one open shift written in one statement that locks the shift's row as
// caja::registrarPago does (the lock of an update, which leaves alone the key locks that the
// documents being written hold on the shift); false (nothing written) when the shift is not open or they are not of
// that kind (one shift, amounts above zero, no exit limited by the cash in the drawer), and then
// registrarPago takes them one by one, with its refusals.
bool movimientosJuntos(Contexto &c, const QList<caja::PagoEnCaja> &movimientos)
{
    if (movimientos.isEmpty())
        return false;
    const qint64 sesion = movimientos.first().idCajaSesion;
    ParametrosLista p{{QStringLiteral(":s"), sesion}, {QStringLiteral(":u"), c.yo().idUsuario}, {QStringLiteral(":f"), c.ahoraIso()}};
    QStringList valores;
    for (int k = 0; k < movimientos.size(); ++k) {
        const caja::PagoEnCaja &m = movimientos.at(k);
        if (m.idCajaSesion != sesion || m.montoCentavos <= 0 || m.hastaElEfectivo)
            return false;
        valores << QStringLiteral("(CAST(:k%1 AS INTEGER), :t%1, :cat%1, :o%1, :c%1, CAST(:m%1 AS BIGINT), :mp%1, CAST(:r%1 AS BIGINT))").arg(k);
        const QString i = QString::number(k);
        p << std::pair{QStringLiteral(":k") + i, QVariant(k)} << std::pair{QStringLiteral(":t") + i, QVariant(m.tipo)}
          << std::pair{QStringLiteral(":cat") + i, QVariant(m.categoria)} << std::pair{QStringLiteral(":o") + i, QVariant(m.origen)}
          << std::pair{QStringLiteral(":c") + i, QVariant(m.concepto)} << std::pair{QStringLiteral(":m") + i, QVariant(m.montoCentavos)}
          << std::pair{QStringLiteral(":mp") + i, QVariant(m.metodoPago)}
          << std::pair{QStringLiteral(":r") + i, m.idReferencia ? QVariant(*m.idReferencia) : QVariant()};
    }
    const QJsonArray filas = c.db.filas(
        QStringLiteral("INSERT INTO caja_movimientos (id_caja_sesion, id_negocio, id_usuario, tipo, categoria, origen, concepto, monto, "
                       "metodo_pago, id_referencia, fecha) "
                       "SELECT s.id_caja_sesion, s.id_negocio, CAST(:u AS BIGINT), v.column2, v.column3, v.column4, v.column5, v.column6, v.column7, v.column8, :f "
                       "FROM (SELECT id_caja_sesion, id_negocio FROM caja_sesiones WHERE id_caja_sesion = :s AND estado = 'abierta'{{FOR_NO_KEY_UPDATE}}) s "
                       "CROSS JOIN (VALUES %1) AS v ORDER BY v.column1 RETURNING id_negocio")
            .arg(valores.join(QStringLiteral(", "))),
        p);
    if (filas.isEmpty())
        return false;
    c.exigirPropio(filas.first().toObject().value(QStringLiteral("id_negocio")).toInteger());
    return true;
}
}

void Ruta::caja(QList<caja::PagoEnCaja> movimientos)
{
    paso(Paso::Caja);
    for (caja::PagoEnCaja &m : movimientos)
        m.idReferencia = id_;
    if (movimientosJuntos(c_, movimientos))
        return;
    for (caja::PagoEnCaja &m : movimientos) {
        m.idReferencia = id_;
        caja::registrarPago(c_, m);
    }
}

void Ruta::saldo(const Saldo &s)
{
    paso(Paso::Saldo);
    if (s.cuenta)
        s.cuenta(id_);
    if (s.idCliente > 0 && s.cambioCliente)
        clientes::ajustarSaldo(c_.db, s.idCliente, s.cambioCliente->centavos(), s.fecha.isEmpty() ? c_.ahoraIso() : s.fecha);
}

void Ruta::impuestos(QList<certificados_retencion::Retencion> practicadas, const std::function<void(qint64)> &otras)
{
    paso(Paso::Impuestos);
    for (certificados_retencion::Retencion &r : practicadas) {
        if (r.idDocumento <= 0)
            r.idDocumento = id_;
        certificados_retencion::registrar(c_, r);
    }
    if (otras)
        otras(id_);
}

void Ruta::asiento(const std::function<void(qint64)> &lineas)
{
    paso(Paso::Asiento);
    lineas(id_);
}

emision::Resultado Ruta::emitir(emision::Documento d, const Destino &destino, Rechazo rechazo)
{
    return emitir(std::move(d), [this, &destino](qint64 id, const emision::Resultado &r) { guardarEmision(c_.db, destino, id, r); }, rechazo);
}

emision::Resultado Ruta::emitir(emision::Documento d, const Guardar &guardar, Rechazo rechazo)
{
    paso(Paso::Emision);
    d.idOrigen = id_;
    emision::Resultado r;
    if (rechazo == Rechazo::Refusa) {
        r = emision::emisor().emitir(c_, d);
    } else {
        try {
            r = emision::emisor().emitir(c_, d);
        } catch (const ErrorApi &e) {
            r.estado = QStringLiteral("pendiente");
            r.mensaje = e.mensaje();
        }
    }
    guardar(id_, r);
    return r;
}

emision::Resultado Ruta::emitir(emision::Documento d, const Destino &destino, const Intento &intentar)
{
    paso(Paso::Emision);
    d.idOrigen = id_;
    const emision::Resultado r = intentar(d);
    guardarEmision(c_.db, destino, id_, r);
    return r;
}

void Ruta::esperar(const Destino &destino, const QString &mensaje)
{
    paso(Paso::Emision);
    emision::Resultado r;
    r.estado = QStringLiteral("pendiente");
    r.mensaje = mensaje;
    guardarEmision(c_.db, destino, id_, r);
}

void Ruta::auditar(const QString &accion, const QString &detalle)
{
    paso(Paso::Auditoria);
    c_.auditar(accion, entidad_, id_, detalle);
}

void Ruta::consumir(const std::function<void(qint64)> &cambio)
{
    // Only what the path locked first may change: another document could have taken it meanwhile.
    if (!bloqueado_)
        throw std::logic_error(QStringLiteral("%1: paso «consumo» sin el documento bloqueado").arg(entidad_).toStdString());
    paso(Paso::Consumo);
    cambio(id_);
}

}
