#include "screens/contratos_screen.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/sede_provider.h"
#include "screens/contrato_form_screen.h"
#include "screens/cobro_documento.h"
#include "screens/cotizaciones_comun.h"
#include "services/config_service.h"
#include "services/contrato_service.h"
#include "services/venta_service.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/fechas.h"
#include "utils/moneda.h"
#include "utils/reloj.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_caja_tono.h"
#include "widgets/shared/app_fila_dato.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/icono_linea.h"
#include "widgets/shared/app_list_page.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"
#include "widgets/ventas/modal_cobro.h"
#include "widgets/shared/orvane_toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>

#include <algorithm>
#include <QVBoxLayout>

namespace {
const QString kEstado = QStringLiteral("estado");

QString texto(const QJsonObject &o, const char *clave, const QString &siFalta = {})
{
    return lectura::texto(o.value(QLatin1String(clave)), siFalta);
}

double numero(const QJsonObject &o, const char *clave)
{
    return lectura::numero(o.value(QLatin1String(clave)));
}

QString dinero(double pesos) { return moneda::formatoMoneda(pesos); }

QString codigoContrato(const QJsonObject &c)
{
    return c.value(QStringLiteral("codigo_comercial")).isString() ? texto(c, "codigo_comercial")
                                                                  : QStringLiteral("#") + QString::number(lectura::entero(c.value(QStringLiteral("id_contrato"))).value_or(0));
}

QString periodo(const QJsonObject &g)
{
    if (!fechas::leer(g.value(QStringLiteral("periodo_inicio"))) || !fechas::leer(g.value(QStringLiteral("periodo_fin"))))
        return QStringLiteral("-");
    return fechas::textoFecha(g.value(QStringLiteral("periodo_inicio"))) + QStringLiteral(" - ") + fechas::textoFecha(g.value(QStringLiteral("periodo_fin")));
}

QLabel *etiqueta(const QString &t, AppTextStyle estilo, RolColor rol, QWidget *padre, const QString &nombre = {}, int peso = 0)
{
    QLabel *l = AppType::etiqueta(t, estilo, rol, padre);
    l->setWordWrap(true);
    if (!nombre.isEmpty())
        l->setObjectName(nombre);
    if (peso > 0) {
        QFont f = l->font();
        f.setWeight(QFont::Weight(peso));
        l->setFont(f);
    }
    return l;
}

// A label-and-value row of a detail.
QWidget *fila(const QString &e, const QString &v, QWidget *padre, const QString &nombre = {}, RolColor rol = nullptr, bool grande = false)
{
    return new AppFilaDato(e, v, {.rol = rol, .fuerte = true, .grande = grande, .nombre = nombre}, padre);
}
}

// ---------------------------------------------------------------- contract detail

ContratoDetalleView::ContratoDetalleView(AmbitoRaiz &ambito, QJsonObject c, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("contratoDetalle"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(new AppStatusBadge(estadoContrato(texto(c, "estado")), this), 0, Qt::AlignLeft);
    if (c.value(QStringLiteral("nombre_cliente")).isString())
        col->addWidget(etiqueta(QStringLiteral("Cliente: ") + texto(c, "nombre_cliente"), AppTextStyle::body, &OrvaneColors::text1, this,
                                QStringLiteral("cliente"), 600));
    if (c.value(QStringLiteral("identificacion_cliente")).isString())
        col->addWidget(etiqueta(QStringLiteral("Identificación: ") + texto(c, "identificacion_cliente"), AppTextStyle::caption, &OrvaneColors::text3, this));
    if (const std::optional<qint64> sede = lectura::entero(c.value(QStringLiteral("id_sede"))))
        col->addWidget(etiqueta(QStringLiteral("Sede: ") + ambito.sede().state().nombreSede(QJsonValue(*sede)), AppTextStyle::caption, &OrvaneColors::text2, this,
                                QStringLiteral("sede")));
    const std::optional<qint64> dia = lectura::entero(c.value(QStringLiteral("dia_corte")));
    col->addWidget(etiqueta(etiquetaPeriodicidad(texto(c, "periodicidad")) + QStringLiteral(" · corte día ") + (dia ? QString::number(*dia) : QStringLiteral("-")),
                            AppTextStyle::body, &OrvaneColors::text2, this, QStringLiteral("periodicidad")));
    col->addWidget(etiqueta(QStringLiteral("Vigencia: ") + fechas::textoFecha(c.value(QStringLiteral("fecha_inicio"))) + QStringLiteral(" → ")
                                + fechas::textoFecha(c.value(QStringLiteral("fecha_fin")), QStringLiteral("indefinido")),
                            AppTextStyle::body, &OrvaneColors::text2, this, QStringLiteral("vigencia")));
    col->addWidget(etiqueta(fechas::leer(c.value(QStringLiteral("proxima_generacion")))
                                ? QStringLiteral("Próxima generación: ") + fechas::textoFecha(c.value(QStringLiteral("proxima_generacion")))
                                : QStringLiteral("Sin próxima generación programada"),
                            AppTextStyle::body, &OrvaneColors::text1, this, QStringLiteral("proxima"), 600));
    col->addWidget(new AppDivisor(this));
    const QString tipo = texto(c, "tipo_venta", QStringLiteral("Contado"));
    QString cobro = QStringLiteral("COBRO PACTADO: ") + tipo;
    cobro += tipo == QStringLiteral("Crédito") ? QStringLiteral(" · %1 días").arg(lectura::entero(c.value(QStringLiteral("dias_credito"))).value_or(0))
                                               : QStringLiteral(" · ") + texto(c, "metodo_pago", QStringLiteral("-"));
    cobro += lectura::esVerdadero(c.value(QStringLiteral("facturar_electronicamente"))) ? QStringLiteral(" · con factura electrónica")
                                                                                         : QStringLiteral(" · sin factura electrónica");
    col->addWidget(etiqueta(cobro, AppTextStyle::caption, &OrvaneColors::text2, this, QStringLiteral("cobro"), 600));
    for (const QJsonValue &v : c.value(QStringLiteral("detalles")).toArray()) {
        const QJsonObject d = v.toObject();
        auto *w = new QWidget(this);
        w->setObjectName(QStringLiteral("lineaContrato"));
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 2, 0, 2);
        h->addWidget(new IconoLinea(texto(d, "tipo_item") == QStringLiteral("servicio"), w), 0, Qt::AlignTop);
        auto *izq = new QVBoxLayout;
        izq->addWidget(etiqueta(texto(d, "nombre", QStringLiteral("Ítem")), AppTextStyle::body, &OrvaneColors::text1, w, {}, 700));
        izq->addWidget(etiqueta(QStringLiteral("Unitario: ") + dinero(numero(d, "precio_unitario")), AppTextStyle::caption, &OrvaneColors::text3, w));
        h->addLayout(izq, 1);
        auto *der = new QVBoxLayout;
        der->addWidget(etiqueta(QStringLiteral("x") + cantidad::formatearCantidad(numero(d, "cantidad")), AppTextStyle::caption, &OrvaneColors::text1, w, {}, 700),
                       0, Qt::AlignRight);
        const double monto = d.value(QStringLiteral("subtotal")).isDouble() ? numero(d, "subtotal") : numero(d, "precio_unitario") * numero(d, "cantidad");
        der->addWidget(etiqueta(dinero(monto), AppTextStyle::body, &OrvaneColors::accent, w, {}, 700), 0, Qt::AlignRight);
        h->addLayout(der);
        col->addWidget(w);
    }
    col->addWidget(new AppDivisor(this));
    col->addWidget(fila(QStringLiteral("Subtotal (pactado)"), dinero(numero(c, "subtotal")), this, QStringLiteral("subtotal")));
    col->addWidget(fila(QStringLiteral("IVA (pactado)"), dinero(numero(c, "iva")), this, QStringLiteral("iva")));
    col->addWidget(fila(QStringLiteral("TOTAL PACTADO"), dinero(numero(c, "total")), this, QStringLiteral("totalPactado"), &OrvaneColors::accent, true));
    const QString notas = texto(c, "notas");
    if (!notas.trimmed().isEmpty()) {
        col->addWidget(new AppDivisor(this));
        col->addWidget(etiqueta(QStringLiteral("NOTAS"), AppTextStyle::label, &OrvaneColors::text3, this));
        col->addWidget(etiqueta(notas, AppTextStyle::body, &OrvaneColors::text1, this, QStringLiteral("notas")));
    }
}

