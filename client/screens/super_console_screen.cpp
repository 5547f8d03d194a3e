/*
 * The super administrator's console screen. It has a header with its actions and three KPI cards,
 * and below it an AppCarga wrapping a scrolled page of superuser chips, the access-keyword chip, a
 * business search and business cards. Every shown value comes from SuperAdminNotifier's state. The
 * notifier's changed signal runs pintar, which refreshes the KPIs, the load state and the chips
 * and then calls pintarNegocios. The search runs only pintarNegocios, which skips the rebuild when
 * the filtered list has not changed. The actions open modal coroutines: the superuser and
 * access-keyword dialogs, the business-type dialog, and the reset chain (account list,
 * confirmation, temporary password). Entering a business sets the impersonated user in auth and
 * emits negocioElegido; leaving calls the notifier's salir and emits salio.
 */
#include "screens/super_console_screen.h"
#include "widgets/shared/app_button.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/superadmin_provider.h"
#include "screens/tema_oscuro_fijo.h"
#include "services/superadmin_service.h"
#include "theme/app_loader.h"
#include "theme/app_theme.h"
#include "utils/modo_negocio.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_carga.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/orvane_toast.h"
#include "widgets/texto_enlaces.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

using namespace consola;

// ---------------------------------------------------------------------------------------------
// The console

