/*
 * Lets the user place a cut plane on a model, tune the loft around it and apply the result to a
 * TOFilletFeature. Widgets, FMainPlane and the plate fields hold the edited state:
 * GetSettingsFromFeature loads the settings, CopySettingsToFeature stores them, and
 * FLoadingSettings blocks that store during a load. Field edits and plane drags run through
 * UpdateSidePlanes and UpdatePreview, which recompute the helper planes, plate handles and band
 * that OpenGLDraw shows. The slider, the Clear button and the automatic scaling box write to the
 * feature at once. FormShow rebuilds the uncut input before it hands that model to the plane.
 */
#include "tools/qt/OFilletFeatureBaseFormUnit.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "features/AssemblyFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/SFileFeatureBaseFormUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/math/wyLineUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/niGeometryHelpersUnit.h"
#include "geometry/voSliceUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "tools/OFilletFeatureUnit.h"
#include "tools/PlaneControl.h"
#include "tools/qeSketchExtrudeComponentA.h"
#include "view/ibRenderer.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

constexpr const char* kOFilletFeatureBaseFormNoneKey = "Mordana_OFilletFeature_strNONE";
// Slider steps per millimetre, so one step is 0.005 mm. With the slider range of 0 to 2000 and the
// start below, the distance runs from 0.5 mm to 10.5 mm.
constexpr float kSliderScale = 200.0f;
constexpr float kSliderStart = 0.5f;
// The band runs from 11 below the plane to 7 above it.
constexpr float kBandHeight = 18.0f;
constexpr float kBandBelow = 11.0f;
constexpr float kHandleRadius = 0.5f;
// Colours as $BBGGRR with the alpha byte on top.
constexpr TColor kHandleColour = static_cast<TColor>(0xFF008000u);
// Green and red both at FF with no blue make yellow, which sets the dragged handle apart from the
// green resting one.
constexpr TColor kDraggedHandleColour = static_cast<TColor>(0xFF00FFFFu);
constexpr TColor kHandleArrowColour = static_cast<TColor>(0xFF808080u);
// Same byte order as the colours above, but without alpha: the band's transparency goes separately
// into TransparencyLevel.
constexpr uint32_t kBandColour = 0x808020;
constexpr uint8_t kBandTransparency = 127;
// The display flag that turns face culling off.
constexpr uint8_t kNoCulling = 8;

// Each field accepts values down to -1e6, so negative distances can be entered; the upper limit is
// 1e6 unless the caller narrows it, as Extend does with 99.
TPBNumEdit* NewNumEdit(QWidget* parent, const char* name, int decimals, double step, double value,
                       long double max = 1e6L) {
  auto* edit = new TPBNumEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->SetMinValue(-1e6L);
  edit->SetMaxValue(max);
  edit->SetDecimals(decimals);
  edit->SetIncrement(step);
  edit->SetValue(value);
  return edit;
}

void AddRow(QGridLayout& grid, int row, QLabel* label, QWidget* edit) {
  grid.addWidget(label, row, 0);
  grid.addWidget(edit, row, 1);
}

// Raises a flag for one scope and puts back the value it had before, not plain false, so guards
// can nest. The destructor also runs on an early return or an exception. It keeps a reference, so
// the flag must outlive the guard.
struct TFlagGuard {
  explicit TFlagGuard(bool& flag) : Flag(flag), Saved(flag) { Flag = true; }
  ~TFlagGuard() { Flag = Saved; }
  bool& Flag;
  bool Saved;
};

}  // namespace

// Inverse of the conversion in TntTrackBar1Change: 5.5 mm gives (5.5 - 0.5) * 200 = 1000, the
// slider's start value. Rounding matters because a float product can land just under a whole step,
// and a bare cast would then lose that step. A distance below 0.5 gives a negative position, which
// QSlider limits to its own range.
int TOFilletFeatureBaseForm::SliderPosition(float slideDist) {
  // The distance itself is what the slider shows: rounding it to whole
  // millimetres first would put a touched slider half a millimetre off.
  return static_cast<int>(std::nearbyint((slideDist - kSliderStart) * kSliderScale));
}

