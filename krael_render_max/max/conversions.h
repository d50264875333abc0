#pragma once

#include "kutils/color.h"
#include "kutils/transform.h"
#include "maxsdk/color.h"
#include "maxsdk/matrix3.h"

// Between the value types of 3ds Max and those of the renderer.

constexpr KUtils::Vector toVector(const Point3& p)
{
    return {p.x, p.y, p.z};
}

constexpr Point3 toPoint3(const KUtils::Vector& v)
{
    return {v.x, v.y, v.z};
}

constexpr KUtils::Color toKraelColor(const Color& c)
{
    return {c.r, c.g, c.b};
}

constexpr Color toMaxColor(const KUtils::Color& c)
{
    return {c.r, c.g, c.b};
}

/// Both store the images of the axes and then the offset, but their products run in opposite orders.
constexpr KUtils::Transform toTransform(const Matrix3& m)
{
    return {{{toVector(m.GetRow(0)), toVector(m.GetRow(1)), toVector(m.GetRow(2))}}, toVector(m.GetTrans())};
}

constexpr Matrix3 toMatrix3(const KUtils::Transform& t)
{
    return {toPoint3(t.m[0]), toPoint3(t.m[1]), toPoint3(t.m[2]), toPoint3(t.offset)};
}
