/*
 * Runs the editor form for a vent or sound bore: the user picks an item from the materials file,
 * places and drags the points of its spline on the model, and sees the channel as a preview. A
 * point editor derived from the general spline editor adds scaling and rotation of single points
 * through two modeless dialogs and reports changes through OnChange, which the form binds to
 * PreviewChanged. Mouse events pass through plane controls, 3D outlines, the spline and a section
 * sketch in a fixed order of priority. The form edits the feature's own spline, outlines and
 * sketch, so the spline editor is made again whenever the vent or a link changes. FUpdating marks
 * changes made by the form itself and keeps a finished spline from being reset while the form
 * opens.
 */
#include "hearing/features/qt/OVentFeatureBaseFormUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "features/AssemblyFormUnit.h"
#include "features/LinkCandidate.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/math/wyMath3DUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/features/OVentFeatureUnit.h"
#include "hearing/features/qe2DContourUtilUnit.h"
#include "hearing/features/qeSplineModelUnit.h"
#include "hearing/features/qeVentComponentB.h"
#include "hearing/features/qt/qeVentRotateFormUnit.h"
#include "hearing/features/qt/qeVentScaleFormUnit.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "tools/PlaneControl.h"
#include "view/ibRenderer.h"
#include "view/niColorMapUnit.h"
#include "view/qt/voGroupControlUnit.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

// One slider step is 15 levels, so the slider runs from 0 to 255 / 15 = 17 and position 17 gives
// the full 255.
constexpr int kVentFormTransparencyStep = 15;
// Ten steps over the range 0 to 1, so one step changes the drag parameter by 0.1.
constexpr int kVentFormDragSteps = 10;
constexpr uint32_t kVentFormOuterColour = 0x808000;
constexpr uint8_t kVentFormOuterTransparency = 120;
// Colour of the outline that shows a scale or rotation still being set in a dialog.
constexpr uint32_t kVentFormPendingColour = 0xFF0000;

// The parent widget owns the slider, so callers keep a plain pointer and never delete it.
QSlider* VentFormTrackBar(QWidget* parent, const char* name, int maximum) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setObjectName(QString::fromLatin1(name));
  s->setRange(0, maximum);
  return s;
}

// The height limit keeps a link list about one row high, in line with its label and button. The
// parent owns the list.
QListWidget* VentFormLinkList(QWidget* parent, const char* name) {
  auto* l = new QListWidget(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setMaximumHeight(24);
  return l;
}

}  // namespace

// ---- The vent spline's point editor

TqeSplineEditVentComponentA::TqeSplineEditVentComponentA()
    : FRotateDialog(std::make_unique<TqeVentRotateForm>()), FScaleDialog(std::make_unique<TqeVentScaleForm>()) {
  // The indices are taken before the items are added and must match the order of the Add calls
  // below. With four items from the base class, Scale is 4, Rotate 5 and Preview 6.
  BaseItemCount = Menu.Items.size();
  ScaleItem = BaseItemCount;
  RotateItem = BaseItemCount + 1;
  PreviewItem = BaseItemCount + 2;
  Menu.Add("Scale", [this] { ScaleClick(); });
  Menu.Add("Rotate", [this] { RotateClick(); });
  Menu.Add("Preview", [this] {
    if (OnChange) OnChange(true);
  });
  // finished comes for accepting, rejecting and closing alike, so the handler takes over the
  // dialog's value however the dialog ends.
  QObject::connect(FScaleDialog.get(), &QDialog::finished, [this](int) { ScaleDialogClose(); });
  QObject::connect(FRotateDialog.get(), &QDialog::finished, [this](int) { RotateDialogClose(); });
  // While a dialog is open a new value only redraws the view, where the form outlines the section
  // as it would become. The value reaches the point when the dialog closes.
  const auto redraw = [this](TqeVentValueForm&) { Redraw(); };
  FScaleDialog->OnValueChange = redraw;
  FRotateDialog->OnValueChange = redraw;
}

TqeSplineEditVentComponentA::~TqeSplineEditVentComponentA() = default;

// The remembered menu point may be the one just removed, so it is dropped before anyone is told. A
// dialog closed afterwards then finds no point and stores nothing. OnChange(false) reports the
// change without asking for a new preview.
void TqeSplineEditVentComponentA::RemovePointClick() {
  TpuSplineEditComponentA::RemovePointClick();
  FMenuPoint = nullptr;
  if (OnChange) OnChange(false);
}

void TqeSplineEditVentComponentA::AddPointClick() {
  TpuSplineEditComponentA::AddPointClick();
  if (OnChange) OnChange(false);
}

// Decides which of the added items apply to the spot under the mouse and remembers the point for
// the dialogs. FMenuPoint stays set after the menu closes, because Scale and Rotate work on it
// later. The flags have to be set before the base class shows the menu.
void TqeSplineEditVentComponentA::ShowMenu() {
  TSysSpline* spline = nullptr;
  FMenuPoint = nullptr;
  const bool over = PickControlPoint(FMenuPoint, spline);
  for (size_t i = BaseItemCount; i < Menu.Items.size(); ++i) Menu.Items[i].Enabled = over;
  if (over && spline) {
    const bool end = FMenuPoint == spline->FirstPoint || FMenuPoint == spline->LastPoint;
    // With linear scaling only the first and the last point can be given a scale; the points
    // between them keep the item disabled.
    if (LinearScaling && !end) Menu.Items[ScaleItem].Enabled = false;
    Menu.Items[RotateItem].Enabled = RotationAllowed;
  } else {
    // The pick may have left a point here without its spline, so it is cleared. Away from a point
    // only Preview remains usable among the added items.
    FMenuPoint = nullptr;
    Menu.Items[PreviewItem].Enabled = true;
  }
  TpuSplineEditComponentA::ShowMenu();
}

// Loads the point's stored scale into the dialog and shows it without blocking. The result is
// fetched by ScaleDialogClose, so the point must still be remembered by then.
void TqeSplineEditVentComponentA::ScaleClick() {
  if (!FMenuPoint) return;
  TqeVentSplineCPInfo& info = AttachVentSplineCPInfo(*FMenuPoint);
  FScaleDialog->Value = info.Scaling;
  FScaleDialog->Changed = false;
  FScaleDialog->show();
}

void TqeSplineEditVentComponentA::RotateClick() {
  if (!FMenuPoint) return;
  TqeVentSplineCPInfo& info = AttachVentSplineCPInfo(*FMenuPoint);
  // The point stores radians and the dialog shows degrees with the opposite sign: a stored -pi/2
  // appears as 90.
  FRotateDialog->Value = static_cast<float>(-info.Rotation * 180.0 / std::numbers::pi);
  FRotateDialog->Changed = false;
  FRotateDialog->show();
}

// Compares the values themselves, so closing the dialog with the stored scale still in it causes
// no new preview.
void TqeSplineEditVentComponentA::ScaleDialogClose() {
  if (!FMenuPoint) return;
  TqeVentSplineCPInfo& info = AttachVentSplineCPInfo(*FMenuPoint);
  if (FScaleDialog->Value == info.Scaling) return;
  info.Scaling = FScaleDialog->Value;
  if (OnChange) OnChange(true);
}

// Relies on the Changed flag instead of comparing values, since a rotation taken to degrees and
// back need not give exactly the same float.
void TqeSplineEditVentComponentA::RotateDialogClose() {
  if (!FMenuPoint || !FRotateDialog->Changed) return;
  // Inverse of the conversion in RotateClick: 90 degrees becomes 90 / -180 * pi = -pi/2.
  AttachVentSplineCPInfo(*FMenuPoint).Rotation = static_cast<float>(FRotateDialog->Value / -180.0 * std::numbers::pi);
  if (OnChange) OnChange(true);
}

// ---- The form

