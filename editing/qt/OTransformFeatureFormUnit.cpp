/*
 * Builds and runs the form that moves, aligns or registers a model by a chosen transform type. The
 * type in the combo decides which settings panel shows, and its number is held in
 * FOperation.TypeIndex. User input goes from the edits through TakeEdits into FOperation, and
 * Rebuild then runs the operation on the output model, records undo steps, tests for collisions
 * and refreshes the 2D views. Flags such as FLoading, FShowingPose and FTypedPose keep values
 * written by code apart from values typed by the user. The constructor must build all controls
 * before it attaches lists and picks the first type, and FormShow and FormHide bracket the timer,
 * the colours and the cached view data.
 */
#include "editing/qt/OTransformFeatureFormUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "editing/qt/OPlaneCutFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/qt/SFileFeatureBaseFormUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "geometry/voSliceUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "view/ni2DWindowUnit.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voSelectionListBoxQt.h"

WB_REGISTER_CLASS(TOTransformFeatureForm);

namespace {

// Sets a flag for as long as it lives.
struct TFlagGuard {
  // The destructor writes false rather than the earlier value, so two guards on the same flag must
  // not overlap: the end of the inner one would clear the flag for the outer one too.
  bool& Flag;
  explicit TFlagGuard(bool& flag) : Flag(flag) { Flag = true; }
  ~TFlagGuard() { Flag = false; }
  // A copy would clear the flag when it dies, while the first guard still counts on it, so copying
  // is ruled out.
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;
};

constexpr TTextKey kOTransformFeatureFormUnableToPerform{"Mordana_OTransform_UnableToPerform",
                                                         "Unable to perform transformation"};
constexpr TTextKey kOTransformFeatureFormReplaceObjects{"Mordana_Common_ReplaceObjects", "try to replace objects"};
// The order is the index of the 2D view window: UpdateLanguage gives entry v to window v, and a
// static_assert there ties the length to k2DViewCount.
constexpr TTextKey k2DViewCaptions[] = {{"Mordana_OTransform_2DViewFront", "Front"},
                                        {"Mordana_OTransform_2DViewSide", "Side"},
                                        {"Mordana_OTransform_2DViewTop", "Top"}};
// Texts that RegisterLanguageKeys hands to the assembly form, each with its key and the English
// fallback.
constexpr TTextKey kLanguageKeys[] = {
    kOTransformFeatureFormUnableToPerform,
    kOTransformFeatureFormReplaceObjects,
    k2DViewCaptions[0],
    k2DViewCaptions[1],
    k2DViewCaptions[2],
    {"Mordana_OTransformationFF_strOK", "OK"},
    {"Mordana_OTransformationFF_strElectronicsPlacement", "Electronics Placement"},
    {"Mordana_OTransformationFF_strExtraElectronicsPlacement", "Extra Electronics Placement"},
    {"Mordana_OTransformationFF_strTransducerPlacement", "Transducer Placement"},
    {"Mordana_OTransformationFF_strCancel", "Cancel"},
    {"Mordana_OTransformationFF_strTeleCoilPlacement", "Tele Coil Placement"},
};

// The position of a caption is its transform type: ComboBoxTypeChange stores the combo index
// straight into FOperation.TypeIndex. "Template" at index 3, for example, leads to ttTemplate.
// Inserting or moving a caption would make the later ones select the wrong type.
const QStringList kTypeCaptions = {"Fixed",
                                   "Free",
                                   "To center of mass",
                                   "Template",
                                   "Register",
                                   "PCA",
                                   "RegisterICP",
                                   "Extended PCA",
                                   "Last alignment",
                                   "Landmark correlation",
                                   "Dimensions last alignment",
                                   "Register RBF",
                                   "Automatic last alignment",
                                   "Transform from file",
                                   "Point To Point",
                                   "Spline ICP register",
                                   "Registration (std. penalization)",
                                   "ewRegistration"};

// Stands in for "no limit" in the ranges of the numeric edits. Edits for lengths and distances use
// it as the upper bound with 0 below, and coordinates use it with both signs.
constexpr double kOTransformFeatureFormLargeValue = 1.0e6;

// Extended selection lets the user mark several entries at once, so code that works on the
// selected rows must expect more than one.
QListWidget* NewReferenceList(QWidget* parent, const char* name, int height = 24) {
  auto* list = new QListWidget(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setFixedHeight(height);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  return list;
}

QWidget* NewPanel(QWidget* parent, const char* name) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QString::fromLatin1(name));
  return panel;
}

// A titled group on Parent with its grid of rows.
QGridLayout* NewGroupGrid(QWidget* parent, const char* name, const char* caption, QGroupBox*& group) {
  // The grid is created on the group and so belongs to it. The group itself is only parented here;
  // the caller still has to add it to a layout, or it will not be placed.
  group = new QGroupBox(QString::fromLatin1(caption), parent);
  group->setObjectName(QString::fromLatin1(name));
  return new QGridLayout(group);
}

// Two controls side by side in a new row of Grid.
void AddPair(QGridLayout* grid, QWidget* left, QWidget* right) {
  // The row is read once and kept, because adding the left control makes the grid grow: asking for
  // rowCount again would put the right control one row lower.
  const int row = grid->rowCount();
  grid->addWidget(left, row, 0);
  grid->addWidget(right, row, 1);
}

QToolButton* NewSpeedButton(QWidget* parent, const char* name, Qt::ArrowType arrow, const char* hint) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setArrowType(arrow);
  button->setToolTip(QString::fromLatin1(hint));
  return button;
}

}  // namespace

