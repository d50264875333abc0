#pragma once

#include <cstddef>
#include <string_view>

namespace KUtils {

/// Walks a ';'-separated list of paths. Entries shorter than two characters are skipped, unless they come last.
class ListTokenizer {
public:
    /// The first entry, or null. `text` may be null, and must outlive the walk.
    const char* start(const char* text);
    /// The next entry, valid until the next call; null at the end.
    const char* next();

private:
    static constexpr std::size_t kMaxListLength = 51200;
    static constexpr std::size_t kMaxTokenLength = 1023;

    std::string_view rest_;
    char token_[kMaxTokenLength + 1];
};

} // namespace KUtils
