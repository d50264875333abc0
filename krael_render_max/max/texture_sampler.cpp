/*
 * Answers what a texture map asks about a sample point, and prepares maps for a given time before
 * they are sampled.
 */
#include "max/texture_sampler.h"

#include "maxsdk/node.h"

int TextureSampler::NodeID()
{
    return node ? node->GetRenderID() : -1;
}

Point3 TextureSampler::PObjRelBox()
{
    Point3 offset = point - box.pmin;
    Point3 extent = box.pmax - box.pmin;
    if (pointToObject) {
        offset = pointToObject->VectorTransform(offset);
        extent = pointToObject->VectorTransform(extent);
    }
    Point3 relative;
    // Maps the box to -1 to 1 on each axis: an offset of 2.5 in an extent of 10 gives -0.5. A flat
    // axis gives 0 instead of dividing by zero.
    for (int axis = 0; axis < 3; ++axis)
        relative[axis] = extent[axis] != 0.0f ? 2.0f * offset[axis] / extent[axis] - 1.0f : 0.0f;
    return relative;
}

Point3 TextureSampler::UVW(int channel)
{
    if (!mesh || face < 0)
        return uvw;
    if (!mesh->mapSupport(channel))
        return {};
    const int* corners = mesh->mapFaces(channel)[face].t;
    const Point3* coordinates = mesh->mapVerts(channel);
    return uvw.x * coordinates[corners[0]] + uvw.y * coordinates[corners[1]] + uvw.z * coordinates[corners[2]];
}

Interval getTexmapValidity(Texmap& map, TimeValue t)
{
    Interval validity = kForever;
    map.LoadMapFiles(t);
    map.Update(t, validity);
    // Intersecting with every sub-map makes the result no longer than the shortest validity in the
    // tree.
    for (int i = 0; i < map.NumSubTexmaps(); ++i)
        if (Texmap* subMap = map.GetSubTexmap(i))
            validity &= getTexmapValidity(*subMap, t);
    return validity;
}
