#pragma once
// Pieces the restaurant screens share: the business of the session, amounts read from records
// whatever form they come in, a tinted pressable tile, the waiter and courier drop-down options,
// and opening a full page over the current one until it is closed.
#include "common/dinero.h"
#include "theme/orvane_colors.h"
#include "widgets/shared/app_button.h"
#include "widgets/shared/form_fields.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QCoroTask>

class AmbitoRaiz;
class AppPageHeader;

namespace restaurante {
// The session record's `id_negocio`; 0 without a session.
qint64 idNegocio(AmbitoRaiz &ambito);
// A number from a record: a JSON number, or a text holding one; 0 when missing or unreadable.
double numero(const QJsonValue &v);
// "$ 12.500" (whole pesos).
QString dinero(Dinero valor);
// "HH:mm" of an ISO date-time in local time; "-" when missing or unreadable.
QString horaHM(const QJsonValue &v);
// "dd/MM/yyyy HH:mm" in local time; "-" when missing or unreadable.
QString fechaHora(const QJsonValue &v);
// `nombre_item`, else `nombre`, else empty.
QString nombreLinea(const QJsonObject &linea);
// "Para llevar" / "Domicilio" / "Mesa" and the colour role of an order type.
QString etiquetaTipo(const QString &tipo);
RolColor rolTipo(const QString &tipo);

// The active employees for the waiter and courier drop-downs (`id_empleado` -> full name), in the
// server's order; empty when they cannot be read.
QCoro::Task<OpcionesDropdown> empleadosActivos(qint64 idNegocio);

// Pushes `pagina` on the navigation stack of `desde` and completes when it is closed.
QCoro::Task<void> abrirPagina(QWidget *desde, QWidget *pagina);
// A page header whose back button closes the page that holds it.
AppPageHeader *cabeceraConVolver(QWidget *pagina, const QString &titulo, const QString &subtitulo = {});
}

// Tells when a page has been closed (its destruction cannot be awaited on the page itself).
class AvisoCierre : public QObject {
    Q_OBJECT
public:
    explicit AvisoCierre(QObject *pagina);

signals:
    void cerrada();
};

// A pressable tile filled with a tint of a colour role and outlined with it.
class BaldosaTinte : public OrvanePressable {
    Q_OBJECT
public:
    explicit BaldosaTinte(QWidget *parent = nullptr);
    // The role and how strong its fill is (0..1); the outline is the role at 35 %.
    void setTinte(RolColor rol, qreal opacidad);

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    RolColor rol_ = &OrvaneColors::border;
    qreal opacidad_ = 0;
};

#include <QLayout>
#include <QList>

// Children in rows that wrap at the width available (table tiles, chips), `espacio` apart.
class DisposicionFluida : public QLayout {
public:
    explicit DisposicionFluida(int espacio, QWidget *parent = nullptr);
    ~DisposicionFluida() override;
    void addItem(QLayoutItem *item) override { items_.append(item); }
    int count() const override { return int(items_.size()); }
    QLayoutItem *itemAt(int i) const override { return items_.value(i); }
    QLayoutItem *takeAt(int i) override { return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr; }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int ancho) const override { return colocar(QRect(0, 0, ancho, 0), true); }
    void setGeometry(const QRect &r) override
    {
        QLayout::setGeometry(r);
        colocar(r, false);
    }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override;

private:
    int colocar(const QRect &r, bool soloMedir) const;
    QList<QLayoutItem *> items_;
    int espacio_;
};

class AppTextField;
namespace restaurante {
// A dialog of `titulo` with the body, "Cancelar" and a verb button; true only when the verb was pressed.
QCoro::Task<bool> confirmar(QWidget *contexto, const QString &titulo, QWidget *cuerpo, AppButton *verbo, int ancho = 400,
                            const QString &subtitulo = {});
// The body of a dialog with a text on top (none when empty).
QWidget *cuerpoDialogo(const QString &texto = {});
// A digits-only field starting with `valor`.
AppTextField *campoEntero(const QString &etiqueta, const QString &hint, const QString &valor);
// The integer of a field; `porDefecto` when empty or not a number.
int enteroDe(const AppTextField *campo, int porDefecto);
}

class QScrollArea;
class QVBoxLayout;
class ResultadoServicio;
namespace restaurante {
// A frameless scrolling column: add views to `columna`; a stretch below keeps them at the top.
struct ListaDesplazable {
    QScrollArea *area;
    QVBoxLayout *columna;
    void agregar(QWidget *w);
};
ListaDesplazable listaDesplazable(int espacio = 0);
// A fresh body in place of `cuerpo` (a child of `padre`): the old one leaves the layout at once, since
// until it is deleted it would still take its height beside the new one.
QWidget *cuerpoNuevo(QWidget *&cuerpo, QWidget *padre);
// A write's toast: its text (else `exito`) on success, its text (else `fallo`) in an error toast
// otherwise. True on success.
bool avisar(QWidget *contexto, const ResultadoServicio &r, const QString &exito, const QString &fallo);
}

// A set-up page of the restaurant (zones and tables, kitchen stations): a page header with its
// back button and "new" action, the switch that lists inactive records too, and the records as
// cards in a scrolling column, read again after every change.
class AppCarga;

class PaginaAdministracion : public QWidget {
    Q_OBJECT
public:
    struct Textos {
        QString objeto;        // object name of the page
        QString titulo, subtitulo;
        QString verInactivas;  // the switch's text
        QString vacio;         // the text of an empty list (a failed read shows the failure instead)
        QString nuevo, nombreNuevo, seccion;   // the "new" action and the section whose "crear" shows it
    };

    QCoro::Task<> cargar();
    void setVerInactivas(bool ver);
    const QJsonArray &registros() const { return registros_; }

signals:
    void cargada();

protected:
    PaginaAdministracion(AmbitoRaiz &ambito, Textos textos, QWidget *parent);
    // Last in the page's constructor: paints and loads.
    void iniciar();
    virtual QCoro::Task<std::optional<QJsonArray>> leer(qint64 idNegocio, bool inactivas) = 0;
    virtual QWidget *tarjeta(const QJsonObject &registro) = 0;
    virtual QCoro::Task<> crear() = 0;
    bool puede(const QString &seccion, const QString &accion) const;

    AmbitoRaiz &ambito_;
    bool verInactivas_ = false;

private:
    void pintar();

    Textos textos_;
    QJsonArray registros_;
    AppCarga *carga_;
    QVBoxLayout *raiz_;
};
