/*
 * Builds a stacked widget with a loader page and a failure panel, and setContenido adds the
 * caller's content as a third page. setEstado stores the phase and picks the visible page.
 * setContenido reapplies the stored state, so new content shows at once if the read has already
 * loaded. The failure panel's retry goes through reintentar_, so setReintentar can replace the
 * callback after construction.
 */
#include "widgets/shared/app_carga.h"

#include "theme/app_loader.h"
#include "widgets/shared/app_table.h"

#include <QStackedLayout>
#include <QVBoxLayout>

namespace {
const QString kDetalleFallo = QStringLiteral("Verifica tu conexión e inténtalo de nuevo");
}

AppCarga::AppCarga(std::function<void()> reintentar, QWidget *parent) : QWidget(parent), reintentar_(std::move(reintentar))
{
    setObjectName(QStringLiteral("carga"));
    pila_ = new QStackedLayout(this);
    pila_->setContentsMargins(0, 0, 0, 0);
    cargador_ = new QWidget(this);
    cargador_->setObjectName(QStringLiteral("cargando"));
    auto *l = new QVBoxLayout(cargador_);
    l->setContentsMargins(0, 24, 0, 24);
    l->addWidget(new AppLoader(28, QColor(), cargador_), 0, Qt::AlignCenter);
    pila_->addWidget(cargador_);
    // The lambda reads reintentar_ at click time instead of capturing it, and an empty function
    // makes the button do nothing.
    error_ = new AppLoadErrorPanel([this] {
        if (reintentar_)
            reintentar_();
    }, QStringLiteral("No se pudo cargar la información"), kDetalleFallo, this);
    pila_->addWidget(error_);
    pila_->setCurrentWidget(cargador_);
}

void AppCarga::setContenido(QWidget *contenido)
{
    // Passing the current pointer again returns here, so the content is not deleted and re-added.
    if (contenido_ == contenido)
        return;
    if (contenido_) {
        pila_->removeWidget(contenido_);
        contenido_->deleteLater();
    }
    contenido_ = contenido;
    if (contenido_)
        pila_->addWidget(contenido_);
    setEstado(estado_);
}

void AppCarga::setEstado(const EstadoCarga &estado)
{
    estado_ = estado;
    switch (estado_.fase) {
    case EstadoCarga::Fase::cargando:
        pila_->setCurrentWidget(cargador_);
        break;
    case EstadoCarga::Fase::fallida:
        // An empty error string falls back to the generic connection hint.
        error_->setDetalle(estado_.error.isEmpty() ? kDetalleFallo : estado_.error);
        pila_->setCurrentWidget(error_);
        break;
    case EstadoCarga::Fase::cargada:
        // In cargada with no content, the stack keeps whatever page it was already showing.
        if (contenido_)
            pila_->setCurrentWidget(contenido_);
        break;
    }
}
