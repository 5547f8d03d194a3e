// Must not compile: the state holders see no interface kit.
#include "theme/app_theme.h"
