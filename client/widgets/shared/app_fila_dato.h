#pragma once
// The pieces of a read-only detail (a sale, a note): a row with a label at the left and its value
// at the right, and the 1 px divider between blocks. Both follow the theme.
//
//   col->addWidget(new AppFilaDato("Subtotal", moneda::formatoMoneda(v.subtotal()), {.nombre = "subtotal"}));
//   col->addWidget(new AppFilaDato("ReteIVA", "- " + moneda::formatoMoneda(v.valorReteiva()), {.rol = &OrvaneColors::danger}));
//   col->addWidget(new AppFilaDato("TOTAL FACTURADO", total, {.rol = &OrvaneColors::accent, .grande = true}));
//   col->addWidget(new AppDivisor);
#include "theme/orvane_colors.h"

#include <QWidget>

class QLabel;

struct AppFilaDatoOpciones {
    RolColor rol = nullptr;       // label and value in this colour (none: muted label, plain value)
    bool fuerte = false;          // the value in bold
    bool grande = false;          // a closing total: label in bold, value in the KPI figure
    QString nombre;               // the row's object name (tests, assistive tools)
};

class AppFilaDato : public QWidget {
    Q_OBJECT
public:
    AppFilaDato(const QString &etiqueta, const QString &valor, AppFilaDatoOpciones opciones = {}, QWidget *parent = nullptr);
    QString etiqueta() const;
    QString valor() const;
    void setValor(const QString &valor);

private:
    QLabel *etiqueta_, *valor_;
};

// A horizontal rule in the subtle border colour.
class AppDivisor : public QWidget {
    Q_OBJECT
public:
    explicit AppDivisor(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};
