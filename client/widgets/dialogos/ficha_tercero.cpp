/*
 * Builds the parts shared by the customer and supplier dialogs. abrir() wraps a body in a modal
 * whose two buttons reach the body only through a QPointer. Identidad creates its widgets in
 * crear() and keeps the person type, labels and location in step with them, so setTipoPersona(),
 * escribir() and faltan() may only run after crear(). guardar() stops on a missing-field text,
 * awaits the request, then hands the answer to concluir(), which closes the dialog or shows a
 * toast.
 */
#include "widgets/dialogos/ficha_tercero.h"

#include "widgets/shared/app_button.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/orvane_toast.h"
#include "services/resultado_servicio.h"
#include "widgets/shared/ubicacion_fields.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QVBoxLayout>

namespace ficha_tercero {
EtiquetasIdentidad etiquetasIdentidad(const QString &tipoPersona)
{
    // tipoPersonaValido() turns anything but "natural" into "juridica", so an empty or unknown
    // type gets the NIT and business-name labels.
    if (tipoPersonaValido(tipoPersona) == QStringLiteral("natural"))
        return {QString::fromUtf8("NÚMERO DE DOCUMENTO (CC / CE / NIT)"), QStringLiteral("NOMBRE COMPLETO"),
                QString::fromUtf8("El número de documento y el nombre son obligatorios")};
    return {QStringLiteral("NIT"), QString::fromUtf8("RAZÓN SOCIAL / NOMBRE COMERCIAL"), QString::fromUtf8("NIT y razón social son obligatorios")};
}

namespace {
// An already finished task, so the save button's async handler still has a task to return once the
// body is gone.
QCoro::Task<> nada()
{
    co_return;
}
}

QCoro::Task<> abrir(QPointer<QWidget> contexto, QWidget *cuerpo, Marco marco)
{
    // The QPointer becomes null when the modal destroys the body, so both button handlers check it
    // instead of touching a deleted widget.
    QPointer<QWidget> pm(cuerpo);
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [pm] {
                                          if (pm)
                                              AppModal::cerrar(pm, false);
                                      }});
    cancelar->setObjectName(marco.nombreCancelar);
    // The save function is copied into the handler, so it does not depend on `marco` after abrir()
    // returns.
    auto *guardarBoton = AppButton::primary(marco.textoGuardar, {.icono = QStringLiteral("check"), .onPressedAsync = [pm, guardar = marco.guardar] {
                                                                     return pm ? guardar() : nada();
                                                                 }});
    guardarBoton->setObjectName(marco.nombreGuardar);
    co_await AppModal::show(contexto, marco.titulo, cuerpo,
                            {.actions = {cancelar, guardarBoton}, .barrierDismissible = false, .subtitle = marco.subtitulo, .width = marco.ancho});
}

AppSegmented *tipoPersona(QWidget *padre, std::function<void(const QString &)> alCambiar)
{
    auto *tipo = new AppSegmented({{QStringLiteral("juridica"), QStringLiteral("Jurídica"), {}},
                                   {QStringLiteral("natural"), QStringLiteral("Natural"), {}}},
                                  padre);
    tipo->setObjectName(QStringLiteral("tipoPersona"));
    // Using `padre` as the connection context ends the connection when `padre` is destroyed.
    QObject::connect(tipo, &AppSegmented::changed, padre, [alCambiar](const QVariant &v) { alCambiar(v.toString()); });
    return tipo;
}

QString tipoPersonaValido(const QString &tipo)
{
    return tipo == QStringLiteral("natural") ? tipo : QStringLiteral("juridica");
}

AppTextField *campo(QWidget *padre, const QString &nombre, const QString &label, const QString &hint, const QString &valor)
{
    auto *f = new AppTextField(label, hint, padre);
    f->setObjectName(nombre);
    f->setText(valor);
    return f;
}

void concluir(QWidget *modal, QWidget *contexto, const ResultadoServicio &r, const std::function<void()> &alGuardar, const QString &fallo)
{
    if (r.exito()) {
        if (modal)
            AppModal::cerrar(modal, true);
        if (alGuardar)
            alGuardar();
        return;
    }
    // An empty server text falls back to `fallo`; the toast goes over the dialog while it exists,
    // otherwise over `contexto`.
    OrvaneToast::error(modal ? modal : contexto, r.texto().isEmpty() ? fallo : r.texto());
}

QJsonValue nuloSiVacio(const QString &texto)
{
    return texto.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(texto);
}

QHBoxLayout *Ubicacion::crear(QWidget *padre, const QString &departamentoInicial, const QString &ciudadInicial)
{
    // The initial values are stored first, so escribir() sends them even if the user never touches
    // either drop-down.
    departamento = departamentoInicial;
    ciudad = ciudadInicial;
    campoDepartamento = new DepartamentoDropdown(QStringLiteral("DEPARTAMENTO"), padre);
    campoMunicipio = new MunicipioDropdown(QStringLiteral("MUNICIPIO"), padre);
    // Both handlers capture `this`, so this Ubicacion must stay at the same address for as long as
    // `padre` lives.
    QObject::connect(campoDepartamento, &AppDropdownField::changed, padre, [this](const QVariant &v) { setDepartamento(v.toString()); });
    QObject::connect(campoMunicipio, &AppDropdownField::changed, padre, [this](const QVariant &v) { setCiudad(v.toString()); });
    auto *fila = new QHBoxLayout;
    fila->setSpacing(12);
    fila->addWidget(campoDepartamento, 1, Qt::AlignTop);
    fila->addWidget(campoMunicipio, 1, Qt::AlignTop);
    campoDepartamento->setValue(departamento.isEmpty() ? QVariant() : QVariant(departamento));
    // The municipality drop-down is given the department before it receives the initial city.
    campoMunicipio->setDepartamento(departamento);
    campoMunicipio->setValue(ciudad.isEmpty() ? QVariant() : QVariant(ciudad));
    return fila;
}

