#include "maxsdk/render_setup.h"

namespace {

RendParams theSetup;

} // namespace

RendParams GetRenderSetup()
{
    return theSetup;
}

void SetRenderSetup(const RendParams& params)
{
    theSetup = params;
}
