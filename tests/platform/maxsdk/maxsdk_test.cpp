/*
 * Checks object lifetimes, parameter blocks, matrices, meshes and text conversion. For the first
 * two, the `Scene` fixture puts a `Widget` with a parameter block under a node. The tests then
 * change nodes and parameters, and read `live` and `changes` to see what has been deleted and
 * which messages have arrived. The remaining tests need no scene.
 */
#include "maxsdk/core.h"
#include "maxsdk/param_block.h"

#include <gtest/gtest.h>
#include <numbers>
#include <utility>
#include <vector>

namespace {

enum : ParamID { kCount = 10, kWeight, kPoints, kNode, kNodes };

// Turns down a node whose name is empty.
struct OnlyNamedNodes : PBValidator {
    bool Validate(PB2Value& value) override { return *static_cast<INode*>(value.r)->GetName() != 0; }
} onlyNamedNodes;

// Each entry serves a behaviour under test: a clamped integer, a float with keys, a table, a
// validated node, and a table of nodes without a validator.
const ParamBlockDesc2
    kDescription(0,
                 {{.id = kCount, .name = "count", .type = ParamType::Int, .initial = {.i = 3}, .low = 1, .high = 5},
                  {.id = kWeight, .name = "weight", .type = ParamType::Float, .initial = {.f = 2}, .animatable = true},
                  {.id = kPoints, .name = "points", .type = ParamType::Point3, .isTable = true},
                  {.id = kNode, .name = "node", .type = ParamType::Node, .validator = &onlyNamedNodes},
                  {.id = kNodes, .name = "nodes", .type = ParamType::Node, .isTable = true}});

/// An object with one parameter block.
struct Widget : Object {
    explicit Widget(int& liveCount) : live(++liveCount)
    {
        // `block` is filled through `SetReference`. Its initialiser has already run at this point,
        // so it cannot reset the pointer to null.
        Widget::ReplaceReference(0, CreateParameterBlock2(&kDescription, this));
    }
    ~Widget() override { --live; }

    int NumRefs() override { return 1; }
    ReferenceTarget* GetReference(int) override { return block; }
    void SetReference(int, ReferenceTarget* target) override { block = static_cast<IParamBlock2*>(target); }
    RefResult NotifyRefChanged(const Interval&, ReferenceTarget*, PartID&, RefMessage message, bool) override
    {
        // Counts changes only; other messages leave the number as it is.
        changes += message == RefMessage::Change;
        return RefResult::Succeed;
    }

    int& live;
    int changes = 0;
    IParamBlock2* block = nullptr;
};

struct Scene : testing::Test {
    ~Scene() override
    {
        // Nothing here deletes the widget directly: it has to go with its last node. One that
        // stays behind shows as a `live` above 0.
        max.ResetScene();
        EXPECT_EQ(live, 0);
    }

