#pragma once

#include "krael/light.h"
#include "maxsdk/base_interface.h"
#include "maxsdk/class_id.h"
#include "maxsdk/tab.h"

namespace KUtils {

/// The renderer's side of a light descriptor, which answers `GetInterface(KRenderLight::kInterfaceId)` with it.
/// The light records its `LightDesc*` as `ray.light` in the shadow rays that it traces.
class KRenderLight : public BaseInterface, public LightInterface {
public:
    static constexpr Interface_ID kInterfaceId{0xffff, 0x12122005};

    /// Called on the control thread before the first ray of a render.
    virtual void renderBegin(KraelCore*) {}

    // The renderer host calls these through the table too.
    virtual void reservedOperation4() {}
    virtual void reservedOperation5() {}
    virtual int32_t reservedQuery5() { return 0; }
    virtual int32_t reservedQuery6() { return 0; }

    // The light interface's operations. The hosts' compiler keeps these overrides in that interface's table only;
    // GCC repeats them in the first table too, and declaring them last keeps its numbers for the slots above the
    // hosts' numbers.
    PluginBase* getOwner() override { return nullptr; }
    void addRenderChannel(int32_t channel) override { channels_.Append(channel); }
    int32_t getRenderChannelsCount() const override { return channels_.Count(); }
    int32_t getRenderChannel(int32_t index) const override { return channels_[index]; }

private:
    Tab<int32_t> channels_;
};

} // namespace KUtils
