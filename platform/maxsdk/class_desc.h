#pragma once

#include "maxsdk/param_block.h"

#include <windows.h>

/// Describes a plug-in class and makes its objects. Descriptors are static objects of their library.
class ClassDesc2 {
public:
    /// Whether the class appears in the application's own creation menus.
    virtual bool IsPublic() = 0;
    /// Null when out of memory.
    virtual ReferenceTarget* Create() = 0;
    virtual const WCHAR* ClassName() = 0;
    virtual const WCHAR* InternalName() = 0;
    virtual const WCHAR* Category() = 0;
    virtual SClass_ID SuperClassID() = 0;
    virtual Class_ID ClassID() = 0;
    /// The module that holds the class's dialogs.
    virtual HINSTANCE HInstance() = 0;
    virtual const ParamBlockDesc2* GetParamBlockDesc() = 0;

    /// Gives a new object its parameter block, as reference 0.
    void MakeAutoParamBlocks(ReferenceMaker* owner)
    {
        owner->ReplaceReference(0, CreateParameterBlock2(GetParamBlockDesc(), owner));
    }

protected:
    ~ClassDesc2() = default;
};
