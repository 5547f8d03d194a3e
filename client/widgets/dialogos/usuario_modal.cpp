/*
 * Runs the dialog that creates or edits an access account. `show` starts `abrirYAvisar`, which
 * awaits `abrir`: it builds the body, adds Cancel and Save buttons and shows it in an `AppModal`
 * that outside clicks cannot close. The constructor derives the starting role, active flag and
 * employee link from the account being edited, or from a preset employee for a new one. A new
 * account with no preset employee gets a dropdown, filled by `cargarEmpleados` with active
 * employees who have no access. `guardar` validates, sends `cuerpo()` to `UsuarioService` and
 * closes the modal with `true` only on success, which is the only path to `onSaved`.
 */
#include "widgets/dialogos/usuario_modal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "providers/ambito_raiz.h"
#include "services/resultado_servicio.h"
#include "providers/auth_provider.h"
#include "services/empleado_service.h"
#include "services/usuario_service.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_switch.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/orvane_toast.h"

namespace {

// Reads an integer key from an object that may be absent; absent objects give nothing rather than
// failing.
std::optional<qint64> entero(const std::optional<QJsonObject> &o, const QString &clave)
{
    return o ? lectura::entero(o->value(clave)) : std::nullopt;
}

// Text counterpart of `entero`: an absent object gives an empty string.
QString texto(const std::optional<QJsonObject> &o, const QString &clave)
{
    return o ? lectura::texto(o->value(clave)) : QString();
}

// The notice of the employee a new account is linked to.
class InfoVinculo : public QWidget {
public:
    // Shows the employee's name, or "—" when it is empty, and adds the position caption only when
    // one exists.
    InfoVinculo(const QJsonObject &empleado, QWidget *p) : QWidget(p)
    {
        setObjectName(QStringLiteral("infoVinculo"));
        auto *fila = new QHBoxLayout(this);
        fila->setContentsMargins(14, 12, 14, 12);
        fila->setSpacing(12);
        fila->addWidget(new AppIconView(QStringLiteral("identification-badge"), 22, &OrvaneColors::accent, this), 0, Qt::AlignTop);
        auto *col = new QVBoxLayout;
        col->setSpacing(2);
        const QString nombre = lectura::texto(empleado.value(QStringLiteral("nombre_completo")));
        auto *n = AppType::etiqueta(nombre.isEmpty() ? QStringLiteral("—") : nombre, AppTextStyle::title, nullptr, this);
        col->addWidget(n);
        const QString cargo = lectura::texto(empleado.value(QStringLiteral("cargo")));
        if (!cargo.isEmpty())
            col->addWidget(AppType::etiqueta(cargo, AppTextStyle::caption, &OrvaneColors::text2, this));
        fila->addLayout(col, 1);
        // Repaints on theme change because `paintEvent` reads the accent colour at paint time.
        alCambiarTema(this, [this] { update(); });
    }

protected:
    // Draws the box as a rounded rectangle with a 24% accent border and an 8% fill; the half-pixel
    // inset keeps the 1-pixel pen inside the widget.
    void paintEvent(QPaintEvent *) override
    {
        const QColor a = OrvaneColors::c().accent;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(conOpacidad(a, 0.24), 1));
        p.setBrush(conOpacidad(a, 0.08));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
};

// Already-finished task, so the Save button's async handler still returns a task once the dialog
// is gone.
QCoro::Task<> nada()
{
    co_return;
}

// The pointers are guarded because the context widget or scope may have been destroyed before this
// coroutine runs; `onSaved` fires only when the dialog reports a save.
QCoro::Task<> abrirYAvisar(QPointer<QWidget> contexto, std::function<void()> onSaved, QPointer<AmbitoRaiz> ambito,
                           QList<QJsonObject> roles, std::optional<QJsonObject> usuario, std::optional<QJsonObject> empleado)
{
    if (!contexto || !ambito)
        co_return;
    const bool guardado = co_await UsuarioModal::abrir(contexto, *ambito, std::move(roles), std::move(usuario), std::move(empleado));
    if (guardado && onSaved)
        onSaved();
}
}