TOVentFeatureBaseForm::TOVentFeatureBaseForm(TComponent* owner, QWidget* window) : TOFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Create vent"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OVentFBF_Caption"));
  // The groups are placed by GroupSettingsCollapse, one under the other.

  GroupSettings = NewGroup(ClientPanel, "GroupSettings", "Settings", "!Mordana_Common_GroupSettings");
  auto* settings = new QGridLayout(GroupSettings);
  LabelVentName = NewLabel(GroupSettings, "LabelVentName", "Name", "!Mordana_OVentFBF_VentName");
  settings->addWidget(LabelVentName, 0, 0);
  ComboBoxVentName = new QComboBox(GroupSettings);
  ComboBoxVentName->setObjectName(QStringLiteral("ComboBoxVentName"));
  ComboBoxVentName->setMinimumWidth(150);
  settings->addWidget(ComboBoxVentName, 0, 1, 1, 2);
  ChBoxSolidModel = NewCheckBox(GroupSettings, "ChBoxSolidModel", "Solid", false, "!Mordana_OVentFBF_SolidModel");
  settings->addWidget(ChBoxSolidModel, 1, 0);
  ChBoxFilletStart =
      NewCheckBox(GroupSettings, "ChBoxFilletStart", "Fillet start", false, "!Mordana_OVentFBF_FilletStart");
  settings->addWidget(ChBoxFilletStart, 1, 1);
  ChBoxFilletEnd = NewCheckBox(GroupSettings, "ChBoxFilletEnd", "Fillet end", false, "!Mordana_OVentFBF_FilletEnd");
  settings->addWidget(ChBoxFilletEnd, 1, 2);
  ChBox3DStart = NewCheckBox(GroupSettings, "ChBox3DStart", "3D start", false, "!Mordana_OVentFBF_3DStart");
  settings->addWidget(ChBox3DStart, 2, 1);
  ChBox3DEnd = NewCheckBox(GroupSettings, "ChBox3DEnd", "3D end", false, "!Mordana_OVentFBF_3DEnd");
  settings->addWidget(ChBox3DEnd, 2, 2);
  lblDistAtMouse = NewLabel(GroupSettings, "lblDistAtMouse", "Distance at mouse pointer: -",
                            "!Mordana_IDifferenceMapBFBF_DistAtMousePointer");
  settings->addWidget(lblDistAtMouse, 3, 0, 1, 3);
  BtnInitialize = NewButton(GroupSettings, "BtnInitialize", "&Initialize", "!Mordana_OVentFeature_Initialize");
  BtnInitialize->setToolTip(QStringLiteral("Initialize spline settings"));
  BtnClear = NewButton(GroupSettings, "BtnClear", "&Clear", "!Mordana_OVentFeature_Clear");
  BtnClear->setToolTip(QStringLiteral("Clear the spline"));
  BtnAutoGenerate = NewButton(GroupSettings, "BtnAutoGenerate", "&Extra", "!Mordana_OVentFeature_Auto");
  BtnAutoGenerate->setToolTip(QStringLiteral("Insert extra points"));
  BtnPreview = NewButton(GroupSettings, "BtnPreview", "Preview", "!Mordana_Common_&Preview");
  BtnPreview->setToolTip(QStringLiteral("Preview the vent"));
  settings->addWidget(BtnInitialize, 4, 0);
  settings->addWidget(BtnClear, 4, 1);
  settings->addWidget(BtnAutoGenerate, 4, 2);
  settings->addWidget(BtnPreview, 5, 0, 1, 3);

  GroupVisualization = NewGroup(ClientPanel, "GroupVisualization", "Visualization", "!Mordana_OVentFBF_Visualization");
  auto* vis = new QGridLayout(GroupVisualization);
  Label17 = NewLabel(GroupVisualization, "Label17", "Transparency", "!Mordana_OVentFBF_Transparency");
  TBTransparency = VentFormTrackBar(GroupVisualization, "TBTransparency", 255 / kVentFormTransparencyStep);
  LabelPointDragging =
      NewLabel(GroupVisualization, "LabelPointDragging", "Point Dragging", "!Mordana_OVentFBF_PointDragging");
  TBDragParameter = VentFormTrackBar(GroupVisualization, "TBDragParameter", kVentFormDragSteps);
  ChBoxAutoPreview =
      NewCheckBox(GroupVisualization, "ChBoxAutoPreview", "Auto preview", false, "!Mordana_OVentFBF_AutoPreview");
  vis->addWidget(Label17, 0, 0);
  vis->addWidget(TBTransparency, 0, 1);
  vis->addWidget(LabelPointDragging, 1, 0);
  vis->addWidget(TBDragParameter, 1, 1);
  vis->addWidget(ChBoxAutoPreview, 2, 0, 1, 2);

  GroupLinks = NewGroup(ClientPanel, "GroupLinks", "Links", "!Mordana_Common_GroupLinks");
  auto* links = new QGridLayout(GroupLinks);
  // Builds one link row and sets the form's own members, as the label, list and button are passed
  // as references to pointers. A new link type needs a row here, an entry in ShowLinks and a click
  // handler.
  const auto row = [&](int r, QLabel*& label, const char* labelName, const char* caption, QListWidget*& list,
                       const char* listName, QPushButton*& button, const char* buttonName) {
    label = NewLabel(GroupLinks, labelName, caption);
    list = VentFormLinkList(GroupLinks, listName);
    button = NewButton(GroupLinks, buttonName, "Add", nullptr);
    links->addWidget(label, r, 0);
    links->addWidget(list, r, 1);
    links->addWidget(button, r, 2);
  };
  row(0, LabelRefOuter, "LabelRefOuter", "Outer", ListBoxOuter, "ListBoxOuter", BtnAddOuterLink, "BtnAddOuterLink");
  row(1, LabelRefInnerOffset, "LabelRefInnerOffset", "Offset-inner", ListBoxOffsetInner, "ListBoxOffsetInner",
      BtnAddOffsetInnerLink, "BtnAddOffsetInnerLink");
  row(2, LabelRefOuterOffset, "LabelRefOuterOffset", "Offset-outer", ListBoxOffsetOuter, "ListBoxOffsetOuter",
      BtnAddOffsetOuterLink, "BtnAddOffsetOuterLink");
  row(3, LabelRefVentModelInner, "LabelRefVentModelInner", "Vent inner", ListBoxVentModelInner, "ListBoxVentModelInner",
      BtnAddVentModelInnerLink, "BtnAddVentModelInnerLink");
  BtnClearLinks = NewButton(GroupLinks, "BtnClearLinks", "Clear", nullptr);
  links->addWidget(BtnClearLinks, 4, 2);
  FitGroups({GroupSettings, GroupVisualization, GroupLinks}, [this] { GroupSettingsCollapse(); });
  // The form's height follows its groups (GroupSettingsCollapse), not the
  // layout's size hint.
  layout()->setSizeConstraint(QLayout::SetNoConstraint);
  // Places the groups for the first time. It must come after all three are filled, because the
  // common width is taken from their size hints.
  GroupSettingsCollapse();

  // Every change of the choice but the form's own filling (a script's too).
  connect(ComboBoxVentName, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          [this](int) { ComboBoxVentNameChange(true); });
  // clicked is not emitted by setChecked, so filling the boxes from the feature does not run these
  // handlers. A change of state made in code has to reach the feature by another way.
  connect(ChBoxFilletStart, &QCheckBox::clicked, this, [this] { ChBoxFilletStartClick(); });
  connect(ChBoxFilletEnd, &QCheckBox::clicked, this, [this] { ChBoxFilletEndClick(); });
  connect(ChBox3DStart, &QCheckBox::clicked, this, [this] { ChBox3DStartClick(); });
  // Both 3D boxes share one handler, which copies the state of both to the feature.
  connect(ChBox3DEnd, &QCheckBox::clicked, this, [this] { ChBox3DStartClick(); });
  connect(ChBoxSolidModel, &QCheckBox::clicked, this, [this] { EditFieldsChange(); });
  connect(ChBoxAutoPreview, &QCheckBox::clicked, this, [this] { ChBoxAutoPreviewClick(); });
  // Unlike clicked, valueChanged is emitted for setValue too, so loading the settings also runs
  // the two slider handlers when the position changes.
  connect(TBTransparency, &QSlider::valueChanged, this, [this] { TBTransparencyChange(); });
  connect(TBDragParameter, &QSlider::valueChanged, this, [this] { TBDragParameterChange(); });
  connect(BtnInitialize, &QPushButton::clicked, this, [this] { BtnInitializeClick(true); });
  connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  connect(BtnAutoGenerate, &QPushButton::clicked, this, [this] { BtnAutoGenerateClick(); });
  connect(BtnPreview, &QPushButton::clicked, this, [this] { BtnPreviewClick(); });
  connect(BtnClearLinks, &QPushButton::clicked, this, [this] { BtnClearLinksClick(); });
  connect(BtnAddOuterLink, &QPushButton::clicked, this, [this] { BtnAddOuterLinkClick(); });
  connect(BtnAddOffsetInnerLink, &QPushButton::clicked, this, [this] { BtnAddOffsetInnerLinkClick(); });
  connect(BtnAddOffsetOuterLink, &QPushButton::clicked, this, [this] { BtnAddOffsetOuterLinkClick(); });
  connect(BtnAddVentModelInnerLink, &QPushButton::clicked, this, [this] { BtnAddVentModelInnerLinkClick(); });
}

