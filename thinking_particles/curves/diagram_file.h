#pragma once

#include "thinking_particles/curves/diagram.h"

#include <cstdio>

// Curve files (.dgm). docs/dgm-format.md describes the format.
namespace CDRUtils {

/// Replaces the curve, view and flags of `diagram` by the file's. A diagram in spline mode stays in it.
/// Answers false for a damaged file, and then changes nothing.
bool readDiagram(std::FILE* file, Diagram& diagram);

/// Answers whether everything was written and flushed.
bool writeDiagram(std::FILE* file, const Diagram& diagram);

} // namespace CDRUtils
