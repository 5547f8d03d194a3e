#pragma once
// OrvaneToast: short messages at the top right of the window (380 px wide, newest on top, at most 3,
// 2.2 s; errors 4 s). They live in the window, not in the view that raised them, so a dialog may close
// right after showing one. They sit below the page header's title row and never over the control just
// pressed nor over an open dialog's header or buttons (another corner is taken then); a click on a toast
// dismisses it and reaches the control under it.
//
//   OrvaneToast::success(this, "Cliente guardado");
//   OrvaneToast::error(this, "No se pudo guardar", textoDelFallo);   // detail: optional second line
//
// `contexto` is any widget of the window. Hovering a toast holds it; a click or a horizontal flick
// dismisses it.
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QTimer;
class QVariantAnimation;

class OrvaneToast {
public:
    enum class Variante { success, error, warning, info };

    static void success(QWidget *contexto, const QString &mensaje);
    static void error(QWidget *contexto, const QString &mensaje, const QString &detalle = {});
    static void warning(QWidget *contexto, const QString &mensaje);
    static void info(QWidget *contexto, const QString &mensaje);
    static void mostrar(QWidget *contexto, Variante variante, const QString &mensaje, const QString &detalle = {});

    // How long a toast of the variant stays (2200 ms, errors 4000 ms).
    static int duracionMs(Variante variante);
    // Keeps the toasts above anything opened later in the window (AppModal calls it).
    static void elevar();

    struct Visible {
        Variante variante;
        QString mensaje;
        QString detalle;
    };
    // The toasts listed now, newest first (tests and diagnostics).
    static QList<Visible> visibles();
};

// One toast card (internal to the toast stack; public for tests).
class OrvaneToastCard : public QWidget {
    Q_OBJECT
public:
    OrvaneToastCard(int id, OrvaneToast::Variante variante, const QString &mensaje, const QString &detalle,
                    QWidget *parent);
    int id() const { return id_; }
    OrvaneToast::Variante variante() const { return variante_; }
    QString mensaje() const { return mensaje_; }
    QString detalle() const { return detalle_; }
    // The auto-dismiss timer is running, and its interval.
    bool temporizadorActivo() const;
    int intervaloMs() const;
    // Plays the exit and then removes the toast.
    void descartar();
    // Height of the card's box for the stack's width.
    int altoCaja() const;
    static constexpr int kAncho = 380;
    static QMargins margenes() { return {20, 8, 16, 24}; }

signals:
    void salio(int id);

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    void programar();
    // Sends a click at `local` to the control under the toast.
    void pasarClic(const QPoint &local);
    int id_;
    OrvaneToast::Variante variante_;
    QString mensaje_, detalle_;
    QTimer *timer_;
    QVariantAnimation *anim_;
    qreal valor_ = 0;
    bool saliendo_ = false;
    QPointF inicioArrastre_;
    QElapsedTimer reloj_;
};
