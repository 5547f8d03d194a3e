// The electronic-invoicing provider as this server simulates it. The business's provider account
// is kept in the server's own tables: its numbering ranges (fe_rangos: those DIAN authorises in
// the test environment, downloaded by the synchronisation, and those the business registers) and
// its documents (fe_documentos). Numbers, codes and QR texts are made as DIAN defines them; the
// transmission answers at once by the `fe_simulacion` setting: validated ("normal"), refused
// ("rechazar") or no answer in time ("sin_respuesta").
#include "modulos/codigo_dian.h"
#include "modulos/cuenta_facturacion.h"
#include "modulos/proveedor_facturacion.h"

#include "core/base_datos.h"
#include "core/errores.h"
#include "core/http.h"
#include "core/numeracion.h"
#include "core/servicios.h"

#include <QJsonDocument>
#include <QRandomGenerator>

namespace facturacion {

// Builds the JSON the local documents carry. The state and the message each go out under two keys
// ("estado_dian"/"estado", "mensaje_dian"/"mensaje") with the same value, so readers of either
// name see the same thing.
QJsonObject Emision::json() const
{
    return {{QStringLiteral("id_documento_fe"), idDocumentoFe},
            {QStringLiteral("origen"), origen},
            {QStringLiteral("id_origen"), idOrigen},
            {QStringLiteral("tipo"), clave(tipo)},
            {QStringLiteral("prefijo"), prefijo},
            {QStringLiteral("consecutivo"), consecutivo},
            {QStringLiteral("numero_dian"), numero},
            {QStringLiteral("fecha_emision"), emitidoEn},
            {QStringLiteral("cufe"), codigo},
            {QStringLiteral("qr"), qr},
            {QStringLiteral("qr_url"), qrUrl},
            {QStringLiteral("estado_dian"), texto(estado)},
            {QStringLiteral("estado"), texto(estado)},
            {QStringLiteral("mensaje_dian"), mensaje},
            {QStringLiteral("mensaje"), mensaje},
            {QStringLiteral("intentos"), intentos}};
}

namespace {
// Shared by transmitir and emisionDe so both SELECTs return every key emisionDeFila reads. A new
// Emision field needs its column added here and its read added in emisionDeFila.
const QString kColumnasDocumento = QStringLiteral(
    "id_documento_fe, id_negocio, origen, id_origen, tipo, id_rango, prefijo, consecutivo, numero, emitido_en, codigo, qr, qr_url, "
    "estado, mensaje, intentos");

// Turns a fe_documentos row, as read with kColumnasDocumento, back into an Emision.
Emision emisionDeFila(const QJsonObject &f)
{
    Emision e;
    e.idDocumentoFe = f.value(QStringLiteral("id_documento_fe")).toInteger();
    e.idNegocio = f.value(QStringLiteral("id_negocio")).toInteger();
    e.origen = f.value(QStringLiteral("origen")).toString();
    e.idOrigen = f.value(QStringLiteral("id_origen")).toInteger();
    // A tipo key that tipoDeClave does not know is read as Tipo::Factura instead of failing.
    e.tipo = tipoDeClave(f.value(QStringLiteral("tipo")).toString()).value_or(Tipo::Factura);
    e.idRango = f.value(QStringLiteral("id_rango")).toInteger();
    e.prefijo = f.value(QStringLiteral("prefijo")).toString();
    e.consecutivo = f.value(QStringLiteral("consecutivo")).toInteger();
    e.numero = f.value(QStringLiteral("numero")).toString();
    e.emitidoEn = f.value(QStringLiteral("emitido_en")).toString();
    e.codigo = f.value(QStringLiteral("codigo")).toString();
    e.qr = f.value(QStringLiteral("qr")).toString();
    e.qrUrl = f.value(QStringLiteral("qr_url")).toString();
    const QString estado = f.value(QStringLiteral("estado")).toString();
    // Only "emitida" and "rechazada" are recognised; any other stored text, including an empty
    // one, reads as Pendiente.
    e.estado = estado == QStringLiteral("emitida") ? Estado::Emitida : estado == QStringLiteral("rechazada") ? Estado::Rechazada : Estado::Pendiente;
    e.mensaje = f.value(QStringLiteral("mensaje")).toString();
    e.intentos = int(f.value(QStringLiteral("intentos")).toInteger());
    return e;
}

// Returns `bytes` random bytes as lowercase hex, two characters per byte. The generator fills
// whole 32-bit words, bytes / 4 of them. For crearRango's 20 that is five words, giving 40 hex
// characters.
QString aleatorioHex(int bytes)
{
    QByteArray b(bytes, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(b.data()), bytes / 4);
    return QString::fromLatin1(b.toHex());
}

// The ranges DIAN gives every business in the test environment (its "set de pruebas").
struct RangoPrueba {
    Tipo tipo;
    const char *prefijo;
    const char *resolucion;
    qint64 desde;
    qint64 hasta;
};
// Factura and DocumentoSoporte carry a resolution number and a bounded span. The other five kinds
// have an empty resolution and run from 1 to 99999999. sincronizar inserts each of these rows that
// is missing, matched by (tipo, prefijo).
const RangoPrueba kRangosPrueba[] = {
    {Tipo::Factura, "SETP", "18760000001", 990000000, 995000000},
    {Tipo::NotaCredito, "NC", "", 1, 99999999},
    {Tipo::NotaDebito, "ND", "", 1, 99999999},
    {Tipo::DocumentoSoporte, "SEDS", "18760000002", 984000000, 985000000},
    {Tipo::NotaAjusteSoporte, "NADS", "", 1, 99999999},
    {Tipo::Nomina, "NE", "", 1, 99999999},
    {Tipo::NotaAjusteNomina, "NAE", "", 1, 99999999},
};

// Holds only the server services, for their `fe_simulacion` setting. Every account and document
// state lives in the database reached through the Contexto of each call, so a new instance per
// call loses nothing.
class ProveedorSimulado final : public ProveedorFacturacion {
public:
    explicit ProveedorSimulado(Servicios &srv) : srv_(srv) {}

