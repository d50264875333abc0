#pragma once

#include "cdrutils/kd_tree_split.h"
#include "cdrutils/node_pool.h"
#include "kutils/box.h"
#include "kutils/memory.h"
#include "kutils/transform.h"
#include "kutils/vector.h"

#include <algorithm>
#include <cstdint>
#include <span>

namespace CDRUtils {

/// A spatial index over items numbered from 0, which a derived class describes through the virtual operations.
///
/// One class builds three kinds of tree: over axis-aligned boxes, over the oriented boxes that moving items sweep
/// (motion blur), and over points. In the first two, an item that straddles a split is listed on both sides.
///
/// Queries take no lock and allocate nothing; any number of threads may run them between `build` and `clear`.
class CdrKDTree {
public:
    /// The value that `reportProgress` reaches when a build is complete.
    static constexpr int kProgressScale = 65536;
    static constexpr int kNoItem = -1;

    enum class HitKind : int32_t {
        Miss = 0,
        Enter = 1, ///< A front face: the ray enters the solid.
        Leave = 2, ///< A back face.
    };

    /// The segment origin + t * dir for t in [tmin, tmax], and for cone queries the cone around it.
    struct Ray {
        Ray() = default;
        /// `direction` need not have unit length.
        Ray(const KUtils::Vector& from, const KUtils::Vector& direction, float start, float end)
            : tmin(start), tmax(end), origin(from),
              dir(direction), invDir{reciprocal(direction.x), reciprocal(direction.y), reciprocal(direction.z)}
        {}

        /// Makes the ray the axis of a cone whose radius at t is radius + slope * t.
        void setCone(float radius, float slope)
        {
            coneRadius = radius;
            coneSlope = slope;
            invDirLen2 = 1.0f / dot(dir, dir);
        }

        KUtils::Vector at(float t) const { return origin + dir * t; }

        float tmin = 0.0f;
        float tmax = 0.0f; ///< Lowered by every recorded hit.
        KUtils::Vector origin = {};
        KUtils::Vector dir = {};
        KUtils::Vector invDir = {}; ///< Clamped to +-1e18, so that slab tests never meet 0 * infinity.
        float coneRadius = 0.0f;
        float coneSlope = 0.0f;
        float invDirLen2 = 0.0f;

    private:
        static float reciprocal(float value)
        {
            return std::clamp(1.0f / value, -KUtils::kLargeFloat, KUtils::kLargeFloat);
        }
    };

    /// Lets the caller of a query skip items, or take hits for itself.
    class TraverseControl {
    public:
        virtual ~TraverseControl() = default;

        /// Called by the ray and cone queries before the items of each leaf.
        virtual void beginLeaf() {}
        virtual bool skipItem(int /*item*/) { return false; }

        /// Called for each hit of `traceRay`. True takes the hit: the query goes on as if it had missed.
        virtual bool accept(int /*item*/, float /*t*/, HitKind) { return false; }

        /// The same for `findNearestInCone`. It comes before the test of t against the segment, and once for each
        /// leaf that lists the item; the opacity of point particles depends on both.
        virtual bool acceptInCone(int /*item*/, float /*t*/, float /*axisDistanceSquared*/) { return false; }
    };

    /// Ignores one item, such as the triangle that a ray starts on.
    class Skip final : public TraverseControl {
    public:
        explicit Skip(int item = kNoItem) : skipId(item) {}
        bool skipItem(int item) override { return item == skipId; }

        int skipId;
    };

    /// One result of `findNearest`.
    struct PT {
        int32_t item;
        float distSq;
    };

    CdrKDTree() = default;
    CdrKDTree(const CdrKDTree&) = delete;
    CdrKDTree& operator=(const CdrKDTree&) = delete;
    virtual ~CdrKDTree() = default;

    /// A derived tree overrides at least one of these two; each default is defined by the other.
    virtual KUtils::Box getBBox(int item) const;
    virtual KUtils::Vector getCenter(int item) const;

    /// The squared distance from `point` to the item; by default to its centre.
    virtual float dist2(int item, const KUtils::Vector& point) const;

    /// For motion-blur trees: the box that the item sweeps, as the image of the cube [-1, 1]^3.
    virtual KUtils::Transform getStretch(int item) const;

    /// Reports only hits within [ray.tmin, ray.tmax], and lowers `ray.tmax` to the hit.
    virtual HitKind intersect(int item, Ray& ray, float time) const;

    /// The item's normal where `ray` ends.
    virtual KUtils::Vector getNormal(int item, const Ray& ray) const;

    /// Called on the thread that runs `build`, with 0 to `kProgressScale`. True aborts the build.
    virtual bool reportProgress(int progress);

