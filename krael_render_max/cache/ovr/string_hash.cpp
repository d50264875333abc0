/*
 * Hashes a text in blocks of twelve bytes, held as three 32-bit words. Each block is added to the
 * state, which is then mixed if text remains and finished if that block was the last.
 */
#include "cache/ovr/string_hash.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

using State = std::array<uint32_t, 3>;

/// Adds the next twelve bytes, padded with zeros, and takes them off the text.
void absorb(State& state, std::string_view& text)
{
    State words{};
    const size_t bytes = std::min(text.size(), sizeof words);
    std::memcpy(words.data(), text.data(), bytes);
    text.remove_prefix(bytes);
    for (size_t i = 0; i < state.size(); ++i)
        state[i] += words[i];
}

void mix(State& state)
{
    int round = 0;
    for (const int rotation : {4, 6, 8, 16, 19, 4}) {
        uint32_t& target = state[round % 3];
        uint32_t& source = state[(round + 2) % 3];
        target = (target - source) ^ std::rotl(source, rotation);
        source += state[++round % 3];
    }
}

void finish(State& state)
{
    int round = 1;
    for (const int rotation : {14, 11, 25, 16, 4, 14, 24}) {
        const uint32_t source = state[round % 3];
        uint32_t& target = state[++round % 3];
        target = (target ^ source) - std::rotl(source, rotation);
    }
}

} // namespace

uint32_t hashString(std::string_view text)
{
    State state;
    state.fill(0xDEADBEEF + uint32_t(text.size()));
    while (!text.empty()) {
        absorb(state, text);
        // A text of 12 bytes is finished right after its one block, and one of 13 is mixed once
        // before that. An empty text skips the loop and yields 0xDEADBEEF.
        text.empty() ? finish(state) : mix(state);
    }
    return state[2];
}
