/*
 * Edits the settings of a load-file source and offers the open dialog and file name helpers that
 * go with it. The name in EditSFile is the centre: typing, Browse and Page Up or Page Down change
 * it, the timer describes the file it names, and CopySettingsToFeature hands it to the feature
 * with the check boxes. Browse finishes with OK and stepping with Apply. The stepping list, its
 * folder and its position form one state, which StartFileStepping fills, StopFileStepping empties
 * and TakeSteppedFile reads.
 */
#include "features/qt/SFileFeatureBaseFormUnit.h"

#include <QCheckBox>
#include <QCollator>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <fstream>
#include <memory>

#include "features/SFileFeatureUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/qeDialogUnitQt.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

// The open dialog's file types, translated like the program's other resource
// texts.
WB_RESOURCESTRING(SFileFeatureBaseFormUnit, strOpenFilter,
                  "All model files|*.stl;*.dfm;*.pts;*.scp;*.pta;*.asc;*.wrl;*.ply;*.z3;*.tbs;*.igs;*.dxf|STL binary "
                  "(*.stl)|*.stl|Points (*.pts)|*.pts|Scan points (*.scp)|*.scp|Difference Map (*.dfm)|*.dfm|Quorin "
                  "file (*.qvm)|*.qvm|Points Advandced (*.pta)|*.pta|Points (*.asc)|*.asc|VRML file (*.wrl)|*.wrl|Ply "
                  "file (*.ply)|*.ply|Quorin compressed (*.z3)|*.z3|TBS file|*.tbs|IGES (*.igs)|*.igs|Ansys shell "
                  "(*.dat)|*.dat|DXF (*.dxf)|*.dxf");

using TLabelText = TTextKey;
// Each pairs a translation key with the text that is used as it stands when there is no assembly
// form to translate it.
constexpr TLabelText kVerticesTriangles{"Mordana_SFileFBF_VerticesTriangles", "Vertices / Triangles : -"};
constexpr TLabelText kTriangles{"Mordana_SFileFBF_Triangles", "Triangles"};
constexpr TLabelText kPoints{"Mordana_SFileFBF_Points", "Points"};
constexpr TLabelText kUnknownFormat{"Mordana_SFileFBF_UnknownFormat", "Unknown file format!"};
constexpr TLabelText kNotExists{"Mordana_SFileFBF_NotExists", "File does not exist"};

// Windows virtual-key codes of Page Up and Page Down. EditSFileKeyDown expects these, not Qt::Key
// values; eventFilter does the translation.
constexpr int kVKPrior = 33;
constexpr int kVKNext = 34;

// A binary STL's 80-byte header, its facet count and 50 bytes per facet.
constexpr int64_t kStlHeaderSize = 84;
// Twelve 4-byte floats for the normal and the three corners, and a 2-byte attribute: 12 * 4 + 2 =
// 50.
constexpr int64_t kStlFacetSize = 50;

// The slot is made on the first call, so it exists even when a static initialiser of another unit
// installs a dialog. All editors share it.
TModelOpenDialog& OpenDialogSlot() {
  static TModelOpenDialog dialog;
  return dialog;
}

bool QtOpenDialog(const std::string& initialDir, const std::string& initialFile, const std::string& filter,
                  std::string& fileName, bool preview) {
  std::unique_ptr<QFileDialog> made;
  if (preview)
    made = std::make_unique<TOpenPictureDialogThread>(FeatureMainWindow());
  else
    made = std::make_unique<QFileDialog>(FeatureMainWindow());
  QFileDialog& dialog = *made;
  dialog.setDirectory(QString::fromStdString(initialDir));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilters(ModelDialogFilters(filter));
  if (!initialFile.empty()) dialog.selectFile(QString::fromStdString(initialFile));
  // Cancelling leaves fileName as the caller passed it.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  fileName = dialog.selectedFiles().front().toStdString();
  return true;
}

}  // namespace

// The size of a binary STL has to be what the count in its header says.
bool BinaryStlFacetCount(const std::string& fileName, uint32_t& count) {
  if (!FileExists(fileName)) return false;
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return false;
  in.seekg(80);
  unsigned char bytes[4];
  // A file shorter than 84 bytes fails here, because the seek to 80 or the read of the four count
  // bytes cannot be completed.
  if (!in.read(reinterpret_cast<char*>(bytes), 4)) return false;
  // The count is stored little-endian and is put together byte by byte, so the host's byte order
  // does not matter: 0C 00 00 00 gives 12. It is written before the size is checked, so callers
  // may use count only when the answer is true.
  count = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
          static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  // Twelve facets need 84 + 50 * 12 = 684 bytes. The count is widened to 64 bits first, since a
  // large one times 50 does not fit into 32 bits.
  return GetFileSize64(fileName) == kStlHeaderSize + kStlFacetSize * static_cast<int64_t>(count);
}

