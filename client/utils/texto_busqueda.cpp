/*
 * Folds text by decomposing it to NFD, dropping the separated accent marks, lower-casing the rest
 * and collapsing blanks; both predicates fold each side first.
 */
#include "utils/texto_busqueda.h"

namespace texto_busqueda {
QString plegar(const QString &texto)
{
    const QString d = texto.normalized(QString::NormalizationForm_D);
    QString r;
    r.reserve(d.size());
    for (const QChar ch : d)
        if (ch.category() != QChar::Mark_NonSpacing)
            r += ch.toLower();
    return r.simplified();
}

bool empiezaCon(const QString &texto, const QString &tecleado)
{
    // An empty or all-blank typed text folds to "", which every text starts with and contains.
    return plegar(texto).startsWith(plegar(tecleado));
}

bool contiene(const QString &texto, const QString &tecleado)
{
    return plegar(texto).contains(plegar(tecleado));
}
}
