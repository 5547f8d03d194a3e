#include "screens/clientes_screen.h"

#include "models/ficha_cliente.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "services/cliente_service.h"
#include "utils/moneda.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/dialogos/cliente_modal.h"
#include "widgets/shared/orvane_toast.h"

namespace {
const QString kLista = QStringLiteral("clientes");

ListaRemota<QJsonObject>::Config configLista()
{
    return {.fuente = &ClienteService::listar, .consulta = ClienteService::consulta()};
}

qint64 cifra(const QJsonObject &stats, const QString &clave)
{
    return lectura::entero(stats.value(clave)).value_or(qint64(lectura::numero(stats.value(clave))));
}
}

ListaRemota<QJsonObject> &ClientesScreen::listaEn(AmbitoRaiz &ambito)
{
    return ListaRemota<QJsonObject>::de(ambito, kLista, configLista());
}

const QList<AppTableColumn> &ClientesScreen::columnas()
{
    static const QList<AppTableColumn> c = {
        {QStringLiteral("CÓDIGO"), QString(), 8},
        {QStringLiteral("IDENTIFICACIÓN"), QStringLiteral("IDENTIFICACION"), 11},
        {QStringLiteral("NOMBRE"), QStringLiteral("NOMBRE"), 24},
        {QStringLiteral("EMAIL"), QString(), 14},
        {QStringLiteral("ESTADO"), QStringLiteral("ESTADO"), 9, Qt::AlignHCenter},
        {QStringLiteral("SALDO"), QStringLiteral("SALDO"), 12, Qt::AlignRight},
        {QStringLiteral("ACCIONES"), QString(), 8},
    };
    return c;
}

ClientesScreen::ClientesScreen(AmbitoRaiz &ambito, QWidget *parent)
    : PantallaLista(ambito,
                    {.pagina = {.titulo = QStringLiteral("Clientes"), .subtitulo = QStringLiteral("Gestión de clientes y cartera"),
                                .busqueda = QStringLiteral("Buscar por nombre o identificación..."), .iconoVacio = QStringLiteral("users"),
                                .textoVacio = QStringLiteral("No se encontraron clientes")},
                     .nombreLista = kLista,
                     .lista = configLista(),
                     .columnas = columnas()},
                    parent)
{
    setObjectName(QStringLiteral("clientesScreen"));
    AppPageHeader *cabecera = pagina_->cabecera();
    auto *nuevo = AppButton::primary(QStringLiteral("Nuevo cliente"),
                                     {.icono = QStringLiteral("plus"), .onPressed = [this] { abrirModal(); }, .small = true});
    nuevo->setObjectName(QStringLiteral("nuevoCliente"));
    cabecera->addAction(nuevo);
    kpiTotal_ = new AppKpiCard(QStringLiteral("Total clientes"), QStringLiteral("0"), QStringLiteral("users"));
    kpiTotal_->setObjectName(QStringLiteral("kpiTotal"));
    kpiNuevos_ = new AppKpiCard(QStringLiteral("Nuevos este mes"), QStringLiteral("+0"), QStringLiteral("user-plus"));
    kpiNuevos_->setObjectName(QStringLiteral("kpiNuevos"));
    cabecera->addKpi(kpiTotal_);
    cabecera->addKpi(kpiNuevos_);
    pagina_->buscador()->setObjectName(QStringLiteral("buscarClientes"));
    pagina_->paginador()->setObjectName(QStringLiteral("paginadorClientes"));
    pagina_->tabla()->setObjectName(QStringLiteral("tablaClientes"));

    auto *filtro = new AppFilterDropdown(
        QStringLiteral("Filtros"),
        QList<GrupoFiltro>{{.clave = QStringLiteral("estado"), .titulo = QStringLiteral("ESTADO"),
                            .opciones = {{QStringLiteral("ACTIVOS"), QStringLiteral("Activos")}, {QStringLiteral("INACTIVOS"), QStringLiteral("Inactivos")}},
                            .valorTodos = QStringLiteral("TODOS")},
                           {.clave = QStringLiteral("saldo"), .titulo = QStringLiteral("CARTERA"),
                            .opciones = {{QStringLiteral("CON SALDO"), QStringLiteral("Con deuda")}},
                            .valorTodos = QStringLiteral("TODOS"), .etiquetaTodos = QStringLiteral("Cualquier saldo")}});
    filtro->setObjectName(QStringLiteral("filtroClientes"));
    agregarFiltro(filtro);

    // A write reloads from page 1.
    setRecargaDesdeLaPrimera(true);
    setLector({.celda = [this](const QJsonObject &o, int c) { return celda(o, c); },
               .id = [](const QJsonObject &o) {
                   const auto id = FichaCliente::fromJson(o).idCliente();
                   return QStringLiteral("cliente_") + (id ? QString::number(*id) : QString());
               },
               .atenuada = [](const QJsonObject &o) { return !FichaCliente::fromJson(o).activo(); },
               .acciones = [this](const QJsonObject &o) { return acciones(o); }});
    alCambiar([this](const EstadoLista<QJsonObject> &s) {
        kpiTotal_->setValue(QString::number(cifra(s.stats, QStringLiteral("total_registros"))));
        kpiNuevos_->setValue(QStringLiteral("+") + QString::number(cifra(s.stats, QStringLiteral("nuevos_mes"))));
    });
    iniciar();
}

