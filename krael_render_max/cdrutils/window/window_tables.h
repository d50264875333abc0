#pragma once

#include "cdrutils/window/iwnd.h"
#include "kutils/grow_array.h"

// The two tables of the window framework. Neither is a CdrArray, which would forget every entry if it failed to grow.
namespace CDRUtils {

/// The objects whose windows exist, in ascending order of window handle.
class WindowList {
public:
    /// False when out of memory.
    bool insert(CIWnd& object);
    void remove(const CIWnd& object);
    CIWnd* find(HWND window) const;

private:
    int lowerBound(HWND window) const;

    KUtils::GrowArray<CIWnd*> objects_;
};

/// The window classes of this library, with the factories of their objects.
class WindowClassRegistry {
public:
    static constexpr int kNameCapacity = 64;

    struct ClsCouple {
        WCHAR name[kNameCapacity];
        CIWnd::Factory factory;
        HINSTANCE instance;
    };

    /// Takes the classes back, since their window procedure goes away with the library.
    ~WindowClassRegistry();

    void add(HINSTANCE instance, const WCHAR* name, CIWnd::Factory factory, HBRUSH background);
    const ClsCouple* find(const WCHAR* name) const;

private:
    KUtils::GrowArray<ClsCouple> classes_;
};

} // namespace CDRUtils
