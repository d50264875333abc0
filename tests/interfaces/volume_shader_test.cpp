// The volume shader as the main plug-in and the renderer's host see it: they call its virtual operations by their
// place in the table.

#include "tests/interfaces/layout.h"
#include "volume/volume_shader.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

using namespace Interfaces;

constexpr std::ptrdiff_t kDestructorSlot = 8;

struct SlotRow {
    const char* name;
    std::ptrdiff_t slot; ///< As the hosts' compiler numbers it.
    std::ptrdiff_t compiled;
};

template <class Function>
SlotRow row(const char* name, std::ptrdiff_t slot, Function member)
{
    return {name, slot, hostSlotOf(member, kDestructorSlot)};
}

TEST(VolumeShaderContract, DeclaresTheVirtualOperationsInTheHostsSlotOrder)
{
    const SlotRow rows[] = {
        row("sampleChannels", 0, &VolumeShader::sampleChannels),
        row("getSelfIllumination", 1, &VolumeShader::getSelfIllumination),
        row("getEmission", 2, &VolumeShader::getEmission),
        row("getDiffuseColor", 3, &VolumeShader::getDiffuseColor),
        row("getSmokeOpacity", 4, &VolumeShader::getSmokeOpacity),
        row("getFireOpacity", 5, &VolumeShader::getFireOpacity),
        row("getGridSize", 6, &VolumeShader::getGridSize),
        row("getTransforms", 7, &VolumeShader::getTransforms),
        row("createGridLightCache", 9, &VolumeShader::createGridLightCache),
        row("beginProgress", 10, &VolumeShader::beginProgress),
        row("setProgressText", 11, &VolumeShader::setProgressText),
        row("updateProgress", 12, &VolumeShader::updateProgress),
        row("endProgress", 13, &VolumeShader::endProgress),
        row("SampleTexture", 14, &VolumeShader::SampleTexture),
        row("hasTexture", 15, &VolumeShader::hasTexture),
        row("ignoresVolume", 16, &VolumeShader::ignoresVolume),
        row("getVelocity", 17, &VolumeShader::getVelocity),
        row("shade", 18, &VolumeShader::shade),
        row("shadeStoredPoint", 19, &VolumeShader::shadeStoredPoint),
        row("shadeIsosurface", 20, &VolumeShader::shadeIsosurface),
        row("getHostObject", 21, &VolumeShader::getHostObject),
        row("releaseVolumeShader", 22, &VolumeShader::releaseVolumeShader),
    };
    for (const SlotRow& r : rows)
        EXPECT_EQ(r.compiled, r.slot) << r.name;

    // The deleting destructor sits between the sampler's operations and the light cache's.
    EXPECT_EQ(compilerSlotOf(&VolumeShader::createGridLightCache), kDestructorSlot + 2);
}

} // namespace
