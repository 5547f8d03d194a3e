#pragma once
// What the customer and the supplier dialogs share: the frame with "Cancelar" and the primary
// button, the identity block (person type, identification and name labelled by the person type,
// department and municipality, address) with the values it holds, the contact row, the text
// fields, and the save with what follows its answer.
//
//   ficha_tercero::Identidad identidad_;
//   identidad_.crear(this, col, {.identificacion = {...}, .nombre = {...}, ...});   // then identidad_.ubicacion.departamento
//   ficha_tercero::abrir(contexto, m, {.titulo = ..., .guardar = [pm] { return guardar(pm); }});
#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QCoroTask>

#include <functional>

class AppSegmented;
class AppTextField;
class DepartamentoDropdown;
class MunicipioDropdown;
class QHBoxLayout;
class QJsonObject;
class QVBoxLayout;
class ResultadoServicio;

namespace ficha_tercero {
// The dialog's frame around `cuerpo`, over the window of `contexto`: "Cancelar" closes it, the
// primary button (with its check icon) runs `guardar`; a click outside does not close it.
struct Marco {
    QString titulo, subtitulo;
    QString textoGuardar;
    QString nombreCancelar, nombreGuardar;   // the buttons' object names
    int ancho = 520;
    std::function<QCoro::Task<>()> guardar;
};
QCoro::Task<> abrir(QPointer<QWidget> contexto, QWidget *cuerpo, Marco marco);

// "Jurídica" / "Natural" ("juridica", "natural"), named "tipoPersona".
AppSegmented *tipoPersona(QWidget *padre, std::function<void(const QString &)> alCambiar);
// Any value other than "natural" is "juridica".
QString tipoPersonaValido(const QString &tipo);
// What the identification and name fields are called for a person type: a company has a NIT and a
// business name, a natural person a document number and a full name.
struct EtiquetasIdentidad {
    QString identificacion, nombre, faltan;
};
EtiquetasIdentidad etiquetasIdentidad(const QString &tipoPersona);

// A text field named `nombre`, holding `valor`.
AppTextField *campo(QWidget *padre, const QString &nombre, const QString &label, const QString &hint, const QString &valor);

// What follows the answer to a save: saved, the dialog `modal` (when it is still there) closes
// with true and `alGuardar` runs; refused, the error toast over the dialog (or over `contexto`
// once the dialog has gone) with the server's text, else `fallo`.
void concluir(QWidget *modal, QWidget *contexto, const ResultadoServicio &r, const std::function<void()> &alGuardar, const QString &fallo);

// null for an empty text.
QJsonValue nuloSiVacio(const QString &texto);

// The save of either dialog: a `faltan` text stops it with a warning over the dialog; otherwise
// `enviar` runs and concluir() follows, with `alGuardar(cuerpo)` after a success (not when the
// view that opened the dialog has gone away).
QCoro::Task<> guardar(QPointer<QWidget> modal, QPointer<QWidget> contexto, QString faltan, QJsonObject cuerpo,
                      std::function<QCoro::Task<ResultadoServicio>()> enviar, std::function<void(const QJsonObject &)> alGuardar,
                      QString fallo);

// The telephone and the e-mail side by side, with the dial-pad and e-mail keyboards.
QHBoxLayout *filaContacto(AppTextField *telefono, AppTextField *email);

// The department and municipality drop-downs side by side; choosing a department clears the
// municipality.
struct Ubicacion {
    QHBoxLayout *crear(QWidget *padre, const QString &departamentoInicial, const QString &ciudadInicial);
    void setDepartamento(const QString &valor);
    void setCiudad(const QString &valor);

    QString departamento, ciudad;
    DepartamentoDropdown *campoDepartamento = nullptr;
    MunicipioDropdown *campoMunicipio = nullptr;
};

// The block both dialogs open with: the person type; the identification (locked once the record
// exists) and the name, both labelled by the person type (with `marca` after them where the
// dialog marks what it requires); the department and municipality; the address.
struct Identidad {
    struct Campo {
        QString nombre, hint, valor;   // object name, hint, initial text
        QString label;                 // only the address: the others follow the person type
    };
    struct Inicial {
        QString tipoPersona;
        Campo identificacion, nombre;
        QString departamento, ciudad;
        Campo direccion;
        bool bloquearIdentificacion = false;
        QString marca;                 // " *" after the labels, or nothing
    };
    void crear(QWidget *padre, QVBoxLayout *col, const Inicial &inicial);
    void setTipoPersona(const QString &tipo);
    // The texts as a save sends them: trimmed, the name in capitals; the location null when empty.
    struct Claves {
        QString identificacion, nombre, departamento, ciudad, direccion;
    };
    void escribir(QJsonObject &cuerpo, const Claves &claves) const;
    // The text that stops a save when the identification or the name is blank, else nothing.
    QString faltan() const;

    QString tipoPersona;
    QString marca;
    AppSegmented *tipo = nullptr;
    AppTextField *identificacion = nullptr, *nombre = nullptr, *direccion = nullptr;
    Ubicacion ubicacion;
};
}
