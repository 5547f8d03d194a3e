#include "widgets/shared/elegir_logo.h"

#include "widgets/shared/espera_dialogo.h"

#include <QFileDialog>
#include <QPointer>

namespace logo_negocio {
namespace {
std::function<std::optional<QString>()> &selectorDePrueba()
{
    static std::function<std::optional<QString>()> s;
    return s;
}
}

void fijarSelectorDePrueba(std::function<std::optional<QString>()> selector)
{
    selectorDePrueba() = std::move(selector);
}

QCoro::Task<std::optional<LogoElegido>> elegirLogo(QWidget *padre)
{
    std::optional<QString> ruta;
    if (selectorDePrueba()) {
        ruta = selectorDePrueba()();
    } else {
        QPointer<QFileDialog> d = new QFileDialog(padre, QStringLiteral("Elige el logo de la empresa"));
        d->setFileMode(QFileDialog::ExistingFile);
        d->setNameFilter(QStringLiteral("Imágenes (*.png *.jpg *.jpeg)"));
        d->open();
        const int r = co_await EsperaDialogo(d);
        if (d && r == QDialog::Accepted && !d->selectedFiles().isEmpty())
            ruta = d->selectedFiles().first();
        delete d.data();
    }
    if (!ruta || ruta->isEmpty())
        co_return std::nullopt;
    co_return leerLogo(*ruta);
}
}
