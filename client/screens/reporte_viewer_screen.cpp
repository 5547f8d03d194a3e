/*
 * Shows one report on screen: a top bar with back, title, period and the export and print menus,
 * an optional subtitle banner, and a scrolling, centred body with summary cards, the main table
 * and the optional extra and cash-count tables. Each table is an AppTableView over ModeloReporte,
 * which puts a detail row under each row that has one and draws it through the view's special
 * painter. When a page loader is given and the report has more pages, a paginator under the main
 * table loads a page at a time and swaps in a newly built main table. The body is built in the
 * constructor, which records cuerpo_ and tablaPrincipal_, so setPaginas and page changes depend on
 * it; exports and prints run as coroutines over a FuenteReporte made from the data, the loader and
 * the hidden columns.
 */
#include "screens/reporte_viewer_screen.h"

#include "theme/app_fonts.h"
#include "theme/orvane_colors.h"
#include "utils/export/reporte_excel.h"
#include "utils/export/reporte_html.h"
#include "utils/export/reporte_pdf.h"
#include "widgets/navegador.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_table_view.h"
#include "widgets/shared/orvane_toast.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
QString s(const char *t) { return QString::fromUtf8(t); }

const OrvaneColors &col() { return OrvaneColors::c(); }

// HexArgb keeps the alpha channel, so colours made with conOpacidad keep their transparency in
// style sheets.
QString css(const QColor &c) { return c.name(QColor::HexArgb); }

// Sizes are rounded to whole pixels: 13.5 becomes 14.
QFont fuente(qreal px, int peso, bool mono = false, bool cursiva = false)
{
    QFont f(mono ? s("JetBrains Mono") : s("Inter"));
    f.setPixelSize(qRound(px));
    f.setWeight(QFont::Weight(peso));
    f.setItalic(cursiva);
    return f;
}

