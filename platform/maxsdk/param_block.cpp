/*
 * Stores parameter values by definition index, each parameter as a list of elements: one for a
 * plain parameter, any number for a table. The SetValue overloads wrap their argument in a
 * PB2Value and pass it to store, which checks, clamps and validates it before changing anything.
 * Numbers and points are read through numberAt, which blends between keys, while references sit in
 * `references_` and elements hold only an index into it. Changes to values and tables follow one
 * order: check, hold for undo, modify, notify dependents.
 */
#include "maxsdk/param_block.h"

#include "maxsdk/core.h"
#include "maxsdk/hold.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

/// Types of one family convert to each other.
ParamType familyOf(ParamType type)
{
    // The family is named by one member: Int, Bool and Float answer Float, so an int may be stored
    // in a Bool parameter but not in a Color one. String stands alone.
    switch (type) {
    case ParamType::Int:
    case ParamType::Bool:
        return ParamType::Float;
    case ParamType::Color:
        return ParamType::Point3;
    case ParamType::Node:
    case ParamType::Texmap:
        return ParamType::Reference;
    default:
        return type;
    }
}

bool targetFits(ParamType type, ReferenceTarget* target)
{
    // Null fits every type, which also lets numbers and strings pass this check in store, as their
    // `r` is null.
    return !target || type == ParamType::Reference ||
           target->SuperClassID() == (type == ParamType::Node ? SClass_ID::Node : SClass_ID::Texmap);
}

int roundToInt(float value)
{
    constexpr float kLimit = 2147483520.0f; // The largest float that an int holds.
    // Clamping comes first because converting a float outside the integer range has no defined
    // result. Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    return std::isnan(value) ? 0 : static_cast<int>(std::lround(std::clamp(value, -kLimit, kLimit)));
}

/// Applies the range to the field that the type names, and makes the other number field agree with it.
void normalizeNumber(const ParamDef& definition, PB2Value& value)
{
    // Only the field of the parameter's own type is trusted as input. Storing 2.6 in an Int
    // parameter arrives as i = 3 and f = 2.6 and leaves as 3 and 3.0; storing 0.4 in a Bool
    // arrives as i = 0 and so means off.
    const bool limited = definition.low < definition.high;
    if (definition.type == ParamType::Float) {
        value.f = limited ? std::clamp(value.f, definition.low, definition.high) : value.f;
        value.i = roundToInt(value.f);
        return;
    }
    if (definition.type == ParamType::Bool)
        value.i = value.i != 0;
    else if (limited)
        value.i = std::clamp(value.i, roundToInt(definition.low), roundToInt(definition.high));
    value.f = static_cast<float>(value.i);
}

PB2Value initialValue(const ParamDef& definition)
{
    PB2Value value = definition.initial;
    normalizeNumber(definition, value);
    return value;
}

} // namespace

ParamBlockDesc2::ParamBlockDesc2(BlockID id, const ParamDef* definitions, int count)
    : id_(id), definitions_(definitions, definitions + count)
{}

ParamBlockDesc2::ParamBlockDesc2(BlockID id, std::initializer_list<ParamDef> definitions, const char* internalName)
    : id_(id), internalName_(internalName), definitions_(definitions)
{}

ParamBlockDesc2::~ParamBlockDesc2() = default;

int ParamBlockDesc2::IDtoIndex(ParamID id) const
{
    // With a repeated id the first definition wins.
    const auto found = std::ranges::find(definitions_, id, &ParamDef::id);
    return found == definitions_.end() ? -1 : static_cast<int>(found - definitions_.begin());
}

int ParamBlockDesc2::NameToIndex(const char* name) const
{
    // The string_view makes this compare characters rather than pointers. `name` must not be null.
    const auto found = std::ranges::find(definitions_, std::string_view(name), &ParamDef::name);
    return found == definitions_.end() ? -1 : static_cast<int>(found - definitions_.begin());
}

IParamBlock2* CreateParameterBlock2(const ParamBlockDesc2* desc, ReferenceMaker* owner)
{
    return new IParamBlock2(*desc, owner);
}

IParamBlock2::IParamBlock2(const ParamBlockDesc2& desc, ReferenceMaker* owner) : desc_(desc), owner_(owner)
{
    for (int index = 0; index < desc.Count(); ++index) {
        const ParamDef& definition = desc.GetParamDefByIndex(index);
        // The initial value is normalized like a stored one, so a default outside the range is
        // clamped too. A table starts empty.
        values_.emplace_back(definition.isTable ? 0 : 1, Element{initialValue(definition), {}});
    }
}