SuperConsoleScreen::SuperConsoleScreen(AmbitoRaiz &ambito, QWidget *parent) : QWidget(parent), ambito_(ambito)
{
    setObjectName(QStringLiteral("superConsoleScreen"));
    // The screen is declared opaque because paintEvent fills its whole rectangle with the
    // background colour.
    setAttribute(Qt::WA_OpaquePaintEvent);
    TemaOscuroFijo::instalar(this);

    // The header's band spans the page as on every other screen; the page's room is below it.
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // Every callback the screen hands out holds this weak pointer, so a late tap after destruction
    // does nothing.
    QPointer<SuperConsoleScreen> yo(this);
    cabecera_ = new AppPageHeader(QStringLiteral("Consola de superusuario"), QStringLiteral("Administración cross-negocio del sistema"), this);
    auto *acciones = new QWidget(cabecera_);
    auto *fa = new QHBoxLayout(acciones);
    fa->setContentsMargins(0, 0, 0, 0);
    fa->setSpacing(10);
    auto *nuevo = AppButton::primary(QStringLiteral("Nuevo superusuario"), {.icono = QStringLiteral("user-plus"), .onPressed = [yo] {
                                         if (yo)
                                             sinExcepciones(yo->abrirDialogoSuperusuario());
                                     }},
                                     acciones);
    nuevo->setObjectName(QStringLiteral("nuevoSuperusuario"));
    fa->addWidget(nuevo);
    auto *salirB = AppButton::ghost(QStringLiteral("Salir"), {.icono = QStringLiteral("sign-out"), .onPressed = [yo] {
                                        if (yo)
                                            yo->salir();
                                    }},
                                    acciones);
    salirB->setObjectName(QStringLiteral("salirConsola"));
    fa->addWidget(salirB);
    cabecera_->addAction(acciones);
    const QList<QPair<QString, QString>> figuras = {{QStringLiteral("Negocios"), QStringLiteral("buildings")},
                                                   {QStringLiteral("Usuarios totales"), QStringLiteral("users")},
                                                   {QStringLiteral("Empleados totales"), QStringLiteral("identification-card")}};
    // The KPI order must match the keys in pintar, which pairs kpis_[i] with the i-th key:
    // businesses, users, employees.
    for (const auto &f : figuras) {
        auto *k = new AppKpiCard(f.first, QStringLiteral("—"), f.second);
        kpis_ << k;
        cabecera_->addKpi(k);
    }
    col->addWidget(cabecera_);
    auto *cuerpo = new QVBoxLayout;
    cuerpo->setContentsMargins(28, 24, 28, 28);
    col->addLayout(cuerpo, 1);

    // AppCarga's retry reloads the console through cargar.
    carga_ = new AppCarga([yo] {
        if (yo)
            sinExcepciones(yo->cargar());
    }, this);
    carga_->setObjectName(QStringLiteral("cargaConsola"));
    cuerpo->addWidget(carga_, 1);

    scroll_ = new QScrollArea;
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setObjectName(QStringLiteral("contenidoConsola"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // widgetResizable with the horizontal bar off makes the page follow the viewport's width; only
    // vertical scrolling remains.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and the page are transparent so the screen's painted background shows through.
    scroll_->viewport()->setAutoFillBackground(false);
    auto *lienzo = new QWidget;
    lienzo->setAutoFillBackground(false);
    scroll_->setWidget(lienzo);
    carga_->setContenido(scroll_);

    auto *c = new QVBoxLayout(lienzo);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(0);
    c->addWidget(tituloSeccion(QStringLiteral("Superusuarios"), lienzo));
    c->addSpacing(12);
    cajaChips_ = new QWidget(lienzo);
    chips_ = new FlujoLayout(cajaChips_, Qt::AlignLeft, 10, 10);
    c->addWidget(cajaChips_);
    c->addSpacing(28);
    c->addWidget(tituloSeccion(QStringLiteral("Acceso secreto"), lienzo));
    c->addSpacing(12);
    // The starting text is the same not-configured text that pintar uses, so nothing changes until
    // the state says the keyword is set.
    chipClave_ = new ChipConsola(QStringLiteral("key"), QStringLiteral("Palabra clave sin configurar (ver logs del servidor)"), [yo] {
        if (yo)
            sinExcepciones(yo->abrirDialogoClaveAcceso());
    }, lienzo);
    chipClave_->setObjectName(QStringLiteral("chipClave"));
    c->addWidget(chipClave_, 0, Qt::AlignLeft);
    c->addSpacing(28);
    auto *filaNeg = new QHBoxLayout;
    filaNeg->setContentsMargins(0, 0, 0, 0);
    filaNeg->addWidget(tituloSeccion(QStringLiteral("Negocios"), lienzo), 0, Qt::AlignVCenter);
    filaNeg->addStretch(1);
    busqueda_ = new AppSearchBar(QStringLiteral("Buscar negocio o NIT..."), lienzo);
    busqueda_->setObjectName(QStringLiteral("buscarNegocio"));
    busqueda_->setEnLinea();
    busqueda_->setAncho(300);
    filaNeg->addWidget(busqueda_);
    c->addLayout(filaNeg);
    c->addSpacing(12);
    cajaNegocios_ = new QWidget(lienzo);
    listaNegocios_ = new QVBoxLayout(cajaNegocios_);
    listaNegocios_->setContentsMargins(0, 0, 0, 0);
    listaNegocios_->setSpacing(0);
    c->addWidget(cajaNegocios_);
    vacio_ = super::etiqueta(QStringLiteral("Sin negocios registrados"), 13.5, 400, &OrvaneColors::text3, lienzo);
    vacio_->setObjectName(QStringLiteral("sinNegocios"));
    vacio_->setAlignment(Qt::AlignCenter);
    vacio_->setContentsMargins(0, 40, 0, 40);
    c->addWidget(vacio_);
    c->addStretch(1);

    // Typing in the search rebuilds only the business list. Any change in the notifier repaints
    // everything.
    connect(busqueda_, &AppSearchBar::changed, this, [this] { pintarNegocios(); });
    connect(&ambito_.de<SuperAdminNotifier>(), &NotificadorBase::changed, this, [this] { pintar(); });
    // This first paint runs before any data exists, so the KPIs show "—" and there are no chips.
    pintar();
    // The console loads once, after its first frame.
    QTimer::singleShot(0, this, [this] { sinExcepciones(cargar()); });
}

QCoro::Task<void> SuperConsoleScreen::cargar()
{
    co_await ambito_.de<SuperAdminNotifier>().cargarConsola();
}

void SuperConsoleScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), OrvaneColors::c().bg);
}

QList<QJsonObject> SuperConsoleScreen::filtrar(const QList<QJsonObject> &negocios, const QString &busqueda)
{
    // The match is trimmed and case-insensitive on the name or the NIT: " Pan " becomes "pan" and
    // matches "Panadería". An empty query returns the list unchanged.
    const QString q = busqueda.trimmed().toLower();
    if (q.isEmpty())
        return negocios;
    QList<QJsonObject> r;
    for (const QJsonObject &n : negocios) {
        const QString nombre = comoTexto(n.value(QStringLiteral("nombre_negocio"))).toLower();
        const QString nit = comoTexto(n.value(QStringLiteral("nit"))).toLower();
        if (nombre.contains(q) || nit.contains(q))
            r << n;
    }
    return r;
}

