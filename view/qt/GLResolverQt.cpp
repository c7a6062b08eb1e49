/*
 * Looks up each OpenGL entry point in whichever Qt context is current at the call, null without
 * one.
 */
#include "view/qt/GLResolverQt.h"

#include <QOpenGLContext>

#include "platform/GLProcAddress.h"

void InstallQtGLProcResolver() {
  if (HasGLProcResolver()) return;
  SetGLProcResolver([](const char* name) -> void* {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context != nullptr ? reinterpret_cast<void*>(context->getProcAddress(name)) : nullptr;
  });
}
