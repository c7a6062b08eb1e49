/*
 * Wraps one mesh model as a tree node and serves its drawing, picking, bounds, element counts and
 * saving. LoadFromFile fills the model, derives links and normals, and ends in Rebuild, which
 * writes the counts into the popup menu. Save As runs the installed dialog and passes the chosen
 * name to SaveModelAs, which selects a writer by extension. That dialog is a single function
 * shared by all nodes and guarded by a mutex. The document is optional: without it, drawing and
 * captions use fixed defaults.
 */
#include "features/PModelFeatureUnit.h"

#include <exception>
#include <filesystem>
#include <mutex>

#include "features/FeatureUIService.h"
#include "features/qeOpenGLIDUnit.h"
#include "formats/lyFileFormatUnit.h"
#include "formats/niFileFormatunit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/StringUtils.h"
#include "foundation/util/voBasicUtilUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niSysObjectUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "view/ibRenderer.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TPModelFeature);
WB_REGISTER_CLASS(TPFacetModelFeatureFormState);

void TPFacetModelFeatureFormState::DeclareProperties(TPropertyTable<TPFacetModelFeatureFormState>& p) {
  WB_FIELD(ShowAsWireframe);
  WB_FIELD(ShowBackFace);
  WB_FIELD(ShowTrianglePoints);
  WB_FIELD(ShowTriangleEdges);
  WB_FIELD(ShowSplines);
  WB_FIELD(EnableSmoothShading);
  WB_FIELD(SmoothAngle);
  WB_FIELD(TransparencyLevel);
  WB_FIELD(Colors);
  WB_FIELD(ShowPointNormals);
}

namespace {

// A function-local static is built on first use, so the lock is ready even if a dialog is
// installed while other statics are still being set up.
std::mutex& DialogLock() {
  static std::mutex lock;
  return lock;
}

// Hold DialogLock while reading or replacing the returned function.
TModelSaveDialog& SaveDialog() {
  static TModelSaveDialog dialog;
  return dialog;
}

// Captions and patterns alternate between the bars. The text only steers what the dialog offers;
// the writer is chosen later from the extension of the file name.
const char* const kSaveAsFilter =
    "All model files|*.stl;*.txt;*.dfm;*.pts;*.scp;*.pta;*.wrl;*ply;*.z3;*.emf;*.dxf;*.asc;*.igs|STL binary "
    "(*.stl)|*.stl|STL ascii (*.txt)|*.txt|Points (*.pts)|*.pts|Scan points (*.scp)|*.scp|Difference map "
    "(*.dfm)|*.dfm|Points advanced (*.pta)|*.pta|VRML file (*.wrl)|*.wrl|Ply file (*.ply)|*.ply|Quorin compressed "
    "(*.z3)|*.z3|Windows metafile (*.emf)|*.emf|DXF file (*.dxf)|*.dxf|Ascii points (*.asc)|*.asc|Ansys shell "
    "(*.dat)|*.dat|IGES file (*.igs)|*.igs";

std::string CountCaption(int64_t count) { return " " + IntToStrThousands(static_cast<int32_t>(count)); }

}  // namespace

// The name's extension is compared in upper case without its dot, so "jaw.ply" takes the PLY
// branch and a name without an extension raises the error. The progress range reaches only the
// point formats, and the node name only WRL.
void SaveModelByExtension(TSysModel& model, const std::string& fileName, const std::string& vrmlNodeName,
                          int32_t pointProgressFrom, int32_t pointProgressTo, TGauge* gauge) {
  const std::string ext = ExtractFileExtUpper(fileName);
  if (ext == "STL")
    model.SaveToSTLFile(fileName, gauge);
  else if (ext == "TXT")
    SaveASCIISTL(fileName, &model, gauge);
  else if (ext == "PLY")
    SavePLY(fileName, &model, gauge);
  else if (ext == "DAT") {
    // Refused before any file is made: the export writes nothing without
    // facets or an element name.
    const std::string refusal = FEMExportRefusal(fileName, model);
    if (!refusal.empty()) throw EWriteError(refusal);
    ExportFEMFiles(fileName, &model, gauge);
  } else if (ext == "PTS" || ext == "PTA" || ext == "ASC")
    model.SavePointFile(fileName, gauge, pointProgressFrom, pointProgressTo);
  else if (ext == "WRL")
    model.SaveToVRML(fileName, vrmlNodeName, 0, 100, gauge);
  else if (ext == "EMF" || ext == "DXF" || ext == "IGS" || ext == "Z3" || ext == "HPS")
    model.SaveToFile(fileName, gauge);
  else
    throw Exception("File format not supported");
}

