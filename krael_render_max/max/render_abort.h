#pragma once

/// Aborts the render and shows `message`, which may be null. Only the first request of a render does anything, however
/// many threads ask at once.
void requestRenderAbort(const char* message = nullptr);

void abortRenderOutOfMemory();

/// Aborts the render if any part of it had to do without memory, since the picture would lack something.
void abortRenderIfMemoryRanOut();

/// For the main plug-in, before a render: forgets why the last one was aborted.
void resetRenderAbort();

/// Asks the renderer, so it also knows when the user has aborted.
bool isRenderAborted();
