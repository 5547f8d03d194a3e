/*
 * Runs the data-migration page. It offers an Excel template for download, lets the user pick a
 * .xlsx file, has the server validate it, then import it, and shows what happened at each step.
 * The page keeps no upload state of its own: the `ImportacionNotifier` taken from the root scope
 * holds the step, the file, the progress and the reports, and the page redraws from that state
 * whenever it changes. `pintar` swaps in the widget for the current step (start, report or
 * result), while `alCambiar` only moves the progress bar when the state's version matches the one
 * last drawn. The file dialog is reached through a static function slot that can be replaced.
 */
#include "screens/importacion_screen.h"

#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "services/importacion_service.h"
#include "services/intento_escritura.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "theme/orvane_colors.h"
#include "utils/cantidad.h"
#include "utils/export/error_exportacion.h"
#include "utils/export/plantilla_importacion.h"
#include "utils/modo_negocio.h"
#include "widgets/navegador.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/lienzo_desplazable.h"
#include "widgets/shared/orvane_toast.h"
#include "widgets/texto_enlaces.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QCoroSignal>

#include <algorithm>

namespace importacion_screen {

// Keeps the three entities in a fixed order and drops those the business mode hides; the key is
// upper-cased to form the section code checked, e.g. "clientes" becomes "CLIENTES".
QList<std::pair<QString, QString>> entidadesDelModo(const QString &modo)
{
    static const QList<std::pair<QString, QString>> todas = {{QStringLiteral("clientes"), QStringLiteral("Clientes")},
                                                             {QStringLiteral("productos"), QStringLiteral("Productos")},
                                                             {QStringLiteral("proveedores"), QStringLiteral("Proveedores")}};
    QList<std::pair<QString, QString>> r;
    for (const auto &e : todas)
        if (visiblePorModoNegocio(e.first.toUpper(), modo))
            r.append(e);
    return r;
}

// The same entities, in the same order, as display labels; these feed the header subtitle, the
// start paragraph and the template.
QStringList etiquetasDelModo(const QString &modo)
{
    QStringList l;
    for (const auto &e : entidadesDelModo(modo))
        l << e.second;
    return l;
}
}

