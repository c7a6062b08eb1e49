/*
 * Builds the Qt editors of a registration feature, which fits an input model to a destination
 * model, and registers them by class name. A base form holds the settings, the links and the
 * picking; the cast and impression forms derive from it, hide its setting groups and show a help
 * picture instead. GetSettingsFromFeature fills the widgets and CopySettingsToFeature writes them
 * back, with FLoadingSettings raised during the fill. A click in the view runs from UserMouseDown
 * through PickAlong into the feature, whose match points OpenGLDraw then marks. The cast forms
 * also remember what was last applied, so that OK need not repeat it.
 */
#include "scanproc/qt/ORegisterFeatureBaseFormUnit.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <memory>
#include <string>

#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/LinkCandidate.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "foundation/util/FileUtils.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/puUtilUnit.h"
#include "platform/FormatText.h"
#include "scanproc/features/ORegisterFeatureUnit.h"
#include "scanproc/qt/EditorHeightsQt.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

constexpr TColor kDestPointColour = 0xFF0000;
constexpr TColor kInputPointColour = 0x0000FF;

// Appends one row to the grid, with the caption in column 0 and the edit across columns 1 and 2.
// The row is read once beforehand because rowCount() grows with the first widget added; a second
// call would put the edit one row below its caption.
TPBNumEdit* ORegisterFeatureBaseFormAddEdit(QWidget* parent, QGridLayout* grid, const char* name, const char* caption,
                                            int decimals, double maxValue) {
  const int row = grid->rowCount();
  grid->addWidget(NewLabel(parent, (std::string("lbl") + name).c_str(), caption), row, 0);
  auto* edit = new TPBNumEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->SetDecimals(decimals);
  edit->SetMinValue(0);
  edit->SetMaxValue(maxValue);
  grid->addWidget(edit, row, 1, 1, 2);
  return edit;
}

// Takes two rows: the caption over three columns, then the list in columns 0 and 1. Column 2
// beside the list stays free for the caller's button, and the list's row is the grid's last one on
// return.
QListWidget* AddLinkList(QWidget* parent, QGridLayout* grid, const char* name, const char* caption) {
  const int row = grid->rowCount();
  grid->addWidget(NewLabel(parent, (std::string("lbl") + name).c_str(), caption), row, 0, 1, 3);
  auto* list = new QListWidget(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setMaximumHeight(40);
  grid->addWidget(list, row + 1, 0, 1, 2);
  return list;
}

// A picture in an info group, at least 160 x 120.
QLabel* AddPicture(QWidget* group, QVBoxLayout* layout, const char* name, const std::string& relativeName) {
  auto* picture = new QLabel(group);
  picture->setObjectName(QString::fromLatin1(name));
  picture->setAlignment(Qt::AlignCenter);
  picture->setMinimumSize(160, 120);
  picture->setAttribute(Qt::WA_TranslucentBackground);
  // An empty name leaves the label blank, as for ImageMark, whose file is known only once the
  // feature is read. Otherwise the name is joined directly to the application directory, with no
  // separator added here.
  if (!relativeName.empty()) ShowPictureFile(picture, GetApplicationDir() + relativeName);
  layout->addWidget(picture);
  return picture;
}

// Draws the outline as one polygon in the current OpenGL colour. OpenGL guarantees a correct fill
// only for simple convex polygons, so the vertices have to follow the rim in order; fewer than
// three draw nothing.
void DrawOutline(const TSysVertexList& outline) {
  glBegin(GL_POLYGON);
  for (TSysVertex* v : outline) glVertex3f(v->X, v->Y, v->Z);
  glEnd();
}

}  // namespace

