#pragma once
// The selection feature ("Selection feature"): the operation that marks a
// region of the model flowing through it, which later operations use
// through "Only selected". The user builds the region with the main
// window's selection toolbar in the filter and sense chosen here, edits the
// operations afterwards through handles in the view, several at once, and
// the feature replays them at every rebuild. The work is done by its core
// (tools/OSelectionFeatureCoreUnit.h); the form shows it.
//
// A normal user of the shell-QA, last-scan and last-compare editions gets a
// simple paint panel in place of the settings; administrators always get the
// plain form.

#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <memory>
#include <optional>
#include <string>

#include "features/SelectionToolbarHandler.h"
#include "features/qt/OFeatureFormUnit.h"
#include "tools/OSelectionFeatureCoreUnit.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class TPBSuperSpin;
class TvoSelectionHandlerForm;

// Where the paint panel's form goes: its left edge 60 pixels right of the
// document's left-hand panel, its bottom edge 30 pixels below the
// document's bottom edge (all in screen coordinates).
QPoint SelectionPanelPlacement(const QRect& leftPanel, const QRect& document, const QSize& form);

class TOSelectionFeatureForm : public TOFeatureForm, public ISelectionToolbarHandler {
  Q_OBJECT
  WB_CLASS(TOSelectionFeatureForm, TOFeatureForm)

 public:
  explicit TOSelectionFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                  QWidget* window = nullptr);
  ~TOSelectionFeatureForm() override;

  TOSelectionFeatureCore& Core() { return *FCore; }

  // Nothing while an input waits; otherwise the output a copy of the input
  // with the list replayed on it. A failure restores the input, keeps the
  // list and says "Unable to perform selection (...), try to replace balls".
  void Rebuild() override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;
  void RegisterLanguageKeys(const std::string& filter) override;
  // The combos keep the items they showed.
  void UpdateLanguage() override;

  // ---- The selection toolbar (the main window hands its clicks here)
  void SelectionToolbarClick(const std::string& buttonName) override;
  void DeselectSelectionList() override;
  void ToolbarButtonClick(std::optional<TSelectionTool> tool);
  // The toolbar whose down buttons choose the tool; by default the main
  // window's.
  void SetToolbarForm(TvoSelectionHandlerForm* form);
  TvoSelectionHandlerForm* ToolbarForm() const;

  // ---- Published event handlers
  void BtnApplyClick() override;
  void BtnCancelClick() override;
  void BtnClearClick();
  void Button1Click();
  void btnEKSkinVerifyClearClick();  // NOLINT(readability-identifier-naming)
  void BitBtnSmallBrushClick();
  void BitBtnMediumBrushClick();
  void BitBtnLargeBrushClick();
  void BitBtnSquareClick();

  QComboBox* ComboBoxPrimitives = nullptr;
  QComboBox* ComboBoxEffect = nullptr;
  QGroupBox* GroupBoxRadiusSelection = nullptr;
  TPBSuperSpin* PBSpinEditRadius = nullptr;
  TPBSuperSpin* PBSpinEditLength = nullptr;
  QComboBox* ComboBoxOnOff = nullptr;
  QCheckBox* CheckBoxAuto = nullptr;
  QCheckBox* CheckBoxAlongSurface = nullptr;
  QLabel* LabelFlatness = nullptr;
  TPBSuperSpin* PBSpinEditFlatness = nullptr;
  QSlider* TrackBarLastPaint = nullptr;
  QListWidget* ListBoxSelectionItems = nullptr;
  QPushButton* BtnClear = nullptr;
  QWidget* PanelLastSmoothSelection = nullptr;
  QWidget* PanelEKSkinVerifySelection = nullptr;
  QLabel* ImageEKSkinVerify = nullptr;
  QWidget* panelSorvikSkin = nullptr;  // NOLINT(readability-identifier-naming)
  QLabel* LabelSorvikSkinDescription = nullptr;
  QWidget* PanelSorvikImage = nullptr;
  QLabel* ImageSorvikSmooth = nullptr;
  QLabel* ImageSorvikCompare = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class TToolbarOfForm;
  void BuildSettings();
  QWidget* BuildPaintPanel(const char* name, bool sorvik);
  // Shows the core's state in the widgets.
  void Mirror();
  void ListSelectionChanged();
  // The toolbar's tool goes down as a click on it would put it.
  void PressTool(TSelectionTool tool);
  void Brush(float radius);
  void ArrangeEditionPanels();
  void ShowPlainForm();

  std::unique_ptr<TOSelectionFeatureCore> FCore;
  std::unique_ptr<TToolbarOfForm> FToolbar;
  bool FMirroring = false;
  // The frame's margins and spacing of the plain form; the paint panel of
  // the last-scan editions fills the form without them.
  QMargins FPlainMargins;
  int FPlainSpacing = 0;
};

// Makes the form known to the document's factory (kind afOSelection) and its
// record to the tree file.
void RegisterSelectionFeatureForm();
