#pragma once

/// Aborts the render and shows `message`, which may be null. Only the first request of a render does anything, however
/// many threads ask at once.
void requestRenderAbort(const char* message = nullptr);

void abortRenderOutOfMemory();

/// Aborts the render if any part of it had to do without memory, since the picture would lack something.
void abortRenderIfMemoryRanOut();

/// For each render object, at the render begin and end that the renderer gives it in every render. The first begin of
/// a render forgets what was refused before it, so that one render does not pay for the last; each end aborts the
/// render if it had to do without memory, since rays need memory too. What the main plug-in has the bridge do as the
/// render begins, before the renderer begins any render object, must therefore abort the render itself when memory is
/// refused.
void beginRenderMemoryCheck();
void finishRenderMemoryCheck();

/// Asks the renderer, so it also knows when the user has aborted.
bool isRenderAborted();
