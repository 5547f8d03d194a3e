#pragma once
// Support for the screen tests, in one place: the theme and fonts, a signed-in scope, clicks and
// typing, menus, toasts, the requests the program sends, the rows and actions of kit tables
// (AppTableView), pictures for review, a window that holds a navigation stack like the root view's,
// and the fixture of one screen in a window:
//
//   PantallaPrueba<ProductosContent> s(negocio);      // signed in, 1280 × 860, the screen shown
//   QVERIFY(s.cargada());                             // its first answer painted
//   QVERIFY(s.tras([&] { QTest::mouseClick(...); })); // an action and the answer it brings
//   s.fila(QStringLiteral("producto_12")).accion(QStringLiteral("editar")).pulsar();
//
// Waits are QTRY_* and signal spies; the search debounce is driven with Espera::modoManual()
// and Espera::vencerPendientes() where a test counts requests.
#include "apoyo_cliente.h"
#include "productos_prueba.h"
#include "servidor_prueba.h"

#include "enrutador_sesion.h"
#include "providers/ambito_raiz.h"
#include "providers/auth_provider.h"
#include "services/api_client.h"
#include "services/token_service.h"
#include "theme/app_fonts.h"
#include "theme/app_motion.h"
#include "theme/app_theme.h"
#include "utils/reloj.h"
#include "widgets/app_shell.h"
#include "widgets/navegador.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/app_card.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/app_table.h"
#include "widgets/shared/app_table_view.h"
#include "widgets/shared/app_text_field.h"
#include "widgets/shared/form_fields.h"
#include "widgets/shared/lista_opciones.h"
#include "widgets/shared/orvane_toast.h"

#include <algorithm>
#include <QApplication>
#include <QHeaderView>
#include <QTextLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

// ---------------------------------------------------------------- set-up

// Fonts and the light theme; animations off so every state is final at once.
inline void prepararPantallas(bool oscuro = false)
{
    QVERIFY(cargarFuentes());
    aplicarTema(*qApp, oscuro, false);
    AppMotion::fijarReduccion(true);
}

// The tokens of a session obtained over HTTP in the keyring, as a real sign-in leaves them (enough
// for services called without a scope).
inline void guardarSesion(const NegocioPrueba &n)
{
    esperar(TokenService::saveToken(n.access));
    esperar(TokenService::saveRefreshToken(n.refresh));
}

// Signs the scope in with a session obtained over HTTP (tokens in the keyring, as a real sign-in).
inline void iniciarSesion(AmbitoRaiz &ambito, const NegocioPrueba &n)
{
    guardarSesion(n);
    ambito.auth().setUsuario(UsuarioSesion::fromJson(n.usuario));
}

// ---------------------------------------------------------------- finding and using views

// The visible descendant of type T with that object name (views being replaced are hidden first).
template<class T>
T *visible(QWidget *raiz, const QString &nombre = {})
{
    if (!raiz)
        return nullptr;
    for (T *w : raiz->findChildren<T *>(nombre))
        if (w->isVisible())
            return w;
    return nullptr;
}

// The visible descendant named `nombre`, or the first one of that name when none is visible.
template<class T>
T *hijo(QWidget *raiz, const QString &nombre)
{
    if (!raiz)
        return nullptr;
    const QList<T *> todos = raiz->findChildren<T *>(nombre);
    for (T *w : todos)
        if (w->isVisible())
            return w;
    return todos.value(0);
}

inline AppButton *botonTexto(QWidget *raiz, const QString &texto)
{
    if (!raiz)
        return nullptr;
    for (AppButton *b : raiz->findChildren<AppButton *>())
        if (b->text() == texto && b->isVisible())
            return b;
    return nullptr;
}

