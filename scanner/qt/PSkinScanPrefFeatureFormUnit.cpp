/*
 * Runs the scan settings dialog: it builds nine tab pages in code, shows the ones that fit the
 * chosen application type, and copies their values into the scan, reduce, triangulate and decimate
 * forms of the document's feature tree. The constructor must create the pages before it loads the
 * scanner list, because filling the list writes to controls on the IP page. From then on the list,
 * the scanner combo and FIPAddress are kept in step by CopyScannersToList. SetupPages has to run
 * before ChangeScanTree, which applies only the pages that have a tab at that moment. OK saves the
 * list and changes the tree, while Cancel saves the list alone.
 */
#include "scanner/qt/PSkinScanPrefFeatureFormUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/FormControlsQt.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/StringUtils.h"
#include "geometry/kuUtilUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "platform/NumberText.h"
#include "scanner/planning/kuMotionPlanningComponentA.h"
#include "scanner/qt/SScanFeatureFormUnit.h"
#include "scanner/qt/ScanFormControlsQt.h"
#include "scanner/settings/OrderServerTestUnit.h"
#include "scanner/settings/ScannerAddressUnit.h"
#include "scanner/settings/ScannerSettingsStoreUnit.h"
#include "scanner/settings/qeXMLScannerListUnit.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voMessageFormWide.h"

WB_REGISTER_CLASS(TPSkinScanPrefFeatureForm);

