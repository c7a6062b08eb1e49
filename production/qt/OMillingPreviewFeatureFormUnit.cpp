/*
 * Slices a copy of the model for milling and shows the resulting paths, while the model itself
 * passes on unchanged. Values travel from the spins through CopyControlsToComponent into the
 * slicing component, Rebuild runs it, and OpenGLDraw paints the layers the component keeps. In the
 * milling edition a compact panel lies over the normal controls, feeds its edits into the main
 * spins, and has its values kept per faceplate system in the machine registry. FLoading silences
 * the change handlers while code fills controls, and FApplyEnabled decides whether a rebuild of
 * the visible form slices at all. The fixed record near the end saves the component's values and
 * some check boxes in the tree file.
 */
#include "production/qt/OMillingPreviewFeatureFormUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "editing/qt/OperationFormRecordsUnit.h"
#include "editing/qt/ProgressBarGaugeUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "formats/niFileFormatunit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "geometry/ImageHelpersUnit.h"
#include "geometry/puMiscUtilUnit.h"
#include "meshops/puCavityComponentB.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "platform/Registry.h"
#include "production/voCreateXYSlicesComponentA.h"
#include "view/qt/ValueEdits.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TOMillingPreviewFeatureForm);

namespace {

using TMillPreviewForm = TOMillingPreviewFeatureForm;

constexpr const char* kMillPreviewFailed = "Unable to perform milling preview (%s), try another set of parameters";
// A record of 512 bytes at the current data offset.
constexpr int32_t kMillPreviewBlockSize = 512 - 288;
// OpenGLDraw uses these for the offset model, the corrected slices and the slices before
// correction, in that order.
constexpr TColor kMillPreviewOffsetColour = 0xFF0000;
constexpr TColor kMillPreviewMillingColour = 0x008000;
constexpr TColor kMillPreviewSlicesColour = 0x0000FF;

// One row describes one spin. The pointer to member lets the constructor's loop store the new
// control in the right field of the form, and Name serves both as the object name and, with
// "Label" in front, as the name of its label.
struct TMillPreviewSpin {
  TPBSuperSpin* TMillPreviewForm::*Spin;
  const char* Name;
  const char* Label;
  const char* Unit;
  double Min, Max;
};

// The row order is the order on the form. Only the attack angle and the slice offset may go below
// 0; an empty unit means the row gets no unit label.
const TMillPreviewSpin kMillPreviewSpins[] = {
    {&TMillPreviewForm::PBSpinEditHeadRadius, "PBSpinEditHeadRadius", "Head Radius", "mm.", 0, 10},
    {&TMillPreviewForm::PBSpinEditProbeRadius, "PBSpinEditProbeRadius", "Probe Radius", "mm.", 0, 20},
    {&TMillPreviewForm::PBSpinEditProbeLength, "PBSpinEditProbeLength", "Probe Length", "mm.", 0, 999},
    {&TMillPreviewForm::PBSpinEditShoulderLength, "PBSpinEditShoulderLength", "Shoulder Length", "mm.", 0, 999},
    {&TMillPreviewForm::PBSpinEditArmRadius, "PBSpinEditArmRadius", "Arm Radius", "mm.", 0, 999},
    {&TMillPreviewForm::PBSpinEditAttackAngle, "PBSpinEditAttackAngle", "Attack Angle", "", -180, 180},
    {&TMillPreviewForm::PBSpinEditSliceDistance, "PBSpinEditSliceDistance", "Slice Distance", "mm.", 0, 999},
    {&TMillPreviewForm::PBSpinEditMillThickness, "PBSpinEditMillThickness", "Mill Thickness", "mm.", 0, 999},
    {&TMillPreviewForm::PBSpinEditSimplifyDistance, "PBSpinEditSimplifyDistance", "Simplify Dist.", "", 0, 999},
    {&TMillPreviewForm::PBSpinEditSmoothDistance, "PBSpinEditSmoothDistance", "Smooth Dist.", "", 0, 999},
    {&TMillPreviewForm::PBSpinEditSliceOffset, "PBSpinEditSliceOffset", "Slice Offset", "mm.", -999, 999},
};

QCheckBox* NewMillPreviewBox(QWidget* parent, const char* name, const char* text, bool checked) {
  auto* box = new QCheckBox(QString::fromLatin1(text), parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setChecked(checked);
  return box;
}

// A missing picture file is no error: the label simply stays empty. The file name is joined
// straight onto the application directory, with no separator added in between.
QLabel* NewMillPreviewPicture(QWidget* parent, const char* name, const char* file) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  const QString path = QString::fromStdString(GetApplicationDir()) + QString::fromLatin1(file);
  if (QFileInfo::exists(path)) label->setPixmap(QPixmap(path));
  return label;
}

}  // namespace

