#pragma once
// Keeps the OpenGL driver's shared objects loaded until the process ends.
// The driver unloads its modules when the display closes; the leak checker
// then cannot name the module of what the driver left behind, and its
// suppressions cannot match. Pinned, the driver's leaks are named and
// suppressed like every other library's.

#include <dlfcn.h>
#include <link.h>

#include <cstring>

inline void PinGLDriverModules() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        const char* name = info->dlpi_name;
        if (name != nullptr && (std::strstr(name, "dri") != nullptr || std::strstr(name, "gallium") != nullptr ||
                                std::strstr(name, "GLX_mesa") != nullptr || std::strstr(name, "LLVM") != nullptr ||
                                std::strstr(name, "glx-integration") != nullptr)) {
          // Deliberately never closed.
          (void)dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return 0;
      },
      nullptr);
}
