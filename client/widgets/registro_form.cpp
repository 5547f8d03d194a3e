/*
 * A three-step sign-up form for a business, plus the branding panel shown beside it. The steps
 * cover the business data, the owner's data, and the access credentials with legal acceptance.
 * RegistroForm builds all three steps at once and keeps them in an animated switcher inside a
 * card. irAPaso swaps the visible step and the bottom buttons, scrolls back to the top, reports
 * the new step through the alCambiarPaso callback and moves focus to the first field. siguiente
 * only advances after the current step's required fields are filled. registrar collects every
 * field into a SolicitudRegistro and awaits AuthService. RegistroBrandingContent shows a back
 * link, a title scaled to fit and an IndicadorPasos whose circle colours animate when setPaso is
 * called.
 */
#include "widgets/registro_form.h"
#include "widgets/shared/orden_foco.h"

#include "theme/app_fonts.h"
#include "theme/app_motion.h"
#include "theme/app_theme.h"
#include "utils/modo_negocio.h"
#include "utils/moneda.h"
#include "utils/reloj.h"
#include "widgets/conmutador_animado.h"
#include "widgets/marca_orvane.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/dialogos/documento_legal_modal.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/orvane_toast.h"
#include "widgets/shared/ubicacion_fields.h"
#include "widgets/texto_enlaces.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

// ---------------------------------------------------------------- formatters

EdicionTexto NitFormatter::formatEditUpdate(const EdicionTexto &, const EdicionTexto &nuevo)
{
    // Builds the result from the new text alone, keeping only ASCII digits. The old text and any
    // separators the user typed are dropped, for example "900.123.456-7" becomes the digits
    // "9001234567".
    QString digitos;
    for (const QChar ch : nuevo.texto)
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
            digitos += ch;
    // Anything past the tenth digit is discarded, so typing or pasting more digits leaves the text
    // unchanged beyond ten.
    digitos.truncate(10);
    // Only a full ten digits get the dash before the last one: "9001234567" becomes "900123456-7".
    // With nine or fewer digits the text stays plain, such as "900123".
    if (digitos.size() == 10)
        digitos = digitos.left(9) + QLatin1Char('-') + digitos.right(1);
    // The cursor is always placed at the end of the rebuilt text, even when the edit happened in
    // the middle.
    return {digitos, int(digitos.size())};
}

// ---------------------------------------------------------------- CasillaLegal

CasillaLegal::CasillaLegal(QWidget *parent) : QAbstractButton(parent)
{
    // Being checkable makes clicks flip isChecked() and emit toggled, which the form uses to
    // enable the submit button.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(20, 20);
    setAccessibleName(QStringLiteral("Acepto los documentos legales"));
}

void CasillaLegal::paintEvent(QPaintEvent *)
{
    const OrvaneColors &c = OrvaneColors::c();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by one pixel on each side so the 1.5-wide pen is not clipped at the widget's 20×20
    // edge.
    const QRectF caja = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(isChecked() ? c.accent : c.border, 1.5));
    p.setBrush(isChecked() ? c.accentStrong : c.surface);
    p.drawRoundedRect(caja, 5, 5);
    // The white check mark is drawn only in the checked state; unchecked shows just the
    // surface-filled box.
    if (isChecked())
        pintarIcono(p, caja, QStringLiteral("check"), EstiloIcono::bold, 13, Qt::white);
}

// ---------------------------------------------------------------- helpers

namespace {
// Default hint for dropdowns. While this placeholder is showing, opcionTexto treats the field as
// unanswered.
const QString kSelecciona = QStringLiteral("Selecciona...");

// The object name given here also becomes the prefix of the eye button's name in botonOjo.
AppTextField *campo(const QString &label, const QString &nombre, QWidget *padre, const QString &hint = {})
{
    auto *f = new AppTextField(label, hint, padre);
    f->setObjectName(nombre);
    return f;
}

AppDropdownField *desplegable(const QString &label, const QString &nombre, const OpcionesDropdown &opciones,
                              const QVariant &inicial, QWidget *padre, const QString &hint = kSelecciona)
{
    auto *d = new AppDropdownField(label, hint, padre);
    d->setObjectName(nombre);
    d->setOptions(opciones);
    d->setValue(inicial);
    // Writes each choice back into the field, so value() and muestraPlaceholder() reflect the
    // latest pick that solicitud and the completeness checks read.
    QObject::connect(d, &AppDropdownField::changed, d, [d](const QVariant &v) { d->setValue(v); });
    return d;
}

// Two fields side by side, aligned at their tops.
QWidget *par(QWidget *a, QWidget *b, QWidget *padre, int estirarA = 1, int estirarB = 1)
{
    // The stretch factors split the free width between the two fields. The (2, 3) used for the
    // document row gives roughly 40% and 60%.
    auto *w = new QWidget(padre);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    h->addWidget(a, estirarA, Qt::AlignTop);
    h->addWidget(b, estirarB, Qt::AlignTop);
    return w;
}

QLabel *tituloSeccion(const QString &t, QWidget *padre)
{
    auto *l = AppType::etiqueta(t, AppTextStyle::labelMuted, &OrvaneColors::accent, padre);
    l->setContentsMargins(0, 8, 0, 0);
    return l;
}

QString texto(const AppTextField *f)
{
    // Trimming makes input that is only whitespace count as empty in paso0Completo, paso1Completo
    // and registrar.
    return f->text().trimmed();
}

std::optional<QString> opcionTexto(const AppDropdownField *d)
{
    // An untouched dropdown yields nullopt, so required dropdowns fail the checks and optional
    // ones go into the request as absent.
    if (d->muestraPlaceholder())
        return std::nullopt;
    return d->value().toString();
}

std::optional<QDateTime> fecha(const form_fields::AppDateField *f)
{
    // An invalid or empty date maps to nullopt. A valid date becomes that day at 00:00 local time.
    if (!f->value().isValid())
        return std::nullopt;
    return QDateTime(f->value(), QTime(0, 0));
}

// The eye button of a hidden field.
OrvanePressable *botonOjo(AppTextField *campo, std::function<void(bool)> alCambiar)
{
    // The flag lives on the heap so every call of the tap lambda shares one state. It starts true
    // to match a field that begins with its text hidden.
    auto oculto = std::make_shared<bool>(true);
    OrvanePressable *b = nullptr;
    b = OrvanePressable::botonIcono({.icono = QStringLiteral("eye-slash"), .tam = 17, .color = &OrvaneColors::text3,
                                     .tinte = &OrvaneColors::text2, .radio = 6, .padding = 2,
                                     .tooltip = QStringLiteral("Mostrar u ocultar")});
    b->setObjectName(campo->objectName() + QStringLiteral("Ojo"));
    // Each tap flips the flag, swaps the icon between eye-slash (hidden) and eye (shown), then
    // hands the new hidden state to alCambiar.
    b->setOnTap([b, oculto, alCambiar] {
        *oculto = !*oculto;
        if (auto *i = b->findChild<AppIconView *>())
            i->setIcono(*oculto ? QStringLiteral("eye-slash") : QStringLiteral("eye"));
        alCambiar(*oculto);
    });
    // Installing the button as the field's suffix places it inside the field; the returned pointer
    // is optional for callers.
    campo->setSuffix(b);
    return b;
}

// Hides or shows a field's text, keeping its focus.
void ocultar(AppTextField *f, bool oculto)
{
    // Records whether the editor had focus before switching, and gives focus back afterwards.
    // Clicking the eye therefore leaves the user typing in the same field.
    const bool foco = f->editor() && f->editor()->hasFocus();
    f->setObscureText(oculto);
    if (foco && f->editor())
        f->editor()->setFocus();
}
}

