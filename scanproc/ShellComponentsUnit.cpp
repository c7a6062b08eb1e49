#include "scanproc/ShellComponentsUnit.h"

#include "foundation/util/FileUtils.h"
#include "foundation/util/StringUtils.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/StringList.h"

TShellComponents::TShellComponents() = default;
TShellComponents::~TShellComponents() = default;

void TShellComponents::LoadFromFolder(const std::string& Prefix) {
  const std::string folder = ExtractFilePath(Prefix);
  std::unique_ptr<TStringList> files = ListFilesA(Prefix + "*.hps", faAnyFile, /*withPath=*/false);
  // The order a directory search gives on the system the files come from.
  files->Sort();
  // A folder holds one order's parts: what an earlier folder gave must not
  // stay behind where this one has no file of the kind.
  for (auto& m : Models) m.reset();
  for (const auto& entry : *files) {
    const std::string& name = entry.String;
    // Only the file's own name says what it holds: a folder called
    // "Output" must not pull every file into the shell's slot.
    int32_t slot = -1;
    if (name.find("Output") != std::string::npos)
      slot = kOutput;
    else if (name.find("Components") != std::string::npos)
      slot = kComponents;
    else if (name.find("FacePlate") != std::string::npos)
      slot = kFacePlate;
    if (slot < 0) continue;
    Models[slot].reset();
    auto model = std::make_unique<TSysModel>();
    try {
      // The listing found it under the native form of the stored name.
      model->LoadFromFile(NativePath(folder + name), nullptr, 0, 100, /*Repair=*/false);
      Models[slot] = std::move(model);
    } catch (const std::exception&) {
      // An unreadable file leaves its slot empty.
    }
  }
  Loaded = Models[kOutput] != nullptr;
  if (!Loaded)
    for (auto& m : Models) m.reset();
}

TSysModel* TShellComponents::GetModel(int32_t Index) const {
  return Index >= 0 && Index < 3 ? Models[static_cast<size_t>(Index)].get() : nullptr;
}

bool TShellComponents::GetFlag(int32_t Index) const {
  return Index >= 0 && Index < 3 && Flags[static_cast<size_t>(Index)];
}

void TShellComponents::SetFlag(int32_t Index, bool Value) {
  if (Index >= 0 && Index < 3) Flags[static_cast<size_t>(Index)] = Value;
}
