#include "cdrutils/tokenizer.h"

#include <cstring>

namespace CDRUtils {
namespace {

bool isTokenByte(char c, const char* separators)
{
    return static_cast<signed char>(c) > ' ' && !(separators && std::strchr(separators, c));
}

} // namespace

void CdrTokenizer::skipSeparators(const char* separators)
{
    for (; text_[position_] != 0 && !isTokenByte(text_[position_], separators); ++position_)
        if (text_[position_] == '\n')
            ++line_;
}

bool CdrTokenizer::nextToken(CdrString& token, const char* separators)
{
    if (position_ >= text_.length())
        return false;

    skipSeparators(separators);
    const int start = position_;
    while (isTokenByte(text_[position_], separators))
        ++position_;
    token.assign(text_.view().substr(start, position_ - start));
    return !token.empty();
}

} // namespace CDRUtils