// ---------------------------------------------------------------- the screen

ContratosScreen::ContratosScreen(AmbitoRaiz &ambito, QWidget *parent) : QWidget(parent), ambito_(ambito)
{
    setObjectName(QStringLiteral("contratosScreen"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    cabecera_ = new AppPageHeader(QStringLiteral("Contratos"), QStringLiteral("Acuerdos de facturación recurrente y su bandeja de aprobación"), this);
    col->addWidget(cabecera_);
    filaPestanas_ = new QWidget(this);
    pestanas_ = new AppSegmented({{0, QStringLiteral("Contratos")}, {1, QStringLiteral("Pendientes de aprobar")}}, filaPestanas_);
    pestanas_->setObjectName(QStringLiteral("pestanasContratos"));
    // 440 px, or what both names need with a larger text.
    pestanas_->setFixedWidth(std::max(440, pestanas_->sizeHint().width()));
    connect(pestanas_, &AppSegmented::changed, this, [this](const QVariant &v) { elegirPestana(v.toInt()); });
    auto *fila = new QHBoxLayout(filaPestanas_);
    fila->setContentsMargins(28, 4, 28, 0);
    fila->addWidget(pestanas_);
    fila->addStretch(1);
    col->addWidget(filaPestanas_);
    pila_ = new QStackedWidget(this);
    col->addWidget(pila_, 1);
    elegirPestana(0);
}

void ContratosScreen::elegirPestana(int indice)
{
    pestanas_->setSelected(indice);
    // The tab left is discarded with its filters and data; the one chosen is built and loads anew.
    if (actual_) {
        pila_->removeWidget(actual_);
        actual_->deleteLater();
    }
    QWidget *w = nullptr;
    if (indice == 1) {
        auto *t = new TabPendientes(ambito_, pila_);
        connect(t, &TabPendientes::cargado, this, &ContratosScreen::cargado);
        w = t;
    } else {
        auto *t = new TabContratos(ambito_, pila_);
        connect(t, &TabContratos::cargado, this, &ContratosScreen::cargado);
        // The editor is a page of its own, with its own header and way back: the screen's header
        // and tabs give it their room while it shows (and no tab can drop it unasked).
        connect(t, &TabContratos::editando, this, [this](bool si) {
            cabecera_->setVisible(!si);
            filaPestanas_->setVisible(!si);
        });
        w = t;
    }
    actual_ = w;
    pila_->addWidget(w);
    pila_->setCurrentWidget(w);
}

// ---------------------------------------------------------------- contracts tab

TabContratos::TabContratos(AmbitoRaiz &ambito, QWidget *parent) : QWidget(parent), ambito_(ambito)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    pila_ = new QStackedWidget(this);
    col->addWidget(pila_);
    pagina_ = new AppListPage({.busqueda = QStringLiteral("Buscar por código, cliente o identificación..."),
                               .iconoVacio = QStringLiteral("file-text"),
                               .textoVacio = QStringLiteral("No se encontraron contratos"),
                               .anchosEsqueleto = {10, 18, 12, 14, 12, 14},
                               .espera = std::chrono::milliseconds(0)},
                              pila_);
    pila_->addWidget(pagina_);
    kpiTotal_ = new AppKpiCard(QStringLiteral("Total contratos"), QStringLiteral("0"), QStringLiteral("file-text"));
    kpiTotal_->setObjectName(QStringLiteral("kpiTotal"));
    kpiActivos_ = new AppKpiCard(QStringLiteral("Activos"), QStringLiteral("0"), QStringLiteral("check-circle"));
    kpiActivos_->setObjectName(QStringLiteral("kpiActivos"));
    kpiSuspendidos_ = new AppKpiCard(QStringLiteral("Suspendidos"), QStringLiteral("0"), QStringLiteral("pause-circle"));
    kpiSuspendidos_->setObjectName(QStringLiteral("kpiSuspendidos"));
    kpiRenovar_ = new AppKpiCard(QStringLiteral("Por renovar (30 días)"), QStringLiteral("0"), QStringLiteral("calendar"));
    kpiRenovar_->setObjectName(QStringLiteral("kpiRenovar"));
    for (AppKpiCard *k : {kpiTotal_, kpiActivos_, kpiSuspendidos_, kpiRenovar_})
        pagina_->cabecera()->addKpi(k);
    if (::puede(ambito_.auth().state(), QStringLiteral("CONTRATOS"), QStringLiteral("crear"))) {
        auto *nuevoB = AppButton::primary(QStringLiteral("Nuevo contrato"), {.icono = QStringLiteral("plus"), .onPressed = [this] { nuevo(); }, .small = true});
        nuevoB->setObjectName(QStringLiteral("nuevoContrato"));
        pagina_->cabecera()->addAction(nuevoB);
    }
    auto *filtro = new AppFilterDropdown(QStringLiteral("Estado"), QList<GrupoFiltro>{{.clave = kEstado,
                                                                                      .titulo = QStringLiteral("ESTADO"),
                                                                                      .opciones = {{QStringLiteral("borrador"), QStringLiteral("Borrador")},
                                                                                                   {QStringLiteral("activo"), QStringLiteral("Activo")},
                                                                                                   {QStringLiteral("suspendido"), QStringLiteral("Suspendido")},
                                                                                                   {QStringLiteral("terminado"), QStringLiteral("Terminado")}},
                                                                                      .etiquetaTodos = QStringLiteral("Todas")}});
    filtro->setObjectName(QStringLiteral("filtroEstado"));
    connect(filtro, &AppFilterDropdown::elegido, this, [this, filtro](const QString &clave, const QString &valor) {
        filtro->setValor(clave, valor);
        estado_ = valor;
        cargar();
    });
    pagina_->agregarFiltro(filtro);

    aviso_ = new AppCajaTono(&OrvaneColors::info, pagina_, AppCajaTono::Direccion::columna);
    aviso_->setObjectName(QStringLiteral("avisoRenovacion"));
    avisoTitulo_ = etiqueta(QString(), AppTextStyle::body, &OrvaneColors::info, aviso_, QStringLiteral("avisoTitulo"), 700);
    avisoDetalle_ = etiqueta(QString(), AppTextStyle::caption, &OrvaneColors::text3, aviso_, QStringLiteral("avisoDetalle"));
    static_cast<AppCajaTono *>(aviso_)->contenido()->addWidget(avisoTitulo_);
    static_cast<AppCajaTono *>(aviso_)->contenido()->addWidget(avisoDetalle_);
    aviso_->hide();
    pagina_->agregarSobreCuerpo(aviso_);

    modelo_ = new ModeloFilas<QJsonObject>(
        {{QStringLiteral("CÓDIGO"), QString(), 10},
         {QStringLiteral("CLIENTE"), QString(), 18},
         {QStringLiteral("PERIODICIDAD"), QString(), 12},
         {QStringLiteral("PRÓXIMA GENERACIÓN"), QString(), 14},
         {QStringLiteral("ESTADO"), QString(), 12},
         {QStringLiteral("TOTAL"), QString(), 14, Qt::AlignRight}},
        {.celda =
             [](const QJsonObject &c, int columna) {
                 switch (columna) {
                 case 0:
                     return AppCelda::de(codigoContrato(c), 700, &OrvaneColors::text3, 12.5);
                 case 1:
                     return AppCelda::de(texto(c, "nombre_cliente", QStringLiteral("-")), 600);
                 case 2:
                     return AppCelda::de(etiquetaPeriodicidad(texto(c, "periodicidad")), 400, &OrvaneColors::text2);
                 case 3: {
                     if (!c.value(QStringLiteral("proxima_generacion")).isString())
                         return AppCelda::de(texto(c, "estado") == QStringLiteral("activo") ? QStringLiteral("Calculando…") : QStringLiteral("-"), 400,
                                             &OrvaneColors::text3);
                     return celdaProximaGeneracion(c, reloj::ahoraServidor());
                 }
                 case 4:
                     return AppCelda::insignia(estadoContrato(texto(c, "estado")));
                 default:
                     return AppCelda::cifra(dinero(numero(c, "total")), &OrvaneColors::text1, true);
                 }
             },
         .id = [](const QJsonObject &c) { return QStringLiteral("contrato_") + QString::number(lectura::entero(c.value(QStringLiteral("id_contrato"))).value_or(0)); },
         .pulsable = [](const QJsonObject &) { return true; }},
        this);
    pagina_->tabla()->setModel(modelo_);
    connect(pagina_->tabla(), &AppTableView::filaPulsada, this, [this](int f) {
        if (f >= 0 && f < modelo_->filas().size())
            verDetalle(modelo_->fila(f));
    });
    connect(pagina_->buscador(), &AppSearchBar::changed, this, &TabContratos::setBusqueda);
    connect(pagina_, &AppListPage::reintentar, this, [this] { cargar(); });
    cargar();
}

QList<QJsonObject> TabContratos::filtrados() const
{
    const QString t = busqueda_.trimmed().toLower();
    if (t.isEmpty())
        return contratos_;
    QList<QJsonObject> out;
    for (const QJsonObject &c : contratos_)
        for (const char *k : {"codigo_comercial", "nombre_cliente", "identificacion_cliente"})
            if (texto(c, k).toLower().contains(t)) {
                out << c;
                break;
            }
    return out;
}

void TabContratos::setBusqueda(const QString &texto)
{
    busqueda_ = texto;
    pintar();
}

QCoro::Task<> TabContratos::cargar()
{
    QPointer<TabContratos> yo(this);
    cargando_ = true;
    pintar();
    const ListaContratos l = co_await ContratoService::fetchContratos(estado_);
    if (!yo)
        co_return;
    const ListaContratos r = co_await ContratoService::fetchPorRenovar();
    if (!yo)
        co_return;
    yo->contratos_ = l.items;
    yo->error_ = l.error;
    yo->errorRed_ = l.errorRed;
    yo->renovar_ = r.items;
    yo->errorRenovar_ = r.error;
    yo->cargando_ = false;
    yo->pintar();
    emit yo->cargado();
}

void TabContratos::pintar()
{
    if (cargando_) {
        pagina_->setCuerpo(AppListPage::Cuerpo::cargando);
        return;
    }
    const auto contar = [this](const QString &e) {
        return QString::number(std::count_if(contratos_.begin(), contratos_.end(), [&e](const QJsonObject &c) { return texto(c, "estado") == e; }));
    };
    kpiTotal_->setValue(error_ ? QStringLiteral("—") : QString::number(contratos_.size()));
    kpiActivos_->setValue(error_ ? QStringLiteral("—") : contar(QStringLiteral("activo")));
    kpiSuspendidos_->setValue(error_ ? QStringLiteral("—") : contar(QStringLiteral("suspendido")));
    kpiRenovar_->setValue(errorRenovar_ ? QStringLiteral("—") : QString::number(renovar_.size()));
    aviso_->setVisible(!renovar_.isEmpty());
    avisoTitulo_->setText(textoRenovacion(int(renovar_.size())));
    avisoDetalle_->setText(detalleRenovacion(renovar_));
    if (error_) {
        pagina_->setCuerpo(AppListPage::Cuerpo::error,
                           errorRed_ ? QStringLiteral("Verifica tu conexión e inténtalo de nuevo")
                                     : QStringLiteral("No es tu conexión: inténtalo de nuevo y, si sigue, avisa a soporte"),
                           errorRed_ ? QStringLiteral("No se pudo conectar con el servidor") : QStringLiteral("El servidor no pudo procesar la solicitud"));
        return;
    }
    const QList<QJsonObject> filas = filtrados();
    modelo_->setFilas(filas);
    pagina_->setCuerpo(filas.isEmpty() ? AppListPage::Cuerpo::vacio : AppListPage::Cuerpo::tabla);
}

QCoro::Task<> TabContratos::verDetalle(QJsonObject c)
{
    const QString estado = texto(c, "estado", QStringLiteral("borrador"));
    const bool editar = ::puede(ambito_.auth().state(), QStringLiteral("CONTRATOS"), QStringLiteral("editar"));
    const bool eliminarP = ::puede(ambito_.auth().state(), QStringLiteral("CONTRATOS"), QStringLiteral("eliminar"));
    auto *cuerpo = new ContratoDetalleView(ambito_, c);
    QPointer<QWidget> pc(cuerpo);
    const auto cerrarCon = [pc](const QString &v) {
        return [pc, v] {
            if (pc)
                AppModal::cerrar(pc, v);
        };
    };
    QList<QWidget *> acciones;
    const auto agregar = [&](AppButton *b, const QString &nombre) {
        b->setObjectName(nombre);
        acciones << b;
    };
    if (editar && contratoEditable(estado))
        agregar(AppButton::secondary(QStringLiteral("Editar"), {.onPressed = cerrarCon(QStringLiteral("editar")), .small = true}), QStringLiteral("accionEditar"));
    if (eliminarP && estado == QStringLiteral("borrador"))
        agregar(AppButton::danger(QStringLiteral("Eliminar"), {.onPressed = cerrarCon(QStringLiteral("eliminar")), .small = true}), QStringLiteral("accionEliminar"));
    if (editar && (estado == QStringLiteral("borrador") || estado == QStringLiteral("suspendido")))
        agregar(AppButton::secondary(QStringLiteral("Activar"), {.onPressed = cerrarCon(QStringLiteral("activo")), .small = true}), QStringLiteral("accionActivar"));
    if (editar && estado == QStringLiteral("activo"))
        agregar(AppButton::secondary(QStringLiteral("Suspender"), {.onPressed = cerrarCon(QStringLiteral("suspendido")), .small = true}),
                QStringLiteral("accionSuspender"));
    if (editar && (estado == QStringLiteral("activo") || estado == QStringLiteral("suspendido")))
        agregar(AppButton::danger(QStringLiteral("Terminar"), {.onPressed = cerrarCon(QStringLiteral("terminado")), .small = true}), QStringLiteral("accionTerminar"));
    QPointer<TabContratos> yo(this);
    const QVariant r = co_await AppModal::show(this, c.value(QStringLiteral("codigo_comercial")).isString()
                                                         ? texto(c, "codigo_comercial")
                                                         : QStringLiteral("Contrato #") + QString::number(lectura::entero(c.value(QStringLiteral("id_contrato"))).value_or(0)),
                                               cuerpo, {.actions = acciones, .envolverAcciones = true, .subtitle = texto(c, "nombre_cliente"), .width = 640});
    if (!yo)
        co_return;
    const QString accion = r.toString();
    if (accion == QStringLiteral("editar"))
        co_await yo->editar(c);
    else if (accion == QStringLiteral("eliminar"))
        co_await yo->eliminar(c);
    else if (accion == QStringLiteral("activo") || accion == QStringLiteral("suspendido") || accion == QStringLiteral("terminado")) {
        if (accion != QStringLiteral("activo")) {
            const bool terminar = accion == QStringLiteral("terminado");
            const bool si = co_await cotizaciones::preguntar(
                yo, {.titulo = terminar ? QStringLiteral("Terminar contrato") : QStringLiteral("Suspender contrato"),
                     .subtitulo = texto(c, "codigo_comercial"),
                     .icono = terminar ? QStringLiteral("prohibit") : QStringLiteral("pause-circle"),
                     .rol = terminar ? &OrvaneColors::danger : &OrvaneColors::warning,
                     .texto = terminar ? QStringLiteral("Esta acción es DEFINITIVA: el contrato deja de facturar y ya no podrás reactivarlo ni editarlo.")
                                       : QStringLiteral("El contrato deja de facturar períodos hasta que lo reactives. Es una pausa reversible."),
                     .aceptar = terminar ? QStringLiteral("Sí, terminar") : QStringLiteral("Confirmar"),
                     .peligro = terminar});
            if (!yo || !si)
                co_return;
        }
        co_await yo->cambiarEstado(c, accion);
    }
}

QCoro::Task<> TabContratos::cambiarEstado(QJsonObject c, QString estado)
{
    QPointer<TabContratos> yo(this);
    const ResultadoServicio r = co_await ContratoService::cambiarEstado(lectura::entero(c.value(QStringLiteral("id_contrato"))).value_or(0), estado);
    if (!yo)
        co_return;
    if (!r.exito()) {
        OrvaneToast::error(yo, r.texto().isEmpty() ? QStringLiteral("No se pudo actualizar el estado") : r.texto());
        co_return;
    }
    OrvaneToast::success(yo, QStringLiteral("Contrato marcado como ") + estadoContrato(estado).texto.toLower());
    co_await yo->cargar();
}

QCoro::Task<> TabContratos::eliminar(QJsonObject c)
{
    QPointer<TabContratos> yo(this);
    const bool si = co_await cotizaciones::preguntar(this, {.titulo = QStringLiteral("Eliminar contrato"),
                                                            .subtitulo = texto(c, "codigo_comercial"),
                                                            .icono = QStringLiteral("trash"),
                                                            .rol = &OrvaneColors::danger,
                                                            .texto = QStringLiteral("Vas a eliminar este contrato en borrador. No se puede deshacer."),
                                                            .aceptar = QStringLiteral("Eliminar"),
                                                            .peligro = true,
                                                            .ancho = 420});
    if (!yo || !si)
        co_return;
    const ResultadoServicio r = co_await ContratoService::eliminarContrato(lectura::entero(c.value(QStringLiteral("id_contrato"))).value_or(0));
    if (!yo)
        co_return;
    if (!r.exito()) {
        OrvaneToast::error(yo, r.texto().isEmpty() ? QStringLiteral("No se pudo eliminar") : r.texto());
        co_return;
    }
    OrvaneToast::success(yo, QStringLiteral("Contrato eliminado"));
    co_await yo->cargar();
}

QCoro::Task<> TabContratos::editar(QJsonObject c)
{
    QPointer<TabContratos> yo(this);
    const QString estado = texto(c, "estado", QStringLiteral("borrador"));
    if (estado == QStringLiteral("activo") || estado == QStringLiteral("suspendido")) {
        const bool si = co_await cotizaciones::preguntar(
            this, {.titulo = QStringLiteral("Editar contrato ") + estado,
                   .subtitulo = texto(c, "codigo_comercial"),
                   .icono = QStringLiteral("warning"),
                   .texto = QStringLiteral("Este contrato ya factura períodos automáticamente: solo se pueden cambiar su FECHA FIN y sus NOTAS. Para "
                                           "cambiar precios, líneas o periodicidad hay que terminarlo y crear uno nuevo. ¿Abrirlo para editar esos dos datos?"),
                   .aceptar = QStringLiteral("Sí, editar")});
        if (!yo || !si)
            co_return;
    }
    const std::optional<QJsonObject> detalle = co_await ContratoService::fetchDetalle(lectura::entero(c.value(QStringLiteral("id_contrato"))).value_or(0));
    if (!yo)
        co_return;
    if (!detalle) {
        OrvaneToast::error(yo, QStringLiteral("No se pudo cargar el contrato para editarlo"));
        co_return;
    }
    yo->abrirEditor(*detalle);
}

void TabContratos::nuevo()
{
    abrirEditor(std::nullopt);
}

void TabContratos::abrirEditor(std::optional<QJsonObject> contrato)
{
    if (editor_)
        editor_->deleteLater();
    QPointer<TabContratos> yo(this);
    auto *e = new ContratoFormScreen(ambito_, std::move(contrato), [yo](bool guardado) {
        if (yo)
            yo->cerrarEditor(guardado);
    });
    editor_ = e;
    pila_->addWidget(e);
    pila_->setCurrentWidget(e);
    emit editando(true);
}

void TabContratos::cerrarEditor(bool guardado)
{
    if (editor_) {
        pila_->removeWidget(editor_);
        editor_->deleteLater();
    }
    pila_->setCurrentWidget(pagina_);
    emit editando(false);
    if (guardado)
        cargar();
}

// ---------------------------------------------------------------- generations inbox

TabPendientes::TabPendientes(AmbitoRaiz &ambito, QWidget *parent) : QWidget(parent), ambito_(ambito)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    pagina_ = new AppListPage({.busqueda = QStringLiteral("Filtra por estado a la derecha — la bandeja no busca por texto"),
                               .iconoVacio = QStringLiteral("tray"),
                               .textoVacio = QStringLiteral("No hay generaciones pendientes de aprobar"),
                               .anchosEsqueleto = {10, 16, 18, 12, 10, 14}},
                              this);
    col->addWidget(pagina_);
    kpiCantidad_ = new AppKpiCard(QStringLiteral("En esta bandeja"), QStringLiteral("0"), QStringLiteral("tray"));
    kpiCantidad_->setObjectName(QStringLiteral("kpiCantidad"));
    kpiTotal_ = new AppKpiCard(QStringLiteral("Total estimado"), dinero(0), QStringLiteral("coins"), 230);
    kpiTotal_->setObjectName(QStringLiteral("kpiTotalEstimado"));
    pagina_->cabecera()->addKpi(kpiCantidad_);
    pagina_->cabecera()->addKpi(kpiTotal_);
    auto *filtro = new AppFilterDropdown(QStringLiteral("Estado"), QList<GrupoFiltro>{{.clave = kEstado,
                                                                                      .titulo = QStringLiteral("ESTADO"),
                                                                                      .opciones = {{QStringLiteral("aprobada"), QStringLiteral("Aprobada")},
                                                                                                   {QStringLiteral("descartada"), QStringLiteral("Descartada")}},
                                                                                      .valorTodos = QStringLiteral("pendiente"),
                                                                                      .etiquetaTodos = QStringLiteral("Pendiente")}});
    filtro->setObjectName(QStringLiteral("filtroEstado"));
    connect(filtro, &AppFilterDropdown::elegido, this, [this, filtro](const QString &clave, const QString &valor) {
        filtro->setValor(clave, valor);
        setEstado(valor);
    });
    pagina_->agregarFiltro(filtro);
    modelo_ = new ModeloFilas<QJsonObject>(
        {{QStringLiteral("CONTRATO"), QString(), 10},
         {QStringLiteral("CLIENTE"), QString(), 16},
         {QStringLiteral("PERÍODO"), QString(), 18},
         {QStringLiteral("GENERADA"), QString(), 12},
         {QStringLiteral("ESTADO"), QString(), 10},
         {QStringLiteral("TOTAL ESTIMADO"), QString(), 14, Qt::AlignRight}},
        {.celda =
             [](const QJsonObject &g, int columna) {
                 switch (columna) {
                 case 0:
                     return AppCelda::de(g.value(QStringLiteral("codigo_contrato")).isString()
                                             ? texto(g, "codigo_contrato")
                                             : QStringLiteral("#") + QString::number(lectura::entero(g.value(QStringLiteral("id_contrato"))).value_or(0)),
                                         700, &OrvaneColors::text3, 12.5);
                 case 1:
                     return AppCelda::de(texto(g, "nombre_cliente", QStringLiteral("-")), 600);
                 case 2:
                     return AppCelda::de(periodo(g), 400, &OrvaneColors::text2);
                 case 3:
                     return AppCelda::de(fechas::textoFechaHora(g.value(QStringLiteral("fecha_generada"))), 400, &OrvaneColors::text2);
                 case 4:
                     return AppCelda::insignia(estadoGeneracion(texto(g, "estado")));
                 default:
                     return AppCelda::cifra(dinero(numero(g, "total_estimado")), &OrvaneColors::text1, true);
                 }
             },
         .id = [](const QJsonObject &g) { return QStringLiteral("generacion_") + QString::number(lectura::entero(g.value(QStringLiteral("id_generacion"))).value_or(0)); },
         .pulsable = [](const QJsonObject &) { return true; }},
        this);
    pagina_->tabla()->setModel(modelo_);
    connect(pagina_->tabla(), &AppTableView::filaPulsada, this, [this](int f) {
        if (f >= 0 && f < modelo_->filas().size())
            verDetalle(modelo_->fila(f));
    });
    connect(pagina_, &AppListPage::reintentar, this, [this] { cargar(); });
    cargar();
}

