#pragma once

#include "maxsdk/hold.h"

#include <string>
#include <vector>

/// The steps that can be undone, oldest first.
inline std::vector<std::wstring> undoNames()
{
    std::vector<std::wstring> names;
    for (int index = 0; index < GetHold().UndoCount(); ++index)
        names.push_back(GetHold().UndoName(index));
    return names;
}
