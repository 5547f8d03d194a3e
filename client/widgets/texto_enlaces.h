#pragma once
// A short text made of plain words and clickable links that wraps like a paragraph (left-aligned
// or centred). Every link is a widget of its own, so it can be pressed like a button.
//
//   auto *t = new TextoConEnlaces(Qt::AlignHCenter);
//   t->agregarTexto("He leído y acepto los ");
//   t->agregarEnlace("Términos y Condiciones", [this] { ... });
#include <QLabel>
#include <QLayout>
#include <QWidget>
#include <functional>

// A layout that places its items in lines, wrapping when the width runs out.
class FlujoLayout : public QLayout {
public:
    explicit FlujoLayout(QWidget *padre, Qt::Alignment alineacion = Qt::AlignLeft, int espacioH = 0, int espacioV = 2);
    ~FlujoLayout() override;
    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int i) const override;
    QLayoutItem *takeAt(int i) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int ancho) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &r) override;

private:
    int colocar(const QRect &r, bool aplicar) const;
    QList<QLayoutItem *> items_;
    Qt::Alignment alineacion_;
    int espacioH_, espacioV_;
};

// One clickable text: accent colour, underlined while hovered, hand cursor.
class EnlaceTexto : public QLabel {
    Q_OBJECT
public:
    EnlaceTexto(const QString &texto, std::function<void()> alPulsar, qreal tamPx = 12, QWidget *parent = nullptr);

signals:
    void pulsado();

protected:
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

private:
    void estilo(bool subrayado);
    std::function<void()> alPulsar_;
};

class TextoConEnlaces : public QWidget {
    Q_OBJECT
public:
    explicit TextoConEnlaces(Qt::Alignment alineacion = Qt::AlignLeft, qreal tamPx = 12, QWidget *parent = nullptr);
    // Plain words (split at blanks so the line can wrap between them).
    void agregarTexto(const QString &texto);
    EnlaceTexto *agregarEnlace(const QString &texto, std::function<void()> alPulsar);

private:
    FlujoLayout *flujo_;
    qreal tam_;
};