    Emision emitir(Contexto &c, const Documento &d) override
    {
        // The stored-document lookup comes before any account check. Re-emitting a local document
        // that already has one returns it even if invoicing has since been switched off or its
        // range has run out, and it takes no new number.
        if (auto previa = emisionDe(c, d.origen, d.idOrigen))
            return *previa;
        // Not const: pinSoftware may create the account's PIN and save it through this object.
        Cuenta cuenta = leerCuenta(c);
        if (!cuenta.activa || !cuenta.credencialesCompletas())
            err::noProcesable(QStringLiteral("La facturación electrónica no está activa para este negocio"));
        // rangoParaEmitir raises 422 when no usable range exists, before any number is taken.
        const QJsonObject rango = rangoParaEmitir(c, cuenta, d.tipo);
        const qint64 idRango = rango.value(QStringLiteral("id_rango")).toInteger();

        // The next number of the range, taken inside the caller's transaction. Past the end the
        // write is refused, and the number goes back with the rest of the transaction.
        const qint64 consecutivo = rango.value(QStringLiteral("desde")).toInteger()
                                   + numeracion::siguiente(c.db, cuenta.idNegocio, serieDe(idRango)) - 1;
        // rangoParaEmitir already refused a range whose `siguiente` was past `hasta`. This checks
        // the number actually taken inside this transaction. Raising here rolls the series back
        // with the caller's transaction, so the number is not lost.
        if (consecutivo > rango.value(QStringLiteral("hasta")).toInteger())
            err::noProcesable(agotado(rango));

        // An invalid emitidoEn means the document is dated now by the business's clock. The same
        // instant feeds the code and the stored emitido_en.
        const QDateTime cuando = d.emitidoEn.isValid() ? d.emitidoEn : c.ahora();
        const QString prefijo = rango.value(QStringLiteral("prefijo")).toString();
        codigo_dian::Campos campos;
        campos.clase = claseDe(d.tipo);
        // The prefix and the consecutive are joined with no separator: "SETP" and 990000002 give
        // "SETP990000002".
        campos.numero = prefijo + QString::number(consecutivo);
        campos.emitido = cuando;
        campos.subtotal = d.subtotal;
        campos.iva = d.iva;
        campos.inc = d.inc;
        campos.ica = d.ica;
        campos.deducciones = d.deducciones;
        campos.total = d.total;
        campos.nitEmisor = codigo_dian::nitSinDv(c.db.valor(QStringLiteral("SELECT nit FROM negocios WHERE id_negocio = :n"),
                                                            {{":n", cuenta.idNegocio}}).toString());
        campos.numeroTercero = d.identificacionTercero.trimmed();
        // Only the CUFE (invoices) uses the range's technical key. Every other class uses the
        // account's software PIN, which pinSoftware creates on first use.
        campos.clave = campos.clase == codigo_dian::Clase::CUFE ? rango.value(QStringLiteral("clave_tecnica")).toString()
                                                                 : pinSoftware(c, cuenta);
        // The payroll adjustment note is marked with one XML kind value; every other document,
        // payroll included, with the other.
        campos.tipoXml = d.tipo == Tipo::NotaAjusteNomina ? QStringLiteral("103") : QStringLiteral("102");
        campos.produccion = cuenta.produccion();
        const QString codigo = codigo_dian::codigo(campos);

        // The detail is copied so the caller's Documento is untouched. The "cadena" the code was
        // computed from is stored alongside the lines and references.
        QJsonObject detalle = d.detalle;
        detalle.insert(QStringLiteral("cadena"), codigo_dian::cadena(campos));
        const QString ahoraTxt = c.ahoraIso();
        // The row is stored as 'pendiente' with zero attempts and both timestamps equal.
        // transmitir then sets the real state and the first attempt. emitido_en keeps local time
        // without the UTC offset, as "yyyy-MM-ddTHH:mm:ss".
        const qint64 id = c.db.insertar(
            QStringLiteral("INSERT INTO fe_documentos (id_negocio, origen, id_origen, tipo, ambiente, id_rango, prefijo, consecutivo, numero, "
                           "emitido_en, codigo, qr, qr_url, estado, mensaje, intentos, detalle, creado_en, actualizado_en) "
                           "VALUES (:n, :o, :io, :t, :a, :r, :p, :c, :num, :e, :cod, :qr, :url, 'pendiente', '', 0, :d, :h, :h) "
                           "RETURNING id_documento_fe"),
            {{":n", cuenta.idNegocio}, {":o", d.origen}, {":io", d.idOrigen}, {":t", clave(d.tipo)}, {":a", cuenta.ambiente},
             {":r", idRango}, {":p", prefijo}, {":c", consecutivo}, {":num", campos.numero},
             {":e", cuando.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))}, {":cod", codigo}, {":qr", codigo_dian::textoQr(campos, codigo)},
             {":url", codigo_dian::urlValidacion(codigo, campos.produccion)},
             {":d", QString::fromUtf8(QJsonDocument(detalle).toJson(QJsonDocument::Compact))}, {":h", ahoraTxt}});
        // The answer comes from the row transmitir re-reads, so the Emision returned matches what
        // is stored.
        return transmitir(c, id);
    }

