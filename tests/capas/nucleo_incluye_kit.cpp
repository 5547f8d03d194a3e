// Must not compile: the core layer sees no interface kit.
#include "widgets/shared/app_button.h"