void UsuarioModal::show(QWidget *contexto, std::function<void()> onSaved, AmbitoRaiz &ambito, QList<QJsonObject> rolesAsignables,
                        std::optional<QJsonObject> usuario, std::optional<QJsonObject> empleado)
{
    // The returned task is not kept, so the caller never waits on the dialog.
    abrirYAvisar(contexto, std::move(onSaved), &ambito, std::move(rolesAsignables), std::move(usuario), std::move(empleado));
}

QCoro::Task<bool> UsuarioModal::abrir(QWidget *contexto, AmbitoRaiz &ambito, QList<QJsonObject> rolesAsignables,
                                      std::optional<QJsonObject> usuario, std::optional<QJsonObject> empleado)
{
    // `pm` is captured by the buttons instead of `m` so a press after the dialog is destroyed does
    // nothing.
    auto *m = new UsuarioModal(ambito, std::move(rolesAsignables), std::move(usuario), std::move(empleado));
    QPointer<UsuarioModal> pm(m);
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [pm] {
                                          if (pm)
                                              AppModal::cerrar(pm, false);
                                      }});
    auto *guardar = AppButton::primary(m->esEdicion() ? QStringLiteral("Guardar") : QStringLiteral("Crear cuenta"),
                                       {.onPressedAsync = [pm] { return pm ? pm->guardar() : nada(); }});
    guardar->setObjectName(QStringLiteral("guardarCuenta"));
    const QVariant r = co_await AppModal::show(contexto, m->titulo(), m,
                                               {.actions = {cancelar, guardar},
                                                .barrierDismissible = false,
                                                .subtitle = m->subtitulo(),
                                                .width = 480});
    // Only a boolean `true`, set by a successful `guardar`, counts as saved; Cancel's `false` or
    // any other value gives false.
    co_return r.typeId() == QMetaType::Bool && r.toBool();
}

