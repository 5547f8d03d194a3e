#include "widgets/dialogos/empleado_modal.h"

#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimeZone>
#include <QVBoxLayout>

#include <cmath>

#include "models/nomina.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/sede_provider.h"
#include "services/empleado_service.h"
#include "services/resultado_servicio.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "utils/moneda.h"
#include "utils/reloj.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_switch.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/check_tres_estados.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/orvane_toast.h"
#include "widgets/shared/ubicacion_fields.h"

namespace {

const OpcionesDropdown &opcionesDe(const QString &clave)
{
    static const QHash<QString, OpcionesDropdown> m = {
        {QStringLiteral("tipo_documento"),
         {{QStringLiteral("CC"), QStringLiteral("C.C.")}, {QStringLiteral("CE"), QStringLiteral("C.E.")},
          {QStringLiteral("TI"), QStringLiteral("T.I.")}, {QStringLiteral("PEP"), QStringLiteral("PEP")},
          {QStringLiteral("PA"), QStringLiteral("Pasaporte")}}},
        {QStringLiteral("genero"),
         {{QStringLiteral("masculino"), QStringLiteral("Masculino")}, {QStringLiteral("femenino"), QStringLiteral("Femenino")},
          {QStringLiteral("otro"), QStringLiteral("Otro")}}},
        {QStringLiteral("tipo_contrato"),
         {{QStringLiteral("indefinido"), QStringLiteral("Indefinido")}, {QStringLiteral("fijo"), QStringLiteral("Término fijo")},
          {QStringLiteral("obra_labor"), QStringLiteral("Obra o labor")},
          {QStringLiteral("prestacion_servicios"), QStringLiteral("Prest. servicios")},
          {QStringLiteral("aprendizaje"), QStringLiteral("Aprendizaje")}}},
        {QStringLiteral("estado_laboral"),
         {{QStringLiteral("activo"), QStringLiteral("Activo")}, {QStringLiteral("suspendido"), QStringLiteral("Suspendido")},
          {QStringLiteral("retirado"), QStringLiteral("Retirado")}}},
        {QStringLiteral("tipo_cuenta"), {{QStringLiteral("ahorros"), QStringLiteral("Ahorros")}, {QStringLiteral("corriente"), QStringLiteral("Corriente")}}},
    };
    // A const QHash hands back a copy through operator[]: look the entry up in place.
    static const OpcionesDropdown ninguna;
    const auto it = m.constFind(clave);
    return it != m.cend() ? it.value() : ninguna;
}

const QHash<QString, QString> &porDefecto()
{
    static const QHash<QString, QString> d = {{QStringLiteral("tipo_documento"), QStringLiteral("CC")},
                                              {QStringLiteral("genero"), QStringLiteral("otro")},
                                              {QStringLiteral("tipo_contrato"), QStringLiteral("indefinido")},
                                              {QStringLiteral("estado_laboral"), QStringLiteral("activo")},
                                              {QStringLiteral("tipo_cuenta"), QStringLiteral("ahorros")}};
    return d;
}

const QList<std::pair<QString, QString>> &aportes()
{
    // The employer's six contributions: every flag of the payroll but the transport allowance.
    static const QList<std::pair<QString, QString>> a = [] {
        QList<std::pair<QString, QString>> l;
        for (const QString &k : nomina_modelo::clavesParafiscales().mid(1))
            l.append({k, nomina_modelo::etiquetaParafiscal(k)});
        return l;
    }();
    return a;
}

QString textoCaption(std::optional<bool> v)
{
    if (!v)
        return QStringLiteral("Automático (aplica si devenga ≤ 2 SMMLV)");
    return *v ? QStringLiteral("Forzado: siempre aplica") : QStringLiteral("Forzado: nunca aplica");
}

// A short accent bar and the group's name in small bold letters.
class Titulo : public QWidget {
public:
    Titulo(const QString &texto, QWidget *p) : QWidget(p)
    {
        auto *fila = new QHBoxLayout(this);
        fila->setContentsMargins(0, 10, 0, 2);
        fila->setSpacing(8);
        auto *barra = new QWidget(this);
        barra->setFixedSize(3, 14);
        barra->setObjectName(QStringLiteral("barra"));
        fila->addWidget(barra);
        auto *l = AppType::etiqueta(texto, AppTextStyle::label, &OrvaneColors::text2, this);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        fila->addWidget(l, 1);
        barra_ = barra;
        alCambiarTema(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(OrvaneColors::c().accent);
        p.drawRoundedRect(QRectF(barra_->geometry()), 1.5, 1.5);
    }

private:
    QWidget *barra_;
};

// Label (with an optional caption below) on the left, the control on the right.
QWidget *filaControl(const QString &titulo, QLabel **caption, const QString &textoCaption, QWidget *control, QWidget *padre)
{
    auto *w = new QWidget(padre);
    auto *fila = new QHBoxLayout(w);
    fila->setContentsMargins(0, 2, 0, 2);
    fila->setSpacing(12);
    auto *col = new QVBoxLayout;
    col->setSpacing(2);
    auto *t = AppType::etiqueta(titulo, AppTextStyle::body, nullptr, w);
    col->addWidget(t);
    if (caption || !textoCaption.isEmpty()) {
        auto *c = AppType::etiqueta(textoCaption, AppTextStyle::caption, &OrvaneColors::text2, w);
        c->setWordWrap(true);
        col->addWidget(c);
        if (caption)
            *caption = c;
    }
    fila->addLayout(col, 1);
    control->setParent(w);
    fila->addWidget(control, 0, Qt::AlignVCenter);
    return w;
}

QWidget *par(QWidget *izq, QWidget *der, QWidget *padre)
{
    auto *w = new QWidget(padre);
    auto *fila = new QHBoxLayout(w);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(12);
    izq->setParent(w);
    fila->addWidget(izq, 1, Qt::AlignTop);
    if (der) {
        der->setParent(w);
        fila->addWidget(der, 1, Qt::AlignTop);
    }
    return w;
}

QCoro::Task<> nada()
{
    co_return;
}

QCoro::Task<> abrirYAvisar(QPointer<QWidget> contexto, std::optional<QJsonObject> empleado, EmpleadoModal::AlGuardar onSaved,
                           QPointer<AmbitoRaiz> ambito)
{
    if (!contexto || !ambito)
        co_return;
    const std::optional<QJsonObject> cuerpo = co_await EmpleadoModal::abrir(contexto, *ambito, std::move(empleado));
    if (cuerpo && onSaved)
        onSaved(*cuerpo);
}
}

QString EmpleadoModal::textoFecha(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("T00:00:00.000");
}

QDate EmpleadoModal::leerFecha(const QJsonValue &v)
{
    const QString t = lectura::texto(v);
    if (t.isEmpty())
        return {};
    const QDate d = QDate::fromString(t, Qt::ISODate);
    if (d.isValid())
        return d;
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(t, Qt::ISODate);
    if (!dt.isValid())
        return {};
    return (dt.timeSpec() == Qt::LocalTime ? dt : dt.toLocalTime()).date();
}

void EmpleadoModal::show(QWidget *contexto, std::optional<QJsonObject> empleado, AlGuardar onSaved, AmbitoRaiz &ambito)
{
    abrirYAvisar(contexto, std::move(empleado), std::move(onSaved), &ambito);
}

QCoro::Task<std::optional<QJsonObject>> EmpleadoModal::abrir(QWidget *contexto, AmbitoRaiz &ambito, std::optional<QJsonObject> empleado)
{
    auto *m = new EmpleadoModal(ambito, std::move(empleado));
    QPointer<EmpleadoModal> pm(m);
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [pm] {
                                          if (pm)
                                              AppModal::cerrar(pm, QVariant());
                                      }});
    cancelar->setObjectName(QStringLiteral("cancelarEmpleado"));
    auto *guardar = AppButton::primary(m->esEdicion() ? QStringLiteral("Guardar") : QStringLiteral("Registrar"),
                                       {.onPressedAsync = [pm] { return pm ? pm->guardar() : nada(); }});
    guardar->setObjectName(QStringLiteral("guardarEmpleado"));
    QString subtitulo = QStringLiteral("Registrar persona en el módulo de personal");
    if (m->esEdicion())
        subtitulo = lectura::texto(m->empleado_->value(QStringLiteral("nombre_completo")));
    const QVariant r = co_await AppModal::show(contexto, m->esEdicion() ? QStringLiteral("Editar empleado") : QStringLiteral("Nuevo empleado"),
                                               m, {.actions = {cancelar, guardar}, .barrierDismissible = false, .subtitle = subtitulo, .width = 620});
    if (r.typeId() == QMetaType::QJsonObject)
        co_return r.toJsonObject();
    co_return std::nullopt;
}

