// The box tree as the main plug-in holds it: the tree lies inside the plug-in's settings object, which derives from
// it, so its fields, its node pool and the records that the plug-in's registration appends are read and written by
// their place.

#include "tests/interfaces/tables.h"
#include "volume/box_tree/box_tree.h"
#include "volume/box_tree/ray_server.h"
#include "volume/volume_shader.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using namespace Interfaces;
using BoxTree::BlockPool;
using BoxTree::Node;
using BoxTree::PrimitiveRecord;

constexpr NaturalField kBox = {"", 4, 4, 6}; ///< Two corners of three floats.

constexpr NaturalField named(std::string_view name, NaturalField shape)
{
    shape.name = name;
    return shape;
}

// A node fills one cache line: the two child references, then the two child boxes.
constexpr NaturalField kNodeFields[] = {
    field<uint64_t>("child0"),
    field<uint64_t>("child1"),
    named("box0", kBox),
    named("box1", kBox),
};

constexpr NaturalField kRecordFields[] = {
    field<uint32_t>("flags"),
    field<void*>("primitive"),
    field<void*>("handle"),
    named("box", kBox),
};

constexpr NaturalField kBlockHeaderFields[] = {
    field<void*>("next"),
    field<void*>("previous"),
    field<int64_t>("used"),
    field<void*>("slots"),
};

// Behind the table pointer.
constexpr NaturalField kTreeFields[] = {
    named("treeBox", kBox),
    field<uint64_t>("root"),
    field<void*>("threadStacks"),
    field<int32_t>("threadStackCount"),
    field<int32_t>("depth"),
    field<int32_t>("maxDepth"),
    field<void*>("rayServer"),
    field<int64_t>("primitiveCount"),
    {"nodePool", 8, 8, 4}, // First block, current block, slots handed out, bytes allocated.
    field<CDRUtils::CdrArray<PrimitiveRecord>>("registered"),
    field<CDRUtils::CdrArray<PrimitiveRecord>>("records"),
    field<CDRUtils::CdrArray<uint64_t>>("mortonKeys"),
    {"handleIndex", 8, 8, 3}, // Count, growth step and capacity as 32 bits each, then the data.
    field<int32_t>("buildMethod"),
    field<char*>("debugPath"),
    field<void*>("registration"),
    field<KUtils::CriticalSection>("lock"),
    field<CDRUtils::CdrArray<CDRUtils::CdrArray<uint64_t, int, 1, 1>>>("mailboxes"),
    field<int32_t>("mailboxWords"),
    field<int32_t>("threadCount"),
    field<int32_t>("stepBudget"),
    field<int32_t>("maxVolumeSteps"),
    field<int32_t>("resultLimit"),
    field<CDRUtils::CdrArray<CDRUtils::CdrArray<VolumeShaderBBoxIntersectEntry, int, 1, 1>>>("hitArrays"),
    field<int32_t>("hitArraySize"),
    field<uint8_t>("built"),
    field<uint8_t>("enabled"),
    named("builtBox", kBox),
    field<uint8_t>("preallocate"),
    field<uint8_t>("failed"),
};

constexpr auto kTree = naturalLayout(kTreeFields, sizeof(void*), alignof(void*));

/// An owner of the tree, as the main plug-in is, that shows the tree's fields.
struct OwnerView final : VolumeShaderBoxTree {
    using VolumeShaderBoxTree::buildMethod;
    using VolumeShaderBoxTree::built;
    using VolumeShaderBoxTree::builtBox;
    using VolumeShaderBoxTree::debugPath;
    using VolumeShaderBoxTree::depth;
    using VolumeShaderBoxTree::enabled;
    using VolumeShaderBoxTree::failed;
    using VolumeShaderBoxTree::handleIndex;
    using VolumeShaderBoxTree::hitArrays;
    using VolumeShaderBoxTree::hitArraySize;
    using VolumeShaderBoxTree::lock;
    using VolumeShaderBoxTree::mailboxes;
    using VolumeShaderBoxTree::mailboxWords;
    using VolumeShaderBoxTree::maxDepth;
    using VolumeShaderBoxTree::maxVolumeSteps;
    using VolumeShaderBoxTree::mortonKeys;
    using VolumeShaderBoxTree::nodePool;
    using VolumeShaderBoxTree::preallocate;
    using VolumeShaderBoxTree::primitiveCount;
    using VolumeShaderBoxTree::rayServer;
    using VolumeShaderBoxTree::records;
    using VolumeShaderBoxTree::registered;
    using VolumeShaderBoxTree::registration;
    using VolumeShaderBoxTree::resultLimit;
    using VolumeShaderBoxTree::root;
    using VolumeShaderBoxTree::stepBudget;
    using VolumeShaderBoxTree::threadCount;
    using VolumeShaderBoxTree::threadStackCount;
    using VolumeShaderBoxTree::threadStacks;
    using VolumeShaderBoxTree::treeBox;

    static std::ptrdiff_t registrationSlot()
    {
        return hostSlotOf(withSignature<void(int, VolumeShaderWrappingBox*, void*, int)>(&OwnerView::registerPrimitive),
                          0);
    }

