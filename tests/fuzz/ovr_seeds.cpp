/*
 * Writes a sample frame for each cache version from 2 to 6 in each of three particle layouts, 15
 * files in all, as first inputs for the fuzzer.
 */
#include "tests/cache/sample_frame.h"

int main(int argc, char** argv)
{
    using enum CacheWriter::ParticleLayout;
    const std::string folder = argc > 1 ? argv[1] : ".";

    int seed = 0;
    for (int version = 2; version <= 6; ++version) {
        for (const auto layout : {Chunk, FloatRecord, CompressedRecord}) {
            CacheWriter::Frame frame = TestSupport::sampleFrame(version, layout);
            frame.info.append(seed % 3, '.'); // The file's length chooses the blend method.
            CacheWriter::write(folder + "/seed" + std::to_string(seed++), frame);
        }
    }
}
