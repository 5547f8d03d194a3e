#include "screens/orden_servicio_form_screen.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "providers/catalogo_provider.h"
#include "screens/editor_documento.h"
#include "services/empleado_service.h"
#include "services/orden_servicio_service.h"
#include "services/intento_escritura.h"
#include "services/producto_service.h"
#include "theme/app_loader.h"
#include "theme/app_theme.h"
#include "utils/fechas.h"
#include "utils/formato_entrada.h"
#include "utils/moneda.h"
#include "utils/ordenes_servicio_estados.h"
#include "utils/retencion_sugerida.h"
#include "widgets/dialogos/cliente_search_field.h"
#include "widgets/dialogos/producto_modal.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_date_field.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/estado_vacio_productos.h"
#include "widgets/shared/form_fields.h"
#include "widgets/ventas/linea_documento_modal.h"
#include "widgets/shared/orvane_toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
QJsonValue nuloSiVacio(const QString &t)
{
    const QString s = t.trimmed();
    return s.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(s);
}

// The time field takes digits and ":" only, five characters at most.
EdicionTexto formatoHora(const EdicionTexto &anterior, const EdicionTexto &nuevo)
{
    if (nuevo.texto.size() > 5)
        return anterior;
    for (const QChar ch : nuevo.texto)
        if (!ch.isDigit() && ch != QLatin1Char(':'))
            return anterior;
    return nuevo;
}

QLabel *titulo(const QString &texto, QWidget *padre) { return AppType::etiqueta(texto, AppTextStyle::labelMuted, nullptr, padre); }
}

// ---------------------------------------------------------------- rules

QString OrdenServicioFormScreen::claveCatalogo(const QJsonObject &o)
{
    const QString tipo = o.value(QStringLiteral("tipo_item")).toString(QStringLiteral("producto"));
    const QJsonValue id = o.value(tipo == QStringLiteral("servicio") ? QStringLiteral("id_servicio") : QStringLiteral("id_producto"));
    return tipo + QLatin1Char(':') + QString::number(id.toInteger());
}

LineaCarrito OrdenServicioFormScreen::lineaDesdeDetalle(const QJsonObject &d, const std::optional<ItemCatalogo> &entrada)
{
    const QJsonObject e = entrada ? entrada->json : QJsonObject();
    const QString tipo = d.value(QStringLiteral("tipo_item")).toString(QStringLiteral("producto"));
    const bool servicio = tipo == QStringLiteral("servicio");
    const auto num = [](const QJsonValue &v) { return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt; };
    const double precio = num(d.value(QStringLiteral("precio_unitario"))).value_or(0);
    const double cantidad = num(d.value(QStringLiteral("cantidad"))).value_or(0);
    QString nombre = d.value(QStringLiteral("nombre")).toString();
    if (nombre.isEmpty())
        nombre = e.value(QStringLiteral("nombre")).toString();
    if (nombre.isEmpty())
        nombre = servicio ? QStringLiteral("Servicio") : QStringLiteral("Producto");
    QString unidad = e.value(QStringLiteral("unidad_medida_base")).toString();
    if (unidad.isEmpty())
        unidad = e.value(QStringLiteral("unidad_medida")).toString();
    if (unidad.isEmpty())
        unidad = QStringLiteral("Unidad");
    const double costo = num(d.value(QStringLiteral("costo_unitario")))
                             .value_or(num(e.value(QStringLiteral("ultimo_costo_neto"))).value_or(num(e.value(QStringLiteral("costo_unitario"))).value_or(0)));
    const auto bandera = [&](const char *k) { return servicio && e.value(QLatin1String(k)) == QJsonValue(true); };
    const QJsonValue nada(QJsonValue::Null);
    QJsonObject l;
    l.insert(QStringLiteral("tipo_item"), tipo);
    l.insert(QStringLiteral("id_producto"), servicio ? nada : d.value(QStringLiteral("id_producto")));
    l.insert(QStringLiteral("id_servicio"), servicio ? d.value(QStringLiteral("id_servicio")) : nada);
    l.insert(QStringLiteral("nombre"), nombre);
    l.insert(QStringLiteral("unidad_medida"), unidad);
    l.insert(QStringLiteral("precio_unitario"), precio);
    l.insert(QStringLiteral("total_linea"), num(d.value(QStringLiteral("subtotal"))).value_or(precio * cantidad));
    l.insert(QStringLiteral("cantidad"), cantidad);
    l.insert(QStringLiteral("costo_base"), costo);
    l.insert(QStringLiteral("es_menudeo"), !servicio && d.value(QStringLiteral("es_menudeo")) == QJsonValue(true));
    l.insert(QStringLiteral("iva_rate"), num(d.value(QStringLiteral("iva_rate"))).value_or(0.19));
    l.insert(QStringLiteral("unidades_por_empaque"), num(e.value(QStringLiteral("unidades_por_empaque"))).value_or(1));
    l.insert(QStringLiteral("costo_neto_base"), costo);
    l.insert(QStringLiteral("unidad_medida_base"), unidad);
    l.insert(QStringLiteral("precio_venta"), num(e.value(QStringLiteral("precio_venta"))).value_or(precio));
    l.insert(QStringLiteral("permite_menudeo"), !servicio && e.value(QStringLiteral("permite_menudeo")) == QJsonValue(true));
    l.insert(QStringLiteral("stock_empaquetado"), servicio ? nada : QJsonValue(num(e.value(QStringLiteral("stock_empaquetado"))).value_or(0)));
    l.insert(QStringLiteral("stock_menudeo"), servicio ? nada : QJsonValue(num(e.value(QStringLiteral("stock_menudeo"))).value_or(0)));
    l.insert(QStringLiteral("requiere_orden"), bandera("requiere_orden"));
    l.insert(QStringLiteral("requiere_agenda"), bandera("requiere_agenda"));
    l.insert(QStringLiteral("ejecutable_en_sitio"), bandera("ejecutable_en_sitio"));
    l.insert(QStringLiteral("concepto_retencion_default"), servicio ? e.value(QStringLiteral("concepto_retencion_default")) : nada);
    return LineaCarrito::fromJson(l);
}

