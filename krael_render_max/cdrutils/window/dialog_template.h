#pragma once

#include "cdrutils/allocation.h"
#include "cdrutils/array.h"

#include <windows.h>

#include <cstdint>

namespace CDRUtils {

/// Describes a dialog in code, and turns it into the extended template that DialogBoxIndirectParamW takes.
class CdrDlgCtor {
public:
    /// Titles and texts are cut to this many characters.
    static constexpr int kMaxText = 511;

    /// The values are the atoms of the predefined window classes.
    enum class ControlKind : uint16_t {
        Button = 0x80,
        Edit = 0x81,
        Static = 0x82,
        ListBox = 0x83,
        ComboBox = 0x85,
    };

    /// In dialog units.
    struct Rect {
        int16_t x, y, cx, cy;
    };

    /// Starts a new dialog, without controls.
    void setDialog(const WCHAR* title, Rect rect, uint32_t style, uint32_t exStyle);

    /// Returns the control's index, or -1 when memory ran out; `build` then fails too.
    int addControl(ControlKind kind, int id, const WCHAR* text, uint32_t style, Rect rect);

    /// The template, in whole 32-bit words; null when memory ran out.
    HeapArray<uint32_t> build() const;

private:
    class Writer;

    struct Text {
        Text() = default;
        explicit Text(const WCHAR* text);

        WCHAR characters[kMaxText + 1] = {};
        int length = 0;
    };

    struct CtrlDesc {
        uint32_t style;
        Rect rect;
        ControlKind windowClass;
        Text text;
        int id;
    };

    void writeHeader(Writer& out) const;
    static void writeControl(Writer& out, const CtrlDesc& control);

    uint32_t style_ = 0;
    uint32_t exStyle_ = 0;
    Rect rect_ = {};
    Text title_;
    CdrArray<CtrlDesc> controls_;
    bool complete_ = true;
};

} // namespace CDRUtils