// The component is given its defaults first, the controls are built next, and the values are
// copied from component to controls last, so the defaults for the component's values have to be
// changed here and not in the spins.
TOMillingPreviewFeatureForm::TOMillingPreviewFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window),
      voCreateXYSlicesComponentA1(std::make_unique<TvoCreateXYSlicesComponentA>()) {
  setWindowTitle(QStringLiteral("Milling Preview"));
  TvoCreateXYSlicesComponentA& c = *voCreateXYSlicesComponentA1;
  c.SetHeadRadius(1.5f);
  c.SetProbeRadius(1.5f);
  c.SetProbeLength(20);
  c.SetShoulderLength(10);
  c.SetArmRadius(1.5f);
  c.SetSliceDistance(0.5f);
  c.RemoveSelfIntersections = false;
  c.AllowMultipleSlices = false;
  c.SetCorrectionStep(0.005f);
  c.SimplifySlices = true;
  c.SetSimplifyDistance(0.1f);
  c.SmoothSlices = true;
  c.SetSmoothDistance(0.05f);
  // This is only a starting value: Rebuild sets the result of SharpEdgeLimit before it slices a
  // model.
  c.SetRemoveSharpEdges(0.99f);
  c.CorrectSlices = false;

  auto* settings = new QVBoxLayout(PanelSettings);
  ImageMillingSetup = NewMillPreviewPicture(PanelSettings, "ImageMillingSetup", "images/Fresko/MillingSetup.bmp");
  settings->addWidget(ImageMillingSetup);
  auto* grid = new QGridLayout();
  for (const TMillPreviewSpin& s : kMillPreviewSpins) {
    auto* spin = NewRangeEdit<TPBSuperSpin>(PanelSettings, s.Name, s.Min, s.Max, 0, 2, 0.01);
    // The handler is attached after the spin has its range, so building the form does not reach
    // PBSpinEditChange, which uses BtnEKSkinApply, a button created much further down.
    spin->OnChangeValue = [this](TObject*) { PBSpinEditChange(); };
    this->*s.Spin = spin;
    QLabel* unit = *s.Unit ? new QLabel(QString::fromLatin1(s.Unit), PanelSettings) : nullptr;
    AddRow(grid, (std::string("Label") + s.Name).c_str(), s.Label, spin, unit);
  }
  settings->addLayout(grid);
  CheckBoxRemoveSelfIntersection =
      NewMillPreviewBox(PanelSettings, "CheckBoxRemoveSelfIntersection", "Remove Self Intersections", false);
  CheckBoxAllowMultiple =
      NewMillPreviewBox(PanelSettings, "CheckBoxAllowMultiple", "Allow Multiple Slices in Layer", false);
  CheckBoxSimplify = NewMillPreviewBox(PanelSettings, "CheckBoxSimplify", "Simplify Slices", true);
  CheckBoxSmooth = NewMillPreviewBox(PanelSettings, "CheckBoxSmooth", "Smooth Slices", true);
  for (QCheckBox* box : {CheckBoxRemoveSelfIntersection, CheckBoxAllowMultiple, CheckBoxSimplify, CheckBoxSmooth}) {
    settings->addWidget(box);
    // These four boxes change the slicing, so they enable Apply. The three show boxes below change
    // only what is drawn and merely ask for a redraw.
    connect(box, &QCheckBox::toggled, this, [this] { PBSpinEditChange(); });
  }
  CheckBoxShowOffset = NewMillPreviewBox(PanelSettings, "CheckBoxShowOffset", "Show Offset", false);
  CheckBoxShowSlices = NewMillPreviewBox(PanelSettings, "CheckBoxShowSlices", "Show Slices", false);
  CheckBoxShowMilling = NewMillPreviewBox(PanelSettings, "CheckBoxShowMilling", "Show Milling", true);
  for (QCheckBox* box : {CheckBoxShowOffset, CheckBoxShowSlices, CheckBoxShowMilling}) {
    settings->addWidget(box);
    connect(box, &QCheckBox::toggled, this, [this] { CheckBoxShowClick(); });
  }
  // This box is never added to the layout and is hidden, but the tree file record refers to it by
  // its object name at offset 50, so the name must stay.
  CheckBoxShowMillObject = NewMillPreviewBox(PanelSettings, "CheckBoxShowMillObject", "Show Mill Object", false);
  CheckBoxShowMillObject->setVisible(false);
  Gauge = new QProgressBar(PanelSettings);
  Gauge->setObjectName(QStringLiteral("Gauge"));
  settings->addWidget(Gauge);
  LabelObjectCorrected = NewLabel(PanelSettings, "LabelObjectCorrected", "Object Corrected!");
  LabelMaxCorrectionText = NewLabel(PanelSettings, "LabelMaxCorrectionText", "Maximum Correction:");
  LabelMaxCorrection = NewLabel(PanelSettings, "LabelMaxCorrection", "0.00 mm.");
  for (QLabel* label : {LabelObjectCorrected, LabelMaxCorrectionText, LabelMaxCorrection}) {
    // The correction labels stay grey until a rebuild reports that the component corrected the
    // object.
    label->setEnabled(false);
    settings->addWidget(label);
  }
  ImageCircle = NewMillPreviewPicture(PanelSettings, "ImageCircle", "images/Fresko/circle.bmp");
  settings->addWidget(ImageCircle);
  settings->addStretch(1);

  // The parent is the form and not PanelSettings, which lets FormShow stretch this panel over
  // everything else.
  PanelEKSkinMilling = new QWidget(this);
  PanelEKSkinMilling->setObjectName(QStringLiteral("PanelEKSkinMilling"));
  PanelEKSkinMilling->setVisible(false);
  auto* panel = new QVBoxLayout(PanelEKSkinMilling);
  panel->addWidget(NewMillPreviewPicture(PanelEKSkinMilling, "ImageEKSkinMilling", "images/Fresko/MillingPreview.bmp"));
  GroupBoxEKSkinSettings = new QGroupBox(QStringLiteral("Settings"), PanelEKSkinMilling);
  GroupBoxEKSkinSettings->setObjectName(QStringLiteral("GroupBoxEKSkinSettings"));
  auto* group = new QGridLayout(GroupBoxEKSkinSettings);
  struct {
    TPBSuperSpin* TMillPreviewForm::*Edit;
    const char* Name;
    const char* Label;
    double Max;
  } edits[] = {{&TMillPreviewForm::EditEKSkinHeadRadius, "EditEKSkinHeadRadius", "Head Radius", 10},
               {&TMillPreviewForm::EditEKSkinSliceDistance, "EditEKSkinSliceDistance", "Slice Distance", 999},
               {&TMillPreviewForm::EditEKSkinMillThickness, "EditEKSkinMillThickness", "Mill Thickness", 999},
               {&TMillPreviewForm::EditEKSkinOffset, "EditEKSkinOffset", "Offset", 999}};
  for (const auto& e : edits) {
    // Only the offset may be negative, with the same range as the main slice offset spin, from
    // -999 to 999; the other three start at 0.
    const double min = e.Edit == &TMillPreviewForm::EditEKSkinOffset ? -999 : 0;
    auto* edit = NewRangeEdit<TPBSuperSpin>(GroupBoxEKSkinSettings, e.Name, min, e.Max, 0, 2, 0.01);
    edit->OnChangeValue = [this](TObject*) { EditEKSkinChange(); };
    this->*e.Edit = edit;
    AddRow(group, (std::string("Label") + e.Name).c_str(), e.Label, edit,
           new QLabel(QStringLiteral("mm."), GroupBoxEKSkinSettings));
  }
  TrackBarSharpEdges = new QSlider(Qt::Horizontal, GroupBoxEKSkinSettings);
  TrackBarSharpEdges->setObjectName(QStringLiteral("TrackBarSharpEdges"));
  TrackBarSharpEdges->setRange(0, 999);
  TrackBarSharpEdges->setValue(900);
  // The slider has no twin among the main spins, so it does not go through EditEKSkinChange. It
  // only enables Apply, and Rebuild reads its position directly.
  connect(TrackBarSharpEdges, &QSlider::valueChanged, this, [this] { PBSpinEditChange(); });
  AddRow(group, "LabelTrackBarSharpEdges", "Remove sharp edges", TrackBarSharpEdges,
         new QLabel(QStringLiteral("%"), GroupBoxEKSkinSettings));
  BtnEKSkinApply = new QPushButton(QStringLiteral("&Apply "), GroupBoxEKSkinSettings);
  BtnEKSkinApply->setObjectName(QStringLiteral("BtnEKSkinApply"));
  // This takes the same path as the normal Apply button. That works because EditEKSkinChange has
  // by then put the panel's values into the main spins, which are the ones copied to the
  // component.
  connect(BtnEKSkinApply, &QPushButton::clicked, this, [this] { BtnApplyClick(); });
  group->addWidget(BtnEKSkinApply, group->rowCount(), 1);
  // The list stays empty and hidden until FormShow fills it for a rough preview that was not
  // started for an order.
  ComboBoxFaceplateSystem = NewComboBox(GroupBoxEKSkinSettings, "ComboBoxFaceplateSystem", {}, -1);
  ComboBoxFaceplateSystem->setVisible(false);
  connect(ComboBoxFaceplateSystem, &QComboBox::currentIndexChanged, this, [this] { ComboBoxFaceplateSystemChange(); });
  group->addWidget(ComboBoxFaceplateSystem, group->rowCount(), 0, 1, 2);
  panel->addWidget(GroupBoxEKSkinSettings);

  // Setting the spins fires their change handlers; the flag keeps this first copy from counting as
  // an edit by the user.
  FLoading = true;
  CopyComponentToControls();
  FLoading = false;
}

