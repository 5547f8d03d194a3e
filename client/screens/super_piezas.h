#pragma once
// Small views shared by the super administrator's sign-in and console.
#include "theme/orvane_colors.h"

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

namespace super {
// The violet that marks what belongs to the super administrator.
QColor violeta();
// A label in Inter at a size and weight, in a colour role, kept in step with the theme.
QLabel *etiqueta(const QString &texto, qreal tamPx, int peso, RolColor rol, QWidget *padre = nullptr,
                 qreal espaciado = 0);
}

// An alert icon and a message in the danger colour (the error line of the console's dialogs).
class ErrorLinea : public QWidget {
    Q_OBJECT
public:
    explicit ErrorLinea(QWidget *parent = nullptr);
    // An empty text hides the line.
    void setMensaje(const QString &mensaje);
    QString mensaje() const;

private:
    QLabel *texto_;
};
