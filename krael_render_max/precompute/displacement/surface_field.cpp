// The cells next to the surface write down their position and normal, weighted by how close they are. Smoothing those
// and the weights, and dividing, spreads them through the whole grid.

#include "cdrutils/string.h"
#include "precompute/displacement/cos_spectrum.h"
#include "precompute/displacement/displacement_fields.h"
#include "precompute/progress_scope.h"

using CDRUtils::CdrString;
using CDRUtils::Vec3i;
using KUtils::Vector;

namespace {

// Works in four passes: find the inside, seed the cells at the surface, smooth the seeds, then
// smooth the weights and divide by them. Each pass reads what the ones before left in the members,
// and a false from one ends the build. The results go straight into the volume's displacement
// arrays, half-finished ones included.
class SurfaceFieldBuilder {
public:
    SurfaceFieldBuilder(VolumeShader& volume, TextureSlot level, bool quiet)
        : volume_(volume), size_(volume.gridSize), level_(level), progress_(volume, passText(1).ptr(), quiet),
          positions_(volume.displacementArrays[VolumeShader::kDisplacementPositions]),
          directions_(volume.displacementArrays[VolumeShader::kDisplacementDirections])
    {}

    FieldResult build()
    {
        if (findInside() && seedSurfaceCells() && smoothVectors() && normalize())
            return FieldResult::Built;
        // Having nothing inside or no memory is not an abort: only report() sets the flag.
        return aborted_ ? FieldResult::Aborted : FieldResult::NotBuilt;
    }

private:
    static constexpr int kPasses = 4;

    CdrString passText(int pass) const
    {
        return CdrString::formatted("Calculating displacement (level %d), pass %d",
                                    int(level_) - int(TextureSlot::CoarseDisplacement), pass);
    }

    void beginPass(int pass)
    {
        pass_ = pass;
        progress_.beginStage(passText(pass).ptr());
    }

    /// False when the user has aborted.
    bool report(double fractionOfPass)
    {
        const int total = int(std::min<int64_t>(cellCount(size_), INT32_MAX));
        // Halfway through pass 3 this is (2 + 0.5) / 4, or 62.5% of the total.
        aborted_ = volume_.updateProgress(int(total * ((pass_ - 1 + fractionOfPass) / kPasses)), total);
        return !aborted_;
    }

    // Visits the cells in storage order on the calling thread, so visitors can update shared state
    // without locks. False when aborted, with the remaining cells unvisited.
    template <typename Visit>
    bool sweep(Visit visit)
    {
        constexpr int kCellsPerReport = 10000;
        int64_t index = 0;
        for (int z = 0; z < size_.z; ++z) {
            for (int y = 0; y < size_.y; ++y) {
                for (int x = 0; x < size_.x; ++x, ++index) {
                    if (index % kCellsPerReport == 0 && !report(double(index) / double(cellCount(size_))))
                        return false;
                    visit(Vec3i{x, y, z}, index);
                }
            }
        }
        return true;
    }

    bool isInside(float value) const { return value > volume_.params.surflevel; }

    /// Also finds the surface values. False when nothing is inside.
    bool findInside()
    {
        const bool fromTexture = volume_.flags.has(VolumeFlag::SurfaceFromTexture);
        if (fromTexture)
            surface_.allocate(size_);
        else
            surface_ = volume_.channelSlots[ChannelSlot::Surface];
        if (!surface_.valid || surface_.storage->resolution != size_)
            return false;

        bool anyInside = false;
        // The sweep goes on after the first cell inside, since seed() needs the texture's value at
        // every cell.
        const bool finished = sweep([&](const Vec3i& cell, int64_t index) {
            if (fromTexture)
                surface_.storage->write(index, sampleTextureAtCell(volume_, TextureSlot::Surface, cell).mean());
            anyInside = anyInside || isInside(surface_.storage->read(index));
        });
        return finished && anyInside;
    }

    bool seedSurfaceCells()
    {
        beginPass(2);
        const int64_t cells = cellCount(size_);
        // The vectors start at zero because seed() skips them away from the surface; the weights
        // need no start value, as it writes each of them.
        return positions_.setExactSize(cells, Vector{}) && directions_.setExactSize(cells, Vector{}) &&
               weights_.setExactSize(cells) && sweep([this](const Vec3i& cell, int64_t index) { seed(cell, index); });
    }

