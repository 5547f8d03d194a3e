#include "core/registro_solicitudes.h"
#include "core/privado.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>

RegistroSolicitudes::RegistroSolicitudes(const QString &destino)
{
    if (destino.isEmpty())
        return;
    if (destino == QStringLiteral("-")) {
        salida_ = stderr;
        return;
    }
    if (!privado::crearArchivo(destino) || !(salida_ = std::fopen(QFile::encodeName(destino).constData(), "a"))) {
        error_ = QStringLiteral("cannot open the request log %1").arg(destino);
        return;
    }
    propio_ = true;
}

RegistroSolicitudes::~RegistroSolicitudes()
{
    if (propio_)
        std::fclose(salida_);
}

void RegistroSolicitudes::anotar(const QString &metodo, const QString &patron, int status, qint64 nanosegundos, qint64 idNegocio)
{
    if (!salida_)
        return;
    QByteArray l;
    l.reserve(128);
    l += QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toLatin1();
    l += ' ';
    l += metodo.toLatin1();
    l += ' ';
    l += patron.isEmpty() ? QByteArrayLiteral("-") : patron.toUtf8();
    l += ' ';
    l += QByteArray::number(status);
    l += ' ';
    l += QByteArray::number(double(nanosegundos) / 1e6, 'f', 1);
    l += "ms negocio=";
    l += QByteArray::number(idNegocio);
    l += '\n';
    std::fwrite(l.constData(), 1, size_t(l.size()), salida_);
    std::fflush(salida_);
}
