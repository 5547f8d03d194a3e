/*
 * Shows the signed-out start page as a centred title and subtitle between two stretches. The text
 * comes from the current `HomeAuthMode`: `pintar` sets it from `modo_`, and `irA` changes the mode
 * and draws again.
 */
#include "screens/home_screen.h"

#include <QLabel>
#include <QVBoxLayout>

HomeScreen::HomeScreen(AmbitoRaiz &ambito, HomeAuthMode modo, QWidget *parent)
    : QWidget(parent)
    , ambito_(ambito)
    , modo_(modo)
{
    setObjectName(QStringLiteral("homeScreen"));
    auto *columna = new QVBoxLayout(this);
    columna->addStretch(1);
    titulo_ = new QLabel(this);
    titulo_->setObjectName(QStringLiteral("titulo"));
    titulo_->setAlignment(Qt::AlignCenter);
    QFont f = titulo_->font();
    // The title's font is doubled from the label's default size, e.g. 10 pt becomes 20 pt.
    f.setPointSizeF(f.pointSizeF() * 2);
    f.setBold(true);
    titulo_->setFont(f);
    subtitulo_ = new QLabel(this);
    subtitulo_->setObjectName(QStringLiteral("subtitulo"));
    subtitulo_->setAlignment(Qt::AlignCenter);
    columna->addWidget(titulo_);
    columna->addWidget(subtitulo_);
    columna->addStretch(1);
    pintar();
}

void HomeScreen::irA(HomeAuthMode modo)
{
    // The mode has to be stored before `pintar`, because `pintar` reads `modo_`.
    modo_ = modo;
    pintar();
}

void HomeScreen::pintar()
{
    switch (modo_) {
    case HomeAuthMode::Welcome:
        titulo_->setText(QStringLiteral("Bienvenido"));
        subtitulo_->setText(QStringLiteral("¿Qué deseas hacer hoy?"));
        break;
    case HomeAuthMode::Login:
        titulo_->setText(QStringLiteral("Iniciar sesión"));
        subtitulo_->setText(QStringLiteral("Ingresa tus credenciales para continuar"));
        break;
    case HomeAuthMode::Registro:
        titulo_->setText(QStringLiteral("Registrar empresa"));
        // In registration mode the subtitle is cleared, not hidden.
        subtitulo_->setText(QString());
        break;
    }
}
