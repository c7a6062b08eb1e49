#pragma once
// The windows of the body-scanner input-file source: its editor, which holds
// the model file's name with Browse, and the modal STL import dialog that
// its rebuild asks through the feature UI service for each STL file (plain
// STL or body-scanner file with the picture to lay onto the model).

#include <string>

#include "features/qt/BaseFeatureFormUnit.h"
#include "features/qt/SFeatureBaseFormUnit.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TSFileKVXFeature;
class TvoGroup;

class TSFileKVXFeatureBaseForm : public TSFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TSFileKVXFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;
  // The open dialog (with a model preview when the feature asks for it) at
  // the edit's name in the model folder; an accepted file goes into the
  // edit, its folder into the setting when the feature says so, and OK is
  // clicked.
  void BtnBrowseClick();
  void GroupCollapse();

  TvoGroup* GroupFileName = nullptr;
  QLineEdit* EditSFile = nullptr;
  QPushButton* BtnBrowse = nullptr;

 protected:
  void FormShow() override;

 private:
  TSFileKVXFeature* KVXFeature() const;
};

class TSFileKVX_STLimportForm : public TBaseFeatureForm {  // NOLINT(readability-identifier-naming)
  Q_OBJECT
 public:
  explicit TSFileKVX_STLimportForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  // The feature whose settings the dialog shows and stores, and the model
  // file it is about to load.
  void Bind(TSFileKVXFeature* feature, const std::string& modelFile);
  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;
  // OK closes with Accepted, Cancel (and Escape) with Rejected; the settings
  // are stored either way.
  void AcceptForm() override { done(Accepted); }
  void CancelForm() override { done(Rejected); }
  // The picture dialog at the edit's name; an accepted file goes into it.
  void BtnBrowseClick();
  // The body-scanner controls are enabled while rbTavor is checked.
  void RadioClick();
  void GroupCollapse();

  TvoGroup* GroupSTLType = nullptr;
  QRadioButton* rbNormal = nullptr;
  QRadioButton* rbTavor = nullptr;
  TvoGroup* GroupTavor = nullptr;
  QLabel* lblBitmapFilename = nullptr;
  QLineEdit* editBitmapFilename = nullptr;
  QPushButton* btnBrowse = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  TSFileKVXFeature* FBound = nullptr;
  std::string FModelFile;
};
