/*
 * Lets the user pick points on the die and the cast with one mouse ray, draws them and edits the
 * registration settings. A left press goes from UserMouseDown to PickAlong, which tests both
 * models and passes the results to the feature's ApplyPick; OpenGLDraw then shows the points the
 * feature holds. Those points are the shared state, and a zero vector stands for no point in
 * resetting, drawing and enabling OK. The second form reuses all of this but hides the settings
 * and shows an info panel with its own OK and Cancel. Each opening begins with a reset, so no pick
 * outlives it.
 */
#include "scanproc/qt/OTeethScanRegisterFeatureBaseFormUnit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <memory>
#include <string>

#include "features/AssyFormUnit.h"
#include "features/DocumentSkinUnit.h"
#include "features/FeatureEditor.h"
#include "features/LinkCandidate.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "foundation/util/FileUtils.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "platform/FormatText.h"
#include "scanner/scan/ScanWorkflowUnit.h"
#include "scanproc/features/OTeethScanRegisterFeatureUnit.h"
#include "scanproc/qt/EditorHeightsQt.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

constexpr TColor kCastPointColour = 0xFF0000;
constexpr TColor kDiePointColour = 0x0000FF;

// Adds a label and a whole-number spin box from 0 to 100 as one grid row. The label's name is
// derived from the edit's, so "PBSuperSpin1" gets "lblPBSuperSpin1".
TPBSuperSpin* AddSpin(QWidget* parent, QGridLayout* grid, const char* name, const char* caption, int row) {
  grid->addWidget(NewLabel(parent, (std::string("lbl") + name).c_str(), caption), row, 0);
  auto* edit = new TPBSuperSpin(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->SetMinValue(0);
  edit->SetMaxValue(100);
  edit->SetDecimals(0);
  edit->SetIncrement(1);
  grid->addWidget(edit, row, 1);
  return edit;
}

// The panel of "Select Die", an object of the system so that the document
// can theme it.
class TDiePanel : public QWidget, public TObject {
 public:
  using QWidget::QWidget;
};

}  // namespace

TOTeethScanRegisterFeatureBaseForm::TOTeethScanRegisterFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Teeth Scan Register"));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);

  GroupSettings = NewGroup(ClientPanel, "GroupSettings", "Settings", nullptr);
  auto* settings = new QGridLayout(GroupSettings);
  settings->addWidget(NewLabel(GroupSettings, "lblDestination", "Destination Shape"), 0, 0, 1, 2);
  ListBoxFeatureLinks = new QListWidget(GroupSettings);
  ListBoxFeatureLinks->setObjectName(QStringLiteral("ListBoxFeatureLinks"));
  ListBoxFeatureLinks->setMaximumHeight(48);
  settings->addWidget(ListBoxFeatureLinks, 1, 0);
  BtnAdd = NewButton(GroupSettings, "BtnAdd", "Add", nullptr);
  settings->addWidget(BtnAdd, 1, 1);
  client->addWidget(GroupSettings);

  GroupAdvanced = NewGroup(ClientPanel, "GroupAdvanced", "Advanced", nullptr);
  auto* advanced = new QGridLayout(GroupAdvanced);
  PBSuperSpin1 = AddSpin(GroupAdvanced, advanced, "PBSuperSpin1", "ICP loops", 0);
  PBSuperSpin2 = AddSpin(GroupAdvanced, advanced, "PBSuperSpin2", "Match procentage", 1);
  TntLabelError = NewLabel(GroupAdvanced, "TntLabelError", "Error:");
  advanced->addWidget(TntLabelError, 2, 0, 1, 2);
  client->addWidget(GroupAdvanced);

  client->addStretch(1);
  BtnReset = NewButton(this, "BtnReset", "Reset", nullptr);
  AddToButtonRow(this, BtnReset);
  // The two groups are fitted by separate calls because only the advanced group has a height to
  // set in its callback; the settings group passes an empty one.
  FitGroups({GroupSettings}, [] {});
  FitGroups({GroupAdvanced}, [this] { GroupAdvancedCollapse(); });
  AllowFormHeight(this);

  connect(BtnReset, &QPushButton::clicked, this, [this] { BtnResetClick(); });
  connect(BtnAdd, &QPushButton::clicked, this, [this] { BtnAddClick(); });
  for (TPBSuperSpin* edit : {PBSuperSpin1, PBSuperSpin2})
    edit->OnChangeValue = [this](TObject*) {
      // Values set by GetSettingsFromFeature arrive here too, and the flag keeps them from
      // enabling Apply.
      if (!FLoadingSettings) SetApplyEnabled(true);
    };
}

