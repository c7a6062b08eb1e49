#pragma once
// The auto carving form ("Auto Carving"), an operation of the older design
// whose form is the feature: the shell is carved back, up to "Max remove"
// deep, where up to five linked reference models (placed components, each
// optionally placed by a transform node) poke through it
// (hearing/shell/OAutoCarvingOperationUnit.h). The removed material can be
// shown as a difference map in the form's colour-map window. Showing the
// form restores the output from the input without carving.

#include <cstdint>
#include <memory>

#include "editing/OperationFormLinksUnit.h"
#include "features/qt/OFeatureFormUnit.h"
#include "hearing/shell/OAutoCarvingOperationUnit.h"

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;
class TColorMapForm;
class TFeatureTreeItem;
class TPBNumEdit;
class TTreeFileReadContext;

class TOAutoCarvingFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOAutoCarvingFeatureForm, TOFeatureForm)

 public:
  // The tabs of TC1, by index.
  enum TTab : int32_t { tabSettings, tabGeneral, tabRefModels, tabDiffMap, tabDebug };
  // Models and transforms together.
  static constexpr int32_t kMaxLines = 5;
  static constexpr int32_t kMaxReferences = 5;
  static constexpr const char* kNoReferenceText = "You must specify a reference model first!";
  static constexpr const char* kFailureText = "Unable to perform Auto Carving. %s";

  explicit TOAutoCarvingFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                    QWidget* window = nullptr);
  ~TOAutoCarvingFeatureForm() override;

  void Rebuild() override;
  // Taken only while "Ref. models" shows or the form is hidden, and while
  // the list has fewer than five lines: a model node becomes the next
  // reference; a transform node the transform of the last reference (a
  // transform with no reference before it is ignored).
  void AddFeatureLink(TFeatureTreeItem* item) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;
  void BtnOKClick() override;

  void BtnClearClick();
  void TC1Change(int index);
  void ChBoxDiffMapEnabledClick();
  void BtnShowOriginalMouseDown();
  void BtnShowOriginalMouseUp();
  // The colour-map window takes the output and the scale settings and
  // recolours it.
  void UpdateColorMap();

  bool GetHasBeenCarved() const { return FHasBeenCarved; }
  int32_t ReferenceCount() const { return FReferenceCount; }
  // The live links of slot 0 .. 4; nil when empty or gone.
  TFeatureTreeItem* ReferenceItem(int32_t slot) const;
  TFeatureTreeItem* TransformItem(int32_t slot) const;
  // The controls' settings.
  TAutoCarvingSettings Settings() const;
  TOAutoCarvingOperation& Operation() { return *FOperation; }
  TColorMapForm& ColorMap() { return *FColorMap; }
  bool ShowingOriginal() const { return FShowOriginal; }

  // The tree file's stored pairs (model, transform), parked until the whole
  // tree is read.
  int32_t ParkedPairs[kMaxReferences][2] = {};
  void ResolveParkedPairs(const TTreeFileReadContext& context);

  static void DeclareProperties(TPropertyTable<TOAutoCarvingFeatureForm>& p) { WB_PROPERTY_RO(HasBeenCarved); }

  TPBNumEdit* EditRadius = nullptr;
  QCheckBox* ChBoxAutoRadius = nullptr;
  TPBNumEdit* EditAutoRadiusFactor = nullptr;
  TPBNumEdit* EditAmplitudeFactor = nullptr;
  TPBNumEdit* EditMaxRemove = nullptr;
  TPBNumEdit* EditMaxAngle = nullptr;
  QCheckBox* ChBoxCutFacets = nullptr;
  QCheckBox* ChBoxIterateRemoving = nullptr;
  QComboBox* ComboBoxRemove = nullptr;
  QCheckBox* ChBoxRefineMesh = nullptr;
  QCheckBox* ChBoxDoNotCarve = nullptr;
  QPushButton* BtnShowOriginal = nullptr;
  QWidget* PanelRefModels = nullptr;
  QListWidget* ListBoxRefModels = nullptr;
  QPushButton* BtnClear = nullptr;
  QWidget* PanelDiffMap = nullptr;
  QCheckBox* ChBoxDiffMapEnabled = nullptr;
  QCheckBox* ChBoxDetailed = nullptr;
  TPBNumEdit* PBNumEditAcceptDist = nullptr;
  TPBNumEdit* PBNumEditMaxDist = nullptr;
  TPBNumEdit* PBNumEditLimitDist = nullptr;
  QCheckBox* ChBoxAutoScale = nullptr;
  QWidget* PanelDebug = nullptr;
  QCheckBox* ChBoxDEBUG = nullptr;
  QCheckBox* ChBoxDEBUG1 = nullptr;
  QCheckBox* ChBoxDEBUG2 = nullptr;
  QCheckBox* ChBoxDEBUG3 = nullptr;
  QCheckBox* ChBoxDEBUG4 = nullptr;
  QCheckBox* ChBoxDEBUG5 = nullptr;
  QCheckBox* ChBoxDEBUG6 = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  void BuildSettingsTab();
  void BuildReferenceTab();
  void BuildDiffMapTab();
  void BuildDebugTab();
  void RedrawView();
  void Carve(TSysModel& output, TGauge* gauge);

  std::unique_ptr<TOAutoCarvingOperation> FOperation;
  std::unique_ptr<TColorMapForm> FColorMap;
  TFormLink FReferences[kMaxReferences];
  TFormLink FTransforms[kMaxReferences];
  int32_t FReferenceCount = 0;
  bool FShowOriginal = false;
  // The show-original state the model nodes were last given (-1: none
  // since the form showed).
  int FShownOriginal = -1;
  bool FShowing = false;
  bool FHasBeenCarved = false;
};

// Makes the form known to the document's factory and its record (kind
// afOAutoCarving) to the tree file.
void RegisterAutoCarvingForm();
