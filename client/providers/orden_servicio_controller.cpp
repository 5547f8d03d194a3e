/*
 * Keeps the service order being edited in orden_ and turns each editor action into a change of it,
 * followed by changed and, for lines, a signal with the line's index. A stored order's header is
 * filled in the constructor, but its lines are rebuilt by the first cargar from the catalogue.
 * Line changes go through alCambiarLineas, which recomputes the suggested withholding concept
 * until conceptoFijado_ is set. guardar runs the checks of aviso, then sends cuerpo to register or
 * update, guarded by a QPointer because the controller may be destroyed while the request is
 * pending.
 */
#include "providers/orden_servicio_controller.h"

#include "models/lectura_json.h"
#include "models/linea_documento.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/catalogo_provider.h"
#include "services/empleado_service.h"
#include "services/orden_servicio_service.h"
#include "utils/fechas.h"
#include "utils/ordenes_servicio_estados.h"

#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

namespace {
// Trims the text and sends null for whatever is left empty: "  " becomes null, and " calle 5 "
// becomes "calle 5".
QJsonValue nuloSiVacio(const QString &t)
{
    const QString s = t.trimmed();
    return s.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(s);
}

// True when at least one line's json marks the flag as true; an empty list gives false.
bool algunaLinea(const QList<LineaCarrito> &lineas, const QString &bandera)
{
    return std::any_of(lineas.cbegin(), lineas.cend(), [&](const LineaCarrito &l) { return lectura::esVerdadero(l.json.value(bandera)); });
}
}

// ---------------------------------------------------------------- rules

std::optional<QDateTime> OrdenServicioController::fechaProgramadaCompleta(const std::optional<QDate> &fecha, const QString &hora)
{
    if (!fecha)
        return std::nullopt;
    // A time that does not split into exactly two parts keeps 00:00. For example, "7:05" gives
    // 07:05, while "7" or "" gives 00:00. Non-numeric parts read as 0 through toInt.
    int h = 0, m = 0;
    const QStringList partes = hora.trimmed().split(QLatin1Char(':'));
    if (partes.size() == 2) {
        h = partes.at(0).toInt();
        m = partes.at(1).toInt();
    }
    return QDateTime(*fecha, QTime(h, m));
}

bool OrdenServicioController::horaValida(const QString &hora)
{
    // Allows one or two hour digits and exactly two minute digits, then checks the ranges: "7:05"
    // passes, "7:5" fails the pattern and "24:00" fails the hour limit.
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
    const QRegularExpressionMatch m = re.match(hora.trimmed());
    return m.hasMatch() && m.captured(1).toInt() <= 23 && m.captured(2).toInt() <= 59;
}

// ---------------------------------------------------------------- the order

OrdenServicioController::OrdenServicioController(AmbitoRaiz &ambito, std::optional<QJsonObject> existente, QObject *parent)
    : QObject(parent), ambito_(ambito), existente_(std::move(existente)), estado_(ordenes_servicio::kBorrador)
{
    if (!existente_)
        return;
    // The header of a stored order; its lines come with the catalogue (cargar).
    const QJsonObject &o = *existente_;
    // The stored state feeds cerrada(), which makes the line operations do nothing.
    estado_ = ordenes_servicio::estadoDe(o);
    // A customer is set only when id_cliente is present and not null; its name and identification
    // come from the order's own fields.
    if (o.contains(QStringLiteral("id_cliente")) && !o.value(QStringLiteral("id_cliente")).isNull())
        orden_.cliente = QJsonObject{{QStringLiteral("id_cliente"), o.value(QStringLiteral("id_cliente"))},
                                     {QStringLiteral("nombre"), o.value(QStringLiteral("nombre_cliente"))},
                                     {QStringLiteral("identificacion"), o.value(QStringLiteral("identificacion_cliente"))}};
    if (o.value(QStringLiteral("id_empleado_responsable")).isDouble())
        orden_.tecnico = o.value(QStringLiteral("id_empleado_responsable")).toInteger();
    orden_.direccion = lectura::texto(o.value(QStringLiteral("direccion_servicio")));
    orden_.diagnostico = lectura::texto(o.value(QStringLiteral("diagnostico")));
    orden_.notas = lectura::texto(o.value(QStringLiteral("notas")));
    orden_.observaciones = lectura::texto(o.value(QStringLiteral("observaciones_cierre")));
    if (o.value(QStringLiteral("concepto_retencion")).isString())
        orden_.concepto = o.value(QStringLiteral("concepto_retencion")).toString();
    // A stored order keeps its concept, even when it has none, so later line changes never replace
    // it with a suggestion.
    conceptoFijado_ = true;
    if (const std::optional<QDateTime> f = fechas::leer(o.value(QStringLiteral("fecha_programada")))) {
        orden_.fecha = f->date();
        orden_.hora = f->toString(QStringLiteral("HH:mm"));
    }
}

