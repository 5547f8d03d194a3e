// The "/api/facturacion-electronica/<id_negocio>/" family: the business's electronic-invoicing
// settings (the provider secrets encrypted, never answered), the numbering-range catalogues of its
// provider account, synchronisation, connection test, resolutions and the retry of a sale's
// emission. Everything but reading the settings is for administrators.
#include "modulos/cuenta_facturacion.h"
#include "modulos/notas.h"
#include "modulos/proveedor_facturacion.h"
#include "modulos/ruta_documento.h"
#include "modulos/tarifas_ica.h"
#include "modulos/ventas.h"

#include "core/base_datos.h"
#include "core/http.h"
#include "core/modulos.h"
#include "core/servicios.h"

#include <QRegularExpression>

namespace {
using namespace facturacion;

const QString kEntidad = QStringLiteral("FACTURACION_ELECTRONICA");

// An answer of the account operations: the client reads `ok` and `mensaje`.
Respuesta respuestaCuenta(const ResultadoCuenta &r)
{
    // The account result's own data comes first, so an ok, success, mensaje, message or error key
    // in it is overwritten. The outcome goes out under both Spanish and English keys, and error is
    // added only on failure, with the HTTP status taken from the result.
    QJsonObject o = r.datos;
    o.insert(QStringLiteral("ok"), r.ok);
    o.insert(QStringLiteral("success"), r.ok);
    o.insert(QStringLiteral("mensaje"), r.mensaje);
    o.insert(QStringLiteral("message"), r.mensaje);
    if (!r.ok)
        o.insert(QStringLiteral("error"), r.mensaje);
    return {r.status, o, std::nullopt};
}

Respuesta leerConfig(Contexto &c)
{
    return Respuesta::ok(leerCuenta(c).json());
}

// A range key's value: 0, "" or an id of a range of this business (a number or its digits).
QJsonValue validarRango(BaseDatos &db, qint64 n, const ClaveRango &k, const QJsonValue &v)
{
    // -1 marks "not usable". A JSON number counts only when it is whole, so 3.5 stays -1 and is
    // refused, while -2 passes this test and is refused just below. A blank string becomes 0
    // through toLongLong, and a string of 1 to 15 digits becomes its number.
    qint64 id = -1;
    if (v.isDouble() && v.toDouble() == double(v.toInteger()))
        id = v.toInteger();
    else if (v.isString() && (v.toString().trimmed().isEmpty() || QRegularExpression(QStringLiteral("^\\d{1,15}$")).match(v.toString().trimmed()).hasMatch()))
        id = v.toString().trimmed().toLongLong();
    if (id < 0)
        err::solicitudInvalida(QStringLiteral("La resolución elegida en %1 no es válida").arg(k.clave));
    // Zero clears the key, and the value keeps the form it came in: "" or "0" stays a trimmed
    // string, and a number stays 0.
    if (id == 0)
        return v.isString() ? QJsonValue(v.toString().trimmed()) : QJsonValue(0);
    // The lookup is bound to this business, so a range id of another business is answered as not
    // existing. An invalid QVariant means no row.
    const QVariant tipo = db.valor(QStringLiteral("SELECT tipo FROM fe_rangos WHERE id_rango = :r AND id_negocio = :n"), {{":r", id}, {":n", n}});
    if (!tipo.isValid())
        err::noProcesable(QStringLiteral("La resolución %1 no existe en tu cuenta").arg(id));
    // The payroll key takes either payroll numbering, as the dialog offers both.
    const bool deSuTipo = tipo.toString() == clave(k.tipo)
                          || (k.tipo == Tipo::Nomina && tipo.toString() == clave(Tipo::NotaAjusteNomina));
    if (!deSuTipo)
        err::noProcesable(QStringLiteral("La resolución %1 no es de %2").arg(id).arg(documentoProveedor(k.tipo)));
    // An accepted id is also stored in the form it came in, either as the trimmed string or as the
    // integer.
    return v.isString() ? QJsonValue(v.toString().trimmed()) : QJsonValue(id);
}

Respuesta guardarConfig(Contexto &c)
{
    const qint64 n = c.negocio();
    const QJsonObject b = c.req.cuerpo();
    // The body is a partial update. Any key it leaves out keeps its stored value, because the
    // edits are made on the account as it is read now.
    Cuenta cuenta = leerCuenta(c);
    QStringList cambios;
    // Any bad key throws before guardarCuenta runs, so a refused body stores none of its keys.
    for (auto it = b.begin(); it != b.end(); ++it) {
        const QString &k = it.key();
        const QJsonValue &v = it.value();
        if (k == QStringLiteral("fe_activa")) {
            if (!v.isBool())
                err::solicitudInvalida(QStringLiteral("fe_activa debe ser verdadero o falso"));
            cuenta.activa = v.toBool();
        } else if (k == QStringLiteral("fe_ambiente")) {
            // Comparing whole JSON values also refuses a non-string, such as a number or a
            // boolean.
            if (v != QJsonValue(QStringLiteral("sandbox")) && v != QJsonValue(QStringLiteral("produccion")))
                err::solicitudInvalida(QStringLiteral("El entorno debe ser sandbox o produccion"));
            cuenta.ambiente = v.toString();
        } else if (k == QStringLiteral("fe_email")) {
            const QString e = campos::textoOpcional(b, k, QStringLiteral("correo de la cuenta"), 120);
            if (!e.isEmpty() && !QRegularExpression(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$")).match(e).hasMatch())
                err::solicitudInvalida(QStringLiteral("El correo de la cuenta Factus no es válido"));
            cuenta.email = e;
        } else if (k == QStringLiteral("fe_client_id")) {
            cuenta.clientId = campos::textoOpcional(b, k, QStringLiteral("Client ID"), 200);
        } else if (k == QStringLiteral("fe_client_secret") || k == QStringLiteral("fe_password")) {
            // A secret is replaced only by a new one: an empty value keeps the stored secret.
            const QString s = campos::textoOpcional(b, k, k == QStringLiteral("fe_password") ? QStringLiteral("contraseña") : QStringLiteral("Client Secret"), 500);
            // The continue also skips the cambios list. A body whose only keys are empty secrets
            // therefore ends in "No hay cambios para guardar".
            if (s.isEmpty())
                continue;
            (k == QStringLiteral("fe_password") ? cuenta.password : cuenta.clientSecret) = s;
        } else if (k == QStringLiteral("fe_municipio_defecto")) {
            const QString m = campos::textoOpcional(b, k, QStringLiteral("municipio por defecto"), 10);
            // The code must have 4 or 5 digits and be known by municipios::porCodigo. For example,
            // "05001" and "5001" both look up 5001, but the text is stored as sent. An empty value
            // clears the default.
            if (!m.isEmpty() && (!QRegularExpression(QStringLiteral("^\\d{4,5}$")).match(m).hasMatch() || !municipios::porCodigo(m.toLongLong())))
                err::solicitudInvalida(QStringLiteral("El municipio por defecto debe ser un código DANE de municipio, por ejemplo 05001"));
            cuenta.municipioDefecto = m;
        } else if (k == QStringLiteral("fe_credenciales_completas") || k == QStringLiteral("fe_sincronizado_en")) {
            // These keys are accepted but ignored. Like an empty secret, they are not counted as
            // changes.
            continue;   // kept by the server
        } else {
            // There is no break, so if two entries of clavesRango shared a key, the last one would
            // win.
            const ClaveRango *rango = nullptr;
            for (const ClaveRango &r : clavesRango())
                if (r.clave == k)
                    rango = &r;
            if (!rango)
                err::solicitudInvalida(QStringLiteral("Ajuste desconocido: %1").arg(k.left(60)));
            // Each range value passes validarRango first, which throws on a refusal.
            cuenta.rangos.insert(k, validarRango(c.db, n, *rango, v));
        }
        cambios << k;
    }
    if (cambios.isEmpty())
        err::solicitudInvalida(QStringLiteral("No hay cambios para guardar"));
    // This check runs after every key is applied, so activating and completing the credentials in
    // one body passes. A later edit of any other key while the account is active with incomplete
    // credentials is refused too.
    if (cuenta.activa && !cuenta.credencialesCompletas())
        err::noProcesable(QStringLiteral("Para activar la facturación electrónica completa el correo, la contraseña, el Client ID y el "
                                         "Client Secret de tu cuenta Factus"));
    guardarCuenta(c, cuenta);
    // The audit names what changed, never the values (a secret among them).
    c.auditar(QStringLiteral("EDITAR"), kEntidad, n, cambios.join(QStringLiteral(", ")));
    return Respuesta::exito(QStringLiteral("Configuración de facturación electrónica guardada"), {{QStringLiteral("config"), cuenta.json()}});
}

Respuesta catalogo(Contexto &c)
{
    const QString nombre = c.req.param(QStringLiteral("catalogo"));
    // Only these two catalogue names exist. Any other name answers as not found.
    if (nombre != QStringLiteral("numbering_ranges") && nombre != QStringLiteral("numbering_ranges_nomina"))
        err::noEncontrado(QStringLiteral("Catálogo desconocido"));
    const Cuenta cuenta = leerCuenta(c);
    const QDate hoy = c.hoy();
    QJsonArray items;
    // SQL keeps the ranges of this business and the account's current environment. The catalogue
    // split is then made here, by each row's type.
    for (const QJsonValue &v : c.db.filas(consultaRangos() + QStringLiteral("WHERE r.id_negocio = :n AND r.ambiente = :a ORDER BY r.id_rango"),
                                          {{":n", cuenta.idNegocio}, {":a", cuenta.ambiente}})) {
        // A row whose tipo string maps to no Tipo is left out of both catalogues.
        const std::optional<Tipo> t = tipoDeClave(v.toObject().value(QStringLiteral("tipo")).toString());
        if (t && catalogoDe(*t) == nombre)
            items.append(rangoJson(v.toObject(), hoy));
    }
    // total counts the filtered items, not every range of the account.
    return Respuesta::ok({{QStringLiteral("items"), items}, {QStringLiteral("total"), items.size()}});
}

Respuesta sincronizar(Contexto &c)
{
    // The audit entry is written only when the provider reports success. A failure is still
    // answered through respuestaCuenta.
    const ResultadoCuenta r = proveedor(c.srv)->sincronizar(c);
    if (r.ok)
        c.auditar(QStringLiteral("SINCRONIZAR"), kEntidad, c.negocio(), r.mensaje);
    return respuestaCuenta(r);
}

Respuesta probar(Contexto &c)
{
    return respuestaCuenta(proveedor(c.srv)->probar(c));
}

Respuesta registrarResolucion(Contexto &c)
{
    const QJsonObject b = c.req.cuerpo();
    Resolucion r;
    // A missing or unknown documento gives no Tipo and is refused.
    const std::optional<Tipo> tipo = tipoDeClave(b.value(QStringLiteral("documento")).toString());
    if (!tipo)
        err::solicitudInvalida(QStringLiteral("Elige el tipo de documento de la resolución"));
    r.tipo = *tipo;
    // The prefix is upper-cased before the pattern check, so "fe1" is accepted and stored as
    // "FE1". The length of 10 given to campos::texto is looser than the pattern's limit of 4.
    r.prefijo = campos::texto(b, QStringLiteral("prefijo"), QStringLiteral("prefijo"), 10).toUpper();
    if (!QRegularExpression(QStringLiteral("^[A-Z0-9]{1,4}$")).match(r.prefijo).hasMatch())
        err::noProcesable(QStringLiteral("El prefijo debe tener de 1 a 4 letras o números, sin espacios"));
    const QJsonValue cv = b.value(QStringLiteral("consecutivo"));
    // A JSON number is turned into digits, so 12.5 becomes "12" and passes the pattern, but the
    // second test below refuses it. A negative number yields "-3", which fails the pattern.
    const QString consecutivo = cv.isDouble() ? QString::number(cv.toInteger()) : cv.toString().trimmed();
    if (!QRegularExpression(QStringLiteral("^\\d{1,12}$")).match(consecutivo).hasMatch()
        || (cv.isDouble() && cv.toDouble() != double(cv.toInteger())))
        err::noProcesable(QStringLiteral("El consecutivo debe ser un número entero"));
    r.consecutivo = consecutivo.toLongLong();
    r.numero = campos::textoOpcional(b, QStringLiteral("resolucion"), QStringLiteral("número de resolución"), 30).trimmed();
    // The resolution number is required only for types that exigeResolucion marks. For the others,
    // any number sent is dropped.
    if (exigeResolucion(r.tipo)) {
        if (r.numero.isEmpty())
            err::noProcesable(QStringLiteral("La DIAN expide un número de resolución para este documento; es obligatorio."));
        if (!QRegularExpression(QStringLiteral("^\\d{1,20}$")).match(r.numero).hasMatch())
            err::noProcesable(QStringLiteral("El número de resolución debe tener solo dígitos"));
    } else {
        r.numero.clear();
    }
    const ResultadoCuenta res = proveedor(c.srv)->registrarResolucion(c, r);
    if (res.ok)
        c.auditar(QStringLiteral("CREAR"), QStringLiteral("RESOLUCION_DIAN"), c.negocio(), clave(r.tipo) + QLatin1Char(' ') + r.prefijo);
    return respuestaCuenta(res);
}

// POST /api/facturacion-electronica/<id_negocio>/emitir/<id_venta>: administrators send again the
// electronic invoice of a sale that DIAN rejected or that is still queued; once it is issued, the
// notes of the sale that waited for it go out too.
Respuesta reintentarVenta(Contexto &c)
{
    const qint64 id = c.req.id(QStringLiteral("id_venta"));
    // An unknown sale gives an invalid QVariant, and so an empty estado. Such a sale is answered
    // as not electronic, the same as one with no DIAN state.
    const QString estado = c.db.valor(QStringLiteral("SELECT estado_dian FROM ventas WHERE id_venta = :v"), {{":v", id}}).toString();
    if (estado.isEmpty())
        err::conflicto(QStringLiteral("Esta venta no es un documento electrónico"));
    emision::Resultado r;
    // An issued invoice is not sent again. Nothing is stored or audited, and only the answer is
    // built.
    if (estado == QStringLiteral("emitida")) {
        r.estado = estado;
        r.mensaje = QStringLiteral("La factura ya fue emitida ante la DIAN");
    } else {
        r = emision::emisor().reintentar(c, QStringLiteral("venta"), id);
        // The result of the retry is stored whatever its state, so a new rejection is recorded
        // too.
        ruta_documento::guardarEmision(c.db, ventas::destinoEmision(), id, r);
        c.auditar(QStringLiteral("EMITIR"), QStringLiteral("VENTA"), id, QStringLiteral("Reintento de emisión: %1").arg(r.estado));
        // Notes waiting for this invoice go out once it is issued.
        if (r.estado == QStringLiteral("emitida"))
            notas::emitirPendientesDeVenta(c, id);
    }
    // The answer carries the sale's document as read after the emission was stored.
    return Respuesta::ok(r.respuestaReintento(QStringLiteral("venta"), ventas::documento(c.db, id)));
}
}

void registrarFacturacionElectronica(Enrutador &r)
{
    // The catalogue's name is a slug.
    r.libre(QStringLiteral("catalogo"));
    // Every route below hangs from this base, with its <id_negocio> segment.
    const QString base = QStringLiteral("/api/facturacion-electronica/<id_negocio>/");
    // Every charge screen reads whether electronic invoicing is on; the rest is for administrators.
    r.get(base + QStringLiteral("config"), Acceso::usuario(), leerConfig);
    r.put(base + QStringLiteral("config"), Acceso::admin(), guardarConfig);
    r.get(base + QStringLiteral("catalogos/<catalogo>"), Acceso::admin(), catalogo);
    r.post(base + QStringLiteral("sincronizar"), Acceso::admin(), sincronizar);
    r.post(base + QStringLiteral("probar"), Acceso::admin(), probar);
    r.post(base + QStringLiteral("resoluciones"), Acceso::admin(), registrarResolucion);
    // The sale id comes from the path segment read by c.req.id in reintentarVenta.
    r.post(base + QStringLiteral("emitir/<id_venta>"), Acceso::admin(), reintentarVenta);
}