// The order of the steps matters. The build calls create the controls, the attach and connect
// calls then work on them, and the first type is chosen last, when the panels it shows or hides
// exist.
TOTransformFeatureForm::TOTransformFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window),
      FPlaceByPlaneSelection(std::make_unique<TvoSelectionComponentA>()),
      FAlignmentSelection(std::make_unique<TvoSelectionComponentA>()) {
  setWindowTitle(QStringLiteral("Transform"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OTransformFF_Caption"));
  TC1->setTabText(tabTransform, QStringLiteral("Transform"));
  BuildTransformTab();
  BuildOtherTabs();
  BuildAlignmentPanels();
  BuildShellPanels();
  BuildLastPanel();
  Build2DViews();
  // All six tabs show side by side.
  TC1->setMinimumWidth(TC1->tabBar()->sizeHint().width() + 16);

  for (TvoSelectionComponentA* selection : {FPlaceByPlaneSelection.get(), FAlignmentSelection.get()}) {
    selection->GridSize = 0.25f;
    selection->SelectBothVerticesAndFacets = false;
  }
  AttachAlignmentLists();
  ConnectLastAlignmentControls();
  // FormShow starts this timer and FormHide stops it, so its handler is meant to run while the
  // form is on screen.
  TimerEndTransform = NewTimer(this, "TimerEndTransform", 50, [this] { TimerEndTransformTimer(); });

  // The form starts with "Free" and the identity.
  {
    // With the signal blocked the panels are set up once, by the direct call below. That call is
    // needed in any case, since Qt sends no change signal when the index already is the one being
    // set.
    const QSignalBlocker block(ComboBoxType);
    ComboBoxType->setCurrentIndex(ttFree);
  }
  ComboBoxTypeChange();
  FUndoList.ResetClock();
}

TOTransformFeatureForm::~TOTransformFeatureForm() {
  // The list box goes with the form; the selection must not write to it.
  FAlignmentSelection->ListBox = nullptr;
}

// IgnoreRebuildState is what lets Rebuild go on although an input still waits for its own rebuild.
void TOTransformFeatureForm::DeclareProperties(TPropertyTable<TOTransformFeatureForm>& p) {
  WB_PROPERTY(RightMouseBtnDown);
  WB_PROPERTY(IgnoreRebuildState);
}

QWidget* TOTransformFeatureForm::NewTab(const char* name, const char* caption) {
  QWidget* panel = NewPanel(TC1, name);
  // Tabs are appended, so the order of the NewTab calls is the order the user sees.
  TC1->addTab(panel, QString::fromLatin1(caption));
  return panel;
}

// Stacks the settings panels of all types on one tab. They are all created here and stay alive;
// ComboBoxTypeChange later hides them and shows the one that suits the type, so values in a hidden
// panel are kept.
void TOTransformFeatureForm::BuildTransformTab() {
  auto* tab = new QVBoxLayout(PanelSettings);
  QWidget* p = PanelSettings;
  auto* typeRow = new QHBoxLayout;
  typeRow->addWidget(NewLabel(p, "LabelType", "Type"));
  ComboBoxType = NewComboBox(p, "ComboBoxType", kTypeCaptions, ttFree);
  typeRow->addWidget(ComboBoxType, 1);
  tab->addLayout(typeRow);

  // The typed pose with its spin buttons and the step they take.
  PanelStandard = NewPanel(p, "PanelStandard");
  auto* standard = new QGridLayout(PanelStandard);
  standard->setContentsMargins(0, 0, 0, 0);
  // Index 0 to 5 means X, Y, Z, aX, aY, aZ in these arrays, in PoseEdits, in the spin buttons and
  // in the values of ShowPoseInEdits. A change of order has to be made in all of them.
  const char* editNames[6] = {"EditXTrans", "EditYTrans", "EditZTrans", "EditARot", "EditBRot", "EditCRot"};
  const char* labels[6] = {"X", "Y", "Z", "aX", "aY", "aZ"};
  const char* units[6] = {"mm", "mm", "mm", "deg", "deg", "deg"};
  const char* spinNames[6] = {"TransXSpinBtn", "TransYSpinBtn", "TransZSpinBtn",
                              "RotASpinBtn",   "RotBSpinBtn",   "RotCSpinBtn"};
  for (int i = 0; i < 6; ++i) {
    PoseEdits[i] = NewRangeEdit<TPBNumEdit>(PanelStandard, editNames[i], -kOTransformFeatureFormLargeValue,
                                            kOTransformFeatureFormLargeValue, 0, 3);
    auto* spin = NewPanel(PanelStandard, spinNames[i]);
    auto* arrows = new QVBoxLayout(spin);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    // The joined string is a temporary that lives until the end of this statement, which is long
    // enough because NewSpeedButton copies the name into a QString.
    SpinUpButtons[i] = NewSpeedButton(spin, (std::string(spinNames[i]) + "Up").c_str(), Qt::UpArrow, "");
    SpinDownButtons[i] = NewSpeedButton(spin, (std::string(spinNames[i]) + "Down").c_str(), Qt::DownArrow, "");
    for (QToolButton* b : {SpinUpButtons[i], SpinDownButtons[i]}) {
      b->setFixedSize(16, 11);
      arrows->addWidget(b);
    }
    // Translations fill the left block and rotations the right one, four columns each for label,
    // edit, arrows and unit. For i = 4 this gives row 1 and column 4, so aY stands beside Y.
    const int row = i % 3, column = (i / 3) * 4;
    standard->addWidget(NewLabel(PanelStandard, (std::string("Label") + editNames[i]).c_str(), labels[i]), row, column);
    standard->addWidget(PoseEdits[i], row, column + 1);
    standard->addWidget(spin, row, column + 2);
    standard->addWidget(NewLabel(PanelStandard, (std::string("LabelUnit") + editNames[i]).c_str(), units[i]), row,
                        column + 3);
    // The index is captured by value; the loop variable is gone by the time a button is clicked.
    connect(SpinUpButtons[i], &QToolButton::clicked, this, [this, i] { SpinBtnClick(i, /*up=*/true); });
    connect(SpinDownButtons[i], &QToolButton::clicked, this, [this, i] { SpinBtnClick(i, /*up=*/false); });
    // Tells typing from showing. When a stored form is loaded or a pose is displayed, the handler
    // leaves early; otherwise it marks the pose as typed, which TakeEdits needs before it lets the
    // edits replace the matrix.
    PoseEdits[i]->OnChangeValue = [this](TObject*) {
      if (FLoading || FShowingPose) return;
      BtnApply->setEnabled(true);
      FTypedPose = true;
    };
  }
  // The named edits are second pointers to the same six controls, so a value set through either
  // name shows in both.
  EditXTrans = PoseEdits[0];
  EditYTrans = PoseEdits[1];
  EditZTrans = PoseEdits[2];
  EditARot = PoseEdits[3];
  EditBRot = PoseEdits[4];
  EditCRot = PoseEdits[5];
  GroupStep = new QGroupBox(QStringLiteral("Step size"), PanelStandard);
  GroupStep->setObjectName(QStringLiteral("GroupStep"));
  auto* steps = new QHBoxLayout(GroupStep);
  RadioBtn001 = new QRadioButton(QStringLiteral("0.01"), GroupStep);
  RadioBtn01 = new QRadioButton(QStringLiteral("0.1"), GroupStep);
  RadioBtn1 = new QRadioButton(QStringLiteral("1"), GroupStep);
  RadioBtn10 = new QRadioButton(QStringLiteral("10"), GroupStep);
  const char* radioNames[4] = {"RadioBtn001", "RadioBtn01", "RadioBtn1", "RadioBtn10"};
  int r = 0;
  for (QRadioButton* radio : {RadioBtn001, RadioBtn01, RadioBtn1, RadioBtn10}) {
    radio->setObjectName(QString::fromLatin1(radioNames[r++]));
    steps->addWidget(radio);
    // Switching the step toggles two buttons, one off and one on. Reacting to the one that goes on
    // handles the change once, when the old button is already off.
    connect(radio, &QRadioButton::toggled, this, [this](bool on) {
      if (on) StepBtnClick();
    });
  }
  // Set after the handlers are connected, so this also runs StepBtnClick and puts the step of 1
  // into the operation.
  RadioBtn1->setChecked(true);
  // Row 3 lies below the three pose rows, and the span of 8 covers both blocks of four columns.
  standard->addWidget(GroupStep, 3, 0, 1, 8);
  tab->addWidget(PanelStandard);

  PanelTemplate = NewPanel(p, "PanelTemplate");
  auto* templ = new QGridLayout(PanelTemplate);
  templ->setContentsMargins(0, 0, 0, 0);
  ListBoxTemplateTransform = NewReferenceList(PanelTemplate, "ListBoxTemplateTransform");
  AddRow(templ, "LabelTemplateTransform", "Template transform", ListBoxTemplateTransform);
  ChBoxInvert = NewCheckBox(PanelTemplate, "ChBoxInvert", "Invert", false);
  templ->addWidget(ChBoxInvert, templ->rowCount(), 1);
  tab->addWidget(PanelTemplate);

  PanelRegister = NewPanel(p, "PanelRegister");
  auto* reg = new QGridLayout(PanelRegister);
  reg->setContentsMargins(0, 0, 0, 0);
  ListBoxRegisterModel = NewReferenceList(PanelRegister, "ListBoxRegisterModel");
  AddRow(reg, "LabelRegisterModel", "Reference model", ListBoxRegisterModel);
  EditRegisterMaxIterations = NewSpinEdit(PanelRegister, "EditRegisterMaxIterations", 1, 100000, 10);
  EditRegisterMaxIterations->SetIncrement(2);
  LabelRegisterMaxIterations = AddRow(reg, "LabelRegisterMaxIterations", "Max iterations", EditRegisterMaxIterations);
  EditRegisterStopStepDist = NewRangeEdit<TPBNumEdit>(PanelRegister, "EditRegisterStopStepDist", 0,
                                                      kOTransformFeatureFormLargeValue, 0.001, 5);
  LabelRegisterStopStepDist = AddRow(reg, "LabelRegisterStopStepDist", "Stop, step distance", EditRegisterStopStepDist,
                                     NewLabel(PanelRegister, "LabelStopStepUnit", "mm"));
  EditRegisterOffsetDist =
      NewRangeEdit<TPBNumEdit>(PanelRegister, "EditRegisterOffsetDist", -kOTransformFeatureFormLargeValue,
                               kOTransformFeatureFormLargeValue, 0, 2);
  LabelRegisterOffsetDist = AddRow(reg, "LabelRegisterOffsetDist", "Offset distance", EditRegisterOffsetDist,
                                   NewLabel(PanelRegister, "LabelOffsetUnit", "mm"));
  ChBoxHighPrecision = NewCheckBox(PanelRegister, "ChBoxHighPrecision", "High Precision", false);
  reg->addWidget(ChBoxHighPrecision, reg->rowCount(), 1);
  auto* reduction = new QHBoxLayout;
  EditReducePointsStart = NewSpinEdit(PanelRegister, "EditReducePointsStart", 1, 100000, 20);
  EditReducePointsEnd = NewSpinEdit(PanelRegister, "EditReducePointsEnd", 1, 100000, 1);
  reduction->addWidget(EditReducePointsStart);
  reduction->addWidget(EditReducePointsEnd);
  // Label and spin edits share this row; the count is taken before either is added, as adding the
  // label would change it.
  const int reductionRow = reg->rowCount();
  reg->addWidget(NewLabel(PanelRegister, "LabelReduction", "Reduction(start end)"), reductionRow, 0);
  reg->addLayout(reduction, reductionRow, 1);
  // Both labels start empty and are made visible by ComboBoxTypeChange for ttewRegistration.
  Label12 = NewLabel(PanelRegister, "Label12", "");
  Label41 = NewLabel(PanelRegister, "Label41", "");
  reg->addWidget(Label12, reg->rowCount(), 0, 1, 3);
  reg->addWidget(Label41, reg->rowCount(), 0, 1, 3);
  // Changing the iterations or the reduction offers Apply, but does not rebuild by itself; values
  // set while loading do not count as a change.
  for (TPBSpinEdit* edit : {EditRegisterMaxIterations, EditReducePointsStart, EditReducePointsEnd})
    edit->OnChangeValue = [this](TObject*) {
      if (!FLoading) BtnApply->setEnabled(true);
    };
  tab->addWidget(PanelRegister);

  PanelSettingsAlignment = NewPanel(p, "PanelSettingsAlignment");
  auto* last = new QGridLayout(PanelSettingsAlignment);
  last->setContentsMargins(0, 0, 0, 0);
  QWidget* a = PanelSettingsAlignment;
  EditShoeSize = NewRangeEdit<TPBNumEdit>(a, "EditShoeSize", 0, 1000, 38, 1);
  AddRow(last, "LabelShoeSize", "Shoe size", EditShoeSize);
  EditHeelHeight = NewRangeEdit<TPBNumEdit>(a, "EditHeelHeight", -1000, 1000, 35, 1);
  AddRow(last, "LabelHeelHeight", "Heel spring", EditHeelHeight, NewLabel(a, "LabelHeelUnit", "mm"));
  EditToeHeight = NewRangeEdit<TPBNumEdit>(a, "EditToeHeight", -1000, 1000, 15, 1);
  AddRow(last, "LabelToeHeight", "Toe spring", EditToeHeight, NewLabel(a, "LabelToeUnit", "mm"));
  chboxToeSpringUnknown = NewCheckBox(a, "chboxToeSpringUnknown", "Toe spring unknown", false);
  last->addWidget(chboxToeSpringUnknown, last->rowCount(), 1);
  btnLastAlignmentDefault = NewButton(a, "btnLastAlignmentDefault", "Default", "!Mordana_OTransform_Default");
  last->addWidget(btnLastAlignmentDefault, last->rowCount(), 1);
  ListBoxAlignmentSelections = NewReferenceList(a, "ListBoxAlignmentSelections", 60);
  last->addWidget(ListBoxAlignmentSelections, last->rowCount(), 0, 1, 3);
  tab->addWidget(PanelSettingsAlignment);

  PanelLandmarkCorrelation = NewPanel(p, "PanelLandmarkCorrelation");
  auto* landmarks = new QVBoxLayout(PanelLandmarkCorrelation);
  landmarks->setContentsMargins(0, 0, 0, 0);
  auto* landmarkGroup = new QGroupBox(QStringLiteral("Landmark Correlation"), PanelLandmarkCorrelation);
  landmarkGroup->setObjectName(QStringLiteral("GroupLandmarkCorrelation"));
  auto* landmarkRows = new QVBoxLayout(landmarkGroup);
  LabelCorrelationInfo = NewLabel(landmarkGroup, "LabelCorrelationInfo", "Mark point at bubble");
  landmarkRows->addWidget(LabelCorrelationInfo);
  landmarks->addWidget(landmarkGroup);
  tab->addWidget(PanelLandmarkCorrelation);

  PanelFile = NewPanel(p, "PanelFile");
  auto* file = new QHBoxLayout(PanelFile);
  file->setContentsMargins(0, 0, 0, 0);
  file->addWidget(NewLabel(PanelFile, "LabelFilename", "File"));
  editFilename = new QLineEdit(PanelFile);
  editFilename->setObjectName(QStringLiteral("editFilename"));
  file->addWidget(editFilename, 1);
  BtnBrowse = NewButton(PanelFile, "BtnBrowse", "Browse", "!Mordana_OTransform_Browse");
  file->addWidget(BtnBrowse);
  // Qt sends textChanged for setText as well as for typing, so a file picked with Browse enables
  // Apply without further code.
  connect(editFilename, &QLineEdit::textChanged, this, [this] {
    if (!FLoading) BtnApply->setEnabled(true);
  });
  connect(BtnBrowse, &QPushButton::clicked, this, [this] { BtnBrowseClick(); });
  tab->addWidget(PanelFile);

  PanelPointToPoint = NewPanel(p, "PanelPointToPoint");
  auto* points = new QGridLayout(PanelPointToPoint);
  points->setContentsMargins(0, 0, 0, 0);
  const char* pointNames[6] = {"EditPToPx1", "EditPToPy1", "EditPToPz1", "EditPToPx2", "EditPToPy2", "EditPToPz2"};
  for (int i = 0; i < 6; ++i) {
    PointEdits[i] = NewRangeEdit<TPBNumEdit>(PanelPointToPoint, pointNames[i], -kOTransformFeatureFormLargeValue,
                                             kOTransformFeatureFormLargeValue, 0, 3, 0.01);
    // Edits 0 to 2 are the first point and 3 to 5 the second. For i = 4 the cell is row 1, column
    // 2, which is y of point 2; column 0 is left for the labels. RebuildInput and PickPointToPoint
    // rely on the same split.
    points->addWidget(PointEdits[i], i / 3, 1 + i % 3);
    PointEdits[i]->OnChangeValue = [this](TObject*) {
      if (!FLoading) BtnApply->setEnabled(true);
    };
  }
  points->addWidget(NewLabel(PanelPointToPoint, "LabelPoint1", "Point 1"), 0, 0);
  points->addWidget(NewLabel(PanelPointToPoint, "LabelPoint2", "Point 2"), 1, 0);
  BtnPointToPointPick1 = NewButton(PanelPointToPoint, "BtnPointToPointPick1", "Pick", "!Mordana_OTransform_Pick1");
  BtnPointToPointPick2 = NewButton(PanelPointToPoint, "BtnPointToPointPick2", "Pick", "!Mordana_OTransform_Pick2");
  BtnPToPAdd = NewButton(PanelPointToPoint, "BtnPToPAdd", "Add", "!Mordana_OTransform_PToPAdd");
  points->addWidget(BtnPointToPointPick1, 0, 4);
  points->addWidget(BtnPointToPointPick2, 1, 4);
  points->addWidget(BtnPToPAdd, 2, 4);
  connect(BtnPointToPointPick1, &QPushButton::clicked, this, [this] { BtnPointToPointPickClick(1); });
  connect(BtnPointToPointPick2, &QPushButton::clicked, this, [this] { BtnPointToPointPickClick(2); });
  connect(BtnPToPAdd, &QPushButton::clicked, this, [this] { BtnPToPAddClick(); });
  tab->addWidget(PanelPointToPoint);

  ChBoxLockXZPlane = NewCheckBox(p, "ChBoxLockXZPlane", "Lock in xz-plane.", false);
  tab->addWidget(ChBoxLockXZPlane);
  // The clicked signal comes from the user's click and not from setChecked, so restoring the box
  // in code does not run the handler.
  connect(ChBoxLockXZPlane, &QCheckBox::clicked, this, [this] { ChBoxLockXZPlaneClick(); });

  // The recorded poses: the bar and the four steps through them.
  auto* undoRow = new QHBoxLayout;
  // The bar starts with an empty range from 0 to 0, as no pose has been recorded yet.
  TrackBarUndo = NewTrackBar(p, "TrackBarUndo", 0, 0, 4, 0);
  undoRow->addWidget(TrackBarUndo, 1);
  PanelUndo = NewPanel(p, "PanelUndo");
  auto* undoButtons = new QHBoxLayout(PanelUndo);
  undoButtons->setContentsMargins(0, 0, 0, 0);
  undoButtons->setSpacing(1);
  BtnUndoFRW = NewSpeedButton(PanelUndo, "BtnUndoFRW", Qt::LeftArrow, "Undo!");
  BtnUdoRW = NewSpeedButton(PanelUndo, "BtnUdoRW", Qt::LeftArrow, "Back");
  BtnUndoFW = NewSpeedButton(PanelUndo, "BtnUndoFW", Qt::RightArrow, "Forward");
  BtnUndoFFW = NewSpeedButton(PanelUndo, "BtnUndoFFW", Qt::RightArrow, "Forward to the next resting point");
  BtnUndoFRW->setText(QStringLiteral("<<"));
  BtnUndoFFW->setText(QStringLiteral(">>"));
  // Shows the texts "<<" and ">>" in place of the arrows, which would look just like those of the
  // two single-step buttons beside them.
  BtnUndoFRW->setToolButtonStyle(Qt::ToolButtonTextOnly);
  BtnUndoFFW->setToolButtonStyle(Qt::ToolButtonTextOnly);
  SetHelpKeyword(BtnUndoFRW, QStringLiteral("!Ostrava_Transform_Undo"));
  for (QToolButton* b : {BtnUndoFRW, BtnUdoRW, BtnUndoFW, BtnUndoFFW}) undoButtons->addWidget(b);
  undoRow->addWidget(PanelUndo);
  tab->addLayout(undoRow);
  // Unlike a click, valueChanged also fires when code moves the bar to another value, so
  // TrackBarUndoChange must be ready for both sources.
  connect(TrackBarUndo, &QSlider::valueChanged, this, [this] { TrackBarUndoChange(); });
  connect(BtnUdoRW, &QToolButton::clicked, this, [this] { BtnUdoRWClick(); });
  connect(BtnUndoFW, &QToolButton::clicked, this, [this] { BtnUndoFWClick(); });
  connect(BtnUndoFRW, &QToolButton::clicked, this, [this] { BtnUndoFRWClick(); });
  connect(BtnUndoFFW, &QToolButton::clicked, this, [this] { BtnUndoFFWClick(); });
  tab->addStretch(1);
  // Connected last on purpose: an earlier index change would run ComboBoxTypeChange, which hides
  // and shows panels that did not exist yet.
  connect(ComboBoxType, &QComboBox::currentIndexChanged, this, [this] { ComboBoxTypeChange(); });
}

// Adds to the common tab and then appends the collision, advanced, simplified collision and 2D
// view tabs in that order. The boxes made here are mostly read later, for instance by BtnOKClick
// and FormShow, rather than acting at once.
void TOTransformFeatureForm::BuildOtherTabs() {
  // The 3-D mouse and the collision stop sit with the common boxes.
  auto* general = qobject_cast<QVBoxLayout*>(PanelGeneral->layout());
  auto* mouse = new QGroupBox(QStringLiteral("3D mouse"), PanelGeneral);
  mouse->setObjectName(QStringLiteral("GroupSpaceBall"));
  auto* mouseRows = new QVBoxLayout(mouse);
  ChBoxEnableSpaceBall = NewCheckBox(mouse, "ChBoxEnableSpaceBall", "Enable Space Ball", true);
  ChBoxEnableZMotion = NewCheckBox(mouse, "ChBoxEnableZMotion", "Enable Z Motion", true);
  ChBoxZMotionDamped = NewCheckBox(mouse, "ChBoxZMotionDamped", "Damped", true);
  for (QCheckBox* box : {ChBoxEnableSpaceBall, ChBoxEnableZMotion, ChBoxZMotionDamped}) mouseRows->addWidget(box);
  // Index 1 puts the group after the first item of the common tab; the collision box then goes to
  // index 2, directly below it.
  general->insertWidget(1, mouse);
  ChBoxStopOnCollision = NewCheckBox(PanelGeneral, "ChBoxStopOnCollision", "Stop on collision", false);
  general->insertWidget(2, ChBoxStopOnCollision);

  PanelCollision = NewTab("PanelCollision", "Collision");
  auto* collision = new QVBoxLayout(PanelCollision);
  auto* references = new QGridLayout;
  ListBoxFixedModels = NewReferenceList(PanelCollision, "ListBoxFixedModels", 80);
  AddRow(references, "LabelFixedModels", "Reference model", ListBoxFixedModels);
  collision->addLayout(references);
  QGroupBox* detect = nullptr;
  QGridLayout* detectRows = NewGroupGrid(PanelCollision, "GroupCollisionDetect", "Collision detect", detect);
  ChBoxEnableCollisionDetect = NewCheckBox(detect, "ChBoxEnableCollisionDetect", "Enable", false);
  ChBoxShowCubes = NewCheckBox(detect, "ChBoxShowCubes", "Show Cubes", false);
  ChBoxShowLines = NewCheckBox(detect, "ChBoxShowLines", "Show Lines", false);
  ChBoxFastExit = NewCheckBox(detect, "ChBoxFastExit", "Fast exit", false);
  CheckBoxSmallCollisions = NewCheckBox(detect, "CheckBoxSmallCollisions", "Show small collisions", false);
  int row = 0;
  // The five boxes take rows 0 to 4 across both columns, and the rows added afterwards follow
  // beneath them.
  for (QCheckBox* box :
       {ChBoxEnableCollisionDetect, ChBoxShowCubes, ChBoxShowLines, ChBoxFastExit, CheckBoxSmallCollisions})
    detectRows->addWidget(box, row++, 0, 1, 2);
  EditSmallCollisions =
      NewRangeEdit<TPBNumEdit>(detect, "EditSmallCollisions", 0, kOTransformFeatureFormLargeValue, 15, 2);
  LabelSmallCollisions = AddRow(detectRows, "LabelSmallCollisions", "Length of small collisions", EditSmallCollisions);
  // Matches the box for small collisions, which starts unchecked.
  EditSmallCollisions->setEnabled(false);
  LabelSmallCollisions->setEnabled(false);
  // The length goes with its box; clicking the box turns both on and off.
  connect(CheckBoxSmallCollisions, &QCheckBox::clicked, this, [this] { CheckBoxSmallCollisionsClick(); });
  EditSmallCollisions->OnChangeValue = [this](TObject*) {
    if (!FLoading) EditSmallCollisionsClick();
  };
  connect(ChBoxFastExit, &QCheckBox::clicked, this, [this] { ChBoxFastExitClick(); });
  BtnMoveClear = NewButton(detect, "BtnMoveClear", "Move clear", "!Mordana_OTransform_MoveClear");
  ChBoxMoveClearBackface = NewCheckBox(detect, "ChBoxMoveClearBackface", "Backface", false);
  AddPair(detectRows, BtnMoveClear, ChBoxMoveClearBackface);
  connect(BtnMoveClear, &QPushButton::clicked, this, [this] { BtnMoveClearClick(); });
  collision->addWidget(detect);
  collision->addStretch(1);

  PanelAdvanced = NewTab("PanelAdvanced", "Advanced");
  auto* advanced = new QVBoxLayout(PanelAdvanced);
  QGroupBox* reset = nullptr;
  QGridLayout* resetRows = NewGroupGrid(PanelAdvanced, "GroupResetPlaneCut", "Reset plane cut", reset);
  // Read by BtnOKClick: when it is checked, OK clears the plane cut linked in the list below.
  ChBoxResetPlaneCut = NewCheckBox(reset, "ChBoxResetPlaneCut", "Enable", false);
  resetRows->addWidget(ChBoxResetPlaneCut, 0, 0, 1, 2);
  ListBoxPlaneCut = NewReferenceList(reset, "ListBoxPlaneCut");
  AddRow(resetRows, "LabelPlaneCut", "Plane cut", ListBoxPlaneCut);
  advanced->addWidget(reset);
  QGroupBox* exit = nullptr;
  QGridLayout* exitRows = NewGroupGrid(PanelAdvanced, "GroupSoundExit", "Sound exit spline", exit);
  ChBoxEnableSpline = NewCheckBox(exit, "ChBoxEnableSpline", "Enable", false);
  exitRows->addWidget(ChBoxEnableSpline, 0, 0, 1, 2);
  ListBoxPhoneExitFeature = NewReferenceList(exit, "ListBoxPhoneExitFeature");
  AddRow(exitRows, "LabelPhoneExitFeature", "Phone exit feature", ListBoxPhoneExitFeature);
  EditPhoneDist = NewRangeEdit<TPBNumEdit>(exit, "EditPhoneDist", 0, kOTransformFeatureFormLargeValue, 2.0, 1);
  LabelSplineLength = AddRow(exitRows, "LabelSplineLength", "Spline length:", EditPhoneDist);
  EditExitMinDist = NewRangeEdit<TPBNumEdit>(exit, "EditExitMinDist", 0, kOTransformFeatureFormLargeValue, 0, 2);
  AddRow(exitRows, "LabelExitMinDist", "Exit/edge dist.:", EditExitMinDist);
  PBMaxIte = NewSpinEdit(exit, "PBMaxIte", 1, 1000000, 1000);
  AddRow(exitRows, "LabelMaxIte", "Max iterations", PBMaxIte);
  ChBoxPlaceExit = NewCheckBox(exit, "ChBoxPlaceExit", "Place exit", false);
  exitRows->addWidget(ChBoxPlaceExit, exitRows->rowCount(), 0, 1, 2);
  InitialPlace = NewButton(exit, "InitialPlace", "Initial place", "!Mordana_OTransform_InitialPlace");
  AutoPlace = NewButton(exit, "AutoPlace", "Auto place", "!Mordana_OTransform_AutoPlace");
  AddPair(exitRows, InitialPlace, AutoPlace);
  advanced->addWidget(exit);
  advanced->addStretch(1);

  PanelSimplifiedCollision = NewTab("PanelSimplifiedCollision", "Simplified Collision");
  auto* simplified = new QVBoxLayout(PanelSimplifiedCollision);
  auto* simplifiedList = new QGridLayout;
  ListBoxSimplifiedModel = NewReferenceList(PanelSimplifiedCollision, "ListBoxSimplifiedModel");
  AddRow(simplifiedList, "LabelSimplifiedModel", "Simplified reference model", ListBoxSimplifiedModel);
  simplified->addLayout(simplifiedList);
  ChBoxSimplifiedCollision = NewCheckBox(PanelSimplifiedCollision, "ChBoxSimplifiedCollision", "Enable", false);
  ChBoxSpecialDraw =
      NewCheckBox(PanelSimplifiedCollision, "ChBoxSpecialDraw", "Special draw first collision object", false);
  simplified->addWidget(ChBoxSimplifiedCollision);
  simplified->addWidget(ChBoxSpecialDraw);
  // Both boxes share one handler, so it has to read their states itself; it is not told which of
  // them was clicked.
  for (QCheckBox* box : {ChBoxSimplifiedCollision, ChBoxSpecialDraw})
    connect(box, &QCheckBox::clicked, this, [this] { ChBoxSimplifiedCollisionClick(); });
  simplified->addStretch(1);

  Panel2DViews = NewTab("Panel2DViews", "2D views");
  auto* views = new QVBoxLayout(Panel2DViews);
  ChBox2DViewsEnabled = NewCheckBox(Panel2DViews, "ChBox2DViewsEnabled", "Enable", false);
  views->addWidget(ChBox2DViewsEnabled);
  auto* viewList = new QGridLayout;
  ListBox2DViewModels = NewReferenceList(Panel2DViews, "ListBox2DViewModels", 100);
  AddRow(viewList, "Label2DViewModels", "View models", ListBox2DViewModels);
  views->addLayout(viewList);
  views->addStretch(1);

  // Sends the key presses of these lists through eventFilter, which handles the Delete key for
  // them.
  for (QListWidget* list : {ListBoxFixedModels, ListBoxSimplifiedModel, ListBox2DViewModels})
    list->installEventFilter(this);
}

bool TOTransformFeatureForm::eventFilter(QObject* watched, QEvent* event) {
  // The event type is tested first because the cast to QKeyEvent is valid for key events alone.
  // Delete on a list is consumed by returning true; other keys, and Delete on a widget that is no
  // list, go on to the base form.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete)
    if (auto* list = qobject_cast<QListWidget*>(watched)) {
      ReferenceListKeyDown(list, 46);
      return true;
    }
  return TOFeatureForm::eventFilter(watched, event);
}

void TOTransformFeatureForm::SetUndoClock(TTransformUndoList::TCounter counter, int64_t frequency) {
  // Puts a new list in place of the old one, so poses recorded before the call are lost. Set the
  // clock before the first pose is recorded.
  FUndoList = TTransformUndoList(std::move(counter), frequency);
}

// ---- Types, steps and edits

void TOTransformFeatureForm::SelectTransformType(int32_t index) {
  // An index out of range or equal to the present type is ignored, so selecting the same type
  // again neither resets the pose nor triggers a rebuild.
  if (index < 0 || index >= kTransformTypeCount || index == FOperation.TypeIndex) return;
  FOperation.TypeIndex = static_cast<uint8_t>(index);
  {
    // Blocked so that ComboBoxTypeChange runs once, by the call below, and not a second time
    // through the signal.
    const QSignalBlocker block(ComboBoxType);
    ComboBoxType->setCurrentIndex(index);
  }
  ComboBoxTypeChange();
}

// Brings the operation and the panels in line with the combo. It is reached from the combo's
// signal, from SelectTransformType and from the constructor, and for some types it also resets the
// pose or rebuilds.
void TOTransformFeatureForm::ComboBoxTypeChange() {
  const int index = ComboBoxType->currentIndex();
  // Qt reports -1 when nothing is selected; cast to the unsigned type number it would become 255.
  if (index < 0) return;
  const auto type = static_cast<uint8_t>(index);
  FOperation.TypeIndex = type;
  // All panels are hidden first, so each case below has to show just its own, whatever type was
  // active before.
  for (QWidget* panel : {PanelStandard, PanelTemplate, PanelRegister, PanelSettingsAlignment, PanelLandmarkCorrelation,
                         PanelFile, PanelPointToPoint})
    panel->hide();
  switch (type) {
    case ttTemplate:
      PanelTemplate->show();
      break;
    case ttRegister:
    case ttRegisterICP:
    case ttRegisterRBF:
    case ttSplineICP:
    case ttRegistrationPenalized:
    case ttewRegistration: {
      // The registration types share one panel. Iterations, stop distance and offset, with their
      // labels and units, are hidden for ttRegisterRBF and ttewRegistration; the reduction fields
      // stay visible for all of them.
      const bool steps = type != ttRegisterRBF && type != ttewRegistration;
      for (QWidget* w : std::initializer_list<QWidget*>{
               LabelRegisterMaxIterations, EditRegisterMaxIterations, LabelRegisterStopStepDist,
               EditRegisterStopStepDist, LabelRegisterOffsetDist, EditRegisterOffsetDist,
               PanelRegister->findChild<QWidget*>(QStringLiteral("LabelStopStepUnit")),
               PanelRegister->findChild<QWidget*>(QStringLiteral("LabelOffsetUnit"))})
        w->setVisible(steps);
      ChBoxHighPrecision->setVisible(type == ttRegisterRBF);
      Label12->setVisible(type == ttewRegistration);
      Label41->setVisible(type == ttewRegistration);
      PanelRegister->show();
      break;
    }
    case ttLastAlignment:
      // Choosing this type drops the pose reached so far, so the alignment starts from the
      // identity instead of adding to an earlier move.
      FOperation.CurrentMatrix = IdentityMatrix4x4f;
      PanelSettingsAlignment->show();
      break;
    case ttLandmarkCorrelation:
      FOperation.CurrentMatrix = IdentityMatrix4x4f;
      // Points marked for an earlier run are discarded together with the pose, and the list box is
      // refreshed so that it does not go on showing them.
      FAlignmentSelection->ClearSelections();
      FAlignmentSelection->RefreshListBox();
      PanelLandmarkCorrelation->show();
      // While a stored form is loading, the rebuild is left out; the inputs and settings may not
      // all be in place yet.
      if (!FLoading) {
        Rebuild();
        if (FAssemblyForm) FAssemblyForm->Redraw();
      }
      break;
    // Has no settings of its own, so no panel is shown. Without this case it would fall to the
    // default and show the pose edits.
    case ttAutomaticLastAlignment:
      break;
    case ttFromFile:
      PanelFile->show();
      break;
    case ttPointToPoint:
      PanelPointToPoint->show();
      break;
    // Types without a case of their own, such as the fixed, free, centre of mass and PCA ones,
    // share the pose edits.
    default:
      PanelStandard->show();
      break;
  }
  // Chosen while the form shows, the centre of mass applies at once.
  if (type == ttCenterOfMass && isVisible() && !FLoading) {
    Rebuild();
    if (FAssemblyForm) FAssemblyForm->Redraw();
  }
  // The layout must take in the hidden and shown panels before adjustSize asks for the new size,
  // or the form would be fitted to the previous panel.
  if (layout()) layout()->activate();
  adjustSize();
  BtnApply->setEnabled(true);
}

void TOTransformFeatureForm::SetStepSize(float value) {
  // An unchanged step needs no work, since the radio buttons already show it.
  if (value == FOperation.StepSize) return;
  FOperation.StepSize = value;
  QRadioButton* radio = nullptr;
  // 0.01 checks its own button too, so the form never shows another step
  // than the one it moves by.
  if (std::fabs(value - 0.01f) < 1e-5f) radio = RadioBtn001;
  if (std::fabs(value - 0.1f) < 1e-4f) radio = RadioBtn01;
  if (std::fabs(value - 1.0f) < 1e-4f) radio = RadioBtn1;
  if (std::fabs(value - 10.0f) < 1e-4f) radio = RadioBtn10;
  if (!radio) return;
  // All four are blocked, because checking one unchecks another. A signal getting through would
  // run StepBtnClick and write the step a second time.
  const QSignalBlocker b1(RadioBtn001), b2(RadioBtn01), b3(RadioBtn1), b4(RadioBtn10);
  radio->setChecked(true);
}

// Reads the step from the buttons, the opposite direction to SetStepSize. If none is checked the
// step is 1.
void TOTransformFeatureForm::StepBtnClick() {
  float step = 1.0f;
  if (RadioBtn001->isChecked())
    step = 0.01f;
  else if (RadioBtn01->isChecked())
    step = 0.1f;
  else if (RadioBtn1->isChecked())
    step = 1.0f;
  else if (RadioBtn10->isChecked())
    step = 10.0f;
  FOperation.StepSize = step;
}

// A click on an arrow acts like typing a new value and pressing Apply. With a step of 0.1 and X at
// 5, the up arrow writes 5.1; the edit's change handler sets FTypedPose, and BtnApplyClick turns
// the edits into the pose and rebuilds.
void TOTransformFeatureForm::SpinBtnClick(int32_t index, bool up) {
  if (index < 0 || index >= 6) return;
  TPBNumEdit* edit = PoseEdits[static_cast<size_t>(index)];
  const long double step = FOperation.StepSize;
  edit->SetValue(edit->GetValue() + (up ? step : -step));
  BtnApplyClick();
}

// Takes a snapshot of the six pose edits as floats, translations in mm and rotations in degrees as
// the unit labels say. It changes nothing, so RebuildInput may call it too.
TTransformEdits TOTransformFeatureForm::Edits() const {
  TTransformEdits e;
  e.XTrans = static_cast<float>(EditXTrans->GetValue());
  e.YTrans = static_cast<float>(EditYTrans->GetValue());
  e.ZTrans = static_cast<float>(EditZTrans->GetValue());
  e.ARot = static_cast<float>(EditARot->GetValue());
  e.BRot = static_cast<float>(EditBRot->GetValue());
  e.CRot = static_cast<float>(EditCRot->GetValue());
  return e;
}

void TOTransformFeatureForm::MatrixFromEdits() { FOperation.MatrixFromEdits(Edits()); }

// Writes the matrix back into the edits, the reverse of TakeEdits. Apply gets back the state it
// had, and FTypedPose is cleared because the edits now repeat the matrix and hold nothing new.
void TOTransformFeatureForm::ShowPoseInEdits() {
  const TTransformEdits e = EditsOfMatrix(FOperation.CurrentMatrix);
  const float values[6] = {e.XTrans, e.YTrans, e.ZTrans, e.ARot, e.BRot, e.CRot};
  const bool wasEnabled = BtnApply->isEnabled();
  {
    // Showing the pose is no change of the user's.
    const TFlagGuard showing(FShowingPose);
    for (int i = 0; i < 6; ++i) PoseEdits[static_cast<size_t>(i)]->SetValue(values[i]);
  }
  FTypedPose = false;
  BtnApply->setEnabled(wasEnabled);
}

void TOTransformFeatureForm::TakeEdits() {
  // Type "Free" shows the pose in the edits: what the user typed there (or
  // stepped with the spin buttons) becomes the pose, as a drag would.
  if (FTypedPose && FOperation.TypeIndex == ttFree) FOperation.CurrentMatrix = MatrixOfEdits(Edits());
  // Cleared for the other types as well, so a value typed under one of them cannot overwrite the
  // matrix after a later switch to "Free".
  FTypedPose = false;
  MatrixFromEdits();
}

// ---- Rebuild

TTransformRebuildInput TOTransformFeatureForm::RebuildInput() const {
  TTransformRebuildInput in;
  in.Edits = Edits();
  if (TFeatureTreeItem* item = TemplateTransformItem())
    in.Template = dynamic_cast<const IFeatureMatrix*>(item->GetData());
  in.Invert = ChBoxInvert->isChecked();
  in.FileName = editFilename->text().toStdString();
  in.Point1 = {static_cast<float>(PointEdits[0]->GetValue()), static_cast<float>(PointEdits[1]->GetValue()),
               static_cast<float>(PointEdits[2]->GetValue())};
  in.Point2 = {static_cast<float>(PointEdits[3]->GetValue()), static_cast<float>(PointEdits[4]->GetValue()),
               static_cast<float>(PointEdits[5]->GetValue())};
  in.Visible = isVisible();
  return in;
}

// Runs the operation through the common rebuild cycle and then shows the results in the edits. The
// work on the model happens in the Operate callback; the code after RunRebuildCycle only updates
// controls, with guards so that this does not look like user input.
void TOTransformFeatureForm::Rebuild() {
  // Nothing happens while an input still needs its own rebuild, as the result would rest on
  // outdated geometry. IgnoreRebuildState overrides this.
  if (!IgnoreRebuildState && AnInputNeedsRebuild()) return;
  const bool visible = isVisible();
  if (visible && ChBoxLockXZPlane->isChecked()) {
    // The lock applies while the form is visible, where the user can move the model. It comes
    // before the run so that the constrained pose is the one applied.
    FOperation.ConstrainToLockPlane();
  } else if (!visible) {
    // Keeps the present colour for FormHide to restore. The input's colour is preferred, and the
    // output's is used when there is no input. A visible form keeps the one saved by FormShow.
    if (TSysModel* colourSource = FInputModel ? FInputModel : FOutputModel) SavedColour = colourSource->Color;
  }
  TRebuildCycle cycle;
  cycle.WaitForInputs = false;
  cycle.RestoreInput = false;
  cycle.Report = {TRebuildReportStyle::rsTranslated,          kOTransformFeatureFormUnableToPerform.Key,
                  kOTransformFeatureFormUnableToPerform.Text, false,
                  kOTransformFeatureFormReplaceObjects.Key,   kOTransformFeatureFormReplaceObjects.Text};
  bool fast = false;
  cycle.Operate = [&](TSysModel& output, TGauge* gauge) {
    TTransformRebuildInput in = RebuildInput();
    in.Gauge = gauge;
    // During an undo step the pose comes from the undo list; taking the edits as well would
    // replace it with the values still on display.
    in.TakeEdits = !FApplyingUndo;
    in.Registration = RegistrationInput();
    TakeLastAlignmentState();
    in.AlignmentSelection = FAlignmentSelection.get();
    if (TFeatureTreeItem* item = GetTreeItem(); item && item->GetParent()) in.ParentText = item->GetParent()->GetText();
    // The compare panel's "ICP" changes the combo alone: the run follows
    // the combo while the form's type stays.
    const uint8_t type = FOperation.TypeIndex;
    if (ComboBoxType->currentIndex() >= 0) FOperation.TypeIndex = static_cast<uint8_t>(ComboBoxType->currentIndex());
    // Restores the type when the callback ends, also if the run throws. Until then the checks
    // below see the combo's type, while the code after the cycle sees the form's own type again.
    struct TKeepType {
      TOTransformOperation& Op;
      uint8_t Type;
      ~TKeepType() { Op.TypeIndex = Type; }
    } keep{FOperation, type};
    fast = FOperation.Run(output, FInputModel, in);
    // An empty output has no bounds to measure, so the floor keeps its previous size.
    if (FOperation.TypeIndex == ttLastAlignment && output.Vertices.Count > 0) {
      // The floor drawn under the aligned last reaches 2 past its sides
      // and its back.
      float minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
      output.Vertices.GetBounds(minX, maxX, minY, maxY, minZ, maxZ);
      // The larger side counts, so the floor stays symmetric about x = 0. Bounds of -40 and 45
      // give a half width of 47, and a minZ of -250 gives a half depth of 252.
      FLastBoxHalfX = std::max(std::abs(minX), std::abs(maxX)) + 2;
      FLastBoxHalfZ = std::abs(minZ) + 2;
    }
    // The pose is recorded only when Run returned true.
    if (fast) UndoSnapshot();
    // The cubes are freed before the collision test, so it cannot search in ones built for the
    // positions before this run.
    output.Facets.FreeSearchCube();
    output.Vertices.FreeSearchCube();
    // Cleared before the test, so a collision found in the previous pose does not linger.
    CollidedFlag = false;
    if (!visible) FCollision.Invalidate();
    CollisionTest();
    Refresh2DViews();
  };
  RunRebuildCycle(cycle);
  ShowRegistrationResult();
  if (ShellRole() == TShellRole::srTransducer) UpdateTubeLengthReadOut();
  if (FOperation.TypeIndex == ttLastAlignment) {
    // The toe spring the last system found (or kept) shows in its edit.
    const TFlagGuard showing(FShowingToeSpring);
    EditToeHeight->SetValue(FOperation.LastAlignment.ToeSpringMM);
    PBNumEdit3->SetValue(FOperation.LastAlignment.ToeSpringMM);
  }
  if (FOperation.TypeIndex == ttCenterOfMass) {
    const bool wasEnabled = BtnApply->isEnabled();
    const TFlagGuard showing(FShowingPose);
    // The translation stands in the fourth column of the matrix. Only these three edits are
    // updated, since the rotation edits are not part of this result; Apply keeps its earlier
    // state.
    EditXTrans->SetValue(FOperation.CurrentMatrix[0][3]);
    EditYTrans->SetValue(FOperation.CurrentMatrix[1][3]);
    EditZTrans->SetValue(FOperation.CurrentMatrix[2][3]);
    BtnApply->setEnabled(wasEnabled);
  }
}

void TOTransformFeatureForm::BtnApplyClick() {
  // The edits must be taken first: the base form's Apply leads to the rebuild, which works with
  // the matrix as it stands then.
  TakeEdits();
  TOFeatureForm::BtnApplyClick();
}

void TOTransformFeatureForm::BtnOKClick() {
  // A new placement starts the linked plane cut over: its balls go.
  if (ChBoxResetPlaneCut->isChecked())
    if (TFeatureTreeItem* item = PlaneCutItem())
      if (auto* planeCut = dynamic_cast<TOPlaneCutFeatureForm*>(item->GetData())) planeCut->BtnClearClick();
  InvalidateDependants();
  // OK takes the edits as Apply does; the common OK then rebuilds, since
  // changed edits enabled Apply.
  if (BtnApply->isEnabled()) TakeEdits();
  TOFeatureForm::BtnOKClick();
  SetState(rsBuilt);
  // The last editions need both points before the alignment counts.
  if (const std::string missing = MissingLastPointsText(); !missing.empty() && GetRebuildSucceeded()) {
    ShowMessageWide(missing);
    SetRebuildSucceeded(false);
  }
}

// Prepares the model for interactive work: base form first, then lock plane, colour, timer, cached
// cuts and sketches, and at last a rebuild for the types that need one.
void TOTransformFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  if (ChBoxLockXZPlane->isChecked()) FOperation.TakeLockPlane();
  if (TSysModel* colourSource = FInputModel ? FInputModel : FOutputModel) SavedColour = colourSource->Color;
  if (FOutputModel) FOutputModel->Color = SavedColour;
  TimerEndTransform->start();
  if (FInputModel) FInputModel->Facets.GetCenter();
  if (SimplifiedModelItem()) RebuildSimplifiedCutModel({0, -0.1f, 0}, 0.05f);
  // Kept from before SetupForEdition, so the test further down uses the type the form was opened
  // with.
  const uint8_t type = FOperation.TypeIndex;
  SetupForEdition();
  if (ChBox2DViewsEnabled->isChecked()) {
    RebuildCachedSketches();
    Lay2DViewsOut();
  }
  // Types below ttRegister are run again on opening, as are the two alignment types named here.
  // Template at 3 is rebuilt, for example, while Register at 4 keeps its earlier result until the
  // user applies it.
  if (type < ttRegister || type == ttLastAlignment || type == ttLandmarkCorrelation) Rebuild();
  // Refreshes the edits from the pose (in type "Free").
  SpaceBallMotion(0, 0, 0, 0, 0, 0, 0);
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// Undoes what FormShow set up. The timer stops, the output gets its saved colour back, and the
// collision data, sketches and special draw cuts are dropped; FormShow makes the sketches anew if
// the 2D views are enabled.
void TOTransformFeatureForm::FormHide() {
  TOFeatureForm::FormHide();
  TimerEndTransform->stop();
  if (FOutputModel) FOutputModel->Color = SavedColour;
  FCollision.Invalidate();
  for (auto& sketch : FCachedSketches) sketch.reset();
  FSpecialDrawModel = nullptr;
  FSpecialDrawCut.reset();
  FSpecialDrawFlipped.reset();
}

void TOTransformFeatureForm::UpdateLanguage() {
  TOFeatureForm::UpdateLanguage();
  // Fails the build when a view is added without a caption, instead of letting the loop read past
  // the array.
  static_assert(std::size(k2DViewCaptions) == k2DViewCount);
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  // Without an assembly document the view is null; the windows then keep the view they have and
  // still get their captions.
  TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr;
  for (int32_t v = 0; v < k2DViewCount; ++v) {
    if (!F2DWindows[v]) continue;
    if (view) F2DWindows[v]->View = view;
    F2DWindows[v]->SetCaption(FormText(FAssemblyForm, k2DViewCaptions[v]));
  }
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOTransformFeatureForm::UpdateForUserLevel(int32_t /*userLevel*/) {
  // A hidden form needs nothing here, because FormShow calls SetupForEdition itself. The level
  // passed in is not used.
  if (isVisible()) SetupForEdition();
}

void TOTransformFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
  // There is nowhere to register the texts without an assembly form, though the base form's part
  // has already run by then.
  if (!FAssemblyForm) return;
  for (const TTextKey& text : kLanguageKeys) FAssemblyForm->RegisterText(text.Key, text.Text, filter);
}

// ---- Type 13 and 14

void TOTransformFeatureForm::BtnBrowseClick() {
  std::string chosen;
  // The present file name is offered as the start, and cancelling leaves it as it was. Setting a
  // new name enables Apply through the textChanged handler.
  if (RunOpenDialog("", editFilename->text().toStdString(), "VRML file|*.wrl", chosen))
    editFilename->setText(QString::fromStdString(chosen));
}

// Arms the next pick for one of the two points. A value other than 2 counts as point 1.
void TOTransformFeatureForm::BtnPointToPointPickClick(int32_t point) { FArmedPick = point == 2 ? 2 : 1; }

// Finds the vertex near the mouse ray among the visible models and writes it into the edits of the
// armed point.
void TOTransformFeatureForm::PickPointToPoint(int32_t x, int32_t y) {
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  if (!document) return;
  // One limit and one result are passed along through all models, so each model is measured
  // against the best found so far instead of starting over.
  float best = 1.0f;
  TVector3f found{};
  bool any = false;
  for (TSysModel* model : document->VisibleModels()) {
    TVector3f origin{}, direction{};
    // The ray is asked for per model, as it has to be in the coordinates of the vertices it is
    // compared with.
    document->GetMouseRayInModel(x, y, model, origin, direction);
    // The |= form calls the search for every model; a short-circuiting || would stop at the first
    // hit and miss a nearer vertex in a later model.
    any |= NearestVertexToRay(*model, origin, direction, best, found);
  }
  // A miss leaves the edits alone and the pick armed, so the user can simply try again.
  if (!any) return;
  // Point 2 starts at edit 3. When picking a vertex at (1, 2, 3) for point 2, edits 3, 4 and 5
  // receive 1, 2 and 3.
  TPBNumEdit* const* edits = &PointEdits[FArmedPick == 2 ? 3 : 0];
  for (int i = 0; i < 3; ++i) edits[i]->SetValue(found[i]);
  FArmedPick = 0;
}

// Adds the first point, edits 0 to 2, as a vertex of the output model. This works on the model
// directly, without a rebuild, so it has to be flagged for drawing and redrawn here.
void TOTransformFeatureForm::BtnPToPAddClick() {
  if (!FOutputModel) return;
  FOutputModel->AddVertex({static_cast<float>(PointEdits[0]->GetValue()), static_cast<float>(PointEdits[1]->GetValue()),
                           static_cast<float>(PointEdits[2]->GetValue())});
  FOutputModel->RenderInvalid = 1;
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// ---- Registration

void RegisterTransformForm() {
  // The factory takes the document as the owner of the new form, which lets the form be created by
  // its class name.
  RegisterFeatureClass("TOTransformFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOTransformFeatureForm>(document); });
  RegisterTransformRecord();
}

namespace {
// The comma expression runs the registration while the program's static objects are set up, before
// the form is first asked for by name; the constant itself carries no information.
const bool kOTransformFeatureFormRegistered = (RegisterTransformForm(), true);
}  // namespace
