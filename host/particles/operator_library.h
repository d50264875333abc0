#pragma once

#include "cdrutils/dynamic_library.h"
#include "maxsdk/class_desc.h"
#include "thinking_particles/exports.h"
#include "tpsdk/application.h"
#include "tpsdk/operator.h"

#include <string>
#include <vector>

namespace Particles {

/// The loaded thinking_particles_cdr library, and the directory in which it registers its operators.
class OperatorLibrary final : private SubClassManager {
public:
    /// Loads the library from `folder` and has it register its operators. Throws std::runtime_error when it cannot.
    /// Later calls answer the same object: the library leaves its window classes behind, so it cannot be reloaded.
    static OperatorLibrary& load(const std::string& folder);

    const std::vector<ClassDesc2*>& registered() const { return registered_; }

    /// A new operator of a registered class, by its internal name; null for an unknown one.
    DynOP* create(std::string_view internalName) const;

    decltype(&::getTPOperatorsClassDesc) getTPOperatorsClassDesc = nullptr;
    decltype(&::isTPVersionSupported) isTPVersionSupported = nullptr;
    decltype(&::registerTPOperators) registerTPOperators = nullptr;
    decltype(&::setFrameLoader) setFrameLoader = nullptr;
    decltype(&::releaseCachedFrames) releaseCachedFrames = nullptr;

private:
    explicit OperatorLibrary(const std::string& folder);
    void RegisterClass(uint32_t category, ClassDesc2* descriptor, int flags) override;

    CDRUtils::DynamicLibrary library_;
    std::vector<ClassDesc2*> registered_;
};

/// Lends the library a frame loader for a scope, and takes back the frames that it holds at the end.
class FrameLoaderScope {
public:
    FrameLoaderScope(const OperatorLibrary& library, FrameLoader& loader) : library_(library)
    {
        library.setFrameLoader(&loader);
    }

    FrameLoaderScope(const FrameLoaderScope&) = delete;

    ~FrameLoaderScope()
    {
        library_.releaseCachedFrames();
        library_.setFrameLoader(nullptr);
    }

private:
    const OperatorLibrary& library_;
};

} // namespace Particles