bool SuperConsoleScreen::muestraCargador() const
{
    return carga_->estado().cargandose();
}

bool SuperConsoleScreen::muestraVacio() const
{
    // isVisibleTo checks visibility relative to these parents, so the answer does not depend on
    // whether the screen itself is shown.
    return scroll_->isVisibleTo(this) && vacio_->isVisibleTo(scroll_->widget());
}

QList<NegocioCard *> SuperConsoleScreen::tarjetas() const
{
    QList<NegocioCard *> r;
    // Non-card items are skipped.
    for (int i = 0; i < listaNegocios_->count(); ++i)
        if (auto *t = qobject_cast<NegocioCard *>(listaNegocios_->itemAt(i)->widget()))
            r << t;
    return r;
}

QList<ChipConsola *> SuperConsoleScreen::chipsSuperusuarios() const
{
    QList<ChipConsola *> r;
    for (int i = 0; i < chips_->count(); ++i)
        if (auto *t = qobject_cast<ChipConsola *>(chips_->itemAt(i)->widget()))
            r << t;
    return r;
}

void SuperConsoleScreen::pintar()
{
    const SuperAdminState &s = ambito_.de<SuperAdminNotifier>().state();
    const QStringList claves = {QStringLiteral("total_negocios"), QStringLiteral("total_usuarios"), QStringLiteral("total_empleados")};
    // The number of KPI cards drives the loop, and claves.at(i) supplies the key; until metricas
    // exists every card shows "—".
    for (int i = 0; i < kpis_.size(); ++i)
        kpis_[i]->setValue(s.metricas ? numeroComoTexto(s.metricas->value(claves.at(i))) : QStringLiteral("—"));
    // A reload keeps the console on screen; a failed read shows its failure and "Reintentar".
    if (s.carga.fallo())
        carga_->setEstado(s.carga);
    else
        carga_->setEstado(s.isLoading && !s.metricas ? EstadoCarga::cargando() : EstadoCarga::cargada());

    // Every chip is removed, including an earlier failure row, and deleted later before the
    // current accounts are added again.
    while (QLayoutItem *it = chips_->takeAt(0)) {
        if (it->widget())
            it->widget()->deleteLater();
        delete it;
    }
    QPointer<SuperConsoleScreen> yo(this);
    for (const QJsonObject &cuenta : s.superusuarios) {
        // Each chip captures its own account by value, so tapping it opens the edit dialog for
        // that account.
        auto *chip = new ChipConsola(QStringLiteral("user-circle"),
                                     QStringLiteral("@") + comoTexto(cuenta.value(QStringLiteral("username"))), [yo, cuenta] {
                                         if (yo)
                                             sinExcepciones(yo->abrirDialogoSuperusuario(cuenta));
                                     },
                                     cajaChips_);
        chips_->addWidget(chip);
        // Chips added to an already visible parent must be shown explicitly.
        chip->show();
    }
    if (s.superusuariosFallidos) {
        // The accounts could not be read: said beside what is still shown, with its own retry.
        auto *fallo = new QWidget(cajaChips_);
        fallo->setObjectName(QStringLiteral("falloSuperusuarios"));
        auto *h = new QHBoxLayout(fallo);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        h->addWidget(new AppIconView(QStringLiteral("warning-circle"), 16, &OrvaneColors::danger, fallo));
        h->addWidget(AppType::etiqueta(QStringLiteral("No se pudo cargar la lista de superusuarios"), AppTextStyle::caption,
                                       &OrvaneColors::danger, fallo));
        auto *reintentar = AppButton::secondary(QStringLiteral("Reintentar"), {.icono = QStringLiteral("arrow-clockwise"),
                                                                               .onPressedAsync = [yo]() -> QCoro::Task<> {
                                                                                   if (yo)
                                                                                       co_await yo->ambito_.de<SuperAdminNotifier>().cargarConsola();
                                                                               },
                                                                               .small = true});
        reintentar->setObjectName(QStringLiteral("reintentarSuperusuarios"));
        h->addWidget(reintentar);
        chips_->addWidget(fallo);
        fallo->show();
    }
    // With no chips and no failure row, the box is hidden so that it leaves no empty gap.
    cajaChips_->setVisible(!s.superusuarios.isEmpty() || s.superusuariosFallidos);
    chipClave_->setTexto(s.claveAccesoSuperConfigurada ? QStringLiteral("Palabra clave configurada")
                                                       : QStringLiteral("Palabra clave sin configurar (ver logs del servidor)"));
    pintarNegocios();
}

