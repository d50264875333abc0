#pragma once

#include <cstdint>

/// Names one plug-in class.
struct Class_ID {
    uint32_t partA = 0;
    uint32_t partB = 0;

    constexpr bool operator==(const Class_ID&) const = default;
};

/// Names an optional interface of an `InterfaceServer`.
struct Interface_ID {
    uint32_t partA = 0;
    uint32_t partB = 0;

    constexpr bool operator==(const Interface_ID&) const = default;
};

/// The family of a class. Plug-ins may use values that are not listed.
enum class SClass_ID : uint32_t {
    None = 0,
    Node = 0x1,
    DerivedObject = 0x2,
    GeomObject = 0x10,
    Camera = 0x20,
    Light = 0x30,
    Helper = 0x50,
    ParamBlock = 0x82,
    ReferenceTarget = 0x200,
    Modifier = 0x810,
    Material = 0xc00,
    Texmap = 0xc10,
    Renderer = 0xf00,
    Atmospheric = 0x1010,
    Any = 0xfffffff0,
};
