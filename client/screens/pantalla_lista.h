#pragma once
// PantallaLista: a list screen is columns, a row reader and a fetch call. This binds the three to
// the list holder (ListaRemota, from the root scope) and to the kit's list page (AppListPage):
// search, filters, sorting, paging, the skeleton / error / empty / table switch, stale answers and
// the session's lifetime all come from there. A new list screen is:
//
//   class ProveedoresScreen : public PantallaLista<QJsonObject> {
//       Q_OBJECT
//   public:
//       explicit ProveedoresScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr)
//           : PantallaLista(ambito, {.pagina = {.titulo = "Proveedores", .busqueda = "Buscar proveedor...",
//                                              .textoVacio = "No se encontraron proveedores"},
//                                    .nombreLista = "proveedores",
//                                    .lista = {.fuente = &ProveedorService::listar, .consulta = ProveedorService::consulta()},
//                                    .columnas = {{"NIT", "NIT", 12}, {"NOMBRE", "NOMBRE", 30}, {"ACCIONES", {}, 10}}},
//                           parent)
//       {
//           setLector({.celda = [](const QJsonObject &p, int c) { ... },
//                      .id = [](const QJsonObject &p) { return "proveedor_" + ...; },
//                      .acciones = [this](const QJsonObject &p) { return acciones(p); }});
//           agregarFiltro(new AppFilterDropdown("Estado", {{.clave = "estado", ...}}));
//           iniciar();                                    // last: paints and loads page 1
//       }
//   };
//
// Row actions: AccionesFila with the screen's rights policy; deletions and reactivations through
// eliminarFila() / reactivarFila(), which reload the list when they succeed. The screen reaches the
// user through its area's registration (screens/areas.h); its dialogs' writes take the key of an
// IntentoEscritura (services/intento_escritura.h).
#include "providers/auth_provider.h"
#include "providers/lista_remota.h"
#include "widgets/shared/app_filter_dropdown.h"
#include "widgets/shared/app_list_page.h"
#include "widgets/shared/app_table_model.h"

#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include <functional>

class AmbitoRaiz;

class PantallaListaBase : public QWidget {
    Q_OBJECT
public:
    AppListPage *pagina() const { return pagina_; }
    AppTableView *tabla() const { return pagina_->tabla(); }

    // A write that answers {success, message} (a service call).
    using Operacion = std::function<QCoro::Task<ResultadoServicio>()>;

signals:
    // An answer of the list has been painted (or there is no session to load with).
    void cargado();

protected:
    PantallaListaBase(AmbitoRaiz &ambito, AppListPage::Opciones opciones, QWidget *parent);

    // A filter drop-down at the end of the search bar: its choices filter the list.
    void agregarFiltro(AppFilterDropdown *filtro);
    // The state filter of the master lists ("estado": TODOS, ACTIVOS, INACTIVOS), named
    // "filtroEstado"; `femenino` words its options for feminine nouns ("Activas").
    void agregarFiltroEstado(bool femenino = false);
    // The delete-or-deactivate of a row (the server's check, the dialog, the action, a toast); the
    // list reloads when it succeeded.
    QCoro::Task<> eliminarFila(QString sustantivo, Operacion verificar, Operacion eliminar);
    // The reactivation of a row (asked, then done; a refusal shows the server's text); the list
    // reloads when it succeeded.
    QCoro::Task<> reactivarFila(QString sustantivo, QString pregunta, QString nombre, Operacion reactivar, QString boton = {});
    bool puede(const QString &seccion, const QString &accion) const;
    // A whole figure of the list's `stats` (the header's cards), 0 when missing.
    static qint64 cifra(const QJsonObject &stats, const QString &clave);

    virtual ListaRemotaBase &listaBase() = 0;
    void pintarFiltros(const ConsultaLista &consulta);
    // A write brings the list back to page 1 (the screen's rows may have moved), not the page shown.
    void setRecargaDesdeLaPrimera(bool siempre) { recargaDesdeLaPrimera_ = siempre; }
    bool recargaDesdeLaPrimera_ = false;

    AmbitoRaiz &ambito_;
    AppListPage *pagina_;
    QList<AppFilterDropdown *> filtros_;
};

template<class Fila>
class PantallaLista : public PantallaListaBase {
public:
    struct Config {
        AppListPage::Opciones pagina;
        QString nombreLista;                          // the holder's name in the root scope
        typename ListaRemota<Fila>::Config lista;
        QList<AppTableColumn> columnas;
    };

    ListaRemota<Fila> &lista() const { return lista_; }
    ModeloFilas<Fila> *modelo() const { return modelo_; }
    const EstadoLista<Fila> &estadoLista() const { return lista_.state(); }

protected:
    PantallaLista(AmbitoRaiz &ambito, Config config, QWidget *parent = nullptr)
        : PantallaListaBase(ambito, conAnchos(config), parent),
          lista_(ListaRemota<Fila>::de(ambito, config.nombreLista, config.lista)),
          modelo_(new ModeloFilas<Fila>(config.columnas, {}, this))
    {
        pagina_->tabla()->setModel(modelo_);
        QObject::connect(pagina_, &AppListPage::busqueda, this, [this](const QString &t) { lista_.buscarYa(t); });
        QObject::connect(pagina_, &AppListPage::paginaPedida, this, [this](int p) { lista_.irAPagina(p); });
        QObject::connect(pagina_, &AppListPage::reintentar, this, [this] { lista_.reintentar(); });
        QObject::connect(pagina_->tabla(), &AppTableView::ordenPedido, this, [this](const QString &c) { lista_.ordenar(c); });
        QObject::connect(&lista_, &ListaRemotaBase::respondida, this, &PantallaListaBase::cargado);
    }

