#pragma once

#include "maxsdk/atmospheric.h"
#include "maxsdk/node.h"

#include <windows.h>

#include <unordered_map>

/// A production renderer, as the scene knows it: a class id and parameter blocks.
class Renderer : public ReferenceTarget {
public:
    SClass_ID SuperClassID() override { return SClass_ID::Renderer; }
};

/// One class in the directory of loaded plug-ins.
struct ClassEntry {
    SClass_ID superClassId = SClass_ID::None;
    Class_ID classId;
    HMODULE module = nullptr; ///< The library that holds the class.
    ReferenceTarget* (*create)() = nullptr;
};

/// The colours of the application's user interface.
class IColorManager {
public:
    enum class Role {
        Background = 0,
        Text = 1,
    };

    virtual ~IColorManager() = default;

    /// A Windows `COLORREF`.
    virtual uint32_t GetColor(Role role) const = 0;
};

/// The application and its one scene. Only the main thread changes it, and not while render threads read it.
class Interface : private ReferenceMaker {
public:
    /// The main window; null without one.
    HWND GetMAXHWnd() const { return mainWindow_; }
    void SetMAXHWnd(HWND window) { mainWindow_ = window; }

    /// True when nobody is there to answer a dialog.
    bool IsNetworkRenderServer() const { return networkServer_; }
    void SetNetworkRenderServer(bool on) { networkServer_ = on; }

    /// Not owned; may be null.
    IColorManager* GetColorManager() const { return colorManager_; }
    void SetColorManager(IColorManager* manager) { colorManager_ = manager; }

    TimeValue GetTime() const { return time_; }
    void SetTime(TimeValue t) { time_ = t; }
    int GetTicksPerFrame() const { return ticksPerFrame_; }
    void SetTicksPerFrame(int ticks) { ticksPerFrame_ = ticks; }
    Interval GetAnimRange() const { return animationRange_; }
    void SetAnimRange(Interval range) { animationRange_ = range; }

    /// There are no viewports to redraw.
    void RedrawViews() {}

    /// While on, writing an animatable parameter sets a key.
    bool Animating() const { return animating_; }
    void SetAnimating(bool on) { animating_ = on; }

    /// Adds a node that references `object`. The scene owns it until `DeleteNode` or `ResetScene`.
    INode* CreateObjectNode(Object* object, const WCHAR* name = nullptr);
    void DeleteNode(INode* node);
    int NumNodes() const { return nodes_.Count(); }
    INode* GetNode(int index) const { return nodes_[index]; }
    /// In constant time, since plug-ins look up each of a scene's nodes as a render begins.
    INode* GetINodeByHandle(uint32_t handle) const;

    /// The scene references the effect, and so owns it.
    void AddAtmosphere(Atmospheric* effect);
    int NumAtmospheric() const { return atmospherics_.Count(); }
    Atmospheric* GetAtmospheric(int index) const { return atmospherics_[index]; }

    /// The scene references the renderer; may be null.
    Renderer* GetCurrentRenderer() const { return renderer_; }
    void AssignCurrentRenderer(Renderer* renderer);

    /// Deletes the nodes, the effects and the renderer, and rewinds the time. Call it before unloading the libraries
    /// whose objects are in the scene.
    void ResetScene();

    /// Replaces an entry with the same ids. A library takes its classes back before it is unloaded.
    void RegisterPluginClass(const ClassEntry& entry);
    void UnregisterPluginClass(SClass_ID superClassId, Class_ID classId);
    const ClassEntry* FindClassEntry(SClass_ID superClassId, Class_ID classId) const;

    /// Null for an unknown class.
    ReferenceTarget* CreateInstance(SClass_ID superClassId, Class_ID classId) const;

private:
    static constexpr int kDefaultTicksPerFrame = kTicksPerSecond / 30;

    int NumRefs() override;
    ReferenceTarget* GetReference(int index) override;
    void SetReference(int index, ReferenceTarget* target) override;
    /// Null removes the node at `at`.
    void storeNode(int at, INode* node);

    HWND mainWindow_ = nullptr;
    IColorManager* colorManager_ = nullptr;
    bool networkServer_ = false;
    bool animating_ = false;
    TimeValue time_ = 0;
    int ticksPerFrame_ = kDefaultTicksPerFrame;
    Interval animationRange_{0, 100 * kDefaultTicksPerFrame};
    uint32_t lastHandle_ = 0;
    Renderer* renderer_ = nullptr;
    Tab<Atmospheric*> atmospherics_;
    Tab<INode*> nodes_;
    std::unordered_map<uint32_t, INode*> nodesByHandle_; ///< The same nodes.
    Tab<ClassEntry> classes_;
};

/// The one instance of the process; never null.
Interface* GetCOREInterface();

inline int GetTicksPerFrame()
{
    return GetCOREInterface()->GetTicksPerFrame();
}

inline IColorManager* GetColorManager()
{
    return GetCOREInterface()->GetColorManager();
}