Qt::Alignment alineacion(const ReporteColumna &c)
{
    // Right wins over centre, anything else is left; every cell is centred vertically.
    return (c.esDerecha() ? Qt::AlignRight : c.esCentro() ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
}

// The rows of one report table as a kit table model, with the detail block of a row that has one
// (its "detalle" lines and "detalle_nota") as a row of its own under it, drawn whole by the
// view's special painter. Only the rows in sight are ever formatted and painted.
class ModeloReporte : public AppTableModel {
public:
    // Fixed width of the chevron column that exists only when rows open on tap.
    static constexpr int kAnchoChevron = 36;

    ModeloReporte(const QList<ReporteColumna> &cols, QList<QJsonObject> filas, bool conAccion, std::optional<DetallePorFila> detalle,
                  QObject *parent)
        : AppTableModel(columnasDe(cols, conAccion), parent), cols_(cols), filas_(std::move(filas)), conAccion_(conAccion),
          detalle_(std::move(detalle))
    {
        // entradas_ maps view rows to data rows: rows A (with detail) and B (without) give
        // {0,false}, {0,true}, {1,false}, so view row 1 is A's detail; with no detail set there is
        // one entry per row.
        entradas_.reserve(filas_.size());
        for (int i = 0; i < filas_.size(); ++i) {
            entradas_.append({i, false});
            if (detalle_ && DetallePorFila::tiene(filas_.at(i)))
                entradas_.append({i, true});
        }
    }

    const QJsonObject &filaDe(int f) const { return filas_.at(entradas_.at(f).fila); }
    bool esDetalle(int f) const { return entradas_.at(f).detalle; }
    const std::optional<DetallePorFila> &detalle() const { return detalle_; }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(entradas_.size()); }

    AppCelda celda(int f, int c) const override
    {
        // Detail rows have no cells of their own: pintarDetalle draws them whole.
        if (esDetalle(f))
            return {};
        // An index past the report columns is the chevron column; it shows the icon only on rows
        // that can be tapped.
        if (c >= cols_.size()) {
            if (!pulsable(f))
                return {};
            AppCelda chevron = AppCelda::soloIcono(s("caret-right"));
            chevron.texto = s("Ver detalle de la fila");
            return chevron.llamada(s("chevron"));
        }
        const QJsonObject &r = filaDe(f);
        const ReporteColumna &rc = cols_.at(c);
        // Highlighted rows get heavier weights (600), informative rows the dim text3 colour and
        // italics; figures default to 500.
        const bool destacada = ReporteData::esDestacada(r);
        const bool informativa = ReporteData::esInformativa(r);
        const RolColor color = informativa ? &OrvaneColors::text3 : &OrvaneColors::text1;
        const QString t = ReporteData::formatear(r.value(rc.clave), rc.tipo);
        AppCelda a = rc.esTexto() ? AppCelda::de(t, destacada ? 600 : 400, color) : AppCelda::cifra(t, color);
        if (!rc.esTexto())
            a.peso = destacada ? 600 : 500;
        a.cursiva = informativa;
        return a.llamada(rc.clave);
    }
    QString idFila(int f) const override
    {
        // Ids use the data index, so a row and its detail read "fila_3" and "detalle_3".
        return (esDetalle(f) ? s("detalle_") : s("fila_")) + QString::number(entradas_.at(f).fila);
    }
    // Only rows with an action are tappable, and never detail rows or highlighted ones.
    bool pulsable(int f) const override { return conAccion_ && !esDetalle(f) && !ReporteData::esDestacada(filaDe(f)); }
    bool destacada(int f) const override { return !esDetalle(f) && ReporteData::esDestacada(filaDe(f)); }
    // Detail rows take the height altoDetalle computes from their note and lines; other rows
    // return 0.
    int altoEspecial(int f) const override { return esDetalle(f) ? altoDetalle(filaDe(f)) : 0; }

    // The totals row: the first column reads "TOTAL" unless the totals name it.
    QList<AppCelda> pie(const QJsonObject &totales) const
    {
        QList<AppCelda> out;
        for (int i = 0; i < cols_.size(); ++i) {
            const ReporteColumna &c = cols_.at(i);
            // Columns the totals lack stay blank; the first column falls back to "TOTAL".
            QString t = totales.contains(c.clave) ? ReporteData::formatear(totales.value(c.clave), c.tipo) : QString();
            if (i == 0 && t.isEmpty())
                t = s("TOTAL");
            AppCelda a = c.esTexto() ? AppCelda::de(t, 600) : AppCelda::cifra(t, &OrvaneColors::text1, true);
            out.append(a.llamada(c.clave));
        }
        // An empty cell under the chevron column keeps the footer as wide as the header.
        if (conAccion_)
            out.append(AppCelda{});
        return out;
    }

    // Draws the detail block of row `f` in `caja`.
    void pintarDetalle(QPainter &p, const QRect &caja, int f) const
    {
        if (!detalle_)
            return;
        const QJsonObject &r = filaDe(f);
        // The block gets the page background and a 1 px border line on top, which is the extra 1
        // in altoDetalle.
        p.fillRect(caja, col().bg);
        p.fillRect(QRect(caja.left(), caja.top(), caja.width(), 1), col().border);
        // Inset 40 px on the left, 16 on the right and kMargen above and below.
        const QRect dentro = caja.adjusted(40, kMargen, -16, -kMargen);
        const int lh = lineaDetalle();
        int y = dentro.top();
        p.setRenderHint(QPainter::TextAntialiasing);
        if (const auto nota = DetallePorFila::notaDe(r)) {
            const QFont f = fuente(11, 700);
            p.setFont(f);
            p.setPen(col().text2);
            p.drawText(QRect(dentro.left(), y, dentro.width(), lh), Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetrics(f).elidedText(*nota, Qt::ElideRight, dentro.width()));
            // Each step of y here and below matches a term of altoDetalle (note lh+6, header lh+2,
            // each line lh+4), so the drawing fills the height the view gave the row.
            y += lh + 6;
        }
        const QList<QJsonObject> lineas = DetallePorFila::filasDe(r);
        // With no lines only the note, if any, is drawn.
        if (lineas.isEmpty())
            return;
        // The detail's columns share the width like the main ones: 3 for text, 2 for figures.
        QList<QRect> cajas;
        int total = 0;
        for (const ReporteColumna &c : detalle_->columnas)
            total += c.esTexto() ? 3 : 2;
        const int hueco = 8;
        // Gaps fall only between columns; an empty column list gives no negative gap count.
        const int ancho = dentro.width() - hueco * int(std::max<qsizetype>(0, detalle_->columnas.size() - 1));
        int x = dentro.left();
        for (const ReporteColumna &c : detalle_->columnas) {
            // Example: text, figure, figure in 300 px: total 7, ancho 300-16=284, widths
            // 284*3/7=121 and 284*2/7=81 twice; max(1,…) keeps an empty list from dividing by
            // zero.
            const int w = ancho * (c.esTexto() ? 3 : 2) / std::max(1, total);
            // Boxes are laid out at y 0 and moved down to each line by fila.
            cajas.append(QRect(x, 0, w, lh));
            x += w + hueco;
        }
        // fila draws one line across all detail columns with the given text, font and colour per
        // column.
        const auto fila = [&](int top, const std::function<QString(const ReporteColumna &)> &texto, const std::function<QFont(const ReporteColumna &)> &fuenteDe,
                              const QColor &color) {
            for (int i = 0; i < detalle_->columnas.size(); ++i) {
                const ReporteColumna &c = detalle_->columnas.at(i);
                const QFont f = fuenteDe(c);
                const QRect rc = cajas.at(i).translated(0, top);
                p.setFont(f);
                p.setPen(color);
                p.drawText(rc, int(alineacion(c)), QFontMetrics(f).elidedText(texto(c), Qt::ElideRight, rc.width()));
            }
        };
        fila(y, [](const ReporteColumna &c) { return c.etiqueta; }, [](const ReporteColumna &) { return fuente(11, 700); }, col().text3);
        y += lh + 2;
        for (const QJsonObject &d : lineas) {
            // Highlighted detail lines are drawn at 800; figures use the mono font.
            const int peso = ReporteData::esDestacada(d) ? 800 : 500;
            fila(y + 2, [&d](const ReporteColumna &c) { return ReporteData::valorDetalle(d, c); },
                 [peso](const ReporteColumna &c) { return fuente(11, peso, !c.esTexto()); }, col().text2);
            y += lh + 4;
        }
    }

private:
    static constexpr int kMargen = 8;
    struct Entrada {
        int fila;
        bool detalle;
    };

    static QList<AppTableColumn> columnasDe(const QList<ReporteColumna> &cols, bool conAccion)
    {
        QList<AppTableColumn> out;
        for (const ReporteColumna &c : cols)
            out.append({.label = c.etiqueta, .flex = c.esTexto() ? 4 : 2, .align = alineacion(c) & Qt::AlignHorizontal_Mask});
        if (conAccion)
            out.append({.label = QString(), .flex = 0, .align = Qt::AlignHCenter, .ancho = kAnchoChevron});
        return out;
    }
    // The same metrics serve painting and height, so both agree on the line height.
    static int lineaDetalle() { return QFontMetrics(fuente(11, 700)).height(); }
    int altoDetalle(const QJsonObject &r) const
    {
        const int lh = lineaDetalle();
        // Example with lh 14, a note and 3 lines: 17 + 20 + 16 + 3*18 = 107 px.
        int alto = 2 * kMargen + 1;
        if (DetallePorFila::notaDe(r))
            alto += lh + 6;
        if (const qsizetype n = DetallePorFila::filasDe(r).size(); n > 0)
            alto += lh + 2 + int(n) * (lh + 4);
        return alto;
    }

    QList<ReporteColumna> cols_;
    QList<QJsonObject> filas_;
    bool conAccion_;
    std::optional<DetallePorFila> detalle_;
    QList<Entrada> entradas_;
};

