#pragma once

/// The frequency response of a small round smoothing kernel: 1 at frequency 0, and 0 from half a cycle per cell on.
float radialProfile(float frequency);
