#pragma once
// The printer-supports form: an operation feature of the older design whose
// form is the feature. It prepares the model flowing through its place in
// the tree for 3-D printing: the printer-supports component places the
// object in space and builds strands, interfaces, projections and a
// foundation under it. The output below the feature receives the supports;
// a model node linked on the "Output" page receives the object as placed,
// without them.
//
// Three controls ("Vertical placement" and the two lowest-point boxes) stay
// on the form only: the component keeps its own values for them. The kind
// has no file code: the tree file keeps the controls in a record of the
// program's own (not the link), and saving names the item among those that
// earlier versions cannot keep.

#include <memory>

#include "editing/OperationFormLinksUnit.h"
#include "features/qt/OFeatureFormUnit.h"

class QCheckBox;
class QListWidget;
class QProgressBar;
class QTabWidget;
class TFeatureTreeItem;
class TGauge;
class TPBSuperSpin;
class TvoGeneratePrinterSupportsComponentA;

class TOCreatePrinterSupportsFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOCreatePrinterSupportsFeatureForm, TOFeatureForm)

 public:
  // The pages of TCSettings, by index.
  enum TPage : int32_t { pgGeneral, pgLowestPoints, pgStrands, pgInterface, pgProjections, pgFoundation, pgOutput };

  explicit TOCreatePrinterSupportsFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                              QWidget* window = nullptr);
  ~TOCreatePrinterSupportsFeatureForm() override;

  void Rebuild() override;
  // A model node, while the "Output" page of the settings tab shows or the
  // form is hidden, becomes the linked output node in place of the one
  // before.
  void AddFeatureLink(TFeatureTreeItem* item) override;
  // Shows exactly the page of the chosen index.
  void TCSettingsChange(int index);

  TvoGeneratePrinterSupportsComponentA& Component() { return *FComponent; }
  // The linked output node while its link counts; nil otherwise.
  TFeatureTreeItem* OutputItem() const;
  // The 24 settings the component takes, copied from the controls.
  void CopySettingsToComponent();

  QTabWidget* TCSettings = nullptr;
  // General.
  TPBSuperSpin* EditSupportAngle = nullptr;
  QCheckBox* ChBoxSupportInside = nullptr;
  TPBSuperSpin* EditVerticalPlacement = nullptr;
  TPBSuperSpin* EditFragileAngle = nullptr;
  TPBSuperSpin* EditMinObjectSpacing = nullptr;
  QCheckBox* ChBoxSplitLongEdges = nullptr;
  // Lowest Points.
  QCheckBox* ChBoxDiscardLowestPoints = nullptr;
  QCheckBox* ChBoxReducedLowestPointCheck = nullptr;
  // Strands.
  TPBSuperSpin* EditStrandThickness = nullptr;
  TPBSuperSpin* EditMinStrandSpacing = nullptr;
  TPBSuperSpin* EditStrandSpacing = nullptr;
  TPBSuperSpin* EditAreaStrandSpacing = nullptr;
  TPBSuperSpin* EditMaxStrandBottomAngle = nullptr;
  TPBSuperSpin* EditLocalAreaDistance = nullptr;
  QCheckBox* ChBoxAllowBorderStrands = nullptr;
  // Interface.
  TPBSuperSpin* EditInterfaceHeight = nullptr;
  TPBSuperSpin* EditTopInterfaceIntersection = nullptr;
  TPBSuperSpin* EditBottomInterfaceIntersection = nullptr;
  TPBSuperSpin* EditTopInterfaceIntersectionExtra = nullptr;
  TPBSuperSpin* EditBottomInterfaceIntersectionExtra = nullptr;
  TPBSuperSpin* EditLowestPointsIntersection = nullptr;
  // Projections.
  TPBSuperSpin* EditProjectionThickness = nullptr;
  TPBSuperSpin* EditProjectionLayerHeight = nullptr;
  TPBSuperSpin* EditProjectionLayerDistance = nullptr;
  TPBSuperSpin* EditProjectionSteepness = nullptr;
  // Foundation.
  TPBSuperSpin* EditFoundationHeight = nullptr;
  QCheckBox* ChBoxMergeFoundation = nullptr;
  // Output.
  QListWidget* ListBoxRefModel = nullptr;
  QProgressBar* ProgressBar1 = nullptr;

 private:
  std::unique_ptr<TvoGeneratePrinterSupportsComponentA> FComponent;
  std::unique_ptr<TGauge> FProgressGauge;
  TFormLink FOutputNode;
};

// Makes the form known to the document's factory and its own record to the
// tree file.
void RegisterCreatePrinterSupportsForm();
