#pragma once
// The menu of the shell's sidebar: one entry (TileNav: the section's icon and label, marked when
// it is the current section) and a group of entries under a title that opens and closes
// (GrupoNav; it opens by itself when the current section moves into it).
#include "providers/seccion_provider.h"
#include "widgets/shell/piezas_shell.h"
#include "widgets/shared/app_button.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace shell {
// One entry of the menu; a click or Enter selects its section.
class TileNav : public QWidget {
    Q_OBJECT
public:
    TileNav(const NavItem &item, std::function<void(const QString &)> alPulsar, QWidget *padre);
    const NavItem &item() const { return item_; }
    QString label() const { return item_.label; }
    bool activo() const { return activo_; }
    void setActivo(bool a);
    // The label as drawn at the tile's width: whole on one line, or on two when one is not enough
    // (the second elided only when even two are not).
    QStringList lineas() const;

protected:
    void resizeEvent(QResizeEvent *) override;
    void changeEvent(QEvent *e) override;
    void enterEvent(QEnterEvent *) override { hover_->ir(1, 120); }
    void leaveEvent(QEvent *) override { hover_->ir(0, 120); }
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *) override;

private:
    void pulsar();
    qreal inicioTexto(bool activo) const;
    QStringList envolverEtiqueta(bool activo) const;
    void ajustarAlto();
    NavItem item_;
    std::function<void(const QString &)> alPulsar_;
    bool activo_ = false;
    Valor01 *hover_;
};

// A titled group of entries; its title opens and closes it.
class GrupoNav : public QWidget {
    Q_OBJECT
public:
    GrupoNav(const NavGroup &grupo, const QString &actual, std::function<void(const QString &)> alPulsar, QWidget *padre);
    bool abierto() const { return abierto_; }
    const QList<TileNav *> &tiles() const { return tiles_; }
    bool contiene(const QString &codigo) const;
    void setActual(const QString &codigo);
    void setAbierto(bool abierto, bool animar);

private:
    class Caret;    // turns a quarter turn when the group is open
    class Cuerpo;   // the entries, with the guide line at their left
    void aplicarAltura();
    NavGroup grupo_;
    OrvanePressable *cabecera_;
    Caret *caret_;
    Cuerpo *cuerpo_;
    QList<TileNav *> tiles_;
    Valor01 *altura_;
    Valor01 *giro_;
    bool abierto_ = false;
};
}
