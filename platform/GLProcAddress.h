#pragma once
// OpenGL entry points beyond version 1.1 for code without a window toolkit.
// The window layer that creates contexts installs its resolver once; until
// then every lookup answers null and callers take their fallback path.

#include <functional>

using TGLProcResolver = std::function<void*(const char* name)>;

// Replaces the resolver (an empty one removes it).
void SetGLProcResolver(TGLProcResolver resolver);
bool HasGLProcResolver();
// The entry point of the current context, null when unknown or unresolved.
void* GLGetProcAddress(const char* name);

// The entry point cast to its function type, null when unknown.
template <class F>
F GLProc(const char* name) {
  return reinterpret_cast<F>(GLGetProcAddress(name));
}
