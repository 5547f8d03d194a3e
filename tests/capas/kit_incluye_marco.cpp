// Must not compile: the interface kit sees nothing of the shell.
#include "widgets/app_shell.h"
