/*
 * On process attach, ties the Birth operator to its Windows rollout, starts without a frame loader
 * and registers the window class of the curve control; other notifications change nothing.
 */
#include "thinking_particles/curves/diagram_control.h"
#include "thinking_particles/operators/frame_access.h"
#include "thinking_particles/rollouts/birth_ui_manager.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*)
{
    if (reason == DLL_PROCESS_ATTACH) {
        OperatorDesc::moduleInstance = instance;
        theFrameLoader = nullptr;
        ThinkingParticleBirth::rollout = &ThinkingParticleBirth::UIManager::instance;
        CDRUtils::CIWnd::registerClass(instance, CDRUtils::CDiagramControl::kClassName, CDRUtils::createDiagramControl,
                                       HBRUSH(COLOR_WINDOW + 1));
    }
    return TRUE;
}
