#include "widgets/dialogos/documento_legal_modal.h"

#include "services/documento_service.h"
#include "theme/app_loader.h"
#include "theme/app_theme.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_icon_view.h"
#include "widgets/shared/app_modal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QVBoxLayout>

QString BloqueMarkdown::texto() const
{
    QString t;
    for (const TramoMarkdown &r : tramos)
        t += r.texto;
    return t;
}

namespace markdown_legal {
QList<TramoMarkdown> enLinea(const QString &texto)
{
    static const QRegularExpression negrita(QStringLiteral("\\*\\*(.+?)\\*\\*"));
    QList<TramoMarkdown> out;
    qsizetype desde = 0;
    auto it = negrita.globalMatch(texto);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() > desde)
            out.append({texto.mid(desde, m.capturedStart() - desde), false});
        out.append({m.captured(1), true});
        desde = m.capturedEnd();
    }
    if (desde < texto.size() || out.isEmpty())
        out.append({texto.mid(desde), false});
    return out;
}

QList<BloqueMarkdown> analizar(const QString &contenido)
{
    QList<BloqueMarkdown> out;
    const QStringList lineas = contenido.split(QLatin1Char('\n'));
    for (QString linea : lineas) {
        // Trailing white space goes (a carriage return before the line feed with it).
        qsizetype fin = linea.size();
        while (fin > 0 && linea.at(fin - 1).isSpace())
            --fin;
        linea.truncate(fin);
        BloqueMarkdown b;
        if (linea.isEmpty()) {
            b.tipo = TipoBloqueMarkdown::espacio;
        } else if (linea.startsWith(QLatin1String("# "))) {
            b.tipo = TipoBloqueMarkdown::titulo1;
            b.tramos = {{linea.mid(2), false}};
        } else if (linea.startsWith(QLatin1String("## "))) {
            b.tipo = TipoBloqueMarkdown::titulo2;
            b.tramos = {{linea.mid(3), false}};
        } else if (linea.startsWith(QLatin1String("### "))) {
            b.tipo = TipoBloqueMarkdown::titulo3;
            b.tramos = {{linea.mid(4), false}};
        } else if (linea.startsWith(QLatin1String("> "))) {
            b.tipo = TipoBloqueMarkdown::aviso;
            b.tramos = enLinea(linea.mid(2));
        } else if (linea.startsWith(QLatin1String("- "))) {
            b.tipo = TipoBloqueMarkdown::vineta;
            b.tramos = enLinea(linea.mid(2));
        } else {
            b.tipo = TipoBloqueMarkdown::parrafo;
            b.tramos = enLinea(linea);
        }
        out.append(b);
    }
    return out;
}

namespace {
QString html(const QList<TramoMarkdown> &tramos, qreal alturaLinea)
{
    QString cuerpo;
    for (const TramoMarkdown &t : tramos) {
        const QString e = t.texto.toHtmlEscaped();
        cuerpo += t.negrita ? QStringLiteral("<span style=\"font-weight:700\">%1</span>").arg(e) : e;
    }
    return QStringLiteral("<p style=\"white-space:pre-wrap; line-height:%1%; margin:0\">%2</p>")
        .arg(qRound(alturaLinea * 100))
        .arg(cuerpo);
}

// One block of text: its own size, weight and colour role, kept in step with the theme.
QLabel *etiqueta(const QList<TramoMarkdown> &tramos, qreal tamPx, int peso, qreal alturaLinea, RolColor rol,
                 QWidget *padre)
{
    auto *l = new QLabel(padre);
    l->setTextFormat(Qt::RichText);
    l->setText(html(tramos, alturaLinea));
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    l->setFont(AppType::fuente(QStringLiteral("Inter"), tamPx, peso));
    l->setCursor(Qt::IBeamCursor);
    alCambiarTema(l, [l, rol] {
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, OrvaneColors::c().*rol);
        p.setColor(QPalette::Text, OrvaneColors::c().*rol);
        l->setPalette(p);
    });
    return l;
}

// The notice box: a warning-coloured bar on the left over a faint warning background.
class CajaAviso : public QWidget {
public:
    explicit CajaAviso(QWidget *padre) : QWidget(padre) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QColor w = OrvaneColors::c().warning;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath forma;
        forma.addRoundedRect(QRectF(rect()), 8, 8);
        QColor fondo = w;
        fondo.setAlpha(20);
        p.fillPath(forma, fondo);
        p.setClipPath(forma);
        p.fillRect(QRectF(0, 0, 3, height()), w);
    }
};

