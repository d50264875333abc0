// Decodes the input, a 16-bit number of values and then an SG stream, with both predictors.

#include "cache/codec/sg_compressor.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CDRUtils::ByteReader input(std::as_bytes(std::span(data, size)));
    if (uint16_t count; input.read(count)) {
        std::vector<float> values(count);
        CDRUtils::SGCompressor<1>().decompress(input.rest(), values);
        CDRUtils::SGCompressor<3>().decompress(input.rest(), values);
    }
    return 0;
}
