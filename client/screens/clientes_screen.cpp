/*
 * Sets up the clients directory on the shared directory screen. The list named "clientes" reads
 * through ClienteService with its query, and listaEn reaches the list of that name with the same
 * config from just the scope. celda draws each column from a FichaCliente parsed from the row.
 * acciones chooses the row's actions from whether the client is active and owes money, and
 * ClienteModal opens for both editing and creating.
 */
#include "screens/clientes_screen.h"

#include "models/ficha_cliente.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "services/cliente_service.h"
#include "utils/moneda.h"
#include "widgets/dialogos/cliente_modal.h"

namespace {
const QString kLista = QStringLiteral("clientes");

ListaRemota<QJsonObject>::Config configLista()
{
    // The same config serves listaEn and the constructor, so the list reads the same way wherever
    // it is first asked for.
    return {.fuente = &ClienteService::listar, .consulta = ClienteService::consulta()};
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
    : PantallaDirectorio(
          ambito,
          {.lista = {.pagina = {.titulo = QStringLiteral("Clientes"), .subtitulo = QStringLiteral("Gestión de clientes y cartera"),
                                .busqueda = QStringLiteral("Buscar por nombre o identificación..."), .iconoVacio = QStringLiteral("users"),
                                .textoVacio = QStringLiteral("No se encontraron clientes")},
                     .nombreLista = kLista,
                     .lista = configLista(),
                     .columnas = columnas()},
           .nombre = QStringLiteral("Cliente"),
           .nombres = QStringLiteral("Clientes"),
           .botonNuevo = QStringLiteral("Nuevo cliente"),
           .etiquetaTotal = QStringLiteral("Total clientes"),
           .iconoTotal = QStringLiteral("users"),
           .etiquetaNuevos = QStringLiteral("Nuevos este mes"),
           .prefijoNuevos = QStringLiteral("+"),
           .filtros = {{.clave = QStringLiteral("estado"), .titulo = QStringLiteral("ESTADO"),
                        .opciones = {{QStringLiteral("ACTIVOS"), QStringLiteral("Activos")}, {QStringLiteral("INACTIVOS"), QStringLiteral("Inactivos")}},
                        .valorTodos = QStringLiteral("TODOS")},
                       {.clave = QStringLiteral("saldo"), .titulo = QStringLiteral("CARTERA"),
                        .opciones = {{QStringLiteral("CON SALDO"), QStringLiteral("Con deuda")}},
                        .valorTodos = QStringLiteral("TODOS"), .etiquetaTodos = QStringLiteral("Cualquier saldo")}},
           .nombreFiltro = QStringLiteral("filtroClientes"),
           .prefijoFila = QStringLiteral("cliente"),
           .id = [](const QJsonObject &o) { return FichaCliente::fromJson(o).idCliente(); },
           .activo = [](const QJsonObject &o) { return FichaCliente::fromJson(o).activo(); }},
          parent)
{
    setObjectName(QStringLiteral("clientesScreen"));
    // The first read starts right away in the constructor, not from a deferred call.
    iniciar();
}

void ClientesScreen::mostrarModal(std::optional<QJsonObject> cliente, AlGuardar alGuardar)
{
    ClienteModal::show(this, std::move(alGuardar), ambito_, std::move(cliente));
}

AppCelda ClientesScreen::celda(const QJsonObject &o, int columna) const
{
    const FichaCliente c = FichaCliente::fromJson(o);
    switch (columna) {
    case 0:
        // A missing commercial code or identification shows "-".
        return AppCelda::leyenda(c.codigoComercial().value_or(QStringLiteral("-")));
    case 1:
        return AppCelda::de(c.identificacion().value_or(QStringLiteral("-")), 600);
    case 2:
        return AppCelda::de(c.nombre(), 700);
    case 3: {
        // An absent email and an empty one both show "-".
        const QString email = c.email().value_or(QString());
        return AppCelda::de(email.isEmpty() ? QStringLiteral("-") : email, 400, &OrvaneColors::text2);
    }
    case 4:
        return celdaEstado(c.activo());
    case 5:
        // The balance is red when the client owes money and green otherwise, a zero balance
        // included.
        return AppCelda::cifra(moneda::formatoMoneda(c.saldoPendiente()), c.debe() ? &OrvaneColors::danger : &OrvaneColors::success, true)
            .llamada(QStringLiteral("saldo"));
    default:
        return AppCelda::acciones();
    }
}

AccionesFila ClientesScreen::acciones(const QJsonObject &o)
{
    const FichaCliente c = FichaCliente::fromJson(o);
    const bool activo = c.activo();
    const bool debe = c.debe();
    // The server decides what the role may do; the screen shows its refusal.
    AccionesFila a(PoliticaDerechos::ServidorDecide);
    // Edit is always listed. For an inactive client it carries the hint to reactivate first.
    a.agregar(accionEditar(o), true, activo ? QString() : QStringLiteral("Reactiva el cliente para editarlo"));
    const std::optional<qint64> id = c.idCliente();
    // A row without a readable client id gets only the edit action.
    if (!id)
        return a;
    const qint64 idCliente = *id;
    // Three cases. An active client with no debt can be deleted, and the server is asked whether
    // deletion is possible before it is done. An active client with debt gets only a muted "Tiene
    // deuda" marker. An inactive client gets reactivation, noted when there is debt.
    if (activo && !debe) {
        a.agregar(accionEliminar(QStringLiteral("Eliminar"), [idCliente] { return ClienteService::eliminable(idCliente); },
                                 [idCliente] { return ClienteService::eliminar(idCliente); }));
    } else if (activo) {
        a.agregar({.nombre = QStringLiteral("tieneDeuda"), .icono = QStringLiteral("prohibit"), .color = &OrvaneColors::text3},
                  true, QStringLiteral("Tiene deuda"));
    } else {
        const QString nombre = c.nombre();
        // With no business in the session, 0 is sent, and the server's answer decides.
        const qint64 idNegocio = ambito_.auth().idNegocio().value_or(0);
        a.agregar(accionReactivar(QStringLiteral("¿Deseas reactivar a ") + nombre + QStringLiteral("?"), nombre,
                                  [idNegocio, idCliente] { return ClienteService::reactivar(idNegocio, idCliente); }),
                  true, debe ? QStringLiteral("Tiene deuda") : QString());
    }
    return a;
}
