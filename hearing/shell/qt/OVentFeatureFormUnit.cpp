/*
 * Edits a vent channel through a model: clicks on the reference model place markers, a double
 * click or a click on the last marker turns them into a spline, and a rebuild runs the vent
 * operation along it. The tab controls hold the settings, and the edition panels copy their values
 * into them. BindOperation must run before the operation is used, since it hands over the current
 * settings, models and skin callbacks. The markers are what the tree file stores, so changes made
 * on the spline are copied back to them. The last part describes the stored record for its
 * versions 1 to 6 and registers the form.
 */
#include "hearing/shell/qt/OVentFeatureFormUnit.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "editing/FeatureMatrixUnit.h"
#include "editing/qt/OperationFormRecordsUnit.h"
#include "editing/qt/ivRightClickTSysSplineComponentA.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "hearing/shell/HearingShellSkinUnit.h"
#include "hearing/shell/qt/AdvancedVentFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "skins/qt/SkinFormsQt.h"
#include "view/drawing/voSelectionComponentADraw.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TOVentFeatureForm);

namespace {

constexpr const char* kOVentFeatureFormUnableToCreate = "Unable to create the vent (%s), try to replace control points";
constexpr const char* kOVentFeatureFormNoReference = "You must specify a reference model first!";
constexpr uint8_t kOVentFeatureFormSkinEdition = 1;
constexpr uint8_t kOVentFeatureFormKestrelEdition = 15;
// Both kinds of slider run from 0 to 10: a transparency position times 10 gives levels 0 to 100,
// and a drag position divided by 10 gives 0 to 1.
constexpr int kOVentFeatureFormTrackMax = 10;
// The hearing-shell edition's panel: its height as shown, the tops of its
// buttons there, the room the buttons take below the groups, the gap between
// the groups and the side margins.
constexpr int32_t kOVentEKSkinPanelHeight = 184;
// This top and the next are measured at panel height 184 and serve as distances from the bottom:
// 184 - 123 = 61 and 184 - 151 = 33.
constexpr int32_t kOVentEKSkinExtraPointsTop = 123;
constexpr int32_t kOVentEKSkinButtonsTop = 151;
constexpr int32_t kOVentEKSkinButtonHeight = 25;
// The upper button starts 61 above the panel's bottom, so 63 leaves 2 pixels between the groups
// and that button.
constexpr int32_t kOVentEKSkinButtonRoom = 63;
constexpr int32_t kOVentEKSkinGroupGap = 5;
constexpr int32_t kOVentEKSkinMargin = 4;
// Colours as $BBGGRR.
constexpr TColor kOVentFeatureFormEndMarker = 0x808000;
// With blue in the high byte this is pure blue, not red.
constexpr TColor kOVentFeatureFormInnerMarker = 0xFF0000;
constexpr TColor kOVentFeatureFormHoverMarker = 0xC0C0C0;

// User level 0 gets the edition panels in place of the tabs; other levels keep the tabs in every
// edition.
bool OVentFeatureFormNormalUser() { return GlobalMordanaProperty().UserLevel == 0; }
int32_t OVentFeatureFormEdition() { return GlobalMordanaProperty().Edition; }

QRadioButton* OVentFeatureFormRadio(QWidget* parent, const char* name, const char* text, bool checked) {
  auto* r = new QRadioButton(QString::fromLatin1(text), parent);
  r->setObjectName(QString::fromLatin1(name));
  r->setChecked(checked);
  return r;
}

TPBNumEdit* OVentFeatureFormEdit(QWidget* parent, const char* name, double value, double min = -10000,
                                 double max = 10000) {
  return NewRangeEdit<TPBNumEdit>(parent, name, min, max, value, 2);
}

}  // namespace

TOVentFeatureForm::TOVentFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Vent"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OVent_Caption"));
  ChBoxOnlySelected->hide();
  // The builders run before ConnectHandlers, which uses controls from each of them. The initial
  // values they set therefore reach no handler.
  BuildSettingsTab();
  BuildAdvancedTab();
  BuildDebugTab();
  BuildEditionPanels();
  FRightClick = std::make_unique<TivRightClickTSysSplineComponentA>(this);
  FRightClick->SetOnEdited([this] { RedrawView(); });
  ConnectHandlers();
  // No signal comes for the tab that is current from the start, so the panels' visibility is set
  // once by hand.
  TC1Change(TC1->currentIndex());
}

TOVentFeatureForm::~TOVentFeatureForm() = default;

void TOVentFeatureForm::BtnAdvancedClick() {
  // Made at the first click and kept, so later clicks show the same window with what it holds.
  if (!FAdvancedForm) FAdvancedForm = std::make_unique<TAdvancedVentForm>(this);
  FAdvancedForm->show();
}

void TOVentFeatureForm::BuildSettingsTab() {
  auto* settings = new QVBoxLayout(PanelSettings);
  auto* grid = new QGridLayout;
  ComboBoxType =
      NewComboBox(PanelSettings, "ComboBoxType", {"Vent (Catmull-Rom Spline)", "Vent (B-Spline)"}, /*index=*/1);
  AddRow(grid, "LabelType", "Type:", ComboBoxType);
  EditVentOuterDiameter = OVentFeatureFormEdit(PanelSettings, "EditVentOuterDiameter", 3.5);
  AddRow(grid, "LabelVentOuterDiameter", "Outer diameter", EditVentOuterDiameter);
  EditVentInnerDiameter = OVentFeatureFormEdit(PanelSettings, "EditVentInnerDiameter", 1.6);
  AddRow(grid, "LabelVentInnerDiameter", "Inner diameter", EditVentInnerDiameter);
  EditVentOuterOffsetFromSurface = OVentFeatureFormEdit(PanelSettings, "EditVentOuterOffsetFromSurface", -1.4);
  AddRow(grid, "LabelVentOuterOffsetFromSurface", "Outer offset", EditVentOuterOffsetFromSurface);
  EditVentInnerOffsetFromSurface = OVentFeatureFormEdit(PanelSettings, "EditVentInnerOffsetFromSurface", -1.6);
  AddRow(grid, "LabelVentInnerOffsetFromSurface", "Inner offset", EditVentInnerOffsetFromSurface);
  settings->addLayout(grid);
  auto* kinds = new QGroupBox(QStringLiteral("Vent type"), PanelSettings);
  kinds->setObjectName(QStringLiteral("GroupBoxVentType"));
  auto* kindRows = new QGridLayout(kinds);
  // Radio buttons with one parent exclude each other in Qt, so the four have to stay in the same
  // group box.
  RadioInnerVent = OVentFeatureFormRadio(kinds, "RadioInnerVent", "Inner Vent", true);
  RadioHalfInnerVent = OVentFeatureFormRadio(kinds, "RadioHalfInnerVent", "Half Inner Vent", false);
  RadioOuterVent = OVentFeatureFormRadio(kinds, "RadioOuterVent", "Outer  Vent", false);
  RadioContourShapeVent = OVentFeatureFormRadio(kinds, "RadioContourShapeVent", "Contour Shape Vent", false);
  kindRows->addWidget(RadioInnerVent, 0, 0);
  kindRows->addWidget(RadioHalfInnerVent, 0, 1);
  kindRows->addWidget(RadioOuterVent, 1, 0);
  kindRows->addWidget(RadioContourShapeVent, 1, 1);
  settings->addWidget(kinds);
  auto* fillets = new QHBoxLayout;
  ChBoxFilletStart = NewCheckBox(PanelSettings, "ChBoxFilletStart", "Fillet Start", false);
  ChBoxFilletEnd = NewCheckBox(PanelSettings, "ChBoxFilletEnd", "Fillet End", true);
  fillets->addWidget(ChBoxFilletStart);
  fillets->addWidget(ChBoxFilletEnd);
  settings->addLayout(fillets);
  auto* contour = new QGridLayout;
  // Settings passes the entry's text on as the contour family, so these texts are data: rewording
  // or translating them changes what the operation receives.
  ComboBoxContour = NewComboBox(PanelSettings, "ComboBoxContour", {"D shape", "Elliptical"}, 0);
  AddRow(contour, "LabelContour", "Contour:", ComboBoxContour);
  EditContourID = new QLineEdit(PanelSettings);
  EditContourID->setObjectName(QStringLiteral("EditContourID"));
  AddRow(contour, "LabelContourID", "Contour ID:", EditContourID);
  CheckBoxContourRotate = NewCheckBox(PanelSettings, "CheckBoxContourRotate", "Rotate", false);
  contour->addWidget(CheckBoxContourRotate, contour->rowCount(), 1);
  settings->addLayout(contour);
  auto* models = new QGroupBox(QStringLiteral(" Outer facetmodel "), PanelSettings);
  models->setObjectName(QStringLiteral("GroupBoxRefFacetmodels"));
  auto* modelRows = new QVBoxLayout(models);
  // The list just displays names; the links themselves are FReferenceModel and FOuterShell, and
  // both have to be kept in step with it.
  ListBoxRefFacetmodels = NewLinkListBox(models, "ListBoxRefFacetmodels", 40);
  modelRows->addWidget(ListBoxRefFacetmodels);
  BtnClearRefModels = NewButton(models, "BtnClearRefModels", "Clear", nullptr);
  modelRows->addWidget(BtnClearRefModels);
  settings->addWidget(models);
  auto* bottom = new QGridLayout;
  TBTransparency = NewTrackBar(PanelSettings, "TBTransparency", 0, kOVentFeatureFormTrackMax, 1, 5);
  AddRow(bottom, "LabelTransparency", "Transparency", TBTransparency);
  settings->addLayout(bottom);
  // The object name differs from the field's name, so a search by name has to use
  // EditSplineControlPointClear.
  BtnClearMarkers = NewButton(PanelSettings, "EditSplineControlPointClear", "&Clear", nullptr);
  settings->addWidget(BtnClearMarkers);
  settings->addStretch(1);
}

