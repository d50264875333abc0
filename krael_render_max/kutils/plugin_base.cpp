/*
 * Keeps an object's interfaces in a linked list with the newest at the head, so that a lookup
 * meets the latest registration of an id first. The destructor searches for the tail each time, to
 * release in the order of registration.
 */
#include "kutils/plugin_base.h"

#include "kutils/memory.h"

#include <utility>

struct PluginBase::Node : KUtils::HeapObject {
    PluginInterface* extension;
    std::int32_t owned; ///< 1 when the list releases the interface.
    Node* older;
};

void* PluginInterface::release()
{
    PluginBase* const owner = getOwner();
    return owner ? owner->releaseInterface(this) : nullptr;
}

PluginBase::~PluginBase()
{
    // Each node is unlinked before its interface is released, which may come back to this list.
    while (newest_) {
        // Points at the link, not the node, so that clearing it works for the head and for a later
        // node alike.
        Node** oldest = &newest_;
        while ((*oldest)->older)
            oldest = &(*oldest)->older;
        const std::unique_ptr<Node> node(std::exchange(*oldest, nullptr));
        if (node->owned == 1)
            node->extension->release();
    }
}

PluginInterface* PluginBase::getInterface(InterfaceID id)
{
    for (const Node* node = newest_; node; node = node->older) {
        if (node->extension->getInterfaceID() == id)
            return node->extension;
    }
    return nullptr;
}

bool PluginBase::registerInterface(PluginInterface* extension, bool owned)
{
    Node* const node = new (std::nothrow) Node{{}, extension, owned ? 1 : 0, newest_};
    if (node)
        newest_ = node;
    return node != nullptr;
}

// An interface that was registered twice has two nodes, and one call removes only the newer.
bool PluginBase::unregisterInterface(PluginInterface* extension)
{
    for (Node** link = &newest_; *link; link = &(*link)->older) {
        if ((*link)->extension == extension) {
            delete std::exchange(*link, (*link)->older);
            return true;
        }
    }
    return false;
}
