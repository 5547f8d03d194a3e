/*
 * Builds the service catalogue screen on the PantallaLista base. configLista gives the base its
 * data source (ServicioService::listar), a row reader and the starting query; columnasTabla and
 * columnasDe pick the columns for the business mode. The constructor adds the New button, three
 * KPI cards, the category filter and the state filter, and sets the cell, id, dimming and action
 * readers. pintarCabecera runs on every list state change. Categories load on their own: they fill
 * the filter options, name the category column, and are reloaded together with the list after each
 * editor save.
 */
#include "screens/servicios_screen.h"

#include "models/servicio_editor.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "services/servicio_service.h"
#include "utils/cantidad.h"
#include "utils/modo_negocio.h"
#include "utils/moneda.h"
#include "widgets/dialogos/servicio_modal.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_paginator.h"
#include "widgets/shared/app_text_field.h"

namespace {
const QString kSeccion = QStringLiteral("SERVICIOS");
const QString kLista = QStringLiteral("servicios");

// The reader wraps every JSON object into an engaged optional, so this config never drops a row.
ListaRemota<FichaServicio>::Config configLista()
{
    return {.fuente = &ServicioService::listar,
            .lector = [](const QJsonObject &o) { return std::optional<FichaServicio>(FichaServicio::fromJson(o)); },
            .consulta = ServicioService::consulta()};
}

// Each column gives a header, a field key (empty for categoria, modalidad, unidad, duracion and
// acciones) and a flex width. acciones and any value outside the listed cases fall through to the
// ACCIONES column after the switch.
AppTableColumn columna(ServiciosContent::Columna c)
{
    using C = ServiciosContent::Columna;
    switch (c) {
    case C::codigo:
        return {QStringLiteral("CÓDIGO"), QStringLiteral("codigo_comercial"), 8};
    case C::nombre:
        return {QStringLiteral("NOMBRE"), QStringLiteral("nombre"), 20};
    case C::categoria:
        return {QStringLiteral("CATEGORÍA"), QString(), 12};
    case C::modalidad:
        return {QStringLiteral("MODALIDAD"), QString(), 12};
    case C::unidad:
        return {QStringLiteral("UNIDAD"), QString(), 9};
    case C::precio:
        return {QStringLiteral("PRECIO (IVA INC.)"), QStringLiteral("precio_venta"), 12, Qt::AlignRight};
    case C::duracion:
        return {QStringLiteral("DURACIÓN"), QString(), 10, Qt::AlignHCenter};
    case C::estado:
        return {QStringLiteral("ESTADO"), QStringLiteral("activo"), 9, Qt::AlignHCenter};
    case C::acciones:
        break;
    }
    return {QStringLiteral("ACCIONES"), QString(), 10};
}

// The table follows the order from columnasDe, so a cell index here matches columnas_ in celda.
QList<AppTableColumn> columnasTabla(bool restaurante)
{
    QList<AppTableColumn> out;
    for (ServiciosContent::Columna c : ServiciosContent::columnasDe(restaurante))
        out.append(columna(c));
    return out;
}

// The same test is called in the constructor's base initializer, before restaurante_ exists.
bool restauranteEn(AmbitoRaiz &ambito) { return ambito.auth().modoNegocio() == modo_negocio::kRestaurante; }

AppListPage::Opciones opcionesPagina(bool restaurante)
{
    // The skeleton keeps the nine columns of the full table in every mode.
    QList<int> anchos;
    for (const AppTableColumn &c : columnasTabla(false))
        anchos << c.flex;
    // Only the title, subtitle and empty-state icon change with the mode; the search prompt and
    // empty text stay the same.
    return {.titulo = restaurante ? QStringLiteral("Carta") : QStringLiteral("Servicios"),
            .subtitulo = restaurante ? QStringLiteral("Catálogo de la carta y precios") : QStringLiteral("Catálogo de servicios y tarifas"),
            .busqueda = QStringLiteral("Buscar por nombre o código..."),
            .iconoVacio = restaurante ? QStringLiteral("fork-knife") : QStringLiteral("wrench"),
            .textoVacio = QStringLiteral("No se encontraron servicios"),
            .anchosEsqueleto = anchos};
}

// Gives an empty string when the service has no id.
QString idTexto(const FichaServicio &s) { return s.idServicio() ? QString::number(*s.idServicio()) : QString(); }
}

