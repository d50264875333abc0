#pragma once

#include <atomic>
#include <cstdint>

/// The largest value of a parameter with which a render can still finish. A larger one is used as this, and the log
/// warns of it: the first time, and again whenever the value asked for changes. Any thread may apply it.
class ParameterLimit {
public:
    /// `name` is the parameter's, and outlives the limit. `least` matters where a negative value counts as its size.
    constexpr ParameterLimit(const char* name, int32_t most, int32_t least = INT32_MIN)
        : name_(name), least_(least), most_(most)
    {}

    /// `asked`, limited to the range from least to most.
    int32_t apply(int32_t asked);

private:
    const char* name_;
    int32_t least_;
    int32_t most_;
    std::atomic<int32_t> reported_ = 0; ///< 0 while nothing has been reported.
};
