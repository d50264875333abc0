#pragma once

#include "kutils/color.h"
#include "kutils/vector.h"

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace Cli {

/// A mistake in a scene. Its text is one line that names the file and the key.
class SceneError : public std::runtime_error {
public:
    using runtime_error::runtime_error;
};

/// A value in a scene file. It knows where it stands, so every getter can throw a `SceneError` that says so, and it
/// remembers being asked for, so that misspelt keys can be found.
class Value {
public:
    struct Table {};
    struct Array {};
    using Content = std::variant<Table, Array, bool, int64_t, double, std::string>;

    /// The top table of a TOML text. Messages call it `fileName`.
    static Value parse(const std::string& text, const std::string& fileName);

    /// Adds or replaces `key` in this table, from one TOML value or a bare word. Messages call it `origin`.
    void assign(const std::string& key, const std::string& text, const std::string& origin);

    /// The table under `key`, which is added when there is none.
    Value& table(const std::string& key);

    const std::string& key() const { return key_; }
    const Content& content() const { return content_; }
    bool isTable() const { return std::holds_alternative<Table>(content_); }
    bool isArray() const { return std::holds_alternative<Array>(content_); }

    /// The entry of this table; `find` gives null where `get` throws.
    Value* find(const std::string& key);
    Value& get(const std::string& key);

    /// All entries of a table.
    std::vector<Value>& entries();

    /// All items of an array, of which there must be `count` unless that is 0.
    std::vector<Value>& items(size_t count = 0);

    /// The items of the array under `key`; none when there is no such key.
    std::vector<Value*> list(const std::string& key);

    bool asSwitch() const;
    int asInt(int low, int high) const;
    float asFloat() const;
    float asPositive() const;
    const std::string& asText() const;
    KUtils::Vector asVector();
    KUtils::Color asColor(); ///< One number is a grey.

    template <typename T>
    T asChoice(std::initializer_list<std::pair<const char*, T>> choices) const
    {
        std::string names;
        for (const auto& [name, choice] : choices) {
            if (asText() == name)
                return choice;
            names += (names.empty() ? "" : ", ") + std::string(name);
        }
        fail("must be one of " + names);
    }

    /// Sets `target` from the entry under `key`, if there is one, through one of the getters above.
    template <typename T, typename Getter, typename... Args>
    void read(const std::string& key, T& target, Getter getter, Args... args)
    {
        if (Value* value = find(key))
            target = (value->*getter)(args...);
    }

    /// Throws for the first key at or below this value that nobody has asked for.
    void rejectUnknownKeys() const;

    [[noreturn]] void fail(const std::string& problem) const;

private:
    friend struct TomlConverter;

    std::string key_;
    std::string origin_; ///< "fire.toml:12: simulator.params.earg"
    Content content_;
    std::vector<Value> children_;
    bool wasRead_ = false;
};

} // namespace Cli