// The table in a card, as the list pages hold theirs.
class TarjetaReporte : public AppCard {
public:
    TarjetaReporte(AppTableView *tabla) : AppCard(QMargins(2, 2, 2, 4))
    {
        tabla->setRadio(13);
        contenido()->addWidget(tabla);
    }
};

// The state pill shows only when both a state and its text are given: ok in success green, error
// in danger red, any other state in text3 with a clock icon.
QWidget *encabezadoTabla(const QString &titulo, std::optional<EstadoCuadre> estado, const std::optional<QString> &estadoTexto, QWidget *p)
{
    auto *w = new QWidget(p);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    auto *t = new QLabel(titulo, w);
    t->setFont(fuente(13, 600));
    t->setObjectName(s("tituloTabla"));
    h->addWidget(t);
    if (estado && estadoTexto) {
        const QColor c = *estado == EstadoCuadre::ok ? col().success : *estado == EstadoCuadre::error ? col().danger : col().text3;
        auto *pill = new QFrame(w);
        pill->setObjectName(s("chipEstado"));
        // The pill's fill is the state colour at 12% opacity.
        pill->setStyleSheet(s("QFrame#chipEstado { background: %1; border-radius: 10px; }").arg(css(conOpacidad(c, 0.12))));
        auto *ph = new QHBoxLayout(pill);
        ph->setContentsMargins(8, 3, 10, 3);
        ph->setSpacing(5);
        auto *ic = new AppIconView(*estado == EstadoCuadre::ok ? s("check-circle") : *estado == EstadoCuadre::error ? s("warning-circle") : s("clock"),
                                   14, nullptr, pill);
        ic->setColor(c);
        ph->addWidget(ic);
        auto *et = new QLabel(*estadoTexto, pill);
        et->setObjectName(s("textoEstado"));
        et->setFont(fuente(11, 800));
        et->setStyleSheet(s("color: %1; background: transparent;").arg(css(c)));
        ph->addWidget(et);
        h->addWidget(pill);
    }
    h->addStretch(1);
    return w;
}

