/*
 * Implements the support-document form controller. Public members hold the form's fields, and
 * Linea parses the quantity and value as typed. cargarDatos reads active suppliers, and reads the
 * retention catalogue only while conceptos_ is still empty. It keeps only the suppliers the filter
 * passes and can preselect one by NIT. total and retencion derive figures from the lines and the
 * chosen concept. generar checks aviso, sends solicitud with intento_'s key and, for a successful
 * payment from the register, reloads the register.
 */
#include "providers/documento_soporte_controller.h"

#include "models/ficha_proveedor.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/caja_provider.h"
#include "services/documento_soporte_service.h"
#include "services/proveedor_service.h"
#include "utils/moneda.h"

#include <QPointer>

double DocumentoSoporteController::Linea::cant() const
{
    bool ok = false;
    // A comma is accepted as the decimal point and unparseable text counts as 0: "2,5" gives 2.5,
    // "" gives 0.
    const double v = QString(cantidad).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? v : 0;
}

Dinero DocumentoSoporteController::Linea::val() const
{
    // An unparseable value counts as 0.
    return moneda::parseMoneda(valor).value_or(Dinero());
}

DocumentoSoporteController::DocumentoSoporteController(AmbitoRaiz &ambito, QObject *parent) : QObject(parent), ambito_(ambito)
{
    // Starts with no concept, so tipoGasto takes the suggestion for an empty code.
    elegirConcepto({});
}

qint64 DocumentoSoporteController::idNegocio() const
{
    return ambito_.auth().idNegocio().value_or(0);
}

QCoro::Task<> DocumentoSoporteController::cargarDatos(QString seleccionarNit)
{
    QPointer<DocumentoSoporteController> yo(this);
    cargando_ = true;
    const PaginaLista p = co_await ProveedorService::fetchProveedores(idNegocio(), QStringLiteral("ACTIVOS"), 500, {});
    std::optional<DocumentoSoporteService::Catalogo> catalogo;
    // The catalogue is read only the first time, and not at all if the controller was destroyed
    // during the supplier read.
    if (yo && yo->conceptos_.isEmpty())
        catalogo = co_await DocumentoSoporteService::catalogoRetencion();
    if (!yo)
        co_return;
    cargando_ = false;
    // The suppliers' list answers a failure as an empty page without a flag: no answer body is the failure.
    if (p.error || p.cuerpo.isEmpty()) {
        // The payees already shown stay; the form says the read failed.
        errorCarga_ = p.mensaje.isEmpty() ? QStringLiteral("No se pudieron cargar los proveedores") : p.mensaje;
        emit cargado();
        co_return;
    }
    errorCarga_.reset();
    proveedores_.clear();
    for (const QJsonObject &o : lectura::objetos(p.items))
        if (FichaProveedor::fromJson(o).obligadoFacturarValor() == false)
            proveedores_.append(o);
    // The catalogue is applied only after a good supplier read; on failure it is dropped and
    // conceptos_ stays empty, so it is read again next time.
    if (catalogo) {
        conceptos_ = catalogo->conceptos;
        uvt_ = catalogo->uvt;
    }
    // Preselects the supplier with that NIT; if none matches, proveedor is left as it was.
    if (!seleccionarNit.isEmpty())
        for (const QJsonObject &o : std::as_const(proveedores_))
            if (FichaProveedor::fromJson(o).nit() == seleccionarNit) {
                proveedor = FichaProveedor::fromJson(o).idProveedor();
                break;
            }
    emit cargado();
}

void DocumentoSoporteController::elegirConcepto(const QString &codigo)
{
    concepto = codigo;
    // Once the expense type was chosen by hand, later concept changes no longer overwrite it.
    if (!tipoGastoAMano_)
        tipoGasto = DocumentoSoporteService::tipoGastoSugerido(codigo);
}

void DocumentoSoporteController::elegirTipoGasto(const QString &tipo)
{
    tipoGasto = tipo;
    tipoGastoAMano_ = true;
}

