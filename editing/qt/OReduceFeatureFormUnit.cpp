/*
 * Builds the reduce form's controls, turns them into a TReduceSettings and runs the reduction with
 * it inside the base form's rebuild cycle. The controls are the only store of the settings:
 * Settings reads them afresh for each reduction, and the compact panel's slider works by writing
 * into the two distance edits. ComboBoxTypeChange decides which controls show, so it has to run
 * after the type changes, whether through the user or a loaded record. The static initialiser at
 * the end registers the form class and its tree-file record.
 */
#include "editing/qt/OReduceFeatureFormUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "platform/FormatText.h"
#include "platform/Gauge.h"
#include "platform/qt/RadioGroupQt.h"
#include "view/qt/ValueEdits.h"

WB_REGISTER_CLASS(TOReduceFeatureForm);

namespace {

// Each entry pairs a translation key with its default text. The first two make up the rebuild
// report, the last two the slider's caption, and RegisterLanguageKeys must list every one of them.
constexpr TTextKey kOReduceFeatureFormUnableToPerform{"Mordana_OReduce_UnableToPerform", "Unable to perform reduce"};
constexpr TTextKey kTryOther{"Mordana_TryOtherPointDistance", "try with another pointdistance"};
constexpr TTextKey kAverageDistance{"Brenmark_OReduce_AveragePointDistance", "Average point distance"};
constexpr TTextKey kMm{"Brenmark_OReduce_mm", "mm"};

// The compact panel's picture: a dense patch of points, an arrow, and the
// same patch thinned. Drawn here, so the panel needs no picture file.
constexpr int kOReduceFeatureFormPictureWidth = 104;
constexpr int kOReduceFeatureFormPictureHeight = 44;

// Rows with an odd y / step are shifted by half a step, which staggers the dots. With step 4 the
// row at y = 4 moves by 2 and the row at y = 8 by 0. The caller sets the pen; only the brush is
// set here.
void DrawDots(QPainter& painter, double left, int step) {
  painter.setBrush(QColor(40, 70, 140));
  for (int y = 4; y <= kOReduceFeatureFormPictureHeight - 4; y += step)
    for (int x = 0; x <= 36; x += step)
      painter.drawEllipse(QPointF(left + x + (y / step % 2) * step / 2.0, y), 1.4, 1.4);
}

QPixmap ReducePicture() {
  QPixmap picture(kOReduceFeatureFormPictureWidth, kOReduceFeatureFormPictureHeight);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // Both patches cover the same 36-unit square, so the step alone makes the difference: step 4
  // gives 10 rows of 10 dots, step 9 gives 5 rows of 5. The right patch starts at 104 - 40 = 64.
  DrawDots(painter, 2, 4);
  DrawDots(painter, kOReduceFeatureFormPictureWidth - 40, 9);
  const double mid = kOReduceFeatureFormPictureHeight / 2.0;
  painter.setPen(QPen(QColor(220, 120, 20), 3.0));
  // The shaft runs from x = 46 to 52 and the head from 50 to its tip at 58, so the two overlap and
  // leave no gap. The pen is cleared again before the head, or its 3-wide outline would make the
  // triangle larger.
  painter.drawLine(QPointF(46, mid), QPointF(kOReduceFeatureFormPictureWidth - 52, mid));
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(220, 120, 20));
  const QPointF head[] = {{kOReduceFeatureFormPictureWidth - 46.0, mid},
                          {kOReduceFeatureFormPictureWidth - 54.0, mid - 6},
                          {kOReduceFeatureFormPictureWidth - 54.0, mid + 6}};
  painter.drawPolygon(head, 3);
  return picture;
}

// The range is deliberately wide and sets no meaningful limit for a distance or a count; it also
// has to admit the -1 that the iterations edit starts with.
TPBNumEdit* Num(QWidget* parent, const char* name, double value, int decimals) {
  return NewRangeEdit<TPBNumEdit>(parent, name, -1e9, 1e9, value, decimals);
}

