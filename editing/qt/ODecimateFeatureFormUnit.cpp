/*
 * Runs a triangle reduction whose target is a percentage, a count or a largest deviation, and
 * offers it through two sets of controls. The full form keeps the percentage and count edits in
 * step, while the compact panel has one slider that writes into the percentage edit, so Settings
 * reads the same controls either way. Rebuild passes those settings to an operation that lives as
 * long as the form, together with a flag that says whether the original must be handed over again.
 * When the input is to be released, Rebuild empties it and has to avoid restoring from it
 * afterwards.
 */
#include "editing/qt/ODecimateFeatureFormUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Gauge.h"
#include "view/qt/ValueEdits.h"

WB_REGISTER_CLASS(TODecimateFeatureForm);

namespace {

// The compact panel's picture: a finely meshed patch, an arrow, and the same
// patch with few triangles. Drawn here, so the panel needs no picture file.
constexpr int kPictureWidth = 104;
constexpr int kPictureHeight = 44;

// The step comes from the width and is used for both directions, so the box must be square, and
// cells must be above zero. Each cell gets one diagonal from its lower left to its upper right
// corner: 8 cells a side show 128 triangles, 2 cells show 8.
void DrawPatch(QPainter& painter, const QRectF& box, int cells) {
  painter.setPen(QPen(QColor(40, 70, 140), 1.0));
  painter.setBrush(QColor(200, 220, 245));
  painter.drawRect(box);
  const double step = box.width() / cells;
  for (int i = 0; i <= cells; ++i) {
    painter.drawLine(QPointF(box.left() + i * step, box.top()), QPointF(box.left() + i * step, box.bottom()));
    painter.drawLine(QPointF(box.left(), box.top() + i * step), QPointF(box.right(), box.top() + i * step));
  }
  for (int i = 0; i < cells; ++i)
    for (int j = 0; j < cells; ++j)
      painter.drawLine(QPointF(box.left() + i * step, box.top() + (j + 1) * step),
                       QPointF(box.left() + (i + 1) * step, box.top() + j * step));
}

QPixmap DecimatePicture() {
  QPixmap picture(kPictureWidth, kPictureHeight);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  // With a picture of 104 by 44 the patches are 40 wide, from 2 to 42 and from 62 to 102. The
  // arrow between them runs from 46 to 58 at height 22.
  const double side = kPictureHeight - 4;
  DrawPatch(painter, QRectF(2, 2, side, side), 8);
  DrawPatch(painter, QRectF(kPictureWidth - 2 - side, 2, side, side), 2);
  const double mid = kPictureHeight / 2.0, from = side + 6, to = kPictureWidth - side - 6;
  painter.setPen(QPen(QColor(220, 120, 20), 3.0));
  // The shaft ends 4 short of the tip, at 54, so the thick pen does not stick out past the point
  // of the head, which covers 50 to 58.
  painter.drawLine(QPointF(from, mid), QPointF(to - 4, mid));
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(220, 120, 20));
  const QPointF head[] = {{to, mid}, {to - 8, mid - 6}, {to - 8, mid + 6}};
  painter.drawPolygon(head, 3);
  return picture;
}

constexpr TTextKey kUnableToPerform{"Mordana_ODecimate_UnableToPerform", "Unable to perform decimation"};
constexpr TTextKey kReduceTo{"Mordana_ODecimate_ReduceTo", "Reduce to"};
constexpr TTextKey kPercOfOriginal{"Mordana_ODecimate_PercOfOriginal", "% of original"};
constexpr TTextKey kTriangles{"Mordana_ODecimate_Triangles", "Triangles"};
constexpr TTextKey kOf{"Mordana_ODecimate_of", "of"};
// The slider value plus 20 is the percentage: the range 0 to 80 stands for 20 to 100 percent, and
// the default of 40 for 60 percent. The 20 is written out in the methods below, so a change of
// range must reach them too.
constexpr int kSliderMax = 80;
constexpr int kSliderDefault = 40;

}  // namespace

