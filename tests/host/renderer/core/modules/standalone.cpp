/*
 * Grows and destroys strings that the caller constructed, from inside a separate library.
 */
#include "cdrutils/string.h"
#include "export.h"

#include <memory>

extern "C" CINDRA_EXPORT void lengthen(CDRUtils::CdrString& text)
{
    text.append(", and far more than there was room for");
}

extern "C" CINDRA_EXPORT void destroy(CDRUtils::CdrString* text)
{
    std::destroy_at(text);
}
