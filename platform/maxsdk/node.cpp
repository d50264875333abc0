/*
 * Connects a node to its object and material through the reference system, and reads and writes
 * integers in its user property text. That text is parsed anew on each call, so nothing has to be
 * kept in step with it.
 */
#include "maxsdk/node.h"

#include "maxsdk/notify.h"

#include <charconv>
#include <sstream>
#include <string>

namespace {

constexpr int kObjectReference = 0;
constexpr int kMaterialReference = 1;

std::string trimmed(const std::string& text)
{
    // The carriage return counts as a blank because std::getline removes only the newline from a
    // line ending in "\r\n".
    constexpr const char* kBlanks = " \t\r";
    const size_t first = text.find_first_not_of(kBlanks);
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::string keyOf(const std::string& line)
{
    return trimmed(line.substr(0, line.find('=')));
}

} // namespace

void INode::SetObjectRef(Object* object)
{
    ReplaceReference(kObjectReference, object);
    // Sent after the replacement, so that a listener reading the node finds the new object.
    BroadcastNotification(Notification::NodeObjectReplaced, this);
}

void INode::SetMtl(Mtl* material)
{
    ReplaceReference(kMaterialReference, material);
}

void INode::SetNodeTM(TimeValue t, const Matrix3& transform)
{
    transform_.SetValue(t, transform);
    // The transform is a plain member and no reference, so dependents learn of a new key only from
    // this message.
    NotifyDependents(kForever, kPartAll, RefMessage::Change);
}

bool INode::GetUserPropInt(const WCHAR* key, int& value) const
{
    const std::string wanted = ToCStr(key).data();
    std::istringstream lines(ToCStr(userProperties_.data()).data());
    for (std::string line; std::getline(lines, line);) {
        if (keyOf(line) != wanted)
            continue;
        const std::string text = trimmed(line.substr(line.find('=') + 1));
        // The first line with the key decides, even if its value cannot be read. On failure
        // std::from_chars leaves `value` alone.
        if (text != "true" && text != "false")
            return std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc();
        value = text == "true";
        return true;
    }
    return false;
}

void INode::SetUserPropInt(const WCHAR* key, int value)
{
    const std::string name = ToCStr(key).data();
    std::istringstream lines(ToCStr(userProperties_.data()).data());
    // Drops every line with this key and puts the new one last: setting a to 5 in "a = 1\r\nb =
    // 2\r\n" gives "b = 2\r\na = 5\r\n".
    std::string text;
    for (std::string line; std::getline(lines, line);)
        if (keyOf(line) != name)
            text += line + '\n';
    userProperties_ = ToMSTR((text + name + " = " + std::to_string(value) + "\r\n").c_str());
}

ReferenceTarget* INode::GetReference(int index)
{
    return index == kObjectReference ? static_cast<ReferenceTarget*>(object_) : material_;
}

void INode::SetReference(int index, ReferenceTarget* target)
{
    if (index == kObjectReference)
        object_ = static_cast<Object*>(target);
    else
        material_ = static_cast<Mtl*>(target);
}