void ClientesScreen::abrirModal(std::optional<QJsonObject> cliente)
{
    QPointer<ClientesScreen> yo(this);
    const bool nuevo = !cliente;
    ClienteModal::show(this, [yo, nuevo](const QJsonObject &) {
        if (!yo)
            return;
        OrvaneToast::success(yo, nuevo ? QStringLiteral("Cliente registrado") : QStringLiteral("Cliente actualizado"));
        yo->recargar();
    }, ambito_, std::move(cliente));
}

AppCelda ClientesScreen::celda(const QJsonObject &o, int columna) const
{
    const FichaCliente c = FichaCliente::fromJson(o);
    switch (columna) {
    case 0:
        return AppCelda::leyenda(c.codigoComercial().value_or(QStringLiteral("-")));
    case 1:
        return AppCelda::de(c.identificacion().value_or(QStringLiteral("-")), 600);
    case 2:
        return AppCelda::de(c.nombre(), 700);
    case 3: {
        const QString email = c.email().value_or(QString());
        return AppCelda::de(email.isEmpty() ? QStringLiteral("-") : email, 400, &OrvaneColors::text2);
    }
    case 4:
        return (c.activo() ? AppCelda::insignia(QStringLiteral("Activo"), AppStatusBadge::Kind::success)
                           : AppCelda::insignia(QStringLiteral("Inactivo"), AppStatusBadge::Kind::error))
            .llamada(QStringLiteral("estado"));
    case 5:
        return AppCelda::cifra(moneda::formatoMoneda(c.saldoPendiente()), c.debe() ? &OrvaneColors::danger : &OrvaneColors::success, true)
            .llamada(QStringLiteral("saldo"));
    default:
        return AppCelda::acciones();
    }
}

AccionesFila ClientesScreen::acciones(const QJsonObject &o)
{
    QPointer<ClientesScreen> yo(this);
    const FichaCliente c = FichaCliente::fromJson(o);
    const bool activo = c.activo();
    const bool debe = c.debe();
    // The server decides what the role may do; the screen shows its refusal.
    AccionesFila a(PoliticaDerechos::ServidorDecide);
    a.agregar({.nombre = QStringLiteral("editar"), .icono = QStringLiteral("pencil-simple"), .color = &OrvaneColors::text2,
               .tooltip = QStringLiteral("Editar"),
               .alPulsar = [yo, o] {
                   if (yo)
                       yo->abrirModal(o);
               }},
              true, activo ? QString() : QStringLiteral("Reactiva el cliente para editarlo"));
    const std::optional<qint64> id = c.idCliente();
    if (!id)
        return a;
    const qint64 idCliente = *id;
    if (activo && !debe) {
        a.agregar({.nombre = QStringLiteral("eliminar"), .icono = QStringLiteral("trash"), .color = &OrvaneColors::danger,
                   .tooltip = QStringLiteral("Eliminar"), .alPulsar = [yo, idCliente] {
                       if (yo)
                           yo->eliminarFila(QStringLiteral("cliente"), [idCliente] { return ClienteService::eliminable(idCliente); },
                                            [idCliente] { return ClienteService::eliminar(idCliente); });
                   }});
    } else if (activo) {
        a.agregar({.nombre = QStringLiteral("tieneDeuda"), .icono = QStringLiteral("prohibit"), .color = &OrvaneColors::text3},
                  true, QStringLiteral("Tiene deuda"));
    } else {
        const QString nombre = c.nombre();
        const qint64 idNegocio = ambito_.auth().idNegocio().value_or(0);
        a.agregar({.nombre = QStringLiteral("reactivar"), .icono = QStringLiteral("arrow-counter-clockwise"), .color = &OrvaneColors::info,
                   .tooltip = QStringLiteral("Reactivar"),
                   .alPulsar = [yo, idCliente, idNegocio, nombre] {
                       if (yo)
                           yo->reactivarFila(QStringLiteral("cliente"), QStringLiteral("¿Deseas reactivar a ") + nombre + QStringLiteral("?"),
                                             nombre, [idNegocio, idCliente] { return ClienteService::reactivar(idNegocio, idCliente); });
                   }},
                  true, debe ? QStringLiteral("Tiene deuda") : QString());
    }
    return a;
}
