// Must not compile: the state holders see no screen.
#include "widgets/dialogos/cliente_modal.h"