TOFilletFeatureBaseForm::TOFilletFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window), FPreviewModel(std::make_unique<TSysModel>()) {
  setWindowTitle(QStringLiteral("Fillet"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OFilletFBF_Caption"));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  client->setSpacing(5);

  GroupTipFitting = NewGroup(ClientPanel, "GroupTipFitting", "Tip Fitting", "!Mordana_OFilletFBF_GroupTipFitting");
  auto* tip = new QGridLayout(GroupTipFitting);
  ComboBoxTipFitting = new QComboBox(GroupTipFitting);
  ComboBoxTipFitting->setObjectName(QStringLiteral("ComboBoxTipFitting"));
  // Placeholder entry; FillTipFittingCombo later replaces it with FNoneText, the text for the
  // current language.
  ComboBoxTipFitting->addItem(QStringLiteral("[NONE]"));
  tip->addWidget(ComboBoxTipFitting, 0, 0, 1, 2);
  TntTrackBar1 = NewTrackBar(GroupTipFitting, "TntTrackBar1", 0, 2000, 100, 1000);
  TntLabelSlideDist = NewLabel(GroupTipFitting, "TntLabelSlideDist", "5.5 mm");
  tip->addWidget(TntTrackBar1, 1, 0);
  tip->addWidget(TntLabelSlideDist, 1, 1);
  client->addWidget(GroupTipFitting);

  GroupSettings = NewGroup(ClientPanel, "GroupSettings", "Settings", "!Mordana_Common_GroupSettings");
  auto* settings = new QGridLayout(GroupSettings);
  PBSpinEditPlateauDistance = NewNumEdit(GroupSettings, "PBSpinEditPlateauDistance", 2, 0.01, 1.0);
  AddRow(*settings, 0,
         NewLabel(GroupSettings, "LabelPlateauDistance", "Plateau distance", "!Mordana_OFilletFBF_Plateau"),
         PBSpinEditPlateauDistance);
  PBSpinEditWallDistance = NewNumEdit(GroupSettings, "PBSpinEditWallDistance", 2, 0.01, 0.6);
  AddRow(*settings, 1, NewLabel(GroupSettings, "LabelWallDistance", "Wall distance", "!Mordana_OFilletFBF_Wall"),
         PBSpinEditWallDistance);
  EditExtend = NewNumEdit(GroupSettings, "EditExtend", 2, 0.1, 0, 99.0L);
  AddRow(*settings, 2, NewLabel(GroupSettings, "LabelExtend", "Extend", "!Mordana_OFilletFBF_Extend"), EditExtend);
  EditSubDivisions = NewSpinEdit(GroupSettings, "EditSubDivisions", 0, 100, 3);
  AddRow(*settings, 3, NewLabel(GroupSettings, "LabelSubDivisions", "Subdivisions", "!Mordana_OFilletFBF_Subdivisions"),
         EditSubDivisions);
  ChBoxPostProcess =
      NewCheckBox(GroupSettings, "ChBoxPostProcess", "Post process Loft", false, "!Mordana_OFilletFBF_PostProcess");
  settings->addWidget(ChBoxPostProcess, 4, 0, 1, 2);
  CheckBoxSwap = NewCheckBox(GroupSettings, "CheckBoxSwap", "Swap direction", false, "!Mordana_OFilletFBF_Swap");
  settings->addWidget(CheckBoxSwap, 5, 0, 1, 2);
  client->addWidget(GroupSettings);

  GroupAdvanced = NewGroup(ClientPanel, "GroupAdvanced", "Advanced", "!Ostrava_Common_GroupAdvanced");
  auto* advanced = new QGridLayout(GroupAdvanced);
  LabelTipPlate = NewLabel(GroupAdvanced, "LabelTipPlate", "");
  TntButton1 = NewButton(GroupAdvanced, "TntButton1", "Browse", "!Mordana_OFilletFBF_Browse");
  auto* plate = new QHBoxLayout;
  plate->addWidget(NewLabel(GroupAdvanced, "LabelTipPlateCaption", "Tip plate", "!Mordana_OFilletFBF_TipPlate"));
  plate->addWidget(LabelTipPlate, 1);
  plate->addWidget(TntButton1);
  advanced->addLayout(plate, 0, 0, 1, 2);
  EditWeightFactorTop = NewNumEdit(GroupAdvanced, "EditWeightFactorTop", 2, 0.1, 1.0);
  AddRow(*advanced, 1,
         NewLabel(GroupAdvanced, "LabelWeightFactorTop", "Weight factor top", "!Mordana_OFilletFBF_WeightTop"),
         EditWeightFactorTop);
  EditWeightFactorBottom = NewNumEdit(GroupAdvanced, "EditWeightFactorBottom", 2, 0.1, 1.0);
  AddRow(*advanced, 2,
         NewLabel(GroupAdvanced, "LabelWeightFactorBottom", "Weight factor bottom", "!Mordana_OFilletFBF_WeightBottom"),
         EditWeightFactorBottom);
  EditMethod = NewSpinEdit(GroupAdvanced, "EditMethod", 1, 2, 1);
  AddRow(*advanced, 3, NewLabel(GroupAdvanced, "LabelMethod", "Loft method", "!Mordana_OFilletFBF_Method"), EditMethod);
  ChBoxRefineDecimate =
      NewCheckBox(GroupAdvanced, "ChBoxRefineDecimate", "Refine/decimate", true, "!Mordana_OFilletFBF_Refine");
  advanced->addWidget(ChBoxRefineDecimate, 4, 0, 1, 2);
  EditScaleAlong = NewNumEdit(GroupAdvanced, "EditScaleAlong", 2, 0.1, 1.0);
  AddRow(*advanced, 5, NewLabel(GroupAdvanced, "LabelScaleAlong", "Scale along", "!Mordana_OFilletFBF_ScaleAlong"),
         EditScaleAlong);
  EditScaleAcross = NewNumEdit(GroupAdvanced, "EditScaleAcross", 2, 0.1, 1.0);
  AddRow(*advanced, 6, NewLabel(GroupAdvanced, "LabelScaleAcross", "Scale across", "!Mordana_OFilletFBF_ScaleAcross"),
         EditScaleAcross);
  ChboxAutomaticScale =
      NewCheckBox(GroupAdvanced, "ChboxAutomaticScale", "Automatic Scaling", false, "!Mordana_OFilletFBF_AutoScale");
  advanced->addWidget(ChboxAutomaticScale, 7, 0, 1, 2);
  client->addWidget(GroupAdvanced);
  BtnClear = NewButton(ClientPanel, "BtnClear", "&Clear", "!Mordana_OFilletFBF_Clear");
  client->addWidget(BtnClear);
  FitGroups({GroupTipFitting, GroupSettings, GroupAdvanced}, [this] { Relayout(); });

  // The handlers are attached after the start values are set. EditFieldsChange dereferences
  // FMainPlane, which is created further down, so a change signalled earlier would hit a null
  // pointer.
  for (TPBNumEdit* e : {PBSpinEditPlateauDistance, PBSpinEditWallDistance, EditExtend, EditWeightFactorTop,
                        EditWeightFactorBottom, EditScaleAlong, EditScaleAcross})
    e->OnChangeValue = [this](TObject*) { EditFieldsChange(); };
  for (TPBSpinEdit* e : {EditSubDivisions, EditMethod}) e->OnChangeValue = [this](TObject*) { EditFieldsChange(); };
  // QCheckBox::clicked comes from a user click and not from setChecked, so loading the settings
  // does not run this handler.
  for (QCheckBox* b : {ChBoxPostProcess, CheckBoxSwap, ChBoxRefineDecimate})
    connect(b, &QCheckBox::clicked, this, [this] { EditFieldsChange(); });
  // The enabled state of the scale fields is brought up to date before the preview is refreshed.
  connect(ChboxAutomaticScale, &QCheckBox::clicked, this, [this] {
    ChboxAutomaticScaleClick();
    EditFieldsChange();
  });
  // QComboBox::activated is sent on a user's choice only, so clearing and refilling the list in
  // FillTipFittingCombo does not call the handler again.
  connect(ComboBoxTipFitting, &QComboBox::activated, this, [this] { ComboBoxTipFittingChange(); });
  // QSlider::valueChanged also fires when code sets the value, so code that moves the slider has
  // to hold FLoadingSettings, as FormShow does.
  connect(TntTrackBar1, &QSlider::valueChanged, this, [this] { TntTrackBar1Change(); });
  connect(TntButton1, &QPushButton::clicked, this, [this] { TntButton1Click(); });
  connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });

  // The cut plane: a drag places it, the ring turns it, the rim handle moves
  // it along its normal; it snaps onto the section and fits its size to it.
  FMainPlane = std::make_unique<TPlaneControl>();
  FWallPlane = std::make_unique<TPlaneControl>();
  FExtendPlane = std::make_unique<TPlaneControl>();
  FMainPlane->SetOrientationMode(2);
  FMainPlane->SetHandleFlags(pcRimHandle | pcOrientation);
  FMainPlane->SetShowSection(true);
  FMainPlane->SetFitSizeToSection(true);
  FMainPlane->SetSnapToModel(true);
  FMainPlane->SetOffset(8.0f);
  // The planes need the window's view for picking: PickRay gives up when FMainPlane has none, and
  // the plate handles then cannot be grabbed.
  if (FAssemblyForm)
    if (TRenderer* renderer = FAssemblyForm->GetRenderer())
      for (TPlaneControl* p : {FMainPlane.get(), FWallPlane.get(), FExtendPlane.get()}) p->SetView(renderer->View);
  FWallPlane->SetVisible(false);
  FExtendPlane->SetVisible(false);
  // Tail and head at the same point leave the main plane's four arrows with no length.
  for (int32_t i = 0; i < 4; ++i) {
    FMainPlane->Arrows[i].Tail = {0, 0, 0};
    FMainPlane->Arrows[i].Head = {0, 0, 0};
  }
  if (FAssemblyForm) FNoneText = FAssemblyForm->Text(kOFilletFeatureBaseFormNoneKey, "[NONE]");
}