namespace {

// The edition in which ShowScannerInCaption writes the scanner's name into the window titles; the
// other editions keep their titles.
constexpr int32_t kScanningEdition = 4;
constexpr int32_t kQCSampleEdition = 17;
constexpr TColor kButtonFace = 0xF0F0F0;
constexpr TColor kWhite = 0xFFFFFF;

// Indexed by TPage, just like FPages, so the captions must stay in the order of that enumeration.
// A page keeps its caption whatever tab position it gets.
const char* const kPageCaptions[] = {"General", "Modes", "IP-adr.", "Dental", "Speed",
                                     "Ortho",   "Ftp",   "Pontic",  "Implant"};

// The echo mode masks only what is drawn. text() still returns the characters as typed, which is
// how the connection test reads the password.
QLineEdit* NewSecretEdit(QWidget* parent, const char* name, const std::string& text) {
  QLineEdit* edit = NewEdit(parent, name, text.c_str());
  edit->setEchoMode(QLineEdit::Password);
  return edit;
}

QGroupBox* NewBox(QWidget* parent, const char* name, const char* caption) {
  auto* box = new QGroupBox(QString::fromUtf8(caption), parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

// Position P of a bar from Min to Max as a value from Low to High.
double MapTrackBar(const QSlider* bar, double low, double high) {
  // The position is counted from zero, which fits the bars passed here since they all start at 0.
  // Position 5 of 0 to 10 between 1 and 4 gives 1 + 3 * 5 / 10 = 2.5. Low may be greater than
  // high, in which case the value falls as the bar moves up. A bar without a span answers low
  // instead of dividing by zero.
  const int span = bar->maximum() - bar->minimum();
  if (span == 0) return low;
  return low + (high - low) * bar->value() / span;
}

double Value(const TFloatEdit* edit) { return static_cast<double>(edit->GetValue()); }

// Base is the palette role that entry fields paint behind their text. The palette is copied,
// changed and set back, so the control's other colours stay as they were.
void SetBackground(QWidget* control, TColor colour) {
  QPalette palette = control->palette();
  palette.setColor(QPalette::Base, QColor(ColorRed(colour), ColorGreen(colour), ColorBlue(colour)));
  control->setPalette(palette);
}

// The control of that name on a form of the tree; null when either is
// missing.
QObject* ControlOf(TFeatureTreeItem* item, const char* name) {
  if (!item) return nullptr;
  // The cast gives null both for an item without data and for data that is not a widget, so
  // callers need only the one test on the result.
  auto* form = dynamic_cast<QWidget*>(item->GetData());
  return form ? FindFormComponent(*form, name) : nullptr;
}

// Finds the label by its object name. A form without such a label is left alone silently, so a
// misspelt name shows up only as a text that never changes.
void SetLabelText(QWidget& form, const char* name, const std::string& text) {
  if (auto* label = qobject_cast<QLabel*>(FindFormComponent(form, name))) label->setText(QString::fromStdString(text));
}

void SetLabelText(QLabel* label, const std::string& text) { label->setText(QString::fromStdString(text)); }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

// Order matters here: first the pages, then the buttons and signals, then the scanner list.
// CopyScannersToList at the end needs the combo and the address label to exist, and it may already
// show an error message while the form is still hidden.
TPSkinScanPrefFeatureForm::TPSkinScanPrefFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TPFeatureForm(owner, creator, window), FScannerList(std::make_unique<TqeXMLScannerListFile>()) {
  setWindowTitle(QStringLiteral("Scan Settings"));
  // The frame's two panels give way to the nine pages.
  TC1->clear();
  // The panels are only hidden, not deleted, so code of the base form that still refers to them
  // finds them in place.
  PanelSettings->hide();
  PanelAdvanced->hide();
  // All nine pages get a tab at first. The choice by application type comes later, in SetupPages
  // or FormShow, so until then ShownPages would answer with every page.
  for (int i = 0; i < kPageCount; ++i) {
    auto* page = new QWidget(TC1);
    page->setObjectName(QStringLiteral("TabSheet%1").arg(i));
    FPages[i] = page;
    TC1->addTab(page, QString::fromLatin1(kPageCaptions[i]));
  }
  BuildGeneralPage(FPages[pgGeneral]);
  BuildModesPage(FPages[pgModes]);
  BuildIPPage(FPages[pgIPadr]);
  BuildDentalPage(FPages[pgDental]);
  BuildSpeedPage(FPages[pgSpeed]);
  BuildOrthoPage(FPages[pgOrtho]);
  BuildFtpPage(FPages[pgFtp]);
  BuildPonticPage(FPages[pgPontic]);
  BuildImplantPage(FPages[pgImplant]);

  BtnOK->setText(QStringLiteral("&OK"));
  BtnCancel->setText(QStringLiteral("&Cancel"));
  BtnApply->hide();
  BtnHelp = NewButton(this, "BtnHelp", "&Help", "!Mordana_SFeatureForm_BtnHelp");
  // The last item of the form's layout is taken to be the row of buttons. If it is not a box
  // layout the cast gives null and Help is not added to any row.
  if (auto* buttons = qobject_cast<QBoxLayout*>(layout()->itemAt(layout()->count() - 1)->layout()))
    buttons->addWidget(BtnHelp);
  // The frame's own Cancel only hides; this form saves the list first.
  disconnect(BtnCancel, &QPushButton::clicked, this, nullptr);
  // The buttons are connected to lambdas with the form as context object, so Qt drops the
  // connections when the form is destroyed.
  connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
  connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
  connect(BtnHelp, &QPushButton::clicked, this, [this] { BtnHelpClick(); });
  // What the user picks while the dialog shows takes effect at once; the
  // presets that the skin applies to the hidden form leave the fields be.
  connect(ComboBoxTS0ApplicationType, &QComboBox::currentIndexChanged, this, [this](int) {
    if (isVisible()) ApplicationTypeChange();
  });
  // The number of pages depends on the dental application too: the second and third entries bring
  // in the Ortho page and disable the die and bridge controls.
  connect(ComboBoxDentalApplication, &QComboBox::currentIndexChanged, this, [this](int) {
    if (isVisible()) SetupPagesForType(GetApplicationType());
  });

  // Creation: the measurement system, then the scanner list.
  ChBoxUseMM->setChecked(IsMetricLocale());
  const std::string listFile = ScannerListFileName();
  std::string error;
  // A missing list starts empty without a word; a damaged one says why.
  const bool loaded = FScannerList->LoadListFile(listFile, error);
  // Runs after a failed load as well, so the steps below work on whatever the list object then
  // holds.
  FScannerList->ReadFromXML("1.0");
  if (!loaded && !error.empty())
    ShowFormError("The scanner list " + listFile + " could not be read (" + error +
                  "). The list starts empty; OK writes a new list.");
  // Any name containing the words counts, in upper or lower case. Together with the refusal in
  // BtnDeleteScannerClick this keeps at least one entry in the list while the user edits it here.
  bool hasThisComputer = false;
  for (const std::string& name : FScannerList->ScannerNames)
    hasThisComputer = hasThisComputer || UpperCaseAscii(name).find("THIS COMPUTER") != std::string::npos;
  if (!hasThisComputer) FScannerList->ScannerNames.push_back("This Computer");
  // Comes after the entry for this computer was added, so that the combo shows it too and a list
  // that was empty still has something to select.
  CopyScannersToList(/*fromDefault=*/true);
  // The Modes page's readable settings are not the user's to change.
  GroupModesReadable->hide();
}

TPSkinScanPrefFeatureForm::~TPSkinScanPrefFeatureForm() = default;

// ---------------------------------------------------------------------------
// Pages

void TPSkinScanPrefFeatureForm::BuildGeneralPage(QWidget* page) {
  auto* grid = new QGridLayout(page);
  int row = 0;
  // Places one labelled row and moves on to the next. The row counter is captured by reference, so
  // rows added through this helper and rows added by hand share one numbering.
  auto add = [&](const char* label, QWidget* control, QWidget* second = nullptr) {
    grid->addWidget(new QLabel(QString::fromUtf8(label), page), row, 0);
    grid->addWidget(control, row, 1);
    if (second) grid->addWidget(second, row, 2);
    ++row;
  };
  // The position of an entry is the application type that SetupPagesForType switches on, 0 to 7.
  // The captions matter as well, since ApplicationTypeChange builds file names from them. Entries
  // can therefore be neither reordered nor renamed on their own.
  ComboBoxTS0ApplicationType =
      NewCombo(page, "ComboBoxTS0ApplicationType",
               {"Unknown", "EarImpression", "QC", "Vexil", "Dental", "Implant", "Pontic", "EarImpressionRindel"}, -1);
  add("Application type:", ComboBoxTS0ApplicationType);
  Edit_ScannerType = NewEdit(page, "Edit_ScannerType", "Standard");
  add("Scanner type:", Edit_ScannerType);
  PBSuperSpinTS0BBBottom = NewValueEdit<TPBSuperSpin>(page, "PBSuperSpinTS0BBBottom", -1000, 1000, 14, 1);
  add("Bounding box bottom:", PBSuperSpinTS0BBBottom);
  CheckBoxTS0ShFM = NewCheckBox(page, "CheckBoxTS0ShFM", "ShFM", /*checked=*/false);
  PBSuperSpinTS0ShFM = NewValueEdit<TPBSuperSpin>(page, "PBSuperSpinTS0ShFM", 0, 9999, 0, 0);
  PBSuperSpinTS0ShFM->setEnabled(false);
  grid->addWidget(CheckBoxTS0ShFM, row, 0);
  grid->addWidget(PBSuperSpinTS0ShFM, row++, 1);
  CheckBoxTS0ShPoints = NewCheckBox(page, "CheckBoxTS0ShPoints", "ShPoints", /*checked=*/false);
  PBSuperSpinTS0ShPtQC = NewValueEdit<TPBSuperSpin>(page, "PBSuperSpinTS0ShPtQC", 0, 31, 0, 0);
  PBSuperSpinTS0ShPtQC->setEnabled(false);
  grid->addWidget(CheckBoxTS0ShPoints, row, 0);
  grid->addWidget(PBSuperSpinTS0ShPtQC, row++, 1);
  EditTreeFileName = NewEdit(page, "EditTreeFileName", "trees\\ScanningTreeEarImpression.qvm");
  add("Tree file:", EditTreeFileName);
  EditApplicationXmlFile = NewEdit(page, "EditApplicationXmlFile", "trees\\PelvaraEarImpression.xml");
  add("Application XML file:", EditApplicationXmlFile);
  // GetCameraType compares the text with its own copy of these names, so both lists must be
  // changed together. The combo is made editable below, so the text may also be something that is
  // in neither list.
  ComboBoxCameraType =
      NewCombo(page, "ComboBoxCameraType", {"Jai", "Virgo", "VirgoColor", "Dragonfly", "Lu115m", "Scorpion"}, 1);
  ComboBoxCameraType->setEditable(true);
  add("Camera type:", ComboBoxCameraType);
  ChBoxAnnotations = NewCheckBox(page, "ChBoxAnnotations", "Annotations", /*checked=*/false);
  ChBoxShHCl = NewCheckBox(page, "ChBoxShHCl", "Show hole-closed %", /*checked=*/false);
  grid->addWidget(ChBoxAnnotations, row, 0);
  grid->addWidget(ChBoxShHCl, row++, 1);
  CheckBoxCutBottomOpen = NewCheckBox(page, "CheckBoxCutBottomOpen", "Cut bottom open", /*checked=*/false);
  CheckBoxCutBottomOpen->setEnabled(false);
  CheckBoxShowScanInfo = NewCheckBox(page, "CheckBoxShowScanInfo", "Show scan info", /*checked=*/false);
  grid->addWidget(CheckBoxCutBottomOpen, row, 0);
  grid->addWidget(CheckBoxShowScanInfo, row++, 1);
  LabelDefaultSaveType = NewLabel(page, "LabelDefaultSaveType", "Default save type");
  ComboBoxDefaultSaveType = NewCombo(page, "ComboBoxDefaultSaveType", {"stl", "pts", "z3", "pta", "wrl", "hps"}, 0);
  grid->addWidget(LabelDefaultSaveType, row, 0);
  grid->addWidget(ComboBoxDefaultSaveType, row++, 1);
  CheckBoxAutoStart = NewCheckBox(page, "CheckBoxAutoStart", "Auto-start scanning", /*checked=*/false);
  CheckBoxAutoStart->setToolTip(QStringLiteral("Start scanning when Pelvara is started"));
  CheckBoxAutoExit = NewCheckBox(page, "CheckBoxAutoExit", "Auto-exit after scanning", /*checked=*/false);
  CheckBoxAutoExit->setToolTip(QStringLiteral("Save and close down Pelvara after each scan"));
  connect(CheckBoxAutoExit, &QCheckBox::clicked, this, [this] { CheckBoxMaxNoFacetsClick(); });
  grid->addWidget(CheckBoxAutoStart, row, 0);
  grid->addWidget(CheckBoxAutoExit, row++, 1);
  grid->setRowStretch(row, 1);
}

void TPSkinScanPrefFeatureForm::BuildModesPage(QWidget* page) {
  auto* column = new QVBoxLayout(page);
  auto* top = new QGridLayout;
  int row = 0;
  ChBoxUseMM = NewCheckBox(page, "ChBoxUseMM", "Size in mm", /*checked=*/true);
  ComboBoxFinalView = NewCombo(page, "ComboBoxFinalView", {"Front", "Rear", "Top", "Bottom"}, 1);
  top->addWidget(ChBoxUseMM, row, 0);
  top->addWidget(new QLabel(QStringLiteral("Final view:"), page), row, 1);
  top->addWidget(ComboBoxFinalView, row++, 2, 1, 2);
  // Takes either a plain caption or a label made beforehand. The second form is for labels that a
  // member has to reach later, such as the speed label that one application type disables.
  auto bar = [&](const char* label, QLabel* labelControl, QSlider* slider, const char* low, const char* high) {
    top->addWidget(labelControl ? labelControl : new QLabel(QString::fromUtf8(label), page), row, 0);
    top->addWidget(new QLabel(QString::fromUtf8(low), page), row, 1);
    top->addWidget(slider, row, 2);
    top->addWidget(new QLabel(QString::fromUtf8(high), page), row++, 3);
  };
  // Three positions, 0 to 2, which ChangeTabSheet2 also uses as index into Low, Medium and High.
  // More positions would need more names there.
  EditDetailLevelTrackBar = NewTrackBar(page, "EditDetailLevelTrackBar", 0, 2, 1, 2);
  bar("Detail level", nullptr, EditDetailLevelTrackBar, "low", "high");
  LabelRotationSpeed = NewLabel(page, "LabelRotationSpeed", "Speed");
  EditRotationSpeedTrackBar = NewTrackBar(page, "EditRotationSpeedTrackBar", 0, 10, 1, 5);
  bar(nullptr, LabelRotationSpeed, EditRotationSpeedTrackBar, "slow", "fast");
  EditCylDiameterTrackBar = NewTrackBar(page, "EditCylDiameterTrackBar", 0, 2, 1, 1);
  bar("Object diamet.", nullptr, EditCylDiameterTrackBar, "small", "large");
  LabelCylDiameterUnit = NewLabel(page, "LabelCylDiameterUnit", "[mm]");
  // These three texts match the default limits 30 and 55 and their middle, 42.5. ChangeTabSheet2
  // overwrites them from the current limits and in the chosen unit.
  LabelCylDiameterSmall = NewLabel(page, "LabelCylDiameterSmall", "30.00");
  LabelCylDiameterMedium = NewLabel(page, "LabelCylDiameterMedium", "42.50");
  LabelCylDiameterLarge = NewLabel(page, "LabelCylDiameterLarge", "55.00");
  top->addWidget(LabelCylDiameterUnit, row, 0);
  auto* captions = new QHBoxLayout;
  captions->addWidget(LabelCylDiameterSmall);
  captions->addStretch(1);
  captions->addWidget(LabelCylDiameterMedium);
  captions->addStretch(1);
  captions->addWidget(LabelCylDiameterLarge);
  top->addLayout(captions, row++, 1, 1, 3);
  CheckBoxPromptCylinderDiam = NewCheckBox(page, "CheckBoxPromptCylinderDiam", "Prompt", /*checked=*/false);
  top->addWidget(CheckBoxPromptCylinderDiam, row++, 0);
  column->addLayout(top);

  // The constructor hides this box, yet its fields stay in use: they hold the end values that the
  // visible bars are mapped onto, and the switch that decides whether the Modes page appears.
  GroupModesReadable = NewBox(page, "GroupModesReadable", "Non-visible readable settings");
  auto* grid = new QGridLayout(GroupModesReadable);
  // The two spin edits are passed as references to the member pointers, so the helper sets the
  // members themselves. Both edits of a row share the limits lo and hi; nothing here forces the
  // minimum below the maximum.
  auto range = [&](int r, const char* label, TPBSuperSpin*& min, const char* minName, TPBSuperSpin*& max,
                   const char* maxName, double lo, double hi, double minValue, double maxValue, int decimals) {
    min = NewValueEdit<TPBSuperSpin>(GroupModesReadable, minName, lo, hi, minValue, decimals);
    max = NewValueEdit<TPBSuperSpin>(GroupModesReadable, maxName, lo, hi, maxValue, decimals);
    grid->addWidget(new QLabel(QString::fromUtf8(label), GroupModesReadable), r, 0);
    grid->addWidget(min, r, 1);
    grid->addWidget(max, r, 2);
  };
  range(0, "Reduce factor:", PBSuperSpinTS1ReduceFactorMin, "PBSuperSpinTS1ReduceFactorMin",
        PBSuperSpinTS1ReduceFactorMax, "PBSuperSpinTS1ReduceFactorMax", 0, 10, 0.5, 0.7, 2);
  range(1, "Object diameter:", PBSuperSpinTS1BBMin, "PBSuperSpinTS1BBMin", PBSuperSpinTS1BBMax, "PBSuperSpinTS1BBMax",
        0, 1000, 30, 55, 1);
  range(2, "Rotation speed (RPM):", PBSuperSpinTS1RotationSpeedMin, "PBSuperSpinTS1RotationSpeedMin",
        PBSuperSpinTS1RotationSpeedMax, "PBSuperSpinTS1RotationSpeedMax", 0, 100, 1, 4, 2);
  range(3, "Linear speed:", PBSuperSpinTS1LinearSpeedMin, "PBSuperSpinTS1LinearSpeedMin", PBSuperSpinTS1LinearSpeedMax,
        "PBSuperSpinTS1LinearSpeedMax", 0, 10000, 50, 200, 1);
  CheckBoxTS1KeepTriangulateParam =
      NewCheckBox(GroupModesReadable, "CheckBoxTS1KeepTriangulateParam", "Keep triang. pars", /*checked=*/false);
  CheckBoxPage1Visible = NewCheckBox(GroupModesReadable, "CheckBoxPage1Visible", "Page Visible", /*checked=*/true);
  grid->addWidget(CheckBoxTS1KeepTriangulateParam, 4, 0);
  grid->addWidget(CheckBoxPage1Visible, 4, 1);
  column->addWidget(GroupModesReadable);
  column->addStretch(1);
}

void TPSkinScanPrefFeatureForm::BuildIPPage(QWidget* page) {
  auto* grid = new QGridLayout(page);
  ComboBoxScannerName = NewCombo(page, "ComboBoxScannerName", {}, -1);
  // The activated signal comes only from the user's pick. CopyScannersToList sets the index from
  // code, and reacting to that would run the copy again and invalidate the calibration.
  connect(ComboBoxScannerName, &QComboBox::activated, this, [this](int) { ComboBoxScannerNameChange(); });
  grid->addWidget(new QLabel(QStringLiteral("Scanner:"), page), 0, 0);
  grid->addWidget(ComboBoxScannerName, 0, 1);
  BtnDeleteScanner = NewButton(page, "BtnDeleteScanner", "Remove", nullptr);
  connect(BtnDeleteScanner, &QPushButton::clicked, this, [this] { BtnDeleteScannerClick(); });
  grid->addWidget(BtnDeleteScanner, 0, 2);
  LabelIPaddress = NewLabel(page, "LabelIPaddress", "IP-address:0.0.0.0");
  grid->addWidget(LabelIPaddress, 1, 1);
  Edit_IPaddress = NewEdit(page, "Edit_IPaddress", "");
  Edit_IPaddress->setToolTip(
      QStringLiteral("Name of Gravik PC for a new scanner to add to list. The name is found \r\nunder Control Panel "
                     "-> System -> Computer Name -> Full computer name"));
  grid->addWidget(new QLabel(QStringLiteral("Scan server PC:"), page), 2, 0);
  grid->addWidget(Edit_IPaddress, 2, 1);
  BtnAddScanner = NewButton(page, "BtnAddScanner", "Add", nullptr);
  connect(BtnAddScanner, &QPushButton::clicked, this, [this] { BtnAddScannerClick(); });
  grid->addWidget(BtnAddScanner, 2, 2);
  GroupMoreApplications = NewBox(page, "GroupMoreApplications", "Instances");
  auto* more = new QVBoxLayout(GroupMoreApplications);
  ChBoxMorePelvaraApp = NewCheckBox(GroupMoreApplications, "ChBoxMorePelvaraApp",
                                    "Allow more Pelvara applications simultaneously", /*checked=*/false);
  more->addWidget(ChBoxMorePelvaraApp);
  GroupMoreApplications->setEnabled(false);
  grid->addWidget(GroupMoreApplications, 3, 0, 1, 3);
  grid->setRowStretch(4, 1);
}

void TPSkinScanPrefFeatureForm::BuildDentalPage(QWidget* page) {
  auto* grid = new QGridLayout(page);
  int row = 0;
  // GetDentalApplication answers the position plus one, so Restoration is 1, Orthodontics 2 and
  // Two Side Cast 3. SetupPagesForType relies on this order.
  ComboBoxDentalApplication =
      NewCombo(page, "ComboBoxDentalApplication", {"Restoration", "Orthodontics", "Two Side Cast"}, 0);
  grid->addWidget(new QLabel(QStringLiteral("Dental application:"), page), row, 0);
  grid->addWidget(ComboBoxDentalApplication, row++, 1);
  PBSpinDieCutOffHeight = NewValueEdit<TPBNumEdit>(page, "PBSpinDieCutOffHeight", 0, 100, 15, 1);
  grid->addWidget(new QLabel(QStringLiteral("Cut-off height from die top [mm]"), page), row, 0);
  grid->addWidget(PBSpinDieCutOffHeight, row++, 1);
  CheckBoxInlay = NewCheckBox(page, "CheckBoxInlay", "Inlay (extended die scan)", /*checked=*/false);
  CheckBox1 = NewCheckBox(page, "CheckBox1", "Extended inlay scanning", /*checked=*/true);
  grid->addWidget(CheckBoxInlay, row, 0);
  grid->addWidget(CheckBox1, row++, 1);
  ChBoxImpScan = NewCheckBox(page, "ChBoxImpScan", "Impression scan", /*checked=*/false);
  CheckBoxCastPoints = NewCheckBox(page, "CheckBoxCastPoints", "Save cast points", /*checked=*/false);
  grid->addWidget(ChBoxImpScan, row, 0);
  grid->addWidget(CheckBoxCastPoints, row++, 1);
  ChBoxColorMapAlign = NewCheckBox(page, "ChBoxColorMapAlign", "Colour-map alignment", /*checked=*/false);
  ChBoxMultipleDiesScanning = NewCheckBox(page, "ChBoxMultipleDiesScanning", "Multiple dies", /*checked=*/false);
  grid->addWidget(ChBoxColorMapAlign, row, 0);
  grid->addWidget(ChBoxMultipleDiesScanning, row++, 1);
  CheckBoxMultipleDieScan = NewCheckBox(page, "CheckBoxMultipleDieScan", "Repeat die scanning", /*checked=*/false);
  grid->addWidget(CheckBoxMultipleDieScan, row++, 0);
  PBSpinThreshRegError = NewValueEdit<TPBNumEdit>(page, "PBSpinThreshRegError", 0, 10, 0.1, 3);
  grid->addWidget(new QLabel(QStringLiteral("Registration threshold"), page), row, 0);
  grid->addWidget(PBSpinThreshRegError, row++, 1);
  PBSpinTopRegistration = NewValueEdit<TPBNumEdit>(page, "PBSpinTopRegistration", -10, 10, 5.0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Registration on top"), page), row, 0);
  grid->addWidget(PBSpinTopRegistration, row++, 1);
  ComboBoxSaveType =
      NewCombo(page, "ComboBoxSaveType", {"Windows", "Order system 1", "Order system 2", "Order system 3"}, 0);
  grid->addWidget(new QLabel(QStringLiteral("Save dialog:"), page), row, 0);
  grid->addWidget(ComboBoxSaveType, row++, 1);
  auto* decimation = NewBox(page, "GroupDecimation", "Triangles kept [%]");
  auto* dec = new QHBoxLayout(decimation);
  // The percentages start at 1, so a mesh cannot be set to keep no triangles at all.
  PBSpinDecDie = NewSpinEdit(decimation, "PBSpinDecDie", 1, 100, 100);
  PBSpinDecBridge = NewSpinEdit(decimation, "PBSpinDecBridge", 1, 100, 50);
  PBSpinDecCast = NewSpinEdit(decimation, "PBSpinDecCast", 1, 100, 50);
  for (auto [label, edit] : {std::pair<const char*, QWidget*>{"Die", PBSpinDecDie},
                             {"Bridge/bite", PBSpinDecBridge},
                             {"Cast", PBSpinDecCast}}) {
    dec->addWidget(new QLabel(QString::fromUtf8(label), decimation));
    dec->addWidget(edit);
  }
  grid->addWidget(decimation, row++, 0, 1, 2);
  grid->setRowStretch(row, 1);
}

void TPSkinScanPrefFeatureForm::BuildSpeedPage(QWidget* page) {
  auto* grid = new QGridLayout(page);
  // The start positions 3, 7 and 7 are repeated in TntButton1Click, which restores them. A new
  // default has to be entered in both places.
  TrackBarSpeedDie = NewTrackBar(page, "TrackBarSpeedDie", 0, 10, 1, 3);
  TrackBarSpeedBridge = NewTrackBar(page, "TrackBarSpeedBridge", 0, 10, 1, 7);
  TrackBarSpeedCast = NewTrackBar(page, "TrackBarSpeedCast", 0, 10, 1, 7);
  int row = 0;
  for (auto [label, bar] : {std::pair<const char*, QSlider*>{"Die", TrackBarSpeedDie},
                            {"Bridge/bite", TrackBarSpeedBridge},
                            {"Cast", TrackBarSpeedCast}}) {
    grid->addWidget(new QLabel(QString::fromUtf8(label), page), row, 0);
    grid->addWidget(new QLabel(QStringLiteral("slow"), page), row, 1);
    grid->addWidget(bar, row, 2);
    grid->addWidget(new QLabel(QStringLiteral("fast"), page), row++, 3);
  }
  TntButton1 = NewButton(page, "TntButton1", "Restore Default", nullptr);
  connect(TntButton1, &QPushButton::clicked, this, [this] { TntButton1Click(); });
  grid->addWidget(TntButton1, row++, 2);
  grid->setRowStretch(row, 1);
}

void TPSkinScanPrefFeatureForm::BuildOrthoPage(QWidget* page) {
  auto* grid = new QGridLayout(page);
  int row = 0;
  ChBoxNoPostProcess = NewCheckBox(page, "ChBoxNoPostProcess", "No post-processing", /*checked=*/false);
  ChBoxNoPostProcess->setToolTip(QStringLiteral("Output from Pelvara is a raw point cloud"));
  grid->addWidget(ChBoxNoPostProcess, row++, 0, 1, 2);
  auto* align = NewBox(page, "GroupAutoAlignment", "Automatic alignment");
  auto* a = new QFormLayout(align);
  PBMaxPtPlaneDist = NewValueEdit<TPBNumEdit>(align, "PBMaxPtPlaneDist", 0, 1, 0.4, 2);
  PBMinZValue = NewValueEdit<TPBNumEdit>(align, "PBMinZValue", -10, 10, 0, 2);
  PBDotProdThresh = NewValueEdit<TPBNumEdit>(align, "PBDotProdThresh", 0.1, 0.6, 0.4, 2);
  a->addRow(QStringLiteral("Max point-plane distance"), PBMaxPtPlaneDist);
  a->addRow(QStringLiteral("Min z-value"), PBMinZValue);
  a->addRow(QStringLiteral("Dot product threshold"), PBDotProdThresh);
  grid->addWidget(align, row++, 0, 1, 2);
  auto* cut = NewBox(page, "GroupPlaneCut", "Plane cut");
  auto* c = new QGridLayout(cut);
  ChBoxNoPlaneCut = NewCheckBox(cut, "ChBoxNoPlaneCut", "No plane cut", /*checked=*/false);
  // Connected to clicked, which a setChecked from code does not raise. SetupPagesForType therefore
  // derives the state of the dependent check box from the tick itself.
  connect(ChBoxNoPlaneCut, &QCheckBox::clicked, this, [this] { CheckBoxNoPlaneCutClick(); });
  ChBoxCutIfCloseFails = NewCheckBox(cut, "ChBoxCutIfCloseFails", "Cut if close fails", /*checked=*/true);
  LabelMaxOffset = NewLabel(cut, "LabelMaxOffset", "Max remove from bottom (mm)");
  PBMaxOffset = NewValueEdit<TPBNumEdit>(cut, "PBMaxOffset", 0, 8, 4.0, 1);
  c->addWidget(ChBoxNoPlaneCut, 0, 0);
  c->addWidget(ChBoxCutIfCloseFails, 1, 0);
  c->addWidget(LabelMaxOffset, 2, 0);
  c->addWidget(PBMaxOffset, 2, 1);
  grid->addWidget(cut, row++, 0, 1, 2);
  grid->setRowStretch(row, 1);
}

void TPSkinScanPrefFeatureForm::BuildFtpPage(QWidget* page) {
  auto* column = new QVBoxLayout(page);
  auto* ftp = new QFormLayout;
  EditFtpHost = NewEdit(page, "EditFtpHost", "");
  EditFtpUserName = NewEdit(page, "EditFtpUserName", "");
  EditFtpPassword = NewSecretEdit(page, "EditFtpPassword", "");
  EditFtpDefaultOrderDir = NewEdit(page, "EditFtpDefaultOrderDir", "");
  EditZipPassword = NewSecretEdit(page, "EditZipPassword", "");
  ftp->addRow(QStringLiteral("Host:"), EditFtpHost);
  ftp->addRow(QStringLiteral("User name:"), EditFtpUserName);
  ftp->addRow(QStringLiteral("Password:"), EditFtpPassword);
  ftp->addRow(QStringLiteral("Default order folder:"), EditFtpDefaultOrderDir);
  ftp->addRow(QStringLiteral("Zip password:"), EditZipPassword);
  column->addLayout(ftp);
  // The order transfer that the test would use is not part of this build.
  ButtonFtpTestConnection = NewButton(page, "ButtonFtpTestConnection", "Test connection", nullptr);
  connect(ButtonFtpTestConnection, &QPushButton::clicked, this, [this] { ButtonFtpTestConnectionClick(); });
  column->addWidget(ButtonFtpTestConnection, 0, Qt::AlignRight);
  GroupRindelReadable = NewBox(page, "GroupRindelReadable", "Non-visible readable settings (Rindel)");
  auto* r = new QFormLayout(GroupRindelReadable);
  TntEditReference = NewEdit(GroupRindelReadable, "TntEditReference", "Reference");
  TntEditPassWord = NewSecretEdit(GroupRindelReadable, "TntEditPassWord", ScanSettingsPasswordDefault());
  PBSpinCalibrationBlock = NewValueEdit<TPBNumEdit>(GroupRindelReadable, "PBSpinCalibrationBlock", 0, 1000, 10.3, 1);
  PBSpinThreshold = NewValueEdit<TPBNumEdit>(GroupRindelReadable, "PBSpinThreshold", 0, 100, 0.2, 2);
  ComboBoxSkinStyle = NewCombo(GroupRindelReadable, "ComboBoxSkinStyle", {"Quorin", "Welby"}, 1);
  r->addRow(QStringLiteral("Reference:"), TntEditReference);
  r->addRow(QStringLiteral("Password:"), TntEditPassWord);
  r->addRow(QStringLiteral("Calibration block:"), PBSpinCalibrationBlock);
  r->addRow(QStringLiteral("Threshold:"), PBSpinThreshold);
  r->addRow(QStringLiteral("Skin style:"), ComboBoxSkinStyle);
  column->addWidget(GroupRindelReadable);
  column->addStretch(1);
}

void TPSkinScanPrefFeatureForm::BuildPonticPage(QWidget* page) {
  auto* column = new QVBoxLayout(page);
  auto* numbering = NewBox(page, "GroupToothNumbering", "Tooth numbering");
  auto* n = new QVBoxLayout(numbering);
  RadioToothNumberingUNN = new QRadioButton(QStringLiteral("Universal Numeric Notation"), numbering);
  RadioToothNumberingUNN->setObjectName(QStringLiteral("RadioToothNumberingUNN"));
  RadioToothNumberingFDI = new QRadioButton(QStringLiteral("FDI Two-Digit Notation"), numbering);
  RadioToothNumberingFDI->setObjectName(QStringLiteral("RadioToothNumberingFDI"));
  // The two radio buttons share a parent, which makes them exclusive in Qt. With one checked from
  // the start, the user can switch between the notations but cannot leave both off.
  RadioToothNumberingUNN->setChecked(true);
  n->addWidget(RadioToothNumberingUNN);
  n->addWidget(RadioToothNumberingFDI);
  column->addWidget(numbering);
  auto* library = new QFormLayout;
  EditPonticLibraryFolder = NewEdit(page, "EditPonticLibraryFolder", "");
  library->addRow(QStringLiteral("Pontic library folder:"), EditPonticLibraryFolder);
  column->addLayout(library);
  CheckBoxMirrorPontic = NewCheckBox(page, "CheckBoxMirrorPontic", "Mirror pontic", /*checked=*/false);
  column->addWidget(CheckBoxMirrorPontic);
  column->addStretch(1);
}

void TPSkinScanPrefFeatureForm::BuildImplantPage(QWidget* page) {
  auto* grid = new QGridLayout(page);
  EditCylinderPathName = NewEdit(page, "EditCylinderPathName", "");
  BtnBrowseCylinder = NewButton(page, "BtnBrowseCylinder", "...", nullptr);
  connect(BtnBrowseCylinder, &QPushButton::clicked, this, [this] { BtnBrowseCylinderClick(); });
  grid->addWidget(new QLabel(QStringLiteral("Implant cylinder model:"), page), 0, 0);
  grid->addWidget(EditCylinderPathName, 0, 1);
  grid->addWidget(BtnBrowseCylinder, 0, 2);
  grid->setRowStretch(1, 1);
}

// ---------------------------------------------------------------------------
// Values

int32_t TPSkinScanPrefFeatureForm::GetApplicationType() const {
  // A combo without a selection has index -1, which is read as type 0. The result is thus usable
  // in the page switch right after construction.
  return std::max(ComboBoxTS0ApplicationType->currentIndex(), 0);
}

int32_t TPSkinScanPrefFeatureForm::GetDentalApplication() const {
  // Counts from 1. The value 0 would mean that nothing is selected.
  return ComboBoxDentalApplication->currentIndex() + 1;
}

int32_t TPSkinScanPrefFeatureForm::GetCameraType() {
  static const char* const kTypes[] = {"Jai", "Virgo", "VirgoColor", "Dragonfly", "Lu115m", "Scorpion"};
  // The text is compared and not the index, because the user can type into this combo. The
  // comparison is exact, so a known name in other letter case counts as unknown.
  const std::string text = ComboBoxCameraType->currentText().toStdString();
  for (int32_t i = 0; i < 6; ++i)
    if (text == kTypes[i]) return i;
  // The combo is put back to the default before the exception leaves, so the caller must be ready
  // to catch it, but a second call then finds a known name and answers 1.
  ComboBoxCameraType->setCurrentIndex(1);
  ComboBoxCameraType->setEditText(QStringLiteral("Virgo"));
  throw Exception("Undefined Camera Type. Default will be used.");
}

// Fills the outputs for the two known styles. With any other text only the logo file is cleared
// and the other three keep what the caller put in, so callers should set them beforehand.
void TPSkinScanPrefFeatureForm::GetSkinStyle(std::string& logoFile, TColor& labelColour, bool& boldButtons,
                                             TColor& backColour) const {
  logoFile.clear();
  const QString style = ComboBoxSkinStyle->currentText();
  if (style == QLatin1String("Quorin")) {
    logoFile = GetApplicationDir() + "images\\logo\\QuorinLogoColor.bmp";
    labelColour = 0;
    boldButtons = false;
    backColour = kButtonFace;
  } else if (style == QLatin1String("Welby")) {
    logoFile = GetApplicationDir() + "images\\logo\\WelbyLogo.bmp";
    labelColour = kWhite;
    boldButtons = true;
    backColour = 0x754719;
  }
}

std::string TPSkinScanPrefFeatureForm::UnitText() const { return ChBoxUseMM->isChecked() ? "mm" : "inches"; }

// For display only. The fields and the scan form keep their values in millimetres; with the box
// unticked 55 becomes 55 / 25.4, shown as 2.17.
float TPSkinScanPrefFeatureForm::ToDisplayUnit(float x) const { return ChBoxUseMM->isChecked() ? x : x / 25.4f; }

// ---------------------------------------------------------------------------
// The scanner list

void TPSkinScanPrefFeatureForm::SaveScannerList(const std::string& fileName) {
  // An empty name stands for the standard list file, the one the constructor loads. Errors pass
  // through to the caller; the buttons go through SaveListReporting, which catches them.
  FScannerList->SaveListFile(fileName.empty() ? ScannerListFileName() : fileName);
}

// Null when the assembly form is absent or of another class. The methods that reach into the tree
// test for this, so the dialog also works without a document.
TAssyForm* TPSkinScanPrefFeatureForm::Document() const { return dynamic_cast<TAssyForm*>(GetAssemblyForm()); }

// Only the first scan item of the tree is looked at. The address copy in ChangeTabSheet3 visits
// all of them, whereas the calibration, the speeds and the diameter go to this one.
TSScanFeatureForm* TPSkinScanPrefFeatureForm::FirstScanForm() const {
  TAssyForm* doc = Document();
  TFeatureTreeItem* item = doc ? doc->FindItemOfKind(afSScan) : nullptr;
  return item ? dynamic_cast<TSScanFeatureForm*>(item->GetData()) : nullptr;
}

// Called when the scanner is changed or the list is edited, since a calibration read from one
// scanner does not describe another. Without a scan form there is nothing to invalidate.
void TPSkinScanPrefFeatureForm::InvalidateScanCalibration() {
  if (TSScanFeatureForm* scan = FirstScanForm()) scan->Session().Planner().Calibration().Invalidate();
}

// Gives a point 150 pixels in from the form's corner while it shows, and the pair -1, -1 while it
// is hidden, as during construction. The parameters hide the widget's own x() and y(), hence the
// explicit this.
void TPSkinScanPrefFeatureForm::MessagePosition(int32_t& x, int32_t& y) const {
  if (isVisible()) {
    x = this->x() + 150;
    y = this->y() + 150;
  } else {
    x = -1;
    y = -1;
  }
}

void TPSkinScanPrefFeatureForm::ShowFormError(const std::string& text) {
  // The program's dialogs can be placed; any other sink (tests, batch runs)
  // takes the message as it is.
  if (dynamic_cast<TvoMessageDialogSink*>(&GetMessageSink())) {
    int32_t x = -1, y = -1;
    MessagePosition(x, y);
    MessageDlgPosWide(text, TMsgDlgType::mtError, mbOK, 0, x, y);
  } else {
    MessageDlgWide(text, TMsgDlgType::mtError, mbOK);
  }
}

// Refills the combo from the list, then sets the default name, the address and the captions from
// the resulting selection. With fromDefault the stored default name decides, or the first entry if
// that name is not listed; otherwise the combo's current position is kept. Every change of
// ScannerNames must be followed by this call, because combo rows are used as indexes into that
// vector.
void TPSkinScanPrefFeatureForm::CopyScannersToList(bool fromDefault) {
  const std::vector<std::string>& names = FScannerList->ScannerNames;
  int index = 0;
  if (fromDefault) {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == FScannerList->DefaultScannerName) {
        index = static_cast<int>(i);
        break;
      }
  } else {
    index = ComboBoxScannerName->currentIndex();
  }
  {
    // Clearing and refilling changes the index several times. The blocker keeps these passing
    // states from being signalled, and its scope ends before the final selection is read.
    QSignalBlocker quiet(ComboBoxScannerName);
    ComboBoxScannerName->clear();
    for (const std::string& name : names) ComboBoxScannerName->addItem(QString::fromStdString(name));
    if (names.empty()) {
      ComboBoxScannerName->setCurrentIndex(-1);
    } else {
      // Keeps the position valid after a removal: with three names and the last one, index 2,
      // removed, the index becomes 1. A combo that had no selection moves from -1 to 0.
      index = std::clamp(index, 0, static_cast<int>(names.size()) - 1);
      ComboBoxScannerName->setCurrentIndex(index);
    }
  }
  const int selected = ComboBoxScannerName->currentIndex();
  if (selected < 0) {
    FScannerList->DefaultScannerName.clear();
    FIPAddress = "0.0.0.0";
  } else {
    const std::string name = names[static_cast<size_t>(selected)];
    // The selection becomes the default at once, not on OK. Because Cancel saves the list too, a
    // picked scanner stays picked.
    FScannerList->DefaultScannerName = name;
    std::string address;
    if (ResolveScannerAddress(name, address)) {
      FIPAddress = address;
    } else {
      // An address that cannot be resolved is replaced by zeros, so the address of the scanner
      // selected before does not remain in use. The name stays selected and stays the default.
      FIPAddress = "0.0.0.0";
      ShowFormError("The IP address for scan server PC " + Quoted(name) +
                    " could not be detected. Please make\r\nsure the PC is turned on and restart the program if "
                    "not.\r\n\r\nIf the scan server PC has been renamed a new scanner should be added to\r\nthe "
                    "scanner list available under Scan Settings/IP-adr.");
    }
  }
  LabelIPaddress->setText(QString::fromStdString("IP-address:" + FIPAddress));
  ShowScannerInCaption();
}

void TPSkinScanPrefFeatureForm::ShowScannerInCaption() {
  TAssyForm* doc = Document();
  // The edition alone is not enough: without a document that has a skin, the titles are left as
  // they are.
  if (!doc || !doc->GetSkin() || GlobalMordanaProperty().Edition != kScanningEdition) return;
  std::string caption, title;
  if (FScannerList->ScannerNames.empty()) {
    caption = "Pelvara - Scanner: Not defined (" + FIPAddress + ")";
    title = "Pelvara (scanner not defined)";
  } else {
    const std::string name = ComboBoxScannerName->currentText().toStdString();
    caption = "Pelvara - Scanner: " + name + " (" + FIPAddress + ")";
    title = "Pelvara (" + name + ")";
  }
  // Every main window among the top-level widgets gets the caption, hidden ones included. The
  // shorter title becomes the application's display name.
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* main = qobject_cast<QMainWindow*>(top)) main->setWindowTitle(QString::fromStdString(caption));
  QApplication::setApplicationDisplayName(QString::fromStdString(title));
}

// The copy comes first, since it takes over the new selection and resolves its address; then the
// calibration read from the previous scanner is dropped.
void TPSkinScanPrefFeatureForm::ComboBoxScannerNameChange() {
  CopyScannersToList(/*fromDefault=*/false);
  InvalidateScanCalibration();
}

// Adds the typed name only if it is not listed yet and its address can be resolved. On a refusal
// the text stays in the edit so the user can correct it; it is cleared only after success.
void TPSkinScanPrefFeatureForm::BtnAddScannerClick() {
  const std::string name = Edit_IPaddress->text().trimmed().toStdString();
  if (name.empty()) return;
  // Done before the checks below, so the calibration is invalidated also when the name is then
  // refused. Only an empty name leaves it alone.
  InvalidateScanCalibration();
  // Names are compared in upper case, so "Lab1" and "LAB1" count as the same scanner. The list
  // keeps the spelling as typed.
  const std::string upper = UpperCaseAscii(name);
  for (const std::string& listed : FScannerList->ScannerNames)
    if (UpperCaseAscii(listed) == upper) {
      ShowFormError("The scanner " + name + " already exist in the list. No scanners added to list.");
      return;
    }
  std::string address;
  if (!ResolveScannerAddress(name, address)) {
    ShowFormError("The IP address for the scan server PC " + Quoted(name) +
                  " could not be detected (please\r\nmake sure it is turned on).\r\n\r\nNo scanners added to the "
                  "list.");
    return;
  }
  FScannerList->ScannerNames.push_back(name);
  // Keeps the current position, so the new scanner appears at the end of the combo without being
  // selected. The user has to pick it to use it.
  CopyScannersToList(/*fromDefault=*/false);
  Edit_IPaddress->clear();
}

void TPSkinScanPrefFeatureForm::BtnDeleteScannerClick() {
  std::vector<std::string>& names = FScannerList->ScannerNames;
  if (names.empty()) return;
  InvalidateScanCalibration();
  const int selected = ComboBoxScannerName->currentIndex();
  // Guards the index before it is used on the vector, for a combo without a selection or one with
  // more rows than there are names.
  if (selected < 0 || selected >= static_cast<int>(names.size())) return;
  if (UpperCaseAscii(names[static_cast<size_t>(selected)]).find("THIS COMPUTER") != std::string::npos) {
    ShowFormError("Can not remove This Computer from list!");
    return;
  }
  names.erase(names.begin() + selected);
  // The position is kept, so the entry that followed the removed one is now selected, or the new
  // last entry if there was none after it. It also becomes the default scanner.
  CopyScannersToList(/*fromDefault=*/false);
}

// ---------------------------------------------------------------------------
// Pages by application type

void TPSkinScanPrefFeatureForm::ShowPages(const std::vector<TPage>& pages) {
  // Removing a tab does not delete its page in Qt. The pages and the values in them survive and
  // can be added again for another type. The blocker keeps the changes of the current tab quiet
  // meanwhile.
  QSignalBlocker quiet(TC1);
  while (TC1->count() > 0) TC1->removeTab(0);
  for (TPage page : pages) TC1->addTab(FPages[page], QString::fromLatin1(kPageCaptions[page]));
}

// Turns tabs back into page numbers by comparing widgets, because a tab's position says nothing
// about its page once some pages are left out. The result is in tab order.
std::vector<TPSkinScanPrefFeatureForm::TPage> TPSkinScanPrefFeatureForm::ShownPages() const {
  std::vector<TPage> pages;
  for (int i = 0; i < TC1->count(); ++i)
    for (int p = 0; p < kPageCount; ++p)
      if (TC1->widget(i) == FPages[p]) pages.push_back(static_cast<TPage>(p));
  return pages;
}

// Does the set-up only the first time. Calls for a later change of type must go to
// SetupPagesForType directly, as the combo handlers and FormShow do.
void TPSkinScanPrefFeatureForm::SetupPages() {
  if (FPagesSetUp) return;
  SetupPagesForType(GetApplicationType());
}

void TPSkinScanPrefFeatureForm::SetupPagesForType(int32_t type) {
  // The type and the dental application are noted together so that FormShow can tell whether the
  // tabs still fit. They are set before the switch, so a type without pages counts as set up too
  // and its message is not repeated at each show.
  FPagesSetUp = true;
  FPagesType = type;
  FPagesDental = GetDentalApplication();
  // What another type's pages disabled or hid comes back first.
  for (QWidget* w : std::initializer_list<QWidget*>{
           PBSpinDecDie, PBSpinDecBridge, PBSpinDieCutOffHeight, CheckBoxInlay, TrackBarSpeedDie, TrackBarSpeedBridge,
           ComboBoxDefaultSaveType, LabelDefaultSaveType, LabelRotationSpeed, EditRotationSpeedTrackBar})
    w->setEnabled(true);
  CheckBoxPromptCylinderDiam->show();
  // This hidden check box matters only for types 0, 1, 5 and 7. The other types have no Modes page
  // whatever it says.
  const bool modes = CheckBoxPage1Visible->isChecked();
  std::vector<TPage> pages;
  switch (type) {
    case 2:
    case 3:
      pages = {pgIPadr};
      break;
    case 4: {
      pages = {pgGeneral, pgIPadr, pgDental, pgSpeed};
      CheckBoxCutBottomOpen->setEnabled(false);
      const int32_t dental = GetDentalApplication();
      if (dental == 2 || dental == 3) {
        pages.push_back(pgOrtho);
        for (QWidget* w : std::initializer_list<QWidget*>{PBSpinDecDie, PBSpinDecBridge, PBSpinDieCutOffHeight,
                                                          CheckBoxInlay, TrackBarSpeedDie, TrackBarSpeedBridge})
          w->setEnabled(false);
        // The switch follows the No plane cut tick, which may have been set from code without
        // raising a click.
        ChBoxCutIfCloseFails->setEnabled(!ChBoxNoPlaneCut->isChecked());
      }
      break;
    }
    case 5:
      pages = {pgGeneral};
      if (modes) pages.push_back(pgModes);
      pages.insert(pages.end(), {pgIPadr, pgImplant});
      CheckBoxPromptCylinderDiam->hide();
      break;
    case 6:
      pages = {pgGeneral, pgIPadr, pgPontic};
      CheckBoxCutBottomOpen->setEnabled(false);
      CheckBoxCutBottomOpen->setChecked(false);
      ComboBoxDefaultSaveType->setEnabled(false);
      LabelDefaultSaveType->setEnabled(false);
      break;
    case 7:
      pages = {pgGeneral};
      if (modes) pages.push_back(pgModes);
      // The two-ear orders go to the lab by FTP.
      pages.insert(pages.end(), {pgIPadr, pgFtp});
      LabelRotationSpeed->setEnabled(false);
      EditRotationSpeedTrackBar->setEnabled(false);
      FApplied[pgFtp] = true;
      break;
    case 0:
    case 1:
      pages = {pgGeneral};
      if (modes) pages.push_back(pgModes);
      pages.push_back(pgIPadr);
      break;
    default:
      // Leaves the dialog without a single tab. This is why the callers check the tab count before
      // selecting the first one.
      ShowPages({});
      MessageDlgWide("Application type not yet implemented.", TMsgDlgType::mtInformation, mbOK);
      return;
  }
  ShowPages(pages);
}

void TPSkinScanPrefFeatureForm::FormShow() {
  // The presets may have changed the type since the pages were set up (a
  // cancelled dialog returns to the stored one).
  if (!FPagesSetUp || FPagesType != GetApplicationType() || FPagesDental != GetDentalApplication())
    SetupPagesForType(GetApplicationType());
  // Each showing starts on the first tab, not on the one that was open last.
  if (TC1->count() > 0) TC1->setCurrentIndex(0);
  TPFeatureForm::FormShow();
  // Places the dialog 65 pixels right of and below the first main window that is visible. When
  // none is, the position is left as it is.
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* main = qobject_cast<QMainWindow*>(top); main && main->isVisible()) {
      move(main->x() + 65, main->y() + 65);
      break;
    }
}

// Reached only while the dialog is visible, so it answers a user's choice and replaces both file
// names. Type 0 keeps the names already entered, since no files belong to it.
void TPSkinScanPrefFeatureForm::ApplicationTypeChange() {
  const int32_t type = GetApplicationType();
  // Each type has its own shipped scanning tree and presets, which the
  // start-up checks by the type's name.
  if (type >= 1 && type <= 7) {
    // The caption goes into both paths as it stands: choosing Dental gives
    // "Trees\ScanningTreeDental.qvm". A translated or reworded caption would point to another
    // file.
    const QString name = ComboBoxTS0ApplicationType->currentText();
    EditTreeFileName->setText(QStringLiteral("Trees\\ScanningTree") + name + QStringLiteral(".qvm"));
    EditApplicationXmlFile->setText(QStringLiteral("Trees\\Pelvara") + name + QStringLiteral(".xml"));
  }
  SetupPagesForType(type);
  if (TC1->count() > 0) TC1->setCurrentIndex(0);
}

void TPSkinScanPrefFeatureForm::Rebuild() {
  SetupPages();
  TAssyForm* doc = Document();
  // The pages are set up in any case, but the tree is changed only for a document with a skin.
  // BtnOKClick makes no such condition.
  if (doc && doc->GetSkin()) ChangeScanTree();
}

// ---------------------------------------------------------------------------
// Copies into the scanning tree

void TPSkinScanPrefFeatureForm::ChangeScanTree() {
  TAssyForm* doc = Document();
  // Without a scan item nothing is copied, and neither FTreeChanged nor the applied marks are set.
  if (!doc || !doc->FindItemOfKind(afSScan)) return;
  FTreeChanged = true;
  // Only pages with a tab count. Type 4 has no Modes page, for instance, so the diameter and
  // speeds of its scan form are not overwritten from bars the user cannot see.
  for (TPage page : ShownPages()) {
    switch (page) {
      case pgGeneral:
        ChangeTabSheet1();
        break;
      case pgModes:
        ChangeTabSheet2();
        break;
      case pgIPadr:
        ChangeTabSheet3();
        break;
      default:
        // The skin reads the other pages' controls itself.
        break;
    }
    FApplied[page] = true;
  }
}

void TPSkinScanPrefFeatureForm::ChangeTabSheet1() {
  TAssyForm* doc = Document();
  if (!doc) return;
  if (TSScanFeatureForm* scan = FirstScanForm()) {
    // The facet model shows only if the box is ticked and the number beside it, rounded to a whole
    // one, equals the service code. In any other case the scan form's box is actively unticked.
    const bool armed = CheckBoxTS0ShFM->isChecked() &&
                       std::lround(Value(PBSuperSpinTS0ShFM)) == static_cast<long>(FacetModelServiceCode());
    scan->CheckBoxShowFacetModel->setChecked(armed);
  }
  // The automatic plane cut's skip switch goes with that feature, which is
  // not part of this build: a tree without it has nothing to set.
  if (TFeatureTreeItem* decimate = doc->FindItemOfKind(afODecimate)) {
    // Puts the decimate form into its percentage mode: the type goes to 0, the count field is
    // disabled and greyed, and the percentage field is enabled and white. ControlOf answers null
    // for a missing control, so each step is skipped on its own.
    if (QObject* type = ControlOf(decimate, "ComboBoxType")) SetControlInt(type, 0);
    if (auto* count = qobject_cast<QWidget*>(ControlOf(decimate, "EditTrianglesAfterCount"))) {
      count->setEnabled(false);
      SetBackground(count, kButtonFace);
    }
    if (auto* percentage = qobject_cast<QWidget*>(ControlOf(decimate, "EditPercentageOfOriginal"))) {
      percentage->setEnabled(true);
      SetBackground(percentage, kWhite);
    }
  }
}

// Works in a fixed order: the diameter goes to the scan form first, because the rotation speed is
// computed from the diameter read back there. The captions come last, since they show the values
// just set.
void TPSkinScanPrefFeatureForm::ChangeTabSheet2() {
  TAssyForm* doc = Document();
  TSScanFeatureForm* scan = FirstScanForm();
  if (!doc || !scan) return;
  const int32_t type = GetApplicationType();
  // For these types the bar sets the diameter. With limits 30 and 55 the middle position gives 30
  // + 25 * 1 / 2 = 42.5. Other types keep the diameter already in the scan form.
  if (type == 1 || type == 5 || type == 7)
    scan->EditDiameter->SetValue(
        MapTrackBar(EditCylDiameterTrackBar, Value(PBSuperSpinTS1BBMin), Value(PBSuperSpinTS1BBMax)));
  double speed = MapTrackBar(EditRotationSpeedTrackBar, Value(PBSuperSpinTS1RotationSpeedMin),
                             Value(PBSuperSpinTS1RotationSpeedMax));
  // A minimum speed of 0 with the bar at its left end would stop the rotation, so this fixed speed
  // is used instead.
  if (speed == 0) speed = 1.6;
  // Keeps the speed as chosen, before the scaling to the object's diameter below.
  FPrescanRotationSpeed = static_cast<float>(speed);
  const double diameter = Value(scan->EditDiameter);
  // Speed times radius is kept constant, so the surface passes at the same pace for each size.
  // 27.5 is the radius at a diameter of 55, where the speed stays as chosen. With 2.5 RPM and a
  // diameter of 42.5 the result is 2.5 * 27.5 / 21.25, about 3.24. The diameter must not be 0.
  scan->EditRotationSpeed->SetValue(speed * 27.5 / (diameter / 2));
  if (type == 1 || type == 7) {
    TFeatureTreeItem* reduce = doc->FindItemOfKind(afOReduce);
    // The maximum is passed as the low end, so more detail means a shorter distance between
    // points: with 0.5 and 0.7 the positions 0, 1 and 2 give 0.7, 0.6 and 0.5.
    const double distance = MapTrackBar(EditDetailLevelTrackBar, Value(PBSuperSpinTS1ReduceFactorMax),
                                        Value(PBSuperSpinTS1ReduceFactorMin));
    if (QObject* edit = ControlOf(reduce, "EditPointDistance")) SetControlFloat(edit, distance);
    TFeatureTreeItem* triangulate = doc->FindItemOfKind(afOTriangulate);
    if (CheckBoxTS1KeepTriangulateParam->isChecked() && triangulate) {
      // From 0.4 down the points are dense enough for small clusters and short reach. With a
      // minimum factor of 0.3 the highest detail gives 0.3, so the cluster size becomes 2 and both
      // distances 1.5; a distance of 0.5 gives 5 and 2.0.
      const bool fine = distance <= 0.4;
      if (QObject* edit = ControlOf(reduce, "EditMinClusterSize")) SetControlFloat(edit, fine ? 2 : 5);
      for (const char* name : {"EditNearestNaighboorMaxDist", "EditMaxDistToVertex"})
        if (QObject* edit = ControlOf(triangulate, name)) SetControlFloat(edit, fine ? 1.5 : 2.0);
    }
  }
  const std::string unit = UnitText();
  LabelCylDiameterUnit->setText(QString::fromStdString("[" + unit + "]"));
  const double bbMin = Value(PBSuperSpinTS1BBMin), bbMax = Value(PBSuperSpinTS1BBMax);
  // The middle caption is the mean of the limits, which is also what the bar's middle position
  // maps to. The order must follow the bar's positions, since the label is picked by position
  // further down.
  const double captions[] = {bbMin, (bbMin + bbMax) / 2, bbMax};
  QLabel* labels[] = {LabelCylDiameterSmall, LabelCylDiameterMedium, LabelCylDiameterLarge};
  for (int i = 0; i < 3; ++i)
    labels[i]->setText(QString::fromStdString(FormatFixed(ToDisplayUnit(static_cast<float>(captions[i])), 2)));
  // The scan form's skin panel.
  static const char* const kDetail[] = {"Low", "Medium", "High"};
  SetLabelText(scan->LabelDetailLevelRes, kDetail[std::clamp(EditDetailLevelTrackBar->value(), 0, 2)]);
  // Copies the text of the label that was just rewritten, so the scan form shows the same number
  // and unit as this page.
  SetLabelText(scan->LabelBoundingBoxSizeRes,
               labels[std::clamp(EditCylDiameterTrackBar->value(), 0, 2)]->text().toStdString());
  SetLabelText(scan->LabelBoundingBoxSize, "Object diameter (" + unit + "):");
  std::string speedCaption, speedText;
  // Type 1 shows the scaled rotation speed. Type 7 has neither caption nor value, so both labels
  // are emptied. The rest show the linear speed per minute.
  if (type == 1) {
    speedCaption = "Prescan speed (RPM):";
    speedText = FormatFixed(Value(scan->EditRotationSpeed), 2);
  } else if (type != 7) {
    speedCaption = "Prescan speed (" + unit + "/min):";
    const float linear = ToDisplayUnit(static_cast<float>(scan->EditLinearAxisSpeed->GetValue()));
    // Millimetres are rounded to whole numbers and inches keep two decimals: 100 shows as "100" or
    // as "3.94".
    speedText = ChBoxUseMM->isChecked() ? IntToStr(std::lround(linear)) : FormatFixed(linear, 2);
  }
  SetLabelText(scan->LabelRotationSpeed, speedCaption);
  SetLabelText(scan->LabelRotationSpeedRes, speedText);
}

// Visits every scan item of the tree, so that all scans go to the same server. The search goes on
// from the item after the current one; starting from the current one would find it again and never
// end.
void TPSkinScanPrefFeatureForm::ChangeTabSheet3() {
  TAssyForm* doc = Document();
  if (!doc) return;
  // The search starts at the item it is given.
  for (TFeatureTreeItem* item = doc->FindItemOfKind(afSScan); item;
       item = doc->FindNextItemOfKind(afSScan, item->GetNext())) {
    // An item whose data is not a scan form is passed over, and the loop still moves on because
    // the search step is in the loop header.
    auto* scan = dynamic_cast<TSScanFeatureForm*>(item->GetData());
    if (!scan) continue;
    scan->SetScanServerAddress(FIPAddress);
    SetLabelText(*scan, "LabelVerificationIPaddress", FIPAddress);
    SetLabelText(*scan, "LabelDentalScanner", ComboBoxScannerName->currentText().toStdString());
  }
}

// ---------------------------------------------------------------------------
// Buttons

bool TPSkinScanPrefFeatureForm::CloseAfterClick() {
  // While the flag is set, only a document with a skin in one of the two QC editions gets past
  // this test and clears it. Once cleared, each later call answers true without looking at the
  // edition.
  if (FFirstClose) {
    TAssyForm* doc = Document();
    const int32_t edition = GlobalMordanaProperty().Edition;
    if (!doc || !doc->GetSkin() || (edition != kQCPackageEdition && edition != kQCSampleEdition)) return false;
  }
  FFirstClose = false;
  return true;
}

// Catches the failure of a save, for example a folder that cannot be written, and reports it. The
// click goes on after that, so the tree is still changed on OK and the dialog still closes.
void TPSkinScanPrefFeatureForm::SaveListReporting() {
  try {
    SaveScannerList();
  } catch (const std::exception& e) {
    ShowFormError("The scanner list could not be saved: " + ExceptionMessage(e));
  }
}

void TPSkinScanPrefFeatureForm::CloseAfterSave(int32_t modalResult) {
  // Outside the QC editions the first click leaves the flag set; either way
  // a dialog ends with the button's result, and a form beside the view
  // closes rather than ignore the click.
  CloseAfterClick();
  // A dialog run modally needs done() to end its event loop and hand over the result. A form that
  // stands beside the view has no such loop and is only hidden, keeping its values.
  if (isModal()) {
    done(modalResult);
  } else {
    hide();
  }
}

// The pages are set up first because OK can be triggered on a form that was never shown; with all
// nine tabs still in place, the Modes values would be applied to types that do not have that page.
void TPSkinScanPrefFeatureForm::BtnOKClick() {
  SetupPages();
  SaveListReporting();
  ChangeScanTree();
  CloseAfterSave(mrOk);
}

// The tree is not touched, but edits to the scanner list take effect at once and are therefore
// saved here too. The fields on the pages are not reset.
void TPSkinScanPrefFeatureForm::BtnCancelClick() {
  SaveListReporting();
  CloseAfterSave(mrCancel);
}

void TPSkinScanPrefFeatureForm::BtnHelpClick() {
  QWidget* current = TC1->currentWidget();
  // Passes the number of the page, not the position of its tab, so a page opens the same help
  // topic for every application type. Without a current tab nothing matches and no help is opened.
  for (int p = 0; p < kPageCount; ++p)
    if (FPages[p] == current) ShowHelp(AsObject(), p);
}

// Only the positions of the three bars change. The values are those given in BuildSpeedPage.
void TPSkinScanPrefFeatureForm::TntButton1Click() {
  TrackBarSpeedDie->setValue(3);
  TrackBarSpeedBridge->setValue(7);
  TrackBarSpeedCast->setValue(7);
}

void TPSkinScanPrefFeatureForm::ButtonFtpTestConnectionClick() {
  // The session an upload opens, without the upload.
  TOrderServerLogin login;
  // The fields are read as they stand, so the user can try a login before confirming the dialog.
  login.Host = EditFtpHost->text().toStdString();
  login.UserName = EditFtpUserName->text().toStdString();
  login.Password = EditFtpPassword->text().toStdString();
  login.RemoteFolder = EditFtpDefaultOrderDir->text().toStdString();
  // The test reports failure by exception. Reaching the message below it means success, and
  // otherwise the text of the exception is shown to the user.
  try {
    TestOrderServerSession(login);
    ShowMessageWide("Ftp connection works normally");
  } catch (const std::exception& e) {
    ShowMessageWide(ExceptionMessage(e));
  }
}

void TPSkinScanPrefFeatureForm::BtnBrowseCylinderClick() {
  const QString file = QFileDialog::getOpenFileName(this, QString(), EditCylinderPathName->text(),
                                                    QStringLiteral("Stl files (*.stl);;All files (*)"));
  // A cancelled file dialog returns an empty name, and the path entered before is then kept.
  if (!file.isEmpty()) EditCylinderPathName->setText(file);
}

void TPSkinScanPrefFeatureForm::CheckBoxNoPlaneCutClick() {
  // The three controls describe how the cut is made, so they are available only while a cut is
  // wanted. Their values stay when they are disabled.
  const bool cut = !ChBoxNoPlaneCut->isChecked();
  ChBoxCutIfCloseFails->setEnabled(cut);
  LabelMaxOffset->setEnabled(cut);
  PBMaxOffset->setEnabled(cut);
}

// ---------------------------------------------------------------------------
// The feature-tree record: three bytes that hold no setting, written as
// zeros and read past, in a block of the record's full 224 bytes (records of
// the three bytes alone, which earlier builds wrote, read as well).

void RegisterScanSettingsForm() {
  // The factory passes the document as owner and leaves the other constructor arguments to their
  // defaults. The class name is a text, so it has to be changed along with the class.
  RegisterFeatureClass("TPSkinScanPrefFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TPSkinScanPrefFeatureForm>(document); });
  TFixedRecordLayout layout;
  layout.Kind = afPSkinScanPref;
  // Version 1 is given for writing and as both ends of the range for reading. A new record format
  // would have to raise the write version and the last read version together, or files just
  // written would fall outside the range.
  layout.WriteVersion = 1;
  layout.FirstReadVersion = 1;
  layout.LastReadVersion = 1;
  layout.BlockSize = 224;
  RegisterTreeFileKind(afPSkinScanPref, FixedRecord(layout));
}