void TOVentFeatureForm::BuildAdvancedTab() {
  PanelAdvanced = new QWidget(TC1);
  PanelAdvanced->setObjectName(QStringLiteral("PanelAdvanced"));
  TC1->addTab(PanelAdvanced, QStringLiteral("Advanced"));
  auto* rows = new QVBoxLayout(PanelAdvanced);
  auto* grid = new QGridLayout;
  EditVentPrecision = OVentFeatureFormEdit(PanelAdvanced, "EditVentPrecision", 0.05);
  // A third decimal allows precisions finer than 0.01, such as 0.005.
  EditVentPrecision->SetDecimals(3);
  AddRow(grid, "LabelVentPrecision", "Precision", EditVentPrecision);
  EditSplinePointDistance = OVentFeatureFormEdit(PanelAdvanced, "EditSplinePointDistance", 1.5);
  AddRow(grid, "LabelSplinePointDistance", "Spline point distance", EditSplinePointDistance);
  // Limited to 0 to 1, the same range that the panel's slider covers in tenths.
  EditSplineDragParameter = OVentFeatureFormEdit(PanelAdvanced, "EditSplineDragParameter", 0.5, 0, 1);
  AddRow(grid, "LabelSplineDragParameter", "Spline drag parameter", EditSplineDragParameter);
  ChBoxAddExtraControlPoints =
      NewCheckBox(PanelAdvanced, "ChBoxAddExtraControlPoints", "Add extra control points", false);
  grid->addWidget(ChBoxAddExtraControlPoints, grid->rowCount(), 0, 1, 2);
  EditLengthBetweenControlPoints = OVentFeatureFormEdit(PanelAdvanced, "EditLengthBetweenControlPoints", 5.0);
  AddRow(grid, "LabelLengthBetweenControlPoints", "Length between points", EditLengthBetweenControlPoints);
  EditHalfVentFixedLength = OVentFeatureFormEdit(PanelAdvanced, "EditHalfVentFixedLength", 8.0);
  AddRow(grid, "LabelHalfVentFixedLength", "Half vent fixed lenghth(mm)", EditHalfVentFixedLength);
  // The lower limit lies just below 0.2, so an entry of 0.2 is still accepted.
  EditVentFilletRadius = OVentFeatureFormEdit(PanelAdvanced, "EditVentFilletRadius", 0.4, 0.1999, 10000);
  AddRow(grid, "LabelVentFilletRadius", "Fillet radius", EditVentFilletRadius);
  EditContourShapeFactor = OVentFeatureFormEdit(PanelAdvanced, "EditContourShapeFactor", 1.0, -1, 100);
  AddRow(grid, "LabelContourShapeFactor", "Contour mult. factor", EditContourShapeFactor);
  rows->addLayout(grid);
  auto* transform = new QGroupBox(QStringLiteral("Top transform"), PanelAdvanced);
  transform->setObjectName(QStringLiteral("GroupBoxTopTransform"));
  auto* transformRows = new QVBoxLayout(transform);
  ListBoxTopTransform = NewLinkListBox(transform, "ListBoxTopTransform", 24);
  transformRows->addWidget(ListBoxTopTransform);
  rows->addWidget(transform);
  rows->addStretch(1);
}

void TOVentFeatureForm::BuildDebugTab() {
  PanelDebug = new QWidget(TC1);
  PanelDebug->setObjectName(QStringLiteral("PanelDebug"));
  TC1->addTab(PanelDebug, QStringLiteral("DEBUG"));
  auto* rows = new QVBoxLayout(PanelDebug);
  // Takes the member pointer by reference, so each call both fills the form's field and adds the
  // box to the tab.
  auto box = [&](QCheckBox*& field, const char* name, const char* text) {
    field = NewCheckBox(PanelDebug, name, text, false);
    rows->addWidget(field);
  };
  box(ChBoxDEBUG, "ChBoxDEBUG", "DEBUG mode");
  box(ChBoxDEBUGDisplay, "ChBoxDEBUGDisplay", "Display");
  box(ChBoxDEBUGspline1, "ChBoxDEBUGspline1", "Show offset spline (outer)");
  box(ChBoxDEBUGspline2, "ChBoxDEBUGspline2", "Show smooth offset spline (outer)");
  box(ChBoxDEBUGspline3, "ChBoxDEBUGspline3", "Show offset spline (inner)");
  box(ChBoxDEBUGspline4, "ChBoxDEBUGspline4", "Show smooth offset spline (inner)");
  box(ChBoxDEBUGOuterCylinder, "ChBoxDEBUGOuterCylinder", "Outer cylinder");
  box(ChBoxDEBUGInnerCylinder, "ChBoxDEBUGInnerCylinder", "Inner cylinder");
  box(ChBoxDEBUGInputModel, "ChBoxDEBUGInputModel", "Input Model");
  box(ChBoxDEBUGNotRebuild, "ChBoxDEBUGNotRebuild", "Don't build vent");
  rows->addStretch(1);
}

