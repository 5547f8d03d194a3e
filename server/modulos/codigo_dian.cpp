#include "modulos/codigo_dian.h"

#include <QCryptographicHash>
#include <QStringList>

namespace codigo_dian {

QString importe(Dinero valor)
{
    const qint64 centavos = valor.centavos();
    const bool negativo = centavos < 0;
    const quint64 v = negativo ? quint64(-centavos) : quint64(centavos);
    return QStringLiteral("%1%2.%3").arg(negativo ? QStringLiteral("-") : QString()).arg(v / 100).arg(v % 100, 2, 10, QLatin1Char('0'));
}

QString fecha(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd"));
}

QString hora(const QDateTime &t)
{
    const int desfase = t.offsetFromUtc();
    const int minutos = (desfase < 0 ? -desfase : desfase) / 60;
    return t.toString(QStringLiteral("HH:mm:ss")) + (desfase < 0 ? QLatin1Char('-') : QLatin1Char('+'))
           + QStringLiteral("%1:%2").arg(minutos / 60, 2, 10, QLatin1Char('0')).arg(minutos % 60, 2, 10, QLatin1Char('0'));
}

QString nitSinDv(const QString &nit)
{
    QString base = nit.section(QLatin1Char('-'), 0, 0);
    base.remove(QLatin1Char('.'));
    base.remove(QLatin1Char(' '));
    return base;
}

QString cadena(const Campos &c)
{
    const QString ambiente = c.produccion ? QStringLiteral("1") : QStringLiteral("2");
    const QString inicio = c.numero + fecha(c.emitido) + hora(c.emitido);
    switch (c.clase) {
    case Clase::CUFE:
    case Clase::CUDE:
        return inicio + importe(c.subtotal) + QStringLiteral("01") + importe(c.iva) + QStringLiteral("04") + importe(c.inc)
               + QStringLiteral("03") + importe(c.ica) + importe(c.total) + c.nitEmisor + c.numeroTercero + c.clave + ambiente;
    case Clase::CUDS:
        return inicio + importe(c.subtotal) + QStringLiteral("01") + importe(c.iva) + importe(c.total) + c.numeroTercero
               + c.nitEmisor + c.clave + ambiente;
    case Clase::CUNE:
        return inicio + importe(c.subtotal) + importe(c.deducciones) + importe(c.total) + c.nitEmisor + c.numeroTercero
               + c.tipoXml + c.clave + ambiente;
    }
    return {};
}

QString codigo(const Campos &c)
{
    return QString::fromLatin1(QCryptographicHash::hash(cadena(c).toUtf8(), QCryptographicHash::Sha384).toHex());
}

QString urlValidacion(const QString &codigo, bool produccion)
{
    return (produccion ? QStringLiteral("https://catalogo-vpfe.dian.gov.co/document/searchqr?documentkey=")
                       : QStringLiteral("https://catalogo-vpfe-hab.dian.gov.co/document/searchqr?documentkey="))
           + codigo;
}

QString textoQr(const Campos &c, const QString &codigo)
{
    QStringList l;
    switch (c.clase) {
    case Clase::CUNE:
        l << QStringLiteral("NumNIE: ") + c.numero << QStringLiteral("FecNIE: ") + fecha(c.emitido)
          << QStringLiteral("HorNIE: ") + hora(c.emitido) << QStringLiteral("NitNIE: ") + c.nitEmisor
          << QStringLiteral("DocEmp: ") + c.numeroTercero << QStringLiteral("ValDev: ") + importe(c.subtotal)
          << QStringLiteral("ValDed: ") + importe(c.deducciones) << QStringLiteral("ValTol: ") + importe(c.total)
          << QStringLiteral("CUNE: ") + codigo;
        break;
    default: {
        const QString etiqueta = c.clase == Clase::CUFE ? QStringLiteral("CUFE") : c.clase == Clase::CUDE ? QStringLiteral("CUDE")
                                                                                                            : QStringLiteral("CUDS");
        l << QStringLiteral("NumFac: ") + c.numero << QStringLiteral("FecFac: ") + fecha(c.emitido)
          << QStringLiteral("HorFac: ") + hora(c.emitido) << QStringLiteral("NitFac: ") + c.nitEmisor
          << QStringLiteral("DocAdq: ") + c.numeroTercero << QStringLiteral("ValFac: ") + importe(c.subtotal)
          << QStringLiteral("ValIva: ") + importe(c.iva) << QStringLiteral("ValOtroIm: ") + importe(c.inc + c.ica)
          << QStringLiteral("ValTolFac: ") + importe(c.total) << etiqueta + QStringLiteral(": ") + codigo;
        break;
    }
    }
    l << QStringLiteral("QRCode: ") + urlValidacion(codigo, c.produccion);
    return l.join(QLatin1Char('\n'));
}
}