inline void pulsar(QWidget *w)
{
    QVERIFY(w);
    QVERIFY2(w->isVisible(), qPrintable(w->objectName()));
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Presses the visible widget of that name once it is drawn: a page paints its buttons after the
// answer it waited for, later still on a loaded machine.
inline void pulsarCuando(QWidget *raiz, const QString &nombre)
{
    QTRY_VERIFY2(visible<QWidget>(raiz, nombre) && visible<QWidget>(raiz, nombre)->isVisible(), qPrintable(nombre));
    pulsar(visible<QWidget>(raiz, nombre));
}

// Types a text key by key; letters outside ASCII ("ñ", "í") go as key events with their text.
inline void teclear(QWidget *w, const QString &texto)
{
    for (const QChar ch : texto) {
        if (ch.unicode() < 128)
            QTest::keyClick(w, char(ch.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Replaces the text of the AppTextField named `campo` under `raiz`, typing it.
inline void escribir(QWidget *raiz, const QString &campo, const QString &texto)
{
    auto *f = hijo<AppTextField>(raiz, campo);
    QVERIFY2(f, qPrintable(campo));
    f->lineEdit()->setFocus();
    f->lineEdit()->selectAll();
    QTest::keyClick(f->lineEdit(), Qt::Key_Backspace);
    teclear(f->lineEdit(), texto);
}

// Clears the field and types `texto` into it.
inline void escribir(AppTextField *campo, const QString &texto)
{
    QVERIFY(campo);
    campo->lineEdit()->clear();
    teclear(campo->lineEdit(), texto);
}

inline QString textoDe(QWidget *raiz, const QString &campo)
{
    auto *f = hijo<AppTextField>(raiz, campo);
    return f ? f->text() : QString();
}

// Clicks the entry of an open drop-down list whose text is `texto`; false when there is none.
inline bool elegirEnMenu(ListaOpciones *lista, const QString &texto)
{
    return lista && lista->elegir(texto);
}

// Clicks the entry of an open menu whose text is `texto` (an entry scrolled out of a long menu is
// reached with the keyboard and Enter); false when there is none.
inline bool elegirEnMenu(QMenu *menu, const QString &texto)
{
    if (!menu)
        return false;
    for (QAction *a : menu->actions()) {
        if (a->text() != texto)
            continue;
        const QRect geo = menu->actionGeometry(a);
        if (menu->rect().contains(geo) && menu->screen()->availableGeometry().contains(menu->mapToGlobal(geo.center()))) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, geo.center());
        } else {
            menu->setActiveAction(a);
            QTest::keyClick(menu, Qt::Key_Return);
        }
        return true;
    }
    menu->close();
    return false;
}

// Chooses `etiqueta` in the AppDropdownField named `campo` under `raiz`.
inline bool elegir(QWidget *raiz, const QString &campo, const QString &etiqueta)
{
    auto *d = raiz ? raiz->findChild<AppDropdownField *>(campo) : nullptr;
    return d && elegirEnMenu(d->abrir(), etiqueta);
}

// ---------------------------------------------------------------- toasts and requests

// The texts of the toasts on screen now, newest first.
inline QStringList toasts()
{
    QStringList t;
    for (const OrvaneToast::Visible &v : OrvaneToast::visibles())
        t << v.mensaje;
    return t;
}

inline bool hayToast(const QString &texto, OrvaneToast::Variante variante)
{
    for (const OrvaneToast::Visible &v : OrvaneToast::visibles())
        if (v.mensaje == texto && v.variante == variante)
            return true;
    return false;
}

// Whether a toast on screen now says what `cumple` looks for.
template <typename Condicion>
bool hayToastQue(Condicion cumple)
{
    const QStringList t = toasts();
    return std::any_of(t.cbegin(), t.cend(), cumple);
}

// Every request the program sends through its one network manager (method and path), with the
// Idempotency-Key each one carried.
class RegistroPeticiones : public QObject {
public:
    RegistroPeticiones()
    {
        connect(&ApiClient::red(), &QNetworkAccessManager::finished, this, [this](QNetworkReply *r) {
            peticiones_ << QStringLiteral("%1 %2").arg(QString::fromLatin1(metodo(r)), r->url().path());
            claves_ << QString::fromLatin1(r->request().rawHeader("Idempotency-Key"));
            consultas_ << r->url().query(QUrl::FullyEncoded);
        });
    }
    QStringList peticiones() const { return peticiones_; }
    int contar(const QString &p) const { return int(peticiones_.count(p)); }
    // The keys of the requests to `p` ("POST /api/sedes/traslado"), in order.
    QStringList claves(const QString &p) const
    {
        QStringList c;
        for (qsizetype i = 0; i < peticiones_.size(); ++i)
            if (peticiones_[i] == p)
                c << claves_[i];
        return c;
    }
    QStringList consultas() const { return consultas_; }
    void limpiar()
    {
        peticiones_.clear();
        claves_.clear();
        consultas_.clear();
    }

private:
    static QByteArray metodo(QNetworkReply *r)
    {
        switch (r->operation()) {
        case QNetworkAccessManager::GetOperation: return "GET";
        case QNetworkAccessManager::PostOperation: return "POST";
        case QNetworkAccessManager::PutOperation: return "PUT";
        case QNetworkAccessManager::DeleteOperation: return "DELETE";
        default: return r->request().attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
        }
    }
    QStringList peticiones_, claves_, consultas_;
};

// ---------------------------------------------------------------- kit tables

// One action button of a row of an AppTableView.
struct AccionTabla {
    AppTableView *vista = nullptr;
    int fila = -1;
    QString nombre;

    std::optional<AccionFila> accion() const
    {
        if (!vista || !vista->modelo() || fila < 0)
            return std::nullopt;
        for (const AccionFila &a : vista->modelo()->acciones(fila))
            if (a.nombre == nombre)
                return a;
        return std::nullopt;
    }
    explicit operator bool() const { return accion().has_value(); }
    bool habilitada() const { return accion() && accion()->habilitada(); }
    QString toolTip() const { return accion() ? accion()->tooltip : QString(); }
    // A real click at the button's place (the row is scrolled into view first).
    void pulsar() const
    {
        QVERIFY2(accion(), qPrintable(nombre));
        // Pending layouts first (a table just filled takes its height in the next rounds), as
        // they are done before a person can click.
        for (int i = 0; i < 8; ++i)
            QCoreApplication::processEvents();
        // The row and the buttons' column in view (a wide table scrolls sideways).
        for (int c = 0; c < vista->modelo()->columnCount(); ++c)
            if (vista->modelo()->celda(fila, c).tipo == AppCelda::Tipo::acciones)
                vista->scrollTo(vista->model()->index(fila, c));
        const QRect r = vista->rectAccion(fila, nombre);
        QVERIFY(!r.isEmpty());
        QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, r.center());
    }
};

// One row of an AppTableView, by the id the model gives it.
struct FilaTabla {
    AppTableView *vista = nullptr;
    int fila = -1;

    explicit operator bool() const { return vista && fila >= 0; }
    AppTableModel *modelo() const { return vista ? vista->modelo() : nullptr; }
    bool atenuada() const { return *this && modelo()->atenuada(fila); }
    AppCelda celda(int columna) const { return *this ? modelo()->celda(fila, columna) : AppCelda{}; }
    // The cell the row reader named `nombre` ("estado", "saldo").
    std::optional<AppCelda> celda(const QString &nombre) const
    {
        for (int c = 0; *this && c < modelo()->columnCount(); ++c)
            if (modelo()->celda(fila, c).nombre == nombre)
                return modelo()->celda(fila, c);
        return std::nullopt;
    }
    QString texto(int columna) const { return celda(columna).texto; }
    QString texto(const QString &nombre) const
    {
        const std::optional<AppCelda> c = celda(nombre);
        return c ? c->texto : QStringLiteral("<none>");
    }
    QStringList textos() const
    {
        QStringList t;
        for (int c = 0; *this && c < modelo()->columnCount(); ++c)
            t << modelo()->celda(fila, c).texto;
        return t;
    }
    AccionTabla accion(const QString &nombre) const { return {vista, fila, nombre}; }
    // A click on the row itself (away from its buttons), once the table has laid it out (a card
    // grows to its rows after the answer).
    void pulsar(int columna = 0) const
    {
        QVERIFY(*this);
        const QModelIndex i = vista->model()->index(fila, columna);
        vista->scrollTo(i);
        QTRY_VERIFY(vista->viewport()->rect().contains(vista->visualRect(i).center()));
        const QRect r = vista->visualRect(i);
        QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, QPoint(r.left() + r.width() / 2, r.center().y()));
    }
};

inline void pulsar(const AccionTabla &a)
{
    a.pulsar();
}

inline FilaTabla filaTabla(AppTableView *vista, const QString &id)
{
    if (!vista || !vista->modelo() || !vista->isVisible())
        return {};
    return {vista, vista->modelo()->filaDeId(id)};
}

// The header of the column that sorts by `clave`.
struct CabeceraTabla {
    AppTableView *vista = nullptr;
    QString clave;

    int columna() const { return vista && vista->modelo() ? vista->modelo()->columnaDeOrden(clave) : -1; }
    explicit operator bool() const { return columna() >= 0; }
    bool esOrden() const { return vista && vista->sortKey() == clave; }
    bool ascendente() const { return vista && vista->ascendente(); }
    QString nombreIcono() const { return vista ? vista->nombreIconoOrden(columna()) : QString(); }
    void pulsar() const
    {
        QVERIFY2(columna() >= 0, qPrintable(clave));
        QHeaderView *h = vista->horizontalHeader();
        const int x = h->sectionViewportPosition(columna()) + h->sectionSize(columna()) / 2;
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
    }
};

// ---------------------------------------------------------------- pictures and windows

// Saves a picture of a widget into the test output folder.
inline void captura(QWidget *w, const QString &nombre)
{
    // Layout requests travel up one parent per round of the event loop.
    for (int i = 0; i < 8; ++i)
        QCoreApplication::processEvents();
    const QString ruta = carpetaSalidaPruebas() + QLatin1Char('/') + nombre;
    QVERIFY2(w->grab().save(ruta), qPrintable(ruta));
    qInfo() << "screenshot:" << ruta;
}

// The dialog on top of `ventana` when it is titled `titulo` and not closing (for QTRY_VERIFY).
inline AppModal *modalAbierto(QWidget *ventana, const QString &titulo)
{
    AppModal *m = AppModal::superior(ventana);
    return m && m->titulo() == titulo && !m->cerrando() ? m : nullptr;
}

// The "Tu sesión terminó" notice, whichever dialog shows it.
inline bool avisoSesionTerminadaVisible(QWidget *ventana)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<QMessageBox *>(w); m && m->isVisible() && m->windowTitle() == QStringLiteral("Tu sesión terminó"))
            return true;
    if (AppModal *m = AppModal::superior(ventana); m && m->titulo() == QStringLiteral("Tu sesión terminó"))
        return true;
    return false;
}