// The edit and the button become children of group, while the row itself has no parent until the
// caller adds it to a layout. The edit takes the spare width.
QHBoxLayout* NewFileNameRow(QWidget* group, QLineEdit*& edit, QPushButton*& browse) {
  auto* row = new QHBoxLayout;
  edit = new QLineEdit(group);
  edit->setObjectName(QStringLiteral("EditSFile"));
  edit->setMinimumWidth(260);
  browse = NewButton(group, "BtnBrowse", "&Browse", "!Mordana_SFileFBF_Browse");
  row->addWidget(edit, 1);
  row->addWidget(browse);
  return row;
}

// "/scans/a/part.stl" gives "/scans/a", and "/part.stl" keeps "/" because the last remaining
// character is not removed. A name without a folder gives an empty string.
std::string FolderSetting(const std::string& fileName) {
  std::string folder = ExtractFilePath(fileName);
  while (folder.size() > 1 && IsPathSeparator(folder.back())) folder.pop_back();
  return folder;
}

bool RunModelOpenDialog(const std::string& initialDir, const std::string& initialFile, std::string& fileName,
                        bool Preview) {
  return RunOpenDialog(initialDir, initialFile, LoadTranslatedResString(strOpenFilter), fileName, Preview);
}

bool RunOpenDialog(const std::string& initialDir, const std::string& initialFile, const std::string& filter,
                   std::string& fileName, bool Preview) {
  const TModelOpenDialog& dialog = OpenDialogSlot();
  // Preview reaches the Qt dialog only; an installed dialog is not told about it.
  return dialog ? dialog(initialDir, initialFile, filter, fileName)
                : QtOpenDialog(initialDir, initialFile, filter, fileName, Preview);
}

TModelOpenDialog SetModelOpenDialog(TModelOpenDialog dialog) {
  // The slot is assigned again right after the move, because a moved-from std::function has no
  // specified content. The caller can install the returned dialog again to undo the change.
  TModelOpenDialog previous = std::move(OpenDialogSlot());
  OpenDialogSlot() = std::move(dialog);
  return previous;
}

QStringList ModelDialogFilters(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
  QStringList filters;
  // Parts are taken two at a time, so a last description without patterns is dropped. "Points
  // (*.pts)|*.pts" becomes "Points (*.pts)", and "TBS file|*.tbs" becomes "TBS file (*.tbs)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    // The description's own "(*.x)" is replaced by the patterns themselves.
    if (qsizetype open = description.lastIndexOf(QLatin1Char('(')); open > 0) description.truncate(open);
    QString patterns = parts[i + 1];
    // Qt separates the patterns of a name filter by spaces, not by semicolons.
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << description.trimmed() + QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  return filters;
}

