// Must not compile: the session router is the application's, above the shell.
#include "enrutador_sesion.h"
