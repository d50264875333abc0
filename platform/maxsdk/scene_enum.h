#pragma once

class INode;

enum class TreeEnumResult {
    Continue = 0,
    Stop = 2,
};

class ITreeEnumProc {
public:
    virtual TreeEnumResult visitNode(INode* node) = 0;

protected:
    ~ITreeEnumProc() = default;
};

/// Shows the scene's nodes to `visitor`, oldest first, until it stops. The visitor must not add or delete nodes.
void EnumSceneTree(ITreeEnumProc& visitor);
