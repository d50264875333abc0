/*
 * Looks parameters up by id or by internal name. The first block that has the parameter wins, so
 * one present in two blocks is read from the earlier.
 */
#include "max/param_lookup.h"

bool findParamBlockById(ParamID id, Animatable& object, IParamBlock2*& block)
{
    for (int i = 0; i < object.NumParamBlocks(); ++i) {
        IParamBlock2* candidate = object.GetParamBlock(i);
        if (candidate && candidate->GetDesc()->IDtoIndex(id) >= 0) {
            block = candidate;
            return true;
        }
    }
    return false;
}

ParamID findParamIdByName(Animatable& object, const char* name, IParamBlock2** block)
{
    for (int i = 0; i < object.NumParamBlocks(); ++i) {
        IParamBlock2* candidate = object.GetParamBlock(i);
        // A null block counts as a miss, just like a descriptor without that name.
        const int index = candidate ? candidate->GetDesc()->NameToIndex(name) : -1;
        if (index < 0)
            continue;
        if (block)
            *block = candidate;
        return candidate->GetDesc()->GetParamDefByIndex(index).id;
    }
    return -1;
}

bool findParamByName(const char* name, Animatable& object, IParamBlock2*& block, ParamID& id)
{
    // On a miss `id` becomes -1 and `block` keeps what the caller had in it.
    id = findParamIdByName(object, name, &block);
    return id != -1;
}
