/*
 * Registers an operator's class with Thinking Particles and creates its instances, giving back
 * none that lacks a parameter block.
 */
#include "thinking_particles/operators/operator_desc.h"

#include "tpsdk/application.h"

void OperatorDesc::registerOnce()
{
    // Without a manager the flag stays false, so a later call tries again.
    if (SubClassManager* manager = registered_ ? nullptr : GetSubClassManager()) {
        manager->RegisterClass(SubClassManager::kOperatorCategory, this, 0);
        registered_ = true;
    }
}

ReferenceTarget* OperatorDesc::Create()
{
    ReferenceTarget* const created = traits_.create();
    if (!created || created->GetReference(0))
        return created;
    created->DeleteMe(); // There was no memory for its parameter block.
    return nullptr;
}
