#include "screens/auditoria_screen.h"

#include "common/secciones.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "services/auditoria_service.h"
#include "theme/app_theme.h"
#include "utils/cantidad.h"
#include "utils/fechas.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_paginator.h"
#include "widgets/shared/app_table.h"
#include "widgets/shared/app_table_model.h"
#include "widgets/shared/app_table_view.h"
#include "widgets/shared/app_text_field.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace {
QString s(const char *t) { return QString::fromUtf8(t); }
const QList<int> kFlex = {16, 22, 14, 36, 12};

// One movement as the table's cells: date as received, user, action in its tone, detail, entity.
AppCelda celdaMovimiento(const QJsonObject &m, int columna)
{
    switch (columna) {
    case 0:
        return AppCelda::leyenda(fechas::textoFechaHora(m.value(QStringLiteral("fecha")), s("-"))).llamada(QStringLiteral("fecha"));
    case 1: {
        const QString usuario = m.value(QStringLiteral("usuario_nombre")).toString();
        return AppCelda::de(usuario.isEmpty() ? s("Sistema") : usuario, 700).conIcono(s("user")).llamada(QStringLiteral("usuario"));
    }
    case 2: {
        const QString codigo = m.value(QStringLiteral("accion")).toString();
        for (const AuditoriaScreen::Accion &a : AuditoriaScreen::acciones())
            if (a.codigo == codigo)
                return AppCelda::de(a.label, 600, a.tono).conIcono(a.icono).llamada(QStringLiteral("accion"));
        return AppCelda::de(AuditoriaScreen::etiquetaAccion(codigo), 600, &OrvaneColors::text3).conIcono(s("circle")).llamada(QStringLiteral("accion"));
    }
    case 3: {
        const QString descripcion = m.value(QStringLiteral("descripcion")).toString();
        return AppCelda::de(descripcion.isEmpty() ? s("-") : descripcion).llamada(QStringLiteral("detalle"));
    }
    default:
        return AppCelda::insignia(Insignia{AuditoriaScreen::etiquetaEntidad(m.value(QStringLiteral("entidad")).toString()), &OrvaneColors::text2})
            .llamada(QStringLiteral("entidad"));
    }
}
}

const QList<AuditoriaScreen::Accion> &AuditoriaScreen::acciones()
{
    static const QList<Accion> a = {
        {s("CREAR"), s("Creó"), s("plus-circle"), &OrvaneColors::success},
        {s("EDITAR"), s("Editó"), s("pencil-simple"), &OrvaneColors::info},
        {s("ELIMINAR"), s("Eliminó/Desactivó"), s("trash"), &OrvaneColors::danger},
        {s("ABONO"), s("Abonó"), s("hand-coins"), &OrvaneColors::warning},
        {s("ABRIR"), s("Abrió"), s("lock-open"), &OrvaneColors::success},
        {s("CERRAR"), s("Cerró"), s("lock"), &OrvaneColors::info},
        {s("INICIAR_SESION"), s("Inició sesión"), s("sign-in"), &OrvaneColors::info},
        {s("CAMBIAR_PASSWORD"), s("Cambió su contraseña"), s("key"), &OrvaneColors::warning},
        {s("RESETEAR_PASSWORD"), s("Restableció contraseña"), s("key"), &OrvaneColors::warning},
    };
    return a;
}

