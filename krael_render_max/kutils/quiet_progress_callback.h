#pragma once

#include "kutils/progress_callback.h"

namespace KUtils {

/// A progress callback that answers the renderer's operations that this library does not use as the progress window
/// answers them: with nothing, with 0, or with the abort state.
class QuietProgressCallback : public ProgressCallback {
public:
    int reservedQuery1() override { return 0; }
    void reservedOperation1() override {}
    int reservedQuery2() override { return isAborted(); }
    int reservedQuery3() override { return 0; }
    void reservedOperation2() override {}
    void reservedOperation3() override {}
    void reservedOperation4() override {}
    void reservedOperation5() override {}
    void reservedOperation6() override {}
};

} // namespace KUtils