void TOVentFeatureForm::BuildEditionPanels() {
  PanelEKSkin = new QWidget(this);
  PanelEKSkin->setObjectName(QStringLiteral("PanelEKSkin"));
  // The panel lies over the form rather than in its layout, so it has to paint its own background
  // to cover what is beneath.
  PanelEKSkin->setAutoFillBackground(true);
  // The panel places its controls itself: the groups from the top, the
  // buttons at fixed heights below them (see PlaceEKSkinPanel).
  GroupSettings = NewGroup(PanelEKSkin, "GroupSettings", "Settings", nullptr);
  auto* settings = new QGridLayout(GroupSettings);
  // The states given here are a start; FormShow copies fillets and rotation from the tab's boxes
  // each time the form shows.
  ChBoxEKFilletStart = NewCheckBox(GroupSettings, "ChBoxEKFilletStart", "Fillet Start", true);
  ChBoxEKFilletEnd = NewCheckBox(GroupSettings, "ChBoxEKFilletEnd", "Fillet End", true);
  CheckBoxOstravaContourRotate = NewCheckBox(GroupSettings, "CheckBoxOstravaContourRotate", "Rotate", false);
  ChBoxEK3DStart = NewCheckBox(GroupSettings, "ChBoxEK3DStart", "3D Start", false);
  ChBox3DEnd = NewCheckBox(GroupSettings, "ChBox3DEnd", "3D End", false);
  // The fillet boxes on a row of their own, which takes no room while the
  // edition hides them.
  settings->addWidget(ChBoxEKFilletStart, 0, 0);
  settings->addWidget(ChBoxEKFilletEnd, 0, 1);
  settings->addWidget(CheckBoxOstravaContourRotate, 1, 0);
  settings->addWidget(ChBoxEK3DStart, 1, 1);
  settings->addWidget(ChBox3DEnd, 1, 2);
  GroupAdvanced = NewGroup(PanelEKSkin, "GroupAdvanced", "Advanced", nullptr);
  auto* advanced = new QGridLayout(GroupAdvanced);
  TBEKSkinDragParameter = NewTrackBar(GroupAdvanced, "TBEKSkinDragParameter", 0, kOVentFeatureFormTrackMax, 1, 5);
  AddRow(advanced, "LabelEKSkinDragParameter", "Point Dragging", TBEKSkinDragParameter);
  TBEKSkinTransparency = NewTrackBar(GroupAdvanced, "TBEKSkinTransparency", 0, kOVentFeatureFormTrackMax, 1, 5);
  AddRow(advanced, "LabelEKSkinTransparency", "Transparency", TBEKSkinTransparency);
  EditVentOuterDiameterAdvanced = OVentFeatureFormEdit(GroupAdvanced, "EditVentOuterDiameterAdvanced", 3.5);
  AddRow(advanced, "LabelVentOuterDiameterAdvanced", "Outer diameter", EditVentOuterDiameterAdvanced);
  EditVentInnerDiameterAdvanced = OVentFeatureFormEdit(GroupAdvanced, "EditVentInnerDiameterAdvanced", 1.6);
  AddRow(advanced, "LabelVentInnerDiameterAdvanced", "Inner diameter", EditVentInnerDiameterAdvanced);
  EditVentOuterOffsetFromSurfaceAdvanced =
      OVentFeatureFormEdit(GroupAdvanced, "EditVentOuterOffsetFromSurfaceAdvanced", -1.4);
  AddRow(advanced, "LabelVentOuterOffsetFromSurfaceAdvanced", "Outer offset", EditVentOuterOffsetFromSurfaceAdvanced);
  EditVentInnerOffsetFromSurfaceAdvanced =
      OVentFeatureFormEdit(GroupAdvanced, "EditVentInnerOffsetFromSurfaceAdvanced", -1.6);
  AddRow(advanced, "LabelVentInnerOffsetFromSurfaceAdvanced", "Inner offset", EditVentInnerOffsetFromSurfaceAdvanced);
  EditHalfVentFixedLengthAdvanced = OVentFeatureFormEdit(GroupAdvanced, "EditHalfVentFixedLengthAdvanced", 8.0);
  AddRow(advanced, "LabelHalfVentFixedLengthAdvanced", "Half vent length", EditHalfVentFixedLengthAdvanced);
  BtnInitialize = NewButton(GroupAdvanced, "BtnInitialize", "Initialize", nullptr);
  BtnPreview = NewButton(GroupAdvanced, "BtnPreview", "Preview", nullptr);
  advanced->addWidget(BtnInitialize, advanced->rowCount(), 0);
  // Adding the first button has made the grid one row longer, so minus 1 finds its row again: with
  // 8 rows before, Initialize goes to row 8, the count becomes 9, and Preview goes to row 8 too.
  advanced->addWidget(BtnPreview, advanced->rowCount() - 1, 1);
  BtnEKSkinAddExtraControlPoints =
      NewButton(PanelEKSkin, "BtnEKSkinAddExtraControlPoints", "Auto Generate Extra Points", nullptr);
  Button1 = NewButton(PanelEKSkin, "Button1", "&Clear", nullptr);
  ButtonApply = NewButton(PanelEKSkin, "ButtonApply", "Apply", nullptr);
  FitGroups({GroupSettings, GroupAdvanced}, [this] { GroupSettingsCollapse(); });
  PlaceEKSkinPanel(kOVentEKSkinPanelHeight);
  // Both edition panels start hidden; ShowEditionPanel brings up the one for the edition.
  PanelEKSkin->hide();

  PanelKestrelSkin = new QWidget(this);
  PanelKestrelSkin->setObjectName(QStringLiteral("PanelKestrelSkin"));
  PanelKestrelSkin->setAutoFillBackground(true);
  auto* kestrel = new QHBoxLayout(PanelKestrelSkin);
  BtnKestrelHelp = NewButton(PanelKestrelSkin, "BtnKestrelHelp", "&Help", nullptr);
  BtnKestrelApply = NewButton(PanelKestrelSkin, "BtnKestrelApply", "&Apply", nullptr);
  BtnKestrelClear = NewButton(PanelKestrelSkin, "BtnKestrelClear", "&Clear", nullptr);
  for (QPushButton* b : {BtnKestrelHelp, BtnKestrelApply, BtnKestrelClear}) kestrel->addWidget(b);
  PanelKestrelSkin->hide();
}

void TOVentFeatureForm::ConnectHandlers() {
  // These edits merely mark the form as changed; their values are read when BindOperation takes
  // the settings.
  for (TPBNumEdit* edit :
       {EditVentOuterDiameter, EditVentInnerDiameter, EditVentOuterOffsetFromSurface, EditVentInnerOffsetFromSurface,
        EditVentFilletRadius, EditContourShapeFactor, EditVentPrecision, EditSplinePointDistance})
    edit->OnChangeValue = [this](TObject*) { Changed(); };
  for (TPBNumEdit* edit : {EditSplineDragParameter, EditLengthBetweenControlPoints, EditHalfVentFixedLength})
    edit->OnChangeValue = [this](TObject*) {
      // The spline gets the drag parameter at once, so that the next drag uses it without a
      // rebuild. The two length edits share the handler and just set the same value again.
      FOperation.VentSpline().SetDragParameter(static_cast<float>(EditSplineDragParameter->GetValue()));
      Changed();
    };
  // The list type is spelled out because radio buttons and check boxes have different pointer
  // types. toggled also fires for changes made by code, which Changed filters while the form is
  // hidden or loading.
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
           RadioInnerVent, RadioHalfInnerVent, RadioOuterVent, RadioContourShapeVent, ChBoxFilletStart, ChBoxFilletEnd})
    connect(b, &QAbstractButton::toggled, this, [this] { Changed(); });
  // clicked comes from the user alone, so ticking the box from code does not add points; code that
  // wants them calls the handler itself.
  connect(ChBoxAddExtraControlPoints, &QCheckBox::clicked, this, [this] { ChBoxAddExtraControlPointsClick(); });
  connect(BtnEKSkinAddExtraControlPoints, &QPushButton::clicked, this,
          [this] { BtnEKSkinAddExtraControlPointsClick(); });
  connect(BtnClearRefModels, &QPushButton::clicked, this, [this] { BtnClearRefModelsClick(); });
  for (QPushButton* clear : {BtnClearMarkers, Button1, BtnKestrelClear})
    connect(clear, &QPushButton::clicked, this, [this] { EditSplineControlPointClearClick(); });
  for (QPushButton* apply : {ButtonApply, BtnKestrelApply})
    connect(apply, &QPushButton::clicked, this, [this] { BtnApplyClick(); });
  connect(BtnPreview, &QPushButton::clicked, this, [this] { BtnPreviewClick(); });
  connect(BtnKestrelHelp, &QPushButton::clicked, this, [this] { ShowHelp(AsObject(), 0); });
  connect(TBTransparency, &QSlider::valueChanged, this, [this] { TBTransparencyChange(); });
  // Setting the tab's slider triggers its own handler when the position differs; the direct call
  // covers the case where it does not.
  connect(TBEKSkinTransparency, &QSlider::valueChanged, this, [this] {
    TBTransparency->setValue(TBEKSkinTransparency->value());
    TBTransparencyChange();
  });
  connect(TBEKSkinDragParameter, &QSlider::valueChanged, this, [this] {
    // Position 7 of 10 gives 0.7. ChangeValue follows so that the edit's change handler passes the
    // value on to the spline.
    EditSplineDragParameter->SetValue(double(TBEKSkinDragParameter->value()) / TBEKSkinDragParameter->maximum());
    EditSplineDragParameter->ChangeValue();
  });
  // The panel's fillet boxes drive the tab's boxes, which Settings reads. The opposite direction
  // is handled in FormShow with signals blocked.
  connect(ChBoxEKFilletStart, &QCheckBox::toggled, this, [this](bool on) { ChBoxFilletStart->setChecked(on); });
  connect(ChBoxEKFilletEnd, &QCheckBox::toggled, this, [this](bool on) { ChBoxFilletEnd->setChecked(on); });
  for (QCheckBox* rotate : {CheckBoxOstravaContourRotate, ChBoxEK3DStart, ChBox3DEnd})
    connect(rotate, &QCheckBox::clicked, this,
            [this] { CheckBoxContourRotate->setChecked(CheckBoxOstravaContourRotate->isChecked()); });
  for (TPBNumEdit* edit :
       {EditVentOuterDiameterAdvanced, EditVentInnerDiameterAdvanced, EditVentOuterOffsetFromSurfaceAdvanced,
        EditVentInnerOffsetFromSurfaceAdvanced, EditHalfVentFixedLengthAdvanced})
    edit->OnChangeValue = [this](TObject*) {
      // All five values are copied at any change. While the form is hidden that must not happen:
      // when the edits are filled one by one, the first would push the old values of the other
      // four into the tab.
      if (!isVisible()) return;
      EditVentOuterDiameter->SetValue(EditVentOuterDiameterAdvanced->GetValue());
      EditVentInnerDiameter->SetValue(EditVentInnerDiameterAdvanced->GetValue());
      EditVentOuterOffsetFromSurface->SetValue(EditVentOuterOffsetFromSurfaceAdvanced->GetValue());
      EditVentInnerOffsetFromSurface->SetValue(EditVentInnerOffsetFromSurfaceAdvanced->GetValue());
      EditHalfVentFixedLength->SetValue(EditHalfVentFixedLengthAdvanced->GetValue());
    };
  connect(TC1, &QTabWidget::currentChanged, this, [this](int index) { TC1Change(index); });
}

