// Compiles: the shell sees the interface kit and the state holders.
#include "providers/auth_provider.h"
#include "widgets/navegador.h"
#include "widgets/shared/app_button.h"
#include "widgets/shell/menu_lateral.h"
