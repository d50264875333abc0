#include "cdrutils/string.h"
#include "export.h"

extern "C" CINDRA_EXPORT void lengthen(CDRUtils::CdrString& text)
{
    text.append(", and far more than there was room for");
}
