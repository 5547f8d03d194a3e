#pragma once
// Text inputs of forms and lists.
//
// AppTextField: label above a box (outline by state: rest, hover, focus, error, disabled).
//   auto *f = new AppTextField("NOMBRE", "Nombre del cliente");
//   f->setValidator([](const QString &t) { return t.trimmed().isEmpty() ? "Campo obligatorio" : QString(); });
//   f->setInputFormatters({moneda::MonedaInputFormatter{}});
//   connect(f, &AppTextField::changed, ...);  connect(f, &AppTextField::submitted, ...);
//   if (AppTextField::validarFormulario(dialogo)) ...   // runs every field's validator
//
// AppSearchBar: the list screens' search strip (magnifier, clear button, trailing views) with its
// debounce built in: `busqueda` is emitted once the typing has paused for setEspera() (300 ms by
// default; 0 reports every keystroke), and at once when the clear button empties it.
// AppSearchField / AppSearchResultsPanel / AppSearchResultTile / AppSearchFooterButton: the pieces of
// type-ahead pickers. None of them searches: they report each edit and the caller decides.
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "theme/app_fonts.h"
#include "theme/orvane_colors.h"
#include "utils/formato_entrada.h"
#include "utils/reloj.h"

#include <chrono>
#include <optional>

class QKeyEvent;
class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;
class AppIconView;
class OrvanePressable;

// Applies the formatters, in order, to every user edit of `campo` (AppTextField::setText is taken as it is;
// QLineEdit::setText goes through the formatters).
// `avisar` receives the reason when a formatter refuses or trims an edit; by default it is shown in a
// tooltip under the line edit (AppTextField shows it under its box).
void instalarFormateadores(QLineEdit *campo, QList<InputFormatter> formateadores,
                           std::function<void(const QString &)> avisar = {});

// The rounded box of the kit's fields (fill, outline by state, focus ring); used by the fields here.
class CajaCampo : public QWidget {
    Q_OBJECT
public:
    explicit CajaCampo(QWidget *parent = nullptr);
    void setError(bool error);
    // A warning outline (a value that is allowed but needs a look); an error outline wins.
    void setAviso(bool aviso);
    void setEnfocado(bool enfocado);
    void setRadio(qreal radio) { radio_ = radio; update(); }
    bool enfocado() const { return foco_; }
    bool hovered() const { return hover_; }
    // The outline colour and width for the current state.
    QPair<QColor, qreal> contorno() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void changeEvent(QEvent *) override;

private:
    bool foco_ = false, hover_ = false, error_ = false, aviso_ = false;
    qreal radio_ = 9;
};

class AppTextField : public QWidget {
    Q_OBJECT
public:
    explicit AppTextField(const QString &label, const QString &hint = {}, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &texto);
    // The label above the box; empty hides it.
    void setLabel(const QString &label);
    QString label() const;
    void setHint(const QString &hint);
    void setIcono(const QString &icono);
    void setObscureText(bool oculto);
    // 1 (default) is a line; more is a multi-line box (ignored while obscured).
    void setMaxLines(int lineas);
    void setKeyboardType(Qt::InputMethodHints tipo);
    // Returns the error text for a value, or an empty text when it is valid.
    void setValidator(std::function<QString(const QString &)> validador);
    void setInputFormatters(QList<InputFormatter> formateadores);
    // A trailing view inside the box (e.g. a show-password button).
    void setSuffix(QWidget *sufijo);
    // A leading view inside the box, right before the text (e.g. "$ ").
    void setPrefix(QWidget *prefijo);
    void setAutofocus(bool autofocus);
    // Keeps the room of the error line while there is no error, so that an error appearing does not move
    // what follows (short forms such as the sign-in).
    void reservarLineaError();
    // The editor's font and text colour (the large figures of an amount, a colour that warns), and
    // the leading icon's colour; kept when the editor is rebuilt.
    void setEstiloEditor(const QFont &fuente, RolColor rolTexto = &OrvaneColors::text1);
    void setRolIcono(RolColor rol);
    // Runs the validator and shows its message under the box; true when valid.
    bool validar();
    QString error() const { return error_; }
    // The reason of the last refused or trimmed edit while it is shown (empty otherwise).
    QString aviso() const;
    // The editing widget (a QLineEdit, or a QPlainTextEdit for several lines).
    QWidget *editor() const;
    QLineEdit *lineEdit() const { return linea_; }
    CajaCampo *caja() const { return caja_; }

