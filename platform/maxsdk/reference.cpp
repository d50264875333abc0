#include "maxsdk/reference.h"

#include "maxsdk/remap_dir.h"

#include <algorithm>

RefResult ReferenceMaker::ReplaceReference(int index, ReferenceTarget* target)
{
    if (index < 0 || index >= NumRefs())
        return RefResult::Fail;
    ReferenceTarget* old = GetReference(index);
    if (old == target)
        return RefResult::Succeed;
    if (target && !target->dependents_.Append(this))
        return RefResult::Fail;
    SetReference(index, target);
    if (target)
        target->RefAdded(this);
    if (!old)
        return RefResult::Succeed;

    PartID part = kPartAll;
    if (!old->deleting_)
        old->NotifyRefChanged(kForever, nullptr, part, RefMessage::RefDeleted, false);
    old->dependents_.Delete(old->dependents_.Find(this), 1);
    if (old->dependents_.Count() == 0 && !old->deleting_)
        old->AutoDelete();
    return RefResult::Succeed;
}

void ReferenceMaker::DeleteAllRefsFromMe()
{
    for (int index = NumRefs() - 1; index >= 0; --index)
        ReplaceReference(index, nullptr);
}

void ReferenceMaker::DeleteMe()
{
    if (ReferenceTarget* target = AsTarget()) {
        if (std::exchange(target->deleting_, true))
            return;
        target->detachDependents();
    }
    DeleteAllRefsFromMe();
    DeleteThis();
}

ReferenceTarget::~ReferenceTarget()
{
    deleting_ = true;
    detachDependents();
}

void ReferenceTarget::detachDependents()
{
    while (dependents_.Count() > 0) {
        ReferenceMaker* maker = dependents_[0];
        PartID part = kPartAll;
        const RefResult answer = maker->NotifyRefChanged(kForever, this, part, RefMessage::TargetDeleted, false);
        // The maker is listed once for each of its references to this. Scenes and node lists drop their last entries
        // first, so a search from the end soon finds them all, where one from the start would make a scene of many
        // nodes take quadratic time to clear.
        int references = int(std::ranges::count(dependents_, maker));
        for (int index = maker->HighestSetReference(); index >= 0 && references > 0; --index) {
            if (maker->GetReference(index) == this) {
                maker->SetReference(index, nullptr);
                --references;
            }
        }
        while (dependents_.Find(maker) >= 0)
            dependents_.Delete(dependents_.Find(maker), 1);
        if (answer == RefResult::AutoDelete)
            maker->DeleteMe();
    }
}

RefResult ReferenceTarget::NotifyDependents(const Interval& changed, PartID part, RefMessage message,
                                            SClass_ID superClass, bool propagate)
{
    if (std::exchange(notifying_, true))
        return RefResult::Succeed;

    // A dependent may change references while it answers, so walk a copy and pass over those that have left.
    for (ReferenceMaker* maker : Tab<ReferenceMaker*>(dependents_)) {
        if (dependents_.Find(maker) < 0)
            continue;
        PartID passedOn = part;
        RefResult answer = RefResult::Succeed;
        if (superClass == SClass_ID::Any || maker->SuperClassID() == superClass)
            answer = maker->NotifyRefChanged(changed, this, passedOn, message, propagate);
        if (ReferenceTarget* next = maker->AsTarget(); next && propagate && answer != RefResult::Stop)
            next->NotifyDependents(changed, passedOn, message, superClass, propagate);
    }
    notifying_ = false;
    return RefResult::Succeed;
}

void ReferenceTarget::BaseClone(ReferenceTarget* original, ReferenceTarget* copy, RemapDir& remap)
{
    remap.AddEntry(original, copy);
}
