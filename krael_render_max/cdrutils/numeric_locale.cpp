/*
 * Switches LC_NUMERIC to "C" only when the decimal point is not already ".", and restores the
 * saved name at destruction.
 */
#include "cdrutils/numeric_locale.h"

#include "cdrutils/log.h"

#include <clocale>
#include <string_view>

namespace CDRUtils {

CNumericLocale::CNumericLocale()
{
    // Copied, because a later setlocale() may overwrite the returned string.
    if (const char* name = std::setlocale(LC_NUMERIC, nullptr))
        copyString(savedName_, name, sizeof savedName_);
    if (savedName_[0] && std::string_view(std::localeconv()->decimal_point) != ".")
        switched_ = std::setlocale(LC_NUMERIC, "C") != nullptr;
}

CNumericLocale::~CNumericLocale()
{
    if (switched_)
        std::setlocale(LC_NUMERIC, savedName_);
}

} // namespace CDRUtils
