#pragma once
// MunicipioSearchField: type-ahead over Colombia's municipalities on the server. From two
// characters (trimmed) it searches 300 ms after the last keystroke and lists the answers in a
// floating panel under the field; choosing one writes "Municipio (Departamento)" in the field and
// hands the whole entry (`codigo`, `municipio`, `departamento`) to the owner. Typing alone
// changes nothing outside the field.
//
//   auto *f = new MunicipioSearchField("MUNICIPIO", "", [](const QJsonObject &m) { codigo = m["codigo"]; });
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <QCoroTask>

#include <functional>

class AppSearchField;
class AppSearchResultsPanel;
class Espera;

class MunicipioSearchField : public QWidget {
    Q_OBJECT
public:
    MunicipioSearchField(const QString &caption, const QString &textoInicial,
                         std::function<void(const QJsonObject &)> onSelected, QWidget *parent = nullptr);
    ~MunicipioSearchField() override;

    QString text() const;
    AppSearchField *campo() const { return campo_; }
    // The floating panel while it is shown (nullptr otherwise).
    AppSearchResultsPanel *panel() const;
    bool buscando() const { return buscando_; }
    const QList<QJsonObject> &resultados() const { return resultados_; }
    // Chooses a result as a click on its row does.
    void elegir(const QJsonObject &municipio);

    static constexpr int kEsperaMs = 300;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void alCambiar(const QString &texto);
    QCoro::Task<> buscar(QString texto);
    void mostrarPanel();
    void cerrarPanel();
    void ubicarPanel();

    AppSearchField *campo_;
    std::function<void(const QJsonObject &)> onSelected_;
    Espera *espera_;
    QString pendiente_;
    QList<QJsonObject> resultados_;
    bool buscando_ = false;
    int consulta_ = 0;
    QPointer<QWidget> capa_;
    QPointer<AppSearchResultsPanel> panel_;
};