void DocumentoSoporteController::agregarLinea()
{
    lineas.append(Linea{});
}

void DocumentoSoporteController::quitarLinea(int i)
{
    // At least one line always remains, and an out-of-range index is ignored.
    if (lineas.size() > 1 && i >= 0 && i < lineas.size())
        lineas.removeAt(i);
}

void DocumentoSoporteController::seguirCaja(bool cajaAbierta)
{
    // Can only turn conCaja off: a closed register clears it, and reopening does not set it back.
    conCaja = conCaja && cajaAbierta;
}

Dinero DocumentoSoporteController::total() const
{
    Dinero t;
    for (const Linea &l : lineas)
        t += l.val().porCantidad(l.cant());
    return t;
}

std::optional<QJsonObject> DocumentoSoporteController::conceptoElegido() const
{
    if (concepto.isEmpty())
        return std::nullopt;
    for (const QJsonObject &c : conceptos_)
        if (lectura::texto(c.value(QStringLiteral("codigo"))) == concepto)
            return c;
    return std::nullopt;
}

Dinero DocumentoSoporteController::retencion() const
{
    return DocumentoSoporteService::retencionEstimada(conceptoElegido(), declarante, total());
}

bool DocumentoSoporteController::enEfectivo() const
{
    return conCaja || metodo == QStringLiteral("efectivo");
}

QJsonArray DocumentoSoporteController::lineasParaEnviar() const
{
    QJsonArray a;
    for (const Linea &l : lineas) {
        const QString d = l.descripcion.trimmed();
        // Lines with neither a description nor a positive value are dropped; a line with only a
        // description is sent with its value.
        if (d.isEmpty() && l.val() <= Dinero())
            continue;
        a.append(QJsonObject{{QStringLiteral("descripcion"), d}, {QStringLiteral("cantidad"), l.cant()}, {QStringLiteral("valor_unitario"), l.val().aJson()}});
    }
    return a;
}

QJsonObject DocumentoSoporteController::solicitud() const
{
    bool ok = false;
    // dias_credito falls back to 30 when the term is not a whole number.
    const int dias = plazo.trimmed().toInt(&ok);
    return {{QStringLiteral("id_negocio"), idNegocio()},
            {QStringLiteral("id_proveedor"), proveedor ? QJsonValue(*proveedor) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("observacion"), observacion.trimmed()},
            {QStringLiteral("lineas"), lineasParaEnviar()},
            {QStringLiteral("pagar_con_caja"), conCaja},
            {QStringLiteral("metodo_pago"), conCaja ? QStringLiteral("efectivo") : metodo},
            {QStringLiteral("dias_credito"), ok ? dias : 30},
            {QStringLiteral("tipo_gasto"), tipoGasto},
            {QStringLiteral("retencion_concepto"), concepto.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(concepto)},
            {QStringLiteral("proveedor_declarante"), declarante}};
}

std::optional<QString> DocumentoSoporteController::aviso() const
{
    if (!proveedor)
        return QStringLiteral("Elige a quién le pagas");
    if (lineasParaEnviar().isEmpty())
        return QStringLiteral("Escribe qué pagaste y cuánto");
    return std::nullopt;
}

QCoro::Task<ResultadoServicio> DocumentoSoporteController::generar()
{
    if (const std::optional<QString> a = aviso())
        co_return ResultadoServicio::fallo(*a, QStringLiteral("error"));
    QPointer<DocumentoSoporteController> yo(this);
    const QJsonObject s = solicitud();
    // conCaja is read before the await because the form can change it while the request is out.
    const bool deCaja = conCaja;
    const ResultadoServicio r = co_await DocumentoSoporteService::generar(s, intento_.clave(s));
    // The register is reloaded only after a successful payment from it, while the business id is
    // still known.
    if (yo && r.exito() && deCaja && ambito_.auth().idNegocio())
        co_await ambito_.caja().cargar(idNegocio());
    co_return r;
}
