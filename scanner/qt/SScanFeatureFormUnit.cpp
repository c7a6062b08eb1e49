#include "scanner/qt/SScanFeatureFormUnit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFont>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "features/AssyFormUnit.h"
#include "features/DocumentSkinUnit.h"
#include "features/DocumentViewHooks.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"
#include "scanner/qt/PSkinScanPrefFeatureFormUnit.h"
#include "scanner/qt/ScanFormControlsQt.h"
#include "scanner/scan/ScanWorkflowUnit.h"
#include "tools/qt/qeScanSelectionHandlerComponentA.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voSelectionHandlerForm.h"
#include "view/qt/voToolbar97.h"
#include "view/wyOpenGLWindowComponentA.h"

WB_REGISTER_CLASS(TSScanFeatureForm);

namespace {

constexpr uint8_t kSScanFeatureFormScanningEdition = 4;

// The point-quality lists; their indexes are the quality values 0, 5, 10,
// 20, 30 and 31.
const QStringList kQualityItems = {"ALL", "ENDPOINT", "CAMERAS_DISAGREE", "SINGLE_CAMERA", "DUAL_CAMERAS", "NONE"};

TPBNumEdit* NewNumEdit(QWidget* parent, const char* name, double min, double max, double value, int decimals) {
  return NewValueEdit<TPBNumEdit>(parent, name, min, max, value, decimals);
}

QComboBox* NewQualityBox(QWidget* parent, const char* name, int index) {
  return NewCombo(parent, name, kQualityItems, index);
}

std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

// The workflow panels are themed by the document like its forms are.
class TScanWorkflowPanel : public QWidget, public TObject {
 public:
  using QWidget::QWidget;
};

constexpr const char* kKeyPrefix = "!Mordana_SScanFeatureForm_";

// Every named control with a caption of its own takes part in translation
// under the form's prefix and its name. The frame's buttons are renamed
// Start, Stop and Close here, so they get keys of their own too. Labels
// whose text the scan writes keep none.
void GiveLanguageKeys(QWidget* form, std::initializer_list<const QWidget*> written) {
  for (QWidget* w : form->findChildren<QWidget*>()) {
    const QString name = w->objectName();
    if (name.isEmpty() || std::find(written.begin(), written.end(), w) != written.end()) continue;
    if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLabel*>(w)) continue;
    if (HelpKeyword(w).startsWith('!') && !w->inherits("QPushButton")) continue;
    SetHelpKeyword(w, QLatin1String(kKeyPrefix) + name);
  }
}

// A workflow panel: a label (a picture or a text) above Start, Stop and
// Close, named Prefix + "Start" and so on.
QWidget* NewWorkflowPanel(QWidget* parent, const char* name, const char* labelName, const std::string& prefix,
                          QLabel*& label, QPushButton*& start, QPushButton*& stop, QPushButton*& close) {
  auto* panel = new TScanWorkflowPanel(parent);
  panel->setObjectName(QString::fromLatin1(name));
  auto* column = new QVBoxLayout(panel);
  label = NewLabel(panel, labelName, "");
  column->addWidget(label);
  auto* buttons = new QHBoxLayout;
  start = NewButton(panel, (prefix + "Start").c_str(), "&Start", nullptr);
  stop = NewButton(panel, (prefix + "Stop").c_str(), "S&top", nullptr);
  close = NewButton(panel, (prefix + "Close").c_str(), "&Close", nullptr);
  for (QPushButton* b : {start, stop, close}) buttons->addWidget(b);
  column->addLayout(buttons);
  return panel;
}

}  // namespace