    Interface& max = *GetCOREInterface();
    // The order of the members matters: the widget counts itself in `live`, the node needs the
    // widget, and `block` is read from it.
    int live = 0;
    Widget* widget = new Widget(live);
    INode* node = max.CreateObjectNode(widget, TEXT("widget"));
    IParamBlock2& block = *widget->block;
};

TEST_F(Scene, AnObjectLivesAsLongAsOneOfItsNodes)
{
    INode* second = max.CreateObjectNode(widget);
    // Taken now, because a node's pointer is no use for asking once the node is deleted.
    const uint32_t handles[] = {node->GetHandle(), second->GetHandle()};
    EXPECT_EQ(max.GetINodeByHandle(handles[1]), second);
    max.DeleteNode(node);
    EXPECT_EQ(live, 1);
    EXPECT_EQ(max.GetNode(0), second);
    EXPECT_EQ(max.GetINodeByHandle(handles[0]), nullptr);
    EXPECT_EQ(max.GetINodeByHandle(handles[1]), second);
    max.DeleteNode(second);
    EXPECT_EQ(live, 0);
    EXPECT_EQ(max.NumNodes(), 0);
    EXPECT_EQ(max.GetINodeByHandle(handles[1]), nullptr);
}

TEST_F(Scene, ANodeParameterIsValidatedPassesChangesOnAndClearsWithItsNode)
{
    INode* target = max.CreateObjectNode(new TriObject);
    // The new node has no name yet, so the validator refuses it.
    EXPECT_FALSE(block.SetValue(kNode, 0, target));
    target->SetName(TEXT("target"));
    ASSERT_TRUE(block.SetValue(kNode, 0, target));

    // Setting the parameter may have counted already; from here on only the move of the target
    // does.
    widget->changes = 0;
    target->SetNodeTM(0, TransMatrix({1, 0, 0}));
    EXPECT_EQ(widget->changes, 1);

    max.DeleteNode(target);
    EXPECT_EQ(block.GetINode(kNode), nullptr);
}

TEST_F(Scene, ANodeTableLosesEachNodeAsItIsDeletedInAnyOrder)
{
    constexpr int kNodeCount = 5;
    std::vector<INode*> nodes;
    ASSERT_TRUE(block.SetCount(kNodes, kNodeCount));
    for (int i = 0; i < kNodeCount; ++i)
        ASSERT_TRUE(block.SetValue(kNodes, 0, nodes.emplace_back(max.CreateObjectNode(new TriObject)), i));

    for (const int deleted : {4, 2, 3, 0, 1}) { // From the end, from the middle, and what the middle left last.
        // `nodes` doubles as the expected table. A deleted node leaves null in its own slot and
        // the others keep theirs: after 4 and 2 the table is node 0, node 1, null, node 3, null.
        max.DeleteNode(std::exchange(nodes[deleted], nullptr));
        for (int i = 0; i < kNodeCount; ++i)
            EXPECT_EQ(block.GetINode(kNodes, 0, i), nodes[i]) << "after node " << deleted;
    }
}

TEST_F(Scene, AnObjectThatReferencesItsOwnNodeNeitherLoopsNorLeaks)
{
    // Closes a circle: the node refers to the widget, whose block refers to the node. One move
    // must still arrive as one change, and the fixture's destructor sees whether the widget is
    // freed.
    ASSERT_TRUE(block.SetValue(kNode, 0, node));
    widget->changes = 0;
    node->SetNodeTM(0, {});
    EXPECT_EQ(widget->changes, 1);
}

TEST_F(Scene, ParametersClampConvertAndBlendTheirKeys)
{
    EXPECT_EQ(block.GetFloat(kCount), 3.0f);
    // 9 is accepted but stored as 5, the upper end of the range, whereas text is refused.
    EXPECT_TRUE(block.SetValue(kCount, 0, 9));
    EXPECT_EQ(block.GetInt(kCount), 5);
    EXPECT_FALSE(block.SetValue(kCount, 0, "text"));

    // The value set while animating becomes a key at time 100, and the initial 2 holds at time 0.
    // Time 25 gives 2 + (4 - 2) * 25 / 100 = 2.5, and times outside the keys take the nearest
    // one's value.
    max.SetAnimating(true);
    block.SetValue(kWeight, 100, 4.0f);
    max.SetAnimating(false);
    EXPECT_EQ(block.GetFloat(kWeight, -50), 2.0f);
    EXPECT_EQ(block.GetFloat(kWeight, 25), 2.5f);
    EXPECT_EQ(block.GetFloat(kWeight, 500), 4.0f);
}

TEST_F(Scene, TablesGrowAndShrinkInPlace)
{
    const Point3 points[] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    // The x values go from 1, 2 to 1, 3, 2 by the insertion, and to 3, 2 by the deletion.
    ASSERT_TRUE(block.Append(kPoints, 2, points));
    ASSERT_TRUE(block.Insert(kPoints, 1, 1, points + 2));
    ASSERT_TRUE(block.Delete(kPoints, 0, 1));
    EXPECT_EQ(block.Count(kPoints), 2);
    EXPECT_EQ(block.GetPoint3(kPoints, 0, 0).x, 3.0f);
    EXPECT_EQ(block.GetPoint3(kPoints, 0, 1).x, 2.0f);
    // Index 2 is just past the end, and `kCount` is not a table.
    EXPECT_FALSE(block.SetValue(kPoints, 0, points[0], 2));
    EXPECT_FALSE(block.SetCount(kCount, 2));
}

TEST(Matrix3, ComposesLeftToRightAndInverts)
{
    // (1, 1, 1) is scaled to (2, 3, -4), turned to (-3, 2, -4) and moved to (7, 2, -3). The axis
    // is not of unit length, and the scale mirrors, which the inverse has to undo too.
    const Matrix3 m = ScaleMatrix({2, 3, -4}) * RotAngleAxisMatrix({0, 0, 5}, std::numbers::pi_v<float> / 2) *
                      TransMatrix({10, 0, 1});
    const Point3 mapped = Point3(1, 1, 1) * m;
    EXPECT_LT(Length(mapped - Point3(7, 2, -3)), 1e-5f);
    EXPECT_LT(Length(mapped * Inverse(m) - Point3(1, 1, 1)), 1e-5f);
}

TEST(Mesh, TheBuiltInShapesAreClosedAndFaceOutwards)
{
    for (Mesh mesh : {MakeBoxMesh({{-1, -1, -1}, {1, 1, 1}}), MakeSphereMesh({}, 1, 9)}) {
        EXPECT_EQ(mesh.FindOpenEdges().Count(), 0);
        // Both shapes surround the origin, so a normal that points outwards has a positive product
        // with a corner of its face.
        for (int face = 0; face < mesh.getNumFaces(); ++face)
            EXPECT_GT(DotProd(mesh.FaceNormal(face), mesh.verts[mesh.faces[face].v[0]]), 0.5f);
        // Taking one triangle out of a closed mesh opens its three edges.
        mesh.faces.Delete(0, 1);
        EXPECT_EQ(mesh.FindOpenEdges().Count(), 3);
    }
}

TEST(Text, ConvertsBetweenUtf8AndUtf16)
{
    // Characters of one, two, three and four bytes; the last needs a surrogate pair in UTF-16.
    const char* utf8 = "a\xc3\xa9\xe7\x85\x99\xf0\x9f\x94\xa5";
    EXPECT_TRUE(ToMSTR(utf8) == MSTR(TEXT("a\u00e9\u7159\U0001f525")));
    EXPECT_STREQ(ToCStr(ToMSTR(utf8).data()).data(), utf8);
}

} // namespace
