/*
 * Builds a single frame of a splash from formulas rather than a simulation. The liquid is a signed
 * distance, negative inside, to the puddle, the crown wall and the fingers, turned into a fill
 * value per cell. Foam, drops and mist are then scattered around the same shapes. One random
 * generator is passed through all of it, so the order of the draws shapes the result.
 */
#include "examples/generator/splash.h"

#include "examples/generator/noise.h"

namespace Examples {
namespace {

using KUtils::kPi;
using KUtils::sqr;

constexpr Vec3i kSize{240, 240, 110};
constexpr float kDepth = 7;
constexpr Vector kImpact(kSize.x * 0.5f, kSize.y * 0.5f, kDepth);
constexpr float kCrownRadius = 30;
constexpr float kRimHeight = 27;
constexpr int kFingers = 22;

struct Sphere {
    Vector center;
    float radius;
};

// Height counts from the still water level at kImpact, not from the floor of the grid.
Vector around(float angle, float radius, float height)
{
    return kImpact + Vector(radius * std::cos(angle), radius * std::sin(angle), height);
}

/// The crown flares outwards as it rises.
float wallRadius(float height)
{
    // At the rim, height 27, this is 30 + 27 * 0.3495, or about 39.4.
    return kCrownRadius + height * (0.12f + 0.0085f * height);
}

Vector onWall(float angle, float height)
{
    return around(angle, wallRadius(height), height);
}

/// The union of two distance fields, with a fillet `width` wide.
float smoothUnion(float a, float b, float width)
{
    // Distances that differ by `width` or more give the plain minimum. The fillet is deepest where
    // they are equal: a width of 12 lowers the result by 3.
    return std::min(a, b) - sqr(std::max(width - std::abs(a - b), 0.0f)) / (4 * width);
}

// Inside the crown the water dips by up to 3 cells; outside, ripples about 19 cells long die away.
// Both branches are zero at kCrownRadius, so the surface has no step there.
float waterLevel(float radius)
{
    const float beyond = radius - kCrownRadius;
    return beyond < 0 ? 0.15f * std::max(beyond, -20.0f) : 1.6f * std::sin(beyond * 0.33f) * std::exp(-beyond / 45);
}

float distanceToPuddleAndWall(const Vector& p, const Eddies& eddies)
{
    const Vector offset = p - kImpact;
    const float radius = std::hypot(offset.x, offset.y);
    const float angle = std::atan2(offset.y, offset.x);
    const Vector wobble = eddies(p / 16.0f);

    const float shore = 100 + 9 * eddies(Vector(p.x, p.y, 0) / 60.0f).x;
    // Both arguments are positive inside the puddle, below its surface and within its shore. Their
    // smooth minimum is a rounded intersection, and the minus sign makes the inside negative
    // again.
    const float puddle = -smoothUnion(waterLevel(radius) + 0.3f * wobble.z - offset.z, shore - radius, 12);
    // The sine is zero at the angles where makeFingers() puts its fingers, so the rim peaks at 27
    // there and sinks to 20 halfway between.
    const float rim = kRimHeight - 7 * std::abs(std::sin(angle * kFingers / 2));
    const float fromWall = radius - wallRadius(std::min(offset.z, rim)) + 0.5f * wobble.x;
    // Above the rim the height joins the distance, which rounds off the top edge of a wall 3.4
    // cells thick.
    const float wall = std::hypot(fromWall, std::max(offset.z - rim, 0.0f)) - 1.7f;
    return smoothUnion(puddle, wall, 9);
}

/// Chains of spheres that taper from the rim and end in a drop.
std::vector<Sphere> makeFingers(Random& random)
{
    std::vector<Sphere> spheres;
    for (int finger = 0; finger < kFingers; ++finger) {
        const float angle = 2 * kPi * float(finger) / kFingers;
        const float length = random.uniform(7, 21);
        const float lean = random.uniform(-0.004f, 0.004f);
        const auto along = [&](float s) { return onWall(angle + lean * s, kRimHeight + s); };
        // Starting 2 below the rim roots the finger in the wall.
        for (float s = -2; s < length; s += 1.5f)
            spheres.push_back({along(s), 1.6f - 0.7f * s / length});
        spheres.push_back({along(length), random.uniform(2.0f, 2.8f)});
        // A loose drop beyond the tip. Braces evaluate from left to right, so the position is
        // drawn before the radius.
        spheres.push_back({along(length + random.uniform(7, 15)), random.uniform(1.5f, 2.6f)});
    }
    return spheres;
}

std::vector<float> makeLiquid(const Eddies& eddies, Random& random)
{
    const std::vector<Sphere> fingers = makeFingers(random);
    Field<float> liquid(kSize);
    forEachCell(kSize, 1, [&](const Vec3i& cell, int64_t index) {
        const Vector p = cell.toVector();
        const float height = p.z - kImpact.z;
        const float fromWall = std::hypot(p.x - kImpact.x, p.y - kImpact.y) - wallRadius(height);
        // High cells far from the wall keep zero. The fingers follow wallRadius() too, so they
        // stay well within the 12 cells.
        if (height > 12 && std::abs(fromWall) > 12)
            return;
        float distance = distanceToPuddleAndWall(p, eddies);
        for (const Sphere& sphere : fingers)
            if (std::abs(p.x - sphere.center.x) < 9)
                distance = smoothUnion(distance, (p - sphere.center).length() - sphere.radius, 1.2f);
        // The surface lies at 0.5; the value reaches 1 two cells inside and 0 two cells outside.
        liquid[index] = std::clamp(0.5f - distance / 4, 0.0f, 1.0f);
    });
    return liquid.values();
}

struct Particle {
    Vector position, velocity;
    float radius, age;
};

// Calls `make` once per particle, in order of id and on one thread, because the callers' lambdas
// share a generator. Ids start from 0 in each system.
template <typename Make>
void addSystem(CacheWriter::Frame& frame, const char* name, int count, Make make)
{
    std::vector<Vector> positions, velocities;
    std::vector<float> radii, ages;
    std::vector<int64_t> ids;
    for (int64_t id = 0; id < count; ++id) {
        const Particle particle = make();
        positions.push_back(particle.position);
        velocities.push_back(particle.velocity);
        radii.push_back(particle.radius);
        ages.push_back(particle.age);
        ids.push_back(id);
    }
    frame.addParticles(name, positions)
        .add(ParticleChannels::Velocity, velocities)
        .add(ParticleChannels::Size, radii)
        .add(ParticleChannels::Age, ages)
        .add(ParticleChannels::Id, ids, ParticleCompression::ZipBitPlanes);
}

/// Bubbles gather in lacy rafts, along the lines where the eddies' flow changes its sign.
Particle makeBubble(const Eddies& eddies, Random& random)
{
    // Draws until a candidate passes. Close to the crown the limit is up to 0.54 and foam is
    // dense; 27 cells further out it is about 0.065, which leaves thin lines.
    for (;;) {
        const float angle = random.uniform(0, 2 * kPi);
        const float distance = kCrownRadius + 5 + 56 * std::pow(random.uniform(), 2.5f);
        // The power of 220 makes big bubbles rare: even a draw of 0.99 adds only about 0.35.
        const float radius = 0.18f + 0.2f * random.uniform() + 3.2f * std::pow(random.uniform(), 220.0f);
        const Vector p = around(angle, distance, waterLevel(distance) + radius * 0.4f + random.uniform(0, 0.6f));
        const Vector flow = eddies(p / 9.0f);
        const float raftWidth = 0.04f + 0.5f * std::exp((kCrownRadius + 5 - distance) / 9);
        if (std::min(std::abs(flow.x), std::abs(flow.y)) < raftWidth * random.uniform())
            return {p, normalize(p - kImpact) * 0.3f, radius, random.uniform(0, 1)};
    }
}

/// A drop thrown from the rim and stirred by the air for longer the smaller it is.
Particle makeDrop(const Eddies& eddies, Random& random, float radius, int stirs)
{
    const float angle = 2 * kPi * (std::floor(random.uniform(0, kFingers)) + 0.45f * random.inBall().x) / kFingers;
    // Squaring crowds the drops near the rim: half of them have a flight below 0.25. Flight also
    // scales the spread and the stirring, and serves as the age.
    const float flight = sqr(random.uniform());
    const float height = kRimHeight + 42 * flight * random.uniform(0.2f, 1);
    Vector p = around(angle, wallRadius(kRimHeight) + 52 * flight, height) + random.inBall() * (1 + 4 * flight);
    for (int i = 0; i < stirs; ++i)
        p += (eddies(p / 22.0f) + eddies(p / 7.0f) * 0.5f) * (2.6f * flight);
    return {p, normalize(p - kImpact) * 2.5f, radius, flight};
}

} // namespace

CacheWriter::Frame makeSplash()
{
    const Eddies eddies(5);
    Random random(7);
    CacheWriter::Frame frame(kSize);
    frame.standOnOrigin(0.5f);
    // The liquid draws first, then foam, splashes and mist. Changing one count or draw therefore
    // alters everything after it.
    frame.addGrid(GridChannels::ChT, makeLiquid(eddies, random), {.qualityBits = 14, .blocks = 16});
    addSystem(frame, "Foam", 16'000, [&] { return makeBubble(eddies, random); });
    addSystem(frame, "Splashes", 3'000,
              [&] { return makeDrop(eddies, random, 0.18f + 0.8f * std::pow(random.uniform(), 6.0f), 1); });
    addSystem(frame, "Mist", 250'000, [&] { return makeDrop(eddies, random, 0.05f, 6); });
    return frame;
}

} // namespace Examples