// The edits hold doubles while the settings take floats, so the narrowing is done in this one
// place.
float Value(const TFloatEdit* edit) { return static_cast<float>(edit->GetValue()); }

}  // namespace

// Creates every control with its starting value before connecting any signal, since
// ComboBoxTypeChange touches nearly all of them and would meet null pointers if it ran earlier.
TOReduceFeatureForm::TOReduceFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Reduce point cloud"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OReduce_Caption"));

  auto* settings = new QVBoxLayout(PanelSettings);
  auto* typeRow = new QHBoxLayout;
  typeRow->addWidget(NewLabel(PanelSettings, "LabelType", "Type:"));
  // The position in this list is the type number: Settings stores the index and ComboBoxTypeChange
  // switches on it. Reordering or inserting an entry changes the meaning of both, and of the index
  // kept in tree files.
  ComboBoxType = NewComboBox(PanelSettings, "ComboBoxType",
                             {"Point distance", "Interval", "Surface fitting", "Plane extraction",
                              "Enhanced Point Distance", "Optimal Point Distance", "Mesh Orthogonal"},
                             0);
  typeRow->addWidget(ComboBoxType, 1);
  settings->addLayout(typeRow);
  auto* grid = new QGridLayout;
  QWidget* p = PanelSettings;
  EditPointDistance = Num(p, "EditPointDistance", 0.3, 2);
  // This row's label is not kept in a member because the row shows for every type; the labels that
  // are kept are those ComboBoxTypeChange hides along with their edits.
  AddRow(grid, "LabelPointDistance", "Point to point distance", EditPointDistance,
         NewLabel(p, "LabelPointDistanceUnit", "mm"));
  EditMinClusterSize = Num(p, "EditMinClusterSize", 5, 0);
  LabelMinClusterSize = AddRow(grid, "LabelMinClusterSize", "Min cluster size", EditMinClusterSize);
  EditMinPointdist = Num(p, "EditMinPointdist", 0.1, 2);
  LabelMinPointdistUnit = NewLabel(p, "LabelMinPointdistUnit", "mm");
  LabelMinPointdist = AddRow(grid, "LabelMinPointdist", "Min point distance", EditMinPointdist, LabelMinPointdistUnit);
  EditNeighbourhoodSize = Num(p, "EditNeighbourhoodSize", 0.5, 2);
  LabelNeighbourhoodSizeUnit = NewLabel(p, "LabelNeighbourhoodSizeUnit", "mm");
  LabelNeighbourhoodSize =
      AddRow(grid, "LabelNeighbourhoodSize", "Neighbourhood size", EditNeighbourhoodSize, LabelNeighbourhoodSizeUnit);
  PBNumEditMaxEdgeLength = Num(p, "PBNumEditMaxEdgeLength", 5, 0);
  LabelMaxEdgeLength = AddRow(grid, "LabelMaxEdgeLength", "Max Edge Length", PBNumEditMaxEdgeLength);
  PBNumEditIter = Num(p, "PBNumEditIter", -1, 0);
  LabelIter = AddRow(grid, "LabelIter", "Iterations", PBNumEditIter);
  ComboBoxPointQuality = NewComboBox(
      p, "ComboBoxPointQuality", {"End points", "Camera disagree points", "Single camera points", "Stereo points"}, 2);
  LabelPointQuality = AddRow(grid, "LabelPointQuality", "Minimum point quality", ComboBoxPointQuality);
  settings->addLayout(grid);
  RadioGroupLSEMethod = NewRadioGroup(p, "RadioGroupLSEMethod", "LSE Method", {"SVD", "Fast", "Planar"});
  RadioGroupLSEMethod->SetItemIndex(1);
  settings->addWidget(RadioGroupLSEMethod);
  CheckBoxMeanReduceFirst = NewCheckBox(p, "CheckBoxMeanReduceFirst", "Mean reduce first", true);
  ChBoxRemoveNoise = NewCheckBox(p, "ChBoxRemoveNoise", "Remove noise", true);
  CheckBoxWeightedMean = NewCheckBox(p, "CheckBoxWeightedMean", "Weighted Mean", true);
  CheckBoxTriangulate = NewCheckBox(p, "CheckBoxTriangulate", "Triangulate", true);
  for (QCheckBox* box : {CheckBoxMeanReduceFirst, ChBoxRemoveNoise, CheckBoxWeightedMean, CheckBoxTriangulate})
    settings->addWidget(box);
  // The plane extraction's distances show with its type, among the
  // method's settings.
  PanelPlaneExtraction = new QWidget(p);
  PanelPlaneExtraction->setObjectName(QStringLiteral("PanelPlaneExtraction"));
  auto* plane = new QGridLayout(PanelPlaneExtraction);
  plane->setContentsMargins(0, 0, 0, 0);
  EditPlaneMin = Num(PanelPlaneExtraction, "EditPlaneMin", 0.15, 2);
  AddRow(plane, "LabelPlaneMin", "Minimum point distance:", EditPlaneMin);
  EditPlaneMax = Num(PanelPlaneExtraction, "EditPlaneMax", 0.3, 2);
  AddRow(plane, "LabelPlaneMax", "Maximum point distance:", EditPlaneMax);
  settings->addWidget(PanelPlaneExtraction);
  settings->addStretch(1);

  chboxSkip = NewCheckBox(PanelGeneral, "chboxSkip", "Skip", false);
  // Index 1 makes the check box the second item of the general page. The base form must have given
  // PanelGeneral a QVBoxLayout by now, as the cast result is used directly.
  qobject_cast<QVBoxLayout*>(PanelGeneral->layout())->insertWidget(1, chboxSkip);

  // The last-scan edition's panel, above the tab control.
  PanelLastReduce = new QWidget(this);
  PanelLastReduce->setObjectName(QStringLiteral("PanelLastReduce"));
  auto* compact = new QVBoxLayout(PanelLastReduce);
  auto* pictureHolder = new QWidget(PanelLastReduce);
  ImageLastReduce = NewPicture(pictureHolder, kOReduceFeatureFormPictureWidth, kOReduceFeatureFormPictureHeight);
  ImageLastReduce->setPixmap(ReducePicture());
  compact->addWidget(pictureHolder);
  // This caption only lasts until ScrollBarLastReductionChange writes the real distance, which
  // ArrangeCompactPanel brings about before the panel first shows.
  Label9 = NewLabel(PanelLastReduce, "Label9", "Average point distance: 0.0 mm");
  compact->addWidget(Label9);
  auto* slider = new QHBoxLayout;
  slider->addWidget(NewLabel(PanelLastReduce, "LabelSmall", "Small", "!Brenmark_OReduce_Small"));
  ScrollBarLastReduction = new QScrollBar(Qt::Horizontal, PanelLastReduce);
  ScrollBarLastReduction->setObjectName(QStringLiteral("ScrollBarLastReduction"));
  ScrollBarLastReduction->setRange(0, TOReduceOperation::kSliderMax);
  slider->addWidget(ScrollBarLastReduction, 1);
  slider->addWidget(NewLabel(PanelLastReduce, "LabelLarge", "Large", "!Brenmark_OReduce_Large"));
  compact->addLayout(slider);
  auto* buttons = new QHBoxLayout;
  btnSorvikSkinApply = NewButton(PanelLastReduce, "btnSorvikSkinApply", "Apply", "!Brenmark_OReduce_Apply");
  btnSorvikSkinDefault = NewButton(PanelLastReduce, "btnSorvikSkinDefault", "Default", "!Brenmark_OReduce_Default");
  buttons->addWidget(btnSorvikSkinApply);
  buttons->addWidget(btnSorvikSkinDefault);
  compact->addLayout(buttons);
  // The panel starts hidden and only ArrangeCompactPanel shows it, so the full form is the
  // default.
  PanelLastReduce->hide();
  if (auto* frame = qobject_cast<QVBoxLayout*>(layout())) frame->insertWidget(0, PanelLastReduce);

  connect(ComboBoxType, &QComboBox::currentIndexChanged, this, [this] { ComboBoxTypeChange(); });
  // The point quality does not affect which controls show; it shares this handler for its last
  // step, which enables Apply.
  connect(ComboBoxPointQuality, &QComboBox::currentIndexChanged, this, [this] { ComboBoxTypeChange(); });
  connect(ScrollBarLastReduction, &QScrollBar::valueChanged, this, [this] { ScrollBarLastReductionChange(); });
  connect(btnSorvikSkinDefault, &QPushButton::clicked, this, [this] { btnSorvikSkinDefaultClick(); });
  connect(btnSorvikSkinApply, &QPushButton::clicked, this, [this] { btnSorvikSkinApplyClick(); });
  // The starting index was set before the connection existed, so no signal has arranged the
  // controls yet.
  ComboBoxTypeChange();
}

