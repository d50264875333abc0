#pragma once

#include "kutils/transform.h"
#include "maxsdk/interval.h"
#include "maxsdk/matrix3.h"

class CindraFrameData;
class HostSimulator;
class VolumeShader;

/// Stores in the simulator's render parameters the value ranges of the channels behind its ramps. A source that is no
/// channel gets 0 to 1, and a channel that `frame` (which may be null) lacks gets no extent.
void readChannelRanges(HostSimulator& simulator, CindraFrameData* frame);

/// Fills a volume from the simulator's parameters at `t`: flags, settings, grid size, ramps and channels.
/// Its textures must be set. Without a frame the volume is released first, and gets the simulator's fallback grid.
/// `volumetric` asks for a volume even in isosurface mode.
void readRenderParameters(HostSimulator& simulator, VolumeShader& volume, CindraFrameData* frame,
                          const Matrix3& objectToWorld, TimeValue t, bool volumetric);

/// Object to grid: the frame's own, or else the simulator's fallback.
const KUtils::Transform& getGridTransform(HostSimulator& simulator, const CindraFrameData* frame);

/// Sets the volume's transforms from its node's at shutter open and close. A volume that either squashes flat cannot
/// be traced, and is emptied; the answer is then false.
bool placeVolume(VolumeShader& volume, const KUtils::Transform& objectToGrid, const Matrix3& atOpen,
                 const Matrix3& atClose);
