#pragma once
// Support for the screen tests: the theme and fonts, a window that holds a navigation stack like
// the root view's, the requests the program sends, the toasts shown, and pictures for review.
#include "apoyo_cliente.h"
#include "servidor_prueba.h"

#include "services/api_client.h"
#include "theme/app_fonts.h"
#include "theme/app_motion.h"
#include "theme/app_theme.h"
#include "widgets/navegador.h"
#include "widgets/shared/app_modal.h"
#include "widgets/shared/orvane_toast.h"

#include <QApplication>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QVBoxLayout>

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

// Fonts and the light theme; animations off so every state is final at once.
inline void prepararPantallas(bool oscuro = false)
{
    QVERIFY(cargarFuentes());
    aplicarTema(*qApp, oscuro, false);
    AppMotion::fijarReduccion(true);
}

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

// Every request the program sends through its one network manager (method and path).
class RegistroPeticiones : public QObject {
public:
    RegistroPeticiones()
    {
        connect(&ApiClient::red(), &QNetworkAccessManager::finished, this, [this](QNetworkReply *r) {
            peticiones_ << QStringLiteral("%1 %2").arg(QString::fromLatin1(metodo(r)), r->url().path());
            cuerpos_ << r->request().rawHeader("Authorization");
        });
    }
    QStringList peticiones() const { return peticiones_; }
    int contar(const QString &p) const { return int(peticiones_.count(p)); }
    void limpiar()
    {
        peticiones_.clear();
        cuerpos_.clear();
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
    QStringList peticiones_;
    QList<QByteArray> cuerpos_;
};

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

// A window with a navigation stack, as the root view has, made the global one.
struct VentanaPrueba {
    QWidget ventana;
    Navegador *navegador;

    explicit VentanaPrueba(QSize tam = {1280, 800})
    {
        auto *l = new QVBoxLayout(&ventana);
        l->setContentsMargins(0, 0, 0, 0);
        navegador = new Navegador(&ventana);
        l->addWidget(navegador);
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