TOReduceFeatureForm::~TOReduceFeatureForm() = default;

// Reads every control, hidden ones included, so a setting the chosen type does not show still
// carries its last value. The list positions are passed on as plain numbers, for example LSEMethod
// 1 for "Fast".
TReduceSettings TOReduceFeatureForm::Settings() const {
  TReduceSettings s;
  s.Type = ComboBoxType->currentIndex();
  s.PointDistance = Value(EditPointDistance);
  s.MinClusterSize = Value(EditMinClusterSize);
  s.MinPointDistance = Value(EditMinPointdist);
  s.NeighbourhoodSize = Value(EditNeighbourhoodSize);
  s.LSEMethod = RadioGroupLSEMethod->GetItemIndex();
  s.MeanReduceFirst = CheckBoxMeanReduceFirst->isChecked();
  s.RemoveNoise = ChBoxRemoveNoise->isChecked();
  s.WeightedMean = CheckBoxWeightedMean->isChecked();
  s.Triangulate = CheckBoxTriangulate->isChecked();
  s.MaxEdgeLength = Value(PBNumEditMaxEdgeLength);
  s.Iterations = Value(PBNumEditIter);
  s.PointQuality = ComboBoxPointQuality->currentIndex();
  s.PlaneMinDistance = Value(EditPlaneMin);
  s.PlaneMaxDistance = Value(EditPlaneMax);
  s.OnlySelected = GetOnlySelected();
  return s;
}