TORegisterFeatureBaseForm::TORegisterFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Register"));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  client->setSpacing(5);

  GroupSettings = NewGroup(ClientPanel, "GroupSettings", "Settings", nullptr);
  auto* settings = new QGridLayout(GroupSettings);
  PBNumEdit1 = ORegisterFeatureBaseFormAddEdit(GroupSettings, settings, "PBNumEdit1", "ICP loops", 0, 10000);
  // A start value only, the same as ComboBoxTransformTypeChange gives the first four types.
  // GetSettingsFromFeature replaces it with the feature's own count.
  PBNumEdit1->SetValue(40);
  ListBoxFeatureLinks = AddLinkList(GroupSettings, settings, "ListBoxFeatureLinks", "Destination Shape");
  BtnAdd = NewButton(GroupSettings, "BtnAdd", "Add", nullptr);
  // AddLinkList left its list in the last row, so rowCount() - 1 puts the button beside it. Adding
  // another row in between would move the button away from the list.
  settings->addWidget(BtnAdd, settings->rowCount() - 1, 2);
  TntLabelError = NewLabel(GroupSettings, "TntLabelError", "Error:");
  settings->addWidget(TntLabelError, settings->rowCount(), 0, 1, 3);
  client->addWidget(GroupSettings);

  GroupAdvanced = NewGroup(ClientPanel, "GroupAdvanced", "Advanced", nullptr);
  auto* advanced = new QGridLayout(GroupAdvanced);
  ListBoxFeatureLinkAux = AddLinkList(GroupAdvanced, advanced, "ListBoxFeatureLinkAux", "Aux Model");
  BtnAddAux = NewButton(GroupAdvanced, "BtnAddAux", "Add", nullptr);
  advanced->addWidget(BtnAddAux, advanced->rowCount() - 1, 2);
  BtnClearAux = NewButton(GroupAdvanced, "BtnClearAux", "Clear", nullptr);
  advanced->addWidget(BtnClearAux, advanced->rowCount(), 2);
  const int typeRow = advanced->rowCount();
  advanced->addWidget(NewLabel(GroupAdvanced, "lblTransformType", "Registration type"), typeRow, 0);
  TntComboBoxTransformType = new QComboBox(GroupAdvanced);
  TntComboBoxTransformType->setObjectName(QStringLiteral("TntComboBoxTransformType"));
  // The order is a contract: the index is cast to and from TRegisterTransformType, and
  // ComboBoxTransformTypeChange tests it by number. An entry inserted in the middle would shift
  // the meaning of all that follow it.
  TntComboBoxTransformType->addItems({"Surface Normals", "RBF Standard", "RBF Scale", "RBF Warp", "ICP  Standard",
                                      "ewRegistration", "Impression registration", "AutoCast registration",
                                      "ymRegistration"});
  advanced->addWidget(TntComboBoxTransformType, typeRow, 1, 1, 2);
  PBNumEditRadius =
      ORegisterFeatureBaseFormAddEdit(GroupAdvanced, advanced, "PBNumEditRadius", "Prereg. Radius", 2, 1000);
  PBNumEditSurface =
      ORegisterFeatureBaseFormAddEdit(GroupAdvanced, advanced, "PBNumEditSurface", "Match Surface %", 0, 100);
  const int roughRow = advanced->rowCount();
  advanced->addWidget(NewLabel(GroupAdvanced, "lblRoughRegType", "Rough Registration"), roughRow, 0);
  TntComboBoxRoughRegType = new QComboBox(GroupAdvanced);
  TntComboBoxRoughRegType->setObjectName(QStringLiteral("TntComboBoxRoughRegType"));
  // The index is likewise cast to and from TRoughRegistrationType, so the order has to follow that
  // enumeration.
  TntComboBoxRoughRegType->addItems({"Default", "Cylinder"});
  advanced->addWidget(TntComboBoxRoughRegType, roughRow, 1, 1, 2);
  // This box belongs to the form alone: OpenGLDraw reads it directly, and it is neither loaded
  // from the feature nor copied to it.
  CheckBoxDrawVectors = NewCheckBox(GroupAdvanced, "CheckBoxDrawVectors", "Draw Vectors", false);
  CheckBoxDrawSteps = NewCheckBox(GroupAdvanced, "CheckBoxDrawSteps", "Draw Steps", true);
  CheckBoxOnlySelected = NewCheckBox(GroupAdvanced, "CheckBoxOnlySelected", "Only Selected", false);
  for (QCheckBox* box : {CheckBoxDrawVectors, CheckBoxDrawSteps, CheckBoxOnlySelected})
    advanced->addWidget(box, advanced->rowCount(), 0, 1, 3);
  client->addWidget(GroupAdvanced);
  client->addStretch(1);

  BtnReset = NewButton(this, "BtnReset", "&Reset", nullptr);
  AddToButtonRow(this, BtnReset);
  FitGroups({GroupSettings}, [this] { GroupSettingsCollapse(); });
  FitGroups({GroupAdvanced}, [this] { GroupAdvancedCollapse(); });
  AllowFormHeight(this);

  connect(BtnReset, &QPushButton::clicked, this, [this] { BtnResetClick(); });
  connect(BtnAdd, &QPushButton::clicked, this, [this] { BtnAddClick(); });
  connect(BtnAddAux, &QPushButton::clicked, this, [this] { BtnAddAuxClick(); });
  connect(BtnClearAux, &QPushButton::clicked, this, [this] { BtnClearAuxClick(); });
  // The activated signal comes only from a user's choice, not from setCurrentIndex. Loading a
  // feature therefore keeps its stored loop count, radius and percentage instead of replacing them
  // with the defaults of its type.
  for (QComboBox* combo : {TntComboBoxTransformType, TntComboBoxRoughRegType})
    connect(combo, &QComboBox::activated, this, [this] { ComboBoxTransformTypeChange(); });
}

