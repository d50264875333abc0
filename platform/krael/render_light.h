#pragma once

#include "krael/light.h"
#include "maxsdk/class_id.h"
#include "maxsdk/tab.h"

namespace KUtils {

/// The renderer's side of a light descriptor, which answers `GetInterface(KRenderLight::kInterfaceId)` with it.
/// The light records its `LightDesc*` as `ray.light` in the shadow rays that it traces.
class KRenderLight : public LightInterface {
public:
    static constexpr Interface_ID kInterfaceId{0xffff, 0x12122005};

    PluginBase* getOwner() override { return nullptr; }

    /// Called on the control thread before the first ray of a render.
    virtual void renderBegin(KraelCore*) {}

    void addRenderChannel(int32_t channel) override { channels_.Append(channel); }
    int32_t getRenderChannelsCount() const override { return channels_.Count(); }
    int32_t getRenderChannel(int32_t index) const override { return channels_[index]; }

private:
    Tab<int32_t> channels_;
};

} // namespace KUtils
