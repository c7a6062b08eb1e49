#pragma once
// The difference map: the linked (input) model compared with a reference.
// In model mode every input vertex gets its signed distance to the
// reference model's surface and the model is coloured by it through the
// colour map window; in slice mode the two sections of a 2-D slice
// extraction are compared as a coloured band or a whisker plot in a 2-D
// window inside the view. The inspection report reads the statistics.
//
// The distances are computed on a world-space copy of the input (which
// becomes the drawn ResultModel); the input keeps its own positions and
// receives only the distances and the colours, vertex by vertex.

#include <cstdint>
#include <memory>

#include "features/HearingShellFormServicesUnit.h"
#include "inspection/qt/IFeatureFormUnit.h"

class QComboBox;
class QGroupBox;
class QListWidget;
class TColorMapForm;
class TI2DSliceExtractFeatureForm;
class TPBNumEdit;
class TSysSketch;
class TSysSplineList;
class Tni2DWindow;
class TwyDifferenceMapComponentA;

// Maximum, mean and mean absolute distance of a difference map.
struct TDifferenceStatistics {
  float Max = 0;
  float Mean = 0;
  float AbsMean = 0;
};

class TIDifferenceMapFeatureForm : public TIFeatureForm, public IHearingShellDrawnModel {
  Q_OBJECT
  WB_CLASS(TIDifferenceMapFeatureForm, TIFeatureForm)

 public:
  explicit TIDifferenceMapFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                      QWidget* window = nullptr);
  ~TIDifferenceMapFeatureForm() override;

  // The reference model node and the 2-D slice extraction form; null until
  // linked.
  TObject* RefFacetModelFeatureForm_SAVELINK = nullptr;  // NOLINT(readability-identifier-naming)
  TObject* RefFeatureForm_SAVELINK = nullptr;            // NOLINT(readability-identifier-naming)
  static void DeclareProperties(TPropertyTable<TIDifferenceMapFeatureForm>& p) {
    WB_FIELD(RefFacetModelFeatureForm_SAVELINK);
    WB_FIELD(RefFeatureForm_SAVELINK);
  }

  // Fails with "Unable to rebuild difference map (...)" without an input or
  // a reference model, or when the computation fails.
  void Rebuild() override;
  void OpenGLDraw(int32_t mode) override;
  // A model node becomes the reference (no list entry); a 2-D slice
  // extraction form is listed. Nothing while the list holds an entry.
  void AddFeatureLink(TFeatureTreeItem* item) override;
  void SetVisible(bool value) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;

  // ---- Control handlers and internal operations
  // Frees the slice link only.
  void BtnClearDifferenceRefClick();
  // Shows the groups of the chosen mode; while the form shows, swaps the
  // colour map window and the slice window at once (no rebuild).
  void ComboBoxDifferenceMapMethodChange();
  void RadioGroupDifferenceMapSliceClick();
  void ApplyColorMap();
  void UpdateVisibility();
  void PrepareSliceData();
  void BuildPlot();

  // ---- What the report and the tests read
  // Over all vertices, or the selected area's vertices.
  TDifferenceStatistics Statistics(bool selectedArea) const;
  // The callback form the report components take.
  void GetDifferenceValues(float& max, float& mean, float& absMean) const;
  void GetSelectedDifferenceValues(float& max, float& mean, float& absMean) const;
  TwyDifferenceMapComponentA& DifferenceMapComponent() { return *FDifferenceMap; }
  TColorMapForm& ColorMap() { return *FColorMap; }
  Tni2DWindow& SliceWindow() { return *FSliceWindow; }
  TSysModel* GetResultModel() const { return ResultModel.get(); }
  TSysModel* GetDrawnModel() const override { return GetResultModel(); }
  TSysSketch* GetPlotSketch() const { return PlotSketch.get(); }
  TSysSketch& GetSliceSketch() { return *SliceSketch; }
  uint8_t GetDifferenceMode() const { return DifferenceMode; }
  TFeatureTreeItem* ReferenceModelItem() const;
  TI2DSliceExtractFeatureForm* ReferenceSliceForm() const;

  QGroupBox* GroupBoxDifferenceBetween = nullptr;
  QComboBox* ComboBoxDifferenceMapMethod = nullptr;
  QGroupBox* GroupBoxReferences = nullptr;
  QListWidget* ListBoxDifferenceMapRefForm = nullptr;
  QPushButton* BtnClearDifferenceRef = nullptr;
  QGroupBox* GroupBoxGeneralSettings = nullptr;
  TPBNumEdit* EditAcceptDist = nullptr;
  TPBNumEdit* EditMaxDist = nullptr;
  TPBNumEdit* EditBands = nullptr;
  QGroupBox* GroupBoxSliceSettings = nullptr;
  TRadioGroup* RadioGroupDifferenceMapSlice = nullptr;
  QGroupBox* GroupBoxModelSettings = nullptr;
  QCheckBox* ChBoxAutoScale = nullptr;
  QCheckBox* ChBoxDetailed = nullptr;
  QCheckBox* CheckBoxUseTexture = nullptr;
  QCheckBox* chboxBand = nullptr;  // NOLINT(readability-identifier-naming)
  TPBNumEdit* EditSearchCubeGridSize = nullptr;
  TPBNumEdit* EditLimitDist = nullptr;
  QCheckBox* chboxRefine = nullptr;  // NOLINT(readability-identifier-naming)
  TPBNumEdit* EditRefineSize = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  void RebuildModelDifference();
  TSysModel* InputModel() const;
  void SetSliceFormHighlight(THighLightType value);
  void SetColouringMode(uint8_t mode);
  void ShowInputNode(bool shown);
  // The window model's sketches: copies of the plot and the slice sketch.
  void UpdateSliceWindowSketches();

  uint8_t DifferenceMode = 0;
  std::unique_ptr<TSysModel> ResultModel;
  std::unique_ptr<TColorMapForm> FColorMap;
  // The linked slice form's curves, not owned.
  TSysSplineList* InputSlices = nullptr;
  TSysSplineList* ReferenceSlices = nullptr;
  std::unique_ptr<TSysSketch> SliceSketch;
  std::unique_ptr<TSysSketch> PlotSketch;
  std::unique_ptr<TSysModel> FSliceWindowModel;
  std::unique_ptr<Tni2DWindow> FSliceWindow;
  std::unique_ptr<TwyDifferenceMapComponentA> FDifferenceMap;
};

void RegisterDifferenceMapForm();
