#pragma once
// The load-file source's editor: the file name with Browse, what the named
// file holds (refreshed twice a second while the editor shows), stepping
// through the files of the same folder and extension with Page Up and Page
// Down, and the load options. A new source opens the file dialog by itself.
//
// Stepping keeps its folder in the editor: the feature is given the stepped
// file with its folder, and the process's current folder is left alone.

#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>

#include "features/qt/SFeatureBaseFormUnit.h"

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TSFileFeature;
class TvoGroup;

// The open dialog of model files: starts in InitialDir with InitialFile
// chosen when it is not empty; Filter lists "description|patterns" pairs.
// Answers false when cancelled, else the chosen file in FileName.
using TModelOpenDialog = std::function<bool(const std::string& initialDir, const std::string& initialFile,
                                            const std::string& filter, std::string& fileName)>;
// Installs the dialog Browse asks (empty: a Qt file dialog); answers the
// previous one.
TModelOpenDialog SetModelOpenDialog(TModelOpenDialog dialog);
// Runs the installed open dialog (else a Qt file dialog, with a preview of
// the selected model when Preview is set) with every model format.
bool RunModelOpenDialog(const std::string& initialDir, const std::string& initialFile, std::string& fileName,
                        bool Preview = false);
// The same dialog with another filter ("description|patterns" pairs).
bool RunOpenDialog(const std::string& initialDir, const std::string& initialFile, const std::string& filter,
                   std::string& fileName, bool Preview = false);
// The facet count of a binary STL, when the file is one (its size fits the
// count); a text STL or a ".z3" twin has no count at offset 80.
bool BinaryStlFacetCount(const std::string& fileName, uint32_t& count);
// A Qt name-filter list from "description|patterns|..." pairs.
QStringList ModelDialogFilters(const std::string& filter);
// The load-file editors' row of the file name's edit "EditSFile" and its
// "BtnBrowse" on Group, as a layout for the caller to place.
QHBoxLayout* NewFileNameRow(QWidget* group, QLineEdit*& edit, QPushButton*& browse);
// A file's folder as the browse-folder settings keep it: without its
// trailing separator, except for the root.
std::string FolderSetting(const std::string& fileName);

class TSFileFeatureBaseForm : public TSFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TSFileFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;
  void UpdateLanguage() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  // The base Apply, then Apply is disabled.
  void BtnApplyClick() override;

  // The element label from the named file; with an empty name and
  // BrowseOnFirstLoad, Browse.
  void UpdateTimerTimer();
  void BtnBrowseClick();
  // Any setting changed: Apply is enabled.
  void SetControlStates();
  // A group folded or unfolded: the form takes the groups' new heights.
  void GroupSettingsCollapse();
  // Page Up and Page Down on the editor's controls; whether the key was one.
  bool EditSFileKeyDown(int key);
  // The files of the edited file's folder with its extension; false when the
  // file does not exist or the folder holds none.
  bool StartFileStepping();
  bool StepToNextFile();
  bool StepToPreviousFile();
  void StopFileStepping();
  int32_t SteppingPosition() const { return FPosition; }
  const std::string& SteppingFolder() const { return FStepFolder; }

  // A new source opens its file dialog as soon as it is idle.
  bool BrowseOnFirstLoad = true;

  TvoGroup* GroupFileName = nullptr;
  QLabel* LabelElementCount = nullptr;
  QLineEdit* EditSFile = nullptr;
  QPushButton* BtnBrowse = nullptr;
  TvoGroup* GroupSettings = nullptr;
  QCheckBox* ChBoxSwapNormals = nullptr;
  QCheckBox* ChBoxBringToCenter = nullptr;
  QCheckBox* ChBoxLookForZ3 = nullptr;
  QCheckBox* TntCheckBoxSnapSpline = nullptr;
  QCheckBox* ChBoxRepairModel = nullptr;
  QTimer* UpdateTimer = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TSFileFeature* FileFeature() const;
  std::string Text(const char* key, const char* text) const;
  // The edit takes the file at Position of the stepping list.
  void TakeSteppedFile();

  QStringList FStepFiles;
  std::string FStepFolder;
  int32_t FPosition = -1;
  bool FShownOnce = false;
};
