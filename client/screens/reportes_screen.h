#pragma once
// The reports section (REPORTES): the register panel (CajaPanel: the user's shift, and for an
// administrator the monthly close), then the catalogue of reports as cards grouped by area, the
// groups the business mode lists. A card asks for the report's filters when it has any (period,
// grouping, cashier for administrators, branch in a multi-branch business), loads the document
// and opens it in the report viewer, whose rows drill down into the sales or purchases behind
// them, a register shift or a supplier's withholding certificate.
//
// Reports carry the business's name, NIT and logo when the business chose to use its own data on
// documents (setting doc_usar_datos_negocio); otherwise "Orvane VEL" and no logo.
#include "models/reporte_data.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class AmbitoRaiz;

// What the filter dialog gives back.
struct FiltrosReporte {
    std::optional<QDateTime> inicio;
    std::optional<QDateTime> fin;
    std::optional<QString> agrupar;
    std::optional<qint64> idSede;
    std::optional<qint64> idUsuario;
};

using Agrupaciones = QList<QPair<QString, QString>>;   // code -> label, the first is the default

// One entry of the catalogue.
struct ReporteDef {
    enum class Drill { ninguno, caja, ventas, compras, certificadoProveedor };
    QString titulo;
    QString descripcion;
    QString icono;
    bool usaPeriodo = false;
    bool porCajero = false;
    bool porSede = false;
    Agrupaciones agrupaciones;
    Drill drill = Drill::ninguno;
    QString modulo;   // shown only when the business mode lists this section; empty: always
    std::function<QCoro::Task<std::optional<ReporteData>>(qint64 idNegocio, const FiltrosReporte &)> cargar;
    // The address of a report the server reads one page at a time (empty for the filters it gives
    // whole): the viewer then shows it page by page and its exports read the pages in turn.
    std::function<QString(qint64 idNegocio, const FiltrosReporte &)> paginada;
    // The grouping asked for, or the first one (nothing without groupings).
    QString agrupacionDe(const FiltrosReporte &f) const;
};

struct GrupoReportes {
    QString titulo;
    QList<ReporteDef> reportes;
};

class ReportesScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReportesScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    // The whole catalogue, in display order (CAJA first).
    static const QList<GrupoReportes> &catalogo();
    // The catalogue of a business mode: entries whose section the mode lists, groups left empty dropped.
    static QList<GrupoReportes> catalogoDelModo(const QString &modo);
    // The groupings offered: all of them in a multi-branch business, else without "sede".
    static Agrupaciones opcionesAgrupar(const ReporteDef &def, bool multisede);
    static QString subtituloDelModo(const QString &modo);
    // The key and value a sales or purchases row drills down with; nothing when the row lacks it.
    static std::optional<QPair<QString, QString>> claveDetalle(ReporteDef::Drill drill, const QString &agrupar, const QJsonObject &fila);
    // "<name> · NIT <nit>" (trimmed; the NIT part only with a NIT); empty when the name is.
    static QString etiquetaDeNegocio(const QJsonObject &negocio);

    QString etiquetaNegocio() const { return etiqueta_; }
    std::optional<QByteArray> logo() const { return logo_; }
    bool cargando() const { return cargando_; }
    // Opens a report as a tap on its card does.
    QCoro::Task<> abrirReporte(ReporteDef def);

signals:
    // The register state has been read (tests).
    void cargado();
    // The business label and logo have been settled (tests).
    void identidadLista();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    QCoro::Task<> cargar();
    QCoro::Task<> cargarIdentidad();
    void pintarCatalogo();
    void setCargando(bool si);
    std::function<void(const QJsonObject &)> accionDeFila(const ReporteDef &def, const FiltrosReporte &f);
    QCoro::Task<> abrirDetalle(std::function<QCoro::Task<std::optional<ReporteData>>()> cargar, QString error);
    void mostrar(const ReporteData &r, std::function<void(const QJsonObject &)> onRowTap, QSet<QString> ocultas,
                 std::function<QCoro::Task<std::optional<ReporteData>>(int pagina, int porPagina)> paginas = {});

    AmbitoRaiz &ambito_;
    QWidget *grupos_;
    QWidget *velo_;
    QString etiqueta_ = QStringLiteral("Orvane VEL");
    std::optional<QByteArray> logo_;
    bool cargando_ = false;
};

// The filter dialog of a report ("Seleccionar período" or "Filtros del reporte").
class FiltrosReporteBody : public QWidget {
    Q_OBJECT
public:
    struct Opciones {
        bool usaPeriodo = false;
        Agrupaciones agrupaciones;
        std::optional<QList<QJsonObject>> cajeros;   // accounts offered as cashiers; nothing: no drop-down
        std::optional<QList<QJsonObject>> sedes;     // active branches; nothing: no drop-down
        QDateTime ahora;                             // the moment the dialog is prepared
    };
    explicit FiltrosReporteBody(Opciones op, QWidget *parent = nullptr);
    // Opens the dialog; nothing when it is closed or cancelled.
    static QCoro::Task<std::optional<FiltrosReporte>> seleccionar(QWidget *contexto, const QString &tituloReporte, Opciones op);
    // The message that keeps the dialog open, or empty.
    static QString errorDe(bool usaPeriodo, const std::optional<QDateTime> &inicio, const std::optional<QDateTime> &fin);

    const FiltrosReporte &filtros() const { return f_; }
    QString error() const;
    // "Aplicar": closes with the filters, or shows why not.
    void aplicar();

private:
    void setError(const QString &texto);
    Opciones op_;
    FiltrosReporte f_;
    std::shared_ptr<std::optional<FiltrosReporte>> salida_ = std::make_shared<std::optional<FiltrosReporte>>();
    class QLabel *error_;
};
