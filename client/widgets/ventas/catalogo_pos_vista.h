#pragma once
// The point of sale's catalogue page on Qt's model/view: ModeloCatalogoPos holds the 30 entries of
// the page shown, FilaCatalogoPos paints each one (kind, name, the badge "1/X" of a product sold by
// fractions, reference and stock or
// code, price, and "SIN STOCK", "SOLO POR ORDEN" or the add mark), ListaCatalogoPos reports the
// entry chosen by click or Enter, and PaginadorCompacto pages under it.
//
//   modelo->setPagina(estado.items, auth.permiteInventarioNegativo());
//   connect(lista, &ListaCatalogoPos::elegida, this, [this](const ItemCatalogo &e) { abrirEditor(e); });
//
// A product without stock while negative stock is not allowed is blocked: dimmed, and choosing it
// does nothing.
#include "models/item_catalogo.h"
#include "widgets/shared/fila_pintada.h"

#include <QAbstractListModel>
#include <QList>
#include <QListView>
#include <QWidget>

class OrvanePressable;
class QLabel;

// What a catalogue row shows, from its entry and the business's negative-stock setting.
struct FilaCatalogo {
    bool servicio = false;
    double stockEmpaquetado = 0;      // `stock_empaquetado`, else `stock_actual`
    double stockMenudeo = 0;
    bool sinStock = false;            // a product with neither packaged nor retail stock
    bool bloqueada = false;           // out of stock while negative stock is not allowed
    bool fraccionable = false;
    bool soloPorOrden = false;        // a service that only a service order may sell

    static FilaCatalogo de(const ItemCatalogo &e, bool negativoPermitido);
    // "REF: R-1 | STOCK: 3 Unidad" for a product, "COD: S-4  ·  Servicio" for a service.
    static QString detalle(const ItemCatalogo &e);
};

class ModeloCatalogoPos : public QAbstractListModel {
    Q_OBJECT
public:
    enum Rol { RolItem = Qt::UserRole + 1, RolBloqueada };

    // What a row paints, worked out once per page.
    struct Vista {
        FilaCatalogo fila;
        QString detalle;
        QString precio;
    };

    explicit ModeloCatalogoPos(QObject *parent = nullptr);
    void setPagina(QList<ItemCatalogo> items, bool negativoPermitido);
    const QList<ItemCatalogo> &items() const { return items_; }
    const Vista &vista(int fila) const { return vistas_.at(fila); }
    bool negativoPermitido() const { return negativo_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QList<ItemCatalogo> items_;
    QList<Vista> vistas_;
    bool negativo_ = false;
};

class FilaCatalogoPos : public fila_pintada::Delegado {
    Q_OBJECT
public:
    explicit FilaCatalogoPos(QObject *parent = nullptr);
    void paint(QPainter *p, const QStyleOptionViewItem &opcion, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &opcion, const QModelIndex &index) const override;
};

class ListaCatalogoPos : public QListView {
    Q_OBJECT
public:
    explicit ListaCatalogoPos(ModeloCatalogoPos *modelo, QWidget *parent = nullptr);
    ModeloCatalogoPos *modelo() const { return modelo_; }
    int filaBajoCursor() const { return hover_; }

signals:
    // An entry that is not blocked was clicked, or chosen with Enter.
    void elegida(const ItemCatalogo &entrada);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void elegir(const QModelIndex &i);
    ModeloCatalogoPos *modelo_;
    int hover_ = -1;
    QPersistentModelIndex presionada_;
};

// "37 resultados   ‹  2 / 5  ›" under the catalogue.
class PaginadorCompacto : public QWidget {
    Q_OBJECT
public:
    explicit PaginadorCompacto(QWidget *parent = nullptr);
    void setDatos(int pagina, int totalPaginas, qint64 total);
    QString textoTotal() const;
    QString textoPagina() const;
    OrvanePressable *anterior() const { return anterior_; }
    OrvanePressable *siguiente() const { return siguiente_; }

signals:
    void paginaPedida(int pagina);

private:
    QLabel *total_, *pagina_;
    OrvanePressable *anterior_, *siguiente_;
    int p_ = 1, P_ = 1;
};