IParamBlock2::~IParamBlock2()
{
    // Has to happen while the block still exists, since undo records may refer to it.
    if (held_)
        GetHold().Flush();
}

const IParamBlock2::Element* IParamBlock2::find(ParamID id, int element) const
{
    // Covers unknown ids, negative elements and elements past the end in one place; callers need
    // only test for null.
    const int index = desc_.IDtoIndex(id);
    if (index < 0 || element < 0 || element >= std::ssize(values_[index]))
        return nullptr;
    return &values_[index][element];
}

PB2Value IParamBlock2::numberAt(ParamID id, TimeValue t, int element) const
{
    // Leaves out the string and the reference, so reading a number does not copy text.
    const auto numbersOf = [](const PB2Value& value) { return PB2Value{.i = value.i, .f = value.f, .p = value.p}; };
    const Element* found = find(id, element);
    if (!found)
        return {};
    if (found->keys.empty())
        return numbersOf(found->value);
    // Finds the first key later than `t`, so a key exactly at `t` becomes `previous` and gets
    // weight 0. Before the first key and after the last, the nearest key's value holds.
    const auto next = std::ranges::upper_bound(found->keys, t, {}, &Key::time);
    if (next == found->keys.begin())
        return numbersOf(next->value);
    const Key& previous = next[-1];
    if (next == found->keys.end())
        return numbersOf(previous.value);

    // Key times are unique, so the divisor is not zero, and subtracting as double keeps distant
    // times from overflowing. Keys of 1.0 at 0 and 3.0 at 100 give weight 0.25 at time 25, hence
    // 1.5 as a float and 2 as an int.
    const auto weight = static_cast<float>((double(t) - previous.time) / (double(next->time) - previous.time));
    const float number = std::lerp(previous.value.f, next->value.f, weight);
    return {.i = roundToInt(number), .f = number, .p = previous.value.p + (next->value.p - previous.value.p) * weight};
}

int IParamBlock2::GetInt(ParamID id, TimeValue t, int element) const
{
    return numberAt(id, t, element).i;
}

float IParamBlock2::GetFloat(ParamID id, TimeValue t, int element) const
{
    return numberAt(id, t, element).f;
}

Point3 IParamBlock2::GetPoint3(ParamID id, TimeValue t, int element) const
{
    return numberAt(id, t, element).p;
}

const char* IParamBlock2::GetStr(ParamID id, TimeValue, int element) const
{
    const Element* found = find(id, element);
    return found ? found->value.s.data() : "";
}

ReferenceTarget* IParamBlock2::GetReferenceTarget(ParamID id, TimeValue, int element) const
{
    const Element* found = find(id, element);
    return found && found->reference >= 0 ? references_[found->reference] : nullptr;
}

INode* IParamBlock2::GetINode(ParamID id, TimeValue t, int element) const
{
    ReferenceTarget* target = GetReferenceTarget(id, t, element);
    // A parameter of type Reference may hold any kind of target, so the class is checked before
    // the cast.
    return targetFits(ParamType::Node, target) ? static_cast<INode*>(target) : nullptr;
}

Texmap* IParamBlock2::GetTexmap(ParamID id, TimeValue t, int element) const
{
    ReferenceTarget* target = GetReferenceTarget(id, t, element);
    return targetFits(ParamType::Texmap, target) ? static_cast<Texmap*>(target) : nullptr;
}

bool IParamBlock2::SetValue(ParamID id, TimeValue t, int value, int element)
{
    return store(id, t, ParamType::Int, {.i = value, .f = static_cast<float>(value)}, element);
}

bool IParamBlock2::SetValue(ParamID id, TimeValue t, float value, int element)
{
    return store(id, t, ParamType::Float, {.i = roundToInt(value), .f = value}, element);
}

bool IParamBlock2::SetValue(ParamID id, TimeValue t, const Point3& value, int element)
{
    return store(id, t, ParamType::Point3, {.p = value}, element);
}

bool IParamBlock2::SetValue(ParamID id, TimeValue t, const Color& value, int element)
{
    return SetValue(id, t, Point3(value), element);
}

bool IParamBlock2::SetValue(ParamID id, TimeValue t, const char* value, int element)
{
    return store(id, t, ParamType::String, {.s = value}, element);
}

bool IParamBlock2::SetValue(ParamID id, TimeValue t, ReferenceTarget* value, int element)
{
    return store(id, t, ParamType::Reference, {.r = value}, element);
}

