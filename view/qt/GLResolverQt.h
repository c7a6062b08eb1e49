#pragma once
// Hands computing code the entry points of the current Qt OpenGL context.

// Installs the resolver once; later calls do nothing.
void InstallQtGLProcResolver();