QWidget *tarjetaResumen(const SeccionResumen &sec, QWidget *p)
{
    auto *card = new QFrame(p);
    card->setObjectName(s("tarjetaResumen"));
    // Cards are a fixed 320 px so several sit side by side; one with a state takes that colour as
    // a 1.5 px border.
    card->setFixedWidth(320);
    QColor borde = col().border;
    double grosor = 1;
    QColor cEstado;
    if (sec.estado) {
        cEstado = *sec.estado == EstadoCuadre::ok ? col().success : *sec.estado == EstadoCuadre::error ? col().danger : col().text3;
        borde = cEstado;
        grosor = 1.5;
    }
    card->setProperty("grosorBorde", grosor);
    card->setProperty("colorBorde", borde);
    card->setStyleSheet(s("QFrame#tarjetaResumen { background: %1; border: %2px solid %3; border-radius: 14px; }")
                            .arg(css(col().surface), QString::number(grosor), css(borde)));
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(0);
    auto *t = new QLabel(sec.titulo, card);
    QFont ft = fuente(11, 800);
    ft.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    t->setFont(ft);
    t->setStyleSheet(s("color: %1; border: none;").arg(css(col().text3)));
    v->addWidget(t);
    if (sec.estado && sec.estadoTexto) {
        v->addSpacing(8);
        auto *h = new QHBoxLayout;
        h->setSpacing(6);
        // Here any state other than ok shows the warning icon.
        auto *ic = new AppIconView(*sec.estado == EstadoCuadre::ok ? s("check-circle") : s("warning-circle"), 18, nullptr, card);
        ic->setColor(cEstado);
        h->addWidget(ic);
        auto *e = new QLabel(*sec.estadoTexto, card);
        e->setObjectName(s("textoEstado"));
        e->setFont(fuente(13.5, 800));
        e->setStyleSheet(s("color: %1; border: none;").arg(css(cEstado)));
        h->addWidget(e, 1);
        v->addLayout(h);
    }
    v->addSpacing(10);
    // One row per line: label stretching on the left, value to the right, both heavier when the
    // line is highlighted.
    for (const LineaResumen &l : sec.lineas) {
        auto *h = new QHBoxLayout;
        h->setContentsMargins(0, 3, 0, 3);
        h->setSpacing(10);
        auto *et = new QLabel(l.etiqueta, card);
        et->setFont(fuente(13, l.destacado ? 700 : 400));
        et->setStyleSheet(s("color: %1; border: none;").arg(css(l.destacado ? col().text1 : col().text2)));
        auto *va = new QLabel(l.valor, card);
        va->setObjectName(s("valorResumen"));
        va->setFont(fuente(13, l.destacado ? 800 : 600));
        va->setStyleSheet(s("color: %1; border: none;").arg(css(col().text1)));
        h->addWidget(et, 1);
        h->addWidget(va, 0, Qt::AlignRight);
        v->addLayout(h);
    }
    return card;
}

