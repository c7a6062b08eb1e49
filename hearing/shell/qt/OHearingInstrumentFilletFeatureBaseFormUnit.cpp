/*
 * Puts a small panel in front of the full fillet editor of the base form, whose controls stay
 * alive but hidden. A panel handler typically copies its value into the matching base control or
 * the feature, marks the settings as changed and then applies them if auto apply permits; the size
 * and placement sliders go through a short timer first. GetSettingsFromFeature and FormShow carry
 * values the other way, from the feature and the base controls to the panel. FLoadingSettings is
 * shared by both directions: while it is set, handlers do not treat a loaded value as a user's
 * edit. The editor registers itself with the feature editor factory during static initialization.
 */
#include "hearing/shell/qt/OHearingInstrumentFilletFeatureBaseFormUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <array>
#include <cmath>
#include <cstdio>

#include "features/AssemblyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/qt/FeatureWindowsQt.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "tools/OFilletFeatureUnit.h"
#include "tools/PlaneControl.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

// The size range and kHIFilletSizes belong together: -4 to 10 is 15 positions, one per table row.
// Widening the range without adding rows would make SizeDistances read past the array.
constexpr int kHIFilletSizeMin = -4;
constexpr int kHIFilletSizeMax = 10;
// Each new slider movement restarts this wait, so a drag leads to one apply, 400 ms after its last
// step, and not to one per step.
constexpr int kHIFilletApplyDelayMs = 400;

// The plateau comes first here and in SizeDistances, while SizeFromDistances takes the wall first.
// All are floats, so a swapped pair compiles without complaint.
struct THIFilletSize {
  float Plateau, Wall;
};

// Plateau and wall distance of the sizes -4 .. 10.
constexpr std::array<THIFilletSize, 15> kHIFilletSizes = {{{0.25f, 0.25f},
                                                           {0.25f, 0.5f},
                                                           {0.5f, 0.83f},
                                                           {0.75f, 1.17f},
                                                           {1.0f, 1.5f},
                                                           {1.25f, 1.88f},
                                                           {1.5f, 2.25f},
                                                           {1.75f, 2.63f},
                                                           {2.0f, 3.0f},
                                                           {2.25f, 3.38f},
                                                           {2.5f, 3.75f},
                                                           {2.5f, 4.5f},
                                                           {2.5f, 5.25f},
                                                           {2.5f, 6.0f},
                                                           {2.5f, 6.75f}}};

// The tip-fitting list, which tells the form when it opens and closes.
class THIFilletTipFittingCombo : public QComboBox {
 public:
  THIFilletTipFittingCombo(QWidget* parent, TOHearingInstrumentFilletFeatureBaseForm& form)
      : QComboBox(parent), Form(form) {}
  // The form is told before the popup appears, so its stay-on-top state is already suspended when
  // the list opens.
  void showPopup() override {
    Form.ComboBoxTipFittingOstravaDropDown();
    QComboBox::showPopup();
  }
  // The reverse order of showPopup: the list closes first, and only then does the form resume
  // staying on top.
  void hidePopup() override {
    QComboBox::hidePopup();
    Form.ComboBoxTipFittingOstravaCloseUp();
  }

 private:
  TOHearingInstrumentFilletFeatureBaseForm& Form;
};

// Sets the flag for the length of a scope. It restores the earlier value and does not simply clear
// it, so a guard nested inside another leaves the flag set until the outer one ends.
struct THIFilletLoadingGuard {
  explicit THIFilletLoadingGuard(bool& flag) : Flag(flag), Saved(flag) { Flag = true; }
  ~THIFilletLoadingGuard() { Flag = Saved; }
  bool& Flag;
  bool Saved;
};

}  // namespace