// Gives null when there is no feature or when it is of another class, so callers test the result
// before using it.
TORegisterFeature* TORegisterFeatureBaseForm::Feature() const { return dynamic_cast<TORegisterFeature*>(GetFeature()); }

void TORegisterFeatureBaseForm::FormShow() {
  // The editor opens at the same place every time, beside the view, so the
  // document's placement of a first show is not wanted.
  move(4, 500);
  FFirstShow = false;
  // A zero vector stands for "no transformed point". Clearing it makes OpenGLDraw go back to
  // InputMatchPoint rather than show a marker left from an earlier session.
  if (TORegisterFeature* f = Feature()) f->TransformedInputPoint = TVector3f{0, 0, 0};
  TOFeatureBaseForm::FormShow();
}

void TORegisterFeatureBaseForm::GetSettingsFromFeature() {
  TORegisterFeature* f = Feature();
  if (!f) return;
  // While this is set, CopySettingsToFeature returns at once and ComboBoxTransformTypeChange
  // leaves Apply alone. A change signal from one of the setters below thus cannot write a
  // half-filled form back over the feature.
  FLoadingSettings = true;
  PBNumEdit1->SetValue(f->iICPLoops);
  TntComboBoxTransformType->setCurrentIndex(static_cast<int>(f->TransformType));
  TntComboBoxRoughRegType->setCurrentIndex(static_cast<int>(f->RoughRegType));
  PBNumEditRadius->SetValue(f->Radius);
  PBNumEditSurface->SetValue(f->MatchPercentage);
  CheckBoxDrawSteps->setChecked(f->DrawSteps);
  CheckBoxOnlySelected->setChecked(f->OnlySelectedFacets);
  TntLabelError->setText(QString::fromStdString(Format("Error: %.3f", {f->RegisterError})));
  FLoadingSettings = false;
}

void TORegisterFeatureBaseForm::CopySettingsToFeature() {
  TORegisterFeature* f = Feature();
  if (!f || FLoadingSettings) return;
  // A combo box without a current entry reports -1. The clamp turns that into 0, the first entry,
  // instead of casting an invalid number to the enumeration.
  f->TransformType = static_cast<TRegisterTransformType>(std::max(0, TntComboBoxTransformType->currentIndex()));
  f->RoughRegType = static_cast<TRoughRegistrationType>(std::max(0, TntComboBoxRoughRegType->currentIndex()));
  // Rounds to the nearest whole number before the cast, which would otherwise cut off the
  // fraction: 39.9999 gives 40 loops, not 39.
  f->iICPLoops = static_cast<int32_t>(std::nearbyint(PBNumEdit1->GetValue()));
  f->Radius = static_cast<float>(PBNumEditRadius->GetValue());
  f->MatchPercentage = static_cast<float>(PBNumEditSurface->GetValue());
  f->DrawSteps = CheckBoxDrawSteps->isChecked();
  f->OnlySelectedFacets = CheckBoxOnlySelected->isChecked();
}

