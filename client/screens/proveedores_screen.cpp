/*
 * Configures the shared directory screen for the business's suppliers: the constructor hands
 * PantallaDirectorio the list's name, source and query, the columns, the texts and cards, the
 * state filter and how to read a row's id and active flag, then calls iniciar(). Rows stay raw
 * JSON objects and are read through FichaProveedor each time a cell or an action set is built. The
 * overrides supply the supplier dialog, each column's cell and the per-row actions, whose delete,
 * deletability check and reactivate calls go to ProveedorService by supplier id.
 */
#include "screens/proveedores_screen.h"

#include "models/ficha_proveedor.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "services/proveedor_service.h"
#include "widgets/dialogos/proveedor_modal.h"

namespace {
// One name for the list, used both by listaEn and by the constructor's config, so both look up the
// same list in the scope with the same source and query.
const QString kLista = QStringLiteral("proveedores");

ListaRemota<QJsonObject>::Config configLista()
{
    return {.fuente = &ProveedorService::listar, .consulta = ProveedorService::consulta()};
}
}

ListaRemota<QJsonObject> &ProveedoresScreen::listaEn(AmbitoRaiz &ambito)
{
    return ListaRemota<QJsonObject>::de(ambito, kLista, configLista());
}

const QList<AppTableColumn> &ProveedoresScreen::columnas()
{
    // Each entry is header, sort key (empty where the column does not sort), share of the row and
    // optional alignment; celda() reads indices 0 to 5 and treats any other index as the actions
    // column, so this order must match its switch.
    static const QList<AppTableColumn> c = {
        {QStringLiteral("CÓDIGO"), QStringLiteral("CODIGO"), 10},
        {QStringLiteral("PROVEEDOR / RAZÓN SOCIAL"), QStringLiteral("NOMBRE"), 25},
        {QStringLiteral("NIT / RUT"), QStringLiteral("NIT"), 12},
        {QStringLiteral("ASESOR"), QString(), 15},
        {QStringLiteral("TELÉFONO"), QString(), 10},
        {QStringLiteral("ESTADO"), QStringLiteral("ESTADO"), 10, Qt::AlignHCenter},
        {QStringLiteral("ACCIONES"), QString(), 8},
    };
    return c;
}

ProveedoresScreen::ProveedoresScreen(AmbitoRaiz &ambito, QWidget *parent)
    : PantallaDirectorio(
          ambito,
          {.lista = {.pagina = {.titulo = QStringLiteral("Proveedores"),
                                .subtitulo = QStringLiteral("Directorio de proveedores y contactos comerciales"),
                                .busqueda = QStringLiteral("Buscar por nombre de empresa o NIT..."), .iconoVacio = QStringLiteral("truck"),
                                .textoVacio = QStringLiteral("No se encontraron proveedores")},
                     .nombreLista = kLista,
                     .lista = configLista(),
                     .columnas = columnas()},
           .nombre = QStringLiteral("Proveedor"),
           .nombres = QStringLiteral("Proveedores"),
           .botonNuevo = QStringLiteral("Nuevo proveedor"),
           .etiquetaTotal = QStringLiteral("Total proveedores"),
           .iconoTotal = QStringLiteral("truck"),
           .etiquetaNuevos = QStringLiteral("Nuevos (30 días)"),
           .prefijoNuevos = QStringLiteral("+ "),
           .filtros = {{.clave = QStringLiteral("filtroEstado"), .titulo = QStringLiteral("ESTADO"),
                        .opciones = {{QStringLiteral("ACTIVOS"), QStringLiteral("Activos")},
                                     {QStringLiteral("INACTIVOS"), QStringLiteral("Inactivos")}},
                        .valorTodos = QStringLiteral("TODOS")}},
           .nombreFiltro = QStringLiteral("filtroEstado"),
           .prefijoFila = QStringLiteral("proveedor"),
           .id = [](const QJsonObject &o) { return FichaProveedor::fromJson(o).idProveedor(); },
           .activo = [](const QJsonObject &o) { return FichaProveedor::fromJson(o).activo(); }},
          parent)
{
    setObjectName(QStringLiteral("proveedoresScreen"));
    // Called here rather than in the base: once this constructor's body runs, virtual calls reach
    // this class's celda, acciones and mostrarModal.
    iniciar();
}

void ProveedoresScreen::mostrarModal(std::optional<QJsonObject> proveedor, AlGuardar alGuardar)
{
    // An empty optional opens the dialog for a new supplier; the row's object opens it for
    // editing, and alGuardar is handed on unchanged.
    ProveedorModal::show(this, std::move(alGuardar), ambito_, {.proveedor = std::move(proveedor)});
}

AppCelda ProveedoresScreen::celda(const QJsonObject &o, int columna) const
{
    // Each cell parses the row afresh; fields absent from the answer show as "-".
    const FichaProveedor p = FichaProveedor::fromJson(o);
    switch (columna) {
    case 0:
        return AppCelda::leyenda(p.codigoComercial().value_or(QStringLiteral("-")));
    case 1:
        return AppCelda::de(p.nombreEmpresa(), 700);
    case 2:
        return AppCelda::de(p.nit().value_or(QStringLiteral("-")), 600);
    case 3: {
        const std::optional<QString> asesor = p.vendedorNombre();
        // A supplier with no advisor reads "Sin asesor" in the dimmer text3 colour instead of "-".
        return asesor ? AppCelda::de(*asesor, 400) : AppCelda::de(QStringLiteral("Sin asesor"), 400, &OrvaneColors::text3);
    }
    case 4:
        return AppCelda::de(p.vendedorTelefono().value_or(QStringLiteral("-")), 400, &OrvaneColors::text2);
    case 5:
        return celdaEstado(p.activo());
    default:
        return AppCelda::acciones();
    }
}

AccionesFila ProveedoresScreen::acciones(const QJsonObject &o)
{
    const FichaProveedor p = FichaProveedor::fromJson(o);
    const bool activo = p.activo();
    // ServidorDecide: actions stay offered whatever the role, and the server's refusal is what the
    // user sees.
    AccionesFila a(PoliticaDerechos::ServidorDecide);
    // Edit is listed for every row but enabled only for active ones; inactive rows carry the hint
    // to reactivate first.
    a.agregar(accionEditar(o), activo, activo ? QString() : QStringLiteral("Reactiva el proveedor para editarlo"));
    const std::optional<qint64> id = p.idProveedor();
    // Without an id the row offers only edit, since delete and reactivate both need it.
    if (!id)
        return a;
    const qint64 idProveedor = *id;
    // A session with no business id sends 0.
    const qint64 idNegocio = ambito_.auth().idNegocio().value_or(0);
    if (activo) {
        // Active rows get delete: the first callable asks the service whether the supplier can be
        // deleted, the second deletes it for this business.
        a.agregar(accionEliminar(QStringLiteral("Eliminar / Inhabilitar"), [idProveedor] { return ProveedorService::eliminable(idProveedor); },
                                 [idProveedor, idNegocio] { return ProveedorService::eliminar(idProveedor, idNegocio); }));
    } else {
        const QString nombre = p.nombreEmpresa();
        // Inactive rows get reactivate instead, with a confirmation that names the supplier.
        a.agregar(accionReactivar(QStringLiteral("¿Desea habilitar nuevamente a ") + nombre + QStringLiteral("?"), nombre,
                                  [idProveedor] { return ProveedorService::reactivar(idProveedor); }, QStringLiteral("Activar ahora")));
    }
    return a;
}
