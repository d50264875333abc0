#pragma once

#include "maxsdk/color.h"

class HostVolumeAtmospheric;
class ShadeContext;

/// Shades one segment of a ray through the effect's volumes. `color` comes in as what lies behind the segment and goes
/// out as what is seen through it; a shadow ray leaves it alone. `alpha` gets the segment's opacity.
///
/// False, with both unchanged, when the segment meets no volume or the context is not Krael's.
/// Called by all render threads at once; it takes no lock, and allocates only for a light that excludes a volume.
bool shadeAtmosphericSegment(HostVolumeAtmospheric& effect, ShadeContext& shadeContext, const Point3& p0,
                             const Point3& p1, Color& color, Color& alpha);
