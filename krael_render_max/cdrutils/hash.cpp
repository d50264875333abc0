/*
 * Folds a buffer into a 32-bit state, whole words first and then leftover bytes, and overwrites
 * the seed with the result.
 */
#include "cdrutils/hash.h"

#include "kutils/seeds.h"

#include <cstring>

namespace CDRUtils {
namespace {

constexpr std::uint32_t kFixedStart = 0x4FA7218A;

std::uint32_t scrambleByte(std::uint32_t b)
{
    return (((((b << 7) ^ b) << 3) ^ b) << 10) ^ b;
}

std::uint32_t absorb(std::uint32_t h, std::uint32_t scrambled)
{
    constexpr std::uint32_t kOffset = 0x3453AC46;
    h ^= scrambled + kOffset;
    return h ^ (((h >> 8) ^ h) >> 15) ^ (((h << 16) ^ h) << 6);
}

} // namespace

void hashBytes(std::uint32_t& seed, const void* bytes, int count, bool fixedStart)
{
    std::uint32_t h = fixedStart ? kFixedStart : KUtils::joinHighHalves(KUtils::nextSeed(seed));
    const auto* next = static_cast<const std::uint8_t*>(bytes);
    for (; count >= 4; count -= 4, next += 4) {
        std::uint32_t word;
        // Copying allows a buffer of any alignment.
        std::memcpy(&word, next, sizeof word);
        h = absorb(h, KUtils::scrambleWord(word));
    }
    // Seven bytes make one word and three single steps; a count of zero skips both loops but still
    // rewrites the seed.
    for (; count > 0; --count)
        h = absorb(h, scrambleByte(*next++));
    seed = KUtils::scrambleWord(h) + 7;
}

} // namespace CDRUtils
