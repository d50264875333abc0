/*
 * Writes 24 encoded streams as first inputs for the fuzzer: two grid sizes, three qualities, one
 * or two blocks, and two encodings of each. Each file starts with its number of values in 16 bits,
 * which the larger grid with 16 * 16 * 12 = 3072 still fits.
 */
#include "host/cachewriter/byte_string.h"
#include "host/cachewriter/streams.h"

#include <cmath>
#include <fstream>

int main(int argc, char** argv)
{
    const std::string folder = argc > 1 ? argv[1] : ".";

    int seed = 0;
    for (const CDRUtils::Vec3i size : {CDRUtils::Vec3i{3, 2, 2}, {16, 16, 12}}) {
        std::vector<float> values(cellCount(size));
        // The first half stays zero, so that a stream holds both constant and varying values.
        for (size_t i = values.size() / 2; i < values.size(); ++i)
            values[i] = std::sin(0.05f * float(i));

        for (const int qualityBits : {3, 12, CacheWriter::Coding::kLossless}) {
            for (const int blocks : {1, 2}) {
                const CacheWriter::Coding coding{qualityBits, seed % 3, blocks};
                for (const std::string& stream :
                     {encodeFloats(values, coding), encodeThreeAxisGrid(values, size, coding)})
                    std::ofstream(folder + "/seed" + std::to_string(seed++), std::ios::binary)
                        << CacheWriter::pack(uint16_t(values.size())) << stream;
            }
        }
    }
}