bool OrdenServicioController::cerrada() const
{
    return !ordenes_servicio::puedeEditarContenido(estado_);
}

void OrdenServicioController::marcarCambio()
{
    hayCambios_ = true;
    emit changed();
}

void OrdenServicioController::alCambiarLineas()
{
    // Until the user picks a concept, each line change replaces it with the suggestion for the
    // current lines.
    if (!conceptoFijado_)
        orden_.concepto = linea_documento::conceptoSugerido(orden_.lineas);
    marcarCambio();
}

void OrdenServicioController::elegirCliente(const QJsonObject &c)
{
    orden_.cliente = QJsonObject{{QStringLiteral("id_cliente"), c.value(QStringLiteral("id_cliente"))},
                                 {QStringLiteral("nombre"), c.value(QStringLiteral("nombre"))},
                                 {QStringLiteral("identificacion"), c.value(QStringLiteral("identificacion"))}};
    marcarCambio();
}

void OrdenServicioController::quitarCliente()
{
    orden_.cliente.reset();
    marcarCambio();
}

void OrdenServicioController::agregarLinea(LineaCarrito linea)
{
    if (cerrada())
        return;
    orden_.lineas.append(std::move(linea));
    // lineaInsertada goes out before alCambiarLineas emits changed, so a view that mirrors the
    // lines has the row before it redraws the figures.
    emit lineaInsertada(int(orden_.lineas.size()) - 1);
    alCambiarLineas();
}

void OrdenServicioController::reemplazarLinea(int indice, LineaCarrito linea)
{
    // An index outside the list, or a closed order, is ignored without any signal.
    if (cerrada() || indice < 0 || indice >= orden_.lineas.size())
        return;
    orden_.lineas[indice] = std::move(linea);
    emit lineaReemplazada(indice);
    alCambiarLineas();
}

void OrdenServicioController::quitarLinea(int indice)
{
    if (cerrada() || indice < 0 || indice >= orden_.lineas.size())
        return;
    orden_.lineas.removeAt(indice);
    emit lineaQuitada(indice);
    alCambiarLineas();
}

void OrdenServicioController::elegirTecnico(std::optional<qint64> idEmpleado)
{
    orden_.tecnico = idEmpleado;
    marcarCambio();
}

void OrdenServicioController::elegirFecha(const QDate &fecha)
{
    // An invalid QDate clears the date but leaves the typed time as it was.
    orden_.fecha = fecha.isValid() ? std::optional<QDate>(fecha) : std::nullopt;
    if (orden_.fecha && orden_.hora.trimmed().isEmpty())
        orden_.hora = QStringLiteral("08:00");
    marcarCambio();
}

void OrdenServicioController::setTexto(QString Orden::*campo, const QString &texto)
{
    // campo points at one of Orden's text members, such as &Orden::notas; setting the same text
    // again marks no change.
    if (orden_.*campo == texto)
        return;
    orden_.*campo = texto;
    marcarCambio();
}

void OrdenServicioController::elegirConcepto(const QString &codigo)
{
    // Picking a concept fixes it: later line changes no longer suggest one.
    orden_.concepto = codigo.isEmpty() ? std::nullopt : std::optional<QString>(codigo);
    conceptoFijado_ = true;
    marcarCambio();
}

// ---------------------------------------------------------------- derived values

bool OrdenServicioController::requiereAgenda() const
{
    return algunaLinea(orden_.lineas, QStringLiteral("requiere_agenda"));
}

bool OrdenServicioController::enSitio() const
{
    return algunaLinea(orden_.lineas, QStringLiteral("ejecutable_en_sitio"));
}

