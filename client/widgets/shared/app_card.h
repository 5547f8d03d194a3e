#pragma once
// Framing views: page header, cards, KPI card with sparkline, status badge.
//
//   auto *h = new AppPageHeader("Clientes", "Quién compra y cuánto debe");
//   h->addAction(AppButton::primary("Nuevo cliente", {...}));
//   auto *k = new AppKpiCard("Total clientes", "—", "users");  h->addKpi(k);   k->setValue("1.234");
//   h->setOnBack([this] { volver(); });                     // optional back arrow
//
//   auto *card = new AppCard(QMargins(20, 20, 20, 20));  card->contenido()->addWidget(...);
//   new AppStatusBadge("Activo", AppStatusBadge::Kind::success);
//   new AppStatusBadge("Ocupada", QColor("#B45309"));       // explicit colour, background at alpha 20
#include <QColor>
#include <QList>
#include <QMargins>
#include <QWidget>
#include <functional>
#include <optional>

#include "theme/orvane_colors.h"

class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QScrollArea;

class AppPageHeader : public QWidget {
    Q_OBJECT
public:
    explicit AppPageHeader(const QString &title, const QString &subtitle = {}, QWidget *parent = nullptr);
    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    // A back button before the title; nothing removes it.
    void setOnBack(std::function<void()> f);
    // Main buttons at the right of the title, 8 px apart.
    void addAction(QWidget *accion);
    // A figure of the strip under the title (normally an AppKpiCard); it enters 60 ms × index after the
    // title (capped at index 10), or at once under reduced motion.
    void addKpi(QWidget *kpi);
    QList<QWidget *> kpis() const { return kpis_; }
    QWidget *filaTitulo() const { return filaTitulo_; }
    // Delay of the entry of figure i.
    static int retardoKpi(int indice);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QWidget *filaTitulo_;
    QHBoxLayout *fila_;
    QLabel *titulo_, *subtitulo_;
    QWidget *atras_ = nullptr;
    QScrollArea *franja_;
    QHBoxLayout *filaKpis_;
    QList<QWidget *> kpis_;
};

class AppCard : public QWidget {
    Q_OBJECT
public:
    explicit AppCard(QMargins padding = {}, QWidget *parent = nullptr);
    QVBoxLayout *contenido() const { return contenido_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QVBoxLayout *contenido_;
};

// Paints a small line chart: lowest point on the bottom edge, highest on the top edge, a soft fill below.
struct SparklinePainter {
    QList<double> series;
    QColor color;
    void paint(QPainter &p, const QRectF &rect) const;
    // True unless both painters hold the very same list data and the same colour.
    bool shouldRepaint(const SparklinePainter &anterior) const;
    // The points of the line in `rect` (empty for fewer than two points).
    QList<QPointF> puntos(const QRectF &rect) const;
};

class AppKpiCard : public QWidget {
    Q_OBJECT
public:
    AppKpiCard(const QString &label, const QString &value, const QString &icono, int width = 210,
               QWidget *parent = nullptr);
    void setLabel(const QString &label);
    void setValue(const QString &value);
    void setChangePercent(std::optional<double> cambio);
    void setCaption(const QString &caption);
    void setSeries(QList<double> series);
    QString value() const { return valor_; }

    // The chip text: |change| with one decimal and "%": 12.34 -> "12,3%", -4 -> "4,0%".
    static QString textoCambio(double cambio);
    // Colour role of the sparkline: success with a change >= 0, accent otherwise.
    static RolColor rolSparkline(std::optional<double> cambio);
    bool dibujaSparkline() const { return series_.size() > 1; }
    QSize sizeHint() const override;

    // The bottom row as drawn at the card's width: the caption goes whole first and the sparkline
    // takes what is left, up to 48 px (none narrower than 24 px); the caption elides only when it
    // cannot fit even alone.
    QString caption() const { return caption_; }
    QRectF rectCaption() const { return filaInferior().caption; }
    qreal anchoSparkline() const { return filaInferior().sparkline; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    struct FilaInferior {
        QRectF fila;          // the whole row
        qreal chip = 0;       // the change chip's width (0: none)
        QRectF caption;
        qreal sparkline = 0;  // the sparkline's width at the row's right end (0: none)
    };
    FilaInferior filaInferior() const;

    QString label_, valor_, icono_, caption_;
    std::optional<double> cambio_;
    QList<double> series_;
    int ancho_;
};

// A badge as a rule gives it: its text and the colour role it is drawn in (the role is read from
// the palette in effect, so the badge follows the theme).
struct Insignia {
    QString texto;
    RolColor rol = &OrvaneColors::text3;
    bool operator==(const Insignia &) const = default;
};

class AppStatusBadge : public QWidget {
    Q_OBJECT
public:
    enum class Kind { success, error, warning, info };
    AppStatusBadge(const QString &label, Kind kind, QWidget *parent = nullptr);
    // In a colour role, on that colour at 12 %.
    explicit AppStatusBadge(const Insignia &insignia, QWidget *parent = nullptr);
    // Without a kind: the colour, and the background (default: the colour at alpha 20 of 255).
    AppStatusBadge(const QString &label, const QColor &color, const QColor &background = {}, QWidget *parent = nullptr);
    void setLabel(const QString &label);
    QColor colorEfectivo() const;
    QColor fondoEfectivo() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The badge drawn without a widget (the cells of AppTableView draw it this way).
    static QColor colorDe(Kind kind);
    // The background of a badge of `color` given `fondo` (invalid: the colour at alpha 20 of 255).
    static QColor fondoDe(const QColor &color, const QColor &fondo = {});
    static QSize medida(const QString &label);
    static void pintar(QPainter &p, const QRectF &caja, const QString &label, const QColor &color, const QColor &fondo);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QFont fuente() const;
    QString label_;
    std::optional<Kind> kind_;
    RolColor rol_ = nullptr;
    QColor color_, fondo_;
};
