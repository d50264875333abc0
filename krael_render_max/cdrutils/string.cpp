#include "cdrutils/string.h"

#include "kutils/file.h"
#include "kutils/memory.h"
#include "kutils/utf8.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace CDRUtils {
namespace {

constexpr std::size_t kMaxLength = INT32_MAX - 1;

std::string_view viewOf(const char* text)
{
    return text ? text : "";
}

int toIndex(std::size_t position)
{
    return position == std::string_view::npos ? -1 : static_cast<int>(position);
}

CdrString concatenate(std::string_view head, std::string_view tail)
{
    CdrString result;
    if (result.assign(head))
        result.append(tail);
    return result;
}

} // namespace

CdrString::CdrString()
{
    static constexpr struct {
        Header header;
        char terminator;
    } kEmpty = {};
    text_ = const_cast<char*>(reinterpret_cast<const char*>(&kEmpty)) + sizeof(Header);
}

CdrString::~CdrString()
{
    if (ownsBlock()) {
        vfree(header().wide);
        vfree(&header());
    }
}

void CdrString::swap(CdrString& other) noexcept
{
    std::swap(text_, other.text_);
}

/// Moves the text to a block for `length` characters. The old block goes to `outgrown`, an empty string, because the
/// caller may be about to copy from it.
bool CdrString::grow(std::size_t length, CdrString& outgrown)
{
    const std::size_t capacity = std::min(length + (length + 17) / 8, kMaxLength + 1);
    auto* block =
        length <= kMaxLength ? static_cast<Header*>(KUtils::allocBytes(sizeof(Header) + capacity + 1)) : nullptr;
    if (!block) {
        truncate(0);
        return false;
    }
    std::memcpy(block, &header(), sizeof(Header) + header().length + 1);
    block->capacity = static_cast<std::int32_t>(capacity);
    if (ownsBlock())
        header().wide = nullptr; // It has moved.
    outgrown.text_ = std::exchange(text_, reinterpret_cast<char*>(block + 1));
    return true;
}

bool CdrString::replaceTail(int position, std::string_view text)
{
    if (text.empty()) {
        truncate(position);
        return true;
    }
    const std::size_t newLength = position + text.size();
    CdrString outgrown;
    if (std::cmp_greater_equal(newLength, header().capacity) && !grow(newLength, outgrown))
        return false;
    std::memmove(text_ + position, text.data(), text.size());
    setLength(static_cast<int>(newLength));
    return true;
}

char* CdrString::reserve(int length)
{
    length = std::max(length, 0);
    CdrString outgrown;
    return length < header().capacity || grow(length, outgrown) ? text_ : nullptr;
}

void CdrString::setLength(int length)
{
    if (!ownsBlock())
        return;
    header().length = length < 0 ? static_cast<std::int32_t>(std::strlen(text_)) : length;
    text_[header().length] = 0;
}

void CdrString::truncate(int length)
{
    if (length < this->length())
        setLength(std::max(length, 0));
}

const WCHAR* CdrString::wide()
{
    if (empty())
        return TEXT("");
    const int capacity = KUtils::utf8ToUtf16(text_, nullptr, 0) + 1;
    vfree(std::exchange(header().wide, KUtils::allocElements<WCHAR>(capacity)));
    if (!header().wide)
        return TEXT("");
    KUtils::utf8ToUtf16(text_, header().wide, capacity);
    return header().wide;
}

bool CdrString::equals(const char* text) const
{
    return viewOf(text_) == viewOf(text);
}

int CdrString::findChar(char c, int start) const
{
    return toIndex(view().find(c, std::max(start, 0)));
}

int CdrString::find(const char* text, int start) const
{
    return toIndex(view().find(viewOf(text), std::max(start, 0)));
}

CdrString CdrString::substr(int position, int length) const
{
    return CdrString(view().substr(std::clamp(position, 0, this->length()), std::max(length, 0)));
}

bool CdrString::assign(const char* text)
{
    return assign(viewOf(text));
}

bool CdrString::assign(std::string_view text)
{
    return replaceTail(0, text);
}

bool CdrString::assignWide(const WCHAR* text)
{
    truncate(0);
    return appendWide(text);
}

bool CdrString::append(const char* text)
{
    return append(viewOf(text));
}

bool CdrString::append(std::string_view text)
{
    return replaceTail(length(), text);
}

bool CdrString::appendWide(const WCHAR* text)
{
    const int added = text ? KUtils::utf16ToUtf8(text, nullptr, 0) : 0;
    if (added == 0)
        return true;
    if (!reserve(static_cast<int>(std::min<std::int64_t>(std::int64_t{length()} + added, INT32_MAX))))
        return false;
    KUtils::utf16ToUtf8(text, text_ + length(), added);
    setLength(length() + added);
    return true;
}

bool CdrString::formatV(const char* format, std::va_list arguments)
{
    std::va_list measured;
    va_copy(measured, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measured);
    va_end(measured);
    if (length < 0)
        return false;

    CdrString result; // Not in place: an argument may point into this string.
    char* text = result.reserve(length);
    if (text) {
        std::vsnprintf(text, static_cast<std::size_t>(length) + 1, format, arguments);
        result.setLength(length);
    }
    swap(result);
    return text != nullptr;
}

bool CdrString::format(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    const bool formatted = formatV(format, arguments);
    va_end(arguments);
    return formatted;
}

CdrString CdrString::formatted(const char* format, ...)
{
    CdrString result;
    std::va_list arguments;
    va_start(arguments, format);
    result.formatV(format, arguments);
    va_end(arguments);
    return result;
}

void CdrString::toLower()
{
    for (int i = 0; i < length(); ++i)
        if (text_[i] >= 'A' && text_[i] <= 'Z')
            text_[i] += 'a' - 'A';
}

int CdrString::replaceAll(const char* what, const char* with)
{
    const std::string_view pattern = viewOf(what);
    if (pattern.empty() || !with)
        return 0;

    CdrString result;
    std::string_view rest = view();
    int count = 0;
    bool complete = true;
    for (std::size_t at; complete && (at = rest.find(pattern)) != rest.npos; ++count) {
        complete = result.append(rest.substr(0, at)) && result.append(with);
        rest.remove_prefix(at + pattern.size());
    }
    if (count == 0)
        return 0;
    complete = complete && result.append(rest);
    swap(result);
    return complete ? count : 0;
}

bool CdrString::readFromFile(std::FILE* file)
{
    // Asking for the file's size costs two seeks, which is worth it only before a large allocation.
    constexpr std::int32_t kHarmlessLength = 4096;

    truncate(0);
    std::int32_t length = 0;
    if (std::fread(&length, sizeof length, 1, file) != 1 || length < 0)
        return false;
    if (length == 0)
        return true;
    if ((length > kHarmlessLength && length > KUtils::bytesLeftInFile(file)) || !reserve(length))
        return false;

    const bool complete = std::fread(text_, length, 1, file) == 1;
    setLength(complete ? length : 0);
    return complete;
}

CdrString operator+(const CdrString& a, const CdrString& b)
{
    return concatenate(a.view(), b.view());
}

CdrString operator+(const CdrString& a, const char* b)
{
    return concatenate(a.view(), viewOf(b));
}

CdrString operator+(const char* a, const CdrString& b)
{
    return concatenate(viewOf(a), b.view());
}

} // namespace CDRUtils
