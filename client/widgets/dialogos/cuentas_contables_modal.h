#pragma once
// The accounting accounts dialog: per accounting concept, the code and name of the account (PUC)
// the exports post it to. Opened from the reports screen.
//
//   co_await CuentasContablesModal::show(this, idNegocio);   // completes when the dialog closes
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QWidget>
#include <QCoroTask>

#include <optional>

class AppButton;
class AppTextField;
class QLabel;

class CuentasContablesModal {
public:
    // Reads the mapping, then opens the dialog; completes when it closes.
    static QCoro::Task<> show(QWidget *contexto, qint64 idNegocio);
    // The concepts with their labels, in the order the dialog lists them when the server names none.
    static const QList<QPair<QString, QString>> &conceptosPorDefecto();
    // A concept's heading: its label, or the key itself when it has none.
    static QString etiqueta(const QString &concepto);
};

// The dialog's body (public for tests). Without `mapa` (the read failed) it says so with a retry,
// and its fields and "Guardar" stay disabled until a read succeeds.
class CuentasContablesBody : public QWidget {
    Q_OBJECT
public:
    CuentasContablesBody(qint64 idNegocio, std::optional<QJsonObject> mapa, QWidget *parent = nullptr);
    // The business's accounts were read (saving is possible).
    bool leida() const { return leida_; }
    // Reads the accounts again (the retry of a failed read).
    QCoro::Task<> leer();
    QStringList conceptos() const { return conceptos_; }
    // The save body's map: one {codigo, nombre} per listed concept, trimmed.
    QJsonObject cuentas() const;
    QCoro::Task<> guardar();
    bool ocupado() const { return ocupado_; }
    QString aviso() const { return aviso_; }

private:
    void setAviso(const QString &t);
    void aplicar(const std::optional<QJsonObject> &mapa);

    qint64 idNegocio_;
    QStringList conceptos_;
    QList<QPair<AppTextField *, AppTextField *>> campos_;
    bool ocupado_ = false;
    bool leida_ = false;
    QWidget *errorLectura_;
    QWidget *filas_;
    AppButton *reintentar_;
    QString aviso_;
    QWidget *avisoCaja_;
    QLabel *avisoTexto_;
    AppButton *guardar_;
};