UsuarioModal::UsuarioModal(AmbitoRaiz &ambito, QList<QJsonObject> roles, std::optional<QJsonObject> usuario,
                           std::optional<QJsonObject> empleado, QWidget *parent)
    : QWidget(parent), ambito_(&ambito), roles_(std::move(roles)), usuario_(std::move(usuario)), empleado_(std::move(empleado))
{
    setObjectName(QStringLiteral("usuarioModal"));
    if (usuario_)
        empleado_.reset();   // an edit never links
    // The role starts as the edited account's role. When that is missing, it falls back to the
    // first assignable role's `id_rol`.
    idRol_ = entero(usuario_, QStringLiteral("id_rol"));
    if (!idRol_ && !roles_.isEmpty())
        idRol_ = lectura::entero(roles_.first().value(QStringLiteral("id_rol")));
    const QJsonValue act = usuario_ ? usuario_->value(QStringLiteral("activo")) : QJsonValue();
    // An account counts as active unless `activo` is a boolean `false`, so a new account or one
    // without the field starts active.
    activo_ = !act.isBool() || act.toBool();
    // A preset employee's id wins; otherwise an edit keeps the account's current `id_empleado`.
    idEmpleado_ = empleado_ ? entero(empleado_, QStringLiteral("id_empleado")) : entero(usuario_, QStringLiteral("id_empleado"));

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);

    // Three cases: a preset employee shows a fixed notice, a new account without one gets the link
    // dropdown, and an edit gets neither.
    if (empleado_) {
        col->addWidget(new InfoVinculo(*empleado_, this));
    } else if (!esEdicion()) {
        empleadoCampo_ = new AppDropdownField(QStringLiteral("VINCULAR EMPLEADO (opcional)"), QStringLiteral("Sin vincular"), this);
        empleadoCampo_->setObjectName(QStringLiteral("vincularEmpleado"));
        connect(empleadoCampo_, &AppDropdownField::changed, this, &UsuarioModal::elegirEmpleado);
        col->addWidget(empleadoCampo_);
        cargarEmpleados();
    }

    const auto campo = [this](const QString &nombre, const QString &label, const QString &hint) {
        auto *f = new AppTextField(label, hint, this);
        f->setObjectName(nombre);
        return f;
    };
    nombre_ = campo(QStringLiteral("nombreCompleto"), QStringLiteral("NOMBRE COMPLETO"), QStringLiteral("Nombre del titular"));
    // The name comes from the account first, then from the preset employee.
    QString nombreInicial = texto(usuario_, QStringLiteral("nombre_completo"));
    if (nombreInicial.isEmpty())
        nombreInicial = texto(empleado_, QStringLiteral("nombre_completo"));
    nombre_->setText(nombreInicial);
    col->addWidget(nombre_);

    username_ = campo(QStringLiteral("username"), QStringLiteral("NOMBRE DE USUARIO"), QStringLiteral("Usuario para iniciar sesión"));
    if (esEdicion()) {
        username_->setText(texto(usuario_, QStringLiteral("username")));
        // The username is shown but locked when editing, and `cuerpo()` does not send it on edits.
        username_->setEnabled(false);
    }
    col->addWidget(username_);

    password_ = esEdicion() ? campo(QStringLiteral("password"), QStringLiteral("NUEVA CONTRASEÑA (opcional)"),
                                    QStringLiteral("Dejar vacío para no cambiar"))
                            : campo(QStringLiteral("password"), QStringLiteral("CONTRASEÑA"), QStringLiteral("La que prefieras"));
    password_->setObscureText(true);
    QPointer<UsuarioModal> yo(this);
    ojo_ = OrvanePressable::botonIcono({.icono = QStringLiteral("eye"),
                                        .tam = 18,
                                        .tooltip = QStringLiteral("Mostrar contraseña"),
                                        .onTap = [yo] {
                                            if (yo)
                                                yo->alternarVisibilidad();
                                        }});
    ojo_->setObjectName(QStringLiteral("verPassword"));
    password_->setSuffix(ojo_);
    col->addWidget(password_);

    rol_ = new AppDropdownField(QStringLiteral("ROL"), QStringLiteral("Selecciona un rol"), this);
    rol_->setObjectName(QStringLiteral("rol"));
    OpcionesDropdown op;
    // Roles without a readable `id_rol` are left out; an empty list disables the dropdown and
    // shows "No hay roles definidos".
    for (const QJsonObject &r : std::as_const(roles_)) {
        const auto id = lectura::entero(r.value(QStringLiteral("id_rol")));
        if (!id)
            continue;
        const QString n = lectura::texto(r.value(QStringLiteral("nombre")));
        op.append({QVariant(*id), n.isEmpty() ? QStringLiteral("—") : n});
    }
    rol_->setOptions(op);
    rol_->setDisabledHint(QStringLiteral("No hay roles definidos"));
    rol_->setEnabled(!op.isEmpty());
    if (idRol_)
        rol_->setValue(QVariant(*idRol_));
    // Stores the chosen id and sets the dropdown's value back to the same selection.
    connect(rol_, &AppDropdownField::changed, this, [this](const QVariant &v) {
        idRol_ = v.toLongLong();
        rol_->setValue(v);
    });
    col->addWidget(rol_);

    if (esEdicion()) {
        auto *bloque = new QWidget(this);
        auto *fila = new QHBoxLayout(bloque);
        fila->setContentsMargins(0, 4, 0, 0);
        fila->setSpacing(12);
        auto *colA = new QVBoxLayout;
        colA->setSpacing(2);
        tituloActivo_ = AppType::etiqueta(QString(), AppTextStyle::body, nullptr, bloque);
        tituloActivo_->setObjectName(QStringLiteral("tituloActiva"));
        QFont f = tituloActivo_->font();
        f.setWeight(QFont::DemiBold);
        tituloActivo_->setFont(f);
        colA->addWidget(tituloActivo_);
        subtituloActivo_ = AppType::etiqueta(QString(), AppTextStyle::caption, &OrvaneColors::text2, bloque);
        subtituloActivo_->setObjectName(QStringLiteral("subtituloActiva"));
        colA->addWidget(subtituloActivo_);
        fila->addLayout(colA, 1);
        activoSwitch_ = new AppSwitch(QString(), bloque);
        activoSwitch_->setObjectName(QStringLiteral("cuentaActiva"));
        fila->addWidget(activoSwitch_, 0, Qt::AlignVCenter);
        connect(activoSwitch_, &AppSwitch::changed, this, &UsuarioModal::setActivo);
        col->addWidget(bloque);
        // Called after the switch and labels exist, so they show the starting state; for a new
        // account `activoSwitch_` is null and only `activo_` is set.
        setActivo(activo_);
    }
}

