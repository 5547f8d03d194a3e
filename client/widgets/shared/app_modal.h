#pragma once
// AppModal: the one dialog frame. A rounded card over the dimmed window with title, optional subtitle,
// close button, a scrolling body and an optional bar of actions. No nested event loop: await the result.
//
//   QVariant r = co_await AppModal::show(this, "Editar cliente", cuerpo, {
//       .actions = {AppButton::ghost("Cancelar", {.onPressed = [b = cuerpo] { AppModal::cerrar(b, false); }}),
//                   AppButton::primary("Guardar", {.onPressed = [b = cuerpo] { AppModal::cerrar(b, true); }})},
//       .subtitle = "Datos del cliente", .width = 520});
//   // r is the value given to AppModal::cerrar, or an invalid QVariant when dismissed / closed with the X.
//
// The body and the actions become children of the dialog. After the await, check with a QPointer that
// the calling view still exists before touching it.
//
// Keyboard: the dialog opens with the focus in `focoInicial`, else in the first field of the body that
// takes typing (in reading order); Enter that no control inside takes runs the last enabled primary (or
// danger) action; Escape works as the close button (through `confirmarCierre`); Tab and Shift+Tab go
// round the dialog's own controls and never reach the page behind it. When the dialog closes, the focus
// goes back where it was before it opened.
#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

class QAbstractButton;
class QScrollArea;
class QLabel;

struct AppModalOpciones {
    QList<QWidget *> actions;                           // buttons of the action bar; none: no bar
    bool barrierDismissible = true;                     // a click outside closes with no value
    std::function<QCoro::Task<bool>()> confirmarCierre; // asked before the close button closes
    bool envolverAcciones = false;                      // actions wrap instead of scrolling in one row
    QWidget *focoInicial = nullptr;                     // where the focus starts; none: the first field
    int maxHeight = 0;                                  // 0: only bounded by 90 % of the window
    QString subtitle;
    int width = 520;
};

class AppModal : public QWidget {
    Q_OBJECT
public:
    // Opens the dialog over the window of `contexto` and completes with the value it is closed with.
    static QCoro::Task<QVariant> show(QWidget *contexto, const QString &titulo, QWidget *cuerpo,
                                      AppModalOpciones opciones = {});
    // Closes the dialog that contains `dentro` (the body, an action, or any widget inside) with `valor`.
    static void cerrar(QWidget *dentro, const QVariant &valor = {});
    // The topmost open dialog of the window of `contexto` (nullptr when none).
    static AppModal *superior(QWidget *contexto);
    // Called each time a dialog has been raised over its window, so that what must stay above
    // dialogs (the notices) raises itself again. One at a time; an empty function removes it.
    static void setAlAbrir(std::function<void()> f);

    void cerrarCon(const QVariant &valor);
    QString titulo() const { return titulo_; }
    QWidget *cuerpo() const { return cuerpo_; }
    // The card, inside the dimmed barrier.
    QWidget *tarjeta() const { return tarjeta_; }
    // Presses the close button (as the user would).
    void pulsarCerrar();
    bool cerrando() const { return cerrando_; }
    // The action Enter runs: the last enabled primary or danger button of the bar (nullptr when none).
    QAbstractButton *accionPrincipal() const;

    struct Estado;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    bool focusNextPrevChild(bool siguiente) override;

private:
    AppModal(QWidget *ventana, const QString &titulo, QWidget *cuerpo, AppModalOpciones op);
    void reubicar();
    void devolverFoco();
    void enfocarInicio();
    QCoro::Task<> alCerrarBoton();

    QString titulo_;
    QWidget *cuerpo_;
    AppModalOpciones op_;
    QWidget *tarjeta_;
    QScrollArea *scroll_;
    QWidget *barra_ = nullptr;
    QWidget *cabecera_;
    bool cerrando_ = false;
    bool ordenPendiente_ = false;
    bool focoInicialDado_ = false;
    QPointer<QWidget> focoPrevio_;
    std::shared_ptr<Estado> estado_;
};
