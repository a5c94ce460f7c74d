// The library's own version, from the header it was built with.
#include "kalven/kalven.h"

extern "C" KALVEN_API const char* kalven_version(void) { return KALVEN_VERSION; }