// ---- State

TOVentSettings TOVentFeatureForm::Settings() const {
  // Takes a snapshot of the controls. The operation works on this copy, so a later change in a
  // control reaches it at the next BindOperation.
  TOVentSettings s;
  s.OuterDiameter = float(EditVentOuterDiameter->GetValue());
  s.InnerDiameter = float(EditVentInnerDiameter->GetValue());
  s.OuterOffset = float(EditVentOuterOffsetFromSurface->GetValue());
  s.InnerOffset = float(EditVentInnerOffsetFromSurface->GetValue());
  s.FilletRadius = float(EditVentFilletRadius->GetValue());
  s.ContourFactor = float(EditContourShapeFactor->GetValue());
  s.Precision = float(EditVentPrecision->GetValue());
  s.SplinePointDistance = float(EditSplinePointDistance->GetValue());
  s.DragParameter = float(EditSplineDragParameter->GetValue());
  s.AddExtraControlPoints = ChBoxAddExtraControlPoints->isChecked();
  s.LengthBetweenControlPoints = float(EditLengthBetweenControlPoints->GetValue());
  s.HalfVentFixedLength = float(EditHalfVentFixedLength->GetValue());
  // The inner vent is the last alternative, so it also applies if no button is checked.
  s.Kind = RadioHalfInnerVent->isChecked()      ? TOVentKind::vkHalfInner
           : RadioOuterVent->isChecked()        ? TOVentKind::vkOuter
           : RadioContourShapeVent->isChecked() ? TOVentKind::vkContour
                                                : TOVentKind::vkInner;
  s.FilletStart = ChBoxFilletStart->isChecked();
  s.FilletEnd = ChBoxFilletEnd->isChecked();
  s.ContourFamily = ComboBoxContour->currentText().toStdString();
  s.ContourID = EditContourID->text().toStdString();
  s.ContourRotate = CheckBoxContourRotate->isChecked();
  s.InnerDiameterText = EditVentInnerDiameter->text().toStdString();
  s.Debug = ChBoxDEBUG->isChecked();
  s.DebugInputModel = ChBoxDEBUGInputModel->isChecked();
  s.DebugOuterCylinder = ChBoxDEBUGOuterCylinder->isChecked();
  s.DebugInnerCylinder = ChBoxDEBUGInnerCylinder->isChecked();
  s.DontBuildVent = ChBoxDEBUGNotRebuild->isChecked();
  return s;
}

// The three links are looked up in the document at each call instead of keeping item pointers, and
// the callers treat null as not linked.
TFeatureTreeItem* TOVentFeatureForm::ReferenceModelItem() const { return LiveLinkItem(FAssemblyForm, FReferenceModel); }
TFeatureTreeItem* TOVentFeatureForm::OuterShellItem() const { return LiveLinkItem(FAssemblyForm, FOuterShell); }
TFeatureTreeItem* TOVentFeatureForm::TopTransformItem() const { return LiveLinkItem(FAssemblyForm, FTopTransform); }

void TOVentFeatureForm::SetApplyButtonsEnabled(bool enabled) {
  // Which of the three buttons the user sees depends on the edition, so they are switched
  // together.
  for (QPushButton* b : {BtnApply, ButtonApply, BtnKestrelApply}) b->setEnabled(enabled);
}

void TOVentFeatureForm::Changed() {
  // Filling the controls from code must not count as an edit, hence the tests for a visible form
  // that is not loading.
  if (isVisible() && !FLoading) SetApplyButtonsEnabled(true);
}

void TOVentFeatureForm::RedrawView() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

bool TOVentFeatureForm::MouseRay(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) const {
  // Without a document the ray is left unset, so a caller has to test the result before using it.
  if (!FAssemblyForm) return false;
  FAssemblyForm->ModelPointAt(origin, direction, nullptr, x, y);
  return true;
}

void TOVentFeatureForm::TC1Change(int index) {
  PanelAdvanced->setVisible(index == tabAdvanced);
  PanelDebug->setVisible(index == tabDebug);
}

void TOVentFeatureForm::GroupSettingsCollapse() {
  // The advanced group follows the settings group, and the form ends the
  // buttons' room below it.
  PlaceEKSkinGroups();
  // The size is changed just while the panel shows; with the tabs it belongs to the form's layout.
  if (PanelEKSkin->isVisible()) {
    // A Qt widget's height is its client height; the window frame comes on
    // top of it.
    resize(width(), GroupAdvanced->geometry().bottom() + 1 + kOVentEKSkinButtonRoom);
    // Uses the height the form really has after the resize, which size limits may have altered.
    PlaceEKSkinPanel(height());
  }
}

void TOVentFeatureForm::PlaceEKSkinGroups() {
  // Clamped to 0, because a panel narrower than its two margins would give a negative width. A
  // panel 200 wide gives groups of 192.
  const int32_t width = std::max(PanelEKSkin->width() - 2 * kOVentEKSkinMargin, 0);
  GroupSettings->setGeometry(kOVentEKSkinMargin, 0, width, GroupSettings->height());
  // A settings group 80 high ends at bottom 79, so this group starts at 79 + 1 + 5 = 85. The
  // settings group must be placed first, as its new geometry is read here.
  GroupAdvanced->setGeometry(kOVentEKSkinMargin, GroupSettings->geometry().bottom() + 1 + kOVentEKSkinGroupGap, width,
                             GroupAdvanced->height());
}

void TOVentFeatureForm::PlaceEKSkinPanel(int32_t panelHeight) {
  // The panel needs its new height before the groups and buttons are placed; its width is left as
  // it is.
  PanelEKSkin->resize(PanelEKSkin->width(), panelHeight);
  PlaceEKSkinGroups();
  // The buttons keep their distance from the panel's bottom: at the panel's
  // own height, "Auto Generate Extra Points" at top 123, "Clear" and
  // "Apply" side by side at 151.
  const int32_t width = std::max(PanelEKSkin->width() - 2 * kOVentEKSkinMargin, 0);
  // With width 192 each button gets (192 - 4) / 2 = 94: Clear starts at 4 and Apply at 102. With
  // an odd width Apply takes the extra pixel.
  const int32_t half = (width - kOVentEKSkinMargin) / 2;
  // At panel height 268 this gives 268 - 61 = 207 and the row below it 268 - 33 = 235, while at
  // 184 the values are 123 and 151 again.
  const int32_t extraTop = panelHeight - (kOVentEKSkinPanelHeight - kOVentEKSkinExtraPointsTop);
  const int32_t buttonsTop = panelHeight - (kOVentEKSkinPanelHeight - kOVentEKSkinButtonsTop);
  BtnEKSkinAddExtraControlPoints->setGeometry(kOVentEKSkinMargin, extraTop, width, kOVentEKSkinButtonHeight);
  Button1->setGeometry(kOVentEKSkinMargin, buttonsTop, half, kOVentEKSkinButtonHeight);
  ButtonApply->setGeometry(2 * kOVentEKSkinMargin + half, buttonsTop, width - half - kOVentEKSkinMargin,
                           kOVentEKSkinButtonHeight);
}

void TOVentFeatureForm::ShowEditionPanel(QWidget* panel) {
  // One panel at most shows. With null both go, and the tabs with OK, Cancel and Apply come back.
  for (QWidget* p : {PanelEKSkin, PanelKestrelSkin}) p->setVisible(p == panel);
  TC1->setVisible(!panel);
  for (QPushButton* b : {BtnOK, BtnCancel, BtnApply}) b->setVisible(!panel);
  if (panel) {
    // The panel is in no layout, so it is sized to the form by hand and raised above its siblings.
    panel->setGeometry(rect());
    panel->raise();
  }
}

// ---- Links

void TOVentFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item || !item->GetData()) return;
  // A visible form takes links while the Advanced tab is open and ignores them otherwise. A hidden
  // form takes them whatever the tab, which loading relies on.
  if (isVisible() && TC1->currentIndex() != tabAdvanced) return;
  const TAssyFeature kind = TAssyForm::KindOf(item);
  if (IsModelNodeKind(kind)) {
    // One model cannot fill both places, so a second click on a linked item changes nothing.
    if (item == ReferenceModelItem() || item == OuterShellItem()) return;
    // The first model becomes the reference and the second the outer shell. A third is ignored
    // until the links are cleared.
    if (!ReferenceModelItem()) {
      SetFormLink(FReferenceModel, item, FTreeItem);
      ListBoxRefFacetmodels->addItem(QString::fromStdString(item->GetText()));
      // The cache was made for the former reference, so it is dropped before the operation is
      // bound to the new model.
      FOperation.FreeOffsetReferenceCache();
      BindOperation();
      // The markers are replayed on the new surface.
      if (FOperation.MarkerCount() > 0) BuildSplineFromMarkers();
    } else if (!OuterShellItem()) {
      SetFormLink(FOuterShell, item, FTreeItem);
      ListBoxRefFacetmodels->addItem(QString::fromStdString(item->GetText()));
    }
  } else if (kind == afOTransform) {
    // Unlike the models, a new transform replaces the linked one, so the old link is dropped
    // first.
    DropFormLink(FAssemblyForm, FTopTransform, FTreeItem);
    SetFormLink(FTopTransform, item, FTreeItem);
    ListBoxTopTransform->clear();
    ListBoxTopTransform->addItem(QString::fromStdString(item->GetText()));
  }
}

void TOVentFeatureForm::BtnClearRefModelsClick() {
  ListBoxRefFacetmodels->clear();
  DropFormLink(FAssemblyForm, FReferenceModel, FTreeItem);
  DropFormLink(FAssemblyForm, FOuterShell, FTreeItem);
  // The operation holds plain model pointers, which must not outlive the links. The markers stay
  // and are replayed once a new reference is linked.
  FOperation.ReferenceModel = nullptr;
  FOperation.OuterShell = nullptr;
}

void TOVentFeatureForm::ResolveParkedReferences(const TTreeFileReadContext& context) {
  // The numbers are copied and zeroed before use, so each is resolved once. Their order counts:
  // AddFeatureLink gives the first model to the reference and the second to the shell. Zero stands
  // for no link.
  int32_t parked[3] = {ParkedReferences[0], ParkedReferences[1], ParkedReferences[2]};
  ParkedReferences[0] = ParkedReferences[1] = ParkedReferences[2] = 0;
  // Links are taken from a hidden form, as while loading.
  for (const int32_t reference : parked)
    if (reference > 0) AddFeatureLink(context.ItemAt(reference));
}

void TOVentFeatureForm::BindOperation() {
  // Starts from the controls each time, so anything the operation changed in its own settings
  // during the last run is overwritten here.
  FOperation.Settings = Settings();
  TFeatureTreeItem* reference = ReferenceModelItem();
  TFeatureTreeItem* shell = OuterShellItem();
  // A missing link or document gives a null model, so a binding never keeps the pointer of an
  // earlier one.
  FOperation.ReferenceModel = reference && FAssemblyForm ? FAssemblyForm->GetItemModel(reference) : nullptr;
  FOperation.OuterShell = shell && FAssemblyForm ? FAssemblyForm->GetItemModel(shell) : nullptr;
  FOperation.ProgramFolder = GlobalBaseProperty().ProgramFolder;
  // Emptied first, so that callbacks from an earlier binding do not remain. Outside the matching
  // edition they stay empty and have to be tested before a call.
  FOperation.Skin = {};
  IHearingShellSkin* skin =
      OVentFeatureFormEdition() == kOVentFeatureFormSkinEdition ? FindHearingShellSkin(FAssemblyForm) : nullptr;
  if (skin) {
    // The callbacks look up their item at each call and do nothing if it is absent or of another
    // class, so a changed tree needs no new binding for them.
    FOperation.Skin.CopyVentOK = [skin] {
      if (TFeatureTreeItem* item = skin->NamedItem("Copy Vent"))
        if (auto* form = dynamic_cast<TOFeatureForm*>(item->GetData())) form->BtnOKClick();
    };
    // Takes the tube to show as the inner vent, or null to empty that model, which is what
    // FormShow passes.
    FOperation.Skin.SetInnerVent = [this, skin](const TSysModel* tube) {
      TFeatureTreeItem* item = skin->NamedItem("Inner Vent");
      TSysModel* model = item && FAssemblyForm ? FAssemblyForm->GetItemModel(item) : nullptr;
      if (!model) return;
      if (tube)
        model->Assign(const_cast<TSysModel&>(*tube));
      else
        model->Clear();
    };
    FOperation.Skin.RebuildSubstractVent = [skin] {
      if (TFeatureTreeItem* item = skin->NamedItem("Substract Vent"))
        if (auto* form = dynamic_cast<TFeatureForm*>(item->GetData())) form->Rebuild();
    };
  }
  const int32_t edition = OVentFeatureFormEdition();
  if (edition == kOVentFeatureFormSkinEdition || edition == kOVentFeatureFormKestrelEdition)
    FOperation.Skin.ClearFillets = [this] {
      ChBoxEKFilletStart->setChecked(false);
      ChBoxEKFilletEnd->setChecked(false);
      // The boxes alone would not be enough: the settings were copied before this callback runs,
      // so the running operation needs its own copy changed as well.
      FOperation.Settings.FilletStart = false;
      FOperation.Settings.FilletEnd = false;
    };
}

void TOVentFeatureForm::BuildSplineFromMarkers() {
  // Bound first because the spline is built on the reference model and with the current settings.
  BindOperation();
  FOperation.BuildSplineFromMarkers();
}

// ---- Rebuild

void TOVentFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.InputCopyWhenHidden = true;
  cycle.Report = {TRebuildReportStyle::rsLevelDependent, kOVentFeatureFormUnableToCreate, "",
                  /*SlotOnlyWhileVisible=*/true};
  // The top-cut preview is made from the output model, so it can be refreshed no earlier than
  // after the cycle.
  cycle.AfterFinish = [this] { RefreshTopCutPreview(); };
  cycle.Operate = [this](TSysModel& output, TGauge*) {
    // Binding inside the operation takes the settings as they are at the moment the cycle runs,
    // not when it was set up.
    BindOperation();
    TSysModel* input = GetInputModel();
    if (input) FOperation.Run(*input, output);
    const bool hidden = !isVisible();
    // A visible form has nothing left to apply after a rebuild, so its buttons go off until
    // Changed turns them on. A hidden one leaves them on for the next showing.
    SetApplyButtonsEnabled(hidden);
    if (input) output.Color = input->Color;
    output.TransparencyLevel = static_cast<uint8_t>(TBTransparency->value() * 10);
    output.RenderInvalid = 1;
    // While the form shows, the cache is kept for the next rebuild; a hidden form has no editing
    // ahead and gives up the memory.
    if (hidden) FOperation.FreeOffsetReferenceCache();
    // The form may have fallen back to the circular vent.
    if (FOperation.Settings.Kind == TOVentKind::vkInner && !RadioInnerVent->isChecked()) {
      const QSignalBlocker block(RadioInnerVent);
      RadioInnerVent->setChecked(true);
    }
  };
  RunRebuildCycle(cycle);
  RedrawView();
}

void TOVentFeatureForm::EditSplineControlPointClearClick() {
  FOperation.ClearMarkers();
  // The flag has to go with the markers. FreeMouseMove refreshes it from two markers on, so if
  // left set it would make ClickAt turn away each click and no first marker could be placed.
  FOverLastMarker = false;
  // Puts the model without the vent into the output at once. If both are the same object there is
  // nothing to copy.
  if (FInputModel && FOutputModel && FInputModel != FOutputModel) FOutputModel->Assign(*FInputModel);
  {
    const QSignalBlocker block(ChBoxAddExtraControlPoints);
    ChBoxAddExtraControlPoints->setChecked(false);
  }
  RedrawView();
  Rebuild();
}

void TOVentFeatureForm::ChBoxAddExtraControlPointsClick() {
  // Extra points need a finished spline. It is built anew from the markers first, and the points
  // are added to that.
  if (FOperation.SplineReady() && ChBoxAddExtraControlPoints->isChecked()) {
    BuildSplineFromMarkers();
    FOperation.AddExtraControlPoints();
    RedrawView();
  } else {
    // Reached when no spline is ready and also when the user unticks the box; neither adds nor
    // removes points.
    const QSignalBlocker block(ChBoxAddExtraControlPoints);
    ChBoxAddExtraControlPoints->setChecked(false);
  }
  Changed();
}

