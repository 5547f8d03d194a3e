// Support documents: what the business pays to people not obliged to invoice electronically,
// issued before DIAN through the business's electronic-invoicing account (modulos/emision.h):
// the list, the generation (withholding at source, payment from the register, in cash or by
// transfer, or on credit), the annulment with its adjustment note, and the retries of both.
// Administrators only, as the screens that open them.
#include "core/base_datos.h"
#include "core/dinero_texto.h"
#include "core/http.h"
#include "core/listas.h"
#include "core/modulos.h"
#include "core/numeracion.h"
#include "modulos/caja.h"
#include "modulos/certificados_retencion.h"
#include "modulos/codigo_dian.h"
#include "modulos/cuentas_por_pagar.h"
#include "modulos/emision.h"
#include "modulos/retenciones.h"
#include "modulos/referencias.h"
#include "modulos/ruta_documento.h"

#include <QDate>
#include <QJsonArray>
#include <cmath>

namespace {
const QString kEntidad = QStringLiteral("DOCUMENTO_SOPORTE");   // audit entity
const QString kOrigen = QStringLiteral("documento_soporte");    // electronic document of the support document
const QString kOrigenNota = QStringLiteral("nota_ajuste_soporte");
const QString kAnulacion = QStringLiteral("anulacion_soporte");  // withholdings taken back by an annulment
// Where the document and its adjustment note keep their state before DIAN (no QR address).
const ruta_documento::Destino kDestino{QStringLiteral("documentos_soporte"), QStringLiteral("id_documento_soporte"), QStringLiteral("cuds"),
                                       QString()};
const ruta_documento::Destino kDestinoNota{QStringLiteral("notas_ajuste_soporte"), QStringLiteral("id_nota_ajuste"), QStringLiteral("cuds"),
                                           QString()};
constexpr int kPorPaginaDefecto = 100;
constexpr int kPorPaginaMax = 200;
constexpr int kMaxLineas = 200;

const QStringList kTiposGasto = {QStringLiteral("arriendo"), QStringLiteral("honorarios"), QStringLiteral("servicios"),
                                 QStringLiteral("transporte"), QStringLiteral("otro")};
const QStringList kMetodos = {QStringLiteral("efectivo"), QStringLiteral("transferencia"), QStringLiteral("credito")};

const FormatoFila kFormato{{QStringLiteral("pagado_con_caja"), QStringLiteral("proveedor_declarante")}};

const QString kColumnas = QStringLiteral(
    "d.id_documento_soporte, d.id_negocio, d.id_proveedor, d.nombre_proveedor, d.nit_proveedor, d.nombre_usuario, d.codigo_comercial, "
    "d.fecha, d.observacion, d.tipo_gasto, d.metodo_pago, d.dias_credito, d.fecha_vencimiento, d.pagado_con_caja, "
    "d.retencion_concepto, d.proveedor_declarante, d.total, d.retencion, d.total_pagado, d.saldo_pendiente, d.estado, "
    "d.motivo_anulacion, d.anulado_en, d.estado_dian, d.numero_dian, d.cuds, d.dian_mensaje, d.creado_en");

// The document as the list and the generation answer send it: its lines under `detalles`, the
// adjustment note under `nota_ajuste` (null when it has none), and the payable of a credit
// document under `id_cxp` (null otherwise), whose balance is the document's.
QJsonObject documento(Contexto &c, qint64 id)
{
    BaseDatos &db = c.db;
    auto d = db.fila(QStringLiteral("SELECT %1 FROM documentos_soporte d WHERE d.id_documento_soporte = :d").arg(kColumnas), {{":d", id}},
                     kFormato);
    if (!d)
        return {};
    d->insert(QStringLiteral("detalles"),
              db.filas(QStringLiteral("SELECT descripcion, cantidad, valor_unitario, subtotal FROM documento_soporte_lineas "
                                      "WHERE id_documento_soporte = :d ORDER BY posicion"),
                       {{":d", id}}, FormatoFila()));
    const auto nota = db.fila(QStringLiteral("SELECT id_nota_ajuste, estado_dian, numero_dian, cuds, dian_mensaje, creado_en "
                                             "FROM notas_ajuste_soporte WHERE id_documento_soporte = :d"),
                              {{":d", id}}, FormatoFila());
    d->insert(QStringLiteral("nota_ajuste"), nota ? QJsonValue(*nota) : QJsonValue(QJsonValue::Null));
    const std::optional<cuentas_por_pagar::Saldo> cxp = cuentas_por_pagar::deDocumento(c, kOrigen, id);
    d->insert(QStringLiteral("id_cxp"), cxp ? QJsonValue(cxp->idCxp) : QJsonValue(QJsonValue::Null));
    if (cxp && d->value(QStringLiteral("estado")).toString() != QStringLiteral("anulado")) {
        const Dinero aPagar = Dinero::desdeJson(d->value(QStringLiteral("total"))).value_or(Dinero())
                              - Dinero::desdeJson(d->value(QStringLiteral("retencion"))).value_or(Dinero());
        d->insert(QStringLiteral("saldo_pendiente"), cxp->saldo.aJson());
        d->insert(QStringLiteral("total_pagado"), (aPagar - cxp->saldo).aJson());
    }
    return *d;
}

// The raw row (cents, 0/1) of a support document of the business in scope.
QJsonObject filaPropia(Contexto &c, qint64 id)
{
    const auto f = c.db.fila(QStringLiteral("SELECT * FROM documentos_soporte WHERE id_documento_soporte = :d"), {{":d", id}});
    if (!f)
        err::noEncontrado(QStringLiteral("Documento soporte no encontrado"));
    c.exigirPropio(f->value(QStringLiteral("id_negocio")).toInteger());
    return *f;
}

// One attempt before DIAN inside the request's transaction. A document the account cannot number
// (invoicing off, no range chosen, range used up) stays "pendiente" with the reason: the payment
// it records is kept, and the retry sends it once the settings are mended.
emision::Resultado emitir(Contexto &c, const emision::Documento &d, bool reintento)
{
    emision::Resultado e;
    e.estado = QStringLiteral("pendiente");
    emision::Emisor &emisor = emision::emisor();
    if (!emisor.activa(c)) {
        e.mensaje = QStringLiteral("La facturación electrónica no está activa: actívala en Configuración y reintenta la emisión");
        return e;
    }
    QString error;
    emision::Resultado r;
    const bool hecho = c.db.intentarEnPuntoGuardado(QStringLiteral("emitir_soporte"), [&] {
        try {
            r = reintento ? emisor.reintentar(c, d.origen, d.idOrigen) : emisor.emitir(c, d);
        } catch (const ErrorApi &x) {
            error = x.mensaje();
            throw;
        }
    });
    if (!hecho) {
        e.mensaje = error;
        return e;
    }
    return r;
}

// A retry: the stored electronic document again, or a first attempt when the account could not
// number it before.
emision::Resultado reintentar(Contexto &c, const emision::Documento &d)
{
    const bool existe = c.db.valor(QStringLiteral("SELECT 1 FROM fe_documentos WHERE id_negocio = :n AND origen = :o AND id_origen = :i"),
                                   {{":n", c.negocio()}, {":o", d.origen}, {":i", d.idOrigen}})
                            .isValid();
    return emitir(c, d, existe);
}

// The electronic document of a support document (or of its adjustment note) from its stored row.
emision::Documento electronico(BaseDatos &db, const QJsonObject &fila, const QString &origen, qint64 idOrigen, const QString &tipo)
{
    const qint64 id = fila.value(QStringLiteral("id_documento_soporte")).toInteger();
    emision::Documento d;
    d.origen = origen;
    d.idOrigen = idOrigen;
    d.tipo = tipo;
    d.total = Dinero::centavos(fila.value(QStringLiteral("total")).toInteger());
    d.subtotal = d.total;
    d.identificacionTercero = codigo_dian::nitSinDv(fila.value(QStringLiteral("nit_proveedor")).toString());
    QJsonArray lineas;
    for (const QJsonValue &v : db.filas(QStringLiteral("SELECT descripcion, cantidad, valor_unitario, subtotal FROM documento_soporte_lineas "
                                                       "WHERE id_documento_soporte = :d ORDER BY posicion"),
                                        {{":d", id}}, FormatoFila()))
        lineas.append(v);
    const auto vendedor = db.fila(QStringLiteral("SELECT nit, nombre_empresa, tipo_persona, departamento_empresa, ciudad_empresa, "
                                                 "direccion_empresa FROM proveedores WHERE id_proveedor = :p"),
                                  {{":p", fila.value(QStringLiteral("id_proveedor")).toInteger()}});
    d.detalle = {{QStringLiteral("lineas"), lineas},
                 {QStringLiteral("vendedor"), vendedor.value_or(QJsonObject{})},
                 {QStringLiteral("codigo"), fila.value(QStringLiteral("codigo_comercial")).toString()},
                 {QStringLiteral("retencion"), Dinero::centavos(fila.value(QStringLiteral("retencion")).toInteger()).aJson()}};
    if (origen == kOrigenNota)
        d.detalle.insert(QStringLiteral("documento_referencia"),
                         QJsonObject{{QStringLiteral("numero"), fila.value(QStringLiteral("numero_dian")).toString()},
                                     {QStringLiteral("cuds"), fila.value(QStringLiteral("cuds")).toString()}});
    return d;
}

// "emitido ante la DIAN", "rechazado por la DIAN" or "en cola para la DIAN" (feminine for a note).
QString textoEstado(const QString &estado, bool femenino = false)
{
    const QString o = femenino ? QStringLiteral("a") : QStringLiteral("o");
    if (estado == QStringLiteral("emitida"))
        return QStringLiteral("emitid%1 ante la DIAN").arg(o);
    if (estado == QStringLiteral("rechazada"))
        return QStringLiteral("rechazad%1 por la DIAN").arg(o);
    return QStringLiteral("en cola para la DIAN");
}

// ---------------------------------------------------------------------------------------------
// Handlers

Respuesta lista(Contexto &c)
{
    const qint64 n = c.negocio();
    const listas::Pagina pg = listas::leerPagina(c.req, kPorPaginaDefecto, kPorPaginaMax);
    const qint64 total = c.db.valor(QStringLiteral("SELECT COUNT(*) FROM documentos_soporte WHERE id_negocio = :n"), {{":n", n}}).toLongLong();
    QJsonArray items;
    for (const QJsonValue &v : c.db.filas(QStringLiteral("SELECT id_documento_soporte FROM documentos_soporte WHERE id_negocio = :n "
                                                         "ORDER BY fecha DESC, id_documento_soporte DESC LIMIT :l OFFSET :o"),
                                          {{":n", n}, {":l", pg.perPage}, {":o", pg.desplazamiento()}}))
        items.append(documento(c, v.toObject().value(QStringLiteral("id_documento_soporte")).toInteger()));
    return Respuesta::ok(listas::pagina(QStringLiteral("items"), items, total, pg));
}

struct Linea {
    QString descripcion;
    double cantidad = 0;
    Dinero valor, subtotal;
};

Respuesta generar(Contexto &c)
{
    const QJsonObject b = c.req.cuerpo();
    const qint64 n = c.negocio();
    const qint64 idProveedor = referencias::idObligatorio(b, QStringLiteral("id_proveedor"), QStringLiteral("proveedor"));
    // The supplier stays locked until the end (the path's first step), as for a purchase.
    ruta_documento::Ruta ruta(c, kEntidad);
    const auto filaProveedor = ruta.bloquear(QStringLiteral("SELECT * FROM proveedores WHERE id_proveedor = :p{{FOR_UPDATE}}"), {{":p", idProveedor}});
    const QJsonObject &proveedor = exigirDelNegocio(filaProveedor, n, QStringLiteral("Proveedor no encontrado"));
    const QString nombreProveedor = proveedor.value(QStringLiteral("nombre_empresa")).toString();
    if (proveedor.value(QStringLiteral("activo")).toInteger() == 0)
        err::noProcesable(QStringLiteral("%1 está inactivo: reactívalo en Proveedores").arg(nombreProveedor));
    if (proveedor.value(QStringLiteral("obligado_facturar")).toInteger() != 0)
        err::noProcesable(QStringLiteral("%1 factura electrónicamente: pídele su factura en lugar de emitir un documento soporte")
                              .arg(nombreProveedor));
    // DIAN needs the seller's location on the document.
    if (proveedor.value(QStringLiteral("ciudad_empresa")).toString().isEmpty()
        || proveedor.value(QStringLiteral("direccion_empresa")).toString().trimmed().isEmpty())
        err::noProcesable(QStringLiteral("Completa el municipio y la dirección de %1 en su ficha: el documento soporte los exige")
                              .arg(nombreProveedor));

    const QString observacion = campos::textoOpcional(b, QStringLiteral("observacion"), QStringLiteral("observación"), 500);
    const QJsonValue lineasJson = b.value(QStringLiteral("lineas"));
    if (!lineasJson.isArray() || lineasJson.toArray().isEmpty())
        err::solicitudInvalida(QStringLiteral("Escribe qué pagaste: el documento necesita al menos una línea"));
    if (lineasJson.toArray().size() > kMaxLineas)
        err::solicitudInvalida(QStringLiteral("Un documento soporte lleva a lo sumo %1 líneas").arg(kMaxLineas));
    QList<Linea> lineas;
    Dinero total;
    for (const QJsonValue &v : lineasJson.toArray()) {
        const int k = lineas.size() + 1;
        if (!v.isObject())
            err::solicitudInvalida(QStringLiteral("La línea %1 no es válida").arg(k));
        const QJsonObject o = v.toObject();
        Linea l;
        l.descripcion = campos::textoOpcional(o, QStringLiteral("descripcion"), QStringLiteral("descripción"), 300);
        if (l.descripcion.isEmpty())
            err::solicitudInvalida(QStringLiteral("Escribe la descripción de la línea %1").arg(k));
        l.cantidad = campos::cantidad(o, QStringLiteral("cantidad"), QStringLiteral("cantidad"));
        if (l.cantidad <= 0)
            err::solicitudInvalida(QStringLiteral("La cantidad de la línea %1 debe ser mayor que cero").arg(k));
        l.valor = campos::dinero(o, QStringLiteral("valor_unitario"), QStringLiteral("valor"));
        if (l.valor.esNegativo() || l.valor.centavos() > qint64(campos::kMaxMontoUnitario) * 100)
            err::solicitudInvalida(QStringLiteral("El valor de la línea %1 no es válido").arg(k));
        l.subtotal = Dinero::centavos(qint64(std::llround(double(l.valor.centavos()) * l.cantidad)));
        total = total + l.subtotal;
        lineas.append(l);
    }
    if (total <= Dinero())
        err::solicitudInvalida(QStringLiteral("El total del documento debe ser mayor que cero"));

    const bool conCaja = campos::booleano(b, QStringLiteral("pagar_con_caja"), QStringLiteral("pagar con caja")).value_or(false);
    QString metodo = campos::textoOpcional(b, QStringLiteral("metodo_pago"), QStringLiteral("método de pago"), 20).toLower();
    if (conCaja)
        metodo = QStringLiteral("efectivo");
    if (!kMetodos.contains(metodo))
        err::solicitudInvalida(QStringLiteral("El método de pago debe ser efectivo, transferencia o credito"));
    const qint64 dias = campos::enteroOpcional(b, QStringLiteral("dias_credito"), QStringLiteral("plazo")).value_or(30);
    if (dias < 0 || dias > 3650)
        err::solicitudInvalida(QStringLiteral("El plazo debe estar entre 0 y 3650 días"));
    const QString tipoGasto = campos::textoOpcional(b, QStringLiteral("tipo_gasto"), QStringLiteral("tipo de gasto"), 20).toLower();
    if (!kTiposGasto.contains(tipoGasto))
        err::solicitudInvalida(QStringLiteral("El tipo de gasto debe ser arriendo, honorarios, servicios, transporte u otro"));
    const QString codigoConcepto = campos::textoOpcional(b, QStringLiteral("retencion_concepto"), QStringLiteral("concepto de retención"), 60);
    std::optional<retenciones::Concepto> concepto;
    if (!codigoConcepto.isEmpty()) {
        concepto = retenciones::concepto(codigoConcepto);
        if (!concepto)
            err::solicitudInvalida(QStringLiteral("El concepto de retención %1 no existe").arg(codigoConcepto));
    }
    const bool declarante = campos::booleano(b, QStringLiteral("proveedor_declarante"), QStringLiteral("declara renta")).value_or(true);

    const QDateTime ahora = c.ahora();
    const Dinero retencion = concepto ? Dinero::centavos(retenciones::calcular(*concepto, total.centavos(), declarante, ahora.date()))
                                      : Dinero();
    const Dinero aPagar = total - retencion;
    const bool credito = metodo == QStringLiteral("credito");

    std::optional<qint64> turno;
    if (conCaja) {
        turno = caja::turnoAbierto(c, n, c.yo().idUsuario);
        if (!turno)
            throw ErrorApi(409, QStringLiteral("Abre tu caja: el pago de este documento sale de ella"), {{QStringLiteral("requiere_caja"), true}});
    }

    const qint64 numero = numeracion::siguiente(c.db, n, kOrigen);
    const QString codigo = QStringLiteral("DS-%1").arg(numero, 5, 10, QLatin1Char('0'));
    const QString fecha = ahora.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    const auto nulo = [](const QString &t) { return t.isEmpty() ? QVariant() : QVariant(t); };
    const qint64 id = ruta.precio([&] {
        return c.db.insertar(QStringLiteral(
            "INSERT INTO documentos_soporte (id_negocio, id_proveedor, nombre_proveedor, nit_proveedor, id_usuario, nombre_usuario, numero, "
            "codigo_comercial, fecha, observacion, tipo_gasto, metodo_pago, dias_credito, fecha_vencimiento, pagado_con_caja, id_caja_sesion, "
            "retencion_concepto, proveedor_declarante, total, retencion, total_pagado, saldo_pendiente, creado_en) VALUES (:n, :p, :np, :nit, "
            ":u, :nu, :num, :cod, :f, :obs, :tg, :mp, :dias, :fv, :caja, :turno, :rc, :decl, :tot, :ret, :pag, :saldo, :f) "
            "RETURNING id_documento_soporte"),
            {{":n", n}, {":p", idProveedor}, {":np", nombreProveedor}, {":nit", proveedor.value(QStringLiteral("nit")).toString()},
             {":u", c.yo().idUsuario > 0 ? QVariant(c.yo().idUsuario) : QVariant()}, {":nu", c.yo().nombreCompleto.isEmpty() ? c.yo().username : c.yo().nombreCompleto}, {":num", numero},
             {":cod", codigo}, {":f", fecha}, {":obs", observacion}, {":tg", tipoGasto}, {":mp", metodo}, {":dias", credito ? dias : 0},
             {":fv", credito ? QVariant(ahora.addDays(dias).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))) : QVariant()},
             {":caja", conCaja ? 1 : 0}, {":turno", turno ? QVariant(*turno) : QVariant()}, {":rc", nulo(codigoConcepto)},
             {":decl", declarante ? 1 : 0}, {":tot", total.centavos()}, {":ret", retencion.centavos()},
             {":pag", credito ? 0 : aPagar.centavos()}, {":saldo", credito ? aPagar.centavos() : 0}});
    });

    // The payment leaves the user's open shift as an exit of cash, refused beyond the cash expected
    // in the drawer (the whole document with it).
    if (turno && aPagar > Dinero()) {
        caja::PagoEnCaja mov;
        mov.idCajaSesion = *turno;
        mov.tipo = QStringLiteral("salida");
        mov.categoria = QStringLiteral("gasto");
        mov.origen = QStringLiteral("Documento soporte");
        mov.concepto = QStringLiteral("Documento soporte %1 · %2").arg(codigo, nombreProveedor);
        mov.montoCentavos = aPagar.centavos();
        mov.hastaElEfectivo = true;   // as a purchase or a payment: no more than the drawer holds
        ruta.caja({mov});
    }

    // On credit the balance is a payable of the supplier, paid from the payables or from the list.
    if (credito && aPagar > Dinero())
        ruta.saldo({.cuenta = [&](qint64 idDocumento) {
            cuentas_por_pagar::crear(c, {.idProveedor = idProveedor,
                                         .nombreProveedor = nombreProveedor,
                                         .origen = kOrigen,
                                         .idOrigen = idDocumento,
                                         .numeroFactura = codigo,
                                         .monto = aPagar,
                                         .fechaVencimiento = ahora.addDays(dias).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))});
        }});

    // The withholding at source is among those made to suppliers, on the document's day.
    if (retencion > Dinero())
        ruta.impuestos({{.tipoDocumento = kOrigen,
                         .fecha = fecha.left(10),
                         .tercero = QStringLiteral("proveedor"),
                         .idTercero = idProveedor,
                         .nombreTercero = nombreProveedor,
                         .identificacion = proveedor.value(QStringLiteral("nit")).toString(),
                         .tipo = QStringLiteral("fuente"),
                         .concepto = concepto->nombre,
                         .base = total,
                         .tarifaMilesimas = std::llround((declarante ? concepto->rateDeclarante : concepto->rateNoDeclarante) * 100000.0),
                         .valor = retencion}});

    ruta.asiento([&](qint64 idDocumento) {
        for (int k = 0; k < lineas.size(); ++k)
            c.db.ejecutar(QStringLiteral("INSERT INTO documento_soporte_lineas (id_documento_soporte, posicion, descripcion, cantidad, "
                                         "valor_unitario, subtotal) VALUES (:d, :p, :de, :ca, :v, :s)"),
                          {{":d", idDocumento}, {":p", k + 1}, {":de", lineas.at(k).descripcion}, {":ca", lineas.at(k).cantidad},
                           {":v", lineas.at(k).valor.centavos()}, {":s", lineas.at(k).subtotal.centavos()}});
    });

    // The goods or service are already paid for: a document the account cannot number stays queued.
    const QJsonObject fila = *c.db.fila(QStringLiteral("SELECT * FROM documentos_soporte WHERE id_documento_soporte = :d"), {{":d", id}});
    const emision::Resultado e = ruta.emitir(electronico(c.db, fila, kOrigen, id, kOrigen), kDestino,
                                             [&c](const emision::Documento &d) { return emitir(c, d, false); });
    ruta.auditar(QStringLiteral("CREAR"), QStringLiteral("%1 · %2 · %3").arg(codigo, nombreProveedor, textoPesos(total)));

    QString mensaje = QStringLiteral("Documento soporte %1 generado y %2").arg(codigo, textoEstado(e.estado));
    if (e.estado != QStringLiteral("emitida") && !e.mensaje.isEmpty())
        mensaje += QStringLiteral(": ") + e.mensaje;
    return Respuesta::exito(mensaje, {{QStringLiteral("documento"), documento(c, id)}}, 201);
}

