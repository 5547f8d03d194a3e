/*
 * Builds the business settings dialogs. caja, inventario, impresion, retenciones, ventas and
 * domicilio (the last after fetching the services) each create a DialogoConfig, add their widgets
 * to campos(), and install a parcial closure that turns the widgets into the partial JSON to send.
 * abrir then shows the dialog in an AppModal. DialogoConfig::guardar sends that partial through
 * destino_.enviar when it is set, or through NegocioService::actualizarConfig otherwise, hands the
 * returned config to alGuardar_, and closes. modoNegocio only informs the user. logo runs its own
 * DialogoLogo, which has a PreviaLogo preview and saves through NegocioService::guardarLogo.
 */
#include "widgets/dialogos/config_negocio_modal.h"

#include <QHBoxLayout>
#include <cmath>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "services/negocio_service.h"
#include "services/servicio_service.h"
#include "widgets/shared/elegir_logo.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "theme/orvane_colors.h"
#include "utils/cantidad.h"
#include "utils/moneda.h"
#include "widgets/shared/app_aviso.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_switch.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/cuadro_icono.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/orvane_toast.h"

namespace {

// rol names which color member of OrvaneColors::c() paints the text. It is read once, when the
// label is made; the default is text3.
QLabel *textoPequeno(const QString &t, QWidget *padre, RolColor rol = &OrvaneColors::text3)
{
    auto *l = new QLabel(t, padre);
    l->setWordWrap(true);
    l->setFont(AppType::fuente(QStringLiteral("Inter"), 12, 400));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, OrvaneColors::c().*rol);
    l->setPalette(p);
    return l;
}

// abrir takes ownership of d. If the opening widget is already gone, d is deleted here. Otherwise
// d is shown as the modal body at 460 wide. The dialog builders start this task and do not await
// it, so they return right away.
QCoro::Task<> abrir(QPointer<QWidget> contexto, QString titulo, QString subtitulo, DialogoConfig *d)
{
    if (!contexto) {
        delete d;
        co_return;
    }
    co_await AppModal::show(contexto, titulo, d, {.subtitle = subtitulo, .width = 460});
}

AppTextField *campoTexto(DialogoConfig *d, const QString &nombre, const QString &label, const QString &hint, const QString &valor)
{
    auto *f = new AppTextField(label, hint, d);
    f->setObjectName(nombre);
    f->setText(valor);
    d->campos()->addWidget(f);
    return f;
}

AppDropdownField *desplegable(DialogoConfig *d, const QString &nombre, const QString &label, OpcionesDropdown opciones,
                              const QVariant &valor)
{
    auto *f = new AppDropdownField(label, QStringLiteral("Selecciona..."), d);
    f->setObjectName(nombre);
    f->setOptions(std::move(opciones));
    f->setValue(valor);
    // The changed signal is fed back into setValue, so the value that parcial() later reads is the
    // last option picked.
    QObject::connect(f, &AppDropdownField::changed, f, [f](const QVariant &v) { f->setValue(v); });
    d->campos()->addWidget(f);
    return f;
}

FilaSwitch *filaSwitch(DialogoConfig *d, const QString &nombre, const QString &titulo, const QString &desc, bool valor)
{
    auto *f = new FilaSwitch(titulo, desc, valor, d);
    f->setObjectName(nombre);
    d->campos()->addWidget(f);
    return f;
}

// Text that does not parse as an int gives porDefecto, for example a blank, "30 días" or a value
// out of int range. " 45 " gives 45 because of the trim.
int entero(const QString &t, int porDefecto)
{
    bool ok = false;
    const int v = t.trimmed().toInt(&ok);
    return ok ? v : porDefecto;
}
}

// ------------------------------------------------------------------ pieces

FilaSwitch::FilaSwitch(const QString &titulo, const QString &descripcion, bool valor, QWidget *parent) : QWidget(parent)
{
    // The title and the small description are stacked on the left and take the spare width, while
    // the switch sits on the right, centred vertically.
    auto *fila = new QHBoxLayout(this);
    fila->setContentsMargins(0, 4, 0, 4);
    fila->setSpacing(12);
    auto *textos = new QVBoxLayout;
    textos->setSpacing(2);
    auto *t = new QLabel(titulo, this);
    t->setFont(AppType::fuente(QStringLiteral("Inter"), 13.5, 600));
    textos->addWidget(t);
    textos->addWidget(textoPequeno(descripcion, this));
    fila->addLayout(textos, 1);
    switch_ = new AppSwitch({}, this);
    switch_->setObjectName(QStringLiteral("interruptor"));
    switch_->setValue(valor);
    // The switch's change is only re-emitted. Each caller below writes the value back itself, and
    // inventario writes true only after the warning has been accepted.
    connect(switch_, &AppSwitch::changed, this, &FilaSwitch::changed);
    fila->addWidget(switch_, 0, Qt::AlignVCenter);
}

