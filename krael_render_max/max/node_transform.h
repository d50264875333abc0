#pragma once

#include "maxsdk/interval.h"
#include "maxsdk/matrix3.h"

class INode;

/// `transform` with the node's enabled XForm modifiers applied before it.
Matrix3 getNodeTMIncludingXForms(INode& node, TimeValue t, Matrix3 transform);

/// The node's object space to the world of the current render, whose origin the renderer may have moved.
Matrix3 getRenderObjectTM(INode& node, TimeValue t);

/// The same for a simulator, whose XForm modifiers count too. While an instancer is asking for a copy, it is that
/// copy's transform. The identity for null.
Matrix3 getSimulatorTM(INode* node, TimeValue t);