TOVentFeatureBaseForm::~TOVentFeatureBaseForm() = default;

// Null when the form has no feature or one of another class. The handlers can run in that state,
// so each use checks the result.
TOVentFeature* TOVentFeatureBaseForm::Feature() const { return dynamic_cast<TOVentFeature*>(GetFeature()); }

void TOVentFeatureBaseForm::Redraw() {
  if (FAssemblyForm) FAssemblyForm->InvalidateView();
}

// Tells whether an item belongs in the combo box: it must be usable, of the kind the form edits,
// allowed for the current ear and possible in the chosen build mode.
bool TOVentFeatureBaseForm::Offers(const TVent& item) const {
  TOVentFeature* f = Feature();
  if (!f) return false;
  // A withdrawn item is still listed if it is the one stored in the feature; otherwise opening an
  // old vent would lose its choice.
  if (!item.Active && item.ID != f->GetSelectedVentID()) return false;
  // The form shows vents or sound bores, never both: with GetVentGUI true only items with
  // SoundBore false pass, and the other way round.
  if (item.SoundBore != !f->GetVentGUI()) return false;
  const THearingInstrumentRestriction* r = item.GetRestriction();
  // Without an order only an unrestricted item can apply.
  const bool allowed =
      f->Ear && f->MaterialsFile ? r->IsSatisfied(*f->Ear, *f->MaterialsFile) : r->GetCategory() == hircNone;
  if (!allowed) return false;
  // Half vents are not offered for a solid model. Sound bores are not subject to this rule.
  return !(f->GetVentGUI() && f->GetSolidModel() && VentKindOf(&item) == TVentKind::Half);
}

// Fills the combo box and FIndexList side by side, so that a combo index is also the index of the
// item's ID. Both must get their entries together. The blocker is needed because clearing and
// adding change the current index, and the change handler would overwrite the feature's stored ID.
void TOVentFeatureBaseForm::FillCombo() {
  TOVentFeature* f = Feature();
  const QSignalBlocker block(ComboBoxVentName);
  ComboBoxVentName->clear();
  FIndexList.clear();
  const std::string none = FAssemblyForm ? FAssemblyForm->Text(kNoneKey, kNoneText) : std::string(kNoneText);
  ComboBoxVentName->addItem(QString::fromStdString(none));
  // Row 0 means no vent and has an empty ID, which keeps the two lists aligned.
  FIndexList.emplace_back();
  if (f && f->MaterialsFile) {
    const TVentList* list = f->GetVentGUI() ? f->MaterialsFile->GetVents() : f->MaterialsFile->GetSoundBores();
    for (int32_t i = 0; list && i < list->Count(); ++i) {
      const TVent* item = list->Items(i);
      if (!item || !Offers(*item)) continue;
      ComboBoxVentName->addItem(QString::fromStdString(item->Name));
      FIndexList.push_back(item->ID);
    }
  }
  // Row 0 is the fallback when nothing is stored or the stored ID is not offered. With IDs "", A
  // and B and a stored B the result is 2.
  int index = 0;
  if (f && !f->GetSelectedVentID().empty())
    for (size_t i = 1; i < FIndexList.size(); ++i)
      if (FIndexList[i] == f->GetSelectedVentID()) index = static_cast<int>(i);
  ComboBoxVentName->setCurrentIndex(index);
}

// Shows the effective fillet state. The feature keeps three values: 0 is on, 1 is off and 2
// follows the vent's own setting, so a box with value 2 is ticked only if the selected vent asks
// for that fillet.
void TOVentFeatureBaseForm::RefreshFilletBoxes() {
  TOVentFeature* f = Feature();
  if (!f) return;
  // The earlier value is put back instead of false, because FormShow reaches this with the flag
  // already set. Clearing it here would make the following BtnInitializeClick reset a finished
  // spline.
  const bool was = FUpdating;
  FUpdating = true;
  const TVent* v = f->Vent;
  ChBoxFilletStart->setChecked(f->GetApplyFilletStart() == 0 ||
                               (f->GetApplyFilletStart() == 2 && v && v->CreateStartFillet));
  ChBoxFilletEnd->setChecked(f->GetApplyFilletEnd() == 0 || (f->GetApplyFilletEnd() == 2 && v && v->CreateEndFillet));
  FUpdating = was;
}

// Replaces the point editor by a new one set up for the current vent and links. The old editor's
// dialogs and its remembered menu point go with it, so this is also the way to drop references to
// points that no longer exist.
void TOVentFeatureBaseForm::RemakeSplineEditor() {
  TOVentFeature* f = Feature();
  if (!f) return;
  FSplineEditor = std::make_unique<TqeSplineEditVentComponentA>();
  TqeSplineEditVentComponentA& e = *FSplineEditor;
  // The editor works directly on the feature's spline list, so edits need no copying back.
  e.SplineList = &f->GetSplineList();
  TSysModel* outer = f->GetLink(TOVentFeature::vlOuter) ? f->GetLink(TOVentFeature::vlOuter)->GetModel() : nullptr;
  // Points lie on the outer link's model, or on the input model if there is no outer model or the
  // vent is shaped by plane controls.
  e.Model = !outer || f->PlaneControlMode() ? f->GetInputModel() : outer;
  e.AssemblyForm = FAssemblyForm;
  e.ShowAllPoints();
  e.SetDragParameter(f->GetPointDrag());
  e.DragStartPointFixed = true;
  e.DragEndPointFixed = true;
  e.HandleAsCyclicSpline = false;
  e.HandleAsNonCyclicSpline = true;
  // The flag tells whether the channel is to be computed again or the view only refreshed.
  e.OnChange = [this](bool preview) { PreviewChanged(preview); };
  e.LinearScaling = f->Vent && f->Vent->LinearScaling;
  e.RotationAllowed = VentKindOf(f->Vent) == TVentKind::Collection;
}

// Refills the four link lists from the feature. Call it after any change of a link, since the
// lists do not follow the feature by themselves.
void TOVentFeatureBaseForm::ShowLinks() {
  TOVentFeature* f = Feature();
  if (!f) return;
  const std::pair<QListWidget*, TOVentFeature::TVentLink> lists[] = {
      {ListBoxOuter, TOVentFeature::vlOuter},
      {ListBoxOffsetInner, TOVentFeature::vlOffsetInner},
      {ListBoxOffsetOuter, TOVentFeature::vlOffsetOuter},
      {ListBoxVentModelInner, TOVentFeature::vlVentModelInner}};
  for (const auto& [list, link] : lists) {
    std::vector<std::string> names;
    f->LinkNames(link, names);
    list->clear();
    for (const std::string& n : names) list->addItem(QString::fromStdString(n));
  }
}

void TOVentFeatureBaseForm::FeatureFormShown() {
  TOFeatureBaseForm::FeatureFormShown();
  ShowLinks();
}

