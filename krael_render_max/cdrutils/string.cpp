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

} // namespace

char* CdrString::newText(std::size_t length)
{
    if (length > kMaxLength)
        return nullptr;
    const std::size_t capacity = std::min(length + (length + 17) / 8, kMaxLength + 1);
    auto* header = static_cast<Header*>(KUtils::allocBytes(sizeof(Header) + capacity + 1));
    if (!header)
        return nullptr;
    *header = {static_cast<std::int32_t>(capacity), 0, nullptr};
    char* text = reinterpret_cast<char*>(header + 1);
    text[0] = 0;
    return text;
}

char* CdrString::unallocatedText()
{
    // Our own code never writes or frees it; another module that grew such a string would free it, so it is handed
    // out only for when the heap is exhausted, or to a temporary that grows before anybody else sees it.
    static constexpr struct {
        Header header;
        char terminator;
    } kUnallocated = {};
    return const_cast<char*>(reinterpret_cast<const char*>(&kUnallocated)) + sizeof(Header);
}

char* CdrString::emptyText()
{
    char* text = newText(0);
    return text ? text : unallocatedText();
}

CdrString::CdrString() : text_(emptyText()) {}

CdrString::CdrString(const char* text) : CdrString(viewOf(text)) {}

CdrString::CdrString(std::string_view text) : text_(newText(text.size()))
{
    if (!text_) {
        text_ = emptyText();
        return;
    }
    std::memcpy(text_, text.data(), text.size());
    setLength(static_cast<int>(text.size()));
}

CdrString::CdrString(CdrString&& other) noexcept : text_(std::exchange(other.text_, emptyText())) {}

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

/// Moves the text to a block for `length` characters. The old block goes to `outgrown`, because the caller may be
/// about to copy from it.
bool CdrString::grow(std::size_t length, OldBlock& outgrown)
{
    char* text = newText(length);
    if (!text) {
        truncate(0);
        return false;
    }
    Header& moved = reinterpret_cast<Header*>(text)[-1];
    moved.length = header().length;
    moved.wide = header().wide;
    std::memcpy(text, text_, static_cast<std::size_t>(header().length) + 1);
    if (ownsBlock())
        outgrown.reset(&header());
    text_ = text;
    return true;
}

CdrString CdrString::concatenate(std::string_view head, std::string_view tail)
{
    char* text = newText(head.size() + tail.size());
    CdrString result(Adopt{}, text ? text : emptyText());
    if (text) {
        std::memcpy(text, head.data(), head.size());
        std::memcpy(text + head.size(), tail.data(), tail.size());
        result.setLength(static_cast<int>(head.size() + tail.size()));
    }
    return result;
}

bool CdrString::replaceTail(int position, std::string_view text)
{
    if (text.empty()) {
        truncate(position);
        return true;
    }
    const std::size_t newLength = position + text.size();
    OldBlock outgrown;
    if (std::cmp_greater_equal(newLength, header().capacity) && !grow(newLength, outgrown))
        return false;
    std::memmove(text_ + position, text.data(), text.size());
    setLength(static_cast<int>(newLength));
    return true;
}

char* CdrString::reserve(int length)
{
    length = std::max(length, 0);
    OldBlock outgrown;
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

    char* text = newText(length); // Not in place: an argument may point into this string.
    if (!text) {
        truncate(0);
        return false;
    }
    CdrString result(Adopt{}, text);
    std::vsnprintf(text, static_cast<std::size_t>(length) + 1, format, arguments);
    result.setLength(length);
    swap(result);
    return true;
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

    CdrString result(Adopt{}, unallocatedText()); // Spares a block that the first append would replace.
    std::string_view rest = view();
    int count = 0;
    bool complete = true;
    for (std::size_t at; complete && (at = rest.find(pattern)) != rest.npos; ++count) {
        complete = result.append(rest.substr(0, at)) && result.append(with);
        rest.remove_prefix(at + pattern.size());
    }
    if (count == 0)
        return 0;
    if (!(complete && result.append(rest))) {
        truncate(0);
        return 0;
    }
    if (!result.ownsBlock()) {
        truncate(0); // Everything was replaced by nothing: keep our own block rather than take the shared one.
        return count;
    }
    swap(result);
    return count;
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

} // namespace CDRUtils
