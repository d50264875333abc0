#pragma once

#include "maxsdk/animatable.h"

/// An interface that 3ds Max hands out by id. Its table keeps 3ds Max's order; of the operations that nothing here
/// needs, each answers as 3ds Max's own.
class BaseInterface : public InterfaceServer {
public:
    virtual Interface_ID GetID() { return {}; }

    virtual void* reservedQuery1() { return nullptr; }
    virtual bool reservedQuery2() { return false; }
    virtual void reservedOperation1() {}
    virtual BaseInterface* reservedQuery3() { return this; }
    virtual void reservedOperation2() {}
    virtual void reservedOperation3() {}
    virtual BaseInterface* reservedQuery4() { return nullptr; }
};