QWidget *menu(const QString &etiqueta, const QString &icono, bool primario, const QList<std::pair<QString, std::function<void()>>> &opciones,
              const QStringList &iconos, QWidget *p)
{
    auto *b = new QPushButton(p);
    b->setObjectName(primario ? s("menuImprimir") : s("menuExportar"));
    b->setText(etiqueta + s("  ▾"));
    b->setToolTip(etiqueta);
    b->setIcon(::icono(icono, EstiloIcono::regular, 16, primario ? QColor(Qt::white) : col().text1));
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(fuente(13, 600));
    b->setMinimumHeight(36);
    b->setStyleSheet(primario ? s("QPushButton { background: %1; color: white; border: none; border-radius: 9px; padding: 6px 14px; }").arg(css(col().accent))
                              : s("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 9px; padding: 6px 14px; }")
                                    .arg(css(col().surface), css(col().text1), css(col().border)));
    auto *m = new QMenu(b);
    m->setObjectName(b->objectName() + s("Opciones"));
    for (int i = 0; i < opciones.size(); ++i) {
        // Icons pair with options by index; a missing icon name comes back from value() as an
        // empty string.
        QAction *a = m->addAction(::icono(iconos.value(i), EstiloIcono::regular, 16, col().text1), opciones.at(i).first);
        // The button is the context object, so the actions' callbacks are dropped with it.
        QObject::connect(a, &QAction::triggered, b, opciones.at(i).second);
    }
    // The menu opens 44 px below the button's top-left corner.
    QObject::connect(b, &QPushButton::clicked, b, [b, m] { m->popup(b->mapToGlobal(QPoint(0, 44))); });
    return b;
}
}

// 190 px per column within 560 to 1100: 2 columns give 560, 4 give 760, 7 would give 1330 and are
// held at 1100.
int ReporteViewerScreen::anchoMaximo(int columnas) { return std::clamp(columnas * 190, 560, 1100); }