// An answer with `ok` beside `success` (the support-document screens read `ok`).
Respuesta conOk(const QString &mensaje, bool ok, QJsonObject datos = {})
{
    datos.insert(QStringLiteral("ok"), ok);
    Respuesta r = Respuesta::exito(mensaje, datos);
    r.cuerpo.insert(QStringLiteral("success"), ok);
    if (!ok)
        r.cuerpo.insert(QStringLiteral("error"), mensaje);
    return r;
}

Respuesta anular(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_documento_soporte"));
    // The document stays locked until the end, so two annulments at the same time (another
    // server process) never both give back its cash and its withholdings.
    c.db.valor(QStringLiteral("SELECT id_documento_soporte FROM documentos_soporte WHERE id_documento_soporte = :d{{FOR_UPDATE}}"), {{":d", id}});
    const QJsonObject fila = filaPropia(c, id);
    const QString codigo = fila.value(QStringLiteral("codigo_comercial")).toString();
    if (fila.value(QStringLiteral("estado")).toString() == QStringLiteral("anulado"))
        err::conflicto(QStringLiteral("El documento soporte %1 ya está anulado").arg(codigo));
    const QString estadoDian = fila.value(QStringLiteral("estado_dian")).toString();
    if (estadoDian == QStringLiteral("pendiente"))
        err::conflicto(QStringLiteral("El documento %1 sigue en cola para la DIAN: reintenta su emisión antes de anularlo").arg(codigo));
    const QString motivo = campos::texto(c.req.cuerpo(), QStringLiteral("motivo"), QStringLiteral("motivo"), 300);

    // The cash that left the register comes back into the user's open shift.
    const qint64 pagado = fila.value(QStringLiteral("total_pagado")).toInteger();
    if (fila.value(QStringLiteral("pagado_con_caja")).toInteger() != 0 && pagado > 0) {
        const auto turno = caja::turnoAbierto(c, c.negocio(), c.yo().idUsuario);
        if (!turno)
            throw ErrorApi(409, QStringLiteral("Abre tu caja: el pago de este documento vuelve a entrar a ella"),
                           {{QStringLiteral("requiere_caja"), true}});
        caja::PagoEnCaja mov;
        mov.idCajaSesion = *turno;
        mov.tipo = QStringLiteral("entrada");
        mov.categoria = QStringLiteral("otro_ingreso");
        mov.origen = QStringLiteral("Documento soporte");
        mov.concepto = QStringLiteral("Anulación documento soporte %1").arg(codigo);
        mov.montoCentavos = pagado;
        mov.idReferencia = id;
        caja::registrarPago(c, mov);
    }
    const QString ahora = c.ahoraIso();
    // A credit balance is cancelled with the document, and so is its payable.
    c.db.ejecutar(QStringLiteral("UPDATE cuentas_por_pagar SET saldo_pendiente = 0, estado = 'anulada', actualizado_en = :t "
                                 "WHERE origen = :o AND id_origen = :d AND id_negocio = :n"),
                  {{":t", ahora}, {":o", kOrigen}, {":d", id}, {":n", c.negocio()}});
    c.db.ejecutar(QStringLiteral("UPDATE documentos_soporte SET estado = 'anulado', motivo_anulacion = :m, anulado_en = :t, "
                                 "saldo_pendiente = 0 WHERE id_documento_soporte = :d"),
                  {{":m", motivo}, {":t", ahora}, {":d", id}});
    // Its withholdings are taken back on the day it is annulled: a month already declared keeps them.
    certificados_retencion::revertir(c, kOrigen, id, kAnulacion, ahora.left(10));

    QString mensaje = QStringLiteral("Documento soporte %1 anulado").arg(codigo);
    // A transmitted document is annulled before DIAN by an adjustment note; a rejected one has
    // nothing to adjust there.
    if (estadoDian == QStringLiteral("emitida")) {
        const qint64 idNota = c.db.insertar(QStringLiteral("INSERT INTO notas_ajuste_soporte (id_negocio, id_documento_soporte, motivo, "
                                                           "creado_en) VALUES (:n, :d, :m, :t) RETURNING id_nota_ajuste"),
                                            {{":n", c.negocio()}, {":d", id}, {":m", motivo}, {":t", ahora}});
        const emision::Resultado e = emitir(c, electronico(c.db, fila, kOrigenNota, idNota, kOrigenNota), false);
        ruta_documento::guardarEmision(c.db, kDestinoNota, idNota, e);
        mensaje += QStringLiteral(": nota de ajuste %1").arg(textoEstado(e.estado, true));
        if (e.estado != QStringLiteral("emitida") && !e.mensaje.isEmpty())
            mensaje += QStringLiteral(" (") + e.mensaje + QLatin1Char(')');
    }
    c.auditar(QStringLiteral("ANULAR"), kEntidad, id, QStringLiteral("%1: %2").arg(codigo, motivo));
    return conOk(mensaje, true, {{QStringLiteral("documento"), documento(c, id)}});
}