// Position -4 is row 0, so position 2 reads row 6 and gives plateau 1.5 and wall 2.25. Outside the
// range it returns false and leaves both outputs untouched, so the caller must check the result.
bool TOHearingInstrumentFilletFeatureBaseForm::SizeDistances(int position, float& plateau, float& wall) {
  if (position < kHIFilletSizeMin || position > kHIFilletSizeMax) return false;
  const THIFilletSize& s = kHIFilletSizes[static_cast<size_t>(position - kHIFilletSizeMin)];
  plateau = s.Plateau;
  wall = s.Wall;
  return true;
}

// The inverse of SizeDistances, with limits lying between neighbouring table rows, so each table
// pair returns to its own size. Other pairs land on some size too: the result is always within -4
// to 10. The order of the tests matters, because each relies on the earlier ones having failed.
int TOHearingInstrumentFilletFeatureBaseForm::SizeFromDistances(float wall, float plateau) {
  if (wall <= 0.3f) return -4;
  if (wall <= 0.7f) return -3;
  if (wall <= 1.0f) return -2;
  if (wall <= 1.3f) return -1;
  // From here the plateau decides. Wall 2.25 with plateau 1.5 passes the four wall tests, fails
  // 1.1 and 1.3, and gives size 2. The wall had to decide before this because sizes -4 and -3
  // share the plateau 0.25.
  if (plateau <= 1.1f) return 0;
  if (plateau <= 1.3f) return 1;
  if (plateau <= 1.6f) return 2;
  if (plateau <= 1.8f) return 3;
  if (plateau <= 2.1f) return 4;
  if (plateau <= 2.3f) return 5;
  // The plateau stays at 2.5 from size 6 upward, so only the wall can tell the large sizes apart:
  // 5.25 fails 4.0 and 4.75 and gives size 8.
  if (wall <= 4.0f) return 6;
  if (wall <= 4.75f) return 7;
  if (wall <= 5.75f) return 8;
  if (wall <= 6.5f) return 9;
  return 10;
}

