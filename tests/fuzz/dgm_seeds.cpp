/*
 * Writes a Bézier and a spline curve file as first inputs for the fuzzer, into the folder given or
 * the current one, which must exist.
 */
#include "tests/thinking_particles/curves/dgm_bytes.h"

#include <filesystem>
#include <fstream>

int main(int argc, char** argv)
{
    const std::filesystem::path folder = argc > 1 ? argv[1] : ".";
    std::ofstream(folder / "bezier.dgm", std::ios::binary) << TestSupport::bezierDgm();
    std::ofstream(folder / "spline.dgm", std::ios::binary) << TestSupport::splineDgm();
}
