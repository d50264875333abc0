// Shorthands for the rows of the operators' parameter tables.
#pragma once

#include "maxsdk/param_block.h"
#include "thinking_particles/operators/resource.h"

namespace ParameterDefs {

struct Range {
    float low;
    float high;
};

inline constexpr Range kPercent{0.0f, 100.0f};
inline constexpr Range kNotNegative{0.0f, 1e20f};

inline ParamDef floatSpinner(ParamID id, const char* name, float initial, Range range, int edit, int arrows)
{
    return {.id = id,
            .name = name,
            .type = ParamType::Float,
            .initial = {.f = initial},
            .low = range.low,
            .high = range.high,
            .ui = {ControlType::Spinner, {edit, arrows}}};
}

// The type and the integer initial value have to be replaced together, since the row starts out as
// a float one. The limits stay floats, which hold whole numbers exactly up to 2^24.
inline ParamDef intSpinner(ParamID id, const char* name, int initial, Range range, int edit, int arrows)
{
    ParamDef definition = floatSpinner(id, name, 0.0f, range, edit, arrows);
    definition.type = ParamType::Int;
    definition.initial.i = initial;
    return definition;
}

inline ParamDef seedSpinner(ParamID id)
{
    return intSpinner(id, "seed", 0, {0.0f, 65535.0f}, IDC_SEED_EDIT, IDC_SEED_SPIN);
}

inline ParamDef checkBox(ParamID id, const char* name, bool initial, int control, const char* displayName = "")
{
    // A bool is stored through the integer member, as 0 or 1.
    return {.id = id,
            .name = name,
            .type = ParamType::Bool,
            .initial = {.i = initial},
            .displayName = displayName,
            .ui = {ControlType::CheckBox, {control}}};
}

// `choices` is a count and the values start at 0, so three choices give a highest value of 2.
inline ParamDef choice(ParamID id, const char* name, int choices, const ParamUI& ui)
{
    return {.id = id, .name = name, .type = ParamType::Int, .high = float(choices - 1), .ui = ui};
}

// Wraps a row made by one of the other helpers. The row is taken by value, changed and returned,
// so calls can be nested inside a table.
inline ParamDef animatable(const char* displayName, ParamDef definition)
{
    definition.animatable = true;
    definition.displayName = displayName;
    return definition;
}

} // namespace ParameterDefs