namespace {
QString s(const char *t) { return QString::fromUtf8(t); }

const OrvaneColors &col() { return OrvaneColors::c(); }

// Plain-text format shows sheet names and messages from the file exactly as written. `rol` is a
// pointer to an `OrvaneColors` member, read from the current theme when the label is created.
QLabel *texto(const QString &t, qreal tam, int peso, RolColor rol, QWidget *padre, bool envolver = false)
{
    auto *l = new QLabel(t, padre);
    l->setFont(AppType::fuente(s("Inter"), tam, peso));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, col().*rol);
    l->setPalette(p);
    l->setWordWrap(envolver);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QFrame *divisor(QWidget *padre)
{
    auto *d = new QFrame(padre);
    d->setFixedHeight(1);
    d->setStyleSheet(s("background:%1;").arg(col().borderSubtle.name()));
    return d;
}

QString rgba(const QColor &c, qreal alfa)
{
    // For example, a colour (200, 50, 50) with alpha 0.14 gives "rgba(200,50,50,0.14)".
    return s("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alfa);
}

// A small coloured figure with its meaning as tooltip.
QLabel *pastilla(int valor, RolColor rol, const QString &ayuda, const QString &nombre, QWidget *padre)
{
    auto *p = texto(QString::number(valor), 12, 700, rol, padre);
    p->setObjectName(nombre);
    p->setToolTip(ayuda);
    p->setAlignment(Qt::AlignCenter);
    p->setContentsMargins(8, 2, 8, 2);
    // The object-name selector limits the rounded tinted background to this one label.
    p->setStyleSheet(s("QLabel#%1 { background:%2; border-radius:9px; }").arg(nombre, rgba(col().*rol, 0.14)));
    return p;
}

// One entity's counters: its label and the pills.
class ChipResumen : public QWidget {
public:
    ChipResumen(const QString &clave, const QString &label, const ResumenEntidad &r, QWidget *padre) : QWidget(padre)
    {
        setObjectName(s("chip_") + clave);
        setAccessibleName(label);
        // A fixed width makes every chip the same size in the flow layout.
        setFixedWidth(220);
        auto *c = new QVBoxLayout(this);
        c->setContentsMargins(14, 12, 14, 12);
        c->setSpacing(8);
        c->addWidget(texto(label, 13.5, 700, &OrvaneColors::text1, this));
        auto *fila = new QHBoxLayout;
        fila->setSpacing(6);
        fila->addWidget(pastilla(r.ok, &OrvaneColors::success, s("a importar"), s("pill_ok"), this));
        fila->addWidget(pastilla(r.omitidas, &OrvaneColors::warning, s("omitidas"), s("pill_omitidas"), this));
        fila->addWidget(pastilla(r.errores, &OrvaneColors::danger, s("errores"), s("pill_errores"), this));
        // The warnings pill appears only when there are warnings; the other three are always
        // shown, even at zero.
        if (r.avisos > 0)
            fila->addWidget(pastilla(r.avisos, &OrvaneColors::warning, s("campos descartados"), s("pill_avisos"), this));
        fila->addStretch();
        c->addLayout(fila);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(col().border, 1));
        p.setBrush(col().surface);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

// One observation: sheet and row, the column's tag when there is one, the message.
class FilaReporte : public QWidget {
public:
    FilaReporte(const ObservacionImportacion &o, RolColor rol, QWidget *padre) : QWidget(padre)
    {
        setObjectName(s("filaReporte"));
        auto *f = new QHBoxLayout(this);
        f->setContentsMargins(12, 8, 12, 8);
        f->setSpacing(10);
        // Reads, for example, "Clientes #12" for row 12 of the sheet Clientes.
        donde_ = texto(o.hoja + s(" #") + QString::number(o.fila), 12, 700, &OrvaneColors::text2, this);
        donde_->setObjectName(s("dondeReporte"));
        f->addWidget(donde_, 0, Qt::AlignTop);
        if (o.columna) {
            auto *tag = texto(*o.columna, 11.5, 600, rol, this);
            tag->setObjectName(s("columnaReporte"));
            tag->setContentsMargins(6, 1, 6, 1);
            tag->setStyleSheet(s("QLabel#columnaReporte { background:%1; border-radius:6px; }").arg(rgba(col().*rol, 0.14)));
            f->addWidget(tag, 0, Qt::AlignTop);
        }
        auto *m = texto(o.mensaje, 12.5, 400, rol, this, true);
        m->setObjectName(s("mensajeReporte"));
        // An ignored horizontal policy lets the message wrap to whatever width the row gives it,
        // instead of widening the row.
        m->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        f->addWidget(m, 1);
    }

    // The sheet and row, whole: the rows of one list line up on the widest of them.
    QLabel *donde() const { return donde_; }

private:
    QLabel *donde_;
};

// A scrolling list as tall as its rows, up to `alto`.
class ListaLimitada : public QScrollArea {
public:
    ListaLimitada(int alto, QWidget *padre) : QScrollArea(padre), alto_(alto)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // The hint is the list's height at the current viewport width when the content supports
    // height-for-width, capped at `alto_`. For example, 500 px of rows with `alto` 320 gives 320
    // px and a scroll bar. The fixed vertical policy makes the layout use exactly this height.
    QSize sizeHint() const override
    {
        const QWidget *w = widget();
        int h = w ? w->sizeHint().height() : 0;
        if (w && w->hasHeightForWidth() && viewport()->width() > 0)
            h = w->heightForWidth(viewport()->width());
        return {QScrollArea::sizeHint().width(), std::min(alto_, h)};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        // After a resize the wrapped rows may need a different height, so the layout is asked to
        // read `sizeHint` again.
        QScrollArea::resizeEvent(e);
        updateGeometry();
    }

private:
    int alto_;
};

// A card that lists observations under a headline, in a list at most `alto` high.
QWidget *tarjetaObservaciones(const QString &nombre, const QString &icono, RolColor rol, const QString &titular,
                              const QList<ObservacionImportacion> &filas, int alto, QWidget *padre)
{
    auto *card = new AppCard(QMargins(18, 16, 18, 16), padre);
    card->setObjectName(nombre);
    auto *cabeza = new QHBoxLayout;
    cabeza->setSpacing(10);
    cabeza->addWidget(new AppIconView(icono, 20, rol, card), 0, Qt::AlignTop);
    auto *t = texto(titular, 13.5, 700, &OrvaneColors::text1, card, true);
    t->setObjectName(nombre + s("_titular"));
    cabeza->addWidget(t, 1);
    card->contenido()->addLayout(cabeza);
    card->contenido()->addSpacing(10);
    auto *lista = new QWidget;
    lista->setAttribute(Qt::WA_TranslucentBackground);
    auto *col = new QVBoxLayout(lista);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    QList<FilaReporte *> reporte;
    int anchoDonde = 0;
    // A divider goes between rows, never above the first one.
    for (int i = 0; i < filas.size(); ++i) {
        if (i > 0)
            col->addWidget(divisor(lista));
        reporte << new FilaReporte(filas.at(i), rol, lista);
        col->addWidget(reporte.last());
        anchoDonde = std::max(anchoDonde, reporte.last()->donde()->sizeHint().width());
    }
    // Two passes: the widest "sheet #row" width is measured first, then every row gets that width
    // (at least 90 px), so the tags and messages line up in one column.
    for (FilaReporte *f : reporte)
        f->donde()->setFixedWidth(std::max(90, anchoDonde));
    auto *scroll = new ListaLimitada(alto, card);
    scroll->setObjectName(nombre + s("_lista"));
    scroll->setWidget(lista);
    // The viewport is not filled, so the card's own surface shows through.
    scroll->viewport()->setAutoFillBackground(false);
    card->contenido()->addWidget(scroll);
    return card;
}

QCoro::Task<std::optional<ImportacionScreen::ArchivoElegido>> dialogoNativo(QWidget *padre)
{
    // The dialog is opened without blocking and its `finished` signal is awaited; the `QPointer`
    // detects a dialog destroyed meanwhile (for instance with its parent), and in that case the
    // result is nothing.
    QPointer<QFileDialog> d = new QFileDialog(padre, s("Seleccionar archivo Excel"),
                                              QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                                              s("Libro de Excel (*.xlsx)"));
    d->setFileMode(QFileDialog::ExistingFile);
    d->setAcceptMode(QFileDialog::AcceptOpen);
    d->open();
    const auto resultado = co_await qCoro(d.data(), &QFileDialog::finished);
    if (!d)
        co_return std::nullopt;
    const QStringList elegidos = d->selectedFiles();
    // The selection is read before the dialog is released with `deleteLater`.
    d->deleteLater();
    if (resultado != QDialog::Accepted || elegidos.isEmpty())
        co_return std::nullopt;
    QFile f(elegidos.first());
    // `bytes` starts empty and is read only when the file is at most 10 MB and opens. A larger
    // file is still returned, with its size, so the caller can report it.
    ImportacionScreen::ArchivoElegido a{QFileInfo(f).fileName(), f.size(), {}};
    if (a.tamano <= 10 * 1024 * 1024 && f.open(QIODevice::ReadOnly))
        a.bytes = f.readAll();
    co_return a;
}
}

// ------------------------------------------------------------------ texts

QString ImportacionScreen::subtitulo(const QStringList &labels)
{
    return s("Importa ") + PlantillaImportacion::enumerar(labels) + s(" desde un Excel de otro sistema");
}

QString ImportacionScreen::parrafoInicio(const QStringList &labels)
{
    // One sheet names it; several give a count instead, e.g. three labels read "No es necesario
    // llenar las 3 hojas".
    const QString primero = labels.size() == 1
                                ? s("La plantilla trae la hoja ") + labels.first() + s(". ")
                                : s("No es necesario llenar las ") + QString::number(labels.size())
                                      + s(" hojas — puedes migrar solo lo que necesites. ");
    return primero + s("Los registros que ya existan se omiten automáticamente: puedes reintentar el mismo archivo sin miedo a duplicar.");
}

QString ImportacionScreen::textoErrores(int filas)
{
    // Singular or plural follows the count: 1 gives "corrígela", anything else "corrígelas".
    return cantidad::conteo(filas, s("fila")) + s(" con error — ") + (filas == 1 ? s("corrígela") : s("corrígelas"))
           + s(" en el Excel y vuelve a subirlo");
}

QString ImportacionScreen::textoAvisos(int campos)
{
    return cantidad::conteo(campos, s("campo")) + s(" de contacto ")
           + (campos == 1 ? s("no cabe y se importará vacío") : s("no caben y se importarán vacíos")) + s(" — el resto de la fila entra normal");
}

QString ImportacionScreen::textoProgreso(bool confirmando, qint64 procesadas, qint64 total)
{
    // With no total yet, only the phase is named.
    if (total <= 0)
        return confirmando ? s("Importando…") : s("Leyendo el archivo…");
    if (confirmando)
        return s("Importando: %1 %").arg(std::min<qint64>(100, procesadas * 100 / total));
    // Rows processed are capped at the total, so the text never reads more than "N de N".
    return s("Validando filas: ") + cantidad::formatearCantidad(double(std::min(procesadas, total))) + s(" de ") + cantidad::formatearCantidad(double(total));
}

QString ImportacionScreen::textoOmitidas(int filas)
{
    return cantidad::conteo(filas, s("fila")) + s(" ")
           + (filas == 1 ? s("ya existía y se omitirá (no se duplicará)") : s("ya existían y se omitirán (no se duplicarán)")) + s(".");
}

// ------------------------------------------------------------------ page

std::function<QCoro::Task<std::optional<ImportacionScreen::ArchivoElegido>>(QWidget *)> &ImportacionScreen::dialogoArchivo()
{
    // The slot starts out as the native dialog. Because it is returned by reference, any function
    // assigned to it replaces the dialog for every later `_elegirArchivo`.
    static std::function<QCoro::Task<std::optional<ArchivoElegido>>(QWidget *)> f = dialogoNativo;
    return f;
}

ImportacionScreen::ImportacionScreen(AmbitoRaiz &ambito, QWidget *parent)
    : QWidget(parent), ambito_(ambito), imp_(ambito.de<ImportacionNotifier>())
{
    setObjectName(s("importacionScreen"));
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    // The subtitle lists only the entities of the current business mode.
    auto *cabecera = new AppPageHeader(s("Migración de datos"), subtitulo(labels()), this);
    cabecera->setObjectName(s("cabeceraImportacion"));
    cabecera->setOnBack([this] { volver(); });
    raiz->addWidget(cabecera);
    auto [scroll, lienzo, colLienzo] = lienzoDesplazable(this, {28, 24, 28, 32});
    auto *centro = new QWidget(lienzo);
    centro->setAttribute(Qt::WA_TranslucentBackground);
    centro->setMaximumWidth(760);
    centro->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    columna_ = new QVBoxLayout(centro);
    columna_->setContentsMargins(0, 0, 0, 0);
    columna_->setSpacing(0);
    // Centred, as wide as the page allows up to 760 px: the spacers only take what is left.
    auto *fila = new QHBoxLayout;
    fila->addStretch(1);
    // Weights of 1 : 1000 : 1 give almost all spare width to the centre column until it reaches
    // its 760 px cap; only then do the side stretches grow.
    fila->addWidget(centro, 1000);
    fila->addStretch(1);
    colLienzo->addLayout(fila);
    colLienzo->addStretch();
    raiz->addWidget(scroll, 1);
    // Colours are baked into palettes and style sheets when widgets are built, so a theme change
    // rebuilds the whole step.
    alCambiarTema(this, [this] { pintar(); });
    // Every state change goes through `alCambiar`; notices from the holder show as an error toast.
    connect(&imp_, &NotificadorBase::changed, this, [this] { alCambiar(); });
    connect(&imp_, &ImportacionNotifier::aviso, this, [this](const QString &texto) { OrvaneToast::error(this, texto); });
    // An upload left running, or a result, of an earlier visit (or of the server's last job).
    if (const std::optional<qint64> negocio = ambito_.auth().idNegocio())
        imp_.retomar(*negocio);
    // `paso_w_` is set only by `pintar`; if `retomar` did not already cause a redraw, the first
    // step is drawn here.
    if (!paso_w_)
        pintar();
}

QStringList ImportacionScreen::labels() const
{
    return importacion_screen::etiquetasDelModo(ambito_.auth().modoNegocio());
}

void ImportacionScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), col().bg);
}

