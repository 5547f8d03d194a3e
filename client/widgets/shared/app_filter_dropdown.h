#pragma once
// Choice controls. None changes its own value: each reports the choice and the caller sets the new value.
//
// AppFilterDropdown: the filters of list screens, in one drop-down.
//   auto *f = new AppFilterDropdown("Estado", {{"pendiente", "Pendiente"}, {"aprobada", "Aprobada"}});
//   connect(f, &AppFilterDropdown::changed, this, [=](const QVariant &v) { estado = v; f->setValue(v); recargar(); });
//   // v is the option's value (QString), or an invalid QVariant for "Todas" (no filter).
//
//   Several groups under one "Filtros" button (highlighted while any group is not at its default):
//   auto *f = new AppFilterDropdown("Filtros", {
//       {.clave = "estado", .titulo = "ESTADO", .opciones = {{"ACTIVOS", "Activos"}, {"INACTIVOS", "Inactivos"}}, .valorTodos = "TODOS"},
//       {.clave = "saldo", .titulo = "CARTERA", .opciones = {{"CON SALDO", "Con deuda"}}, .valorTodos = "TODOS",
//        .etiquetaTodos = "Cualquier saldo"}});
//   connect(f, &AppFilterDropdown::elegido, this, [=](const QString &clave, const QString &valor) {
//       f->setValor(clave, valor);  lista.filtrar(clave, valor); });
//
// AppSegmented: a segmented control.
//   auto *s = new AppSegmented({{"light", "Claro"}, {"dark", "Oscuro"}, {"system", "Sistema"}});
//   s->setSelected("dark");
//   connect(s, &AppSegmented::changed, ...);   // only for a segment that is not already selected
#include <QHash>
#include <QVariant>
#include <QWidget>

class ListaOpciones;
class QVariantAnimation;

// An ordered option list: value -> label.
using OpcionesFiltro = QList<QPair<QString, QString>>;

// One group of a filter drop-down.
struct GrupoFiltro {
    QString clave;                                   // the query key it sets ("estado")
    QString titulo;                                  // its title in the menu ("ESTADO")
    OpcionesFiltro opciones;                         // value -> label, after the default
    QString valorTodos;                              // the default's value ("TODOS"; empty: no value)
    QString etiquetaTodos = QStringLiteral("Todos");
};

class AppFilterDropdown : public QWidget {
    Q_OBJECT
public:
    // One group: `label` on the button until an option is chosen, then the option's label.
    AppFilterDropdown(const QString &label, OpcionesFiltro opciones, QWidget *parent = nullptr);
    AppFilterDropdown(const QString &label, std::initializer_list<QPair<QString, QString>> opciones, QWidget *parent = nullptr)
        : AppFilterDropdown(label, OpcionesFiltro(opciones), parent)
    {
    }
    // Several groups under one button that always reads `label`.
    AppFilterDropdown(const QString &label, QList<GrupoFiltro> grupos, QWidget *parent = nullptr);
    void setOptions(OpcionesFiltro opciones);
    // The chosen option value of the first group; an invalid QVariant (or a null QString) is "no filter".
    void setValue(const QVariant &valor);
    QVariant value() const;
    // The value shown for a group; an empty value puts it back at its default.
    void setValor(const QString &clave, const QString &valor);
    // The keys of the groups, in order.
    QStringList claves() const;
    QString valor(const QString &clave) const;
    // Any group is away from its default.
    bool destacado() const;
    void setAllLabel(const QString &texto);
    void setMaxWidth(int ancho);
    // The text on the button: the chosen option's label, else `label`.
    QString textoBoton() const;
    // Opens the list (as a click does); returns it for tests. Tab reaches the button; Enter, Space,
    // Alt+Down or F4 open the list; a typed letter opens it on the first entry that starts with it.
    ListaOpciones *abrir();
    // The internal value of the "Todas" entry (no option can equal it).
    static QString valorTodas();

signals:
    // A choice of the first group (an invalid QVariant: its default).
    void changed(const QVariant &valor);
    // A choice in any group: its key and value (the default's value for its default).
    void elegido(const QString &clave, const QString &valor);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void focusInEvent(QFocusEvent *) override;
    void focusOutEvent(QFocusEvent *) override;
    QSize sizeHint() const override;
    // Never narrower than its label: the search bar beside it gives way instead.
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    bool conValor() const;
    bool variosGrupos() const { return grupos_.size() > 1; }
    QString label_;
    QList<GrupoFiltro> grupos_;        // one group for the single-group form (key "")
    QHash<QString, QString> valores_;  // group key -> value shown (a missing key: the default)
    int maxAncho_ = 220;
    bool hover_ = false;
};

struct AppSegment {
    QVariant value;
    QString label;
    QString icono;  // icon-font name, optional
    bool apagado = false;  // drawn at half opacity; a press still reports it, its owner says why it is off
};

class AppSegmented : public QWidget {
    Q_OBJECT
public:
    explicit AppSegmented(QList<AppSegment> segmentos, QWidget *parent = nullptr);
    void setSegments(QList<AppSegment> segmentos);
    void setSelected(const QVariant &valor);
    QVariant selected() const { return seleccionado_; }
    // Index of the first segment whose value equals the selection, -1 when none.
    int selectedIndex() const;
    // Box of segment i (tests and accessibility).
    QRectF rectSegmento(int i) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void changed(const QVariant &valor);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    qreal anchoNatural(int i) const;
    QList<AppSegment> segmentos_;
    QVariant seleccionado_;
    qreal posThumb_ = -1;  // in segment units; animated
    QVariantAnimation *anim_ = nullptr;
};
