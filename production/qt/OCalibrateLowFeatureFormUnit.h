#pragma once
// The lower-laser calibration form: an operation feature of the older
// design whose form is the feature. The user links two transform features
// (the registrations that bring the calibration object into place); every
// rebuild maps the object's sixteen nominal markers through both and writes
// them as the calibration-model file of the lower laser. The model passes
// through unchanged.

#include <string>

#include "editing/OperationFormLinksUnit.h"
#include "features/qt/OFeatureFormUnit.h"
#include "production/OCalibrateLowModelUnit.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class TFeatureTreeItem;
class TTreeFileReadContext;

class TOCalibrateLowFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOCalibrateLowFeatureForm, TOFeatureForm)

 public:
  explicit TOCalibrateLowFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                     QWidget* window = nullptr);
  ~TOCalibrateLowFeatureForm() override;

  void Rebuild() override;
  // A transform picked on the settings tab (or while the form is hidden)
  // becomes the first, then the second; a third is ignored.
  void AddFeatureLink(TFeatureTreeItem* item) override;
  void OpenGLDraw(int32_t mode) override;
  void BtnClearClick();
  // Asks for the file, shows it and writes the record at once.
  void Button_SaveCADFileClick();
  // Asks for a file and reads its first record into P.
  void Button_LoadCADFileClick();
  // The named file's first record into P; a file shorter than one record
  // fails and P keeps its values.
  void LoadCADFile(const std::string& fileName);
  // The output file (the save dialog's file name), shown in the edit.
  void SetOutputFile(const std::string& fileName);
  const std::string& GetOutputFile() const { return FSaveFileName; }

  TFeatureTreeItem* FirstTransformItem() const;
  TFeatureTreeItem* SecondTransformItem() const;

  // The calibration record.
  TCalibrateLowPoints P = NominalCalibrateLowPoints();

  // The stored links, parked by the record reader until the tree is read.
  int32_t ParkedFirstTransform = 0;
  int32_t ParkedSecondTransform = 0;
  void ResolveParkedTransforms(const TTreeFileReadContext& context);

  QGroupBox* GroupBoxTransformations = nullptr;
  QListWidget* ListBoxRefModel = nullptr;
  QPushButton* BtnClear = nullptr;
  QLineEdit* Edit_OutputCADFile = nullptr;
  QPushButton* Button_SaveCADFile = nullptr;
  // Hidden: the workflow does not reach them.
  QLineEdit* Edit_InputCADFile = nullptr;
  QPushButton* Button_LoadCADFile = nullptr;
  QCheckBox* ChBoxTransform = nullptr;

 protected:
  void FormShow() override;

 private:
  void EnableAcceptButtons();
  void WriteRecord();

  TFormLink FFirstTransform;
  TFormLink FSecondTransform;
  std::string FSaveFileName;
};

// Makes the form known to the document's factory and its record (kind
// afOCalibrateLow) to the tree file.
void RegisterCalibrateLowForm();