    Emision reintentar(Contexto &c, const QString &origen, qint64 idOrigen) override
    {
        // Unlike emitir, this path checks only that the credentials are complete, not the
        // account's `activa` flag.
        const std::optional<Emision> e = emisionDe(c, origen, idOrigen);
        if (!e)
            err::noEncontrado(QStringLiteral("Este documento no tiene emisión electrónica"));
        // A validated document comes back as stored, without a new attempt and without changing
        // `intentos`.
        if (e->estado == Estado::Emitida)
            return *e;
        if (!leerCuenta(c).credencialesCompletas())
            err::noProcesable(QStringLiteral("Completa las credenciales de tu cuenta Factus para reintentar la emisión"));
        return transmitir(c, e->idDocumentoFe);
    }

    // The checks run in this order: the original exists, both kinds are payroll, any existing
    // deletion note, and only then the original's state. So a deletion note already stored is
    // resent, or returned, before the validated-state check.
    Emision anular(Contexto &c, const QString &origen, qint64 idOrigen, const Documento &eliminacion) override
    {
        const std::optional<Emision> original = emisionDe(c, origen, idOrigen);
        if (!original)
            err::noEncontrado(QStringLiteral("Este documento no tiene emisión electrónica"));
        if (original->tipo != Tipo::Nomina || eliminacion.tipo != Tipo::NotaAjusteNomina)
            err::noProcesable(QStringLiteral("Solo la nómina electrónica se anula con una nota de eliminación"));
        if (emisionDe(c, eliminacion.origen, eliminacion.idOrigen))
            return reintentar(c, eliminacion.origen, eliminacion.idOrigen);
        if (original->estado != Estado::Emitida)
            err::noProcesable(QStringLiteral("Solo se anula un documento que la DIAN validó"));
        Documento d = eliminacion;
        // The deletion note carries no values. Every amount is set to a default Dinero, whatever
        // the caller put in eliminacion.
        d.subtotal = d.iva = d.inc = d.ica = d.deducciones = d.total = Dinero();
        // The note is keyed by eliminacion's own (origen, idOrigen). A second call therefore finds
        // it through emisionDe instead of taking a second number. The employee identification is
        // kept as eliminacion gives it.
        d.detalle.insert(QStringLiteral("tipo_nota"), QStringLiteral("eliminar"));
        d.detalle.insert(QStringLiteral("referencia"), QJsonObject{{QStringLiteral("numero"), original->numero},
                                                                   {QStringLiteral("cune"), original->codigo},
                                                                   {QStringLiteral("fecha_emision"), original->emitidoEn}});
        return emitir(c, d);
    }

