#pragma once
// "Migración de datos": the page, opened from the settings, where a business brings its customers,
// products and suppliers from a spreadsheet. Three steps: download the template and fill it
// (inicio), upload it to validate it and read the report (reporte), confirm the import (resultado).
// The server owns every rule and runs each upload as a job; the page draws the state of
// ImportacionNotifier (providers/importacion_provider.h), which uploads, follows the job (a
// progress bar while it runs) and keeps the report and the result when the page is left.
//
//   Navegador::de(this)->push(new ImportacionScreen(ambito));
#include "models/resultado_importacion.h"
#include "providers/importacion_provider.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QCoroTask>

#include <functional>
#include <optional>
#include <utility>

class AmbitoRaiz;
class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace importacion_screen {
// The entities a business mode can migrate, in order, key -> label (the label is also the sheet
// name): an entity is in when the mode's sections hold its upper-cased key; for an unknown mode,
// when any mode's do.
QList<std::pair<QString, QString>> entidadesDelModo(const QString &modo);
// Just the labels.
QStringList etiquetasDelModo(const QString &modo);
}

class ImportacionScreen : public QWidget {
    Q_OBJECT
public:
    using Paso = PasoImportacion;

    struct ArchivoElegido {
        QString nombre;
        qint64 tamano = 0;
        QByteArray bytes;   // read only when the file is within the size the server takes
    };
    // How the page asks for the file: the native open dialog for one .xlsx (nothing when
    // cancelled). Tests put their own in its place.
    static std::function<QCoro::Task<std::optional<ArchivoElegido>>(QWidget *padre)> &dialogoArchivo();

    explicit ImportacionScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    Paso paso() const { return imp_.state().paso; }
    bool subiendo() const { return imp_.state().subiendo; }
    bool descargando() const { return descargando_; }
    QString nombreArchivo() const { return imp_.state().nombre; }
    const std::optional<ResultadoImportacion> &validacion() const { return imp_.state().validacion; }
    const std::optional<ResultadoImportacion> &importacion() const { return imp_.state().importacion; }

    // The page's texts (Spanish number agreement included).
    static QString subtitulo(const QStringList &labels);
    static QString parrafoInicio(const QStringList &labels);
    static QString textoErrores(int filas);
    static QString textoAvisos(int campos);
    static QString textoOmitidas(int filas);
    // The line under the progress bar: rows validated of the total, or the share of an import done.
    static QString textoProgreso(bool confirmando, qint64 procesadas, qint64 total);

signals:
    // The step, a busy flag or a result changed and the page was drawn again.
    void actualizada();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QCoro::Task<> _descargarPlantilla();
    QCoro::Task<> _elegirArchivo();
    QCoro::Task<> _validar();
    QCoro::Task<> _confirmarImportacion();
    void _reiniciar();
    QWidget *_pasoInicio();
    QWidget *_pasoReporte();
    QWidget *_pasoResultado();
    QWidget *chips(const ResultadoImportacion &r, QWidget *padre) const;
    QWidget *progreso(QWidget *padre);
    void alCambiar();
    void pintar();
    void volver();
    QStringList labels() const;

    AmbitoRaiz &ambito_;
    ImportacionNotifier &imp_;
    bool descargando_ = false;
    QVBoxLayout *columna_ = nullptr;
    QPointer<QWidget> paso_w_;
    QPointer<QProgressBar> barra_;
    QPointer<QLabel> textoProgreso_;
    int dibujado_ = -1;   // the state version drawn (a progress report alone moves only the bar)
};
