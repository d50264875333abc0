#pragma once

#include "thinking_particles/operators/birth_params.h"
#include "thinking_particles/operators/grid_space.h"
#include "thinking_particles/operators/seeded_random.h"
#include "thinking_particles/operators/simulator_operator.h"

#include <memory>

/// Creates particles where the simulation has the right conditions: in every cell, or at one position or particle fed
/// to it, with a probability that curves over temperature, smoke, speed and fuel give. What is wired to its outputs
/// runs once for each newborn particle.
class ThinkingParticleBirth final : public SimulatorOperator {
public:
    enum Input {
        InTime,
        InOn,
        InParticle,
        InPosition,
        InRate,
        InSeed,
        InLifespan,
        InLifespanVariation,
        InSize,
        InSizeVariation,
        InMass,
        InMassVariation,
    };
    enum Output { OutBornParticle, OutFrameCounter, OutAnimationCounter };

    /// What the operator tells its rollout, which only the Windows build has.
    class Rollout {
    public:
        virtual ParamMap2UserDlgProc* dialogProcedure() = 0;
        virtual void opened(ThinkingParticleBirth& birth, IParamMap2& map) = 0;
        virtual void closed(ThinkingParticleBirth& birth) = 0;
        virtual void groupsChanged(ThinkingParticleBirth& birth) = 0;

    protected:
        ~Rollout() = default;
    };
    class UIManager;

    static OperatorDesc descriptor;
    static inline Rollout* rollout = nullptr;

    ThinkingParticleBirth();
    ~ThinkingParticleBirth() override;

    /// The group that new particles join; may be null.
    PGroup* group() const { return group_; }
    void setGroup(PGroup* group) { group_ = group; }

    /// Makes a curve a bump over the middle fifth of its channel's typical range.
    void resetDiagram(const BirthParams::Curve& curve);

    int NumParamBlocks() override { return 1; }
    IParamBlock2* GetParamBlock(int index) override { return index == 0 ? block_ : nullptr; }
    /// Answers for 0 and not for the block's own id; callers may rely on that.
    IParamBlock2* GetParamBlockByID(BlockID id) override { return GetParamBlock(id); }

    IOResult Save(ISave* file) override;
    IOResult Load(ILoad* file) override;
    ReferenceTarget* Clone(RemapDir& remap) override;
    void BeginEditParams() override;
    void EndEditParams(bool removeRollouts) override;

    DynType Type() override { return DynType::Generator; }
    bool AutoOnOffInput() override { return false; }
    const WCHAR* GetInOutputName(PortSide side, int index) override;
    int EnumDyn(InOutNode* node, DynMessage message, void* data) override;
    /// Puts `node` on the record's calculation list, so that it runs for each particle passed on to it. Said here
    /// rather than left to the base, whose default this operator does not depend on.
    bool SetInReCalculate(int input, InOutNode* node, DYN& dyn) override;
    bool Calculate(int output, void* value, InOutNode* node, DYN& dyn) override;

private:
    struct Pass;
    struct Traits;

    void leaveRemovedGroup(const PGroup* removed);

    void runPass(InOutNode& node, DYN& dyn);
    bool readRate(Pass& pass);
    bool collectCandidates(Pass& pass);
    bool scanCells(Pass& pass);
    bool addBirthCandidate(Pass& pass, Point3 gridPosition, bool jitter);
    Traits readTraits(InOutNode& node, DYN& dyn) const;
    void giveBirth(Pass& pass);
    void setUpParticle(int particle, const Point3& position, const Traits& traits, MasterSystem& particles);
    void announce(int particle, InOutNode& node, DYN& dyn);

    PGroup* group_ = nullptr;
    SeededRandom random_;
    GridSpace space_;
    std::unique_ptr<TP_CalculateList, TP_CalculateList::Deleter> downstream_{TP_CreateCalculateList()};
    int bornParticle_ = kNoParticle; ///< Set only while a newborn particle is passed on.
    int frameCounter_ = 0;           ///< Births in this step.
    int animationCounter_ = 0;       ///< Births since the simulation started.
};
