#pragma once

#include "max/main_plugin/global_render_settings.h"

class HostSimulator;
class INode;
class IVolumeShader3dsMax;

/// The scene's first, or null.
GlobalRenderSettings* findGlobalRenderSettings();

/// Whether the scene's settings ask for probabilistic shading.
bool isProbabilisticShadingOn();

/// Copies the scene's settings into the simulator's parameters, and the inverse gamma into its shaders.
void copyGlobalRenderSettings(HostSimulator& simulator);

/// Null unless the node shows a simulator.
HostSimulator* getSimulatorFromNode(INode* node);

/// The node's own shader, which comes before those of its instances; null without one.
IVolumeShader3dsMax* findShaderOfNode(HostSimulator& simulator, const INode* node);

/// Enters a prepared shader in the atmospheric effect's list and box tree, unless it has nothing to show.
/// False when memory runs out.
bool addAtmosphericVolume(GlobalRenderSettings& settings, IVolumeShader3dsMax& shader);