inline void cerrarAvisosSesion(QWidget *ventana)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<QMessageBox *>(w); m && m->isVisible())
            m->close();
    while (AppModal *m = AppModal::superior(ventana))
        m->cerrarCon({});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ---------------------------------------------------------------- sizes, text scales and themes

// A window size, a text scale and a theme to look at a screen in.
struct Variante {
    QSize ventana;
    qreal escala = 1.0;
    bool oscuro = false;
};
Q_DECLARE_METATYPE(Variante)

// The size of the screen's area in a window of `ventana`: the side menu takes its part.
inline QSize areaDePantalla(QSize ventana)
{
    return {ventana.width() - AppShell::kAnchoBarra, ventana.height()};
}

// The variant's text scale and theme while it lives; normal text and the light theme after.
struct EnVariante {
    explicit EnVariante(const Variante &v)
    {
        AppTheme::fijarEscalaTexto(v.escala);
        aplicarTema(*qApp, v.oscuro, false);
    }
    ~EnVariante()
    {
        AppTheme::fijarEscalaTexto(1.0);
        aplicarTema(*qApp, false, false);
    }
};

// The column "variante" of a _data() function with the usual rows: 1200 × 800 and 1920 × 1080, the
// normal text, the settings' "Grande" (1.15) and the largest the system's scale can make it (1.3),
// each in both themes.
inline void tablaVariantes()
{
    QTest::addColumn<Variante>("variante");
    for (const QSize tam : {QSize(1200, 800), QSize(1920, 1080)})
        for (const auto &[escala, nombre] : {std::pair{1.0, "normal"}, std::pair{1.15, "grande"}, std::pair{1.3, "maxima"}})
            for (const bool oscuro : {false, true})
                QTest::addRow("%dx%d %s%s", tam.width(), tam.height(), nombre, oscuro ? " oscuro" : "") << Variante{tam, escala, oscuro};
}

