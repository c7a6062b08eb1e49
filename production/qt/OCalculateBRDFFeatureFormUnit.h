#pragma once
// The reflectance calculation form: an operation feature of the older design
// whose form is the feature. From camera pictures taken under three lights
// (each picture with its camera, rotation, position and light), the scanner
// calibration and each light's diffuse and specular angular maps, it measures
// how the output model's surface reflects (production/CalculateBRDFUnit.h)
// and stores the result as facet materials and vertex colours on a copy of
// the input.

#include <memory>
#include <string>

#include "features/qt/OFeatureFormUnit.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class TPBNumEdit;
class TRegisteredPictureList;
class TvoTextureProjectionComponentA;

class TOCalculateBRDFFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOCalculateBRDFFeatureForm, TOFeatureForm)

 public:
  explicit TOCalculateBRDFFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                      QWidget* window = nullptr);
  ~TOCalculateBRDFFeatureForm() override;

  // Returns silently, changing nothing, while an input needs rebuilding or
  // when the calibration file or one of the six light maps is missing.
  void Rebuild() override;
  void RegisterLanguageKeys(const std::string& filter) override;

  // Asks for a file name and writes the output model's materials as a
  // reflectance definition file; an error of the file raises.
  void BtnSaveClick();
  // Writes the definition file without the dialog.
  void SaveDefinitionFile(const std::string& fileName);
  void BtnBrowseCalibrationClick();
  // Shared by the six Browse buttons of the light maps: the picture chosen
  // goes into the edit beside Button.
  void BtnDiffuse0Click(QPushButton* button);

  TRegisteredPictureList& Pictures() { return *FPictures; }
  TvoTextureProjectionComponentA& Projection() { return *FProjection; }
  double RefractiveIndex() const { return FRefractiveIndex; }
  double Ks() const { return FKs; }

  QListWidget* ListBox = nullptr;
  QLabel* LabelCamera = nullptr;
  QLabel* LabelRotation = nullptr;
  QLabel* LabelPosition = nullptr;
  TPBNumEdit* EditLight = nullptr;
  QPushButton* BtnAdd = nullptr;
  QPushButton* BtnRemove = nullptr;
  QPushButton* BtnClear = nullptr;
  QLabel* Image = nullptr;
  QWidget* PanelSetup = nullptr;
  QLineEdit* EditCalibrationFile = nullptr;
  QPushButton* BtnBrowseCalibration = nullptr;
  // Diffuse and specular map of light l at [l].
  QLineEdit* EditLightDiffuse[3] = {};
  QLineEdit* EditLightSpecular[3] = {};
  QPushButton* BtnDiffuse[3] = {};
  QPushButton* BtnSpecular[3] = {};
  QProgressBar* ProgressBar = nullptr;

 protected:
  void FormShow() override;

 private:
  double FRefractiveIndex = 1.5;
  double FKs = 0.4;
  std::unique_ptr<TvoTextureProjectionComponentA> FProjection;
  TRegisteredPictureList* FPictures = nullptr;
};

// Makes the form known to the document's factory (kind afOCalculateBRDF; it
// has no record of its own in the tree file).
void RegisterCalculateBRDFForm();