// Defined here, where TPlaneControl and TSysModel are complete types, as the unique_ptr members
// need when they are destroyed.
TOFilletFeatureBaseForm::~TOFilletFeatureBaseForm() = default;

// Gives null when there is no feature or it is of another type, so callers test the result before
// use.
TOFilletFeature* TOFilletFeatureBaseForm::Feature() const { return dynamic_cast<TOFilletFeature*>(GetFeature()); }

// The key and its default text must match those the constructor uses to read FNoneText, or the
// registered translation would not be the one shown.
void TOFilletFeatureBaseForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureBaseForm::RegisterLanguageKeys(filter);
  if (FAssemblyForm) FAssemblyForm->RegisterText(kOFilletFeatureBaseFormNoneKey, "[NONE]", filter);
}

void TOFilletFeatureBaseForm::Redraw() {
  if (FAssemblyForm) FAssemblyForm->InvalidateView();
}

// Shows one decimal while the slider moves in steps of 0.005 mm, so about 20 steps can share one
// label. The value kept in the feature is the finer one.
void TOFilletFeatureBaseForm::SetSlideLabel(float slideDist) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f mm", static_cast<double>(slideDist));
  TntLabelSlideDist->setText(QString::fromLatin1(text));
}

// ---- Settings

void TOFilletFeatureBaseForm::FillTipFittingCombo() {
  TOFilletFeature* f = Feature();
  ComboBoxTipFitting->clear();
  ComboBoxTipFitting->addItem(QString::fromStdString(FNoneText));
  ComboBoxTipFitting->setCurrentIndex(0);
  if (!f) return;
  int32_t selected = -1;
  // The call runs once, before the loop, and also sets selected to the index of the current
  // fitting, or leaves it at -1.
  for (const TTipFitting* fitting : f->OfferedTipFittings(selected))
    ComboBoxTipFitting->addItem(QString::fromStdString(fitting->Name), QString::fromStdString(fitting->ID));
  // Row 0 is taken by the "no fitting" entry, so a list index moves up by one: fitting 2 is row 3,
  // and -1 falls back to row 0.
  ComboBoxTipFitting->setCurrentIndex(selected >= 0 ? selected + 1 : 0);
}