// Brings the form in line with the feature. The order matters: the vent is refreshed before the
// spline editor reads it, the combo box is filled before its change handler looks at the current
// row, and the base class comes last.
void TOVentFeatureBaseForm::FormShow() {
  FPendingPreview = false;
  if (CompactLayout) {
    if (FAssemblyForm) FAssemblyForm->ApplyTheme(AsObject());
    // A value of zero or more is a fixed drag parameter, so the slider for it is hidden. A
    // negative value leaves the choice to the user.
    if (VentPointDragging >= 0) {
      // The customisation fixes point dragging: the box takes the row of
      // the hidden track bar and the group ends under it.
      LabelPointDragging->setVisible(false);
      TBDragParameter->setVisible(false);
      QLayout* vis = GroupVisualization->layout();
      QMargins m = vis->contentsMargins();
      m.setBottom(5);
      vis->setContentsMargins(m);
      // The group first gets the height its layout asks for, so that activate can give the box its
      // final place. Only then can the height be cut to the box: at y 30 and 20 high it becomes
      // 55.
      GroupVisualization->SetHeight(vis->totalSizeHint().height());
      vis->activate();
      const QRect box = ChBoxAutoPreview->geometry();
      GroupVisualization->SetHeight(box.y() + box.height() + 5);
      GroupSettingsCollapse();
    }
    GroupVisualization->SetCollapsed(true);
    GroupLinks->SetCollapsed(true);
  } else if (VentPointDragging >= 0) {
    LabelPointDragging->setVisible(false);
    TBDragParameter->setVisible(false);
  }
  TOVentFeature* f = Feature();
  if (FAssemblyForm && f) {
    FeatureFormShown();
    f->SetPointDrag(VentPointDragging);
    // RemakeSplineEditor reads linear scaling and the permission to rotate from the feature's
    // vent, so the vent has to be up to date first.
    f->RefreshVent(true);
    RemakeSplineEditor();
    if (!f->GetVentGUI())
      setWindowTitle(QString::fromStdString(
          FAssemblyForm->Text(TOVentFeature::kSoundBoreCaptionKey, TOVentFeature::kSoundBoreCaptionText)));
    f->SetTransparencyLevel(f->GetTransparencyLevel());
  } else if (f && !f->GetVentGUI()) {
    setWindowTitle(QString::fromLatin1(TOVentFeature::kSoundBoreCaptionText));
  }
  // Without an assembly form the branch above is skipped, but the mouse handlers still need an
  // editor.
  if (f && !FSplineEditor) RemakeSplineEditor();
  FillCombo();
  if (f) {
    if (TPModelFeature* outer = f->GetLink(TOVentFeature::vlOuter); outer && outer->GetModel()) {
      // A copy is coloured and made transparent so that the linked feature's own model keeps its
      // look. For a tube it is also the surface on which the last point slides.
      FOuterCopy = std::make_unique<TSysModel>();
      FOuterCopy->Assign(*outer->GetModel());
      FOuterCopy->Color = kVentFormOuterColour;
      FOuterCopy->TransparencyLevel = kVentFormOuterTransparency;
    }
    RefreshFilletBoxes();
    f->GetColorMap().PlaceRight();
    SetupOutlineEditors(false);
    f->SetupComponent(false);
    f->PlaneControlPolyline();
    f->GetPlaneControls().SetModel(f->OutputMesh());
    // With the flag set, the change handler leaves a completed spline's scales, outlines and
    // controls alone and ends with a full preview. The same call without it would count as
    // choosing a new vent.
    FUpdating = true;
    ComboBoxVentNameChange(false);
    FUpdating = false;
  }
  TOFeatureBaseForm::FormShow();
}

// Takes back what was set up for display: the output mesh returns to transparency 0 and is flagged
// for rendering anew, the outer copy is freed, and Apply is enabled for the next opening.
void TOVentFeatureBaseForm::FormHide() {
  TOFeatureBaseForm::FormHide();
  if (TOVentFeature* f = Feature(); f && f->OutputMesh()) {
    f->OutputMesh()->TransparencyLevel = 0;
    f->OutputMesh()->RenderInvalid = 1;
  }
  FOuterCopy.reset();
  SetApplyEnabled(true);
}

// Makes the selected row the feature's vent and brings fillets, spline data and editor in line
// with it. byUser is false only for the call from FormShow, which must keep the stored fillet
// choices.
void TOVentFeatureBaseForm::ComboBoxVentNameChange(bool byUser) {
  TOVentFeature* f = Feature();
  SetApplyEnabled(true);
  if (!f) return;
  const int index = ComboBoxVentName->currentIndex();
  // Without a materials file the combo box holds only "[NONE]": the stored
  // choice stays until a file can name it.
  if (f->MaterialsFile) {
    // Row 0 and rows beyond the list give an empty ID, so no vent is selected.
    f->SetSelectedVentID(index > 0 && static_cast<size_t>(index) < FIndexList.size()
                             ? FIndexList[static_cast<size_t>(index)]
                             : std::string());
    const TVentList* list = f->GetVentGUI() ? f->MaterialsFile->GetVents() : f->MaterialsFile->GetSoundBores();
    f->Vent = list ? list->Find(f->GetSelectedVentID()) : nullptr;
  }
  if (byUser) {
    // A new choice drops earlier manual settings: value 2 makes both fillets follow the new vent
    // again.
    f->SetApplyFilletStart(2);
    f->SetApplyFilletEnd(2);
  }
  RefreshFilletBoxes();
  // Old point data has to go before the editor is made again for the new vent. Outside FormShow
  // this call also clears the sketch and redraws without computing a preview.
  BtnInitializeClick(false);
  RemakeSplineEditor();
  // Only the opening form computes the channel here. After a choice by the user it waits for
  // Preview, a double click or an edit with auto preview.
  if (FUpdating) PreviewChanged(true);
  BtnAutoGenerate->setEnabled(!f->PlaneControlMode());
}

// Resets what belongs to the former vent: the scales and rotations of the points, both 3D
// outlines, the plane controls and the sketch points. The control points stay where they are;
// removing them is left to BtnClearClick.
void TOVentFeatureBaseForm::BtnInitializeClick(bool fromUser) {
  (void)fromUser;
  TOVentFeature* f = Feature();
  ClearSketch();
  FPicked = nullptr;
  if (!f) return;
  // A complete spline is spared while the form is opening, because its data was loaded with the
  // feature. An incomplete one is reset even then.
  if (!(FUpdating && f->GetSpline()->AllSet)) {
    for (TSysVertex* v : f->GetSpline()->Points())
      if (TqeVentSplineCPInfo* info = VentSplineCPInfoOf(v)) info->Reset();
    f->GetStartSplines3D()->Clear();
    f->GetEndSplines3D()->Clear();
    f->GetPlaneControls().Clear();
    f->GetInternalSketchPoints()->Clear();
  }
  // While the form opens, ComboBoxVentNameChange calls PreviewChanged itself, so a call here would
  // be redundant.
  if (!FUpdating) PreviewChanged(false);
  SetApplyEnabled(true);
  Redraw();
}

// Removes the spline itself, not just its settings. The editor is remade right afterwards because
// it may still refer to points that are gone.
void TOVentFeatureBaseForm::BtnClearClick() {
  TOVentFeature* f = Feature();
  if (!f) return;
  f->ClearSpline();
  RemakeSplineEditor();
  RebuildFeature();
  Redraw();
  SetApplyEnabled(true);
}

// The editor may be working on the model of the outer link, so it is made again as soon as the
// links change. The handlers that add a link follow the same order.
void TOVentFeatureBaseForm::BtnClearLinksClick() {
  if (TOVentFeature* f = Feature()) f->ClearLinks();
  RemakeSplineEditor();
  ShowLinks();
}

// The cast yields null for a candidate that is not a TFeature, and that null is what the feature
// receives.
void TOVentFeatureBaseForm::BtnAddOuterLinkClick() {
  if (TOVentFeature* f = Feature()) f->SetLinkOuter(dynamic_cast<TFeature*>(GetFeatureLinkCandidate(FAssemblyForm)));
  RemakeSplineEditor();
  ShowLinks();
}