// The fields go into campos_, above a Cancelar / Guardar row in which both buttons get equal
// width. Cancelar closes without a result, and Guardar runs guardar() as an async press.
DialogoConfig::DialogoConfig(ConfigNegocioModal::Destino destino, ConfigNegocioModal::AlGuardar alGuardar, QWidget *parent)
    : QWidget(parent), destino_(std::move(destino)), alGuardar_(std::move(alGuardar))
{
    setObjectName(QStringLiteral("dialogoConfig"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(20);
    campos_ = new QVBoxLayout;
    campos_->setSpacing(12);
    col->addLayout(campos_);
    auto *botones = new QHBoxLayout;
    botones->setSpacing(10);
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [this] { AppModal::cerrar(this); }});
    cancelar->setObjectName(QStringLiteral("cancelarConfig"));
    guardar_ = AppButton::primary(QStringLiteral("Guardar"), {.onPressedAsync = [this] { return guardar(); }});
    guardar_->setObjectName(QStringLiteral("guardarConfig"));
    botones->addWidget(cancelar, 1);
    botones->addWidget(guardar_, 1);
    col->addLayout(botones);
}

QCoro::Task<> DialogoConfig::guardar()
{
    // guardando_ blocks a second send while one is in flight. It is cleared only on failure,
    // because a success closes the dialog.
    if (guardando_)
        co_return;
    QPointer<DialogoConfig> yo(this);
    guardando_ = true;
    guardar_->setText(QStringLiteral("Guardando..."));
    guardar_->setEnabled(false);
    // When destino_.enviar is set, it replaces the default NegocioService::actualizarConfig for
    // destino_.idNegocio. Both receive the same parcial(), built at the moment Guardar is pressed.
    const ResultadoServicio r = destino_.enviar ? co_await destino_.enviar(parcial())
                                                : co_await NegocioService::actualizarConfig(destino_.idNegocio, parcial());
    if (!yo)
        co_return;   // the dialog was closed meanwhile: the answer is dropped
    if (r.exito()) {
        // The callback is copied before it is called, because it may close or delete this dialog
        // and the copy keeps the std::function alive while it runs. For the same reason, yo is
        // checked again before closing with result true.
        const ConfigNegocioModal::AlGuardar cb = alGuardar_;
        // alGuardar_ gets the "config" member of the server's answer, not the partial that was
        // sent.
        const QJsonObject config = r.valor(QStringLiteral("config")).toObject();
        if (cb)
            cb(config);
        if (yo)
            AppModal::cerrar(this, true);
        co_return;
    }
    // On failure the button is restored, the dialog stays open with its fields as they were, and
    // the server's text is shown in an error toast.
    guardando_ = false;
    guardar_->setText(QStringLiteral("Guardar"));
    guardar_->setEnabled(true);
    OrvaneToast::error(this, r.texto());
}

// ------------------------------------------------------------------ dialogs

void ConfigNegocioModal::caja(QJsonObject config, QWidget *contexto, Destino destino, AlGuardar alGuardar)
{
    auto *d = new DialogoConfig(destino, std::move(alGuardar));
    // The stored base is truncated to whole units before formatting. For example, 150000.75 shows
    // as 150000, grouped by moneda::formatoMiles.
    const double base = config_negocio::numero(config, QStringLiteral("caja_base_sugerida"), 0);
    auto *f = campoTexto(d, QStringLiteral("baseSugerida"), QStringLiteral("BASE INICIAL SUGERIDA"), QStringLiteral("0"),
                         moneda::formatoMiles(std::trunc(base)));
    f->setKeyboardType(Qt::ImhDigitsOnly);
    f->setInputFormatters({moneda::MonedaInputFormatter{}});
    d->campos()->addWidget(textoPequeno(QStringLiteral("Se pre-llena al abrir caja. El cajero siempre puede ajustarla."), d));
    // Text that moneda::parseMoney cannot read is sent as a default Dinero; the key is not left
    // out.
    d->setParcial([f] { return QJsonObject{{QStringLiteral("caja_base_sugerida"), moneda::parseMoneda(f->text()).value_or(Dinero()).aJson()}}; });
    abrir(contexto, QStringLiteral("Caja"), QStringLiteral("Valores por defecto del arqueo"), d);
}

