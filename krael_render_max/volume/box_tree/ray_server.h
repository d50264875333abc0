#pragma once

/// What the owner of a box tree is told while rays pass through it. Called from all render threads at once.
/// `handle` is the value that the owner gave a primitive when it was registered.
///
/// The owner is the main plug-in, built elsewhere, and the tree calls it by the place of each function in its table.
/// That table holds operations of the owner's own between these; the ownerOperation functions stand in for them, to
/// keep the places, and the tree never calls them.
class BoxTreeRayServer {
public:
    virtual void ownerOperation0() {}
    virtual void ownerOperation1() {}
    virtual void ownerOperation2() {}
    virtual void ownerOperation3() {}
    virtual void ownerOperation4() {}

    /// These two bracket each test of a primitive. `end` is given kEndOfTest.
    virtual void begin(int thread, void* handle) = 0;
    virtual void end(int thread, void* handle, int how) = 0;

    virtual void ownerOperation7() {}
    virtual void ownerOperation8() {}
    virtual void ownerOperation9() {}
    virtual void ownerOperation10() {}
    virtual void ownerOperation11() {}

    /// Non-zero hides the primitive from the current ray.
    virtual int veto(void* handle) = 0;

    virtual void ownerOperation13() {}
    virtual void ownerOperation14() {}
    virtual void ownerOperation15() {}
    virtual void ownerOperation16() {}
    virtual void ownerOperation17() {}
    virtual void ownerOperation18() {}
    virtual void ownerOperation19() {}
    virtual void ownerOperation20() {}
    virtual void ownerOperation21() {}
    virtual void ownerOperation22() {}

    /// A ray's hit lies on a primitive of `owner`, or no longer does.
    virtual void enter(int thread, void* owner) = 0;
    virtual void leave(int thread, void* owner) = 0;

    virtual void ownerOperation25() {}

    /// Asked after `begin`. After the first zero the server hears no more of that primitive.
    virtual int keepsNotifying() = 0;

    /// What the tree passes `end`.
    static constexpr int kEndOfTest = 0;

protected:
    /// The tree never deletes its server, and the owner's table has no destructor among these places.
    ~BoxTreeRayServer() = default;
};