// The swap leaves the previous dialog in the parameter, so the caller receives it and can install
// it again later.
TModelSaveDialog SetModelSaveDialog(TModelSaveDialog dialog) {
  std::lock_guard<std::mutex> guard(DialogLock());
  std::swap(SaveDialog(), dialog);
  return dialog;
}

// Every item must be added before LoadMenuBitmaps and UpdateLanguage run, because both write
// through the stored item pointers.
TPModelFeature::TPModelFeature(TAssemblyForm* document) : TPFeature(document) {
  FSaveAsItem = FPopupMenu.Add("MR_SaveAs", "Save As", [this](TObject* sender) { SaveAsClick(sender); });
  FSetColorItem = FPopupMenu.Add("MR_SetColor", "Set Color", [this](TObject* sender) { SetColorClick(sender); });
  FPopupMenu.Add("MR_Separator", "-", nullptr);
  // The count items have no click handler; they show zero until Rebuild fills in the figures.
  FFacetsItem = FPopupMenu.Add("MR_Facets", CountCaption(0), nullptr);
  FVerticesItem = FPopupMenu.Add("MR_Vertices", CountCaption(0), nullptr);
  FSplinesItem = FPopupMenu.Add("MR_Splines", CountCaption(0), nullptr);
  FSketchesItem = FPopupMenu.Add("MR_Sketches", CountCaption(0), nullptr);
  FObjectsItem = FPopupMenu.Add("MR_Objects", CountCaption(0), nullptr);
  // The captions carry a bare number, so the hint is what says which element is counted.
  for (const auto& [item, hint] :
       {std::pair{FFacetsItem, "Facets"}, std::pair{FVerticesItem, "Vertices"}, std::pair{FSplinesItem, "Splines"},
        std::pair{FSketchesItem, "Sketches"}, std::pair{FObjectsItem, "Objects"}})
    item->Hint = hint;
  LoadMenuBitmaps();
  UpdateLanguage();
}

// With ImageFolder empty, the facets picture is looked for as
// Images/FeatureTree/PModelFeature_Menu_Facets.bmp under the program's folder.
void TPModelFeature::LoadMenuBitmaps() {
  std::string folder;
  GetExeDir(folder);
  const std::string& images = GlobalBaseProperty().ImageFolder;
  folder += (images.empty() ? std::string("Images") : images) + "/FeatureTree/";
  const std::pair<TFeatureMenuItem*, const char*> pictures[] = {{FSketchesItem, "PModelFeature_Menu_Sketches.bmp"},
                                                                {FSplinesItem, "PModelFeature_Menu_Splines.bmp"},
                                                                {FVerticesItem, "PModelFeature_Menu_Vertices.bmp"},
                                                                {FFacetsItem, "PModelFeature_Menu_Facets.bmp"},
                                                                {FObjectsItem, "PModelFeature_Menu_Objects.bmp"}};
  for (const auto& [item, file] : pictures)
    if (FileExists(folder + file)) item->PictureFile = folder + file;
}

void TPModelFeature::OpenGLDraw(int32_t pass) {
  TFeature::OpenGLDraw(pass);
  TAssemblyForm* document = GetAssemblyForm();
  // Stands as the view direction when there is no document to ask.
  TVector3f direction{1, 0, 0};
  if (document) document->GetViewDirection(direction);
  DrawSysModel(FModel.get(), direction, static_cast<uint8_t>(pass), /*Wireframe=*/false, 1,
               document ? document->GetRenderer() : nullptr, /*Lighting=*/true, 1.0f);
}

