/*
 * Searches the scene tree for the renderer's stereoscopic helper and turns its parameters into a
 * StereoSettings. The enumerator hands the first matching object to readHelper() and stops there;
 * without a match its untouched defaults, which are disabled, go back to the caller.
 */
#include "max/cameras/stereo_settings.h"

#include "max/cameras/optional_params.h"
#include "maxsdk/node.h"
#include "maxsdk/scene_enum.h"

namespace {

constexpr Class_ID kStereoHelperClass{0x778103a1, 0x3b985164};

enum class StereoLayout : int32_t { SideBySide = 0, OverUnder = 1 };

/// Nothing but a helper that is understood completely stays enabled.
StereoSettings readHelper(const OptionalParams& helper)
{
    StereoSettings settings;
    StereoLayout layout{};
    // The chain ends at the first parameter that cannot be read, so the fields after it keep their
    // defaults. `specify_focus` has to be read before `focus_distance`, which is required only
    // when the former is on.
    const bool complete =
        helper.read("enabled", settings.enabled) && helper.read("view", settings.view) &&
        helper.read("eye_distance", settings.eyeDistance) &&
        helper.read("adjust_resolution", settings.adjustResolution) &&
        helper.read("focus_method", settings.focusMethod) && helper.read("specify_focus", settings.specifyFocus) &&
        (!settings.specifyFocus || helper.read("focus_distance", settings.focusDistance)) &&
        helper.read("output_layout", layout) && helper.read("interocular_method", settings.interocularMethod);
    settings.overUnder = layout == StereoLayout::OverUnder;
    // A layout of 2, for example, leaves `overUnder` false and differs from SideBySide, so the
    // helper is disabled.
    if (!complete || (!settings.overUnder && layout != StereoLayout::SideBySide))
        settings.enabled = false;
    return settings;
}

struct StereoSceneTreeEnum final : ITreeEnumProc {
    TreeEnumResult visitNode(INode* node) override
    {
        Object* object = node ? node->GetObjectRef() : nullptr;
        if (!object || object->ClassID() != kStereoHelperClass)
            return TreeEnumResult::Continue;
        settings = readHelper(OptionalParams(object));
        return TreeEnumResult::Stop;
    }

    StereoSettings settings;
};

} // namespace

StereoSettings findStereoSettings()
{
    StereoSceneTreeEnum search;
    EnumSceneTree(search);
    return search.settings;
}