TSFileFeatureBaseForm::TSFileFeatureBaseForm(TComponent* owner, QWidget* window) : TSFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Open"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_SFileFBF_Caption"));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);

  GroupFileName = NewGroup(ClientPanel, "GroupFileName", "File name", "!Mordana_SFileFBF_GroupFileName");
  auto* file = new QVBoxLayout(GroupFileName);
  LabelElementCount = NewLabel(GroupFileName, "LabelElementCount", kVerticesTriangles.Text, "!Mordana_SFileFBF_Number");
  file->addWidget(LabelElementCount);
  file->addLayout(NewFileNameRow(GroupFileName, EditSFile, BtnBrowse));
  client->addWidget(GroupFileName);

  GroupSettings = NewGroup(ClientPanel, "GroupSettings", "Settings", "!Mordana_Common_GroupSettings");
  auto* boxes = new QVBoxLayout(GroupSettings);
  ChBoxSwapNormals =
      NewCheckBox(GroupSettings, "ChBoxSwapNormals", "Swap normals", /*checked=*/false, "!Mordana_SFileFBF_Swap");
  ChBoxBringToCenter = NewCheckBox(GroupSettings, "ChBoxBringToCenter", "Bring to center", /*checked=*/false,
                                   "!Mordana_SFileFBF_BringCenter");
  ChBoxLookForZ3 =
      NewCheckBox(GroupSettings, "ChBoxLookForZ3", "Look for z3 file", /*checked=*/true, "!Mordana_SFileFBF_LookForZ3");
  TntCheckBoxSnapSpline = NewCheckBox(GroupSettings, "TntCheckBoxSnapSpline", "Snap spline to model",
                                      /*checked=*/false, "!Mordana_SFileFBF_SnapSplineToModel");
  ChBoxRepairModel = NewCheckBox(GroupSettings, "ChBoxRepairModel", "Repair model", /*checked=*/false,
                                 "!Mordana_SFileFBF_RepairModel");
  for (QCheckBox* box : {ChBoxSwapNormals, ChBoxBringToCenter, ChBoxLookForZ3, TntCheckBoxSnapSpline, ChBoxRepairModel})
    boxes->addWidget(box);
  client->addWidget(GroupSettings);
  // Each group is as high as its controls when unfolded.
  FitGroups({GroupFileName, GroupSettings}, [this] { GroupSettingsCollapse(); });
  UpdateTimer = NewTimer(this, "UpdateTimer", 500, [this] { UpdateTimerTimer(); });

  // The signals are connected after the boxes have got their initial states, so building the form
  // does not count as a change of settings.
  connect(BtnBrowse, &QPushButton::clicked, this, [this] { BtnBrowseClick(); });
  connect(EditSFile, &QLineEdit::textChanged, this, [this] { SetControlStates(); });
  for (QCheckBox* box : {ChBoxSwapNormals, ChBoxBringToCenter, ChBoxLookForZ3, TntCheckBoxSnapSpline, ChBoxRepairModel})
    connect(box, &QCheckBox::toggled, this, [this] { SetControlStates(); });
  // A key press goes to the control that has the focus, so the filter sits on each of these for
  // Page Up and Page Down to step from whichever is focused.
  for (QWidget* w :
       std::initializer_list<QWidget*>{EditSFile, BtnBrowse, BtnOK, BtnCancel, BtnApply, ChBoxSwapNormals,
                                       ChBoxBringToCenter, ChBoxLookForZ3, TntCheckBoxSnapSpline, ChBoxRepairModel})
    w->installEventFilter(this);
}

// Null when no feature is set or when it is of another kind; the callers here check for it.
TSFileFeature* TSFileFeatureBaseForm::FileFeature() const { return dynamic_cast<TSFileFeature*>(GetFeature()); }

std::string TSFileFeatureBaseForm::Text(const char* key, const char* text) const {
  return FAssemblyForm ? FAssemblyForm->Text(key, text) : std::string(text);
}

void TSFileFeatureBaseForm::GroupSettingsCollapse() {
  // The client panel's layout first, so that the form's sees its new size.
  ClientPanel->layout()->activate();
  ClientPanel->updateGeometry();
  if (QLayout* form = layout()) form->activate();
}

// ---- Showing and hiding

void TSFileFeatureBaseForm::FormShow() {
  // Done on the first show only, so settings the user has unfolded stay unfolded when the editor
  // is shown again.
  if (!FShownOnce) {
    FShownOnce = true;
    if (FAssemblyForm) FAssemblyForm->ApplyTheme(AsObject());
    GroupSettings->SetCollapsed(/*value=*/true);
  }
  TSFeatureBaseForm::FormShow();
  // Runs from the event loop once the show has finished. With an empty name the call opens the
  // modal file dialog, which would otherwise hold up the show itself.
  QTimer::singleShot(0, this, [this] { UpdateTimerTimer(); });
  if (!EditSFile->text().isEmpty()) StartFileStepping();
  SetControlStates();
}

void TSFileFeatureBaseForm::FormHide() {
  // The list is dropped with the timer; the next FormShow reads the folder again and so sees files
  // added or removed meanwhile.
  UpdateTimer->stop();
  StopFileStepping();
  TSFeatureBaseForm::FormHide();
}

// ---- Settings

void TSFileFeatureBaseForm::CopySettingsToFeature() {
  TSFileFeature* feature = FileFeature();
  // GetSettingsFromFeature fills the controls one after the other. A copy made in between would
  // overwrite feature settings not yet shown with the old states of their boxes.
  if (FLoadingSettings || !feature) return;
  feature->SetFileName(EditSFile->text().toStdString());
  feature->SwapNormals = ChBoxSwapNormals->isChecked();
  feature->BringToCenter = ChBoxBringToCenter->isChecked();
  feature->LookForZ3 = ChBoxLookForZ3->isChecked();
  feature->SnapSpline = TntCheckBoxSnapSpline->isChecked();
  feature->RepairModel = ChBoxRepairModel->isChecked();
}

