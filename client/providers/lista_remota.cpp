/*
 * Implements the part of a remote list that does not depend on the row type. Every action edits
 * consulta_ and then goes through cargar. cargar takes a turn, calls fuente_ for the current
 * business, and hands the answer to the typed holder only if no later load has overtaken it. A
 * debounced search waits in espera_, whose expiry starts a new load. A session of another business
 * resets the list.
 */
#include "providers/lista_remota.h"

#include "providers/auth_provider.h"

ListaRemotaBase::ListaRemotaBase(AmbitoRaiz &ambito, ConsultaLista inicial, Fuente fuente, std::chrono::milliseconds espera)
    : NotificadorBase(ambito, Vida::Sesion), inicial_(inicial), consulta_(std::move(inicial)), fuente_(std::move(fuente)),
      espera_(espera)
{
    connect(&espera_, &Espera::vencida, this, [this] { cargar(Modo::Nueva); });
    connect(&ambito.auth(), &NotificadorBase::changed, this, &ListaRemotaBase::alCambiarSesion);
}

void ListaRemotaBase::alCambiarSesion()
{
    // Another business (or none): what is held belongs to the previous one.
    const std::optional<qint64> id = ambito().auth().haySesion() ? ambito().auth().idNegocio() : std::nullopt;
    // negocio_ is set only once a load has run, so a session change before any load, or one that
    // keeps the same business, resets nothing.
    if (negocio_ && id != negocio_)
        reset();
}

void ListaRemotaBase::olvidar()
{
    espera_.cancelar();
    // Starting a new turn makes every load still on its way stale, so cargar drops its answer.
    turnos_.iniciar();
    consulta_ = inicial_;
    negocio_.reset();
}

QCoro::Task<void> ListaRemotaBase::cargar(Modo modo)
{
    // A pending debounced search is cancelled because this load already uses the current query.
    espera_.cancelar();
    const std::optional<qint64> id = ambito().auth().idNegocio();
    // Without a session or a business nothing loads, and the state stays as it was.
    if (!ambito().auth().haySesion() || !id)
        co_return;
    negocio_ = *id;
    const int turno = turnos_.iniciar();
    // The query is copied before the await, so later edits to consulta_ do not change the query
    // this answer is recorded against.
    const ConsultaLista c = consulta_;
    alIniciar(modo, c);
    QPointer<ListaRemotaBase> yo(this);
    const PaginaLista p = co_await fuente_(*id, c);
    // A load started after this one (typing, paging, sorting, a sign-out) owns the list now.
    if (!yo || !yo->vigente(turno))
        co_return;
    yo->alResponder(modo, c, p);
    emit yo->respondida();
}

QCoro::Task<void> ListaRemotaBase::abrir(std::optional<ConsultaLista> consulta)
{
    consulta_ = consulta.value_or(inicial_);
    co_await cargar(Modo::Nueva);
}

void ListaRemotaBase::buscar(const QString &texto)
{
    consulta_.busqueda = texto;
    consulta_.pagina = 1;
    espera_.reiniciar();
}

QCoro::Task<void> ListaRemotaBase::buscarYa(QString texto)
{
    consulta_.busqueda = std::move(texto);
    consulta_.pagina = 1;
    co_await cargar(Modo::Nueva);
}

QCoro::Task<void> ListaRemotaBase::filtrar(QString clave, QString valor)
{
    consulta_.setFiltro(clave, valor);
    consulta_.pagina = 1;
    co_await cargar(Modo::Nueva);
}

QCoro::Task<void> ListaRemotaBase::ordenar(QString clave)
{
    // Example: sorted by precio_venta ascending, ordenar("precio_venta") flips to descending;
    // ordenar("nombre") then starts ascending, or descending when ordenNuevoDescendente_ is set.
    if (clave == consulta_.ordenarPor) {
        consulta_.ascendente = !consulta_.ascendente;
    } else {
        consulta_.ordenarPor = clave;
        consulta_.ascendente = !ordenNuevoDescendente_;
    }
    consulta_.pagina = 1;
    co_await cargar(Modo::Nueva);
}

QCoro::Task<void> ListaRemotaBase::irAPagina(int pagina)
{
    // A page below 1 is raised to 1.
    consulta_.pagina = std::max(1, pagina);
    co_await cargar(Modo::Nueva);
}

QCoro::Task<void> ListaRemotaBase::siguientePagina()
{
    if (!puedeSeguir())
        co_return;
    // The next page follows the page shown, not consulta_.pagina, which setConsulta may have
    // changed without a load.
    consulta_.pagina = paginaMostrada() + 1;
    co_await cargar(Modo::Siguiente);
}

QCoro::Task<void> ListaRemotaBase::reintentar()
{
    co_await cargar(Modo::Nueva);
}

QCoro::Task<void> ListaRemotaBase::recargar(bool desdeLaPrimera)
{
    if (desdeLaPrimera)
        consulta_.pagina = 1;
    co_await cargar(Modo::Silenciosa);
}