EmpleadoModal::EmpleadoModal(AmbitoRaiz &ambito, std::optional<QJsonObject> empleado, QWidget *parent)
    : QWidget(parent), ambito_(&ambito), empleado_(std::move(empleado))
{
    setObjectName(QStringLiteral("empleadoModal"));
    const QJsonObject e = empleado_.value_or(QJsonObject());
    const SedeState &sedes = ambito.de<SedeNotifier>().state();
    multisede_ = esMultisede(sedes);
    const QList<QJsonObject> activas = sedes.activas();
    const QJsonValue sedeV = e.value(QStringLiteral("id_sede"));
    idSede_ = sedeV.isDouble() ? sedeV : QJsonValue(QJsonValue::Null);
    supernumerario_ = lectura::esVerdadero(e.value(QStringLiteral("es_supernumerario")));
    const QJsonValue aux = e.value(QStringLiteral("aplica_auxilio_transporte"));
    if (aux.isBool())
        auxilio_ = aux.toBool();
    for (const auto &[clave, _] : aportes()) {
        const QJsonValue v = e.value(clave);
        aportes_[clave] = !v.isBool() || v.toBool();
    }
    for (auto it = porDefecto().begin(); it != porDefecto().end(); ++it) {
        const QString v = lectura::texto(e.value(it.key()));
        opciones_[it.key()] = v.isEmpty() ? it.value() : v;
    }
    nacimiento_ = leerFecha(e.value(QStringLiteral("fecha_nacimiento")));
    ingreso_ = leerFecha(e.value(QStringLiteral("fecha_ingreso")));

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    const auto texto = [this, &e](const QString &clave, const QString &label, const QString &hint) {
        AppTextField *f = ficha_tercero::campo(this, clave, label, hint, lectura::texto(e.value(clave)));
        textos_.insert(clave, f);
        return f;
    };
    const auto lista = [this](const QString &clave, const QString &label) {
        auto *d = new AppDropdownField(label, QStringLiteral("Selecciona..."), this);
        d->setObjectName(clave);
        d->setOptions(opcionesDe(clave));
        d->setValue(opciones_.value(clave));
        connect(d, &AppDropdownField::changed, this, [this, d, clave](const QVariant &v) {
            opciones_[clave] = v.toString();
            d->setValue(v);
        });
        return d;
    };
    const auto fecha = [this](const QString &clave, const QString &label, QDate *destino) {
        auto *f = new form_fields::AppDateField(label, this);
        f->setObjectName(clave);
        f->setValue(*destino);
        if (clave == QStringLiteral("fecha_nacimiento"))
            f->setAnioSugerido(reloj::hoy().year() - 30);
        connect(f, &form_fields::AppDateField::changed, this, [f, destino](const QDate &d) {
            if (!d.isValid())
                return;   // once chosen, a date can be changed but not removed
            *destino = d;
            f->setValue(d);
        });
        return f;
    };

    col->addWidget(new Titulo(QStringLiteral("IDENTIDAD"), this));
    col->addWidget(par(texto(QStringLiteral("nombres"), QStringLiteral("NOMBRES"), QStringLiteral("Nombres del empleado")),
                       texto(QStringLiteral("apellidos"), QStringLiteral("APELLIDOS"), QStringLiteral("Apellidos del empleado")), this));
    AppTextField *documento = texto(QStringLiteral("numero_documento"), QStringLiteral("N° DOCUMENTO"), QStringLiteral("12345678"));
    documento->setEnabled(!esEdicion());
    col->addWidget(par(lista(QStringLiteral("tipo_documento"), QStringLiteral("TIPO DOC.")), documento, this));
    col->addWidget(par(lista(QStringLiteral("genero"), QStringLiteral("GÉNERO")),
                       fecha(QStringLiteral("fecha_nacimiento"), QStringLiteral("FECHA NACIMIENTO"), &nacimiento_), this));

    col->addWidget(new Titulo(QStringLiteral("CONTACTO"), this));
    AppTextField *celular = texto(QStringLiteral("celular"), QStringLiteral("CELULAR"), QStringLiteral("300..."));
    celular->setKeyboardType(Qt::ImhDialableCharactersOnly);
    AppTextField *email = texto(QStringLiteral("email"), QStringLiteral("EMAIL"), QStringLiteral("nombre@correo.com"));
    email->setKeyboardType(Qt::ImhEmailCharactersOnly);
    col->addWidget(par(celular, email, this));
    auto *ubicacion = new QWidget(this);
    QHBoxLayout *filaUbicacion =
        ubicacion_.crear(ubicacion, lectura::texto(e.value(QStringLiteral("departamento"))), lectura::texto(e.value(QStringLiteral("ciudad"))));
    filaUbicacion->setContentsMargins(0, 0, 0, 0);
    ubicacion->setLayout(filaUbicacion);
    ubicacion_.campoDepartamento->setObjectName(QStringLiteral("departamento"));
    ubicacion_.campoMunicipio->setObjectName(QStringLiteral("ciudad"));
    col->addWidget(ubicacion);
    col->addWidget(texto(QStringLiteral("direccion"), QStringLiteral("DIRECCIÓN"), QStringLiteral("Calle, número...")));

    col->addWidget(new Titulo(QStringLiteral("INFORMACIÓN LABORAL"), this));
    if (multisede_) {
        auto *sede = new AppDropdownField(QStringLiteral("SEDE ASIGNADA"), QStringLiteral("Selecciona..."), this);
        sede->setObjectName(QStringLiteral("id_sede"));
        OpcionesDropdown op{{QVariant(QStringLiteral("ninguna")), QStringLiteral("Sin asignar (sede principal)")}};
        for (const QJsonObject &s : activas)
            if (const auto id = lectura::entero(s.value(QStringLiteral("id_sede"))))
                op.append({QVariant(*id), lectura::texto(s.value(QStringLiteral("nombre")))});
        sede->setOptions(op);
        sede->setValue(idSede_.isNull() ? QVariant(QStringLiteral("ninguna")) : QVariant(qint64(idSede_.toDouble())));
        connect(sede, &AppDropdownField::changed, this, [this, sede](const QVariant &v) {
            idSede_ = v.typeId() == QMetaType::QString ? QJsonValue(QJsonValue::Null) : QJsonValue(v.toLongLong());
            sede->setValue(v);
        });
        col->addWidget(sede);
        auto *sw = new AppSwitch(QString());
        sw->setObjectName(QStringLiteral("es_supernumerario"));
        sw->setValue(supernumerario_);
        connect(sw, &AppSwitch::changed, this, [this, sw](bool v) {
            supernumerario_ = v;
            sw->setValue(v);
        });
        col->addWidget(filaControl(QStringLiteral("Supernumerario (opera en varias sedes)"), nullptr,
                                   QStringLiteral("Puede abrir caja y vender en cualquier sede, no solo la asignada"), sw, this));
    }
    col->addWidget(par(texto(QStringLiteral("cargo"), QStringLiteral("CARGO"), QStringLiteral("Cargo o puesto de trabajo")),
                       lista(QStringLiteral("tipo_contrato"), QStringLiteral("TIPO CONTRATO")), this));
    salario_ = new AppTextField(QStringLiteral("SALARIO BASE"), QStringLiteral("0"), this);
    salario_->setObjectName(QStringLiteral("salario_base"));
    salario_->setKeyboardType(Qt::ImhDigitsOnly);
    salario_->setInputFormatters({moneda::MonedaInputFormatter{}});
    salario_->setText(moneda::textoCampo(lectura::dinero(e.value(QStringLiteral("salario_base")))));
    col->addWidget(par(salario_, fecha(QStringLiteral("fecha_ingreso"), QStringLiteral("FECHA INGRESO"), &ingreso_), this));
    col->addWidget(par(lista(QStringLiteral("estado_laboral"), QStringLiteral("ESTADO LABORAL")), nullptr, this));

    col->addWidget(new Titulo(QStringLiteral("SEGURIDAD SOCIAL Y PAGO  ·  opcional (requerido para nómina)"), this));
    col->addWidget(par(texto(QStringLiteral("eps"), QStringLiteral("EPS"), QStringLiteral("Salud")),
                       texto(QStringLiteral("afp_pension"), QStringLiteral("FONDO PENSIÓN"), QStringLiteral("AFP")), this));
    col->addWidget(par(texto(QStringLiteral("arl"), QStringLiteral("ARL"), QStringLiteral("Riesgos")),
                       texto(QStringLiteral("caja_compensacion"), QStringLiteral("CAJA COMPENSACIÓN"), QStringLiteral("Caja")), this));
    col->addWidget(par(texto(QStringLiteral("banco"), QStringLiteral("BANCO"), QStringLiteral("Banco")),
                       lista(QStringLiteral("tipo_cuenta"), QStringLiteral("TIPO CUENTA")), this));
    AppTextField *cuenta = texto(QStringLiteral("numero_cuenta"), QStringLiteral("N° CUENTA"), QStringLiteral("Número de cuenta"));
    cuenta->setKeyboardType(Qt::ImhDigitsOnly);
    col->addWidget(cuenta);

    col->addWidget(new Titulo(QStringLiteral("PARAFISCALES  ·  aplican por defecto en cada liquidación de nómina"), this));
    auxilioCheck_ = new CheckTresEstados;
    auxilioCheck_->setObjectName(QStringLiteral("aplica_auxilio_transporte"));
    auxilioCheck_->setTristate(true);
    col->addWidget(filaControl(QStringLiteral("Auxilio de transporte"), &auxilioCaption_, textoCaption(auxilio_), auxilioCheck_, this));
    setAuxilio(auxilio_);
    connect(auxilioCheck_, &QCheckBox::stateChanged, this, [this](int s) {
        setAuxilio(s == Qt::PartiallyChecked ? std::nullopt : std::optional<bool>(s == Qt::Checked));
    });
    for (const auto &[clave, etiqueta] : aportes()) {
        auto *sw = new AppSwitch(QString());
        sw->setObjectName(clave);
        sw->setValue(aportes_.value(clave));
        const QString k = clave;
        connect(sw, &AppSwitch::changed, this, [this, sw, k](bool v) {
            aportes_[k] = v;
            sw->setValue(v);
        });
        col->addWidget(filaControl(etiqueta, nullptr, QString(), sw, this));
    }
}

