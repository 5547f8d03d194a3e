#include "modulos/cuenta_facturacion.h"

#include "core/base_datos.h"
#include "core/cifrado.h"
#include "core/http.h"
#include "core/servicios.h"

#include <QJsonDocument>

namespace facturacion {

QString clave(Tipo t)
{
    switch (t) {
    case Tipo::Factura: return QStringLiteral("factura");
    case Tipo::NotaCredito: return QStringLiteral("nota_credito");
    case Tipo::NotaDebito: return QStringLiteral("nota_debito");
    case Tipo::DocumentoSoporte: return QStringLiteral("documento_soporte");
    case Tipo::NotaAjusteSoporte: return QStringLiteral("nota_ajuste_soporte");
    case Tipo::Nomina: return QStringLiteral("nomina");
    case Tipo::NotaAjusteNomina: return QStringLiteral("nota_ajuste_nomina");
    }
    return {};
}

std::optional<Tipo> tipoDeClave(const QString &c)
{
    for (Tipo t : {Tipo::Factura, Tipo::NotaCredito, Tipo::NotaDebito, Tipo::DocumentoSoporte, Tipo::NotaAjusteSoporte,
                   Tipo::Nomina, Tipo::NotaAjusteNomina})
        if (clave(t) == c)
            return t;
    return std::nullopt;
}

QString texto(Estado e)
{
    switch (e) {
    case Estado::Pendiente: return QStringLiteral("pendiente");
    case Estado::Emitida: return QStringLiteral("emitida");
    case Estado::Rechazada: return QStringLiteral("rechazada");
    }
    return {};
}

const QList<ClaveRango> &clavesRango()
{
    static const QList<ClaveRango> l = {
        {QStringLiteral("fe_numbering_range_id"), Tipo::Factura},
        {QStringLiteral("fe_numbering_range_nc"), Tipo::NotaCredito},
        {QStringLiteral("fe_numbering_range_nd"), Tipo::NotaDebito},
        {QStringLiteral("fe_numbering_range_ds"), Tipo::DocumentoSoporte},
        {QStringLiteral("fe_numbering_range_nas"), Tipo::NotaAjusteSoporte},
        {QStringLiteral("fe_numbering_range_nomina"), Tipo::Nomina},
    };
    return l;
}

QString claveRangoDe(Tipo t)
{
    if (t == Tipo::NotaAjusteNomina)
        t = Tipo::Nomina;
    for (const ClaveRango &c : clavesRango())
        if (c.tipo == t)
            return c.clave;
    return {};
}

QString catalogoDe(Tipo t)
{
    return (t == Tipo::Nomina || t == Tipo::NotaAjusteNomina) ? QStringLiteral("numbering_ranges_nomina")
                                                              : QStringLiteral("numbering_ranges");
}

QString documentoProveedor(Tipo t)
{
    switch (t) {
    case Tipo::Factura: return QStringLiteral("Factura electrónica de Venta");
    case Tipo::NotaCredito: return QStringLiteral("Nota Crédito");
    case Tipo::NotaDebito: return QStringLiteral("Nota Débito");
    case Tipo::DocumentoSoporte: return QStringLiteral("Documento Soporte");
    case Tipo::NotaAjusteSoporte: return QStringLiteral("Nota de Ajuste a Documento Soporte");
    case Tipo::Nomina: return QStringLiteral("Nómina Individual");
    case Tipo::NotaAjusteNomina: return QStringLiteral("Nota de Ajuste de Nómina Individual");
    }
    return {};
}

bool exigeResolucion(Tipo t)
{
    return t == Tipo::Factura || t == Tipo::DocumentoSoporte;
}

bool Cuenta::credencialesCompletas() const
{
    return !email.trimmed().isEmpty() && !clientId.trimmed().isEmpty() && !clientSecret.isEmpty() && !password.isEmpty();
}

std::optional<qint64> Cuenta::rangoElegido(Tipo t) const
{
    const QJsonValue v = rangos.value(claveRangoDe(t));
    qint64 id = 0;
    if (v.isDouble())
        id = v.toInteger();
    else if (v.isString())
        id = v.toString().trimmed().toLongLong();
    return id > 0 ? std::optional<qint64>(id) : std::nullopt;
}

QJsonObject Cuenta::json() const
{
    QJsonObject o{{QStringLiteral("fe_activa"), activa},
                  {QStringLiteral("fe_ambiente"), ambiente},
                  {QStringLiteral("fe_email"), email},
                  {QStringLiteral("fe_client_id"), clientId},
                  {QStringLiteral("fe_credenciales_completas"), credencialesCompletas()},
                  {QStringLiteral("fe_municipio_defecto"), municipioDefecto},
                  {QStringLiteral("fe_sincronizado_en"), sincronizadoEn.isEmpty() ? QJsonValue() : QJsonValue(sincronizadoEn)}};
    for (const ClaveRango &c : clavesRango()) {
        const QJsonValue v = rangos.value(c.clave);
        o.insert(c.clave, v.isUndefined() || v.isNull() ? (c.tipo == Tipo::Nomina ? QJsonValue(QString()) : QJsonValue(0)) : v);
    }
    return o;
}

namespace {
QByteArray contexto(qint64 idNegocio, const char *campo)
{
    return QByteArrayLiteral("fe:") + QByteArray::number(idNegocio) + ':' + campo;
}

QString abrir(const CifradoSecretos &s, const QJsonObject &fila, const char *columna, qint64 idNegocio, const char *campo)
{
    const std::optional<QString> claro = s.descifrar(fila.value(QString::fromLatin1(columna)).toString(), contexto(idNegocio, campo));
    if (!claro) {
        qWarning("electronic invoicing: a stored secret of business %lld does not open with the current key", qlonglong(idNegocio));
        return {};
    }
    return *claro;
}
}

Cuenta leerCuenta(Contexto &ctx)
{
    const CifradoSecretos &secretos = ctx.srv.secretos;
    const qint64 idNegocio = ctx.negocio();
    Cuenta c;
    c.idNegocio = idNegocio;
    const auto f = ctx.db.fila(QStringLiteral(
        "SELECT activa, ambiente, email, client_id, client_secret_cifrado, password_cifrado, pin_software_cifrado, "
        "municipio_defecto, rangos, sincronizado_en FROM fe_config WHERE id_negocio = :n"),
        {{":n", idNegocio}});
    if (!f)
        return c;
    c.activa = f->value(QStringLiteral("activa")).toInteger() != 0;
    c.ambiente = f->value(QStringLiteral("ambiente")).toString();
    c.email = f->value(QStringLiteral("email")).toString();
    c.clientId = f->value(QStringLiteral("client_id")).toString();
    c.clientSecret = abrir(secretos, *f, "client_secret_cifrado", idNegocio, "client_secret");
    c.password = abrir(secretos, *f, "password_cifrado", idNegocio, "password");
    c.pinSoftware = abrir(secretos, *f, "pin_software_cifrado", idNegocio, "pin_software");
    c.municipioDefecto = f->value(QStringLiteral("municipio_defecto")).toString();
    c.rangos = QJsonDocument::fromJson(f->value(QStringLiteral("rangos")).toString().toUtf8()).object();
    c.sincronizadoEn = f->value(QStringLiteral("sincronizado_en")).toString();
    return c;
}

void guardarCuenta(Contexto &ctx, const Cuenta &c)
{
    BaseDatos &db = ctx.db;
    const CifradoSecretos &secretos = ctx.srv.secretos;
    const ParametrosLista p = {
        {QStringLiteral(":n"), c.idNegocio},
        {QStringLiteral(":a"), c.activa ? 1 : 0},
        {QStringLiteral(":amb"), c.ambiente},
        {QStringLiteral(":e"), c.email},
        {QStringLiteral(":ci"), c.clientId},
        {QStringLiteral(":cs"), secretos.cifrar(c.clientSecret, contexto(c.idNegocio, "client_secret"))},
        {QStringLiteral(":pw"), secretos.cifrar(c.password, contexto(c.idNegocio, "password"))},
        {QStringLiteral(":pin"), secretos.cifrar(c.pinSoftware, contexto(c.idNegocio, "pin_software"))},
        {QStringLiteral(":m"), c.municipioDefecto},
        {QStringLiteral(":r"), QString::fromUtf8(QJsonDocument(c.rangos).toJson(QJsonDocument::Compact))},
        {QStringLiteral(":s"), c.sincronizadoEn.isEmpty() ? QVariant() : QVariant(c.sincronizadoEn)},
        {QStringLiteral(":t"), ctx.ahoraIso()},
    };
    if (db.valor(QStringLiteral("SELECT 1 FROM fe_config WHERE id_negocio = :n"), {{":n", c.idNegocio}}).isValid())
        db.ejecutar(QStringLiteral(
                        "UPDATE fe_config SET activa = :a, ambiente = :amb, email = :e, client_id = :ci, client_secret_cifrado = :cs, "
                        "password_cifrado = :pw, pin_software_cifrado = :pin, municipio_defecto = :m, rangos = :r, "
                        "sincronizado_en = :s, actualizado_en = :t WHERE id_negocio = :n"),
                    p);
    else
        db.ejecutar(QStringLiteral(
                        "INSERT INTO fe_config (id_negocio, activa, ambiente, email, client_id, client_secret_cifrado, password_cifrado, "
                        "pin_software_cifrado, municipio_defecto, rangos, sincronizado_en, actualizado_en) "
                        "VALUES (:n, :a, :amb, :e, :ci, :cs, :pw, :pin, :m, :r, :s, :t)"),
                    p);
}

QString serieDe(qint64 idRango)
{
    return QStringLiteral("fe_rango:") + QString::number(idRango);
}

QString consultaRangos()
{
    return QStringLiteral("SELECT r.id_rango, r.id_negocio, r.ambiente, r.tipo, r.prefijo, r.resolucion, r.desde, r.hasta, r.fecha_inicio, "
                          "r.fecha_fin, r.clave_tecnica, r.activo, r.desde + COALESCE(s.ultimo, 0) AS siguiente "
                          "FROM fe_rangos r LEFT JOIN series s ON s.id_negocio = r.id_negocio AND s.serie = 'fe_rango:' || r.id_rango ");
}

QJsonObject rangoJson(const QJsonObject &f, const QDate &hoy)
{
    const std::optional<Tipo> t = tipoDeClave(f.value(QStringLiteral("tipo")).toString());
    const QDate fin = QDate::fromString(f.value(QStringLiteral("fecha_fin")).toString(), Qt::ISODate);
    return {{QStringLiteral("id"), f.value(QStringLiteral("id_rango")).toInteger()},
            {QStringLiteral("document"), t ? documentoProveedor(*t) : f.value(QStringLiteral("tipo")).toString()},
            {QStringLiteral("tipo"), f.value(QStringLiteral("tipo")).toString()},
            {QStringLiteral("prefix"), f.value(QStringLiteral("prefijo")).toString()},
            {QStringLiteral("resolution_number"), f.value(QStringLiteral("resolucion")).toString()},
            {QStringLiteral("from"), f.value(QStringLiteral("desde")).toInteger()},
            {QStringLiteral("to"), f.value(QStringLiteral("hasta")).toInteger()},
            {QStringLiteral("current"), f.value(QStringLiteral("siguiente")).toInteger()},
            {QStringLiteral("start_date"), f.value(QStringLiteral("fecha_inicio")).toString()},
            {QStringLiteral("end_date"), f.value(QStringLiteral("fecha_fin")).toString()},
            {QStringLiteral("is_active"), f.value(QStringLiteral("activo")).toInteger() != 0},
            {QStringLiteral("is_expired"), fin.isValid() && fin < hoy}};
}
}
