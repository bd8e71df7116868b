// libtarvelon.so: the API's code comes whole from tarvelon_api; this file gives the shared
// library a source of its own.
#include "tarvelon/tarvelon.h"
