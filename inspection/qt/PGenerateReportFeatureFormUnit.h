#pragma once
// The report node: the user composes a Word report inside the feature tree
// from captures of the document's view, texts and difference statistics,
// browses the items and writes the report through the template report
// component the form owns. The workflows press OK, Cancel, Add, Edit and
// Skip from their own steps.

#include <cstdint>
#include <memory>

#include "features/qt/PFeatureFormUnit.h"

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TCamera;
struct TEnhancedMetafile;
class TFeatureFormState;
class TObjectTransform;
class TPBSpinEdit;
class TTreeState;
class TvoGroup;
class TReportTextForm;
class TqeReportComponentA;
class TReportItemPointer;

class TPGenerateReportFeatureForm : public TPFeatureForm {
  Q_OBJECT
  WB_CLASS(TPGenerateReportFeatureForm, TPFeatureForm)

 public:
  explicit TPGenerateReportFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                       QWidget* window = nullptr);
  ~TPGenerateReportFeatureForm() override;

  void Rebuild() override {}

  // Handlers the workflows and the controls call.
  void FormShow() override;
  void BtnAddReportItemClick();
  void PopupMenuMR_Add3DScreenShotClick();
  void PopupMenuMR_Add2DScreenShotClick();
  void ComboBoxReportItemTypeChange();
  void ListBoxReportItemsClick();
  void BtnApplyChangesToReportItemClick();
  // Edits the selected text item; true when the editor stored a change.
  bool BtnEditTextClick();
  void BtnDeleteClick();
  void BtnClearClick();
  // Up when Up, else down.
  void btnUpClick(bool Up);
  // True when the key was taken by the form (Delete); moves leave the key
  // to the list.
  bool ListBoxReportItemsKeyDown(int Key, Qt::KeyboardModifiers Modifiers);
  void BtnOKClick();
  void BtnCancelClick();
  void BtnPreviewReportClick();
  // Copies the compact panel's Skip to the page's.
  void chboxSorvikSkinSkipClick();
  // The compact panel in the QA and compare editions, the tabbed pages in
  // the others.
  void ArrangeForEdition();
  void UpdateButtons();
  // With previews off, puts back the tree and view of the form's showing.
  void RestoreShowState();

  // The tree's display states, one per feature, and the open editor's item.
  void CaptureTreeState(TTreeState& State);
  void ApplyTreeState(const TTreeState& State);

  // The first top-level feature form, or one under an expanded parent, in
  // tree order that draws its 2-D view into Metafile; false when none does.
  bool Capture2D(TEnhancedMetafile& Metafile);
  // A metafile's extent in hundredths of a millimetre from its device's
  // size in millimetres and pixels.
  static int32_t MetafileExtent(int32_t SizeMM, int32_t Resolution);
  // The form's keys, then the report component's with the program's store.
  void RegisterLanguageKeys(const std::string& filter) override;

  TqeReportComponentA& Report() const { return *qeReportComponentA1; }
  // A fresh display state of the class that features of Kind keep.
  static std::unique_ptr<TFeatureFormState> NewFormState(int32_t Kind);

  // The editions that show the compact panel.
  static constexpr uint8_t kReportQualityAssuranceEdition = 6;
  static constexpr uint8_t kReportLastCompareEdition = 12;
  static constexpr uint8_t kReportCompareWithStandardEdition = 21;

  bool ReportUpToDate = false;
  std::unique_ptr<TTreeState> ShowTreeState;
  std::unique_ptr<TCamera> ShowCamera;
  std::unique_ptr<TObjectTransform> ShowTransform;
  std::unique_ptr<TqeReportComponentA> qeReportComponentA1;
  std::unique_ptr<TReportTextForm> TextForm;

  QLineEdit* EditTemplateDocumentPath = nullptr;
  QPushButton* BtnSelectTemplateDocument = nullptr;
  QLineEdit* EditOutputDocumentPath = nullptr;
  QPushButton* BtnSelectOutputDocument = nullptr;
  QCheckBox* chboxShowScreenCapturePreview = nullptr;
  QCheckBox* chboxSkip = nullptr;
  QComboBox* ComboBoxReportItemType = nullptr;
  QPushButton* BtnAddReportItem = nullptr;
  QListWidget* ListBoxReportItems = nullptr;
  QPushButton* BtnClear = nullptr;
  QPushButton* BtnDelete = nullptr;
  QPushButton* BtnApplyChangesToReportItem = nullptr;
  TvoGroup* GroupScreenCapture3D = nullptr;
  TPBSpinEdit* PBSpinEditScaleScreenCapture3D = nullptr;
  QLineEdit* EditScreenCaptureCaption3D = nullptr;
  TvoGroup* GroupScreenCapture2D = nullptr;
  TPBSpinEdit* PBSpinEditScaleScreenCapture2D = nullptr;
  QLineEdit* EditScreenCaptureCaption2D = nullptr;
  TvoGroup* GroupText = nullptr;
  QPushButton* BtnEditText = nullptr;
  QPlainTextEdit* MemoDisplayText = nullptr;
  QPushButton* BtnPreviewReport = nullptr;
  QLabel* Image1 = nullptr;
  TvoGroup* GroupPreview = nullptr;

  // The compact panel; the item list and the preview move onto it.
  QWidget* PanelSorvikSkinStdCompare = nullptr;
  QPushButton* btnSorvikSkinStdComparePreview = nullptr;
  TvoGroup* GroupSorvikSkinStdCompareContents = nullptr;
  QToolButton* btnUp = nullptr;
  QToolButton* btnDown = nullptr;
  QListWidget* ListBoxSorvikSkinStdCompare = nullptr;
  QPushButton* btnSorvikSkinStdCompareClear = nullptr;
  QPushButton* btnSorvikSkinStdCompareDelete = nullptr;
  QPushButton* btnSorvikSkinStdCompareEdit = nullptr;
  TvoGroup* GroupSorvikSkinStdComparePreview = nullptr;
  QCheckBox* chboxSorvikSkinSkip = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Holds the item list on the settings page.
  QWidget* FListSlot = nullptr;
  void BuildCompactPanel();
  void AddCapture(bool ThreeD, bool Display);
  void ShowGroupOfKind(int Kind);
  void ShowPreview(TReportItemPointer* Item);
  int SelectedIndex() const;
  void Select(int Index);
  void RefreshList();
  // Writes the report; Close after writing (OK) or leave it open (Preview).
  void WriteReport(bool Close);
  void SelectDocument(bool Template);
};

// The class, its creator and its tree-file record (registered at start).
void RegisterGenerateReportForm();
// The tree-file record alone.
void RegisterGenerateReportRecord();
