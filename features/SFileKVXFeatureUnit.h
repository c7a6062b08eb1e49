#pragma once
// The input-file source for files that may come from the body scanner: a
// load-file source that asks, every time it loads an STL file, whether the
// file is a plain STL or a body-scanner file, whose picture (a bitmap or a
// JPEG) is then laid onto the model as a texture sketch. The question goes
// through the feature UI service, so that the feature needs no window.

#include <cstdint>
#include <string>

#include "features/SFileFeatureUnit.h"

WB_ENUM(TSTLImportMode, uint8_t, sim_Normal, sim_TavorBody);

class TSFileKVXFeature : public TSFileFeature {
  WB_CLASS(TSFileKVXFeature, TSFileFeature)
 public:
  // The load-file defaults, but without the ".z3" twin, normal swapping and
  // centring.
  explicit TSFileKVXFeature(TAssemblyForm* document = nullptr);

  // Loads the file into the output model. Other formats than STL load as
  // in the plain source; an STL asks for its import settings first, and
  // Cancel there fails the rebuild without a message, the model kept. A
  // missing or unreadable model file empties the model and says so; a
  // missing or wrongly typed picture is reported with the feature's error
  // and keeps the model. A failed load and a cancel still end the rebuild
  // (not succeeded); only the picture's errors leave the state
  // rsRebuilding.
  void Rebuild() override;
  std::string FormClass() const override { return "TSFileKVXFeatureBaseForm"; }
  void RegisterLanguageKeys(const std::string& filter) override;

  TSTLImportMode STLImportMode = sim_Normal;
  // The body scanner's picture (.bmp or .jpg), an 8-bit name.
  std::string TextureBitmapFilename;
  bool TextureBitmapMirror = false;

  static void DeclareProperties(TPropertyTable<TSFileKVXFeature>& p);

 private:
  // Whether the file was read; Cancelled tells a cancelled import dialog.
  // Raises for a picture that is missing or of another type.
  bool Load(const std::string& fileName, std::string& reason, bool& cancelled);
};
