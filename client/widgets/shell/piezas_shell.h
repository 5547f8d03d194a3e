#pragma once
// The pieces of the shell's sidebar around its menu: the brand header (the business's name and
// NIT), the user footer (avatar, name, user name, sign-out) and the divider; and what the sidebar's
// pieces share: its fixed colours, an animated 0..1 value for hover and open states, and text
// wrapped on a few lines.
#include "providers/auth_provider.h"

#include <QColor>
#include <QEasingCurve>
#include <QFont>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QVariantAnimation;

namespace shell {
// The sidebar's width.
constexpr int kAnchoBarra = 260;

// The sidebar is dark in both themes: these colours do not follow the theme.
const QColor kAzulActivo(0x60, 0xA5, 0xFA);
const QColor kBanda(0x6D, 0x28, 0xD9);
const QColor kTituloGrupo(0x8C, 0x85, 0x7A);
const QColor kSalir(0xF8, 0x71, 0x71);

// A 0..1 value animated towards a target (hover and open states).
class Valor01 : public QObject {
public:
    Valor01(QWidget *dueno, std::function<void()> alCambiar);
    qreal valor() const { return v_; }
    void ir(qreal destino, int ms, QEasingCurve curva = QEasingCurve::OutCubic);
    void fijar(qreal v);

private:
    std::function<void()> alCambiar_;
    QVariantAnimation *anim_;
    qreal v_ = 0;
};

// Text on up to `lineas` lines, the last one ending in an ellipsis when it does not fit.
QStringList envolver(const QString &texto, const QFont &f, qreal ancho, int lineas);

// The business's name (up to two lines) and NIT beside the brand mark.
class CabeceraMarca : public QWidget {
    Q_OBJECT
public:
    explicit CabeceraMarca(QWidget *padre);
    void setDatos(const QString &nombre, const QString &nit);
    QString nombre() const { return nombre_; }
    QString nit() const { return nit_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    static QFont fuenteNombre();
    static QFont fuenteNit();
    int alto() const;
    QString nombre_, nit_;
};

// The sign-out button of the user footer.
class BotonSalir : public QWidget {
public:
    BotonSalir(std::function<void()> alPulsar, QWidget *padre);

protected:
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *) override;

private:
    std::function<void()> alPulsar_;
    bool hover_ = false;
};

// The user's initial on a round gradient.
class Avatar : public QWidget {
public:
    explicit Avatar(QWidget *padre);
    void setInicial(const QString &i);
    QString inicial() const { return inicial_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString inicial_;
};

// The user footer: avatar, name, @user name and sign-out.
class PieUsuario : public QWidget {
    Q_OBJECT
public:
    PieUsuario(std::function<void()> alSalir, QWidget *padre);
    void setSesion(const UsuarioSesion &u);
    QString inicial() const { return avatar_->inicial(); }

protected:
    void enterEvent(QEnterEvent *) override { hover_->ir(1, 120); }
    void leaveEvent(QEvent *) override { hover_->ir(0, 120); }
    void resizeEvent(QResizeEvent *) override { elidir(); }
    void paintEvent(QPaintEvent *) override;

private:
    void elidir();
    Avatar *avatar_;
    QLabel *nombre_;
    QLabel *usuario_;
    QString nombreCompleto_, usuarioTexto_;
    Valor01 *hover_;
};

// A 1 px line across the sidebar.
class Divisor : public QWidget {
public:
    explicit Divisor(QWidget *padre) : QWidget(padre) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override;
};
}