    // Writes nothing. It checks the stored credentials, then the simulated failure, and answers
    // with the environment named.
    ResultadoCuenta probar(Contexto &c) override
    {
        const Cuenta cuenta = leerCuenta(c);
        if (!cuenta.credencialesCompletas())
            return {false, QStringLiteral("Guarda primero el correo, la contraseña, el Client ID y el Client Secret de tu cuenta Factus"), {}, 422};
        if (auto falla = fallaSimulada())
            return *falla;
        return {true, cuenta.produccion() ? QStringLiteral("Conexión exitosa con Factus (producción)")
                                          : QStringLiteral("Conexión exitosa con Factus (pruebas)"),
                {}, 200};
    }

    // Incomplete credentials answer 422, and a simulated failure answers 502 or 504. Both paths
    // return before any range or sync time is written.
    ResultadoCuenta sincronizar(Contexto &c) override
    {
        Cuenta cuenta = leerCuenta(c);
        if (!cuenta.credencialesCompletas())
            return {false, QStringLiteral("Guarda primero las credenciales de tu cuenta Factus y vuelve a sincronizar"), {}, 422};
        if (auto falla = fallaSimulada()) {
            // Failures here also put the message under "detalle" in datos, which probar and
            // registrarResolucion do not.
            falla->datos.insert(QStringLiteral("detalle"), falla->mensaje);
            return *falla;
        }
        // In the test environment DIAN authorises the same test numbering to every business.
        if (!cuenta.produccion()) {
            // Inserting only the (tipo, prefijo) pairs not yet present makes a repeated sync add
            // nothing. In production no range is created here, and only the existing ones are
            // counted.
            for (const RangoPrueba &r : kRangosPrueba)
                if (!c.db.valor(QStringLiteral("SELECT 1 FROM fe_rangos WHERE id_negocio = :n AND ambiente = :a AND tipo = :t AND prefijo = :p"),
                                {{":n", cuenta.idNegocio}, {":a", cuenta.ambiente}, {":t", clave(r.tipo)}, {":p", QString::fromLatin1(r.prefijo)}})
                         .isValid())
                    crearRango(c, cuenta.ambiente, r.tipo, QString::fromLatin1(r.prefijo), QString::fromLatin1(r.resolucion), r.desde, r.hasta,
                               QDate(2019, 1, 19), c.hoy().addYears(10));
        }
        // The sync time is stamped and saved whether or not any range was added.
        cuenta.sincronizadoEn = c.ahoraIso();
        guardarCuenta(c, cuenta);
        QJsonObject resumen;
        // The two counts split the ranges into payroll kinds ("IN") and all others ("NOT IN"), via
        // the %1 substitution. After a first test sync with nothing registered they give 5 and 2,
        // so the message reports 7.
        for (const QString &catalogo : {QStringLiteral("numbering_ranges"), QStringLiteral("numbering_ranges_nomina")}) {
            const bool nomina = catalogo.endsWith(QStringLiteral("nomina"));
            resumen.insert(catalogo, c.db.valor(QStringLiteral("SELECT COUNT(*) FROM fe_rangos WHERE id_negocio = :n AND ambiente = :a AND tipo %1 "
                                                               "IN ('nomina', 'nota_ajuste_nomina')")
                                                    .arg(nomina ? QString() : QStringLiteral("NOT")),
                                                {{":n", cuenta.idNegocio}, {":a", cuenta.ambiente}})
                                         .toLongLong());
        }
        const qint64 total = resumen.value(QStringLiteral("numbering_ranges")).toInteger()
                             + resumen.value(QStringLiteral("numbering_ranges_nomina")).toInteger();
        return {true, QStringLiteral("Catálogos sincronizados: %1 resoluciones en tu cuenta").arg(total),
                {{QStringLiteral("resumen"), resumen}}, 200};
    }

