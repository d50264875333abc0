#include "kutils/list_tokenizer.h"

namespace KUtils {

const char* ListTokenizer::start(const char* text)
{
    rest_ = std::string_view(text ? text : "").substr(0, kMaxListLength);
    return next();
}

const char* ListTokenizer::next()
{
    while (!rest_.empty()) {
        const std::string_view entry = rest_.substr(0, rest_.find(';'));
        const bool isLast = entry.size() == rest_.size();
        rest_.remove_prefix(isLast ? entry.size() : entry.size() + 1);
        if (isLast || entry.size() >= 2) {
            token_[entry.copy(token_, kMaxTokenLength)] = 0;
            return token_;
        }
    }
    return nullptr;
}

} // namespace KUtils
