/*
 * Turns two linked milling previews, a fine and a rough one, into a motion controller program and
 * hands that program to an external runner. Apply or the compact panel's start button sets a flag,
 * and the rebuild then generates G-code for each half, converts it to DMC code, joins the halves
 * and waits for the runner. A rebuild without that flag stores settings but mills nothing. In the
 * milling edition the settings are kept per faceplate system and written back only after they were
 * read for that same system. The form also registers itself and its tree file record when the
 * program loads.
 */
#include "production/qt/OMillingFeatureFormUnit.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "platform/Registry.h"
#include "production/qt/OMillingPreviewFeatureFormUnit.h"
#include "production/voCreateXYSlicesComponentA.h"
#include "production/voDMCSetupUnit.h"
#include "production/voGCodeGeneratorComponentA.h"
#include "production/voGtoDMCComponentA.h"
#include "view/qt/ValueEdits.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TOMillingFeatureForm);

namespace {

// Handed to the rebuild cycle as its failure text, so the exceptions thrown in RunJob and
// RunRunner are worded to stand alone as a reason.
constexpr const char* kOMillingFailed = "Unable to perform milling (%s), try another set of parameters";
// A record of 2048 bytes at the current data offset.
constexpr int32_t kOMillingBlockSize = 2048 - 288;
constexpr TColor kOMillingFineColour = 0x008000;
constexpr TColor kOMillingRoughColour = 0xFF0000;
// Position of the Advanced page in TC1. The constructor appends that page, so a page added or
// removed before it changes this number, and TC1Change would then show the panel for the wrong
// tab.
constexpr int32_t kOMillingAdvancedTab = 2;
constexpr const char* kOMillingRunnerSetting = "MillingRunner";

// The object name matters beyond styling: the tree file record at the end refers to
// ChBoxPerformIncision1 and the three file and program name edits by these same texts, so a
// control and its record entry must be renamed together.
QCheckBox* NewOMillingBox(QWidget* parent, const char* name, const char* text, bool checked) {
  auto* box = new QCheckBox(QString::fromLatin1(text), parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setChecked(checked);
  return box;
}

QLineEdit* NewOMillingEdit(QWidget* parent, const char* name, const char* text) {
  auto* edit = new QLineEdit(QString::fromLatin1(text), parent);
  edit->setObjectName(QString::fromLatin1(name));
  return edit;
}

QPushButton* NewOMillingButton(QWidget* parent, const char* name, const char* text) {
  auto* button = new QPushButton(QString::fromLatin1(text), parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

// The lines of a text file (CR LF or LF); raises when it cannot be read.
std::vector<std::string> OMillingReadLines(const std::string& fileName) {
  // Binary mode leaves the CR in place on every platform, and the loop strips it. "LE\r\n" and
  // "LE\n" therefore both give "LE", which the word tests below depend on.
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw Exception("cannot read " + fileName);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  // Reaching the end of the file also stops getline, so only the bad state counts as a read error
  // here.
  if (in.bad()) throw Exception("cannot read " + fileName);
  return lines;
}

// Replaces an existing file. Binary mode keeps the CR LF written here from being widened to CR CR
// LF on Windows.
void OMillingWriteLines(const std::string& fileName, const std::vector<std::string>& lines) {
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  if (!out) throw Exception("cannot create " + fileName);
  for (const std::string& line : lines) out << line << "\r\n";
  // Buffered output may fail only when it reaches the disk, so the flush has to come before the
  // last state check for a full disk to be noticed.
  out.flush();
  if (!out) throw Exception("cannot write " + fileName);
}

// Matches a whole command word: "LI" accepts "LI 10,20" and a bare "LI", but not "LIMIT". Likewise
// "BG Y" is not taken for "BGS", because the characters must agree before the space is looked at.
bool OMillingStartsWith(const std::string& line, const char* word) {
  const std::string w(word);
  return line.size() >= w.size() && line.compare(0, w.size(), w) == 0 &&
         (line.size() == w.size() || line[w.size()] == ' ');
}

// A vector run the program leaves open at its end: whether there is one and
// whether its "BGS" (begin) came.
void OMillingOpenRun(const std::vector<std::string>& lines, bool& open, bool& begun) {
  open = begun = false;
  for (const std::string& line : lines) {
    if (OMillingStartsWith(line, "LI")) {
      // Only the first "LI" of a run clears the flag; later ones belong to the same run. For "LI
      // 1,2", "BGS", "LE", "LI 3,4" the result is open but not begun, since the "BGS" belonged to
      // the run that "LE" closed.
      if (!open) begun = false;
      open = true;
    } else if (OMillingStartsWith(line, "BGS")) {
      begun = true;
    } else if (OMillingStartsWith(line, "LE")) {
      open = false;
    }
  }
}

// The part before the bar keeps its own parentheses, so "G-code File (*.nc)|*.NC" gives "G-code
// File (*.nc) (*.nc *.NC)". Qt takes its patterns from the last pair, and both spellings are
// listed for file systems that tell case apart.
QString OMillingQtFilter(const char* filter) {
  // "Text|*.EXT" becomes "Text (*.ext *.EXT)".
  const QString f = QString::fromLatin1(filter);
  const QString text = f.section(QLatin1Char('|'), 0, 0);
  const QString mask = f.section(QLatin1Char('|'), 1, 1);
  return text + QStringLiteral(" (") + mask.toLower() + QLatin1Char(' ') + mask + QLatin1Char(')');
}

}  // namespace

// Sets up the generator and the converter first, then the normal settings page, the Advanced page
// and the compact panel. The signal connections follow the creation of the controls their handlers
// touch, because UpdateApply reads both file name edits.
TOMillingFeatureForm::TOMillingFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window),
      voGCodeGeneratorComponentA1(std::make_unique<TvoGCodeGeneratorComponentA>()),
      voGtoDMCComponentA1(std::make_unique<TvoGtoDMCComponentA>()),
      FGeneralSetup(std::make_unique<TvoDMCGeneralSetup>()),
      FSetup(std::make_unique<TvoDMCSetup>()) {
  setWindowTitle(QStringLiteral("Milling"));
  // RunJob sets only the program name, the file, the incision flag and the slices before a run, so
  // the distances, depths, feed rate and spindle speed given here apply to both halves. The X
  // depth is also read back for the retracting move in CombinedProgram.
  TvoGCodeGeneratorComponentA& w = *voGCodeGeneratorComponentA1;
  w.SetDistanceToCenter(0.1f);
  w.SetIncisionDepthX(20);
  w.SetIncisionDepthY(25);
  w.SetIncisionMargin(1);
  w.SetFeedRate(10);
  w.SetSpindleSpeed(10);
  // RunJob sets the maximum speed, vector speed, vector acceleration and both motion flags again
  // before each conversion. The axis ticks, the minimum speed and the minimum vector length are
  // not set there and keep these values.
  TvoGtoDMCComponentA& c = *voGtoDMCComponentA1;
  c.SetTicksXAxis(1000);
  c.SetTicksYAxis(1000);
  c.SetMinSpeed(100);
  c.SetVectorSpeed(25000);
  c.SetVectorAccel(150000);
  c.RelativeMoves = false;
  c.VectorMotion = true;
  c.SetMinVectorLength(1);
  c.SetMaxSpeed(25000);

  auto* settings = new QVBoxLayout(PanelSettings);
  settings->addWidget(NewLabel(PanelSettings, "LabelPreview1", "Milling Preview:"));
  ListBoxPreview1 = NewLinkListBox(PanelSettings, "ListBoxPreview1", 24);
  settings->addWidget(ListBoxPreview1);
  settings->addWidget(NewLabel(PanelSettings, "LabelPreviewRough", "Milling Preview Rough:"));
  ListBoxPreviewRough = NewLinkListBox(PanelSettings, "ListBoxPreviewRough", 24);
  settings->addWidget(ListBoxPreviewRough);
  auto* grid = new QGridLayout();
  PBSpinEditMaximumSpeed1 =
      NewRangeEdit<TPBSuperSpin>(PanelSettings, "PBSpinEditMaximumSpeed1", 100, 25000, 25000, 0, 1);
  AddRow(grid, "LabelMaximumSpeed1", "Maximum Speed", PBSpinEditMaximumSpeed1,
         new QLabel(QStringLiteral("cps."), PanelSettings));
  settings->addLayout(grid);
  // This box is the one RunJob reads and the record stores; the box of the same caption on the
  // compact panel only copies its state into it.
  ChBoxPerformIncision1 = NewOMillingBox(PanelSettings, "ChBoxPerformIncision1", "Perform Incision", true);
  settings->addWidget(ChBoxPerformIncision1);
  settings->addStretch(1);

  PanelAdvanced = new QWidget(TC1);
  PanelAdvanced->setObjectName(QStringLiteral("PanelAdvanced"));
  auto* advanced = new QGridLayout(PanelAdvanced);
  EditProgramName1 = NewOMillingEdit(PanelAdvanced, "EditProgramName1", "Program for Motor 1");
  AddRow(advanced, "LabelProgramName1", "Program Name", EditProgramName1);
  EditGFileName1 = NewOMillingEdit(PanelAdvanced, "EditGFileName1", "c:\\1.nc");
  BtnBrowseGFile1 = NewOMillingButton(PanelAdvanced, "BtnBrowseGFile1", "Browse");
  AddRow(advanced, "LabelGFileName1", "G-code File Name", EditGFileName1, BtnBrowseGFile1);
  EditDMCFileName1 = NewOMillingEdit(PanelAdvanced, "EditDMCFileName1", "c:\\1.dmc");
  BtnBrowseDMCFile1 = NewOMillingButton(PanelAdvanced, "BtnBrowseDMCFile1", "Browse");
  AddRow(advanced, "LabelDMCFileName1", "DMC File Name", EditDMCFileName1, BtnBrowseDMCFile1);
  advanced->setRowStretch(advanced->rowCount(), 1);
  TC1->addTab(PanelAdvanced, QStringLiteral("Advanced"));
  connect(EditGFileName1, &QLineEdit::textChanged, this, [this] { UpdateApply(); });
  connect(EditDMCFileName1, &QLineEdit::textChanged, this, [this] { UpdateApply(); });
  connect(BtnBrowseGFile1, &QPushButton::clicked, this, [this] { BtnBrowseGFile1Click(); });
  connect(BtnBrowseDMCFile1, &QPushButton::clicked, this, [this] { BtnBrowseDMCFile1Click(); });
  connect(TC1, &QTabWidget::currentChanged, this, [this] { TC1Change(); });

  PanelEKSkinMill = new QWidget(this);
  PanelEKSkinMill->setObjectName(QStringLiteral("PanelEKSkinMill"));
  // Stays hidden until FormShow has looked at the edition and the user level.
  PanelEKSkinMill->setVisible(false);
  auto* panel = new QVBoxLayout(PanelEKSkinMill);
  ImageOverview = new QLabel(PanelEKSkinMill);
  ImageOverview->setObjectName(QStringLiteral("ImageOverview"));
  ImageOverview->setMinimumSize(240, 150);
  ShowPictureFile(ImageOverview, "images\\Fresko\\Overview.bmp");
  panel->addWidget(ImageOverview);
  GroupBoxEKSkinMill = new QGroupBox(QStringLiteral("Motor 1"), PanelEKSkinMill);
  GroupBoxEKSkinMill->setObjectName(QStringLiteral("GroupBoxEKSkinMill"));
  auto* group = new QGridLayout(GroupBoxEKSkinMill);
  // One row for each correction. The member pointer lets the loop store the new edit in the right
  // field, so another correction needs only a field and a row here, plus its transfer in
  // ReadSettings and WriteSettings.
  struct {
    TPBSuperSpin* TOMillingFeatureForm::*Edit;
    const char* Name;
    const char* Label;
    const char* Unit;
    double Range;
    const char* Positive;
    const char* Negative;
  } corrections[] = {
      {&TOMillingFeatureForm::SkinCorrectionY, "SkinCorrectionY", "Correction Y-axis", "mm.", 1,
       "Positive value results in larger diamet of the milled object.",
       "Negative value results in smaller diamet of the milled object."},
      {&TOMillingFeatureForm::SkinCorrectionX, "SkinCorrectionX", "Correction X-axis", "mm.", 1,
       "Positive value shifts the milling closer to the fixture.",
       "Negative value shifts the milling futher away from the fixture."},
      {&TOMillingFeatureForm::SkinCorrectionZ, "SkinCorrectionZ", "Correction Z-axis", "degrees.", 10,
       "Positive value rotates the fixture clockwise.", "Negative value rotates the fixture counterclockwise."},
  };
  for (const auto& e : corrections) {
    // The range is symmetric around the starting value 0: the Y and X corrections go from -1 to 1
    // mm and the Z correction from -10 to 10 degrees.
    auto* edit = NewRangeEdit<TPBSuperSpin>(GroupBoxEKSkinMill, e.Name, -e.Range, e.Range, 0, 2, 0.01);
    this->*e.Edit = edit;
    AddRow(group, (std::string("Label") + e.Name).c_str(), e.Label, edit,
           new QLabel(QString::fromLatin1(e.Unit), GroupBoxEKSkinMill));
    auto* help = new QLabel(QString::fromLatin1(e.Positive) + QLatin1Char('\n') + QString::fromLatin1(e.Negative),
                            GroupBoxEKSkinMill);
    help->setObjectName(QString::fromLatin1("LabelHelp") + QString::fromLatin1(e.Name));
    // rowCount is the first row after the one AddRow has just filled, so the help text lands below
    // its edit and spans the label, edit and unit columns.
    group->addWidget(help, group->rowCount(), 0, 1, 3);
  }
  auto* special = new QGroupBox(QStringLiteral("Special settings"), GroupBoxEKSkinMill);
  special->setObjectName(QStringLiteral("GroupBoxSpecialSettings"));
  auto* specialGrid = new QGridLayout(special);
  EditVectorSpeed = NewRangeEdit<TPBSuperSpin>(special, "EditVectorSpeed", 1, 100, 100, 0, 1);
  AddRow(specialGrid, "LabelVectorSpeed", "Vector speed", EditVectorSpeed, new QLabel(QStringLiteral("%"), special));
  ChBoxVectorMotion = NewOMillingBox(special, "ChBoxVectorMotion", "Vector motion", true);
  specialGrid->addWidget(ChBoxVectorMotion, specialGrid->rowCount(), 0, 1, 3);
  PBSSEKSkinMillPerformIncision = NewOMillingBox(special, "PBSSEKSkinMillPerformIncision", "Perform Incision", true);
  specialGrid->addWidget(PBSSEKSkinMillPerformIncision, specialGrid->rowCount(), 0, 1, 3);
  connect(PBSSEKSkinMillPerformIncision, &QCheckBox::toggled, this, [this] { CopyEKSkinMillValues(); });
  group->addWidget(special, group->rowCount(), 0, 1, 3);
  panel->addWidget(GroupBoxEKSkinMill);
  Button1 = NewOMillingButton(PanelEKSkinMill, "Button1", "&Start");
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  panel->addWidget(Button1);
  panel->addStretch(1);
  // The panel goes above everything else in the form's frame, which is possible only when the
  // frame's layout is a vertical box.
  if (auto* frame = qobject_cast<QVBoxLayout*>(layout())) frame->insertWidget(0, PanelEKSkinMill);
  UpdateApply();
}

// Defaulted here, where the types held by the unique_ptr members are complete.
TOMillingFeatureForm::~TOMillingFeatureForm() = default;

bool TOMillingFeatureForm::MillingEdition() const { return GlobalMordanaProperty().Edition == kMillingEditionNumber; }

// Empty outside the milling edition or without a skin. ReadSettings and WriteSettings then do
// nothing, while RunRunner passes the empty name on as its first argument.
std::string TOMillingFeatureForm::FaceplateSystem() const {
  return MillingEdition() && Skin ? Skin->FaceplateSystem() : std::string();
}

std::string TOMillingFeatureForm::SettingsKey(const std::string& system) {
  return "SOFTWARE\\Quorin\\Fresko\\" + system;
}

TFeatureTreeItem* TOMillingFeatureForm::FinePreviewItem() const { return LiveLinkItem(FAssemblyForm, FFine); }

// Null both when the link is no longer live and when the linked item holds another kind of form,
// so callers test only the result.
TOMillingPreviewFeatureForm* TOMillingFeatureForm::FinePreview() const {
  TFeatureTreeItem* item = FinePreviewItem();
  return item ? dynamic_cast<TOMillingPreviewFeatureForm*>(item->GetData()) : nullptr;
}

TOMillingPreviewFeatureForm* TOMillingFeatureForm::RoughPreview() const {
  TFeatureTreeItem* item = LiveLinkItem(FAssemblyForm, FRough);
  return item ? dynamic_cast<TOMillingPreviewFeatureForm*>(item->GetData()) : nullptr;
}

// Accepts milling previews only. The fine list is asked first, so the first preview linked becomes
// the fine one and the second the rough one. Once both are filled, the list whose line is selected
// has its preview replaced, and with neither selected a further preview is ignored.
void TOMillingFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (item && item->GetData() && TAssyForm::KindOf(item) == afOMillPreview) {
    // The count is tested first because item(0) is null in an empty list.
    auto takes = [](QListWidget* list) { return list->count() == 0 || list->item(0)->isSelected(); };
    auto link = [&](TFormLink& formLink, QListWidget* list) {
      // The old link is released before the new one is set, as SetFormLink writes to the same link
      // record.
      DropFormLink(FAssemblyForm, formLink, FTreeItem);
      SetFormLink(formLink, item, FTreeItem);
      list->clear();
      list->addItem(QString::fromStdString(item->GetText()));
    };
    if (takes(ListBoxPreview1))
      link(FFine, ListBoxPreview1);
    else if (takes(ListBoxPreviewRough))
      link(FRough, ListBoxPreviewRough);
  }
  UpdateApply();
}

// Completes a link read from the tree file. The parked number is cleared before use, so a second
// call does nothing, and zero or less means no link. The stored reference is the fine preview's;
// on a newly read form the empty fine list is the one that takes it.
void TOMillingFeatureForm::ResolveParkedReference(const TTreeFileReadContext& context) {
  const int32_t reference = ParkedReference;
  ParkedReference = 0;
  if (reference > 0) AddFeatureLink(context.ItemAt(reference));
}

// Milling needs a live fine preview and both file names. The answer is kept in FApplyEnabled as
// well as on the button, because BtnOKClick turns the button on regardless and Rebuild must still
// know the real state.
void TOMillingFeatureForm::UpdateApply() {
  FApplyEnabled = FinePreviewItem() && !EditGFileName1->text().isEmpty() && !EditDMCFileName1->text().isEmpty();
  BtnApply->setEnabled(FApplyEnabled);
}

void TOMillingFeatureForm::BtnOKClick() {
  // Only the button changes, not FApplyEnabled, so confirming an incomplete form still rebuilds it
  // without starting a job.
  BtnApply->setEnabled(true);
  TOFeatureForm::BtnOKClick();
}

// FStart tells Rebuild that this run was asked for by the user and may mill; it is cleared
// afterwards so that an ordinary rebuild of the document does not start the machine. The FRunning
// test is needed because RunRunner's event loop keeps the buttons alive during a job.
void TOMillingFeatureForm::BtnApplyClick() {
  if (FRunning) return;
  FStart = true;
  TOFeatureForm::BtnApplyClick();
  FStart = false;
}

// Starts a job as Apply does, but goes through the OK handler, whose own button is hidden while
// the compact panel is shown.
void TOMillingFeatureForm::Button1Click() {
  if (FRunning) return;
  FStart = true;
  BtnOKClick();
  FStart = false;
}

void TOMillingFeatureForm::TC1Change() { PanelAdvanced->setVisible(TC1->currentIndex() == kOMillingAdvancedTab); }

void TOMillingFeatureForm::BtnBrowseGFile1Click() {
  const QString name = QFileDialog::getSaveFileName(this, QString(), EditGFileName1->text(),
                                                    OMillingQtFilter("G-code File (*.nc)|*.NC"));
  // A cancelled dialog returns an empty name, and the former one is then kept.
  if (!name.isEmpty()) EditGFileName1->setText(name);
  UpdateApply();
}

void TOMillingFeatureForm::BtnBrowseDMCFile1Click() {
  const QString name = QFileDialog::getSaveFileName(this, QString(), EditDMCFileName1->text(),
                                                    OMillingQtFilter("DMC-code File (*.dmc)|*.DMC"));
  if (!name.isEmpty()) EditDMCFileName1->setText(name);
  UpdateApply();
}

// Copies only while the form is visible, so setting the panel's box on a hidden form leaves the
// value used for milling alone.
void TOMillingFeatureForm::CopyEKSkinMillValues() {
  if (isVisible()) ChBoxPerformIncision1->setChecked(PBSSEKSkinMillPerformIncision->isChecked());
}

// Fills the panel from two places: the speed, motion and incision values from the registry key of
// the faceplate system, and the three corrections from the system's setup. A registry value that
// does not exist leaves its control unchanged.
void TOMillingFeatureForm::ReadSettings() {
  const std::string system = FaceplateSystem();
  if (system.empty()) return;
  try {
    TRegistry reg(TRegistryRoot::rrLocalMachine);
    if (reg.OpenKeyReadOnly(SettingsKey(system))) {
      // The three reads share one try block, so an exception at one of them also skips those after
      // it.
      if (reg.ValueExists("VectorSpeed")) EditVectorSpeed->SetValue(reg.ReadInteger("VectorSpeed"));
      if (reg.ValueExists("VectorMotion")) ChBoxVectorMotion->setChecked(reg.ReadBool("VectorMotion"));
      if (reg.ValueExists("PerformIncision")) ChBoxPerformIncision1->setChecked(reg.ReadBool("PerformIncision"));
    }
  } catch (const ERegistryException&) {
    // A mistyped value leaves the control as it was.
  }
  // Brings the panel's box in line with the value just read. Should this toggle it, the copy back
  // writes the same value and changes nothing.
  PBSSEKSkinMillPerformIncision->setChecked(ChBoxPerformIncision1->isChecked());
  FGeneralSetup->Read();
  FSetup->Read(system);
  SkinCorrectionY->SetValue(FSetup->YOffset);
  SkinCorrectionX->SetValue(FSetup->XOffset);
  SkinCorrectionZ->SetValue(FSetup->ZOffset);
  // Remembers whose values the controls now hold; WriteSettings compares against it.
  FSettingsSystem = system;
}

// Writes only if the controls were filled for the current system. Without that test a rebuild
// before the panel was shown would store the constructor's defaults, and a changed system would
// receive the values of the former one.
void TOMillingFeatureForm::WriteSettings() {
  const std::string system = FaceplateSystem();
  if (system.empty() || system != FSettingsSystem) return;
  try {
    TRegistry reg(TRegistryRoot::rrLocalMachine);
    if (reg.OpenKey(SettingsKey(system), true)) {
      reg.WriteInteger("VectorSpeed", static_cast<int32_t>(std::nearbyint(EditVectorSpeed->GetValue())));
      reg.WriteBool("VectorMotion", ChBoxVectorMotion->isChecked());
      reg.WriteBool("PerformIncision", ChBoxPerformIncision1->isChecked());
    }
  } catch (const ERegistryException& e) {
    // A registry failure is only logged: the corrections below are still written and the rebuild
    // goes on.
    LogFailure(std::string("cannot write the milling settings: ") + e.what());
  }
  // The system's alignment values are read again first, so that only the
  // three corrections change.
  FSetup->Read(system);
  FSetup->YOffset = static_cast<float>(SkinCorrectionY->GetValue());
  FSetup->XOffset = static_cast<float>(SkinCorrectionX->GetValue());
  FSetup->ZOffset = static_cast<float>(SkinCorrectionZ->GetValue());
  FSetup->Write(system);
}

// Joins the halves in milling order: the rough program, a fixed passage that stops and moves the
// axes back, then the fine program. The inputs stay unchanged.
std::vector<std::string> TOMillingFeatureForm::CombinedProgram(const std::vector<std::string>& rough,
                                                               const std::vector<std::string>& fine,
                                                               float incisionDepthX) {
  std::vector<std::string> out = rough;
  bool open = false, begun = false;
  // The fixed lines close the rough program's last vector run; one that
  // never began would be skipped by the controller.
  OMillingOpenRun(rough, open, begun);
  if (open && !begun) out.push_back("BGS");
  // The depth becomes controller ticks with the same factor of 1000 that the constructor gives the
  // converter for the Y axis, and is negative as the converter's Y sign is. A depth of 20 gives
  // -20000 and the line "PA , -20000". The value is already whole after nearbyint, so llround only
  // changes its type.
  const long long depth = std::llround(std::nearbyint(-1000.0 * static_cast<double>(incisionDepthX)));
  // The order matters. "LE" and "AMS" end the rough vector run and wait for it, and "DP ,,0" makes
  // the third axis's present position its zero without moving it. Then Y travels to the depth and
  // is waited for before X returns to 0, so the two moves do not overlap.
  const std::string fixed[] = {"LE",
                               "AMS",
                               "DP ,,0",
                               "SP 25000, 25000, 25000",
                               "AC 256000, 256000, 256000",
                               "DC 256000, 256000, 256000",
                               "SP 25000, 25000, 25000",
                               "PA , " + std::to_string(depth),
                               "BG Y",
                               "AM",
                               "PA 0",
                               "BG X",
                               "AM"};
  out.insert(out.end(), std::begin(fixed), std::end(fixed));
  out.insert(out.end(), fine.begin(), fine.end());
  // The fine program ends inside its last vector run: the run is closed and
  // waited for, as the converter does before every point-to-point move.
  OMillingOpenRun(fine, open, begun);
  // A fine program ending in "LI" lines without "BGS" gets "BGS", "LE", "AMS"; one that was begun
  // gets "LE", "AMS"; one already closed gets nothing.
  if (open) {
    if (!begun) out.push_back("BGS");
    out.push_back("LE");
    out.push_back("AMS");
  }
  return out;
}

// Starts the configured runner with the system name and the program file as its two arguments and
// returns only after a normal end with exit code 0; anything else is thrown. The wait uses a local
// event loop, so the window keeps responding, and FRunning keeps the buttons from starting a
// second job meanwhile.
void TOMillingFeatureForm::RunRunner(const std::string& system, const std::string& program) {
  const std::string runner = ReadInstallationSetting(kOMillingRunnerSetting);
  if (runner.empty())
    throw Exception(std::string("no milling runner is set (installation setting \"") + kOMillingRunnerSetting + "\")");
  QProcess process;
  process.setProgram(QString::fromStdString(runner));
  process.setArguments({QString::fromStdString(system), QString::fromStdString(program)});
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  QEventLoop loop;
  // Three things end the wait: the runner finishing, a process error, and the application
  // quitting. Without the error signal a failed start would leave the loop waiting, since finished
  // is not sent then.
  connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
  connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
  FRunning = true;
  process.start();
  // A start can fail before start() returns. The quit sent by that error would come before the
  // loop runs and be lost, so the loop is entered only if the process is under way.
  if (process.state() != QProcess::NotRunning) loop.exec();
  FRunning = false;
  // Tested first, because a process that did not start has no exit status or code worth reading.
  if (process.error() == QProcess::FailedToStart)
    throw Exception("the milling runner \"" + runner + "\" cannot be started (" + process.errorString().toStdString() +
                    ")");
  // The wait ended while the runner was still active, as when the application quits. Leaving the
  // function destroys the QProcess, which kills the runner.
  if (process.state() != QProcess::NotRunning)
    throw Exception("the program ended before the milling runner \"" + runner + "\" finished");
  // The exit code means something only after a normal end, so this test has to precede the one
  // below.
  if (process.exitStatus() != QProcess::NormalExit)
    throw Exception("the milling runner \"" + runner + "\" ended abnormally");
  if (process.exitCode() != 0)
    throw Exception("the milling runner \"" + runner + "\" ended with exit code " + std::to_string(process.exitCode()));
}

// Writes five files and runs the last: G-code and DMC code for each half, then the combined
// program. Returns false if the user declines after warnings and true once the runner has
// succeeded; failures are thrown.
bool TOMillingFeatureForm::RunJob() {
  TOMillingPreviewFeatureForm* fine = FinePreview();
  TOMillingPreviewFeatureForm* rough = RoughPreview();
  if (!fine) throw Exception("no milling preview linked");
  // A job without its rough half would mill the fine path from the solid
  // blank: nothing is written.
  if (!rough) throw Exception("no rough milling preview linked");
  const std::string gName = EditGFileName1->text().toStdString();
  const std::string dName = EditDMCFileName1->text().toStdString();
  // The names of the half files come from the names in the edits without their extension. With
  // "c:\1.nc" and "c:\1.dmc" the halves are "c:\1_fine.nc", "c:\1_fine.dmc", "c:\1_rough.nc" and
  // "c:\1_rough.dmc", while the combined program takes "c:\1.dmc" itself.
  const std::string gBase = ExtractFilePath(gName) + ExtractFileNameNoExt(gName);
  const std::string dBase = ExtractFilePath(dName) + ExtractFileNameNoExt(dName);
  TvoGCodeGeneratorComponentA& w = *voGCodeGeneratorComponentA1;
  TvoGtoDMCComponentA& c = *voGtoDMCComponentA1;
  std::vector<std::string> warnings;
  // Generates the G-code of one half. A result of -1 stops the job; a result of 1 with a message
  // is collected, and the user is asked about it once both halves are done.
  auto write = [&](const std::string& suffix, bool incision, TOMillingPreviewFeatureForm& preview) {
    w.ProgramName = EditProgramName1->text().toStdString() + " (" + suffix + ")";
    w.FileName = NativePath(gBase + "_" + suffix + ".nc");
    w.PerformIncision = incision;
    w.XYSlices = &preview.Component();
    const int32_t result = w.Execute();
    // The slices belong to the preview form. The pointer is taken back right after the run so that
    // the generator does not keep it beyond the preview's life.
    w.XYSlices = nullptr;
    if (result == -1) throw Exception("cannot rebuild TvoGCodeGeneratorComponentA (" + w.MessageText + ")");
    if (result == 1 && !w.MessageText.empty()) warnings.push_back(w.MessageText);
  };
  // Reads the G-code file that write has just made for the same suffix, so the two must be called
  // in that order.
  auto convert = [&](const std::string& suffix) {
    c.GFileName = NativePath(gBase + "_" + suffix + ".nc");
    c.DMCFileName = NativePath(dBase + "_" + suffix + ".dmc");
    c.OverWriteDMC = true;
    c.SetMaxSpeed(static_cast<float>(PBSpinEditMaximumSpeed1->GetValue()));
    c.SetYAxisSign(-1);
    c.SetTicksPerRotation(static_cast<float>(FGeneralSetup->TicksPrRotation));
    // The percentage scales speed and acceleration alike: 100 gives 25000 and 150000, 50 gives
    // 12500 and 75000.
    const double percent = EditVectorSpeed->GetValue();
    c.SetVectorSpeed(static_cast<int32_t>(std::nearbyint(percent * 25000 / 100)));
    c.SetVectorAccel(static_cast<int32_t>(std::nearbyint(percent * 150000 / 100)));
    c.RelativeMoves = false;
    c.VectorMotion = ChBoxVectorMotion->isChecked();
    // 1 only notes that an older program was overwritten.
    if (c.Execute() == -1) throw Exception("cannot rebuild TvoGtoDMCComponentA (" + c.MessageText + ")");
  };
  // Comes before the conversions because they take the ticks per rotation from this setup.
  FGeneralSetup->Read();
  write("fine", false, *fine);
  convert("fine");
  // Only the rough half can carry the incision; the fine half is generated with it switched off.
  write("rough", ChBoxPerformIncision1->isChecked(), *rough);
  convert("rough");
  const std::vector<std::string> combined =
      CombinedProgram(OMillingReadLines(NativePath(dBase + "_rough.dmc")),
                      OMillingReadLines(NativePath(dBase + "_fine.dmc")), w.GetIncisionDepthX());
  const std::string program = NativePath(dName);
  // The combined program is on disk before the question about warnings, so declining skips the
  // runner but leaves the files.
  OMillingWriteLines(program, combined);
  if (!warnings.empty()) {
    std::string text;
    for (const std::string& warning : warnings) text += warning + "\n";
    text += "\nMill anyway?";
    if (MessageDlgWide(text, TMsgDlgType::mtWarning, mbYes | mbNo) != mrYes) return false;
  }
  RunRunner(FaceplateSystem(), program);
  return true;
}

// Stores the panel's settings, then runs the cycle with two callbacks. The start flag is captured
// by value so that both see the request as it was at this call, and FMilled is cleared so that the
// success of an earlier job does not count.
void TOMillingFeatureForm::Rebuild() {
  if (MillingEdition()) WriteSettings();
  const bool start = FStart;
  FMilled = false;
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsPlain, kOMillingFailed, ""};
  cycle.Operate = [this, start](TSysModel&, TGauge*) {
    // Checked again here because a linked preview may have left the document since the button was
    // last updated.
    UpdateApply();
    if (start && FApplyEnabled) FMilled = RunJob();
  };
  cycle.AfterFinish = [this, start] {
    // The application saves and quits only after a job that was started by the user, really ran to
    // its end, and belongs to a session opened for an order. A declined warning leaves FMilled
    // false and the program open.
    if (MillingEdition() && start && FMilled && Skin && Skin->StartedForOrder()) Skin->SaveAndQuit();
  };
  RunRebuildCycle(cycle);
}

