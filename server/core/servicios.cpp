#include "core/servicios.h"

bool LimitadorIntentos::bloqueado(const QString &clave)
{
    auto it = fallos_.find(clave);
    if (it == fallos_.end())
        return false;
    const qint64 limite = QDateTime::currentSecsSinceEpoch() - ventanaSeg_;
    it->removeIf([&](qint64 t) { return t < limite; });
    return it->size() >= maximo_;
}

void LimitadorIntentos::fallo(const QString &clave)
{
    fallos_[clave].append(QDateTime::currentSecsSinceEpoch());
}

QString ahoraIso()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QString hoyIso()
{
    return QDate::currentDate().toString(Qt::ISODate);
}