void TOVentFeatureForm::BtnEKSkinAddExtraControlPointsClick() {
  // The button works like ticking the box: it sets the tick and runs the same handler, which takes
  // the tick away again if no spline is ready.
  if (!ChBoxAddExtraControlPoints->isChecked()) {
    const QSignalBlocker block(ChBoxAddExtraControlPoints);
    ChBoxAddExtraControlPoints->setChecked(true);
  }
  ChBoxAddExtraControlPointsClick();
}

void TOVentFeatureForm::TBTransparencyChange() {
  if (FOutputModel) {
    // The same conversion as in Rebuild, position 3 giving level 30, so moving the slider and
    // rebuilding leave the same look.
    FOutputModel->TransparencyLevel = static_cast<uint8_t>(TBTransparency->value() * 10);
    FOutputModel->RenderInvalid = 1;
  }
  RedrawView();
}

void TOVentFeatureForm::BtnOKClick() {
  // OK also finishes a path that was not closed by a double click, provided it has two markers.
  // With fewer it stays unfinished.
  if (!FOperation.SplineReady() && FOperation.MarkerCount() >= 2) FOperation.SetSplineReady(true);
  TOFeatureForm::BtnOKClick();
}

// ---- Mouse

bool TOVentFeatureForm::ClickAt(const TVector3f& origin, const TVector3f& direction, bool doubleClick) {
  // Returns true when the click placed a marker or finished the path, and false when it changed
  // nothing.
  if (!ReferenceModelItem()) {
    ShowMessageWide(kOVentFeatureFormNoReference);
    return false;
  }
  BindOperation();
  // Once the spline is ready, clicks take no more markers; MouseDown then passes presses to the
  // spline itself.
  if (FOperation.SplineReady()) return false;
  if ((doubleClick || FOverLastMarker) && FOperation.MarkerCount() >= 2) {
    // Cleared because the hover test stops with the finished spline, and an old value would be
    // drawn or acted on after a clear.
    FOverLastMarker = false;
    FOperation.BuildSplineFromMarkers();
    // Finishing a path ticks the box for extra control points and adds them, so it goes through
    // the button's handler.
    BtnEKSkinAddExtraControlPointsClick();
    SetApplyButtonsEnabled(true);
    return true;
  }
  // Without two markers a double click places nothing. On an empty model the first press sets
  // marker 1, and the second press, which arrives as the double click, does not set another at the
  // same spot.
  if (doubleClick || FOverLastMarker) return false;
  if (!FOperation.PlaceMarker(origin, direction)) return false;
  SetApplyButtonsEnabled(true);
  return true;
}

void TOVentFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseDown(button, shift, x, y);
  TVector3f origin, direction;
  if (!MouseRay(x, y, origin, direction)) return;
  TSysSpline& spline = FOperation.VentSpline();
  if (button == mbLeft) {
    if (!ReferenceModelItem()) {
      ShowMessageWide(kOVentFeatureFormNoReference);
      return;
    }
    if (FOperation.SplineReady()) {
      BindOperation();
      // The result tells whether the press took hold of the spline, and MouseUp needs it to decide
      // whether the markers change.
      FDragging = spline.MouseDown(button, shift, origin, direction, FOperation.ReferenceModel, nullptr, nullptr, 1.5f);
    } else {
      ClickAt(origin, direction, shift.Contains(ssDouble));
    }
  } else if (FOperation.SplineReady() && FAssemblyForm) {
    BindOperation();
    // The count before the menu is compared with the one after it, which shows whether a point was
    // added or removed.
    const int32_t before = spline.PointCount;
    const TPoint at = FAssemblyForm->ViewToScreen({x + 4, y + 18});
    FRightClick->PopupForSpline(at.X, at.Y, origin, direction, &spline, FOperation.ReferenceModel,
                                /*updateLength=*/true);
    if (spline.PointCount != before) {
      // The markers have to match the altered spline, or the next build from markers would bring
      // the old path back.
      FOperation.MarkersFromSpline();
      SetApplyButtonsEnabled(true);
    }
  }
  RedrawView();
}

bool TOVentFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  if (!FAssemblyForm) return false;
  // With the left button down the move goes to the spline, and the event counts as handled even if
  // no point moved.
  if (shift.Contains(ssLeft) && FOperation.SplineReady()) {
    const bool moved = FOperation.VentSpline().MouseMove(
        shift, x, y, FOperation.ReferenceModel, nullptr,
        [this](int32_t px, int32_t py, TVector3f& o, TVector3f& d) {
          // The spline asks for rays by pixel, and this turns each pixel into an origin and a
          // direction in the model.
          FAssemblyForm->ModelPointAt(o, d, nullptr, px, py);
        },
        /*InvalidateModel=*/true, /*AUpdateLength=*/false);
    if (moved) SetApplyButtonsEnabled(true);
    RedrawView();
    return true;
  }
  // The hover test starts at two markers, the number a path needs before a click on its last
  // marker can finish it.
  if (FOperation.MarkerCount() >= 2 && !FOperation.SplineReady()) {
    TVector3f origin, direction;
    MouseRay(x, y, origin, direction);
    TssaClosestSelection* last = FOperation.Marker(FOperation.MarkerCount() - 1);
    // The cross product of the unit view direction with the vector from the ray's origin to the
    // marker is as long as the marker's distance from the ray. With origin (0, 0, 10), direction
    // (0, 0, -1) and marker (0.3, 0, 0) its square is 0.09. Comparing squares saves the root, so
    // the limit is a squared distance too.
    FOverLastMarker =
        last && last->Found &&
        VectorSqrLength3f(VectorCross3f(VectorNormalize3f(direction), VectorSub3f(last->HitPoint, origin))) <
            TOVentOperation::kOverLastMarkerSqrDistance;
    RedrawView();
    return true;
  }
  return false;
}

void TOVentFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseUp(button, shift, x, y);
  if (FOperation.SplineReady() && button == mbLeft) {
    TSysSpline& spline = FOperation.VentSpline();
    spline.MouseUp(button, shift, x, y, FOperation.ReferenceModel);
    // The moves leave the length alone (AUpdateLength is false), so it is brought up to date once
    // at the end of the drag.
    if (FOperation.ReferenceModel) spline.UpdateLength(FOperation.ReferenceModel);
    // The markers follow the dragged path: they are what is stored.
    if (FDragging) FOperation.MarkersFromSpline();
    FDragging = false;
  }
  RedrawView();
}

void TOVentFeatureForm::RefreshTopCutPreview() {
  TFeatureTreeItem* item = TopTransformItem();
  // The linked item has to supply a placement matrix; an item without one is treated like no link,
  // and the plain output shows.
  const auto* placement = item ? dynamic_cast<const IFeatureMatrix*>(item->GetData()) : nullptr;
  if (!placement || !FOutputModel) {
    ShowTopCutPreview(false);
    return;
  }
  // Starts as the identity, so the matrix is defined even if GetMatrix leaves it alone.
  TMatrix4x4f matrix = IdentityMatrix4x4f;
  placement->GetMatrix(matrix);
  if (!FTopCutPreview) FTopCutPreview = std::make_unique<TSysModel>();
  // If no cut can be made, the preview is dropped and the output shows again.
  if (!MakeVentTopCutPreview(*FOutputModel, matrix, *FTopCutPreview)) {
    ShowTopCutPreview(false);
    return;
  }
  FTopCutPreview->Color = FOutputModel->Color;
  FTopCutPreview->TransparencyLevel = FOutputModel->TransparencyLevel;
  ShowTopCutPreview(true);
}

void TOVentFeatureForm::ShowTopCutPreview(bool show) {
  // Existence of the preview is what OpenGLDraw tests, so freeing it is enough to stop it being
  // drawn.
  if (!show) FTopCutPreview.reset();
  // The preview stands in for the output, and the model above gives way.
  if (IFeatureInterface* below = GetItemFeatureInterface(NearestModelNode(FTreeItem, +1)))
    if (show || FHidOutputForPreview) below->SetVisible(!show);
  // Remembers that the output was hidden here. Without a preview now or before, the call leaves
  // the node's visibility alone, so a choice by the user stays.
  FHidOutputForPreview = show;
  if (show)
    if (IFeatureInterface* above = GetItemFeatureInterface(NearestModelNode(FTreeItem, -1))) above->SetVisible(false);
}