void TOVentFeatureBaseForm::BtnAddOffsetInnerLinkClick() {
  if (TOVentFeature* f = Feature())
    f->SetLinkOffsetInner(dynamic_cast<TFeature*>(GetFeatureLinkCandidate(FAssemblyForm)));
  RemakeSplineEditor();
  ShowLinks();
}

void TOVentFeatureBaseForm::BtnAddOffsetOuterLinkClick() {
  if (TOVentFeature* f = Feature())
    f->SetLinkOffsetOuter(dynamic_cast<TFeature*>(GetFeatureLinkCandidate(FAssemblyForm)));
  RemakeSplineEditor();
  ShowLinks();
}

void TOVentFeatureBaseForm::BtnAddVentModelInnerLinkClick() {
  if (TOVentFeature* f = Feature())
    f->SetLinkVentModelInner(dynamic_cast<TFeature*>(GetFeatureLinkCandidate(FAssemblyForm)));
  RemakeSplineEditor();
  ShowLinks();
}

void TOVentFeatureBaseForm::BtnAutoGenerateClick() {
  if (TOVentFeature* f = Feature()) f->AddExtraPoints();
  SetApplyEnabled(true);
}

void TOVentFeatureBaseForm::BtnPreviewClick() {
  if (Feature()) PreviewChanged(true);
  SetApplyEnabled(true);
}

// Stacks the groups with gaps of 5 and gives them the width of the widest size hint. Heights are
// taken as they are, so a collapsed group pulls up those below it. With heights 180, 25 and 25
// from y 0, the tops are 0, 185 and 215 and the bottom is 240.
void TOVentFeatureBaseForm::GroupSettingsCollapse() {
  int width = 0;
  for (TvoGroup* g : {GroupSettings, GroupVisualization, GroupLinks}) width = std::max(width, g->sizeHint().width());
  GroupSettings->setGeometry(0, GroupSettings->y(), width, GroupSettings->height());
  GroupVisualization->setGeometry(0, GroupSettings->y() + GroupSettings->height() + 5, width,
                                  GroupVisualization->height());
  GroupLinks->setGeometry(0, GroupVisualization->y() + GroupVisualization->height() + 5, width, GroupLinks->height());
  const int bottom = GroupLinks->y() + GroupLinks->height();
  ClientPanel->setFixedSize(width, bottom);
  // A Qt height leaves out the window frame, which the window system adds.
  const int top = layout()->contentsMargins().top();
  // Leaves room below the groups for three button heights and a margin of 20. With a top margin of
  // 10, a bottom of 240 and buttons 24 high, the height is 10 + 240 + 72 + 20 = 342.
  setFixedHeight(top + bottom + 3 * BtnApply->sizeHint().height() + 20);
}

// A click replaces the vent's default by an explicit choice, 0 for on and 1 for off. It holds
// until another vent is chosen.
void TOVentFeatureBaseForm::ChBoxFilletStartClick() {
  TOVentFeature* f = Feature();
  if (!FUpdating && f) f->SetApplyFilletStart(ChBoxFilletStart->isChecked() ? 0 : 1);
  SetApplyEnabled(true);
}

void TOVentFeatureBaseForm::ChBoxFilletEndClick() {
  TOVentFeature* f = Feature();
  if (!FUpdating && f) f->SetApplyFilletEnd(ChBoxFilletEnd->isChecked() ? 0 : 1);
  SetApplyEnabled(true);
}

// Serves the start and the end box. CopySettingsToFeature writes both states, so it need not know
// which was clicked.
void TOVentFeatureBaseForm::ChBox3DStartClick() {
  CopySettingsToFeature();
  SetApplyEnabled(true);
  Redraw();
}

// Ticking the box computes a preview at once, so the view does not wait for the next edit.
// Unticking leaves the current preview in place.
void TOVentFeatureBaseForm::ChBoxAutoPreviewClick() {
  if (ChBoxAutoPreview->isChecked()) BtnPreviewClick();
}

// Position 4 sets level 60.
void TOVentFeatureBaseForm::TBTransparencyChange() {
  if (TOVentFeature* f = Feature()) f->SetTransparencyLevel(TBTransparency->value() * kVentFormTransparencyStep);
}

// Position 3 of 10 gives 0.3. The running editor holds its own value, given to it when it was
// made, so both the feature and the editor have to be told.
void TOVentFeatureBaseForm::TBDragParameterChange() {
  const float value = static_cast<float>(TBDragParameter->value()) / static_cast<float>(TBDragParameter->maximum());
  if (TOVentFeature* f = Feature()) f->SetPointDrag(value);
  if (FSplineEditor) FSplineEditor->SetDragParameter(value);
}

void TOVentFeatureBaseForm::CopySettingsToFeature() {
  TOFeatureBaseForm::CopySettingsToFeature();
  TOVentFeature* f = Feature();
  // While GetSettingsFromFeature fills the controls, those not yet filled still show old values.
  // Copying then would overwrite the feature with a mixture of both.
  if (FLoadingSettings || !f) return;
  f->SetPointDrag(static_cast<float>(TBDragParameter->value()) / static_cast<float>(TBDragParameter->maximum()));
  f->SetSolidModel(ChBoxSolidModel->isChecked());
  f->SetApplyStartSplines(ChBox3DStart->isChecked());
  f->SetApplyEndSplines(ChBox3DEnd->isChecked());
}

void TOVentFeatureBaseForm::GetSettingsFromFeature() {
  TOFeatureBaseForm::GetSettingsFromFeature();
  TOVentFeature* f = Feature();
  if (!f) return;
  FLoadingSettings = true;
  // Rounds to the nearest step, so a stored 0.3 returns to position 3 despite float error. Halves
  // go to the even step in the default rounding mode: 0.25 gives 2.5 and thus 2.
  TBDragParameter->setValue(static_cast<int>(std::nearbyint(TBDragParameter->maximum() * f->GetPointDrag())));
  ChBoxSolidModel->setChecked(f->GetSolidModel());
  ChBox3DStart->setChecked(f->GetApplyStartSplines());
  ChBox3DEnd->setChecked(f->GetApplyEndSplines());
  // Integer division shows a level between two steps as the lower one: 100 gives position 6.
  TBTransparency->setValue(f->GetTransparencyLevel() / kVentFormTransparencyStep);
  FLoadingSettings = false;
}

void TOVentFeatureBaseForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureBaseForm::RegisterLanguageKeys(filter);
  if (FAssemblyForm) FAssemblyForm->RegisterText(kNoneKey, kNoneText, filter);
}

// Common end of most edits. With Preview true the channel is computed again and its colour map
// updated; with false only the sketch is removed and the view redrawn. The sketch goes first
// because it outlines a section of the channel that is about to be replaced.
void TOVentFeatureBaseForm::PreviewChanged(bool Preview) {
  FPendingPreview = false;
  ClearSketch();
  FPicked = nullptr;
  TOVentFeature* f = Feature();
  if (Preview && f) {
    f->Preview();
    TRenderer* renderer = FAssemblyForm ? FAssemblyForm->GetRenderer() : nullptr;
    // The preview model can draw textures only with a handler, so it shares the renderer's. A
    // handler it already has is kept.
    if (TSysModel* m = f->GetPreviewModel(); m && renderer && !m->TextureHandler)
      m->TextureHandler = renderer->TextureHandler;
    f->UpdateColorMap();
    f->SetTransparencyLevel(f->GetTransparencyLevel());
  }
  SetApplyEnabled(true);
  Redraw();
}

// ---- Mouse

namespace {

// Distance of a point from the line through the ray: the part of the offset along the direction is
// taken away and the rest measured. For origin 0, direction (0, 0, 2) and point (3, 4, 7) the rest
// is (3, 4, 0), so the result is 5. Points behind the origin count as well.
float VentFormRayDistance(const TVector3f& p, const TVector3f& origin, const TVector3f& direction) {
  const TVector3f d = VectorNormalize3f(direction);
  const TVector3f op = VectorSub3f(p, origin);
  return VectorLength3f(VectorSub3f(op, VectorScale3f(d, VectorDot3f(op, d))));
}

// Shifting an outline lifts it off a curved surface, so its points are projected back on the
// model. Without a model it is only shifted.
void VentFormMoveOutline(TSysSplineList& list, const TVector3f& delta, TSysModel* model) {
  list.Transform(TranslationMatrix4x4f(delta.X, delta.Y, delta.Z), false, false);
  if (model)
    for (TSysSpline* s : list) s->ProjectPoints(model, false, false);
}

}  // namespace

