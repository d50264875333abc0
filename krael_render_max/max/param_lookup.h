#pragma once

#include "maxsdk/param_block.h"

// These search all parameter blocks of an object, in order.

/// False, with `block` unchanged, when no block has that parameter.
bool findParamBlockById(ParamID id, Animatable& object, IParamBlock2*& block);

/// The id of the parameter with that internal name, or -1. `block`, unless null, receives its block.
ParamID findParamIdByName(Animatable& object, const char* name, IParamBlock2** block);

bool findParamByName(const char* name, Animatable& object, IParamBlock2*& block, ParamID& id);