TOTeethScanRegisterFeature* TOTeethScanRegisterFeatureBaseForm::Feature() const {
  return dynamic_cast<TOTeethScanRegisterFeature*>(GetFeature());
}

void TOTeethScanRegisterFeatureBaseForm::FormShow() {
  // The editor opens at the same place every time, beside the view, so the
  // document's placement of a first show is not wanted.
  move(4, 500);
  // Has to be cleared before the base FormShow below, which would otherwise still find a first
  // show and place the form itself.
  FFirstShow = false;
  // Drops the picks of an earlier opening and restores the output mesh before the base form shows
  // anything.
  BtnResetClick();
  TOFeatureBaseForm::FormShow();
}

// Fills the spins and the error label from the feature. Between the two flag lines the change
// handlers stay quiet, so every exit after raising the flag must lower it again.
void TOTeethScanRegisterFeatureBaseForm::GetSettingsFromFeature() {
  TOTeethScanRegisterFeature* f = Feature();
  if (!f) return;
  FLoadingSettings = true;
  PBSuperSpin1->SetValue(f->iICPLoops);
  PBSuperSpin2->SetValue(f->MatchProcentage);
  TntLabelError->setText(QString::fromStdString(Format("Error: %.3f", {f->RegisterError})));
  FLoadingSettings = false;
}

void TOTeethScanRegisterFeatureBaseForm::CopySettingsToFeature() {
  TOTeethScanRegisterFeature* f = Feature();
  if (!f || FLoadingSettings) return;
  // Rounds before the cast because a cast alone cuts off the fraction: 19.9999 becomes 20 here,
  // where a bare cast would give 19.
  f->iICPLoops = static_cast<int32_t>(std::nearbyint(PBSuperSpin1->GetValue()));
  f->MatchProcentage = static_cast<float>(std::nearbyint(PBSuperSpin2->GetValue()));
}

void TOTeethScanRegisterFeatureBaseForm::FeatureFormShown() {
  ListBoxFeatureLinks->clear();
  TOTeethScanRegisterFeature* f = Feature();
  if (!f || !f->GetDestinationFeature() || !FAssemblyForm) return;
  std::string name;
  FAssemblyForm->GetFeatureName(f->GetDestinationFeature(), name);
  ListBoxFeatureLinks->addItem(QString::fromStdString(name));
}

