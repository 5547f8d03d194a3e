#pragma once
// The results under a search field: the floating panel of rows (with its empty text, footer and
// "load more" near its end), a result row the keyboard can walk, and the panel's footer button.
#include <QPointer>
#include <QWidget>

#include <functional>

class QKeyEvent;
class QLabel;
class QScrollArea;
class QVBoxLayout;

class AppSearchResultsPanel : public QWidget {
    Q_OBJECT
public:
    explicit AppSearchResultsPanel(QWidget *parent = nullptr);
    QString emptyText() const;
    bool muestraVacio() const;
    // Builds rows 0..count-1 with `crear` (normally AppSearchResultTile).
    void setItems(int count, std::function<QWidget *(int indice)> crear);
    void setEmptyText(const QString &texto);
    void setFooter(QWidget *pie);
    void setMaxHeight(int alto);
    void setLoadingMore(bool cargando);
    // Width of the panel; 0 fills.
    void setAncho(int ancho);
    int itemCount() const { return count_; }
    QScrollArea *scrollArea() const { return scroll_; }

signals:
    // The list was scrolled to within 48 px of its end (load more).
    void cercaDelFinal();

private:
    void reconstruir();
    class OrvaneSurface *superficie_;
    QScrollArea *scroll_;
    QWidget *lista_;
    QVBoxLayout *filas_;
    QLabel *vacio_;
    QWidget *vacioCaja_;
    QPointer<QWidget> pie_;
    int count_ = 0;
    int maxAlto_ = 240;
    bool cargandoMas_ = false;
    std::function<QWidget *(int)> crear_;
};

class AppSearchResultTile : public QWidget {
    Q_OBJECT
public:
    AppSearchResultTile(const QString &icono, const QString &titulo, const QString &subtitulo,
                        std::function<void()> onTap, QWidget *parent = nullptr);

    // The row the keyboard is on (tinted as under the pointer).
    bool resaltada() const { return resaltada_; }
    void setResaltada(bool valor);
    // Chooses the row, as a click does.
    void activar();

    // The keyboard over the rows under `lista`, for the field that searches them: Down and Up move the
    // highlight, Enter chooses the highlighted row (the only row, when there is one; with several and
    // none highlighted it highlights the first). True when the key was used.
    static bool atenderTecla(QWidget *lista, const QKeyEvent *e);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    std::function<void()> onTap_;
    bool resaltada_ = false;
};

class AppSearchFooterButton : public QWidget {
    Q_OBJECT
public:
    AppSearchFooterButton(const QString &label, std::function<void()> onPressed, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};

