#pragma once

#include "maxsdk/material.h"
#include "maxsdk/matrix3.h"
#include "maxsdk/shade_context.h"

class Mesh;

/// Lets a 3ds Max texture map evaluate a point inside a volume, where there is no surface to describe.
/// One is built on the stack for each sample, so it points to everything that is large, and owns nothing.
class TextureSampler : public ShadeContext {
public:
    Point3 uvw; ///< With a mesh face, the barycentric weights of its corners.
    Point3 point;
    const Matrix3* pointToWorld = nullptr; ///< Null stands for the identity, as in the next.
    const Matrix3* pointToObject = nullptr;
    Box3 box{{}, {1.0f, 1.0f, 1.0f}}; ///< In the space of `point`.
    TimeValue time = 0;
    Point3 normal;
    Point3 view;

    INode* node = nullptr;
    Object* evaluatedObject = nullptr;
    ShadeContext* wrapped = nullptr; ///< A real render's context, which answers for lights and spaces.
    const Mesh* mesh = nullptr;
    int face = -1;

    TimeValue CurTime() override { return time; }
    Projection ProjType() override { return Projection::Parallel; }
    int NodeID() override;
    INode* Node() override { return node; }
    Object* GetEvalObject() override { return evaluatedObject; }

    Point3 Normal() override { return normal; }
    void SetNormal(const Point3& n) override { normal = n; }
    Point3 V() override { return view; }
    void SetView(const Point3& v) override { view = v; }

    Point3 P() override { return pointToWorld ? point * *pointToWorld : point; }
    Point3 PObj() override { return pointToObject ? point * *pointToObject : point; }
    Point3 PObjRelBox() override;
    Point3 UVW(int channel) override;

    LightDesc* Light(int index) override { return wrapped ? wrapped->Light(index) : nullptr; }
    Point3 PointTo(const Point3& p, RefFrame to) override { return wrapped ? wrapped->PointTo(p, to) : p; }
    Point3 PointFrom(const Point3& p, RefFrame from) override { return wrapped ? wrapped->PointFrom(p, from) : p; }
    Point3 VectorTo(const Point3& v, RefFrame to) override { return wrapped ? wrapped->VectorTo(v, to) : v; }
    Point3 VectorFrom(const Point3& v, RefFrame from) override { return wrapped ? wrapped->VectorFrom(v, from) : v; }
};

/// Readies a map and all its sub-maps for sampling at `t`, and answers the times for which they stay as they are.
Interval getTexmapValidity(Texmap& map, TimeValue t);