// Builds the controls first and connects them last, so the starting values set here do not reach
// handlers that use controls not yet created.
TOHearingInstrumentFilletFeatureBaseForm::TOHearingInstrumentFilletFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFilletFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Fillet"));
  SetHelpKeyword(this, QStringLiteral("!Ostrava_Fillet_Caption"));
  HideFullEditor();

  PanelEKSkin = new QWidget(ClientPanel);
  PanelEKSkin->setObjectName(QStringLiteral("PanelEKSkin"));
  auto* panel = new QVBoxLayout(PanelEKSkin);
  panel->setContentsMargins(0, 0, 0, 0);
  panel->setSpacing(5);

  GroupTipFittingOstrava =
      NewGroup(PanelEKSkin, "GroupTipFittingOstrava", "Tip Fitting", "!Ostrava_Fillet_GroupTipFitting");
  auto* tip = new QVBoxLayout(GroupTipFittingOstrava);
  ComboBoxTipFittingOstrava = new THIFilletTipFittingCombo(GroupTipFittingOstrava, *this);
  ComboBoxTipFittingOstrava->setObjectName(QStringLiteral("ComboBoxTipFittingOstrava"));
  // Only a placeholder until GetSettingsFromFeature copies the base form's list over it. Index 0
  // must remain the entry without a fitting, since ComboBoxTipFittingChange tests for that index.
  ComboBoxTipFittingOstrava->addItem(QStringLiteral("[NONE]"));
  tip->addWidget(ComboBoxTipFittingOstrava);
  panel->addWidget(GroupTipFittingOstrava);

  GroupPlacement = NewGroup(PanelEKSkin, "GroupPlacement", "Placement", "!Ostrava_Fillet_GroupPlacement");
  auto* placement = new QVBoxLayout(GroupPlacement);
  TrackBarPlacement = NewTrackBar(GroupPlacement, "TrackBarPlacement", 0, 2000, 100, 1000);
  placement->addWidget(TrackBarPlacement);
  panel->addWidget(GroupPlacement);

  GroupOstrava = NewGroup(PanelEKSkin, "GroupOstrava", "Advanced", "!Ostrava_Fillet_GroupAdvanced");
  auto* grid = new QGridLayout(GroupOstrava);
  grid->addWidget(NewLabel(GroupOstrava, "LabelSize", "Size:", "!Ostrava_Fillet_LabelSize"), 0, 0);
  TrackBarSize = NewTrackBar(GroupOstrava, "TrackBarSize", kHIFilletSizeMin, kHIFilletSizeMax, 1, 2);
  grid->addWidget(TrackBarSize, 0, 1, 1, 3);
  grid->addWidget(NewLabel(GroupOstrava, "LabelSmall", "small", "!Ostrava_Fillet_LabelSmall"), 1, 1);
  grid->addWidget(NewLabel(GroupOstrava, "LabelMedium", "medium", "!Ostrava_Fillet_LabelMedium"), 1, 2);
  grid->addWidget(NewLabel(GroupOstrava, "LabelLarge", "large", "!Ostrava_Fillet_LabelLarge"), 1, 3);
  grid->addWidget(NewLabel(GroupOstrava, "LabelExtendEKSkin", "Extend:", "!Ostrava_Fillet_LabelExtend"), 2, 0);
  EditEKSkinExtend = new TPBNumEdit(GroupOstrava);
  EditEKSkinExtend->setObjectName(QStringLiteral("EditEKSkinExtend"));
  EditEKSkinExtend->SetMinValue(0);
  EditEKSkinExtend->SetMaxValue(99);
  EditEKSkinExtend->SetDecimals(1);
  EditEKSkinExtend->SetIncrement(0.1);
  EditEKSkinExtend->SetValue(0);
  grid->addWidget(EditEKSkinExtend, 2, 1, 1, 2);
  grid->addWidget(NewLabel(GroupOstrava, "LabelExtendUnit", "mm.", "!Ostrava_Fillet_LabelMM"), 2, 3);
  grid->addWidget(NewLabel(GroupOstrava, "LabelScaleAlongCaption", "Scale along:", "!Ostrava_Fillet_ScaleAlong"), 3, 0);
  TBEKSkinScaleAlong = NewTrackBar(GroupOstrava, "TBEKSkinScaleAlong", 8, 20, 1, 10);
  LabelScaleAlong = NewLabel(GroupOstrava, "LabelScaleAlong", "1.0");
  grid->addWidget(TBEKSkinScaleAlong, 3, 1, 1, 2);
  grid->addWidget(LabelScaleAlong, 3, 3);
  grid->addWidget(NewLabel(GroupOstrava, "LabelScaleAcrossCaption", "Scale across:", "!Ostrava_Fillet_ScaleAcross"), 4,
                  0);
  TBEKSkinScaleAcross = NewTrackBar(GroupOstrava, "TBEKSkinScaleAcross", 8, 20, 1, 10);
  LabelScaleAcross = NewLabel(GroupOstrava, "LabelScaleAcross", "1.0");
  grid->addWidget(TBEKSkinScaleAcross, 4, 1, 1, 2);
  grid->addWidget(LabelScaleAcross, 4, 3);
  CheckBoxSwapEKSkin =
      NewCheckBox(GroupOstrava, "CheckBoxSwapEKSkin", "S&wap Direction", false, "!Ostrava_Fillet_Swap");
  grid->addWidget(CheckBoxSwapEKSkin, 5, 0, 1, 4);
  CheckBoxMorph = NewCheckBox(GroupOstrava, "CheckBoxMorph", "M&orph", false, "!Ostrava_Fillet_Morph");
  grid->addWidget(CheckBoxMorph, 6, 0, 1, 4);
  CheckBoxAutoscale = NewCheckBox(GroupOstrava, "CheckBoxAutoscale", "A&utoscale", false, "!Ostrava_Fillet_Autoscale");
  grid->addWidget(CheckBoxAutoscale, 7, 0, 1, 4);
  grid->addWidget(NewLabel(GroupOstrava, "LabelTiltMethod", "Tilt method:", "!Ostrava_Fillet_TiltMethod"), 8, 0);
  ComboBoxTiltMethod = new QComboBox(GroupOstrava);
  ComboBoxTiltMethod->setObjectName(QStringLiteral("ComboBoxTiltMethod"));
  // The order is part of the meaning: ComboBoxTiltMethodChange hands the index 0, 1 or 2 to the
  // plane control as its orientation mode.
  ComboBoxTiltMethod->addItems({QStringLiteral("Three Points"), QStringLiteral("Joystick"), QStringLiteral("Disc")});
  ComboBoxTiltMethod->setCurrentIndex(0);
  grid->addWidget(ComboBoxTiltMethod, 8, 1, 1, 3);
  ChBoxAutoApply = NewCheckBox(GroupOstrava, "ChBoxAutoApply", "Auto apply", false, "!Mordana_OVentFBF_AutoPreview");
  grid->addWidget(ChBoxAutoApply, 9, 0, 1, 4);
  panel->addWidget(GroupOstrava);
  ButtonClearEKSkin = NewButton(PanelEKSkin, "ButtonClearEKSkin", "&Clear", "!Ostrava_Fillet_BtnClear");
  panel->addWidget(ButtonClearEKSkin);
  ClientPanel->layout()->addWidget(PanelEKSkin);
  // The callback lets the form recompute its heights through GroupTipFittingCollapse, the same
  // routine that FormShow and a change of tip fitting use.
  FitGroups({GroupTipFittingOstrava, GroupPlacement, GroupOstrava}, [this] { GroupTipFittingCollapse(); });

  // This is a repeating timer, as single shot is not set; TimerApplyTimer has to stop it itself.
  TimerApply = new QTimer(this);
  TimerApply->setObjectName(QStringLiteral("TimerApply"));
  TimerApply->setInterval(kHIFilletApplyDelayMs);
  connect(TimerApply, &QTimer::timeout, this, [this] { TimerApplyTimer(); });

  // The sliders' valueChanged also fires when code moves them, which is why loading needs the flag
  // or a signal blocker. The clicked and activated signals used for the boxes and lists below come
  // only from the user, so code that sets those must call any needed handler itself.
  connect(TrackBarSize, &QSlider::valueChanged, this, [this] { TrackBarSizeChange(); });
  connect(TrackBarPlacement, &QSlider::valueChanged, this, [this] { TrackBarPlacementChange(); });
  EditEKSkinExtend->OnChangeValue = [this](TObject*) { EditEKSkinExtendChange(); };
  connect(CheckBoxSwapEKSkin, &QCheckBox::clicked, this, [this] { CheckBoxSwapEKSkinClick(); });
  connect(TBEKSkinScaleAlong, &QSlider::valueChanged, this, [this] { TBEKSkinScaleAlongChange(); });
  connect(TBEKSkinScaleAcross, &QSlider::valueChanged, this, [this] { TBEKSkinScaleAcrossChange(); });
  connect(CheckBoxMorph, &QCheckBox::clicked, this, [this] { CheckBoxMorphClick(); });
  connect(CheckBoxAutoscale, &QCheckBox::clicked, this, [this] { CheckBoxAutoscaleClick(); });
  connect(ComboBoxTipFittingOstrava, &QComboBox::activated, this, [this] { ComboBoxTipFittingOstravaChange(); });
  connect(ComboBoxTiltMethod, &QComboBox::activated, this, [this] { ComboBoxTiltMethodChange(); });
  connect(ChBoxAutoApply, &QCheckBox::clicked, this, [this] { ChBoxAutoApplyClick(); });
  connect(ButtonClearEKSkin, &QPushButton::clicked, this, [this] { BtnClearClick(); });
}

