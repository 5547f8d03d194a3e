#pragma once
// What the customer and the supplier dialogs share: the frame with "Cancelar" and the primary
// button, the person-type selector, the text fields, and the department and municipality pair
// with the two values it holds.
//
//   ficha_tercero::Ubicacion ubicacion_;
//   col->addLayout(ubicacion_.crear(this, departamento, ciudad));     // then ubicacion_.departamento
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
}