// ---------------------------------------------------------------- RegistroForm

QString RegistroForm::titulo(int paso)
{
    // Any step other than 0 or 1 falls through to the credentials title; subtitulo uses the same
    // mapping.
    switch (paso) {
    case 0: return QStringLiteral("Datos del negocio");
    case 1: return QStringLiteral("Datos del propietario");
    default: return QStringLiteral("Acceso al sistema");
    }
}

QString RegistroForm::subtitulo(int paso)
{
    switch (paso) {
    case 0: return QStringLiteral("Información legal y comercial de la empresa");
    case 1: return QStringLiteral("El administrador también queda registrado como empleado");
    default: return QStringLiteral("Credenciales para iniciar sesión");
    }
}

RegistroForm::RegistroForm(Callbacks cb, QWidget *parent) : QWidget(parent), cb_(std::move(cb))
{
    setObjectName(QStringLiteral("registroForm"));
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    // The scroll area does not take focus itself, so Tab goes straight to the fields. Its
    // horizontal bar is off, so the card only ever scrolls vertically.
    auto *scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll_ = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    raiz->addWidget(scroll);

    auto *lienzo = new QWidget;
    auto *fila = new QHBoxLayout(lienzo);
    fila->setContentsMargins(24, 32, 24, 32);
    fila->addStretch(1);
    // The card is capped at 460 px wide and centred by the equal stretches on both sides; the
    // stretch factor of 100 lets it take the width first up to that cap.
    auto *tarjeta = new AppCard(QMargins(28, 26, 28, 24), lienzo);
    tarjeta->setObjectName(QStringLiteral("tarjetaRegistro"));
    tarjeta->setMaximumWidth(460);
    tarjeta->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    fila->addWidget(tarjeta, 100, Qt::AlignVCenter);
    fila->addStretch(1);
    scroll->setWidget(lienzo);

    // The switcher must exist before the steps are built, because each step is reparented into it
    // right after construction.
    conmutador_ = new ConmutadorAnimado({.duracionMs = 320, .fraccion = 0.05, .vertical = false, .conservar = true}, tarjeta);
    // Building order matters: construirPaso0 ends by calling actualizarTipoPersona, and
    // construirPaso2 creates acepta_, which actualizarBotones reads at the end of this
    // constructor.
    pasos_ = {construirPaso0(), construirPaso1(), construirPaso2()};
    // Every step starts hidden under the switcher, so only the one passed to mostrar is ever
    // visible.
    for (QWidget *p : std::as_const(pasos_)) {
        p->setParent(conmutador_);
        p->hide();
    }
    // Steps are keyed by their index as a string. irAPaso uses the same QString::number(paso) key.
    conmutador_->mostrar(pasos_.at(0), QStringLiteral("0"));
    tarjeta->contenido()->addWidget(conmutador_);
    tarjeta->contenido()->addSpacing(22);

    auto *botones = new QHBoxLayout;
    botones->setSpacing(12);
    // Cancel is only visible on step 0 and hands control back to the owner through alVolver when
    // that callback is set.
    cancelar_ = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [this] {
                                     if (cb_.alVolver)
                                         cb_.alVolver();
                                 }},
                                 tarjeta);
    cancelar_->setObjectName(QStringLiteral("registroCancelar"));
    anterior_ = AppButton::ghost(QStringLiteral("Anterior"), {.icono = QStringLiteral("arrow-left"), .onPressed = [this] { anterior(); }},
                                 tarjeta);
    anterior_->setObjectName(QStringLiteral("registroAnterior"));
    siguiente_ = AppButton::primary(QStringLiteral("Siguiente"),
                                    {.icono = QStringLiteral("arrow-right"), .onPressed = [this] { siguiente(); }}, tarjeta);
    siguiente_->setObjectName(QStringLiteral("registroSiguiente"));
    // Submit uses the async handler, so the button can wait on the coroutine returned by
    // registrar() while the request runs.
    registrar_ = AppButton::primary(QStringLiteral("Registrar empresa"),
                                    {.icono = QStringLiteral("check"), .onPressedAsync = [this] { return registrar(); }}, tarjeta);
    registrar_->setObjectName(QStringLiteral("registroEnviar"));
    botones->addWidget(cancelar_);
    botones->addWidget(anterior_);
    botones->addStretch(1);
    botones->addWidget(siguiente_);
    botones->addWidget(registrar_);
    tarjeta->contenido()->addLayout(botones);
    // Sets the initial visibility for step 0: Cancel and Next shown, Previous and Register hidden.
    actualizarBotones();

    // After the first frame the branding side learns the step.
    QTimer::singleShot(0, this, [this] {
        if (cb_.alCambiarPaso)
            cb_.alCambiarPaso(paso_);
    });
}

