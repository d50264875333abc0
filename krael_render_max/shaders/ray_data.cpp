/*
 * Keeps one slot per render thread and ray level, and hands out the record in it. `slotOf` turns a
 * context into its place; `fetchRayData` only looks there, while `takeRayData` moves the record
 * out and `storeRayData` puts it back with the ray's id. Between those two calls a fetch finds
 * nothing, and a second take makes a fresh record.
 */
#include "shaders/ray_data.h"

#include <utility>

using KUtils::KraelContext;

VolumeShaderKrael::RayDataTable::RayDataTable() = default;
VolumeShaderKrael::RayDataTable::~RayDataTable() = default;

bool VolumeShaderKrael::RayDataTable::allocate(int threadCount)
{
    clear();
    return lists_.setExactSize(threadCount);
}

void VolumeShaderKrael::RayDataTable::clear()
{
    lists_.clear();
}

void VolumeShaderKrael::RayDataTable::forgetRays()
{
    for (RayDataList& list : lists_) {
        for (Slot& slot : list)
            slot.remembered = false;
    }
}

auto VolumeShaderKrael::RayDataTable::listOf(const KraelContext& context) const -> RayDataList*
{
    const int thread = context.getThreadData().threadIndex;
    return thread >= 0 && thread < lists_.count() && context.ray.level >= 0 ? &lists_[thread] : nullptr;
}

auto VolumeShaderKrael::RayDataTable::slotOf(const KraelContext& context) const -> Slot*
{
    RayDataList* list = listOf(context);
    return list && context.ray.level < list->count() ? &(*list)[context.ray.level] : nullptr;
}

auto VolumeShaderKrael::RayDataTable::fetchRayData(const KraelContext& context) const -> RayData*
{
    const Slot* slot = slotOf(context);
    const bool matches = slot && slot->remembered && (context.rayId == 0 || context.rayId == slot->rayId);
    return matches ? slot->record.get() : nullptr;
}

auto VolumeShaderKrael::RayDataTable::takeRayData(const KraelContext& context) -> Record
{
    if (Slot* slot = slotOf(context); slot && slot->record)
        return std::move(slot->record);

    RayDataList* list = listOf(context);
    // Level 2 needs three places, so a list grows with the deepest ray that its thread has met.
    const int levels = context.ray.level + 1;
    Record record;
    if (list && (list->count() >= levels || list->setSize(levels)))
        (void)CDRUtils::newObject(record);
    return record;
}

void VolumeShaderKrael::RayDataTable::storeRayData(const KraelContext& context, Record record, bool remember)
{
    // Without a place the record is freed on return, as the parameter owns it.
    if (Slot* slot = slotOf(context))
        *slot = {std::move(record), context.rayId, remember};
}

auto VolumeShaderKrael::fetchRayData(const KraelContext& context) const -> RayData*
{
    // A negative index turns into a huge one here, so the one comparison rejects both ends.
    const auto table = static_cast<size_t>(context.tableIndex);
    return table < rayDataTables.size() ? rayDataTables[table].fetchRayData(context) : nullptr;
}