// It is defined here because the unique_ptr member needs the complete component type to delete it.
TOMillingPreviewFeatureForm::~TOMillingPreviewFeatureForm() = default;

bool TOMillingPreviewFeatureForm::MillingEdition() const {
  return GlobalMordanaProperty().Edition == kMillingEditionNumber;
}

// Without a skin the name is empty. The callers do not treat this specially: SafetyObjectFile then
// gives FreskoSafetyObject_.stl, and MillKey ends in a backslash.
std::string TOMillingPreviewFeatureForm::FaceplateSystem() const { return Skin ? Skin->FaceplateSystem() : ""; }

std::string TOMillingPreviewFeatureForm::SafetyObjectFile(const std::string& System) {
  return GetApplicationDir() + "FreskoSafetyObject_" + System + ".stl";
}

// The rough preview has its own branch, so rough and fine values of the same system do not
// overwrite each other. Without a skin the form counts as the fine preview.
std::string TOMillingPreviewFeatureForm::MillKey() const {
  const bool rough = Skin && Skin->IsRoughPreview(*this);
  return std::string(rough ? "SOFTWARE\\Quorin\\Fresko\\Rough\\" : "SOFTWARE\\Quorin\\Fresko\\") + FaceplateSystem();
}

// In the milling edition the slider's 0 to 999 maps to 0.8 up to 0.9998; its start position of 900
// gives 900 / 5000 + 0.8 = 0.98. Other editions use a fixed 0.8, whatever the slider says.
float TOMillingPreviewFeatureForm::SharpEdgeLimit() const {
  return MillingEdition() ? static_cast<float>(TrackBarSharpEdges->value()) / 5000.0f + 0.8f : 0.8f;
}