Dinero OrdenServicioController::subtotal() const
{
    return calculo_carrito::subtotalCarrito(orden_.lineas);
}

Dinero OrdenServicioController::iva() const
{
    return calculo_carrito::ivaCarrito(orden_.lineas);
}

Dinero OrdenServicioController::total() const
{
    return calculo_carrito::totalBrutoCarrito(orden_.lineas);
}

QList<QPair<QVariant, QString>> OrdenServicioController::opcionesTecnicos() const
{
    QList<QPair<QVariant, QString>> opciones;
    // The list is empty until a load reads the technicians; each value is the employee id as a
    // number.
    for (const QJsonObject &e : tecnicos_)
        opciones.append({e.value(QStringLiteral("id_empleado")).toInteger(), ficha_empleado::nombre(e).trimmed()});
    return opciones;
}

QList<QPair<QVariant, QString>> OrdenServicioController::opcionesRetencion() const
{
    // The first option's empty code stands for no withholding; elegirConcepto turns an empty code
    // into no concept.
    QList<QPair<QVariant, QString>> conceptos{{QString(), QStringLiteral("Sin retención")}};
    if (retenciones_)
        for (const ConceptoRetencion &c : retenciones_->conceptos)
            conceptos.append({c.codigo, c.nombre});
    const std::optional<QString> &concepto = orden_.concepto;
    // A concept the read list lacks is offered with its code as label: an order carrying "X" with
    // a list without it adds ("X", "X").
    if (concepto && std::none_of(conceptos.cbegin(), conceptos.cend(), [&](const auto &o) { return o.first.toString() == *concepto; }))
        conceptos.append({*concepto, *concepto});
    return conceptos;
}

// ---------------------------------------------------------------- loading

QCoro::Task<> OrdenServicioController::cargar()
{
    const std::optional<qint64> negocio = ambito_.auth().idNegocio();
    if (!negocio)
        co_return;
    // The controller may be destroyed while the reads are pending; yo is null then, and nothing of
    // it is touched.
    QPointer<OrdenServicioController> yo(this);
    cargando_ = true;
    // The three reads run together.
    QCoro::Task<void> catalogo = ambito_.de<CatalogoNotifier>().refresh();
    QCoro::Task<std::optional<ConfigTributaria>> retenciones = ConfigService::fetchRetenciones();
    ConsultaLista consulta = EmpleadoService::consulta(200);
    consulta.ordenarPor = QStringLiteral("NOMBRE");
    consulta.setFiltro(QStringLiteral("estado"), QStringLiteral("ACTIVOS"));
    QCoro::Task<PaginaLista> tecnicos = EmpleadoService::listar(*negocio, consulta);
    co_await catalogo;
    std::optional<ConfigTributaria> r = co_await retenciones;
    const PaginaLista t = co_await tecnicos;
    if (!yo)
        co_return;
    // A failed read of the concepts (nothing) keeps the ones already read; the first load stores
    // whatever came.
    if (r || !retenciones_)
        retenciones_ = std::move(r);
    if (t.error) {
        // The technicians already offered stay; the editor says the read failed.
        errorCarga_ = t.mensaje.isEmpty() ? QStringLiteral("No se pudieron cargar los técnicos") : QStringLiteral("No se pudieron cargar los técnicos: ") + t.mensaje;
    } else {
        errorCarga_.reset();
        tecnicos_ = lectura::objetos(t.items);
    }
    // A stored order's lines are built once, from its detalles matched against the catalogue just
    // refreshed; a later load leaves the edited lines alone.
    if (existente_ && !lineasCargadas_) {
        const QHash<QString, QJsonObject> indice = linea_documento::indexar(ambito_.de<CatalogoNotifier>().state().items);
        QList<LineaCarrito> lineas;
        for (const QJsonValue &v : existente_->value(QStringLiteral("detalles")).toArray())
            lineas.append(linea_documento::desdeDetalle(v.toObject(), indice, true));
        // The whole list is swapped and announced with lineasReemplazadas instead of going through
        // alCambiarLineas, so loading marks no change and leaves the concept as it is.
        orden_.lineas = lineas;
        emit lineasReemplazadas();
    }
    lineasCargadas_ = true;
    cargando_ = false;
    emit changed();
    emit cargado();
}