// Hides everything that depends on the type, then shows the chosen type's own set, so no control
// is left over from the previous type. A new type-dependent control must be added to the list as
// well as to its cases, or it will never be hidden.
void TOReduceFeatureForm::ComboBoxTypeChange() {
  const int t = ComboBoxType->currentIndex();
  QWidget* const all[] = {
      LabelMinClusterSize,   EditMinClusterSize,      LabelMinPointdist,      EditMinPointdist,
      LabelMinPointdistUnit, LabelNeighbourhoodSize,  EditNeighbourhoodSize,  LabelNeighbourhoodSizeUnit,
      RadioGroupLSEMethod,   CheckBoxMeanReduceFirst, ChBoxRemoveNoise,       CheckBoxWeightedMean,
      CheckBoxTriangulate,   LabelMaxEdgeLength,      PBNumEditMaxEdgeLength, LabelIter,
      PBNumEditIter,         LabelPointQuality,       ComboBoxPointQuality,   PanelPlaneExtraction};
  for (QWidget* w : all) w->hide();
  auto show = [](std::initializer_list<QWidget*> widgets) {
    for (QWidget* w : widgets) w->show();
  };
  switch (t) {
    case 2:
      show({LabelMinPointdist, EditMinPointdist, LabelMinPointdistUnit, LabelNeighbourhoodSize, EditNeighbourhoodSize,
            LabelNeighbourhoodSizeUnit, RadioGroupLSEMethod, CheckBoxMeanReduceFirst, ChBoxRemoveNoise});
      break;
    case 3:
      show({PanelPlaneExtraction});
      break;
    case 5:
      show({LabelMinClusterSize, EditMinClusterSize, CheckBoxWeightedMean, EditMinPointdist, LabelPointQuality,
            ComboBoxPointQuality});
      break;
    case 6:
      show({LabelMinClusterSize, EditMinClusterSize, CheckBoxTriangulate, LabelMaxEdgeLength, PBNumEditMaxEdgeLength,
            LabelNeighbourhoodSizeUnit, LabelIter, PBNumEditIter});
      break;
    default:
      // Types 0, 1 and 4 share this set, and an index of -1 (nothing chosen) ends here too.
      show({LabelMinClusterSize, EditMinClusterSize, CheckBoxWeightedMean, EditMinPointdist});
      break;
  }
  // While FLoading is set the controls are being filled by code, not by the user, so Apply keeps
  // its state.
  if (!FLoading) BtnApply->setEnabled(true);
}