    /// The weight is 1 for a cell on the surface, and falls to 0 as the crossing moves to its neighbour.
    void seed(const Vec3i& cell, int64_t index)
    {
        const float value = surface_.storage->read(index);
        float weight = 0.0f;
        const auto neighbor = [&](int axis, int step) {
            Vec3i other = cell;
            // At the grid's walls a cell is its own neighbour, which gives no crossing and a
            // one-sided difference.
            other[axis] = std::clamp(cell[axis] + step, 0, size_[axis] - 1);
            const float otherValue = surface_.storage->read(cellIndex(size_, other));
            // At level 0.5, a cell of 0.6 beside one of 0.1 gets -0.4 / -0.5 = 0.8, and the other
            // gets 0.2. The two lie on different sides, so the divisor is not 0.
            if (isInside(otherValue) != isInside(value))
                weight = std::max(weight, (otherValue - volume_.params.surflevel) / (otherValue - value));
            return otherValue;
        };
        // Points towards lower values, which lie outside. The six calls also raise `weight`, so it
        // is final only after this statement.
        const Vector outwards(neighbor(0, -1) - neighbor(0, 1), neighbor(1, -1) - neighbor(1, 1),
                              neighbor(2, -1) - neighbor(2, 1));

        weights_[index] = weight;
        if (weight > 0.0f && outwards != Vector{} && outwards.isFinite()) {
            directions_[index] = normalizeOrZero(outwards) * weight;
            positions_[index] = cell.toVector() * weight;
        }
    }

    // Smooths every `step`-th float in place. The vectors and the weights have to go through the
    // same filter, or their quotient would not be a weighted average.
    bool smooth(float* values, int step)
    {
        constexpr float kFineRadius = 2.0f;
        if (!spectrum_.forward(values, size_, step))
            return false;
        if (level_ == TextureSlot::FineDisplacement)
            spectrum_.filterLowPass(kFineRadius);
        else
            spectrum_.filterRadialProfile();
        return spectrum_.inverse(values, step);
    }

    bool smoothVectors()
    {
        static_assert(sizeof(Vector) == 3 * sizeof(float));
        constexpr int kComponents = 6;
        beginPass(3);
        for (int component = 0; component < kComponents; ++component) {
            // Component 4 is y of the directions: it starts at their second float and takes every
            // third, which the assertion above makes y of the next vector.
            Vector& first = (component < 3 ? positions_ : directions_)[0];
            if (!smooth(&first[component % 3], 3) || !report(double(component + 1) / kComponents))
                return false;
        }
        return true;
    }

    bool normalize()
    {
        constexpr float kLeastWeight = 1e-6f;
        beginPass(4);
        return smooth(weights_.data(), 1) && sweep([this](const Vec3i&, int64_t index) {
                   const float weight = weights_[index];
                   // The radial profile dips below 0, so a smoothed weight can be negative as well
                   // as tiny. Such cells get a zero normal, and with it a baked offset of 0.
                   const bool reached = weight > kLeastWeight;
                   directions_[index] = reached ? normalizeOrZero(directions_[index] / weight) : Vector{};
                   // A smoothed coordinate of 2.5 with a weight of 0.25 gives position 10.
                   positions_[index] = reached ? positions_[index] / weight : Vector{};
               });
    }

    VolumeShader& volume_;
    const Vec3i size_;
    // Has to stay ahead of `progress_`, whose initialiser calls passText(), which reads it.
    const TextureSlot level_;
    ProgressScope progress_;
    int pass_ = 1;
    bool aborted_ = false;

    GridChannelProxy<float> surface_;
    VolumeShader::VectorArray& positions_;
    VolumeShader::VectorArray& directions_;
    CDRUtils::CdrArray<float, int64_t> weights_;
    CDRUtils::CosSpectrum spectrum_;
};

} // namespace

FieldResult calcSurfaceField(VolumeShader& volume, TextureSlot level, bool quiet)
{
    return SurfaceFieldBuilder(volume, level, quiet).build();
}
