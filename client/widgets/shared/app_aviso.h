#pragma once
// AppAviso: a rounded notice box with an icon and a small text, in the warning tone (10 % tint,
// 30 % border of the warning colour) or the neutral tone (the accent's). Hidden while its text
// is empty.
//
//   auto *a = new AppAviso(AppAviso::Tono::neutro, this);
//   a->setTexto(resultado.texto());
#include <QWidget>

class QLabel;
class AppIconView;

class AppAviso : public QWidget {
    Q_OBJECT
public:
    enum class Tono { advertencia, neutro };
    explicit AppAviso(Tono tono, QWidget *parent = nullptr);
    AppAviso(const QString &texto, Tono tono, QWidget *parent = nullptr);
    void setTexto(const QString &texto);
    QString texto() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Tono tono_;
    QLabel *texto_;
};