    struct Registration {
        int index;
        VolumeShaderWrappingBox* primitive;
        void* registration;
        int id;
    };
    std::vector<Registration> calls;
    bool appends = true;

    void registerPrimitive(int index, VolumeShaderWrappingBox* primitive, void* data, int id) override
    {
        calls.push_back({index, primitive, data, id});
        if (appends)
            (void)appendRecord(*primitive, nullptr);
    }
};

INTERFACE_FIELD(OwnerView, kTree.fields, treeBox);
INTERFACE_FIELD(OwnerView, kTree.fields, root);
INTERFACE_FIELD(OwnerView, kTree.fields, threadStacks);
INTERFACE_FIELD(OwnerView, kTree.fields, threadStackCount);
INTERFACE_FIELD(OwnerView, kTree.fields, depth);
INTERFACE_FIELD(OwnerView, kTree.fields, maxDepth);
INTERFACE_FIELD(OwnerView, kTree.fields, rayServer);
INTERFACE_FIELD(OwnerView, kTree.fields, primitiveCount);
INTERFACE_FIELD(OwnerView, kTree.fields, nodePool);
INTERFACE_FIELD(OwnerView, kTree.fields, registered);
INTERFACE_FIELD(OwnerView, kTree.fields, records);
INTERFACE_FIELD(OwnerView, kTree.fields, mortonKeys);
INTERFACE_FIELD(OwnerView, kTree.fields, handleIndex);
INTERFACE_FIELD(OwnerView, kTree.fields, buildMethod);
INTERFACE_FIELD(OwnerView, kTree.fields, debugPath);
INTERFACE_FIELD(OwnerView, kTree.fields, registration);
INTERFACE_FIELD(OwnerView, kTree.fields, lock);
INTERFACE_FIELD(OwnerView, kTree.fields, mailboxes);
INTERFACE_FIELD(OwnerView, kTree.fields, mailboxWords);
INTERFACE_FIELD(OwnerView, kTree.fields, threadCount);
INTERFACE_FIELD(OwnerView, kTree.fields, stepBudget);
INTERFACE_FIELD(OwnerView, kTree.fields, maxVolumeSteps);
INTERFACE_FIELD(OwnerView, kTree.fields, resultLimit);
INTERFACE_FIELD(OwnerView, kTree.fields, hitArrays);
INTERFACE_FIELD(OwnerView, kTree.fields, hitArraySize);
INTERFACE_FIELD(OwnerView, kTree.fields, built);
INTERFACE_FIELD(OwnerView, kTree.fields, enabled);
INTERFACE_FIELD(OwnerView, kTree.fields, builtBox);
INTERFACE_FIELD(OwnerView, kTree.fields, preallocate);
INTERFACE_FIELD(OwnerView, kTree.fields, failed);
static_assert(sizeof(VolumeShaderBoxTree) == kTree.size);

// The code indexes the children and their boxes.
constexpr Field kNodeMembers[] = {
    {"child0", offsetof(Node, children[0]), sizeof(Node::children[0])},
    {"child1", offsetof(Node, children[1]), sizeof(Node::children[1])},
    {"box0", offsetof(Node, boxes[0]), sizeof(Node::boxes[0])},
    {"box1", offsetof(Node, boxes[1]), sizeof(Node::boxes[1])},
};
static_assert(sameFields(naturalLayout(kNodeFields).fields, kNodeMembers));
static_assert(sizeof(Node) == 64 && alignof(Node) == 64);

INTERFACE_FIELD(PrimitiveRecord, naturalLayout(kRecordFields).fields, flags);
INTERFACE_FIELD(PrimitiveRecord, naturalLayout(kRecordFields).fields, primitive);
INTERFACE_FIELD(PrimitiveRecord, naturalLayout(kRecordFields).fields, handle);
INTERFACE_FIELD(PrimitiveRecord, naturalLayout(kRecordFields).fields, box);
static_assert(sizeof(PrimitiveRecord) == naturalLayout(kRecordFields).size);
static_assert(PrimitiveRecord::kDone == 2);

INTERFACE_FIELD(BlockPool::Block, naturalLayout(kBlockHeaderFields).fields, next);
INTERFACE_FIELD(BlockPool::Block, naturalLayout(kBlockHeaderFields).fields, previous);
INTERFACE_FIELD(BlockPool::Block, naturalLayout(kBlockHeaderFields).fields, used);
INTERFACE_FIELD(BlockPool::Block, naturalLayout(kBlockHeaderFields).fields, slots);
static_assert(sizeof(BlockPool::Block) == naturalLayout(kBlockHeaderFields).size);

TEST(BoxTreeContract, RegistersThroughTheSecondVirtualFunction)
{
    EXPECT_EQ(OwnerView::registrationSlot(), 1) << "the deleting destructor comes first";
}