    // Refuses with 409 when the account already has a range with this prefix for this kind in the
    // current environment. Registering does not choose the range: it only becomes available to
    // choose.
    ResultadoCuenta registrarResolucion(Contexto &c, const Resolucion &r) override
    {
        const Cuenta cuenta = leerCuenta(c);
        if (!cuenta.credencialesCompletas())
            return {false, QStringLiteral("Guarda primero las credenciales de tu cuenta Factus"), {}, 422};
        if (auto falla = fallaSimulada())
            return *falla;
        if (c.db.valor(QStringLiteral("SELECT 1 FROM fe_rangos WHERE id_negocio = :n AND ambiente = :a AND tipo = :t AND prefijo = :p"),
                       {{":n", cuenta.idNegocio}, {":a", cuenta.ambiente}, {":t", clave(r.tipo)}, {":p", r.prefijo}})
                .isValid())
            return {false, QStringLiteral("Tu cuenta ya tiene una numeración con el prefijo %1 para este documento").arg(r.prefijo), {}, 409};
        // The provider completes the range and the validity from DIAN: a resolution covers ten
        // thousand numbers for two years; a numbering without resolution runs for ten years.
        const QDate hoy = c.hoy();
        const bool conResolucion = exigeResolucion(r.tipo);
        // With a resolution, consecutivo 1 gives the range 1 to 10000, valid from today until two
        // years from today. Without one, the range always ends at 99999999, however high
        // consecutivo starts, and runs for ten years.
        const qint64 id = crearRango(c, cuenta.ambiente, r.tipo, r.prefijo, r.numero, r.consecutivo,
                                     conResolucion ? r.consecutivo + 9999 : 99999999, hoy, conResolucion ? hoy.addYears(2) : hoy.addYears(10));
        // The new row is read back through the same range query the settings use, and returned
        // with 201.
        const auto fila = c.db.fila(consultaRangos() + QStringLiteral("WHERE r.id_rango = :r"), {{":r", id}});
        return {true, QStringLiteral("Resolución registrada"), {{QStringLiteral("resolucion"), rangoJson(*fila, hoy)}}, 201};
    }

private:
    // Maps each kind to the class of code DIAN defines for it. The return after the switch covers
    // values outside the enum.
    static codigo_dian::Clase claseDe(Tipo t)
    {
        switch (t) {
        case Tipo::Factura: return codigo_dian::Clase::CUFE;
        case Tipo::NotaCredito:
        case Tipo::NotaDebito: return codigo_dian::Clase::CUDE;
        case Tipo::DocumentoSoporte:
        case Tipo::NotaAjusteSoporte: return codigo_dian::Clase::CUDS;
        case Tipo::Nomina:
        case Tipo::NotaAjusteNomina: return codigo_dian::Clase::CUNE;
        }
        return codigo_dian::Clase::CUFE;
    }

    // The failure the account operations simulate: 502 for "rechazar", 504 for "sin_respuesta",
    // nothing otherwise. transmitir reads the same setting but records its own document messages.
    std::optional<ResultadoCuenta> fallaSimulada() const
    {
        if (srv_.config.feSimulacion == QStringLiteral("rechazar"))
            return ResultadoCuenta{false, QStringLiteral("Factus rechazó la solicitud: las credenciales no son válidas para este entorno"), {}, 502};
        if (srv_.config.feSimulacion == QStringLiteral("sin_respuesta"))
            return ResultadoCuenta{false, QStringLiteral("Factus no respondió a tiempo. Intenta de nuevo en unos minutos."), {}, 504};
        return std::nullopt;
    }

