#pragma once

#include "cache/readers/vdb_grid.h"
#include "cdrutils/array.h"
#include "cdrutils/vec.h"
#include "kutils/color.h"
#include "kutils/memory.h"

#include <cfloat>
#include <cstdint>
#include <type_traits>

/// nx * ny * nz, or -1 when an axis is negative or the grid is too large to address.
int64_t checkedVoxelCount(const CDRUtils::Vec3i& resolution);

/// The values of one grid channel, shared by the handles that point to it. T is float or KUtils::Color.
/// The reader libraries create storages that other modules free, hence the renderer's heap, and build against these
/// fields in this order, as they do against those of the handle.
template <class T>
struct GridChannelStorage : KUtils::HeapObject {
    /// Stands in `min`, and its negative in `max`, while the range is not known.
    static constexpr T unknownMin() { return T(FLT_MAX); }
    static constexpr T unknownMax() { return T(-FLT_MAX); }

    /// Non-zero: the OpenVDB reader library holds the values, and `data` is empty. A truth value in 32 bits, as the
    /// reader libraries write it.
    int32_t isVDB = 0;
    int32_t refCount = 0; ///< Not atomic: handles change hands under the frame's lock or before the frame is shared.
    CDRUtils::CdrArray<T, long long> data;
    void* vdbGrid = nullptr;
    int32_t vdbGridIndex = 0;
    CDRUtils::Vec3i resolution{0, 0, 0};
    T min = unknownMin();
    T max = unknownMax();

    GridChannelStorage() = default;
    GridChannelStorage(const GridChannelStorage&) = delete;
    GridChannelStorage& operator=(const GridChannelStorage&) = delete;
    ~GridChannelStorage() { clear(); }

    /// Frees the values and forgets their range.
    void clear();

    /// One voxel by its linear index. Loops over many voxels do better to test isVDB once and use `data`.
    T read(int64_t index) const { return isVDB ? T(vdbReadVoxel(vdbGrid, vdbGridIndex, index)) : data[index]; }

    void write(int64_t index, float value) requires std::is_same_v<T, float>
    {
        if (isVDB)
            vdbWriteVoxel(vdbGrid, vdbGridIndex, index, value);
        else
            data[index] = value;
    }
};

/// A counted handle to a grid channel. Test `valid` before touching the values.
template <class T>
class GridChannelProxy {
public:
    using Storage = GridChannelStorage<T>;

    Storage* storage = nullptr;
    bool valid = false; ///< The channel holds values. Implies a storage.

    /// The range known to this handle: a cache file can state it before the channel is decompressed.
    T min = Storage::unknownMin();
    T max = Storage::unknownMax();

    GridChannelProxy() = default;
    GridChannelProxy(const GridChannelProxy& other) { *this = other; }
    ~GridChannelProxy() { release(); }

    /// Shares the other's storage. Changes nothing, not even the range, when both have the same storage or none.
    GridChannelProxy& operator=(const GridChannelProxy& other);

    /// Points an empty handle at a new, empty storage whose refCount is 0, for the caller to fill in.
    bool createStorage();

    /// Replaces the channel by a new dense one. Floats are left undefined, colours start black.
    /// False, with the handle empty, when the grid has no voxels or memory runs out.
    bool allocate(const CDRUtils::Vec3i& resolution);

    /// Empties the handle. The last handle to let go of a storage frees it.
    void release();

    /// The dense values; null when there are none.
    T* denseValues() const { return valid && !storage->isVDB ? storage->data.data() : nullptr; }
};

extern template struct GridChannelStorage<float>;
extern template struct GridChannelStorage<KUtils::Color>;
extern template class GridChannelProxy<float>;
extern template class GridChannelProxy<KUtils::Color>;
