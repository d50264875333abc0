#pragma once

#include "tpsdk/operator.h"

/// A named set of particles. Groups form a tree; a particle of a subgroup is in its parents too.
class PGroup final : public DynNameBase {
public:
    PGroup(const WCHAR* name, PGroup* parent) : name_(name), parent_(parent) {}

    const WCHAR* GetName() override { return name_.data(); }

    /// Whether `group` is this one or lies anywhere below it.
    bool IsSubGroup(const PGroup* group) const
    {
        while (group && group != this)
            group = group->parent_;
        return group != nullptr;
    }

private:
    MSTR name_;
    PGroup* parent_;
};
