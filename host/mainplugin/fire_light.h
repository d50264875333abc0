#pragma once

namespace MainPlugin {

class Bridge;

/// Lets the bridge create the helper light that carries a fire's lights. Null takes the class back.
void registerFireLightClass(const Bridge* bridge);

} // namespace MainPlugin