QList<ServiciosContent::Columna> ServiciosContent::columnasDe(bool restaurante)
{
    if (restaurante)
        return {Columna::codigo, Columna::nombre, Columna::categoria, Columna::precio, Columna::estado, Columna::acciones};
    return {Columna::codigo, Columna::nombre, Columna::categoria, Columna::modalidad, Columna::unidad,
            Columna::precio, Columna::duracion, Columna::estado, Columna::acciones};
}

qint64 ServiciosContent::activosEn(const QList<FichaServicio> &filas)
{
    qint64 n = 0;
    for (const FichaServicio &s : filas)
        n += s.activo() ? 1 : 0;
    return n;
}

// The empty case returns before fraccion, so it is never called with a zero divisor. Otherwise the
// prices are summed and one n-th of the sum is taken: three rows at 10, 20 and 30 sum to 60, and
// fraccion(1, 3) of that is returned.
Dinero ServiciosContent::precioPromedio(const QList<FichaServicio> &filas)
{
    if (filas.isEmpty())
        return Dinero();
    Dinero suma;
    for (const FichaServicio &s : filas)
        suma += s.precioVenta();
    return suma.fraccion(1, filas.size());
}

// The base class is built before any member, so its options and columns call restauranteEn
// directly instead of reading restaurante_. columnas_ can use restaurante_ only because
// restaurante_ is declared first in the class.
ServiciosContent::ServiciosContent(AmbitoRaiz &ambito, QWidget *parent)
    : PantallaLista(ambito,
                    {.pagina = opcionesPagina(restauranteEn(ambito)),
                     .nombreLista = kLista,
                     .lista = configLista(),
                     .columnas = columnasTabla(restauranteEn(ambito))},
                    parent),
      restaurante_(restauranteEn(ambito)), columnas_(columnasDe(restaurante_))
{
    setObjectName(QStringLiteral("serviciosContent"));
    AppPageHeader *cabecera = pagina_->cabecera();
    // Passing nullopt opens the editor for a new service.
    nuevo_ = AppButton::primary(restaurante_ ? QStringLiteral("Nuevo ítem") : QStringLiteral("Nuevo servicio"),
                                {.icono = QStringLiteral("plus"), .onPressed = [this] { abrirEditor(std::nullopt); }, .small = true});
    nuevo_->setObjectName(QStringLiteral("nuevoServicio"));
    cabecera->addAction(nuevo_);
    kpiTotal_ = new AppKpiCard(QStringLiteral("Total ") + (restaurante_ ? QStringLiteral("carta") : QStringLiteral("servicios")),
                               QStringLiteral("—"), restaurante_ ? QStringLiteral("fork-knife") : QStringLiteral("wrench"));
    kpiTotal_->setObjectName(QStringLiteral("kpiTotal"));
    kpiActivos_ = new AppKpiCard(QStringLiteral("Activos (página)"), QStringLiteral("—"), QStringLiteral("check-circle"));
    kpiActivos_->setObjectName(QStringLiteral("kpiActivos"));
    kpiPromedio_ = new AppKpiCard(QStringLiteral("Precio promedio (página)"), QStringLiteral("—"), QStringLiteral("currency-dollar"), 260);
    kpiPromedio_->setObjectName(QStringLiteral("kpiPromedio"));
    cabecera->addKpi(kpiTotal_);
    cabecera->addKpi(kpiActivos_);
    cabecera->addKpi(kpiPromedio_);
    pagina_->buscador()->setObjectName(QStringLiteral("buscarServicios"));
    pagina_->paginador()->setObjectName(QStringLiteral("paginadorServicios"));
    pagina_->tabla()->setObjectName(QStringLiteral("tablaServicios"));

    // The dropdown starts with no options and an empty "all" value; cargarCategorias fills it once
    // the categories arrive.
    filtroCategoria_ = new AppFilterDropdown(QStringLiteral("Categoría"),
                                             QList<GrupoFiltro>{{.clave = QStringLiteral("id_categoria"), .titulo = QStringLiteral("CATEGORÍA"),
                                                                 .opciones = {}, .valorTodos = QString(), .etiquetaTodos = QStringLiteral("Todas")}});
    filtroCategoria_->setObjectName(QStringLiteral("filtroCategoria"));
    filtroCategoria_->setToolTip(QStringLiteral("Filtrar por categoría"));
    agregarFiltro(filtroCategoria_);
    agregarFiltroEstado();

    setLector({.celda = [this](const FichaServicio &s, int c) { return celda(s, c); },
               .id = [](const FichaServicio &s) { return QStringLiteral("servicio_") + idTexto(s); },
               .atenuada = [](const FichaServicio &s) { return !s.activo(); },
               .acciones = [this](const FichaServicio &s) { return acciones(s); }});
    // Every failure reads alike: the list cannot tell the user more than to try again.
    setTextosError(&textosErrorCarga);
    // The header cards and the New button are repainted on every change of list state.
    alCambiar([this](const EstadoLista<FichaServicio> &s) { pintarCabecera(s); });
    // Categories and rows load independently. If the categories come back after the rows,
    // cargarCategorias repaints the rows so the category column can name them.
    cargarCategorias();
    iniciar();
}

