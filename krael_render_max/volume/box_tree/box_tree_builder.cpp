#include "volume/box_tree/box_tree_builder.h"

#include "cdrutils/array.h"
#include "kutils/numeric.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>

using KUtils::Box;
using KUtils::Vector;

namespace BoxTree {
namespace {

using Records = std::span<PrimitiveRecord>;

constexpr float kNodeMargin = 1e-4f;
constexpr int kMaxLeafSize = 8;
constexpr int kMinBins = 4;
constexpr int kMaxBins = 64;
constexpr float kBinsPerRecord = 0.05f;
constexpr int kMortonBits = 21; ///< For each axis.

float halfArea(const Box& box)
{
    const Vector size = box.size();
    return size.x * (size.y + size.z) + size.y * size.z;
}

Box boundsOf(Records records)
{
    Box bounds = Box::empty();
    for (const PrimitiveRecord& record : records)
        bounds += record.box;
    return bounds;
}

Box centerBoundsOf(Records records)
{
    Box bounds = Box::empty();
    for (const PrimitiveRecord& record : records)
        bounds += record.box.center();
    return bounds;
}

/// Whether two coordinates differ by more than their last bit, so that a plane fits between them.
bool differsBeyondPrecision(float a, float b)
{
    if (a - b == 0.0f)
        return false;
    int magnitudeExponent = 0;
    int differenceExponent = 0;
    std::frexp(std::max(std::abs(a), std::abs(b)), &magnitudeExponent);
    const float mantissa = std::frexp(std::abs(a - b), &differenceExponent);
    return magnitudeExponent - differenceExponent < FLT_MANT_DIG - 1 || mantissa > 0.5f;
}

/// A few boxes that overlap heavily are cheaper to test one by one than to tell apart.
bool shouldMakeLeaf(Records records, const Box& bounds)
{
    const int count = int(records.size());
    if (count <= 2 || count > kMaxLeafSize)
        return count == 1;

    float area = 0.0f;
    for (const PrimitiveRecord& record : records)
        area += halfArea(record.box);
    const int overlap = int(KUtils::clampSafe(area / halfArea(bounds), 0.0f, float(kMaxLeafSize)));
    return count < (count <= 4 ? 2 : 4) + overlap + overlap % 2;
}

/// Moves the records whose centre lies below the plane to the front, and returns their number.
size_t partitionAt(Records records, int axis, float position)
{
    const auto isBelow = [&](const PrimitiveRecord& record) { return record.box.center()[axis] < position; };
    return size_t(std::partition(records.begin(), records.end(), isBelow) - records.begin());
}

// A splitter arranges a run of records in two parts and returns the size of the first; 0 or all asks for a leaf.

/// Tries planes at regular intervals and takes the one that leaves a ray the least expected work.
class SurfaceAreaSplitter {
public:
    size_t operator()(Records records, const Box& bounds)
    {
        if (shouldMakeLeaf(records, bounds))
            return 0;

        const Box centers = centerBoundsOf(records);
        binCount_ = std::min(kMaxBins, int(float(records.size()) * kBinsPerRecord + kMinBins));
        for (int axis = 0; axis < 3; ++axis) {
            usable_[axis] = differsBeyondPrecision(centers.pmax[axis], centers.pmin[axis]);
            if (usable_[axis])
                priceBoundaries(records, centers, axis);
        }

        const std::optional<Split> split = findBestSplit();
        if (!split)
            return 0;
        const float offset = float(split->boundary) * centers.size()[split->axis] / float(binCount_);
        return partitionAt(records, split->axis, offset + centers.pmin[split->axis]);
    }

private:
    struct Split {
        int axis;
        int boundary; ///< The first bin of the second part.
    };

    struct Bin {
        Box bounds = Box::empty();
        int count = 0;

        void add(const Bin& other)
        {
            bounds += other.bounds;
            count += other.count;
        }

        float cost() const { return count > 0 ? std::sqrt(float(count)) * halfArea(bounds) : 0.0f; }
    };

    void priceBoundaries(Records records, const Box& centers, int axis)
    {
        std::fill_n(bins_.begin(), binCount_, Bin{});
        const float binsPerUnit = float(binCount_) / centers.size()[axis];
        for (const PrimitiveRecord& record : records) {
            const float bin = (record.box.center()[axis] - centers.pmin[axis]) * binsPerUnit;
            bins_[int(KUtils::clampSafe(bin, 0.0f, float(binCount_ - 1)))].add({record.box, 1});
        }

        Bin below;
        for (int boundary = 1; boundary < binCount_; ++boundary) {
            below.add(bins_[boundary - 1]);
            costs_[axis][boundary] = below.cost();
        }
        Bin above;
        for (int boundary = binCount_ - 1; boundary > 0; --boundary) {
            above.add(bins_[boundary]);
            costs_[axis][boundary] += above.cost();
        }
    }

    /// Of equal costs, prefers the boundary nearest the middle of the largest table of bins.
    std::optional<Split> findBestSplit() const
    {
        std::optional<Split> best;
        float bestCost = FLT_MAX;
        for (int boundary = 1; boundary < binCount_; ++boundary) {
            for (int axis = 0; axis < 3; ++axis) {
                const float cost = costs_[axis][boundary];
                if (usable_[axis] && (cost < bestCost || (cost == bestCost && boundary <= kMaxBins / 2))) {
                    best = {axis, boundary};
                    bestCost = cost;
                }
            }
        }
        return best;
    }