void ImportacionScreen::volver()
{
    Navegador *n = Navegador::de(this);
    // Pops the page only when it is the navigator's top page and has a page beneath it; otherwise
    // the widget closes itself.
    if (n && n->actual() == this && n->profundidad() > 1)
        n->pop();
    else
        close();
}

void ImportacionScreen::alCambiar()
{
    // A progress report moves the bar only; anything else draws the step again.
    if (paso_w_ && imp_.state().version == dibujado_) {
        if (barra_) {
            const ImportacionState &e = imp_.state();
            // Without a total the range is 0–0, which shows a busy bar. With one, progress is
            // scaled to 0–1000, e.g. 37 of 120 rows gives 308.
            barra_->setRange(0, e.total > 0 ? 1000 : 0);
            barra_->setValue(e.total > 0 ? int(std::min<qint64>(e.procesadas, e.total) * 1000 / e.total) : 0);
            if (textoProgreso_)
                textoProgreso_->setText(textoProgreso(e.confirmando, e.procesadas, e.total));
        }
        // `actualizada` fires on both paths: after a bar update and after a full redraw in
        // `pintar`.
        emit actualizada();
        return;
    }
    pintar();
}

QWidget *ImportacionScreen::progreso(QWidget *padre)
{
    const ImportacionState &e = imp_.state();
    auto *caja = new QWidget(padre);
    caja->setObjectName(s("progresoImportacion"));
    caja->setAttribute(Qt::WA_TranslucentBackground);
    auto *c = new QVBoxLayout(caja);
    c->setContentsMargins(0, 4, 0, 0);
    c->setSpacing(6);
    // Keeping the bar and its text in members lets `alCambiar` update them later without
    // rebuilding the step.
    barra_ = new QProgressBar(caja);
    barra_->setObjectName(s("barraProgreso"));
    barra_->setTextVisible(false);
    barra_->setFixedHeight(8);
    barra_->setRange(0, e.total > 0 ? 1000 : 0);   // no total yet: a busy bar
    barra_->setValue(e.total > 0 ? int(std::min<qint64>(e.procesadas, e.total) * 1000 / e.total) : 0);
    barra_->setStyleSheet(s("QProgressBar { background:%1; border:none; border-radius:4px; }"
                            "QProgressBar::chunk { background:%2; border-radius:4px; }")
                              .arg(col().borderSubtle.name(), col().accent.name()));
    c->addWidget(barra_);
    textoProgreso_ = texto(textoProgreso(e.confirmando, e.procesadas, e.total), 12.5, 500, &OrvaneColors::text2, caja);
    textoProgreso_->setObjectName(s("textoProgreso"));
    c->addWidget(textoProgreso_);
    return caja;
}