void TPModelFeature::AddPickObjects(TObjectListOf<TKVXOpenGLID>* pickList, int32_t tag, TFeatureModelList* modelList,
                                    const std::function<int32_t()>& nextId) {
  TFeature::AddPickObjects(pickList, tag, modelList, nextId);
  TAssemblyForm* document = GetAssemblyForm();
  if (!document || !document->GetRenderer() || !pickList) return;
  // Taken after the early return, so no id is used up when no record is made.
  const int32_t id = nextId();
  // The unique_ptr frees the record if drawing throws; release gives it up only as it enters the
  // pick list.
  auto record = std::make_unique<TKVXOpenGLID>(tag, id, 0);
  if (modelList)
    modelList->Add(FModel.get());
  else
    // The pick name is the flat colour the model is drawn in.
    document->GetRenderer()->DrawModelSolidColor(FModel.get(), static_cast<TColor>(id));
  pickList->Add(record.release());
}

void TPModelFeature::SortForView() {
  // Facet order matters when facets are blended; at level 0 the model is opaque and the sort is
  // spared.
  if (FModel->GetTransparencyLevel() == 0) return;
  TVector3f direction{1, 0, 0};
  if (TAssemblyForm* document = GetAssemblyForm()) document->GetViewDirection(direction);
  FModel->SortFacetsByDepth(direction);
}

TPModelFeature::~TPModelFeature() = default;

// The captions are a snapshot of the model's lists, so code that changes the mesh has to run this
// again for the menu to agree. If BeginRebuild refuses, the old captions stay.
void TPModelFeature::Rebuild() {
  TFeature::Rebuild();
  if (!BeginRebuild(2)) return;
  FFacetsItem->Caption = CountCaption(FModel->Facets.Count);
  FVerticesItem->Caption = CountCaption(FModel->Vertices.Count);
  FSplinesItem->Caption = CountCaption(FModel->Splines->SplineCount);
  FSketchesItem->Caption = CountCaption(FModel->Sketches->SketchCount);
  FObjectsItem->Caption = CountCaption(FModel->SysObjects->ObjectCount);
  FModel->RenderInvalid = 1;
  SetRebuildSucceeded(/*value=*/true);
  EndRebuild(2);
}

// The list belongs to the node and is made once, then emptied and refilled on each call. Callers
// must not delete it or use it after the node is gone.
TFeatureModelList* TPModelFeature::GetModelList() {
  if (!FModelList) FModelList = std::make_unique<TFeatureModelList>();
  FModelList->Clear();
  FModelList->Add(FModel.get());
  return FModelList.get();
}

// The node passes its mesh on unchanged: 50000 elements in give 50000 out, at the flat cost of 1.
float TPModelFeature::EstimateCost(int32_t elementCount, int32_t& resultCount) {
  resultCount = elementCount;
  return 1.0f;
}

void TPModelFeature::GetBoundingBox(TVector3f& min, TVector3f& max) {
  TFeature::GetBoundingBox(min, max);
  // The arguments run in pairs by axis, smallest then largest, not as one whole vector after the
  // other.
  FModel->GetBounds(min.X, max.X, min.Y, max.Y, min.Z, max.Z);
}

void TPModelFeature::UpdateLanguage() {
  TFeature::UpdateLanguage();
  TAssemblyForm* document = GetAssemblyForm();
  FSaveAsItem->Caption =
      document ? document->Text("Mordana_PModelFeature_PopupMenu_SaveAs", "Save As") : std::string("Save As");
  FSetColorItem->Caption =
      document ? document->Text("Mordana_PModelFeature_PopupMenu_SetColor", "Set Color") : std::string("Set Color");
}

// The keys here must stay the same as those in UpdateLanguage, which looks the captions up by
// them.
void TPModelFeature::RegisterLanguageKeys(const std::string& filter) {
  TFeature::RegisterLanguageKeys(filter);
  if (TAssemblyForm* document = GetAssemblyForm()) {
    document->RegisterText("Mordana_PModelFeature_PopupMenu_SaveAs", "Save As", filter);
    document->RegisterText("Mordana_PModelFeature_PopupMenu_SetColor", "Set Color", filter);
    // Without an editor of its own a passing one registers the editor's texts.
    if (!GetForm())
      if (std::unique_ptr<IFeatureEditor> editor = CreateFeatureEditor(FormClass(), document))
        editor->RegisterLanguageKeys(filter);
  }
}

