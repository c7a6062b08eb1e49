#pragma once
// The add/remove-material operation form: the user sculpts the model that
// flows into it stroke by stroke with the mouse, raising or lowering the
// surface in a round region; the strokes are kept, replayed, undone by
// drag and stored with the tree, the result is coloured by its distance to
// the input, and with the fictive offset the amounts are applied as one
// offset at OK. Three editions show compact panels.

#include <cstdint>
#include <memory>

#include "editing/OAddMaterialOperationUnit.h"
#include "features/qt/OFeatureFormUnit.h"

class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QToolButton;
class TColorMapForm;
class TPBNumEdit;
class TvoGroup;

class TOAddMaterialFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOAddMaterialFeatureForm, TOFeatureForm)

 public:
  enum TTab : int32_t { tabSettings, tabGeneral, tabDifferenceMap };

  explicit TOAddMaterialFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                    QWidget* window = nullptr);
  ~TOAddMaterialFeatureForm() override;

  void Rebuild() override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void BtnOKClick() override;
  void OpenGLDraw(int32_t mode) override;

  // The same handling by a pick ray (the mouse handlers' rays).
  void StrokeDown(const TVector3f& origin, const TVector3f& direction);
  void StrokeMove(const TVector3f& origin, const TVector3f& direction);
  void StrokeUp();
  void ShowMaterialHeight(const TVector3f& origin, const TVector3f& direction);

  void BtnPlayAllClick();
  void BtnPlayNextClick();
  void BtnRestartClick();
  void BtnClearClick();
  void BtnUndoClick();
  void BtnRedoClick();
  void TC1Change(int index);
  void ChBoxDiffMapEnabledClick();
  void ChBoxEKSkinTransparentClick();
  void UpdateColorScale();

  bool Empty() const { return FOperation.Empty(); }
  TAddMaterialControls FormControls() const;
  TOAddMaterialOperation& Operation() { return FOperation; }
  TColorMapForm& ColorScale() { return *FColorScale; }
  // The panel the edition shows, nil for the tabs.
  QWidget* ShownEditionPanel() const { return FEditionPanel; }

  TPBNumEdit* EditRadius = nullptr;
  TPBNumEdit* EditAmplitude = nullptr;
  QRadioButton* RadioBtnAdd = nullptr;
  QRadioButton* RadioBtnRemove = nullptr;
  QCheckBox* ChBoxSplitLargeEdges = nullptr;
  QCheckBox* ChBoxRemoveSlivers = nullptr;
  QCheckBox* ChBoxSmooth = nullptr;
  QCheckBox* ChBoxRelativeMove = nullptr;
  QCheckBox* ChBoxFictiveOffset = nullptr;
  TPBNumEdit* EditDestinationOffset = nullptr;
  QPushButton* BtnPlayAll = nullptr;
  QPushButton* BtnPlayNext = nullptr;
  QPushButton* BtnClear = nullptr;
  QPushButton* BtnRestart = nullptr;
  QWidget* PanelDifferenceMap = nullptr;
  QCheckBox* ChBoxDiffMapEnabled = nullptr;
  QCheckBox* ChBoxDetailed = nullptr;
  TPBNumEdit* EditAcceptDist = nullptr;
  TPBNumEdit* EditMaxDist = nullptr;
  TPBNumEdit* EditLimitDist = nullptr;
  QCheckBox* ChBoxAutoScale = nullptr;
  QPushButton* BtnUpdate = nullptr;
  QLabel* LabelMaterialHeight = nullptr;

  QWidget* PanelAddRemoveEKSkin = nullptr;
  QToolButton* BtnUndo = nullptr;
  QToolButton* BtnRedo = nullptr;
  QPushButton* BtnShowOriginalEKSkin = nullptr;
  TvoGroup* GroupSettings = nullptr;
  TvoGroup* GroupAdvanced = nullptr;
  QSlider* EKSkinTrackBarSize = nullptr;
  QLabel* LabelMaterialHeightEKSkin = nullptr;
  QRadioButton* RadioBtnEKSkinAdd = nullptr;
  QRadioButton* RadioBtnEKSkinRemove = nullptr;
  QCheckBox* ChBoxDiffMapEnabledEKSkin = nullptr;
  QCheckBox* ChBoxEKSkinTransparent = nullptr;
  QWidget* PanelKestrel = nullptr;
  QSlider* KestrelTrackBar = nullptr;
  QLabel* KestrelLabelMaterialHeight = nullptr;
  QRadioButton* KestrelRadioBtnAdd = nullptr;
  QRadioButton* KestrelRadioBtnRemove = nullptr;
  QCheckBox* KestrelChBoxDiffMapEnabled = nullptr;
  QWidget* PanelOsmar = nullptr;
  QSlider* TrackBarOsmarRadius = nullptr;
  QSlider* TrackBarOsmarAmplitude = nullptr;
  QLabel* lblOsmarMaterialHeight = nullptr;  // NOLINT(readability-identifier-naming)
  QRadioButton* RadioBtnOsmarAdd = nullptr;
  QRadioButton* RadioBtnOsmarRemove = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;
  // F1 on the form.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildEditionPanels();
  void ShowEditionPanel(QWidget* panel);
  void ArrangeGroups();
  // While an "Original" button is held: the item above shows, this
  // output's node hides.
  void ShowOriginal(bool original);
  void SyncPanelRadios();
  void ApplyTransparency();
  // The hidden Apply button shows the editor's Apply state.
  void SyncApply();
  bool PickRay(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction);
  void Redraw();

  TOAddMaterialOperation FOperation;
  std::unique_ptr<TColorMapForm> FColorScale;
  QWidget* FEditionPanel = nullptr;
  bool FSavedAcceleration = false;
  bool FThemeApplied = false;
};

// Makes the form known to the document's factory and its record (kind
// afOAddMaterial) to the tree file.
void RegisterAddMaterialForm();
