/*
 * Implements counted sharing of grid channels: handles point to a common storage, and the one that
 * brings its count to 0 deletes it. The storage frees its values either in its own array or
 * through the OpenVDB reader library.
 */
#include "cache/grid_channel_proxy.h"

#include <algorithm>

int64_t checkedVoxelCount(const CDRUtils::Vec3i& resolution)
{
    constexpr int64_t kMaxVoxels = INT64_MAX / sizeof(KUtils::Color);
    if (resolution.x < 0 || resolution.y < 0 || resolution.z < 0)
        return -1;
    // Two 32-bit sizes cannot overflow 64 bits, so only the third factor needs the division test.
    // The limit also keeps the byte size of a colour grid within 64 bits.
    const int64_t slice = int64_t(resolution.x) * resolution.y;
    return resolution.z > 0 && slice > kMaxVoxels / resolution.z ? -1 : slice * resolution.z;
}

template <class T>
void GridChannelStorage<T>::clear()
{
    if (isVDB && vdbGrid)
        vdbDeleteGridData(vdbGrid, vdbGridIndex);
    vdbGrid = nullptr;
    vdbGridIndex = 0;
    data.clear();
    min = unknownMin();
    max = unknownMax();
}

template <class T>
GridChannelProxy<T>& GridChannelProxy<T>::operator=(const GridChannelProxy& other)
{
    // Without this test, release() could free the very storage that is about to be shared.
    if (storage == other.storage)
        return *this;

    release();
    storage = other.storage;
    valid = other.valid;
    min = other.min;
    max = other.max;
    if (storage)
        ++storage->refCount;
    return *this;
}

template <class T>
bool GridChannelProxy<T>::createStorage()
{
    storage = new (std::nothrow) Storage;
    return storage != nullptr;
}

template <class T>
bool GridChannelProxy<T>::allocate(const CDRUtils::Vec3i& resolution)
{
    release();
    const int64_t voxels = checkedVoxelCount(resolution);
    if (voxels < 1 || !createStorage())
        return false;

    storage->refCount = 1;
    storage->resolution = resolution;
    if (!storage->data.setExactSize(voxels)) {
        release();
        return false;
    }
    if constexpr (std::is_same_v<T, KUtils::Color>)
        std::ranges::fill(storage->data, KUtils::kBlack); // Light and velocity are accumulated into these.
    valid = true;
    return true;
}

template <class T>
void GridChannelProxy<T>::release()
{
    // At most 0, not exactly 0, so that a storage fresh from createStorage(), whose count of 0
    // drops to -1, is freed as well.
    if (storage && --storage->refCount <= 0)
        delete storage;
    storage = nullptr;
    valid = false;
    min = Storage::unknownMin();
    max = Storage::unknownMax();
}

template struct GridChannelStorage<float>;
template struct GridChannelStorage<KUtils::Color>;
template class GridChannelProxy<float>;
template class GridChannelProxy<KUtils::Color>;