    // The business comes from the request scope (c.negocio()), while the environment is passed in.
    // The 40-character technical key is generated only for kinds that exigeResolucion selects;
    // others store an empty one. New ranges start active.
    static qint64 crearRango(Contexto &c, const QString &ambiente, Tipo tipo, const QString &prefijo, const QString &resolucion, qint64 desde,
                             qint64 hasta, const QDate &inicio, const QDate &fin)
    {
        return c.db.insertar(QStringLiteral("INSERT INTO fe_rangos (id_negocio, ambiente, tipo, prefijo, resolucion, desde, hasta, "
                                            "fecha_inicio, fecha_fin, clave_tecnica, activo, creado_en) "
                                            "VALUES (:n, :a, :t, :p, :r, :d, :h, :fi, :ff, :k, 1, :c) RETURNING id_rango"),
                             {{":n", c.negocio()}, {":a", ambiente}, {":t", clave(tipo)}, {":p", prefijo}, {":r", resolucion}, {":d", desde},
                              {":h", hasta}, {":fi", inicio.toString(Qt::ISODate)}, {":ff", fin.toString(Qt::ISODate)},
                              {":k", exigeResolucion(tipo) ? aleatorioHex(20) : QString()}, {":c", c.ahoraIso()}});
    }

    // The range a document of kind `t` is numbered in: the one chosen in the settings for its kind
    // (the payroll adjustment note takes the account's own adjustment numbering), usable today.
    static QJsonObject rangoParaEmitir(Contexto &c, const Cuenta &cuenta, Tipo t)
    {
        // The payroll adjustment note is not chosen in the settings. It takes the lowest-id active
        // range of its kind in the account's environment. Every other kind uses the chosen id,
        // which must belong to this business and this environment.
        std::optional<QJsonObject> r;
        if (t == Tipo::NotaAjusteNomina) {
            r = c.db.fila(consultaRangos() + QStringLiteral("WHERE r.id_negocio = :n AND r.ambiente = :a AND r.tipo = :t AND r.activo = 1 "
                                                            "ORDER BY r.id_rango LIMIT 1"),
                          {{":n", cuenta.idNegocio}, {":a", cuenta.ambiente}, {":t", clave(t)}});
            if (!r)
                err::noProcesable(QStringLiteral("Tu cuenta no tiene numeración para notas de ajuste de nómina: regístrala en Configuración → Facturación electrónica"));
        } else {
            const std::optional<qint64> id = cuenta.rangoElegido(t);
            if (!id)
                err::noProcesable(QStringLiteral("Elige la resolución de %1 en Configuración → Facturación electrónica").arg(documentoProveedor(t)));
            r = c.db.fila(consultaRangos() + QStringLiteral("WHERE r.id_rango = :r AND r.id_negocio = :n"), {{":r", *id}, {":n", cuenta.idNegocio}});
            if (!r || r->value(QStringLiteral("ambiente")).toString() != cuenta.ambiente)
                err::noProcesable(QStringLiteral("La resolución elegida para %1 no está en tu cuenta de este entorno: elige otra").arg(documentoProveedor(t)));
        }
        // err::noProcesable raises, so both branches reach here only with a row in r.
        const QJsonObject &f = *r;
        const QString prefijo = f.value(QStringLiteral("prefijo")).toString();
        const QDate hoy = c.hoy();
        if (f.value(QStringLiteral("activo")).toInteger() == 0)
            err::noProcesable(QStringLiteral("La numeración %1 está inactiva en tu cuenta").arg(prefijo));
        // Empty or unparsable dates give invalid QDates and skip their check. The window is
        // inclusive, so a document can still be emitted on the end date itself.
        const QDate inicio = QDate::fromString(f.value(QStringLiteral("fecha_inicio")).toString(), Qt::ISODate);
        const QDate fin = QDate::fromString(f.value(QStringLiteral("fecha_fin")).toString(), Qt::ISODate);
        if (inicio.isValid() && hoy < inicio)
            err::noProcesable(QStringLiteral("La resolución de la numeración %1 rige desde el %2").arg(prefijo, inicio.toString(Qt::ISODate)));
        if (fin.isValid() && hoy > fin)
            err::noProcesable(QStringLiteral("La resolución de la numeración %1 venció el %2: registra la nueva resolución de la DIAN")
                                  .arg(prefijo, fin.toString(Qt::ISODate)));
        // An early refusal based on the row's `siguiente`, before emitir takes a number from the
        // series.
        if (f.value(QStringLiteral("siguiente")).toInteger() > f.value(QStringLiteral("hasta")).toInteger())
            err::noProcesable(agotado(f));
        return f;
    }