TSScanFeatureForm::TSScanFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TSFeatureForm(owner, creator, window), FSession(std::make_unique<TScanSession>()) {
  setWindowTitle(QStringLiteral("Scan Feature"));
  FScanServerPort = FSession->Controls.Port;
  if (IDocumentShell* shell = DocumentShell()) FDocumentIndex = shell->ActiveDocumentIndex();
  BtnOK->setText(QStringLiteral("&Start"));
  BtnCancel->setText(QStringLiteral("S&top"));
  BtnApply->setText(QStringLiteral("&Close"));

  // Settings.
  auto* settings = new QVBoxLayout(PanelSettings);
  auto* form = new QFormLayout;
  const TScanControls defaults;
  Edit_IPaddress = NewEdit(PanelSettings, "Edit_IPaddress", defaults.Edit_IPaddress.c_str());
  form->addRow(NewLabel(PanelSettings, "LabelIPaddress", "Scanner IP:"), Edit_IPaddress);
  auto* sequence = new QHBoxLayout;
  Edit_SequenceFile = NewEdit(PanelSettings, "Edit_SequenceFile", defaults.Edit_SequenceFile.c_str());
  Button_SelectSequenceFile = NewButton(PanelSettings, "Button_SelectSequenceFile", "...", nullptr);
  sequence->addWidget(Edit_SequenceFile, 1);
  sequence->addWidget(Button_SelectSequenceFile);
  form->addRow(NewLabel(PanelSettings, "LabelSequenceFile", "Sequence file:"), sequence);
  Edit_ScannerType = NewEdit(PanelSettings, "Edit_ScannerType", "Unknown");
  Edit_ScannerType->setReadOnly(true);
  form->addRow(NewLabel(PanelSettings, "LabelScannerType", "Scanner type:"), Edit_ScannerType);
  EditGravikVer = NewEdit(PanelSettings, "EditGravikVer", "");
  EditGravikVer->setReadOnly(true);
  form->addRow(NewLabel(PanelSettings, "LabelGravikVer", "Server version:"), EditGravikVer);
  auto* cylinder = new QHBoxLayout;
  EditDiameter = NewNumEdit(PanelSettings, "EditDiameter", 0, 1000, 55.0, 1);
  EditBottom = NewNumEdit(PanelSettings, "EditBottom", -1000, 1000, 14.0, 1);
  EditHeight = NewNumEdit(PanelSettings, "EditHeight", 0, 1000, 45.0, 1);
  for (QWidget* w : std::initializer_list<QWidget*>{EditDiameter, EditBottom, EditHeight}) cylinder->addWidget(w);
  form->addRow(NewLabel(PanelSettings, "LabelCylinder", "Cylinder (D, B, H):"), cylinder);
  EditRotationSpeed = NewNumEdit(PanelSettings, "EditRotationSpeed", 0, 1000, 1.4, 1);
  // LabelRotationSpeed is the skin panel's prescan speed.
  form->addRow(NewLabel(PanelSettings, "LabelEditRotationSpeed", "Rotation speed:"), EditRotationSpeed);
  EditLinearAxisSpeed = NewSpinEdit(PanelSettings, "EditLinearAxisSpeed", 1, 1000000, 100);
  form->addRow(NewLabel(PanelSettings, "LabelLinearAxisSpeed", "Linear axis speed:"), EditLinearAxisSpeed);
  PBSpinZoomRadius = NewNumEdit(PanelSettings, "PBSpinZoomRadius", -1, 1000, -1, 1);
  form->addRow(NewLabel(PanelSettings, "LabelZoomRadius", "Zoom radius:"), PBSpinZoomRadius);
  auto* output = new QHBoxLayout;
  Edit_OutputFile = NewEdit(PanelSettings, "Edit_OutputFile", "");
  Button_SelectOutputFile = NewButton(PanelSettings, "Button_SelectOutputFile", "...", nullptr);
  Button_LoadScanFile = NewButton(PanelSettings, "Button_LoadScanFile", "Load", nullptr);
  output->addWidget(Edit_OutputFile, 1);
  output->addWidget(Button_SelectOutputFile);
  output->addWidget(Button_LoadScanFile);
  form->addRow(NewLabel(PanelSettings, "LabelOutputFile", "Output file:"), output);
  settings->addLayout(form);
  ChBoxExtendedScanData = NewCheckBox(PanelSettings, "ChBoxExtendedScanData", "Extended Scan Data", false);
  ChBoxUserSelection = NewCheckBox(PanelSettings, "ChBoxUserSelection", "User selection", false);
  CheckBoxMultipleScanning = NewCheckBox(PanelSettings, "CheckBoxMultipleScanning", "Apply multiple scanning", false);
  for (QWidget* w :
       std::initializer_list<QWidget*>{ChBoxExtendedScanData, ChBoxUserSelection, CheckBoxMultipleScanning})
    settings->addWidget(w);
  LabelStatus = NewLabel(PanelSettings, "LabelStatus", "Not Connected");
  settings->addWidget(LabelStatus);
  ProgressBar = new QProgressBar(PanelSettings);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  settings->addWidget(ProgressBar);
  LabelScanTimes = NewLabel(PanelSettings, "LabelScanTimes", "");
  settings->addWidget(LabelScanTimes);

  // Advanced.
  auto* advanced = new QGridLayout(PanelAdvanced);
  ChBoxVisualHQPts = NewCheckBox(PanelAdvanced, "ChBoxVisualHQPts", "Vis. points with qual. =>", false);
  ComboBoxVisualPtQuality = NewQualityBox(PanelAdvanced, "ComboBoxVisualPtQuality", 4);
  ComboBoxVisualPtQuality->setEnabled(false);
  advanced->addWidget(ChBoxVisualHQPts, 0, 0);
  advanced->addWidget(ComboBoxVisualPtQuality, 0, 1, 1, 3);
  CheckBoxRemoveFixture = NewCheckBox(PanelAdvanced, "CheckBoxRemoveFixture", "Remove Fix.", false);
  EditFixtureHeight = NewNumEdit(PanelAdvanced, "EditFixtureHeight", 0, 100, 0, 1);
  EditFixtureRadius = NewNumEdit(PanelAdvanced, "EditFixtureRadius", 0, 100, 0, 1);
  advanced->addWidget(CheckBoxRemoveFixture, 1, 0);
  advanced->addWidget(NewLabel(PanelAdvanced, "LabelFixtureHeight", "H="), 1, 1);
  advanced->addWidget(EditFixtureHeight, 1, 2);
  advanced->addWidget(NewLabel(PanelAdvanced, "LabelFixtureRadius", "R="), 1, 3);
  advanced->addWidget(EditFixtureRadius, 1, 4);
  ChBoxRemoveSelectedVertices =
      NewCheckBox(PanelAdvanced, "ChBoxRemoveSelectedVertices", "Remove Selected vertices", false);
  advanced->addWidget(ChBoxRemoveSelectedVertices, 2, 0, 1, 3);
  ChBoxRemovePtsWithLowQual =
      NewCheckBox(PanelAdvanced, "ChBoxRemovePtsWithLowQual", "Remove points with qual. <", false);
  ComboBoxThreshRemovePtsWithLowQual = NewQualityBox(PanelAdvanced, "ComboBoxThreshRemovePtsWithLowQual", 5);
  ComboBoxThreshRemovePtsWithLowQual->setEnabled(false);
  advanced->addWidget(ChBoxRemovePtsWithLowQual, 3, 0);
  advanced->addWidget(ComboBoxThreshRemovePtsWithLowQual, 3, 1, 1, 3);
  advanced->setRowStretch(4, 1);

  // Motion planning, page 1.
  PanelMotionPlanning1 = new QWidget(TC1);
  PanelMotionPlanning1->setObjectName(QStringLiteral("PanelMotionPlanning1"));
  auto* mp = new QGridLayout(PanelMotionPlanning1);
  CheckBoxMotionPlanning = NewCheckBox(PanelMotionPlanning1, "CheckBoxMotionPlanning", "Motion Planning", false);
  CheckBoxImageBoundingBox = NewCheckBox(PanelMotionPlanning1, "CheckBoxImageBoundingBox", "Bounding box", true);
  SpinLinearSpeed = NewNumEdit(PanelMotionPlanning1, "SpinLinearSpeed", 0, 100000, FSession->Planner().ScanSpeed, 1);
  CheckBoxShowFacetModel = NewCheckBox(PanelMotionPlanning1, "CheckBoxShowFacetModel", "Show model", false);
  CheckBoxCamera0 = NewCheckBox(PanelMotionPlanning1, "CheckBoxCamera0", "Camera 0", true);
  CheckBoxCamera1 = NewCheckBox(PanelMotionPlanning1, "CheckBoxCamera1", "Camera 1", true);
  CheckBoxCamera3 = NewCheckBox(PanelMotionPlanning1, "CheckBoxCamera3", "Camera 3", true);
  CheckBoxCamera4 = NewCheckBox(PanelMotionPlanning1, "CheckBoxCamera4", "Camera 4", true);
  CheckBoxLaser0 = NewCheckBox(PanelMotionPlanning1, "CheckBoxLaser0", "Laser 0", true);
  CheckBoxLaser1 = NewCheckBox(PanelMotionPlanning1, "CheckBoxLaser1", "Laser 1", true);
  EditMaxIterations = NewSpinEdit(PanelMotionPlanning1, "EditMaxIterations", 1, 100, 4);
  ChBoxSplitHoles = NewCheckBox(PanelMotionPlanning1, "ChBoxSplitHoles", "Split holes", true);
  ComboBoxHandleLargestHole = new QComboBox(PanelMotionPlanning1);
  ComboBoxHandleLargestHole->setObjectName(QStringLiteral("ComboBoxHandleLargestHole"));
  ComboBoxHandleLargestHole->addItems({"Normal", "Skip", "Cut"});
  ComboBoxHandleLargestHole->setCurrentIndex(2);
  CheckBoxSelection = NewCheckBox(PanelMotionPlanning1, "CheckBoxSelection", "Selection", false);
  ChBoxStereo = NewCheckBox(PanelMotionPlanning1, "ChBoxStereo", "Stereo", false);
  const double minimum = FSession->Planner().MinBoundaryLength;
  SpinMinBoundaryLengthIte0 = NewNumEdit(PanelMotionPlanning1, "SpinMinBoundaryLengthIte0", 0, 99999, minimum, 1);
  SpinMinBoundaryLengthIte1 = NewNumEdit(PanelMotionPlanning1, "SpinMinBoundaryLengthIte1", 0, 99999, 15.0, 1);
  SpinMinBoundaryLengthIte2 = NewNumEdit(PanelMotionPlanning1, "SpinMinBoundaryLengthIte2", 0, 99999, 25.0, 1);
  SpinMinBoundaryLengthIte3 = NewNumEdit(PanelMotionPlanning1, "SpinMinBoundaryLengthIte3", 0, 99999, 9999.0, 1);
  SpinMinPlaneBoundaryLengthIte0 = NewNumEdit(PanelMotionPlanning1, "SpinMinPlaneBoundaryLengthIte0", 0, 99999, 5, 1);
  SpinMinPlaneBoundaryLengthIte1 = NewNumEdit(PanelMotionPlanning1, "SpinMinPlaneBoundaryLengthIte1", 0, 99999, 5, 1);
  SpinMinPlaneBoundaryLengthIte2 = NewNumEdit(PanelMotionPlanning1, "SpinMinPlaneBoundaryLengthIte2", 0, 99999, 5, 1);
  SpinMinPlaneBoundaryLengthIte3 = NewNumEdit(PanelMotionPlanning1, "SpinMinPlaneBoundaryLengthIte3", 0, 99999, 5, 1);
  LabelASIterations = NewLabel(PanelMotionPlanning1, "LabelASIterations", "AS iterations : 0");
  int row = 0;
  mp->addWidget(CheckBoxMotionPlanning, row, 0);
  mp->addWidget(CheckBoxImageBoundingBox, row, 1);
  mp->addWidget(CheckBoxShowFacetModel, row++, 2);
  mp->addWidget(NewLabel(PanelMotionPlanning1, "LabelLinearSpeed", "Linear speed:"), row, 0);
  mp->addWidget(SpinLinearSpeed, row, 1);
  mp->addWidget(NewLabel(PanelMotionPlanning1, "LabelMaxIterations", "Max. iterations:"), row, 2);
  mp->addWidget(EditMaxIterations, row++, 3);
  mp->addWidget(CheckBoxCamera0, row, 0);
  mp->addWidget(CheckBoxCamera1, row, 1);
  mp->addWidget(CheckBoxCamera3, row, 2);
  mp->addWidget(CheckBoxCamera4, row++, 3);
  mp->addWidget(CheckBoxLaser0, row, 0);
  mp->addWidget(CheckBoxLaser1, row, 1);
  mp->addWidget(CheckBoxSelection, row, 2);
  mp->addWidget(ChBoxStereo, row++, 3);
  mp->addWidget(ChBoxSplitHoles, row, 0);
  mp->addWidget(NewLabel(PanelMotionPlanning1, "LabelLargestHole", "Largest hole:"), row, 1);
  mp->addWidget(ComboBoxHandleLargestHole, row++, 2, 1, 2);
  mp->addWidget(NewLabel(PanelMotionPlanning1, "LabelMinLength", "Min. length:"), row, 0);
  TPBNumEdit* lengths[] = {SpinMinBoundaryLengthIte0, SpinMinBoundaryLengthIte1, SpinMinBoundaryLengthIte2,
                           SpinMinBoundaryLengthIte3};
  for (int i = 0; i < 4; ++i) mp->addWidget(lengths[i], row, i + 1);
  ++row;
  mp->addWidget(NewLabel(PanelMotionPlanning1, "LabelMinPlaneLength", "Min. plane length:"), row, 0);
  TPBNumEdit* planes[] = {SpinMinPlaneBoundaryLengthIte0, SpinMinPlaneBoundaryLengthIte1,
                          SpinMinPlaneBoundaryLengthIte2, SpinMinPlaneBoundaryLengthIte3};
  for (int i = 0; i < 4; ++i) mp->addWidget(planes[i], row, i + 1);
  ++row;
  mp->addWidget(LabelASIterations, row, 0, 1, 3);
  ButtonSelect = NewButton(PanelMotionPlanning1, "ButtonSelect", "Selection", nullptr);
  mp->addWidget(ButtonSelect, row, 3);
  TC1->addTab(PanelMotionPlanning1, QStringLiteral("Motion Planning 1"));

  PanelMotionPlanning2 = new QWidget(TC1);
  PanelMotionPlanning2->setObjectName(QStringLiteral("PanelMotionPlanning2"));
  auto* mp2 = new QGridLayout(PanelMotionPlanning2);
  EditHoleNumber = NewSpinEdit(PanelMotionPlanning2, "EditHoleNumber", 0, 10000, 0);
  editEval = NewSpinEdit(PanelMotionPlanning2, "editEval", 0, 8, 0);
  mp2->addWidget(NewLabel(PanelMotionPlanning2, "LabelHoleNumber", "Hole number:"), 0, 0);
  mp2->addWidget(EditHoleNumber, 0, 1);
  mp2->addWidget(NewLabel(PanelMotionPlanning2, "LabelEval", "Evaluation:"), 0, 2);
  mp2->addWidget(editEval, 0, 3);
  LabelMPCriterion = NewLabel(PanelMotionPlanning2, "LabelMPCriterion", "");
  LabelMPRotation = NewLabel(PanelMotionPlanning2, "LabelMPRotation", "");
  LabelMPLinear = NewLabel(PanelMotionPlanning2, "LabelMPLinear", "");
  LabelMPSwing = NewLabel(PanelMotionPlanning2, "LabelMPSwing", "");
  LabelMPVisibility = NewLabel(PanelMotionPlanning2, "LabelMPVisibility", "");
  LabelMPLength = NewLabel(PanelMotionPlanning2, "LabelMPLength", "");
  int line = 1;
  for (QLabel* label :
       {LabelMPCriterion, LabelMPRotation, LabelMPLinear, LabelMPSwing, LabelMPVisibility, LabelMPLength})
    mp2->addWidget(label, line++, 0, 1, 4);
  RadioButtonCamView = new QRadioButton(QStringLiteral("Active Cameras: "), PanelMotionPlanning2);
  RadioButtonCamView->setObjectName(QStringLiteral("RadioButtonCamView"));
  RadioButtonCamView->setChecked(true);
  RadioButtonLaserView = new QRadioButton(QStringLiteral("Active Lasers: "), PanelMotionPlanning2);
  RadioButtonLaserView->setObjectName(QStringLiteral("RadioButtonLaserView"));
  mp2->addWidget(RadioButtonCamView, line++, 0, 1, 4);
  mp2->addWidget(RadioButtonLaserView, line++, 0, 1, 4);
  ButtonSaveMP = NewButton(PanelMotionPlanning2, "ButtonSaveMP", "Save Facet Model", nullptr);
  mp2->addWidget(ButtonSaveMP, line++, 0, 1, 2);
  mp2->setRowStretch(line, 1);
  TC1->addTab(PanelMotionPlanning2, QStringLiteral("Motion Planning 2"));

  // The workflow panels below the pages.
  auto* frame = qobject_cast<QVBoxLayout*>(layout());
  PanelEKScanSkin = NewWorkflowPanel(this, "PanelEKScanSkin", "ImageSkin", "BtnSkin", ImageSkin, BtnSkinStart,
                                     BtnSkinStop, BtnSkinClose);
  ImageSkin->setAlignment(Qt::AlignCenter);
  auto* info = new QGridLayout;
  LabelMotionPlanning = NewLabel(PanelEKScanSkin, "LabelMotionPlanning", "Adaptive scanning");
  ChBoxMotionPlanningRes = NewCheckBox(PanelEKScanSkin, "ChBoxMotionPlanningRes", "", false);
  // It shows "Motion Planning"; the switch itself is on the pages.
  ChBoxMotionPlanningRes->setAttribute(Qt::WA_TransparentForMouseEvents);
  ChBoxMotionPlanningRes->setFocusPolicy(Qt::NoFocus);
  LabelDetailLevel = NewLabel(PanelEKScanSkin, "LabelDetailLevel", "Detail level:");
  LabelDetailLevelRes = NewLabel(PanelEKScanSkin, "LabelDetailLevelRes", "DL");
  LabelBoundingBoxSize = NewLabel(PanelEKScanSkin, "LabelBoundingBoxSize", "Object diameter:");
  LabelBoundingBoxSizeRes = NewLabel(PanelEKScanSkin, "LabelBoundingBoxSizeRes", "BB size");
  LabelRotationSpeed = NewLabel(PanelEKScanSkin, "LabelRotationSpeed", "Prescan speed");
  LabelRotationSpeedRes = NewLabel(PanelEKScanSkin, "LabelRotationSpeedRes", "1.4");
  const std::pair<QWidget*, QWidget*> infoRows[] = {{LabelMotionPlanning, ChBoxMotionPlanningRes},
                                                    {LabelDetailLevel, LabelDetailLevelRes},
                                                    {LabelBoundingBoxSize, LabelBoundingBoxSizeRes},
                                                    {LabelRotationSpeed, LabelRotationSpeedRes}};
  for (int i = 0; i < 4; ++i) {
    info->addWidget(infoRows[i].first, i, 0);
    info->addWidget(infoRows[i].second, i, 1);
  }
  info->setColumnStretch(1, 1);
  if (auto* column = qobject_cast<QVBoxLayout*>(PanelEKScanSkin->layout())) column->insertLayout(1, info);
  PanelDental = NewWorkflowPanel(this, "PanelDental", "LabelDentalSelection", "BtnDental", LabelDentalSelection,
                                 BtnDentalStart, BtnDentalStop, BtnDentalClose);
  LabelDentalObj = NewLabel(PanelDental, "LabelDentalObj", "Die");
  QFont bold = LabelDentalObj->font();
  bold.setBold(true);
  LabelDentalObj->setFont(bold);
  // The dental selection's prompts and buttons above the panel's own.
  LabelDentalSelection->setText(QStringLiteral("Please select area for detailed scanning"));
  LabelLowResSelection = NewLabel(PanelDental, "LabelLowResSelection", "Please select low resolution area.");
  LabelHighResSelection = NewLabel(PanelDental, "LabelHighResSelection", "Please select high resolution area.");
  BtnFinishSelection = NewButton(PanelDental, "BtnFinishSelection", "&Finish", nullptr);
  BtnClearSelection = NewButton(PanelDental, "BtnClearSelection", "C&lear", nullptr);
  if (auto* dental = qobject_cast<QVBoxLayout*>(PanelDental->layout())) {
    dental->insertWidget(0, LabelDentalObj);
    dental->insertWidget(2, LabelLowResSelection);
    dental->insertWidget(3, LabelHighResSelection);
    auto* selection = new QHBoxLayout;
    selection->addWidget(BtnFinishSelection);
    selection->addWidget(BtnClearSelection);
    selection->addStretch(1);
    dental->insertLayout(4, selection);
  }
  HideSelectionPrompts();
  PanelVerification = new TScanWorkflowPanel(this);
  PanelVerification->setObjectName(QStringLiteral("PanelVerification"));
  auto* verification = new QHBoxLayout(PanelVerification);
  BtnVerificationStop = NewButton(PanelVerification, "BtnVerificationStop", "S&top", nullptr);
  // The scanner the self test talks to, as the scan settings name it.
  LabelVerificationIPaddress = NewLabel(PanelVerification, "LabelVerificationIPaddress", "");
  LabelDentalScanner = NewLabel(PanelVerification, "LabelDentalScanner", "");
  verification->addWidget(LabelVerificationIPaddress);
  verification->addWidget(LabelDentalScanner);
  verification->addStretch(1);
  verification->addWidget(BtnVerificationStop);
  for (QWidget* panel : {PanelEKScanSkin, PanelDental, PanelVerification}) {
    if (frame) frame->insertWidget(1, panel);
    panel->hide();
  }
  qeScanSelectionHandlerComponentA1 = new TqeScanSelectionHandlerComponentA(this);
  qeScanSelectionHandlerComponentA1->setObjectName(QStringLiteral("qeScanSelectionHandlerComponentA1"));
  qeScanSelectionHandlerComponentA1->ScanSelectionFinishCallback = [this](QObject*) { ScanSelectionFinishCallback(); };
  if (frame) frame->insertWidget(1, qeScanSelectionHandlerComponentA1);
  qeScanSelectionHandlerComponentA1->hide();
  connect(BtnFinishSelection, &QPushButton::clicked, this, [this] { BtnFinishSelectionClick(); });
  connect(BtnClearSelection, &QPushButton::clicked, this, [this] { BtnClearSelectionClick(); });
  connect(ButtonSelect, &QPushButton::clicked, this, [this] { ButtonSelectClick(); });
  for (QPushButton* b : {BtnSkinStart, BtnDentalStart})
    connect(b, &QPushButton::clicked, this, [this] { BtnOKClick(); });
  for (QPushButton* b : {BtnSkinStop, BtnDentalStop, BtnVerificationStop})
    connect(b, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
  for (QPushButton* b : {BtnSkinClose, BtnDentalClose})
    connect(b, &QPushButton::clicked, this, [this] { BtnApplyClick(); });

  Timer = NewTimer(this, "Timer", 1000, [this] { TimerTimer(); });
  Timer->stop();
  FConnectTimer = new QTimer(this);
  FConnectTimer->setInterval(200);
  connect(FConnectTimer, &QTimer::timeout, this, [this] { HandleSocket([this] { FSession->CheckTimeouts(); }); });
  connect(Button_LoadScanFile, &QPushButton::clicked, this, [this] { Button_LoadScanFileClick(); });
  connect(Button_SelectSequenceFile, &QPushButton::clicked, this, [this] { Button_SelectSequenceFileClick(); });
  connect(Button_SelectOutputFile, &QPushButton::clicked, this, [this] { Button_SelectOutputFileClick(); });
  connect(ChBoxVisualHQPts, &QCheckBox::toggled, this, [this] { ChBoxVisualHQPtsClick(); });
  connect(ChBoxRemovePtsWithLowQual, &QCheckBox::toggled, this, [this] { ChBoxRemovePtsWithLowQualClick(); });
  connect(CheckBoxMotionPlanning, &QCheckBox::toggled, ChBoxMotionPlanningRes, &QCheckBox::setChecked);
  connect(CheckBoxMultipleScanning, &QCheckBox::toggled, this, [this] { CheckBoxMultipleScanningClick(); });
  connect(ChBoxUserSelection, &QCheckBox::toggled, this, [this] { CheckBoxMultipleScanningClick(); });
  EditHoleNumber->OnChangeValue = [this](TObject*) { EditHoleNumberChange(); };
  editEval->OnChangeValue = [this](TObject*) { EditHoleNumberChange(); };
  for (QRadioButton* b : {RadioButtonCamView, RadioButtonLaserView})
    connect(b, &QRadioButton::clicked, this, [this] { RadioButtonCamViewClick(); });
  connect(ButtonSaveMP, &QPushButton::clicked, this, [this] { ButtonSaveMPClick(); });
  connect(TC1, &QTabWidget::currentChanged, this, [this](int index) { TC1Change(index); });
  WireSession();
  ShowState();

  SetHelpKeyword(this, QLatin1String(kKeyPrefix) + "Caption");
  SetHelpKeyword(PanelSettings, QLatin1String(kKeyPrefix) + "Settings");
  SetHelpKeyword(PanelAdvanced, QLatin1String(kKeyPrefix) + "Advanced");
  SetHelpKeyword(PanelMotionPlanning1, QLatin1String(kKeyPrefix) + "MotionPlanning1");
  SetHelpKeyword(PanelMotionPlanning2, QLatin1String(kKeyPrefix) + "MotionPlanning2");
  GiveLanguageKeys(this, {LabelStatus, LabelScanTimes, LabelASIterations, ImageSkin, LabelMPCriterion, LabelMPRotation,
                          LabelMPLinear, LabelMPSwing, LabelMPVisibility, LabelMPLength, RadioButtonCamView,
                          RadioButtonLaserView, LabelDentalObj, ChBoxMotionPlanningRes, LabelDetailLevelRes,
                          LabelBoundingBoxSizeRes, LabelRotationSpeedRes});
}

TSScanFeatureForm::~TSScanFeatureForm() {
  FReadNotifier.reset();
  FWriteNotifier.reset();
  // The selection box outlives the session by a moment: it must not keep
  // the session's models.
  qeScanSelectionHandlerComponentA1->SetIModel(nullptr);
  qeScanSelectionHandlerComponentA1->SetOModel(nullptr);
  FSession->SelectionHandler = nullptr;
  FSession.reset();
}

void TSScanFeatureForm::SetScanServerAddress(const std::string& address) {
  Edit_IPaddress->setText(QString::fromStdString(address));
}

std::string TSScanFeatureForm::GetScanServerAddress() const { return Text(Edit_IPaddress); }

double TSScanFeatureForm::ZoomRadius() const { return PBSpinZoomRadius->GetValue(); }

TScanControls TSScanFeatureForm::ReadControls() const {
  TScanControls c = FSession->Controls;
  c.Edit_IPaddress = Text(Edit_IPaddress);
  c.Port = FScanServerPort;
  c.Edit_SequenceFile = Text(Edit_SequenceFile);
  c.EditDiameter = Text(EditDiameter);
  c.EditBottom = Text(EditBottom);
  c.EditHeight = Text(EditHeight);
  c.EditRotationSpeed = Text(EditRotationSpeed);
  c.EditLinearAxisSpeed = Text(EditLinearAxisSpeed);
  c.Edit_OutputFile = Text(Edit_OutputFile);
  c.ChBoxExtendedScanData = ChBoxExtendedScanData->isChecked();
  c.ChBoxUserSelection = ChBoxUserSelection->isChecked();
  c.CheckBoxMotionPlanning = CheckBoxMotionPlanning->isChecked() && CheckBoxMotionPlanning->isEnabled();
  c.EditMaxIterations = Text(EditMaxIterations);
  c.CheckBoxShowFacetModel = CheckBoxShowFacetModel->isChecked();
  c.ChBoxVisualHQPts = ChBoxVisualHQPts->isChecked();
  c.ComboBoxVisualPtQuality = ComboBoxVisualPtQuality->currentIndex();
  c.CheckBoxRemoveFixture = CheckBoxRemoveFixture->isChecked();
  c.EditFixtureHeight = static_cast<float>(EditFixtureHeight->GetValue());
  c.EditFixtureRadius = static_cast<float>(EditFixtureRadius->GetValue());
  c.ChBoxRemoveSelectedVertices = ChBoxRemoveSelectedVertices->isChecked();
  c.ChBoxRemovePtsWithLowQual = ChBoxRemovePtsWithLowQual->isChecked();
  c.ComboBoxThreshRemovePtsWithLowQual = ComboBoxThreshRemovePtsWithLowQual->currentIndex();
  c.CheckBoxImageBoundingBox = CheckBoxImageBoundingBox->isChecked();
  c.SpinLinearSpeed = SpinLinearSpeed->GetValue();
  c.CheckBoxCamera0 = CheckBoxCamera0->isChecked();
  c.CheckBoxCamera1 = CheckBoxCamera1->isChecked();
  c.CheckBoxCamera3 = CheckBoxCamera3->isChecked();
  c.CheckBoxCamera4 = CheckBoxCamera4->isChecked();
  c.CheckBoxLaser0 = CheckBoxLaser0->isChecked();
  c.CheckBoxLaser1 = CheckBoxLaser1->isChecked();
  c.ChBoxSplitHoles = ChBoxSplitHoles->isChecked();
  c.ComboBoxHandleLargestHole = ComboBoxHandleLargestHole->currentIndex();
  c.CheckBoxSelection = CheckBoxSelection->isChecked();
  c.ChBoxStereo = ChBoxStereo->isChecked();
  const TPBNumEdit* lengths[] = {SpinMinBoundaryLengthIte0, SpinMinBoundaryLengthIte1, SpinMinBoundaryLengthIte2,
                                 SpinMinBoundaryLengthIte3};
  const TPBNumEdit* planes[] = {SpinMinPlaneBoundaryLengthIte0, SpinMinPlaneBoundaryLengthIte1,
                                SpinMinPlaneBoundaryLengthIte2, SpinMinPlaneBoundaryLengthIte3};
  for (size_t i = 0; i < 4; ++i) {
    c.SpinMinBoundaryLength[i] = lengths[i]->GetValue();
    c.SpinMinPlaneBoundaryLength[i] = planes[i]->GetValue();
  }
  return c;
}

void TSScanFeatureForm::WriteControls() {
  const TScanControls& c = FSession->Controls;
  SpinLinearSpeed->SetValue(c.SpinLinearSpeed);
  ComboBoxHandleLargestHole->setCurrentIndex(c.ComboBoxHandleLargestHole);
  TPBNumEdit* lengths[] = {SpinMinBoundaryLengthIte0, SpinMinBoundaryLengthIte1, SpinMinBoundaryLengthIte2,
                           SpinMinBoundaryLengthIte3};
  TPBNumEdit* planes[] = {SpinMinPlaneBoundaryLengthIte0, SpinMinPlaneBoundaryLengthIte1,
                          SpinMinPlaneBoundaryLengthIte2, SpinMinPlaneBoundaryLengthIte3};
  for (size_t i = 0; i < 4; ++i) {
    lengths[i]->SetValue(c.SpinMinBoundaryLength[i]);
    planes[i]->SetValue(c.SpinMinPlaneBoundaryLength[i]);
  }
}

IDocumentShell* TSScanFeatureForm::DocumentShell() const {
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  return document ? document->Shell : nullptr;
}

IScanWorkflow* TSScanFeatureForm::FindWorkflow() const {
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  return document ? dynamic_cast<IScanWorkflow*>(document->GetSkin()) : nullptr;
}

void TSScanFeatureForm::WireSession() {
  TScanSession& s = *FSession;
  s.OnStatus = [this](const std::string& text) {
    LabelStatus->setText(QString::fromStdString(text));
    if (IScanWorkflow* workflow = FindWorkflow()) workflow->ShowScanStatus(text);
  };
  s.OnStateChanged = [this] { ShowState(); };
  s.OnProgress = [this](int32_t percent) { ProgressBar->setValue(percent); };
  s.OnScannerInfo = [this] {
    Edit_ScannerType->setText(QString::fromStdString(FSession->ScannerTypeText()));
    EditGravikVer->setText(QString::fromStdString(FSession->ServerVersionText()));
  };
  s.OnRedraw = [this] {
    if (FAssemblyForm) FAssemblyForm->Redraw();
  };
  s.OnPrepareOutput = [this] {
    TFeatureTreeItem* next = FTreeItem ? FTreeItem->GetNext() : nullptr;
    if (!FAssemblyForm || !next) return;
    FAssemblyForm->HideItemsAfter(next);
    if (IFeatureInterface* node = GetItemFeatureInterface(next)) node->SetVisible(/*value=*/true);
  };
  s.OnRebuilt = [this](bool succeeded) {
    SetState(succeeded ? rsBuilt : rsRebuilding);
    SetRebuildSucceeded(succeeded);
  };
  s.OnZoomTo = [this](TSysModel& model) {
    auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
    TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr;
    if (!view) return;
    // From the front, so that the cylinder stands upright in the view.
    view->AnimateTransformTo(*view->FrontView, /*Aligned=*/false, 0.01f);
    view->ZoomToModels({&model}, 0.01f, 1.0f);
  };
  s.OnActivateDocument = [this] {
    if (IDocumentShell* shell = DocumentShell()) shell->ActivateDocument(FDocumentIndex);
  };
  s.OnCloseForm = [this] {
    WatchSocket();
    TSFeatureForm::BtnOKClick();
  };
  s.OnHideForm = [this] { hide(); };
  s.OnScanTimes = [this](const std::vector<std::string>& lines) {
    QStringList text;
    for (const std::string& line : lines) text << QString::fromStdString(line);
    LabelScanTimes->setText(text.join('\n'));
  };
  s.OnLogError = [this](const std::string& line) {
    if (FAssemblyForm) FAssemblyForm->LogError(line, "TSScanFeatureForm");
  };
  s.OnControlsChanged = [this] { WriteControls(); };
  s.OnIterationLabel = [this](const std::string& text) { LabelASIterations->setText(QString::fromStdString(text)); };
  s.OnAdaptiveCalculation = [this](bool starting) { AdaptiveCalculation(starting); };
  s.OnPlannedView = [this](int32_t index) { ShowPlannedView(index); };
  s.OnHandlerException = [this](std::exception_ptr error) { ReportFailure(error); };
  s.OnScanIncomplete = [this] {
    FAskDiscard = true;
    if (!FHandlingSocket) ShowPendingMessages();
  };
  s.SelectionHandler = qeScanSelectionHandlerComponentA1;
  s.OnSelectionPrompt = [this](TSelectionPrompt prompt) { ShowSelectionPrompt(prompt); };
  s.OnSelectionTools = [this](bool visible) { SelectionTools(visible); };
  s.OnTopView = [this] { ShowTopView(); };
  s.OnSecondPrescanSent = [this] {
    HideSelectionPrompts();
    BtnDentalStop->show();
    CheckBoxSelection->setChecked(true);
  };
}

void TSScanFeatureForm::ReportFailure(std::exception_ptr error) {
  std::string text = "Unknown error";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    text = e.what();
  } catch (...) {
  }
  // A failure that is waiting to be shown is in the log already: a server
  // that repeats it must not fill the log either.
  const bool pending = std::any_of(FPendingMessages.begin(), FPendingMessages.end(),
                                   [&](const TPendingMessage& m) { return m.Request.Text == text; });
  if (FAssemblyForm && !pending) FAssemblyForm->LogError(text, "TSScanFeatureForm");
  ShowMessageWide(text);
}