void ImportacionScreen::pintar()
{
    // The version drawn is recorded first; a later change with the same version counts as progress
    // only.
    dibujado_ = imp_.state().version;
    if (paso_w_) {
        // The old step leaves the layout and is hidden at once, but it is deleted later, because
        // `pintar` can be reached from a button inside that step.
        columna_->removeWidget(paso_w_);
        paso_w_->hide();
        paso_w_->deleteLater();
    }
    // Exactly one step widget is built, chosen by the holder's `paso`.
    switch (imp_.state().paso) {
    case Paso::inicio: paso_w_ = _pasoInicio(); break;
    case Paso::reporte: paso_w_ = _pasoReporte(); break;
    case Paso::resultado: paso_w_ = _pasoResultado(); break;
    }
    columna_->addWidget(paso_w_);
    paso_w_->show();
    emit actualizada();
}

QWidget *ImportacionScreen::_pasoInicio()
{
    auto *card = new AppCard(QMargins(28, 26, 28, 26));
    card->setObjectName(s("pasoInicio"));
    auto *fila = new QHBoxLayout;
    fila->setSpacing(16);
    fila->addWidget(new AppIconView(s("microsoft-excel-logo"), 34, &OrvaneColors::accent, card), 0, Qt::AlignTop);
    auto *pasos = texto(s("1. Descarga la plantilla y llénala\n2. Súbela aquí para validarla"), 15, 600, &OrvaneColors::text1, card, true);
    pasos->setObjectName(s("pasosInicio"));
    fila->addWidget(pasos, 1);
    card->contenido()->addLayout(fila);
    card->contenido()->addSpacing(14);
    auto *parrafo = texto(parrafoInicio(labels()), 13, 400, &OrvaneColors::text2, card, true);
    parrafo->setObjectName(s("parrafoInicio"));
    card->contenido()->addWidget(parrafo);
    card->contenido()->addSpacing(22);
    auto *botones = new QHBoxLayout;
    botones->setSpacing(12);
    // Handlers go through a `QPointer`, so a press that arrives after the page is gone does
    // nothing.
    QPointer<ImportacionScreen> yo(this);
    auto *descargar = AppButton::secondary(s("Descargar plantilla"), {.icono = s("download-simple"), .onPressed = [yo] {
                                                                           if (yo)
                                                                               yo->_descargarPlantilla();
                                                                       }});
    descargar->setObjectName(s("descargarPlantilla"));
    // The download button's spinner follows the page's own flag; the choose button's follows the
    // holder's upload flag.
    descargar->setLoading(descargando_);
    auto *elegir = AppButton::primary(s("Seleccionar archivo Excel"), {.icono = s("upload-simple"), .onPressed = [yo] {
                                                                          if (yo)
                                                                              yo->_elegirArchivo();
                                                                      }});
    elegir->setObjectName(s("elegirArchivo"));
    elegir->setLoading(imp_.state().subiendo);
    botones->addWidget(descargar, 1);
    botones->addWidget(elegir, 1);
    card->contenido()->addLayout(botones);
    // While an upload runs, the progress bar sits under the buttons on the start card.
    if (imp_.state().subiendo) {
        card->contenido()->addSpacing(16);
        card->contenido()->addWidget(progreso(card));
    }
    return card;
}