void SuperConsoleScreen::pintarNegocios()
{
    const SuperAdminState &s = ambito_.de<SuperAdminNotifier>().state();
    const QList<QJsonObject> visibles = filtrar(s.negocios, busqueda_->text());
    // If the filtered list equals the one last drawn, nothing is rebuilt. primerPintado_ forces
    // the first build even when the list is empty, so that vacio_ is set.
    if (primerPintado_ && visibles == negociosPintados_)
        return;
    primerPintado_ = true;
    negociosPintados_ = visibles;
    while (QLayoutItem *it = listaNegocios_->takeAt(0)) {
        if (it->widget()) {
            // Old cards are hidden at once so they do not stay visible until deleteLater removes
            // them.
            it->widget()->hide();
            it->widget()->deleteLater();
        }
        delete it;
    }
    QPointer<SuperConsoleScreen> yo(this);
    for (const QJsonObject &n : visibles) {
        NegocioCard::Acciones a;
        // Each card's three callbacks capture a copy of its own business object.
        a.entrar = [yo, n] {
            if (yo)
                yo->entrar(n);
        };
        a.tipo = [yo, n] {
            if (yo)
                sinExcepciones(yo->gestionarTipoNegocio(n));
        };
        a.reset = [yo, n] {
            if (yo)
                sinExcepciones(yo->resetearPasswordNegocio(n));
        };
        auto *card = new NegocioCard(n, a, cajaNegocios_);
        listaNegocios_->addWidget(card);
        card->show();
    }
    // The empty label shows whenever the filter leaves nothing, including when a search matches no
    // business.
    vacio_->setVisible(visibles.isEmpty());
}

void SuperConsoleScreen::entrar(const QJsonObject &negocio)
{
    // The auth user is replaced with the context built from this business before the screen
    // announces the choice.
    ambito_.auth().setUsuario(contextoImpersonacion(negocio));
    emit negocioElegido();
}

void SuperConsoleScreen::salir()
{
    QPointer<SuperConsoleScreen> yo(this);
    AmbitoRaiz &ambito = ambito_;
    // The notifier's salir may lead to this screen being destroyed or hidden, so salio is emitted
    // only if the screen is still alive and visible.
    ambito.de<SuperAdminNotifier>().salir();
    if (!yo || !isVisible())
        return;
    emit salio();
}

QCoro::Task<void> SuperConsoleScreen::abrirDialogoSuperusuario(std::optional<QJsonObject> superusuario)
{
    // Whether this is a new account is decided before the optional is moved into the dialog.
    const bool nuevo = !superusuario.has_value();
    auto *cuerpo = new DialogoSuperusuario(ambito_, std::move(superusuario));
    co_await AppModal::show(this, nuevo ? QStringLiteral("Nuevo superusuario") : QStringLiteral("Editar superusuario"), cuerpo,
                            {.subtitle = nuevo ? QStringLiteral("Cuenta cross-negocio con acceso total al sistema.")
                                               : QStringLiteral("Deja la contraseña vacía para no cambiarla."),
                             .width = 420});
}

QCoro::Task<void> SuperConsoleScreen::abrirDialogoClaveAcceso()
{
    auto *cuerpo = new DialogoClaveAcceso(ambito_);
    co_await AppModal::show(this, QStringLiteral("Nueva palabra clave de acceso"), cuerpo,
                            {.subtitle = QStringLiteral("Se escribe en el campo de usuario del login para abrir esta consola. "
                                                        "Por seguridad no se muestra la actual — esto la reemplaza."),
                             .width = 420});
}

// ---------------------------------------------------------------------------------------------
// Password reset of one account of a business