ReporteViewerScreen::ReporteViewerScreen(ReporteData data, QString etiquetaNegocio, std::optional<QByteArray> logo,
                                         std::function<void(const QJsonObject &)> onRowTap, QSet<QString> columnasOcultasExport, QWidget *parent)
    : QWidget(parent), data_(std::move(data)), etiqueta_(std::move(etiquetaNegocio)), logo_(std::move(logo)), onRowTap_(std::move(onRowTap)),
      ocultas_(std::move(columnasOcultasExport))
{
    setObjectName(s("reporteViewer"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(s("QWidget#reporteViewer { background: %1; }").arg(css(col().bg)));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // barra() and cuerpo() use data_, so they run only after the members are set in the
    // initialiser list.
    v->addWidget(barra());
    if (!data_.subtitulo.isEmpty()) {
        auto *banner = new QFrame(this);
        banner->setObjectName(s("bannerSubtitulo"));
        banner->setStyleSheet(s("QFrame#bannerSubtitulo { background: %1; }").arg(css(conOpacidad(col().info, 0.08))));
        auto *h = new QHBoxLayout(banner);
        h->setContentsMargins(20, 10, 20, 10);
        h->setSpacing(10);
        h->addWidget(new AppIconView(s("info"), 18, &OrvaneColors::info, banner));
        auto *t = new QLabel(data_.subtitulo, banner);
        t->setWordWrap(true);
        t->setFont(fuente(13, 500));
        t->setStyleSheet(s("color: %1;").arg(css(col().info)));
        h->addWidget(t, 1);
        v->addWidget(banner);
    }
    auto *scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setObjectName(s("cuerpoReporte"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // No horizontal scrolling: the body's maximum width and the stretches at 1:100:1 centre it
    // instead.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *lienzo = new QWidget;
    lienzo->setObjectName(s("lienzoReporte"));
    auto *lh = new QHBoxLayout(lienzo);
    lh->setContentsMargins(20, 20, 20, 28);
    lh->addStretch(1);
    lh->addWidget(cuerpo(), 100);
    lh->addStretch(1);
    scroll->setWidget(lienzo);
    v->addWidget(scroll, 1);
}

QWidget *ReporteViewerScreen::barra()
{
    auto *b = new QFrame(this);
    b->setObjectName(s("barraReporte"));
    b->setStyleSheet(s("QFrame#barraReporte { background: %1; border-bottom: 1px solid %2; }").arg(css(col().surface), css(col().border)));
    auto *h = new QHBoxLayout(b);
    h->setContentsMargins(12, 10, 16, 10);
    h->setSpacing(10);
    auto *atras = new QToolButton(b);
    atras->setObjectName(s("volver"));
    atras->setIcon(icono(s("arrow-left"), EstiloIcono::regular, 20, col().text1));
    atras->setToolTip(s("Volver"));
    atras->setAccessibleName(s("Volver"));
    atras->setAutoRaise(true);
    atras->setCursor(Qt::PointingHandCursor);
    connect(atras, &QToolButton::clicked, this, &ReporteViewerScreen::volver);
    h->addWidget(atras);
    auto *textos = new QVBoxLayout;
    textos->setSpacing(1);
    auto *t = new QLabel(b);
    t->setObjectName(s("tituloReporte"));
    t->setFont(fuente(17, 700));
    t->setText(data_.titulo);
    t->setToolTip(data_.titulo);
    // Ignored width lets a long title shrink instead of widening the bar; the tooltip keeps the
    // whole text.
    t->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    t->setStyleSheet(s("color: %1; border: none;").arg(css(col().text1)));
    textos->addWidget(t);
    if (const auto p = data_.periodoTexto()) {
        auto *pl = new QLabel(*p, b);
        pl->setObjectName(s("periodoReporte"));
        pl->setFont(fuente(12, 400));
        pl->setStyleSheet(s("color: %1; border: none;").arg(css(col().text3)));
        textos->addWidget(pl);
    }
    h->addLayout(textos, 1);
    // The menu callbacks go through a QPointer, so a pick after the screen is gone does nothing.
    QPointer<ReporteViewerScreen> yo(this);
    auto correr = [yo](Opcion o) {
        return [yo, o] {
            if (yo)
                yo->_hacer(o);
        };
    };
    h->addWidget(menu(s("Exportar"), s("export"), false,
                      {{s("PDF"), correr(Opcion::pdf)}, {s("Excel"), correr(Opcion::excel)}, {s("HTML"), correr(Opcion::html)}},
                      {s("file-pdf"), s("file-xls"), s("file-html")}, b));
    h->addWidget(menu(s("Imprimir"), s("printer"), true, {{s("Hoja A4"), correr(Opcion::hojaA4)}, {s("Rollo Epson (80mm)"), correr(Opcion::rollo)}},
                      {s("file"), s("receipt")}, b));
    return b;
}

QWidget *ReporteViewerScreen::cuerpo()
{
    auto *w = new QWidget;
    w->setObjectName(s("contenidoReporte"));
    w->setMaximumWidth(anchoMaximo(int(data_.columnas.size())));
    auto *v = new QVBoxLayout(w);
    // Kept so the paginator can be inserted under the main table and the table replaced on a page
    // change.
    cuerpo_ = v;
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    const QList<SeccionResumen> secs = data_.seccionesResumen();
    if (!secs.isEmpty()) {
        auto *h = new QHBoxLayout;
        h->setSpacing(14);
        for (const SeccionResumen &sec : secs)
            h->addWidget(tarjetaResumen(sec, w));
        h->addStretch(1);
        v->addLayout(h);
        v->addSpacing(14);
    }
    if (const auto t = data_.tituloTablaPrincipal()) {
        v->addWidget(encabezadoTabla(*t, std::nullopt, std::nullopt, w));
        v->addSpacing(6);
    }
    // The main table alone gets totals, per-row detail and the tap action, the latter only when
    // onRowTap_ is set.
    tablaPrincipal_ = tabla(data_.columnas, data_.filas, data_.totales, bool(onRowTap_), data_.detallePorFila(), s("tablaPrincipal"));
    v->addWidget(tablaPrincipal_);
    if (const auto extra = data_.tablaExtra()) {
        v->addSpacing(20);
        v->addWidget(encabezadoTabla(extra->titulo, std::nullopt, std::nullopt, w));
        v->addSpacing(6);
        v->addWidget(tabla(extra->columnas, extra->filas, {}, false, std::nullopt, s("tablaExtra")));
    }
    if (const auto arqueo = data_.arqueoCaja()) {
        v->addSpacing(20);
        QWidget *e = encabezadoTabla(arqueo->titulo, arqueo->estado, arqueo->estadoTexto, w);
        e->setObjectName(s("encabezadoArqueo"));
        v->addWidget(e);
        v->addSpacing(6);
        v->addWidget(tabla(arqueo->columnas, arqueo->filas, {}, false, std::nullopt, s("tablaArqueo")));
    }
    v->addStretch(1);
    return w;
}

QWidget *ReporteViewerScreen::tabla(const QList<ReporteColumna> &cols, const QList<QJsonObject> &filas, const QJsonObject &totales,
                                    bool conAccion, const std::optional<DetallePorFila> &detalle, const QString &nombre)
{
    // With no rows a label stands in for the table under the same object name.
    if (filas.isEmpty()) {
        auto *vacio = new QLabel(s("Sin datos para el período seleccionado"));
        vacio->setObjectName(nombre);
        vacio->setAlignment(Qt::AlignCenter);
        vacio->setContentsMargins(0, 60, 0, 60);
        vacio->setFont(fuente(13.5, 400));
        vacio->setStyleSheet(s("color: %1;").arg(css(col().text3)));
        return vacio;
    }
    auto *vista = new AppTableView;
    vista->setObjectName(nombre);
    vista->setCabecera(AppTableView::Cabecera::acento);
    vista->setAjustarAlContenido(true);
    // The view parents the model, so the painter lambda's raw pointer lives as long as the view.
    auto *modelo = new ModeloReporte(cols, filas, conAccion, detalle, vista);
    vista->setModel(modelo);
    vista->setPintorEspecial([modelo](QPainter &p, const QRect &caja, int f) { modelo->pintarDetalle(p, caja, f); });
    if (!totales.isEmpty())
        vista->setPie(modelo->pie(totales));
    if (conAccion) {
        connect(vista, &AppTableView::filaPulsada, this, [this, modelo](int f) {
            // Tap indices are checked against the model's row count before the row is handed to
            // onRowTap_.
            if (onRowTap_ && f >= 0 && f < modelo->rowCount())
                onRowTap_(modelo->filaDe(f));
        });
    }
    auto *tarjeta = new TarjetaReporte(vista);
    tarjeta->setObjectName(nombre + s("Tarjeta"));
    return tarjeta;
}

void ReporteViewerScreen::setPaginas(CargaPagina cargar)
{
    paginas_ = std::move(cargar);
    // The paginator is built once, only with a loader and more pages; a later call only replaces
    // the stored loader.
    if (!paginas_ || !data_.tieneMasPaginas() || paginador_)
        return;
    paginador_ = new QWidget;
    paginador_->setObjectName(s("paginador"));
    auto *h = new QHBoxLayout(paginador_);
    h->setContentsMargins(0, 10, 0, 0);
    h->setSpacing(10);
    const auto boton = [this](const QString &nombre, const QString &texto) {
        auto *b = new QPushButton(texto, paginador_);
        b->setObjectName(nombre);
        b->setCursor(Qt::PointingHandCursor);
        b->setFont(fuente(13, 600));
        b->setStyleSheet(s("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 9px; padding: 5px 12px; }"
                           "QPushButton:disabled { color: %4; }")
                             .arg(css(col().surface), css(col().text1), css(col().border), css(col().text3)));
        return b;
    };
    anterior_ = boton(s("paginaAnterior"), s("‹ Anterior"));
    siguiente_ = boton(s("paginaSiguiente"), s("Siguiente ›"));
    textoPagina_ = new QLabel(paginador_);
    textoPagina_->setObjectName(s("textoPagina"));
    textoPagina_->setFont(fuente(13, 500));
    textoPagina_->setStyleSheet(s("color: %1;").arg(css(col().text2)));
    h->addStretch(1);
    h->addWidget(anterior_);
    h->addWidget(textoPagina_);
    h->addWidget(siguiente_);
    QPointer<ReporteViewerScreen> yo(this);
    connect(anterior_, &QPushButton::clicked, this, [yo] {
        if (yo && yo->data_.pagina)
            yo->_irAPagina(yo->data_.pagina->pagina - 1);
    });
    connect(siguiente_, &QPushButton::clicked, this, [yo] {
        if (yo && yo->data_.pagina)
            yo->_irAPagina(yo->data_.pagina->pagina + 1);
    });
    // Placed directly under the main table, which cuerpo() must already have built.
    cuerpo_->insertWidget(cuerpo_->indexOf(tablaPrincipal_) + 1, paginador_);
    mostrarPagina();
}

void ReporteViewerScreen::mostrarPagina()
{
    if (!paginador_ || !data_.pagina)
        return;
    const PaginaReporte &p = *data_.pagina;
    textoPagina_->setText(s("Página %1 de %2 · %3 filas")
                              .arg(p.pagina)
                              .arg(p.totalPaginas)
                              .arg(ReporteData::formatear(QJsonValue(double(p.total)), s("numero"))));
    // While a page is loading both buttons are off; otherwise they keep the page within 1 to
    // totalPaginas.
    anterior_->setEnabled(!leyendoPagina_ && p.pagina > 1);
    siguiente_->setEnabled(!leyendoPagina_ && p.pagina < p.totalPaginas);
}

QCoro::Task<> ReporteViewerScreen::_irAPagina(int pagina)
{
    // Requests outside 1 to totalPaginas, for the current page or during another read are ignored.
    if (!paginas_ || !data_.pagina || leyendoPagina_ || pagina < 1 || pagina > data_.pagina->totalPaginas || pagina == data_.pagina->pagina)
        co_return;
    QPointer<ReporteViewerScreen> yo(this);
    // The loader is copied and the screen watched through yo because the await can outlast this
    // object or a new setPaginas.
    const CargaPagina cargar = paginas_;
    // Set before the await so mostrarPagina disables both buttons at once.
    leyendoPagina_ = true;
    mostrarPagina();
    const std::optional<ReporteData> r = co_await cargar(pagina, data_.pagina->porPagina);
    if (!yo)
        co_return;
    yo->leyendoPagina_ = false;
    // On failure the page and its data stay as they were; the buttons come back and a toast shows
    // if the screen is visible.
    if (!r || !r->pagina) {
        yo->mostrarPagina();
        if (yo->isVisible())
            OrvaneToast::error(yo, s("No se pudo cargar la página %1 del reporte").arg(pagina));
        co_return;
    }
    // Only rows, totals and page info change; columns and the rest of the report stay.
    yo->data_.filas = r->filas;
    yo->data_.totales = r->totales;
    yo->data_.pagina = r->pagina;
    QWidget *nueva = yo->tabla(yo->data_.columnas, yo->data_.filas, yo->data_.totales, bool(yo->onRowTap_), yo->data_.detallePorFila(),
                               s("tablaPrincipal"));
    // The page shown before goes at once (the read ended outside its events): a table of one name.
    delete yo->cuerpo_->replaceWidget(yo->tablaPrincipal_, nueva);
    delete yo->tablaPrincipal_;
    yo->tablaPrincipal_ = nueva;
    yo->mostrarPagina();
}

// Exports get the current data, the page loader, the hidden columns and kFilasPorPeticion as rows
// per request.
FuenteReporte ReporteViewerScreen::_fuenteExportacion() const { return FuenteReporte(data_, paginas_, ocultas_, kFilasPorPeticion); }

// With no hidden columns the data goes out as it is.
ReporteData ReporteViewerScreen::_dataExportacion() const { return ocultas_.isEmpty() ? data_ : data_.sinColumnas(ocultas_); }

QCoro::Task<> ReporteViewerScreen::_hacer(Opcion opcion)
{
    QPointer<ReporteViewerScreen> yo(this);
    // Everything the export needs is copied before the first await.
    const FuenteReporte fuente = _fuenteExportacion();
    const std::optional<QByteArray> logo = logo_;
    const QString etiqueta = etiqueta_;
    // The verb names the failed action in the error toast.
    const QString verbo = opcion == Opcion::pdf     ? s("exportar PDF")
                          : opcion == Opcion::excel ? s("exportar Excel")
                          : opcion == Opcion::html  ? s("exportar HTML")
                                                    : s("imprimir");
    QString error;
    try {
        switch (opcion) {
        case Opcion::pdf:
            co_await ReportePdf::exportar(fuente, logo, etiqueta);
            break;
        case Opcion::excel:
            co_await ReporteExcel::exportar(fuente);
            break;
        case Opcion::html:
            co_await ReporteHtml::exportar(fuente, logo, etiqueta);
            break;
        case Opcion::hojaA4:
        case Opcion::rollo:
            // Both print options go through the PDF printer; the flag is true only for the 80 mm
            // roll.
            co_await ReportePdf::imprimir(fuente, logo, etiqueta, opcion == Opcion::rollo, this);
            break;
        }
        // Success returns here with no toast; only a thrown error reaches the message below.
        co_return;
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        // Errors that are not std::exception still get a message.
        error = s("error desconocido");
    }
    // The toast shows only if the screen still exists and is visible.
    if (yo && yo->isVisible())
        OrvaneToast::error(yo, s("No se pudo ") + verbo, error);
}

void ReporteViewerScreen::volver()
{
    Navegador *n = Navegador::de(this);
    // Pops only when this screen is the navigator's top page and there is one beneath it;
    // otherwise the widget closes.
    if (n && n->actual() == this && n->profundidad() > 1)
        n->pop();
    else
        close();
}
