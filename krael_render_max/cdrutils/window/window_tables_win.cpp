#include "cdrutils/window/window_tables.h"

#include <algorithm>
#include <string_view>

namespace CDRUtils {

int WindowList::lowerBound(HWND window) const
{
    return int(std::ranges::lower_bound(objects_, window, {}, &CIWnd::handle) - objects_.begin());
}

bool WindowList::insert(CIWnd& object)
{
    const int index = lowerBound(object.handle());
    if (!objects_.append(&object))
        return false;
    std::rotate(objects_.begin() + index, objects_.end() - 1, objects_.end());
    return true;
}

void WindowList::remove(const CIWnd& object)
{
    objects_.truncate(int(std::remove(objects_.begin(), objects_.end(), &object) - objects_.begin()));
}

CIWnd* WindowList::find(HWND window) const
{
    const int index = lowerBound(window);
    return index < objects_.count() && objects_[index]->handle() == window ? objects_[index] : nullptr;
}

WindowClassRegistry::~WindowClassRegistry()
{
    for (const ClsCouple& entry : classes_)
        UnregisterClassW(entry.name, entry.instance);
}

void WindowClassRegistry::add(HINSTANCE instance, const WCHAR* name, CIWnd::Factory factory, HBRUSH background)
{
    const std::basic_string_view<WCHAR> text = name;
    if (text.size() >= kNameCapacity || find(name))
        return;

    WNDCLASSW description = {};
    description.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    description.lpfnWndProc = CIWnd::WndProc;
    description.hInstance = instance;
    description.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    description.hbrBackground = background;
    description.lpszClassName = name;
    if (!RegisterClassW(&description))
        return;

    ClsCouple entry = {{}, factory, instance};
    text.copy(entry.name, text.size());
    if (!classes_.append(entry))
        UnregisterClassW(name, instance); // So that a later attempt can succeed.
}

const WindowClassRegistry::ClsCouple* WindowClassRegistry::find(const WCHAR* name) const
{
    const std::basic_string_view<WCHAR> text = name;
    const auto found = std::ranges::find_if(classes_, [&](const ClsCouple& entry) { return text == entry.name; });
    return found != classes_.end() ? found : nullptr;
}

} // namespace CDRUtils
