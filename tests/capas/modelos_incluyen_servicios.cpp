// Must not compile: the models call no service; what calls one lives in services/ or with its caller.
#include "services/api_client.h"
