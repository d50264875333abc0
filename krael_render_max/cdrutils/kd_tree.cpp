/*
 * Supplies the default item operations, under which items are points that no ray hits, and empties
 * a tree.
 */
#include "cdrutils/kd_tree.h"

namespace CDRUtils {

using KUtils::Box;
using KUtils::Transform;
using KUtils::Vector;

Box CdrKDTree::getBBox(int item) const
{
    const Vector center = getCenter(item);
    return {center, center};
}

Vector CdrKDTree::getCenter(int item) const
{
    // Without an override of either, this and getBBox would call each other endlessly.
    return getBBox(item).center();
}

float CdrKDTree::dist2(int item, const Vector& point) const
{
    return (getCenter(item) - point).lengthSqr();
}

Transform CdrKDTree::getStretch(int item) const
{
    const Box box = getBBox(item);
    // A side from 2 to 6 gives scale 2 around centre 4.
    return {KUtils::Matrix::diagonal(box.size() * 0.5f), box.center()};
}

CdrKDTree::HitKind CdrKDTree::intersect(int, Ray&, float) const
{
    return HitKind::Miss;
}

Vector CdrKDTree::getNormal(int, const Ray&) const
{
    return {1.0f, 0.0f, 0.0f};
}

bool CdrKDTree::reportProgress(int)
{
    return false;
}

bool CdrKDTree::getTriangle(int, std::span<Vector, 3>) const
{
    return false;
}

void CdrKDTree::clear()
{
    kdPool_.release();
    mbPool_.release();
    root_.makeEmptyLeaf();
    pointList_.reset();
    kind_ = TreeKind::Boxes;
    built_ = aborted_ = false;
}

void CdrKDTree::KDNode::makeEmptyLeaf()
{
    // Inner nodes keep their children in this union, and point leaves share pointList_, so neither
    // is freed here.
    if (isLeaf() && ownsItems)
        vfree(items);
    items = nullptr;
    itemCount = 0;
    axis = kLeaf;
}

} // namespace CDRUtils
