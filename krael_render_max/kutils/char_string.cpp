#include "kutils/char_string.h"

#include <algorithm>
#include <cstring>

namespace KUtils {

CharString::CharString(const char* text)
{
    if (!text)
        return;
    const std::size_t bytes = std::strlen(text) + 1;
    buffer_ = SharedBuffer(bytes);
    if (buffer_)
        std::memcpy(buffer_.data(), text, bytes);
}

int CharString::length() const
{
    return buffer_ ? static_cast<int>(std::strlen(ptr())) : 0;
}

char* CharString::reserve(int length, bool keep)
{
    const int kept = keep ? std::min(length, this->length()) : 0;
    const std::size_t bytes = static_cast<std::size_t>(length) + 1;
    if (length < 0) {
        buffer_ = {};
    } else if (buffer_.referenceCount() == 1) {
        buffer_.resize(bytes);
    } else {
        const SharedBuffer shared = std::exchange(buffer_, SharedBuffer(bytes));
        if (buffer_ && kept > 0)
            std::memcpy(buffer_.data(), shared.data(), kept);
    }

    auto* text = static_cast<char*>(buffer_.data());
    if (text)
        text[kept] = text[length] = 0;
    return text;
}

} // namespace KUtils
