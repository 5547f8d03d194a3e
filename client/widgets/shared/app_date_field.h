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
#include <functional>
#include <optional>

#include "utils/formato_entrada.h"

class QLineEdit;
class QLabel;
class CajaCampo;
class MiniCalendario;

// A calendar floating under `ancla` in its window: a transparent layer closes it on a click outside,
// Escape closes it, a chosen day is handed to `alElegir` and closes it too. Focus goes to the calendar
// and back to `ancla` when it closes. `enAnios` opens it on the year page around `mes`.
struct CalendarioFlotante {
    QPointer<QWidget> capa;
    QPointer<MiniCalendario> calendario;
    QPointer<QWidget> ancla;
    void cerrar();
    bool abierto() const { return capa; }
};


class AppDateField : public QWidget {
    Q_OBJECT
public:
    explicit AppDateField(const QString &label, QWidget *parent = nullptr);

    // The value shown; a new value different from the previous one rewrites the text.
    void setValue(const QDate &fecha);
    QDate value() const { return valor_; }
    // The label above the box (a field built with one); "FECHA *" when it becomes required.
    void setLabel(const QString &label);
    QString label() const;
    void setMinDate(const QDate &fecha);
    void setMaxDate(const QDate &fecha);
    QString text() const;
    QLineEdit *lineEdit() const { return linea_; }
    // Opens the calendar (the right-hand button does it).
    void abrirCalendario();
    void cerrarCalendario();
    MiniCalendario *calendario() const { return flotante_.calendario; }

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
    QLabel *etiqueta_ = nullptr;
    QLineEdit *linea_;
    CajaCampo *caja_;
    QDate valor_, min_, max_;
    bool tieneValor_ = false;
    CalendarioFlotante flotante_;
};

// The month calendar of both date fields (also usable alone). A click on the title switches to a page of
// twelve years to jump to (the quick year choice); choosing a year comes back to that year's month.
// Keyboard: arrows move the day (or year), Page Up/Down a month (or twelve years), Home/End the first and
// last day, Enter or Space chooses, Escape asks to close (`cancelado`).
class MiniCalendario : public QWidget {
    Q_OBJECT
public:
    enum class Modo { dias, anios };
    MiniCalendario(QDate mes, QDate seleccionado, QDate minimo, QDate maximo, QWidget *parent = nullptr);
    QDate mes() const { return mes_; }
    Modo modo() const { return modo_; }
    // "marzo 2024"; on the year page "1989 – 2000".
    QString titulo() const;
    // Empty cells before day 1 (Monday first).
    static int celdasVacias(const QDate &primerDia);
    bool habilitado(const QDate &dia) const;
    bool anioHabilitado(int anio) const;
    void mesAnterior();
    void mesSiguiente();
    // Chooses a day (as a click on it does); days outside the limits are ignored.
    void elegir(const QDate &dia);
    // The year page around `anio` (as a click on the title does).
    void mostrarAnios(int anio);
    // Chooses a year on the year page: back to the days, on that year's month.
    void elegirAnio(int anio);
    // The day (or year) the keyboard is on.
    QDate diaEnFoco() const { return foco_; }
    int primerAnioPagina() const { return primerAnio_; }
    QRectF rectDia(const QDate &dia) const;
    QRectF rectAnio(int anio) const;
    QRectF rectTitulo() const;
    QSize sizeHint() const override;

signals:
    void diaElegido(const QDate &dia);
    void cancelado();

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void focusInEvent(QFocusEvent *) override;
    void focusOutEvent(QFocusEvent *) override;

private:
    void cambiarMes(int delta);
    void moverFoco(const QDate &dia);
    void pintarMes(QPainter &p, const QDate &mes, qreal dx);
    void pintarAnios(QPainter &p);
    QDate diaEn(QPointF pos) const;
    int anioEn(QPointF pos) const;
    QDate mes_, sel_, min_, max_, foco_;
    QDate mesAnterior_;
    Modo modo_ = Modo::dias;
    int primerAnio_ = 0;
    qreal progreso_ = 1.0;
    int direccion_ = 1;
    QDate hover_;
    int hoverAnio_ = 0;
    bool hoverTitulo_ = false;
    class OrvanePressable *anterior_, *siguiente_;
};

// Opens the floating calendar (see CalendarioFlotante).
// It shows the month of `mes` and marks `seleccionado` (nothing marked when it is invalid).
CalendarioFlotante abrirCalendarioFlotante(QWidget *ancla, QDate mes, QDate seleccionado, QDate minimo, QDate maximo,
                                           bool enAnios, std::function<void(const QDate &)> alElegir);
