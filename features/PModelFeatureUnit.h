#pragma once
// The model node as a feature object: it owns the mesh model that the source
// above it fills and that the operations around it read and write. It
// computes nothing itself; its rebuild counts the model's elements into its
// popup menu. Save As writes the model by the chosen file's extension.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "features/PFeatureUnit.h"
#include "model/core/kuSysCoreUnit.h"

// The host's save dialog: starts in InitialDir with InitialName and Filter;
// answers false when cancelled, else the chosen file in FileName.
using TModelSaveDialog = std::function<bool(const std::string& initialDir, const std::string& initialName,
                                            const std::string& filter, std::string& fileName)>;
// Installs the dialog Save As asks (none: Save As does nothing); answers the
// previous one.
TModelSaveDialog SetModelSaveDialog(TModelSaveDialog dialog);
// Asks the installed save dialog, starting in the model save folder with
// InitialFileName and Filter (the Save As filter when empty); false when
// cancelled or when no dialog is installed.
bool RunModelSaveDialog(const std::string& initialFileName, const std::string& filter, std::string& fileName);

// The bits of a model's display flags and object display flags that the
// model nodes' editors set, and the colour sources of their colour choices
// "Default", "Facet" and "Vertex".
namespace modeldisplay {
constexpr uint8_t kShown = 0x01;
constexpr uint8_t kTriangleEdges = 0x02;
constexpr uint8_t kTrianglePoints = 0x04;
constexpr uint8_t kBackFaces = 0x08;
constexpr uint8_t kPointNormals = 0x40;
constexpr uint8_t kNurbsRenderer = 0x01;
constexpr uint8_t kTrimmedSurfaces = 0x02;
constexpr uint8_t kPatchWireframe = 0x04;
constexpr uint8_t kColorSources[3] = {1, 2, 4};
}  // namespace modeldisplay

// Runs the installed save dialog with every model format, starting in the
// last save folder; false when there is none or it was cancelled.
bool AskModelSaveFile(std::string& fileName);

// The writers of the model nodes of both designs, by the upper-case
// extension of FileName: STL binary, TXT ASCII STL, PLY binary, DAT the
// finite-element files, the point files, WRL (under VrmlNodeName), EMF, DXF,
// IGS, Z3, HPS. Another extension raises "File format not supported".
// PointProgressFrom/To: the gauge range of a point file.
void SaveModelByExtension(TSysModel& model, const std::string& fileName, const std::string& vrmlNodeName,
                          int32_t pointProgressFrom, int32_t pointProgressTo, TGauge* gauge);

// The display state of a model node as the older form-based node keeps it in
// the feature-tree file.
class TPFacetModelFeatureFormState : public TFeatureFormState {
  WB_CLASS(TPFacetModelFeatureFormState, TFeatureFormState)
 public:
  bool ShowAsWireframe = false;
  bool ShowBackFace = false;
  bool ShowTrianglePoints = false;
  bool ShowTriangleEdges = false;
  bool ShowSplines = false;
  bool EnableSmoothShading = false;
  int32_t SmoothAngle = 0;
  int32_t TransparencyLevel = 0;
  // The colour choice: 0 default, 1 facet colours, 2 vertex colours.
  int32_t Colors = 0;
  bool ShowPointNormals = false;

  static void DeclareProperties(TPropertyTable<TPFacetModelFeatureFormState>& p);
};

class TPModelFeature : public TPFeature {
  WB_CLASS(TPModelFeature, TPFeature)
 public:
  explicit TPModelFeature(TAssemblyForm* document = nullptr);
  ~TPModelFeature() override;

  TSysModel* GetModel() const { return FModel.get(); }
  // Counts the model into the menu, marks its render data stale and ends as
  // built.
  void Rebuild() override;
  // A list holding only the node's model.
  TFeatureModelList* GetModelList() override;
  void GetTypeName(std::string& name) override { name = "Model"; }
  std::string FormClass() const override { return "TPModelFeatureBaseForm"; }
  float EstimateCost(int32_t elementCount, int32_t& resultCount) override;
  void GetBoundingBox(TVector3f& min, TVector3f& max) override;
  void UpdateLanguage() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  // The editor's overlays, then the model in Pass through the document's
  // renderer, lit, at brightness 1. ShowAsWireframe is the document's to
  // apply when it draws the tree's models.
  void OpenGLDraw(int32_t pass) override;
  // With a document renderer and a pick list: one pick record for the whole
  // model; the model is drawn in its pick colour at once, or handed to
  // ModelList for the caller to draw.
  void AddPickObjects(TObjectListOf<TKVXOpenGLID>* pickList, int32_t tag, TFeatureModelList* modelList,
                      const std::function<int32_t()>& nextId) override;
  // Depth-sorts a transparent model's facets for the document's view.
  void SortForView() override;
  // The node has no parameters: an empty property block.
  void SaveToStream(TStream& stream) override { SaveProperties(stream); }
  void LoadFromStream(TStream& stream) override { LoadProperties(stream); }
  // The count items' pictures from the edition's FeatureTree image folder;
  // a missing file leaves its item without one.
  void LoadMenuBitmaps();

  // Loads a model file straight into the node, then rebuilds it.
  void LoadFromFile(const std::string& fileName);
  // Asks the installed dialog for a file (Filter empty: every model format)
  // and writes the model to it.
  void SaveAs(const std::string& initialFileName, const std::string& filter);
  // Writes the model to FileName by its extension (".stl" binary when it has
  // none); the folder becomes the start folder of the next save. Failures
  // are reported through the message sink; answers whether it was written.
  bool SaveModelAs(const std::string& fileName);
  void SaveAsClick(TObject* sender);
  // Asks the colour dialog of the UI service for the model's colour.
  void SetColorClick(TObject* sender);

  bool ShowAsWireframe = false;

 private:
  std::unique_ptr<TSysModel> FModel = std::make_unique<TSysModel>();
  std::unique_ptr<TFeatureModelList> FModelList;
  TFeatureMenuItem* FSaveAsItem = nullptr;
  TFeatureMenuItem* FSetColorItem = nullptr;
  TFeatureMenuItem* FFacetsItem = nullptr;
  TFeatureMenuItem* FVerticesItem = nullptr;
  TFeatureMenuItem* FSplinesItem = nullptr;
  TFeatureMenuItem* FSketchesItem = nullptr;
  TFeatureMenuItem* FObjectsItem = nullptr;
};