// Enables or disables every child of the group in one sweep. That also enables the scale fields,
// so ChboxAutomaticScaleClick has to follow to disable them again when automatic scaling is on.
void TOFilletFeatureBaseForm::EnableAdvanced(bool enabled) {
  for (QWidget* w : GroupAdvanced->findChildren<QWidget*>()) w->setEnabled(enabled);
  if (enabled) ChboxAutomaticScaleClick();
}

// Loads the widgets from the feature under FLoadingSettings, so change handlers fired on the way
// cannot copy half-loaded values back. The plane itself is not loaded here; FormShow restores it.
void TOFilletFeatureBaseForm::GetSettingsFromFeature() {
  TOFilletFeature* f = Feature();
  if (!f) return;
  TFlagGuard loading(FLoadingSettings);
  PBSpinEditPlateauDistance->SetValue(f->PlateauDistance);
  PBSpinEditWallDistance->SetValue(f->WallDistance);
  EditExtend->SetValue(f->Extend);
  EditSubDivisions->SetValue(f->Subdivisions);
  ChBoxPostProcess->setChecked(f->PostProcessLoft);
  CheckBoxSwap->setChecked(f->SwapDirection);
  // The plate's path, centre and rotation have no edit field of their own. The form keeps them in
  // members, the label shows just the file name, and the handles change the centre and rotation.
  FTipPlate = f->TipPlate;
  LabelTipPlate->setText(QString::fromStdString(std::filesystem::path(FTipPlate).filename().string()));
  FTipPlateCenter = f->TipPlateCenter;
  FTipPlateRotation = f->TipPlateRotation;
  ChBoxRefineDecimate->setChecked(f->RefineDecimateLoft);
  EditWeightFactorTop->SetValue(f->WeightFactorTop);
  EditWeightFactorBottom->SetValue(f->WeightFactorBottom);
  EditMethod->SetValue(f->GetLoftMethod());
  // The list must be filled before the next test, which reads the selected row to decide whether
  // the advanced group is shown.
  FillTipFittingCombo();
  // A fitting decides the loft itself.
  const bool own = ComboBoxTipFitting->currentIndex() <= 0;
  GroupAdvanced->setVisible(own);
  EnableAdvanced(own);
  Relayout();
  ChboxAutomaticScale->setChecked(f->AutomaticScaling);
  EditScaleAlong->SetValue(f->ScaleAlong);
  EditScaleAcross->SetValue(f->ScaleAcross);
  // EnableAdvanced ran before the box got its loaded state, so the scale fields are set again from
  // the new state.
  if (own) ChboxAutomaticScaleClick();
  SetSlideLabel(f->SlideDist);
}

// Stores the form's state in the feature, and does nothing during a load. It does not rebuild the
// feature.
void TOFilletFeatureBaseForm::CopySettingsToFeature() {
  TOFilletFeature* f = Feature();
  if (!f || FLoadingSettings) return;
  const bool defined = FMainPlane->GetPlaced();
  f->PlanePoint = FMainPlane->GetPosition();
  // A zero normal is the mark for "no plane". FormShow and the slider handler test the squared
  // length against 0.1, which a unit normal passes with 1 and a zero one fails.
  f->PlaneNormal = defined ? FMainPlane->GetNormal() : TVector3f{0, 0, 0};
  f->PlateauDistance = static_cast<float>(PBSpinEditPlateauDistance->GetValue());
  f->WallDistance = static_cast<float>(PBSpinEditWallDistance->GetValue());
  f->Extend = static_cast<float>(EditExtend->GetValue());
  f->Subdivisions = EditSubDivisions->GetValue();
  f->PostProcessLoft = ChBoxPostProcess->isChecked();
  f->SwapDirection = CheckBoxSwap->isChecked();
  f->TipPlate = FTipPlate;
  f->TipPlateCenter = FTipPlateCenter;
  f->TipPlateRotation = FTipPlateRotation;
  f->RefineDecimateLoft = ChBoxRefineDecimate->isChecked();
  f->WeightFactorTop = static_cast<float>(EditWeightFactorTop->GetValue());
  f->WeightFactorBottom = static_cast<float>(EditWeightFactorBottom->GetValue());
  f->SetLoftMethod(EditMethod->GetValue());
  f->SetTipFitting_ID(ComboBoxTipFitting->currentIndex() > 0
                          ? ComboBoxTipFitting->currentData().toString().toStdString()
                          : std::string());
  f->AutomaticScaling = ChboxAutomaticScale->isChecked();
  f->ScaleAlong = static_cast<float>(EditScaleAlong->GetValue());
  f->ScaleAcross = static_cast<float>(EditScaleAcross->GetValue());
}