// ---------------------------------------------------------------- the save

QJsonObject OrdenServicioController::cuerpo() const
{
    // A date without a typed time is sent at 00:00; no date at all sends null.
    const std::optional<QDateTime> programada = fechaProgramadaCompleta(orden_.fecha, orden_.hora);
    const std::optional<QJsonObject> &cliente = orden_.cliente;
    return {{QStringLiteral("id_negocio"), ambito_.auth().idNegocio().value_or(0)},
            {QStringLiteral("id_cliente"), cliente ? cliente->value(QStringLiteral("id_cliente")) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("id_empleado_responsable"), orden_.tecnico ? QJsonValue(*orden_.tecnico) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("fecha_programada"),
             programada ? QJsonValue(programada->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("direccion_servicio"), nuloSiVacio(orden_.direccion)},
            {QStringLiteral("diagnostico"), nuloSiVacio(orden_.diagnostico)},
            {QStringLiteral("notas"), nuloSiVacio(orden_.notas)},
            {QStringLiteral("observaciones_cierre"), nuloSiVacio(orden_.observaciones)},
            {QStringLiteral("concepto_retencion"), orden_.concepto ? QJsonValue(*orden_.concepto) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("productos"), calculo_carrito::productosParaPayload(orden_.lineas)}};
}

std::optional<QString> OrdenServicioController::aviso() const
{
    // The checks run in this order and the first one that fails gives the message: an order with
    // no customer and no lines reports the customer.
    if (!orden_.cliente)
        return QStringLiteral("Selecciona un cliente: una orden de servicio siempre necesita a quién llamar o visitar");
    if (orden_.lineas.isEmpty())
        return QStringLiteral("Agrega al menos un producto o servicio a la orden");
    // An empty time passes here; fechaProgramadaCompleta then uses 00:00.
    if (orden_.fecha && !orden_.hora.trimmed().isEmpty() && !horaValida(orden_.hora))
        return QStringLiteral("Escribe la hora como HH:mm, en formato de 24 horas (por ejemplo 14:30).");
    if (requiereAgenda() && !orden_.fecha)
        return QStringLiteral("Uno de los servicios de esta orden requiere agenda: selecciona la fecha programada");
    return std::nullopt;
}

QCoro::Task<OrdenServicioController::Guardado> OrdenServicioController::guardar()
{
    using Tipo = Guardado::Tipo;
    // Without a business the answer is an aviso with empty text.
    if (!ambito_.auth().idNegocio())
        co_return Guardado{Tipo::aviso, QString()};
    if (cerrada())
        co_return Guardado{Tipo::aviso, QStringLiteral("Esta orden ya no se puede modificar")};
    if (const std::optional<QString> a = aviso())
        co_return Guardado{Tipo::aviso, *a};
    QPointer<OrdenServicioController> yo(this);
    // nueva and the body are taken before the request; after the await the controller may be gone,
    // and only locals are read for the message.
    const bool nueva = !existente_;
    const QJsonObject orden = cuerpo();
    // A new order is sent with the key intento_ gives for this body; an update goes by the stored
    // id_orden.
    const ResultadoServicio r = nueva ? co_await OrdenServicioService::registrarOrden(orden, intento_.clave(orden))
                                      : co_await OrdenServicioService::actualizarOrden(existente_->value(QStringLiteral("id_orden")).toInteger(), orden);
    // A failed save leaves hayCambios_ set, and intento_ is concluded only after a success.
    if (!r.exito())
        co_return Guardado{Tipo::error, r.texto().isEmpty() ? QStringLiteral("No se pudo guardar la orden") : r.texto()};
    if (yo) {
        yo->intento_.concluir();
        yo->hayCambios_ = false;
    }
    // The commercial code sits at the top of a registration's answer, but inside "orden" in an
    // update's answer.
    const QString codigo = nueva ? lectura::texto(r.valor(QStringLiteral("codigo_comercial")))
                                 : lectura::texto(r.valor(QStringLiteral("orden")).toObject().value(QStringLiteral("codigo_comercial")));
    co_return Guardado{Tipo::guardado, QStringLiteral("Orden ") + codigo + QStringLiteral(" guardada")};
}