TODecimateFeatureForm::TODecimateFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Reduce number of triangles"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_ODecimate_Caption"));

  auto* settings = new QVBoxLayout(PanelSettings);
  auto* typeRow = new QHBoxLayout;
  typeRow->addWidget(NewLabel(PanelSettings, "LabelType", "Type:"));
  // The order of these entries carries meaning. Settings passes the index on as the type,
  // ComboBoxTypeChange tests it as 0, 1 and 2, and the tree-file record stores it as a number, so
  // new entries belong at the end.
  ComboBoxType = NewComboBox(PanelSettings, "ComboBoxType",
                             {"Percentage of original", "Triangles after", "Max deviation (only new)"}, 2);
  typeRow->addWidget(ComboBoxType, 1);
  settings->addLayout(typeRow);

  GroupBoxRune = new QGroupBox(PanelSettings);
  GroupBoxRune->setObjectName(QStringLiteral("GroupBoxRune"));
  auto* rune = new QGridLayout(GroupBoxRune);
  EditPercentageOfOriginal = NewSpinEdit(GroupBoxRune, "EditPercentageOfOriginal", 1, 100, 25);
  AddRow(rune, "LabelPercentage", "Percentage", EditPercentageOfOriginal, NewLabel(GroupBoxRune, "LabelPercent", "%"));
  EditTrianglesAfterCount = NewSpinEdit(GroupBoxRune, "EditTrianglesAfterCount", 1, 1000000, 1000000);
  AddRow(rune, "LabelTriangles", "Triangles", EditTrianglesAfterCount);
  EnableEdit(EditTrianglesAfterCount, false);
  settings->addWidget(GroupBoxRune);

  GroupBoxQVM = new QGroupBox(PanelSettings);
  GroupBoxQVM->setObjectName(QStringLiteral("GroupBoxQVM"));
  auto* qvm = new QGridLayout(GroupBoxQVM);
  EditSliverThreshold = NewRangeEdit<TPBSuperSpin>(GroupBoxQVM, "EditSliverThreshold", 0.2, 2.0, 0.4, 1, 0.1);
  AddRow(qvm, "LabelSliverThreshold", "Homogenous mesh", EditSliverThreshold);
  EditDistFromOriginalThreshold =
      NewRangeEdit<TPBSuperSpin>(GroupBoxQVM, "EditDistFromOriginalThreshold", 0.0001, 2.0, 0.01, 4, 0.002);
  AddRow(qvm, "LabelDistFromOriginal", "Distance from original", EditDistFromOriginalThreshold);
  settings->addWidget(GroupBoxQVM);
  settings->addStretch(1);

  // The method's switches sit with the common boxes on the General tab.
  auto* general = qobject_cast<QVBoxLayout*>(PanelGeneral->layout());
  ChBoxFast = NewCheckBox(PanelGeneral, "ChBoxFast", "Fast decimation", /*checked=*/true);
  ChBoxNewMethod = NewCheckBox(PanelGeneral, "ChBoxNewMethod", "New method", false);
  ChBoxNewPointMode = NewCheckBox(PanelGeneral, "ChBoxNewPointMode", "Midpoint (Curvature)", false);
  // Position 0 stays with the widget that is already there; counting up keeps the three boxes in
  // the order of the list.
  int at = 1;
  for (QCheckBox* box : {ChBoxFast, ChBoxNewMethod, ChBoxNewPointMode}) {
    general->insertWidget(at++, box);
    connect(box, &QCheckBox::toggled, this, [this] { SettingsChangedClick(); });
  }
  connect(ChBoxOnlySelected, &QCheckBox::toggled, this, [this] { SettingsChangedClick(); });

  // The last-scan edition's panel, above the tab control.
  PanelLastDecimate = new QWidget(this);
  PanelLastDecimate->setObjectName(QStringLiteral("PanelLastDecimate"));
  auto* compact = new QVBoxLayout(PanelLastDecimate);
  // The picture brings its own layout, so it sits in a holder of its own.
  auto* pictureHolder = new QWidget(PanelLastDecimate);
  ImageLastDecimate = NewPicture(pictureHolder, kPictureWidth, kPictureHeight);
  ImageLastDecimate->setPixmap(DecimatePicture());
  compact->addWidget(pictureHolder);
  Label6 = NewLabel(PanelLastDecimate, "Label6", "Reduce to 0% of original");
  compact->addWidget(Label6);
  auto* slider = new QHBoxLayout;
  slider->addWidget(NewLabel(PanelLastDecimate, "LabelMany", "Many", "!Brenmark_ODecimate_Many"));
  ScrollBarLastDecimate = new QScrollBar(Qt::Horizontal, PanelLastDecimate);
  ScrollBarLastDecimate->setObjectName(QStringLiteral("ScrollBarLastDecimate"));
  ScrollBarLastDecimate->setRange(0, kSliderMax);
  slider->addWidget(ScrollBarLastDecimate, 1);
  slider->addWidget(NewLabel(PanelLastDecimate, "LabelFew", "Few", "!Brenmark_ODecimate_Few"));
  compact->addLayout(slider);
  Label9 = NewLabel(PanelLastDecimate, "Label9", "Triangles: ");
  compact->addWidget(Label9);
  auto* buttons = new QHBoxLayout;
  btnSorvikSkinDefault = NewButton(PanelLastDecimate, "btnSorvikSkinDefault", "Default", "!Brenmark_ODecimate_Default");
  btnSorvikSkinApply = NewButton(PanelLastDecimate, "btnSorvikSkinApply", "Apply", "!Brenmark_ODecimate_Apply");
  buttons->addWidget(btnSorvikSkinDefault);
  buttons->addWidget(btnSorvikSkinApply);
  compact->addLayout(buttons);
  PanelLastDecimate->hide();
  // Placed at index 0 so the panel comes above everything else in the form. It stays hidden until
  // ArrangeCompactPanel shows it.
  if (auto* frame = qobject_cast<QVBoxLayout*>(layout())) frame->insertWidget(0, PanelLastDecimate);

  connect(ComboBoxType, &QComboBox::currentIndexChanged, this, [this] { ComboBoxTypeChange(); });
  EditPercentageOfOriginal->OnChangeValue = [this](TObject*) { EditPercentageOfOriginalChange(); };
  EditTrianglesAfterCount->OnChangeValue = [this](TObject*) { EditTrianglesAfterCountChange(); };
  // The two threshold edits enable Apply but leave FSettingsChanged alone, unlike the boxes above,
  // so changing a threshold does not by itself cause the original to be handed over again.
  for (TFloatEdit* edit :
       {static_cast<TFloatEdit*>(EditSliverThreshold), static_cast<TFloatEdit*>(EditDistFromOriginalThreshold)})
    edit->OnChangeValue = [this](TObject*) { BtnApply->setEnabled(true); };
  connect(ScrollBarLastDecimate, &QScrollBar::valueChanged, this, [this] { ScrollBarLastDecimateChange(); });
  connect(btnSorvikSkinDefault, &QPushButton::clicked, this, [this] { btnSorvikSkinDefaultClick(); });
  connect(btnSorvikSkinApply, &QPushButton::clicked, this, [this] { btnSorvikSkinApplyClick(); });
  // The signal was connected after the combo box got its first index, so this call is needed to
  // bring the groups and edits in line with it.
  ComboBoxTypeChange();
}

