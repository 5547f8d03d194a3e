#pragma once
// The role editor: name, description and the permission matrix, one row per section of the
// (mode-narrowed) catalogue with a chip per action it supports. Switching on crear, editar or
// eliminar also switches on ver; switching ver off clears the section; a section left without
// actions is not part of the role. Sections the role holds outside the catalogue go back as
// they came.
//
//   RolModal::show(this, catalogo, [this] { recargar(); }, ambito);          // new role
//   RolModal::show(this, catalogo, [this] { recargar(); }, ambito, rol);     // edit
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <QCoroTask>

#include <functional>
#include <optional>

#include "services/intento_escritura.h"

class AmbitoRaiz;
class AppTextField;
class QVBoxLayout;

// Section code -> actions, both in insertion order.
using MatrizPermisos = QList<QPair<QString, QStringList>>;

class RolModal : public QWidget {
    Q_OBJECT
public:
    static void show(QWidget *contexto, QList<QJsonObject> catalogo, std::function<void()> onSaved, AmbitoRaiz &ambito,
                     std::optional<QJsonObject> rol = std::nullopt);
    static QCoro::Task<bool> abrir(QWidget *contexto, QList<QJsonObject> catalogo, AmbitoRaiz &ambito,
                                   std::optional<QJsonObject> rol = std::nullopt);

    // The fixed action order and labels.
    static const QList<QPair<QString, QString>> &acciones();
    // The matrix of a role's `permisos` (keys and actions in the order received).
    static MatrizPermisos matrizDe(const QJsonObject &permisos);
    // One press of the chip (section, action) on the matrix.
    static void alternar(MatrizPermisos &m, const QString &seccion, const QString &accion);
    // The `permisos` object of a matrix (sections with actions only).
    static QJsonObject permisosDe(const MatrizPermisos &m);
    // Catalogue groups: (group name, entries) in the order of first appearance; "OTROS" when missing.
    static QList<QPair<QString, QList<QJsonObject>>> grupos(const QList<QJsonObject> &catalogo);

    const MatrizPermisos &matriz() const { return matriz_; }
    bool esEdicion() const { return rol_.has_value(); }
    // Presses the chip of (section, action) as the user does.
    void pulsar(const QString &seccion, const QString &accion);
    QJsonObject cuerpo() const;

private:
    RolModal(QList<QJsonObject> catalogo, AmbitoRaiz &ambito, std::optional<QJsonObject> rol, QWidget *parent = nullptr);
    void construirMatriz();
    QCoro::Task<> guardar();

    QPointer<AmbitoRaiz> ambito_;
    IntentoEscritura intento_;
    QList<QJsonObject> catalogo_;
    std::optional<QJsonObject> rol_;
    MatrizPermisos matriz_;
    AppTextField *nombre_, *descripcion_;
    QVBoxLayout *lista_;
    QPointer<QWidget> contenidoMatriz_;
};

// One action chip: on (accent fill, white text) or off (muted surface, border).
class AccionChip : public QWidget {
    Q_OBJECT
public:
    AccionChip(const QString &seccion, const QString &accion, const QString &label, bool activo, std::function<void()> onTap,
               QWidget *parent = nullptr);
    bool activo() const { return activo_; }
    void setEstado(bool activo);
    QString seccion() const { return seccion_; }
    QString accion() const { return accion_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;

private:
    QString seccion_, accion_, label_;
    bool activo_;
    std::function<void()> onTap_;
};
