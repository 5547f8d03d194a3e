#pragma once
// ListaRemota: the one holder of a paged list from the server. A list screen (or a search field)
// takes its list from the root scope by name, with the fetch call, the row reader and the query it
// opens with; everything else is here, once:
//
//   ListaRemota<FichaProducto> &lista = ListaRemota<FichaProducto>::de(ambito, QStringLiteral("productos"), {
//       .fuente = &ProductoService::listar,                      // (idNegocio, ConsultaLista) -> PaginaLista
//       .lector = &FichaProducto::leer,                           // a row, or nothing to skip it
//       .consulta = ProductoService::consulta(),                  // page size, sort, filters to open with
//       .espera = std::chrono::milliseconds(300)});               // search debounce; 0: every keystroke
//   connect(&lista, &NotificadorBase::changed, this, [&] { pintar(lista.state()); });
//   lista.abrir();                                  // the screen opened: the initial query, page 1
//   lista.buscar(texto);  lista.filtrar("estado", "ACTIVOS");  lista.ordenar("precio_venta");
//   lista.irAPagina(2);   lista.siguientePagina();  lista.reintentar();  lista.recargar();
//
// - The query (search, filters, sort, page, page size) lives here; the state carries the query of
//   the rows it shows.
// - Stale answers: every load takes a turn; an answer whose turn was overtaken (a newer search,
//   page or next page) is never applied.
// - States: loading (the skeleton), failed (the error's text and reintentar()), empty, rows; a
//   next page keeps the rows and appends.
// - Lifetime: the holder belongs to the session. A sign-out, or a session of another business,
//   puts it back to its initial state and drops the answers on their way, so nobody ever sees the
//   previous business's rows.
#include "models/lectura_json.h"
#include "providers/ambito_raiz.h"
#include "providers/notificador.h"
#include "services/resultado_servicio.h"
#include "utils/peticion_vigente.h"
#include "utils/reloj.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

// The state of one list, replaced whole on every change.
template<class Fila>
struct EstadoLista {
    QList<Fila> filas;                // the rows shown (a next page appends to them)
    ConsultaLista consulta;           // the query of those rows, or of the load under way
    bool cargando = false;            // a page loads: the page shows its skeleton
    bool cargandoMas = false;         // a next page loads: the rows stay
    bool respondida = false;          // an answer (rows or failure) has been applied
    std::optional<QString> error;     // the last load failed: its text
    std::optional<bool> errorRed;     // ...without reaching the server (lists that tell it apart)
    qint64 total = 0;                 // rows matching
    int pagina = 1;
    int totalPaginas = 1;
    QJsonObject stats;                // `stats` or `resumen` of the last answer (kept when a load fails)
    QJsonObject cuerpo;               // the last answer whole, for keys a screen reads itself

    // Answered, not loading, no failure and no row.
    bool vacia() const { return respondida && !cargando && !error && filas.isEmpty(); }
    bool quedanPaginas() const { return pagina < totalPaginas; }
};

// The part of the holder that does not depend on the row type: query, debounce, turns, lifetime.
class ListaRemotaBase : public NotificadorBase {
    Q_OBJECT
public:
    using Fuente = std::function<QCoro::Task<PaginaLista>(qint64 idNegocio, ConsultaLista consulta)>;

    // The query now (what the next load asks).
    const ConsultaLista &consulta() const { return consulta_; }
    std::chrono::milliseconds espera() const { return espera_.intervalo(); }
    void setEspera(std::chrono::milliseconds espera) { espera_.setIntervalo(espera); }

    // The screen opened: the query it opens with (or `consulta`), page 1, loaded now.
    QCoro::Task<void> abrir(std::optional<ConsultaLista> consulta = std::nullopt);
    // The search text, page 1, loaded after the debounce (at once when it is 0).
    void buscar(const QString &texto);
    // The same without the wait (the list page's search bar has waited already).
    QCoro::Task<void> buscarYa(QString texto);
    // A filter (an empty value removes it), page 1, now.
    QCoro::Task<void> filtrar(QString clave, QString valor);
    // The same key again flips the order; another key sorts ascending (descending for the lists
    // whose new sort starts with the highest: setOrdenNuevoDescendente). Page 1, now.
    QCoro::Task<void> ordenar(QString clave);
    QCoro::Task<void> irAPagina(int pagina);
    // Appends the next page (a search field scrolled to its end); nothing while one loads or
    // when there is none.
    QCoro::Task<void> siguientePagina();
    // The current query again (the error panel's "Reintentar").
    QCoro::Task<void> reintentar();
    // After a write: the same query (from page 1 when asked); the rows stay on screen until the answer.
    QCoro::Task<void> recargar(bool desdeLaPrimera = false);
    // Replaces the query without loading (a screen that sets several things at once).
    void setConsulta(ConsultaLista consulta) { consulta_ = std::move(consulta); }

signals:
    // An answer (rows or failure) has been applied.
    void respondida();

protected:
    enum class Modo {
        Nueva,        // rows cleared, skeleton
        Silenciosa,   // rows stay until the answer
        Siguiente,    // rows stay, the answer is appended
    };

    ListaRemotaBase(AmbitoRaiz &ambito, ConsultaLista inicial, Fuente fuente, std::chrono::milliseconds espera);

