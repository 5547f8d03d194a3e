#pragma once
// Money in the texts the server writes (messages, audit entries): "$ 1.234.567", whole pesos.
#include "common/dinero.h"

#include <QString>

QString textoPesos(const Dinero &monto);
