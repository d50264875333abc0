#pragma once

#include "maxsdk/param_block.h"

/// The parameters of one of the main plug-in's objects, by internal name. An unknown name reads as zero or null.
/// A lookup compares text: fine while preparing a frame, too slow while shading it.
class HostParameters {
public:
    /// Where the "dontshow" parameter lives: an integer table with one bit for each message that the user has muted.
    struct MuteBits {
        IParamBlock2* block = nullptr;
        ParamID id = -1;
    };

    virtual int getInt(const char* name, TimeValue t = 0) const = 0;
    virtual float getFloat(const char* name, TimeValue t = 0) const = 0;
    virtual Color getColor(const char* name, TimeValue t = 0) const = 0;

    /// UTF-8 and never null; valid until the parameter changes.
    virtual const char* getText(const char* name, TimeValue t = 0) const = 0;
    virtual Texmap* getTexmap(const char* name, TimeValue t = 0) const = 0;

    /// A single node, or element `index` of a list of `getNodeCount` nodes.
    virtual INode* getNode(const char* name, TimeValue t = 0, int index = 0) const = 0;
    virtual int getNodeCount(const char* name) const = 0;

    virtual void setInt(const char* name, int value, TimeValue t = 0) = 0;
    virtual void setFloat(const char* name, float value, TimeValue t = 0) = 0;

    virtual MuteBits getMuteBits() const = 0;

    bool isOn(const char* name, TimeValue t = 0) const { return getInt(name, t) != 0; }

protected:
    ~HostParameters() = default;
};