void TabPendientes::setEstado(const QString &estado)
{
    estado_ = estado.isEmpty() ? QStringLiteral("pendiente") : estado;
    cargar();
}

QCoro::Task<> TabPendientes::cargar()
{
    QPointer<TabPendientes> yo(this);
    cargando_ = true;
    pintar();
    const ListaContratos l = co_await ContratoService::fetchGeneraciones(estado_);
    if (!yo)
        co_return;
    yo->generaciones_ = l.items;
    yo->error_ = l.error;
    yo->errorRed_ = l.errorRed;
    yo->cargando_ = false;
    yo->pintar();
    emit yo->cargado();
}

void TabPendientes::pintar()
{
    if (cargando_) {
        pagina_->setCuerpo(AppListPage::Cuerpo::cargando);
        return;
    }
    double total = 0;
    for (const QJsonObject &g : generaciones_)
        total += numero(g, "total_estimado");
    kpiCantidad_->setValue(error_ ? QStringLiteral("—") : QString::number(generaciones_.size()));
    kpiTotal_->setValue(error_ ? QStringLiteral("—") : dinero(total));
    if (error_) {
        pagina_->setCuerpo(AppListPage::Cuerpo::error, QString(),
                           errorRed_ ? QStringLiteral("No se pudo conectar con el servidor") : QStringLiteral("El servidor no pudo procesar la solicitud"));
        return;
    }
    modelo_->setFilas(generaciones_);
    pagina_->vacio()->setTitulo(estado_ == QStringLiteral("pendiente") ? QStringLiteral("No hay generaciones pendientes de aprobar")
                                                                       : QStringLiteral("No se encontraron generaciones"));
    pagina_->setCuerpo(generaciones_.isEmpty() ? AppListPage::Cuerpo::vacio : AppListPage::Cuerpo::tabla);
}