// Rebuilds both lists from the feature's links, so each holds one name at most. They are emptied
// before the early return, which keeps old names from staying when there is no feature or
// document. The link buttons call this after changing a link.
void TORegisterFeatureBaseForm::FeatureFormShown() {
  ListBoxFeatureLinks->clear();
  ListBoxFeatureLinkAux->clear();
  TORegisterFeature* f = Feature();
  if (!f || !FAssemblyForm) return;
  std::string name;
  if (f->GetDestinationFeature()) {
    FAssemblyForm->GetFeatureName(f->GetDestinationFeature(), name);
    ListBoxFeatureLinks->addItem(QString::fromStdString(name));
  }
  if (f->GetAuxFeature()) {
    FAssemblyForm->GetFeatureName(f->GetAuxFeature(), name);
    ListBoxFeatureLinkAux->addItem(QString::fromStdString(name));
  }
}

// Sets the enabled controls and the default values for the chosen type. Only widgets change here;
// the feature gets the values when CopySettingsToFeature runs.
void TORegisterFeatureBaseForm::ComboBoxTransformTypeChange() {
  const int kind = TntComboBoxTransformType->currentIndex();
  const auto enable = [this](bool settings, bool boxes) {
    PBNumEditRadius->setEnabled(settings);
    PBNumEditSurface->setEnabled(settings);
    CheckBoxDrawVectors->setEnabled(boxes);
    CheckBoxDrawSteps->setEnabled(boxes);
  };
  // Indices 0 to 3 open everything with 40 loops, and 4 closes all four controls with 200 loops.
  // Choosing 5 or 6 gives 5 loops, radius 1 and 10 percent, with the draw boxes off. For 7, 8 or
  // -1 no branch applies, so the controls stay as the previous choice left them.
  if (kind >= 0 && kind <= 3) {
    enable(true, true);
    PBNumEdit1->SetValue(40);
  } else if (kind == 4) {
    enable(false, false);
    PBNumEdit1->SetValue(200);
  } else if (kind == 5 || kind == 6) {
    enable(true, false);
    PBNumEdit1->SetValue(5);
    PBNumEditRadius->SetValue(1);
    PBNumEditSurface->SetValue(10);
  }
  if (!FLoadingSettings) SetApplyEnabled(true);
}

