/*
 * Loads a model file, asking first how to treat an STL. Rebuild calls Load, which sends other
 * formats and plain STL files to the inherited LoadModel and combines a body-scanner file with its
 * picture. Load has three ways to fail, and Rebuild treats each differently: false with a reason
 * empties the model, a cancel keeps it silently, and an exception keeps it and reports the picture
 * error.
 */
#include "features/SFileKVXFeatureUnit.h"

#include <exception>

#include "features/FeatureUIService.h"
#include "formats/niFileFormatunit.h"
#include "formats/niFileFormatunitSketches.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/StringUtils.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "view/ibRenderer.h"

WB_REGISTER_CLASS(TSFileKVXFeature);

namespace {

// Shared by ReportError and RegisterLanguageKeys, so the text shown and the one offered for
// translation stay the same.
constexpr const char* kPictureKey = "Mordana_SFileKVXFeature_PictureFailed";
constexpr const char* kPictureText = "Unable to lay the body scanner's picture onto the model";

}  // namespace

// These fields belong to the base class, so they are assigned in the body after its own defaults
// have been set.
TSFileKVXFeature::TSFileKVXFeature(TAssemblyForm* document) : TSFileFeature(document) {
  LookForZ3 = false;
  SwapNormals = false;
  BringToCenter = false;
}

void TSFileKVXFeature::DeclareProperties(TPropertyTable<TSFileKVXFeature>& p) {
  WB_FIELD(STLImportMode);
  WB_ANSI_FIELD(TextureBitmapFilename);
  WB_FIELD(TextureBitmapMirror);
}

// Expects a non-null output model. The extension is compared in upper case without its dot, so
// "scan.stl" and "scan.STL" both ask.
bool TSFileKVXFeature::Load(const std::string& fileName, std::string& reason, bool& cancelled) {
  if (ExtractFileExtUpper(fileName) != "STL") return LoadModel(fileName, reason);
  if (!GetFeatureUIService().ShowSTLImportDialog(*this, fileName)) {
    cancelled = true;
    return false;
  }
  // Read only after the dialog, which receives the feature itself and can change its import
  // settings.
  if (STLImportMode == sim_Normal) return LoadModel(fileName, reason);
  if (STLImportMode != sim_TavorBody) return false;
  const std::string picture = ResolveModelFileName(TextureBitmapFilename);
  // Both picture checks come before the model is touched, which is what lets Rebuild promise that
  // the old model survives a bad picture.
  if (!FileExists(picture)) throw Exception("File not found " + TextureBitmapFilename);
  const std::string ext = ExtractFileExtUpper(picture);
  if (ext != "BMP" && ext != "JPG") throw Exception("Wrong file extension (." + ext + ")");
  TSysModel* model = GetOutputModel();
  if (!LoadModelWithPictureSketch(fileName, picture, TextureBitmapMirror, model, GetGauge())) return false;
  // LoadModel does this for the other formats; this path bypasses it and has to build the links
  // itself.
  model->BuildVertexFacetLinks(/*UsePool=*/true);
  return true;
}

void TSFileKVXFeature::Rebuild() {
  TFeature::Rebuild();
  // Cleared before the rebuild begins, so a cancel request left from an earlier run cannot stop
  // this one.
  FCancelRequested = false;
  if (!BeginRebuild(1)) return;
  TSysModel* model = GetOutputModel();
  TAssemblyForm* document = GetAssemblyForm();
  if (!model || !document) return;
  const std::string name = ResolveModelFileName(GetFileName());
  bool succeeded = false, cancelled = false;
  std::string reason;
  try {
    if (FileExists(name)) {
      // The picture's texture is uploaded by the renderer that draws it.
      if (TRenderer* renderer = document->GetRenderer()) model->TextureHandler = renderer->TextureHandler;
      succeeded = Load(name, reason, cancelled);
    } else if (GetFileName().empty()) {
      model->Clear();
      succeeded = true;
    } else {
      reason = document->Text("Mordana_SFileFeature_NotFound", "File not found");
    }
  } catch (const std::exception& e) {
    // The picture's errors: the model keeps what it had.
    model->RenderInvalid = 1;
    ReportError(kPictureKey, kPictureText, e.what());
    return;
  }
  // Only a real failure clears and reports. After a cancel, succeeded is false as well, and
  // without the second test the user would lose the model by closing the dialog.
  if (!succeeded && !cancelled) {
    model->Clear();
    ReportUnableToLoad(reason);
  }
  model->RenderInvalid = 1;
  if (succeeded) SetRebuildSucceeded(/*value=*/true);
  // A file that did not load, or a cancelled import, still ends the
  // rebuild: the source holds what it holds (nothing, or what it had), and
  // left rebuilding it would show as busy for good.
  EndRebuild(1);
}

void TSFileKVXFeature::RegisterLanguageKeys(const std::string& filter) {
  TSFileFeature::RegisterLanguageKeys(filter);
  if (TAssemblyForm* document = GetAssemblyForm()) document->RegisterText(kPictureKey, kPictureText, filter);
}
