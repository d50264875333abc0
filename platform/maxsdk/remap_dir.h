#pragma once

#include "maxsdk/reference.h"

/// Remembers, while objects are being cloned, which copy belongs to which original.
class RemapDir {
public:
    void AddEntry(ReferenceTarget* original, ReferenceTarget* copy) { entries_.Append({original, copy}); }

    /// The copy of `original`, or null when none has been made.
    ReferenceTarget* FindMapping(const ReferenceTarget* original) const
    {
        const auto found = std::ranges::find(entries_, original, &Entry::original);
        return found == entries_.end() ? nullptr : found->copy;
    }

    /// The copy of `original`, made now when there is none yet.
    ReferenceTarget* CloneRef(ReferenceTarget* original)
    {
        ReferenceTarget* const copy = FindMapping(original);
        return copy || !original ? copy : original->Clone(*this);
    }

    /// Has `Backpatch` point `*slot` at the copy of `original`, or at `original` itself when that was not cloned.
    template <class Target>
    void PatchPointer(Target** slot, Target* original)
    {
        patches_.Append({slot, original, [](void* place, ReferenceTarget* target) {
                             *static_cast<Target**>(place) = static_cast<Target*>(target);
                         }});
    }

    /// Ends the cloning.
    void Backpatch()
    {
        for (const auto& [slot, original, assign] : std::exchange(patches_, {})) {
            ReferenceTarget* const copy = FindMapping(original);
            assign(slot, copy ? copy : original);
        }
    }

private:
    struct Entry {
        ReferenceTarget* original;
        ReferenceTarget* copy;
    };

    struct Patch {
        void* slot;
        ReferenceTarget* original;
        void (*assign)(void* slot, ReferenceTarget* target);
    };

    Tab<Entry> entries_;
    Tab<Patch> patches_;
};