void TSFileFeatureBaseForm::GetSettingsFromFeature() {
  FLoadingSettings = true;
  // Without a file feature the controls keep what they show.
  if (TSFileFeature* feature = FileFeature()) {
    EditSFile->setText(QString::fromStdString(feature->GetFileName()));
    ChBoxSwapNormals->setChecked(feature->SwapNormals);
    ChBoxBringToCenter->setChecked(feature->BringToCenter);
    ChBoxLookForZ3->setChecked(feature->LookForZ3);
    TntCheckBoxSnapSpline->setChecked(feature->SnapSpline);
    ChBoxRepairModel->setChecked(feature->RepairModel);
  }
  FLoadingSettings = false;
}

void TSFileFeatureBaseForm::SetControlStates() { SetApplyEnabled(/*value=*/true); }

void TSFileFeatureBaseForm::BtnApplyClick() {
  TSFeatureBaseForm::BtnApplyClick();
  // Comes after the base's work, so a change signal raised while applying cannot leave Apply
  // enabled.
  SetApplyEnabled(/*value=*/false);
}

// ---- Language

void TSFileFeatureBaseForm::UpdateLanguage() {
  TSFeatureBaseForm::UpdateLanguage();
  // The neutral text goes in first because UpdateTimerTimer writes no label when it returns early
  // or when the name is empty.
  LabelElementCount->setText(QString::fromStdString(Text(kVerticesTriangles.Key, kVerticesTriangles.Text)));
  UpdateTimerTimer();
}

void TSFileFeatureBaseForm::RegisterLanguageKeys(const std::string& filter) {
  TSFeatureBaseForm::RegisterLanguageKeys(filter);
  if (!FAssemblyForm) return;
  // Holds each key this form passes to Text, so a new label text needs its entry here as well.
  for (const TLabelText& text : {kVerticesTriangles, kTriangles, kPoints, kUnknownFormat, kNotExists})
    FAssemblyForm->RegisterText(text.Key, text.Text, filter);
}

// ---- The element label

void TSFileFeatureBaseForm::UpdateTimerTimer() {
  if (!TimerFollowsVisibility(UpdateTimer, this)) return;
  const std::string name = EditSFile->text().toStdString();
  // Stays empty, and so clears the label, for WRL, PLY and an STL whose size does not fit its
  // count. An STL of twelve facets reads "Triangles : 12" in the untranslated text.
  QString label;
  if (FileOrZ3Exists(name)) {
    const std::string ext = ExtractFileExtUpper(name);
    uint32_t count = 0;
    if (ext == "STL") {
      if (BinaryStlFacetCount(name, count))
        label = QString::fromStdString(Text(kTriangles.Key, kTriangles.Text)) + QStringLiteral(" : ") +
                QString::number(count);
    } else if (ext == "PTS" || ext == "ASC") {
      label = QString::fromStdString(Text(kPoints.Key, kPoints.Text));
    } else if (ext != "WRL" && ext != "PLY") {
      label = QString::fromStdString(Text(kUnknownFormat.Key, kUnknownFormat.Text));
    }
    LabelElementCount->setText(label);
  } else if (!name.empty()) {
    LabelElementCount->setText(QString::fromStdString(Text(kNotExists.Key, kNotExists.Text)));
  } else if (BrowseOnFirstLoad) {
    // The file dialog runs its own event loop, in which a running timer would fire again, find the
    // name still empty and open a second dialog.
    UpdateTimer->stop();
    BtnBrowseClick();
  }
  BtnOK->setEnabled(true);
}

// ---- Browse

void TSFileFeatureBaseForm::BtnBrowseClick() {
  TSFileFeature* feature = FileFeature();
  std::string initialDir;
  if (FAssemblyForm) initialDir = GlobalBaseProperty().BrowseDirOpenModel;
  const std::string current = EditSFile->text().toStdString();
  // A name whose file is gone is not offered for preselection; the dialog then just starts in the
  // folder.
  const std::string initialFile = FileExists(current) ? current : std::string();
  std::string chosen;
  const bool accepted =
      RunModelOpenDialog(initialDir, initialFile, chosen, feature != nullptr && feature->ModelPreview);
  if (accepted) {
    // The name has to be in the edit before OK runs, since CopySettingsToFeature takes it from
    // there.
    EditSFile->setText(QString::fromStdString(chosen));
    if (FAssemblyForm && feature && feature->ChangeOpenModelDir)
      GlobalBaseProperty().BrowseDirOpenModel = FolderSetting(chosen);
    BtnOKClick();
  }
  // Follows OK because FormHide empties the list if OK hides the editor. After a cancelled dialog
  // it lists the folder of the name still in the edit.
  StartFileStepping();
}