void ConfigNegocioModal::inventario(QJsonObject config, QWidget *contexto, Destino destino, AlGuardar alGuardar)
{
    auto *d = new DialogoConfig(destino, std::move(alGuardar));
    // The notice starts visible only when negative stock is already allowed.
    const bool inicial = config_negocio::activo(config, QStringLiteral("inventario_permitir_negativo"));
    auto *fila = filaSwitch(d, QStringLiteral("permitirNegativo"), QStringLiteral("Permitir inventario negativo"),
                            QStringLiteral("La venta no se detiene aunque no quede stock"), inicial);
    auto *aviso = new AppAviso(QStringLiteral("Las existencias podrán quedar bajo cero. Regulariza con un ajuste de inventario en cuanto "
                                              "recibas la mercancía: hasta entonces, los informes de inventario y la utilidad no cuadran."),
                               AppAviso::Tono::advertencia, d);
    aviso->setVisible(inicial);
    d->campos()->addWidget(aviso);
    QPointer<FilaSwitch> pf(fila);
    QPointer<AppAviso> pa(aviso);
    // Turning the switch off applies at once and hides the notice. Turning it on first asks for
    // confirmation, and the switch and notice are set only if the user accepts and both widgets
    // still exist.
    QObject::connect(fila, &FilaSwitch::changed, fila, [pf, pa](bool v) {
        if (!v) {
            pf->interruptor()->setValue(false);
            pa->setVisible(false);
            return;
        }
        // As in the customer field, the weak pointers are coroutine parameters, so they live in
        // the frame after the connected lambda returns.
        [](QPointer<FilaSwitch> f, QPointer<AppAviso> a) -> QCoro::Task<> {
            const bool si = co_await ConfigNegocioModal::advertirInventarioNegativo(f);
            if (si && f && a) {
                f->interruptor()->setValue(true);
                a->setVisible(true);
            }
        }(pf, pa);
    });
    // If the row has been destroyed, the flag is sent as false.
    d->setParcial([pf] { return QJsonObject{{QStringLiteral("inventario_permitir_negativo"), pf && pf->interruptor()->value()}}; });
    abrir(contexto, QStringLiteral("Inventario"), QStringLiteral("Qué pasa cuando se acaban las existencias"), d);
}

// The body has a warning icon with an intro, three consequence bullets and an owner-only note.
// Cancelar closes with false and the primary button closes with true; the caller then reads that
// result.
QCoro::Task<bool> ConfigNegocioModal::advertirInventarioNegativo(QWidget *contexto)
{
    auto *cuerpo = new QWidget;
    cuerpo->setObjectName(QStringLiteral("advertenciaNegativo"));
    auto *col = new QVBoxLayout(cuerpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    auto *cabeza = new QHBoxLayout;
    cabeza->setSpacing(12);
    cabeza->addWidget(new CuadroIcono(QStringLiteral("warning"), 20, 40, &OrvaneColors::warning, 10, cuerpo), 0, Qt::AlignTop);
    auto *intro = new QLabel(QStringLiteral("El sistema dejará registrar salidas de mercancía que no tiene en existencia. La venta no se "
                                            "detiene, pero el inventario queda en rojo hasta que lo regularices."),
                             cuerpo);
    intro->setWordWrap(true);
    cabeza->addWidget(intro, 1);
    col->addLayout(cabeza);
    for (const QString &t : {QStringLiteral("El valor del inventario y el costo de venta dejan de cuadrar con lo que hay físicamente en bodega."),
                             QStringLiteral("La utilidad del período sale distorsionada mientras existan cantidades negativas."),
                             QStringLiteral("Cada faltante se corrige con un ajuste de inventario cuando entre la mercancía.")}) {
        auto *fila = new QHBoxLayout;
        fila->setSpacing(8);
        fila->addWidget(new AppIconView(QStringLiteral("dot-outline"), 14, &OrvaneColors::warning, cuerpo), 0, Qt::AlignTop);
        fila->addWidget(textoPequeno(t, cuerpo, &OrvaneColors::text2), 1);
        col->addLayout(fila);
    }
    col->addWidget(textoPequeno(QStringLiteral("Solo el dueño del negocio puede activar o desactivar este ajuste."), cuerpo));
    // Both buttons capture the body and close the modal that holds it, passing the choice as the
    // result.
    auto *no = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [cuerpo] { AppModal::cerrar(cuerpo, false); }});
    no->setObjectName(QStringLiteral("cancelarAdvertencia"));
    auto *si = AppButton::primary(QStringLiteral("Entiendo, permitirlo"),
                                  {.icono = QStringLiteral("warning"), .onPressed = [cuerpo] { AppModal::cerrar(cuerpo, true); }});
    si->setObjectName(QStringLiteral("aceptarAdvertencia"));
    const QVariant r = co_await AppModal::show(contexto, QStringLiteral("Vas a permitir inventario negativo"), cuerpo,
                                               {.actions = {no, si}, .subtitle = QStringLiteral("Esto tiene consecuencias contables"), .width = 500});
    // Only a valid true result counts as acceptance. An invalid QVariant counts as a refusal.
    co_return r.isValid() && r.toBool();
}