TOHearingInstrumentFilletFeatureBaseForm::~TOHearingInstrumentFilletFeatureBaseForm() = default;

void TOHearingInstrumentFilletFeatureBaseForm::RegisterLanguageKeys(const std::string& filter) {
  TOFilletFeatureBaseForm::RegisterLanguageKeys(filter);
}

// Called again after the base form loads settings or is shown, so that none of these controls
// stays visible if the base brought it back. Null controls are skipped. BtnApply is not in the
// list, and its enabled state serves AutoApplyAllowed.
void TOHearingInstrumentFilletFeatureBaseForm::HideFullEditor() {
  // The full editor's controls stay, hidden: the panel drives them.
  for (QWidget* w : {static_cast<QWidget*>(GroupTipFitting), static_cast<QWidget*>(GroupSettings),
                     static_cast<QWidget*>(GroupAdvanced), static_cast<QWidget*>(BtnClear),
                     static_cast<QWidget*>(BtnOK), static_cast<QWidget*>(BtnCancel)})
    if (w) w->hide();
}

// An enabled apply button stands for changes waiting to be applied. Handlers must therefore mark
// their change before they call AutoApply, or nothing is applied.
bool TOHearingInstrumentFilletFeatureBaseForm::AutoApplyAllowed() const {
  return ChBoxAutoApply->isChecked() && BtnApply && BtnApply->isEnabled();
}

