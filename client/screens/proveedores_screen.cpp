#include "screens/proveedores_screen.h"

#include "models/ficha_proveedor.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "services/proveedor_service.h"
#include "widgets/dialogos/proveedor_modal.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/orvane_toast.h"

namespace {
const QString kLista = QStringLiteral("proveedores");

ListaRemota<QJsonObject>::Config configLista()
{
    return {.fuente = &ProveedorService::listar, .consulta = ProveedorService::consulta()};
}

qint64 cifra(const QJsonObject &stats, const QString &clave)
{
    return lectura::entero(stats.value(clave)).value_or(qint64(lectura::numero(stats.value(clave))));
}
}

ListaRemota<QJsonObject> &ProveedoresScreen::listaEn(AmbitoRaiz &ambito)
{
    return ListaRemota<QJsonObject>::de(ambito, kLista, configLista());
}

const QList<AppTableColumn> &ProveedoresScreen::columnas()
{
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
    : PantallaLista(ambito,
                    {.pagina = {.titulo = QStringLiteral("Proveedores"),
                                .subtitulo = QStringLiteral("Directorio de proveedores y contactos comerciales"),
                                .busqueda = QStringLiteral("Buscar por nombre de empresa o NIT..."), .iconoVacio = QStringLiteral("truck"),
                                .textoVacio = QStringLiteral("No se encontraron proveedores")},
                     .nombreLista = kLista,
                     .lista = configLista(),
                     .columnas = columnas()},
                    parent)
{
    setObjectName(QStringLiteral("proveedoresScreen"));
    AppPageHeader *cabecera = pagina_->cabecera();
    auto *nuevo = AppButton::primary(QStringLiteral("Nuevo proveedor"),
                                     {.icono = QStringLiteral("plus"), .onPressed = [this] { abrirModal(); }, .small = true});
    nuevo->setObjectName(QStringLiteral("nuevoProveedor"));
    cabecera->addAction(nuevo);
    kpiTotal_ = new AppKpiCard(QStringLiteral("Total proveedores"), QStringLiteral("0"), QStringLiteral("truck"));
    kpiTotal_->setObjectName(QStringLiteral("kpiTotal"));
    kpiNuevos_ = new AppKpiCard(QStringLiteral("Nuevos (30 días)"), QStringLiteral("+ 0"), QStringLiteral("user-plus"));
    kpiNuevos_->setObjectName(QStringLiteral("kpiNuevos"));
    cabecera->addKpi(kpiTotal_);
    cabecera->addKpi(kpiNuevos_);
    pagina_->buscador()->setObjectName(QStringLiteral("buscarProveedores"));
    pagina_->paginador()->setObjectName(QStringLiteral("paginadorProveedores"));
    pagina_->tabla()->setObjectName(QStringLiteral("tablaProveedores"));

    auto *filtro = new AppFilterDropdown(
        QStringLiteral("Filtros"),
        QList<GrupoFiltro>{{.clave = QStringLiteral("filtroEstado"), .titulo = QStringLiteral("ESTADO"),
                            .opciones = {{QStringLiteral("ACTIVOS"), QStringLiteral("Activos")},
                                         {QStringLiteral("INACTIVOS"), QStringLiteral("Inactivos")}},
                            .valorTodos = QStringLiteral("TODOS")}});
    filtro->setObjectName(QStringLiteral("filtroEstado"));
    agregarFiltro(filtro);

    // A write reloads page 1: the saved row may have moved.
    setRecargaDesdeLaPrimera(true);
    setLector({.celda = [this](const QJsonObject &o, int c) { return celda(o, c); },
               .id = [](const QJsonObject &o) {
                   const auto id = FichaProveedor::fromJson(o).idProveedor();
                   return QStringLiteral("proveedor_") + (id ? QString::number(*id) : QString());
               },
               .atenuada = [](const QJsonObject &o) { return !FichaProveedor::fromJson(o).activo(); },
               .acciones = [this](const QJsonObject &o) { return acciones(o); }});
    alCambiar([this](const EstadoLista<QJsonObject> &s) {
        kpiTotal_->setValue(QString::number(cifra(s.stats, QStringLiteral("total_registros"))));
        kpiNuevos_->setValue(QStringLiteral("+ ") + QString::number(cifra(s.stats, QStringLiteral("nuevos_mes"))));
    });
    iniciar();
}

void ProveedoresScreen::abrirModal(std::optional<QJsonObject> proveedor)
{
    QPointer<ProveedoresScreen> yo(this);
    const bool nuevo = !proveedor;
    ProveedorModal::show(this, [yo, nuevo](const QJsonObject &) {
        if (!yo)
            return;
        OrvaneToast::success(yo, nuevo ? QStringLiteral("Proveedor registrado") : QStringLiteral("Proveedor actualizado"));
        yo->recargar();
    }, ambito_, {.proveedor = std::move(proveedor)});
}

AppCelda ProveedoresScreen::celda(const QJsonObject &o, int columna) const
{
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
        return asesor ? AppCelda::de(*asesor, 400) : AppCelda::de(QStringLiteral("Sin asesor"), 400, &OrvaneColors::text3);
    }
    case 4:
        return AppCelda::de(p.vendedorTelefono().value_or(QStringLiteral("-")), 400, &OrvaneColors::text2);
    case 5:
        return (p.activo() ? AppCelda::insignia(QStringLiteral("Activo"), AppStatusBadge::Kind::success)
                           : AppCelda::insignia(QStringLiteral("Inactivo"), AppStatusBadge::Kind::error))
            .llamada(QStringLiteral("estado"));
    default:
        return AppCelda::acciones();
    }
}

