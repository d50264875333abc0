#pragma once

namespace KUtils {
class ProgressCallback;
}

/// The abort state and the error messages of the current render. Any thread may call it.
class RenderProgressHelper {
public:
    virtual bool isAborted() = 0;

    /// 1 aborts the render, 0 clears the abort state.
    virtual void abort(int flag) = 0;

    /// Reports an error to the user.
    virtual void showMessage(const char* text) = 0;

protected:
    ~RenderProgressHelper() = default;
};

/// Works through the renderer's progress callback. With another renderer, nothing is ever aborted.
class RenderProgressHelperKrael final : public RenderProgressHelper {
public:
    bool isAborted() override;
    void abort(int flag) override;
    void showMessage(const char* text) override;
};

/// Null unless Krael is the scene's current renderer.
KUtils::ProgressCallback* findKraelProgressCallback();
