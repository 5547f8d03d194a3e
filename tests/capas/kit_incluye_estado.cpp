// Must not compile: the interface kit sees no state holder.
#include "providers/lista_remota.h"
