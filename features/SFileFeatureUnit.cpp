/*
 * Fills the output model from one file and applies the chosen clean-up steps. Rebuild resolves the
 * name, lets LoadModel read the file and build the vertex-facet links, then snaps, repairs and
 * centres in that order. A failure empties the model and goes through ReportUnableToLoad, which
 * both shows and logs it. A derived source can reuse LoadModel and ReportUnableToLoad with a
 * Rebuild of its own.
 */
#include "features/SFileFeatureUnit.h"

#include <exception>

#include "formats/niFileFormatunit.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/StringUtils.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "platform/MessageSink.h"
#include "view/ibRenderer.h"

WB_REGISTER_CLASS(TSFileFeature);

TSFileFeature::TSFileFeature(TAssemblyForm* document) : TSFeature(document) {}

void TSFileFeature::DeclareProperties(TPropertyTable<TSFileFeature>& p) {
  WB_PROPERTY(FileName);
  WB_FIELD(LookForZ3);
  WB_FIELD(SnapSpline);
  WB_FIELD(SwapNormals);
  WB_FIELD(BringToCenter);
  WB_FIELD(RepairModel);
  WB_FIELD(ModelPreview);
  WB_FIELD(ChangeOpenModelDir);
  WB_FIELD(SetCenterOfRotation);
}

// Setting the same name again causes no rebuild. The options are plain public fields, so assigning
// one of them does not mark the feature; whoever changes them has to do that.
void TSFileFeature::SetFileName(const std::string& value) {
  if (value != FFileName) SetState(rsNeedsRebuild);
  FFileName = value;
}

// Needs a non-null output model, which Rebuild checks beforehand. On false the model may already
// hold part of the file, so the caller decides whether to clear it.
bool TSFileFeature::LoadModel(const std::string& fileName, std::string& reason) {
  TSysModel* model = GetOutputModel();
  if (!LoadModelFromFile(model, fileName, LookForZ3, SwapNormals, BringToCenter, GetGauge(), &reason)) return false;
  try {
    // An exception here becomes an ordinary failure with its text as the reason, so callers have
    // one failure path for reading and linking.
    model->BuildVertexFacetLinks(/*UsePool=*/true);
  } catch (const std::exception& e) {
    reason = e.what();
    return false;
  }
  return true;
}

// With the default texts, a missing "part.stl" gives "Unable to load model part.stl (File not
// found), try with another filename". An empty reason drops the parentheses. The name is shown as
// entered, not as resolved.
void TSFileFeature::ReportUnableToLoad(const std::string& reason) {
  TAssemblyForm* document = GetAssemblyForm();
  if (!document) return;
  // The message names the reader's reason, as the tree file's do, and the
  // error log keeps the same line.
  const std::string line = document->Text("Mordana_SFileFeature_UnableToLoad", "Unable to load model") + " " +
                           FFileName + (reason.empty() ? "" : " (" + reason + ")") + ", " +
                           document->Text("Mordana_SFileFeature_TryAnotherFilename", "try with another filename");
  document->LogError(line, ClassName());
  ShowMessageWide(line);
}

void TSFileFeature::Rebuild() {
  TFeature::Rebuild();
  BeginRebuild(1);
  TSysModel* model = GetOutputModel();
  TAssemblyForm* document = GetAssemblyForm();
  if (!model || !document) return;
  const std::string name = ResolveModelFileName(FFileName);
  bool succeeded = false;
  if (FileExists(name)) {
    // Textures the file brings are uploaded by the renderer that draws them.
    TRenderer* renderer = document->GetRenderer();
    // Set before loading, so the handler is in place while the file's textures are read; without a
    // renderer it is null.
    model->TextureHandler = renderer ? renderer->TextureHandler : nullptr;
    std::string reason;
    if (LoadModel(name, reason)) {
      if (SnapSpline) model->Splines->SnapToModel(model, 0.001f);
      if (RepairModel) {
        // Cleaning can change the facets, so both facet and vertex normals are computed afresh
        // afterwards.
        CleanMesh(model);
        model->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
      }
      // Runs last so that the centre comes from the final vertices. A file without vertices has no
      // centre and leaves the view as it was.
      if (SetCenterOfRotation && model->Vertices.Count > 0) document->SetViewParameters(model->Vertices.GetCenter());
      succeeded = true;
    } else {
      model->Clear();
      ReportUnableToLoad(reason);
    }
  } else if (!FFileName.empty()) {
    model->Clear();
    ReportUnableToLoad(document->Text("Mordana_SFileFeature_NotFound", "File not found"));
  } else {
    model->Clear();
    succeeded = true;
  }
  // Needed on failure too, because the model was emptied and the drawn copy is out of date.
  model->RenderInvalid = 1;
  if (!succeeded) return;
  SetRebuildSucceeded(/*value=*/true);
  EndRebuild(1);
}

void TSFileFeature::RegisterLanguageKeys(const std::string& filter) {
  TFeature::RegisterLanguageKeys(filter);
  if (TAssemblyForm* document = GetAssemblyForm()) {
    // Keys and default texts repeat those passed to Text in Rebuild and ReportUnableToLoad; change
    // them together.
    document->RegisterText("Mordana_SFileFeature_UnableToLoad", "Unable to load model", filter);
    document->RegisterText("Mordana_SFileFeature_TryAnotherFilename", "try with another filename", filter);
    document->RegisterText("Mordana_SFileFeature_NotFound", "File not found", filter);
    // Without an editor of its own a passing one registers the editor's texts.
    if (!GetForm())
      if (std::unique_ptr<IFeatureEditor> editor = CreateFeatureEditor(FormClass(), document))
        editor->RegisterLanguageKeys(filter);
  }
}