QWidget *RegistroForm::encabezado(int paso, QWidget *padre)
{
    auto *w = new QWidget(padre);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 10);
    col->setSpacing(4);
    // Title and subtitle come from the same step index, so a header always matches the step it is
    // placed in.
    auto *t = AppType::etiqueta(titulo(paso), AppTextStyle::headline, nullptr, w);
    t->setObjectName(QStringLiteral("tituloPaso"));
    col->addWidget(t);
    auto *s = AppType::etiqueta(subtitulo(paso), AppTextStyle::bodyMuted, nullptr, w);
    s->setWordWrap(true);
    col->addWidget(s);
    return w;
}

QWidget *RegistroForm::construirPaso0()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("pasoNegocio"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    col->addWidget(encabezado(0, w));

    // The selected value ("juridica" or "natural") decides the labels and input formatter of the
    // name and NIT fields, and is sent as tipoPersona.
    tipoPersona_ = new AppSegmented({{QStringLiteral("juridica"), QStringLiteral("Empresa (NIT)"), QStringLiteral("buildings")},
                                     {QStringLiteral("natural"), QStringLiteral("Persona (CC)"), QStringLiteral("user")}},
                                    w);
    tipoPersona_->setObjectName(QStringLiteral("tipoPersona"));
    tipoPersona_->setSelected(QStringLiteral("juridica"));
    // Switching the person type clears the number, because the two formats differ: a 9+1 digit
    // value with a dash versus up to 10 plain digits. It then relabels the fields.
    connect(tipoPersona_, &AppSegmented::changed, this, [this](const QVariant &v) {
        tipoPersona_->setSelected(v);
        nit_->setText(QString());
        actualizarTipoPersona();
    });
    col->addWidget(tipoPersona_);

    // Created with an empty label; actualizarTipoPersona fills it in according to the person type.
    nombreNegocio_ = campo(QString(), QStringLiteral("nombreNegocio"), w, QStringLiteral("Como aparece en el RUT"));
    nombreNegocio_->setIcono(QStringLiteral("storefront"));
    col->addWidget(nombreNegocio_);

    nit_ = campo(QString(), QStringLiteral("nit"), w);
    nit_->setKeyboardType(Qt::ImhDigitsOnly);
    OpcionesDropdown tipos;
    // Options mirror modo_negocio::modos(), using each mode's codigo as the stored value and its
    // etiqueta as the visible text.
    for (const ModoNegocio &m : modo_negocio::modos())
        tipos.append({m.codigo, m.etiqueta});
    tipoNegocio_ = desplegable(QStringLiteral("TIPO DE NEGOCIO *"), QStringLiteral("tipoNegocio"), tipos, QVariant(), w);
    col->addWidget(par(nit_, tipoNegocio_, w));

    descripcionTipo_ = AppType::etiqueta(QString(), AppTextStyle::caption, nullptr, w);
    descripcionTipo_->setObjectName(QStringLiteral("descripcionTipo"));
    descripcionTipo_->setWordWrap(true);
    descripcionTipo_->hide();
    col->addWidget(descripcionTipo_);
    // Shows the chosen mode's descripcion under the dropdown. If no code matches, the previous
    // text stays but the label is still made visible.
    connect(tipoNegocio_, &AppDropdownField::changed, this, [this](const QVariant &v) {
        for (const ModoNegocio &m : modo_negocio::modos())
            if (m.codigo == v.toString())
                descripcionTipo_->setText(m.descripcion);
        descripcionTipo_->setVisible(true);
    });

    emailNegocio_ = campo(QStringLiteral("CORREO DE FACTURACIÓN *"), QStringLiteral("emailNegocio"), w,
                          QStringLiteral("facturas@empresa.com"));
    emailNegocio_->setIcono(QStringLiteral("envelope-simple"));
    emailNegocio_->setKeyboardType(Qt::ImhEmailCharactersOnly);
    telefonoNegocio_ = campo(QStringLiteral("TELÉFONO PBX"), QStringLiteral("telefonoNegocio"), w, QStringLiteral("601 000 0000"));
    telefonoNegocio_->setKeyboardType(Qt::ImhDialableCharactersOnly);
    col->addWidget(emailNegocio_);
    col->addWidget(telefonoNegocio_);

    departamento_ = new DepartamentoDropdown(QStringLiteral("DEPARTAMENTO"), w);
    ciudad_ = new MunicipioDropdown(QStringLiteral("MUNICIPIO"), w);
    // Changing the department reloads the municipality list and clears its value, so a
    // municipality from another department cannot remain selected.
    connect(departamento_, &AppDropdownField::changed, this, [this](const QVariant &v) {
        departamento_->setValue(v);
        ciudad_->setDepartamento(v.toString());
        ciudad_->setValue(QVariant());
    });
    connect(ciudad_, &AppDropdownField::changed, this, [this](const QVariant &v) { ciudad_->setValue(v); });
    // One above the other: the municipality's hint must fit.
    col->addWidget(departamento_);
    col->addWidget(ciudad_);

    direccion_ = campo(QStringLiteral("DIRECCIÓN *"), QStringLiteral("direccion"), w, QStringLiteral("Calle 00 # 00-00"));
    direccion_->setIcono(QStringLiteral("map-pin"));
    col->addWidget(direccion_);

    // Options are the integers 1 through 10 as values, with 1 preselected; solicitud reads the
    // value as a number.
    OpcionesDropdown sedes{{1, QStringLiteral("1 — Una sola sede")}};
    for (int i = 2; i <= 10; ++i)
        sedes.append({i, QStringLiteral("%1 sedes").arg(i)});
    numSedes_ = desplegable(QStringLiteral("NÚMERO DE SEDES / SUCURSALES"), QStringLiteral("numSedes"), sedes, 1, w);
    col->addWidget(numSedes_);
    // Applied once at build time, so the labels, hint and formatter match the initial "juridica"
    // selection before any change.
    actualizarTipoPersona();
    return w;
}

