#pragma once
// What the credit-note and the debit-note dialogs share: the frame they open in and its result,
// the notice on how a note follows its sale to DIAN, the success text of a registered note, the
// section labels and the drop-down of DIAN correction concepts.
#include "models/documento_venta.h"
#include "models/nota_venta.h"
#include "services/resultado_servicio.h"

#include <QList>
#include <QString>
#include <QCoroTask>

#include <optional>

#include "theme/orvane_colors.h"

class AmbitoRaiz;
class AppButton;
class AppDropdownField;
class OrvanePressable;
class QLabel;
class QWidget;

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