void TOVentFeatureForm::OpenGLDraw(int32_t mode) {
  TOFeatureForm::OpenGLDraw(mode);
  if (!FAssemblyForm) return;
  TVector3f view{0, 0, -1};
  FAssemblyForm->GetViewDirection(view);
  // Mode 1 draws transparent models and the other modes opaque ones, so the preview appears in one
  // of the two passes.
  if (FTopCutPreview && (FTopCutPreview->GetTransparencyLevel() != 0) == (mode == 1))
    DrawSysModel(FTopCutPreview.get(), view, static_cast<uint8_t>(mode), false, 1, nullptr, /*Lighting=*/true, 1.0f);
  // Markers, spline and debug lines belong to the opaque pass alone; without this they would be
  // drawn twice.
  if (mode != 0) return;
  TSysSpline& spline = FOperation.VentSpline();
  // A ready spline is drawn in place of the markers, which show while the path is still being
  // placed.
  if (FOperation.SplineReady() && spline.PointCount > 0) {
    spline.Draw(view, 0, false, 1, 0, nullptr);
  } else if (FOperation.MarkerCount() > 0) {
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
    const bool half = RadioHalfInnerVent->isChecked();
    // Teal ends, blue inner markers (the half vent's first one too), the
    // last in silver while the mouse is over it.
    DrawStoredPoints(FOperation.Markers(), false, FOverLastMarker,
                     half ? kOVentFeatureFormInnerMarker : kOVentFeatureFormEndMarker, kOVentFeatureFormEndMarker,
                     kOVentFeatureFormInnerMarker, kOVentFeatureFormHoverMarker, TOVentOperation::kMarkerRadius);
  }
  if (!ChBoxDEBUG->isChecked()) return;
  // The offset lines of the last rebuild, before and after smoothing.
  const std::pair<QCheckBox*, const std::vector<TVector3f>*> lines[] = {
      {ChBoxDEBUGspline1, &FOperation.OuterOffsetLine()},
      {ChBoxDEBUGspline2, &FOperation.OuterLine()},
      {ChBoxDEBUGspline3, &FOperation.InnerOffsetLine()},
      {ChBoxDEBUGspline4, &FOperation.InnerLine()}};
  // With lighting on, glColor3f would not set the lines' colour by itself. Lighting is switched
  // back on after the loop for whatever is drawn next.
  glDisable(GL_LIGHTING);
  for (const auto& [box, line] : lines) {
    if (!box->isChecked()) continue;
    // The raw offset lines come out orange (1, 0.5, 0) and the smoothed ones dark green (0, 0.5,
    // 0).
    glColor3f(box == ChBoxDEBUGspline1 || box == ChBoxDEBUGspline3 ? 1.0f : 0.0f, 0.5f, 0.0f);
    glBegin(GL_LINE_STRIP);
    for (const TVector3f& p : *line) glVertex3f(p.X, p.Y, p.Z);
    glEnd();
  }
  glEnable(GL_LIGHTING);
}

// ---- Showing

void TOVentFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  // The panel's edits are filled from the tab's, which hold the loaded values.
  EditVentOuterDiameterAdvanced->SetValue(EditVentOuterDiameter->GetValue());
  EditVentInnerDiameterAdvanced->SetValue(EditVentInnerDiameter->GetValue());
  EditVentOuterOffsetFromSurfaceAdvanced->SetValue(EditVentOuterOffsetFromSurface->GetValue());
  EditVentInnerOffsetFromSurfaceAdvanced->SetValue(EditVentInnerOffsetFromSurface->GetValue());
  EditHalfVentFixedLengthAdvanced->SetValue(EditHalfVentFixedLength->GetValue());
  // Stored markers are turned into a spline at once, so an existing vent can be dragged right
  // after opening.
  if (FOperation.MarkerCount() > 0) BuildSplineFromMarkers();
  const int32_t edition = OVentFeatureFormEdition();
  if (edition == kOVentFeatureFormSkinEdition) {
    // The theme reaches the edition panel through the form, once.
    if (!FShownOnce && FAssemblyForm) FAssemblyForm->ApplyTheme(AsObject());
    if (!FShownOnce) GroupAdvanced->SetCollapsed(true);
    FShownOnce = true;
    if (OVentFeatureFormNormalUser()) ShowEditionPanel(PanelEKSkin);
    // The shell shows no channel while the vent is edited.
    BindOperation();
    // The three steps keep this order: the copied vent is confirmed, the inner vent is emptied,
    // and the subtraction is rebuilt last so that it works with the emptied model. Each is tested
    // because no skin leaves them unset.
    if (FOperation.Skin.CopyVentOK) FOperation.Skin.CopyVentOK();
    if (FOperation.Skin.SetInnerVent) FOperation.Skin.SetInnerVent(nullptr);
    if (FOperation.Skin.RebuildSubstractVent) FOperation.Skin.RebuildSubstractVent();
    {
      // Signals are held back because this copy goes from the tab to the panel, and the panel's
      // handlers would write back in the other direction.
      const QSignalBlocker a(ChBoxEKFilletStart), b(ChBoxEKFilletEnd), c(CheckBoxOstravaContourRotate);
      ChBoxEKFilletStart->setChecked(ChBoxFilletStart->isChecked());
      ChBoxEKFilletEnd->setChecked(ChBoxFilletEnd->isChecked());
      CheckBoxOstravaContourRotate->setChecked(CheckBoxContourRotate->isChecked());
    }
    ChBoxEKFilletStart->hide();
    ChBoxEKFilletEnd->hide();
    if (OVentFeatureFormNormalUser()) {
      // The settings group closes up over its hidden row.
      // (Folded, the group keeps the height for its unfolding.)
      GroupSettings->SetHeight(GroupSettings->layout()->totalSizeHint().height());
      // The frame's layout holds the form at the tabs' size; the panel
      // sets it instead.
      if (QLayout* frame = layout()) frame->setSizeConstraint(QLayout::SetNoConstraint);
      // Limits set earlier by the layout would still hold the form above the panel's height, so
      // they are lifted before the resize.
      setMinimumSize(0, 0);
      setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      resize(width(), kOVentEKSkinPanelHeight);
      PlaceEKSkinPanel(kOVentEKSkinPanelHeight);
    }
  } else if (edition == kOVentFeatureFormKestrelEdition) {
    // The edition shows input and output together while the vent is edited.
    for (const int step : {-1, +1})
      if (IFeatureInterface* node = GetItemFeatureInterface(NearestModelNode(FTreeItem, step))) node->SetVisible(true);
    if (OVentFeatureFormNormalUser()) ShowEditionPanel(PanelKestrelSkin);
    GiveHelpButtonGlyph(BtnKestrelHelp, GetHelpImageSmall(0));
  }
  {
    // The slider's handler would write to the tab's slider; with signals held back the position is
    // just shown, and TBTransparencyChange then applies it to the output.
    const QSignalBlocker block(TBEKSkinTransparency);
    TBEKSkinTransparency->setValue(TBTransparency->value());
  }
  TBTransparencyChange();
  RefreshTopCutPreview();
  {
    // The slider has 11 positions, so a parameter of 0.34 shows as position 3. Without the block
    // the handler would turn the stored 0.34 into 0.3 just by opening the form.
    const QSignalBlocker block(TBEKSkinDragParameter);
    TBEKSkinDragParameter->setValue(
        static_cast<int>(std::nearbyint(EditSplineDragParameter->GetValue() * TBEKSkinDragParameter->maximum())));
  }
}

void TOVentFeatureForm::FormHide() {
  // Frees the cache that rebuilds keep while the form shows, and the next line makes the output
  // visible again if the preview had replaced it.
  FOperation.FreeOffsetReferenceCache();
  ShowTopCutPreview(false);
  // A rebuild may have switched the buttons off, so they are put back on for the next showing.
  SetApplyButtonsEnabled(true);
  TOFeatureForm::FormHide();
}

// ---- The tree-file record

