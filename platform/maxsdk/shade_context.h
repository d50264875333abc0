#pragma once

#include "maxsdk/animatable.h"
#include "maxsdk/color.h"
#include "maxsdk/interval.h"
#include "maxsdk/light.h"

class INode;
class Object;
class Texmap;

enum class ShadeMode {
    Normal = 0,
    Shadow = 1, ///< Only the opacity is wanted.
};

/// The spaces that a context converts its own ("internal") points and vectors to and from.
enum class RefFrame {
    Camera = 0,
    World = 1,
    Object = 2,
};

enum class Projection {
    Perspective = 0,
    Parallel = 1,
};

/// Answers a texture map's or an atmospheric effect's questions about the point being shaded.
/// The defaults describe a bare point: no surface, footprint, screen or environment, and internal space is world space.
class ShadeContext : public InterfaceServer {
public:
    ShadeMode mode = ShadeMode::Normal;
    bool doMaps = true;
    bool filterMaps = true;
    bool shadow = true;
    int mtlNum = 0;
    int nLights = 0;
    int gbufferId = 0;

    virtual Class_ID ClassID() { return {}; }
    virtual TimeValue CurTime() = 0;
    virtual bool InMtlEditor() { return false; }
    virtual int Antialias() { return 0; }
    virtual Projection ProjType() { return Projection::Perspective; }
    virtual void SetGBufferID(int id) { gbufferId = id; }

    virtual LightDesc* Light(int /*index*/) { return nullptr; }

    /// The light whose shadow is being computed, or null.
    LightDesc* GetAtmosSkipLight() const { return atmosSkipLight_; }
    void SetAtmosSkipLight(LightDesc* light) { atmosSkipLight_ = light; }

    virtual int NodeID() { return -1; }
    virtual INode* Node() { return nullptr; }
    virtual Object* GetEvalObject() { return nullptr; }
    virtual int FaceNumber() { return 0; }
    virtual Point3 BarycentricCoords() { return {}; }

    virtual Point3 Normal() { return {}; }
    virtual Point3 GNormal() { return Normal(); }
    virtual Point3 OrigNormal() { return Normal(); }
    virtual void SetNormal(const Point3& /*normal*/) {}
    virtual float Curve() { return 0.0f; }

    /// The direction of the view ray.
    virtual Point3 V() { return {}; }
    virtual Point3 OrigView() { return V(); }
    virtual void SetView(const Point3& /*view*/) {}
    virtual Point3 ReflectVector() { return {0.0f, 0.0f, 1.0f}; }
    virtual Point3 RefractVector(float /*ior*/) { return {0.0f, 0.0f, 1.0f}; }
    virtual void SetIOR(float /*ior*/) {}
    virtual float GetIOR() { return 1.0f; }

    virtual Point3 CamPos() { return {}; }
    virtual float CamNearRange() { return 0.0f; }
    virtual float CamFarRange() { return 0.0f; }
    virtual void ScreenUV(Point2& uv, Point2& duv) { uv = duv = {}; }
    virtual IPoint2 ScreenCoord() { return {}; }
    virtual Point2 SurfacePtScreen() { return {}; }

    /// The point in internal space, in object space, and within `ObjectBox` from -1 to 1.
    virtual Point3 P() = 0;
    virtual Point3 PObj() { return P(); }
    virtual Point3 PObjRelBox() { return {}; }
    virtual Box3 ObjectBox() { return {{}, {1.0f, 1.0f, 1.0f}}; }
    virtual Point3 UVW(int /*channel*/) { return {}; }
    virtual Point3 UVWNormal(int /*channel*/) { return {0.0f, 0.0f, 1.0f}; }

    /// The sample's footprint in the same spaces, for filtering.
    virtual Point3 DP() { return {}; }
    virtual Point3 DPObj() { return {}; }
    virtual Point3 DPObjRelBox() { return {}; }
    virtual Point3 DUVW(int /*channel*/) { return {}; }
    virtual void DPdUVW(Point3 (&derivatives)[3], int /*channel*/) { std::fill_n(derivatives, 3, Point3()); }
    virtual float RayDiam() { return Length(DP()); }
    virtual float RayConeAngle() { return 0.0f; }
    virtual float GetSampleSizeScale() { return 1.0f; }

    virtual AColor EvalEnvironMap(Texmap* /*map*/, const Point3& /*view*/) { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    virtual AColor EvalGlobalEnvironMap(const Point3& /*direction*/) { return {}; }
    virtual void GetBGColor(Color& /*background*/, Color& /*transparency*/) {}

    virtual Point3 PointTo(const Point3& p, RefFrame /*to*/) { return p; }
    virtual Point3 PointFrom(const Point3& p, RefFrame /*from*/) { return p; }
    virtual Point3 VectorTo(const Point3& v, RefFrame /*to*/) { return v; }
    virtual Point3 VectorFrom(const Point3& v, RefFrame /*from*/) { return v; }

private:
    LightDesc* atmosSkipLight_ = nullptr;
};
