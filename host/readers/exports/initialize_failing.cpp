// For the variants that the bridge must refuse.

#include "export.h"

extern "C" CINDRA_EXPORT int Initialize()
{
    return 1;
}
