#pragma once
// The milling preview: an operation feature of the older design whose form
// is the feature. It computes the milling layers of the model above it (a
// copy, optionally united with the faceplate system's safety object and
// lifted by the slice offset) and draws the raw layers, the corrected layers
// and the offset surface; the model passes on unchanged. The milling form
// reads the corrected layers of its previews.
//
// In the milling edition the form keeps four values and the sharp-edge
// limit per faceplate system in the machine-wide settings store; what it
// needs of that edition's skin it asks through IMillingPreviewSkin.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "features/qt/OFeatureFormUnit.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class TPBSuperSpin;
class TvoCreateXYSlicesComponentA;
class TOMillingPreviewFeatureForm;

// What the milling edition's skin tells and does for its previews.
class IMillingPreviewSkin {
 public:
  virtual ~IMillingPreviewSkin() = default;
  virtual std::string FaceplateSystem() const = 0;
  virtual void SetFaceplateSystem(const std::string& System) = 0;
  // The faceplate systems the combo box offers, in order.
  virtual std::vector<std::string> FaceplateSystems() const = 0;
  virtual bool IsRoughPreview(const TOMillingPreviewFeatureForm& Form) const = 0;
  virtual bool StartedForOrder() const = 0;
  // Back to the skin's first step, so that the next step rebuilds all.
  virtual void GoToFirstStep() = 0;
};

// The milling edition's number.
inline constexpr uint8_t kMillingEditionNumber = 5;

class TOMillingPreviewFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOMillingPreviewFeatureForm, TOFeatureForm)

 public:
  explicit TOMillingPreviewFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                       QWidget* window = nullptr);
  ~TOMillingPreviewFeatureForm() override;

  void Rebuild() override;
  void OpenGLDraw(int32_t mode) override;
  void BtnOKClick() override;
  void BtnApplyClick() override;
  void BtnCancelClick() override;
  void PBSpinEditChange();
  void CheckBoxShowClick();
  void EditEKSkinChange();
  void ComboBoxFaceplateSystemChange();
  // Milling edition only; this preview's key in the machine-wide store.
  void ReadMillKeys();
  void WriteMillKeys();
  std::string MillKey() const;

  // The controls into the component, through its setters.
  void CopyControlsToComponent();
  // The component's values into the controls.
  void CopyComponentToControls();
  // The limit the next run uses: track bar / 5000 + 0.8 in the milling
  // edition, else 0.8.
  float SharpEdgeLimit() const;
  // The faceplate system of the skin; empty without one.
  std::string FaceplateSystem() const;
  // The safety object's file for System in the program folder.
  static std::string SafetyObjectFile(const std::string& System);

  TvoCreateXYSlicesComponentA& Component() { return *voCreateXYSlicesComponentA1; }
  IMillingPreviewSkin* Skin = nullptr;

  TPBSuperSpin* PBSpinEditHeadRadius = nullptr;
  TPBSuperSpin* PBSpinEditProbeRadius = nullptr;
  TPBSuperSpin* PBSpinEditProbeLength = nullptr;
  TPBSuperSpin* PBSpinEditShoulderLength = nullptr;
  TPBSuperSpin* PBSpinEditArmRadius = nullptr;
  TPBSuperSpin* PBSpinEditAttackAngle = nullptr;
  TPBSuperSpin* PBSpinEditSliceDistance = nullptr;
  TPBSuperSpin* PBSpinEditMillThickness = nullptr;
  TPBSuperSpin* PBSpinEditSimplifyDistance = nullptr;
  TPBSuperSpin* PBSpinEditSmoothDistance = nullptr;
  TPBSuperSpin* PBSpinEditSliceOffset = nullptr;
  QCheckBox* CheckBoxRemoveSelfIntersection = nullptr;
  QCheckBox* CheckBoxAllowMultiple = nullptr;
  QCheckBox* CheckBoxSimplify = nullptr;
  QCheckBox* CheckBoxSmooth = nullptr;
  QCheckBox* CheckBoxShowOffset = nullptr;
  QCheckBox* CheckBoxShowSlices = nullptr;
  QCheckBox* CheckBoxShowMilling = nullptr;
  // Stored in the tree file's record; never shown.
  QCheckBox* CheckBoxShowMillObject = nullptr;
  QProgressBar* Gauge = nullptr;
  QLabel* LabelObjectCorrected = nullptr;
  QLabel* LabelMaxCorrectionText = nullptr;
  QLabel* LabelMaxCorrection = nullptr;
  QLabel* ImageMillingSetup = nullptr;
  QLabel* ImageCircle = nullptr;

  QWidget* PanelEKSkinMilling = nullptr;
  QGroupBox* GroupBoxEKSkinSettings = nullptr;
  TPBSuperSpin* EditEKSkinHeadRadius = nullptr;
  TPBSuperSpin* EditEKSkinSliceDistance = nullptr;
  TPBSuperSpin* EditEKSkinMillThickness = nullptr;
  TPBSuperSpin* EditEKSkinOffset = nullptr;
  QSlider* TrackBarSharpEdges = nullptr;
  QPushButton* BtnEKSkinApply = nullptr;
  QComboBox* ComboBoxFaceplateSystem = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  bool MillingEdition() const;
  void EnableApply(bool enabled);

  std::unique_ptr<TvoCreateXYSlicesComponentA> voCreateXYSlicesComponentA1;
  bool FLoading = false;
  bool FApplyEnabled = true;
  std::string FShownSystem;
};

// Makes the form known to the document's factory and its record (kind
// afOMillPreview) to the tree file.
void RegisterMillingPreviewForm();