QWidget *ImportacionScreen::chips(const ResultadoImportacion &r, QWidget *padre) const
{
    auto *caja = new QWidget(padre);
    caja->setObjectName(s("chipsResumen"));
    auto *flujo = new FlujoLayout(caja, Qt::AlignLeft, 12, 12);
    // One chip per entity of the business mode; an entity missing from `resumen` gets a
    // default-constructed summary from `value`.
    for (const auto &[clave, label] : importacion_screen::entidadesDelModo(ambito_.auth().modoNegocio()))
        flujo->addWidget(new ChipResumen(clave, label, r.resumen.value(clave), caja));
    return caja;
}

QWidget *ImportacionScreen::_pasoReporte()
{
    const ImportacionState &e = imp_.state();
    const bool subiendo = e.subiendo;
    // Without a validation report yet, an empty result is shown.
    const ResultadoImportacion r = e.validacion.value_or(ResultadoImportacion{});
    auto *pagina = new QWidget;
    pagina->setObjectName(s("pasoReporte"));
    pagina->setAttribute(Qt::WA_TranslucentBackground);
    auto *c = new QVBoxLayout(pagina);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(16);

    auto *archivo = new QHBoxLayout;
    archivo->setSpacing(8);
    archivo->addWidget(new AppIconView(s("file-xls"), 18, &OrvaneColors::text2, pagina));
    auto *nombre = texto(e.nombre, 14, 600, &OrvaneColors::text1, pagina);
    nombre->setObjectName(s("nombreArchivo"));
    archivo->addWidget(nombre, 1);
    c->addLayout(archivo);
    c->addWidget(chips(r, pagina));

    if (!r.hojasIgnoradas.isEmpty()) {
        auto *ign = texto(s("Se ignoran las hojas ") + PlantillaImportacion::enumerar(r.hojasIgnoradas)
                              + s(": no aplican a este tipo de negocio."),
                          12.5, 400, &OrvaneColors::text3, pagina, true);
        ign->setObjectName(s("hojasIgnoradas"));
        c->addWidget(ign);
    }
    const int errores = r.totalErrores();
    // Errors count when either the total or the list is non-empty. Headlines pass at least 1, so a
    // list without a counted total still reads as one row. Warnings and skipped rows are shown
    // only when there are no errors.
    const bool hayErrores = errores > 0 || !r.errores.isEmpty();
    if (hayErrores) {
        c->addWidget(tarjetaObservaciones(s("tarjetaErrores"), s("warning-circle"), &OrvaneColors::danger,
                                          textoErrores(std::max<int>(errores, 1)), r.errores, 320, pagina));
    } else {
        if (!r.avisos.isEmpty() || r.totalAvisos() > 0)
            c->addWidget(tarjetaObservaciones(s("tarjetaAvisos"), s("warning"), &OrvaneColors::warning,
                                              textoAvisos(std::max<int>(r.totalAvisos(), 1)), r.avisos, 220, pagina));
        if (!r.omitidas.isEmpty() || r.totalOmitidas() > 0) {
            auto *om = texto(textoOmitidas(std::max<int>(r.totalOmitidas(), 1)), 13, 500, &OrvaneColors::text2, pagina, true);
            om->setObjectName(s("lineaOmitidas"));
            c->addWidget(om);
        }
    }

    QPointer<ImportacionScreen> yo(this);
    auto *botones = new QHBoxLayout;
    auto *otro = AppButton::ghost(s("Elegir otro archivo"), {.onPressed = [yo] {
                                                                if (yo)
                                                                    yo->_reiniciar();
                                                            }});
    otro->setObjectName(s("elegirOtroArchivo"));
    otro->setEnabled(!subiendo);
    botones->addWidget(otro);
    botones->addStretch();
    AppButton *principal;
    // The main action depends on the report: errors mean upload the corrected file again; no bytes
    // held means choose the file again; otherwise import.
    if (hayErrores) {
        principal = AppButton::primary(s("Volver a subir el archivo corregido"), {.icono = s("upload-simple"), .onPressed = [yo] {
                                                                                      if (yo)
                                                                                          yo->_elegirArchivo();
                                                                                  }});
        principal->setEnabled(!subiendo);
    } else if (!e.bytes) {
        // The report of an earlier run, without the file's bytes: the file is chosen again.
        principal = AppButton::primary(s("Elegir el archivo para importar"), {.icono = s("upload-simple"), .onPressed = [yo] {
                                                                                 if (yo)
                                                                                     yo->_elegirArchivo();
                                                                             }});
        principal->setEnabled(!subiendo);
    } else {
        principal = AppButton::primary(s("Importar ahora"), {.icono = s("check"), .onPressed = [yo] {
                                                                 if (yo)
                                                                     yo->_confirmarImportacion();
                                                             }});
    }
    principal->setObjectName(s("botonPrincipal"));
    // While uploading, the main button shows as loading, and the progress bar is added under the
    // buttons.
    principal->setLoading(subiendo);
    botones->addWidget(principal);
    c->addLayout(botones);
    if (subiendo)
        c->addWidget(progreso(pagina));
    return pagina;
}

