#pragma once
// A card a whole tap acts on: it knows whether the pointer is over it (to paint its hover look) and
// runs its action on a left click released inside it.
#include <QMouseEvent>
#include <QWidget>

#include <functional>

class TarjetaTocable : public QWidget {
public:
    TarjetaTocable(std::function<void()> alTocar, QWidget *padre) : QWidget(padre), alTocar_(std::move(alTocar))
    {
        setCursor(Qt::PointingHandCursor);
    }
    void tocar()
    {
        if (alTocar_)
            alTocar_();
    }
    bool encima() const { return encima_; }

protected:
    void enterEvent(QEnterEvent *) override
    {
        encima_ = true;
        update();
    }
    void leaveEvent(QEvent *) override
    {
        encima_ = false;
        update();
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            tocar();
    }

private:
    std::function<void()> alTocar_;
    bool encima_ = false;
};