// The traversal calls the owner's ray server by slot; the server's table has no destructor among them.
TEST(BoxTreeContract, CallsTheRayServerByTheOwnersSlots)
{
    using S = BoxTreeRayServer;
    expectSlots({
        {"begin", 5, hostSlotOf(withSignature<void(int, void*)>(&S::begin), -1)},
        {"end", 6, hostSlotOf(withSignature<void(int, void*, int)>(&S::end), -1)},
        {"veto", 12, hostSlotOf(withSignature<int(void*)>(&S::veto), -1)},
        {"enter", 23, hostSlotOf(withSignature<void(int, void*)>(&S::enter), -1)},
        {"leave", 24, hostSlotOf(withSignature<void(int, void*)>(&S::leave), -1)},
        {"keepsNotifying", 26, hostSlotOf(withSignature<int()>(&S::keepsNotifying), -1)},
    });
}

// The owner is handed -1, the new primitive, the address of its registration data and the count so far as the id;
// it appends the record itself, and a primitive that it did not append is a failure.
TEST(BoxTreeContract, HandsTheRegistrationTheNewPrimitiveItsDataAndTheCountSoFar)
{
    VolumeShader volume;
    volume.setGridSize({2, 2, 2});
    OwnerView tree;
    const KUtils::Box box = {{0, 0, 0}, {2, 2, 2}};
    tree.addVolume(&volume, box);
    tree.addVolume(&volume, box);

    ASSERT_EQ(tree.calls.size(), 2u);
    ASSERT_EQ(tree.registered.count(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(tree.calls[i].index, -1);
        EXPECT_EQ(tree.calls[i].registration, &tree.registration);
        EXPECT_EQ(tree.calls[i].id, i);
        EXPECT_EQ(tree.registered[i].primitive, tree.calls[i].primitive);
    }
    EXPECT_FALSE(tree.hasFailed());

    tree.appends = false;
    tree.addVolume(&volume, box);
    EXPECT_EQ(tree.primitiveCount, 2);
    EXPECT_TRUE(tree.hasFailed());
}

// The pool's fields are its own, so they are read by their place: first block, current block, slots handed out and
// bytes allocated; and in each block, behind next and previous, the slots used and the first slot.
TEST(BoxTreeContract, KeepsThePoolAndItsBlockHeadersWhereTheOwnerReadsThem)
{
    constexpr int64_t kBlockBytes = 0x100060;
    constexpr int kSlotsPerBlock = 16384;
    BlockPool pool;
    static_assert(sizeof(BlockPool) == 4 * 8);

    const Node* first = pool.alloc(1);
    ASSERT_NE(first, nullptr);
    const auto* block = readAt<const std::byte*>(&pool, 0);
    EXPECT_EQ(readAt<const std::byte*>(&pool, 8), block);
    EXPECT_EQ(readAt<int64_t>(&pool, 16), 1);
    EXPECT_EQ(readAt<int64_t>(&pool, 24), kBlockBytes);

    EXPECT_EQ(readAt<const void*>(block, 0), nullptr);
    EXPECT_EQ(readAt<const void*>(block, 8), nullptr);
    EXPECT_EQ(readAt<int64_t>(block, 16), 1);
    const auto* slots = readAt<const std::byte*>(block, 24);
    EXPECT_EQ(static_cast<const void*>(slots), first);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(slots) % 64, 0u);
    EXPECT_GE(slots - block, 32);
    EXPECT_LT(slots - block, 32 + 64);

    // Slots that the first block cannot give all of come from a second one.
    const Node* rest = pool.alloc(kSlotsPerBlock);
    ASSERT_NE(rest, nullptr);
    const auto* second = readAt<const std::byte*>(&pool, 8);
    EXPECT_NE(second, block);
    EXPECT_EQ(readAt<const std::byte*>(&pool, 0), block);
    EXPECT_EQ(readAt<const std::byte*>(block, 0), second);
    EXPECT_EQ(readAt<const std::byte*>(second, 8), block);
    EXPECT_EQ(readAt<int64_t>(second, 16), kSlotsPerBlock);
    EXPECT_EQ(readAt<const void*>(second, 24), rest);
    EXPECT_EQ(readAt<int64_t>(&pool, 16), 1 + kSlotsPerBlock);
    EXPECT_EQ(readAt<int64_t>(&pool, 24), 2 * kBlockBytes);

    pool.freeAll();
    EXPECT_EQ(readAt<const void*>(&pool, 0), nullptr);
    EXPECT_EQ(readAt<int64_t>(&pool, 24), 0);
}

// The handle index is the renderer SDK's growable table: count, growth step and capacity as 32 bits each, then the
// data.
TEST(BoxTreeContract, KeepsTheHandleIndexAsCountStepCapacityAndData)
{
    KUtils::GrowArray<PrimitiveRecord*> table(100);
    ASSERT_TRUE(table.setCount(7));
    static_assert(sizeof(table) == 24);
    EXPECT_EQ(readAt<int32_t>(&table, 0), 7);
    EXPECT_EQ(readAt<int32_t>(&table, 4), 100);
    EXPECT_EQ(readAt<int32_t>(&table, 8), 100);
    EXPECT_EQ(readAt<PrimitiveRecord**>(&table, 16), table.data());
}

} // namespace