QCoro::Task<> ServiciosContent::cargarCategorias()
{
    // With no business id there is nothing to ask for, so the filter keeps no options and category
    // cells show "-".
    const std::optional<qint64> negocio = ambito_.auth().idNegocio();
    if (!negocio)
        co_return;
    // The screen can be destroyed while the request is pending, so every use after the await goes
    // through yo.
    QPointer<ServiciosContent> yo(this);
    const QList<QJsonObject> categorias = co_await ServicioService::fetchCategorias(*negocio);
    if (!yo)
        co_return;
    yo->categorias_ = categorias;
    OpcionesFiltro opciones;
    for (const QJsonObject &c : categorias) {
        const CategoriaServicio cat = CategoriaServicio::fromJson(c);
        // Categories without an id get no filter option, but they are still kept in categorias_.
        if (cat.idCategoria())
            opciones.append({QString::number(*cat.idCategoria()), cat.nombre()});
    }
    yo->filtroCategoria_->setOptions(opciones);
    // Repaints the filters with the current query, so a category that was already selected shows
    // against the new options.
    yo->pintarFiltros(yo->lista().consulta());
    yo->modelo()->setFilas(yo->estadoLista().filas);   // the category column names what it now knows
}

void ServiciosContent::pintarCabecera(const EstadoLista<FichaServicio> &s)
{
    // Permission is checked again on each state change instead of only once at construction.
    nuevo_->setEnabled(puede(kSeccion, QStringLiteral("crear")));
    // The cards show "—" until the first answer and while the last load failed.
    const bool conDatos = s.respondida && !s.error;
    const QString sustantivo = restaurante_ ? QStringLiteral("ítem") : QStringLiteral("servicio");
    // The total card uses the server's total across all pages, while the other two cards use only
    // the rows of the page shown.
    kpiTotal_->setValue(conDatos ? cantidad::conteo(s.total, sustantivo) : QStringLiteral("—"));
    kpiActivos_->setValue(conDatos ? cantidad::conteo(activosEn(s.filas), restaurante_ ? QStringLiteral("ítem") : QStringLiteral("activo"))
                                   : QStringLiteral("—"));
    kpiPromedio_->setValue(conDatos ? moneda::formatoMoneda(precioPromedio(s.filas)) : QStringLiteral("—"));
}

// Does a linear search of the loaded categories for each cell. It gives "-" when the row has no
// category, when no loaded category matches (for example before categories arrive), or when the
// name is not a string.
QString ServiciosContent::nombreCategoria(const FichaServicio &s) const
{
    const std::optional<qint64> id = s.idCategoria();
    if (!id)
        return QStringLiteral("-");
    for (const QJsonObject &c : categorias_) {
        const CategoriaServicio cat = CategoriaServicio::fromJson(c);
        if (cat.idCategoria() == id) {
            const QJsonValue nombre = c.value(QStringLiteral("nombre"));
            return nombre.isString() ? nombre.toString() : QStringLiteral("-");
        }
    }
    return QStringLiteral("-");
}