void RegistroForm::actualizarTipoPersona()
{
    // The person type is read from the segmented control each time rather than from a cached flag.
    const bool juridica = tipoPersona_->selected().toString() == QLatin1String("juridica");
    // A field's label is its first label.
    auto rotular = [](AppTextField *f, const QString &texto) {
        // Takes the first direct QLabel child of the field as its label; show() makes it visible
        // now that it has text.
        if (auto *l = f->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
            l->setText(texto);
            l->show();
        }
    };
    rotular(nombreNegocio_, juridica ? QStringLiteral("RAZÓN SOCIAL *") : QStringLiteral("NOMBRE DEL ESTABLECIMIENTO *"));
    rotular(nit_, juridica ? QStringLiteral("NIT *") : QStringLiteral("CÉDULA TRIBUTARIA *"));
    nit_->setHint(juridica ? QStringLiteral("900123456-7") : QStringLiteral("1020304050"));
    // Legal entities get NitFormatter (nine digits, a dash, one digit). Natural persons get up to
    // ten plain digits.
    if (juridica)
        nit_->setInputFormatters({NitFormatter{}});
    else
        nit_->setInputFormatters({SoloDigitosFormatter{10}});
}

QWidget *RegistroForm::construirPaso1()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("pasoPropietario"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    col->addWidget(encabezado(1, w));

    col->addWidget(tituloSeccion(QStringLiteral("IDENTIDAD"), w));
    nombres_ = campo(QStringLiteral("NOMBRES *"), QStringLiteral("nombres"), w);
    apellidos_ = campo(QStringLiteral("APELLIDOS *"), QStringLiteral("apellidos"), w);
    col->addWidget(par(nombres_, apellidos_, w));
    tipoDocumento_ = desplegable(QStringLiteral("TIPO DOC. *"), QStringLiteral("tipoDocumento"),
                                 {{QStringLiteral("CC"), QStringLiteral("C.C.")},
                                  {QStringLiteral("CE"), QStringLiteral("C.E.")},
                                  {QStringLiteral("TI"), QStringLiteral("T.I.")},
                                  {QStringLiteral("PEP"), QStringLiteral("PEP")},
                                  {QStringLiteral("PA"), QStringLiteral("Pasaporte")}},
                                 QStringLiteral("CC"), w);
    numeroDocumento_ = campo(QStringLiteral("N° DOCUMENTO *"), QStringLiteral("numeroDocumento"), w);
    numeroDocumento_->setKeyboardType(Qt::ImhDigitsOnly);
    numeroDocumento_->setInputFormatters({SoloDigitosFormatter{}});
    // The number field gets 3/5 of the row and the document type 2/5.
    col->addWidget(par(tipoDocumento_, numeroDocumento_, w, 2, 3));
    genero_ = desplegable(QStringLiteral("GÉNERO *"), QStringLiteral("genero"),
                          {{QStringLiteral("femenino"), QStringLiteral("Femenino")},
                           {QStringLiteral("masculino"), QStringLiteral("Masculino")},
                           {QStringLiteral("otro"), QStringLiteral("Otro")}},
                          QVariant(), w);
    fechaNacimiento_ = new form_fields::AppDateField(QStringLiteral("FECHA NACIMIENTO"), w);
    fechaNacimiento_->setObjectName(QStringLiteral("fechaNacimiento"));
    // The date picker opens around the year 30 years before today's year.
    fechaNacimiento_->setAnioSugerido(reloj::hoy().year() - 30);
    // As with the dropdowns, each picked date is written back so value() returns it when the
    // request is built.
    connect(fechaNacimiento_, &form_fields::AppDateField::changed, fechaNacimiento_,
            [this](const QDate &d) { fechaNacimiento_->setValue(d); });
    col->addWidget(par(genero_, fechaNacimiento_, w));

    col->addWidget(tituloSeccion(QStringLiteral("CONTACTO"), w));
    email_ = campo(QStringLiteral("CORREO PERSONAL *"), QStringLiteral("email"), w);
    email_->setKeyboardType(Qt::ImhEmailCharactersOnly);
    celular_ = campo(QStringLiteral("CELULAR *"), QStringLiteral("celular"), w);
    celular_->setKeyboardType(Qt::ImhDialableCharactersOnly);
    col->addWidget(par(email_, celular_, w));
    departamentoEmpleado_ = new DepartamentoDropdown(QStringLiteral("DEPARTAMENTO"), w);
    departamentoEmpleado_->setObjectName(QStringLiteral("departamentoEmpleado"));
    ciudadEmpleado_ = new MunicipioDropdown(QStringLiteral("MUNICIPIO"), w);
    ciudadEmpleado_->setObjectName(QStringLiteral("municipioEmpleado"));
    connect(departamentoEmpleado_, &AppDropdownField::changed, this, [this](const QVariant &v) {
        departamentoEmpleado_->setValue(v);
        ciudadEmpleado_->setDepartamento(v.toString());
        ciudadEmpleado_->setValue(QVariant());
    });
    connect(ciudadEmpleado_, &AppDropdownField::changed, this, [this](const QVariant &v) { ciudadEmpleado_->setValue(v); });
    col->addWidget(departamentoEmpleado_);
    col->addWidget(ciudadEmpleado_);
    direccionEmpleado_ = campo(QStringLiteral("DIRECCIÓN"), QStringLiteral("direccionEmpleado"), w);
    col->addWidget(direccionEmpleado_);

    col->addWidget(tituloSeccion(QStringLiteral("INFORMACIÓN LABORAL"), w));
    cargo_ = campo(QStringLiteral("CARGO"), QStringLiteral("cargo"), w);
    // Pre-filled; solicitud also falls back to the same text if the user clears the field.
    cargo_->setText(QStringLiteral("Administrador"));
    tipoContrato_ = desplegable(QStringLiteral("TIPO CONTRATO"), QStringLiteral("tipoContrato"),
                                {{QStringLiteral("indefinido"), QStringLiteral("Indefinido")},
                                 {QStringLiteral("fijo"), QStringLiteral("Término fijo")},
                                 {QStringLiteral("obra_labor"), QStringLiteral("Obra o labor")},
                                 {QStringLiteral("prestacion_servicios"), QStringLiteral("Prest. servicios")},
                                 {QStringLiteral("aprendizaje"), QStringLiteral("Aprendizaje")}},
                                QStringLiteral("indefinido"), w);
    col->addWidget(par(cargo_, tipoContrato_, w));
    salarioBase_ = campo(QStringLiteral("SALARIO BASE"), QStringLiteral("salarioBase"), w, QStringLiteral("$ 0"));
    salarioBase_->setKeyboardType(Qt::ImhDigitsOnly);
    // The currency formatter shapes the display text; solicitud turns it back into a number with
    // parseMonedaOCero.
    salarioBase_->setInputFormatters({moneda::MonedaInputFormatter{}});
    fechaIngreso_ = new form_fields::AppDateField(QStringLiteral("FECHA INGRESO"), w);
    fechaIngreso_->setObjectName(QStringLiteral("fechaIngreso"));
    connect(fechaIngreso_, &form_fields::AppDateField::changed, fechaIngreso_, [this](const QDate &d) { fechaIngreso_->setValue(d); });
    col->addWidget(par(salarioBase_, fechaIngreso_, w));

    // None of the fields in this section are checked in paso1Completo; empty ones are sent as
    // empty strings.
    col->addWidget(tituloSeccion(QStringLiteral("SEGURIDAD SOCIAL Y PAGO  ·  opcional"), w));
    eps_ = campo(QStringLiteral("EPS"), QStringLiteral("eps"), w);
    afp_ = campo(QStringLiteral("FONDO PENSIÓN"), QStringLiteral("afpPension"), w);
    col->addWidget(par(eps_, afp_, w));
    arl_ = campo(QStringLiteral("ARL"), QStringLiteral("arl"), w);
    cajaCompensacion_ = campo(QStringLiteral("CAJA COMPENSACIÓN"), QStringLiteral("cajaCompensacion"), w);
    col->addWidget(par(arl_, cajaCompensacion_, w));
    banco_ = campo(QStringLiteral("BANCO"), QStringLiteral("banco"), w);
    tipoCuenta_ = desplegable(QStringLiteral("TIPO CUENTA"), QStringLiteral("tipoCuenta"),
                              {{QStringLiteral("ahorros"), QStringLiteral("Ahorros")},
                               {QStringLiteral("corriente"), QStringLiteral("Corriente")}},
                              QStringLiteral("ahorros"), w);
    col->addWidget(par(banco_, tipoCuenta_, w));
    numeroCuenta_ = campo(QStringLiteral("N° CUENTA"), QStringLiteral("numeroCuenta"), w);
    numeroCuenta_->setKeyboardType(Qt::ImhDigitsOnly);
    col->addWidget(numeroCuenta_);
    return w;
}

