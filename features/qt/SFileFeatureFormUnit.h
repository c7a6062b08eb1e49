#pragma once
// The load-file sources of the older design, where the form is the feature:
// the file source, and the input-file and reference-file sources of the
// quality-control edition, which add a visibility switch for the model node
// below them. Each loads one model file into the model node below it.

#include <cstdint>
#include <functional>
#include <string>

#include "features/FeatureInterfaceUnit.h"
#include "features/qt/SFeatureFormUnit.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QTimer;
class TvoGroup;

class TSFileFeatureForm : public TSFeatureForm, public IFileSourceForm {
  Q_OBJECT
  WB_CLASS(TSFileFeatureForm, TSFeatureForm)

 public:
  explicit TSFileFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);

  // Stores a new name and shows it in the edit.
  void SetFileName(const std::string& value) override;
  const std::string& GetFileName() const { return FFileName; }
  std::string GetSourceFileName() const override { return FFileName; }
  void SetAfterLoad(TObject* skin, std::function<void()> callback) override;
  TObject* GetAfterLoadSkin() const { return FAfterLoadSkin; }
  // Reads the file into the model node below. Failures say so and leave the
  // state rsRebuilding.
  void Rebuild() override;
  // The file that the stored name reads: the name itself, or for a relative
  // name that names no file from the working folder, the program folder's
  // file of that name when there is one.
  static std::string FileToLoad(const std::string& name);
  void BtnOKClick() override;
  void PopupMenuMR_ReloadFileClick(TObject* sender);  // NOLINT(readability-identifier-naming)
  void UpdateLanguage() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  // The element label from the named file; runs only while shown.
  void UpdateTimerTimer();
  void TimerTimer();
  void BtnBrowseClick();
  // A group folded or unfolded: Advanced moves below Settings, the form
  // takes the groups' heights.
  void GroupCollapse();

  TvoGroup* GroupSettings = nullptr;
  QLabel* TntLabel1 = nullptr;
  QLineEdit* EditSFile = nullptr;
  QPushButton* BtnBrowse = nullptr;
  QLabel* LabelElementCount = nullptr;
  TvoGroup* GroupAdvanced = nullptr;
  QCheckBox* ChBoxSwapNormals = nullptr;
  QCheckBox* ChBoxBringToCenter = nullptr;
  QCheckBox* ChBoxLookForZ3 = nullptr;
  QCheckBox* ChBoxRepairModel = nullptr;
  QWidget* panelOsmarSkin = nullptr;
  QPushButton* TntButton1 = nullptr;
  QLineEdit* EditOsmarFile = nullptr;
  TFeatureMenuItem* PopupMenuMR_ReloadFile = nullptr;  // NOLINT(readability-identifier-naming)
  QTimer* UpdateTimer = nullptr;
  QTimer* Timer = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  std::string Text(const char* key, const char* text) const;
  void ShowOsmarPanel();

  std::string FFileName;
  TObject* FAfterLoadSkin = nullptr;
  std::function<void()> FAfterLoad;
};

class TSInputFileFeatureForm : public TSFileFeatureForm {
  Q_OBJECT
  WB_CLASS(TSInputFileFeatureForm, TSFileFeatureForm)

 public:
  explicit TSInputFileFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                  QWidget* window = nullptr);
  // Toggles "Visible" and shows or hides the model node below.
  void ModelVisibleClick(TObject* sender);

  TFeatureMenuItem* ModelVisible = nullptr;

 protected:
  // Whether the switch also reaches a model-node object.
  bool FTogglesModelObject = true;
};

class TSReferenceFileFeatureForm : public TSInputFileFeatureForm {
  Q_OBJECT
  WB_CLASS(TSReferenceFileFeatureForm, TSInputFileFeatureForm)

 public:
  explicit TSReferenceFileFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                      QWidget* window = nullptr);
};
