/*
 * Answers the restaurant screens' questions about an order line and labels its table. A transition
 * table maps each state to the states a line may move to. The send, serve and edit checks reduce
 * to that table plus the "pedida" test. Table names and diner counts may arrive as a number or a
 * text, and both go through one shared conversion.
 */
#include "models/cocina_estados.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace cocina_estados {
Estado de(const QJsonValue &v)
{
    return v.isString() ? Estado(v.toString()) : std::nullopt;
}

bool transicionLineaValida(const Estado &desde, const QString &hacia)
{
    // Anulada has no entry, so it and any unknown state get an empty list and can move nowhere;
    // lista may go back to en_preparacion.
    static const QHash<QString, QStringList> t = {{kPedida, {kEnPreparacion, kAnulada}},
                                                  {kEnPreparacion, {kLista, kServida, kAnulada}},
                                                  {kLista, {kServida, kEnPreparacion, kAnulada}},
                                                  {kServida, {kAnulada}}};
    // A missing state never has a transition, whatever the target.
    return desde && t.value(*desde).contains(hacia);
}

bool esEditable(const Estado &e)
{
    // A line with no state yet counts as editable, as does an ordered one.
    return !e || *e == kPedida;
}

bool puedeEnviarse(const Estado &e)
{
    // Only "pedida" passes both: the table sends only pedida to en_preparacion, and a missing
    // state fails the table even though esEditable accepts it.
    return transicionLineaValida(e, kEnPreparacion) && esEditable(e);
}

bool puedeServirse(const Estado &e)
{
    // True only for en_preparacion and lista, the two states whose lists include servida.
    return transicionLineaValida(e, kServida);
}

bool yaFueACocina(const Estado &e)
{
    return e && (*e == kEnPreparacion || *e == kLista || *e == kServida);
}

QString etiquetaEstadoLinea(const QString &estado)
{
    static const QHash<QString, QString> e = {{kPedida, QStringLiteral("Pedida")},
                                              {kEnPreparacion, QString::fromUtf8("En preparación")},
                                              {kLista, QStringLiteral("Lista")},
                                              {kServida, QStringLiteral("Servida")},
                                              {kAnulada, QStringLiteral("Anulada")}};
    if (estado.isEmpty())
        return QString::fromUtf8("—");
    // A state outside the table is shown as received rather than hidden.
    return e.value(estado, estado);
}
}

namespace etiqueta_mesa {
namespace {
QString comoTexto(const QJsonValue &v)
{
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Whole numbers lose their decimal part in the text, so 12.0 gives "12" while 2.5 stays
        // "2.5"; booleans, arrays and objects give an empty text.
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d);
    }
    return v.isString() ? v.toString() : QString();
}
}

QString etiquetaMesa(const QJsonValue &nombre)
{
    // Accented Spanish letters count, so "Baño" matches just like "Terraza 3"; "B2" does not match
    // and becomes "Mesa B2".
    static const QRegularExpression palabra(QString::fromUtf8("[A-Za-zÁÉÍÓÚÜÑáéíóúüñ]{3,}"));
    const QString n = comoTexto(nombre).trimmed();
    if (n.isEmpty())
        return QStringLiteral("Mesa");
    if (palabra.match(n).hasMatch())
        return n;
    return QStringLiteral("Mesa ") + n;
}

QString textoComensales(const QJsonValue &comensales)
{
    if (comensales.isUndefined() || comensales.isNull())
        return QString::fromUtf8("— comensales");
    const QString t = comoTexto(comensales);
    bool ok = false;
    // Only a value that parses as exactly 1 is singular: "1.5" fails to parse and gives "1.5
    // comensales", and an empty text gives " comensales".
    if (t.trimmed().toLongLong(&ok) == 1 && ok)
        return QStringLiteral("1 comensal");
    return t + QStringLiteral(" comensales");
}
}
