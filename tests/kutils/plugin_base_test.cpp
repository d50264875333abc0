#include "kutils/plugin_base.h"
#include "tests/support/heap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

/// Notes the order in which extensions are released.
struct ReleaseLog : PluginBase {
    void* releaseInterface(PluginInterface* extension) override
    {
        names += extension->getInterfaceName();
        return nullptr;
    }

    std::string names;
};

struct Extension : PluginInterface {
    Extension(const char* name, InterfaceID id, PluginBase* owner = nullptr) : name(name), id(id), owner(owner) {}
    InterfaceID getInterfaceID() const override { return id; }
    PluginBase* getOwner() override { return owner; }
    const char* getInterfaceName() const override { return name; }

    const char* name;
    InterfaceID id;
    PluginBase* owner;
};

TEST(PluginBase, NewestInterfaceOfAnIdWinsUntilItIsUnregistered)
{
    const TestSupport::LeakCheck leaks;
    Extension older("a", 5), newer("b", 5), refused("c", 5);
    PluginBase plugin;
    ASSERT_TRUE(plugin.registerInterface(&older, false) && plugin.registerInterface(&newer, false));
    {
        const TestSupport::FailAllocation failure;
        EXPECT_FALSE(plugin.registerInterface(&refused, false));
    }
    EXPECT_EQ(plugin.getInterface(5), &newer);
    EXPECT_EQ(plugin.getInterface(6), nullptr);

    EXPECT_TRUE(plugin.unregisterInterface(&newer));
    EXPECT_FALSE(plugin.unregisterInterface(&newer));
    EXPECT_EQ(plugin.getInterface(5), &older);
}

TEST(PluginBase, ReleasesOwnedInterfacesOldestFirst)
{
    ReleaseLog log;
    Extension a("a", 1, &log), borrowed("b", 2, &log), c("c", 3, &log), ownerless("d", 4);
    {
        PluginBase plugin;
        for (Extension* extension : {&a, &borrowed, &c, &ownerless})
            plugin.registerInterface(extension, extension != &borrowed);
    }
    EXPECT_EQ(log.names, "ac");
}

} // namespace
