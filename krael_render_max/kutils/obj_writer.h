#pragma once

#include "kutils/box.h"
#include "kutils/grow_array.h"
#include "kutils/vector.h"

#include <array>
#include <cstdio>

namespace KUtils {

/// Collects quads and writes them as a Wavefront .obj file, for looking at acceleration structures.
class ObjWriter {
public:
    using Quad = std::array<Vector, 4>;

    /// Each flag gives every corner a zero texture coordinate or normal of its own.
    ObjWriter(bool withTextureCoordinates, bool withNormals);

    void addQuad(const Quad& corners);

    /// Six quads, each counter-clockwise when seen from outside.
    void addBox(const Box& box);

    /// The caller opens and closes the file. False when a write failed, or a quad was lost for lack of memory.
    bool write(std::FILE* file) const;

private:
    void writeCorner(std::FILE* file, int number) const;

    bool withTextureCoordinates_;
    bool withNormals_;
    bool complete_ = true;
    GrowArray<Quad> quads_;
};

} // namespace KUtils