QWidget *ImportacionScreen::_pasoResultado()
{
    auto *card = new AppCard(QMargins(28, 26, 28, 26));
    card->setObjectName(s("pasoResultado"));
    auto *cabeza = new QHBoxLayout;
    cabeza->setSpacing(12);
    cabeza->addWidget(new AppIconView(s("check-circle"), 28, &OrvaneColors::success, card));
    cabeza->addWidget(texto(s("Importación completada"), 17, 700, &OrvaneColors::text1, card), 1);
    card->contenido()->addLayout(cabeza);
    card->contenido()->addSpacing(16);
    // The result card shows the same chips, filled from the import's result instead of the
    // validation's.
    card->contenido()->addWidget(chips(imp_.state().importacion.value_or(ResultadoImportacion{}), card));
    card->contenido()->addSpacing(20);
    QPointer<ImportacionScreen> yo(this);
    auto *otro = AppButton::secondary(s("Importar otro archivo"), {.icono = s("arrow-counter-clockwise"), .onPressed = [yo] {
                                                                       if (yo)
                                                                           yo->_reiniciar();
                                                                   }});
    otro->setObjectName(s("importarOtro"));
    card->contenido()->addWidget(otro, 0, Qt::AlignLeft);
    return card;
}

// ------------------------------------------------------------------ operations