AccionesFila ProveedoresScreen::acciones(const QJsonObject &o)
{
    QPointer<ProveedoresScreen> yo(this);
    const FichaProveedor p = FichaProveedor::fromJson(o);
    const bool activo = p.activo();
    AccionesFila a(PoliticaDerechos::ServidorDecide);
    a.agregar({.nombre = QStringLiteral("editar"), .icono = QStringLiteral("pencil-simple"), .color = &OrvaneColors::text2,
               .tooltip = QStringLiteral("Editar"),
               .alPulsar = [yo, o] {
                   if (yo)
                       yo->abrirModal(o);
               }},
              activo, activo ? QString() : QStringLiteral("Reactiva el proveedor para editarlo"));
    const std::optional<qint64> id = p.idProveedor();
    if (!id)
        return a;
    const qint64 idProveedor = *id;
    const qint64 idNegocio = ambito_.auth().idNegocio().value_or(0);
    if (activo) {
        a.agregar({.nombre = QStringLiteral("eliminar"), .icono = QStringLiteral("trash"), .color = &OrvaneColors::danger,
                   .tooltip = QStringLiteral("Eliminar / Inhabilitar"), .alPulsar = [yo, idProveedor, idNegocio] {
                       if (yo)
                           yo->eliminarFila(QStringLiteral("proveedor"), [idProveedor] { return ProveedorService::eliminable(idProveedor); },
                                            [idProveedor, idNegocio] { return ProveedorService::eliminar(idProveedor, idNegocio); });
                   }});
    } else {
        const QString nombre = p.nombreEmpresa();
        a.agregar({.nombre = QStringLiteral("reactivar"), .icono = QStringLiteral("arrow-counter-clockwise"), .color = &OrvaneColors::info,
                   .tooltip = QStringLiteral("Reactivar"),
                   .alPulsar = [yo, idProveedor, nombre] {
                       if (yo)
                           yo->reactivarFila(QStringLiteral("proveedor"),
                                             QStringLiteral("¿Desea habilitar nuevamente a ") + nombre + QStringLiteral("?"), nombre,
                                             [idProveedor] { return ProveedorService::reactivar(idProveedor); });
                   }});
    }
    return a;
}