void EmpleadoModal::setAuxilio(std::optional<bool> v)
{
    auxilio_ = v;
    const Qt::CheckState s = !v ? Qt::PartiallyChecked : *v ? Qt::Checked : Qt::Unchecked;
    if (auxilioCheck_->checkState() != s) {
        const QSignalBlocker b(auxilioCheck_);
        auxilioCheck_->setCheckState(s);
    }
    auxilioCaption_->setText(textoCaption(v));
}

// A date left as the record had it goes back as it came when it carried a zone (as that instant
// in UTC); any other date is the chosen day at local midnight.
QString EmpleadoModal::fechaEnviada(const QString &clave, const QDate &actual) const
{
    if (empleado_) {
        const QString original = lectura::texto(empleado_->value(clave));
        QDateTime dt = QDateTime::fromString(original, Qt::ISODateWithMs);
        if (!dt.isValid())
            dt = QDateTime::fromString(original, Qt::ISODate);
        if (dt.isValid() && dt.timeSpec() != Qt::LocalTime && leerFecha(QJsonValue(original)) == actual)
            return dt.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
    }
    return textoFecha(actual);
}

QJsonObject EmpleadoModal::cuerpo() const
{
    const auto t = [this](const QString &clave) { return textos_.value(clave)->text().trimmed(); };
    const auto nulo = QJsonValue(QJsonValue::Null);
    const std::optional<qint64> idNegocio = ambito_ ? ambito_->auth().idNegocio() : std::nullopt;
    QJsonObject b;
    b.insert(QStringLiteral("id_negocio"), idNegocio ? QJsonValue(*idNegocio) : nulo);
    b.insert(QStringLiteral("nombres"), t(QStringLiteral("nombres")));
    b.insert(QStringLiteral("apellidos"), t(QStringLiteral("apellidos")));
    b.insert(QStringLiteral("tipo_documento"), opciones_.value(QStringLiteral("tipo_documento")));
    b.insert(QStringLiteral("numero_documento"), t(QStringLiteral("numero_documento")));
    b.insert(QStringLiteral("genero"), opciones_.value(QStringLiteral("genero")));
    b.insert(QStringLiteral("fecha_nacimiento"), nacimiento_.isValid() ? QJsonValue(fechaEnviada(QStringLiteral("fecha_nacimiento"), nacimiento_)) : nulo);
    b.insert(QStringLiteral("email"), t(QStringLiteral("email")));
    b.insert(QStringLiteral("celular"), t(QStringLiteral("celular")));
    b.insert(QStringLiteral("departamento"), ficha_tercero::nuloSiVacio(ubicacion_.departamento));
    b.insert(QStringLiteral("ciudad"), ficha_tercero::nuloSiVacio(ubicacion_.ciudad));
    b.insert(QStringLiteral("direccion"), t(QStringLiteral("direccion")));
    b.insert(QStringLiteral("cargo"), t(QStringLiteral("cargo")));
    if (multisede_) {
        b.insert(QStringLiteral("id_sede"), idSede_);
        b.insert(QStringLiteral("es_supernumerario"), supernumerario_);
    }
    b.insert(QStringLiteral("tipo_contrato"), opciones_.value(QStringLiteral("tipo_contrato")));
    b.insert(QStringLiteral("salario_base"), moneda::parseMoneda(salario_->text()).value_or(Dinero()).aJson());
    b.insert(QStringLiteral("fecha_ingreso"), ingreso_.isValid() ? QJsonValue(fechaEnviada(QStringLiteral("fecha_ingreso"), ingreso_)) : nulo);
    b.insert(QStringLiteral("estado_laboral"), opciones_.value(QStringLiteral("estado_laboral")));
    b.insert(QStringLiteral("eps"), t(QStringLiteral("eps")));
    b.insert(QStringLiteral("afp_pension"), t(QStringLiteral("afp_pension")));
    b.insert(QStringLiteral("arl"), t(QStringLiteral("arl")));
    b.insert(QStringLiteral("caja_compensacion"), t(QStringLiteral("caja_compensacion")));
    b.insert(QStringLiteral("banco"), t(QStringLiteral("banco")));
    b.insert(QStringLiteral("tipo_cuenta"), opciones_.value(QStringLiteral("tipo_cuenta")));
    b.insert(QStringLiteral("numero_cuenta"), t(QStringLiteral("numero_cuenta")));
    b.insert(QStringLiteral("aplica_auxilio_transporte"), auxilio_ ? QJsonValue(*auxilio_) : nulo);
    for (const auto &[clave, _] : aportes())
        b.insert(clave, aportes_.value(clave));
    if (empleado_)
        if (const auto id = lectura::entero(empleado_->value(QStringLiteral("id_empleado"))))
            b.insert(QStringLiteral("id_empleado"), *id);
    return b;
}

QCoro::Task<> EmpleadoModal::guardar()
{
    const auto vacio = [this](const QString &k) { return textos_.value(k)->text().trimmed().isEmpty(); };
    if (vacio(QStringLiteral("nombres")) || vacio(QStringLiteral("apellidos")) || vacio(QStringLiteral("numero_documento"))) {
        OrvaneToast::warning(this, QStringLiteral("Nombres, apellidos y documento son obligatorios"));
        co_return;
    }
    QPointer<EmpleadoModal> yo(this);
    const QJsonObject body = cuerpo();
    const std::optional<qint64> id = lectura::entero(body.value(QStringLiteral("id_empleado")));
    const QString clave = intento_.clave(body);
    const ResultadoServicio r = id ? co_await EmpleadoService::actualizar(*id, body, clave) : co_await EmpleadoService::crear(body, clave);
    if (!yo || !yo->isVisible())
        co_return;
    if (r.exito()) {
        AppModal::cerrar(yo, QVariant(body));
        co_return;
    }
    OrvaneToast::error(yo, r.texto().isEmpty() ? QStringLiteral("Error al guardar") : r.texto());
}
