/*
 * Turns lists of curve keys into the fixed-size tables that a render looks up. The setters
 * validate new keys, store them and release the render buffers; the build methods later sample the
 * stored keys into tables. Colours are tabulated as they are, but opacities as logarithms of the
 * transmittance.
 */
#include "host/mainplugin/ramps.h"

#include "volume/ramp.h"

#include <cmath>
#include <stdexcept>

namespace MainPlugin {
namespace {

void checkValue(const KUtils::Color& color)
{
    // A NaN or infinite component makes the sum non-finite too, so one test covers the whole
    // colour.
    if (!std::isfinite(color.sum()))
        throw std::invalid_argument("must have finite colours");
}

void checkValue(float opacity)
{
    // Written as a negation so that NaN, which fails both comparisons, is rejected as well.
    if (!(opacity >= 0.0f && opacity <= 1.0f))
        throw std::invalid_argument("must have opacities from 0 to 1");
}

template <class Value>
std::vector<RampKey<Value>> checked(std::vector<RampKey<Value>> keys)
{
    if (keys.empty())
        throw std::invalid_argument("must have at least one row");
    float previous = keys.front().x;
    for (const RampKey<Value>& key : keys) {
        // The exchange compares with the old x while storing the new one. The first key meets
        // itself and passes; equal neighbours pass too and make a step in the curve.
        if (!std::isfinite(key.x) || key.x < std::exchange(previous, key.x))
            throw std::invalid_argument("must have its rows in order of x");
        checkValue(key.value);
    }
    return keys;
}

template <class Value>
Value evaluate(const std::vector<RampKey<Value>>& keys, float x)
{
    // Finds the first key strictly beyond x, so the divisor below is above 0 even where keys share
    // an x; at such a step the last of them counts. For keys (0, 0) and (1, 0.5), x = 0.5 gives
    // 0.25.
    const auto next = std::ranges::upper_bound(keys, x, {}, &RampKey<Value>::x);
    if (next == keys.begin())
        return next->value;
    const RampKey<Value>& previous = next[-1];
    if (next == keys.end())
        return previous.value;
    return previous.value + (next->value - previous.value) * ((x - previous.x) / (next->x - previous.x));
}

KUtils::Color toEntry(const KUtils::Color& color)
{
    return color;
}

float toEntry(float opacity)
{
    constexpr float kLeastTransmittance = 1e-12f;
    // An opacity of 0.5 becomes about -0.69. The floor keeps full opacity finite, at about -27.6
    // instead of minus infinity.
    return std::log(std::max(1.0f - opacity, kLeastTransmittance));
}

template <class Value>
void tabulate(const std::vector<RampKey<Value>>& keys, CDRUtils::HeapArray<Value>& table)
{
    if (!CDRUtils::newArray(table, kRampSize))
        return;
    // Entry i stands for x = i / kRampSize, so the last entry lies one step short of x = 1.
    for (int i = 0; i < kRampSize; ++i)
        table[i] = toEntry(evaluate(keys, float(i) / float(kRampSize)));
}

} // namespace

Ramps::Ramps()
    : emission_{{0.15f, KUtils::kBlack},
                {0.35f, {0.5f, 0.03f, 0.0f}},
                {0.6f, {2.5f, 0.6f, 0.04f}},
                {1.0f, {6.0f, 3.6f, 1.2f}}},
      diffuse_{{0.0f, KUtils::Color(0.8f)}, {1.0f, KUtils::Color(0.3f)}}, opacity_{{0.0f, 0.0f}, {1.0f, 0.5f}},
      fireOpacity_{{0.15f, 0.0f}, {1.0f, 0.3f}}
{}

void Ramps::setEmission(ColorKeys keys)
{
    // The check runs before the assignment, so rejected keys leave the old curve and the buffers
    // alone.
    emission_ = checked(std::move(keys));
    releaseRenderParamBuffers();
}

void Ramps::setDiffuse(ColorKeys keys)
{
    diffuse_ = checked(std::move(keys));
    releaseRenderParamBuffers();
}

void Ramps::setOpacity(OpacityKeys keys)
{
    opacity_ = checked(std::move(keys));
    releaseRenderParamBuffers();
}

void Ramps::setFireOpacity(OpacityKeys keys)
{
    fireOpacity_ = checked(std::move(keys));
    // Needed for the new keys to show, because buildEmissionRamp keeps a fire opacity table that
    // already exists.
    releaseRenderParamBuffers();
}

void Ramps::buildEmissionRamp(TimeValue)
{
    if (!fireOpacityRamp) // Shaders may point to one that an earlier, half successful call left.
        tabulate(fireOpacity_, fireOpacityRamp);
    // Emission is tabulated only once the fire opacity table exists, so a failed allocation there
    // does not produce a new emission table without its partner.
    if (fireOpacityRamp)
        tabulate(emission_, emissionRamp);
}

void Ramps::buildDiffuseRamp(TimeValue)
{
    tabulate(diffuse_, diffuseRamp);
}

void Ramps::buildOpacityRamp(TimeValue)
{
    tabulate(opacity_, opacityRamp);
}

} // namespace MainPlugin
