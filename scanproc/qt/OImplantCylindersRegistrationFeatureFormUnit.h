#pragma once
// The register feature's editor for implant cylinders: each click on a
// scanned cylinder of the cast registers the cylinder's CAD model there,
// cuts the scanned cylinder out of the cast and merges the CAD cylinder in
// its place. The list holds the registered cylinders; Delete takes the
// selected one back and rebuilds the cast from the others. "&Close" ends
// the registration once at least one cylinder is registered.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scanproc/qt/ORegisterFeatureBaseFormUnit.h"
#include "scanproc/ymImplantRegistrationUnit.h"

class QListWidget;
class QPushButton;
class TColorMapForm;
class TSysModel;

class TOImplantCylindersRegistrationFeatureForm : public TORegisterFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOImplantCylindersRegistrationFeatureForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  ~TOImplantCylindersRegistrationFeatureForm() override;

  void UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;
  // The registration ends by "&Close" alone: the workflow waits for it.
  void BtnCancelClick() override {}

  // The hidden Register button follows CanRegister, the hidden OK button
  // whether a cylinder is registered.
  void UpdateButtons();
  void ResetPick();
  // Registers the CAD cylinder at the picked point, then cuts and merges.
  void RegisterCylinder();
  void CutScannedCylinder(const TymImplantCylinderRegistration& registration);
  void MergeCylinder(const TymImplantCylinderRegistration& registration);
  // Removes the selected registration and rebuilds the cast from the rest.
  void DeleteSelected();
  void ListBoxRegisteredCylindersClick();
  void BtnCloseCylindersClick();
  void BtnExportClick();
  void ShowColorMap(double range, double tolerance);
  void HideColorMap();

  // Set by the workflow before it edits the feature.
  TSysModel* CastModel = nullptr;
  TSysModel* CylinderModel = nullptr;
  double CylinderRadius = 12;
  double CylinderOffset = 1.8;

  std::vector<std::unique_ptr<TymImplantCylinderRegistration>> Registrations;
  bool CanRegister = true;
  bool ShowSelected = false;
  std::unique_ptr<TColorMapForm> ColorMap;
  // Asks for the export's file name (empty: none); the save dialog unless
  // set (the tests script it).
  std::function<std::string()> SaveDialog;

  QListWidget* ListBoxRegisteredCylinders = nullptr;
  QPushButton* BtnCloseCylinders = nullptr;
  QPushButton* BtnExport = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FillList();
  // The cast as received with every registered cylinder cut and merged.
  void RebuildCast();
  // The cast as the editor received it: deleting a registration starts
  // again from it.
  std::unique_ptr<TSysModel> FOriginalCast;
};

void RegisterImplantCylindersEditor();
