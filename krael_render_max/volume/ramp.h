#pragma once

#include "kutils/numeric.h"

/// The main plug-in tabulates each colour and opacity curve into this many entries over [0, 1].
inline constexpr int kRampSize = 8000;

/// The entry for a mapped channel value. Any value is safe; NaN gives the first entry.
inline int rampIndex(float value)
{
    return int(KUtils::clampSafe(value * kRampSize + 0.5f, 0.0f, float(kRampSize - 1)));
}
