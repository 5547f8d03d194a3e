// Must not compile: the core layer sees no state holder.
#include "providers/auth_provider.h"
