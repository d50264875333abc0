#include "host/mainplugin/parameters.h"

#include "host/mainplugin/parameter_table.h"
#include "maxsdk/node.h"

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace MainPlugin {
namespace {

[[noreturn]] void reject(const ParamDef& definition, const char* expected)
{
    std::ostringstream text;
    text << "must be " << expected;
    if (definition.low < definition.high)
        text << " from " << definition.low << " to " << definition.high;
    throw std::invalid_argument(text.str());
}

template <class T>
const T& require(const ParamDef& definition, const ParameterValue& value, const char* expected)
{
    if (!std::holds_alternative<T>(value))
        reject(definition, expected);
    return std::get<T>(value);
}

template <class Number>
Number inRange(const ParamDef& definition, double value, const char* expected)
{
    using Limits = std::numeric_limits<Number>;
    const bool limited = definition.low < definition.high;
    const double low = limited ? double(definition.low) : double(Limits::lowest());
    const double high = limited ? double(definition.high) : double(Limits::max());
    if (!(value >= low && value <= high))
        reject(definition, expected);
    return Number(value);
}

int toSwitch(const ParamDef& definition, const ParameterValue& value)
{
    if (value == ParameterValue(int64_t(0)) || value == ParameterValue(int64_t(1)))
        return int(std::get<int64_t>(value));
    return require<bool>(definition, value, "true, false, 1 or 0");
}

int toInteger(const ParamDef& definition, const ParameterValue& value)
{
    constexpr const char* kExpected = "a whole number";
    return inRange<int>(definition, double(require<int64_t>(definition, value, kExpected)), kExpected);
}

float toNumber(const ParamDef& definition, const ParameterValue& value, const char* expected = "a number")
{
    const auto* whole = std::get_if<int64_t>(&value);
    return inRange<float>(definition, whole ? double(*whole) : require<double>(definition, value, expected), expected);
}

Color toColor(const ParamDef& definition, const ParameterValue& value)
{
    constexpr const char* kExpected = "a colour of three numbers";
    if (const auto* color = std::get_if<Color>(&value))
        return {inRange<float>(definition, color->r, kExpected), inRange<float>(definition, color->g, kExpected),
                inRange<float>(definition, color->b, kExpected)};
    const float level = toNumber(definition, value, kExpected);
    return {level, level, level};
}

template <class T>
void store(IParamBlock2& block, const ParamDef& definition, T value)
{
    if (!(definition.isTable ? block.Append(definition.id, 1, &value) : block.SetValue(definition.id, 0, value)))
        throw std::invalid_argument("does not take this value");
}

} // namespace

const ParamDef* Parameters::find(const char* name) const
{
    const ParamBlockDesc2& description = *block().GetDesc();
    const int index = description.NameToIndex(name);
    return index < 0 ? nullptr : &description.GetParamDefByIndex(index);
}

ParamID Parameters::idOf(const char* name) const
{
    const ParamDef* definition = find(name);
    return definition ? definition->id : -1;
}

std::optional<ParamType> Parameters::typeOf(const std::string& name) const
{
    const ParamDef* definition = find(name.c_str());
    return definition ? std::optional(definition->type) : std::nullopt;
}

void Parameters::set(const std::string& name, const ParameterValue& value)
{
    const ParamDef* found = find(name.c_str());
    if (!found)
        throw std::invalid_argument("is not a known parameter");
    const ParamDef& definition = *found;
    switch (definition.type) {
    case ParamType::Bool:
        return store(block(), definition, toSwitch(definition, value));
    case ParamType::Int:
        return store(block(), definition, toInteger(definition, value));
    case ParamType::Float:
        return store(block(), definition, toNumber(definition, value));
    case ParamType::Point3:
    case ParamType::Color:
        return store(block(), definition, toColor(definition, value));
    case ParamType::String:
        return store(block(), definition, require<std::string>(definition, value, "text").c_str());
    case ParamType::Node:
    case ParamType::Reference:
        return store(block(), definition, require<INode*>(definition, value, "a node"));
    case ParamType::Texmap:
        return store(block(), definition, require<Texmap*>(definition, value, "a texture"));
    }
}

int Parameters::getInt(const char* name, TimeValue t) const
{
    return block().GetInt(idOf(name), t);
}

float Parameters::getFloat(const char* name, TimeValue t) const
{
    return block().GetFloat(idOf(name), t);
}

Color Parameters::getColor(const char* name, TimeValue t) const
{
    return block().GetColor(idOf(name), t);
}

const char* Parameters::getText(const char* name, TimeValue t) const
{
    return block().GetStr(idOf(name), t);
}

Texmap* Parameters::getTexmap(const char* name, TimeValue t) const
{
    return block().GetTexmap(idOf(name), t);
}

INode* Parameters::getNode(const char* name, TimeValue t, int index) const
{
    return block().GetINode(idOf(name), t, index);
}

int Parameters::getNodeCount(const char* name) const
{
    return block().Count(idOf(name));
}

void Parameters::setInt(const char* name, int value, TimeValue t)
{
    block().SetValue(idOf(name), t, value);
}

void Parameters::setFloat(const char* name, float value, TimeValue t)
{
    block().SetValue(idOf(name), t, value);
}

HostParameters::MuteBits Parameters::getMuteBits() const
{
    return {&block(), idOf(Define::kMuteBitsName)};
}

} // namespace MainPlugin