void ConfigNegocioModal::impresion(QJsonObject config, QWidget *contexto, Destino destino, AlGuardar alGuardar)
{
    auto *d = new DialogoConfig(destino, std::move(alGuardar));
    // The stored format defaults to "a4" when config has none; the options are the "a4" and
    // "rollo" keys.
    auto *formato = desplegable(d, QStringLiteral("formatoDefecto"), QStringLiteral("FORMATO POR DEFECTO"),
                                {{QStringLiteral("a4"), QStringLiteral("Hoja A4")}, {QStringLiteral("rollo"), QStringLiteral("Rollo térmico (80mm)")}},
                                config_negocio::texto(config, QStringLiteral("doc_formato_default"), QStringLiteral("a4")));
    auto *pie = campoTexto(d, QStringLiteral("pieLegal"), QStringLiteral("PIE DE PÁGINA LEGAL"),
                           QStringLiteral("Texto fiscal para el pie de los documentos"),
                           config_negocio::texto(config, QStringLiteral("doc_pie_legal")));
    pie->setMaxLines(3);
    auto *datos = filaSwitch(d, QStringLiteral("usarDatosNegocio"), QStringLiteral("Usar datos del negocio en encabezados"),
                             QStringLiteral("Nombre y NIT reales en reportes (en vez de \"Orvane VEL\")"),
                             config_negocio::activo(config, QStringLiteral("doc_usar_datos_negocio")));
    // As with every FilaSwitch here, the change is written back so that the switch keeps it.
    QObject::connect(datos, &FilaSwitch::changed, datos, [datos](bool v) { datos->interruptor()->setValue(v); });
    d->setParcial([formato, pie, datos] {
        // The dropdown's value is converted with fromVariant, and the legal footer text is trimmed
        // before it is sent.
        return QJsonObject{{QStringLiteral("doc_formato_default"), QJsonValue::fromVariant(formato->value())},
                           {QStringLiteral("doc_usar_datos_negocio"), datos->interruptor()->value()},
                           {QStringLiteral("doc_pie_legal"), pie->text().trimmed()}};
    });
    abrir(contexto, QStringLiteral("Impresión y documentos"), QStringLiteral("Cómo salen los reportes y comprobantes"), d);
}

void ConfigNegocioModal::retenciones(QJsonObject config, QWidget *contexto, Destino destino, AlGuardar alGuardar)
{
    auto *d = new DialogoConfig(destino, std::move(alGuardar));
    // Stored as the text of a number with a point ("15.5"); shown and typed with the es-CO comma ("15,5").
    const QString guardada = config_negocio::texto(config, QStringLiteral("reteiva_tarifa"), QStringLiteral("15"));
    bool legible = false;
    const double tarifaGuardada = guardada.toDouble(&legible);
    auto *tarifa = campoTexto(d, QStringLiteral("tarifaReteiva"), QStringLiteral("TARIFA DE ReteIVA (%)"), QStringLiteral("15"),
                              legible ? moneda::formatearNumero(tarifaGuardada, 0, 2) : guardada);
    tarifa->setKeyboardType(Qt::ImhFormattedNumbersOnly);
    tarifa->setInputFormatters({cantidad::TasaInputFormatter{2}});
    d->campos()->addWidget(textoPequeno(QStringLiteral("Se aplica sobre el IVA de la venta, no sobre el subtotal. Solo se descuenta a los "
                                                       "clientes que tengan \"Retiene ReteIVA\" activo en su ficha."),
                                        d));
    auto *ciiu = campoTexto(d, QStringLiteral("actividadCiiu"), QStringLiteral("ACTIVIDAD (CIIU) POR DEFECTO"), QStringLiteral("p. ej. 4321"),
                            config_negocio::texto(config, QStringLiteral("reteica_actividad_defecto")));
    d->campos()->addWidget(textoPequeno(QStringLiteral("Se sugiere sola al dar de alta una tarifa de ICA nueva (Configuración → Tarifas de "
                                                       "ICA); ahí se puede cambiar caso por caso."),
                                        d));
    auto *dian = filaSwitch(d, QStringLiteral("transmitirReteica"), QStringLiteral("Transmitir ReteICA a la DIAN"),
                            QStringLiteral("Apagado: se calcula y se reporta, pero no viaja en la factura electrónica"),
                            config_negocio::reteicaTransmite(config));
    QObject::connect(dian, &FilaSwitch::changed, dian, [dian](bool v) { dian->interruptor()->setValue(v); });
    d->campos()->addWidget(new AppAviso(QStringLiteral("ReteICA ya se calcula y aparece en el reporte de retenciones y en el desglose de cada "
                                                    "venta. Lo único que falta es transmitirlo en la factura electrónica: tu cuenta de "
                                                    "facturación aún no tiene ese tributo habilitado ante la DIAN. Actívalo aquí solo "
                                                       "cuando lo tengas habilitado — de lo contrario, Factus rechazará la factura."),
                                        AppAviso::Tono::advertencia, d));
    d->setParcial([tarifa, ciiu, dian] {
        const std::optional<double> t = cantidad::parseCantidad(tarifa->text());
        // The rate goes back as text with a point: a typed "15,5" parses to 15.5 and is stored as
        // "15.5". Text that does not parse sends "15". The DIAN flag is sent as the strings "1" or
        // "0", while the other dialogs send JSON booleans.
        return QJsonObject{{QStringLiteral("reteiva_tarifa"), t ? QString::number(*t, 'g', 15) : QStringLiteral("15")},
                           {QStringLiteral("reteica_actividad_defecto"), ciiu->text().trimmed()},
                           {QStringLiteral("reteica_transmitir_dian"), dian->interruptor()->value() ? QStringLiteral("1") : QStringLiteral("0")}};
    });
    abrir(contexto, QStringLiteral("Retenciones (ReteIVA / ReteICA)"), QStringLiteral("Además de la retención en la fuente"), d);
}