class Punto : public QWidget {
public:
    explicit Punto(QWidget *padre) : QWidget(padre) { setFixedSize(5, 5); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(OrvaneColors::c().text2);
        p.drawEllipse(QRectF(rect()));
    }
};

QWidget *envolver(QWidget *hijo, int arriba, int abajo, int izquierda, QWidget *padre)
{
    auto *w = new QWidget(padre);
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(izquierda, arriba, 0, abajo);
    l->setSpacing(0);
    hijo->setParent(w);
    l->addWidget(hijo);
    return w;
}
}

QWidget *renderizar(const QString &contenido, QWidget *padre)
{
    auto *col = new QWidget(padre);
    col->setObjectName(QStringLiteral("documentoRenderizado"));
    auto *l = new QVBoxLayout(col);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    for (const BloqueMarkdown &b : analizar(contenido)) {
        switch (b.tipo) {
        case TipoBloqueMarkdown::espacio:
            l->addSpacing(10);
            break;
        case TipoBloqueMarkdown::titulo1:
            // A strong text colour that stands out in both themes.
            l->addWidget(envolver(etiqueta(b.tramos, 24, 800, 1.3, &OrvaneColors::text1, nullptr), 16, 8, 0, col));
            break;
        case TipoBloqueMarkdown::titulo2:
            l->addWidget(envolver(etiqueta(b.tramos, 17, 700, 1.3, &OrvaneColors::accent, nullptr), 16, 8, 0, col));
            break;
        case TipoBloqueMarkdown::titulo3:
            l->addWidget(envolver(etiqueta(b.tramos, 14.5, 700, 1.3, &OrvaneColors::text2, nullptr), 16, 8, 0, col));
            break;
        case TipoBloqueMarkdown::aviso: {
            auto *caja = new CajaAviso(col);
            auto *cl = new QVBoxLayout(caja);
            auto *texto = etiqueta(b.tramos, 12.5, 400, 1.5, &OrvaneColors::text2, caja);
            // The extra line height sits below the last line: take it off the bottom margin.
            const int extra = qRound(QFontMetricsF(texto->font()).height() * 0.5);
            cl->setContentsMargins(12 + 3, 12, 12, qMax(4, 12 - extra));
            cl->addWidget(texto);
            l->addWidget(caja);
            l->addSpacing(12);
            break;
        }
        case TipoBloqueMarkdown::vineta: {
            auto *fila = new QWidget(col);
            auto *fl = new QHBoxLayout(fila);
            fl->setContentsMargins(8, 0, 0, 5);
            fl->setSpacing(10);
            auto *texto = etiqueta(b.tramos, 13.5, 400, 1.6, &OrvaneColors::text1, fila);
            // The dot sits on the first line's middle.
            auto *columnaPunto = new QWidget(fila);
            auto *cp = new QVBoxLayout(columnaPunto);
            // The extra line height goes below the text, so the middle of the first line is the
            // middle of the font's own height.
            cp->setContentsMargins(0, qRound((QFontMetricsF(texto->font()).height() - 5) / 2.0) + 1, 0, 0);
            cp->addWidget(new Punto(columnaPunto));
            cp->addStretch(1);
            fl->addWidget(columnaPunto, 0, Qt::AlignTop);
            fl->addWidget(texto, 1);
            l->addWidget(fila);
            break;
        }
        case TipoBloqueMarkdown::parrafo:
            l->addWidget(envolver(etiqueta(b.tramos, 13.5, 400, 1.6, &OrvaneColors::text1, nullptr), 0, 4, 0, col));
            break;
        }
    }
    return col;
}
}

QString tituloDocumentoLegal(const QString &slug)
{
    if (slug == QLatin1String("terminos"))
        return QStringLiteral("Términos y Condiciones");
    if (slug == QLatin1String("privacidad"))
        return QStringLiteral("Política de Privacidad");
    if (slug == QLatin1String("encargo"))
        return QStringLiteral("Acuerdo de Tratamiento de Datos");
    if (slug == QLatin1String("aviso"))
        return QStringLiteral("Aviso de Privacidad");
    if (slug == QLatin1String("cookies"))
        return QStringLiteral("Política de Cookies");
    return QStringLiteral("Documento legal");
}