bool IParamBlock2::store(ParamID id, TimeValue t, ParamType given, PB2Value value, int element)
{
    // Once this passes, the id is known and the element exists, so the index lookups below need no
    // checks.
    if (!find(id, element))
        return false;
    const int index = desc_.IDtoIndex(id);
    const ParamDef& definition = desc_.GetParamDefByIndex(index);
    if (familyOf(given) != familyOf(definition.type) || !targetFits(definition.type, value.r))
        return false;
    normalizeNumber(definition, value);
    // The validator sees the value after clamping and gets it by reference, so what it changes is
    // what is stored. Clearing a reference does not ask it.
    const bool clearsReference = given == ParamType::Reference && !value.r;
    if (definition.validator && !clearsReference && !definition.validator->Validate(value))
        return false;

    // Must come before the first change, or undo would keep the new state instead of the old one.
    hold(id);
    Element& stored = values_[index][element];
    if (given == ParamType::Reference) {
        // An element gets its slot with its first reference and reuses it for later ones.
        if (stored.reference < 0 && references_.Append(nullptr))
            stored.reference = references_.Count() - 1;
        if (ReplaceReference(stored.reference, value.r) != RefResult::Succeed)
            return false;
    } else if (definition.animatable && (GetCOREInterface()->Animating() || !stored.keys.empty())) {
        // Without this key the old value would be lost. A value of 2 set to 6 at time 100 becomes
        // keys 0: 2 and 100: 6, and reads as 4 at time 50.
        if (stored.keys.empty())
            stored.keys.push_back({0, stored.value}); // The value so far holds at the start.
        // Finds the key at `t` or the place to insert one, which keeps the keys sorted and their
        // times unique, as numberAt requires.
        auto place = std::ranges::lower_bound(stored.keys, t, {}, &Key::time);
        if (place == stored.keys.end() || place->time != t)
            place = stored.keys.insert(place, {t, {}});
        place->value = value;
    } else {
        stored.value = value;
    }
    notifyChanged();
    return true;
}

void IParamBlock2::SetReference(int index, ReferenceTarget* target)
{
    references_[index] = target;
    if (target)
        highestSetReference_ = std::max(highestSetReference_, index);
    // Clearing the highest slot skips the empty ones below it: with only slots 0 and 2 set,
    // clearing slot 2 moves the mark to 0. It is -1 when none is set.
    while (highestSetReference_ >= 0 && !references_[highestSetReference_])
        --highestSetReference_;
}

int IParamBlock2::Count(ParamID id) const
{
    const int index = desc_.IDtoIndex(id);
    return index < 0 ? 0 : static_cast<int>(values_[index].size());
}

std::vector<IParamBlock2::Element>* IParamBlock2::findTable(ParamID id)
{
    const int index = desc_.IDtoIndex(id);
    return index >= 0 && desc_.GetParamDefByIndex(index).isTable ? &values_[index] : nullptr;
}

bool IParamBlock2::SetCount(ParamID id, int count)
{
    const int current = Count(id);
    // Shrinking from 5 to 2 deletes 3 elements at 2; growing from 2 to 5 inserts 3 at 2. A
    // negative count reaches Delete as a negative position and is refused.
    return count < current ? Delete(id, count, current - count) : InsertElements(id, current, count - current);
}

bool IParamBlock2::InsertElements(ParamID id, int at, int count)
{
    std::vector<Element>* table = findTable(id);
    // `at` may equal the size, which appends.
    if (!table || at < 0 || at > std::ssize(*table) || count < 0)
        return false;
    hold(id);
    table->insert(table->begin() + at, count, {initialValue(desc_.GetParamDefByIndex(desc_.IDtoIndex(id))), {}});
    notifyChanged();
    return true;
}

bool IParamBlock2::Delete(ParamID id, int at, int count)
{
    std::vector<Element>* table = findTable(id);
    // Comparing with the room left avoids overflow in `at + count`, and also refuses an `at` past
    // the end, where that room is negative.
    if (!table || at < 0 || count < 0 || count > std::ssize(*table) - at)
        return false;
    hold(id);
    // References are released while the elements still hold their indices. The slots remain in
    // `references_`, so the indices of other elements stay valid.
    for (int element = at; element < at + count; ++element)
        ReplaceReference((*table)[element].reference, nullptr);
    table->erase(table->begin() + at, table->begin() + at + count);
    notifyChanged();
    return true;
}

void IParamBlock2::notifyChanged()
{
    NotifyDependents(kForever, kPartAll, RefMessage::Change);
}
