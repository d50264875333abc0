/*
 * Reports success by returning 0, with nothing to set up.
 */
#include "export.h"

extern "C" CINDRA_EXPORT int Initialize()
{
    return 0;
}
