// Rendering the 3ds Max scene in tests.
#pragma once

#include "host/renderer/renderer.h"
#include "krael/shade_context.h"
#include "max/conversions.h"
#include "maxsdk/core.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace TestSupport {

struct MessageLog : Krender::RenderMonitor {
    void message(KUtils::MessageLevel, const char* text) override { lines.emplace_back(text); }

    std::vector<std::string> lines;
};

/// Fails the test unless the render finishes.
inline Krender::FrameBuffer render(const Krender::RenderJob& job)
{
    Krender::FrameBuffer frameBuffer(job);
    MessageLog messages;
    EXPECT_EQ(Krender::render(job, frameBuffer, messages), Krender::RenderStatus::Finished)
        << testing::PrintToString(messages.lines);
    return frameBuffer;
}

/// A job of one pixel, whose ray runs from `origin` along `direction`.
inline Krender::RenderJob singleRay(const KUtils::Vector& origin, const KUtils::Vector& direction)
{
    Krender::RenderJob job;
    job.width = job.height = job.threads = 1;
    job.camera = {.position = origin, .lookAt = origin + direction, .orthoWidth = 1e-3f};
    return job;
}

inline Krender::Pixel renderPixel(const Krender::RenderJob& job)
{
    return render(job).picture()[0];
}

inline INode* addMesh(Mesh mesh, const Krender::Material& material = {})
{
    INode* node = GetCOREInterface()->CreateObjectNode(new TriObject(std::move(mesh)));
    node->SetMtl(Krender::createMaterial(material));
    return node;
}

inline INode* addBox(const KUtils::Box& box, const Krender::Material& material = {})
{
    return addMesh(MakeBoxMesh({toPoint3(box.pmin), toPoint3(box.pmax)}), material);
}

/// An atmospheric effect that is given by a function.
class Effect final : public Atmospheric {
public:
    using Body = std::function<void(KUtils::KraelContext&, const Point3& from, const Point3& to, Color& color,
                                    Color& transparency)>;

    static void add(Body body) { GetCOREInterface()->AddAtmosphere(new Effect(std::move(body))); }

    void Shade(ShadeContext& context, const Point3& from, const Point3& to, Color& color, Color& transparency) override
    {
        body_(KUtils::KraelShadeContext::from(context)->getKraelContext(), from, to, color, transparency);
    }

private:
    explicit Effect(Body body) : body_(std::move(body)) {}

    Body body_;
};

/// A test that starts and ends with an empty scene.
class EmptySceneTest : public testing::Test {
protected:
    void TearDown() override { GetCOREInterface()->ResetScene(); }
};

} // namespace TestSupport
