#pragma once
// The hearing-shell skin's transducer-exit editor: the fitting is chosen by
// name from the wax guards of the materials file that the order may use,
// which sets the sizes, model files, tilt and fill of the fitting and loads
// the wax-trap model; the wax trap follows the fitting in the view. The
// editor shows a copy of the shell (cut open at the lock plane while no
// lock model is loaded) in place of the shell node, at the panel's
// transparency. The base editor's controls stay, hidden; the panel drives
// them and the handles in the view work as in the base editor.
//
// The skin's items are reached through IHearingShellSkin; the materials
// selection and the wax-trap view button through the material host the
// same skin implements.

#include <cstdint>
#include <memory>
#include <string>

#include <QWidget>
#include "features/FeatureInterfaceUnit.h"
#include "foundation/math/wyMath3DTypes.h"

#include "hearing/shell/WaxTrapViewUnit.h"
#include "hearing/shell/qt/OTipFittingsFeatureBaseFormUnit.h"
#include "platform/ObjectRoot.h"

class QComboBox;
class QSlider;
class TFeatureTreeItem;
class TPModelFeature;
class TWaxGuard;

// The panel, an object of the system so that the document's theme reaches
// it.
class TOTipFittingsOstravaPanel : public QWidget, public TObject {
 public:
  explicit TOTipFittingsOstravaPanel(QWidget* parent) : QWidget(parent) {}
};

class TOTipFittingsOstravaForm : public TOTipFittingsFeatureBaseForm, public IWaxTrapView {
  Q_OBJECT
 public:
  // The skin's tree items the editor works on.
  static constexpr const char* kTransducerExitNode = "Transducer Exit";
  static constexpr const char* kFileWaxTrapNode = "File Wax Trap";
  static constexpr const char* kWaxTrapTransformationNode = "Wax Trap Transformation";
  static constexpr const char* kWaxTrapModelNode = "model 57";
  static constexpr const char* kFileLockNode = "File Lock";
  static constexpr int32_t kWaxTrapTransparency = 40;

  explicit TOTipFittingsOstravaForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  ~TOTipFittingsOstravaForm() override;

  void GetSettingsFromFeature() override;
  void BtnApplyClick() override;
  void MoveRay(const TVector3f& origin, const TVector3f& direction) override;
  void OpenGLDraw(int32_t mode) override;
  TFeatureModelList* GetModelList() override;

  // ComboBoxName lists the wax guards whose restriction takes the order and
  // that are active or the order's own; the last with the order's wax ID
  // is selected, else the first.
  void FillWaxGuardList();
  // The chosen guard (none for no choice) into the fitting, the order and
  // the skin's wax-trap items; then the fitting is applied.
  void ComboBoxNameChange();
  // The guard an entry of ComboBoxName stands for; null outside the list.
  TWaxGuard* WaxGuardAt(int32_t index) const;
  // The wax-trap transformation takes the fitting's frame turned about its
  // Y axis by Rotation, and the wax trap shows; without a fitting point
  // the wax-trap model is emptied.
  void PlaceWaxTrap();
  // The shell copy the editor shows: the feature's input while it needs
  // rebuilding, else its output; cut open at the lock plane while "File
  // Lock" has no model file.
  void RebuildPreview();
  // The shell's transparency := position x 10.
  void TBEKSkinTransparencyChange();
  // "Advanced" 5 pixels below "Settings", the form as high as both + 35.
  void GroupMainCollapse();

  const TSysModel* PreviewModel() const { return FPreview.get(); }

  // Published; the skin sets it when its wax-trap view button changes, the
  // form does not read it.
  bool HideWaxTrap = false;
  void SetHideWaxTrap(bool hide) override { HideWaxTrap = hide; }

  TOTipFittingsOstravaPanel* PanelEKSkin = nullptr;
  QPushButton* BtnEKSkinClear = nullptr;
  TvoGroup* GroupMain = nullptr;
  QComboBox* ComboBoxName = nullptr;
  // The panel's "Advanced" group; the base's settings group stays hidden
  // (TOTipFittingsFeatureBaseForm::GroupSettings).
  TvoGroup* GroupSettings = nullptr;
  QSlider* TBEKSkinTransparency = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;
  // The fitting, then the wax trap and the shell copy follow.
  void ApplyFitting() override;

 private:
  TFeatureTreeItem* SkinItem(const char* nodeName) const;
  template <class T>
  T* SkinFeature(const char* nodeName) const;
  // The skin's tip-fitting feature; the edited one outside the skin.
  TOTipFittingsFeature* TipFeature() const;
  // The model node after the edited feature in the tree; null for none.
  TPModelFeature* NextModelNode() const;
  void SetWaxTrapTransparency(int32_t level);
  void ApplyDefaults();

  std::unique_ptr<TSysModel> FPreview;
  TFeatureModelList FPreviewList;
  TPModelFeature* FHiddenNode = nullptr;
  bool FOstravaShownOnce = false;
  bool FFillingList = false;
};

void RegisterTipFittingsOstravaEditor();
