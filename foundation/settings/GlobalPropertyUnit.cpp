/*
 * Gives a fresh settings record its computed defaults and hands out one shared instance of each
 * record, constructed at the first call.
 */
#include "foundation/settings/GlobalPropertyUnit.h"

#include "foundation/util/FileUtils.h"

TGlobalBaseProperty::TGlobalBaseProperty()
    : BrowseDirOpenModel(GetApplicationDir()),
      BrowseDirSaveModel(GetApplicationDir()),
      ProgramFolder(GetApplicationDir()) {}

// The member initialisers have run by now, so the default version fields are filled. Changing them
// later leaves VersionText as it is.
TGlobalMordanaProperty::TGlobalMordanaProperty() { VersionText = BuildVersionText(*this); }

std::string BuildVersionText(const TGlobalMordanaProperty& settings) {
  std::string text = settings.VersionMajor;
  if (!settings.VersionMinor.empty()) text += "." + settings.VersionMinor;
  return text + " (build " + settings.Build + ")" + " Professional";
}

TGlobalBaseProperty& GlobalBaseProperty() {
  static TGlobalBaseProperty instance;
  return instance;
}

TGlobalMordanaProperty& GlobalMordanaProperty() {
  static TGlobalMordanaProperty instance;
  return instance;
}
