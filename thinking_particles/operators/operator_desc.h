#pragma once

#include "maxsdk/class_desc.h"

/// The class descriptor of one of our operators.
class OperatorDesc final : public ClassDesc2 {
public:
    struct Traits {
        Class_ID classId;
        const WCHAR* name;
        const WCHAR* internalName;
        int dialogId;
        const ParamBlockDesc2* parameters;
        ReferenceTarget* (*create)();
    };

    /// This library, which holds the dialogs. Set when it is loaded.
    static inline HINSTANCE moduleInstance = nullptr;

    constexpr explicit OperatorDesc(const Traits& traits) : traits_(traits) {}

    /// Makes the class known to Thinking Particles, unless that is done or Thinking Particles is not there yet.
    void registerOnce();

    int dialogId() const { return traits_.dialogId; }

    bool IsPublic() override { return false; }
    ReferenceTarget* Create() override;
    const WCHAR* ClassName() override { return traits_.name; }
    const WCHAR* InternalName() override { return traits_.internalName; }
    const WCHAR* Category() override { return TEXT("CindraFX"); }
    SClass_ID SuperClassID() override { return SClass_ID::ReferenceTarget; }
    Class_ID ClassID() override { return traits_.classId; }
    HINSTANCE HInstance() override { return moduleInstance; }
    const ParamBlockDesc2* GetParamBlockDesc() override { return traits_.parameters; }

private:
    Traits traits_;
    bool registered_ = false;
};
