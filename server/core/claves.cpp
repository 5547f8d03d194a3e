#include "core/claves.h"
#include "core/base_datos.h"
#include "core/errores.h"

#include <QDebug>

namespace claves {
QString deTexto(const QString &texto)
{
    return texto.normalized(QString::NormalizationForm_C).toCaseFolded();
}

void completar(BaseDatos &db)
{
    struct Columna {
        const char *tabla, *id, *texto, *clave;
        const char *condicion = "1 = 1";   // the rows that carry a key
    };
    // Table and column names are fixed here, never taken from a request.
    static const Columna kColumnas[] = {{"usuarios", "id_usuario", "username", "username_clave"},
                                        {"superusuarios", "id_super", "username", "username_clave"},
                                        {"productos", "id_producto", "codigo_comercial", "codigo_clave"},
                                        {"productos", "id_producto", "referencia", "referencia_clave"},
                                        {"roles", "id_rol", "nombre", "nombre_clave"},
                                        {"sedes", "id_sede", "nombre", "nombre_clave"},
                                        {"compras", "id_compra", "numero_factura", "numero_factura_clave", "estado <> 'anulada' AND numero_factura <> ''"}};
    for (const Columna &c : kColumnas) {
        const QString tabla = QString::fromLatin1(c.tabla), id = QString::fromLatin1(c.id), texto = QString::fromLatin1(c.texto),
                      clave = QString::fromLatin1(c.clave);
        const QJsonArray faltan = db.filas(QStringLiteral("SELECT %1 AS id, %2 AS texto FROM %3 WHERE %4 IS NULL AND %5")
                                               .arg(id, texto, tabla, clave, QString::fromLatin1(c.condicion)));
        if (faltan.isEmpty())
            continue;
        db.comenzar();
        for (const QJsonValue &v : faltan) {
            const QJsonObject f = v.toObject();
            // Two old rows that differ only in case keep the second without a key: it still works,
            // and the first keeps the name.
            const bool ok = db.intentarEnPuntoGuardado(QStringLiteral("clave_texto"), [&] {
                db.ejecutar(QStringLiteral("UPDATE %1 SET %2 = :k WHERE %3 = :i").arg(tabla, clave, id),
                            {{":k", deTexto(f.value(QStringLiteral("texto")).toString())}, {":i", f.value(QStringLiteral("id")).toInteger()}});
            });
            if (!ok)
                qWarning().noquote() << tabla << f.value(QStringLiteral("id")).toInteger() << "shares its" << texto << "with another row";
        }
        db.confirmar();
    }
}
}
