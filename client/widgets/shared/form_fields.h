#pragma once
// Form fields with a label above a box.
//
// AppDropdownField: a labelled drop-down of values (ids, codes).
//   auto *sede = new AppDropdownField("SEDE ORIGEN", "Selecciona...");
//   sede->setOptions({{1, "Principal"}, {2, "Norte"}});
//   sede->setDisabledHint("Primero elige un departamento");
//   connect(sede, &AppDropdownField::changed, this, [=](const QVariant &v) { sede->setValue(v); });
// Active only when enabled and with options; it never reports "no value".
//
// form_fields::AppDateField: the picker date field for personal dates (birth, hiring): a read-only box
// that opens a calendar between 1950 and next year.
//   auto *nac = new form_fields::AppDateField("FECHA NACIMIENTO");
//   connect(nac, &form_fields::AppDateField::changed, this, [=](const QDate &d) { nac->setValue(d); });
#include <QDate>
#include <QJsonValue>
#include <QPointer>
#include <QVariant>
#include <QWidget>

class QLabel;
class QMenu;
class QCalendarWidget;

using OpcionesDropdown = QList<QPair<QVariant, QString>>;

namespace form_fields {
// An amount a form sends: the stored value as it is (cents included: the box shows it rounded)
// while the box still reads what it opened with; otherwise what was typed.
QJsonValue montoAEnviar(const QString &texto, const QString &textoInicial, const QJsonValue &guardado);
}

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
    // Enabled and with options.
    bool activo() const;
    // The text in the box: the chosen option's label, or the placeholder.
    QString textoMostrado() const;
    bool muestraPlaceholder() const;
    // Opens the menu (as a click does) when active; nullptr otherwise.
    QMenu *abrir();

signals:
    void changed(const QVariant &valor);

protected:
    void changeEvent(QEvent *) override;

private:
    class Caja;
    Caja *caja_;
    OpcionesDropdown opciones_;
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
    // Opens the picker (as a tap does). First date 1950-01-01, last 1 January of next year; it starts on
    // the value, or on 1 January 25 years back. Returns it for tests.
    QCalendarWidget *abrir();
    static QDate primeraFecha();
    static QDate ultimaFecha();
    QDate fechaInicialPicker() const;

signals:
    void changed(const QDate &fecha);

private:
    class Caja;
    Caja *caja_;
    QDate valor_;
    QPointer<QWidget> popup_;
};
}
