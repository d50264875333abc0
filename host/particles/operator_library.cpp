/*
 * Loads the operator library, binds its five entry points and collects the operator classes that
 * it registers, so that operators can be made by name. The constructor does all of this in a fixed
 * order and throws if a step fails.
 */
#include "host/particles/operator_library.h"

#include <stdexcept>

namespace Particles {

OperatorLibrary& OperatorLibrary::load(const std::string& folder)
{
    // Only the first successful call uses the folder. If the constructor throws, the static stays
    // unset and the next call tries again.
    static OperatorLibrary library(folder);
    return library;
}

OperatorLibrary::OperatorLibrary(const std::string& folder)
{
    const std::string path = folder + "/thinking_particles_cdr" CINDRA_MODULE_SUFFIX;
    if (!library_.load(path.c_str()) || !library_.bind(getTPOperatorsClassDesc, "getTPOperatorsClassDesc") ||
        !library_.bind(isTPVersionSupported, "isTPVersionSupported") ||
        !library_.bind(registerTPOperators, "registerTPOperators") ||
        !library_.bind(setFrameLoader, "setFrameLoader") || !library_.bind(releaseCachedFrames, "releaseCachedFrames"))
        throw std::runtime_error("cannot load " + path);
    if (!isTPVersionSupported())
        throw std::runtime_error(path + " does not support this version of the particle system");

    // Must precede the registration, which reports its classes to this object through
    // RegisterClass.
    TP_GetApplication().subClassManager = this;
    registerTPOperators();
}

void OperatorLibrary::RegisterClass(uint32_t category, ClassDesc2* descriptor, int)
{
    if (category == kOperatorCategory)
        registered_.push_back(descriptor);
}

DynOP* OperatorLibrary::create(std::string_view internalName) const
{
    for (ClassDesc2* const descriptor : registered_) {
        if (ToCStr(descriptor->InternalName()).data() == internalName)
            return static_cast<DynOP*>(descriptor->Create());
    }
    return nullptr;
}

} // namespace Particles
