#pragma once
// The branches dialog: lists the branches of the shared branch state, creates a branch, edits
// one (name, address, telephone) and switches a branch other than the principal between active
// and inactive. Every successful write reloads the shared state, so the shell and every
// branch-aware screen see it at once.
//
//   SedesModal::show(this, ambito, idNegocio);
#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include <optional>

class AmbitoRaiz;
class AppButton;
class AppTextField;
class QScrollArea;
class QVBoxLayout;

class SedesModal {
public:
    // Opens the dialog and returns at once.
    static void show(QWidget *contexto, AmbitoRaiz &ambito, qint64 idNegocio);
};

// The body of the branches dialog (public for tests).
class SedesBody : public QWidget {
    Q_OBJECT
public:
    SedesBody(AmbitoRaiz &ambito, qint64 idNegocio, QWidget *parent = nullptr);
    bool ocupado() const { return ocupado_; }
    void abrirFormulario(std::optional<QJsonObject> sede);

private:
    void pintar();
    QWidget *fila(const QJsonObject &sede);
    QCoro::Task<> alternarActiva(QJsonObject sede);

    QPointer<AmbitoRaiz> ambito_;
    qint64 idNegocio_;
    bool ocupado_ = false;
    QVBoxLayout *lista_;
    QScrollArea *scroll_;
    QWidget *vacio_;
    class QLabel *modo_;
    AppButton *nueva_;
};

// The form of one branch (public for tests).
class SedeForm : public QWidget {
    Q_OBJECT
public:
    SedeForm(AmbitoRaiz &ambito, qint64 idNegocio, std::optional<QJsonObject> sede, QWidget *parent = nullptr);
    QJsonObject cuerpo() const;
    QCoro::Task<> guardar();
    bool guardando() const { return guardando_; }

private:
    QPointer<AmbitoRaiz> ambito_;
    qint64 idNegocio_;
    std::optional<QJsonObject> sede_;
    bool guardando_ = false;
    AppTextField *nombre_, *direccion_, *telefono_;
    AppButton *guardar_;
};
