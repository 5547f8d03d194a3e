#pragma once
// "Migración de datos": the page, opened from the settings, where a business brings its customers,
// products and suppliers from a spreadsheet. Three steps: download the template and fill it
// (inicio), upload it to validate it and read the report (reporte), confirm the import (resultado).
// The server owns every rule; the page uploads, shows the report and confirms with the same bytes.
//
//   Navegador::de(this)->push(new ImportacionScreen(ambito));
#include "models/resultado_importacion.h"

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
    enum class Paso { inicio, reporte, resultado };

    struct ArchivoElegido {
        QString nombre;
        qint64 tamano = 0;
        QByteArray bytes;   // read only when the file is within the size the server takes
    };
    // How the page asks for the file: the native open dialog for one .xlsx (nothing when
    // cancelled). Tests put their own in its place.
    static std::function<QCoro::Task<std::optional<ArchivoElegido>>(QWidget *padre)> &dialogoArchivo();

    explicit ImportacionScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    Paso paso() const { return paso_; }
    bool subiendo() const { return subiendo_; }
    bool descargando() const { return descargando_; }
    QString nombreArchivo() const { return nombre_; }
    const std::optional<ResultadoImportacion> &validacion() const { return validacion_; }
    const std::optional<ResultadoImportacion> &importacion() const { return importacion_; }

    // The page's texts (Spanish number agreement included).
    static QString subtitulo(const QStringList &labels);
    static QString parrafoInicio(const QStringList &labels);
    static QString textoErrores(int filas);
    static QString textoAvisos(int campos);
    static QString textoOmitidas(int filas);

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
    QCoro::Task<> subir(bool confirmar);
    void _reiniciar();
    QWidget *_pasoInicio();
    QWidget *_pasoReporte();
    QWidget *_pasoResultado();
    QWidget *chips(const ResultadoImportacion &r, QWidget *padre) const;
    void pintar();
    void volver();
    QStringList labels() const;

    AmbitoRaiz &ambito_;
    Paso paso_ = Paso::inicio;
    bool subiendo_ = false;
    bool descargando_ = false;
    std::optional<QByteArray> bytes_;
    QString nombre_;
    std::optional<ResultadoImportacion> validacion_, importacion_;
    QVBoxLayout *columna_ = nullptr;
    QPointer<QWidget> paso_w_;
};