Respuesta emitirDocumento(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_documento_soporte"));
    const QJsonObject fila = filaPropia(c, id);
    const QString codigo = fila.value(QStringLiteral("codigo_comercial")).toString();
    if (fila.value(QStringLiteral("estado")).toString() == QStringLiteral("anulado"))
        err::conflicto(QStringLiteral("El documento soporte %1 está anulado").arg(codigo));
    if (fila.value(QStringLiteral("estado_dian")).toString() == QStringLiteral("emitida"))
        return conOk(QStringLiteral("El documento soporte %1 ya fue emitido").arg(codigo), true, {{QStringLiteral("documento"), documento(c, id)}});
    const emision::Resultado e = reintentar(c, electronico(c.db, fila, kOrigen, id, kOrigen));
    ruta_documento::guardarEmision(c.db, kDestino, id, e);
    c.auditar(QStringLiteral("EMITIR"), kEntidad, id, QStringLiteral("%1: %2").arg(codigo, e.estado));
    const bool ok = e.estado == QStringLiteral("emitida");
    return conOk(ok ? QStringLiteral("Documento soporte %1 emitido correctamente").arg(codigo)
                    : (e.mensaje.isEmpty() ? QStringLiteral("El documento soporte %1 sigue %2").arg(codigo, textoEstado(e.estado)) : e.mensaje),
                 ok, {{QStringLiteral("documento"), documento(c, id)}});
}