QCoro::Task<> ImportacionScreen::_descargarPlantilla()
{
    // A second press while the template is being generated does nothing.
    if (descargando_)
        co_return;
    QPointer<ImportacionScreen> yo(this);
    descargando_ = true;
    pintar();
    const QStringList etiquetas = labels();
    QString error;
    bool ok = false;
    try {
        co_await PlantillaImportacion::generar(etiquetas);
        ok = true;
    } catch (const ErrorExportacion &e) {
        error = e.texto();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    // The page may have been destroyed during the await; nothing below runs then.
    if (!yo)
        co_return;
    if (ok)
        OrvaneToast::success(this, s("Plantilla descargada."));
    else
        OrvaneToast::error(this, s("No se pudo generar la plantilla: ") + error);
    // The flag is cleared only after the toast, and the redraw puts the download button back to
    // normal.
    descargando_ = false;
    pintar();
}

QCoro::Task<> ImportacionScreen::_elegirArchivo()
{
    // No file is picked while an upload runs; this is checked again after the dialog, since an
    // upload may have started meanwhile.
    if (imp_.state().subiendo)
        co_return;
    QPointer<ImportacionScreen> yo(this);
    std::optional<ArchivoElegido> a;
    try {
        a = co_await dialogoArchivo()(this);
    } catch (...) {
        // A failure inside the dialog is treated the same as a cancel.
        a.reset();
    }
    if (!yo || !a || imp_.state().subiendo)
        co_return;
    // The server takes at most 10 MB: a larger file is not even read.
    if (a->tamano > 10 * 1024 * 1024) {
        OrvaneToast::error(this, ImportacionService::kTextoTamano);
        co_return;
    }
    // The holder stores the name and bytes first, then validation starts.
    imp_.elegido(a->nombre, a->bytes);
    co_await _validar();
}

QCoro::Task<> ImportacionScreen::_validar()
{
    // The holder's coroutine goes on if the page closes; the page draws whatever it announces.
    if (const std::optional<qint64> negocio = ambito_.auth().idNegocio())
        imp_.subir(*negocio, false);
    co_return;
}

QCoro::Task<> ImportacionScreen::_confirmarImportacion()
{
    // `true` runs the real import of the file already held; it is reached only from the report
    // step's "Importar ahora".
    if (const std::optional<qint64> negocio = ambito_.auth().idNegocio())
        imp_.subir(*negocio, true);
    co_return;
}

void ImportacionScreen::_reiniciar()
{
    // The holder resets the state, and the page redraws through its `changed` signal.
    imp_.reiniciar();
}