void ConfigNegocioModal::ventas(QJsonObject config, QWidget *contexto, Destino destino, AlGuardar alGuardar)
{
    auto *d = new DialogoConfig(destino, std::move(alGuardar));
    const QJsonValue tasa = config.value(QStringLiteral("venta_iva_rate_default"));
    // A stored rate whose text is none of the keys (an integer 0 reads "0") shows the hint.
    const QString tasaTexto = (tasa.isUndefined() || tasa.isNull()) ? QStringLiteral("0.19") : config_negocio::textoDe(tasa);
    auto *iva = desplegable(d, QStringLiteral("ivaDefecto"), QStringLiteral("IVA POR DEFECTO"),
                            {{QStringLiteral("0.0"), QStringLiteral("Exento (0%)")},
                             {QStringLiteral("0.05"), QStringLiteral("Reducido (5%)")},
                             {QStringLiteral("0.19"), QStringLiteral("General (19%)")}},
                            tasaTexto);
    auto *metodo = desplegable(d, QStringLiteral("metodoPagoDefecto"), QStringLiteral("MÉTODO DE PAGO POR DEFECTO"),
                               {{QStringLiteral("Efectivo"), QStringLiteral("Efectivo")},
                                {QStringLiteral("Transferencia"), QStringLiteral("Transferencia")},
                                {QStringLiteral("Datáfono"), QStringLiteral("Datáfono")}},
                               config_negocio::texto(config, QStringLiteral("venta_metodo_pago_default"), QStringLiteral("Efectivo")));
    auto *dias = campoTexto(d, QStringLiteral("diasCredito"), QStringLiteral("DÍAS DE CRÉDITO POR DEFECTO"), QStringLiteral("30"),
                            QString::number(qint64(config_negocio::numero(config, QStringLiteral("venta_dias_credito_default"), 30))));
    dias->setKeyboardType(Qt::ImhDigitsOnly);
    dias->setInputFormatters({cantidad::EnteroInputFormatter{}});
    auto *declarante = filaSwitch(d, QStringLiteral("esDeclarante"), QStringLiteral("El negocio declara renta"),
                                  QStringLiteral("Afecta la tarifa de retención aplicada en ventas"),
                                  config_negocio::activo(config, QStringLiteral("venta_es_declarante")));
    QObject::connect(declarante, &FilaSwitch::changed, declarante, [declarante](bool v) { declarante->interruptor()->setValue(v); });
    d->setParcial([iva, metodo, dias, declarante] {
        bool ok = false;
        // The chosen key is parsed back into a number, so "0.05" is sent as 0.05. The IVA rate is
        // therefore stored as a number, while the ReteIVA rate above is stored as text.
        double r = iva->value().toString().toDouble(&ok);
        if (!ok)
            r = 0.19;
        return QJsonObject{{QStringLiteral("venta_iva_rate_default"), r},
                           {QStringLiteral("venta_es_declarante"), declarante->interruptor()->value()},
                           {QStringLiteral("venta_metodo_pago_default"), QJsonValue::fromVariant(metodo->value())},
                           {QStringLiteral("venta_dias_credito_default"), entero(dias->text(), 30)}};
    });
    abrir(contexto, QStringLiteral("Ventas e impuestos"), QStringLiteral("Valores por defecto al facturar"), d);
}

QString ConfigNegocioModal::etiquetaModo(const QString &modo)
{
    // Any mode other than the three named ones, including an empty one, is labelled Comercio.
    // descripcionModo falls back in the same way.
    if (modo == QStringLiteral("servicios"))
        return QStringLiteral("Servicios");
    if (modo == QStringLiteral("comercio_servicios"))
        return QStringLiteral("Comercio y servicios");
    if (modo == QStringLiteral("restaurante"))
        return QStringLiteral("Restaurante");
    return QStringLiteral("Comercio");
}

QString ConfigNegocioModal::descripcionModo(const QString &modo)
{
    if (modo == QStringLiteral("servicios"))
        return QStringLiteral("Se prestan servicios. El menú esconde Compras, Inventario y Ajuste de Inventario.");
    if (modo == QStringLiteral("comercio_servicios"))
        return QStringLiteral("Se venden productos y se prestan servicios. El menú muestra las dos ramas.");
    if (modo == QStringLiteral("restaurante"))
        return QStringLiteral("Se atiende en salón por mesas. El menú muestra Salón y Cuentas de Mesa, y esconde Órdenes de Servicio, "
                              "Agenda y Contratos.");
    return QStringLiteral("Se venden productos de inventario. El menú esconde la rama de Servicios, Órdenes, Agenda y Contratos.");
}