void TSScanFeatureForm::HideSelectionPrompts() {
  for (QWidget* w : std::initializer_list<QWidget*>{LabelDentalSelection, LabelLowResSelection, LabelHighResSelection,
                                                    BtnFinishSelection, BtnClearSelection})
    w->hide();
}

void TSScanFeatureForm::ShowSelectionPrompt(TSelectionPrompt prompt) {
  HideSelectionPrompts();
  BtnFinishSelection->show();
  BtnClearSelection->show();
  switch (prompt) {
    case TSelectionPrompt::Area:
      LabelDentalSelection->show();
      break;
    case TSelectionPrompt::LowResolution:
      LabelLowResSelection->show();
      break;
    case TSelectionPrompt::HighResolution:
      LabelHighResSelection->show();
      break;
  }
  BtnDentalStop->hide();
}

void TSScanFeatureForm::SelectionTools(bool visible) {
  auto* main = dynamic_cast<TvoSelectionHandlerForm*>(FeatureMainWindow());
  if (main) {
    // The circle alone: the other tools (square, undo and select all
    // excepted) go while the region is chosen and come back after.
    for (TvoToolbarButton97* b :
         {main->BtnOSelectionClosest, main->BtnOSelectionSpline, main->BtnOSelectionInvert, main->BtnOSelectionExtend,
          main->BtnOSelectionUnselectAll, main->BtnOSelectionTupe, main->BtnOSelectionPaint, main->BtnOSelectionObject,
          main->BtnOSelectionRim, main->BtnOSelectionPlane, main->BtnOSelectionReduce})
      if (b) SetToolbarButtonVisible(b, !visible);
    if (main->BtnOSelectionCircle) main->BtnOSelectionCircle->setChecked(true);
  }
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  if (TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr) {
    if (view->Camera->Perspective) {
      view->AnimatePerspective(/*ToPerspective=*/false, 0.5f);
      if (QAbstractButton* perspective = main ? main->PerspectiveButton() : nullptr) {
        const QSignalBlocker quiet(perspective);
        perspective->setChecked(false);
      }
    }
  }
  qeScanSelectionHandlerComponentA1->SelectionToolbarClick("BtnOSelectionCircle");
  qeScanSelectionHandlerComponentA1->setVisible(visible);
  if (IDocumentShell* shell = DocumentShell()) shell->SetSelectionToolbarVisible(visible);
  adjustSize();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TSScanFeatureForm::ShowTopView() {
  // As the main window's Top view button does.
  if (QWidget* main = FeatureMainWindow())
    if (auto* top = main->findChild<QAbstractButton*>(QStringLiteral("btnTopView")); top && top->isEnabled()) {
      top->click();
      return;
    }
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr;
  if (!view) return;
  TObjectTransform target;
  document->GetZoomAllTransform(target, view->TopView.get());
  view->AnimateTransformTo(target, /*Aligned=*/true, 0.0f);
}

void TSScanFeatureForm::BtnFinishSelectionClick() { qeScanSelectionHandlerComponentA1->FinishClick(); }

void TSScanFeatureForm::BtnClearSelectionClick() { qeScanSelectionHandlerComponentA1->Clear(); }

void TSScanFeatureForm::ButtonSelectClick() {
  try {
    FSession->SetSelectionMode(!qeScanSelectionHandlerComponentA1->isVisible());
  } catch (...) {
    ReportFailure(std::current_exception());
  }
}

void TSScanFeatureForm::ScanSelectionFinishCallback() {
  try {
    FSession->ScanSelectionFinishCallback();
  } catch (...) {
    ReportFailure(std::current_exception());
  }
  WatchSocket();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TSScanFeatureForm::ShowState() {
  for (QPushButton* b : {BtnOK, BtnSkinStart, BtnDentalStart}) b->setEnabled(FSession->StartEnabled());
  for (QPushButton* b : {BtnCancel, BtnSkinStop, BtnDentalStop, BtnVerificationStop})
    b->setEnabled(FSession->StopEnabled());
  for (QPushButton* b : {BtnApply, BtnSkinClose, BtnDentalClose}) b->setEnabled(FSession->CloseEnabled());
  if (FSession->TimerEnabled() && !Timer->isActive()) Timer->start();
  if (!FSession->TimerEnabled()) Timer->stop();
  WatchSocket();
}

void TSScanFeatureForm::WatchSocket() {
  TTcpClientSocket& socket = FSession->Socket();
  const int handle = socket.Handle();
  if (FHandlingSocket) {
    // The notifiers go once the handler returns; one of a connection that
    // closed meanwhile must not fire while the workflow that the handler
    // runs lets events through.
    if (handle != FWatchedHandle || socket.ConnectionNumber() != FWatchedConnection)
      for (QSocketNotifier* notifier : {FReadNotifier.get(), FWriteNotifier.get()})
        if (notifier) notifier->setEnabled(false);
    return;
  }
  if (handle != FWatchedHandle || socket.ConnectionNumber() != FWatchedConnection) {
    // The old notifiers may be the ones whose signal runs now: they go once
    // it has returned.
    for (std::unique_ptr<QSocketNotifier>* notifier : {&FReadNotifier, &FWriteNotifier}) {
      if (!*notifier) continue;
      (*notifier)->setEnabled(false);
      notifier->release()->deleteLater();
    }
    FWatchedHandle = handle;
    FWatchedConnection = socket.ConnectionNumber();
    if (handle >= 0) {
      FReadNotifier = std::make_unique<QSocketNotifier>(handle, QSocketNotifier::Read);
      connect(FReadNotifier.get(), &QSocketNotifier::activated, this, [this] { SocketReady(true, false); });
      FWriteNotifier = std::make_unique<QSocketNotifier>(handle, QSocketNotifier::Write);
      connect(FWriteNotifier.get(), &QSocketNotifier::activated, this, [this] { SocketReady(false, true); });
    }
  }
  // Writability matters only until the connection stands.
  if (FReadNotifier) FReadNotifier->setEnabled(true);
  if (FWriteNotifier) FWriteNotifier->setEnabled(socket.WantsWrite());
  if (socket.WantsWrite() && !FConnectTimer->isActive()) FConnectTimer->start();
  if (!socket.WantsWrite()) FConnectTimer->stop();
}

namespace {

// Holds the plain messages (an OK button alone) of a socket handler back;
// questions go on to the sink before it, since the handler needs their
// answer (no socket event reaches the form meanwhile).
class TDeferredMessages : public IMessageSink {
 public:
  TDeferredMessages(IMessageSink& next, const std::function<void(const TMessageRequest&)>& hold)
      : next_(next), hold_(hold) {}
  int32_t Show(const TMessageRequest& request) override {
    if (request.Buttons != mbOK) return next_.Show(request);
    hold_(request);
    return mrOk;
  }

 private:
  IMessageSink& next_;
  std::function<void(const TMessageRequest&)> hold_;
};

}  // namespace

void TSScanFeatureForm::HandleSocket(const std::function<void()>& work) {
  if (FHandlingSocket) return;
  FHandlingSocket = true;
  for (QSocketNotifier* notifier : {FReadNotifier.get(), FWriteNotifier.get()})
    if (notifier) notifier->setEnabled(false);
  const QPointer<TSScanFeatureForm> alive(this);
  {
    TDeferredMessages deferred(GetMessageSink(), [this](const TMessageRequest& request) {
      for (TPendingMessage& pending : FPendingMessages)
        if (pending.Request.Text == request.Text && pending.Request.Type == request.Type &&
            pending.Request.Caption == request.Caption) {
          ++pending.Count;
          return;
        }
      FPendingMessages.push_back({request, 1});
    });
    const TScopedMessageSink guard(deferred);
    try {
      work();
    } catch (const std::exception& e) {
      ShowMessageWide(e.what());
    }
  }
  if (!alive) return;
  FHandlingSocket = false;
  WatchSocket();
  ShowPendingMessages();
}

void TSScanFeatureForm::ShowPendingMessages() {
  // A handler that runs while a message shows adds to the list this loop
  // works through.
  if (FShowingMessages) return;
  FShowingMessages = true;
  const QPointer<TSScanFeatureForm> alive(this);
  while (!FPendingMessages.empty()) {
    TPendingMessage pending = std::move(FPendingMessages.front());
    FPendingMessages.pop_front();
    if (pending.Count > 1) pending.Request.Text += Format("\r\n\r\n(%d times)", {pending.Count});
    GetMessageSink().Show(pending.Request);
    if (!alive) return;
  }
  if (FAskDiscard) {
    FAskDiscard = false;
    // Kept unless the user says otherwise: a partial scan may still serve.
    if (FSession->GetIncompleteScan() &&
        AskYesNo(
            Format("The scan is incomplete: %d points were received. Discard them?",
                   {static_cast<int64_t>(FSession->GetPointCloud() ? FSession->GetPointCloud()->Vertices.Count : 0)})))
      FSession->DiscardIncompleteScan();
    if (!alive) return;
  }
  FShowingMessages = false;
}

void TSScanFeatureForm::SocketReady(bool readable, bool writable) {
  HandleSocket([this, readable, writable] { FSession->Socket().HandleReady(readable, writable); });
}

void TSScanFeatureForm::Rebuild() {
  if (!FSession->GetStartFlag()) return;
  FSession->Controls = ReadControls();
  TFeatureTreeItem* next = FTreeItem ? FTreeItem->GetNext() : nullptr;
  FSession->SetOutputModel(FAssemblyForm ? FAssemblyForm->GetItemModel(next) : nullptr);
  FOutputModel = FSession->GetOutputModel();
  FSession->Workflow = FindWorkflow();
  FSession->Gauge = FAssemblyForm ? FAssemblyForm->GetGauge() : nullptr;
  SetRebuildSucceeded(/*value=*/false);
  SetState(rsRebuilding);
  FSession->Rebuild();
  WatchSocket();
}

void TSScanFeatureForm::BtnOKClick() {
  BtnApply->setEnabled(false);
  FSession->SetStartFlag(true);
  TSFeatureForm::BtnApplyClick();
}

void TSScanFeatureForm::BtnCancelClick() {
  FSession->Controls = ReadControls();
  FSession->Workflow = FindWorkflow();
  IDocumentShell* shell = DocumentShell();
  qeScanSelectionHandlerComponentA1->hide();
  if (shell) shell->SetSelectionToolbarVisible(false);
  FSession->Stop();
  // A two-sided scan: both ears' documents are ready for a new scan.
  if (shell && GlobalMordanaProperty().Edition == kSScanFeatureFormScanningEdition &&
      FSession->Controls.ApplicationType == 7)
    for (int32_t index : {0, 1})
      if (TAssyForm* document = shell->DocumentAt(index))
        if (auto* workflow = dynamic_cast<IScanWorkflow*>(document->GetSkin())) workflow->UpdateButtonStates();
}

void TSScanFeatureForm::BtnApplyClick() {
  FSession->Workflow = FindWorkflow();
  FSession->Close();
  TSFeatureForm::BtnOKClick();
}

void TSScanFeatureForm::TimerTimer() { FSession->TimerTimer(); }

void TSScanFeatureForm::FormShow() {
  const int32_t type = FSession->Controls.ApplicationType;
  if (FAssemblyForm && (type == 1 || type == 5 || type == 7))
    FAssemblyForm->ApplyTheme(dynamic_cast<TObject*>(PanelEKScanSkin));
  else if (FAssemblyForm && type == 4)
    FAssemblyForm->ApplyTheme(dynamic_cast<TObject*>(PanelDental));
  TSFeatureForm::FormShow();
  // The selection tools show only with the dental selection, which starts
  // hidden.
  if (IDocumentShell* shell = DocumentShell()) shell->SetSelectionToolbarVisible(false);
  FSession->Gauge = FAssemblyForm ? FAssemblyForm->GetGauge() : nullptr;
  FSession->ResetForShow();
  PointVisibilityCalculator();
  if (QWidget* main = FeatureMainWindow()) {
    const QRect frame = main->geometry();
    move(frame.left() + 65, frame.bottom() - 50 - height());
  }
  ShowWorkflowPanel();
}

void TSScanFeatureForm::PointVisibilityCalculator() {
  TAssyForm* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  // A two-sided scan is judged in the left impression's window.
  if (FSession->Controls.ApplicationType == 7) {
    IDocumentShell* shell = DocumentShell();
    document = shell ? shell->DocumentAt(0) : nullptr;
  }
  TibVisibilityCaculator& visibility = FSession->Planner().VisibilityCalculator();
  visibility.SetOpenGLWindow(document ? document->GetView() : nullptr);
  visibility.SetRenderer(document ? document->GetRenderer() : nullptr);
}

void TSScanFeatureForm::ShowStandardFrame(bool show) {
  TC1->setVisible(show);
  for (QPushButton* b : {BtnOK, BtnCancel, BtnApply}) b->setVisible(show);
}

void TSScanFeatureForm::ShowWorkflowPanel() {
  const int32_t type = FSession->Controls.ApplicationType;
  const bool normalUser = GlobalMordanaProperty().UserLevel == 0;
  PanelEKScanSkin->hide();
  PanelDental->hide();
  bool startNow = false;
  if (type == 1 || type == 5 || type == 6 || type == 7) {
    if (normalUser) {
      // The picture of the object to place, where the edition ships one.
      const std::string images = GetApplicationDir() + "Images/Pelvara/";
      std::string picture;
      const IScanWorkflow* workflow = FindWorkflow();
      const uint8_t kind = workflow ? workflow->GetScanObjectKind() : 0;
      if (type == 5 && kind == 8) picture = "PelvaraSkin_Cast_cylinders_big.bmp";
      if (type == 5 && kind == 9) picture = "PelvaraSkin_Cast_superstructure_big.bmp";
      if (type == 5 && kind == 10) picture = "ScanFormImplant.bmp";
      if (type == 6) picture = "ScanFormPontic.bmp";
      ImageSkin->clear();
      if (!picture.empty() && FileExists(images + picture)) ShowPictureFile(ImageSkin, images + picture);
      PanelEKScanSkin->show();
      ShowStandardFrame(false);
      startNow = true;
    } else {
      ShowStandardFrame(true);
      Edit_ScannerType->setText(QString::fromStdString(FSession->ScannerTypeText()));
    }
  } else if (type == 4) {
    PanelDental->show();
    if (normalUser) {
      ShowStandardFrame(false);
      for (QWidget* w : std::initializer_list<QWidget*>{BtnDentalStart, BtnDentalClose, LabelDentalSelection})
        w->hide();
      BtnDentalStop->setEnabled(true);
      startNow = true;
    } else {
      for (QWidget* w : std::initializer_list<QWidget*>{BtnDentalStart, BtnDentalStop, BtnDentalClose}) w->show();
    }
  }
  adjustSize();
  if (startNow) Rebuild();
}

void TSScanFeatureForm::FormHide() {
  if (FSession->GetScanState() == 4) BtnCancelClick();
  TSFeatureForm::FormHide();
}

void TSScanFeatureForm::Button_LoadScanFileClick() {
  const std::string output = Text(Edit_OutputFile);
  const QString folder = QString::fromStdString(output.empty() ? GetDataRootDir() : ExtractFilePath(output));
  const QString chosen =
      QFileDialog::getOpenFileName(this, QString(), folder, QStringLiteral("Scanner point cloud (*.pta)"));
  if (chosen.isEmpty() || !FileExists(chosen.toStdString())) return;
  FSession->Controls = ReadControls();
  TFeatureTreeItem* next = FTreeItem ? FTreeItem->GetNext() : nullptr;
  FSession->SetOutputModel(FAssemblyForm ? FAssemblyForm->GetItemModel(next) : nullptr);
  FSession->Workflow = FindWorkflow();
  try {
    FSession->LoadScanFile(chosen.toStdString());
  } catch (const std::exception& e) {
    ShowMessageWide(e.what());
  }
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TSScanFeatureForm::Button_SelectSequenceFileClick() {
  const QString chosen = QFileDialog::getOpenFileName(this, QString(), QString::fromStdString(GetApplicationDir()),
                                                      QStringLiteral("Scanner sequence file (*.txt)"));
  if (!chosen.isEmpty()) Edit_SequenceFile->setText(chosen);
}

void TSScanFeatureForm::Button_SelectOutputFileClick() {
  const QString chosen = QFileDialog::getSaveFileName(this, QString(), QString::fromStdString(GetDataRootDir()),
                                                      QStringLiteral("Scanner point cloud (*.pta)"));
  if (!chosen.isEmpty()) Edit_OutputFile->setText(chosen);
}

void TSScanFeatureForm::ChBoxVisualHQPtsClick() { ComboBoxVisualPtQuality->setEnabled(ChBoxVisualHQPts->isChecked()); }

void TSScanFeatureForm::ChBoxRemovePtsWithLowQualClick() {
  ComboBoxThreshRemovePtsWithLowQual->setEnabled(ChBoxRemovePtsWithLowQual->isChecked());
}

void TSScanFeatureForm::CheckBoxMultipleScanningClick() {
  if (FLoading) return;
  if (CheckBoxMultipleScanning->isChecked() || ChBoxUserSelection->isChecked()) Edit_OutputFile->clear();
}

// ---------------------------------------------------------------------------
// The feature-tree record: the form's component state from version 8 on;
// the older fixed blocks of versions 1 to 7 are read.

namespace {

struct TOlderField {
  const char* Control;
  TFixedFieldType Type;
  // Offset by version 1 to 7; -1 where the version has no such field.
  int32_t Offsets[7];
};

const TOlderField kOlderFields[] = {
    {"CheckBoxMotionPlanning", TFixedFieldType::Bool, {12, 12, 0, 0, 0, 0, 0}},
    {"EditHoleNumber", TFixedFieldType::Int32, {-1, -1, -1, -1, 8, 8, 8}},
    {"SpinLinearSpeed", TFixedFieldType::Single, {-1, -1, -1, -1, 12, 12, 12}},
    {"SpinMinBoundaryLengthIte0", TFixedFieldType::Single, {-1, -1, -1, -1, 16, 16, 16}},
    {"EditMaxIterations", TFixedFieldType::Int32, {-1, -1, -1, -1, -1, -1, 20}},
    {"ChBoxSplitHoles", TFixedFieldType::Bool, {-1, -1, -1, -1, -1, -1, 24}},
    {"ComboBoxHandleLargestHole", TFixedFieldType::Int32, {-1, -1, -1, -1, -1, -1, 28}},
    {"CheckBoxImageBoundingBox", TFixedFieldType::Bool, {-1, -1, -1, -1, 20, 20, 32}},
    {"CheckBoxShowFacetModel", TFixedFieldType::Bool, {-1, -1, -1, -1, 21, 21, 33}},
    {"CheckBoxRemoveFixture", TFixedFieldType::Bool, {-1, -1, -1, -1, 23, 23, 35}},
    {"CheckBoxCamera0", TFixedFieldType::Bool, {-1, -1, -1, -1, 40, 40, 52}},
    {"CheckBoxCamera1", TFixedFieldType::Bool, {-1, -1, -1, -1, 41, 41, 53}},
    {"CheckBoxCamera3", TFixedFieldType::Bool, {-1, -1, -1, -1, 43, 43, 55}},
    {"CheckBoxCamera4", TFixedFieldType::Bool, {-1, -1, -1, -1, 44, 44, 56}},
    {"CheckBoxLaser0", TFixedFieldType::Bool, {-1, -1, -1, -1, 46, 46, 58}},
    {"CheckBoxLaser1", TFixedFieldType::Bool, {-1, -1, -1, -1, 47, 47, 59}},
    {"EditBottom", TFixedFieldType::Single, {-1, -1, -1, -1, -1, 52, 64}},
    {"EditHeight", TFixedFieldType::Single, {-1, -1, -1, -1, -1, 56, 68}},
    {"EditDiameter", TFixedFieldType::Single, {-1, -1, -1, -1, -1, 60, 72}},
    {"Edit_IPaddress", TFixedFieldType::Text, {13, 13, 1, 9, 49, 64, 76}},
    {"Edit_SequenceFile", TFixedFieldType::Text, {269, 269, 257, 265, 305, 320, 332}},
    {"Edit_OutputFile", TFixedFieldType::Text, {-1, 525, 513, 521, 561, 576, 588}},
};

TTreeFileKindHandler OlderScanRecords() {
  TFixedRecordLayout layout;
  layout.Kind = afSScan;
  layout.WriteVersion = 0;
  layout.FirstReadVersion = 1;
  layout.LastReadVersion = 7;
  for (const TOlderField& f : kOlderFields)
    for (uint16_t version = 1; version <= 7; ++version) {
      const int32_t offset = f.Offsets[version - 1];
      if (offset < 0) continue;
      TFixedField field = ControlField(offset, f.Type, f.Control, version);
      field.LastVersion = version;
      layout.Fields.push_back(field);
    }
  return FixedRecord(layout);
}

}  // namespace

void RegisterScanForms() {
  RegisterFeatureClass("TSScanFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TSScanFeatureForm>(document); });
  TTreeFileKindHandler current = ComponentStateRecord(afSScan, 8);
  TTreeFileKindHandler older = OlderScanRecords();
  TTreeFileKindHandler record;
  record.Write = current.Write;
  // Each reader takes only the versions it knows.
  record.Read = [current, older](TStream& stream, TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    current.Read(stream, item, context);
    older.Read(stream, item, context);
  };
  record.ResolveReferences = current.ResolveReferences;
  RegisterTreeFileKind(afSScan, record);
  RegisterScanSettingsForm();
}