// Only describes the work: the report for a failure and the operation itself. RunRebuildCycle in
// the base form does the rest.
void TOReduceFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsTranslated,
                  kOReduceFeatureFormUnableToPerform.Key,
                  kOReduceFeatureFormUnableToPerform.Text,
                  false,
                  kTryOther.Key,
                  kTryOther.Text};
  cycle.Operate = [this](TSysModel& output, TGauge*) {
    // A skipped feature returns before the operation runs, leaving output just as the cycle handed
    // it over.
    if (chboxSkip->isChecked()) return;
    // The settings are read when the operation runs, so it sees the controls as they are at that
    // moment.
    FOperation.Settings = Settings();
    // Each method reports on the main gauge.
    FOperation.Run(FInputModel, output, FAssemblyForm ? FAssemblyForm->GetGauge() : nullptr);
  };
  RunRebuildCycle(cycle);
}

// The base form goes first; the controls are then arranged again, as the type may have changed
// while the form was hidden, and the compact panel is chosen last because it hides the tab control
// as a whole.
void TOReduceFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  ComboBoxTypeChange();
  ArrangeCompactPanel(LastScanCompactMode(afOReduce, this));
  if (GetShowGauge())
    if (TGauge* gauge = CycleGauge()) gauge->SetProgress(0);
}

// The compact Apply leaves both buttons disabled, so they are enabled here for the next time the
// form shows.
void TOReduceFeatureForm::FormHide() {
  TOFeatureForm::FormHide();
  BtnApply->setEnabled(true);
  btnSorvikSkinApply->setEnabled(true);
}

// Swaps the compact panel with the tab control and the standard buttons; passing false reverses
// it. The slider is derived from the distances once only, and later calls leave it where it
// stands.
void TOReduceFeatureForm::ArrangeCompactPanel(bool compact) {
  if (compact && !FCompactInitialised) {
    // Both distances are read before setValue runs, which matters because the change handler
    // overwrites the two edits with the values belonging to the slider's position.
    ScrollBarLastReduction->setValue(
        TOReduceOperation::SliderFromDistances(EditPointDistance->GetValue(), EditMinPointdist->GetValue()));
    // setValue emits nothing when the value stays the same, for instance 0 on a new slider, so the
    // handler is called directly to bring the caption and edits in line. If the signal did fire,
    // the second run repeats the same result.
    ScrollBarLastReductionChange();
    FCompactInitialised = true;
  }
  PanelLastReduce->setVisible(compact);
  TC1->setVisible(!compact);
  for (QPushButton* button : {BtnOK, BtnCancel, BtnApply}) button->setVisible(!compact);
  // Redoes the layout at once instead of at the next event, so the fit below works with the new
  // visibility.
  if (layout()) layout()->activate();
  FitLastScanCompactForm(*this, FAssemblyForm, compact);
}

