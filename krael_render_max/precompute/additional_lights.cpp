// Turns a volume's fire into point lights, with which the renderer lights the rest of the scene.

#include "cdrutils/allocation.h"
#include "cdrutils/parallel.h"
#include "precompute/downsample_grid.h"
#include "precompute/fire_light_props.h"
#include "precompute/progress_scope.h"

using CDRUtils::CdrArray;
using KUtils::Color;

namespace {

/// At "gridreduct" 100 there is one light for each block of 8 x 8 x 8 cells.
constexpr float kCellsPerLight = 512.0f;

/// A light's radius over the sum of its block's three edges: about that of a sphere of the block's volume.
constexpr float kRadiusPerEdgeSum = 0.21346667f;

constexpr int64_t kCellsPerPoll = 4096;

class LightSort final : public CdrArray<FireLightProps> {
public:
    bool compare(const FireLightProps& a, const FireLightProps& b) const override
    {
        return b.color.sum() > a.color.sum();
    }
};

/// Makes a light of every coarse cell that is bright enough.
class MTGatherLights final : public CDRUtils::CdrParallel {
public:
    MTGatherLights(const VolumeShader& volume, const CoarseGrid& coarse, const Color* emission)
        : coarse_(coarse), emission_(emission), gridToWorld_(volume.getObjectTransform(0.0f)),
          threshold_(volume.params.self_illum_map_min_pow / kCellsPerLight)
    {
        const KUtils::Matrix& axes = gridToWorld_.m;
        size_ = kRadiusPerEdgeSum * (axes[0].length() + axes[1].length() + axes[2].length()) * coarse.cellSize;
    }

    const char* getName() const override { return "MTGatherLights"; }

    /// The lights come in the order of their cells, however many threads there are, so that every machine of a farm
    /// renders the same noise. Leaves `lights` empty when aborted or out of memory.
    void gather(CdrArray<FireLightProps>& lights, int threads, const ProgressScope& progress)
    {
        initThreads(threads);
        if (!CDRUtils::newArray(found_, jobCount))
            return;
        splitWork(cellCount(coarse_.size));
        progress.setTotal(cellCount(coarse_.size));
        run(0, progress.callback());
        for (int i = 0; i < jobCount && !isAborted(); ++i) {
            if (!lights.appendAll(found_[i]))
                return;
        }
    }

    void doParallelJob(CDRUtils::Job& job) override
    {
        for (const int64_t index : job.items()) {
            if (index % kCellsPerPoll == 0) {
                if (isAborted())
                    return;
                progressCount += int(std::min(kCellsPerPoll, job.rangeEnd - index));
            }
            if (emission_[index].sum() > threshold_ && !found_[job.index].append(lightAt(index)))
                return abort();
        }
    }

private:
    FireLightProps lightAt(int64_t index) const
    {
        return {.color = emission_[index] * coarse_.cellSize,
                .position = gridToWorld_ * (cellAt(coarse_.size, index).toVector() * coarse_.cellSize),
                .size = size_};
    }

    const CoarseGrid& coarse_;
    const Color* emission_;
    KUtils::Transform gridToWorld_;
    float threshold_;
    float size_;
    CDRUtils::HeapArray<CdrArray<FireLightProps>> found_; ///< One list for each job.
};

} // namespace

bool VolumeShader::calcAdditionalLights(int maxLights, CdrArray<FireLightProps>& lights, int threads)
{
    lights.clear();
    const std::optional<CoarseGrid> coarse = CoarseGrid::over(gridSize, kCellsPerLight * params.gridReduction);
    if (!flags.has(VolumeFlag::GridSet) || !coarse)
        return false;

    ProgressScope progress(*this, "Calculating additional lights, pass 1");
    CDRUtils::HeapArray<Color> emission;
    if (!CDRUtils::newZeroedArray(emission, cellCount(coarse->size)) ||
        !downsampleEmission(*this, *coarse, emission.get(), 0.0f, 1.0f, threads, progress.callback()))
        return progress.isAborted();

    progress.beginStage("Calculating additional lights, pass 2");
    LightSort sorted;
    MTGatherLights(*this, *coarse, emission.get()).gather(sorted, threads, progress);
    sorted.sort();
    if (progress.isAborted())
        return true;

    if (maxLights > 0)
        sorted.truncate(maxLights);
    (void)lights.assign(sorted);
    CDRUtils::logMessage("Additional lights created: %d\n", lights.count());
    return false;
}
