#pragma once

#include "kutils/color.h"

#include <emmintrin.h>

/// A colour in the first three lanes of a vector, for the march's per-step arithmetic, which the compiler would do
/// one channel at a time. Lane by lane the operations are those of `KUtils::Color`, and give the same results.
namespace ColorLanes {

inline __m128 load(const KUtils::Color& color)
{
    return _mm_movelh_ps(_mm_castsi128_ps(_mm_loadu_si64(&color.r)), _mm_load_ss(&color.b));
}

inline void store(KUtils::Color& color, __m128 lanes)
{
    _mm_storel_pi(reinterpret_cast<__m64*>(&color.r), lanes);
    _mm_store_ss(&color.b, _mm_movehl_ps(lanes, lanes));
}

inline KUtils::Color toColor(__m128 lanes)
{
    KUtils::Color color;
    store(color, lanes);
    return color;
}

/// `positivePart`: what is not above 0, NaN included, becomes 0.
inline __m128 positivePart(__m128 lanes)
{
    return _mm_and_ps(_mm_cmpgt_ps(lanes, _mm_setzero_ps()), lanes);
}

/// `transmittanceOf`.
inline __m128 transmittanceOf(__m128 opacity)
{
    return positivePart(_mm_sub_ps(_mm_set1_ps(1.0f), opacity));
}

inline float maxComponent(__m128 lanes)
{
    const float r = _mm_cvtss_f32(lanes);
    const float g = _mm_cvtss_f32(_mm_shuffle_ps(lanes, lanes, _MM_SHUFFLE(1, 1, 1, 1)));
    const float b = _mm_cvtss_f32(_mm_movehl_ps(lanes, lanes));
    return KUtils::Color(r, g, b).maxComponent();
}

} // namespace ColorLanes