// The main spins are read, never the compact panel's edits. The slice offset is missing here
// because it is no setting of the component: Rebuild takes it from its spin and moves the model by
// it.
void TOMillingPreviewFeatureForm::CopyControlsToComponent() {
  TvoCreateXYSlicesComponentA& c = *voCreateXYSlicesComponentA1;
  c.SetHeadRadius(static_cast<float>(PBSpinEditHeadRadius->GetValue()));
  c.SetProbeRadius(static_cast<float>(PBSpinEditProbeRadius->GetValue()));
  c.SetProbeLength(static_cast<float>(PBSpinEditProbeLength->GetValue()));
  c.SetShoulderLength(static_cast<float>(PBSpinEditShoulderLength->GetValue()));
  c.SetArmRadius(static_cast<float>(PBSpinEditArmRadius->GetValue()));
  c.SetAttackAngle(static_cast<float>(PBSpinEditAttackAngle->GetValue()));
  c.SetSliceDistance(static_cast<float>(PBSpinEditSliceDistance->GetValue()));
  c.SetSmoothDistance(static_cast<float>(PBSpinEditSmoothDistance->GetValue()));
  c.SetSimplifyDistance(static_cast<float>(PBSpinEditSimplifyDistance->GetValue()));
  c.MaxHeight = static_cast<float>(PBSpinEditMillThickness->GetValue());
  c.RemoveSelfIntersections = CheckBoxRemoveSelfIntersection->isChecked();
  c.AllowMultipleSlices = CheckBoxAllowMultiple->isChecked();
  c.SimplifySlices = CheckBoxSimplify->isChecked();
  c.SmoothSlices = CheckBoxSmooth->isChecked();
}

// The reverse of CopyControlsToComponent, and a new parameter has to be added to both. Each value
// set here may call PBSpinEditChange, which is why the constructor, FormShow and BtnCancelClick
// hold FLoading around the call.
void TOMillingPreviewFeatureForm::CopyComponentToControls() {
  const TvoCreateXYSlicesComponentA& c = *voCreateXYSlicesComponentA1;
  PBSpinEditHeadRadius->SetValue(c.GetHeadRadius());
  PBSpinEditProbeRadius->SetValue(c.GetProbeRadius());
  PBSpinEditProbeLength->SetValue(c.GetProbeLength());
  PBSpinEditShoulderLength->SetValue(c.GetShoulderLength());
  PBSpinEditArmRadius->SetValue(c.GetArmRadius());
  PBSpinEditAttackAngle->SetValue(c.GetAttackAngle());
  PBSpinEditSliceDistance->SetValue(c.GetSliceDistance());
  PBSpinEditMillThickness->SetValue(c.MaxHeight);
  PBSpinEditSimplifyDistance->SetValue(c.GetSimplifyDistance());
  PBSpinEditSmoothDistance->SetValue(c.GetSmoothDistance());
  CheckBoxRemoveSelfIntersection->setChecked(c.RemoveSelfIntersections);
  CheckBoxAllowMultiple->setChecked(c.AllowMultipleSlices);
  CheckBoxSimplify->setChecked(c.SimplifySlices);
  CheckBoxSmooth->setChecked(c.SmoothSlices);
}

// The flag is kept beside the buttons because Rebuild must know the state even while the buttons
// are locked. Cancel follows Apply here; callers that want Apply on but Cancel off switch Cancel
// off afterwards.
void TOMillingPreviewFeatureForm::EnableApply(bool enabled) {
  FApplyEnabled = enabled;
  BtnApply->setEnabled(enabled);
  BtnEKSkinApply->setEnabled(enabled);
  BtnCancel->setEnabled(enabled);
}

// The copy comes first because slicing works from the component, and values still sitting in the
// spins would not take part.
void TOMillingPreviewFeatureForm::BtnOKClick() {
  CopyControlsToComponent();
  TOFeatureForm::BtnOKClick();
}

