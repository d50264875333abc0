#pragma once

/// What the owner of a box tree is told while rays pass through it. Called from all render threads at once.
/// `handle` is the value that the owner gave a primitive when it was registered.
class BoxTreeRayServer {
public:
    virtual ~BoxTreeRayServer() = default;

    /// True hides the primitive from the current ray.
    virtual bool veto(void* handle) = 0;

    /// These two bracket each test of a primitive.
    virtual void begin(int thread, void* handle) = 0;
    virtual void end(int thread, void* handle) = 0;

    /// Asked after `begin`. After the first false the server hears no more of that primitive.
    virtual bool keepsNotifying() = 0;

    /// A ray's hit lies on a primitive of `owner`, or no longer does.
    virtual void enter(int thread, void* owner) = 0;
    virtual void leave(int thread, void* owner) = 0;
};
