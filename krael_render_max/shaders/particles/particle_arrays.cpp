/*
 * Joins batches of particles column by column, and keeps the optional columns in step with the
 * particles, so that one index fits them all. Zeros stand in where a batch lacks a channel that
 * another has. A failed append can leave some columns longer than others, so its result must not
 * be used.
 */
#include "shaders/particles/particle_arrays.h"

#include <climits>

using CDRUtils::CdrArray;
using KUtils::Vector;

namespace {

template <typename T, typename Index>
bool appendColumn(CdrArray<T, Index>& column, const CdrArray<T, Index>& more, long long finalCount)
{
    return more.empty() || (column.reserve(Index(finalCount), true) && column.appendAll(more));
}

/// For a channel that only some systems have: once any particle has a value, the others get zero.
template <typename Index>
bool appendOptionalColumn(CdrArray<Vector, Index>& column, Index countBefore, const CdrArray<Vector, Index>& more,
                          Index countAfter, long long finalCount)
{
    if (column.empty() && more.empty())
        return true;
    // Three particles without velocities followed by two with them become three zeros and two
    // values; the last resize adds zeros when it is `more` that lacks the channel.
    return column.reserve(Index(finalCount), true) && column.setExactSize(countBefore, Vector{}) &&
           column.appendAll(more) && column.setExactSize(countAfter, Vector{});
}

} // namespace

bool RawParticles::append(const RawParticles& more, long long finalCount)
{
    // Taken before positions grows, since count() is its length; the later count() gives the new
    // total.
    const long long before = count();
    box += more.box;
    return finalCount <= INT_MAX && appendColumn(positions, more.positions, finalCount) &&
           appendColumn(sizes, more.sizes, finalCount) && appendColumn(ids, more.ids, finalCount) &&
           appendOptionalColumn(velocities, before, more.velocities, count(), finalCount);
}

bool RenderParticles::append(const RenderParticles& more, long long finalCount)
{
    const int before = count();
    return finalCount <= INT_MAX && appendColumn(spheres, more.spheres, finalCount) &&
           appendColumn(points, more.points, finalCount) &&
           appendOptionalColumn(velocities, before, more.velocities, count(), finalCount) &&
           appendOptionalColumn(negativeDisplacements, before, more.negativeDisplacements, count(), finalCount);
}

void RenderParticles::removeSphere(int sphere)
{
    constexpr bool kKeepOrder = false;
    spheres.remove(sphere, 1, kKeepOrder);
    velocities.remove(sphere, 1, kKeepOrder);
    negativeDisplacements.remove(sphere, 1, kKeepOrder);
}