// The order matters. A rebuild of the visible form slices only while FApplyEnabled is true, so the
// flag may drop only after the base class has handled the click; dropped earlier, a rebuild
// started there would leave the old slices.
void TOMillingPreviewFeatureForm::BtnApplyClick() {
  CopyControlsToComponent();
  TOFeatureForm::BtnApplyClick();
  EnableApply(false);
}

void TOMillingPreviewFeatureForm::PBSpinEditChange() {
  if (FLoading) return;
  EnableApply(true);
}

// Puts the component's values, those of the last copy or load, back into the controls. Apply stays
// available so the user can still slice with them, while Cancel goes off since nothing is left to
// undo.
void TOMillingPreviewFeatureForm::BtnCancelClick() {
  FLoading = true;
  CopyComponentToControls();
  FLoading = false;
  EnableApply(true);
  BtnCancel->setEnabled(false);
}

void TOMillingPreviewFeatureForm::CheckBoxShowClick() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// Passes all four edits on at once, whichever one changed. The main spins then fire
// PBSpinEditChange, which enables Apply. A hidden form is skipped, because its edits are filled
// only when FormShow runs.
void TOMillingPreviewFeatureForm::EditEKSkinChange() {
  if (!isVisible() || FLoading) return;
  PBSpinEditHeadRadius->SetValue(EditEKSkinHeadRadius->GetValue());
  PBSpinEditSliceDistance->SetValue(EditEKSkinSliceDistance->GetValue());
  PBSpinEditMillThickness->SetValue(EditEKSkinMillThickness->GetValue());
  PBSpinEditSliceOffset->SetValue(EditEKSkinOffset->GetValue());
}

// Only a rough preview that was not started for an order may switch the system. FLoading keeps the
// filling of the list in FormShow from being taken for a choice by the user.
void TOMillingPreviewFeatureForm::ComboBoxFaceplateSystemChange() {
  if (FLoading || !MillingEdition() || !Skin || !Skin->IsRoughPreview(*this) || Skin->StartedForOrder()) return;
  const QString system = ComboBoxFaceplateSystem->currentText();
  if (system.isEmpty()) return;
  // The skin has to be told before the values are read, since MillKey asks the skin for the
  // system. If the new system has no key yet, ReadMillKeys returns early and the panel keeps the
  // values it shows.
  Skin->SetFaceplateSystem(system.toStdString());
  ReadMillKeys();
  GroupBoxEKSkinSettings->setTitle(system + QStringLiteral(" Settings"));
}

// Loads the stored values of the current system in one of two ways. On a visible form they go into
// the panel and wait for Apply; on a hidden form nobody will press Apply, so they go straight into
// the main spins and the component. A value missing from the store leaves the current one in
// place.
void TOMillingPreviewFeatureForm::ReadMillKeys() {
  if (!MillingEdition()) return;
  const std::string key = MillKey();
  {
    // This open only tests whether the key exists. The block ends the registry object before the
    // values are read one by one.
    TRegistry reg(TRegistryRoot::rrLocalMachine);
    if (!reg.OpenKeyReadOnly(key)) return;
  }
  struct {
    const char* Name;
    TPBSuperSpin* Panel;
    TPBSuperSpin* Main;
  } values[] = {{"SliceDistance", EditEKSkinSliceDistance, PBSpinEditSliceDistance},
                {"SliceOffset", EditEKSkinOffset, PBSpinEditSliceOffset},
                {"HeadRadius", EditEKSkinHeadRadius, PBSpinEditHeadRadius},
                {"MillThickness", EditEKSkinMillThickness, PBSpinEditMillThickness}};
  TvoCreateXYSlicesComponentA& c = *voCreateXYSlicesComponentA1;
  for (const auto& v : values) {
    float value = 0;
    if (!ReadMachineRegistryFloat(value, key, v.Name)) continue;
    if (isVisible()) {
      // The edit is set and then forwarded explicitly, so the main spin follows. EditEKSkinChange
      // does nothing while FLoading is set, so this path needs the flag to be off.
      v.Panel->SetValue(value);
      EditEKSkinChange();
      continue;
    }
    v.Main->SetValue(value);
    const std::string name = v.Name;
    // The slice offset has no branch here, as its main spin is the only place Rebuild looks for
    // it.
    if (name == "SliceDistance") c.SetSliceDistance(value);
    if (name == "HeadRadius") c.SetHeadRadius(value);
    if (name == "MillThickness") c.MaxHeight = value;
  }
  try {
    // The slider position is stored as an integer, unlike the four lengths above. A registry error
    // while reading it is swallowed and the slider keeps its position.
    TRegistry reg(TRegistryRoot::rrLocalMachine);
    if (reg.OpenKeyReadOnly(key) && reg.ValueExists("RemoveSharpEdges"))
      TrackBarSharpEdges->setValue(reg.ReadInteger("RemoveSharpEdges"));
  } catch (const ERegistryException&) {
  }
}