QWidget *RegistroForm::construirPaso2()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("pasoAcceso"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    col->addWidget(encabezado(2, w));

    username_ = campo(QStringLiteral("NOMBRE DE USUARIO *"), QStringLiteral("username"), w, QStringLiteral("Usuario"));
    username_->setIcono(QStringLiteral("user"));
    col->addWidget(username_);
    password_ = campo(QStringLiteral("CONTRASEÑA *"), QStringLiteral("password"), w, QStringLiteral("••••••••"));
    password_->setIcono(QStringLiteral("lock-simple"));
    password_->setObscureText(true);
    // The eye button hides or reveals the password through ocultar, keeping the caret in the
    // field.
    botonOjo(password_, [this](bool oculto) { ocultar(password_, oculto); });
    col->addWidget(password_);

    auto *legal = new QWidget(w);
    auto *fila = new QHBoxLayout(legal);
    fila->setContentsMargins(0, 6, 0, 0);
    fila->setSpacing(10);
    acepta_ = new CasillaLegal(legal);
    acepta_->setObjectName(QStringLiteral("aceptaLegal"));
    // Ticking or unticking the box immediately enables or disables the Register button.
    connect(acepta_, &QAbstractButton::toggled, this, [this] { actualizarBotones(); });
    fila->addWidget(acepta_, 0, Qt::AlignTop);
    auto *frase = new TextoConEnlaces(Qt::AlignLeft, 12, legal);
    frase->setObjectName(QStringLiteral("fraseLegal"));
    // Each link gets its own closure holding a slug, which selects the document
    // DocumentoLegalModal shows over this form.
    auto abrir = [this](const QString &slug) {
        return [this, slug] { DocumentoLegalModal::mostrar(this, slug); };
    };
    frase->agregarTexto(QStringLiteral("He leído y acepto los "));
    frase->agregarEnlace(QStringLiteral("Términos y Condiciones"), abrir(QStringLiteral("terminos")))
        ->setObjectName(QStringLiteral("enlaceTerminos"));
    frase->agregarTexto(QStringLiteral(", la "));
    frase->agregarEnlace(QStringLiteral("Política de Privacidad"), abrir(QStringLiteral("privacidad")))
        ->setObjectName(QStringLiteral("enlacePrivacidad"));
    frase->agregarTexto(QStringLiteral(" y el "));
    frase->agregarEnlace(QStringLiteral("Acuerdo de Tratamiento de Datos"), abrir(QStringLiteral("encargo")))
        ->setObjectName(QStringLiteral("enlaceEncargo"));
    frase->agregarTexto(QStringLiteral("."));
    fila->addWidget(frase, 1);
    col->addWidget(legal);
    return w;
}

