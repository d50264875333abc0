#pragma once

/// Aborts the render and shows `message`, which may be null. Only the first request of a render does anything, however
/// many threads ask at once.
void requestRenderAbort(const char* message = nullptr);

void abortRenderOutOfMemory();

/// Asks the renderer, so it also knows when the user has aborted.
bool isRenderAborted();
