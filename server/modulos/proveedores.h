#pragma once
// Suppliers of a business: the record as the API sends it (`FichaProveedor`) and its creation,
// shared by every way a supplier comes in (the spreadsheet import today; the supplier form of
// purchasing builds on the same table and operations).
#include "core/base_datos.h"

#include <QJsonObject>
#include <QString>
#include <optional>

class Contexto;

namespace proveedores {
// The supplier record: flags as booleans, `departamento_empresa` and `ciudad_empresa` null when
// not chosen. Nothing when the supplier does not exist.
std::optional<QJsonObject> ficha(BaseDatos &db, qint64 idProveedor);

// Creates a supplier of the business from a body of the supplier form's shape (`nit`,
// `nombre_empresa`, `tipo_persona`, `departamento_empresa`, `ciudad_empresa`, `direccion_empresa`,
// `vendedor_nombre`, `vendedor_telefono`, `vendedor_email`, `obligado_facturar`, `activo`) with
// the commercial code given, and its audit entry. The name is stored in upper case and the e-mail
// in lower case. The NIT is unique within the business written in any way ("900.123.456-7" is
// "9001234567", as customers' document numbers). Refuses with Spanish messages (400 data, 409 an
// NIT the business already has).
// Returns the new id.
qint64 crear(Contexto &c, qint64 idNegocio, const QJsonObject &datos, const QString &codigo);
}
