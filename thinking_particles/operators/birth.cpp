// The Birth operator as an object of the scene. birth_pass.cpp makes the particles.
#include "thinking_particles/operators/birth.h"

#include "maxsdk/chunk_io.h"
#include "maxsdk/hold.h"
#include "maxsdk/remap_dir.h"
#include "thinking_particles/curves/bezier.h"
#include "thinking_particles/operators/resource.h"
#include "tpsdk/group.h"

namespace {

// Follows the order of the `Input` enum from `InOn` on; `InTime` has no entry here. The pass reads
// its inputs by those enum values, so a port added or moved here needs the same change there.
constexpr SimulatorOperator::Port kInputs[] = {
    {TEXT("On"), PortType::Bool, PortStyle::Input},
    {TEXT("Particle"), PortType::Particle, PortStyle::Input},
    {TEXT("Position"), PortType::Position, PortStyle::Input},
    {TEXT("Birth Rate"), PortType::Float, PortStyle::Input},
    {TEXT("Seed"), PortType::Int, PortStyle::Input},
    {TEXT("Lifespan"), PortType::Int, PortStyle::Input},
    {TEXT("Lifespan Variation"), PortType::Float, PortStyle::Input},
    {TEXT("Size"), PortType::Float, PortStyle::Input},
    {TEXT("Size Variation"), PortType::Float, PortStyle::Input},
    {TEXT("Mass"), PortType::Float, PortStyle::Input},
    {TEXT("Mass Variation"), PortType::Float, PortStyle::Input},
};

// Same order as the `Output` enum and as the array in `Calculate`, which is indexed by the
// output's number.
constexpr SimulatorOperator::Port kOutputs[] = {
    {TEXT("*Born Particle"), PortType::Particle, PortStyle::Output},
    {TEXT("*Particle Frame Counter"), PortType::Int, PortStyle::Output},
    {TEXT("*Particle Animation Counter"), PortType::Int, PortStyle::Output},
};

// These ids are stored in scene files, and `Load` fails on an id it does not know, so they must
// keep their values.
enum Chunk : ChunkID { VersionChunk = 1, GroupChunk = 2 };

// Each chunk holds a single 32-bit number, which is what `Load` reads back. The chunk is ended
// even after a failed write, and the answer is that of the write.
IOResult writeChunk(ISave& file, Chunk chunk, int32_t value)
{
    file.BeginChunk(chunk);
    const IOResult result = file.Write(&value, sizeof value);
    file.EndChunk();
    return result;
}

/// Undoes a change of an operator's group.
class TP_GroupRestore final : public RestoreObj {
public:
    // Copies the group that the field holds now, so it has to be made before the field changes.
    explicit TP_GroupRestore(PGroup*& field) : field_(field), saved_(field) {}

    void Restore(bool isUndo) override
    {
        if (isUndo)
            Redo();
    }

    // Swapping serves both directions. After group G was replaced by null, the first call puts G
    // back and keeps null, and the next one puts null back and keeps G.
    void Redo() override { std::swap(field_, saved_); }
    int Size() override { return 40; }

private:
    PGroup*& field_;
    PGroup* saved_;
};

} // namespace

// Initialised at compile time, so it is usable whatever the order in which static objects are
// constructed. Of the parameter description only the address is taken here.
constinit OperatorDesc ThinkingParticleBirth::descriptor({
    .classId = {0x752A4041, 0xB72D7B7F},
    .name = TEXT("CindraFX TP Birth"),
    .internalName = TEXT("OP_CindraTPBirth"),
    .dialogId = IDD_BIRTH,
    .parameters = &BirthParams::description,
    .create = []() -> ReferenceTarget* { return new ThinkingParticleBirth; },
});

ThinkingParticleBirth::ThinkingParticleBirth() : SimulatorOperator(descriptor, kInputs, kOutputs)
{
    if (block_) {
        for (const BirthParams::Curve& curve : BirthParams::kCurves)
            resetDiagram(curve);
    }
}

ThinkingParticleBirth::~ThinkingParticleBirth()
{
    // Lets the rollout drop this operator while its members still exist.
    EndEditParams(true);
}

void ThinkingParticleBirth::resetDiagram(const BirthParams::Curve& curve)
{
    constexpr int kPerKnot = CDRUtils::Bezier::kPointsPerKnot;
    constexpr int kPoints = 3 * kPerKnot;

    block_->SetCount(curve.tableId, 0); // Drops any animation.
    block_->SetCount(curve.tableId, kPoints);
    for (int index = 0; index < kPoints; ++index) {
        const int knot = index / kPerKnot;
        // Knots 0, 1 and 2 sit at 4, 5 and 6 tenths of the range, and the points of a knot lie a
        // quarter of a tenth apart, all at the knot's height. For temperature, with a range of
        // 1800, the first knot's points start at 675 and 720, and the peak is at 900.
        const float tenths = float(knot + 4) + float(index % kPerKnot - 1) * 0.25f;
        const Point3 point(tenths * curve.typicalRange * 0.1f, knot == 1 ? 1.0f : 0.0f, 0.0f);
        block_->SetValue(curve.tableId, 0, point, index);
    }
}

