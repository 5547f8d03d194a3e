#pragma once
// The round mark of a document line in the read-only details (a sale, a quotation, a contract):
// a service or a product icon in the accent colour on the accent's soft tint, 34 px.
#include <QWidget>

class IconoLinea : public QWidget {
    Q_OBJECT
public:
    IconoLinea(bool servicio, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;
};