namespace {
// Option value of the "Sin vincular" entry; `elegirEmpleado` turns it into "no link".
constexpr qint64 kSinVincular = -1;
}

// Does nothing without a business id or while a load is running. The loading state is painted
// first so the hint reads "Cargando empleados...". Only active employees are requested, and those
// with access are filtered out.
QCoro::Task<> UsuarioModal::cargarEmpleados()
{
    const std::optional<qint64> idNegocio = ambito_ ? ambito_->auth().idNegocio() : std::nullopt;
    if (!idNegocio || empleados_carga_.cargandose())
        co_return;
    QPointer<UsuarioModal> yo(this);
    empleados_carga_ = EstadoCarga::cargando();
    pintarEmpleados();
    ConsultaLista consulta = EmpleadoService::consulta(200);
    consulta.setFiltro(QStringLiteral("estado"), QStringLiteral("ACTIVOS"));
    const PaginaLista r = co_await EmpleadoService::listar(*idNegocio, consulta);
    // The dialog may have closed during the request, so nothing is touched after that.
    if (!yo)
        co_return;
    QList<QJsonObject> sinCuenta;
    for (const QJsonValue &v : r.items)
        if (v.isObject() && !ficha_empleado::tieneAcceso(v.toObject()))
            sinCuenta.append(v.toObject());
    empleados_ = sinCuenta;
    // On error the list still takes whatever items came back, and the state turns failed so the
    // hint says so.
    empleados_carga_ = r.error ? EstadoCarga::fallida() : EstadoCarga::cargada();
    pintarEmpleados();
}

// Does nothing when there is no link dropdown, as in edits or with a preset employee.
void UsuarioModal::pintarEmpleados()
{
    if (!empleadoCampo_)
        return;
    // "Sin vincular" is always the first option. Employees without an id are skipped, and the
    // others read as "name · position" or "name · Sin cargo".
    OpcionesDropdown op{{QVariant(kSinVincular), QStringLiteral("Sin vincular")}};
    for (const QJsonObject &e : std::as_const(empleados_)) {
        const auto id = lectura::entero(e.value(QStringLiteral("id_empleado")));
        if (!id)
            continue;
        const QString cargo = lectura::texto(e.value(QStringLiteral("cargo")));
        op.append({QVariant(*id), ficha_empleado::nombre(e) + QStringLiteral(" · ")
                                      + (cargo.isEmpty() ? QStringLiteral("Sin cargo") : cargo)});
    }
    empleadoCampo_->setOptions(op);
    empleadoCampo_->setHint(empleados_carga_.cargandose() ? QStringLiteral("Cargando empleados...")
                            : empleados_carga_.fallo()    ? QStringLiteral("No se pudieron cargar los empleados")
                                                          : QStringLiteral("Sin vincular"));
    // Repainting rebuilds the options, so the current link is selected again, or cleared when
    // there is none.
    empleadoCampo_->setValue(idEmpleado_ ? QVariant(*idEmpleado_) : QVariant());
}

// Picking an employee fills the name only when the field is blank. If "Ana" was typed, it stays
// even when the employee's name differs.
void UsuarioModal::elegirEmpleado(const QVariant &valor)
{
    const qint64 id = valor.toLongLong();
    if (id == kSinVincular) {
        idEmpleado_.reset();   // the name typed stays
    } else {
        idEmpleado_ = id;
        for (const QJsonObject &e : std::as_const(empleados_))
            if (lectura::entero(e.value(QStringLiteral("id_empleado"))) == id && nombre_->text().trimmed().isEmpty())
                nombre_->setText(ficha_empleado::nombre(e));
    }
    empleadoCampo_->setValue(idEmpleado_ ? QVariant(*idEmpleado_) : QVariant());
}

QString UsuarioModal::titulo() const
{
    return esEdicion() ? QStringLiteral("Editar cuenta") : QStringLiteral("Nueva cuenta de acceso");
}

QString UsuarioModal::subtitulo() const
{
    if (esEdicion())
        return texto(usuario_, QStringLiteral("nombre_completo"));
    if (empleado_)
        return QStringLiteral("Vinculada a ") + texto(empleado_, QStringLiteral("nombre_completo"));
    return QStringLiteral("Crear credenciales de ingreso");
}

