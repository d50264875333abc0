#pragma once

#include "maxsdk/class_id.h"

class ClassDesc2;
struct IRendParams;

void TP_GetTPVersion(int& major, int& minor, int& patch, int& build);

/// The directory of the classes that plug-ins add to the particle system.
class SubClassManager {
public:
    static constexpr uint32_t kOperatorCategory = 0x10000003;

    virtual void RegisterClass(uint32_t category, ClassDesc2* descriptor, int flags) = 0;

protected:
    ~SubClassManager() = default;
};

/// Null until the particle system has started.
SubClassManager* GetSubClassManager();

/// The panel that shows the selected operator's rollout; null while the particle system's window is closed.
IRendParams* GetRightIRendParams();

/// What the three functions above answer; filled in by the application that plays the particle system.
struct TP_Application {
    int version[4] = {6, 7, 0, 0};
    SubClassManager* subClassManager = nullptr;
    IRendParams* parameterPanel = nullptr;
};

TP_Application& TP_GetApplication();