// Common end of a field edit: refreshes the helper planes and preview when a plane is placed, then
// offers Apply. It does not write to the feature, so the edits stay in the widgets until
// CopySettingsToFeature runs.
void TOFilletFeatureBaseForm::EditFieldsChange() {
  if (FMainPlane->GetPlaced()) {
    UpdateSidePlanes();
    UpdatePreview();
  }
  Redraw();
  SetApplyEnabled(true);
}

// The copy comes first, because the reload would otherwise overwrite edits not yet stored. The
// reload then takes the values for the chosen fitting from the feature and shows or hides the
// advanced group.
void TOFilletFeatureBaseForm::ComboBoxTipFittingChange() {
  if (FLoadingSettings) return;
  CopySettingsToFeature();
  GetSettingsFromFeature();
  EditFieldsChange();
}

// Moves the plane along the centre line. Unlike the edit fields it writes to the feature directly:
// position 1500 becomes 1500 / 200 + 0.5 = 8.0 mm.
void TOFilletFeatureBaseForm::TntTrackBar1Change() {
  TOFilletFeature* f = Feature();
  if (FLoadingSettings || !f) return;
  f->SlideDist = TntTrackBar1->value() / kSliderScale + kSliderStart;
  SetSlideLabel(f->SlideDist);
  SetApplyEnabled(true);
  // The distance and this flag are stored before PlaceOnCentreLine runs; the plane is then read
  // back from the feature and passed to FMainPlane if its normal is not zero.
  f->UseCenterLine = true;
  f->PlaceOnCentreLine();
  if (VectorSqrNorm3f(f->PlaneNormal) > 0.1f) FMainPlane->SetPlane(f->PlanePoint, f->PlaneNormal, 0);
  UpdateSidePlanes();
  EditFieldsChange();
  Redraw();
}

void TOFilletFeatureBaseForm::TntButton1Click() {
  std::string fileName = FTipPlate;
  const std::filesystem::path current(FTipPlate);
  // A cancelled dialog leaves the current plate as it was. The dialog opens in the folder of that
  // plate with its name filled in.
  if (!RunOpenDialog(current.parent_path().string(), current.filename().string(), kTipPlateFilter, fileName)) return;
  SetTipPlateFile(fileName);
}

void TOFilletFeatureBaseForm::SetTipPlateFile(const std::string& fileName) {
  FTipPlate = fileName;
  LabelTipPlate->setText(QString::fromStdString(std::filesystem::path(fileName).filename().string()));
  EditFieldsChange();
}

// Also called from the loading code, where FLoadingSettings keeps it from writing the flag to the
// feature and it just sets which scale fields can be edited.
void TOFilletFeatureBaseForm::ChboxAutomaticScaleClick() {
  const bool automatic = ChboxAutomaticScale->isChecked();
  if (TOFilletFeature* f = Feature(); f && !FLoadingSettings) f->AutomaticScaling = automatic;
  for (QWidget* w : {static_cast<QWidget*>(EditScaleAlong), static_cast<QWidget*>(EditScaleAcross)}) {
    w->setEnabled(!automatic);
    // The labels are found by object name, so these strings must match the names given in the
    // constructor. A mismatch goes unnoticed, since a label that is not found is skipped.
    if (auto* label = GroupAdvanced->findChild<QLabel*>(w == EditScaleAlong ? "LabelScaleAlong" : "LabelScaleAcross"))
      label->setEnabled(!automatic);
  }
}

void TOFilletFeatureBaseForm::BtnApplyClick() {
  // The plane settles (offset, snap to the section) before it is copied, so
  // the fillet shown is the one of the plane the feature keeps: OK copies
  // the plane again, and a refresh after the rebuild would store a plane
  // that made no fillet.
  FMainPlane->Refresh();
  TOFeatureBaseForm::BtnApplyClick();
  // Apply goes off while the window stays open, since nothing is pending, and stays on if the
  // window is already hidden, ready for the next opening.
  SetApplyEnabled(!isVisible());
  if (TOFilletFeature* f = Feature(); f && isVisible()) {
    TFlagGuard loading(FLoadingSettings);
    // Shows the scales the feature holds after Apply, cut to one decimal towards zero: 1.27
    // becomes trunc(12.7) / 10 = 1.2. The guard keeps this from being copied to the feature as a
    // user edit.
    EditScaleAlong->SetValue(std::trunc(f->ScaleAlong * 10) / 10);
    EditScaleAcross->SetValue(std::trunc(f->ScaleAcross * 10) / 10);
  }
}

// Removes the plane from both the control and the feature, then rebuilds without it.
void TOFilletFeatureBaseForm::BtnClearClick() {
  FMainPlane->Reset();
  FWallPlane->SetVisible(false);
  FExtendPlane->SetVisible(false);
  // Lets the next placed plane be oriented again; otherwise OrientPlane would be skipped on mouse
  // release.
  FPlaneOriented = false;
  if (TOFilletFeature* f = Feature()) {
    f->PlaneNormal = {0, 0, 0};
    RebuildFeature();
  }
  EditFieldsChange();
}

void TOFilletFeatureBaseForm::Relayout() {
  // The layout stacks the groups 5 apart; the form follows the shown ones
  // once the layouts have taken the groups' new heights.
  ClientPanel->layout()->activate();
  ClientPanel->updateGeometry();
  if (QLayout* own = layout()) own->activate();
  adjustSize();
}

