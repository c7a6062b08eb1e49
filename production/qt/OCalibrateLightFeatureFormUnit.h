#pragma once
// The light calibration form: an operation feature of the older design whose
// form is the feature. It estimates how the scanner's lights illuminate an
// object from camera pictures of a mirror-like calibration sphere registered
// to the scanner calibration: the pictures are gathered into angular maps
// and a spherical-harmonic lighting model is fitted to the reflection map
// (production/LightCalibrationUnit.h), its progress shown on the info panel.
// The output model passes through untouched; the products are the maps on
// the form and bitmaps in the scratch folder that "c:\temp\" stands for.

#include <memory>
#include <string>

#include "features/qt/OFeatureFormUnit.h"
#include "meshops/voTextureProjectionComponentA.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TLightCalibration;
class TPBNumEdit;
class TPicture;
class TRegisteredPictureList;
class TkuCalibrationComponentA;

// A light picture: a registered picture with a picked point in picture
// pixels (-1, -1 without one).
class TvoRegistratedLightImage : public TvoRegistratedTextureImage {
  WB_CLASS(TvoRegistratedLightImage, TvoRegistratedTextureImage)
  float MarkerX = -1;
  float MarkerY = -1;
};

class TOCalibrateLightFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOCalibrateLightFeatureForm, TOFeatureForm)

 public:
  explicit TOCalibrateLightFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                       QWidget* window = nullptr);
  ~TOCalibrateLightFeatureForm() override;

  void Rebuild() override;
  void RegisterLanguageKeys(const std::string& filter) override;

  TRegisteredPictureList& Pictures() { return *FPictures; }
  TvoRegistratedTextureList& LightImages() { return *FLightImages; }
  TLightCalibration& Light() { return *FLight; }
  void BtnCalibrationBrowseClick();
  // The marker handlers of Image and ImageLight: only with the left button
  // held; (X, Y) in control pixels.
  void MarkerMouse(QLabel* control, int32_t x, int32_t y, bool leftHeld);
  // Where "c:\temp\" stands below the data root.
  static std::string ScratchFolder();

  QListWidget* ListBox = nullptr;
  QPushButton* BtnAdd = nullptr;
  QPushButton* BtnDelete = nullptr;
  QLabel* Image = nullptr;
  QLabel* MarkerShape = nullptr;
  TPBNumEdit* EditCamera = nullptr;
  TPBNumEdit* EditRotation = nullptr;
  QComboBox* ComboBoxRotationUnit = nullptr;
  TPBNumEdit* EditPosition = nullptr;
  QLineEdit* EditCalibrationFile = nullptr;
  QPushButton* BtnCalibrationBrowse = nullptr;
  TPBNumEdit* EditRadius = nullptr;
  TPBNumEdit* EditOffset = nullptr;
  QLabel* LabelPosition = nullptr;
  QLabel* LabelDirection = nullptr;
  QWidget* PanelImages = nullptr;
  QLabel* ImageLight = nullptr;
  QWidget* PanelInfo = nullptr;
  QLabel* LabelSIterations = nullptr;
  QLabel* LabelLIterations = nullptr;
  QLabel* LabelKs = nullptr;
  QLabel* LabelMu = nullptr;
  QLabel* ImageB = nullptr;
  QLabel* ImageBpredicted = nullptr;
  QLabel* ImageLslow = nullptr;
  QLabel* ImageDiffuse = nullptr;
  QPlainTextEdit* Memo = nullptr;
  QLabel* ImageConfidence = nullptr;

 protected:
  void FormShow() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowPicture(QLabel* label, const TPicture& picture);
  void RepaintThrottled();
  void PlaceMarker();

  std::unique_ptr<TvoRegistratedTextureList> FLightImages;
  std::unique_ptr<TkuCalibrationComponentA> FCalibration;
  std::unique_ptr<TLightCalibration> FLight;
  TRegisteredPictureList* FPictures = nullptr;
  int64_t FLastRepaint = 0;
};

// Makes the form known to the document's factory (kind afOCalibrateLight; it
// has no record in the tree file).
void RegisterCalibrateLightForm();