AppButton *RegistroForm::botonIzquierdo() const
{
    // On the first step the left slot holds Cancel; on later steps it holds Previous.
    return paso_ == 0 ? cancelar_ : anterior_;
}

AppButton *RegistroForm::botonDerecho() const
{
    // On the last step the right slot holds Register; on earlier steps it holds Next.
    return paso_ == 2 ? registrar_ : siguiente_;
}

void RegistroForm::actualizarBotones()
{
    // Exactly one of Cancel/Previous and one of Next/Register is visible for any step in 0–2.
    cancelar_->setVisible(paso_ == 0);
    anterior_->setVisible(paso_ != 0);
    siguiente_->setVisible(paso_ != 2);
    registrar_->setVisible(paso_ == 2);
    // The null check covers calls made before step 2 has created the checkbox. Register stays
    // disabled until the box is ticked.
    registrar_->setEnabled(acepta_ && acepta_->isChecked());
}

void RegistroForm::irAPaso(int paso)
{
    // Callers keep the step within 0–2, the indices of pasos_.
    paso_ = paso;
    conmutador_->mostrar(pasos_.at(paso), QString::number(paso));
    // Every step starts at its top.
    scroll_->verticalScrollBar()->setValue(0);
    actualizarBotones();
    if (cb_.alCambiarPaso)
        cb_.alCambiarPaso(paso);
    // Runs after the switch starts, so focus follows once the slide animation lets the new step's
    // first field become visible.
    enfocarPaso();
}

void RegistroForm::enfocarPaso(int intentos)
{
    // The step takes the focus in its first field once it is on screen (after the slide between
    // steps): the user types on without the mouse.
    QPointer<RegistroForm> yo(this);
    // The step is captured now, so a timer left over from an earlier step sees the mismatch and
    // does nothing.
    const int paso = paso_;
    // The first attempt runs on the next event loop turn; each retry waits 30 ms. With intentos =
    // N there are at most N retries.
    QTimer::singleShot(intentos == kIntentosFoco ? 0 : 30, this, [yo, paso, intentos] {
        // Gives up silently if the form was destroyed, the step changed meanwhile or the form is
        // hidden.
        if (!yo || yo->paso_ != paso || !yo->isVisible())
            return;
        QWidget *f = orden_foco::primerCampo(yo->pasos_.at(paso));
        // Focuses the first field only when it is visible and the switcher has stopped animating.
        // Otherwise it retries while attempts remain. A step with no focusable field stops at
        // once.
        if (f && f->isVisible() && !yo->conmutador_->animando())
            f->setFocus(Qt::TabFocusReason);
        else if (f && intentos > 0)
            yo->enfocarPaso(intentos - 1);
    });
}

void RegistroForm::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Showing the form (for example when returning to this screen) also puts focus on the current
    // step's first field.
    enfocarPaso();
}

bool RegistroForm::paso0Completo() const
{
    // The phone and number of branches are optional. The three dropdowns must have left their
    // placeholder, and the number only needs to be non-empty, not a complete ten digits.
    return !texto(nombreNegocio_).isEmpty() && !texto(nit_).isEmpty() && !texto(emailNegocio_).isEmpty()
        && !texto(direccion_).isEmpty() && opcionTexto(tipoNegocio_) && opcionTexto(departamento_) && opcionTexto(ciudad_);
}

bool RegistroForm::paso1Completo() const
{
    // Only gender among the dropdowns is required. Birth date, address, employment and bank fields
    // may stay empty.
    return opcionTexto(genero_) && !texto(nombres_).isEmpty() && !texto(apellidos_).isEmpty()
        && !texto(numeroDocumento_).isEmpty() && !texto(email_).isEmpty() && !texto(celular_).isEmpty();
}

void RegistroForm::siguiente()
{
    // Only the step being left is validated; earlier steps were already checked when passed.
    if (paso_ == 0 && !paso0Completo()) {
        OrvaneToast::warning(this, QStringLiteral("Por favor completa todos los datos del negocio"));
        return;
    }
    if (paso_ == 1 && !paso1Completo()) {
        OrvaneToast::warning(this, QStringLiteral("Por favor completa los datos del propietario"));
        return;
    }
    // On the last step Next is hidden, and this guard also keeps a stray call from going past step
    // 2.
    if (paso_ < 2)
        irAPaso(paso_ + 1);
}

void RegistroForm::anterior()
{
    if (paso_ > 0)
        irAPaso(paso_ - 1);
}