    // Validates every AppTextField inside `raiz`; true when all are valid.
    static bool validarFormulario(QWidget *raiz);

signals:
    void changed(const QString &texto);
    void submitted(const QString &texto);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void showEvent(QShowEvent *) override;
    void changeEvent(QEvent *) override;

private:
    void construirEditor();
    void estiloEditor();
    void mostrarAviso(const QString &aviso);
    QLabel *label_;
    CajaCampo *caja_;
    QHBoxLayout *filaCaja_;
    AppIconView *icono_ = nullptr;
    QLineEdit *linea_ = nullptr;
    QPlainTextEdit *area_ = nullptr;
    QWidget *sufijo_ = nullptr;
    QWidget *prefijo_ = nullptr;
    QLabel *errorLabel_;
    QLabel *avisoLabel_;
    class QTimer *avisoTimer_;
    QString hint_, error_;
    bool oculto_ = false, autofocus_ = false;
    int lineas_ = 1;
    Qt::InputMethodHints teclado_ = Qt::ImhNone;
    std::optional<QFont> fuenteEditor_;
    RolColor rolEditor_ = &OrvaneColors::text1;
    RolColor rolIcono_ = &OrvaneColors::text3;
    std::function<QString(const QString &)> validador_;
    QList<InputFormatter> formateadores_;
};

class AppSearchBar : public QWidget {
    Q_OBJECT
public:
    explicit AppSearchBar(const QString &hint, QWidget *parent = nullptr);
    QString text() const;
    void setText(const QString &texto);
    // Views after the field (filter drop-down, buttons), each 8 px apart.
    void addTrailing(QWidget *w);
    // Fixed width; 0 fills the row.
    void setAncho(int ancho);
    // The field alone, for a row of the page's own (a section title beside it): without the
    // toolbar's band and its side room, so the hint has the whole width.
    void setEnLinea();
    QLineEdit *lineEdit() const { return linea_; }
    // Empties the text and reports the empty text (the clear button), without waiting.
    void limpiar();
    // The pause after the last keystroke before `busqueda` is emitted; 0: every keystroke.
    void setEspera(std::chrono::milliseconds espera);

signals:
    // Every edit.
    void changed(const QString &texto);
    // The text to search, once the typing has paused.
    void busqueda(const QString &texto);

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QLineEdit *linea_;
    CajaCampo *caja_;
    OrvanePressable *limpiar_;
    QHBoxLayout *fila_;
    Espera *espera_;
    bool enLinea_ = false;
};

class AppSearchField : public QWidget {
    Q_OBJECT
public:
    AppSearchField(const QString &label, const QString &hint, const QString &icono, QWidget *parent = nullptr);
    QString text() const;
    void setText(const QString &texto);
    void setReadOnly(bool soloLectura);
    // The field shows a value already chosen (warning label and icon, accent bold text).
    void setIsSet(bool elegido);
    // The clear button's action; without it there is no clear button.
    void setOnClear(std::function<void()> f);
    QLineEdit *lineEdit() const { return linea_; }
    bool botonLimpiarVisible() const;

signals:
    void changed(const QString &texto);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void actualizar();
    QLabel *label_ = nullptr;
    AppIconView *icono_;
    QLineEdit *linea_;
    CajaCampo *caja_;
    OrvanePressable *limpiar_;
    std::function<void()> onClear_;
    bool isSet_ = false;
};

// The results under a search field live beside it.
#include "widgets/shared/app_search_results.h"
