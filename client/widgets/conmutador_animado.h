#pragma once
// A view that shows one child at a time and animates each change: the incoming child fades in
// while it slides from a fraction of its size (to the right, or from below) into place with an
// ease-out curve; the outgoing one runs the same path backwards with an ease-in curve. Both are
// stacked during the change. Only a change of key animates. Under reduced motion the duration is
// zero and the change is immediate.
//
//   auto *c = new ConmutadorAnimado({.duracionMs = 320, .fraccion = 0.04});
//   c->mostrar(new ClientesScreen(...), "CLIENTES");
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

class ConmutadorAnimado : public QWidget {
    Q_OBJECT
public:
    struct Opciones {
        int duracionMs = 320;
        qreal fraccion = 0.04;     // of the width (horizontal) or the height (vertical)
        bool vertical = false;
        bool conservar = false;    // outgoing children are hidden, not deleted (mostrar them again)
    };
    explicit ConmutadorAnimado(Opciones op, QWidget *parent = nullptr);

    // Shows `nuevo` under `clave`. With the key already shown nothing changes (and `nuevo`, when
    // it is not the child already shown, is deleted unless kept).
    void mostrar(QWidget *nuevo, const QString &clave);
    QWidget *actual() const { return actual_; }
    QString clave() const { return clave_; }
    bool animando() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int w) const override;

signals:
    void cambiado(QWidget *actual);

protected:
    void resizeEvent(QResizeEvent *) override;
    bool event(QEvent *e) override;

private:
    void colocar();
    void terminar();
    Opciones op_;
    QPointer<QWidget> actual_;
    QString clave_;
    QPointer<QWidget> saliente_;      // a snapshot of the outgoing child
    QPointer<QVariantAnimation> anim_;
    qreal progreso_ = 1.0;
};