    int binCount_ = 0;
    std::array<bool, 3> usable_{};
    std::array<Bin, kMaxBins> bins_;
    std::array<std::array<float, kMaxBins>, 3> costs_{};
};

/// Halves the longest side of the box around the centres.
struct CentroidSplitter {
    size_t operator()(Records records, const Box& /*bounds*/) const
    {
        const Box centers = centerBoundsOf(records);
        const Vector size = centers.size();
        const int axis = size.z > std::max(size.x, size.y) ? 2 : size.y > size.x ? 1 : 0;
        if (!differsBeyondPrecision(centers.pmax[axis], centers.pmin[axis]))
            return 0;
        return partitionAt(records, axis, centers.center()[axis]);
    }
};

/// Sorts all records once along a space-filling curve, after which every split is a binary search.
class MortonSplitter {
public:
    /// `keys` receives the key of each record, in the records' new order.
    explicit MortonSplitter(CDRUtils::CdrArray<uint64_t>& keys) : keys_(keys) {}

    /// False when memory runs out.
    bool sort(Records records)
    {
        CDRUtils::CdrArray<Keyed> sorted;
        if (!sorted.setExactSize(int(records.size())) || !keys_.setExactSize(int(records.size())))
            return false;
        const Box centers = centerBoundsOf(records);
        std::ranges::transform(records, sorted.begin(), [&](const PrimitiveRecord& record) {
            return Keyed{keyOf(record.box.center(), centers), record};
        });
        std::ranges::sort(sorted, {}, &Keyed::key);
        std::ranges::transform(sorted, records.begin(), &Keyed::record);
        std::ranges::transform(sorted, keys_.begin(), &Keyed::key);
        firstRecord_ = records.data();
        return true;
    }

    size_t operator()(Records records, const Box& bounds) const
    {
        const std::span keys(keys_.begin() + (records.data() - firstRecord_), records.size());
        const uint64_t highestDifference = std::bit_floor(keys.front() ^ keys.back());
        if (highestDifference == 0 || shouldMakeLeaf(records, bounds))
            return 0;
        const auto isBelow = [&](uint64_t key) { return !(key & highestDifference); };
        return size_t(std::ranges::partition_point(keys, isBelow) - keys.begin());
    }

private:
    struct Keyed {
        uint64_t key;
        PrimitiveRecord record;
    };

    static uint64_t keyOf(const Vector& center, const Box& centers)
    {
        constexpr float kCells = 1 << kMortonBits;
        uint64_t key = 0;
        for (int axis = 0; axis < 3; ++axis) {
            // An axis without extent gives NaN here, and so cell 0.
            const float fraction = (center[axis] - centers.pmin[axis]) / centers.size()[axis];
            const uint64_t cell = uint64_t(KUtils::clampSafe(fraction * kCells, 0.0f, kCells - 1.0f));
            for (int bit = 0; bit < kMortonBits; ++bit)
                key |= (cell >> bit & 1) << (3 * bit + axis);
        }
        return key;
    }

    CDRUtils::CdrArray<uint64_t>& keys_;
    const PrimitiveRecord* firstRecord_ = nullptr;
};

/// Builds from the top down, with the splitter of each method.
class Builder {
public:
    Builder(Records records, int maxDepth, BlockPool& pool) : records_(records), maxDepth_(maxDepth), pool_(pool) {}

    std::optional<Hierarchy> buildSAH() { return build(SurfaceAreaSplitter(), kNodeMargin); }
    std::optional<Hierarchy> buildCentroidSplit() { return build(CentroidSplitter(), kNodeMargin); }

    std::optional<Hierarchy> buildSortedSplit(CDRUtils::CdrArray<uint64_t>& keys)
    {
        MortonSplitter splitter(keys);
        return splitter.sort(records_) ? build(splitter, 0.0f) : std::nullopt;
    }

private:
    template <class Splitter>
    std::optional<Hierarchy> build(Splitter&& split, float margin)
    {
        margin_ = margin;
        const NodeRef root = buildSubtree(split, records_, boundsOf(records_), 1);
        return outOfMemory_ ? std::nullopt : std::optional(Hierarchy{root, depth_});
    }

    template <class Splitter>
    NodeRef buildSubtree(Splitter& split, Records records, const Box& bounds, int level)
    {
        // Rounding can put a plane beside all the centres, which leaves one side empty.
        const size_t boundary = level < maxDepth_ ? split(records, bounds) : 0;
        if (boundary == 0 || boundary == records.size()) {
            depth_ = std::max(depth_, level);
            return NodeRef::leaf(int(records.data() - records_.data()), int(records.size()));
        }

        Node* node = pool_.alloc();
        if (!node) {
            outOfMemory_ = true;
            return {};
        }

        const Records parts[2] = {records.first(boundary), records.subspan(boundary)};
        for (int i = 0; i < 2; ++i) {
            const Box partBounds = boundsOf(parts[i]);
            node->boxes[i] = partBounds.widened(margin_);
            node->children[i] = buildSubtree(split, parts[i], partBounds, level + 1);
        }
        return NodeRef(node);
    }

    const Records records_;
    const int maxDepth_;
    BlockPool& pool_;
    float margin_ = 0.0f;
    int depth_ = 0;
    bool outOfMemory_ = false;
};

} // namespace

std::optional<Hierarchy> buildHierarchy(BuildMethod method, Records records, int maxDepth, BlockPool& pool,
                                        CDRUtils::CdrArray<uint64_t>& mortonKeys)
{
    if (records.empty())
        return Hierarchy{};

    Builder builder(records, maxDepth, pool);
    switch (method) {
    case BuildMethod::SurfaceArea:
    case BuildMethod::SurfaceAreaFast:
        return builder.buildSAH();
    case BuildMethod::Morton:
        return builder.buildSortedSplit(mortonKeys);
    case BuildMethod::CentroidMedian:
        return builder.buildCentroidSplit();
    }
    return Hierarchy{};
}

} // namespace BoxTree