// Binds the start and end outline editors to the feature's lists and to the surface chosen by
// OutlineModel. Snap also pulls the existing outlines onto that surface; the call from FormShow
// leaves them untouched.
void TOVentFeatureBaseForm::SetupOutlineEditors(bool Snap) {
  TOVentFeature* f = Feature();
  if (!f) return;
  TSysModel* model = OutlineModel();
  const std::pair<TpuSplineEditComponentA*, TSysSplineList*> editors[] = {
      {&f->GetStartEditor(), f->GetStartSplines3D()}, {&f->GetEndEditor(), f->GetEndSplines3D()}};
  for (const auto& [e, list] : editors) {
    e->SplineList = list;
    e->Model = model;
    e->AssemblyForm = FAssemblyForm;
    e->ShowAllPoints();
    if (Snap && model) list->SnapToModel(model, 0.001f);
    e->DragStartPointFixed = true;
    e->DragEndPointFixed = true;
    e->HandleAsCyclicSpline = false;
    e->HandleAsNonCyclicSpline = true;
    e->SetDragParameter(f->GetPointDrag());
    e->DragStartPointFixed = false;
    e->DragEndPointFixed = false;
    e->MovingSplineParameter = 0.1f;
  }
}

// Chooses the surface for the 3D outlines. A solid model uses the input model, except for a tube,
// which uses the outer one. Non-solid models use the outer one too, and without an outer model the
// input model serves in all cases.
TSysModel* TOVentFeatureBaseForm::OutlineModel() const {
  TOVentFeature* f = Feature();
  if (!f) return nullptr;
  TSysModel* outer = f->GetLink(TOVentFeature::vlOuter) ? f->GetLink(TOVentFeature::vlOuter)->GetModel() : nullptr;
  const bool tube = VentKindOf(f->Vent) == TVentKind::Tube;
  return (f->GetSolidModel() && !tube) || !outer ? f->GetInputModel() : outer;
}

// On false the outputs are left as they were, so callers set them beforehand and check the result
// before using them.
bool TOVentFeatureBaseForm::Ray(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) const {
  TOVentFeature* f = Feature();
  if (!FAssemblyForm || !f) return false;
  FAssemblyForm->ModelPointAt(origin, direction, f->GetInputModel(), x, y);
  return true;
}

// Switches the surface under the point editor for tubes; other kinds keep the one set in
// RemakeSplineEditor. It has to run before the editor handles the press or move, since the point
// is placed on whatever model is set then.
void TOVentFeatureBaseForm::ChooseTubeModel(const TVector3f& origin, const TVector3f& direction) {
  TOVentFeature* f = Feature();
  if (!f || !FSplineEditor || VentKindOf(f->Vent) != TVentKind::Tube) return;
  // A tube runs from the inner surface to the outer one: its first point
  // slides on the input model, its last on the Outer copy.
  TSysSpline& s = *f->GetSpline();
  const float size = f->GetControlPointRadius();
  const auto near = [&](TSysVertex* v) { return v && VentFormRayDistance(v->Position(), origin, direction) <= size; };
  // A complete spline goes by the point under the ray, an incomplete one by the point to be placed
  // next: none so far means the first point, on the input model, and one so far means the last, on
  // the outer copy. In other cases the surface chosen before stays.
  if ((s.AllSet && near(s.FirstPoint)) || (!s.AllSet && s.PointCount == 0)) {
    // Zero replaces the drag parameter that UserMouseDown may have set just before.
    FSplineEditor->SetDragParameter(0);
    FSplineEditor->Model = f->GetInputModel();
  } else if (((s.AllSet && near(s.LastPoint)) || (!s.AllSet && s.PointCount == 1)) && FOuterCopy) {
    FSplineEditor->SetDragParameter(0);
    FSplineEditor->Model = FOuterCopy.get();
  }
}

// The dragged polyline belongs to the sketch, so the pointer to it must be cleared together with
// the primitives or it would dangle.
void TOVentFeatureBaseForm::ClearSketch() {
  TOVentFeature* f = Feature();
  if (!f) return;
  f->GetSketch().SketchPrimitives->Clear();
  f->DraggedPolyline = nullptr;
}

// Outlines the channel's section nearest to the given end point. The sections come from the vent
// component, so before a channel has been built this only clears the old sketch.
void TOVentFeatureBaseForm::ShowSectionSketch(TSysVertex* point) {
  TOVentFeature* f = Feature();
  ClearSketch();
  const TqeSplineModelList* sections = f ? f->GetComponent().Sections.get() : nullptr;
  if (!sections || sections->Count() == 0) return;
  // The section the channel has at the point (the outermost sections may
  // lie beyond it, where the channel leaves the surface).
  const TqeSplineModelItem* item = nullptr;
  float best = 0;
  for (int32_t i = 0; i < sections->Count(); ++i) {
    const TqeSplineModelItem* s = sections->GetItem(i);
    const float d = VectorLength3f(VectorSub3f(s->GetPosition(), point->Position()));
    if (!item || d < best) {
      item = s;
      best = d;
    }
  }
  // The section's outline in its own plane; dragging it scales or turns the
  // end section.
  TSysSketch& sketch = f->GetSketch();
  // The sketch plane takes over the section's origin and axes, so the section's local x and y can
  // be used unchanged as sketch coordinates.
  sketch.PlaneOrigin = item->GetPosition();
  sketch.AxisU = item->GetXAxis();
  sketch.AxisV = item->GetYAxis();
  auto line = std::make_unique<T2DPrimitivePolyLine>();
  line->SetClosed(true);
  line->SetLineWidth(0);
  // Single points cannot be moved, so a drag acts on the outline as a whole.
  line->PointsEditable = false;
  line->Colour = 0x00FFFF;
  line->SetDrawLineWidth(3);
  line->SetThinLine(true);
  if (item->Splines && item->Splines->FirstSpline) {
    for (TSysVertex* v : item->Splines->FirstSpline->Points()) line->AddPoint({v->X, v->Y, 0});
  } else {
    // A section without a spline is drawn as a circle of 24 points, 15 degrees apart. The lower
    // limit of 0.5 keeps a very small section large enough to grab.
    const float r = std::max(item->MaxRadius, 0.5f);
    for (int i = 0; i < 24; ++i) {
      const float a = static_cast<float>(i) * 2.0f * std::numbers::pi_v<float> / 24.0f;
      line->AddPoint({r * std::cos(a), r * std::sin(a), 0});
    }
  }
  line->UpdateCompleteness(true);
  sketch.SketchPrimitives->Add(std::move(line));
}

T2DPrimitivePolyLine* TOVentFeatureBaseForm::DraggedPolyline() const {
  TOVentFeature* f = Feature();
  return f ? dynamic_cast<T2DPrimitivePolyLine*>(f->DraggedPolyline) : nullptr;
}

