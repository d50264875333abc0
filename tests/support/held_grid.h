// Grids that a reader library holds, for tests of the code that must treat them like dense ones. The library is
// `vdblink_plain`, which needs no OpenVDB: add_dependencies(test_NAME vdblink_plain).
#pragma once

#include "cache/frame_data.h"
#include "cache/readers/reader_import.h"
#include "cache/readers/reader_libraries.h"
#include "host/readers/plain_format.h"
#include "tests/support/paths.h"

#include <stdexcept>

namespace TestSupport {

/// Binds this program's copy of the cache code to the reader library.
inline void loadPlainVdbReader()
{
    if (!loadVdbLibrary(nullptr, "plain"))
        throw std::runtime_error("vdblink_plain is not built");
}

/// Writes a file that both reader libraries can read, as NAME.vdb or NAME.f3d. Name a grid after its channel, from
/// gridChannelNames, to have it found without a mapping.
inline void writeGridFile(const std::string& path, const std::vector<Readers::Plain::Grid>& grids,
                          std::optional<double> time = {})
{
    writeFile(path, Readers::Plain::encode(grids, time));
}

/// A valid channel whose `values`, x fastest, the reader library holds. The zeros among them are inactive voxels.
inline GridChannelProxy<float> heldChannel(const CDRUtils::Vec3i& resolution, std::vector<float> values)
{
    loadPlainVdbReader();
    const TempDir dir;
    writeGridFile(dir.file("held.vdb"), {{"density", resolution, std::move(values)}});

    CindraFrameData frame;
    if (importVDBFrame(dir.file("held.vdb").c_str(), &frame, "2,density;", false, nullptr) != ImportResult::Ok)
        throw std::runtime_error("the reader library refused the grid");
    return frame.channels[GridChannels::ChSmoke];
}

/// A held copy of a dense channel.
inline GridChannelProxy<float> heldCopy(const GridChannelProxy<float>& dense)
{
    return heldChannel(dense.storage->resolution, {dense.storage->data.begin(), dense.storage->data.end()});
}

} // namespace TestSupport
