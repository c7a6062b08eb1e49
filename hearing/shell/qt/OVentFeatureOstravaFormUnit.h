#pragma once
// The hearing-shell skin's vent editor: a compact panel over the vent
// feature's editor, whose groups stay hidden and are driven by the panel's
// mirrors. The vent is chosen by name from the materials file's vents that
// the order may use; the choice is also the order's vent. While the editor
// shows, the skin's vent nodes follow the feature on every apply, clear,
// rebuild and hide, the shell is shown cut open at the top plane in place
// of the feature's model node, and a half inner vent too short to be cut
// brings up the warning.
//
// The skin's items are reached through IHearingShellSkin; the order's
// material selection through the material host the same skin implements.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "features/FeatureInterfaceUnit.h"
#include "hearing/features/qt/OVentFeatureBaseFormUnit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class TFeatureTreeItem;
class TPModelFeature;
class TSysModel;
class TVent;
class TvoGroup;

class TOVentFeatureOstravaForm : public TOVentFeatureBaseForm {
  Q_OBJECT
 public:
  // The skin's tree items the editor keeps in step with the feature.
  static constexpr const char* kNoOperationTemp2Node = "No Operation Temp 2";
  static constexpr const char* kSubstractVentNode = "Substract Vent";
  static constexpr const char* kInnerVentFeature1Node = "Inner Vent Feature 1";
  static constexpr const char* kFileLockNode = "File Lock";
  // Where the auto-preview choice is kept, per user.
  static constexpr const char* kRegistryKey = "SOFTWARE\\Quorin\\Ostrava\\";
  static constexpr const char* kAutoPreviewValue = "AutoPreviewVent";

  explicit TOVentFeatureOstravaForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  ~TOVentFeatureOstravaForm() override;

  void GetSettingsFromFeature() override;
  void BtnApplyClick() override;
  void RebuildFeature() override;
  void RebuildDone(const std::exception* error, int32_t mode) override;
  void OpenGLDraw(int32_t mode) override;
  TFeatureModelList* GetModelList() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  void UpdateLanguage() override;

  // "[NONE]", then the materials file's vents that are active (or the
  // feature's own), no sound bore, and allowed for the order; the
  // feature's vent selected.
  void FillOstravaVentList();
  // The IDs behind ComboBoxOstravaVentName's entries ("" for "[NONE]").
  const std::vector<std::string>& OstravaVentIDs() const { return FOstravaIDs; }
  void ComboBoxOstravaVentNameChange();
  void ChBoxEKFilletStartClick();
  void ChBoxEKFilletEndClick();
  void ChBoxEK3DStartClick();
  void ChBoxEK3DEndClick();
  void TBEKSkinDragParameterChange();
  void TBEKSkinTransparencyChange();
  void ChBoxAutoPreviewClick();
  void BtnClearClick();
  // The feature's vent length, "0.00".
  void RefreshVentLength();
  // After every rebuild of the feature: an output whose counts differ from
  // the input's is reset to the input and the skin's vent nodes follow.
  void AfterFeatureRebuild();
  // The shell cut open at the skin's top plane, shown in place of the
  // feature's model node; outside the skin or with a lock model file, the
  // node shows and no preview is made.
  void RefreshTopCutPreview();
  // "Advanced" 5 pixels below "Settings"; the form as high as the panel
  // and its buttons.
  void GroupOstravaSettingsCollapse();

  TSysModel* TopCutPreview() const { return FTopCutPreview.get(); }

  TvoGroup* GroupOstravaSettings = nullptr;
  QLabel* LabelOstravaVentName = nullptr;
  QComboBox* ComboBoxOstravaVentName = nullptr;
  QCheckBox* ChBoxEKFilletStart = nullptr;
  QCheckBox* ChBoxEKFilletEnd = nullptr;
  QCheckBox* ChBoxEK3DStart = nullptr;
  QCheckBox* ChBoxEK3DEnd = nullptr;
  TvoGroup* GroupOstravaAdvanced = nullptr;
  QSlider* TBEKSkinDragParameter = nullptr;
  QSlider* TBEKSkinTransparency = nullptr;
  QCheckBox* ChBoxOstravaAutoPreview = nullptr;
  QLabel* lblVentlengthData = nullptr;  // NOLINT(readability-identifier-naming)
  QPushButton* BtnEKSkinAddExtraControlPoints = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* BtnInitialize2 = nullptr;
  QPushButton* BtnPreview2 = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  TFeatureTreeItem* SkinItem(const char* nodeName) const;
  // The skin's "No Operation Temp 2" and "Substract Vent" rebuilt.
  void RebuildSkinVent();
  void WarnWhenTooShort();
  // The model node after the feature in the tree; null for none.
  TPModelFeature* NextModelNode() const;
  bool Offered(const TVent& vent) const;
  void RefreshEKFilletBoxes();

  QWidget* FPanel = nullptr;
  std::vector<std::string> FOstravaIDs;
  std::unique_ptr<TSysModel> FTopCutPreview;
  TFeatureModelList FModelList;
  bool FOstravaShownOnce = false;
  bool FMirroring = false;
  bool FInAfterRebuild = false;
  // The feature was rebuilt since the preview was cut.
  bool FPreviewStale = false;
};

void RegisterVentOstravaEditor();