void ConfigNegocioModal::modoNegocio(QJsonObject config, QWidget *contexto)
{
    // This dialog is read-only: it only shows the mode's description, and nothing is saved.
    const QString modo = config_negocio::modo(config);
    auto *cuerpo = new QWidget;
    cuerpo->setObjectName(QStringLiteral("modoNegocio"));
    auto *col = new QVBoxLayout(cuerpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    auto *fila = new QHBoxLayout;
    fila->setSpacing(12);
    fila->addWidget(new CuadroIcono(QStringLiteral("storefront"), 20, 40, &OrvaneColors::accent, 10, cuerpo), 0, Qt::AlignTop);
    auto *desc = new QLabel(descripcionModo(modo), cuerpo);
    desc->setObjectName(QStringLiteral("descripcionModo"));
    desc->setWordWrap(true);
    fila->addWidget(desc, 1);
    col->addLayout(fila);
    col->addWidget(new AppAviso(QStringLiteral("El tipo de negocio lo define tu proveedor de Orvane VEL según el tipo de negocio. Si necesitas "
                                               "cambiarlo, escríbenos."),
                                AppAviso::Tono::advertencia, cuerpo));
    auto *ok = AppButton::primary(QStringLiteral("Entendido"), {.onPressed = [cuerpo] { AppModal::cerrar(cuerpo); }});
    // The body and the button have no parent, so when the context is gone both are deleted here.
    // Otherwise they are shown with the mode's label as the subtitle.
    [](QPointer<QWidget> c, QWidget *b, QWidget *accion, QString subtitulo) -> QCoro::Task<> {
        if (!c) {
            delete b;
            delete accion;
            co_return;
        }
        co_await AppModal::show(c, QStringLiteral("Tipo de negocio"), b, {.actions = {accion}, .subtitle = subtitulo, .width = 440});
    }(contexto, cuerpo, ok, etiquetaModo(modo));
}

// ------------------------------------------------------------------ delivery service

namespace {
QCoro::Task<> abrirDomicilio(QJsonObject config, QPointer<QWidget> contexto, ConfigNegocioModal::Destino destino, ConfigNegocioModal::AlGuardar alGuardar)
{
    // The services are fetched before any widget is built. If the context is gone when the answer
    // arrives, nothing is built.
    const QList<QJsonObject> servicios = co_await ServicioService::fetchServicios(destino.idNegocio);
    if (!contexto)
        co_return;
    auto *d = new DialogoConfig(destino, std::move(alGuardar));
    // The value the dialog opened with goes back unchanged (null included) unless another is chosen.
    const QJsonValue inicial = config.value(QStringLiteral("restaurante_id_servicio_domicilio"));
    // campo stays null when there are no services. parcial() then sends the value the dialog
    // opened with.
    AppDropdownField *campo = nullptr;
    if (servicios.isEmpty()) {
        auto *t = textoPequeno(QStringLiteral("Todavía no tienes ningún servicio creado. Crea uno (por ejemplo \"Domicilio\") en el catálogo de "
                                              "Servicios y vuelve aquí a elegirlo."),
                               d, &OrvaneColors::text2);
        t->setObjectName(QStringLiteral("sinServicios"));
        d->campos()->addWidget(t);
    } else {
        OpcionesDropdown opciones;
        // Services without a readable integer id_servicio are left out of the options.
        for (const QJsonObject &s : servicios)
            if (const std::optional<qint64> id = lectura::entero(s.value(QStringLiteral("id_servicio"))))
                opciones.append({*id, lectura::texto(s.value(QStringLiteral("nombre")))});
        const std::optional<qint64> actual = lectura::entero(inicial);
        campo = new AppDropdownField(QStringLiteral("SERVICIO DE DOMICILIO"), QStringLiteral("Sin configurar"), d);
        campo->setObjectName(QStringLiteral("servicioDomicilio"));
        campo->setOptions(std::move(opciones));
        // A stored value that is not readable as an integer sets an empty QVariant.
        campo->setValue(actual ? QVariant(*actual) : QVariant());
        QObject::connect(campo, &AppDropdownField::changed, campo, [campo](const QVariant &v) { campo->setValue(v); });
        d->campos()->addWidget(campo);
    }
    d->campos()->addWidget(textoPequeno(QString::fromUtf8("Sin configurar, el cargo de envío de un domicilio se cobra con el servicio «Cargo de envío», que se crea solo al primer cobro."), d));
    QPointer<AppDropdownField> pc(campo);
    d->setParcial([pc, inicial] {
        // Example: the dialog opens with 7. If the user picks 12, 12 is sent. If nothing is chosen
        // (the placeholder is showing), 7 goes back. A missing key is sent as null, so the key is
        // always present in the partial.
        const bool elegido = pc && !pc->muestraPlaceholder();
        return QJsonObject{{QStringLiteral("restaurante_id_servicio_domicilio"),
                            elegido ? QJsonValue(pc->value().toLongLong()) : (inicial.isUndefined() ? QJsonValue() : inicial)}};
    });
    // Unlike the other builders, this one awaits abrir, inside the coroutine.
    co_await abrir(contexto, QStringLiteral("Servicio de domicilio"), QStringLiteral("Qué servicio representa el cargo de envío al cobrar"), d);
}
}

void ConfigNegocioModal::domicilio(QJsonObject config, QWidget *contexto, Destino destino, AlGuardar alGuardar)
{
    // This returns as soon as the fetch suspends, and the dialog appears after the services
    // arrive.
    abrirDomicilio(std::move(config), contexto, std::move(destino), std::move(alGuardar));
}

// ------------------------------------------------------------------ logo

PreviaLogo::PreviaLogo(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("previaLogo"));
    // The border color is taken from the theme at paint time, so a theme change only needs a
    // repaint.
    setFixedHeight(130);
    alCambiarTema(this, [this] { update(); });
}