// Stores what the compact panel shows, not the main spins. The key must match the one ReadMillKeys
// uses, so both take it from MillKey.
void TOMillingPreviewFeatureForm::WriteMillKeys() {
  if (!MillingEdition()) return;
  const std::string key = MillKey();
  WriteMachineRegistryFloat(key, "SliceDistance", static_cast<float>(EditEKSkinSliceDistance->GetValue()));
  WriteMachineRegistryFloat(key, "SliceOffset", static_cast<float>(EditEKSkinOffset->GetValue()));
  try {
    TRegistry reg(TRegistryRoot::rrLocalMachine);
    // Passing true creates the key when the system is stored for the first time. A registry
    // exception here is ignored, so the rebuild goes on without the stored slider position.
    if (reg.OpenKey(key, true)) reg.WriteInteger("RemoveSharpEdges", TrackBarSharpEdges->value());
  } catch (const ERegistryException&) {
  }
  WriteMachineRegistryFloat(key, "HeadRadius", static_cast<float>(EditEKSkinHeadRadius->GetValue()));
  WriteMachineRegistryFloat(key, "MillThickness", static_cast<float>(EditEKSkinMillThickness->GetValue()));
}

// A visible form is the source of the settings and saves them; a hidden one takes them from the
// store, so it slices with the values last saved for the system. This happens before the cycle
// starts, because the cycle's work reads the spins and the component.
void TOMillingPreviewFeatureForm::Rebuild() {
  if (MillingEdition()) {
    if (isVisible())
      WriteMillKeys();
    else
      ReadMillKeys();
  }
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsPlain, kMillPreviewFailed, ""};
  cycle.Operate = [this](TSysModel& output, TGauge* cycleGauge) {
    // The state of Apply, not the button: the rebuild runs with the form's
    // controls locked.
    if (isVisible() && !FApplyEnabled) return;
    std::unique_ptr<TGauge> formGauge = isVisible() ? NewProgressBarGauge(Gauge) : nullptr;
    TGauge* gauge = formGauge ? formGauge.get() : cycleGauge;
    // All further work is done on a copy. The union and the shift below are only meant for slicing
    // and must not show up in the model that goes on through the tree.
    auto m = std::make_unique<TSysModel>();
    m->Assign(output);
    // The file's presence alone decides whether a safety object is added, in whichever edition.
    const std::string safety = SafetyObjectFile(FaceplateSystem());
    if (FileExists(safety)) {
      TSysModel s;
      std::string reason;
      // A file that exists but cannot be loaded fails the rebuild, so the object is never silently
      // left out of the slices.
      if (!LoadModelFromFile(&s, safety, false, false, false, gauge, &reason)) throw Exception(reason);
      TpuCavityComponentB unite;
      unite.CavityMethod = cmOR;
      auto united = std::make_unique<TSysModel>();
      unite.IModel = m.get();
      unite.ProbeModel = &s;
      unite.OModel = united.get();
      // 1 only notes a cut boundary met twice; the union stands.
      if (unite.Execute() < 0)
        throw Exception(unite.MessageText.empty() ? "cannot unite the safety object" : unite.MessageText);
      // The union replaces the copy only after Execute has finished, because the cavity component
      // reads its input from the old model until then.
      m = std::move(united);
    }
    // The shift follows the union so that the safety object moves with the model: an offset of 2
    // moves both by 2 mm along Z.
    m->TransformBy(TranslationMatrixZ4x4f(static_cast<float>(PBSpinEditSliceOffset->GetValue())), false);
    TvoCreateXYSlicesComponentA& c = *voCreateXYSlicesComponentA1;
    // The output model is dropped at the end of the step. What counts are the layers and the
    // offset model, which stay in the component for OpenGLDraw.
    TSysModel n;
    c.IModel = m.get();
    c.OModel = &n;
    c.SetRemoveSharpEdges(SharpEdgeLimit());
    TGauge* savedGauge = c.ProgressGauge;
    c.ProgressGauge = gauge;
    const int32_t result = c.Execute();
    // The models and perhaps the gauge are local to this step, so the component must let go of
    // them. This is done before the result is checked, so that a run that returns an error does
    // not leave pointers to them behind.
    c.IModel = c.OModel = nullptr;
    c.ProgressGauge = savedGauge;
    if (result != 0) throw Exception("cannot rebuild create xy slices");
    const bool corrected = c.GetObjectCorrected();
    LabelObjectCorrected->setEnabled(corrected);
    LabelMaxCorrectionText->setEnabled(corrected);
    LabelMaxCorrection->setEnabled(corrected);
    std::string text;
    FormatLength(0, false, text, c.GetLargestCorrection());
    LabelMaxCorrection->setText(QString::fromStdString(text));
  };
  RunRebuildCycle(cycle);
}

