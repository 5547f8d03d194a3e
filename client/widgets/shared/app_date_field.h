#pragma once
// AppDateField (typed): a "dd/mm/aaaa" box that accepts typed dates, with a month calendar.
//
//   auto *f = new AppDateField("FECHA INICIO");
//   f->setValue(desde);  f->setMinDate(...);  f->setMaxDate(reloj::hoy());
//   connect(f, &AppDateField::changed, this, [=](const QDate &d) { desde = d; f->setValue(d); });
//   // d is invalid when the box was emptied.
//
// Enter or leaving the box parses the text: a valid date is reported; an invalid one puts back the text of
// the current value. The limits only bound the calendar (typed dates outside them are accepted).
// Without maxDate the calendar offers up to the end of the year ten years ahead.
#include <QDate>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "utils/formato_entrada.h"

class QLineEdit;
class QLabel;
class CajaCampo;
class MiniCalendario;

class AppDateField : public QWidget {
    Q_OBJECT
public:
    explicit AppDateField(const QString &label, QWidget *parent = nullptr);

    // The value shown; a new value different from the previous one rewrites the text.
    void setValue(const QDate &fecha);
    QDate value() const { return valor_; }
    void setMinDate(const QDate &fecha);
    void setMaxDate(const QDate &fecha);
    QString text() const;
    QLineEdit *lineEdit() const { return linea_; }
    // Opens the calendar (the right-hand button does it).
    void abrirCalendario();
    void cerrarCalendario();
    MiniCalendario *calendario() const { return calendario_; }

    // dd/mm/yyyy with two-digit day and month.
    static QString textoDe(const QDate &fecha);
    // The mask applied to each edit: digits and "/" only; at most 8 digits, slashes rebuilt before the 3rd
    // and 5th digit, caret at the end.
    static EdicionTexto aplicarMascara(const EdicionTexto &anterior, const EdicionTexto &nuevo);
    enum class Lectura { vacio, fecha, error };
    // Parses a typed text: empty, a date (year above 1900, no overflowing day or month), or an error.
    static Lectura parsear(const QString &texto, QDate *fecha);
    // Limits in force when the calendar opens and the day it marks as selected.
    QDate minimoEfectivo() const;
    QDate maximoEfectivo() const;
    QDate diaInicialCalendario() const;

signals:
    void changed(const QDate &fecha);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void parsearTexto();
    QLineEdit *linea_;
    CajaCampo *caja_;
    QDate valor_, min_, max_;
    bool tieneValor_ = false;
    QPointer<QWidget> capa_;
    QPointer<MiniCalendario> calendario_;
    int direccion_ = 1;
};

// The month calendar of the typed date field (also usable alone).
class MiniCalendario : public QWidget {
    Q_OBJECT
public:
    MiniCalendario(QDate mes, QDate seleccionado, QDate minimo, QDate maximo, QWidget *parent = nullptr);
    QDate mes() const { return mes_; }
    // "marzo 2024"
    QString titulo() const;
    // Empty cells before day 1 (Monday first).
    static int celdasVacias(const QDate &primerDia);
    bool habilitado(const QDate &dia) const;
    void mesAnterior();
    void mesSiguiente();
    // Chooses a day (as a click on it does); days outside the limits are ignored.
    void elegir(const QDate &dia);
    QRectF rectDia(const QDate &dia) const;
    QSize sizeHint() const override;

signals:
    void diaElegido(const QDate &dia);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;

private:
    void cambiarMes(int delta);
    void pintarMes(QPainter &p, const QDate &mes, qreal dx);
    QDate diaEn(QPointF pos) const;
    QDate mes_, sel_, min_, max_;
    QDate mesAnterior_;
    qreal progreso_ = 1.0;
    int direccion_ = 1;
    QDate hover_;
    class OrvanePressable *anterior_, *siguiente_;
};
