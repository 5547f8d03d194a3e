#pragma once
// What the credit-note and the debit-note dialogs share: the dialog itself (ModalNota: the
// frame it opens in and its result, the state of its first reads with the loader and the failure
// panel, the content's opening, the observation, the checks and the one save at a time), the notice on how a note follows its sale to DIAN, the success text of a
// registered note, the section labels and the drop-down of DIAN correction concepts.
#include "models/documento_venta.h"
#include "models/estado_carga.h"
#include "models/nota_venta.h"
#include "services/intento_escritura.h"
#include "services/resultado_servicio.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>
#include <QCoroTask>

#include <functional>
#include <optional>

#include "theme/orvane_colors.h"

class AmbitoRaiz;
class AppButton;
class AppDropdownField;
class AppTextField;
class OrvanePressable;
struct AppButtonOpciones;
class QLabel;
class QVBoxLayout;

namespace nota_comun {
// Opens `cuerpo` with `cancelar` and `principal` in the action bar. True when the body closed it
// with true (a note was registered), false on "Cancelar", nothing when it was dismissed.
QCoro::Task<std::optional<bool>> mostrar(QWidget *contexto, const QString &titulo, const QString &subtitulo, QWidget *cuerpo,
                                         AppButton *cancelar, AppButton *principal, int ancho);
// "Cancelar", which closes the dialog holding `cuerpo` with false.
AppButton *botonCancelar(QWidget *cuerpo);

// How a note on the sale travels: nothing with an issued invoice; with one still queued it waits
// for it; otherwise it is an internal document (`textoInterno`).
QString avisoDian(const DocumentoVenta &venta, const QString &textoInterno);
// The text of a registered note's toast: the server's text, else `porDefecto`; " · En cola para
// transmitir a la DIAN" when its electronic document waits in the queue, otherwise, with
// `conMensajeEmision`, " · " and the message of its electronic document when there is one.
QString textoRegistrada(const ResultadoServicio &r, const QString &porDefecto, bool conMensajeEmision);

// What follows the answer to a note's registration. Refused or unanswered: the error toast, and
// the dialog stays with its choices (and its key, so that pressing again with the same body is
// the same note). Registered: the success toast (textoRegistrada), the register's state read
// again (cash may have left or entered the shift) and the dialog holding `cuerpo` closed with
// true.
void concluir(QWidget *cuerpo, const ResultadoServicio &r, const QString &porDefecto, bool conMensajeEmision, AmbitoRaiz &ambito,
              qint64 idNegocio);

// The centred loader shown until a dialog's first reads end.
QWidget *cargador(QWidget *padre);
// A section heading ("LÍNEAS A DEVOLVER").
QLabel *seccion(const QString &texto, QWidget *padre);
// The drop-down "CONCEPTO DE CORRECCIÓN (DIAN)" over the concepts (value `codigo`, label `nombre`).
AppDropdownField *campoMotivo(const QList<MotivoNota> &motivos, const QString &elegido, QWidget *padre);
// Enables or disables an icon button; its glyph is drawn in `color`, muted while disabled.
void activar(OrvanePressable *boton, bool activo, RolColor color);
}

// A note dialog on a registered sale: a column with the loader until its first reads end (cargar),
// then the content the subclass builds, or its failure panel with "Reintentar"; "Cancelar" and
// the button that registers the note (guardar) in the action bar.
class ModalNota : public QWidget {
    Q_OBJECT
public:
    const DocumentoVenta &venta() const { return venta_; }
    AppButton *botonCancelar() const { return cancelar_; }
    // The state of the first reads: a failure is shown with "Reintentar", never as an empty choice.
    const EstadoCarga &carga() const { return carga_; }
    bool cargando() const { return carga_.cargandose(); }

    virtual QCoro::Task<> cargar() = 0;
    // Once the reads have loaded, one registration at a time: a note with nothing to send says
    // so; otherwise it is sent with the key of its body (the same while the body is unchanged),
    // then nota_comun::concluir closes the dialog with true when it was registered.
    QCoro::Task<> guardar();

signals:
    // The state shown changed (tests wait on it).
    void actualizado();

protected:
    ModalNota(AmbitoRaiz &ambito, qint64 idNegocio, DocumentoVenta venta, const QString &nombre, QWidget *parent);

    // What the button that registers the note looks like, and the dialog around it.
    struct Presentacion {
        AppButton *(*crear)(const QString &, AppButtonOpciones, QWidget *);   // AppButton::primary, ::danger
        QString texto, icono;
        QString titulo, subtitulo;
        int ancho;
    };
    // Opens `d` over the window of `contexto` and starts its reads. True when a note was
    // registered, false on "Cancelar", nothing when it was dismissed.
    static QCoro::Task<std::optional<bool>> abrir(QWidget *contexto, ModalNota *d, Presentacion p);

    // What a registration sends now.
    struct Envio {
        QJsonObject cuerpo;                                                 // what the key is derived from
        std::function<QCoro::Task<ResultadoServicio>(QString clave)> enviar;
        QString nadaQueEnviar;                                              // not empty: the warning instead of a send
        QString registrada;                                                 // the success text when the server gives none
        bool conMensajeEmision = false;                                     // see nota_comun::textoRegistrada
    };
    virtual Envio envio() const = 0;

    // A new content panel under the loader (the earlier one goes); its column.
    QVBoxLayout *nuevoContenido();
    // The panel shown when the first reads fail (it offers "Reintentar"); the dialog owns it.
    void setPanelFallo(QWidget *panel);
    // The loader, the failure panel or the content, as the reads stand; while loading only the
    // wait, after a failure only "Cancelar" and the retry.
    void mostrarCarga();
    // The notice on how the note follows its sale to DIAN (nota_comun::avisoDian), "avisoDian".
    void agregarAvisoDian(QVBoxLayout *col, const QString &textoInterno);
    // "Observación (opcional)", two lines.
    void agregarObservacion(QVBoxLayout *col, const QString &hint);

    AmbitoRaiz &ambito_;
    qint64 idNegocio_;
    DocumentoVenta venta_;
    EstadoCarga carga_;
    bool guardando_ = false;
    IntentoEscritura intento_;

    QVBoxLayout *columna_;
    QWidget *cargador_;
    QWidget *fallo_ = nullptr;
    QWidget *contenido_ = nullptr;
    AppTextField *observacion_ = nullptr;
    AppButton *principal_ = nullptr;
    AppButton *cancelar_ = nullptr;
};
