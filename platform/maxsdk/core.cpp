/*
 * Keeps the scene's contents as numbered references of one process-wide object, next to a
 * directory of plug-in classes. Additions first append an empty slot and then fill it through
 * ReplaceReference, while clearing a reference removes its slot. The numbers are therefore
 * positions, not lasting names: adding an effect moves each node's number up by one. Nodes are
 * also indexed by handle, and storeNode keeps that map in step with the list.
 */
#include "maxsdk/core.h"

// The scene's references are numbered: the renderer, the atmospheric effects, the nodes.

namespace {

constexpr int kRendererReference = 0;
constexpr int kFirstAtmosphericReference = 1;

Interface theInterface;

} // namespace

Interface* GetCOREInterface()
{
    return &theInterface;
}

INode* Interface::CreateObjectNode(Object* object, const WCHAR* name)
{
    // ResetScene does not restart the counter, so nodes made after a reset do not take over the
    // handles of earlier ones.
    INode* node = new INode(++lastHandle_);
    if (!node || !nodes_.Append(nullptr)) {
        delete node;
        return nullptr;
    }
    // The slot just appended is the last reference, because nodes are numbered after everything
    // else.
    ReplaceReference(NumRefs() - 1, node);
    node->SetName(name);
    node->SetObjectRef(object);
    return node;
}

void Interface::DeleteNode(INode* node)
{
    if (node)
        node->DeleteMe();
}

INode* Interface::GetINodeByHandle(uint32_t handle) const
{
    const auto found = nodesByHandle_.find(handle);
    return found == nodesByHandle_.end() ? nullptr : found->second;
}

void Interface::AddAtmosphere(Atmospheric* effect)
{
    if (effect && atmospherics_.Append(nullptr))
        ReplaceReference(kFirstAtmosphericReference + atmospherics_.Count() - 1, effect);
}

void Interface::AssignCurrentRenderer(Renderer* renderer)
{
    ReplaceReference(kRendererReference, renderer);
}

void Interface::ResetScene()
{
    // Ends only because deleting an object clears the scene's reference to it, which shortens the
    // list. Going from the back means that no remaining entries have to move.
    while (atmospherics_.Count() > 0)
        atmospherics_[atmospherics_.Count() - 1]->DeleteMe();
    while (nodes_.Count() > 0)
        nodes_[nodes_.Count() - 1]->DeleteMe();
    AssignCurrentRenderer(nullptr);
    time_ = 0;
}

void Interface::RegisterPluginClass(const ClassEntry& entry)
{
    // Removing the old entry first keeps each pair of ids unique, so lookups never meet a stale
    // duplicate.
    UnregisterPluginClass(entry.superClassId, entry.classId);
    classes_.Append(entry);
}

void Interface::UnregisterPluginClass(SClass_ID superClassId, Class_ID classId)
{
    if (const ClassEntry* entry = FindClassEntry(superClassId, classId))
        classes_.Delete(static_cast<int>(entry - classes_.begin()), 1);
}

const ClassEntry* Interface::FindClassEntry(SClass_ID superClassId, Class_ID classId) const
{
    for (const ClassEntry& entry : classes_)
        if (entry.superClassId == superClassId && entry.classId == classId)
            return &entry;
    return nullptr;
}

ReferenceTarget* Interface::CreateInstance(SClass_ID superClassId, Class_ID classId) const
{
    const ClassEntry* entry = FindClassEntry(superClassId, classId);
    return entry && entry->create ? entry->create() : nullptr;
}

void Interface::storeNode(int at, INode* node)
{
    // The old handle must leave the map before the slot is overwritten or removed, while the node
    // can still be asked for it.
    if (nodes_[at]) // Null only while a node is created.
        nodesByHandle_.erase(nodes_[at]->GetHandle());
    if (node) {
        nodes_[at] = node;
        nodesByHandle_[node->GetHandle()] = node;
    } else {
        nodes_.Delete(at, 1);
    }
}

int Interface::NumRefs()
{
    return kFirstAtmosphericReference + atmospherics_.Count() + nodes_.Count();
}

ReferenceTarget* Interface::GetReference(int index)
{
    if (index == kRendererReference)
        return renderer_;
    // With two effects, reference 4 becomes 3 here and then 3 - 2 = 1, the second node.
    index -= kFirstAtmosphericReference;
    if (index < atmospherics_.Count())
        return atmospherics_[index];
    return nodes_[index - atmospherics_.Count()];
}

void Interface::SetReference(int index, ReferenceTarget* target)
{
    // The lists hold no nulls: a cleared reference leaves them.
    const auto store = [target]<class T>(Tab<T*>& list, int at) {
        if (target)
            list[at] = static_cast<T*>(target);
        else
            list.Delete(at, 1);
    };
    if (index == kRendererReference)
        renderer_ = static_cast<Renderer*>(target);
    else if (index -= kFirstAtmosphericReference; index < atmospherics_.Count())
        store(atmospherics_, index);
    else
        storeNode(index - atmospherics_.Count(), static_cast<INode*>(target));
}
