#pragma once
// Many new products of one business written at once (implemented with crear in
// modulos/productos.cpp, whose checks and rows it shares).
#include <QJsonObject>
#include <QtGlobal>

#include <vector>

class Contexto;

namespace productos {
// New products of one business written many at a time, in the caller's transaction, on PostgreSQL
// (the whole-business import): each body is checked as crear checks it when it is added, and the
// waiting ones are written together once `tope` of them wait and on escribir(): the rows crear
// writes one product after another (record, words, branch row with its opening stock, history and
// audit entries, in the order the bodies came) in a few statements for all of them. A body this path does
// not take (without a code or a branch) or would refuse, and every waiting body when one of them
// repeats a key or a product of the business holds one or their branch is not active, go through
// crear one by one, so a refusal is crear's own for the same body. A refusal raises ErrorApi, and
// fallida() names the body it is for (the etiqueta it came with).
class Altas {
public:
    Altas(Contexto &c, qint64 idNegocio, int tope = 500);
    ~Altas();
    Altas(const Altas &) = delete;
    Altas &operator=(const Altas &) = delete;
    void agregar(int etiqueta, const QJsonObject &datos);
    void escribir();
    int fallida() const { return fallida_; }

private:
    struct Pendiente;
    bool enLote() const;
    Contexto &c_;
    qint64 n_;
    int tope_;
    int fallida_ = 0;
    std::vector<Pendiente> pendientes_;
};
}
