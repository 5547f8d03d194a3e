#include "widgets/shared/anchos_columnas.h"

#include <algorithm>

namespace anchos_columnas {
namespace {
struct Parte {
    int minimo = 0;
    int maximo = 0;   // 0: no limit
    int flex = 0;     // 0: exactly `minimo`
};

// The flexible parts share what the others leave, by flex, each between its minimum and its maximum.
QList<int> compartir(const QList<Parte> &partes, int disponible)
{
    const int n = int(partes.size());
    QList<int> anchos(n, 0);
    QList<bool> libre(n, false);
    int resto = disponible;
    for (int i = 0; i < n; ++i) {
        libre[i] = partes[i].flex > 0;
        if (!libre[i]) {
            anchos[i] = partes[i].minimo;
            resto -= anchos[i];
        }
    }
    // Every share of a round comes from the same rest. The parts under their minimum are set to it
    // and the others share again; then those over their maximum. Each round sets at least one part.
    for (;;) {
        int flexTotal = 0;
        for (int i = 0; i < n; ++i)
            if (libre[i])
                flexTotal += partes[i].flex;
        if (flexTotal == 0)
            break;
        const int repartible = std::max(0, resto);
        const auto cuota = [&](int i) { return repartible * partes[i].flex / flexTotal; };
        bool fijado = false;
        for (int i = 0; i < n; ++i)
            if (libre[i] && cuota(i) < partes[i].minimo) {
                anchos[i] = partes[i].minimo;
                libre[i] = false;
                fijado = true;
            }
        if (!fijado)
            for (int i = 0; i < n; ++i)
                if (libre[i] && partes[i].maximo > 0 && cuota(i) > partes[i].maximo) {
                    anchos[i] = partes[i].maximo;
                    libre[i] = false;
                    fijado = true;
                }
        if (fijado) {
            resto = disponible;
            for (int i = 0; i < n; ++i)
                if (!libre[i])
                    resto -= anchos[i];
            continue;
        }
        // The last flexible part takes the pixels the integer shares leave over.
        int usado = 0, ultima = -1;
        for (int i = 0; i < n; ++i) {
            if (!libre[i])
                continue;
            anchos[i] = cuota(i);
            usado += anchos[i];
            ultima = i;
        }
        if (ultima >= 0)
            anchos[ultima] += repartible - usado;
        break;
    }
    return anchos;
}
}

QList<int> repartir(const QList<Columna> &columnas, int disponible)
{
    disponible = std::max(0, disponible);
    QList<Parte> enteras, nombresPrimero;
    int todoCompleto = 0;
    for (const Columna &c : columnas) {
        const int minimo = c.flex > 0 ? c.minimo : std::max(c.minimo, c.fijo);
        const int completo = std::max(minimo, c.deseado);
        todoCompleto += completo;
        enteras.append({.minimo = completo, .flex = c.flex});
        // Short of room: only the columns of names flex, up to their whole content.
        const bool nombres = c.flex > 0 && c.deseado > minimo;
        nombresPrimero.append({.minimo = minimo, .maximo = nombres ? c.deseado : 0, .flex = nombres ? c.flex : 0});
    }
    return compartir(todoCompleto <= disponible ? enteras : nombresPrimero, disponible);
}
}
