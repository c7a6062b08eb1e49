#include "model/operations/zeVarOdiUnit.h"

#include <dlfcn.h>

#include <memory>

#include "foundation/util/FileUtils.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/zeVarOdiHandshake.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"

namespace {

struct TBinding {
  void* Handle = nullptr;
  bool Loaded = false;
  TzeVarOdiLibrary Entries;

  void Close() {
    Entries = TzeVarOdiLibrary();
    Loaded = false;
    if (Handle) ::dlclose(Handle);
    Handle = nullptr;
  }
  // The module goes with the program.
  ~TBinding() { Close(); }
};

TBinding& Binding() {
  static TBinding binding;
  return binding;
}

// A load or binding failure: the user chooses between a silent stop (OK)
// and an error that reaches the application's handler (Cancel).
[[noreturn]] void ReportLoadFailure(const std::string& text) {
  const int32_t answer = MessageBoxWide(text, "Error loading DLL", TMsgDlgType::mtError, mbOK | mbCancel);
  if (answer == mrOk) throw EAbort();
  throw EExternal(text);
}

void Handshake(const TzeVarOdiLibrary& lib) {
  using namespace zevarodi;
  // Both records are written by the library; the corner references hold
  // small numbers, never addresses, and are cleared before the facet goes.
  std::unique_ptr<TSysVertex> vertex = std::make_unique<TSysVertex>();
  std::unique_ptr<TSysFacet> facet = std::make_unique<TSysFacet>();
  WriteHandshakeValues(*vertex, *facet, kTest);
  const int32_t result =
      lib.zeVarOdi_Syscore_Handshake_(vertex.get(), facet.get(), kHandshakeVersion, int32_t(sizeof(int32_t)),
                                      int32_t(sizeof(float)), int32_t(sizeof(double)), int32_t(sizeof(void*)));
  const bool answered = FirstDifferentField(*vertex, *facet, kAnswer) == 0;
  facet->Vertex[0] = facet->Vertex[1] = facet->Vertex[2] = nullptr;
  if (result >= -4 && result <= -1) throw EExternal("Size differences in int,float,doubles or pointers");
  if (result != 0)
    throw EExternal("The record structure sizes of the program and " + std::string(kNativeMeshLibraryName) +
                    " differ (" + std::to_string(result) + ")");
  if (!answered)
    throw EExternal("The vertex record layouts of the program and " + std::string(kNativeMeshLibraryName) + " differ");
}

}  // namespace

std::string NativeMeshLibraryPath() { return GetApplicationDir() + kNativeMeshLibraryName; }

void LoadNativeMeshLibrary() {
  TBinding& b = Binding();
  if (b.Loaded) return;
  b.Close();
  const std::string path = NativeMeshLibraryPath();
  b.Handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  // The message is the one users and the test suite know, whatever the
  // module's file is called here.
  if (!b.Handle) ReportLoadFailure("Error: lyCppUnit.DLL could not be loaded");
  TzeVarOdiLibrary lib;
  const char* missing = nullptr;
#define ZEVARODI_BIND(Name)                                                    \
  if (!missing) {                                                              \
    lib.Name = reinterpret_cast<decltype(lib.Name)>(::dlsym(b.Handle, #Name)); \
    if (!lib.Name) missing = #Name;                                            \
  }
  ZEVARODI_ENTRY_POINTS(ZEVARODI_BIND)
#undef ZEVARODI_BIND
  if (missing) {
    b.Close();
    ReportLoadFailure(std::string("Error: entry point [") + missing + "] could not be located in " +
                      kNativeMeshLibraryName);
  }
  try {
    Handshake(lib);
  } catch (...) {
    b.Close();
    throw;
  }
  b.Entries = lib;
  b.Loaded = true;
}

void UnloadNativeMeshLibrary() { Binding().Close(); }

bool NativeMeshLibraryLoaded() { return Binding().Loaded; }

const TzeVarOdiLibrary& NativeMeshLibrary() { return Binding().Entries; }