void UsuarioModal::setActivo(bool activo)
{
    activo_ = activo;
    if (!activoSwitch_)
        return;
    activoSwitch_->setValue(activo);
    tituloActivo_->setText(activo ? QStringLiteral("Cuenta activa") : QStringLiteral("Cuenta desactivada"));
    activoSwitch_->setAccessibleName(tituloActivo_->text());
    subtituloActivo_->setText(activo ? QStringLiteral("Puede iniciar sesión") : QStringLiteral("Acceso bloqueado"));
}

void UsuarioModal::alternarVisibilidad()
{
    visible_ = !visible_;
    password_->setObscureText(!visible_);
    ojo_->setToolTip(visible_ ? QStringLiteral("Ocultar contraseña") : QStringLiteral("Mostrar contraseña"));
    ojo_->setEtiquetaAccesible(ojo_->toolTip());
}

// Builds the request body. An edit sends only name, role, active flag and, when typed, a new
// password, so a blank password leaves it unchanged. A create sends the business id, or null when
// there is none, plus credentials, name, optional role and optional employee link.
QJsonObject UsuarioModal::cuerpo() const
{
    QJsonObject b;
    if (esEdicion()) {
        b.insert(QStringLiteral("nombre_completo"), nombre_->text().trimmed());
        if (idRol_)
            b.insert(QStringLiteral("id_rol"), *idRol_);
        b.insert(QStringLiteral("activo"), activo_);
        if (!password_->text().isEmpty())
            b.insert(QStringLiteral("password"), password_->text());
        return b;
    }
    const std::optional<qint64> idNegocio = ambito_ ? ambito_->auth().idNegocio() : std::nullopt;
    b.insert(QStringLiteral("id_negocio"), idNegocio ? QJsonValue(*idNegocio) : QJsonValue(QJsonValue::Null));
    b.insert(QStringLiteral("username"), username_->text().trimmed());
    b.insert(QStringLiteral("password"), password_->text());
    b.insert(QStringLiteral("nombre_completo"), nombre_->text().trimmed());
    if (idRol_)
        b.insert(QStringLiteral("id_rol"), *idRol_);
    if (idEmpleado_)
        b.insert(QStringLiteral("id_empleado"), *idEmpleado_);
    return b;
}

// Checks run in order, name then role, each stopping with a warning toast before any request.
QCoro::Task<> UsuarioModal::guardar()
{
    if (nombre_->text().trimmed().isEmpty()) {
        OrvaneToast::warning(this, QStringLiteral("El nombre completo es obligatorio"));
        co_return;
    }
    if (!idRol_) {
        OrvaneToast::warning(this, QStringLiteral("Selecciona un rol para la cuenta"));
        co_return;
    }
    QPointer<UsuarioModal> yo(this);
    ResultadoServicio r;
    if (esEdicion()) {
        const std::optional<qint64> id = entero(usuario_, QStringLiteral("id_usuario"));
        // An edit needs the account's `id_usuario`; without it the save stops with the generic
        // error.
        if (!id) {
            OrvaneToast::error(this, QStringLiteral("Error al guardar"));
            co_return;
        }
        r = co_await UsuarioService::actualizar(*id, cuerpo());
    } else {
        // Username and password are checked only when creating, since edits lock one and make the
        // other optional.
        if (username_->text().trimmed().isEmpty() || password_->text().isEmpty()) {
            OrvaneToast::warning(this, QStringLiteral("Usuario y contraseña son obligatorios"));
            co_return;
        }
        const QJsonObject body = cuerpo();
        // The same body is passed to `intento_.clave`, and the key it returns goes with the create
        // request.
        r = co_await UsuarioService::crear(body, intento_.clave(body));
    }
    // If the dialog was destroyed or hidden during the request, the result is dropped without a
    // toast.
    if (!yo || !yo->isVisible())
        co_return;
    if (r.exito()) {
        // Closing with `true` is what makes `abrir` return true.
        AppModal::cerrar(yo, true);
        co_return;
    }
    // Uses the service's message when it has one, otherwise a generic error.
    OrvaneToast::error(yo, r.texto().isEmpty() ? QStringLiteral("Error al guardar") : r.texto());
}