void TOHearingInstrumentFilletFeatureBaseForm::AutoApply() {
  if (AutoApplyAllowed()) BtnApplyClick();
}

// The side planes are updated only once the main plane has been placed.
void TOHearingInstrumentFilletFeatureBaseForm::RefreshPlaneHandles() {
  if (MainPlane().GetPlaced()) UpdateSidePlanes();
}

void TOHearingInstrumentFilletFeatureBaseForm::SetScaleLabel(QLabel* label, double value) {
  char text[16];
  std::snprintf(text, sizeof text, "%1.1f", value);
  label->setText(QString::fromLatin1(text));
}

// ---- Settings

void TOHearingInstrumentFilletFeatureBaseForm::GetSettingsFromFeature() {
  // The base goes first, because the tip list, its data and its current index are copied from the
  // base control below.
  TOFilletFeatureBaseForm::GetSettingsFromFeature();
  HideFullEditor();
  TOFilletFeature* f = Feature();
  if (!f) return;
  THIFilletLoadingGuard loading(FLoadingSettings);
  // The list is rebuilt in the same order as the base list, so an index means the same fitting in
  // both. ComboBoxTipFittingOstravaChange depends on this when it passes on the bare index.
  ComboBoxTipFittingOstrava->clear();
  for (int i = 0; i < ComboBoxTipFitting->count(); ++i)
    ComboBoxTipFittingOstrava->addItem(ComboBoxTipFitting->itemText(i), ComboBoxTipFitting->itemData(i));
  ComboBoxTipFittingOstrava->setCurrentIndex(ComboBoxTipFitting->currentIndex());
  CheckBoxMorph->setChecked(f->Morph);
  CheckBoxAutoscale->setChecked(f->AutomaticScaling);
  // The scales go into the hidden base edits only; FormShow later moves the sliders from those
  // edits.
  EditScaleAlong->SetValue(f->ScaleAlong);
  EditScaleAcross->SetValue(f->ScaleAcross);
}

