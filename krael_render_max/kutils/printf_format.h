#pragma once

/// Has the compiler check a printf-style call. Arguments count from 1, and `this` is one of them.
#ifdef __MINGW32__
#define KUTILS_PRINTF(formatIndex, firstArgument) [[gnu::format(gnu_printf, formatIndex, firstArgument)]]
#else
#define KUTILS_PRINTF(formatIndex, firstArgument) [[gnu::format(printf, formatIndex, firstArgument)]]
#endif
