#pragma once

#include <cstdint>

/// Any other value shows a single eye.
enum class StereoView : int32_t { Both = 0 };

/// Which eyes leave the camera's position. Any other value counts as `ShiftRight`.
enum class InterocularMethod : int32_t { ShiftBoth = 0, ShiftLeft = 1, ShiftRight = 2 };

/// The renderer's stereoscopic helper.
struct StereoSettings {
    bool enabled = false;
    StereoView view = StereoView::Both;
    float eyeDistance = 0.0f;
    bool focusMethod = false;  ///< The eyes converge on the focus distance.
    bool specifyFocus = false; ///< `focusDistance` replaces that of the camera.
    float focusDistance = 0.0f;
    bool adjustResolution = false; ///< Each eye gets the whole output size, instead of half of it.
    bool overUnder = false;        ///< Otherwise side by side.
    InterocularMethod interocularMethod = InterocularMethod::ShiftBoth;
};

/// The settings, at time 0, of the scene's first helper. They are disabled when there is none, or when it lacks a
/// parameter or has an unknown layout.
StereoSettings findStereoSettings();