namespace {

// The block's room before the markers' selection stream, in every version.
constexpr int32_t kOVentFeatureFormStreamAt = 480;

TOVentFeatureForm* OVentFeatureFormFormOf(TFeatureTreeItem& item) {
  return dynamic_cast<TOVentFeatureForm*>(item.GetData());
}

TFixedField OVentFeatureFormField(int32_t offset, TFixedFieldType type, const char* control, uint16_t first,
                                  uint16_t last) {
  // ControlField sets the first version and the line after it the last, so a field is used in
  // versions first to last, both included.
  TFixedField field = ControlField(offset, type, control, first);
  field.LastVersion = last;
  return field;
}

// Reference Slot (0 the reference model, 1 the outer shell, 2 the top
// transform) at Offset in versions First .. Last.
TFixedField OVentFeatureFormReference(int32_t offset, int32_t slot, uint16_t first, uint16_t last) {
  TFixedField field;
  field.Offset = offset;
  field.Type = TFixedFieldType::Int32;
  field.FirstVersion = first;
  field.LastVersion = last;
  field.Get = [slot](TFeatureTreeItem& item, const TTreeFileWriteContext& context) {
    TFixedFieldValue value;
    if (TOVentFeatureForm* form = OVentFeatureFormFormOf(item)) {
      TFeatureTreeItem* linked = slot == 0   ? form->ReferenceModelItem()
                                 : slot == 1 ? form->OuterShellItem()
                                             : form->TopTransformItem();
      // A linked item is stored as a number from the writing context. If the item holds another
      // kind of form, the value keeps its default.
      value.Int = context.ReferenceOf(linked);
    }
    return value;
  };
  // Reading just parks the number, since the item it refers to may not exist yet at this point.
  // ResolveParkedReferences makes the link later.
  field.Set = [slot](TFeatureTreeItem& item, const TFixedFieldValue& value) {
    if (TOVentFeatureForm* form = OVentFeatureFormFormOf(item))
      form->ParkedReferences[slot] = static_cast<int32_t>(value.Int);
  };
  return field;
}

TTreeFileKindHandler OVentFeatureFormRecord() {
  using T = TFixedFieldType;
  TFixedRecordLayout layout;
  layout.Kind = afOVent;
  // Version 6 is written while 1 to 6 can be read. A new layout therefore needs a version of its
  // own, with the ranges of the older fields left as they are.
  layout.WriteVersion = 6;
  layout.FirstReadVersion = 1;
  layout.LastReadVersion = 6;
  // The fixed block ends where the marker stream begins, so fields have to stay below byte 480.
  layout.BlockSize = kOVentFeatureFormStreamAt;
  auto& f = layout.Fields;
  // These fields lie at the same offsets in every version. The later ones move, so each carries
  // its range of versions.
  f = {ControlField(0, T::Bool, "ChBoxKeyFeature"),
       ControlField(1, T::Bool, "ChBoxShowGauge"),
       ControlField(4, T::Single, "EditVentOuterDiameter"),
       ControlField(8, T::Single, "EditVentInnerDiameter"),
       ControlField(12, T::Single, "EditVentOuterOffsetFromSurface"),
       ControlField(16, T::Single, "EditVentInnerOffsetFromSurface"),
       ControlField(20, T::Single, "EditVentPrecision"),
       ControlField(24, T::Single, "EditSplinePointDistance"),
       OVentFeatureFormReference(28, 0, 1, 6)};
  // Version 2.
  const char* radios[] = {"RadioInnerVent", "RadioHalfInnerVent", "RadioOuterVent", "RadioContourShapeVent"};
  // Bytes 32 to 34 hold the first three buttons in version 2 but a reference from version 3 on, so
  // the ranges for one offset must not overlap.
  for (int32_t i = 0; i < 3; ++i) f.push_back(OVentFeatureFormField(32 + i, T::Bool, radios[i], 2, 2));
  f.push_back(OVentFeatureFormField(36, T::Single, "EditSplineDragParameter", 2, 2));
  f.push_back(OVentFeatureFormField(40, T::Bool, "ChBoxAddExtraControlPoints", 2, 2));
  f.push_back(OVentFeatureFormField(44, T::Single, "EditLengthBetweenControlPoints", 2, 2));
  f.push_back(OVentFeatureFormField(48, T::Single, "EditHalfVentFixedLength", 2, 2));
  // Versions 3 to 5: the third reference, the radio buttons from 36 (the
  // fourth from version 5 on).
  f.push_back(OVentFeatureFormReference(32, 2, 3, 5));
  for (int32_t i = 0; i < 3; ++i) f.push_back(OVentFeatureFormField(36 + i, T::Bool, radios[i], 3, 5));
  // The fourth button came with version 5. Older records have no value for it, and the form keeps
  // the one it has.
  f.push_back(OVentFeatureFormField(39, T::Bool, radios[3], 5, 5));
  f.push_back(OVentFeatureFormField(40, T::Single, "EditSplineDragParameter", 3, 5));
  f.push_back(OVentFeatureFormField(44, T::Bool, "ChBoxAddExtraControlPoints", 3, 5));
  f.push_back(OVentFeatureFormField(48, T::Single, "EditLengthBetweenControlPoints", 3, 5));
  f.push_back(OVentFeatureFormField(52, T::Single, "EditHalfVentFixedLength", 3, 5));
  f.push_back(OVentFeatureFormField(58, T::Bool, "ChBoxFilletStart", 4, 5));
  f.push_back(OVentFeatureFormField(59, T::Bool, "ChBoxFilletEnd", 4, 5));
  f.push_back(OVentFeatureFormField(60, T::Single, "EditVentFilletRadius", 4, 5));
  f.push_back(OVentFeatureFormField(64, T::Int32, "ComboBoxContour", 5, 5));
  f.push_back(OVentFeatureFormField(68, T::Bool, "CheckBoxContourRotate", 5, 5));
  // Version 6.
  f.push_back(OVentFeatureFormReference(32, 1, 6, 6));
  // The added shell reference at 32 pushes all that follows 4 bytes on from version 5: the
  // transform goes from 32 to 36, the buttons from 36 to 40, the drag parameter from 40 to 44, and
  // so on to the rotation from 68 to 72.
  f.push_back(OVentFeatureFormReference(36, 2, 6, 6));
  for (int32_t i = 0; i < 4; ++i) f.push_back(OVentFeatureFormField(40 + i, T::Bool, radios[i], 6, 6));
  f.push_back(OVentFeatureFormField(44, T::Single, "EditSplineDragParameter", 6, 6));
  f.push_back(OVentFeatureFormField(48, T::Bool, "ChBoxAddExtraControlPoints", 6, 6));
  f.push_back(OVentFeatureFormField(52, T::Single, "EditLengthBetweenControlPoints", 6, 6));
  f.push_back(OVentFeatureFormField(56, T::Single, "EditHalfVentFixedLength", 6, 6));
  f.push_back(OVentFeatureFormField(62, T::Bool, "ChBoxFilletStart", 6, 6));
  f.push_back(OVentFeatureFormField(63, T::Bool, "ChBoxFilletEnd", 6, 6));
  f.push_back(OVentFeatureFormField(64, T::Single, "EditVentFilletRadius", 6, 6));
  f.push_back(OVentFeatureFormField(68, T::Int32, "ComboBoxContour", 6, 6));
  f.push_back(OVentFeatureFormField(72, T::Bool, "CheckBoxContourRotate", 6, 6));
  layout.ResolveReferences = [](TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    // By now the references parked by the fields can be turned into items and linked.
    if (TOVentFeatureForm* form = OVentFeatureFormFormOf(item)) form->ResolveParkedReferences(context);
  };
  // The stream's place is asked for by version, and the answer is the same for each. The markers
  // are handed over by address, so reading fills the form's own selection; another kind of item
  // gives null.
  return FixedRecordWithSelectionStream(
      layout, [](uint16_t) { return kOVentFeatureFormStreamAt; },
      [](TFeatureTreeItem& item) -> TvoSelectionComponentA* {
        TOVentFeatureForm* form = OVentFeatureFormFormOf(item);
        return form ? &form->Operation().Markers() : nullptr;
      });
}

}  // namespace

void RegisterVentForm() {
  RegisterFeatureClass("TOVentFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOVentFeatureForm>(document); });
  // Ties the record to the vent's kind, so tree files store and load it through the layout above.
  RegisterTreeFileKind(afOVent, OVentFeatureFormRecord());
  TSkinFormAccess access;
  // Gives skins access to the markers of a form they know just as an object; anything but a vent
  // form gives null.
  access.Selection = [](TObject* form) -> TvoSelectionComponentA* {
    auto* vent = dynamic_cast<TOVentFeatureForm*>(form);
    return vent ? &vent->Operation().Markers() : nullptr;
  };
  // The name has to match the one the class is registered under above, or the access would belong
  // to no form.
  SetSkinFormAccess("TOVentFeatureForm", std::move(access));
}

namespace {
// Initialized at program start for the sake of the call; the comma expression discards its missing
// result and stores true.
const bool kOVentFeatureFormRegistered = (RegisterVentForm(), true);
}  // namespace