std::optional<QDateTime> OrdenServicioFormScreen::fechaProgramadaCompleta(const std::optional<QDate> &fecha, const QString &hora)
{
    if (!fecha)
        return std::nullopt;
    int h = 0, m = 0;
    const QStringList partes = hora.trimmed().split(QLatin1Char(':'));
    if (partes.size() == 2) {
        h = partes.at(0).toInt();
        m = partes.at(1).toInt();
    }
    return QDateTime(*fecha, QTime(h, m));
}

bool OrdenServicioFormScreen::horaValida(const QString &hora)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
    const QRegularExpressionMatch m = re.match(hora.trimmed());
    return m.hasMatch() && m.captured(1).toInt() <= 23 && m.captured(2).toInt() <= 59;
}

// ---------------------------------------------------------------- view

OrdenServicioFormScreen::OrdenServicioFormScreen(AmbitoRaiz &ambito, std::optional<QJsonObject> orden, std::function<void(bool)> alCerrar,
                                                 QWidget *parent)
    : QWidget(parent), ambito_(ambito), existente_(std::move(orden)), alCerrar_(std::move(alCerrar)),
      estado_(ordenes_servicio::kBorrador)
{
    setObjectName(QStringLiteral("ordenServicioForm"));
    modelo_ = nuevoModeloCarrito(this);
    debounce_ = new QTimer(this);
    debounce_->setSingleShot(true);
    debounce_->setInterval(300);
    connect(debounce_, &QTimer::timeout, this, [this] { setBusqueda(busqueda_->text()); });

    // The header spans the page, as on every screen; the rest keeps the page's margins.
    auto *exterior = new QVBoxLayout(this);
    exterior->setContentsMargins(0, 0, 0, 0);
    exterior->setSpacing(0);
    auto *cabecera = new AppPageHeader(existente_ ? QStringLiteral("Editar orden de servicio") : QStringLiteral("Nueva orden de servicio"),
                                       existente_ ? QStringLiteral("Ajusta el cliente, la programación o el detalle")
                                                  : QStringLiteral("Arma la orden: cliente, técnico, programación y líneas"),
                                       this);
    cabecera->setOnBack([this] { confirmarSalir(); });
    exterior->addWidget(cabecera);
    auto *raiz = new QVBoxLayout;
    raiz->setContentsMargins(28, 16, 28, 20);
    raiz->setSpacing(16);
    exterior->addLayout(raiz, 1);
    auto *cuerpo = new QWidget(this);
    pila_ = new QStackedLayout(cuerpo);
    auto *cargando = new QWidget(cuerpo);
    auto *lc = new QVBoxLayout(cargando);
    lc->addWidget(new AppLoader(24, {}, cargando), 0, Qt::AlignCenter);
    pila_->addWidget(cargando);
    auto *fila = new QWidget(cuerpo);
    auto *h = new QHBoxLayout(fila);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(20);
    QWidget *catalogo = construirCatalogo();
    construirOrden()->ponerJunto(h, catalogo);
    pila_->addWidget(fila);
    raiz->addWidget(cuerpo, 1);

    // The header of a stored order, before the first frame.
    if (existente_) {
        const QJsonObject &o = *existente_;
        estado_ = ordenes_servicio::estadoDe(o);
        if (o.contains(QStringLiteral("id_cliente")) && !o.value(QStringLiteral("id_cliente")).isNull())
            cliente_ = QJsonObject{{QStringLiteral("id_cliente"), o.value(QStringLiteral("id_cliente"))},
                                   {QStringLiteral("nombre"), o.value(QStringLiteral("nombre_cliente"))},
                                   {QStringLiteral("identificacion"), o.value(QStringLiteral("identificacion_cliente"))}};
        if (o.value(QStringLiteral("id_empleado_responsable")).isDouble())
            tecnicoElegido_ = o.value(QStringLiteral("id_empleado_responsable")).toInteger();
        direccion_->setText(o.value(QStringLiteral("direccion_servicio")).toString());
        diagnostico_->setText(o.value(QStringLiteral("diagnostico")).toString());
        notas_->setText(o.value(QStringLiteral("notas")).toString());
        observaciones_->setText(o.value(QStringLiteral("observaciones_cierre")).toString());
        if (o.value(QStringLiteral("concepto_retencion")).isString())
            concepto_ = o.value(QStringLiteral("concepto_retencion")).toString();
        conceptoFijado_ = true;
        if (const std::optional<QDateTime> f = fechas::leer(o.value(QStringLiteral("fecha_programada")))) {
            fechaElegida_ = f->date();
            fecha_->setValue(f->date());
            hora_->setText(f->toString(QStringLiteral("HH:mm")));
        }
    }
    hayCambios_ = false;
    pintarCliente();
    pintar();
    QPointer<OrdenServicioFormScreen> yo(this);
    QTimer::singleShot(0, this, [yo] {
        if (yo)
            yo->ambito_.de<FiltroBusquedaCatalogoNotifier>().setTexto(QString());
    });
    connect(&ambito_.de<CatalogoNotifier>(), &NotificadorBase::changed, this, [this] { pintarCatalogo(); });
    connect(&ambito_.de<FiltroBusquedaCatalogoNotifier>(), &NotificadorBase::changed, this, [this] { pintarCatalogo(); });
    cargarDatos();
}