// The part of `w` that shows, in `raiz`'s coordinates: its rectangle cut by each parent up to
// `raiz` (a scroll area's viewport cuts what has scrolled out of it).
inline QRect parteVisible(const QWidget *w, const QWidget *raiz)
{
    QRect r = w->rect();
    for (const QWidget *p = w; p != raiz && p->parentWidget(); p = p->parentWidget())
        r = r.translated(p->pos()) & p->parentWidget()->rect();
    return r;
}

// The line of a word-wrapped label's text, laid out at its width, that ends in a peso sign whose
// amount went on to the next line ("$" alone at a line's end); empty when every amount is whole.
inline QString montoPartido(const QLabel *l)
{
    const QString texto = l->text();
    if (!texto.contains(QLatin1Char('$')) || Qt::mightBeRichText(texto))
        return {};
    QTextLayout tl(texto, l->font());
    QTextOption op;
    op.setWrapMode(QTextOption::WordWrap);
    tl.setTextOption(op);
    QString partida;
    tl.beginLayout();
    for (QTextLine linea = tl.createLine(); linea.isValid(); linea = tl.createLine()) {
        linea.setLineWidth(l->contentsRect().width() - 2 * l->margin() - 2 * l->indent());
        const QString t = texto.mid(linea.textStart(), linea.textLength()).trimmed();
        if (t.endsWith(QLatin1Char('$')) && linea.textStart() + linea.textLength() < texto.size())
            partida = t;
    }
    tl.endLayout();
    return partida;
}

