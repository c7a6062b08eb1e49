#pragma once
// The feature forms of a skin's tree as the skins reach them, over the
// forms' widgets: controls found by the names the feature-tree file stores,
// their values in the presets file's form, the presets store applied and
// filled through the form-defaults file's rules, the editors of feature
// objects made by their class names, and the scan settings dialog.

#include <functional>
#include <string>

#include "skins/SkinHostUnit.h"

// What a form of a higher folder offers the skins beyond its controls. Each
// answers null or false for a form that is not its own.
struct TSkinFormAccess {
  std::function<TvoSelectionComponentA*(TObject* form)> Selection;
  std::function<bool(TObject* form, const std::string& operation)> Operation;
  std::function<bool(TObject* form, const TMatrix4x4f& placement)> Placement;
};
// Registered once per form class (again: replaced) when the form class is
// registered.
void SetSkinFormAccess(const std::string& formClass, TSkinFormAccess access);

class TSkinFormsQt : public ISkinForms {
 public:
  bool HasControl(TObject* form, const std::string& control) const override;
  std::string ControlValue(TObject* form, const std::string& control) const override;
  bool SetControlValue(TObject* form, const std::string& control, const std::string& value) override;
  std::string ControlItemText(TObject* form, const std::string& control, int32_t index) const override;
  bool SetControlVisible(TObject* form, const std::string& control, bool visible) override;
  int32_t ControlItemCount(TObject* form, const std::string& control) const override;
  std::string ControlListText(TObject* form, const std::string& control, int32_t index) const override;
  bool SetControlPage(TObject* form, const std::string& control, int32_t page) override;
  bool RunFormOperation(TObject* form, const std::string& operation) override;
  bool FormFlag(TObject* form, const std::string& flag) const override;
  std::vector<TFormRay> PlaneCutRays(TObject* form) const override;
  bool SetPlaneCutRays(TObject* form, TSysModel& model, const std::vector<TFormRay>& rays) override;
  TvoSelectionComponentA* FormSelection(TObject* form) override;
  bool StrokeParameters(TObject* form, std::vector<TAddMaterialPars>& params) const override;
  bool SetControlColor(TObject* form, const std::string& control, uint32_t color) override;
  bool SetFormPlane(TObject* form, const TVector3f& point, const TVector3f& normal) override;
  bool SetFormPlacement(TObject* form, const TMatrix4x4f& placement) override;
  bool SetControlCaption(TObject* form, const std::string& control, const std::string& caption) override;
  bool SetControlTop(TObject* form, const std::string& control, int32_t top) override;
  int32_t ControlBottom(TObject* form, const std::string& control) const override;
  bool SetControlHeight(TObject* form, const std::string& control, int32_t height) override;
  void SetFormHeight(TObject* form, int32_t height) override;
  void ApplyPresets(const TXMLHandler& store, TFeatureTreeItem* firstItem) override;
  void StorePreset(TXMLHandler& store, const std::string& rootName, TObject* form, const std::string& control) override;
  bool SetEditorForm(TAssyForm& document, TObject* feature, const std::string& formClass,
                     const std::string& caption) override;
  int32_t ShowModal(TObject* form) override;
  bool ScanSettingsApplied(TObject* scanSettings) const override;
  void ApplyScanSettings(TObject* scanSettings) override;
  std::vector<std::string> AppliedScanSettingsPages(TObject* scanSettings) const override;
  void LinkScanSettings(TObject* scanForm, TObject* scanSettings) override;
  int32_t ScanState(TObject* scanForm) const override;
  void SetScanState(TObject* scanForm, int32_t state) override;
  int32_t ScannerType(TObject* scanForm) const override;
  TkuMotionPlanningComponentA* ScanPlanner(TObject* scanForm) override;
  TSysModel* RawPointModel(TObject* scanForm) override;
  bool AssignCalibration(TObject* form, TkuCalibrationComponentA* calibration) override;
  bool UseScanSelectionHandler(TObject* scanForm, TObject* splineCloseForm) override;
  bool ControlRange(TObject* form, const std::string& control, int32_t& minimum, int32_t& maximum) const override;
  // Orthodontic casts
  bool SetReleaseInputCopy(TObject* decimateForm, bool release) override;
  const TSysModel* ScanSelection(TObject* scanForm, bool bridge) override;
  // The pontic flow and the virtual shell.
  bool SetRegistrationEditorHelp(TObject* feature, const std::string& picture, int32_t pictureLeft,
                                 const std::string& lastLine) override;
  bool SetEditorDone(TObject* form, std::function<void()> done) override;
  // Implant workflow
  bool SetControlCollapsed(TObject* form, const std::string& control, bool collapsed) override;
  bool SetControlDown(TObject* form, const std::string& control, bool down) override;
  bool SetControlEnabled(TObject* form, const std::string& control, bool enabled) override;
  bool SetControlPicture(TObject* form, const std::string& control, const std::string& file, int32_t left) override;
  bool SetImplantCylinderEditing(TObject* editor, const TImplantCylinderEditing& editing) override;
  std::vector<std::unique_ptr<TymImplantCylinderRegistration>> ImplantCylinderRegistrations(
      TObject* editor) const override;
  bool ShowImplantColorMap(TObject* editor, bool show, double range, double tolerance) override;
};