// Loads the panel in two stages around the base call. The placement slider is set before it, from
// the feature's slide distance or, without a feature, from the base slider; everything else is
// read afterwards from the base controls.
void TOHearingInstrumentFilletFeatureBaseForm::FormShow() {
  TOFilletFeature* f = Feature();
  {
    THIFilletLoadingGuard loading(FLoadingSettings);
    const QSignalBlocker quiet(TrackBarPlacement);
    TrackBarPlacement->setValue(f ? SliderPosition(f->SlideDist) : TntTrackBar1->value());
  }
  TOFilletFeatureBaseForm::FormShow();
  HideFullEditor();
  // A second guard, since the first one ended before the base call and its handlers therefore ran
  // with the flag in its earlier state.
  THIFilletLoadingGuard loading(FLoadingSettings);
  {
    const QSignalBlocker quiet(TrackBarSize);
    // The slider shows the closest class of size only. With its signals blocked, distances that
    // lie between two sizes are not overwritten by the table's values.
    TrackBarSize->setValue(SizeFromDistances(static_cast<float>(PBSpinEditWallDistance->GetValue()),
                                             static_cast<float>(PBSpinEditPlateauDistance->GetValue())));
  }
  EditEKSkinExtend->SetValue(EditExtend->GetValue());
  {
    const QSignalBlocker along(TBEKSkinScaleAlong), across(TBEKSkinScaleAcross);
    // The sliders count in tenths, so a scale of 1.26 becomes 12.6 and is rounded to 13. Rounding
    // also keeps a product such as 11.999 from being cut to 11. The slider clamps a value beyond
    // its range.
    TBEKSkinScaleAlong->setValue(static_cast<int>(std::nearbyint(EditScaleAlong->GetValue() * 10)));
    TBEKSkinScaleAcross->setValue(static_cast<int>(std::nearbyint(EditScaleAcross->GetValue() * 10)));
  }
  // The blocked signals did not update the labels, so they are set here, from the slider
  // positions: 13 reads 1.3.
  SetScaleLabel(LabelScaleAlong, TBEKSkinScaleAlong->value() / 10.0);
  SetScaleLabel(LabelScaleAcross, TBEKSkinScaleAcross->value() / 10.0);
  CheckBoxSwapEKSkin->setChecked(CheckBoxSwap->isChecked());
  // The combo shows the plane control's own mode without changing it.
  ComboBoxTiltMethod->setCurrentIndex(2);
  GroupTipFittingCollapse();
}

// ---- The panel's controls

void TOHearingInstrumentFilletFeatureBaseForm::TrackBarSizeChange() {
  if (FLoadingSettings) return;
  float plateau = 0, wall = 0;
  // Both distances are written before the handles are refreshed and the change is marked, so those
  // steps see the pair complete.
  if (SizeDistances(TrackBarSize->value(), plateau, wall)) {
    PBSpinEditPlateauDistance->SetValue(plateau);
    PBSpinEditWallDistance->SetValue(wall);
  }
  RefreshPlaneHandles();
  EditFieldsChange();
  // Started even with auto apply off; the check is made when the timer runs out, against the state
  // at that moment.
  TimerApply->start();
}

void TOHearingInstrumentFilletFeatureBaseForm::TrackBarPlacementChange() {
  if (FLoadingSettings) return;
  // The base slider takes over the position, so both sliders must use the same scale.
  TntTrackBar1->setValue(TrackBarPlacement->value());
  TimerApply->start();
}

void TOHearingInstrumentFilletFeatureBaseForm::TimerApplyTimer() {
  // Stopped before applying, as the timer would otherwise fire again every 400 ms.
  TimerApply->stop();
  AutoApply();
}

// Applies at once and not through the timer, unlike the sliders for size and placement.
void TOHearingInstrumentFilletFeatureBaseForm::EditEKSkinExtendChange() {
  if (FLoadingSettings) return;
  EditExtend->SetValue(EditEKSkinExtend->GetValue());
  RefreshPlaneHandles();
  EditFieldsChange();
  AutoApply();
}

void TOHearingInstrumentFilletFeatureBaseForm::CheckBoxSwapEKSkinClick() {
  if (FLoadingSettings) return;
  // setChecked emits no clicked signal, so the change is reported by the explicit call that
  // follows.
  CheckBoxSwap->setChecked(CheckBoxSwapEKSkin->isChecked());
  EditFieldsChange();
  AutoApply();
}

// The order matters: AutoApply does nothing while the apply button is disabled.
void TOHearingInstrumentFilletFeatureBaseForm::ScaleChanged() {
  SetApplyEnabled(true);
  AutoApply();
}

