#include "screens/tema_oscuro_fijo.h"

#include "theme/app_theme.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {
struct EstadoTema {
    int visibles = 0;
    bool forzado = false;       // the dark theme was put in effect by these pages
};

EstadoTema &estado()
{
    static EstadoTema e;
    return e;
}

void aplicar(bool oscuro)
{
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        aplicarTema(*app, oscuro, AppTheme::tablasCompactas());
}

// Runs after the event that hid (or destroyed) a page, so no page is half torn down meanwhile.
void restaurarSiNingunaVisible()
{
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        EstadoTema &e = estado();
        if (e.visibles == 0 && e.forzado) {
            e.forzado = false;
            if (AppTheme::oscuro())
                aplicar(false);
        }
    });
}
}

void TemaOscuroFijo::instalar(QWidget *pagina)
{
    // A preference applied while such a page is shown does not take it out of the dark theme.
    static const bool vigilando = [] {
        QObject::connect(AppTheme::instancia(), &AppTheme::cambiado, QCoreApplication::instance(), [] {
            if (estado().visibles > 0 && !AppTheme::oscuro())
                QTimer::singleShot(0, QCoreApplication::instance(), [] {
                    if (estado().visibles > 0 && !AppTheme::oscuro()) {
                        estado().forzado = true;
                        aplicar(true);
                    }
                });
        });
        return true;
    }();
    Q_UNUSED(vigilando);
    auto *t = new TemaOscuroFijo(pagina);
    pagina->installEventFilter(t);
    if (pagina->isVisible())
        t->mostrada();
}

int TemaOscuroFijo::visibles()
{
    return estado().visibles;
}

TemaOscuroFijo::TemaOscuroFijo(QWidget *pagina) : QObject(pagina) {}

TemaOscuroFijo::~TemaOscuroFijo()
{
    ocultada();
}

bool TemaOscuroFijo::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::Show)
        mostrada();
    else if (e->type() == QEvent::Hide)
        ocultada();
    return QObject::eventFilter(o, e);
}

void TemaOscuroFijo::mostrada()
{
    if (contada_)
        return;
    contada_ = true;
    EstadoTema &e = estado();
    ++e.visibles;
    if (!AppTheme::oscuro()) {
        e.forzado = true;
        aplicar(true);
    }
}

void TemaOscuroFijo::ocultada()
{
    if (!contada_)
        return;
    contada_ = false;
    --estado().visibles;
    restaurarSiNingunaVisible();
}