// The renderer's texture handler is set before the file is read. Links and normals are derived
// from the loaded facets, so they follow the load, and Rebuild comes last so that the menu counts
// the new mesh.
void TPModelFeature::LoadFromFile(const std::string& fileName) {
  FModel->ClearTextures(/*KeepFacetTexCoords=*/false);
  TAssemblyForm* document = GetAssemblyForm();
  FModel->TextureHandler = document && document->GetRenderer() ? document->GetRenderer()->TextureHandler : nullptr;
  FModel->LoadFromFile(fileName, nullptr, 0, 100, /*Repair=*/false);
  FModel->BuildVertexFacetLinks(/*UsePool=*/true);
  FModel->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  Rebuild();
}

void TPModelFeature::SetColorClick(TObject* /*sender*/) {
  // Passed in as the present colour and read back as the chosen one. A cancel returns before the
  // model is touched.
  TColor color = static_cast<TColor>(FModel->Color);
  if (!GetFeatureUIService().PickColor(color)) return;
  FModel->Color = static_cast<uint32_t>(color);
  // Marked before Redraw, so that the redraw already finds the render data stale.
  FModel->RenderInvalid = 1;
  if (TAssemblyForm* document = GetAssemblyForm()) document->Redraw();
}

// Empty strings mean no suggested name and the full kSaveAsFilter list.
void TPModelFeature::SaveAsClick(TObject* /*sender*/) { SaveAs(std::string(), std::string()); }

namespace {

// The dialog is copied under the lock but called outside it. A dialog can stay open for long, and
// one that itself called SetModelSaveDialog would deadlock on a held mutex. The copy also stays
// usable if another dialog is installed meanwhile.
bool RunSaveDialog(const std::string& initialFileName, const std::string& filter, std::string& fileName) {
  TModelSaveDialog dialog;
  {
    std::lock_guard<std::mutex> guard(DialogLock());
    dialog = SaveDialog();
  }
  // Testing the function first matters: calling an empty std::function throws
  // std::bad_function_call.
  return dialog && dialog(GlobalBaseProperty().BrowseDirSaveModel, initialFileName,
                          filter.empty() ? kSaveAsFilter : filter, fileName);
}

}  // namespace

bool RunModelSaveDialog(const std::string& initialFileName, const std::string& filter, std::string& fileName) {
  return RunSaveDialog(initialFileName, filter, fileName);
}

bool AskModelSaveFile(std::string& fileName) { return RunSaveDialog(std::string(), std::string(), fileName); }

void TPModelFeature::SaveAs(const std::string& initialFileName, const std::string& filter) {
  std::string fileName;
  if (RunSaveDialog(initialFileName, filter, fileName)) SaveModelAs(fileName);
}

// Choosing "parts/jaw" makes "parts" the next start folder and writes "parts/jaw.stl". The folder
// is remembered before writing, so it changes even when the save fails. An exception derived from
// std::exception ends as a shown message and false, so SaveAs has nothing to catch.
bool TPModelFeature::SaveModelAs(const std::string& chosen) {
  FModel->AttributeVersion = 4;
  GlobalBaseProperty().BrowseDirSaveModel = std::filesystem::path(chosen).parent_path().string();
  std::string fileName = chosen;
  if (ExtractFileExtUpper(fileName).empty()) fileName += ".stl";
  // Read again because the default ".stl" may just have been added.
  const std::string ext = ExtractFileExtUpper(fileName);
  try {
    // Just these four use SaveModelByExtension; its point and VRML branches are not reached from
    // here, which is why the node name can be empty.
    if (ext == "STL" || ext == "TXT" || ext == "PLY" || ext == "DAT")
      SaveModelByExtension(*FModel, fileName, std::string(), 0, 100, nullptr);
    else
      // Every other format through the model's own writers, which name the
      // formats this build cannot write, and an unknown one.
      FModel->SaveToFile(fileName, nullptr);
  } catch (const std::exception& e) {
    ::ShowError(e.what());
    return false;
  }
  return true;
}