// The label is written before the loading check, so it follows the slider even when the value is
// not passed on. Position 12 gives the label 1.2 and the scale 1.2.
void TOHearingInstrumentFilletFeatureBaseForm::TBEKSkinScaleAlongChange() {
  SetScaleLabel(LabelScaleAlong, TBEKSkinScaleAlong->value() / 10.0);
  if (FLoadingSettings) return;
  EditScaleAlong->SetValue(TBEKSkinScaleAlong->value() / 10.0);
  ScaleChanged();
}

void TOHearingInstrumentFilletFeatureBaseForm::TBEKSkinScaleAcrossChange() {
  SetScaleLabel(LabelScaleAcross, TBEKSkinScaleAcross->value() / 10.0);
  if (FLoadingSettings) return;
  EditScaleAcross->SetValue(TBEKSkinScaleAcross->value() / 10.0);
  ScaleChanged();
}

void TOHearingInstrumentFilletFeatureBaseForm::CheckBoxMorphClick() {
  if (FLoadingSettings) return;
  // Morph is written straight into the feature, with no base control in between, so it takes
  // effect there before any apply.
  if (TOFilletFeature* f = Feature()) f->Morph = CheckBoxMorph->isChecked();
  ScaleChanged();
}

void TOHearingInstrumentFilletFeatureBaseForm::CheckBoxAutoscaleClick() {
  const bool automatic = CheckBoxAutoscale->isChecked();
  // The manual scale controls are usable only while automatic scaling is off. This comes before
  // the loading check, so it holds during loading as well.
  for (QWidget* w : {static_cast<QWidget*>(TBEKSkinScaleAlong), static_cast<QWidget*>(LabelScaleAlong),
                     static_cast<QWidget*>(TBEKSkinScaleAcross), static_cast<QWidget*>(LabelScaleAcross)})
    w->setEnabled(!automatic);
  if (FLoadingSettings) return;
  ChboxAutomaticScale->setChecked(automatic);
  // Called by hand because setting the check mark from code does not emit clicked.
  ChboxAutomaticScaleClick();
  ScaleChanged();
}

void TOHearingInstrumentFilletFeatureBaseForm::ComboBoxTipFittingOstravaChange() {
  if (FLoadingSettings) return;
  // Changing the index from code does not emit activated, so the change handler is called
  // directly. The groups are laid out after it, since their height depends on the tip plate file
  // it may have changed.
  ComboBoxTipFitting->setCurrentIndex(ComboBoxTipFittingOstrava->currentIndex());
  ComboBoxTipFittingChange();
  GroupTipFittingCollapse();
  AutoApply();
}

void TOHearingInstrumentFilletFeatureBaseForm::ComboBoxTipFittingChange() {
  TOFilletFeatureBaseForm::ComboBoxTipFittingChange();
  // Only the first entry goes on to the reset. A real fitting, or index -1 for no current entry,
  // ends with the base's handling, and so does any call during loading.
  if (FLoadingSettings || ComboBoxTipFitting->currentIndex() != 0) return;
  // "[NONE]": the loft is the user's again, from plain settings.
  SetTipPlateFile(std::string());
  // Both weights and the method go back to 1 and refining is switched on, so no loft values from
  // an earlier fitting remain. The change is marked after all of them are set.
  EditWeightFactorTop->SetValue(1);
  EditWeightFactorBottom->SetValue(1);
  EditMethod->SetValue(1);
  ChBoxRefineDecimate->setChecked(true);
  EditFieldsChange();
  AutoApply();
}

void TOHearingInstrumentFilletFeatureBaseForm::ComboBoxTiltMethodChange() {
  const int mode = ComboBoxTiltMethod->currentIndex();
  // The check keeps -1, the index of a combo box without a current entry, from turning into 255 in
  // the cast. The mode affects how the plane is handled in the view, so the view is redrawn and
  // nothing is applied.
  if (mode >= 0 && mode <= 2) MainPlane().SetOrientationMode(static_cast<uint8_t>(mode));
  if (FAssemblyForm) FAssemblyForm->InvalidateView();
}