// Adds the slices in the milling edition for mode 0 only. The previews come from the skin, not
// from this form's own links, and the rough one is drawn only if there is a fine one.
void TOMillingFeatureForm::OpenGLDraw(int32_t mode) {
  TOFeatureForm::OpenGLDraw(mode);
  if (mode != 0 || !MillingEdition() || !Skin) return;
  TOMillingPreviewFeatureForm* fine = Skin->FinePreview();
  if (!fine) return;
  for (const auto& layer : fine->Component().GetCorrectedSlices()->Items)
    DrawSliceLayer3D(*layer, kOMillingFineColour, 1);
  if (TOMillingPreviewFeatureForm* rough = Skin->RoughPreview())
    for (const auto& layer : rough->Component().GetCorrectedSlices()->Items)
      DrawSliceLayer3D(*layer, kOMillingRoughColour, 1);
}

void TOMillingFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  UpdateApply();
  TC1Change();
  // User level 0 in the milling edition gets the compact panel in place of the tabs and the OK,
  // Cancel and Apply buttons.
  const bool panel = MillingEdition() && GlobalMordanaProperty().UserLevel == 0;
  // The compact panel is the whole form for the normal user.
  for (QWidget* w : {static_cast<QWidget*>(TC1), static_cast<QWidget*>(BtnOK), static_cast<QWidget*>(BtnCancel),
                     static_cast<QWidget*>(BtnApply)})
    w->setVisible(!panel);
  PanelEKSkinMill->setVisible(panel);
  if (panel) {
    // Settings are read only for the panel, so WriteSettings has nothing to store until the panel
    // has been shown once.
    ReadSettings();
    GroupBoxEKSkinMill->setTitle(QString::fromStdString(FaceplateSystem()) + QStringLiteral(" Settings"));
  }
  if (layout()) layout()->activate();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