QCoro::Task<void> SuperConsoleScreen::resetearPasswordNegocio(QJsonObject negocio)
{
    QPointer<SuperConsoleScreen> yo(this);
    // A missing id_negocio asks the service for business 0.
    const qint64 idNegocio = lectura::entero(negocio.value(QStringLiteral("id_negocio"))).value_or(0);
    const std::optional<QJsonObject> detalle = co_await SuperAdminService::fetchNegocio(idNegocio);
    // The fetch awaits the network, so the screen is checked again before any toast or dialog is
    // shown.
    if (!yo || !yo->isVisible())
        co_return;
    if (!detalle) {
        OrvaneToast::error(this, QStringLiteral("No se pudo cargar el negocio"));
        co_return;
    }
    // Each account in usuarios_lista becomes one row. An empty list stops the flow with a toast
    // instead of opening an empty dialog.
    const QList<QJsonObject> cuentas = lectura::objetos(detalle->value(QStringLiteral("usuarios_lista")).toArray());
    if (cuentas.isEmpty()) {
        OrvaneToast::error(this, QStringLiteral("Este negocio no tiene cuentas registradas"));
        co_return;
    }
    auto *cuerpo = new QWidget;
    cuerpo->setObjectName(QStringLiteral("cuentasNegocio"));
    auto *col = new QVBoxLayout(cuerpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    for (const QJsonObject &cuenta : cuentas) {
        auto *fila = new CajaBorde(QMargins(12, 10, 12, 10), cuerpo);
        fila->setObjectName(QStringLiteral("cuenta_") + comoTexto(cuenta.value(QStringLiteral("username"))));
        auto *h = new QHBoxLayout;
        h->setSpacing(10);
        fila->contenido()->addLayout(h);
        auto *datos = new QVBoxLayout;
        datos->setSpacing(2);
        datos->addWidget(super::etiqueta(QStringLiteral("@") + textoONada(cuenta.value(QStringLiteral("username")), QStringLiteral("-")),
                                         13, 700, &OrvaneColors::text1, fila));
        // The role name falls back to the raw rol field when rol_nombre is missing or empty.
        QString rolTexto = comoTexto(cuenta.value(QStringLiteral("rol_nombre")));
        if (rolTexto.isEmpty())
            rolTexto = comoTexto(cuenta.value(QStringLiteral("rol")));
        auto *segunda = super::etiqueta(comoTexto(cuenta.value(QStringLiteral("nombre_completo"))) + QStringLiteral(" · ") + rolTexto, 11,
                                        400, &OrvaneColors::text3, fila);
        // An Ignored horizontal policy lets a long name and role line shrink instead of widening
        // the dialog.
        segunda->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        datos->addWidget(segunda);
        h->addLayout(datos, 1);
        // Each button captures the business id and its own account, and opens a separate
        // confirmation above this list.
        auto *b = AppButton::secondary(QStringLiteral("Restablecer"), {.icono = QStringLiteral("key"), .onPressed = [yo, idNegocio, cuenta] {
                                           if (yo)
                                               sinExcepciones(yo->confirmarResetIndividual(idNegocio, cuenta));
                                       },
                                                                       .small = true},
                                       fila);
        b->setObjectName(QStringLiteral("restablecerCuenta"));
        h->addWidget(b);
        col->addWidget(fila);
    }
    // The Close button holds only a weak pointer to the body, so a tap after the dialog is gone
    // does nothing.
    QPointer<QWidget> dentro(cuerpo);
    auto *cerrar = AppButton::secondary(QStringLiteral("Cerrar"), {.onPressed = [dentro] {
                                            if (dentro)
                                                AppModal::cerrar(dentro);
                                        }});
    co_await AppModal::show(this, QStringLiteral("Restablecer contraseña"), cuerpo,
                            {.actions = {cerrar}, .maxHeight = 520,
                             .subtitle = comoTexto(negocio.value(QStringLiteral("nombre_negocio"))), .width = 460});
}

QCoro::Task<void> SuperConsoleScreen::confirmarResetIndividual(qint64 idNegocio, QJsonObject cuenta)
{
    QPointer<SuperConsoleScreen> yo(this);
    const QString usuario = QStringLiteral("@") + textoONada(cuenta.value(QStringLiteral("username")), QStringLiteral("-"));
    auto *cuerpo = new ConfirmacionReset(idNegocio, cuenta);
    // The confirmation cannot be dismissed by clicking outside it; it closes only through its own
    // controls.
    const QVariant r = co_await AppModal::show(this, QStringLiteral("¿Restablecer la contraseña de ") + usuario + QStringLiteral("?"),
                                               cuerpo, {.barrierDismissible = false, .width = 400});
    // An invalid result means the reset was not done, or the screen is gone, so no password is
    // shown.
    if (!r.isValid() || !yo || !yo->isVisible())
        co_return;
    // The confirmation's answer arrives as a variant map and is read back as JSON. A missing
    // password_temporal shows an empty value.
    const QJsonObject respuesta = QJsonObject::fromVariantMap(r.toMap());
    co_await mostrarPasswordTemporal(usuario, comoTexto(respuesta.value(QStringLiteral("password_temporal"))));
}

QCoro::Task<void> SuperConsoleScreen::mostrarPasswordTemporal(QString usuario, QString temporal)
{
    auto *cuerpo = new QWidget;
    cuerpo->setObjectName(QStringLiteral("passwordTemporal"));
    auto *col = new QVBoxLayout(cuerpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *texto = super::etiqueta(QStringLiteral("Compártela por un canal seguro; esta es la única vez que se muestra."), 13.5, 400,
                                  &OrvaneColors::text2, cuerpo);
    texto->setWordWrap(true);
    col->addWidget(texto);
    col->addSpacing(16);
    auto *caja = new CajaBorde(QMargins(14, 10, 8, 10), cuerpo);
    auto *h = new QHBoxLayout;
    caja->contenido()->addLayout(h);
    auto *valor = new QLabel(temporal, caja);
    valor->setObjectName(QStringLiteral("valorTemporal"));
    // The password can be selected by mouse or keyboard, besides being copied with the button.
    valor->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QLabel *vp = valor;
    alCambiarTema(valor, [vp] {
        vp->setFont(AppType::fuente(QStringLiteral("JetBrains Mono"), 17, 700, 1.2));
        QPalette pal = vp->palette();
        pal.setColor(QPalette::WindowText, OrvaneColors::c().text1);
        vp->setPalette(pal);
    });
    h->addWidget(valor, 1);
    QPointer<QWidget> dentro(cuerpo);
    OrvanePressable *copiar = OrvanePressable::botonIcono(
        {.icono = QStringLiteral("copy"), .tam = 16, .radio = 6, .padding = 6, .tooltip = QStringLiteral("Copiar"),
         .onTap = [dentro, temporal] {
             // The password is captured by value, so copying works even after the body is deleted;
             // only the toast needs the body to still exist.
             QGuiApplication::clipboard()->setText(temporal);
             if (dentro)
                 OrvaneToast::success(dentro, QStringLiteral("Copiada al portapapeles"));
         }});
    // botonIcono creates the button without a parent, so it is placed in the box here.
    copiar->setParent(caja);
    copiar->setObjectName(QStringLiteral("copiarTemporal"));
    h->addWidget(copiar);
    col->addWidget(caja);
    auto *listo = AppButton::primary(QStringLiteral("Listo"), {.onPressed = [dentro] {
                                         // Closing with true, together with a barrier that cannot
                                         // be dismissed, makes Done the only way out of this
                                         // dialog.
                                         if (dentro)
                                             AppModal::cerrar(dentro, true);
                                     }});
    listo->setObjectName(QStringLiteral("listoTemporal"));
    co_await AppModal::show(this, QStringLiteral("Contraseña temporal para ") + usuario, cuerpo,
                            {.actions = {listo}, .barrierDismissible = false, .width = 420});
}

QCoro::Task<void> SuperConsoleScreen::gestionarTipoNegocio(QJsonObject negocio)
{
    // The body changes the mode through the notifier itself; this flow only opens it and waits for
    // it to close.
    auto *cuerpo = new TipoNegocioBody(ambito_, negocio);
    co_await AppModal::show(this, QStringLiteral("Gestionar tipo de negocio"), cuerpo,
                            {.maxHeight = 640, .subtitle = comoTexto(negocio.value(QStringLiteral("nombre_negocio"))),
                             .width = 520});
}
