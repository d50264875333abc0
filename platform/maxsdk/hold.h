#pragma once

#include "maxsdk/text.h"

#include <memory>
#include <vector>

/// One undoable change.
class RestoreObj : public MaxHeapOperators {
public:
    virtual ~RestoreObj() = default;

    /// Puts back the earlier state. `isUndo` is false when the change is cancelled and will never be redone.
    virtual void Restore(bool isUndo) = 0;
    virtual void Redo() = 0;
    /// Roughly the bytes that the record keeps alive.
    virtual int Size() { return 1; }
};

/// The undo system. Changes made between `Begin` and `Accept` become one named step; the pairs may nest.
class Hold {
public:
    void Begin() { ++depth_; }
    bool Holding() const { return depth_ > 0; }
    /// Takes ownership. Outside a `Begin` the record is dropped.
    void Put(RestoreObj* record);
    void Accept(const WCHAR* name);

    /// Both answer whether there was a step to take.
    bool Undo();
    bool Redo();

    /// The steps that can be undone, oldest first.
    int UndoCount() const { return int(done_); }
    const WCHAR* UndoName(int index) const { return steps_[index].name.data(); }

    /// Forgets every record. Records point into the scene, so whoever deletes something that they may name calls this.
    void Flush();

private:
    struct Step {
        MSTR name;
        std::vector<std::unique_ptr<RestoreObj>> records;
    };

    int depth_ = 0;
    Step open_;
    std::vector<Step> steps_;
    size_t done_ = 0;
};

Hold& GetHold();
