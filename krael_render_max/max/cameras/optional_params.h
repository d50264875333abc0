#pragma once

#include "max/param_lookup.h"

#include <type_traits>

/// Reads parameters by name from an object that may lack them, or may itself be null.
class OptionalParams {
public:
    explicit OptionalParams(Animatable* object, TimeValue t = 0) : object_(object), time_(t) {}

    /// Into a float, an int, a bool or an enumeration. False, with `value` unchanged, when the parameter is missing.
    template <class T>
    bool read(const char* name, T& value) const
    {
        IParamBlock2* block = nullptr;
        ParamID id = 0;
        if (!object_ || !findParamByName(name, *object_, block, id))
            return false;
        if constexpr (std::is_floating_point_v<T>)
            value = block->GetFloat(id, time_);
        else
            value = static_cast<T>(block->GetInt(id, time_));
        return true;
    }

    bool isOn(const char* name) const
    {
        bool on = false;
        return read(name, on) && on;
    }

private:
    Animatable* object_;
    TimeValue time_;
};
