// Must not compile: the domain dialogs sit above the shell.
#include "widgets/dialogos/cliente_modal.h"