TODecimateFeatureForm::~TODecimateFeatureForm() = default;

TDecimateSettings TODecimateFeatureForm::Settings() const {
  TDecimateSettings s;
  s.Type = ComboBoxType->currentIndex();
  s.PercentageOfOriginal = EditPercentageOfOriginal->GetValue();
  s.TrianglesAfterCount = EditTrianglesAfterCount->GetValue();
  s.SliverThreshold = static_cast<float>(EditSliverThreshold->GetValue());
  s.DistFromOriginalThreshold = static_cast<float>(EditDistFromOriginalThreshold->GetValue());
  s.Fast = ChBoxFast->isChecked();
  s.NewMethod = ChBoxNewMethod->isChecked();
  s.MidPoint = ChBoxNewPointMode->isChecked();
  s.OnlySelected = GetOnlySelected();
  return s;
}

// Gives 0 when there is no output model, which the two edit handlers treat as nothing to convert.
int32_t TODecimateFeatureForm::OutputFacets() const { return FOutputModel ? FOutputModel->Facets.Count : 0; }

// Without ReleaseInputCopy the cycle restores the input before the operation and again after a
// failure. With it the input is emptied on the first run; on the next run its vertex count is 0
// and the restore is left out.
void TODecimateFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsTranslated, kUnableToPerform.Key, kUnableToPerform.Text};
  // The input the workflow released is empty: copying it would wipe the
  // output, so a second rebuild works on the output as it stands.
  const bool released = ReleaseInputCopy && FInputModel && FInputModel->Vertices.Count == 0;
  cycle.RestoreInput = !released;
  // An emptied input can't bring the output back after a failure, so the restore is switched off
  // in that mode.
  cycle.RestoreOnFailure = !ReleaseInputCopy;
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    // By now the output holds its copy, so the input can go. The comparison with the output
    // matters: if both were the same model, clearing one would wipe the mesh about to be reduced.
    if (ReleaseInputCopy && FInputModel && FInputModel != &output) FInputModel->Clear();
    FOperation.Settings = Settings();
    // A hidden form always hands the original over; a visible one does so only while
    // FSettingsChanged is set.
    const bool handOver = FSettingsChanged || !isVisible();
    // The input is passed as null in release mode because it was cleared just above.
    FOperation.Run(output, ReleaseInputCopy ? nullptr : FInputModel, gauge, GetProgressMin(), GetProgressMax(),
                   handOver, ReleaseInputCopy);
    // Only a finished run of the new method lowers the flag. After a classic run, or when Run
    // throws, it stays set, so the next run with the new method still gets the original.
    if (FOperation.Settings.NewMethod && !ReleaseInputCopy) FSettingsChanged = false;
  };
  RunRebuildCycle(cycle);
}

