#pragma once

#include "volume/box_tree/box_tree.h"
#include "volume/box_tree/wrapping_box.h"
#include "volume/volume_shader.h"

#include <deque>

namespace TestSupport {

/// A box tree with the least that its owner must provide, and the volumes to fill it with.
class OwnedBoxTree final : public VolumeShaderBoxTree {
public:
    /// Given to the primitives that are registered from now on.
    void* handle = nullptr;
    KUtils::GeometryGenerator* owner = nullptr;

    std::deque<VolumeShader> volumes;

    /// Makes a volume without channels, and leaves it to add() to register it.
    VolumeShader& makeVolume(const CDRUtils::Vec3i& gridSize, const KUtils::Transform& gridToWorld)
    {
        VolumeShader& volume = volumes.emplace_back();
        volume.setGridSize(gridSize);
        volume.setTransforms(inverse(gridToWorld), inverse(gridToWorld), KUtils::Transform::identity());
        return volume;
    }

    void add(VolumeShader& volume)
    {
        addVolume(&volume, transformBox(inverse(volume.getWorldToGridTransform(0.0f)), volume.gridBox));
    }

private:
    void registerPrimitive(int, VolumeShaderWrappingBox* primitive, void*, int id) override
    {
        primitive->id = id;
        primitive->owner = owner;
        (void)appendRecord(*primitive, handle);
    }
};

} // namespace TestSupport
