#pragma once

// The volume's overrides of the operations of its second, third and fourth parts. GCC gives each an entry of the
// primitive's table as well, where the hosts' compiler gives none; the checks of that table and of the tables of the
// volume's subclasses leave them out.

#include "shaders/volume_shader_krael.h"
#include "tests/interfaces/layout.h"

#include <array>
#include <cstddef>

namespace Interfaces {

inline std::array<std::ptrdiff_t, 8> volumeOverridesOfOtherParts()
{
    using V = VolumeShaderKrael;
    return {
        compilerSlotOf(&V::createGridLightCache),
        compilerSlotOf(&V::releaseVolumeShader),
        compilerSlotOf(&V::shadeHit),
        compilerSlotOf(&V::getGeomClassName),
        compilerSlotOf(&V::getInterface),
        compilerSlotOf(&V::getOwner),
        compilerSlotOf(&V::newBSDF),
        compilerSlotOf(&V::deleteBSDF),
    };
}

} // namespace Interfaces