void TODecimateFeatureForm::BtnApplyClick() {
  TOFeatureForm::BtnApplyClick();
  BtnApply->setEnabled(false);
}

// At most one of the two edits is enabled at a time: the percentage for type 0, the count for type
// 1, neither for type 2. The two change handlers depend on this to tell which edit leads.
void TODecimateFeatureForm::ComboBoxTypeChange() {
  const int type = ComboBoxType->currentIndex();
  GroupBoxRune->setVisible(type == 0 || type == 1);
  GroupBoxQVM->setVisible(type == 2);
  EnableEdit(EditPercentageOfOriginal, type == 0);
  EnableEdit(EditTrianglesAfterCount, type == 1);
  if (!FLoading) BtnApply->setEnabled(true);
}

// Converts only while this edit is the enabled one. The write into the count edit may call that
// edit's handler, but it is disabled then and does not write back, so the two can't chase each
// other's rounding. Invalid text or an empty output skips the conversion and still enables Apply.
void TODecimateFeatureForm::EditPercentageOfOriginalChange() {
  if (FLoading) return;
  const int32_t facets = OutputFacets();
  if (EditPercentageOfOriginal->isEnabled() && EditPercentageOfOriginal->TextValid() && facets > 0)
    EditTrianglesAfterCount->SetValue(
        TODecimateOperation::CountForPercentage(EditPercentageOfOriginal->GetValue(), facets));
  BtnApply->setEnabled(true);
}

// The same rule in the other direction, for type 1: the count leads and the percentage follows.
void TODecimateFeatureForm::EditTrianglesAfterCountChange() {
  if (FLoading) return;
  const int32_t facets = OutputFacets();
  if (EditTrianglesAfterCount->isEnabled() && EditTrianglesAfterCount->TextValid() && facets > 0)
    EditPercentageOfOriginal->SetValue(
        TODecimateOperation::PercentageForCount(EditTrianglesAfterCount->GetValue(), facets));
  BtnApply->setEnabled(true);
}

// Does nothing while a record is loading, so boxes that are set from the file don't count as a
// change by the user.
void TODecimateFeatureForm::SettingsChangedClick() {
  if (FLoading) return;
  BtnApply->setEnabled(true);
  FSettingsChanged = true;
}

void TODecimateFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  // The facet count may have changed while the form was hidden, so the count edit is worked out
  // again from the percentage.
  EditPercentageOfOriginalChange();
  FSettingsChanged = true;
  BtnApply->setEnabled(true);
  // Comes before the labels are written, because the first compact showing moves the slider that
  // the labels read.
  ArrangeCompactPanel(LastScanCompactMode(afODecimate, this));
  UpdateCompactLabels();
  if (GetShowGauge())
    if (TGauge* gauge = CycleGauge()) gauge->SetProgress(0);
}

// Both Apply buttons are switched back on, since an earlier apply may have left them disabled.
void TODecimateFeatureForm::FormHide() {
  TOFeatureForm::FormHide();
  BtnApply->setEnabled(true);
  btnSorvikSkinApply->setEnabled(true);
}

void TODecimateFeatureForm::ArrangeCompactPanel(bool compact) {
  if (compact && !FCompactInitialised) {
    // Comes down to the percentage minus 20: 25 gives (2000 - 1600) / 80 = 5. This happens only at
    // the first compact showing; after that the slider keeps its own position when the form is
    // shown again.
    ScrollBarLastDecimate->setValue(
        static_cast<int>(std::nearbyint((EditPercentageOfOriginal->GetValue() * 80.0 - 1600.0) / 80.0)));
    FCompactInitialised = true;
  }
  PanelLastDecimate->setVisible(compact);
  TC1->setVisible(!compact);
  for (QPushButton* button : {BtnOK, BtnCancel, BtnApply}) button->setVisible(!compact);
  // Lays out the controls just shown or hidden before the form is fitted, so the fit does not work
  // from the old geometry.
  if (layout()) layout()->activate();
  FitLastScanCompactForm(*this, FAssemblyForm, compact);
}

