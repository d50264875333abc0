#pragma once

#include "krael/primitive.h"
#include "kutils/memory.h"
#include "kutils/transform.h"

class VolumeShader;

/// Stands for one volume in the box tree. The tree sorts it by its world box, but rays are tested against the grid box
/// in grid space, which stays tight however the volume is turned.
class VolumeShaderWrappingBox final : public KUtils::DynamicPrimitive<KUtils::StaticBox>, public KUtils::HeapObject {
public:
    VolumeShaderWrappingBox(VolumeShader* volume, const KUtils::Box& worldBox, const KUtils::Transform& worldToGrid)
        : volume(volume), worldBox(worldBox), worldToGrid(worldToGrid)
    {}

    /// `ray` must be a BoxTree::Query. With a hit list, a crossing is added to it and only a full list counts as a hit,
    /// so that the search goes on.
    int intersect(KUtils::Ray& ray) override;

    void getBBox(KUtils::Box& bounds) const override { bounds = worldBox; }
    bool isSplittable() const override { return false; }
    void splitBBox(int, float, KUtils::Box&, KUtils::Box&) const override {}

    VolumeShader* const volume;
    const KUtils::Box worldBox;
    const KUtils::Transform worldToGrid; ///< At time 0.
};
