#pragma once
// What the product writes and the inventory read model (modulos/productos_inventario.cpp) share.
#include <QString>

namespace productos {
// The columns of a product's record, as every read of it selects them.
extern const QString kColumnas;
// The expression the lists sort names by.
extern const QString kOrdenNombre;
// The word index's entity of products.
extern const QString kIndice;
}