// Shows what the slider position would give, without running anything. At slider 40 with 1000
// facets in the output the labels read 60 percent and 600 of 1000. Without an output model a dash
// takes the place of the counts.
void TODecimateFeatureForm::UpdateCompactLabels() {
  const int p = ScrollBarLastDecimate->value();
  const std::string percent = std::to_string(static_cast<long>(std::nearbyint(p + 20.0)));
  Label6->setText(QString::fromStdString(FormText(FAssemblyForm, kReduceTo) + ": " + percent +
                                         FormText(FAssemblyForm, kPercOfOriginal)));
  const std::string triangles = FormText(FAssemblyForm, kTriangles) + ": ";
  if (!FOutputModel) {
    Label9->setText(QString::fromStdString(triangles + "-"));
    return;
  }
  const int32_t facets = FOutputModel->Facets.Count;
  const long after = std::lround((p + 20.0) / 100.0 * facets);
  Label9->setText(QString::fromStdString(triangles + std::to_string(after) + " " + FormText(FAssemblyForm, kOf) + " " +
                                         std::to_string(facets)));
}

void TODecimateFeatureForm::ScrollBarLastDecimateChange() {
  BtnApply->setEnabled(true);
  btnSorvikSkinApply->setEnabled(true);
  // Settings knows nothing of the slider, so its position has to be written into the percentage
  // edit: slider 5 becomes 25.
  EditPercentageOfOriginal->SetValue(static_cast<int32_t>(std::nearbyint(ScrollBarLastDecimate->value() + 20.0)));
  UpdateCompactLabels();
}

// If the slider already stands at its default, setValue sends no signal and
// ScrollBarLastDecimateChange does not run, so the buttons are enabled here as well.
void TODecimateFeatureForm::btnSorvikSkinDefaultClick() {
  ScrollBarLastDecimate->setValue(kSliderDefault);
  BtnApply->setEnabled(true);
  btnSorvikSkinApply->setEnabled(true);
}

// Takes the same path as the normal Apply button, then disables both buttons until the slider, the
// default button or a new showing enables them.
void TODecimateFeatureForm::btnSorvikSkinApplyClick() {
  BtnApplyClick();
  BtnApply->setEnabled(false);
  btnSorvikSkinApply->setEnabled(false);
}

void TODecimateFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
  // The texts are registered with the document, so a form without one stops after the base class.
  if (!FAssemblyForm) return;
  // A text key added to this form must join this list, or it will not be registered with the
  // others.
  for (const TTextKey& text : {kUnableToPerform, kReduceTo, kPercOfOriginal, kTriangles, kOf})
    FAssemblyForm->RegisterText(text.Key, text.Text, filter);
}

// ---- The tree-file record

namespace {

// Describes the fixed records of versions 1 and 2: three one-byte flags at offsets 0 to 2, byte 3
// not mapped, then five four-byte values from 4 to 23. The names must match the object names given
// to the controls, so renaming a control breaks the reading of older files. The fast, new-method
// and midpoint boxes have no field here.
TFixedRecordLayout OlderDecimateRecords() {
  TFixedRecordLayout layout;
  layout.FirstReadVersion = 1;
  layout.LastReadVersion = 2;
  layout.Fields = {ControlField(0, TFixedFieldType::Bool, "ChBoxKeyFeature"),
                   ControlField(1, TFixedFieldType::Bool, "ChBoxShowGauge"),
                   ControlField(2, TFixedFieldType::Bool, "ChBoxOnlySelected"),
                   ControlField(4, TFixedFieldType::Int32, "ComboBoxType"),
                   ControlField(8, TFixedFieldType::Int32, "EditPercentageOfOriginal"),
                   ControlField(12, TFixedFieldType::Int32, "EditTrianglesAfterCount"),
                   ControlField(16, TFixedFieldType::Single, "EditSliverThreshold", 2),
                   ControlField(20, TFixedFieldType::Single, "EditDistFromOriginalThreshold", 2)};
  return layout;
}

}  // namespace

void RegisterDecimateForm() {
  RegisterFeatureClass("TODecimateFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TODecimateFeatureForm>(document); });
  RegisterTreeFileKind(afODecimate, OperationFormRecord(afODecimate, 3, OlderDecimateRecords(), [](QWidget& form) {
                         // Once a record has been applied, the visible group and the enabled edit
                         // are brought in line with the type it contained.
                         if (auto* decimate = dynamic_cast<TODecimateFeatureForm*>(&form))
                           decimate->ComboBoxTypeChange();
                       }));
}

namespace {
// Runs the registration during static initialisation; the constant itself only gives the call a
// place to happen.
const bool kODecimateFeatureFormRegistered = (RegisterDecimateForm(), true);
}  // namespace