void Ubicacion::setDepartamento(const QString &valor)
{
    departamento = valor;
    // Changing the department clears the city in both the stored state and the drop-down, so a
    // city from the previous department is not sent.
    ciudad.clear();
    campoDepartamento->setValue(valor);
    campoMunicipio->setDepartamento(valor);
    campoMunicipio->setValue({});
}

void Ubicacion::setCiudad(const QString &valor)
{
    ciudad = valor;
    campoMunicipio->setValue(valor);
}

QCoro::Task<> guardar(QPointer<QWidget> modal, QPointer<QWidget> contexto, QString faltan, QJsonObject cuerpo,
                      std::function<QCoro::Task<ResultadoServicio>()> enviar, std::function<void(const QJsonObject &)> alGuardar,
                      QString fallo)
{
    // If the dialog has already closed, nothing is validated or sent.
    if (!modal)
        co_return;
    if (!faltan.isEmpty()) {
        OrvaneToast::warning(modal, faltan);
        co_return;
    }
    const ResultadoServicio r = co_await enviar();
    // If the view that opened the dialog went away during the request, there is no close, toast or
    // callback.
    if (!contexto)
        co_return;
    // On success the dialog closes with true and `alGuardar` receives the same body that was sent.
    concluir(
        modal, contexto, r,
        [alGuardar, cuerpo] {
            if (alGuardar)
                alGuardar(cuerpo);
        },
        fallo);
}

QHBoxLayout *filaContacto(AppTextField *telefono, AppTextField *email)
{
    telefono->setKeyboardType(Qt::ImhDialableCharactersOnly);
    email->setKeyboardType(Qt::ImhEmailCharactersOnly);
    auto *fila = new QHBoxLayout;
    fila->setSpacing(12);
    fila->addWidget(telefono, 1, Qt::AlignTop);
    fila->addWidget(email, 1, Qt::AlignTop);
    return fila;
}

void Identidad::crear(QWidget *padre, QVBoxLayout *col, const Inicial &inicial)
{
    marca = inicial.marca;
    // Switching the segment relabels the fields through setTipoPersona(), which again captures
    // `this`.
    tipo = ficha_tercero::tipoPersona(padre, [this](const QString &t) { setTipoPersona(t); });
    col->addWidget(tipo);
    identificacion = campo(padre, inicial.identificacion.nombre, QString(), inicial.identificacion.hint, inicial.identificacion.valor);
    // A locked identification is still written by escribir(), so its value keeps going out with
    // every save.
    identificacion->setEnabled(!inicial.bloquearIdentificacion);
    col->addWidget(identificacion);
    nombre = campo(padre, inicial.nombre.nombre, QString(), inicial.nombre.hint, inicial.nombre.valor);
    col->addWidget(nombre);
    col->addLayout(ubicacion.crear(padre, inicial.departamento, inicial.ciudad));
    direccion = campo(padre, inicial.direccion.nombre, inicial.direccion.label, inicial.direccion.hint, inicial.direccion.valor);
    col->addWidget(direccion);
    // This has to run last, because it writes the labels of `identificacion` and `nombre`, which
    // were created without one. For "natural" with marca " *", the name label becomes "NOMBRE
    // COMPLETO *".
    setTipoPersona(inicial.tipoPersona);
}

void Identidad::setTipoPersona(const QString &t)
{
    tipoPersona = tipoPersonaValido(t);
    tipo->setSelected(tipoPersona);
    const EtiquetasIdentidad e = etiquetasIdentidad(tipoPersona);
    identificacion->setLabel(e.identificacion + marca);
    nombre->setLabel(e.nombre + marca);
}

void Identidad::escribir(QJsonObject &cuerpo, const Claves &claves) const
{
    cuerpo.insert(claves.identificacion, identificacion->text().trimmed());
    // The name is trimmed and then put in capitals, so "  acme sas " is sent as "ACME SAS".
    cuerpo.insert(claves.nombre, nombre->text().trimmed().toUpper());
    cuerpo.insert(QStringLiteral("tipo_persona"), tipoPersona);
    cuerpo.insert(claves.departamento, nuloSiVacio(ubicacion.departamento));
    cuerpo.insert(claves.ciudad, nuloSiVacio(ubicacion.ciudad));
    cuerpo.insert(claves.direccion, direccion->text().trimmed());
}

QString Identidad::faltan() const
{
    // The message follows the person type: for "juridica" with a blank NIT, this returns "NIT y
    // razón social son obligatorios". A field holding only spaces counts as blank.
    return identificacion->text().trimmed().isEmpty() || nombre->text().trimmed().isEmpty() ? etiquetasIdentidad(tipoPersona).faltan : QString();
}
}
