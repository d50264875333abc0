/*
 * Gives typed access to the tree of a scene file. Table lookups mark what they find as read,
 * getters check type and range, and each failure goes through `fail`, which puts the value's
 * origin before the message. `rejectUnknownKeys` relies on those marks, so it is of use only after
 * all readers have run.
 */
#include "host/cli/value.h"

#include <algorithm>
#include <cfloat>

namespace Cli {

void Value::fail(const std::string& problem) const
{
    throw SceneError(origin_ + ": " + problem);
}

Value* Value::find(const std::string& key)
{
    if (!isTable())
        fail("must be a table");
    // The pointer leads into `children_` and is valid until a key is added to this table.
    const auto found = std::ranges::find(children_, key, &Value::key_);
    if (found == children_.end())
        return nullptr;
    found->wasRead_ = true;
    return &*found;
}

Value& Value::get(const std::string& key)
{
    Value* value = find(key);
    if (!value) {
        std::string present;
        for (const Value& child : children_)
            present += (present.empty() ? " (found: " : ", ") + child.key_;
        // Lists the keys that are there, as in "the key 'cache' is missing (found: name, params)".
        fail("the key '" + key + "' is missing" + present + (present.empty() ? "" : ")"));
    }
    return *value;
}

Value& Value::table(const std::string& key)
{
    if (Value* existing = find(key))
        return *existing;
    // New content starts as the variant's first alternative, an empty table. Growing the vector
    // can move the siblings, so references to other entries of this table must be fetched again.
    Value& added = children_.emplace_back();
    added.key_ = key;
    added.origin_ = origin_ + "." + key;
    return added;
}

std::vector<Value>& Value::entries()
{
    if (!isTable())
        fail("must be a table");
    for (Value& child : children_)
        child.wasRead_ = true;
    return children_;
}

std::vector<Value>& Value::items(size_t count)
{
    // A count of 0 means any length, including an empty array.
    if (!isArray() || (count != 0 && children_.size() != count))
        fail(count != 0 ? "must be an array of " + std::to_string(count) + " values" : "must be an array");
    return children_;
}

std::vector<Value*> Value::list(const std::string& key)
{
    std::vector<Value*> result;
    if (Value* array = find(key))
        for (Value& item : array->items())
            result.push_back(&item);
    return result;
}

bool Value::asSwitch() const
{
    if (const bool* on = std::get_if<bool>(&content_))
        return *on;
    const int64_t* number = std::get_if<int64_t>(&content_);
    if (!number || (*number != 0 && *number != 1))
        fail("must be true, false, 1 or 0");
    return *number == 1;
}

int Value::asInt(int low, int high) const
{
    const int64_t* number = std::get_if<int64_t>(&content_);
    if (!number || *number < low || *number > high)
        fail("must be a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    return int(*number);
}

float Value::asFloat() const
{
    if (const int64_t* whole = std::get_if<int64_t>(&content_))
        return float(*whole);
    const double* number = std::get_if<double>(&content_);
    // Written as a negated comparison so that NaN, for which every comparison is false, fails
    // along with infinity and numbers too large for a float.
    if (!number || !(std::abs(*number) <= FLT_MAX))
        fail("must be a finite number");
    return float(*number);
}

float Value::asPositive() const
{
    if (asFloat() <= 0.0f)
        fail("must be above 0");
    return asFloat();
}

const std::string& Value::asText() const
{
    if (!std::holds_alternative<std::string>(content_))
        fail("must be a string");
    return std::get<std::string>(content_);
}

KUtils::Vector Value::asVector()
{
    const std::vector<Value>& xyz = items(3);
    return {xyz[0].asFloat(), xyz[1].asFloat(), xyz[2].asFloat()};
}

KUtils::Color Value::asColor()
{
    // A single number fills all channels: 0.5 is the grey [0.5, 0.5, 0.5].
    if (std::holds_alternative<int64_t>(content_) || std::holds_alternative<double>(content_))
        return KUtils::Color(asFloat());
    const KUtils::Vector rgb = asVector();
    return {rgb.x, rgb.y, rgb.z};
}

void Value::rejectUnknownKeys() const
{
    for (const Value& child : children_) {
        // Array items have no key to be asked for, so only entries of tables are judged. The
        // descent still passes through arrays, to reach the tables inside them.
        if (isTable() && !child.wasRead_)
            child.fail("unknown key");
        child.rejectUnknownKeys();
    }
}

} // namespace Cli