// Places the wall plane below the main plane and the extend plane above it, along the normal. With
// the main plane at height 10, a wall distance of 0.6 and an extend of 2, they sit at 9.4 and 12.
// Both are hidden until the main plane is placed.
void TOFilletFeatureBaseForm::UpdateSidePlanes() {
  const TVector3f p = FMainPlane->GetPosition(), n = FMainPlane->GetNormal();
  const float size = FMainPlane->GetSize();
  FWallPlane->SetPlane(VectorSub3f(p, VectorScale3f(n, static_cast<float>(PBSpinEditWallDistance->GetValue()))), n,
                       size);
  FExtendPlane->SetPlane(VectorAdd3f(p, VectorScale3f(n, static_cast<float>(EditExtend->GetValue()))), n, size);
  const bool defined = FMainPlane->GetPlaced();
  FWallPlane->SetVisible(defined);
  FExtendPlane->SetVisible(defined);
}

// Turns the normal towards the side with fewer vertices. It works once per placement cycle, so a
// plane the user turns later keeps its side until Clear resets FPlaneOriented.
void TOFilletFeatureBaseForm::OrientPlane() {
  TOFilletFeature* f = Feature();
  TSysModel* input = f ? f->GetInputModel() : nullptr;
  // Only a defined plane can be oriented; until then the next placement
  // still gets its turn.
  if (!FMainPlane->GetPlaced()) return;
  // Doubling the count avoids integer division: 600 of 1000 vertices above gives 1200 > 1000 and
  // flips the plane, while exactly half leaves it.
  if (input &&
      CountVerticesAbovePlane(*input, FMainPlane->GetPosition(), FMainPlane->GetNormal()) * 2 > input->Vertices.Count) {
    // When the control keeps its normal on the side of a reference direction, that direction is
    // negated instead of the normal.
    if (FMainPlane->GetKeepNormalSide())
      FMainPlane->SetReferenceDirection(VectorNegate3f(FMainPlane->GetReferenceDirection()));
    else
      FMainPlane->SetNormal(VectorNegate3f(FMainPlane->GetNormal()));
  }
  FPlaneOriented = true;
}

// ---- Preview

void TOFilletFeatureBaseForm::UpdatePreview() {
  TOFilletFeature* f = Feature();
  TSysModel* input = f ? f->GetInputModel() : nullptr;
  if (!FMainPlane->GetPlaced() || !f || !input) return;
  const TVector3f p = FMainPlane->GetPosition(), n = FMainPlane->GetNormal();
  // The plate's frame above the highest point of the model.
  TSysModel* measured = f->GetState() == rsNeedsRebuild ? input : f->OutputMesh();
  if (!measured) measured = input;
  float lowest = 0, highest = 0;
  PlaneDistanceRange(*measured, p, n, lowest, highest);
  // Keeps the handles 0.3 above both the extend plane and the model's highest point: with an
  // extend of 2 and a highest point of 4.5, h is 4.8.
  const float h = std::max(static_cast<float>(EditExtend->GetValue()), highest) + 0.3f;
  const TVector3f a = FMainPlane->SectionMainAxis();
  // Builds a right-handed frame with the normal as Y. For a = (1,0,0) and n = (0,1,0), z is
  // (0,0,1) and x is (1,0,0), so x follows the section's main axis.
  const TVector3f z = VectorNormalize3f(VectorCross3f(a, n));
  const TVector3f x = VectorCross3f(n, z);
  const TVector3f o = VectorAdd3f(p, VectorScale3f(n, h));
  const TMatrix4x4f frame{{{x.X, n.X, z.X, o.X}, {x.Y, n.Y, z.Y, o.Y}, {x.Z, n.Z, z.Z, o.Z}, {0, 0, 0, 1}}};
  const float s = std::sin(FTipPlateRotation), c = std::cos(FTipPlateRotation);
  const TMatrix4x4f turn{{{c, 0, s, 0}, {0, 1, 0, 0}, {-s, 0, c, 0}, {0, 0, 0, 1}}};
  const TMatrix4x4f shift{{{1, 0, 0, FTipPlateCenter.X}, {0, 1, 0, 0}, {0, 0, 1, FTipPlateCenter.Y}, {0, 0, 0, 1}}};
  // Read from right to left: a point is turned about the plate's own centre, then shifted within
  // the plate, then placed above the model. Turning after the shift would swing the centre around
  // the frame's origin instead.
  FHandleFrame = MatrixMultiply4x4f(MatrixMultiply4x4f(frame, shift), turn);
  FHandleToPlate = FHandleFrame;
  // With the translation cleared, the inverted matrix turns directions and offsets into handle
  // axes without moving them.
  FHandleToPlate[0].W = FHandleToPlate[1].W = FHandleToPlate[2].W = 0;
  MatrixInvert4x4f(FHandleToPlate);
  FCentreHandle = PointTransform4x4f({0, 0, 0}, FHandleFrame);
  // The rotation handle sits 3 units from the centre along the turned X axis, so it shows the
  // plate's angle; the arrows made below reach 2 units from each handle.
  FRotationHandle = PointTransform4x4f({3, 0, 0}, FHandleFrame);
  const TVector3f plateX = VectorRotate4x4f({2, 0, 0}, FHandleFrame);
  const TVector3f plateZ = VectorRotate4x4f({0, 0, 2}, FHandleFrame);
  FArrowTips[0] = VectorAdd3f(FCentreHandle, plateX);
  FArrowTips[1] = VectorSub3f(FCentreHandle, plateX);
  FArrowTips[2] = VectorAdd3f(FCentreHandle, plateZ);
  FArrowTips[3] = VectorSub3f(FCentreHandle, plateZ);
  FRotationArrowTips[0] = VectorAdd3f(FRotationHandle, plateZ);
  FRotationArrowTips[1] = VectorSub3f(FRotationHandle, plateZ);

  // The band: the input's section nearest to the plane's point, extruded
  // across the plane.
  FPreviewModel->Clear();
  std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlane(input, p, n));
  const TvoSlice* contour = layer ? NearestSliceInLayer(*layer, p) : nullptr;
  // Fewer than three points enclose no area, so no band is made from them.
  if (!contour || contour->Count < 3) return;
  const TVector3f u = VectorNormalize3f(VectorPerpendicular3f(n));
  const TVector3f v = VectorCross3f(n, u);
  std::vector<TVector3f> points;
  for (const TvoSliceVertex* vertex : *contour) points.push_back(vertex->Position);
  if (!ExtrudeContourBand(points, p, u, v, kBandHeight, kBandBelow, *FPreviewModel)) return;
  FPreviewModel->Color = kBandColour;
  FPreviewModel->ColorFlags = 1;
  FPreviewModel->TransparencyLevel = kBandTransparency;
  FPreviewModel->DisplayFlags |= kNoCulling;
  FPreviewModel->RenderInvalid = 1;
}