OrdenServicioFormScreen::~OrdenServicioFormScreen() { debounce_->stop(); }

QWidget *OrdenServicioFormScreen::construirCatalogo()
{
    auto *panel = new QWidget;
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    busqueda_ = new AppTextField(QString(), QStringLiteral("Buscar producto o servicio, o escanear código de barras..."), panel);
    busqueda_->setObjectName(QStringLiteral("buscarCatalogo"));
    busqueda_->setIcono(QStringLiteral("magnifying-glass"));
    connect(busqueda_, &AppTextField::changed, this, [this] { debounce_->start(); });
    connect(busqueda_, &AppTextField::submitted, this, [this](const QString &t) { enviarBusqueda(t); });
    col->addWidget(busqueda_);
    auto *scroll = new QScrollArea(panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    zonaCatalogo_ = new QWidget;
    filasCatalogo_ = new QVBoxLayout(zonaCatalogo_);
    filasCatalogo_->setContentsMargins(0, 0, 0, 0);
    filasCatalogo_->setSpacing(4);
    scroll->setWidget(zonaCatalogo_);
    col->addWidget(scroll, 1);
    paginador_ = new QWidget(panel);
    auto *pg = new QHBoxLayout(paginador_);
    pg->setContentsMargins(0, 0, 0, 0);
    resultados_ = AppType::etiqueta(QString(), AppTextStyle::caption, nullptr, paginador_);
    resultados_->setObjectName(QStringLiteral("resultadosCatalogo"));
    pg->addWidget(resultados_);
    pg->addStretch(1);
    auto *anterior = OrvanePressable::botonIcono({.icono = QStringLiteral("caret-left"), .tooltip = QStringLiteral("Página anterior"),
                                                  .onTap = [this] { irAPaginaCatalogo(paginaCatalogo_ - 1); }},
                                                 paginador_);
    anterior->setObjectName(QStringLiteral("paginaAnterior"));
    paginaTexto_ = AppType::etiqueta(QString(), AppTextStyle::caption, nullptr, paginador_);
    paginaTexto_->setObjectName(QStringLiteral("paginaCatalogo"));
    auto *siguiente = OrvanePressable::botonIcono({.icono = QStringLiteral("caret-right"), .tooltip = QStringLiteral("Página siguiente"),
                                                   .onTap = [this] { irAPaginaCatalogo(paginaCatalogo_ + 1); }},
                                                  paginador_);
    siguiente->setObjectName(QStringLiteral("paginaSiguiente"));
    pg->addWidget(anterior);
    pg->addWidget(paginaTexto_);
    pg->addWidget(siguiente);
    col->addWidget(paginador_);
    return panel;
}

editor_documento::ColumnaDocumento *OrdenServicioFormScreen::construirOrden()
{
    // The fields and the lines scroll as one; the totals and the save button stay at the foot.
    auto *panel = new editor_documento::ColumnaDocumento(QStringLiteral("ORDEN DE SERVICIO"));
    panel->setObjectName(QStringLiteral("panelOrden"));
    QWidget *contenido = panel->zona();
    QVBoxLayout *c = panel->campos();
    if (existente_ && !ordenes_servicio::puedeEditarContenido(ordenes_servicio::estadoDe(*existente_))) {
        const bool facturada = ordenes_servicio::estadoDe(*existente_) == ordenes_servicio::kFacturada;
        auto *aviso = AppType::etiqueta(facturada ? QStringLiteral("Esta orden ya se facturó: quedó de solo lectura.")
                                                  : QStringLiteral("Esta orden está anulada: quedó de solo lectura."),
                                        AppTextStyle::title, &OrvaneColors::warning, contenido);
        aviso->setObjectName(QStringLiteral("avisoCerrada"));
        aviso->setWordWrap(true);
        aviso->setContentsMargins(12, 10, 12, 10);
        alCambiarTema(aviso, [aviso] {
            QColor f = OrvaneColors::c().warning, b = OrvaneColors::c().warning;
            f.setAlphaF(0.08);
            b.setAlphaF(0.30);
            aviso->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2; border-radius: 10px;").arg(f.name(QColor::HexArgb), b.name(QColor::HexArgb)));
        });
        c->addWidget(aviso);
    }
    c->addWidget(titulo(QStringLiteral("CLIENTE (obligatorio)"), contenido));
    bloqueCliente_ = new QWidget(contenido);
    zonaCliente_ = new QVBoxLayout(bloqueCliente_);
    zonaCliente_->setContentsMargins(0, 0, 0, 0);
    c->addWidget(bloqueCliente_);

    lista_ = new CarritoLista(modelo_, contenido);
    lista_->setObjectName(QStringLiteral("lineasOrden"));
    connect(lista_, &CarritoLista::editar, this, [this](int i) { editarLinea(i); });
    connect(lista_, &CarritoLista::quitar, this, [this](int i) { quitarLinea(i); });
    panel->agregarLineas(lista_);
    sinLineas_ = AppType::etiqueta(QStringLiteral("Agrega productos o servicios del catálogo para armar la orden."), AppTextStyle::bodyMuted,
                                   nullptr, contenido);
    sinLineas_->setWordWrap(true);
    c->addWidget(sinLineas_);

    c->addWidget(titulo(QStringLiteral("PROGRAMACIÓN"), contenido));
    auto *filaFecha = new QHBoxLayout;
    fecha_ = new AppDateField(QStringLiteral("FECHA"), contenido);
    fecha_->setObjectName(QStringLiteral("fechaProgramada"));
    fecha_->setMaxDate(QDate::currentDate().addYears(5));
    connect(fecha_, &AppDateField::changed, this, [this](const QDate &d) {
        fechaElegida_ = d.isValid() ? std::optional<QDate>(d) : std::nullopt;
        fecha_->setValue(d);
        if (fechaElegida_ && hora_->text().trimmed().isEmpty())
            hora_->setText(QStringLiteral("08:00"));
        marcarCambio();
    });
    hora_ = new AppTextField(QStringLiteral("HORA (24 H)"), QStringLiteral("HH:mm"), contenido);
    hora_->setObjectName(QStringLiteral("horaProgramada"));
    hora_->setIcono(QStringLiteral("clock"));
    hora_->setInputFormatters({&formatoHora});
    connect(hora_, &AppTextField::changed, this, [this] { marcarCambio(); });
    filaFecha->addWidget(fecha_, 3);
    filaFecha->addWidget(hora_, 2);
    c->addLayout(filaFecha);
    avisoAgenda_ = AppType::etiqueta(QStringLiteral("Uno de los servicios de esta orden requiere agenda: la fecha programada es obligatoria."),
                                     AppTextStyle::caption, &OrvaneColors::warning, contenido);
    avisoAgenda_->setWordWrap(true);
    avisoAgenda_->setObjectName(QStringLiteral("avisoAgenda"));
    c->addWidget(avisoAgenda_);
    tecnico_ = new AppDropdownField(QStringLiteral("TÉCNICO RESPONSABLE"), QStringLiteral("Sin asignar"), contenido);
    tecnico_->setObjectName(QStringLiteral("tecnico"));
    connect(tecnico_, &AppDropdownField::changed, this, [this](const QVariant &v) {
        tecnicoElegido_ = v.toLongLong();
        marcarCambio();
    });
    c->addWidget(tecnico_);
    const auto campo = [this, contenido, c](const QString &etiqueta, const QString &hint, int lineas, const QString &nombre) {
        auto *f = new AppTextField(etiqueta, hint, contenido);
        f->setObjectName(nombre);
        f->setMaxLines(lineas);
        connect(f, &AppTextField::changed, this, [this] { marcarCambio(); });
        c->addWidget(f);
        return f;
    };
    direccion_ = campo(QStringLiteral("DIRECCIÓN DEL SERVICIO"), QStringLiteral("Dónde se ejecuta el servicio"), 1, QStringLiteral("direccion"));
    connect(direccion_, &AppTextField::changed, this, [this] { pintar(); });
    diagnostico_ = campo(QStringLiteral("DIAGNÓSTICO"), QStringLiteral("Qué encontró el técnico, qué se va a hacer..."), 3, QStringLiteral("diagnostico"));
    notas_ = campo(QStringLiteral("NOTAS"), QStringLiteral("Condiciones, acuerdos con el cliente..."), 3, QStringLiteral("notas"));
    observaciones_ = campo(QStringLiteral("OBSERVACIONES DE CIERRE"), QStringLiteral("Qué quedó al terminar el servicio..."), 3,
                           QStringLiteral("observaciones"));
    retencion_ = new AppDropdownField(QStringLiteral("RETENCIÓN EN LA FUENTE"), QStringLiteral("Sin retención"), contenido);
    retencion_->setObjectName(QStringLiteral("retencion"));
    connect(retencion_, &AppDropdownField::changed, this, [this](const QVariant &v) {
        const QString codigo = v.toString();
        concepto_ = codigo.isEmpty() ? std::nullopt : std::optional<QString>(codigo);
        conceptoFijado_ = true;
        marcarCambio();
    });
    c->addWidget(retencion_);

    totales_ = new editor_documento::TotalesDocumento(QStringLiteral("Total"), QStringLiteral("totalOrden"), panel);
    panel->agregarAlPie(totales_);
    guardar_ = AppButton::primary(existente_ ? QStringLiteral("Guardar cambios") : QStringLiteral("Guardar orden"),
                                  {.icono = QStringLiteral("floppy-disk"), .onPressedAsync = [this]() -> QCoro::Task<> { co_await guardar(); }});
    guardar_->setObjectName(QStringLiteral("guardarOrden"));
    guardar_->setFixedHeight(46);
    panel->agregarAlPie(guardar_);
    return panel;
}

bool OrdenServicioFormScreen::cerrada() const { return !ordenes_servicio::puedeEditarContenido(estado_); }

QList<LineaCarrito> OrdenServicioFormScreen::lineas() const { return modelo_->filas(); }

void OrdenServicioFormScreen::marcarCambio()
{
    hayCambios_ = true;
    pintar();
}

QCoro::Task<> OrdenServicioFormScreen::cargarDatos()
{
    const std::optional<qint64> negocio = ambito_.auth().idNegocio();
    if (!negocio)
        co_return;
    QPointer<OrdenServicioFormScreen> yo(this);
    cargando_ = true;
    // The three loads run together.
    QCoro::Task<void> catalogo = ambito_.de<CatalogoNotifier>().refresh();
    QCoro::Task<std::optional<ConfigTributaria>> retenciones = ConfigService::fetchRetenciones();
    ConsultaLista consulta = EmpleadoService::consulta(200);
    consulta.ordenarPor = QStringLiteral("NOMBRE");
    consulta.setFiltro(QStringLiteral("estado"), QStringLiteral("ACTIVOS"));
    QCoro::Task<PaginaLista> tecnicos = EmpleadoService::listar(*negocio, consulta);
    co_await catalogo;
    const std::optional<ConfigTributaria> r = co_await retenciones;
    const PaginaLista t = co_await tecnicos;
    if (!yo)
        co_return;
    yo->retenciones_ = r;
    yo->tecnicos_.clear();
    if (!t.error)
        for (const QJsonValue &v : t.items)
            yo->tecnicos_.append(v.toObject());
    if (yo->existente_) {
        QHash<QString, ItemCatalogo> indice;
        for (const ItemCatalogo &i : yo->ambito_.de<CatalogoNotifier>().state().items)
            indice.insert(claveCatalogo(i.json), i);
        QList<LineaCarrito> lineas;
        for (const QJsonValue &v : yo->existente_->value(QStringLiteral("detalles")).toArray()) {
            const QString k = claveCatalogo(v.toObject());
            lineas.append(lineaDesdeDetalle(v.toObject(), indice.contains(k) ? std::optional<ItemCatalogo>(indice.value(k)) : std::nullopt));
        }
        yo->modelo_->setFilas(lineas);
    }
    yo->cargando_ = false;
    yo->pila_->setCurrentIndex(1);
    yo->pintar();
    yo->pintarCatalogo();
    emit yo->listo();
}

// ---------------------------------------------------------------- painting

void OrdenServicioFormScreen::pintar()
{
    const QList<LineaCarrito> l = lineas();
    bool agenda = false, sitio = false;
    for (const LineaCarrito &x : l) {
        agenda = agenda || x.json.value(QStringLiteral("requiere_agenda")) == QJsonValue(true);
        sitio = sitio || x.json.value(QStringLiteral("ejecutable_en_sitio")) == QJsonValue(true);
    }
    avisoAgenda_->setVisible(agenda && !fechaElegida_);
    fecha_->setLabel(agenda ? QStringLiteral("FECHA *") : QStringLiteral("FECHA"));
    direccion_->setVisible(sitio || !direccion_->text().trimmed().isEmpty());
    const bool bloqueada = cerrada();
    for (AppTextField *f : {direccion_, diagnostico_, notas_, observaciones_})
        f->setEnabled(!bloqueada);
    lista_->setAcciones(!bloqueada);
    lista_->setVisible(!l.isEmpty());
    sinLineas_->setVisible(l.isEmpty());

    OpcionesDropdown tecnicos;
    for (const QJsonObject &e : tecnicos_) {
        QString n = e.value(QStringLiteral("nombre_completo")).toString();
        if (n.isEmpty())
            n = (e.value(QStringLiteral("nombres")).toString() + QLatin1Char(' ') + e.value(QStringLiteral("apellidos")).toString()).trimmed();
        tecnicos.append({e.value(QStringLiteral("id_empleado")).toInteger(), n});
    }
    if (tecnico_->options() != tecnicos)
        tecnico_->setOptions(tecnicos);
    tecnico_->setEnabled(!tecnicos.isEmpty());
    if (tecnicoElegido_)
        tecnico_->setValue(*tecnicoElegido_);

    OpcionesDropdown conceptos{{QString(), QStringLiteral("Sin retención")}};
    if (retenciones_)
        for (const ConceptoRetencion &c : retenciones_->conceptos)
            conceptos.append({c.codigo, c.nombre});
    // The drop-down shows what is sent: a concept the order carries that the list lacks (or
    // before the list is read) is offered by its code.
    if (concepto_ && std::none_of(conceptos.cbegin(), conceptos.cend(), [this](const auto &o) { return o.first.toString() == *concepto_; }))
        conceptos.append({*concepto_, *concepto_});
    if (retencion_->options() != conceptos)
        retencion_->setOptions(conceptos);
    retencion_->setValue(concepto_.value_or(QString()));

    totales_->pintar(l);
    guardar_->setEnabled(!l.isEmpty() && !bloqueada);
}

void OrdenServicioFormScreen::pintarCliente()
{
    while (QLayoutItem *i = zonaCliente_->takeAt(0)) {
        if (i->widget())
            i->widget()->deleteLater();
        delete i;
    }
    if (!cliente_) {
        auto *campo = new ClienteSearchField(ambito_, [this](const QJsonObject &c) { elegirCliente(c); },
                                             QStringLiteral("Buscar por nombre o identificación..."), bloqueCliente_);
        campo->setObjectName(QStringLiteral("buscarCliente"));
        zonaCliente_->addWidget(campo);
        return;
    }
    auto *tarjeta = new AppCard(QMargins(12, 10, 8, 10), bloqueCliente_);
    tarjeta->setObjectName(QStringLiteral("clienteElegido"));
    auto *h = new QHBoxLayout;
    auto *v = new QVBoxLayout;
    auto *nombre = AppType::etiqueta(cliente_->value(QStringLiteral("nombre")).toString(), AppTextStyle::title, nullptr, tarjeta);
    nombre->setObjectName(QStringLiteral("nombreCliente"));
    v->addWidget(nombre);
    const QString id = cliente_->value(QStringLiteral("identificacion")).toString();
    v->addWidget(AppType::etiqueta(QStringLiteral("ID: ") + (id.isEmpty() ? QStringLiteral("-") : id), AppTextStyle::caption, nullptr, tarjeta));
    h->addLayout(v, 1);
    if (!cerrada()) {
        auto *cambiar = OrvanePressable::botonIcono({.icono = QStringLiteral("arrows-clockwise"), .tooltip = QStringLiteral("Cambiar cliente"),
                                                     .onTap = [this] {
                                                         cliente_.reset();
                                                         pintarCliente();
                                                         marcarCambio();
                                                     }},
                                                    tarjeta);
        cambiar->setObjectName(QStringLiteral("cambiarCliente"));
        h->addWidget(cambiar);
    }
    tarjeta->contenido()->addLayout(h);
    zonaCliente_->addWidget(tarjeta);
}

QList<ItemCatalogo> OrdenServicioFormScreen::paginaCatalogo() const
{
    const QList<ItemCatalogo> todos = catalogoFiltrado(ambito_);
    const int p = std::clamp(paginaCatalogo_, 1, paginas());
    return todos.mid((p - 1) * kPorPaginaCatalogo, kPorPaginaCatalogo);
}

int OrdenServicioFormScreen::paginas() const
{
    const qsizetype n = catalogoFiltrado(ambito_).size();
    return std::max<int>(1, int((n + kPorPaginaCatalogo - 1) / kPorPaginaCatalogo));
}

QString OrdenServicioFormScreen::textoResultados() const
{
    const qsizetype n = catalogoFiltrado(ambito_).size();
    return QString::number(n) + (n == 1 ? QStringLiteral(" resultado") : QStringLiteral(" resultados"));
}

QString OrdenServicioFormScreen::textoPagina() const
{
    return QStringLiteral("%1 / %2").arg(std::clamp(paginaCatalogo_, 1, paginas())).arg(paginas());
}

void OrdenServicioFormScreen::pintarCatalogo()
{
    while (QLayoutItem *i = filasCatalogo_->takeAt(0)) {
        if (i->widget())
            i->widget()->deleteLater();
        delete i;
    }
    const CatalogoState &s = ambito_.de<CatalogoNotifier>().state();
    paginador_->setVisible(false);
    if (s.cargando) {
        filasCatalogo_->addWidget(new AppLoader(24, {}, zonaCatalogo_), 0, Qt::AlignCenter);
        return;
    }
    if (s.error) {
        auto *bloque = new QWidget(zonaCatalogo_);
        bloque->setObjectName(QStringLiteral("errorCatalogo"));
        auto *v = new QVBoxLayout(bloque);
        v->addWidget(new AppIconView(QStringLiteral("warning-circle"), 32, &OrvaneColors::danger, bloque), 0, Qt::AlignHCenter);
        v->addWidget(AppType::etiqueta(QStringLiteral("No se pudo cargar el catálogo"), AppTextStyle::title, nullptr, bloque), 0, Qt::AlignHCenter);
        v->addWidget(AppType::etiqueta(QStringLiteral("Revisa tu conexión e inténtalo de nuevo."), AppTextStyle::bodyMuted, nullptr, bloque), 0,
                     Qt::AlignHCenter);
        QPointer<OrdenServicioFormScreen> yo(this);
        v->addWidget(AppButton::secondary(QStringLiteral("Reintentar"), {.onPressedAsync = [yo]() -> QCoro::Task<> {
                                              if (yo)
                                                  co_await yo->ambito_.de<CatalogoNotifier>().refresh();
                                          }}),
                     0, Qt::AlignHCenter);
        filasCatalogo_->addWidget(bloque);
        filasCatalogo_->addStretch(1);
        return;
    }
    const QList<ItemCatalogo> pagina = paginaCatalogo();
    if (pagina.isEmpty()) {
        QPointer<OrdenServicioFormScreen> yo(this);
        filasCatalogo_->addWidget(new EstadoVacioProductos(busqueda_->text(), false, [yo] {
            if (!yo)
                return;
            yo->registrarProducto();
        }, zonaCatalogo_));
        return;
    }
    for (const ItemCatalogo &e : pagina) {
        auto *fila = new OrvanePressable(zonaCatalogo_);
        fila->setObjectName(QStringLiteral("catalogo_") + claveCatalogo(e.json));
        fila->setPadding(QMargins(10, 8, 10, 8));
        fila->setRadio(10);
        fila->contenido()->setSpacing(10);
        fila->contenido()->addWidget(new AppIconView(e.esServicio() ? QStringLiteral("wrench") : QStringLiteral("package"), 20,
                                                     &OrvaneColors::accent, fila));
        auto *v = new QVBoxLayout;
        v->setSpacing(2);
        v->addWidget(AppType::etiqueta(e.json.value(QStringLiteral("nombre")).toString(), AppTextStyle::title, nullptr, fila));
        const QString codigo = e.json.value(e.esServicio() ? QStringLiteral("codigo_comercial") : QStringLiteral("referencia")).toString();
        v->addWidget(AppType::etiqueta(e.esServicio() ? QStringLiteral("COD: ") + (codigo.isEmpty() ? QStringLiteral("-") : codigo)
                                                            + QStringLiteral("  ·  Servicio")
                                                      : QStringLiteral("REF: ") + (codigo.isEmpty() ? QStringLiteral("-") : codigo),
                                       AppTextStyle::caption, nullptr, fila));
        fila->contenido()->addLayout(v, 1);
        fila->contenido()->addWidget(new AppIconView(QStringLiteral("plus-circle"), 18, &OrvaneColors::accent, fila));
        fila->setOnTap([this, e] { agregarEntrada(e); });
        filasCatalogo_->addWidget(fila);
    }
    filasCatalogo_->addStretch(1);
    paginador_->setVisible(paginas() > 1);
    resultados_->setText(textoResultados());
    paginaTexto_->setText(textoPagina());
}

// ---------------------------------------------------------------- what the controls do

void OrdenServicioFormScreen::elegirCliente(const QJsonObject &c)
{
    cliente_ = QJsonObject{{QStringLiteral("id_cliente"), c.value(QStringLiteral("id_cliente"))},
                           {QStringLiteral("nombre"), c.value(QStringLiteral("nombre"))},
                           {QStringLiteral("identificacion"), c.value(QStringLiteral("identificacion"))}};
    pintarCliente();
    marcarCambio();
}

void OrdenServicioFormScreen::setBusqueda(const QString &texto)
{
    paginaCatalogo_ = 1;
    ambito_.de<FiltroBusquedaCatalogoNotifier>().setTexto(texto.trimmed());
    pintarCatalogo();
}

void OrdenServicioFormScreen::irAPaginaCatalogo(int pagina)
{
    paginaCatalogo_ = std::clamp(pagina, 1, paginas());
    pintarCatalogo();
}

QCoro::Task<> OrdenServicioFormScreen::enviarBusqueda(QString texto)
{
    const QString codigo = texto.trimmed();
    const std::optional<qint64> negocio = ambito_.auth().idNegocio();
    if (codigo.isEmpty() || !negocio)
        co_return;
    QPointer<OrdenServicioFormScreen> yo(this);
    const std::optional<FichaProducto> producto = co_await ProductoService::buscarPorCodigoBarras(*negocio, codigo);
    if (!yo || !producto)
        co_return;
    yo->debounce_->stop();
    yo->busqueda_->setText(QString());
    yo->debounce_->stop();
    yo->setBusqueda(QString());
    QJsonObject entrada = producto->json;
    entrada.insert(QStringLiteral("tipo_item"), QStringLiteral("producto"));
    co_await yo->agregarEntrada(ItemCatalogo::fromJson(entrada));
}

void OrdenServicioFormScreen::alInsertarLinea(const LineaCarrito &l, std::optional<int> indice)
{
    if (indice)
        modelo_->reemplazar(*indice, l);
    else
        modelo_->insertar(modelo_->rowCount(), l);
    sugerirRetencion();
    marcarCambio();
}

QCoro::Task<> OrdenServicioFormScreen::agregarEntrada(ItemCatalogo entrada)
{
    QPointer<OrdenServicioFormScreen> yo(this);
    AmbitoRaiz *ambito = &ambito_;
    const std::optional<LineaCarrito> l = co_await LineaDocumentoModal::show(
        this, false, entrada.json, ambito_.de<CatalogoNotifier>().state().items, [ambito] { return ambito->auth().permiteInventarioNegativo(); },
        {.etiquetaTotal = QStringLiteral("TOTAL DE LA ORDEN"), .tituloAgregar = QStringLiteral("Agregar a la orden")});
    if (yo && l)
        yo->alInsertarLinea(*l, std::nullopt);
}

QCoro::Task<> OrdenServicioFormScreen::editarLinea(int indice)
{
    if (cerrada() || indice < 0 || indice >= modelo_->rowCount())
        co_return;
    QPointer<OrdenServicioFormScreen> yo(this);
    AmbitoRaiz *ambito = &ambito_;
    const std::optional<LineaCarrito> l = co_await LineaDocumentoModal::show(
        this, true, modelo_->fila(indice).json, ambito_.de<CatalogoNotifier>().state().items,
        [ambito] { return ambito->auth().permiteInventarioNegativo(); },
        {.etiquetaTotal = QStringLiteral("TOTAL DE LA ORDEN"), .tituloAgregar = QStringLiteral("Agregar a la orden")});
    if (yo && l && indice < yo->modelo_->rowCount())
        yo->alInsertarLinea(*l, indice);
}

void OrdenServicioFormScreen::quitarLinea(int indice)
{
    if (cerrada() || indice < 0 || indice >= modelo_->rowCount())
        return;
    modelo_->quitar(indice);
    sugerirRetencion();
    marcarCambio();
}

void OrdenServicioFormScreen::sugerirRetencion()
{
    if (conceptoFijado_)
        return;
    QList<QJsonObject> l;
    for (const LineaCarrito &x : lineas())
        l.append(x.json);
    concepto_ = conceptoSugeridoDelCarrito(l);
}

QJsonObject OrdenServicioFormScreen::cuerpo() const
{
    const std::optional<QDateTime> programada = fechaProgramadaCompleta(fechaElegida_, hora_->text());
    return {{QStringLiteral("id_negocio"), ambito_.auth().idNegocio().value_or(0)},
            {QStringLiteral("id_cliente"), cliente_ ? cliente_->value(QStringLiteral("id_cliente")) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("id_empleado_responsable"), tecnicoElegido_ ? QJsonValue(*tecnicoElegido_) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("fecha_programada"),
             programada ? QJsonValue(programada->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("direccion_servicio"), nuloSiVacio(direccion_->text())},
            {QStringLiteral("diagnostico"), nuloSiVacio(diagnostico_->text())},
            {QStringLiteral("notas"), nuloSiVacio(notas_->text())},
            {QStringLiteral("observaciones_cierre"), nuloSiVacio(observaciones_->text())},
            {QStringLiteral("concepto_retencion"), concepto_ ? QJsonValue(*concepto_) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("productos"), calculo_carrito::productosParaPayload(lineas())}};
}

QCoro::Task<> OrdenServicioFormScreen::guardar()
{
    if (!ambito_.auth().idNegocio())
        co_return;
    if (!cliente_) {
        OrvaneToast::warning(this, QStringLiteral("Selecciona un cliente: una orden de servicio siempre necesita a quién llamar o visitar"));
        co_return;
    }
    if (lineas().isEmpty()) {
        OrvaneToast::warning(this, QStringLiteral("Agrega al menos un producto o servicio a la orden"));
        co_return;
    }
    if (fechaElegida_ && !hora_->text().trimmed().isEmpty() && !horaValida(hora_->text())) {
        OrvaneToast::warning(this, QStringLiteral("Escribe la hora como HH:mm, en formato de 24 horas (por ejemplo 14:30)."));
        co_return;
    }
    bool agenda = false;
    for (const LineaCarrito &x : lineas())
        agenda = agenda || x.json.value(QStringLiteral("requiere_agenda")) == QJsonValue(true);
    if (agenda && !fechaElegida_) {
        OrvaneToast::warning(this, QStringLiteral("Uno de los servicios de esta orden requiere agenda: selecciona la fecha programada"));
        co_return;
    }
    QPointer<OrdenServicioFormScreen> yo(this);
    const bool nueva = !existente_;
    const QJsonObject orden = cuerpo();
    const ResultadoServicio r = nueva ? co_await OrdenServicioService::registrarOrden(orden, IntentoEscritura::de(this).clave(orden))
                                      : co_await OrdenServicioService::actualizarOrden(existente_->value(QStringLiteral("id_orden")).toInteger(), orden);
    if (!yo)
        co_return;
    if (!r.exito()) {
        OrvaneToast::error(yo, r.texto().isEmpty() ? QStringLiteral("No se pudo guardar la orden") : r.texto());
        co_return;
    }
    const QString codigo = nueva ? r.valor(QStringLiteral("codigo_comercial")).toString()
                                 : r.valor(QStringLiteral("orden")).toObject().value(QStringLiteral("codigo_comercial")).toString();
    OrvaneToast::success(yo, QStringLiteral("Orden ") + codigo + QStringLiteral(" guardada"));
    if (yo->alCerrar_)
        yo->alCerrar_(true);
}

QCoro::Task<> OrdenServicioFormScreen::confirmarSalir()
{
    if (!hayCambios_) {
        if (alCerrar_)
            alCerrar_(false);
        co_return;
    }
    auto *cuerpo = AppType::etiqueta(QStringLiteral("Si sales ahora, se pierde lo que modificaste desde que abriste esta orden."),
                                     AppTextStyle::body);
    cuerpo->setWordWrap(true);
    QPointer<QWidget> c(cuerpo);
    auto *seguir = AppButton::ghost(QStringLiteral("Seguir editando"), {.onPressed = [c] {
                                        if (c)
                                            AppModal::cerrar(c, false);
                                    }});
    auto *descartar = AppButton::danger(QStringLiteral("Descartar cambios"), {.icono = QStringLiteral("trash"), .onPressed = [c] {
                                            if (c)
                                                AppModal::cerrar(c, true);
                                        }});
    descartar->setObjectName(QStringLiteral("descartarCambios"));
    QPointer<OrdenServicioFormScreen> yo(this);
    const QVariant r = co_await AppModal::show(this, QStringLiteral("¿Descartar cambios?"), cuerpo,
                                               {.actions = {seguir, descartar}, .subtitle = QStringLiteral("Esta orden tiene cambios sin guardar"),
                                                .width = 400});
    if (yo && r == QVariant(true) && yo->alCerrar_)
        yo->alCerrar_(false);
}

QCoro::Task<> OrdenServicioFormScreen::registrarProducto()
{
    QPointer<OrdenServicioFormScreen> yo(this);
    const std::optional<QJsonObject> guardado = co_await ProductoModal::abrir(this, ambito_);
    if (!yo || !guardado)
        co_return;
    co_await yo->ambito_.de<CatalogoNotifier>().refresh();
    if (yo)
        OrvaneToast::success(yo, QStringLiteral("Producto registrado"));
}