// Drawing is split by mode: 0 draws the slice lines, and other modes draw only the offset model,
// if there is one and its box is checked.
void TOMillingPreviewFeatureForm::OpenGLDraw(int32_t mode) {
  TOFeatureForm::OpenGLDraw(mode);
  const TvoCreateXYSlicesComponentA& c = *voCreateXYSlicesComponentA1;
  if (mode != 0) {
    if (CheckBoxShowOffset->isChecked() && c.GetOffsetModel()) {
      TSysModel* offset = c.GetOffsetModel();
      offset->Color = static_cast<uint32_t>(kMillPreviewOffsetColour);
      offset->TransparencyLevel = 98;
      // Looking straight down Z is the fallback for a form that has no assembly form to ask for
      // the view direction.
      TVector3f direction{0, 0, -1};
      if (FAssemblyForm) FAssemblyForm->GetViewDirection(direction);
      DrawSysModel(offset, direction, 1, /*Wireframe=*/false, 1, nullptr, /*Lighting=*/true, 1.0f);
    }
    return;
  }
  if (CheckBoxShowMilling->isChecked())
    for (const auto& layer : c.GetCorrectedSlices()->Items) DrawSliceLayer3D(*layer, kMillPreviewMillingColour, 1);
  if (CheckBoxShowSlices->isChecked())
    for (const auto& layer : c.GetSlices()->Items) DrawSliceLayer3D(*layer, kMillPreviewSlicesColour, 1);
}

void TOMillingPreviewFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  const bool milling = MillingEdition();
  if (milling) {
    // The compact panel covers the whole form for the normal user.
    PanelEKSkinMilling->setAutoFillBackground(true);
    PanelEKSkinMilling->setGeometry(rect());
    PanelEKSkinMilling->raise();
    PanelEKSkinMilling->setVisible(GlobalMordanaProperty().UserLevel == 0);
  }
  // The flag is needed for the four edits below in particular. Without it, setting the first one
  // could make EditEKSkinChange push the old values of the other three into the main spins.
  FLoading = true;
  // A run without models empties the layers and the offset model.
  voCreateXYSlicesComponentA1->Execute();
  CopyComponentToControls();
  EnableApply(true);
  // EnableApply has just switched Cancel on with Apply, but a freshly shown form has no edits to
  // cancel.
  BtnCancel->setEnabled(false);
  EditEKSkinHeadRadius->SetValue(PBSpinEditHeadRadius->GetValue());
  EditEKSkinSliceDistance->SetValue(PBSpinEditSliceDistance->GetValue());
  EditEKSkinMillThickness->SetValue(PBSpinEditMillThickness->GetValue());
  EditEKSkinOffset->SetValue(PBSpinEditSliceOffset->GetValue());
  FLoading = false;
  if (milling) {
    // This must come after FLoading is cleared, as the stored values reach the main spins through
    // EditEKSkinChange, and after the edits are filled, so that values missing from the store keep
    // the component's.
    ReadMillKeys();
    const bool rough = Skin && Skin->IsRoughPreview(*this);
    setWindowTitle(rough ? QStringLiteral("Milling Preview Rough") : QStringLiteral("Milling Preview"));
    const QString system = QString::fromStdString(FaceplateSystem());
    GroupBoxEKSkinSettings->setTitle(system + QStringLiteral(" Settings"));
    if (rough && !Skin->StartedForOrder()) {
      // Clearing the list and adding the first item change the current index, which would
      // otherwise tell the skin to switch systems.
      FLoading = true;
      ComboBoxFaceplateSystem->clear();
      for (const std::string& s : Skin->FaceplateSystems()) ComboBoxFaceplateSystem->addItem(QString::fromStdString(s));
      ComboBoxFaceplateSystem->setVisible(true);
      // FormHide compares against this name to see whether the user changed the system while the
      // form was open.
      FShownSystem = FaceplateSystem();
      const int index = ComboBoxFaceplateSystem->findText(system);
      // A system not in the list selects the fourth entry, or the last one of a shorter list: two
      // entries give min(3, 1) = 1. An empty list gives -1, which is no selection.
      ComboBoxFaceplateSystem->setCurrentIndex(index >= 0 ? index : std::min(3, ComboBoxFaceplateSystem->count() - 1));
      FLoading = false;
    }
  }
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// If the system changed while the rough preview was shown, the skin is sent back to its first
// step. The conditions match those under which the system list is offered.
void TOMillingPreviewFeatureForm::FormHide() {
  LabelObjectCorrected->setEnabled(voCreateXYSlicesComponentA1->GetObjectCorrected());
  if (MillingEdition() && Skin && Skin->IsRoughPreview(*this) && !Skin->StartedForOrder() &&
      FaceplateSystem() != FShownSystem)
    Skin->GoToFirstStep();
  TOFeatureForm::FormHide();
}

