#pragma once
// The state of the dialog "Nuevo ajuste de inventario" and everything it does short of drawing:
// the product search (a ListaRemota of its own), the lines with their quantities, the branch and
// its stock, the totals, the checks before a send and the send itself with the dialog's
// IntentoEscritura. It touches no widget, so it is tested alone; the dialog's body
// (widgets/dialogos/ajuste_inventario_modal.h) draws it and asks the user what it needs.
//
//   AjusteController c(ambito, idNegocio, esMultisede, puedeElegirSede, sedes, idSede);
//   c.buscar("arroz");  ...  c.agregarProducto(resultado);  c.linea(id)->cantidadTexto = "7";
//   if (const auto aviso = c.aviso()) mostrar(*aviso); else if (!c.lineasNegativas().isEmpty()) preguntar();
//   const ResultadoServicio r = co_await c.aplicar();
#include "models/ajuste.h"
#include "providers/lista_remota.h"
#include "services/intento_escritura.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QTimer>
#include <QCoroTask>

#include <optional>

class AmbitoRaiz;

class AjusteController : public QObject {
    Q_OBJECT
public:
    static constexpr int kEsperaBusquedaMs = 300;
    static constexpr int kResaltadoMs = 1400;
    static constexpr int kResultados = 20;

    AjusteController(AmbitoRaiz &ambito, qint64 idNegocio, bool esMultisede, bool puedeElegirSede, QList<QJsonObject> sedes,
                     std::optional<qint64> idSede, QObject *parent = nullptr);

    const qint64 idNegocio;
    const bool esMultisede;
    const bool puedeElegirSede;
    const QList<QJsonObject> sedes;
    std::optional<qint64> idSede;
    AjusteModo modo = AjusteModo::conteo;
    QString motivo;
    QString observaciones;
    QList<AjusteLinea> lineas;              // newest first
    QHash<qint64, double> stockSede;        // product -> stock_total at idSede (loose pieces as their share of a package), else stock_empaquetado
    bool cargandoStockSede = false;
    std::optional<qint64> idResaltado;

    // The product search: 20 active products, 300 ms after the last keystroke.
    void buscar(const QString &texto);
    QString busqueda() const { return busqueda_; }
    const QList<QJsonObject> &resultados() const;
    bool buscando() const;

    // Loads the next page of results (the list scrolled near its end); nothing while one loads or
    // when there is none.
    void cargarMasResultados();
    bool hayMasResultados() const;
    bool cargandoMasResultados() const;

    AjusteLinea *linea(qint64 idProducto);
    // A result's stock at the adjusted branch; nothing while the branch's stock of it has not been
    // read (a multi-branch business).
    std::optional<double> stockEnSede(const QJsonObject &fila) const;
    // Some line still waits for its stock at the branch; leerStockPendiente asks for it again.
    bool hayStockPendiente() const;
    QCoro::Task<> leerStockPendiente();
    enum class Agregado { nuevo, repetido, sinId };
    // Adds a result as a line (first) and clears the search; a product already there is
    // highlighted instead.
    Agregado agregarProducto(const QJsonObject &fila);
    void quitarLinea(qint64 idProducto);
    void cambiarModo(AjusteModo m);
    // The branch whose stock is adjusted; with lines, their stock is read again there. True when
    // lines took the new branch's stock.
    QCoro::Task<bool> cambiarSede(qint64 id);
    QString nombreSede(qint64 id) const;
    void marcarCambio() { emit changed(); }

    int lineasValidasCount() const;
    Dinero valorCostoTotal() const;
    Dinero valorVentaTotal() const;
    QMap<QString, double> entradasPorUnidad() const;
    QMap<QString, double> salidasPorUnidad() const;
    QMap<QString, double> netoPorUnidad() const;
    // The request body from the valid lines of this moment.
    QJsonObject cuerpo() const;

    // What stops a send now (the warning to show), or nothing.
    std::optional<QString> aviso() const;
    // The valid lines that would leave the stock below zero (asked before a send).
    QList<const AjusteLinea *> lineasNegativas() const;
    // Sends the valid lines. The key is the dialog's: the same while the body stays the same (a
    // retry is replayed, never applied twice), a new one for a corrected body.
    QCoro::Task<ResultadoServicio> aplicar();
    // The success toast of an applied adjustment: "Ajuste AJ-00001 registrado · 1 producto".
    static QString textoAplicado(const ResultadoServicio &r, int enviadas);
    // "1 producto", "3 productos", "5.000 productos".
    static QString productos(int n);
    // A search result's reference (else its commercial code, else "-") and unit ("und" when blank).
    static QString referenciaDe(const QJsonObject &fila);
    static QString unidadDe(const QJsonObject &fila);

signals:
    // Any change (values, totals).
    void changed();
    // Lines added or removed, mode or stock changed: the lines table is rebuilt.
    void estructura();
    // The search results changed.
    void resultadosCambiados();

private:
    QList<const AjusteLinea *> validas() const;
    QMap<QString, double> porUnidad(int signo, bool neto) const;
    QCoro::Task<> hidratarStock(QList<qint64> ids);
    QCoro::Task<> cargarStockSede();
    void resaltar(qint64 idProducto);

    ListaRemota<QJsonObject> *busquedaProductos_;
    QString busqueda_;
    IntentoEscritura intento_;
    QTimer timerResaltado_;
};
