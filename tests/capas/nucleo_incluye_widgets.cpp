// Must not compile: the data layers (utilities, models, services) have no widgets.
#include <QWidget>
