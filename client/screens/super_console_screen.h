#pragma once
// The super administrator's console over all businesses: service-wide figures, the
// super-administrator accounts, the access keyword, and the businesses with a search, from which
// the super administrator enters a business, resets the password of one of its accounts or
// changes its business type. Always drawn in the dark theme. Every value comes from
// superAdminProvider (SuperAdminNotifier).
#include "screens/super_piezas.h"
#include "widgets/shared/app_button.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include <functional>
#include <optional>

class AmbitoRaiz;
class AppKpiCard;
class AppLoader;
class AppPageHeader;
class AppSearchBar;
class AppTextField;
class FlujoLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

class SuperConsoleScreen : public QWidget {
    Q_OBJECT
public:
    explicit SuperConsoleScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    // The businesses that pass a search text (trimmed, any case; name or NIT contains it).
    static QList<QJsonObject> filtrar(const QList<QJsonObject> &negocios, const QString &busqueda);

    AppPageHeader *cabecera() const { return cabecera_; }
    QList<AppKpiCard *> kpis() const { return kpis_; }
    AppSearchBar *busqueda() const { return busqueda_; }
    // The business cards shown now, in order.
    QList<class NegocioCard *> tarjetas() const;
    QList<class ChipConsola *> chipsSuperusuarios() const;
    ChipConsola *chipClave() const { return chipClave_; }
    bool muestraCargador() const;
    bool muestraVacio() const;

    // The flows the page starts (public so tests can drive them like the buttons do).
    QCoro::Task<void> abrirDialogoSuperusuario(std::optional<QJsonObject> superusuario = std::nullopt);
    QCoro::Task<void> abrirDialogoClaveAcceso();
    void entrar(const QJsonObject &negocio);
    void salir();
    QCoro::Task<void> resetearPasswordNegocio(QJsonObject negocio);
    QCoro::Task<void> gestionarTipoNegocio(QJsonObject negocio);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void pintar();
    void pintarNegocios();
    QCoro::Task<void> cargar();
    QCoro::Task<void> confirmarResetIndividual(qint64 idNegocio, QJsonObject cuenta);
    QCoro::Task<void> mostrarPasswordTemporal(QString usuario, QString temporal);

    AmbitoRaiz &ambito_;
    AppPageHeader *cabecera_ = nullptr;
    QList<AppKpiCard *> kpis_;
    AppLoader *cargador_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    FlujoLayout *chips_ = nullptr;
    QWidget *cajaChips_ = nullptr;
    ChipConsola *chipClave_ = nullptr;
    AppSearchBar *busqueda_ = nullptr;
    QVBoxLayout *listaNegocios_ = nullptr;
    QWidget *cajaNegocios_ = nullptr;
    QLabel *vacio_ = nullptr;
    QList<QJsonObject> negociosPintados_;
    bool primerPintado_ = false;
};

// A pressable chip of the console: a violet icon, a bold text and a pencil mark.
class ChipConsola : public OrvanePressable {
    Q_OBJECT
public:
    ChipConsola(const QString &icono, const QString &texto, std::function<void()> onTap, QWidget *parent = nullptr);
    QString texto() const { return texto_; }
    void setTexto(const QString &texto);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QLabel *etiqueta_;
    QString texto_;
};

// One business of the console: name, NIT and city, its counts, and its actions.
class NegocioCard : public QWidget {
    Q_OBJECT
public:
    struct Acciones {
        std::function<void()> entrar, tipo, reset;
    };
    NegocioCard(const QJsonObject &negocio, Acciones acciones, QWidget *parent = nullptr);
    QJsonObject negocio() const { return negocio_; }
    QString lineaNit() const;
    // "NIT <nit> · <ciudad>", each value "-" when missing.
    static QString textoNit(const QJsonObject &negocio);

private:
    QJsonObject negocio_;
    QLabel *nit_;
};

