#pragma once
// The pieces of the super administrator's console: the helpers its views share, the chip of an
// account or of the access keyword, and the card of one business.
#include "screens/super_piezas.h"
#include "widgets/shared/app_button.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QWidget>
#include <QCoroTask>

#include <functional>
#include <optional>

#include "utils/modo_negocio.h"

class AppTextField;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace consola {
// A JSON value written as plain text (numbers without decimals when whole).
QString comoTexto(const QJsonValue &v, const QString &porDefecto = {});
QString numeroComoTexto(const QJsonValue &v);
QString textoONada(const QJsonValue &v, const QString &porDefecto);
QString modoComoTexto(const QJsonValue &v);
std::optional<ModoNegocio> modoDe(const QString &codigo);
QLabel *tituloSeccion(const QString &texto, QWidget *padre);
// Two buttons of equal width, `separacion` px apart.
QHBoxLayout *filaIgual(QWidget *a, QWidget *b, int separacion = 10);
AppTextField *campo(const QString &label, const QString &hint, const QString &icono, QWidget *padre);
// Runs a detached flow so that nothing it throws escapes.
QCoro::Task<void> sinExcepciones(QCoro::Task<void> t);
OrvanePressable *botonIconoVioleta(const QString &icono, const QString &tooltip, std::function<void()> onTap);

// A rounded box with a 1 px border (account rows, the temporary password, the current mode).
class CajaBorde : public QWidget {
public:
    explicit CajaBorde(QMargins relleno, QWidget *padre = nullptr);
    QVBoxLayout *contenido() const;

protected:
    void paintEvent(QPaintEvent *) override;
};
}

// A pressable chip of the console: a violet icon, a bold text and a pencil mark.
class ChipConsola : public OrvanePressable {
    Q_OBJECT
public:
    ChipConsola(const QString &icono, const QString &texto, std::function<void()> onTap, QWidget *parent = nullptr);
    QString texto() const { return texto_; }
    void setTexto(const QString &texto);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QLabel *etiqueta_;
    QString texto_;
};

// One business of the console: name, NIT and city, its counts, and its actions.
class NegocioCard : public QWidget {
    Q_OBJECT
public:
    struct Acciones {
        std::function<void()> entrar, tipo, reset;
    };
    NegocioCard(const QJsonObject &negocio, Acciones acciones, QWidget *parent = nullptr);
    QJsonObject negocio() const { return negocio_; }
    QString lineaNit() const;
    // "NIT <nit> · <ciudad>", each value "-" when missing.
    static QString textoNit(const QJsonObject &negocio);

private:
    QJsonObject negocio_;
    QLabel *nit_;
};