    /// False when the item is no triangle.
    virtual bool getTriangle(int item, std::span<KUtils::Vector, 3> corners) const;

    /// Builds the tree over items 0 to count - 1; `motionBlur` wins over `points`. A threaded build uses the global
    /// thread manager, when one is registered. False when memory ran out, which leaves the tree empty. An aborted
    /// build returns true and leaves a tree that is correct but less divided.
    bool build(int count, bool motionBlur, bool threaded, bool points);
    void clear();

    bool isBuilt() const { return built_; }
    bool isAborted() const { return aborted_; }
    bool isMotionBlurred() const { return kind_ == TreeKind::MotionBlur; }
    const KUtils::Box& bounds() const { return root_.bounds; }

    /// The item of the nearest hit, or `kNoItem`. On a hit `ray.tmax` becomes its distance and `*kind` its kind.
    int traceRay(Ray& ray, TraverseControl* control, float time, HitKind* kind = nullptr) const;

    /// For closed surfaces: whether the first hit above `point`, along +z, leaves the solid.
    bool isPointInside(const KUtils::Vector& point, float time) const;

    /// Writes the (at most) `k` nearest items within `maxDistance` to `results` and returns their number. They are
    /// not sorted, but their order is repeatable, and particle multiplication relies on it.
    int findNearest(const KUtils::Vector& point, PT* results, int k, float maxDistance,
                    TraverseControl* control = nullptr) const;

    /// Of the items whose centres lie in the ray's cone, the first along the ray, or `kNoItem`. Lowers `ray.tmax` to
    /// it.
    int findNearestInCone(Ray& ray, TraverseControl* control) const;

    /// The items of the leaf whose cell holds `point`.
    std::span<const int32_t> findLeaf(const KUtils::Vector& point) const;

private:
    enum class TreeKind : uint8_t {
        Boxes,
        MotionBlur,
        Points,
    };

    class Builder;
    class RayQuery;
    class ConeQuery;
    class NearestQuery;

    struct KDNode {
        static constexpr uint8_t kLeaf = 255;

        KDNode() = default;
        KDNode(const KDNode&) = delete;
        KDNode& operator=(const KDNode&) = delete;
        ~KDNode() { makeEmptyLeaf(); }

        void makeEmptyLeaf();
        bool isLeaf() const { return axis == kLeaf; }
        std::span<int32_t> itemList() const { return {items, static_cast<size_t>(itemCount)}; }
        KDNode& child(int side) const { return children[side]; }

        /// The child whose cell holds `point`.
        int sideOf(const KUtils::Vector& point) const { return point[axis] > split; }
        /// The parameter at which the ray meets the split.
        float crossing(const Ray& ray) const { return ray.invDir[axis] * (split - ray.origin[axis]); }

        KUtils::Box bounds = KUtils::Box::empty();
        float split = 0.0f;
        int32_t itemCount = 0;
        union {
            int32_t* items = nullptr; ///< In a leaf.
            KDNode* children;         ///< Otherwise: the first of two records of the tree's node type.
        };
        uint8_t axis = kLeaf;  ///< 0 to 2, `KDSplit::kPlane` or `kLeaf`.
        bool ownsItems = true; ///< The leaves of a point tree share one list.
    };

    /// The node of motion-blur trees, which may split on any plane.
    struct MBNode : KDNode {
        MBNode& child(int side) const { return static_cast<MBNode*>(children)[side]; }

        int sideOf(const KUtils::Vector& point) const
        {
            return axis == KDSplit::kPlane ? dot(point - planePoint, planeNormal) > 0.0f : KDNode::sideOf(point);
        }

        float crossing(const Ray& ray) const
        {
            return axis == KDSplit::kPlane ? -dot(ray.origin - planePoint, planeNormal) / dot(ray.dir, planeNormal)
                                           : KDNode::crossing(ray);
        }

        KUtils::Vector planePoint = {};
        KUtils::Vector planeNormal = {}; ///< Points towards child 1.
    };

    /// Calls `visit` with the root as the node type of this tree, so that each query is compiled once for each type.
    template <class Visit>
    decltype(auto) withRoot(Visit visit) const
    {
        return isMotionBlurred() ? visit(root_) : visit(static_cast<const KDNode&>(root_));
    }

    MBNode root_;
    NodePool<KDNode> kdPool_;
    NodePool<MBNode> mbPool_;
    KUtils::Block<int32_t> pointList_; ///< The items of a point tree, in the order of its leaves.
    TreeKind kind_ = TreeKind::Boxes;
    bool built_ = false;
    bool aborted_ = false;
};

} // namespace CDRUtils
