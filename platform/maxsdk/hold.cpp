/*
 * Groups change records into steps for undo and redo. Steps before done_ can be undone and those
 * from it on redone; in nested pairs only the outermost Accept closes the step and names it.
 */
#include "maxsdk/hold.h"

void Hold::Put(RestoreObj* record)
{
    std::unique_ptr<RestoreObj> owned(record);
    if (owned && Holding())
        open_.records.push_back(std::move(owned));
}

void Hold::Accept(const WCHAR* name)
{
    if (!Holding() || --depth_ > 0)
        return;
    open_.name = name;
    // Drops the undone steps: with five steps and two undone, three stay and the new one becomes
    // the fourth.
    steps_.resize(done_++);
    steps_.push_back(std::exchange(open_, {}));
}

bool Hold::Undo()
{
    if (Holding() || done_ == 0)
        return false;
    const auto& records = steps_[--done_].records;
    // Newest first, since later changes may build on earlier ones.
    std::for_each(records.rbegin(), records.rend(), [](const auto& record) { record->Restore(true); });
    return true;
}

bool Hold::Redo()
{
    if (Holding() || done_ == steps_.size())
        return false;
    for (const auto& record : steps_[done_++].records)
        record->Redo();
    return true;
}

void Hold::Flush()
{
    open_ = {};
    steps_.clear();
    done_ = 0;
}

Hold& GetHold()
{
    static Hold hold;
    return hold;
}