// Sends one ray through both models, so a single click can meet the die, the cast, both or
// neither. Nothing is filtered here; ApplyPick gets both results and the feature keeps what comes
// of them.
void TOTeethScanRegisterFeatureBaseForm::PickAlong(const TVector3f& Origin, const TVector3f& Direction) {
  TOTeethScanRegisterFeature* f = Feature();
  if (!f) return;
  // Fetched from the link again for each pick, so that the ray is tested against the model the
  // link gives now and not one remembered from an earlier click.
  f->DestinationModel = f->LinkedModel();
  TVector3f dieHit{}, castHit{};
  const float die = ModelHitAlong(f->GetInputModel(), Origin, Direction, dieHit);
  const float cast = ModelHitAlong(f->DestinationModel, Origin, Direction, castHit);
  f->ApplyPick(dieHit, die, castHit, cast);
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOTeethScanRegisterFeatureBaseForm::UserMouseDown(TMouseButton button, TShiftState /*shift*/, int32_t x,
                                                       int32_t y) {
  if (button != mbLeft || !FAssemblyForm) return;
  TVector3f origin{}, direction{};
  // Turns the window pixel into a ray in world coordinates, the form PickAlong needs.
  FAssemblyForm->WindowToWorld(origin, direction, x, y);
  PickAlong(origin, direction);
}

void TOTeethScanRegisterFeatureBaseForm::OpenGLDraw(int32_t /*mode*/) {
  TOTeethScanRegisterFeature* f = Feature();
  if (!f) return;
  // A length of zero means not picked: {0, 0, 0} draws nothing, while {3, 4, 0} has length 5 and
  // gets its sphere. The two points are tested separately, so one can show without the other.
  if (VectorLength3f(f->DestMatchPoint) > 0) DrawSphere3D(f->DestMatchPoint, kCastPointColour, 10, 0.5f);
  if (VectorLength3f(f->InputMatchPoint) > 0) DrawSphere3D(f->InputMatchPoint, kDiePointColour, 10, 0.5f);
}

// Brings the feature back to its state before picking: no points, the output equal to the input,
// and the destination taken from the link. FormShow calls it as well as the Reset button.
void TOTeethScanRegisterFeatureBaseForm::BtnResetClick() {
  TOTeethScanRegisterFeature* f = Feature();
  if (!f) return;
  f->InputMatchPoint = f->DestMatchPoint = TVector3f{0, 0, 0};
  // Copying the input over the output discards what an earlier registration left there. The copy
  // is skipped when either model is absent or both are the same object, as there is nothing to
  // restore then.
  if (TSysModel* output = f->OutputMesh(); output && f->GetInputModel() && f->GetInputModel() != output) {
    output->Assign(*f->GetInputModel());
    output->RenderInvalid = 1;
  }
  f->DestinationModel = f->LinkedModel();
  // A reset counts as an edit. Since FormShow resets too, Apply is already enabled when the base
  // FormShow starts.
  SetApplyEnabled(true);
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOTeethScanRegisterFeatureBaseForm::BtnAddClick() {
  TOTeethScanRegisterFeature* f = Feature();
  if (!f) return;
  // When the candidate is absent or not a feature the cast gives null and the existing link stays;
  // the lines below then just refresh from that link.
  if (auto* candidate = dynamic_cast<TFeature*>(GetLinkCandidate(FAssemblyForm))) f->LinkFeature(candidate);
  f->DestinationModel = f->LinkedModel();
  FeatureFormShown();
}

// The form ends 72 pixels below the advanced group. With the group's top at 150 and a height of
// 100 the form becomes 322 high.
void TOTeethScanRegisterFeatureBaseForm::GroupAdvancedCollapse() {
  SetFormHeight(this, TopInForm(GroupAdvanced, this) + GroupAdvanced->height() + 72);
}

void TOTeethScanRegisterFeatureBaseForm::BtnApplyClick() {
  // The base apply comes first, so that the reread below picks up the feature's new RegisterError;
  // Apply is disabled last.
  TOFeatureBaseForm::BtnApplyClick();
  GetSettingsFromFeature();
  SetApplyEnabled(false);
}

// ---- "Select Die"

TOTeethScanRegisterFeaturePelvaraForm::TOTeethScanRegisterFeaturePelvaraForm(TComponent* owner, QWidget* window)
    : TOTeethScanRegisterFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Select Die"));
  // Hidden and not deleted, because the inherited methods go on using these widgets:
  // GetSettingsFromFeature still writes to the spins, and FeatureFormShown to the list.
  for (QWidget* w : std::initializer_list<QWidget*>{BtnOK, BtnCancel, BtnApply, GroupSettings, GroupAdvanced, BtnReset})
    if (w) w->hide();
  PanelDie = new TDiePanel(ClientPanel);
  PanelDie->setObjectName(QStringLiteral("PanelDie"));
  auto* panel = new QVBoxLayout(PanelDie);
  // No margins below the buttons, so the form can end 10 pixels below
  // "&OK"'s height under the info group.
  panel->setContentsMargins(0, 0, 0, 0);
  panel->setSpacing(6);
  if (QLayout* form = layout()) form->setContentsMargins(6, 6, 6, 4);
  GroupInfo = NewGroup(PanelDie, "GroupInfo", "Info", "!Pelvara_Dental_Merge_Info");
  auto* info = new QVBoxLayout(GroupInfo);
  // The group has its layout already (see the multi-point editor).
  ImageInfo = new QLabel(GroupInfo);
  ImageInfo->setObjectName(QStringLiteral("ImageInfo"));
  ImageInfo->setAlignment(Qt::AlignCenter);
  ImageInfo->setMinimumSize(160, 120);
  ImageInfo->setAttribute(Qt::WA_TranslucentBackground);
  const std::string picture = GetApplicationDir() + "Images/Pelvara/PelvaraSkin_TeethSelectDieToScan.bmp";
  // Without the picture file the label stays empty but keeps its minimum size of 160 by 120, so
  // the group's layout holds.
  if (FileExists(picture)) ShowPictureFile(ImageInfo, picture);
  info->addWidget(ImageInfo);
  LabelSingle1 =
      NewLabel(GroupInfo, "LabelSingle1", "Please use the mouse to select the", "!Pelvara_Dental_Merge_InfoStr1");
  LabelSingle2 = NewLabel(GroupInfo, "LabelSingle2", "die to scan.", "!Pelvara_Dental_Merge_InfoStr2");
  LabelPair1 =
      NewLabel(GroupInfo, "LabelPair1", "Please use the mouse to select two", "!Pelvara_Dental_Merge_InfoStr1");
  LabelPair2 =
      NewLabel(GroupInfo, "LabelPair2", "corresponding points on die and cast", "!Pelvara_Dental_Merge_InfoStr2");
  for (QLabel* l : {LabelSingle1, LabelSingle2, LabelPair1, LabelPair2}) info->addWidget(l);
  // Just one pair of labels is visible at a time. The single-die text stands while the form is
  // hidden; FormShow changes to the two-point text and FormHide changes back.
  LabelPair1->hide();
  LabelPair2->hide();
  panel->addWidget(GroupInfo);
  auto* buttons = new QHBoxLayout;
  BtnDieOK = NewButton(PanelDie, "BtnDieOK", "&OK", nullptr);
  BtnDieOK->setDefault(true);
  BtnDieCancel = NewButton(PanelDie, "BtnDieCancel", "&Cancel", nullptr);
  buttons->addWidget(BtnDieOK);
  buttons->addWidget(BtnDieCancel);
  panel->addLayout(buttons);
  panel->addStretch(1);
  // Above the client panel's stretch, so a taller form leaves the panel
  // where it is.
  if (auto* client = qobject_cast<QBoxLayout*>(ClientPanel->layout())) client->insertWidget(0, PanelDie);
  FitGroups({GroupInfo}, [this] { GroupInfoCollapse(); });
  // Ends in the same BtnOKClick as the inherited form, so accepting here follows the base form's
  // path.
  connect(BtnDieOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
  connect(BtnDieCancel, &QPushButton::clicked, this, [this] { BtnDieCancelClick(); });
}

void TOTeethScanRegisterFeaturePelvaraForm::FormShow() {
  // The theme is applied once, and the test must come before the base FormShow, which clears
  // FFirstShow. The cast reaches TObject across the class because TDiePanel derives from both
  // QWidget and TObject.
  if (FirstShow() && FAssemblyForm) FAssemblyForm->ApplyTheme(dynamic_cast<TObject*>(PanelDie));
  // OK starts disabled on every showing, matching the reset in the base FormShow that clears the
  // points; a new pick is needed to enable it.
  BtnDieOK->setEnabled(false);
  LabelSingle1->hide();
  LabelSingle2->hide();
  LabelPair1->show();
  LabelPair2->show();
  TOTeethScanRegisterFeatureBaseForm::FormShow();
}

void TOTeethScanRegisterFeaturePelvaraForm::FormHide() {
  LabelSingle1->show();
  LabelSingle2->show();
  LabelPair1->hide();
  LabelPair2->hide();
  TOTeethScanRegisterFeatureBaseForm::FormHide();
}

// Only switches OK on, never off; FormShow does that. The cast point alone decides, so a die point
// without a cast point leaves the button as it was.
void TOTeethScanRegisterFeaturePelvaraForm::UpdateOkButton() {
  TOTeethScanRegisterFeature* f = Feature();
  if (f && VectorLength3f(f->DestMatchPoint) > 0) BtnDieOK->setEnabled(true);
}

void TOTeethScanRegisterFeaturePelvaraForm::GroupInfoCollapse() {
  // Adds up the window frame, the group's top and height, the button and the 10 pixels: 30 + 6 +
  // 200 + 24 + 10 gives 270.
  SetFormHeight(this, FrameHeight(this) + TopInForm(GroupInfo, this) + GroupInfo->height() + BtnDieOK->height() + 10);
}

void TOTeethScanRegisterFeaturePelvaraForm::UserMouseDown(TMouseButton button, TShiftState shift, int32_t x,
                                                          int32_t y) {
  // The base handler must run first, as it makes the pick that UpdateOkButton then looks for.
  TOTeethScanRegisterFeatureBaseForm::UserMouseDown(button, shift, x, y);
  UpdateOkButton();
}

void TOTeethScanRegisterFeaturePelvaraForm::BtnDieCancelClick() {
  // The scan workflow is reached through the document's skin and refreshes its buttons before the
  // cancel. If the document is of another class or its skin is no workflow, that step is skipped
  // and the cancel still runs.
  if (auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm))
    if (auto* workflow = dynamic_cast<IScanWorkflow*>(document->GetSkin())) workflow->UpdateButtonStates();
  BtnCancelClick();
}

// Ties each editor's class name to a factory that builds a new form with the document as its
// owner. Both forms work on the same feature class and differ only in what they show.
void RegisterTeethScanRegisterEditors() {
  RegisterFeatureEditorClass("TOTeethScanRegisterFeatureBaseForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TOTeethScanRegisterFeatureBaseForm>(document);
                             });
  RegisterFeatureEditorClass("TOTeethScanRegisterFeaturePelvaraForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TOTeethScanRegisterFeaturePelvaraForm>(document);
                             });
}

namespace {
// Initialising this constant performs the registration, so no other code has to call it.
const bool kOTeethScanRegisterFeatureBaseFormRegistered = (RegisterTeethScanRegisterEditors(), true);
}  // namespace