namespace {

// Gives null when the item's data is not this form. The field readers below then return a default
// value, and the writers do nothing.
TOMillingPreviewFeatureForm* OMillPreviewFormOf(TFeatureTreeItem& item) {
  return dynamic_cast<TOMillingPreviewFeatureForm*>(item.GetData());
}

// A single of the component, read back through its setter.
TFixedField MillPreviewSingle(int32_t offset, float (TvoCreateXYSlicesComponentA::*get)() const,
                              void (TvoCreateXYSlicesComponentA::*set)(float)) {
  TFixedField f;
  f.Offset = offset;
  f.Type = TFixedFieldType::Single;
  // The member pointers are captured by value because the lambdas live on in the record layout
  // after this function has returned.
  f.Get = [get](TFeatureTreeItem& item, const TTreeFileWriteContext&) {
    TFixedFieldValue v;
    if (auto* form = OMillPreviewFormOf(item)) v.Float = (form->Component().*get)();
    return v;
  };
  f.Set = [set](TFeatureTreeItem& item, const TFixedFieldValue& v) {
    if (auto* form = OMillPreviewFormOf(item)) (form->Component().*set)(static_cast<float>(v.Float));
  };
  return f;
}

// For the component's plain public flags, which have no getter or setter. They are written as 0 or
// 1, and any value other than 0 reads as true.
TFixedField MillPreviewFlag(int32_t offset, bool TvoCreateXYSlicesComponentA::*flag) {
  TFixedField f;
  f.Offset = offset;
  f.Type = TFixedFieldType::Bool;
  f.Get = [flag](TFeatureTreeItem& item, const TTreeFileWriteContext&) {
    TFixedFieldValue v;
    if (auto* form = OMillPreviewFormOf(item)) v.Int = form->Component().*flag ? 1 : 0;
    return v;
  };
  f.Set = [flag](TFeatureTreeItem& item, const TFixedFieldValue& v) {
    if (auto* form = OMillPreviewFormOf(item)) form->Component().*flag = v.Int != 0;
  };
  return f;
}

// The fields are packed without gaps: a flag takes one byte and a single four, so the head radius
// at 3 is followed by the probe radius at 7. The last field is at 50, well inside the 224 bytes of
// the block. Moving an offset would make existing tree files read wrongly.
TTreeFileKindHandler MillPreviewRecord() {
  using C = TvoCreateXYSlicesComponentA;
  TFixedRecordLayout layout;
  layout.Kind = afOMillPreview;
  layout.BlockSize = kMillPreviewBlockSize;
  // MaxHeight is a plain field without accessors, so MillPreviewSingle cannot serve it. Its four
  // bytes fill 31 to 34, between the slice distance and the first flag.
  TFixedField maxHeight;
  maxHeight.Offset = 31;
  maxHeight.Type = TFixedFieldType::Single;
  maxHeight.Get = [](TFeatureTreeItem& item, const TTreeFileWriteContext&) {
    TFixedFieldValue v;
    if (auto* form = OMillPreviewFormOf(item)) v.Float = form->Component().MaxHeight;
    return v;
  };
  maxHeight.Set = [](TFeatureTreeItem& item, const TFixedFieldValue& v) {
    if (auto* form = OMillPreviewFormOf(item)) form->Component().MaxHeight = static_cast<float>(v.Float);
  };
  layout.Fields = {ControlField(0, TFixedFieldType::Bool, "ChBoxKeyFeature"),
                   ControlField(1, TFixedFieldType::Bool, "ChBoxShowGauge"),
                   ControlField(2, TFixedFieldType::Bool, "ChBoxOnlySelected"),
                   MillPreviewSingle(3, &C::GetHeadRadius, &C::SetHeadRadius),
                   MillPreviewSingle(7, &C::GetProbeRadius, &C::SetProbeRadius),
                   MillPreviewSingle(11, &C::GetProbeLength, &C::SetProbeLength),
                   MillPreviewSingle(15, &C::GetShoulderLength, &C::SetShoulderLength),
                   MillPreviewSingle(19, &C::GetArmRadius, &C::SetArmRadius),
                   MillPreviewSingle(23, &C::GetAttackAngle, &C::SetAttackAngle),
                   MillPreviewSingle(27, &C::GetSliceDistance, &C::SetSliceDistance),
                   maxHeight,
                   MillPreviewFlag(35, &C::RemoveSelfIntersections),
                   MillPreviewFlag(36, &C::AllowMultipleSlices),
                   MillPreviewFlag(37, &C::SimplifySlices),
                   MillPreviewSingle(38, &C::GetSimplifyDistance, &C::SetSimplifyDistance),
                   MillPreviewFlag(42, &C::SmoothSlices),
                   MillPreviewSingle(43, &C::GetSmoothDistance, &C::SetSmoothDistance),
                   ControlField(47, TFixedFieldType::Bool, "CheckBoxShowOffset"),
                   ControlField(48, TFixedFieldType::Bool, "CheckBoxShowSlices"),
                   ControlField(49, TFixedFieldType::Bool, "CheckBoxShowMilling"),
                   ControlField(50, TFixedFieldType::Bool, "CheckBoxShowMillObject")};
  // Reading fills the component only, so the controls must follow. Otherwise the next OK or Apply
  // would copy the old control values over the loaded ones.
  layout.AfterRead = [](TFeatureTreeItem& item) {
    if (auto* form = OMillPreviewFormOf(item)) form->CopyComponentToControls();
  };
  return LoadingFixedRecord(std::move(layout));
}

}  // namespace

void RegisterMillingPreviewForm() {
  RegisterFeatureClass("TOMillingPreviewFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOMillingPreviewFeatureForm>(document); });
  RegisterTreeFileKind(afOMillPreview, MillPreviewRecord());
}

namespace {
// The comma expression runs the registration while static objects are initialised; the constant
// exists only for that effect.
const bool kOMillingPreviewFeatureFormRegistered = (RegisterMillingPreviewForm(), true);
}  // namespace