namespace {

// Null for an item holding another kind of form; the record's handlers then skip their work or
// return a default value.
TOMillingFeatureForm* OMillingFormOf(TFeatureTreeItem& item) {
  return dynamic_cast<TOMillingFeatureForm*>(item.GetData());
}

// Describes the fixed record of the form: three flags at 0 to 2, the preview reference at 3, the
// maximum speed at 7, the incision flag at 11, then the texts. Version 2 is written and versions 1
// and 2 are read, so an offset cannot be moved without making existing files unreadable.
TTreeFileKindHandler MillingRecord() {
  TFixedRecordLayout layout;
  layout.Kind = afOMilling;
  layout.WriteVersion = 2;
  layout.FirstReadVersion = 1;
  layout.LastReadVersion = 2;
  layout.BlockSize = kOMillingBlockSize;
  TFixedField link;
  link.Offset = 3;
  link.Type = TFixedFieldType::Int32;
  link.Get = [](TFeatureTreeItem& item, const TTreeFileWriteContext& context) {
    TFixedFieldValue value;
    if (TOMillingFeatureForm* form = OMillingFormOf(item)) value.Int = context.ReferenceOf(form->FinePreviewItem());
    return value;
  };
  // Only parks the number, as the item it refers to may come later in the file; ResolveReferences
  // makes the link.
  link.Set = [](TFeatureTreeItem& item, const TFixedFieldValue& value) {
    if (TOMillingFeatureForm* form = OMillingFormOf(item)) form->ParkedReference = static_cast<int32_t>(value.Int);
  };
  TFixedField speed;
  speed.Offset = 7;
  speed.Type = TFixedFieldType::Int32;
  speed.Get = [](TFeatureTreeItem& item, const TTreeFileWriteContext&) {
    TFixedFieldValue value;
    if (TOMillingFeatureForm* form = OMillingFormOf(item))
      value.Int = static_cast<int64_t>(std::nearbyint(form->PBSpinEditMaximumSpeed1->GetValue()));
    return value;
  };
  speed.Set = [](TFeatureTreeItem& item, const TFixedFieldValue& value) {
    if (TOMillingFeatureForm* form = OMillingFormOf(item))
      form->PBSpinEditMaximumSpeed1->SetValue(static_cast<double>(value.Int));
  };
  // Builds the three text fields, 256 bytes apart, for a range of versions. From version 2 on they
  // lie at 12, 268 and 524; in version 1 at 29, 285 and 541.
  auto names = [](int32_t at, uint16_t first, uint16_t last) {
    std::vector<TFixedField> fields;
    for (const char* control : {"EditProgramName1", "EditGFileName1", "EditDMCFileName1"}) {
      TFixedField f = ControlField(at, TFixedFieldType::Text, control);
      f.FirstVersion = first;
      f.LastVersion = last;
      fields.push_back(f);
      at += 256;
    }
    return fields;
  };
  layout.Fields = {ControlField(0, TFixedFieldType::Bool, "ChBoxKeyFeature"),
                   ControlField(1, TFixedFieldType::Bool, "ChBoxShowGauge"),
                   ControlField(2, TFixedFieldType::Bool, "ChBoxOnlySelected"),
                   link,
                   speed,
                   ControlField(11, TFixedFieldType::Bool, "ChBoxPerformIncision1")};
  // The two sets cover separate version ranges, so a record uses one of them. The upper bound
  // 0xFFFF leaves the newer layout open for later versions.
  for (const TFixedField& f : names(12, 2, 0xFFFF)) layout.Fields.push_back(f);
  for (const TFixedField& f : names(29, 1, 1)) layout.Fields.push_back(f);
  // Updates the Apply state from the values just read; resolving a stored reference updates it
  // again through AddFeatureLink.
  layout.AfterRead = [](TFeatureTreeItem& item) {
    if (TOMillingFeatureForm* form = OMillingFormOf(item)) form->UpdateApply();
  };
  layout.ResolveReferences = [](TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    if (TOMillingFeatureForm* form = OMillingFormOf(item)) form->ResolveParkedReference(context);
  };
  return LoadingFixedRecord(std::move(layout));
}

}  // namespace

// Both registrations are needed to load a document: the first creates the form from its class
// name, the second reads and writes its record.
void RegisterMillingForm() {
  RegisterFeatureClass("TOMillingFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOMillingFeatureForm>(document); });
  RegisterTreeFileKind(afOMilling, MillingRecord());
}

namespace {
// The comma expression performs the registration while static objects are initialised, before
// main. The order between source files is not fixed there, so both registries must be usable at
// that stage.
const bool kOMillingFeatureFormRegistered = (RegisterMillingForm(), true);
}  // namespace