    // What the table shows of a row (set before iniciar()).
    void setLector(typename ModeloFilas<Fila>::Lector lector) { modelo_->setLector(std::move(lector)); }
    // Runs after every change of the list, once the page shows it, and when the session record
    // changes (cards, buttons that follow rights).
    void alCambiar(std::function<void(const EstadoLista<Fila> &)> f) { alCambiar_ = std::move(f); }
    // The title and the line of the error panel after a failed load (default: the standard title
    // and the failure's text).
    struct TextosError {
        QString titulo;
        QString detalle;
    };
    void setTextosError(std::function<TextosError(const EstadoLista<Fila> &)> f) { textosError_ = std::move(f); }
    // The error panel that says the information could not be loaded, whatever failed.
    static TextosError textosErrorCarga(const EstadoLista<Fila> &)
    {
        return {QStringLiteral("No se pudo cargar la información"), QStringLiteral("Verifica tu conexión e inténtalo de nuevo")};
    }
    // The error panel that tells a failed connection from a server that answered with an error.
    static TextosError textosErrorRedOServidor(const EstadoLista<Fila> &s)
    {
        if (s.errorRed.value_or(true))
            return {QStringLiteral("No se pudo conectar con el servidor"), QStringLiteral("Verifica tu conexión e inténtalo de nuevo")};
        return {QStringLiteral("El servidor no pudo procesar la solicitud"), QStringLiteral("No es tu conexión: inténtalo de nuevo y, si sigue, avisa a soporte")};
    }
    // A click on a row runs `f` with that row (the reader makes the rows pressable).
    void alPulsarFila(std::function<void(const Fila &)> f)
    {
        QObject::connect(pagina_->tabla(), &AppTableView::filaPulsada, this, [this, f = std::move(f)](int i) {
            if (i >= 0 && i < modelo_->filas().size())
                f(modelo_->fila(i));
        });
    }
    // Last in the screen's constructor: paints what the list holds and opens it (page 1 of the
    // query it opens with, or of `consulta`). Without a session there is nothing to load:
    // `cargado` at once.
    void iniciar(std::optional<ConsultaLista> consulta = std::nullopt)
    {
        QObject::connect(&lista_, &NotificadorBase::changed, this, [this] { pintar(); });
        // Rights follow the session record: the rows' actions, and the cards and buttons alCambiar paints.
        QObject::connect(&ambito_.auth(), &NotificadorBase::changed, this, [this] {
            pagina_->tabla()->viewport()->update();
            if (alCambiar_)
                alCambiar_(lista_.state());
        });
        pintar();
        lista_.abrir(std::move(consulta));
        if (!ambito_.auth().idNegocio())
            emit cargado();
    }
    // After a write of the screen's own (a save, a delete): the same query, the rows on screen.
    void recargar() { lista_.recargar(recargaDesdeLaPrimera_); }

    ListaRemotaBase &listaBase() override { return lista_; }

private:
    // The skeleton shares the table's columns unless the screen said otherwise.
    static AppListPage::Opciones conAnchos(const Config &config)
    {
        AppListPage::Opciones op = config.pagina;
        if (op.anchosEsqueleto.isEmpty())
            for (const AppTableColumn &c : config.columnas)
                op.anchosEsqueleto << c.flex;
        if (op.porPagina <= 0 || op.porPagina == 20)
            op.porPagina = config.lista.consulta.porPagina > 0 ? config.lista.consulta.porPagina : 20;
        return op;
    }

    void pintar()
    {
        const EstadoLista<Fila> &s = lista_.state();
        if (s.error) {
            const TextosError t = textosError_ ? textosError_(s) : TextosError{{}, *s.error};
            pagina_->setCuerpo(AppListPage::Cuerpo::error, t.detalle, t.titulo);
        }
        else if (s.cargando || !s.respondida)
            pagina_->setCuerpo(AppListPage::Cuerpo::cargando);
        else if (s.filas.isEmpty())
            pagina_->setCuerpo(AppListPage::Cuerpo::vacio);
        else
            pagina_->setCuerpo(AppListPage::Cuerpo::tabla);
        modelo_->setFilas(s.filas);
        pagina_->tabla()->setSort(s.consulta.ordenarPor, s.consulta.ascendente);
        pagina_->setPaginacion(s.pagina, s.totalPaginas, s.total);
        pintarFiltros(s.consulta);
        if (alCambiar_)
            alCambiar_(s);
    }

    ListaRemota<Fila> &lista_;
    ModeloFilas<Fila> *modelo_;
    std::function<void(const EstadoLista<Fila> &)> alCambiar_;
    std::function<TextosError(const EstadoLista<Fila> &)> textosError_;
};