// Works only with an input model and a vent selected. On a complete spline the first taker wins:
// start outline, end outline, spline point, section sketch. On an incomplete one a click goes to
// the point editor to place the next point.
void TOVentFeatureBaseForm::UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureBaseForm::UserMouseDown(button, shift, x, y);
  TOVentFeature* f = Feature();
  if (!f || !f->GetInputModel() || ComboBoxVentName->currentIndex() < 1 || !FSplineEditor) return;
  // A fixed drag parameter is set again at each press because ChooseTubeModel may have set the
  // editor's to 0 during an earlier drag.
  if (VentPointDragging >= 0) {
    f->SetPointDrag(VentPointDragging);
    FSplineEditor->SetDragParameter(VentPointDragging);
  }
  // The result is not used, so a press on a plane control is also offered to the handlers below.
  f->GetPlaneControls().MouseDown(button, x, y);
  TVector3f origin{}, direction{0, 0, -1};
  const bool ray = Ray(x, y, origin, direction);
  if (ray) ChooseTubeModel(origin, direction);
  TSysSpline& spline = *f->GetSpline();
  if (shift.Contains(ssDouble)) {
    // A double click finishes a spline that has at least two points, while on a complete one it
    // asks for a preview. With fewer points it does nothing.
    if (!spline.AllSet && spline.PointCount > 1) {
      f->RefreshSplineDisplay(true);
      if (!spline.SelectedPoint) spline.SetSelectedPoint(spline.LastPoint);
      SetApplyEnabled(true);
    } else if (spline.AllSet) {
      BtnPreviewClick();
    }
  } else if (spline.AllSet) {
    if (ChBox3DStart->isChecked() && f->GetStartEditor().MouseDown(button, shift, x, y)) {
      SetApplyEnabled(true);
    } else if (ChBox3DEnd->isChecked() && f->GetEndEditor().MouseDown(button, shift, x, y)) {
      SetApplyEnabled(true);
    } else if (FSplineEditor->MouseDown(button, shift, x, y)) {
      // Start of a possible drag. UserMouseMove measures from here how far an end point has moved,
      // so that its outline can follow.
      if (TSysVertex* v = spline.SelectedPoint) FLastPosition = v->Position();
      f->SetPointDrag(VentPointDragging);
      SetApplyEnabled(true);
    } else if (button == mbLeft && ray) {
      TSysSketch& sketch = f->GetSketch();
      sketch.MouseDown(button, shift, origin, direction);
      T2DPrimitivePolyLine* line = nullptr;
      TMatrix4x4f m;
      sketch.GetPlaneMatrix(m);
      TVector3f hit{};
      // The loop does not stop at a hit, so the last polyline hit by the ray is taken.
      for (T2DPrimitive* p : *sketch.SketchPrimitives)
        if (auto* l = dynamic_cast<T2DPrimitivePolyLine*>(p); l && l->PickRay(origin, direction, m, hit)) line = l;
      if (line) {
        f->DraggedPolyline = line;
        // Factor 1 and angle 0 mean no change. UserMouseUp reads both from the line when the
        // button is released.
        line->ScaleFactor = 1;
        line->Angle = 0;
        // Shift chooses scaling and its absence rotation, so one drag never does both.
        line->SetScaleMode(shift.Contains(ssShift));
        line->SetRotateMode(!shift.Contains(ssShift));
        line->MouseDown(button, shift, origin, direction, m);
      }
    }
  } else {
    FSplineEditor->MouseDown(button, shift, x, y);
    f->RefreshSplineDisplay(false);
    if (spline.LastPoint) spline.SetSelectedPoint(spline.LastPoint);
    SetApplyEnabled(true);
  }
  Redraw();
}

// Returns true when the drag of an outline or of a spline point took the move. Hovering, turning a
// section and moving a plane control return false.
bool TOVentFeatureBaseForm::UserMouseMove(TShiftState shift, int32_t x, int32_t y) {
  TOVentFeature* f = Feature();
  if (!f) return TOFeatureBaseForm::UserMouseMove(shift, x, y);
  if (f->GetStartEditor().MouseMove(shift, x, y) || f->GetEndEditor().MouseMove(shift, x, y)) {
    SetApplyEnabled(true);
    Redraw();
    return true;
  }
  TVector3f origin{}, direction{0, 0, -1};
  const bool ray = Ray(x, y, origin, direction);
  if (T2DPrimitivePolyLine* line = DraggedPolyline(); line && ray) {
    TMatrix4x4f m;
    f->GetSketch().GetPlaneMatrix(m);
    line->MouseMove(shift, origin, direction, m);
  }
  if (FAssemblyForm) {
    TVector3f o{}, d{};
    // The distance is measured on the preview, so this ray is taken for the preview model and not
    // for the input model as in Ray.
    FAssemblyForm->ModelPointAt(o, d, f->GetPreviewModel(), x, y);
    // The ray becomes a segment 1000 units long: from (0, 0, 50) along (0, 0, -1) it ends at z =
    // -950. Surfaces further away are not measured.
    const TVector3f target{o.X + 1000 * d.X, o.Y + 1000 * d.Y, o.Z + 1000 * d.Z};
    bool hit = false;
    const float dist = f->DistanceAtRay(o, target, hit);
    const std::string key = FAssemblyForm->Text(kDistKey, kDistText);
    if (hit) {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, " %3.2f ", static_cast<double>(dist));
      lblDistAtMouse->setText(QString::fromStdString(key + buffer + FAssemblyForm->Text(kMmKey, kMmText)));
    } else {
      lblDistAtMouse->setText(QString::fromStdString(key + " -"));
    }
  }
  // A negative result means that no plane control moved.
  if (f->GetPlaneControls().MouseMove(shift, x, y) >= 0) SetApplyEnabled(true);
  if (!FSplineEditor) return false;
  TSysSpline& spline = *f->GetSpline();
  const bool active = f->GetInputModel() && ComboBoxVentName->currentIndex() >= 1;
  // Without the left button this is hovering: the section sketch appears at the first or last
  // point and vanishes at an inner one. Over empty space it stays, so that the mouse can travel
  // from the point to the outline and grab it.
  if (!shift.Contains(ssLeft) || !active) {
    TSysVertex* v = nullptr;
    if (active && !DraggedPolyline() && FSplineEditor->PickAt(x, y, v) && v) {
      if (v != spline.FirstPoint && v != spline.LastPoint) {
        ClearSketch();
        FPicked = nullptr;
      } else if (VentSplineCPInfoOf(v) && v != FPicked) {
        FPicked = v;
        ShowSectionSketch(v);
      }
    }
    Redraw();
    return false;
  }
  if (ray) ChooseTubeModel(origin, direction);
  bool taken = false;
  if (spline.AllSet && spline.PointCount > 1 && FSplineEditor->MouseMove(shift, x, y)) {
    taken = true;
    // The 3D outline at an end of the channel travels with its end point, by the same offset.
    if (TSysVertex* v = spline.SelectedPoint; v && (v == spline.FirstPoint || v == spline.LastPoint)) {
      const TVector3f p = v->Position();
      const TVector3f delta = VectorSub3f(p, FLastPosition);
      TSysSplineList* outline = v == spline.FirstPoint ? f->GetStartSplines3D() : f->GetEndSplines3D();
      VentFormMoveOutline(*outline, delta, f->GetInputModel());
      // The reference moves along, so each event adds only its own step: positions 10, 12 and 15
      // shift the outline by 2 and then by 3.
      FLastPosition = p;
    }
    SetApplyEnabled(true);
  }
  Redraw();
  return taken;
}

