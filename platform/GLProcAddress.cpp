#include "platform/GLProcAddress.h"

#include <utility>

namespace {
TGLProcResolver& Resolver() {
  static TGLProcResolver resolver;
  return resolver;
}
}  // namespace

void SetGLProcResolver(TGLProcResolver resolver) { Resolver() = std::move(resolver); }

bool HasGLProcResolver() { return static_cast<bool>(Resolver()); }

void* GLGetProcAddress(const char* name) {
  if (name == nullptr || !Resolver()) return nullptr;
  return Resolver()(name);
}