QCoro::Task<> TabPendientes::verDetalle(QJsonObject g)
{
    const QString estado = texto(g, "estado", QStringLiteral("pendiente"));
    auto *cuerpo = new QWidget;
    cuerpo->setObjectName(QStringLiteral("generacionDetalle"));
    auto *col = new QVBoxLayout(cuerpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(new AppStatusBadge(estadoGeneracion(estado), cuerpo), 0, Qt::AlignLeft);
    col->addWidget(fila(QStringLiteral("Cliente"), texto(g, "nombre_cliente", QStringLiteral("-")), cuerpo));
    col->addWidget(fila(QStringLiteral("Período"), periodo(g), cuerpo));
    col->addWidget(fila(QStringLiteral("Generada"), fechas::textoFechaHora(g.value(QStringLiteral("fecha_generada"))), cuerpo));
    col->addWidget(new AppDivisor(cuerpo));
    col->addWidget(fila(QStringLiteral("TOTAL ESTIMADO"), dinero(numero(g, "total_estimado")), cuerpo, QStringLiteral("totalEstimado"), &OrvaneColors::accent, true));
    if (estado == QStringLiteral("aprobada") && g.value(QStringLiteral("codigo_venta_generada")).isString()) {
        col->addWidget(etiqueta(QStringLiteral("Venta generada: ") + texto(g, "codigo_venta_generada"), AppTextStyle::body, &OrvaneColors::success, cuerpo,
                                QStringLiteral("ventaGenerada"), 700));
        if (g.value(QStringLiteral("nombre_usuario_resolvio")).isString())
            col->addWidget(etiqueta(QStringLiteral("Aprobada por: ") + texto(g, "nombre_usuario_resolvio"), AppTextStyle::caption, &OrvaneColors::text3, cuerpo));
    }
    if (estado == QStringLiteral("descartada")) {
        if (!texto(g, "motivo_descarte").trimmed().isEmpty()) {
            col->addWidget(etiqueta(QStringLiteral("MOTIVO"), AppTextStyle::label, &OrvaneColors::text3, cuerpo));
            col->addWidget(etiqueta(texto(g, "motivo_descarte"), AppTextStyle::body, &OrvaneColors::text1, cuerpo, QStringLiteral("motivo")));
        }
        if (g.value(QStringLiteral("nombre_usuario_resolvio")).isString())
            col->addWidget(etiqueta(QStringLiteral("Descartada por: ") + texto(g, "nombre_usuario_resolvio"), AppTextStyle::caption, &OrvaneColors::text3, cuerpo));
    }
    QPointer<QWidget> pc(cuerpo);
    QList<QWidget *> acciones;
    if (estado == QStringLiteral("pendiente")) {
        if (::puede(ambito_.auth().state(), QStringLiteral("CONTRATOS"), QStringLiteral("editar"))) {
            auto *b = AppButton::danger(QStringLiteral("Descartar"), {.onPressed = [pc] {
                                                                          if (pc)
                                                                              AppModal::cerrar(pc, QStringLiteral("descartar"));
                                                                      },
                                                                      .small = true});
            b->setObjectName(QStringLiteral("accionDescartar"));
            acciones << b;
        }
        if (::puede(ambito_.auth().state(), QStringLiteral("VENTAS"), QStringLiteral("crear"))) {
            auto *b = AppButton::primary(QStringLiteral("Aprobar y facturar"), {.onPressed = [pc] {
                                                                                   if (pc)
                                                                                       AppModal::cerrar(pc, QStringLiteral("aprobar"));
                                                                               },
                                                                               .small = true});
            b->setObjectName(QStringLiteral("accionAprobar"));
            acciones << b;
        }
    }
    QPointer<TabPendientes> yo(this);
    const QVariant r = co_await AppModal::show(this, g.value(QStringLiteral("codigo_contrato")).isString()
                                                         ? texto(g, "codigo_contrato")
                                                         : QStringLiteral("Generación #") + QString::number(lectura::entero(g.value(QStringLiteral("id_generacion"))).value_or(0)),
                                               cuerpo, {.actions = acciones, .envolverAcciones = true, .subtitle = texto(g, "nombre_cliente"), .width = 480});
    if (!yo)
        co_return;
    if (r.toString() == QStringLiteral("aprobar"))
        co_await yo->aprobar(g);
    else if (r.toString() == QStringLiteral("descartar"))
        co_await yo->descartar(g);
}

QCoro::Task<> TabPendientes::aprobar(QJsonObject g)
{
    const qint64 id = lectura::entero(g.value(QStringLiteral("id_generacion"))).value_or(0);
    const QString ruta = ContratoService::rutaPrevisualizar(id);
    QPointer<TabPendientes> yo(this);
    const std::optional<ConfigTributaria> config = co_await ConfigService::fetchRetenciones();
    if (!yo)
        co_return;
    std::optional<VistaPreviaCobro> previa = co_await VentaService::previsualizarRuta(ruta, {});
    if (!yo)
        co_return;
    std::optional<QString> concepto;
    QString nombreConcepto;
    if (previa)
        for (const QJsonObject &r : previa->retenciones())
            if (r.value(QStringLiteral("tipo")).toString() == QStringLiteral("fuente") && r.value(QStringLiteral("concepto")).isString()) {
                concepto = r.value(QStringLiteral("concepto")).toString();
                nombreConcepto = lectura::primerTexto(r, {QStringLiteral("nombre"), QStringLiteral("descripcion")}).value_or(*concepto);
                break;
            }
    QList<QPair<QVariant, QString>> opciones{{QString(), QStringLiteral("Sin retención")}};
    if (config)
        for (const ConceptoRetencion &c : config->conceptos)
            opciones.append({c.codigo, c.nombre});
    // The drop-down shows what is sent: a concept the server chose that the configured list lacks
    // (or that list could not be read) is offered as it came.
    if (concepto && std::none_of(opciones.cbegin(), opciones.cend(), [&](const auto &o) { return o.first.toString() == *concepto; }))
        opciones.append({*concepto, nombreConcepto});

    auto *cuerpo = new QWidget;
    cuerpo->setObjectName(QStringLiteral("aprobarGeneracion"));
    auto *col = new QVBoxLayout(cuerpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addWidget(etiqueta(QStringLiteral("Vas a registrar esta venta: se descuenta de caja, genera cartera y puede emitirse a la DIAN. Esta acción NO se "
                                           "puede deshacer."),
                            AppTextStyle::body, &OrvaneColors::text2, cuerpo));
    auto *retencion = new AppDropdownField(QStringLiteral("RETENCIÓN EN LA FUENTE"), QStringLiteral("Sin retención"), cuerpo);
    retencion->setObjectName(QStringLiteral("retencion"));
    retencion->setOptions(opciones);
    retencion->setValue(concepto ? *concepto : QString());
    col->addWidget(retencion);
    auto *zona = new QVBoxLayout;
    col->addLayout(zona);
    QPointer<QWidget> resumen;
    const auto pintarResumen = [&, cuerpo, zona](const std::optional<VistaPreviaCobro> &p) {
        if (resumen)
            resumen->deleteLater();
        QList<FilaResumenCobro> filas{{QStringLiteral("Cliente"), texto(g, "nombre_cliente", QStringLiteral("-"))}, {QStringLiteral("Período"), periodo(g)}};
        filas += modal_cobro::filasDeRetencion(p);
        const Dinero total = modal_cobro::totalPrevisto(p, Dinero::desdeJson(g.value(QStringLiteral("total_estimado"))).value_or(Dinero()));
        resumen = modal_cobro::cajaResumen(filas, {p ? QStringLiteral("TOTAL A COBRAR") : QStringLiteral("TOTAL ESTIMADO"), dinero(total.pesos())}, cuerpo);
        zona->addWidget(resumen);
    };
    pintarResumen(previa);
    QPointer<QWidget> pc(cuerpo);
    // A new concept previews again; the summary follows the last answer while the dialog is open.
    auto turno = std::make_shared<int>(0);
    connect(retencion, &AppDropdownField::changed, cuerpo, [&, retencion, ruta, pc, turno, pintarResumen](const QVariant &v) {
        retencion->setValue(v);
        const QString c = v.toString();
        concepto = c.isEmpty() ? std::nullopt : std::optional<QString>(c);
        const int mio = ++*turno;
        [](QString ruta, QJsonObject cuerpoPrevia, QPointer<QWidget> pc, std::shared_ptr<int> turno, int mio,
           std::function<void(const std::optional<VistaPreviaCobro> &)> pintar) -> QCoro::Task<> {
            const std::optional<VistaPreviaCobro> p = co_await VentaService::previsualizarRuta(ruta, cuerpoPrevia);
            if (pc && *turno == mio)
                pintar(p);
        }(ruta, {{QStringLiteral("concepto_retencion"), concepto ? QJsonValue(*concepto) : QJsonValue(QJsonValue::Null)}}, pc, turno, mio, pintarResumen);
    });
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [pc] {
                                          if (pc)
                                              AppModal::cerrar(pc, false);
                                      }});
    auto *si = AppButton::primary(QStringLiteral("Aprobar y facturar"), {.onPressed = [pc] {
                                      if (pc)
                                          AppModal::cerrar(pc, true);
                                  }});
    si->setObjectName(QStringLiteral("confirmarAprobar"));
    const QVariant r = co_await AppModal::show(this, QStringLiteral("Aprobar generación"), cuerpo,
                                               {.actions = {cancelar, si}, .subtitle = texto(g, "codigo_contrato"), .width = 460});
    if (!yo || r != QVariant(true))
        co_return;
    co_await yo->ejecutarAprobacion(g, {{QStringLiteral("concepto_retencion"), concepto ? QJsonValue(*concepto) : QJsonValue(QJsonValue::Null)}});
}

