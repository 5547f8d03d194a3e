#pragma once
// The super administrator's console over all businesses: service-wide figures, the
// super-administrator accounts, the access keyword, and the businesses with a search, from which
// the super administrator enters a business, resets the password of one of its accounts or
// changes its business type. Always drawn in the dark theme. Every value comes from
// superAdminProvider (SuperAdminNotifier).
#include "screens/super_consola/dialogos_cuentas.h"
#include "screens/super_consola/piezas_consola.h"
#include "screens/super_consola/tipo_negocio.h"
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
class AppCarga;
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
    // Enters a business: the session holder gets the visit's record, then negocioElegido.
    void entrar(const QJsonObject &negocio);
    // Signs the super administrator out, then salio (while the page is shown).
    void salir();
    AmbitoRaiz &ambito() const { return ambito_; }

signals:
    void negocioElegido();
    void salio();

public:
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
    AppCarga *carga_ = nullptr;       // the loader, the failure with "Reintentar", or the console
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