// ---- File stepping

void TSFileFeatureBaseForm::StopFileStepping() {
  FStepFiles.clear();
  FStepFolder.clear();
  // -1 stands for no list; StartFileStepping sets a position of 0 or more whenever it succeeds.
  FPosition = -1;
}

bool TSFileFeatureBaseForm::StartFileStepping() {
  const std::string current = EditSFile->text().toStdString();
  // A missing file leaves an earlier list in place, whereas a failure further down leaves the list
  // empty.
  if (!FileExists(current)) return false;
  StopFileStepping();
  const QFileInfo info(QString::fromStdString(current));
  const QString folder = info.absolutePath();
  if (TSFileFeature* feature = FileFeature();
      feature && feature->ChangeOpenModelDir && !ExtractFilePath(current).empty())
    GlobalBaseProperty().BrowseDirOpenModel = FolderSetting(current);
  // Only the last extension counts, and the dot keeps a file whose name merely ends in the same
  // letters out of the list. A file without an extension gets no list.
  const QString suffix = QStringLiteral(".") + info.suffix();
  QStringList files;
  // Hidden and system files are included, so the edited file is found even when it is one of them.
  const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
  for (const QFileInfo& entry : entries)
    if (!info.suffix().isEmpty() && entry.fileName().endsWith(suffix, Qt::CaseInsensitive)) files << entry.fileName();
  if (files.isEmpty()) return false;
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // Digits compare as numbers, so scan2.stl comes before scan10.stl.
  collator.setNumericMode(true);
  std::sort(files.begin(), files.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
  FStepFiles = files;
  FStepFolder = IncludeTrailingSlashW(folder.toStdString());
  // indexOf is case-sensitive and answers -1 when the typed name differs in case from the folder's
  // entry; the position then becomes 0.
  FPosition = std::max<int32_t>(0, static_cast<int32_t>(files.indexOf(info.fileName())));
  return true;
}

void TSFileFeatureBaseForm::TakeSteppedFile() {
  // FPosition must be a valid index of FStepFiles here; both stepping methods see to that first.
  EditSFile->setText(QString::fromStdString(FStepFolder) + FStepFiles[FPosition]);
}

bool TSFileFeatureBaseForm::StepToNextFile() {
  if (FStepFiles.isEmpty() && !StartFileStepping()) return false;
  // A list just made has the position of the edited file, so the increment leads to the file after
  // it.
  ++FPosition;
  if (FPosition >= FStepFiles.size()) {
    // Past the last file the stepping starts again at the first.
    if (!StartFileStepping()) return false;
    // With three files, position 2 becomes 3, the folder is read again and the position goes to 0.
    // The new reading takes in files that have appeared since.
    FPosition = 0;
  }
  TakeSteppedFile();
  return true;
}

bool TSFileFeatureBaseForm::StepToPreviousFile() {
  if (FStepFiles.isEmpty() && !StartFileStepping()) return false;
  // Before the first file the stepping goes on at the last: with three files, position 0 becomes
  // 2, counted on the list read anew.
  if (FPosition < 1) {
    if (!StartFileStepping()) return false;
    FPosition = static_cast<int32_t>(FStepFiles.size()) - 1;
  } else {
    --FPosition;
  }
  TakeSteppedFile();
  return true;
}

bool TSFileFeatureBaseForm::EditSFileKeyDown(int key) {
  if (key == kVKPrior) {
    // Apply runs only when the name has changed to another entry. The key counts as handled either
    // way, so the focused control does not act on it.
    if (StepToPreviousFile()) BtnApplyClick();
    return true;
  }
  if (key == kVKNext) {
    if (StepToNextFile()) BtnApplyClick();
    return true;
  }
  return false;
}

bool TSFileFeatureBaseForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_PageUp) return EditSFileKeyDown(kVKPrior);
    if (key == Qt::Key_PageDown) return EditSFileKeyDown(kVKNext);
  }
  return TSFeatureBaseForm::eventFilter(watched, event);
}
