#pragma once
// What the document editors and the lists that open them share beyond the editors' own pieces
// (screens/editor_documento.h): a yes-or-no question and a notice in the kit's dialog frame, and
// the quotation's paper (print it, or save and open its PDF) with the business identity of the
// session and its logo. Print and save failures are warning toasts over `pantalla`.
#include "theme/orvane_colors.h"

#include <QJsonObject>
#include <QString>
#include <QWidget>
#include <QCoroTask>

class AmbitoRaiz;

namespace cotizaciones {

struct Pregunta {
    QString titulo;
    QString subtitulo;
    QString icono;
    RolColor rol = &OrvaneColors::warning;   // the icon's tint
    QString texto;
    QString cancelar = QStringLiteral("Cancelar");
    QString aceptar;
    QString iconoAceptar;                    // the accepting button's icon (none when empty)
    QString nombreAceptar = QStringLiteral("aceptarPregunta");
    bool peligro = false;                    // the accepting button is a danger one
    int ancho = 440;
};
// True only when the accepting button closed it (a click outside or "Cancelar" is false).
QCoro::Task<bool> preguntar(QWidget *contexto, Pregunta p);
// The body of the small questions and notices: a 28 px icon tinted with `rol` beside the wrapped
// text, which is named `nombreTexto`.
QWidget *iconoYTexto(const QString &icono, RolColor rol, const QString &texto, const QString &nombreTexto);

// A notice in the kit's dialog frame with its one button "Entendido"; completes when it closes.
QCoro::Task<> avisar(QWidget *contexto, QString titulo, QString subtitulo, QString texto, int ancho = 440);

// The printed identity: {nombre_negocio, nit, direccion_negocio, telefono_negocio} of the session.
QJsonObject negocio(AmbitoRaiz &ambito);
QCoro::Task<> imprimir(QWidget *pantalla, AmbitoRaiz &ambito, QJsonObject cotizacion, bool rollo);
QCoro::Task<> guardarPdf(QWidget *pantalla, AmbitoRaiz &ambito, QJsonObject cotizacion, bool rollo);

}