// ---------------------------------------------------------------- body

DocumentoLegalCuerpo::DocumentoLegalCuerpo(QString slug, QWidget *parent) : QWidget(parent), slug_(std::move(slug))
{
    setObjectName(QStringLiteral("documentoLegalCuerpo"));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    cargar();
}

void DocumentoLegalCuerpo::mostrar(QWidget *contenido)
{
    // The old content may hold the button being pressed right now ("Reintentar").
    if (contenido_) {
        contenido_->hide();
        layout()->removeWidget(contenido_);
        contenido_->deleteLater();
    }
    contenido_ = contenido;
    layout()->addWidget(contenido);
}

QCoro::Task<void> DocumentoLegalCuerpo::cargar()
{
    QPointer<DocumentoLegalCuerpo> yo(this);
    estado_ = Estado::cargando;
    {
        auto *area = new QWidget(this);
        area->setFixedHeight(240);
        auto *al = new QVBoxLayout(area);
        al->addWidget(new AppLoader(24, {}, area), 0, Qt::AlignCenter);
        mostrar(area);
    }
    const std::optional<QJsonObject> doc = co_await DocumentoService::fetchDocumento(slug_);
    if (!yo)
        co_return;
    documento_ = doc;
    if (!doc) {
        estado_ = Estado::error;
        auto *area = new QWidget(this);
        area->setObjectName(QStringLiteral("documentoError"));
        area->setFixedHeight(240);
        auto *al = new QVBoxLayout(area);
        al->addStretch(1);
        al->addWidget(new AppIconView(QStringLiteral("warning-circle"), 32, &OrvaneColors::text3, area), 0, Qt::AlignHCenter);
        al->addSpacing(10);
        auto *t = AppType::etiqueta(QStringLiteral("No se pudo cargar el documento"), AppTextStyle::bodyMuted, nullptr, area);
        t->setAlignment(Qt::AlignCenter);
        al->addWidget(t);
        al->addSpacing(12);
        auto *reintentar = AppButton::ghost(QStringLiteral("Reintentar"),
                                            {.icono = QStringLiteral("arrow-clockwise"), .onPressed = [this] { cargar(); }}, area);
        reintentar->setObjectName(QStringLiteral("reintentarDocumento"));
        al->addWidget(reintentar, 0, Qt::AlignHCenter);
        al->addStretch(1);
        mostrar(area);
    } else {
        estado_ = Estado::listo;
        auto *col = new QWidget(this);
        auto *cl = new QVBoxLayout(col);
        cl->setContentsMargins(0, 0, 0, 0);
        cl->setSpacing(0);
        const QJsonValue version = doc->value(QStringLiteral("version"));
        if (version.isString()) {
            auto *v = new QLabel(QStringLiteral("Versión ") + version.toString(), col);
            v->setObjectName(QStringLiteral("versionDocumento"));
            v->setFont(AppType::fuente(QStringLiteral("Inter"), 11));
            v->setTextInteractionFlags(Qt::TextSelectableByMouse);
            alCambiarTema(v, [v] {
                QPalette p = v->palette();
                p.setColor(QPalette::WindowText, OrvaneColors::c().text3);
                v->setPalette(p);
            });
            cl->addWidget(v);
            cl->addSpacing(12);
        }
        cl->addWidget(markdown_legal::renderizar(doc->value(QStringLiteral("contenido")).toString(), col));
        mostrar(col);
    }
    emit cargado();
}

// ---------------------------------------------------------------- dialog

QCoro::Task<void> DocumentoLegalModal::mostrar(QWidget *contexto, QString slug)
{
    if (!contexto)
        co_return;
    auto *cuerpo = new DocumentoLegalCuerpo(slug);
    auto *cerrar = AppButton::secondary(QStringLiteral("Cerrar"));
    cerrar->setObjectName(QStringLiteral("cerrarDocumento"));
    cerrar->setOnPressed([cerrar] { AppModal::cerrar(cerrar); });
    co_await AppModal::show(contexto, tituloDocumentoLegal(slug), cuerpo,
                            {.actions = {cerrar}, .maxHeight = 640, .width = 720});
}
