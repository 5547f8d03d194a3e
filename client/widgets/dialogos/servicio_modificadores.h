#pragma once
// The modifier groups of a dish inside the service editor (restaurant mode): one tile per group
// with its options, the group dialog, the option dialog, the option's own supplies and the
// deactivation. Unlike the rest of the editor every change is written at once, and the section
// then reads the groups again (inactive ones included); the editor's save never writes modifiers.
//
//   auto *m = new ModificadoresEditor(idServicio, grupos, productos, this);   // grupos: nothing = failed to load
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QWidget>
#include <QCoroTask>

#include <optional>

struct GrupoModificador;
struct OpcionModificador;
class QVBoxLayout;

class ModificadoresEditor : public QWidget {
    Q_OBJECT
public:
    // `idServicio` nothing: a service not saved yet (only a note). `grupos` nothing: they could not
    // be read (a banner with "Reintentar").
    ModificadoresEditor(std::optional<qint64> idServicio, std::optional<QJsonArray> grupos, QList<QJsonObject> productos,
                        QWidget *parent = nullptr);

    const QList<QJsonObject> &grupos() const { return grupos_; }
    bool fallida() const { return fallida_; }

    // Reads the groups again (inactive ones included); a failure turns the section into the banner.
    QCoro::Task<> recargar();
    // The dialogs, as their buttons open them; each completes when it closes.
    QCoro::Task<> dialogoGrupo(std::optional<QJsonObject> grupo);
    QCoro::Task<> dialogoOpcion(qint64 idGrupo, std::optional<QJsonObject> opcion);
    QCoro::Task<> dialogoInsumosOpcion(QJsonObject opcion);
    QCoro::Task<> confirmarBaja(bool esGrupo, qint64 id, QString nombre);

private:
    void pintar();
    QWidget *tile(const GrupoModificador &g);
    QWidget *filaOpcion(qint64 idGrupo, const OpcionModificador &o);

    std::optional<qint64> idServicio_;
    QList<QJsonObject> grupos_;
    QList<QJsonObject> productos_;
    bool fallida_ = false;
    QVBoxLayout *contenido_;
};
