/*
 * Shows the audit log as a paged table of movements, fifty per page, with a total-count card and
 * dropdowns that filter by action and by entity. The constructor sets up the shared list pattern,
 * adds the card and both filters, and gives the table celdaMovimiento as its cell reader.
 * alCambiar then mirrors each new list state onto the card, the paginator and the dropdowns. A
 * dropdown change goes through _setFiltro, which writes both filters into the query, returns to
 * page one and reloads. The action and entity tables supply labels, icons and tones, with extra
 * label maps for codes the filters do not offer.
 */
#include "screens/auditoria_screen.h"

#include "common/secciones.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "services/auditoria_service.h"
#include "utils/cantidad.h"
#include "utils/fechas.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_paginator.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/app_table_model.h"


#include <chrono>

namespace {
// Builds a QString from UTF-8, so the accented literals below come through intact.
QString s(const char *t) { return QString::fromUtf8(t); }
// Column weights in table order (date, user, action, detail, entity). They add up to 100, and the
// detail column takes the largest share.
const QList<int> kFlex = {16, 22, 14, 36, 12};

// One movement as the table's cells: date as received, user, action in its tone, detail, entity.
AppCelda celdaMovimiento(const QJsonObject &m, int columna)
{
    // Column 4, and any index past it, falls to the default entity badge.
    switch (columna) {
    case 0:
        // The date text comes from fechas::textoFechaHora, with "-" as its fallback. Each cell is
        // named by its column through llamada.
        return AppCelda::leyenda(fechas::textoFechaHora(m.value(QStringLiteral("fecha")), s("-"))).llamada(QStringLiteral("fecha"));
    case 1: {
        const QString usuario = m.value(QStringLiteral("usuario_nombre")).toString();
        // A movement with no user name is shown as "Sistema", at weight 700 with the user icon.
        return AppCelda::de(usuario.isEmpty() ? s("Sistema") : usuario, 700).conIcono(s("user")).llamada(QStringLiteral("usuario"));
    }
    case 2: {
        const QString codigo = m.value(QStringLiteral("accion")).toString();
        // A code found in the filter's action table keeps that entry's label, icon and tone. Any
        // other code goes through etiquetaAccion and gets the muted text3 tone with a circle icon.
        // For example, "CREAR" shows "Creó" in the success tone, while "ANULAR" shows "Anuló"
        // muted.
        for (const AuditoriaScreen::Accion &a : AuditoriaScreen::acciones())
            if (a.codigo == codigo)
                return AppCelda::de(a.label, 600, a.tono).conIcono(a.icono).llamada(QStringLiteral("accion"));
        return AppCelda::de(AuditoriaScreen::etiquetaAccion(codigo), 600, &OrvaneColors::text3).conIcono(s("circle")).llamada(QStringLiteral("accion"));
    }
    case 3: {
        const QString descripcion = m.value(QStringLiteral("descripcion")).toString();
        // An empty description shows "-", so the detail cell is never blank.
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
    // The actions the filter offers, in the order the dropdown lists them. Each entry holds the
    // code used in the query, its label, an icon name and the tone of its table cell.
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
    // Each entity holds a code, a label and the section that must be visible for the entity to be
    // offered. An empty section keeps the entity in every mode. Several entities share one
    // section, as with SALON or SERVICIOS.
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
    // Keeps the entities whose section is empty or is listed by secciones::delModo for this mode,
    // in table order. For example, MESA stays only when SALON is listed, while CLIENTE always
    // stays.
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
    // Labels for action codes the table may show but the filter does not offer. CAMBIAR_ESTADO and
    // ESTADO get the same wording.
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
    // Labels for entity codes outside the filter table. These never become filter options but
    // still read as words in the table.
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
    // Looks first in the filter's actions, then in otrasAcciones. An unknown code is shown as it
    // arrives, and an empty one as "-". For example, "EDITAR" becomes "Editó" and "XYZ" stays
    // "XYZ".
    for (const Accion &a : acciones())
        if (a.codigo == codigo)
            return a.label;
    return otrasAcciones().value(codigo, codigo.isEmpty() ? s("-") : codigo);
}

QString AuditoriaScreen::etiquetaEntidad(const QString &codigo)
{
    // Uses the same lookup order for entities: the filter table, then otrasEntidades, then the raw
    // code, with "-" for an empty code.
    for (const Entidad &e : entidades())
        if (e.codigo == codigo)
            return e.label;
    return otrasEntidades().value(codigo, codigo.isEmpty() ? s("-") : codigo);
}

QString AuditoriaScreen::textoTotal(qint64 total, bool minimo)
{
    // A total flagged as a minimum reads as the formatted number followed by "+".
    return cantidad::entero(total) + (minimo ? s("+") : QString());
}

namespace {
ConsultaLista consultaInicial()
{
    ConsultaLista c;
    // Fifty per page, the same figure the page configuration in the constructor uses.
    c.porPagina = 50;
    return c;
}
}

AuditoriaScreen::AuditoriaScreen(AmbitoRaiz &ambito, QWidget *parent)
    : PantallaLista(ambito,
                    {.pagina = {.titulo = s("Auditoría"),
                                .subtitulo = s("Quién hizo cada movimiento y cuándo"),
                                .busqueda = s("Buscar por usuario o descripción..."),
                                .iconoVacio = s("list-magnifying-glass"),
                                .textoVacio = s("No hay movimientos registrados"),
                                .porPagina = 50,
                                .espera = std::chrono::milliseconds(0)},
                     .nombreLista = QStringLiteral("auditoria"),
                     .lista = {.fuente = &AuditoriaService::listar, .consulta = consultaInicial(), .espera = std::chrono::milliseconds(0)},
                     .columnas = {{s("FECHA"), QString(), kFlex.at(0)},
                                  {s("USUARIO"), QString(), kFlex.at(1)},
                                  {s("ACCIÓN"), QString(), kFlex.at(2)},
                                  {s("DETALLE"), QString(), kFlex.at(3)},
                                  {s("ENTIDAD"), QString(), kFlex.at(4)}}},
                    parent)
{
    setObjectName(QStringLiteral("auditoriaScreen"));
    kpi_ = new AppKpiCard(s("Movimientos totales"), s("0"), s("list-magnifying-glass"), 210);
    kpi_->setObjectName(QStringLiteral("kpiMovimientos"));
    pagina_->cabecera()->addKpi(kpi_);
    pagina_->buscador()->setObjectName(QStringLiteral("busquedaAuditoria"));
    tabla()->setObjectName(QStringLiteral("tablaAuditoria"));

    // The action options are fixed and built here from acciones(). The entity options start empty
    // and are filled by opcionesEntidad.
    OpcionesFiltro opAcciones;
    for (const Accion &a : acciones())
        opAcciones.append({a.codigo, a.label});
    filtroAccion_ = new AppFilterDropdown(s("Acción"), opAcciones);
    filtroAccion_->setObjectName(QStringLiteral("filtroAccion"));
    filtroAccion_->setToolTip(s("Filtrar por Acción"));
    filtroAccion_->setAllLabel(s("Todos"));
    filtroEntidad_ = new AppFilterDropdown(s("Entidad"), OpcionesFiltro());
    filtroEntidad_->setObjectName(QStringLiteral("filtroEntidad"));
    filtroEntidad_->setToolTip(s("Filtrar por Entidad"));
    filtroEntidad_->setAllLabel(s("Todos"));
    pagina_->agregarFiltro(filtroAccion_);
    pagina_->agregarFiltro(filtroEntidad_);
    // Each dropdown sends only its own value and takes the other filter from the current query, so
    // changing one keeps the other. The "all" choice arrives as an invalid QVariant and is passed
    // as an empty string.
    connect(filtroAccion_, &AppFilterDropdown::changed, this, [this](const QVariant &v) {
        _setFiltro(v.isValid() ? v.toString() : QString(), lista().consulta().filtro(QStringLiteral("entidad")));
    });
    connect(filtroEntidad_, &AppFilterDropdown::changed, this, [this](const QVariant &v) {
        _setFiltro(lista().consulta().filtro(QStringLiteral("accion")), v.isValid() ? v.toString() : QString());
    });
    // The entity options follow the business mode.
    const auto opcionesEntidad = [this] {
        OpcionesFiltro o;
        for (const Entidad &e : _entidadesDelModo(ambito_.auth().modoNegocio()))
            o.append({e.codigo, e.label});
        filtroEntidad_->setOptions(o);
    };
    opcionesEntidad();
    // Rebuilds the entity options on every change the auth provider notifies, so a change of
    // business mode updates the choices.
    connect(&ambito_.auth(), &NotificadorBase::changed, this, opcionesEntidad);

    setLector({.celda = celdaMovimiento});
    // Runs on each list state. The dropdowns are set from the state's query, so they show the
    // filters the loaded list was asked for.
    alCambiar([this](const EstadoLista<QJsonObject> &e) {
        // A failed load knows no total: the card does not keep the previous one.
        const bool minimo = e.cuerpo.value(QStringLiteral("total_es_minimo")).toBool(false);
        kpi_->setValue(e.error ? s("—") : textoTotal(e.total, minimo));
        pagina_->paginador()->setTotalIsLowerBound(minimo);
        const QString accion = e.consulta.filtro(QStringLiteral("accion"));
        const QString entidad = e.consulta.filtro(QStringLiteral("entidad"));
        filtroAccion_->setValue(accion.isEmpty() ? QVariant() : QVariant(accion));
        filtroEntidad_->setValue(entidad.isEmpty() ? QVariant() : QVariant(entidad));
    });
    // Called last, once the cell reader and the state callback are set.
    iniciar();
}

void AuditoriaScreen::_setFiltro(const QString &accion, const QString &entidad)
{
    ConsultaLista c = lista().consulta();
    c.setFiltro(QStringLiteral("accion"), accion);
    c.setFiltro(QStringLiteral("entidad"), entidad);
    // Goes back to page one, since with a narrower filter the current page could lie past the last
    // one.
    c.pagina = 1;
    lista().setConsulta(c);
    // The new query is stored first, then reintentar is called to load with it.
    lista().reintentar();
}
