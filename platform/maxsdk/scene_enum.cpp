/*
 * Offers the core interface's nodes to the visitor by ascending index, returning at the first
 * Stop.
 */
#include "maxsdk/scene_enum.h"

#include "maxsdk/core.h"

void EnumSceneTree(ITreeEnumProc& visitor)
{
    const Interface& scene = *GetCOREInterface();
    for (int i = 0; i < scene.NumNodes(); ++i)
        if (visitor.visitNode(scene.GetNode(i)) == TreeEnumResult::Stop)
            return;
}
