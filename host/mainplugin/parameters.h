#pragma once

#include "max/main_plugin/host_parameters.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace MainPlugin {

/// A switch takes a bool, 0 or 1; a float takes an integer too; a colour takes a number, for grey.
using ParameterValue = std::variant<bool, int64_t, double, Color, std::string, INode*, Texmap*>;

/// The first parameter block of a scene object, by name.
class Parameters final : public HostParameters {
public:
    explicit Parameters(Animatable& owner) : owner_(owner) {}

    /// Nothing for an unknown name.
    std::optional<ParamType> typeOf(const std::string& name) const;

    /// Sets a parameter, or appends to a list. Throws std::invalid_argument for an unknown name, a value of the wrong
    /// type or one out of range; its text, such as "must be a number from 0 to 1", does not repeat the name.
    void set(const std::string& name, const ParameterValue& value);

    int getInt(const char* name, TimeValue t = 0) const override;
    float getFloat(const char* name, TimeValue t = 0) const override;
    Color getColor(const char* name, TimeValue t = 0) const override;
    const char* getText(const char* name, TimeValue t = 0) const override;
    Texmap* getTexmap(const char* name, TimeValue t = 0) const override;
    INode* getNode(const char* name, TimeValue t = 0, int index = 0) const override;
    int getNodeCount(const char* name) const override;
    void setInt(const char* name, int value, TimeValue t = 0) override;
    void setFloat(const char* name, float value, TimeValue t = 0) override;
    MuteBits getMuteBits() const override;

private:
    IParamBlock2& block() const { return *owner_.GetParamBlock(0); }
    const ParamDef* find(const char* name) const;
    ParamID idOf(const char* name) const;

    Animatable& owner_;
};

} // namespace MainPlugin