// The super-administrator account dialog's body (new account, or the one given).
class DialogoSuperusuario : public QWidget {
    Q_OBJECT
public:
    DialogoSuperusuario(AmbitoRaiz &ambito, std::optional<QJsonObject> cuenta, QWidget *parent = nullptr);
    AppTextField *campoNombre() const { return nombre_; }
    AppTextField *campoUsuario() const { return usuario_; }
    AppTextField *campoPassword() const { return password_; }
    AppButton *botonGuardar() const { return guardar_; }
    QString error() const;
    QCoro::Task<void> guardar();

private:
    void setGuardando(bool guardando);
    AmbitoRaiz &ambito_;
    std::optional<QJsonObject> cuenta_;
    AppTextField *nombre_, *usuario_, *password_;
    AppButton *cancelar_, *guardar_;
    ErrorLinea *error_;
    bool guardando_ = false;
};

// The access-keyword dialog's body.
class DialogoClaveAcceso : public QWidget {
    Q_OBJECT
public:
    explicit DialogoClaveAcceso(AmbitoRaiz &ambito, QWidget *parent = nullptr);
    AppTextField *campo() const { return campo_; }
    AppButton *botonGuardar() const { return guardar_; }
    QString error() const;
    QCoro::Task<void> guardar();

private:
    void setGuardando(bool guardando);
    AmbitoRaiz &ambito_;
    AppTextField *campo_;
    AppButton *cancelar_, *guardar_;
    ErrorLinea *error_;
    bool guardando_ = false;
};

// The confirmation of one account's password reset; closes with the service's answer.
class ConfirmacionReset : public QWidget {
    Q_OBJECT
public:
    ConfirmacionReset(qint64 idNegocio, QJsonObject cuenta, QWidget *parent = nullptr);
    AppTextField *campo() const { return campo_; }
    AppButton *botonRestablecer() const { return restablecer_; }
    QString error() const;
    QCoro::Task<void> restablecer();

private:
    void setEnviando(bool enviando);
    qint64 idNegocio_;
    QJsonObject cuenta_;
    AppTextField *campo_;
    AppButton *cancelar_, *restablecer_;
    ErrorLinea *error_;
    bool enviando_ = false;
};

// The body of the business-type dialog: the current mode and the button that changes it.
class TipoNegocioBody : public QWidget {
    Q_OBJECT
public:
    TipoNegocioBody(AmbitoRaiz &ambito, QJsonObject negocio, QWidget *parent = nullptr);
    QString modoActual() const { return modo_; }
    AppButton *botonCambiar() const { return cambiar_; }
    QCoro::Task<void> cambiarModo();

private:
    void pintar();
    AmbitoRaiz &ambito_;
    QJsonObject negocio_;
    QString modo_;
    bool ocupado_ = false;
    QLabel *etiqueta_, *descripcion_;
    AppButton *cambiar_;
};

// One row of the type picker.
class OpcionTipo : public OrvanePressable {
    Q_OBJECT
public:
    OpcionTipo(const QString &codigo, const QString &etiqueta, std::function<void()> onTap, QWidget *parent = nullptr);
    QString codigo() const { return codigo_; }
    void setSeleccionada(bool sel);
    bool seleccionada() const { return sel_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString codigo_;
    bool sel_ = false;
    class AppIconView *marca_;
    QLabel *etiqueta_;
};

// The type picker's body; closes with the chosen code.
class SelectorTipoNegocio : public QWidget {
    Q_OBJECT
public:
    SelectorTipoNegocio(const QString &actual, QWidget *parent = nullptr);
    QString seleccionado() const { return sel_; }
    QList<OpcionTipo *> opciones() const { return opciones_; }
    void seleccionar(const QString &codigo);
    AppButton *botonConfirmar() const { return confirmar_; }

private:
    QString sel_;
    QList<OpcionTipo *> opciones_;
    QLabel *descripcion_;
    AppButton *confirmar_;
};

// Opens the type picker over `contexto`; the chosen code, or nothing.
QCoro::Task<std::optional<QString>> elegirModoNegocio(QWidget *contexto, QString actual);
