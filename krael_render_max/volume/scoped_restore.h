#pragma once

#include <type_traits>

/// Gives a variable its present value back at the end of the scope.
template <typename T>
class [[nodiscard]] ScopedRestore {
public:
    explicit ScopedRestore(T& variable) : variable_(variable), saved_(variable) {}

    /// Also assigns `value` for the time being.
    ScopedRestore(T& variable, const std::type_identity_t<T>& value) : ScopedRestore(variable) { variable = value; }

    ScopedRestore(const ScopedRestore&) = delete;
    ScopedRestore& operator=(const ScopedRestore&) = delete;
    ~ScopedRestore() { variable_ = saved_; }

private:
    T& variable_;
    const T saved_;
};
