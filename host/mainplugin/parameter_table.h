#pragma once

#include "maxsdk/param_block.h"

#include <vector>

/// Shorthands for writing a table of parameters, one to a line.
namespace MainPlugin::Define {

inline constexpr const char* kMuteBitsName = "dontshow";

inline ParamDef toggle(const char* name, bool initial)
{
    return {.name = name, .type = ParamType::Bool, .initial = {.i = initial}};
}

inline ParamDef integer(const char* name, int initial)
{
    return {.name = name, .type = ParamType::Int, .initial = {.i = initial}, .animatable = true};
}

/// An integer from 0 to `last`.
inline ParamDef choice(const char* name, int initial, int last)
{
    return {.name = name, .type = ParamType::Int, .initial = {.i = initial}, .high = float(last)};
}

inline ParamDef number(const char* name, float initial)
{
    return {.name = name, .type = ParamType::Float, .initial = {.f = initial}, .animatable = true};
}

/// A number from 0 to 1.
inline ParamDef fraction(const char* name, float initial)
{
    return {.name = name, .type = ParamType::Float, .initial = {.f = initial}, .animatable = true, .high = 1.0f};
}

/// A colour that starts as a grey.
inline ParamDef gray(const char* name, float level)
{
    return {.name = name, .type = ParamType::Color, .initial = {.p = {level, level, level}}, .animatable = true};
}

inline ParamDef text(const char* name)
{
    return {.name = name, .type = ParamType::String};
}

inline ParamDef texture(const char* name)
{
    return {.name = name, .type = ParamType::Texmap};
}

inline ParamDef node(const char* name)
{
    return {.name = name, .type = ParamType::Node};
}

inline ParamDef muteBits()
{
    return {.name = kMuteBitsName, .type = ParamType::Int, .isTable = true};
}

/// Block 0, with each parameter's place in the list as its id.
inline ParamBlockDesc2 numbered(std::vector<ParamDef> definitions)
{
    for (size_t i = 0; i < definitions.size(); ++i)
        definitions[i].id = ParamID(i);
    return {0, definitions.data(), int(definitions.size())};
}

} // namespace MainPlugin::Define