SolicitudRegistro RegistroForm::solicitud() const
{
    SolicitudRegistro s;
    s.tipoPersona = tipoPersona_->selected().toString();
    s.nombreNegocio = texto(nombreNegocio_);
    s.nit = texto(nit_);
    s.emailNegocio = texto(emailNegocio_);
    s.telefonoNegocio = texto(telefonoNegocio_);
    s.direccion = texto(direccion_);
    s.ciudad = opcionTexto(ciudad_);
    s.departamento = opcionTexto(departamento_);
    // Both sector and negocioModo come from the same business-type dropdown, so they always carry
    // the same code or are both absent.
    s.sector = opcionTexto(tipoNegocio_);
    s.negocioModo = opcionTexto(tipoNegocio_);
    // The branch dropdown's integer value is sent as a 64-bit count.
    s.numSedes = numSedes_->value().toLongLong();
    s.nombres = texto(nombres_);
    s.apellidos = texto(apellidos_);
    s.tipoDocumento = tipoDocumento_->value().toString();
    s.numeroDocumento = texto(numeroDocumento_);
    s.genero = opcionTexto(genero_);
    s.fechaNacimiento = fecha(fechaNacimiento_);
    s.email = texto(email_);
    s.celular = texto(celular_);
    s.direccionEmpleado = texto(direccionEmpleado_);
    s.ciudadEmpleado = opcionTexto(ciudadEmpleado_);
    s.departamentoEmpleado = opcionTexto(departamentoEmpleado_);
    const QString cargo = texto(cargo_);
    // An emptied job title is replaced by the default, so the request always has a title.
    s.cargo = cargo.isEmpty() ? QStringLiteral("Administrador") : cargo;
    s.tipoContrato = tipoContrato_->value().toString();
    s.salarioBase = moneda::parseMonedaOCero(salarioBase_->text());
    s.fechaIngreso = fecha(fechaIngreso_);
    s.eps = texto(eps_);
    s.afpPension = texto(afp_);
    s.arl = texto(arl_);
    s.cajaCompensacion = texto(cajaCompensacion_);
    s.banco = texto(banco_);
    s.tipoCuenta = tipoCuenta_->value().toString();
    s.numeroCuenta = texto(numeroCuenta_);
    s.username = texto(username_);
    s.password = texto(password_);
    // Fixed to true because registrar only builds the request after confirming the checkbox is
    // ticked.
    s.aceptaLegal = true;
    return s;
}

QCoro::Task<> RegistroForm::registrar()
{
    // These checks repeat at submit time, because the async press handler runs regardless of which
    // fields were filled.
    if (texto(username_).isEmpty() || texto(password_).isEmpty()) {
        OrvaneToast::warning(this, QStringLiteral("Usuario y contraseña son obligatorios"));
        co_return;
    }
    if (!acepta_->isChecked()) {
        OrvaneToast::warning(this, QStringLiteral("Debes aceptar los Términos, la Política de Privacidad y el Acuerdo de "
                                                  "Tratamiento de Datos"));
        co_return;
    }
    // The guard detects whether the form was destroyed while the request was awaited.
    QPointer<RegistroForm> yo(this);
    ocupado_ = true;
    // Every field is captured into the request before suspending, so edits made during the wait
    // are not sent.
    const ResultadoServicio r = co_await AuthService::registrar(solicitud());
    // If the form is gone, nothing is touched after resuming, including ocupado_.
    if (!yo)
        co_return;
    ocupado_ = false;
    if (r.exito()) {
        OrvaneToast::success(this, QStringLiteral("¡Registro exitoso! Ya puedes iniciar sesión"));
        // On success, alRegistrado lets the owner leave the form; nothing is reset here.
        if (cb_.alRegistrado)
            cb_.alRegistrado();
        co_return;
    }
    // A server message is shown only when "error" is a non-empty string; anything else shows the
    // generic message.
    const QJsonValue e = r.valor(QStringLiteral("error"));
    OrvaneToast::error(this, e.isString() && !e.toString().isEmpty() ? e.toString() : QStringLiteral("Error al registrar"));
}

// ---------------------------------------------------------------- RegistroBrandingContent

namespace {
// The three-line title, scaled down (never up) to fit the width.
class TituloAjustado : public QWidget {
public:
    TituloAjustado(QStringList lineas, QWidget *padre) : QWidget(padre), lineas_(std::move(lineas))
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The height is fixed from the unscaled font, line height × line count, so the layout
        // never changes when the text is scaled down.
        setFixedHeight(qCeil(altoLinea(fuenteBase()) * lineas_.size()));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        QFont f = fuenteBase();
        const QFontMetricsF fm(f);
        qreal ancho = 0;
        for (const QString &l : lineas_)
            ancho = qMax(ancho, fm.horizontalAdvance(l));
        // Scales only when the widest line is wider than the widget. For example, a 500 px line in
        // a 400 px widget gives 0.8, while a wider widget keeps 1.0.
        const qreal escala = ancho > width() ? width() / ancho : 1.0;
        p.scale(escala, escala);
        p.setFont(f);
        p.setPen(Qt::white);
        const qreal alto = altoLinea(f);
        for (int i = 0; i < lineas_.size(); ++i)
            p.drawText(QRectF(0, i * alto, width() / escala, alto), Qt::AlignLeft | Qt::AlignVCenter, lineas_.at(i));
    }

private:
    static QFont fuenteBase() { return AppType::fuente(AppTextStyle::heroTitle); }
    // Lines are spaced at 110% of the font's height; painting and the fixed height use the same
    // figure.
    static qreal altoLinea(const QFont &f) { return QFontMetricsF(f).height() * 1.1; }
    QStringList lineas_;
};
}

