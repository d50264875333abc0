#pragma once

/// What a render is asked to produce.
struct RendParams {
    int width = 640;
    int height = 480;
    float pixelAspect = 1.0f;
};

/// The user's settings for a normal render. Main thread only.
RendParams GetRenderSetup();
void SetRenderSetup(const RendParams& params);