AppCelda ServiciosContent::celda(const FichaServicio &s, int c) const
{
    // An index outside columnas_ maps to acciones, so an unknown column draws the actions cell.
    switch (columnas_.value(c, Columna::acciones)) {
    case Columna::codigo:
        return AppCelda::leyenda(s.codigoComercial().value_or(QStringLiteral("-")));
    case Columna::nombre:
        return AppCelda::de(s.nombre().toUpper(), 700);
    case Columna::categoria:
        return AppCelda::de(nombreCategoria(s), 400, &OrvaneColors::text2);
    case Columna::modalidad:
        // Reads the raw modalidad_cobro and shows "-" when etiquetaModalidad has no label for it.
        return AppCelda::de(FichaServicio::etiquetaModalidad(s.json.value(QStringLiteral("modalidad_cobro")).toString()).value_or(QStringLiteral("-")),
                            400, &OrvaneColors::text2);
    case Columna::unidad:
        return AppCelda::de(s.unidadCobro().isEmpty() ? QStringLiteral("-") : s.unidadCobro(), 400, &OrvaneColors::text2);
    case Columna::precio:
        return AppCelda::cifra(moneda::formatoMoneda(s.precioVenta()), &OrvaneColors::text1, true);
    case Columna::duracion:
        return AppCelda::cifra(servicio_editor::textoDuracion(s.json.value(QStringLiteral("duracion_estimada_min"))), &OrvaneColors::text2);
    case Columna::estado:
        return (s.activo() ? AppCelda::insignia(QStringLiteral("Activo"), AppStatusBadge::Kind::success)
                           : AppCelda::insignia(QStringLiteral("Inactivo"), AppStatusBadge::Kind::error))
            .llamada(QStringLiteral("estado"));
    case Columna::acciones:
        break;
    }
    return AppCelda::acciones();
}

AccionesFila ServiciosContent::acciones(const FichaServicio &s)
{
    // The lambdas capture copies of the id, name and row JSON, never the FichaServicio reference,
    // because they run later when the row may have been rebuilt. yo guards each of them against
    // the screen being gone.
    QPointer<ServiciosContent> yo(this);
    const std::optional<qint64> id = s.idServicio();
    const QString nombre = s.nombre();
    const QJsonObject fila = s.json;
    // Actions the role lacks are added disabled, not left out.
    AccionesFila a(PoliticaDerechos::Deshabilitar);
    // An inactive service is reactivated before it is edited.
    a.agregar({.nombre = QStringLiteral("editar"), .icono = QStringLiteral("pencil-simple"), .color = &OrvaneColors::text2,
               .tooltip = QStringLiteral("Editar"),
               .alPulsar = [yo, fila] {
                   // Checks activo again from the captured row, so pressing edit on an inactive
                   // row does nothing.
                   if (yo && FichaServicio::fromJson(fila).activo())
                       yo->abrirEditor(fila);
               }},
              puede(kSeccion, QStringLiteral("editar")),
              s.activo() ? QString() : QStringLiteral("Reactiva el servicio para editarlo"));
    // A row without an id offers only the edit action.
    if (!id)
        return a;
    const qint64 idServicio = *id;
    if (s.activo()) {
        a.agregar({.nombre = QStringLiteral("eliminar"), .icono = QStringLiteral("trash"), .color = &OrvaneColors::danger,
                   .tooltip = QStringLiteral("Eliminar"),
                   .alPulsar = [yo, idServicio] {
                       if (yo)
                           yo->eliminarFila(QStringLiteral("servicio"), [idServicio] { return ServicioService::checkEliminable(idServicio); },
                                            [idServicio] { return ServicioService::deleteServicio(idServicio); });
                   }},
                  puede(kSeccion, QStringLiteral("eliminar")));
    } else {
        // Reactivating is an edit on the server.
        a.agregar({.nombre = QStringLiteral("reactivar"), .icono = QStringLiteral("arrow-counter-clockwise"), .color = &OrvaneColors::info,
                   .tooltip = QStringLiteral("Reactivar"),
                   .alPulsar = [yo, idServicio, nombre] {
                       if (yo)
                           yo->reactivarFila(QStringLiteral("servicio"), QStringLiteral("¿Deseas reactivar \"") + nombre + QStringLiteral("\"?"),
                                             nombre, [idServicio] {
                                                 // The payload carries only activo set to true for
                                                 // this id, with the permission of editar.
                                                 return ServicioService::saveServicio(QJsonObject{{QStringLiteral("activo"), true}}, idServicio, {});
                                             });
                   }},
                  puede(kSeccion, QStringLiteral("editar")));
    }
    return a;
}

// The editor receives the categories loaded so far. After a save, categories and list are both
// reloaded, unless the screen has already been destroyed.
void ServiciosContent::abrirEditor(std::optional<QJsonObject> servicio)
{
    QPointer<ServiciosContent> yo(this);
    ServicioModal::show(this, ambito_, std::move(servicio), categorias_, [yo](const QJsonObject &) {
        if (!yo)
            return;
        yo->cargarCategorias();
        yo->recargar();
    });
}
