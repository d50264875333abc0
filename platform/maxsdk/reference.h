#pragma once

#include "maxsdk/animatable.h"
#include "maxsdk/interval.h"
#include "maxsdk/tab.h"

class ILoad;
class ISave;
class ReferenceTarget;
class RemapDir;

enum class IOResult { Ok = 0, End = 1, Error = 2 };

/// What a target tells its dependents. Plug-ins may send values of their own.
enum class RefMessage : uint32_t {
    TargetDeleted = 32, ///< The target is about to go; the reference is cleared afterwards.
    Change = 80,
    RefDeleted = 259, ///< Sent to a target itself, just before it loses one of its dependents.
};

enum class RefResult {
    Fail = 0,
    Succeed = 1,
    Stop = 3,       ///< Do not pass the message on to this maker's own dependents.
    AutoDelete = 5, ///< Answers `TargetDeleted`: delete this maker along with the target.
};

/// Which part of the target changed, or a pointer whose meaning the message gives.
using PartID = uintptr_t;
inline constexpr PartID kPartAll = 0xffffffff;

/// Holds numbered references to targets and hears of their changes. Main thread only.
class ReferenceMaker : public Animatable {
public:
    virtual int NumRefs() { return 0; }
    virtual ReferenceTarget* GetReference(int /*index*/) { return nullptr; }

    /// No reference above this index is set. A long list that keeps the slots of cleared references says so, so that
    /// a deleted target need not pass over them to find its own.
    virtual int HighestSetReference() { return NumRefs() - 1; }

protected:
    /// Only stores the pointer; everybody else goes through `ReplaceReference`.
    virtual void SetReference(int /*index*/, ReferenceTarget* /*target*/) {}

public:
    /// The object's own chunks of a scene file. What it references is saved separately.
    virtual IOResult Save(ISave* /*file*/) { return IOResult::Ok; }
    virtual IOResult Load(ILoad* /*file*/) { return IOResult::Ok; }

    virtual RefResult NotifyRefChanged(const Interval& /*changed*/, ReferenceTarget* /*target*/, PartID& /*part*/,
                                       RefMessage /*message*/, bool /*propagate*/)
    {
        return RefResult::Succeed;
    }

    /// This maker as a target, or null.
    virtual ReferenceTarget* AsTarget() { return nullptr; }

    /// Points reference `index` at `target` (or null). The old target is deleted when nothing else holds it.
    RefResult ReplaceReference(int index, ReferenceTarget* target);

    void DeleteAllRefsFromMe();

    /// Tells the dependents, drops the references and frees the object.
    void DeleteMe();

protected:
    friend class ReferenceTarget;
};

/// Can be referenced, and lives for as long as it is.
class ReferenceTarget : public ReferenceMaker {
public:
    ReferenceTarget() = default;
    ReferenceTarget(const ReferenceTarget&) = delete;
    ReferenceTarget& operator=(const ReferenceTarget&) = delete;

    /// Detaches any dependents that are left, so that none keeps a dangling pointer.
    ~ReferenceTarget() override;

    SClass_ID SuperClassID() override { return SClass_ID::ReferenceTarget; }
    ReferenceTarget* AsTarget() final { return this; }

    /// Sends a message to the dependents of family `superClass` and, with `propagate`, on to theirs.
    RefResult NotifyDependents(const Interval& changed, PartID part, RefMessage message,
                               SClass_ID superClass = SClass_ID::Any, bool propagate = true);

    /// A copy, or null when the class makes none. An override ends with `BaseClone`.
    virtual ReferenceTarget* Clone(RemapDir& /*remap*/) { return nullptr; }
    static void BaseClone(ReferenceTarget* original, ReferenceTarget* copy, RemapDir& remap);

    virtual void RefAdded(ReferenceMaker* /*maker*/) {}

    /// Called when the last dependent lets go. An object that lives elsewhere than on the heap overrides it.
    virtual void AutoDelete() { DeleteMe(); }

private:
    friend class ReferenceMaker;
    friend class DependentIterator;

    void detachDependents();

    Tab<ReferenceMaker*> dependents_; ///< One entry for each reference.
    bool notifying_ = false;          ///< Stops a message that comes round a cycle.
    bool deleting_ = false;
};

/// Walks the makers that reference a target. The references must not change meanwhile.
class DependentIterator {
public:
    explicit DependentIterator(ReferenceTarget* target) : target_(target) {}

    /// Null after the last one.
    ReferenceMaker* Next() { return next_ < target_->dependents_.Count() ? target_->dependents_[next_++] : nullptr; }

private:
    ReferenceTarget* target_;
    int next_ = 0;
};
