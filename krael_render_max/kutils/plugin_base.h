#pragma once

#include <cstdint>

class PluginBase;

using InterfaceID = uintptr_t;

/// An optional capability of a plug-in object, which the renderer finds by id.
class PluginInterface {
public:
    virtual ~PluginInterface() = default;

    virtual InterfaceID getInterfaceID() const = 0;
    virtual PluginBase* getOwner() = 0;
    virtual const char* getInterfaceName() const { return nullptr; }

    /// Hands this interface back to its owner, if it has one, and returns the owner's answer (null without one).
    virtual void* release();
};

/// Root of every object that the renderer asks for optional interfaces.
///
/// The list has no lock: it changes only while one thread sets the object up or tears it down.
class PluginBase {
public:
    PluginBase() = default;
    PluginBase(const PluginBase&) = delete;
    PluginBase& operator=(const PluginBase&) = delete;

    /// Releases the owned interfaces, in the order of their registration.
    virtual ~PluginBase();

    /// The most recently registered interface with this id, or null.
    virtual PluginInterface* getInterface(InterfaceID id);

    /// Called by an interface of this object when it is released. The answer goes back to the caller of `release`.
    virtual void* releaseInterface(PluginInterface*) { return nullptr; }

    /// False when memory ran out; the interface then stays the caller's.
    virtual bool registerInterface(PluginInterface* extension, bool owned);

    /// Forgets the interface without releasing it. False when it was not registered.
    virtual bool unregisterInterface(PluginInterface* extension);

private:
    struct Node;

    Node* newest_ = nullptr;
};