QCoro::Task<> TabPendientes::ejecutarAprobacion(QJsonObject g, QJsonObject cuerpo)
{
    QPointer<TabPendientes> yo(this);
    const qint64 id = lectura::entero(g.value(QStringLiteral("id_generacion"))).value_or(0);
    const ResultadoCobro r = co_await ContratoService::aprobarGeneracion(id, cuerpo, cobro_documento::claveCobro(this, id, cuerpo));
    if (!yo)
        co_return;
    if (r.requiereCaja) {
        if (co_await cobro_documento::abrirCajaParaReintentar(
                yo, yo->ambito_, r.mensaje.value_or(QStringLiteral("Debes abrir tu caja antes de aprobar esta generación. Ábrela para continuar.")))
            && yo)
            co_await yo->ejecutarAprobacion(g, cuerpo);
        co_return;
    }
    if (r.clienteIncompleto) {
        co_await cotizaciones::avisar(yo, QStringLiteral("Faltan datos del cliente"), QString(),
                                      r.mensaje.value_or(QStringLiteral("Faltan datos de facturación electrónica del cliente.")));
        co_return;
    }
    if (r.success) {
        cobro_documento::concluirCobro(yo);
        const QString venta = r.venta ? texto(*r.venta, "codigo_comercial") : QString();
        OrvaneToast::success(yo, QStringLiteral("Generación aprobada") + (venta.isEmpty() ? QString() : QStringLiteral(" · Venta ") + venta));
        co_await yo->cargar();
        co_return;
    }
    if (r.idVentaGenerada.isUndefined() || r.idVentaGenerada.isNull()) {
        OrvaneToast::error(yo, r.mensaje.value_or(QStringLiteral("No se pudo aprobar la generación")));
        co_return;
    }
    co_await cobro_documento::avisarYaVendido(yo, QStringLiteral("Ya estaba facturada"), QStringLiteral("Este período ya se había facturado antes"),
                                              r.codigoVentaGenerada.toString());
    if (yo)
        co_await yo->cargar();
}