// Sends one ray through both models and hands both results, with their hit points, to the feature.
// Which of the two match points the click sets is decided in ApplyPick, not here.
void TORegisterFeatureBaseForm::PickAlong(const TVector3f& Origin, const TVector3f& Direction) {
  TORegisterFeature* f = Feature();
  if (!f) return;
  // Filled in on the first pick if still empty. BtnAddClick sets it again after a new link, since
  // this test would keep the old model.
  if (!f->DestinationModel) f->DestinationModel = f->LinkedModel();
  // Without an input model the feature's output mesh is picked instead.
  TSysModel* input = f->GetInputModel() ? f->GetInputModel() : f->OutputMesh();
  TVector3f inputHit{}, destHit{};
  const float in = ModelHitAlong(input, Origin, Direction, inputHit);
  const float dest = ModelHitAlong(f->DestinationModel, Origin, Direction, destHit);
  f->ApplyPick(inputHit, in, destHit, dest);
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// Only the left button picks. The window position becomes a world-space ray, which needs the
// document's view, hence the test for FAssemblyForm.
void TORegisterFeatureBaseForm::UserMouseDown(TMouseButton button, TShiftState /*shift*/, int32_t x, int32_t y) {
  if (button != mbLeft || !FAssemblyForm) return;
  TVector3f origin{}, direction{};
  FAssemblyForm->WindowToWorld(origin, direction, x, y);
  PickAlong(origin, direction);
}

void TORegisterFeatureBaseForm::BtnResetClick() {
  TORegisterFeature* f = Feature();
  if (!f) return;
  f->ResetRegistration();
  // The match has to be applied anew after a reset, so Apply is opened again.
  SetApplyEnabled(true);
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TORegisterFeatureBaseForm::keyPressEvent(QKeyEvent* event) {
  // Escape takes the picks back rather than closing the editor.
  if (event->key() == Qt::Key_Escape) {
    BtnResetClick();
    event->accept();
    return;
  }
  TOFeatureBaseForm::keyPressEvent(event);
}

void TORegisterFeatureBaseForm::BtnAddClick() {
  TORegisterFeature* f = Feature();
  if (!f) return;
  // A candidate that is no TFeature, or none at all, leaves the present link in place; the lines
  // below then merely refresh the destination and the list.
  if (auto* candidate = dynamic_cast<TFeature*>(GetLinkCandidate(FAssemblyForm))) f->LinkFeature(candidate);
  f->DestinationModel = f->LinkedModel();
  FeatureFormShown();
}

void TORegisterFeatureBaseForm::BtnAddAuxClick() {
  TORegisterFeature* f = Feature();
  if (!f) return;
  // The auxiliary link takes a TPModelFeature only, a narrower class than BtnAddClick accepts. Any
  // other candidate leaves the present one unchanged.
  if (auto* candidate = dynamic_cast<TPModelFeature*>(GetLinkCandidate(FAssemblyForm))) f->SetAuxFeature(candidate);
  FeatureFormShown();
}

void TORegisterFeatureBaseForm::BtnClearAuxClick() {
  // Null is the unlinked state, for which FeatureFormShown shows an empty list.
  if (TORegisterFeature* f = Feature()) f->SetAuxFeature(nullptr);
  FeatureFormShown();
}

void TORegisterFeatureBaseForm::BtnOKClick() {
  TOFeatureBaseForm::BtnOKClick();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TORegisterFeatureBaseForm::BtnApplyClick() {
  TOFeatureBaseForm::BtnApplyClick();
  // Reads the feature back after the base has applied, so that the error label shows the current
  // RegisterError. Apply is switched off last, once the widgets have been filled.
  GetSettingsFromFeature();
  SetApplyEnabled(false);
}

void TORegisterFeatureBaseForm::GroupSettingsCollapse() {
  // The Advanced group moves up or down with the Settings group's fold.
  ActivateLayouts(this);
  // Picks the lowest group that counts for the height. Settings is used only when it is visible
  // and Advanced is not; before the form is shown neither is visible, and Advanced is taken.
  TvoGroup* lower = GroupAdvanced->isVisible() || !GroupSettings->isVisible() ? GroupAdvanced : GroupSettings;
  // The layouts were activated first because position and height would otherwise still be those
  // from before the fold. A group at 200 with height 150 gives 200 + 150 + 72 = 422.
  SetFormHeight(this, TopInForm(lower, this) + lower->height() + 72);
}

void TORegisterFeatureBaseForm::GroupAdvancedCollapse() {
  SetFormHeight(this, TopInForm(GroupAdvanced, this) + GroupAdvanced->height() + 72);
}

// For derived forms that show their own groups. The widgets are hidden, not deleted, because the
// inherited load and copy methods still go through them and carry the feature's settings
// unchanged.
void TORegisterFeatureBaseForm::HideSettingGroups() {
  for (TvoGroup* group : {GroupSettings, GroupAdvanced}) {
    // Cleared before the fold below, so that collapsing the group cannot call back into a height
    // calculation for groups about to disappear.
    group->OnCollapse = nullptr;
    group->SetCollapsed(true);
    group->hide();
  }
  BtnReset->hide();
}

void TORegisterFeatureBaseForm::OpenGLDraw(int32_t /*mode*/) {
  TORegisterFeature* f = Feature();
  if (!f) return;
  // A point of length zero counts as not picked and gets no sphere; the same test is used for the
  // input point.
  if (VectorLength3f(f->DestMatchPoint) > 0) DrawSphere3D(f->DestMatchPoint, kDestPointColour, 10, 0.5f);
  // Once a transformed input point exists it takes precedence, so the marker follows the moved
  // model instead of staying at the original pick.
  const TVector3f input = VectorLength3f(f->TransformedInputPoint) > 0 ? f->TransformedInputPoint : f->InputMatchPoint;
  if (VectorLength3f(input) > 0) DrawSphere3D(input, kInputPointColour, 10, 0.5f);
  // Step arrows need both the box and the point-match type; for other types StepVectors is not
  // drawn.
  if (CheckBoxDrawVectors->isChecked() && f->TransformType == trtPointMatch)
    for (const auto& v : f->StepVectors)
      DrawArrow3D(v->FromPoint, v->ToPoint, kInputPointColour, kInputPointColour, 30, 0.05f, 0.01f);
  if (f->TransformType == trtCastAutoRegistration) {
    // With culling off, the two filled outlines can be seen from either side.
    glDisable(GL_CULL_FACE);
    glColor3ub(0, 255, 255);
    // Both outlines are dereferenced below, so both must exist, and the cast must have been
    // aligned.
    if (f->CastAligned && f->BackPlaneOutline && f->SidePlaneOutline) {
      DrawOutline(*f->BackPlaneOutline);
      DrawOutline(*f->SidePlaneOutline);
      DrawDisc3D(f->ContactPoint, f->ContactNormal, kDestPointColour, 3);
    }
  }
}

// ---- Cast alignment

TOCastAutoRegisterForm::TOCastAutoRegisterForm(TComponent* owner, QWidget* window)
    : TORegisterFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Automatic Cast Alignment"));
  // The buttons change roles in this form: the inherited Apply button is relabelled and acts as
  // OK, the real OK button is hidden, and BtnApply2 does the applying.
  HideSettingGroups();
  GroupInfo = NewGroup(ClientPanel, "GroupInfo", "Info", "!Pelvara_Dental_Merge_Info");
  auto* info = new QVBoxLayout(GroupInfo);
  ImageInfo = AddPicture(GroupInfo, info, "ImageInfo", "Images/Pelvara/PelvaraSkin_CastAutoAlign.bmp");
  // Index 0 puts the picture above the hidden setting groups and the stretch that the base
  // constructor added.
  if (auto* client = qobject_cast<QBoxLayout*>(ClientPanel->layout())) client->insertWidget(0, GroupInfo);
  if (BtnApply) {
    BtnApply->setText(QStringLiteral("&OK "));
    // The inherited Apply button now runs OK.
    BtnApply->disconnect(this);
    // The disconnect above removed every connection from this button to the form, so one click
    // runs OK alone and not an apply as well.
    connect(BtnApply, &QPushButton::clicked, this, [this] { BtnOKClick(); });
  }
  if (BtnOK) BtnOK->hide();
  BtnApply2 = NewButton(this, "BtnApply2", "&Apply ", "!Mordana_Common_&Apply");
  AddToButtonRow(this, BtnApply2);
  connect(BtnApply2, &QPushButton::clicked, this, [this] { BtnApplyClick(); });
  FitGroups({GroupInfo}, [this] { GroupInfoCollapse(); });
}

void TOCastAutoRegisterForm::FormShow() {
  TORegisterFeatureBaseForm::FormShow();
  FApplied = false;
  // A cast already aligned opens with both buttons off, as does a form without a feature. They
  // come on through a change such as a reset, or straight away when the cast is not yet aligned.
  const bool open = Feature() && !Feature()->CastAligned;
  if (BtnApply) BtnApply->setEnabled(open);
  BtnApply2->setEnabled(open);
  if (FAssemblyForm) FAssemblyForm->ApplyTheme(dynamic_cast<TObject*>(this));
}

void TOCastAutoRegisterForm::BtnApplyClick() {
  TORegisterFeatureBaseForm::BtnApplyClick();
  // The base has just switched this button off as "nothing left to apply". Here it is the OK
  // button, so it has to come on again or the user could not finish.
  if (BtnApply) BtnApply->setEnabled(true);
  if (TORegisterFeature* f = Feature()) {
    f->CastAligned = true;
    // Only a successful rebuild counts as applied. The two match points are kept beside it so that
    // a later pick can be noticed.
    FApplied = f->GetRebuildSucceeded();
    FAppliedInputPoint = f->InputMatchPoint;
    FAppliedDestPoint = f->DestMatchPoint;
  }
}

// Opening Apply means something has changed, so the remembered result is dropped. Closing it
// leaves FApplied as it is.
void TOCastAutoRegisterForm::SetApplyEnabled(bool value) {
  if (value) FApplied = false;
  TORegisterFeatureBaseForm::SetApplyEnabled(value);
}

// Tells whether OK can keep the last applied result: it succeeded, the feature is still built, and
// neither match point has moved since.
bool TOCastAutoRegisterForm::AppliedResultStands() const {
  const TORegisterFeature* f = Feature();
  // Exact comparison suits this, because the stored points are plain copies; any difference at all
  // means another pick.
  auto same = [](const TVector3f& a, const TVector3f& b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; };
  return FApplied && f && f->GetState() == rsBuilt && same(f->InputMatchPoint, FAppliedInputPoint) &&
         same(f->DestMatchPoint, FAppliedDestPoint);
}

void TOCastAutoRegisterForm::BtnOKClick() {
  // With the inherited button off, the base's OK only closes and accepts.
  if (AppliedResultStands() && BtnApply) BtnApply->setEnabled(false);
  // Cleared only after the test above, which reads it. After Apply and no new pick, the test holds
  // and OK just closes; had a point been picked in between, the button would keep its state and
  // the base would go by that.
  FApplied = false;
  TORegisterFeatureBaseForm::BtnOKClick();
  // Set after the base's OK has run, and with the feature fetched again rather than held across
  // that call.
  if (TORegisterFeature* f = Feature()) f->CastAligned = true;
}

// Closing by Cancel still reports the edit as accepted, whether or not anything was applied. The
// two-sided form makes this depend on CastAligned.
void TOCastAutoRegisterForm::BtnCancelClick() {
  TOFeatureBaseForm::BtnCancelClick();
  CallEditAccepted();
}

void TOCastAutoRegisterForm::GroupInfoCollapse() {
  // In this form BtnApply is the visible OK button, so its height counts; BtnApply2 stands in if
  // the inherited one is absent.
  QPushButton* ok = BtnApply ? BtnApply : BtnApply2;
  SetFormHeight(this, FrameHeight(this) + TopInForm(GroupInfo, this) + GroupInfo->height() + ok->height() + 10);
}

TOCastTwoSideRegisterForm::TOCastTwoSideRegisterForm(TComponent* owner, QWidget* window)
    : TOCastAutoRegisterForm(owner, window) {
  setWindowTitle(QStringLiteral("Two-sided Cast Alignment"));
  GroupMark = NewGroup(ClientPanel, "GroupMark", "Please mark corresponding points", nullptr);
  auto* mark = new QVBoxLayout(GroupMark);
  ImageMark = AddPicture(GroupMark, mark, "ImageMark", "");
  GroupMark->setEnabled(false);
  // Index 1 follows GroupInfo, which the base constructor has already inserted at 0.
  if (auto* client = qobject_cast<QBoxLayout*>(ClientPanel->layout())) client->insertWidget(1, GroupMark);
  BtnReset2 = NewButton(this, "BtnReset2", "Reset", nullptr);
  AddToButtonRow(this, BtnReset2);
  connect(BtnReset2, &QPushButton::clicked, this, [this] { BtnReset2Click(); });
  FitGroups({GroupMark}, [this] { GroupInfoCollapse(); });
}

void TOCastTwoSideRegisterForm::GetSettingsFromFeature() {
  TOCastAutoRegisterForm::GetSettingsFromFeature();
  // The feature's file name is used as it stands, unlike AddPicture's, which is taken relative to
  // the application directory. An empty name keeps the picture already shown.
  if (TORegisterFeature* f = Feature(); f && !f->InfoImageFileName.empty())
    ShowPictureFile(ImageMark, f->InfoImageFileName);
}

void TOCastTwoSideRegisterForm::BtnReset2Click() {
  BtnResetClick();
  // Taking the flag back stops OpenGLDraw from showing the contact planes, keeps Cancel from
  // accepting, and lets the next FormShow open with its buttons enabled.
  if (TORegisterFeature* f = Feature()) f->CastAligned = false;
}

void TOCastTwoSideRegisterForm::BtnCancelClick() {
  // Calls the root form directly, passing over the cast form's Cancel, which would report
  // acceptance unconditionally.
  TOFeatureBaseForm::BtnCancelClick();
  if (TORegisterFeature* f = Feature(); f && f->CastAligned) CallEditAccepted();
}

// ---- Impression alignment

TOFeatureRegistrerImpressionForm::TOFeatureRegistrerImpressionForm(TComponent* owner, QWidget* window)
    : TORegisterFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Align impression"));
  HideSettingGroups();
  // Hidden but not removed: the base's OK goes by whether this button is enabled when deciding if
  // there is something to apply.
  if (BtnApply) BtnApply->hide();
  GroupInfo = NewGroup(ClientPanel, "GroupInfo", "Info", "!Pelvara_Dental_Merge_Info");
  auto* info = new QVBoxLayout(GroupInfo);
  ImageInfo = AddPicture(GroupInfo, info, "ImageInfo", "Images/Pelvara/PelvaraSkin_ImpressionRegistration.bmp");
  info->addWidget(NewLabel(GroupInfo, "LabelInfo1", "Please use the mouse to select two"));
  info->addWidget(NewLabel(GroupInfo, "LabelInfo2", "corresponding points on the upper"));
  LabelInfo3 = NewLabel(GroupInfo, "LabelInfo3", "and the lower impression.");
  info->addWidget(LabelInfo3);
  if (auto* client = qobject_cast<QBoxLayout*>(ClientPanel->layout())) client->insertWidget(0, GroupInfo);
  FitGroups({GroupInfo}, [this] { GroupInfoCollapse(); });
}

void TOFeatureRegistrerImpressionForm::FormShow() {
  TORegisterFeatureBaseForm::FormShow();
  if (FAssemblyForm) FAssemblyForm->ApplyTheme(dynamic_cast<TObject*>(this));
}

// Adapts the form to a step of a workflow: another picture, shifted right by pictureLeft, and
// another last line. The first two lines of text stay as built.
void TOFeatureRegistrerImpressionForm::SetWorkflowHelp(const std::string& picture, int32_t pictureLeft,
                                                       const std::string& lastLine) {
  ShowPictureFile(ImageInfo, GetApplicationDir() + NativePath(picture));
  ImageInfo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  ImageInfo->setContentsMargins(pictureLeft, 0, 0, 0);
  LabelInfo3->setText(QString::fromStdString(lastLine));
  // The workflow goes on from the registration: it cannot be cancelled.
  BtnCancel->setEnabled(false);
}

void TOFeatureRegistrerImpressionForm::GroupInfoCollapse() {
  // Here the normal OK button stays visible, so its height is the one added below the group.
  SetFormHeight(this, FrameHeight(this) + TopInForm(GroupInfo, this) + GroupInfo->height() + BtnOK->height() + 10);
}

// Ties each class name to a function that creates the form. The functions run only when an editor
// is asked for, so registering creates no widget; Qt does not allow widgets before the application
// object exists.
void RegisterRegisterFeatureEditors() {
  RegisterFeatureEditorClass("TORegisterFeatureBaseForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TORegisterFeatureBaseForm>(document);
                             });
  RegisterFeatureEditorClass("TOCastAutoRegisterForm", [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
    return std::make_unique<TOCastAutoRegisterForm>(document);
  });
  RegisterFeatureEditorClass("TOCastTwoSideRegisterForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TOCastTwoSideRegisterForm>(document);
                             });
  RegisterFeatureEditorClass("TOFeatureRegistrerImpressionForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TOFeatureRegistrerImpressionForm>(document);
                             });
}

namespace {
// Runs the registration during static initialisation; the comma expression discards the void call
// and yields true. In a static library the linker may leave out an object file that nothing refers
// to, and this registration with it.
const bool kORegisterFeatureBaseFormRegistered = (RegisterRegisterFeatureEditors(), true);
}  // namespace