const QList<AuditoriaScreen::Entidad> &AuditoriaScreen::entidades()
{
    static const QList<Entidad> e = {
        {s("CLIENTE"), s("Cliente"), {}},
        {s("PROVEEDOR"), s("Proveedor"), s("PROVEEDORES")},
        {s("PRODUCTO"), s("Producto"), s("PRODUCTOS")},
        {s("AJUSTE"), s("Ajuste de inventario"), s("AJUSTE_INVENTARIO")},
        {s("VENTA"), s("Venta"), {}},
        {s("COTIZACION"), s("Cotización"), {}},
        {s("COMPRA"), s("Compra"), s("COMPRAS")},
        {s("CUENTA_POR_COBRAR"), s("Cuenta por cobrar"), {}},
        {s("CUENTA_POR_PAGAR"), s("Cuenta por pagar"), s("CUENTAS_POR_PAGAR")},
        {s("NOTA_CREDITO"), s("Nota crédito"), {}},
        {s("NOTA_DEBITO"), s("Nota débito"), {}},
        {s("DEVOLUCION_COMPRA"), s("Devolución de compra"), s("DEVOLUCIONES_COMPRA")},
        {s("IMPORTACION"), s("Importación de datos"), {}},
        {s("TRASLADO_SEDE"), s("Traslado entre sedes"), s("INVENTARIO")},
        {s("USUARIO"), s("Usuario"), {}},
        {s("EMPLEADO"), s("Empleado"), {}},
        {s("ROL"), s("Rol"), {}},
        {s("CAJA"), s("Caja"), {}},
        {s("MOVIMIENTO_CAJA"), s("Movimiento de caja"), {}},
        {s("CIERRE_MENSUAL"), s("Cierre mensual"), {}},
        {s("NOMINA"), s("Nómina"), {}},
        {s("SERVICIO"), s("Servicio"), s("SERVICIOS")},
        {s("CATEGORIA_SERVICIO"), s("Categoría de servicio"), s("SERVICIOS")},
        {s("ORDEN_SERVICIO"), s("Orden de servicio"), s("ORDENES_SERVICIO")},
        {s("CONTRATO"), s("Contrato"), s("CONTRATOS")},
        {s("CUENTA_MESA"), s("Cuenta de mesa"), s("CUENTAS_MESA")},
        {s("MESA"), s("Mesa"), s("SALON")},
        {s("ZONA"), s("Zona del salón"), s("SALON")},
        {s("MODIFICADOR"), s("Modificador"), s("SALON")},
        {s("MODIFICADOR_GRUPO"), s("Grupo de modificadores"), s("SALON")},
        {s("ESTACION_COCINA"), s("Estación de cocina"), s("COCINA")},
        {s("TARIFA_ICA"), s("Tarifa de ICA"), {}},
        {s("CONFIGURACION"), s("Configuración"), {}},
        {s("NEGOCIO"), s("Negocio"), {}},
        {s("SEDE"), s("Sede"), {}},
    };
    return e;
}

QList<AuditoriaScreen::Entidad> AuditoriaScreen::_entidadesDelModo(const QString &modo)
{
    const QStringList &visibles = secciones::delModo(modo);
    QList<Entidad> r;
    for (const Entidad &e : entidades())
        if (e.seccion.isEmpty() || visibles.contains(e.seccion))
            r << e;
    return r;
}

namespace {
// What the server records beyond the filter's choices, in words.
const QHash<QString, QString> &otrasAcciones()
{
    static const QHash<QString, QString> h = {
        {s("ANULAR"), s("Anuló")},        {s("APROBAR"), s("Aprobó")},         {s("CAMBIAR_ESTADO"), s("Cambió el estado")},
        {s("ESTADO"), s("Cambió el estado")}, {s("COBRAR"), s("Cobró")},       {s("CONVERTIR"), s("Convirtió")},
        {s("DESCARTAR"), s("Descartó")},  {s("DIVIDIR"), s("Dividió")},        {s("EMITIR"), s("Emitió")},
        {s("FACTURAR"), s("Facturó")},    {s("IMPORTAR"), s("Importó")},       {s("MOVER"), s("Movió")},
        {s("SINCRONIZAR"), s("Sincronizó")}, {s("UNIR"), s("Unió")},
    };
    return h;
}

const QHash<QString, QString> &otrasEntidades()
{
    static const QHash<QString, QString> h = {
        {s("GENERACION_CONTRATO"), s("Generación de contrato")},
        {s("DOCUMENTO_SOPORTE"), s("Documento soporte")},
        {s("RESOLUCION_DIAN"), s("Resolución DIAN")},
        {s("FACTURACION_ELECTRONICA"), s("Facturación electrónica")},
        {s("CUENTAS_CONTABLES"), s("Cuentas contables")},
        {s("ABONO_CXC"), s("Abono a cuenta por cobrar")},
        {s("ABONO_CXP"), s("Abono a cuenta por pagar")},
        {s("SALON"), s("Salón")},
    };
    return h;
}
}

