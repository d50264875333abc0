#pragma once

class INode;
class VolumeShader;

/// Reads the number after the '=' on the first line of the node's user properties that holds `key`; a comma counts as
/// a decimal point. False, with `value` unchanged, when there is none.
bool readUserPropFloat(INode& node, const char* key, float& value);

/// Gives a volume the renderer's object properties of its node: ray visibility, GI and caustics.
void readNodeKraelProperties(VolumeShader& volume, INode& node);

/// Whether the node takes part in a render.
bool isNodeRendered(const INode* node);
