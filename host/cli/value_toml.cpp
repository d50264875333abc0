#include "host/cli/value.h"

#define TOML_ENABLE_FORMATTERS 0
#define TOML_ENABLE_WINDOWS_COMPAT 0
#include <toml++/toml.h>

namespace Cli {

struct TomlConverter {
    const std::string& source;
    bool withLines;

    Value convert(const toml::node& node, const std::string& path) const
    {
        Value value;
        value.origin_ = source;
        if (withLines && !path.empty())
            value.origin_ += ":" + std::to_string(node.source().begin.line) + ": " + path;

        if (const toml::table* table = node.as_table()) {
            for (const auto& [key, entry] : *table) {
                const std::string name(key.str());
                value.children_.push_back(convert(entry, path.empty() ? name : path + "." + name));
                value.children_.back().key_ = name;
            }
        } else if (const toml::array* array = node.as_array()) {
            value.content_ = Value::Array{};
            for (const toml::node& item : *array)
                value.children_.push_back(convert(item, path));
        } else if (!(take<bool>(node, value) || take<int64_t>(node, value) || take<double>(node, value) ||
                     take<std::string>(node, value))) {
            value.fail("must not be a date or a time");
        }
        return value;
    }

    template <typename T>
    static bool take(const toml::node& node, Value& value)
    {
        if (node.is<T>())
            value.content_ = node.ref<T>();
        return node.is<T>();
    }
};

Value Value::parse(const std::string& text, const std::string& fileName)
try {
    return TomlConverter{fileName, true}.convert(toml::parse(text), "");
} catch (const toml::parse_error& error) {
    throw SceneError(fileName + ":" + std::to_string(error.source().begin.line) + ": " + error.what());
}

void Value::assign(const std::string& key, const std::string& text, const std::string& origin)
{
    toml::table parsed;
    try {
        parsed = toml::parse("value = " + text);
    } catch (const toml::parse_error&) {
        parsed.insert("value", text);
    }
    Value& entry = table(key);
    entry = TomlConverter{origin, false}.convert(parsed.at("value"), key);
    entry.key_ = key;
}

} // namespace Cli