class RegistroBrandingContent::IndicadorPasos : public QWidget {
public:
    explicit IndicadorPasos(int paso, QWidget *padre) : QWidget(padre), paso_(paso)
    {
        // Three 28 px circles with two 18 px gaps give a fixed 120 px height, matching the y steps
        // used in paintEvent.
        setFixedHeight(3 * 28 + 2 * 18);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Colours start at their targets, so the first paint shows no transition.
        for (int i = 0; i < 3; ++i)
            colores_[i] = objetivo(i);
        anim_ = new QVariantAnimation(this);
        anim_->setStartValue(0.0);
        anim_->setEndValue(1.0);
        anim_->setEasingCurve(QEasingCurve::InOutCubic);
        // Each animation frame blends every circle from its snapshot in desde_ to its current
        // target, using the eased 0→1 progress.
        connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            for (int i = 0; i < 3; ++i)
                colores_[i] = mezclar(desde_[i], objetivo(i), v.toReal());
            update();
        });
    }
    int paso() const { return paso_; }
    void setPaso(int paso)
    {
        // Setting the same step again neither restarts the animation nor changes the colours.
        if (paso == paso_)
            return;
        paso_ = paso;
        // Snapshots the colours currently on screen, so a change during a running animation
        // continues from where it is rather than jumping.
        for (int i = 0; i < 3; ++i)
            desde_[i] = colores_[i];
        const int dur = AppMotion::of(240);
        anim_->stop();
        // When AppMotion reports zero duration, the colours jump straight to their targets without
        // animating.
        if (dur == 0) {
            for (int i = 0; i < 3; ++i)
                colores_[i] = objetivo(i);
            update();
            return;
        }
        anim_->setDuration(dur);
        anim_->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        static const QStringList etiquetas{QStringLiteral("Datos del negocio"), QStringLiteral("Datos del propietario"),
                                           QStringLiteral("Acceso al sistema")};
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < 3; ++i) {
            const qreal y = i * (28 + 18);
            const QRectF circulo(0, y, 28, 28);
            p.setPen(Qt::NoPen);
            p.setBrush(colores_[i]);
            p.drawEllipse(circulo);
            // Steps before the current one show a check mark; the current and later steps show
            // their 1-based number.
            if (i < paso_) {
                pintarIcono(p, circulo, QStringLiteral("check"), EstiloIcono::bold, 14, Qt::white);
            } else {
                p.setPen(Qt::white);
                p.setFont(AppType::fuente(QStringLiteral("Inter"), 12, 700));
                p.drawText(circulo, Qt::AlignCenter, QString::number(i + 1));
            }
            const bool actual = i == paso_;
            p.setFont(AppType::fuente(QStringLiteral("Inter"), 14, actual ? 700 : 500));
            // The current step's label is bold and fully white; the others are medium weight at
            // about 54% opacity.
            p.setPen(actual ? QColor(Qt::white) : QColor(255, 255, 255, qRound(255 * 0.54)));
            p.drawText(QRectF(28 + 14, y, width() - 42, 28), Qt::AlignVCenter | Qt::AlignLeft, etiquetas.at(i));
        }
    }

private:
    QColor objetivo(int i) const
    {
        const OrvaneColors &c = OrvaneColors::c();
        // The current step uses the accent colour, completed steps the success colour, and later
        // steps translucent white at about 12%.
        if (i == paso_)
            return c.accent;
        if (i < paso_)
            return c.success;
        return QColor(255, 255, 255, qRound(255 * 0.12));
    }
    int paso_;
    QColor colores_[3];
    QColor desde_[3];
    QVariantAnimation *anim_;
};

RegistroBrandingContent::RegistroBrandingContent(int paso, std::function<void()> alVolver, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("registroBranding"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(60, 48, 60, 60);
    col->setSpacing(0);

    // The back link's callback is supplied by the caller, which decides where "Volver al inicio"
    // leads.
    auto *volver = new OrvanePressable(this);
    volver->setObjectName(QStringLiteral("volverAlInicio"));
    volver->setRadio(8);
    volver->setTinte(&OrvaneColors::sidebarTextActive);
    volver->setPadding(QMargins(8, 6, 10, 6));
    auto *iv = new AppIconView(QStringLiteral("arrow-left"), 15, &OrvaneColors::sidebarText, volver);
    volver->contenido()->addWidget(iv);
    volver->contenido()->addSpacing(8);
    auto *lv = new QLabel(QStringLiteral("Volver al inicio"), volver);
    lv->setFont(AppType::fuente(QStringLiteral("Inter"), 13, 500));
    QPalette pv = lv->palette();
    // The label's text colour comes from the light theme's sidebarText, whatever the active theme
    // is.
    pv.setColor(QPalette::WindowText, OrvaneColors::light().sidebarText);
    lv->setPalette(pv);
    volver->contenido()->addWidget(lv);
    volver->setOnTap(std::move(alVolver));
    col->addWidget(volver, 0, Qt::AlignLeft);
    // Stretches of 2 above and 3 below place the brand block somewhat above the vertical centre,
    // with the indicator at the bottom.
    col->addStretch(2);

    col->addWidget(new MarcaOrvane(48, 12, this));
    col->addSpacing(28);
    col->addWidget(new TituloAjustado({QStringLiteral("Registra tu"), QStringLiteral("empresa en"), QStringLiteral("Orvane VEL.")}, this));
    col->addSpacing(18);
    auto *bajada = new QLabel(QStringLiteral("Completa los datos en 3 pasos.\nTodo queda listo en minutos."), this);
    bajada->setFont(AppType::fuente(QStringLiteral("Inter"), 15, 400));
    QPalette pb = bajada->palette();
    pb.setColor(QPalette::WindowText, QColor(255, 255, 255, 128));
    bajada->setPalette(pb);
    col->addWidget(bajada);
    col->addStretch(3);
    // The indicator starts on the step passed in, so a panel rebuilt mid-flow shows the right
    // progress without animating.
    indicador_ = new IndicadorPasos(paso, this);
    indicador_->setObjectName(QStringLiteral("indicadorPasos"));
    col->addWidget(indicador_);
}

void RegistroBrandingContent::setPaso(int paso)
{
    // Forwards to the indicator, which ignores an unchanged step and otherwise animates its circle
    // colours.
    indicador_->setPaso(paso);
}

int RegistroBrandingContent::paso() const
{
    return indicador_->paso();
}