// After the base has applied, the scales are read back from the feature so that the panel shows
// what it now holds. A hidden form skips this, as FormShow loads the sliders again.
void TOHearingInstrumentFilletFeatureBaseForm::BtnApplyClick() {
  TOFilletFeatureBaseForm::BtnApplyClick();
  TOFilletFeature* f = Feature();
  if (!f || !isVisible()) return;
  THIFilletLoadingGuard loading(FLoadingSettings);
  // Without the guard and the blockers, moving a slider here would run its handler, which calls
  // ScaleChanged and could lead through AutoApply back into this method.
  const QSignalBlocker along(TBEKSkinScaleAlong), across(TBEKSkinScaleAcross);
  TBEKSkinScaleAlong->setValue(static_cast<int>(std::nearbyint(f->ScaleAlong * 10)));
  TBEKSkinScaleAcross->setValue(static_cast<int>(std::nearbyint(f->ScaleAcross * 10)));
  // The labels use the feature's scale rounded to tenths, so 1.26 reads 1.3, in step with the
  // slider's rounding.
  SetScaleLabel(LabelScaleAlong, std::nearbyint(f->ScaleAlong * 10) / 10);
  SetScaleLabel(LabelScaleAcross, std::nearbyint(f->ScaleAcross * 10) / 10);
}

void TOHearingInstrumentFilletFeatureBaseForm::UserMouseUp(TMouseButton button, TShiftState shift, int32_t x,
                                                           int32_t y) {
  TOFilletFeatureBaseForm::UserMouseUp(button, shift, x, y);
  // The base handles the release first, so a plane dragged with the left button is in its final
  // place when it is applied. Other buttons never apply.
  if (button == mbLeft) AutoApply();
}

void TOHearingInstrumentFilletFeatureBaseForm::ComboBoxTipFittingOstravaDropDown() { SuspendStayOnTop(); }

void TOHearingInstrumentFilletFeatureBaseForm::ComboBoxTipFittingOstravaCloseUp() { ResumeStayOnTop(); }

void TOHearingInstrumentFilletFeatureBaseForm::BtnHelpClick(int32_t index) {
  if (TFeature* f = FeatureObject()) f->ShowHelp(AsObject(), index);
}

// Sizes the "Advanced" group and lays out the form again. A collapsed group keeps its height,
// since fixing it here would open it up.
void TOHearingInstrumentFilletFeatureBaseForm::GroupTipFittingCollapse() {
  // "Advanced" runs to just below "Auto apply", or 296 high with a tip plate.
  if (!GroupOstrava->GetCollapsed()) {
    // The height follows the last control plus a margin of 5, but never falls below what the
    // group's layout needs: a bottom edge at 240 gives 245, and a minimum of 260 would win over
    // it.
    const int natural = ChBoxAutoApply->geometry().bottom() + 5;
    GroupOstrava->setFixedHeight(TipPlateFile().empty() ? std::max(natural, GroupOstrava->minimumSizeHint().height())
                                                        : 296);
  }
  // The panel's own layout is settled first, so that Relayout works with the new group height.
  PanelEKSkin->layout()->activate();
  Relayout();
}

void RegisterHearingInstrumentFilletEditor() {
  // The name is the key under which the factory finds this editor, so it must match the name used
  // by whoever asks for it. Each call creates a new editor owned by the caller, with the document
  // as its component owner.
  RegisterFeatureEditorClass("TOHearingInstrumentFilletFeatureBaseForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TOHearingInstrumentFilletFeatureBaseForm>(document);
                             });
}

namespace {
// The constant exists for its side effect: the comma expression registers the editor while this
// unit's statics are initialized, and then yields true.
const bool kOHearingInstrumentFilletFormRegistered = (RegisterHearingInstrumentFilletEditor(), true);
}  // namespace
