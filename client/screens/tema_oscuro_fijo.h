#pragma once
// The super administrator's pages always draw themselves in the dark theme, whatever the theme
// preference. The kit reads the palette in effect, so while at least one such page is shown the
// dark theme is in effect for the whole window; when the last one is hidden (the dashboard is
// pushed over the console, or the page is closed) the theme it found comes back.
#include <QObject>

class QWidget;

class TemaOscuroFijo : public QObject {
    Q_OBJECT
public:
    // Follows the page's show and hide events; owned by the page.
    static void instalar(QWidget *pagina);
    // How many such pages are shown now.
    static int visibles();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    explicit TemaOscuroFijo(QWidget *pagina);
    ~TemaOscuroFijo() override;
    void mostrada();
    void ocultada();
    bool contada_ = false;
};