// What shows cut or misplaced under `raiz`, first found: a visible widget placed by a layout that
// reaches past its parent or lies over another of the same layout, a one-line text narrower than
// its words, a scroll area whose content is wider than its view. Empty when all is in its place.
inline QString primerRecorte(QWidget *raiz)
{
    const auto nombre = [](const QWidget *w) {
        return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
            .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
            .arg(w->x())
            .arg(w->y())
            .arg(w->width())
            .arg(w->height());
    };
    std::function<void(QLayout *, QList<QWidget *> &)> deLayout = [&](QLayout *l, QList<QWidget *> &out) {
        for (int i = 0; i < l->count(); ++i) {
            QLayoutItem *it = l->itemAt(i);
            if (QWidget *w = it->widget())
                out << w;
            else if (QLayout *sub = it->layout())
                deLayout(sub, out);
        }
    };
    QList<QWidget *> todos = raiz->findChildren<QWidget *>();
    todos.prepend(raiz);
    for (QWidget *padre : todos) {
        if (!padre->isVisible())
            continue;
        if (auto *l = qobject_cast<QLabel *>(padre); l && !l->wordWrap() && !l->text().isEmpty() && l->pixmap().isNull()
                                                     && l->width() < l->minimumSizeHint().width())
            return QStringLiteral("text cut: ") + nombre(l) + QStringLiteral(" needs %1").arg(l->minimumSizeHint().width());
        if (auto *a = qobject_cast<QScrollArea *>(padre); a && a->horizontalScrollBar()->maximum() > 0)
            return QStringLiteral("wider than its view: ") + nombre(a);
        if (!padre->layout())
            continue;
        QList<QWidget *> hijos;
        deLayout(padre->layout(), hijos);
        hijos.removeIf([](const QWidget *w) { return !w->isVisible() || w->geometry().isEmpty(); });
        for (qsizetype i = 0; i < hijos.size(); ++i) {
            if (!padre->rect().contains(hijos[i]->geometry()))
                return nombre(hijos[i]) + QStringLiteral(" outside ") + nombre(padre);
            for (qsizetype j = i + 1; j < hijos.size(); ++j)
                if (hijos[i]->geometry().intersects(hijos[j]->geometry()))
                    return nombre(hijos[i]) + QStringLiteral(" over ") + nombre(hijos[j]);
        }
    }
    return {};
}

// A text under `raiz` that does not read whole, first found: a label shown shortened with an
// ellipsis, a summary card whose label or caption is shortened (it then carries the whole text as
// its tooltip), an amount whose "$" ends a wrapped line with its figures on the next one. Names in
// drawn cells (a table's tile) may elide by design and are not counted. Empty when every text
// reads whole.
inline QString primerTextoCortado(QWidget *raiz)
{
    const auto nombre = [](const QWidget *w) {
        return QStringLiteral("%1 \"%2\" %3x%4").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName()).arg(w->width()).arg(w->height());
    };
    QList<QWidget *> todos = raiz->findChildren<QWidget *>();
    todos.prepend(raiz);
    for (QWidget *w : todos) {
        if (!w->isVisible())
            continue;
        if (auto *l = qobject_cast<QLabel *>(w); l && l->text().endsWith(QChar(0x2026)))
            return QStringLiteral("text elided: ") + nombre(l) + QStringLiteral(" \"%1\"").arg(l->text());
        if (auto *l = qobject_cast<QLabel *>(w); l && l->wordWrap())
            if (const QString linea = montoPartido(l); !linea.isEmpty())
                return QStringLiteral("amount split from its \"$\": ") + nombre(l) + QStringLiteral(" line \"%1\"").arg(linea);
        if (auto *k = qobject_cast<AppKpiCard *>(w); k && !k->toolTip().isEmpty())
            return QStringLiteral("text elided: ") + nombre(k) + QStringLiteral(" \"%1\"").arg(k->toolTip());
    }
    return {};
}