QCoro::Task<> TabPendientes::descartar(QJsonObject g)
{
    auto *cuerpo = new QWidget;
    auto *col = new QVBoxLayout(cuerpo);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(etiqueta(QStringLiteral("Este período NO se va a facturar. Cuenta por qué (el cliente canceló, se negoció una cortesía, un error del "
                                           "contrato...) — queda registrado para auditoría."),
                            AppTextStyle::body, &OrvaneColors::text2, cuerpo));
    auto *motivo = new AppTextField(QStringLiteral("MOTIVO"), QStringLiteral("Por qué se descarta este período"), cuerpo);
    motivo->setObjectName(QStringLiteral("motivoDescarte"));
    col->addWidget(motivo);
    QPointer<QWidget> pc(cuerpo);
    QPointer<AppTextField> pm(motivo);
    auto *cancelar = AppButton::ghost(QStringLiteral("Cancelar"), {.onPressed = [pc] {
                                          if (pc)
                                              AppModal::cerrar(pc);
                                      }});
    auto *descartarB = AppButton::danger(QStringLiteral("Descartar"), {.onPressed = [pc, pm] {
                                             if (pc && pm)
                                                 AppModal::cerrar(pc, pm->text().trimmed());
                                         }});
    descartarB->setObjectName(QStringLiteral("confirmarDescartar"));
    descartarB->setEnabled(false);
    connect(motivo, &AppTextField::changed, descartarB, [descartarB](const QString &t) { descartarB->setEnabled(!t.trimmed().isEmpty()); });
    QPointer<TabPendientes> yo(this);
    const QVariant r = co_await AppModal::show(this, QStringLiteral("Descartar generación"), cuerpo,
                                               {.actions = {cancelar, descartarB}, .subtitle = texto(g, "codigo_contrato"), .width = 440});
    const QString razon = r.toString().trimmed();
    if (!yo || razon.isEmpty())
        co_return;
    const ResultadoServicio d = co_await ContratoService::descartarGeneracion(lectura::entero(g.value(QStringLiteral("id_generacion"))).value_or(0), razon);
    if (!yo)
        co_return;
    if (!d.exito()) {
        OrvaneToast::error(yo, d.texto().isEmpty() ? QStringLiteral("No se pudo descartar la generación") : d.texto());
        co_return;
    }
    OrvaneToast::success(yo, QStringLiteral("Generación descartada"));
    co_await yo->cargar();
}
