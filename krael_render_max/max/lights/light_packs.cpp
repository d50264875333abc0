/*
 * Sorts the lights and cuts them into runs of neighbours, each summed up by a pack with its bounds
 * and its largest brightness and size. The array is swapped into a builder for the sort and back
 * again, so a pack's first and count index the reordered lights.
 */
#include "max/lights/light_packs.h"

using CDRUtils::CdrArray;

namespace {

/// Holds the lights while they are sorted, because an array takes its order from its class.
class BuildLightPacks final : public CdrArray<FireLightProps> {
public:
    explicit BuildLightPacks(CdrArray<FireLightPack>& packs) : packs_(packs) {}

    bool compare(const FireLightProps& a, const FireLightProps& b) const override
    {
        return !(a.position[axis_] >= b.position[axis_]);
    }

    bool split(int first, int count, int depth)
    {
        axis_ = depth % 3;
        // The cut needs sorted lights to part them in space. Of 203 lights, 101 make a pack and
        // 102 are halved again along the next axis, into 51 and 51.
        sort(first, count);
        if (count <= FireLightPack::kMaxLights)
            return packs_.append(makePack(first, count));
        const int half = count / 2;
        return split(first, half, depth + 1) && split(first + half, count - half, depth + 1);
    }

private:
    FireLightPack makePack(int first, int count) const
    {
        FireLightPack pack{KUtils::Box::empty(), 0.0f, 0.0f, first, count};
        for (const FireLightProps& light : std::span(data() + first, count)) {
            pack.bounds += light.position;
            pack.maxBrightness = std::max(pack.maxBrightness, light.color.mean());
            pack.maxSize = std::max(pack.maxSize, light.size);
        }
        return pack;
    }

    CdrArray<FireLightPack>& packs_;
    int axis_ = 0;
};

} // namespace

bool buildLightPacks(CdrArray<FireLightProps>& lights, CdrArray<FireLightPack>& packs)
{
    packs.clear();
    if (lights.empty())
        return true;

    BuildLightPacks builder(packs);
    builder.swap(lights);
    const bool built = builder.split(0, builder.count(), 0);
    // Needed after a failure too, or the caller would lose its lights.
    builder.swap(lights);
    return built;
}