// Ends whichever drag is running, asking the plane controls first, then the section sketch, the
// spline and the outlines. Values are stored in the feature here, and a preview follows only if
// auto preview or a pending preview calls for it.
void TOVentFeatureBaseForm::UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureBaseForm::UserMouseUp(button, shift, x, y);
  TOVentFeature* f = Feature();
  if (!f || !FSplineEditor || !f->GetInputModel() || ComboBoxVentName->currentIndex() < 1) return;
  TPlaneControlList& controls = f->GetPlaneControls();
  if (const int32_t index = controls.MouseUp(button, x, y); index >= 0) {
    TSysSpline& points = *f->GetInternalSketchPoints();
    // The stored points are written anew from all controls, so that index i stays the i-th
    // control. A control of another type is stored as (0, 0, 0) rather than left out, which would
    // shift those after it.
    points.Clear();
    for (int32_t i = 0; i < controls.Count(); ++i) {
      const auto* c = dynamic_cast<const TControlPointInPlane*>(controls.Get(i));
      points.AddPoint({c ? c->U : 0.0f, c ? c->V : 0.0f, 0.0f});
    }
    f->GetComponent().UpdatePlaneSections(index);
    f->PlaneControlPolyline();
    if (ChBoxAutoPreview->isChecked())
      PreviewChanged(true);
    else
      Redraw();
    return;
  }
  TSysSpline& spline = *f->GetSpline();
  if (T2DPrimitivePolyLine* line = DraggedPolyline()) {
    TVector3f origin{}, direction{0, 0, -1};
    TMatrix4x4f m;
    f->GetSketch().GetPlaneMatrix(m);
    if (Ray(x, y, origin, direction)) line->MouseUp(button, shift, origin, direction, m);
    // The values are copied because ClearSketch below destroys the line.
    const float factor = line->ScaleFactor;
    const float angle = line->Angle;
    TSysVertex* picked = FPicked;
    if (picked && (picked == spline.FirstPoint || picked == spline.LastPoint)) {
      if (TqeVentSplineCPInfo* info = VentSplineCPInfoOf(picked)) {
        // The drag is relative to the shown section, so it is applied on top of the stored values:
        // 1.5 with a factor of 1.2 gives 1.8, while angles add up.
        info->Scaling *= factor;
        info->Rotation += angle;
      }
      // The neighbour takes half the change so that the channel widens or
      // turns smoothly into the end section.
      if (spline.PointCount > 2) {
        TSysVertex* neighbour = picked == spline.FirstPoint ? picked->Next : picked->Prev;
        if (TqeVentSplineCPInfo* info = neighbour ? VentSplineCPInfoOf(neighbour) : nullptr) {
          // A factor of 1.4 gives the neighbour 0.4 * 0.5 + 1 = 1.2.
          info->Scaling *= (factor - 1) * 0.5f + 1;
          info->Rotation += angle * 0.5f;
        }
      }
      if (ChBoxAutoPreview->isChecked() || FPendingPreview) PreviewChanged(true);
    }
    FPicked = nullptr;
    ClearSketch();
    Redraw();
    return;
  }
  if (FSplineEditor->MouseUp() && spline.AllSet) {
    f->RefreshSplineDisplay(true);
    if (ChBoxAutoPreview->isChecked() || FPendingPreview) PreviewChanged(true);
  } else if (f->GetStartEditor().MouseUp() || f->GetEndEditor().MouseUp()) {
    // Both outlines are snapped back to the surface, whichever of them was released.
    if (TSysModel* model = OutlineModel()) {
      f->GetStartSplines3D()->SnapToModel(model, 0.001f);
      f->GetEndSplines3D()->SnapToModel(model, 0.001f);
    }
    if (ChBoxAutoPreview->isChecked()) PreviewChanged(true);
  }
  Redraw();
}

// Computes, in model coordinates, the section outline that an open scale or rotate dialog would
// produce, without changing the point. On false Points is empty and nothing is to be drawn. At
// least three sections are needed because the first and the last are left out of the search.
bool TOVentFeatureBaseForm::PendingSection(std::vector<TVector3f>& Points) const {
  Points.clear();
  TOVentFeature* f = Feature();
  if (!f || !FSplineEditor) return false;
  const bool scaling = FSplineEditor->ScaleDialog().isVisible();
  const bool rotating = FSplineEditor->RotateDialog().isVisible();
  const TSysVertex* point = FSplineEditor->MenuPoint();
  const TqeSplineModelList* sections = f->GetComponent().Sections.get();
  if (!(scaling || rotating) || !point || !sections || sections->Count() < 3) return false;
  const TqeVentSplineCPInfo* info = VentSplineCPInfoOf(point);
  // A point without attached data counts as unscaled and unturned.
  const float stored = info ? info->Scaling : 1.0f;
  const float rotation = info ? info->Rotation : 0.0f;
  const TqeSplineModelItem* nearest = nullptr;
  float best = 0;
  for (int32_t i = 1; i <= sections->Count() - 2; ++i) {
    const TqeSplineModelItem* item = sections->GetItem(i);
    const float d = VectorLength3f(VectorSub3f(item->GetPosition(), point->Position()));
    if (!nearest || d < best) {
      nearest = item;
      best = d;
    }
  }
  if (!nearest || !nearest->Splines || !nearest->Splines->FirstSpline) return false;
  // The section as the dialog's value would make it: its scale relative to
  // the stored one (wider sections lose a little, as the channel does), or
  // its turn about the section's axis.
  float scale = 1;
  float angle = 0;
  if (scaling) {
    const float value = FSplineEditor->ScaleDialog().Value;
    // The shown section already contains the stored scale, so only the ratio is applied. Going
    // from 1.0 to 2.0 gives 2 - 0.15 = 1.85, and going to 0.8 gives 0.8 without a deduction. A
    // stored 0 would divide by zero and counts as ratio 1.
    scale = (stored != 0 ? value / stored : 1.0f) - 0.15f * std::max(value - 1.0f, 0.0f);
  } else {
    // This is the new rotation minus the stored one, given that the dialog's sign is reversed.
    // With -pi/2 stored, 90 in the dialog gives no turn and 120 gives a turn of -30 degrees.
    angle = -(rotation + FSplineEditor->RotateDialog().Value * std::numbers::pi_v<float> / 180.0f);
  }
  const float c = std::cos(angle), sn = std::sin(angle);
  for (TSysVertex* v : nearest->Splines->FirstSpline->Points()) {
    // Scaling and turning happen in the section's own plane; the section's matrix then carries the
    // point to its place in the model.
    const float x = v->X * scale, y = v->Y * scale;
    Points.push_back(PointTransform4x4f({x * c - y * sn, x * sn + y * c, v->Z}, nearest->GetMatrix()));
  }
  return !Points.empty();
}

// Draws the preview in both passes, the transparent outer surface of a tube in the later pass, and
// the section sketch, dialog marks and pending outline in pass 0.
void TOVentFeatureBaseForm::OpenGLDraw(int32_t mode) {
  TOFeatureBaseForm::OpenGLDraw(mode);
  TOVentFeature* f = Feature();
  if (!f) return;
  f->DrawPreview(mode);
  if (mode != 0 && FOuterCopy && FAssemblyForm && VentKindOf(f->Vent) == TVentKind::Tube) {
    TVector3f view{0, 0, 1};
    FAssemblyForm->GetViewDirection(view);
    // Transparent facets blend in the order they are drawn, so they are sorted for the current
    // view direction before each drawing.
    FOuterCopy->SortFacetsByDepth(view);
    DrawSysModel(FOuterCopy.get(), view, 1, false, 1, FAssemblyForm->GetRenderer(), true, 1.0f);
  }
  if (mode != 0 || !FSplineEditor) return;
  // The end section's outline that a drag scales or turns.
  if (TSysSketch& sketch = f->GetSketch(); sketch.SketchPrimitives->Count > 0 && FAssemblyForm) {
    TVector3f view{0, 0, 1};
    FAssemblyForm->GetViewDirection(view);
    sketch.Draw(view, false, true, 0);
  }
  if (!FSplineEditor->ScaleDialog().isVisible() && !FSplineEditor->RotateDialog().isVisible()) return;
  // Where the channel's inner part begins and ends.
  if (const TqeSplineModelList* sections = f->GetComponent().Sections.get(); sections && sections->Count() > 5)
    for (int32_t i : {5, sections->Count() - 5}) {
      // More than five sections are required so that both indices exist: 40 sections mark 5 and
      // 35, and the smallest case of 6 marks 5 and 1.
      const TqeSplineModelItem* item = sections->GetItem(i);
      DrawDisc3D(item->GetPosition(), item->GetZAxis(), kVentFormOuterColour, 0.5f);
    }
  std::vector<TVector3f> points;
  // The modulo in the loop joins the last point to the first and so closes the outline.
  if (PendingSection(points))
    for (size_t i = 0; i < points.size(); ++i)
      DrawLine3D(points[i], points[(i + 1) % points.size()], kVentFormPendingColour, 5);
}

// Ties the class name to a factory, through which an editor is made for an assembly form. The
// assembly form is passed on as the new form's owner argument, while the caller holds the object
// through the unique_ptr.
void RegisterVentEditor() {
  RegisterFeatureEditorClass("TOVentFeatureBaseForm", [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
    return std::make_unique<TOVentFeatureBaseForm>(document);
  });
}

namespace {
// Initialising this constant registers the editor at program start, before any form is asked for
// by name. The comma expression exists only to give the call a value.
const bool kVentEditorRegistered = (RegisterVentEditor(), true);
}  // namespace
