#pragma once
// Form fields with a label above a box.
//
// AppDropdownField: a labelled drop-down of values (ids, codes).
//   auto *sede = new AppDropdownField("SEDE ORIGEN", "Selecciona...");
//   sede->setOptions({{1, "Principal"}, {2, "Norte"}});
//   sede->setDisabledHint("Primero elige un departamento");
//   connect(sede, &AppDropdownField::changed, this, [=](const QVariant &v) { sede->setValue(v); });
// Active only when enabled and with options; it never reports "no value".
// Keyboard: Tab reaches it; Enter, Space, Alt+Down or F4 open the list; Up/Down choose the previous or
// next option; typing a letter chooses the first option that starts with what was typed (in a long
// list, more than ListaOpciones::kUmbralFiltro options, it opens the list filtered by it).
//
// form_fields::AppDateField: the picker date field for personal dates (birth, hiring): a read-only box
// that opens the kit's calendar between 1950 and next year, on its value or today. A birth date opens on
// the page of years around a sensible one, to be picked in two clicks.
//   auto *nac = new form_fields::AppDateField("FECHA NACIMIENTO");
//   nac->setAnioSugerido(QDate::currentDate().year() - 30);
//   connect(nac, &form_fields::AppDateField::changed, this, [=](const QDate &d) { nac->setValue(d); });
// Tab reaches the box; Enter, Space, Alt+Down or F4 open the calendar.
#include <QDate>
#include <QJsonValue>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include "widgets/shared/app_date_field.h"
#include "widgets/shared/lista_opciones.h"

class QLabel;

using OpcionesDropdown = QList<QPair<QVariant, QString>>;

class AppDropdownField : public QWidget {
    Q_OBJECT
public:
    AppDropdownField(const QString &label, const QString &hint, QWidget *parent = nullptr);
    void setOptions(OpcionesDropdown opciones);
    const OpcionesDropdown &options() const { return opciones_; }
    void setValue(const QVariant &valor);
    QVariant value() const { return valor_; }
    void setHint(const QString &hint);
    void setDisabledHint(const QString &hint);
    // The label above the box (a field built without one keeps none).
    void setLabel(const QString &label);
    QString label() const;
    // Enabled and with options.
    bool activo() const;
    // The text in the box: the chosen option's label, or the placeholder.
    QString textoMostrado() const;
    bool muestraPlaceholder() const;
    // Opens the list (as a click does) when active; nullptr otherwise.
    ListaOpciones *abrir();

signals:
    void changed(const QVariant &valor);

protected:
    void changeEvent(QEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void focusInEvent(QFocusEvent *) override;
    void focusOutEvent(QFocusEvent *) override;

private:
    QList<OpcionLista> listaOpciones() const;
    int indiceValor() const;
    class Caja;
    Caja *caja_;
    QLabel *etiqueta_ = nullptr;
    OpcionesDropdown opciones_;
    ListaOpciones::BusquedaTecleada busqueda_;
    QVariant valor_;
    QString hint_, hintInactivo_;
};

namespace form_fields {
class AppDateField : public QWidget {
    Q_OBJECT
public:
    explicit AppDateField(const QString &label, QWidget *parent = nullptr);
    void setValue(const QDate &fecha);
    QDate value() const { return valor_; }
    // The shown text: dd/mm/yyyy, or "dd/mm/aaaa" without a value.
    QString texto() const;
    // Without a value the calendar opens on the page of years around `anio` (0: on today's month).
    void setAnioSugerido(int anio) { anioSugerido_ = anio; }
    // Opens the calendar (as a click does). First date 1950-01-01, last 1 January of next year; it starts
    // on the value, or today. Returns it for tests.
    MiniCalendario *abrir();
    MiniCalendario *calendario() const { return flotante_.calendario; }
    static QDate primeraFecha();
    static QDate ultimaFecha();
    QDate fechaInicialPicker() const;

signals:
    void changed(const QDate &fecha);

private:
    class Caja;
    Caja *caja_;
    QDate valor_;
    int anioSugerido_ = 0;
    CalendarioFlotante flotante_;
};
}
