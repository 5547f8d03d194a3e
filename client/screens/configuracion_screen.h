#pragma once
// The settings screen (section CONFIGURACION): groups of option rows, each with a one-line summary
// of the current value, that open the dialogs of the business record, the branches, the operating
// settings, the ICA tariffs, the password, the legal documents and the about box; the appearance
// preferences are edited in place. Non-administrators see the business rows locked. It draws
// its controller (providers/configuracion_controller.h): a failed read shows "Reintentar".
//
//   auto *s = new ConfiguracionScreen(ambito, parent);   // loads record and settings once
#include "providers/configuracion_controller.h"

#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include <functional>

class AmbitoRaiz;
class QLabel;
class QVBoxLayout;
class QVariantAnimation;
class AppIconView;
class AppButton;
class AppTextField;

// One option row: icon, title, one-line subtitle, and a pencil (with action) or a lock (without).
class OpcionConfiguracion : public QWidget {
    Q_OBJECT
public:
    OpcionConfiguracion(const QString &icono, const QString &titulo, const QString &subtitulo,
                        std::function<void()> accion, QWidget *parent = nullptr);
    bool habilitada() const { return bool(accion_); }
    // The row opens something to read, not to edit: an arrow instead of the pencil.
    OpcionConfiguracion *soloLectura();
    // The glyph at the row's end (the pencil, the arrow or the lock).
    char32_t iconoFinal() const;
    QString titulo() const { return titulo_; }
    QString subtitulo() const { return subtitulo_; }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    void animarBarra(qreal destino);
    QString titulo_, subtitulo_;
    std::function<void()> accion_;
    QLabel *subLabel_;
    AppIconView *final_;
    qreal barra_ = 0;
    QVariantAnimation *anim_;
};

class ConfiguracionScreen : public QWidget {
    Q_OBJECT
public:
    explicit ConfiguracionScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    // What the screen draws: the record, the settings, their load state and the saves.
    ConfiguracionController &controller() const { return *controller_; }
    bool cargando() const { return controller_->cargando(); }
    // The row with that title (nullptr when it is not shown).
    OpcionConfiguracion *opcion(const QString &titulo) const;

signals:
    // The record and settings were read, or the read failed (or there is no business to read).
    void cargado();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void pintar();
    QWidget *construir();
    void editarCotizaciones();
    void cambiarPassword();
    void acercaDe();
    static QCoro::Task<> guardarCotizaciones(QPointer<ConfiguracionScreen> yo, QPointer<QWidget> cuerpo, QPointer<AppTextField> dias,
                                             QPointer<AppTextField> notas, QPointer<QLabel> mensaje, QPointer<AppButton> boton);
    static QCoro::Task<> guardarPassword(QPointer<ConfiguracionScreen> yo, QPointer<QWidget> cuerpo, QPointer<AppTextField> actual,
                                         QPointer<AppTextField> nueva, QPointer<AppTextField> confirmar, QPointer<QLabel> mensaje,
                                         QPointer<AppButton> boton);

    AmbitoRaiz &ambito_;
    ConfiguracionController *controller_;
    bool esperandoCarga_ = true;
    QVBoxLayout *contenedor_;
    QPointer<QWidget> cuerpo_;
};