// ---- Mouse

bool TOFilletFeatureBaseForm::PickRay(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) const {
  TOFilletFeature* f = Feature();
  TwyOpenGLWindowComponentA* view = FMainPlane->GetView();
  if (!view) return false;
  if (f && f->GetInputModel())
    view->GetMouseRayInModel(origin, direction, x, y, f->GetInputModel());
  else
    view->GetMouseRay(origin, direction, x, y);
  direction = VectorNormalize3f(direction);
  return true;
}

void TOFilletFeatureBaseForm::UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureBaseForm::UserMouseDown(button, shift, x, y);
  // The plane control gets the click first. The plate handles are tried when it declines, and then
  // for the left button with a plate chosen.
  if (FMainPlane->MouseDown(button, x, y)) {
    UpdateSidePlanes();
    UpdatePreview();
  } else if (button == mbLeft && !FTipPlate.empty()) {
    TVector3f origin, direction;
    if (PickRay(x, y, origin, direction)) {
      // 0.25 is the square of the handle radius 0.5, so the pick area matches the drawn sphere.
      // The centre is tested first and wins when the ray passes through both handles.
      if (PointLineSqrDistance3f(FCentreHandle, origin, direction) < 0.25f)
        FDraggingCentre = true;
      else if (PointLineSqrDistance3f(FRotationHandle, origin, direction) < 0.25f)
        FDraggingRotation = true;
    }
  }
  Redraw();
}

bool TOFilletFeatureBaseForm::UserMouseMove(TShiftState shift, int32_t x, int32_t y) {
  TOFeatureBaseForm::UserMouseMove(shift, x, y);
  // During a drag just the helper planes and preview follow; the feature gets the plane on
  // release, in UserMouseUp.
  if (FMainPlane->MouseMove(shift, x, y)) {
    UpdateSidePlanes();
    UpdatePreview();
    SetApplyEnabled(true);
  }
  if (FDraggingCentre || FDraggingRotation) {
    TVector3f origin, direction, hit;
    // The drag moves in the plane through the centre handle, parallel to the cut plane. A move
    // that yields no ray or no intersection is skipped, and the drag goes on with the next one.
    if (PickRay(x, y, origin, direction) &&
        LinePlaneIntersect3f(origin, direction, FCentreHandle, FMainPlane->GetNormal(), hit)) {
      const TVector3f local = VectorRotate4x4f(VectorSub3f(hit, FCentreHandle), FHandleToPlate);
      if (FDraggingCentre) {
        FTipPlateCenter.X += local.X;
        FTipPlateCenter.Y += local.Z;
      } else {
        const TVector3f unit = VectorNormalize3f(local);
        FTipPlateRotation = std::asin(std::clamp(unit.X, -1.0f, 1.0f));
        if (unit.Z > 0) FTipPlateRotation = -FTipPlateRotation;
      }
      EditFieldsChange();
    }
  }
  Redraw();
  return false;
}

void TOFilletFeatureBaseForm::UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureBaseForm::UserMouseUp(button, shift, x, y);
  if (FMainPlane->MouseUp(button, x, y)) {
    // Orientation comes before the helper planes, preview and copy, since it may flip the normal
    // they all use.
    if (!FPlaneOriented) OrientPlane();
    UpdateSidePlanes();
    UpdatePreview();
    const bool defined = FMainPlane->GetPlaced();
    FWallPlane->SetVisible(defined);
    FExtendPlane->SetVisible(defined);
    CopySettingsToFeature();
  }
  // Cleared whatever button was released, so a handle drag cannot outlast the click.
  FDraggingCentre = false;
  FDraggingRotation = false;
  Redraw();
}

