// Must not compile: the layout engine paints; it has no widgets.
#include <QWidget>
