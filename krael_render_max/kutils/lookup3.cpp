/*
 * Hashes a byte range in steps of twelve bytes: each block but the last is added to three words
 * and stirred by mix, and the last goes through finish, which gives the result.
 */
#include "kutils/lookup3.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace KUtils {
namespace {

/// Each round works on the three words, with their roles moved on by one.
using State = std::array<std::uint32_t, 3>;

// Takes at most twelve bytes. A shorter rest is padded with zeros, and memcpy lets the input have
// any alignment.
void absorb(State& state, const std::byte* bytes, std::size_t length)
{
    State words = {};
    std::memcpy(words.data(), bytes, std::min(length, sizeof words));
    for (std::size_t i = 0; i < state.size(); ++i)
        state[i] += words[i];
}

void mix(State& state)
{
    // The first round changes word 0 with word 2 as source, then adds word 1 to word 2; the next
    // round starts from word 1.
    for (int i = 0; const int rotation : {4, 6, 8, 16, 19, 4}) {
        std::uint32_t& target = state[i % 3];
        std::uint32_t& source = state[(i + 2) % 3];
        target = (target - source) ^ std::rotl(source, rotation);
        source += state[++i % 3];
    }
}

std::uint32_t finish(State& state)
{
    for (int i = 1; const int rotation : {14, 11, 25, 16, 4, 14, 24}) {
        const std::uint32_t source = state[i % 3];
        std::uint32_t& target = state[++i % 3];
        target = (target ^ source) - std::rotl(source, rotation);
    }
    return state[2];
}

} // namespace

std::uint32_t lookup3(const void* bytes, std::size_t length)
{
    const std::uint32_t start = 0xDEADBEEF + static_cast<std::uint32_t>(length);
    if (length == 0)
        return start;

    State state = {start, start, start};
    const auto* next = static_cast<const std::byte*>(bytes);
    // Strictly greater, so that finish gets 1 to 12 bytes: 24 bytes take one round here and leave
    // 12, not none.
    for (; length > sizeof state; length -= sizeof state, next += sizeof state) {
        absorb(state, next, length);
        mix(state);
    }
    absorb(state, next, length);
    return finish(state);
}

} // namespace KUtils
