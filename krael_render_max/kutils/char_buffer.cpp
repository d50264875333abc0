#include "kutils/char_buffer.h"

#include "kutils/text.h"

#include <cstring>
#include <utility>

namespace KUtils {

CharBuffer::CharBuffer(char* buffer, std::size_t capacity, Contents contents)
{
    if (!buffer || capacity == 0)
        return;
    text_ = buffer;
    capacity_ = capacity;
    if (contents == Contents::Keep)
        length_ = std::strlen(buffer);
    else
        clear();
}

bool CharBuffer::append(const char* text)
{
    const std::size_t added = text ? std::strlen(text) : 0;
    if (added == 0)
        return true;

    Block<char> outgrown; // `text` may lie in it.
    if (length_ + added >= capacity_ && !grow(length_ + added + 1, outgrown))
        return false;
    std::memcpy(text_ + length_, text, added);
    length_ += added;
    text_[length_] = 0;
    return true;
}

bool CharBuffer::appendInt(int value, int base)
{
    char digits[34];
    return append(intToString(value, digits, base, sizeof digits));
}

bool CharBuffer::reserve(std::size_t bytes)
{
    Block<char> outgrown;
    return bytes <= capacity_ || grow(bytes, outgrown);
}

bool CharBuffer::grow(std::size_t bytes, Block<char>& outgrown)
{
    constexpr std::size_t kChunk = 1024;
    const std::size_t capacity = bytesFor<char[kChunk]>((bytes - 1) / kChunk + 1);
    Block<char> block(allocElements<char>(capacity));
    if (!block)
        return false;
    std::memcpy(block.get(), data(), length_ + 1);
    outgrown = std::exchange(owned_, std::move(block));
    text_ = owned_.get();
    capacity_ = capacity;
    return true;
}

void CharBuffer::clear()
{
    if (text_)
        text_[0] = 0;
    length_ = 0;
}

void CharBuffer::freeMem()
{
    owned_.reset();
    text_ = nullptr;
    length_ = capacity_ = 0;
}

} // namespace KUtils