void PreviaLogo::setBytes(const std::optional<QByteArray> &bytes)
{
    bytes_ = bytes;
    // When fromData cannot decode the bytes, imagen_ stays null, and estado() then reports
    // "ilegible".
    imagen_ = bytes ? QImage::fromData(*bytes) : QImage();
    update();
}

QString PreviaLogo::estado() const
{
    // There are three states: no bytes or empty bytes give "sinLogo", bytes that do not decode
    // give "ilegible", and anything else gives "imagen".
    if (!bytes_ || bytes_->isEmpty())
        return QStringLiteral("sinLogo");
    return imagen_.isNull() ? QStringLiteral("ilegible") : QStringLiteral("imagen");
}

void PreviaLogo::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The half-pixel inset puts the 1 px border on pixel centres, so it is drawn crisp.
    const QRectF caja = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // White in both themes: the logo is printed on white paper.
    p.setPen(QPen(OrvaneColors::c().border, 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(caja, 12, 12);
    const QString e = estado();
    if (e == QStringLiteral("imagen")) {
        const QRectF area = caja.adjusted(12, 12, -12, -12);
        // Example: a 400×100 image in a 300×100 area scales to 300×75 and is centred, leaving 12.5
        // above and 12.5 below.
        QSizeF t = QSizeF(imagen_.size()).scaled(area.size(), Qt::KeepAspectRatio);
        p.drawImage(QRectF(area.center().x() - t.width() / 2, area.center().y() - t.height() / 2, t.width(), t.height()), imagen_);
        return;
    }
    // The fixed gray does not follow the theme, because the background is always white.
    const QColor gris(0x6b, 0x72, 0x80);
    p.setPen(gris);
    p.setFont(AppType::fuente(QStringLiteral("Inter"), 12.5, 500));
    if (e == QStringLiteral("sinLogo")) {
        pintarIcono(p, QRectF(caja.left(), caja.center().y() - 34, caja.width(), 36), QStringLiteral("image"), EstiloIcono::regular, 30, gris);
        p.drawText(QRectF(caja.left(), caja.center().y() + 6, caja.width(), 22), Qt::AlignCenter, QStringLiteral("Sin logo"));
    } else {
        p.drawText(caja, Qt::AlignCenter, QStringLiteral("No se pudo mostrar la imagen"));
    }
}

// bytes_ starts as the current logo and dataUri_ starts empty. cambiado_ starts false, so Guardar
// stays disabled until an image is chosen or the logo is removed.
DialogoLogo::DialogoLogo(qint64 idNegocio, std::optional<QByteArray> actual, ConfigNegocioModal::AlGuardarLogo alGuardar, QWidget *parent)
    : QWidget(parent), idNegocio_(idNegocio), alGuardar_(std::move(alGuardar)), bytes_(std::move(actual))
{
    setObjectName(QStringLiteral("dialogoLogo"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    previa_ = new PreviaLogo(this);
    col->addWidget(previa_);
    auto *fila = new QHBoxLayout;
    fila->setSpacing(10);
    elegir_ = AppButton::secondary(QString(), {.icono = QStringLiteral("upload-simple"), .onPressedAsync = [this] { return elegir(); }});
    elegir_->setObjectName(QStringLiteral("elegirLogo"));
    quitar_ = AppButton::ghost(QStringLiteral("Quitar"), {.icono = QStringLiteral("trash"), .onPressed = [this] { quitar(); }});
    quitar_->setObjectName(QStringLiteral("quitarLogo"));
    fila->addWidget(elegir_);
    fila->addWidget(quitar_);
    fila->addStretch(1);
    col->addLayout(fila);
    aviso_ = new AppAviso(AppAviso::Tono::advertencia, this);
    aviso_->setObjectName(QStringLiteral("mensajeLogo"));
    col->addWidget(aviso_);
    col->addWidget(textoPequeno(QStringLiteral("PNG o JPG. Las imágenes grandes se reducen solas antes de subirlas. El logo queda guardado en el "
                                               "negocio, así que se imprime desde TODOS los equipos, no solo desde este."),
                                this));
    auto *botones = new QHBoxLayout;
    botones->setSpacing(10);
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [this] { AppModal::cerrar(this); }});
    cancelar->setObjectName(QStringLiteral("cancelarLogo"));
    guardar_ = AppButton::primary(QStringLiteral("Guardar"), {.onPressedAsync = [this] { return guardar(); }});
    guardar_->setObjectName(QStringLiteral("guardarLogo"));
    botones->addWidget(cancelar, 1);
    botones->addWidget(guardar_, 1);
    col->addSpacing(6);
    col->addLayout(botones);
    pintar();
}

QString DialogoLogo::mensaje() const
{
    return aviso_->texto();
}

// pintar() is the one place where the buttons and the preview are derived from bytes_, cambiado_
// and guardando_. Each state change below ends by calling it.
void DialogoLogo::pintar()
{
    previa_->setBytes(bytes_);
    const bool hay = bytes_ && !bytes_->isEmpty();
    elegir_->setText(hay ? QStringLiteral("Cambiar imagen") : QStringLiteral("Elegir imagen"));
    elegir_->setEnabled(!guardando_);
    quitar_->setVisible(hay);
    quitar_->setEnabled(!guardando_);
    guardar_->setText(guardando_ ? QStringLiteral("Guardando...") : QStringLiteral("Guardar"));
    guardar_->setEnabled(cambiado_ && !guardando_);
}

QCoro::Task<> DialogoLogo::elegir()
{
    QPointer<DialogoLogo> yo(this);
    std::optional<LogoElegido> elegido;
    QString error;
    try {
        // A LogoInvalidoError shows its own message, and any other exception shows a generic read
        // error. A nullopt result leaves everything unchanged.
        elegido = co_await logo_negocio::elegirLogo(this);
    } catch (const LogoInvalidoError &e) {
        error = e.mensaje();
    } catch (...) {
        error = QStringLiteral("No se pudo leer el archivo.");
    }
    if (!yo)
        co_return;
    if (!error.isEmpty()) {
        // The image shown stays as it was.
        aviso_->setTexto(error);
        co_return;
    }
    if (!elegido)
        co_return;
    bytes_ = elegido->bytes;
    dataUri_ = elegido->dataUri;
    cambiado_ = true;
    aviso_->setTexto({});
    pintar();
}

void DialogoLogo::quitar()
{
    // Both the preview bytes and the upload data are cleared, so the save sends an empty dataUri_.
    bytes_.reset();
    dataUri_.reset();
    cambiado_ = true;
    aviso_->setTexto({});
    pintar();
}

QCoro::Task<> DialogoLogo::guardar()
{
    // Nothing is sent until a pick or a removal has changed something, and never while a save is
    // already in flight.
    if (guardando_ || !cambiado_)
        co_return;
    QPointer<DialogoLogo> yo(this);
    guardando_ = true;
    aviso_->setTexto({});
    pintar();
    const ResultadoServicio r = co_await NegocioService::guardarLogo(idNegocio_, dataUri_);
    if (!yo)
        co_return;   // closed meanwhile: the answer is dropped
    if (r.exito()) {
        const ConfigNegocioModal::AlGuardarLogo cb = alGuardar_;
        // The callback and the bytes are copied before the call, because the callback may close or
        // delete the dialog.
        const std::optional<QByteArray> bytes = bytes_;
        if (cb)
            cb(bytes);
        if (yo)
            AppModal::cerrar(this, true);
        co_return;
    }
    // On failure the dialog stays open, with the server's text shown in the notice and the buttons
    // enabled again.
    guardando_ = false;
    aviso_->setTexto(r.texto());
    pintar();
}

void ConfigNegocioModal::logo(QWidget *contexto, qint64 idNegocio, std::optional<QByteArray> actual, AlGuardarLogo alGuardar)
{
    auto *d = new DialogoLogo(idNegocio, std::move(actual), std::move(alGuardar));
    // The dialog is handed over as a parameter, so it lives in the coroutine frame. It is deleted
    // here if the context is already gone.
    [](QPointer<QWidget> c, DialogoLogo *cuerpo) -> QCoro::Task<> {
        if (!c) {
            delete cuerpo;
            co_return;
        }
        co_await AppModal::show(c, QStringLiteral("Logo de la empresa"), cuerpo,
                                {.subtitle = QStringLiteral("Sale impreso en las facturas de tus clientes"), .width = 460});
    }(contexto, d);
}
