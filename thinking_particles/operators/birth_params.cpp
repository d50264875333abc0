/*
 * Describes the Birth operator's parameters: their ids, script names, defaults, limits and dialog
 * controls. The operator's descriptor points to this description, and the pass reads the values by
 * the same ids. The switches and tables of the curves take their ids from the `Curve` constants,
 * so that the code looping over `kCurves` finds them.
 */
#include "thinking_particles/operators/birth_params.h"

#include "thinking_particles/operators/parameter_defs.h"
#include "thinking_particles/operators/simulator_operator.h"

namespace BirthParams {
namespace {

using namespace ParameterDefs;

// In the order of the `Combination` enum, whose values are what the pass reads.
constexpr const WCHAR* kCombinationNames[] = {TEXT("Add"), TEXT("Multiply"), TEXT("Biggest")};

// Gives no number of points; `resetDiagram` sizes and fills the table when an operator is made.
ParamDef curveTable(const Curve& curve, const char* name, const char* displayName)
{
    return animatable(displayName, {.id = curve.tableId, .name = name, .type = ParamType::Point3, .isTable = true});
}

constexpr BlockID kBlockId = 0x1234; ///< Saved in scene files.

} // namespace

// Percent and per second are separate parameters, so each keeps its own value when the rate type
// changes; `readRate` reads only the one in force. Variations are percentages that the pass turns
// into fractions: a size of 1 with a variation of 50 gives particles between 0.5 and 1.
const ParamBlockDesc2 description(
    kBlockId,
    {
        SimulatorOperator::nodeParameter(),
        choice(RateType, "rate_type", 2, {ControlType::RadioButtons, {IDC_RATE_AS_PERCENT, IDC_RATE_PER_SECOND}}),
        animatable("Rate",
                   floatSpinner(RatePercent, "rate_percent", 100.0f, kNotNegative, IDC_PERCENT_EDIT, IDC_PERCENT_SPIN)),
        animatable("Rate", floatSpinner(RatePerSecond, "rate_per_sec", 25.0f, kNotNegative, IDC_PER_SECOND_EDIT,
                                        IDC_PER_SECOND_SPIN)),
        seedSpinner(Seed),
        intSpinner(Lifespan, "lifespan", 25, {1.0f, float(INT32_MAX)}, IDC_LIFESPAN_EDIT, IDC_LIFESPAN_SPIN),
        floatSpinner(LifespanVariation, "lifespan variation", 0.0f, kPercent, IDC_LIFESPAN_VARIATION_EDIT,
                     IDC_LIFESPAN_VARIATION_SPIN),
        floatSpinner(Size, "size", 1.0f, kNotNegative, IDC_SIZE_EDIT, IDC_SIZE_SPIN),
        floatSpinner(SizeVariation, "size variation", 0.0f, kPercent, IDC_SIZE_VARIATION_EDIT, IDC_SIZE_VARIATION_SPIN),
        floatSpinner(Mass, "mass", 1.0f, kNotNegative, IDC_MASS_EDIT, IDC_MASS_SPIN),
        floatSpinner(MassVariation, "mass variation", 0.0f, kPercent, IDC_MASS_VARIATION_EDIT, IDC_MASS_VARIATION_SPIN),
        choice(Combine, "combine", 3, {ControlType::DropDownList, {IDC_COMBINE}, kCombinationNames}),
        checkBox(kTemperature.switchId, "use_t", true, IDC_USE_TEMPERATURE),
        checkBox(kSmoke.switchId, "use_s", true, IDC_USE_SMOKE),
        checkBox(kSpeed.switchId, "use_v", false, IDC_USE_SPEED),
        checkBox(kFuel.switchId, "use_f", false, IDC_USE_FUEL),
        curveTable(kTemperature, "td", "T-Diagram"),
        curveTable(kSmoke, "sd", "S-Diagram"),
        curveTable(kSpeed, "vd", "V-Diagram"),
        curveTable(kFuel, "fd", ""),
    },
    "TP particle birth desc");

} // namespace BirthParams