    // Builds the exhausted-range message, naming the prefix and the last number it allows.
    static QString agotado(const QJsonObject &rango)
    {
        return QStringLiteral("Se agotó la numeración %1 (llega hasta el %2): registra una nueva resolución de la DIAN")
            .arg(rango.value(QStringLiteral("prefijo")).toString())
            .arg(rango.value(QStringLiteral("hasta")).toInteger());
    }

    // The software PIN the provider signs codes other than the CUFE with; made once per account.
    static QString pinSoftware(Contexto &c, Cuenta &cuenta)
    {
        // The PIN is a random five-digit number from 10000 to 99999. It is saved on first use.
        // Because `cuenta` is taken by reference, the caller's copy holds the same value for the
        // rest of the call.
        if (cuenta.pinSoftware.isEmpty()) {
            cuenta.pinSoftware = QString::number(10000 + QRandomGenerator::system()->bounded(90000));
            guardarCuenta(c, cuenta);
        }
        return cuenta.pinSoftware;
    }

    // Sends a stored document and records the answer.
    Emision transmitir(Contexto &c, qint64 idDocumentoFe) const
    {
        // "Emitida" is the default. The setting can turn it into "rechazada" or "pendiente", each
        // with its message.
        Estado estado = Estado::Emitida;
        QString mensaje = QStringLiteral("Documento validado por la DIAN");
        if (srv_.config.feSimulacion == QStringLiteral("rechazar")) {
            estado = Estado::Rechazada;
            mensaje = QStringLiteral("Rechazado por la DIAN: la validación previa del documento devolvió errores");
        } else if (srv_.config.feSimulacion == QStringLiteral("sin_respuesta")) {
            estado = Estado::Pendiente;
            mensaje = QStringLiteral("Factus no respondió a tiempo; el documento quedó pendiente y se puede reintentar");
        }
        // Every transmission adds one attempt, so a document emitted once and then retried shows
        // 2.
        c.db.ejecutar(QStringLiteral("UPDATE fe_documentos SET estado = :e, mensaje = :m, intentos = intentos + 1, actualizado_en = :t "
                                     "WHERE id_documento_fe = :id"),
                      {{":e", texto(estado)}, {":m", mensaje}, {":t", c.ahoraIso()}, {":id", idDocumentoFe}});
        // The row is re-read rather than built in memory, so it reflects the state, message and
        // attempt count just written.
        return emisionDeFila(*c.db.fila(QStringLiteral("SELECT %1 FROM fe_documentos WHERE id_documento_fe = :id").arg(kColumnasDocumento),
                                        {{":id", idDocumentoFe}}));
    }

    Servicios &srv_;
};
}

// Returns a new simulated provider on each call. It keeps a reference to `srv`, so `srv` must
// outlive it.
std::unique_ptr<ProveedorFacturacion> proveedor(Servicios &srv)
{
    return std::make_unique<ProveedorSimulado>(srv);
}

bool activa(Contexto &c)
{
    const Cuenta cuenta = leerCuenta(c);
    // The same two conditions emitir checks before numbering anything.
    return cuenta.activa && cuenta.credencialesCompletas();
}

std::optional<Emision> emisionDe(Contexto &c, const QString &origen, qint64 idOrigen)
{
    // Looks up the document within the business in scope only. The same (origen, idOrigen) in
    // another business is never seen.
    const auto f = c.db.fila(QStringLiteral("SELECT %1 FROM fe_documentos WHERE id_negocio = :n AND origen = :o AND id_origen = :i")
                                 .arg(kColumnasDocumento),
                             {{":n", c.negocio()}, {":o", origen}, {":i", idOrigen}});
    if (!f)
        return std::nullopt;
    return emisionDeFila(*f);
}
}