Respuesta emitirNota(Contexto &c)
{
    const qint64 idNota = c.req.id(QStringLiteral("id_nota_ajuste"));
    const auto nota = c.db.fila(QStringLiteral("SELECT * FROM notas_ajuste_soporte WHERE id_nota_ajuste = :i"), {{":i", idNota}});
    if (!nota)
        err::noEncontrado(QStringLiteral("Nota de ajuste no encontrada"));
    const qint64 id = nota->value(QStringLiteral("id_documento_soporte")).toInteger();
    const QJsonObject fila = filaPropia(c, id);
    if (nota->value(QStringLiteral("estado_dian")).toString() == QStringLiteral("emitida"))
        return conOk(QStringLiteral("La nota de ajuste ya fue emitida"), true, {{QStringLiteral("documento"), documento(c, id)}});
    const emision::Resultado e = reintentar(c, electronico(c.db, fila, kOrigenNota, idNota, kOrigenNota));
    ruta_documento::guardarEmision(c.db, kDestinoNota, idNota, e);
    c.auditar(QStringLiteral("EMITIR"), kEntidad, id,
              QStringLiteral("Nota de ajuste de %1: %2").arg(fila.value(QStringLiteral("codigo_comercial")).toString(), e.estado));
    const bool ok = e.estado == QStringLiteral("emitida");
    return conOk(ok ? QStringLiteral("Nota de ajuste emitida correctamente")
                    : (e.mensaje.isEmpty() ? QStringLiteral("La nota de ajuste sigue %1").arg(textoEstado(e.estado, true)) : e.mensaje),
                 ok, {{QStringLiteral("documento"), documento(c, id)}});
}
} // namespace

void registrarDocumentosSoporte(Enrutador &r)
{
    r.propiedad(QStringLiteral("id_documento_soporte"), QStringLiteral("documentos_soporte"), QStringLiteral("Documento soporte no encontrado"));
    r.propiedad(QStringLiteral("id_nota_ajuste"), QStringLiteral("notas_ajuste_soporte"), QStringLiteral("Nota de ajuste no encontrada"));
    r.get(QStringLiteral("/api/documentos-soporte/<id_negocio>"), Acceso::admin(), lista);
    r.post(QStringLiteral("/api/documentos-soporte/registro"), Acceso::admin(), generar).conClave();
    r.post(QStringLiteral("/api/documentos-soporte/<id_negocio>/anular/<id_documento_soporte>"), Acceso::admin(), anular).conClave();
    r.post(QStringLiteral("/api/documentos-soporte/<id_negocio>/emitir/<id_documento_soporte>"), Acceso::admin(), emitirDocumento);
    r.post(QStringLiteral("/api/documentos-soporte/<id_negocio>/nota-ajuste/<id_nota_ajuste>/emitir"), Acceso::admin(), emitirNota);
}