QString AuditoriaScreen::etiquetaAccion(const QString &codigo)
{
    for (const Accion &a : acciones())
        if (a.codigo == codigo)
            return a.label;
    return otrasAcciones().value(codigo, codigo.isEmpty() ? s("-") : codigo);
}

QString AuditoriaScreen::etiquetaEntidad(const QString &codigo)
{
    for (const Entidad &e : entidades())
        if (e.codigo == codigo)
            return e.label;
    return otrasEntidades().value(codigo, codigo.isEmpty() ? s("-") : codigo);
}

QString AuditoriaScreen::textoTotal(qint64 total, bool minimo)
{
    return cantidad::entero(total) + (minimo ? s("+") : QString());
}

AuditoriaScreen::AuditoriaScreen(AmbitoRaiz &ambito, QWidget *parent) : QWidget(parent), ambito_(ambito)
{
    setObjectName(QStringLiteral("auditoriaScreen"));
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    auto *cabecera = new AppPageHeader(s("Auditoría"), s("Quién hizo cada movimiento y cuándo"), this);
    kpi_ = new AppKpiCard(s("Movimientos totales"), s("0"), s("list-magnifying-glass"), 210);
    kpi_->setObjectName(QStringLiteral("kpiMovimientos"));
    cabecera->addKpi(kpi_);
    raiz->addWidget(cabecera);

    auto *barra = new QWidget(this);
    auto *lb = new QHBoxLayout(barra);
    lb->setContentsMargins(28, 14, 28, 14);
    busqueda_ = new AppSearchBar(s("Buscar por usuario o descripción..."), barra);
    busqueda_->setObjectName(QStringLiteral("busquedaAuditoria"));
    busqueda_->setEspera(std::chrono::milliseconds(0));
    OpcionesFiltro opAcciones;
    for (const Accion &a : acciones())
        opAcciones.append({a.codigo, a.label});
    filtroAccion_ = new AppFilterDropdown(s("Acción"), opAcciones, barra);
    filtroAccion_->setObjectName(QStringLiteral("filtroAccion"));
    filtroAccion_->setToolTip(s("Filtrar por Acción"));
    filtroAccion_->setAllLabel(s("Todos"));
    filtroEntidad_ = new AppFilterDropdown(s("Entidad"), OpcionesFiltro(), barra);
    filtroEntidad_->setObjectName(QStringLiteral("filtroEntidad"));
    filtroEntidad_->setToolTip(s("Filtrar por Entidad"));
    filtroEntidad_->setAllLabel(s("Todos"));
    auto *hueco = new QWidget(barra);
    hueco->setFixedWidth(2);
    busqueda_->addTrailing(filtroAccion_);
    busqueda_->addTrailing(hueco);
    busqueda_->addTrailing(filtroEntidad_);
    lb->addWidget(busqueda_);
    raiz->addWidget(barra);

    auto *contenido = new QWidget(this);
    auto *lc = new QVBoxLayout(contenido);
    lc->setContentsMargins(28, 0, 28, 24);
    auto *pilaW = new QWidget(contenido);
    pila_ = new QStackedLayout(pilaW);
    esqueleto_ = new TableSkeleton(kFlex, 8, 48, pilaW);
    pila_->addWidget(esqueleto_);
    vacio_ = new QWidget(pilaW);
    auto *lv = new QVBoxLayout(vacio_);
    auto *textoVacio = AppType::etiqueta(s("No hay movimientos registrados"), AppTextStyle::bodyMuted, nullptr, vacio_);
    textoVacio->setObjectName(QStringLiteral("sinMovimientos"));
    lv->addWidget(textoVacio, 0, Qt::AlignCenter);
    pila_->addWidget(vacio_);

    tabla_ = new QWidget(pilaW);
    auto *lt = new QVBoxLayout(tabla_);
    lt->setContentsMargins(0, 0, 0, 0);
    lt->setSpacing(10);
    auto *card = new AppCard(QMargins(2, 2, 2, 4), tabla_);
    modelo_ = new ModeloFilas<QJsonObject>({{s("FECHA"), QString(), kFlex.at(0)},
                                            {s("USUARIO"), QString(), kFlex.at(1)},
                                            {s("ACCIÓN"), QString(), kFlex.at(2)},
                                            {s("DETALLE"), QString(), kFlex.at(3)},
                                            {s("ENTIDAD"), QString(), kFlex.at(4)}},
                                           {.celda = celdaMovimiento}, card);
    auto *vista = new AppTableView(card);
    vista->setObjectName(QStringLiteral("tablaAuditoria"));
    vista->setModel(modelo_);
    card->contenido()->addWidget(vista);
    lt->addWidget(card, 1);
    paginador_ = new AppPaginator(tabla_);
    paginador_->setPerPage(50);
    lt->addWidget(paginador_);
    pila_->addWidget(tabla_);
    lc->addWidget(pilaW, 1);
    raiz->addWidget(contenido, 1);

    connect(busqueda_, &AppSearchBar::changed, this, [this](const QString &) {
        page_ = 1;
        _cargar();
    });
    connect(filtroAccion_, &AppFilterDropdown::changed, this, [this](const QVariant &v) { _setFiltro(v.isValid() ? v.toString() : QString(), entidad_); });
    connect(filtroEntidad_, &AppFilterDropdown::changed, this, [this](const QVariant &v) { _setFiltro(accion_, v.isValid() ? v.toString() : QString()); });
    connect(paginador_, &AppPaginator::pageChanged, this, [this](int p) {
        page_ = p;
        _cargar();
    });
    // The entity options follow the business mode.
    const auto opcionesEntidad = [this] {
        OpcionesFiltro o;
        for (const Entidad &e : _entidadesDelModo(ambito_.auth().modoNegocio()))
            o.append({e.codigo, e.label});
        filtroEntidad_->setOptions(o);
    };
    opcionesEntidad();
    connect(&ambito_.auth(), &NotificadorBase::changed, this, opcionesEntidad);
    alCambiarTema(this, [this] { update(); });
    QTimer::singleShot(0, this, [this] { _cargar(); });
}

void AuditoriaScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), OrvaneColors::c().bg);
}

void AuditoriaScreen::_setFiltro(const QString &accion, const QString &entidad)
{
    accion_ = accion;
    entidad_ = entidad;
    filtroAccion_->setValue(accion.isEmpty() ? QVariant() : QVariant(accion));
    filtroEntidad_->setValue(entidad.isEmpty() ? QVariant() : QVariant(entidad));
    page_ = 1;
    _cargar();
}

QCoro::Task<> AuditoriaScreen::_cargar()
{
    const std::optional<qint64> id = ambito_.auth().idNegocio();
    if (!id)
        co_return;
    QPointer<AuditoriaScreen> yo(this);
    // Every change loads at once; only the answer of the latest load is shown.
    const int generacion = ++generacion_;
    cargando_ = true;
    pila_->setCurrentWidget(esqueleto_);
    const QJsonObject r = co_await AuditoriaService::fetchMovimientos(*id, accion_, entidad_, page_, busqueda_->text());
    if (!yo || generacion != yo->generacion_)
        co_return;
    yo->filas_.clear();
    for (const QJsonValue &v : r.value(QStringLiteral("movimientos")).toArray())
        yo->filas_ << v.toObject();
    yo->total_ = r.value(QStringLiteral("total")).toInteger(0);
    yo->minimo_ = r.value(QStringLiteral("total_es_minimo")).toBool(false);
    yo->totalPages_ = int(r.value(QStringLiteral("total_pages")).toInteger(1));
    yo->cargando_ = false;
    yo->pintarFilas();
    emit yo->cargado();
}

void AuditoriaScreen::pintarFilas()
{
    kpi_->setValue(textoTotal(total_, minimo_));
    modelo_->setFilas(filas_);
    if (filas_.isEmpty()) {
        pila_->setCurrentWidget(vacio_);
        return;
    }
    paginador_->setTotalIsLowerBound(minimo_);
    paginador_->setDatos(page_, totalPages_, int(total_));
    paginador_->setVisible(totalPages_ > 1);
    pila_->setCurrentWidget(tabla_);
}
