// The main plug-in's particle shader object, whose fields the bridge reads and writes in place. The main plug-in is
// built elsewhere against this order.

#include "max/main_plugin/host_particle_shader.h"
#include "tests/interfaces/parallel_table.h"
#include "tests/interfaces/tables.h"

#include <cstdint>

namespace {

using namespace Interfaces;

// The run byte follows the state word; the switch for the liquid's displacement comes before the surface it follows.
constexpr NaturalField kHostParticleShaderFields[] = {
    field<void*>("shader"),   field<void*>("renderObject"),  field<std::uint32_t>("state"),
    field<bool>("rendering"), field<void*>("currentReader"), field<void*>("readerOwner"),
    field<bool>("displaces"), field<void*>("displacement"),  {"particleIndices", kIntIndexedArrayBytes, 8},
};
constexpr auto kHostParticleShader = naturalLayout(kHostParticleShaderFields, kTablePointerBytes, 8);

INTERFACE_FIELD(HostParticleShader, kHostParticleShader.fields, shader);
INTERFACE_FIELD(HostParticleShader, kHostParticleShader.fields, renderObject);
INTERFACE_FIELD(HostParticleShader, kHostParticleShader.fields, state);
INTERFACE_FIELD(HostParticleShader, kHostParticleShader.fields, rendering);
INTERFACE_FIELD(HostParticleShader, kHostParticleShader.fields, currentReader);
INTERFACE_FIELD(HostParticleShader, kHostParticleShader.fields, readerOwner);
INTERFACE_FIELD(HostParticleShader, kHostParticleShader.fields, displaces);
INTERFACE_FIELD(HostParticleShader, kHostParticleShader.fields, displacement);
INTERFACE_FIELD(HostParticleShader, kHostParticleShader.fields, particleIndices);
static_assert(sizeof(HostParticleShader) == kHostParticleShader.size);

} // namespace
