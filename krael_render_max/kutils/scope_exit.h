#pragma once

#include <utility>

namespace KUtils {

/// Runs a clean-up at the end of the scope, however the scope is left, unless dismissed.
template <typename F>
class [[nodiscard]] ScopeExit {
public:
    explicit ScopeExit(F cleanUp) : cleanUp_(std::move(cleanUp)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

    ~ScopeExit()
    {
        if (armed_)
            cleanUp_();
    }

    void dismiss() { armed_ = false; }

private:
    F cleanUp_;
    bool armed_ = true;
};

} // namespace KUtils