IOResult ThinkingParticleBirth::Save(ISave* file)
{
    // A version chunk that could not be written fails the save, with or without a group: the scene file is broken.
    const IOResult result = writeChunk(*file, VersionChunk, Version());
    return result == IOResult::Ok && group_ ? writeChunk(*file, GroupChunk, file->GetRefID(group_)) : result;
}

IOResult ThinkingParticleBirth::Load(ILoad* file)
{
    IOResult result;
    // Running out of chunks is the normal end and becomes Ok below; any other answer is passed on
    // as it is.
    while ((result = file->OpenChunk()) == IOResult::Ok) {
        const ChunkID chunk = file->CurChunkID();
        int32_t value = 0;
        // The version's value is read but not used. A failed read ends the load as an unknown
        // chunk does.
        if ((chunk != VersionChunk && chunk != GroupChunk) || file->Read(&value, sizeof value) != IOResult::Ok)
            return IOResult::Error;
        // The number is a reference id and not yet a group. The loader fills in `group_` once the
        // group itself exists, so the field must not be relied on during loading.
        if (chunk == GroupChunk)
            file->RecordBackpatch(value, &group_);
        file->CloseChunk();
    }
    return result == IOResult::End ? IOResult::Ok : result;
}

ReferenceTarget* ThinkingParticleBirth::Clone(RemapDir& remap)
{
    auto* const copy = static_cast<ThinkingParticleBirth*>(SimulatorOperator::Clone(remap));
    // Goes through the remapping instead of copying the pointer, so that the copy joins the cloned
    // group when the group is cloned along with the operator.
    if (copy && group_)
        remap.PatchPointer(&copy->group_, group_);
    return copy;
}

void ThinkingParticleBirth::BeginEditParams()
{
    // Without a rollout object nothing is opened, and the rollout hears of the operator only when
    // there is a map to work with.
    if (IParamMap2* const map = rollout ? openRollout(rollout->dialogProcedure()) : nullptr)
        rollout->opened(*this, *map);
}

void ThinkingParticleBirth::EndEditParams(bool removeRollouts)
{
    // The rollout is told first, before the base class ends the editing.
    if (rollout && removeRollouts)
        rollout->closed(*this);
    SimulatorOperator::EndEditParams(removeRollouts);
}

const WCHAR* ThinkingParticleBirth::GetInOutputName(PortSide side, int index)
{
    return side == PortSide::Input && index == InSeed ? nullptr : SimulatorOperator::GetInOutputName(side, index);
}

int ThinkingParticleBirth::EnumDyn(InOutNode*, DynMessage message, void* data)
{
    switch (message) {
    case DynMessage::GroupRemoved:
        leaveRemovedGroup(*static_cast<PGroup**>(data));
        break;
    case DynMessage::DefaultGroup:
        // The default is taken only by an operator that has no group yet. Either way the rollout
        // is then told, as for any change of the groups.
        group_ = group_ ? group_ : static_cast<PGroup*>(data);
        [[fallthrough]];
    case DynMessage::GroupsChanged:
        if (rollout)
            rollout->groupsChanged(*this);
        break;
    case DynMessage::BeginStep:
        frameCounter_ = 0;
        // Gets this operator's pass run in the step without anything downstream having to ask for
        // it.
        if (const DYN* dyn = static_cast<StepMessage*>(data)->dyn; dyn->calculateList)
            dyn->calculateList->Add(dyn->node);
        break;
    case DynMessage::Restart:
        // With a rate per second, the births so far are subtracted from those due by the elapsed
        // time. A count left over from the last run would hold back births until the time caught
        // up with it.
        animationCounter_ = 0;
        random_.restart();
        break;
    case DynMessage::Invalidate:
        validity_ = kNever;
        break;
    case DynMessage::ListUsedGroups:
        if (group_)
            static_cast<Tab<PGroup*>*>(data)->Append(group_);
        break;
    case DynMessage::ReplaceGroup:
        // The message concerns one group; operators in other groups keep theirs.
        if (const auto* replacement = static_cast<GroupReplacement*>(data); group_ == replacement->oldGroup)
            group_ = replacement->newGroup;
        break;
    default:
        break;
    }
    return 0;
}

void ThinkingParticleBirth::leaveRemovedGroup(const PGroup* removed)
{
    // The removed group may be a parent of this operator's group, so comparing the two pointers
    // would not be enough.
    if (!removed || !removed->IsSubGroup(group_))
        return;
    if (GetHold().Holding())
        GetHold().Put(new TP_GroupRestore(group_));
    group_ = nullptr;
}

bool ThinkingParticleBirth::SetInReCalculate(int, InOutNode* node, DYN& dyn)
{
    if (dyn.calculateList)
        dyn.calculateList->Add(node);
    return true;
}

bool ThinkingParticleBirth::Calculate(int output, void* value, InOutNode* node, DYN& dyn)
{
    const int outputs[] = {bornParticle_, frameCounter_, animationCounter_};
    // A negative output asks for the whole pass. During that pass, the operators wired to the
    // outputs come back here with 0, 1 or 2 to read the current newborn. When no particle is being
    // passed on, `value` is left as it was, though the answer is still true.
    if (output < 0)
        runPass(*node, dyn);
    else if (bornParticle_ != kNoParticle && output < std::ssize(outputs))
        *static_cast<int*>(value) = outputs[output];
    return true;
}
