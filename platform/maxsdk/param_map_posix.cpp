#include "maxsdk/param_map.h"

IParamMap2* CreateRParamMap2(IParamBlock2*, IRendParams*, HINSTANCE, int, const WCHAR*, ParamMap2UserDlgProc*, int)
{
    return nullptr;
}

void DestroyRParamMap2(IParamMap2*) {}

bool PickNodeInViewport(INode*)
{
    return false;
}
