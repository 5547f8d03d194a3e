#pragma once
// The accounts screen (section USUARIOS, "Usuarios y Accesos"): the login accounts of the
// business, 20 a page from UsuarioNotifier, with the "Total cuentas" card, a search box (300 ms
// after the last keystroke), a status filter, sortable columns and the paginator; per row: edit,
// password reset (the temporary password shown once) and deactivate or reactivate.
//
// Row locks: a super-administrator account cannot be touched here; the signed-in user edits but
// neither resets nor deactivates their own account; a reset needs an active account; rights
// USUARIOS crear / editar / eliminar gate the actions.
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <QCoroTask>

#include <optional>

class AmbitoRaiz;
class AppButton;
class AppFilterDropdown;
class AppKpiCard;
class AppPaginator;
class AppSearchBar;
class QTimer;
class QVBoxLayout;
struct AppTableColumn;
struct FiltrosUsuarios;

class UsuariosScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEsperaBusquedaMs = 300;

    explicit UsuariosScreen(AmbitoRaiz &ambito, QWidget *parent = nullptr);

    static const QList<AppTableColumn> &columnas();
    // "Nunca" for null, "dd/MM/yyyy HH:mm" in local time, "-" when it does not parse.
    static QString fechaAcceso(const QJsonValue &v);
    // The role badge's text: `rol_nombre`, else `rol`, first letter upper-cased.
    static QString etiquetaRol(const QJsonObject &cuenta);
    // The badge colour: accent for "administrador", #4527A0 for "superusuario", else one of five
    // tones by the sum of the label's UTF-16 units mod 5.
    static QColor colorRol(const QJsonObject &cuenta);
    static int indiceColorRol(const QString &etiqueta);

    QString filtroEstado() const { return filtroEstado_; }
    QString sortKey() const { return sortKey_; }
    bool ascending() const { return ascending_; }

signals:
    // The holder has painted an answer (the loading flag dropped).
    void cargado();

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void cargar(bool silent);
    FiltrosUsuarios filtros() const;
    void setFiltroEstado(const QVariant &valor);
    void alternarOrden(const QString &clave);
    void irAPagina(int pagina);
    void abrirFormulario(std::optional<QJsonObject> cuenta);
    QCoro::Task<> desactivar(QJsonObject cuenta);
    QCoro::Task<> resetear(QJsonObject cuenta);
    void pintar();
    QWidget *construirCuerpo();
    QWidget *construirFila(const QJsonObject &cuenta);
    bool puede(const QString &accion) const;

    AmbitoRaiz &ambito_;
    QString filtroEstado_ = QStringLiteral("TODOS");
    QString sortKey_ = QStringLiteral("NOMBRE");
    bool ascending_ = true;
    AppButton *nuevo_;
    AppKpiCard *kpiTotal_;
    AppSearchBar *buscador_;
    AppFilterDropdown *filtro_;
    QTimer *espera_;
    QVBoxLayout *contenedor_;
    QPointer<QWidget> cuerpo_;
    AppPaginator *paginador_;
};