// ---- Drawing

void TOFilletFeatureBaseForm::DrawTipPlateHandles() const {
  glEnable(GL_LIGHTING);
  DrawSphere3D(FCentreHandle, FDraggingCentre ? kDraggedHandleColour : kHandleColour, 10, kHandleRadius);
  for (const TVector3f& tip : FArrowTips)
    DrawArrow3D(FCentreHandle, tip, kHandleArrowColour, kHandleArrowColour, 30, 1.0f, 0.15f);
  DrawSphere3D(FRotationHandle, FDraggingRotation ? kDraggedHandleColour : kHandleColour, 10, kHandleRadius);
  for (const TVector3f& tip : FRotationArrowTips)
    DrawArrow3D(FRotationHandle, tip, kHandleArrowColour, kHandleArrowColour, 30, 1.0f, 0.15f);
}

void TOFilletFeatureBaseForm::DrawPreview() const {
  if (FPreviewModel->Facets.Count == 0) return;
  TVector3f viewDirection{0, 0, -1};
  if (FAssemblyForm) FAssemblyForm->GetViewDirection(viewDirection);
  // Blending depends on draw order, so the facets are sorted for the current view on each draw.
  // This reorders the preview mesh although the method is const.
  FPreviewModel->SortFacetsByDepth(viewDirection);
  // Both sides of the band have to be drawn, since the open band shows its inside from many
  // angles.
  glDisable(GL_CULL_FACE);
  DrawSysModel(FPreviewModel.get(), viewDirection, 1, /*Wireframe=*/false, 1, nullptr, /*Lighting=*/true, 1.0f);
}

// Mode 1 is the transparent pass. The solid handles belong to the other pass, and the band comes
// after the planes in the transparent one.
void TOFilletFeatureBaseForm::OpenGLDraw(int32_t mode) {
  const bool transparent = mode == 1;
  if (!transparent && !FTipPlate.empty() && FMainPlane->GetPlaced()) DrawTipPlateHandles();
  for (TPlaneControl* p : {FMainPlane.get(), FWallPlane.get(), FExtendPlane.get()}) p->Draw(transparent);
  if (transparent && FMainPlane->GetPlaced()) DrawPreview();
}

// ---- Show and hide

void TOFilletFeatureBaseForm::FormShow() {
  // The groups start collapsed on the first opening; later openings keep the state the user left.
  if (!FShownOnce) {
    FShownOnce = true;
    GroupSettings->SetCollapsed(true);
    GroupAdvanced->SetCollapsed(true);
  }
  TOFeatureBaseForm::FormShow();
  FDraggingCentre = false;
  FDraggingRotation = false;
  TOFilletFeature* f = Feature();
  if (FAssemblyForm && f) {
    {
      // Setting the slider fires TntTrackBar1Change. Without the guard, just opening the form
      // would round the stored distance to a slider step, switch on UseCenterLine and move the
      // plane.
      TFlagGuard loading(FLoadingSettings);
      TntTrackBar1->setValue(SliderPosition(f->SlideDist));
    }
    // The editor opens on the uncut input.
    {
      // SkipFillet is raised for this one rebuild and then gets its old value back, so later
      // rebuilds are not affected.
      TFlagGuard skip(f->SkipFillet);
      RebuildFeature();
    }
    TSysModel* input = f->GetInputModel();
    FMainPlane->SetModel(input);
    const TSysSpline* dot = input && input->Splines ? input->Splines->FindByName("CenterLineDot") : nullptr;
    // The line from the model's area-weighted centre to the dot tells which side the normal should
    // keep to, and the swap box reverses it. Without the dot, the control does not hold the normal
    // to a side.
    if (dot && dot->FirstPoint) {
      const TVector3f reference =
          VectorNormalize3f(VectorSub3f(dot->FirstPoint->Position(), AreaWeightedFacetCentre(*input)));
      FMainPlane->SetReferenceDirection(reference);
      FMainPlane->SetKeepNormalSide(true);
      if (CheckBoxSwap->isChecked()) FMainPlane->SetReferenceDirection(VectorNegate3f(reference));
    } else {
      FMainPlane->SetKeepNormalSide(false);
    }
    // A stored plane is restored after the model and reference direction are set on the control. A
    // zero normal means none was stored, and FMainPlane is then left alone.
    if (VectorSqrNorm3f(f->PlaneNormal) > 0.1f) {
      FMainPlane->SetPlane(f->PlanePoint, f->PlaneNormal, 0);
      UpdateSidePlanes();
    }
    EditFieldsChange();
    Redraw();
  }
}

// Drops the preview mesh while the form is hidden and enables Apply again for the next opening.
void TOFilletFeatureBaseForm::FormHide() {
  TOFeatureBaseForm::FormHide();
  FPreviewModel->Clear();
  SetApplyEnabled(true);
}

void RegisterFilletEditor() {
  // Ties the class name to a factory, so the editor can be created by name with the document as
  // its owner.
  RegisterFeatureEditorClass("TOFilletFeatureBaseForm", [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
    return std::make_unique<TOFilletFeatureBaseForm>(document);
  });
}

namespace {
// The comma expression calls the function and yields true, so registration happens during static
// initialization, with no explicit call.
const bool kOFilletFeatureBaseFormRegistered = (RegisterFilletEditor(), true);
}  // namespace