// Carries the slider position into the caption and both distance edits. Settings reads those
// edits, so the compact panel and the full form feed the operation in the same way.
void TOReduceFeatureForm::ScrollBarLastReductionChange() {
  const int32_t p = ScrollBarLastReduction->value();
  // With the default texts, an average of 0.3 reads "Average point distance: 0.30 mm"; the space
  // before the unit comes from the format string.
  Label9->setText(QString::fromStdString(FormText(FAssemblyForm, kAverageDistance) + ": " +
                                         Format("%2.2f ", {TOReduceOperation::SliderAverageDistance(p)}) +
                                         FormText(FAssemblyForm, kMm)));
  EditPointDistance->SetValue(TOReduceOperation::SliderPointDistance(p));
  EditMinPointdist->SetValue(TOReduceOperation::SliderMinPointDistance(p));
  BtnApply->setEnabled(true);
  btnSorvikSkinApply->setEnabled(true);
}

void TOReduceFeatureForm::btnSorvikSkinDefaultClick() {
  ScrollBarLastReduction->setValue(TOReduceOperation::kSliderDefault);
  // If the slider already stands at the default, setValue emits no signal and the handler does not
  // run, so the buttons are enabled here as well.
  BtnApply->setEnabled(true);
  btnSorvikSkinApply->setEnabled(true);
}

void TOReduceFeatureForm::btnSorvikSkinApplyClick() {
  BtnApplyClick();
  // Disabled after the apply, so nothing done during it can leave them enabled. Moving the slider,
  // pressing Default or hiding the form enables them again.
  BtnApply->setEnabled(false);
  btnSorvikSkinApply->setEnabled(false);
}

void TOReduceFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
  // The texts are registered through the assembly form, so without one only the base class's part
  // is done.
  if (!FAssemblyForm) return;
  for (const TTextKey& text : {kOReduceFeatureFormUnableToPerform, kTryOther, kAverageDistance, kMm})
    FAssemblyForm->RegisterText(text.Key, text.Text, filter);
}

// ---- The tree-file record

namespace {

// Describes the version 1 record, a packed block of 34 bytes with no alignment gaps: the Extended
// at 8 takes 10 bytes, so the next field is at 18, and the Single after three one-byte Bools
// starts at 21. The strings match the control names given in the constructor, so renaming a
// control there means changing it here. Controls not listed, such as the plane distances, have no
// value in this version.
TFixedRecordLayout OlderReduceRecord() {
  using T = TFixedFieldType;
  TFixedRecordLayout layout;
  layout.FirstReadVersion = 1;
  layout.LastReadVersion = 1;
  layout.Fields = {
      ControlField(0, T::Int32, "ComboBoxType"),          ControlField(4, T::Single, "EditPointDistance"),
      ControlField(8, T::Extended, "EditMinClusterSize"), ControlField(18, T::Bool, "ChBoxKeyFeature"),
      ControlField(19, T::Bool, "ChBoxShowGauge"),        ControlField(20, T::Bool, "ChBoxOnlySelected"),
      ControlField(21, T::Single, "EditMinPointdist"),    ControlField(25, T::Single, "EditNeighbourhoodSize"),
      ControlField(29, T::Int32, "RadioGroupLSEMethod"),  ControlField(33, T::Bool, "CheckBoxMeanReduceFirst")};
  return layout;
}

}  // namespace

// The callback arranges the controls for the type the form holds; the cast makes it do nothing for
// a form of another class.
void RegisterReduceForm() {
  RegisterFeatureClass("TOReduceFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOReduceFeatureForm>(document); });
  RegisterTreeFileKind(afOReduce, OperationFormRecord(afOReduce, 2, OlderReduceRecord(), [](QWidget& form) {
                         if (auto* reduce = dynamic_cast<TOReduceFeatureForm*>(&form)) reduce->ComboBoxTypeChange();
                       }));
}

namespace {
// The comma expression exists for its side effect: initialising this constant runs the
// registration at program start. The language does not fix the order between source files.
const bool kOReduceFeatureFormRegistered = (RegisterReduceForm(), true);
}  // namespace