    // Starts a load of the query now; completes when its answer is applied or dropped.
    QCoro::Task<void> cargar(Modo modo);
    // Forgets the loads on their way and the pending search; the query goes back to the initial one.
    void olvidar();
    bool vigente(int turno) const { return turnos_.vigente(turno); }
    void setOrdenNuevoDescendente(bool descendente) { ordenNuevoDescendente_ = descendente; }

    // What the typed holder does with its state.
    virtual void alIniciar(Modo modo, const ConsultaLista &consulta) = 0;
    virtual void alResponder(Modo modo, const ConsultaLista &consulta, const PaginaLista &pagina) = 0;
    virtual bool puedeSeguir() const = 0;
    virtual int paginaMostrada() const = 0;

private:
    void alCambiarSesion();

    ConsultaLista inicial_;
    ConsultaLista consulta_;
    Fuente fuente_;
    Espera espera_;
    PeticionVigente turnos_;
    std::optional<qint64> negocio_;
    bool ordenNuevoDescendente_ = false;
};

template<class Fila>
class ListaRemota : public ListaRemotaBase {
public:
    using Estado = EstadoLista<Fila>;
    // A row of the answer, or nothing to leave it out.
    using Lector = std::function<std::optional<Fila>(const QJsonObject &)>;

    struct Config {
        Fuente fuente;
        Lector lector;                                     // none: the row as it came (QJsonObject)
        ConsultaLista consulta;                            // the query a screen opens with
        std::chrono::milliseconds espera{300};             // the search debounce
        // A new query keeps the rows on screen until its answer (a catalogue searched as one
        // types, whose rows would otherwise blink to a loader on every search).
        bool conservarFilas = false;
        // A new sort column starts descending (the highest totals, the newest dates first).
        bool ordenNuevoDescendente = false;
    };

    ListaRemota(AmbitoRaiz &ambito, Config config)
        : ListaRemotaBase(ambito, config.consulta, std::move(config.fuente), config.espera), lector_(std::move(config.lector)),
          conservarFilas_(config.conservarFilas)
    {
        setOrdenNuevoDescendente(config.ordenNuevoDescendente);
        estado_.consulta = consulta();
    }

    // The list kept under `nombre` in the root scope, made with `config` the first time.
    static ListaRemota &de(AmbitoRaiz &ambito, const QString &nombre, Config config);

    const Estado &state() const { return estado_; }
    void reset() override
    {
        olvidar();
        setState(Estado{.consulta = consulta()});
    }

protected:
    void alIniciar(Modo modo, const ConsultaLista &c) override
    {
        Estado s = estado_;
        s.consulta = c;
        s.error.reset();
        s.errorRed.reset();
        if (modo == Modo::Siguiente) {
            s.cargandoMas = true;
        } else {
            s.cargando = modo == Modo::Nueva;
            s.cargandoMas = false;
            if (modo == Modo::Nueva && !conservarFilas_)
                s.filas.clear();
        }
        setState(std::move(s));
    }

    void alResponder(Modo modo, const ConsultaLista &c, const PaginaLista &p) override
    {
        Estado s = estado_;
        s.consulta = c;
        s.cargando = false;
        s.cargandoMas = false;
        s.respondida = true;
        if (p.error) {
            s.error = p.mensaje.isEmpty() ? QStringLiteral("No se pudo cargar la información") : p.mensaje;
            s.errorRed = p.errorRed;
            if (modo != Modo::Siguiente)
                s.filas.clear();
            setState(std::move(s));
            return;
        }
        s.error.reset();
        s.errorRed.reset();
        QList<Fila> filas;
        filas.reserve(p.items.size());
        for (const QJsonValue &v : p.items) {
            if (!v.isObject())
                continue;
            if (std::optional<Fila> f = leer(v.toObject()))
                filas.append(std::move(*f));
        }
        if (modo == Modo::Siguiente)
            s.filas += filas;
        else
            s.filas = std::move(filas);
        s.total = p.total;
        s.pagina = c.pagina;
        s.totalPaginas = p.totalPages;
        s.stats = p.stats;
        s.cuerpo = p.cuerpo;
        setState(std::move(s));
    }

    bool puedeSeguir() const override { return estado_.respondida && !estado_.cargando && !estado_.cargandoMas && estado_.quedanPaginas(); }
    int paginaMostrada() const override { return estado_.pagina; }

private:
    std::optional<Fila> leer(const QJsonObject &o) const
    {
        if (lector_)
            return lector_(o);
        if constexpr (std::is_same_v<Fila, QJsonObject>)
            return o;
        else
            return std::nullopt;
    }
    void setState(Estado nuevo)
    {
        estado_ = std::move(nuevo);
        emit changed();
    }

    Lector lector_;
    bool conservarFilas_ = false;
    Estado estado_;
};

template<class Fila>
ListaRemota<Fila> &ListaRemota<Fila>::de(AmbitoRaiz &ambito, const QString &nombre, Config config)
{
    NotificadorBase &h = ambito.porNombre(nombre, [&config](AmbitoRaiz &a) -> NotificadorBase * {
        return new ListaRemota<Fila>(a, std::move(config));
    });
    auto *lista = dynamic_cast<ListaRemota<Fila> *>(&h);
    if (!lista)
        qFatal("the list \"%s\" is kept with another row type", qPrintable(nombre));
    return *lista;
}