// A picture's name for the row being run: "<base>_<row with '_' for spaces>.png".
inline QString capturaDeFila(const QString &base)
{
    return base + QLatin1Char('_') + QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".png");
}

// A window with a navigation stack and its session router, as the root view has, made the global one.
struct VentanaPrueba {
    QWidget ventana;
    Navegador *navegador;

    explicit VentanaPrueba(QSize tam = {1280, 800})
    {
        auto *l = new QVBoxLayout(&ventana);
        l->setContentsMargins(0, 0, 0, 0);
        navegador = new Navegador(&ventana);
        l->addWidget(navegador);
        new EnrutadorSesion(*navegador, navegador);
        Navegador::setGlobal(navegador);
        ventana.resize(tam);
        ventana.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ventana));
    }
    ~VentanaPrueba()
    {
        if (Navegador::global() == navegador)
            Navegador::setGlobal(nullptr);
    }
    QWidget *tope() const { return navegador->actual(); }
    template<class T>
    T *tope() const { return qobject_cast<T *>(navegador->actual()); }
};

// ---------------------------------------------------------------- one screen in a window

// A fresh scope signed in as `n` (or with a bare session record), and the screen S made with it
// in a 1280 × 860 window. S is a list screen (PantallaLista) or any view with a `cargado` signal.
template<class S>
struct PantallaPrueba {
    std::unique_ptr<AmbitoRaiz> ambito = std::make_unique<AmbitoRaiz>();
    std::unique_ptr<QWidget> ventana = std::make_unique<QWidget>();
    S *p = nullptr;

    explicit PantallaPrueba(const std::optional<NegocioPrueba> &n, const std::optional<UsuarioSesion> &u = std::nullopt,
                            std::function<void(AmbitoRaiz &)> antes = {})
    {
        if (n)
            iniciarSesion(*ambito, *n);
        else if (u)
            ambito->auth().setUsuario(*u);
        if (antes)
            antes(*ambito);
        ventana->resize(1280, 860);
        auto *l = new QVBoxLayout(ventana.get());
        l->setContentsMargins(0, 0, 0, 0);
        p = new S(*ambito, ventana.get());
        cargas_ = std::make_unique<QSignalSpy>(p, &S::cargado);
        l->addWidget(p);
        ventana->show();
    }
    ~PantallaPrueba()
    {
        while (AppModal *m = modal())
            m->cerrarCon({});
        cargas_.reset();
        ventana.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ambito.reset();
    }

    // The screen's first answer has been painted (true at once when it came already).
    bool cargada(int ms = 10000) { return cargas_->count() > 0 || cargas_->wait(ms); }
    // Runs `accion` and waits until the screen has painted the answer it brings.
    template<class F>
    bool tras(F accion, int ms = 10000)
    {
        QSignalSpy spy(p, &S::cargado);
        accion();
        return spy.count() > 0 || spy.wait(ms);
    }
    AppModal *modal() const { return AppModal::superior(ventana.get()); }
    template<class T>
    T *dialogo() const
    {
        AppModal *m = modal();
        return m ? qobject_cast<T *>(m->cuerpo()) : nullptr;
    }
    AppTableView *tabla() const { return visible<AppTableView>(p); }
    FilaTabla fila(const QString &id) const { return filaTabla(tabla(), id); }
    AccionTabla accion(const QString &id, const QString &nombre) const { return fila(id).accion(nombre); }
    CabeceraTabla cabecera(const QString &clave) const { return {tabla(), clave}; }
    QString kpi(const QString &nombre) const
    {
        auto *k = p->template findChild<AppKpiCard *>(nombre);
        return k ? k->value() : QString();
    }

private:
    std::unique_ptr<QSignalSpy> cargas_;
};
