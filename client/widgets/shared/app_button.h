#pragma once
// Buttons and pressable surfaces.
//
// AppButton, the only text button: four variants, two sizes, optional icon, busy state.
//   auto *b = AppButton::primary("Guardar", {.icono = "floppy-disk",
//                                           .onPressedAsync = [this]() -> QCoro::Task<> { co_await guardar(); }});
//   AppButton::ghost("Cancelar", {.onPressed = [this] { AppModal::cerrar(this); }});
// Without a callback the button is disabled. While an asynchronous action runs the button shows a spinner
// and ignores presses; when the action ends (or throws: the failure is logged and swallowed) the button is
// usable again. The action reports its own outcome (toasts).
//
// OrvanePressable: a tappable area (icon buttons, rows) that tints on hover and press; disabled without
// a tap callback. OrvanePressable::botonIcono builds the usual icon button.
// OrvaneSurface: the raised card with border, shadow of its elevation and the highlight of its top rim.
#include <QAbstractButton>
#include <QCoroTask>
#include <QPointer>
#include <functional>

#include "theme/app_fonts.h"
#include "theme/orvane_colors.h"

class QVariantAnimation;
class QHBoxLayout;
class QVBoxLayout;

struct AppButtonOpciones {
    QString icono;                                  // icon-font name, regular set
    std::function<void()> onPressed;
    std::function<QCoro::Task<>()> onPressedAsync;  // used instead of onPressed when both are given
    bool isLoading = false;
    bool small = false;
    int width = 0;                                  // fixed width; 0 = natural width
};

class AppButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Variante { primary, secondary, danger, ghost };

    static AppButton *primary(const QString &texto, AppButtonOpciones op = {}, QWidget *parent = nullptr);
    static AppButton *secondary(const QString &texto, AppButtonOpciones op = {}, QWidget *parent = nullptr);
    static AppButton *danger(const QString &texto, AppButtonOpciones op = {}, QWidget *parent = nullptr);
    static AppButton *ghost(const QString &texto, AppButtonOpciones op = {}, QWidget *parent = nullptr);

    AppButton(Variante variante, const QString &texto, AppButtonOpciones op = {}, QWidget *parent = nullptr);

    void setOnPressed(std::function<void()> f);
    void setOnPressedAsync(std::function<QCoro::Task<>()> f);
    void setLoading(bool cargando);
    void setIcono(const QString &nombre);
    Variante variante() const { return variante_; }
    bool isLoading() const { return cargando_; }
    // An asynchronous action is running.
    bool ocupado() const { return ocupado_; }
    // Disabled, loading or busy.
    bool activo() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void changeEvent(QEvent *) override;
    void focusInEvent(QFocusEvent *) override;
    void focusOutEvent(QFocusEvent *) override;
    void keyPressEvent(QKeyEvent *) override;

private:
    void alPulsar();
    QCoro::Task<> ejecutarAsync();
    void actualizarEstado();
    void animarEscala(qreal destino);

    Variante variante_;
    QString icono_;
    std::function<void()> onPressed_;
    std::function<QCoro::Task<>()> onPressedAsync_;
    bool cargando_ = false;
    bool ocupado_ = false;
    bool small_ = false;
    bool hover_ = false;
    bool focoVisible_ = false;
    bool bloqueoExterno_ = false;
    bool cambiandoInterno_ = false;
    int ancho_ = 0;
    qreal escala_ = 1.0;
    int fase_ = 0;
    QVariantAnimation *animEscala_ = nullptr;
    class QTimer *giro_ = nullptr;
};

class OrvanePressable : public QWidget {
    Q_OBJECT
public:
    explicit OrvanePressable(QWidget *parent = nullptr);

    // The tap callback; nothing disables the area (no tint, arrow cursor).
    void setOnTap(std::function<void()> f);
    void setRadio(qreal radio);
    // Tint of hover (5 %), press (10 %) and focus ring (24 %). Default: accent.
    void setTinte(RolColor rol);
    void setPadding(QMargins m);
    void setTamMinimo(bool alMenos32);
    void setEtiquetaAccesible(const QString &texto);
    // The layout holding the content (inside the padding).
    QHBoxLayout *contenido() const { return contenido_; }
    bool habilitado() const { return bool(onTap_); }
    bool presionado() const { return presionado_; }
    bool hovered() const { return hover_; }

    struct BotonIcono {
        QString icono;
        EstiloIcono estilo = EstiloIcono::regular;
        qreal tam = 16;
        RolColor color = &OrvaneColors::text2;
        RolColor tinte = &OrvaneColors::text2;
        qreal radio = 6;
        int padding = 6;
        QString tooltip;                        // also the accessible label
        bool tamMinimo = false;
        std::function<void()> onTap;
    };
    // The usual icon button: a glyph on a pressable area.
    static OrvanePressable *botonIcono(const BotonIcono &op, QWidget *parent = nullptr);

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void focusInEvent(QFocusEvent *) override;
    void focusOutEvent(QFocusEvent *) override;

private:
    void actualizarCursor();
    std::function<void()> onTap_;
    qreal radio_ = 9;
    RolColor tinte_ = &OrvaneColors::accent;
    bool hover_ = false, presionado_ = false, foco_ = false;
    QHBoxLayout *contenido_;
};

class OrvaneSurface : public QWidget {
    Q_OBJECT
public:
    explicit OrvaneSurface(OrvaneElevation elevacion = OrvaneElevation::e0, qreal radio = 14,
                           QWidget *parent = nullptr);
    void setPadding(QMargins m);
    // Fill role (default surface).
    void setColor(RolColor rol);
    // The layout holding the content.
    QVBoxLayout *contenido() const { return contenido_; }
    // The rounded box inside the room kept for the shadows.
    QRectF caja() const;
    OrvaneElevation elevacion() const { return elevacion_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    OrvaneElevation elevacion_;
    qreal radio_;
    RolColor color_ = &OrvaneColors::surface;
    QMargins padding_;
    QVBoxLayout *contenido_;
};
