#include "cdrutils/frame_pattern.h"

#include "kutils/file.h"
#include "kutils/text.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace CDRUtils {
namespace {

using std::string_view;

constexpr string_view kDigits = "0123456789";
constexpr int kMaxWidth = 12;
constexpr int kMaxSubstituteLength = 15;

struct Placeholder {
    int width = 0;
    bool zeroPad = false;
    bool isUnsigned = false;
};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

/// Takes `opening`, an optional '0', a width and one of `closings` off the front of `text`, if they are all there.
std::optional<Placeholder> takeConversion(string_view& text, string_view opening, string_view closings)
{
    if (!text.starts_with(opening))
        return std::nullopt;
    const std::size_t end = text.find_first_not_of(kDigits, opening.size());
    if (end == text.npos || closings.find(text[end]) == closings.npos)
        return std::nullopt;

    Placeholder placeholder = {.zeroPad = text[opening.size()] == '0',
                               .isUnsigned = text[end] == 'u' || text[end] == 'U'};
    for (std::size_t i = opening.size(); i < end; ++i)
        placeholder.width = std::min(placeholder.width * 10 + (text[i] - '0'), kMaxWidth);
    text.remove_prefix(end + 1);
    return placeholder;
}

std::optional<Placeholder> takePlaceholder(string_view& text)
{
    if (const std::size_t hashes = std::min(text.find_first_not_of('#'), text.size())) {
        text.remove_prefix(hashes);
        return Placeholder{.width = static_cast<int>(std::min<std::size_t>(hashes, kMaxWidth)), .zeroPad = true};
    }
    if (const auto conversion = takeConversion(text, "%", "diuDIU"))
        return conversion;
    return takeConversion(text, "<frame", ">");
}

/// Takes everything before the first placeholder off the front of `text`.
string_view takeLiteral(string_view& text)
{
    const string_view whole = text;
    for (string_view probe = text; !text.empty() && !takePlaceholder(probe); probe = text)
        text.remove_prefix(text.starts_with("%%") ? 2 : 1);
    return whole.substr(0, whole.size() - text.size());
}

bool appendFrame(CdrString& path, const Placeholder& placeholder, std::int32_t frame, const char* substitute)
{
    char text[kMaxSubstituteLength + 1];
    if (frame == kUnknownFrame)
        KUtils::snprintfBounded(text, sizeof text, "%s", substitute ? substitute : "");
    else if (placeholder.isUnsigned && frame != kNoFrame)
        KUtils::snprintfBounded(text, sizeof text, placeholder.zeroPad ? "%0*u" : "%*u", placeholder.width,
                                static_cast<std::uint32_t>(frame));
    else
        formatPaddedInt(frame, text, placeholder.width, placeholder.zeroPad);
    return path.append(text);
}

/// Takes the run of digits that `text` ends with, and a '-' before it.
std::int32_t takeTrailingNumber(string_view& text)
{
    std::size_t start = text.find_last_not_of(kDigits) + 1;
    if (start > 0 && text[start - 1] == '-')
        --start;
    std::int32_t number = kUnknownFrame; // Stays when the digits are too many.
    std::from_chars(text.data() + start, text.data() + text.size(), number);
    text = text.substr(0, start);
    return number;
}

/// The file name without its folders and extension; empty when it has no extension.
string_view stemOf(string_view path)
{
    path.remove_prefix(KUtils::folderOf(path).size());
    const std::size_t dot = path.rfind('.');
    return path.substr(0, dot == path.npos ? 0 : dot);
}

} // namespace

bool hasFramePlaceholder(const char* path)
{
    string_view rest = path ? path : "";
    takeLiteral(rest);
    return !rest.empty();
}

CdrString expandFramePattern(const char* path, std::int32_t frame, const char* text)
{
    string_view rest = path ? path : "";
    const string_view folder = KUtils::folderOf(rest);
    rest.remove_prefix(folder.size());

    CdrString result;
    for (bool complete = result.append(folder); complete && !rest.empty();) {
        complete = result.append(takeLiteral(rest));
        if (const auto placeholder = takePlaceholder(rest); complete && placeholder)
            complete = appendFrame(result, *placeholder, frame, text);
    }
    return result;
}

void formatPaddedInt(std::int32_t value, char* buffer, int width, bool zeroPad)
{
    constexpr int kLongestNumber = 11;
    width = std::max(width, 0);
    if (value == kNoFrame)
        buffer[0] = 0;
    else
        KUtils::snprintfBounded(buffer, std::max(width, kLongestNumber) + 1, zeroPad ? "%0*d" : "%*d", width, value);
}

std::int32_t frameWrittenAs(const char* path, const char* pattern)
{
    string_view rest = pattern;
    rest.remove_prefix(KUtils::folderOf(rest).size());
    takeLiteral(rest);
    const string_view before(pattern, rest.data());
    if (rest.empty() || !string_view(path).starts_with(before))
        return kUnknownFrame;

    // What follows the placeholder may begin with a digit, so every length of the number gets its chance.
    const char* first = path + before.size();
    while (*first == ' ')
        ++first;
    for (const char* last = first + (*first == '-'); isDigit(*last); ++last) {
        std::int64_t number = 0;
        std::from_chars(first, last + 1, number);
        const auto frame = static_cast<std::int32_t>(number); // "%u" writes negative frames as large numbers.
        if (expandFramePattern(pattern, frame) == path)
            return frame;
    }
    return kUnknownFrame;
}

std::int32_t frameFromPattern(const char* fileName, const char* starPattern)
{
    string_view name = stemOf(fileName);
    string_view pattern = stemOf(starPattern);
    std::int32_t frame = kUnknownFrame;
    for (; !name.empty() && !pattern.empty(); pattern.remove_suffix(1)) {
        if (pattern.back() == '*' && isDigit(name.back())) {
            const std::int32_t number = takeTrailingNumber(name);
            if (number == kUnknownFrame || (frame != kUnknownFrame && number != frame))
                return kUnknownFrame;
            frame = number;
        } else if (pattern.back() == name.back()) {
            name.remove_suffix(1);
        } else {
            return kUnknownFrame;
        }
    }
    // One name has ended before the other. That is a mismatch if a folder separator is next in it.
    const bool nameLost = !pattern.empty() && !KUtils::folderOf(fileName).empty();
    const bool patternLost = !name.empty() && !KUtils::folderOf(starPattern).empty();
    return nameLost || patternLost ? kUnknownFrame : frame;
}

std::int32_t frameFromName(const char* fileName)
{
    const string_view stem = stemOf(fileName);
    string_view upToLastDigit = stem.substr(0, stem.find_last_of(kDigits) + 1);
    return takeTrailingNumber(upToLastDigit);
}

CdrString getFileExtension(const char* path)
{
    const string_view whole = path ? path : "";
    const std::size_t dot = whole.rfind('.');
    CdrString extension(dot == whole.npos ? string_view() : whole.substr(dot + 1));
    extension.toLower();
    return extension;
}

} // namespace CDRUtils
