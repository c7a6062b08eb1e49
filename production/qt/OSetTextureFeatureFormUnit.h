#pragma once
// The set-texture form: an operation feature of the older design whose form
// is the feature. It colours the output model from camera pictures that are
// registered to the scanner calibration (each with its camera, turntable
// rotation and linear-axis position): the texture-projection component it
// holds keeps the picture list and does the projection; the form edits the
// list, hands the component the calibration file and the texture size and
// scale, and draws the selected picture's camera into the 3-D view as a
// small see-through rectangle.

#include <memory>
#include <string>

#include "features/qt/OFeatureFormUnit.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class TPBNumEdit;
class TRegisteredPictureList;
class TkuCalibrationComponentA;
class TvoTextureProjectionComponentA;

class TOSetTextureFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOSetTextureFeatureForm, TOFeatureForm)

 public:
  explicit TOSetTextureFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                   QWidget* window = nullptr);
  ~TOSetTextureFeatureForm() override;

  void Rebuild() override;
  void OpenGLDraw(int32_t mode) override;
  void RegisterLanguageKeys(const std::string& filter) override;

  // The picture list's handlers (shared with the light and reflectance forms).
  TRegisteredPictureList& Pictures() { return *FPictures; }
  void BtnCalibrationBrowseClick();
  // The scale the track bar gives the component: position / 10.
  float TextureScale() const;
  TvoTextureProjectionComponentA& Projection() { return *voTextureProjectionComponentA1; }
  // The 40 x 30 rectangle drawn at the selected picture's camera.
  TSysModel& CameraFrame() { return *FCameraFrame; }
  // Whether the last draw placed the camera frame.
  bool CameraFrameDrawn() const { return FCameraFrameDrawn; }

  // The track bar's position, stored with the form's state: the tree file
  // keeps no track bars of its own.
  int32_t GetTextureScale_SAVE() const;      // NOLINT(readability-identifier-naming)
  void SetTextureScale_SAVE(int32_t value);  // NOLINT(readability-identifier-naming)
  static void DeclareProperties(TPropertyTable<TOSetTextureFeatureForm>& p) { WB_PROPERTY(TextureScale_SAVE); }

  QListWidget* ListBox = nullptr;
  QPushButton* BtnAdd = nullptr;
  QPushButton* BtnDelete = nullptr;
  QLabel* Image = nullptr;
  TPBNumEdit* EditCamera = nullptr;
  TPBNumEdit* EditRotation = nullptr;
  QComboBox* ComboBoxRotationUnit = nullptr;
  TPBNumEdit* EditPosition = nullptr;
  QGroupBox* GroupBoxGeneral = nullptr;
  QLineEdit* EditCalibrationFile = nullptr;
  QPushButton* BtnCalibrationBrowse = nullptr;
  QComboBox* ComboBoxTextureWidth = nullptr;
  QComboBox* ComboBoxTextureHeight = nullptr;
  QSlider* TrackBarTextureScale = nullptr;

 protected:
  void FormShow() override;

 private:
  // The calibration of the camera frame, read again when the file name
  // changed; false without a usable one.
  bool FrameCalibration();

  std::unique_ptr<TvoTextureProjectionComponentA> voTextureProjectionComponentA1;
  TRegisteredPictureList* FPictures = nullptr;
  std::unique_ptr<TSysModel> FCameraFrame;
  std::unique_ptr<TkuCalibrationComponentA> FCalibration;
  std::string FCalibrationRead;
  bool FCalibrationUsable = false;
  bool FCameraFrameDrawn = false;
};

// Makes the form known to the document's factory and its record (kind
// afOSetTexture) to the tree file.
void RegisterSetTextureForm();
