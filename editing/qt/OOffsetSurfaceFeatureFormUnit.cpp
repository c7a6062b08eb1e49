/*
 * Offsets the surface of the model flowing through its place in the tree. The tabbed form and two
 * compact panels, chosen by edition and user level, drive the same settings: the panels' sliders
 * and lists write into the tabbed form's controls, which Settings() reads. Rebuild may first
 * register a template, then runs the offset, and for the template type colours the result by
 * distance. The Apply button carries state: changed settings enable it, a visible rebuild disables
 * it, and a rebuild that finds it disabled skips the offset. The colour scale exists from FormShow
 * to FormHide.
 */
#include "editing/qt/OOffsetSurfaceFeatureFormUnit.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "editing/qt/OPlaneCutFeatureFormUnit.h"
#include "editing/qt/OperationFormRecordsUnit.h"
#include "editing/qt/ProgressBarGaugeUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "hearing/data/voTemplateOffsetBUnit.h"
#include "inspection/qt/ColorMapFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niSysObjectUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "scanproc/registration/RegisterTemplateBySplinesUnit.h"
#include "view/ni2DWindowUnit.h"
#include "view/qt/voGroupControlUnit.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TOOffsetSurfaceFeatureForm);

namespace {

// Index of "Template based offset" in ComboBoxType. The code compares indices, so the order of the
// entries must not change.
constexpr int32_t kTemplateType = 2;
constexpr uint8_t kDisplayPlain = 1;
constexpr uint8_t kDisplayVertexColours = 4;
// The version written now. The reader takes the component-state stream for 3 and 4, and the
// registration matrix behind it for 4 alone.
constexpr uint16_t kRecordVersion = 4;
// Position of the two version bytes counted from the start of the stream, so the reader expects a
// stream that begins with the record.
constexpr int64_t kRecordVersionAt = 10;
constexpr size_t kMatrixBytes = sizeof(float) * 16;

constexpr TTextKey kOOffsetSurfaceFeatureFormCannotRebuild{"Mordana_Common_cannot_rebuild", "cannot rebuild"};
constexpr TTextKey kOOffsetSurfaceFeatureFormUnableToPerform{"Ostrava_OffsetSurface_UnableToPerform",
                                                             "Unable to perform surface offset"};
// Registered for translation; the form does not show it.
constexpr TTextKey kRegistrationWarning{"Mordana_OffsetSurface_TemplateRegistrationWarning1",
                                        "Automatic template registration not recommended for open objects!"};
constexpr TTextKey kNone{"Ostrava_OffsetSurface_strNONE", "[NONE]"};
constexpr TTextKey kColorScale{"Ostrava_OffsetSurface_ColorScale", "Color scale"};

constexpr uint8_t kSkinEdition = 1;
constexpr uint8_t kQuickShellEdition = 15;
constexpr const char* kOffsetTemplate = "OffsetTemplate.wrl";
constexpr const char* kCanalTemplate = "CanelTemplate.wrl";
constexpr const char* kTemplateOffsetTemplate = "TemplateOffsetTemplate.wrl";
constexpr const char* kTemplateSettings = "TemplateOffset\\TemplateOffset.xml";
// Track-bar positions per millimetre of offset.
constexpr double kEKSkinPositions = 200;
constexpr double kKestrelSkinPositions = 20;
const QStringList kReductionEntries{"[None]", "5000", "10000", "20000"};
// Runs parallel to kReductionEntries: entry 2 reads "10000" and gives 10000. Entry 0 stands for no
// reduction and is not looked up.
constexpr int32_t kReductionTargets[] = {0, 5000, 10000, 20000};

// The gauge is hidden again however the rebuild ends, a failure included.
struct TGaugeShown {
  // May be null, when there is no gauge to show; constructor and destructor then do nothing.
  TGauge* gauge;
  explicit TGaugeShown(TGauge* g) : gauge(g) {
    if (gauge) gauge->SetVisible(/*value=*/true);
  }
  ~TGaugeShown() {
    if (!gauge) return;
    gauge->SetProgress(0);
    gauge->SetVisible(/*value=*/false);
  }
  // Not copyable, since a copy's destructor would hide the gauge while the rebuild still runs.
  TGaugeShown(const TGaugeShown&) = delete;
  TGaugeShown& operator=(const TGaugeShown&) = delete;
};

// Writes the elements row by row, four bytes each: m[1][2] lands at byte (1 * 4 + 2) * 4 = 24.
// MatrixFromBytes must use the same order. The caller provides room for kMatrixBytes, that is 64
// bytes.
void MatrixToBytes(const TMatrix4x4f& m, uint8_t* bytes) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) std::memcpy(bytes + (r * 4 + c) * sizeof(float), &m[r][c], sizeof(float));
}

TMatrix4x4f MatrixFromBytes(const uint8_t* bytes) {
  TMatrix4x4f m = IdentityMatrix4x4f;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) std::memcpy(&m[r][c], bytes + (r * 4 + c) * sizeof(float), sizeof(float));
  return m;
}

uint8_t Edition() { return GlobalMordanaProperty().Edition; }
// User level 0 gets the compact panel of the edition; other levels keep the tabbed form.
bool IsNormalUser() { return GlobalMordanaProperty().UserLevel == 0; }

QProgressBar* NewPanelGauge(QWidget* parent, const char* name) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(QString::fromLatin1(name));
  bar->setRange(0, 100);
  bar->setTextVisible(false);
  bar->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: #87ceeb; }"));
  bar->hide();
  return bar;
}

// The compact panel's offset row: label, value label, unit.
QLabel* AddDistanceRow(QGridLayout* grid, QWidget* parent, const char* valueName, const char* unitName, int row) {
  // The caption's object name is derived from the value label's, as in "LabelDistanceCaption", so
  // the names stay distinct across the two panels.
  grid->addWidget(NewLabel(parent, (std::string(valueName) + "Caption").c_str(), "Offset distance"), row, 0);
  QLabel* value = NewLabel(parent, valueName, "0.00");
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  grid->addWidget(value, row, 1);
  grid->addWidget(NewLabel(parent, unitName, "mm"), row, 2);
  return value;
}

}  // namespace

// The query lives in a function-local static, so it exists at the first call even if that comes
// from another unit's static initialisation. It starts empty, which SkinStep treats as no step.
TOffsetSkinStepQuery& OffsetSkinStepQuery() {
  static TOffsetSkinStepQuery query;
  return query;
}

// Picks the list entry nearest to a free target, with the limits halfway between the entries: 7499
// gives 1 (5000), 7500 gives 2 (10000), and 15000 gives 3 (20000). The default target of 16000
// therefore shows as 20000, while EditReduce keeps its own number.
int ReductionEntryOf(bool reduce, double target) {
  if (!reduce) return 0;
  if (target < 7500) return 1;
  return target >= 15000 ? 3 : 2;
}

TOOffsetSurfaceFeatureForm::TOOffsetSurfaceFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window),
      CurrentRegistration(IdentityMatrix4x4f),
      SavedRegistration(IdentityMatrix4x4f),
      TemplateSettings(std::make_unique<TvoTemplateOffsetSettings>()) {
  setWindowTitle(QStringLiteral("Offset Surface"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OffsetSurface"));
  QWidget* p = PanelSettings;
  auto* settings = new QVBoxLayout(p);
  auto* typeRow = new QHBoxLayout;
  typeRow->addWidget(NewLabel(p, "LabelType", "Type:"));
  ComboBoxType = NewComboBox(p, "ComboBoxType",
                             {"Naive offset", "Offset and retriangulate", "Template based offset", "Iterative Offset",
                              "Iterative Offset Optimized"},
                             1);
  typeRow->addWidget(ComboBoxType, 1);
  settings->addLayout(typeRow);

  GroupBoxNormal = new QGroupBox(p);
  GroupBoxNormal->setObjectName(QStringLiteral("GroupBoxNormal"));
  auto* normal = new QGridLayout(GroupBoxNormal);
  EditOffset = NewRangeEdit<TPBNumEdit>(GroupBoxNormal, "EditOffset", -100, 100, 0.1, 2);
  AddRow(normal, "LabelOffset", "Offset distance", EditOffset, NewLabel(GroupBoxNormal, "LabelMm1", "mm"));
  ChBoxCleanBadTriangles = NewCheckBox(GroupBoxNormal, "ChBoxCleanBadTriangles", "Clean bad triangles", false);
  normal->addWidget(ChBoxCleanBadTriangles, normal->rowCount(), 0, 1, 3);
  settings->addWidget(GroupBoxNormal);

  GroupBoxTemplate = new QGroupBox(p);
  GroupBoxTemplate->setObjectName(QStringLiteral("GroupBoxTemplate"));
  auto* templ = new QGridLayout(GroupBoxTemplate);
  ComboBoxTemplate = NewComboBox(GroupBoxTemplate, "ComboBoxTemplate", {"[NONE]"}, 0);
  AddRow(templ, "LabelTemplate", "Template", ComboBoxTemplate);
  ChBoxMirror = NewCheckBox(GroupBoxTemplate, "ChBoxMirror", "Mirror", false);
  templ->addWidget(ChBoxMirror, templ->rowCount(), 0, 1, 3);
  GroupBoxTemplate->setVisible(false);
  settings->addWidget(GroupBoxTemplate);
  settings->addStretch(1);

  PanelAdvanced = new QWidget(TC1);
  PanelAdvanced->setObjectName(QStringLiteral("PanelAdvanced"));
  TC1->addTab(PanelAdvanced, QStringLiteral("Advanced"));
  auto* advanced = new QGridLayout(PanelAdvanced);
  ChBoxAutoCalcReductionRadius =
      NewCheckBox(PanelAdvanced, "ChBoxAutoCalcReductionRadius", "Auto calc reduction radius", true);
  advanced->addWidget(ChBoxAutoCalcReductionRadius, advanced->rowCount(), 0, 1, 3);
  EditReductionRadius = NewRangeEdit<TPBNumEdit>(PanelAdvanced, "EditReductionRadius", 0, 100, 0.5, 2);
  AddRow(advanced, "LabelReductionRadius", "Reduction radius", EditReductionRadius,
         NewLabel(PanelAdvanced, "LabelMm2", "mm"));
  ChBoxPostCloseHoles = NewCheckBox(PanelAdvanced, "ChBoxPostCloseHoles", "Post close holes", true);
  advanced->addWidget(ChBoxPostCloseHoles, advanced->rowCount(), 0, 1, 3);
  ChBoxPostSmoothing = NewCheckBox(PanelAdvanced, "ChBoxPostSmoothing", "Post smoothing, accuracy", true);
  EditPostSmoothingAccuracy = NewRangeEdit<TPBNumEdit>(PanelAdvanced, "EditPostSmoothingAccuracy", 0, 100, 0.02, 3);
  const int smoothRow = advanced->rowCount();
  advanced->addWidget(ChBoxPostSmoothing, smoothRow, 0);
  advanced->addWidget(EditPostSmoothingAccuracy, smoothRow, 1);
  advanced->addWidget(NewLabel(PanelAdvanced, "LabelMm3", "mm"), smoothRow, 2);
  ChBoxReduce = NewCheckBox(PanelAdvanced, "ChBoxReduce", "Reduce to ", false);
  EditReduce = NewRangeEdit<TPBSuperSpin>(PanelAdvanced, "EditReduce", 1000, 1000000, 16000, 0, 2000);
  const int reduceRow = advanced->rowCount();
  advanced->addWidget(ChBoxReduce, reduceRow, 0);
  advanced->addWidget(EditReduce, reduceRow, 1);
  advanced->addWidget(NewLabel(PanelAdvanced, "LabelTriangles", "triangles"), reduceRow, 2);
  advanced->setRowStretch(advanced->rowCount(), 1);

  connect(ComboBoxType, &QComboBox::currentIndexChanged, this, [this] { ComboBoxTypeChange(); });
  // The activated signal comes from a pick by the user and not from setCurrentIndex, so refilling
  // the list in code does not overwrite the remembered template.
  connect(ComboBoxTemplate, &QComboBox::activated, this, [this](int index) {
    if (index >= 0) Template_SAVE = ComboBoxTemplate->itemText(index).toStdString();
  });
  connect(ChBoxAutoCalcReductionRadius, &QCheckBox::toggled, this, [this] { ChBoxAutoCalcReductionRadiusClick(); });
  for (QCheckBox* box : {ChBoxPostSmoothing, ChBoxPostCloseHoles})
    connect(box, &QCheckBox::toggled, this, [this] { ChBoxPostSmoothingClick(); });
  EditOffset->OnChangeValue = [this](TObject*) { BtnApply->setEnabled(true); };
  EditReduce->OnChangeValue = [this](TObject*) { BtnApply->setEnabled(true); };
  for (QCheckBox* box : {ChBoxCleanBadTriangles, ChBoxMirror, ChBoxReduce})
    connect(box, &QCheckBox::toggled, BtnApply, [this] { BtnApply->setEnabled(true); });
  // The panels come before the handlers below: ComboBoxTypeChange ends in SetApply, which uses the
  // two panel buttons created here.
  BuildEditionPanels();
  ComboBoxTypeChange();
  ChBoxAutoCalcReductionRadiusClick();
  ChBoxPostSmoothingClick();
  const std::string settingsFile = ShippedProgramFileName(kTemplateSettings);
  // A missing settings file is accepted silently; one that exists but cannot be read is reported.
  // Neither stops the form from being built.
  if (FileExists(settingsFile)) {
    try {
      TemplateSettings->LoadFromFile(settingsFile);
    } catch (const std::exception& e) {
      // The list stays empty; the offset itself does not need it.
      ShowMessageWide("The template settings \"" + settingsFile + "\" cannot be read (" + ExceptionMessage(e) + ")");
    }
  }
}

TOOffsetSurfaceFeatureForm::~TOOffsetSurfaceFeatureForm() = default;

// Builds both compact panels hidden, whatever the edition, so the other methods can use their
// controls without null checks. FormShow decides which one appears.
void TOOffsetSurfaceFeatureForm::BuildEditionPanels() {
  auto* frame = qobject_cast<QBoxLayout*>(layout());

  PanelEKSkin = new QWidget(this);
  PanelEKSkin->setObjectName(QStringLiteral("PanelEKSkin"));
  auto* ek = new QVBoxLayout(PanelEKSkin);
  GroupSettings = NewGroup(PanelEKSkin, "GroupSettings", "Settings", "!Ostrava_OffsetSurface_GroupSettings");
  auto* settings = new QGridLayout(GroupSettings);
  LabelEKSkinTemplate = NewLabel(GroupSettings, "LabelEKSkinTemplate", "Template", "!Ostrava_OffsetSurface_Template");
  ComboBoxEKSkinTemplate = NewComboBox(GroupSettings, "ComboBoxEKSkinTemplate", {"[NONE]"}, 0);
  settings->addWidget(LabelEKSkinTemplate, 0, 0);
  settings->addWidget(ComboBoxEKSkinTemplate, 0, 1, 1, 2);
  LabelDistance = AddDistanceRow(settings, GroupSettings, "LabelDistance", "LabelMMEKSkin", 1);
  SetHelpKeyword(LabelDistance, QStringLiteral("!Ostrava_OffsetSurface_Distance"));
  if (QWidget* mm = GroupSettings->findChild<QWidget*>(QStringLiteral("LabelMMEKSkin")))
    SetHelpKeyword(mm, QStringLiteral("!Ostrava_OffsetSurface_LabelMM"));
  EKModelSkinTrackBar = NewTrackBar(GroupSettings, "EKModelSkinTrackBar", 0, 200, 10, 0);
  settings->addWidget(EKModelSkinTrackBar, 2, 0, 1, 3);
  settings->addWidget(
      NewLabel(GroupSettings, "LabelReduceEKSkin", "Reduce Triangles", "!Ostrava_OffsetSurface_ReduceTriangles"), 3, 0);
  ComboBoxEKSkinReduction = NewComboBox(GroupSettings, "ComboBoxEKSkinReduction", kReductionEntries, 0);
  ComboBoxEKSkinReduction->setEnabled(false);
  ProgressBarEKSkin = NewPanelGauge(GroupSettings, "ProgressBarEKSkin");
  // The gauge takes the combo box's place while the offset runs.
  settings->addWidget(ComboBoxEKSkinReduction, 3, 1, 1, 2);
  settings->addWidget(ProgressBarEKSkin, 3, 1, 1, 2);
  ek->addWidget(GroupSettings);
  BtnEKSkinApply = NewButton(PanelEKSkin, "BtnEKSkinApply", "&Apply ", "!Ostrava_OffsetSurface_Apply");
  ek->addWidget(BtnEKSkinApply, 0, Qt::AlignRight);
  // When the group is collapsed or opened, the callback fits the window's height to it again.
  FitGroups({GroupSettings}, [this] { GroupSettingsCollapse(); });
  PanelEKSkin->hide();
  if (frame) frame->addWidget(PanelEKSkin);

  PanelKestrelSkin = new QWidget(this);
  PanelKestrelSkin->setObjectName(QStringLiteral("PanelKestrelSkin"));
  auto* kestrel = new QGridLayout(PanelKestrelSkin);
  BtnHelp = NewButton(PanelKestrelSkin, "BtnHelp", "&Help", nullptr);
  kestrel->addWidget(BtnHelp, 0, 2);
  LabelKestrelDistance = AddDistanceRow(kestrel, PanelKestrelSkin, "LabelKestrelDistance", "LabelMMKestrel", 1);
  KestrelSkinTrackBar = NewTrackBar(PanelKestrelSkin, "KestrelSkinTrackBar", 0, 20, 1, 0);
  kestrel->addWidget(KestrelSkinTrackBar, 2, 0, 1, 3);
  kestrel->addWidget(NewLabel(PanelKestrelSkin, "LabelReduceKestrel", "Reduce Triangles"), 3, 0);
  ComboBoxKestrelSkinReduction = NewComboBox(PanelKestrelSkin, "ComboBoxKestrelSkinReduction", kReductionEntries, 0);
  ComboBoxKestrelSkinReduction->setEnabled(false);
  ProgressBarKestrelSkin = NewPanelGauge(PanelKestrelSkin, "ProgressBarKestrelSkin");
  kestrel->addWidget(ComboBoxKestrelSkinReduction, 3, 1, 1, 2);
  kestrel->addWidget(ProgressBarKestrelSkin, 3, 1, 1, 2);
  BtnKestrelSkinApply = NewButton(PanelKestrelSkin, "BtnKestrelSkinApply", "&Apply ", nullptr);
  kestrel->addWidget(BtnKestrelSkinApply, 4, 2);
  PanelKestrelSkin->hide();
  if (frame) frame->addWidget(PanelKestrelSkin);

  // The gauges wrap the two progress bars, so the bars must have been created by now. Rebuild
  // reports to the gauge of the visible panel.
  FEKSkinGauge = NewProgressBarGauge(ProgressBarEKSkin);
  FKestrelSkinGauge = NewProgressBarGauge(ProgressBarKestrelSkin);

  connect(ComboBoxEKSkinTemplate, &QComboBox::activated, this, [this] { ComboBoxEKSkinTemplateClick(); });
  // While a record loads, the slider must not write into EditOffset, whose stored value is being
  // restored as well.
  connect(EKModelSkinTrackBar, &QSlider::valueChanged, this, [this] {
    if (!FLoading) EKModelSkinTrackBarChange();
  });
  connect(KestrelSkinTrackBar, &QSlider::valueChanged, this, [this] {
    if (!FLoading) KestrelSkinTrackBarChange();
  });
  connect(ComboBoxEKSkinReduction, &QComboBox::activated, this, [this] { ComboBoxEKSkinReductionChange(); });
  connect(ComboBoxKestrelSkinReduction, &QComboBox::activated, this, [this] { ComboBoxKestrelSkinReductionChange(); });
  for (QPushButton* apply : {BtnEKSkinApply, BtnKestrelSkinApply})
    connect(apply, &QPushButton::clicked, this, [this] { BtnApplyClick(); });
  connect(BtnHelp, &QPushButton::clicked, this, [this] { BtnHelp1Click(); });
  // A mouse press on the panel's bare surface opens the help, just as its button does.
  PanelKestrelSkin->installEventFilter(this);
}

bool TOOffsetSurfaceFeatureForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == PanelKestrelSkin && event->type() == QEvent::MouseButtonPress) BtnHelp1Click();
  // The press is passed on to the base class as well, so asking for help does not swallow the
  // event.
  return TOFeatureForm::eventFilter(watched, event);
}

// Keeps the three Apply buttons in step. Rebuild looks at BtnApply alone, so a panel button
// enabled by itself would start a rebuild that skips the offset.
void TOOffsetSurfaceFeatureForm::SetApply(bool enabled) {
  BtnApply->setEnabled(enabled);
  for (QPushButton* apply : {BtnEKSkinApply, BtnKestrelSkinApply}) apply->setEnabled(enabled);
}

// Null brings back the tabbed form: neither panel matches, and the tabs and buttons reappear.
// Rebuild later compares FEditionPanel to choose the gauge.
void TOOffsetSurfaceFeatureForm::ShowEditionPanel(QWidget* panel) {
  for (QWidget* p : {PanelEKSkin, PanelKestrelSkin}) p->setVisible(p == panel);
  FEditionPanel = panel;
  // A panel is the whole client: the tabs and the buttons give way to it.
  TC1->setVisible(!panel);
  for (QPushButton* button : {BtnOK, BtnCancel, BtnApply}) button->setVisible(!panel);
  // The layout is brought up to date first, because adjustSize must measure the widgets now
  // visible and not the previous set.
  if (layout()) layout()->activate();
  adjustSize();
}

void TOOffsetSurfaceFeatureForm::ComboBoxEKSkinTemplateClick() {
  // Held in a local because ComboBoxTypeChange below may refill both template lists and set them
  // back to entry 0; the enabling at the end still needs the user's choice. An empty selection
  // (-1) counts as 0.
  const int index = std::max(0, ComboBoxEKSkinTemplate->currentIndex());
  if (index < ComboBoxTemplate->count()) {
    ComboBoxTemplate->setCurrentIndex(index);
    Template_SAVE = ComboBoxTemplate->itemText(index).toStdString();
  }
  {
    // The type's own signal is blocked, so its handler runs once, through the direct call below,
    // and runs even when the index stays the same.
    const QSignalBlocker block(ComboBoxType);
    ComboBoxType->setCurrentIndex(index != 0 ? kTemplateType : 1);
  }
  ComboBoxTypeChange();
  // A template sets the offset itself.
  for (QWidget* w : {static_cast<QWidget*>(LabelDistance), static_cast<QWidget*>(EKModelSkinTrackBar)})
    w->setEnabled(index == 0);
  SetApply(true);
}

// Turns a slider position into an offset and shows it. Position 10 of the 200-step bar gives 10 /
// 200 = 0.05 mm, and so does position 1 of the 20-step bar. The label is filled from the value
// read back from the edit, so it shows what the rebuild will use. Reduction can be chosen for an
// offset above 0 only.
void TOOffsetSurfaceFeatureForm::TrackBarChange(QSlider* bar, double positionsPerMm, QComboBox* reduction,
                                                QLabel* distance) {
  EditOffset->SetValue(bar->value() / positionsPerMm);
  const double offset = EditOffset->GetValue();
  reduction->setEnabled(offset > 0);
  QPalette palette = reduction->palette();
  palette.setColor(QPalette::Text, offset > 0 ? palette.color(QPalette::WindowText) : QColor(Qt::gray));
  reduction->setPalette(palette);
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", offset);
  distance->setText(QString::fromLatin1(text));
  SetApply(true);
}

void TOOffsetSurfaceFeatureForm::EKModelSkinTrackBarChange() {
  TrackBarChange(EKModelSkinTrackBar, kEKSkinPositions, ComboBoxEKSkinReduction, LabelDistance);
}

void TOOffsetSurfaceFeatureForm::KestrelSkinTrackBarChange() {
  TrackBarChange(KestrelSkinTrackBar, kKestrelSkinPositions, ComboBoxKestrelSkinReduction, LabelKestrelDistance);
}

// Carries the panel's choice into ChBoxReduce and EditReduce, where Settings() finds it: entry 3
// checks the box and sets 20000. The range check also keeps the lookup inside the table, and an
// empty selection (-1) switches the reduction off like entry 0.
void TOOffsetSurfaceFeatureForm::ReductionChange(const QComboBox* reduction) {
  const int index = reduction->currentIndex();
  if (index <= 0 || index > 3) {
    ChBoxReduce->setChecked(false);
    return;
  }
  ChBoxReduce->setChecked(true);
  EditReduce->SetValue(kReductionTargets[index]);
  SetApply(true);
}

void TOOffsetSurfaceFeatureForm::ComboBoxEKSkinReductionChange() { ReductionChange(ComboBoxEKSkinReduction); }

void TOOffsetSurfaceFeatureForm::ComboBoxKestrelSkinReductionChange() { ReductionChange(ComboBoxKestrelSkinReduction); }

// The height follows the bottom edge of the group, plus a fixed allowance for what lies below it.
void TOOffsetSurfaceFeatureForm::GroupSettingsCollapse() {
  resize(width(), GroupSettings->y() + GroupSettings->height() + 66);
}

void TOOffsetSurfaceFeatureForm::BtnHelp1Click() { ShowHelp(AsObject(), 0); }

// Takes a snapshot of the controls, so the operation depends on no widget while it runs. Type is
// the index in ComboBoxType.
TOffsetSurfaceSettings TOOffsetSurfaceFeatureForm::Settings() const {
  TOffsetSurfaceSettings s;
  s.Type = ComboBoxType->currentIndex();
  s.Offset = static_cast<float>(EditOffset->GetValue());
  s.CleanBadTriangles = ChBoxCleanBadTriangles->isChecked();
  s.AutoCalcReductionRadius = ChBoxAutoCalcReductionRadius->isChecked();
  s.ReductionRadius = static_cast<float>(EditReductionRadius->GetValue());
  s.PostCloseHoles = ChBoxPostCloseHoles->isChecked();
  s.PostSmoothing = ChBoxPostSmoothing->isChecked();
  s.PostSmoothingAccuracy = static_cast<float>(EditPostSmoothingAccuracy->GetValue());
  s.Reduce = ChBoxReduce->isChecked();
  s.ReduceTo = static_cast<int32_t>(EditReduce->GetValue());
  s.OnlySelected = GetOnlySelected();
  return s;
}

// Shows the controls that fit the type. For the template type the template list is started over
// with the translated "[NONE]", so an earlier selection in it does not survive this call. The end
// enables Apply, which means that calling this handler alone is enough to make the next rebuild
// run the offset.
void TOOffsetSurfaceFeatureForm::ComboBoxTypeChange() {
  const int type = ComboBoxType->currentIndex();
  GroupBoxNormal->setVisible(type != kTemplateType);
  GroupBoxTemplate->setVisible(type == kTemplateType);
  ChBoxCleanBadTriangles->setVisible(type == 0);
  if (type == kTemplateType) {
    ComboBoxTemplate->clear();
    ComboBoxTemplate->addItem(QString::fromStdString(FormText(FAssemblyForm, kNone)));
    ComboBoxTemplate->setCurrentIndex(0);
    if (Edition() == kSkinEdition) {
      const QSignalBlocker block(ComboBoxEKSkinTemplate);
      // The panel's list is copied from the form's list, because ComboBoxEKSkinTemplateClick uses
      // one index for both.
      ComboBoxEKSkinTemplate->clear();
      for (int i = 0; i < ComboBoxTemplate->count(); ++i)
        ComboBoxEKSkinTemplate->addItem(ComboBoxTemplate->itemText(i));
      ComboBoxEKSkinTemplate->setCurrentIndex(ComboBoxTemplate->currentIndex());
    }
  }
  SetApply(true);
  update();
}

void TOOffsetSurfaceFeatureForm::ChBoxAutoCalcReductionRadiusClick() {
  EditReductionRadius->setEnabled(!ChBoxAutoCalcReductionRadius->isChecked());
}

void TOOffsetSurfaceFeatureForm::ChBoxPostSmoothingClick() {
  EditPostSmoothingAccuracy->setEnabled(ChBoxPostSmoothing->isChecked());
}

void TOOffsetSurfaceFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
  if (!FAssemblyForm) return;
  for (const TTextKey& text : {kOOffsetSurfaceFeatureFormCannotRebuild, kOOffsetSurfaceFeatureFormUnableToPerform,
                               kRegistrationWarning, kNone, kColorScale})
    FAssemblyForm->RegisterText(text.Key, text.Text, filter);
}

void TOOffsetSurfaceFeatureForm::UpdateLanguage() {
  TOFeatureForm::UpdateLanguage();
  // Outside FormShow to FormHide there is no colour scale; the next FormShow creates it with the
  // title in the language then current.
  if (FColorScale) FColorScale->setWindowTitle(QString::fromStdString(FormText(FAssemblyForm, kColorScale)));
}

bool TOOffsetSurfaceFeatureForm::ColorScaleShown() const { return FColorScale && FColorScale->ViewWindow().Visible; }

// Switches the output between distance colours and plain display. Switching on does nothing
// without a scale or an output, so a hidden form is not coloured. Switching off hides the scale
// and resets the flag even if one of the two is absent.
void TOOffsetSurfaceFeatureForm::ColourDisplay(bool on) {
  TSysModel* output = GetOutputModel();
  if (on) {
    if (!FColorScale || !output) return;
    // Docked once; a user's later move or resize of the scale stays.
    if (!ColorScaleShown()) {
      FColorScale->Document = dynamic_cast<TAssyForm*>(FAssemblyForm);
      FColorScale->ShowInView();
    }
    output->ColorFlags = kDisplayVertexColours;
    // The scale must know the model before it is told to recolour it.
    FColorScale->Model = output;
    FColorScale->UpdateModelColors();
    return;
  }
  if (ColorScaleShown()) FColorScale->HideInView();
  if (output) output->ColorFlags = kDisplayPlain;
}

void TOOffsetSurfaceFeatureForm::OpenGLDraw(int32_t mode) {
  TOFeatureForm::OpenGLDraw(mode);
  if (!ColorScaleShown()) return;
  FColorScale->DrawInView(mode);
  TSysModel* output = GetOutputModel();
  // The scale itself is drawn in every mode, the coloured model in mode 0 only.
  if (mode != 0 || !output || !FAssemblyForm) return;
  // The coloured output in front of the document's own drawing of it.
  TVector3f direction{0, 0, -1};
  FAssemblyForm->GetViewDirection(direction);
  // The model is drawn into a depth range that ends slightly nearer, so at equal depth its
  // fragments win over the document's drawing of the same surface and do not flicker with it. The
  // range set afterwards begins slightly further back, which keeps later drawing behind the
  // coloured model.
  glDepthRange(0.0, 0.9999);
  DrawSysModel(output, direction, 0, /*Wireframe=*/false, 1, nullptr, /*Lighting=*/true, 1.0f);
  glDepthRange(0.0001, 1.0);
}

void TOOffsetSurfaceFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseDown(button, shift, x, y);
  if (!FColorScale) return;
  // With an input model and the scale hidden, a left click is not offered to the scale. The
  // condition stops at the first false part, so the view is redrawn just for clicks the scale has
  // handled.
  if ((!GetInputModel() || ColorScaleShown() || button != mbLeft) && FColorScale->ViewMouseDown(button, shift, x, y) &&
      FAssemblyForm)
    FAssemblyForm->Redraw();
}

void TOOffsetSurfaceFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseUp(button, shift, x, y);
  if (FColorScale && FColorScale->ViewMouseUp(button, shift, x, y) && FAssemblyForm) FAssemblyForm->Redraw();
}

bool TOOffsetSurfaceFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::FreeMouseMove(shift, x, y);
  if (FColorScale && FColorScale->ViewMouseMove(shift, x, y) && FAssemblyForm) FAssemblyForm->Redraw();
  // The view goes on navigating.
  return false;
}

// Brings the controls of the edition in line with the stored settings, then creates the colour
// scale. Starting from the tabbed form undoes the panel of an earlier show, in case the user level
// no longer asks for it.
void TOOffsetSurfaceFeatureForm::FormShow() {
  if (Edition() == kSkinEdition && FirstShow() && FAssemblyForm) FAssemblyForm->ApplyTheme(AsObject());
  TOFeatureForm::FormShow();
  ShowEditionPanel(nullptr);
  const auto showReduction = [this](QComboBox* reduction) {
    reduction->setCurrentIndex(ReductionEntryOf(ChBoxReduce->isChecked(), EditReduce->GetValue()));
  };
  // Reverse of TrackBarChange, with the offset first limited to 0 to 1 mm, the reach of both
  // sliders. On the 200-step bar 0.1 gives 20, 5 gives 200 and -0.5 gives 0; on the 20-step bar
  // 0.1 gives 2.
  const auto trackPosition = [this](double positionsPerMm) {
    return static_cast<int>(
        std::lround(std::min(1.0, std::max(0.0, static_cast<double>(EditOffset->GetValue()))) * positionsPerMm));
  };
  if (Edition() == kSkinEdition) {
    // A kept manual registration holds only for the impression it was made on.
    const std::optional<TOffsetSkinStep> skin = SkinStep();
    // File name and facet count together identify the impression. If either differs, or no step is
    // found, the manual registration is dropped and Rebuild registers automatically again.
    if (!skin || skin->ImpressionFileName != EKSkinFileName_SAVE || skin->ImpressionFacets != EKSkinFacets_SAVE)
      ManualReg_SAVE = false;
    if (IsNormalUser()) ShowEditionPanel(PanelEKSkin);
    {
      const QSignalBlocker block(EKModelSkinTrackBar);
      EKModelSkinTrackBar->setValue(trackPosition(kEKSkinPositions));
    }
    // Called directly because the slider's signal is blocked, and would not come at all for an
    // unchanged position. The call writes the position back into EditOffset, so an offset outside
    // the slider's reach is limited too: 5 mm becomes 1 mm.
    EKModelSkinTrackBarChange();
    // Setting the index in code does not send activated, so the stored target keeps its exact
    // value although the list shows the nearest entry.
    showReduction(ComboBoxEKSkinReduction);
    {
      const QSignalBlocker block(ComboBoxType);
      // Passing through the template type fills both template lists. The clicks below on entry 0
      // then set type 1, so in this edition the form opens with "Offset and retriangulate" and a
      // usable slider, whatever type was stored.
      ComboBoxType->setCurrentIndex(kTemplateType);
    }
    ComboBoxTypeChange();
    ComboBoxEKSkinTemplateClick();
    ComboBoxEKSkinTemplate->hide();
    ComboBoxEKSkinTemplate->setCurrentIndex(0);
    ComboBoxEKSkinTemplateClick();
    LabelEKSkinTemplate->hide();
    // The template row was hidden after the panel was laid out, so the window is fitted once more.
    if (FEditionPanel) ShowEditionPanel(FEditionPanel);
  } else if (Edition() == kQuickShellEdition) {
    if (IsNormalUser()) ShowEditionPanel(PanelKestrelSkin);
    {
      const QSignalBlocker block(KestrelSkinTrackBar);
      KestrelSkinTrackBar->setValue(trackPosition(kKestrelSkinPositions));
    }
    KestrelSkinTrackBarChange();
    showReduction(ComboBoxKestrelSkinReduction);
    // The picture is loaded at the first show that finds one; later shows keep the icon. Without a
    // usable picture the button keeps its text alone.
    if (BtnHelp->icon().isNull())
      if (const THelpPicture* picture = GetHelpImageSmall(0); picture && !picture->Data.empty()) {
        QPixmap pixmap;
        if (pixmap.loadFromData(picture->Data.data(), static_cast<uint32_t>(picture->Data.size())))
          BtnHelp->setIcon(QIcon(pixmap));
      }
  }
  // Runs for every edition: the visible groups follow the type, and Apply starts enabled, so the
  // first rebuild of the shown form runs the offset.
  ComboBoxTypeChange();
  FColorScale = std::make_unique<TColorMapForm>(window());
  FColorScale->setWindowTitle(QString::fromStdString(FormText(FAssemblyForm, kColorScale)));
  FColorScale->AutoRange = true;
  // A change made on the scale goes back through ColourDisplay, which colours the output again
  // with the new settings.
  FColorScale->OnChange = [this] { ColourDisplay(/*on=*/true); };
  FColorScale->hide();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOOffsetSurfaceFeatureForm::FormHide() {
  TOFeatureForm::FormHide();
  // Rebuild skips the offset when Apply is disabled. A visible rebuild leaves it disabled, so it
  // is enabled here; otherwise rebuilds of the tree with the form hidden would pass the model on
  // without an offset.
  SetApply(true);
  FTemplateSplines.reset();
  // Must come before the reset: it hides the scale through FColorScale and puts the output back to
  // plain display.
  ColourDisplay(/*on=*/false);
  FColorScale.reset();
}

// Asks the installed query which impression and plane cut belong to this form. An empty query and
// a query without an answer look the same to the callers: no step.
std::optional<TOffsetSkinStep> TOOffsetSurfaceFeatureForm::SkinStep() const {
  const TOffsetSkinStepQuery& query = OffsetSkinStepQuery();
  if (!query) return std::nullopt;
  return query(*this);
}

// Registers the impression in two stages, a first fit on the closed model and a refinement on the
// canal template, and leaves the curves in FTemplateSplines. The caller must have created that
// list. The plane cut is closed for the first stage and opened again after it; a step without a
// plane cut skips both switches.
void TOOffsetSurfaceFeatureForm::RegisterTemplates(const TOffsetSkinStep& skin, TSysModel* input, TSysModel& output,
                                                   TGauge* gauge) {
  // Both files are needed: a missing one stops before the plane cut changes.
  const std::string templateFile = OffsetTemplateFile(kOffsetTemplate);
  const std::string canalFile = OffsetTemplateFile(kCanalTemplate);
  const bool mirror = ChBoxMirror->isChecked();
  TOPlaneCutFeatureForm* cut = skin.PlaneCut;
  const auto rebuildCut = [&](bool closed) {
    if (!cut) return;
    cut->ChBoxCloseCut->setChecked(closed);
    cut->ChBoxClosePreview->setChecked(closed);
    cut->Rebuild();
    if (FAssemblyForm) FAssemblyForm->ShowOutputOf(FTreeItem);
  };
  rebuildCut(/*closed=*/true);
  // Copied after the cut was rebuilt, so the registration sees the closed model. The caller passes
  // null when input and output are the same model, and then there is nothing to copy.
  if (input) output.Assign(*input);
  output.BuildVertexFacetLinks(true);
  output.FindBoundaries();
  // Points into the cut's own operation and is used at once, before the cut is rebuilt again. Null
  // tells the registration that no plane is known.
  const TVector3f* normal = cut ? &cut->Operation().PlaneNormal : nullptr;
  TSysModel registered;
  // The registration gets a copy of its own, so it can move points without moving the output. The
  // same copy goes on to the refinement.
  registered.Assign(output);
  CurrentRegistration = RegisterOnOffsetTemplate(registered, templateFile, mirror, normal, gauge, *FTemplateSplines);
  rebuildCut(/*closed=*/false);
  BeginRebuild(3);
  // The refinement starts from the model as the first fit left it, so its matrix is multiplied
  // with the first one and does not replace it. The order of the factors matters.
  CurrentRegistration =
      MatrixMultiply4x4f(RefineOnCanalTemplate(registered, canalFile, mirror, gauge), CurrentRegistration);
  // The template's curves in the impression's frame.
  TMatrix4x4f inverse = CurrentRegistration;
  // MatrixInvert4x4f works in place, so a copy is inverted and CurrentRegistration stays as it is
  // for the tree file.
  MatrixInvert4x4f(inverse);
  FTemplateSplines->Transform(inverse, true, false);
  SavedRegistration = CurrentRegistration;
  FTemplateSplines->Visible = false;
}

// Hands the offset to the base form's rebuild cycle as one step. Inside it the order is fixed:
// choose the gauge, register a template if the edition has a step for it, run the offset, colour
// the result, then carry over the input's colour and objects and set Apply for the next time.
void TOOffsetSurfaceFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsTranslated, kOOffsetSurfaceFeatureFormUnableToPerform.Key,
                  kOOffsetSurfaceFeatureFormUnableToPerform.Text};
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    // A compact panel shows its own gauge in place of its reduction list.
    QComboBox* panelReduction = nullptr;
    TGauge* shownGauge = FAssemblyForm ? FAssemblyForm->GetGauge() : nullptr;
    if (FEditionPanel == PanelEKSkin && PanelEKSkin->isVisible()) {
      panelReduction = ComboBoxEKSkinReduction;
      shownGauge = FEKSkinGauge.get();
    } else if (FEditionPanel == PanelKestrelSkin && PanelKestrelSkin->isVisible()) {
      panelReduction = ComboBoxKestrelSkinReduction;
      shownGauge = FKestrelSkinGauge.get();
    }
    if (panelReduction) {
      panelReduction->hide();
      // A null gauge from the cycle stays null; it is only exchanged for the panel's gauge, not
      // introduced.
      if (gauge) gauge = shownGauge;
    }
    // Declared before the gauge guard and therefore destroyed after it: the gauge is hidden first,
    // then the list returns to the grid cell they share. This also holds when the offset throws.
    struct TReductionBack {
      QComboBox* box;
      ~TReductionBack() {
        if (box) box->show();
      }
    } reductionBack{panelReduction};
    TGaugeShown shown(shownGauge);
    TSysModel* input = GetInputModel();
    // Where both are the same model, null tells the later steps that there is no separate input to
    // copy from or compare with.
    if (input == &output) input = nullptr;
    const TOffsetSurfaceSettings settings = Settings();
    // Apply's own state: the button reads as disabled while the rebuild
    // holds the window locked.
    const bool apply = !BtnApply->testAttribute(Qt::WA_ForceDisabled);
    // If Apply is disabled or the operation has nothing to run, output stays as the cycle prepared
    // it, and just the closing steps below apply.
    if (apply && TOOffsetSurfaceOperation::Runs(input, settings)) {
      output.SysObjects->Clear();
      if (settings.Type != kTemplateType) ColourDisplay(/*on=*/false);
      const std::string cannotRebuild = FormText(FAssemblyForm, kOOffsetSurfaceFeatureFormCannotRebuild);
      // Automatic registration is for the one edition alone, and a kept manual registration takes
      // precedence over it.
      const std::optional<TOffsetSkinStep> skin =
          Edition() == kSkinEdition && !ManualReg_SAVE ? SkinStep() : std::nullopt;
      if (settings.Type == 1) {
        // Each run of this type starts with a new list, as RegisterTemplates writes into it.
        // Without a step the operation receives the list empty.
        FTemplateSplines = std::make_unique<TSysSplineList>();
        if (skin) RegisterTemplates(*skin, input, output, gauge);
      } else if (settings.Type == kTemplateType && skin) {
        TMatrix4x4f registration = IdentityMatrix4x4f;
        // This type fits the output on one template file in a single call, without the plane cut.
        // The result replaces both registrations.
        RegisterTemplateBySplines(output, OffsetTemplateFile(kTemplateOffsetTemplate), ChBoxMirror->isChecked(),
                                  settings.ReduceTo, gauge, 0, 100, registration);
        SavedRegistration = CurrentRegistration = registration;
      }
      FOperation.Run(input, output, settings, gauge, cannotRebuild,
                     settings.Type == 1 ? FTemplateSplines.get() : nullptr);
      if (settings.Type == kTemplateType && FColorScale && input) {
        // The range is freed so that the scale can fit itself to the new distances. The distances
        // must be in the model before ColourDisplay turns them into colours. A hidden form has no
        // scale and skips all of this.
        FColorScale->AutoRange = true;
        TOOffsetSurfaceOperation::ColourByDistance(output, *input);
        ColourDisplay(/*on=*/true);
        // Later redraws keep this range.
        FColorScale->AutoRange = false;
      }
    }
    if (input && !OwnsInput()) output.Color = input->Color;
    // Takes the input's objects, replacing whatever the output held after the offset; without a
    // separate input the list is left alone.
    if (input) output.SysObjects->Assign(*input->SysObjects);
    // A visible form turns Apply off until a setting changes, so further rebuilds do not repeat
    // the offset. A hidden one keeps it on, as every rebuild of the tree must run. If the offset
    // throws, this line is not reached and the user can apply again.
    SetApply(!isVisible());
    output.RenderInvalid = 1;
  };
  RunRebuildCycle(cycle);
}

// Registers the factory and a record with three ways of reading: two layouts with fixed offsets,
// and the component-state stream that is also what gets written.
void RegisterOffsetSurfaceForm() {
  RegisterFeatureClass("TOOffsetSurfaceFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOOffsetSurfaceFeatureForm>(document); });
  using T = TFixedFieldType;
  TFixedRecordLayout first;
  first.Kind = afOOffsetFa;
  first.WriteVersion = 0;
  // The fields are packed without padding: the type fills bytes 3 to 6 and the offset bytes 7 to
  // 10. They are bound to the controls by object name, so renaming a control breaks the reading of
  // such records.
  first.Fields = {ControlField(0, T::Bool, "ChBoxKeyFeature"), ControlField(1, T::Bool, "ChBoxShowGauge"),
                  ControlField(2, T::Bool, "ChBoxOnlySelected"), ControlField(3, T::Int32, "ComboBoxType"),
                  ControlField(7, T::Single, "EditOffset")};
  // Kind and the other settings are copied from the first layout; just the version range and the
  // fields differ. Here the type comes first, at 0, and the flags start at 8.
  TFixedRecordLayout second = first;
  second.FirstReadVersion = second.LastReadVersion = 2;
  second.Fields = {ControlField(0, T::Int32, "ComboBoxType", 2),
                   ControlField(4, T::Single, "EditOffset", 2),
                   ControlField(8, T::Bool, "ChBoxKeyFeature", 2),
                   ControlField(9, T::Bool, "ChBoxShowGauge", 2),
                   ControlField(10, T::Bool, "ChBoxOnlySelected", 2),
                   ControlField(11, T::Bool, "ChBoxAutoCalcReductionRadius", 2),
                   ControlField(12, T::Single, "EditReductionRadius", 2),
                   ControlField(16, T::Bool, "ChBoxPostSmoothing", 2),
                   ControlField(20, T::Single, "EditPostSmoothingAccuracy", 2)};
  const TTreeFileKindHandler v1 = LoadingFixedRecord(std::move(first));
  const TTreeFileKindHandler v2 = LoadingFixedRecord(std::move(second));

  TTreeFileKindHandler record;
  // The component-state stream, then the template registration as sixteen
  // singles row by row.
  record.Write = [](TStream& stream, TFeatureTreeItem& item, const TTreeFileWriteContext&) {
    const std::optional<TTreeFileCode> code = GetTreeFileCode(afOOffsetFa);
    // Positions are counted from here, since other records may already stand before this one in
    // the stream.
    const int64_t start = stream.GetPosition();
    auto* form = dynamic_cast<TOOffsetSurfaceFeatureForm*>(item.GetData());
    // The data is collected in memory because the header, which comes first, states the full size.
    // It also means that a failure while writing the components leaves the stream untouched.
    TMemoryStream block;
    if (form) {
      try {
        WriteComponentState(*form, block);
      } catch (const EWriteError& e) {
        // The same kind of exception is thrown again with the item's text in front, so the user
        // can tell which feature could not be saved.
        throw EWriteError("\"" + item.GetText() + "\" cannot be saved: " + ExceptionMessage(e));
      }
      uint8_t matrix[kMatrixBytes];
      MatrixToBytes(form->CurrentRegistration, matrix);
      block.WriteBuffer(matrix, sizeof matrix);
    }
    // The size counts the header part too: kTreeFileDataOffset plus the block. An item without
    // this form gets a bare header with version 0 and no data.
    WriteRecordHeader(stream, static_cast<uint32_t>(kTreeFileDataOffset + block.GetSize()), form ? kRecordVersion : 0,
                      code ? code->KindCode : 0, code ? code->Group : 0);
    stream.SetPosition(start + kTreeFileDataOffset);
    if (block.GetSize() > 0) stream.WriteBuffer(block.Memory(), block.Bytes().size());
  };
  record.Read = [v1, v2](TStream& stream, TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    auto* form = dynamic_cast<TOOffsetSurfaceFeatureForm*>(item.GetData());
    if (!form || stream.GetSize() < context.DataOffset()) return;
    // Both fixed layouts are offered the record first. Versions 3 and 4 go on below, and any other
    // version returns at the check.
    v1.Read(stream, item, context);
    v2.Read(stream, item, context);
    uint8_t v[2];
    // Set explicitly, so it does not matter where the two layouts left the stream.
    stream.SetPosition(kRecordVersionAt);
    stream.ReadBuffer(v, 2);
    // The low byte comes first: the bytes 4 and 0 give version 4.
    const auto version = static_cast<uint16_t>(v[0] | (v[1] << 8));
    if (version != 3 && version != kRecordVersion) return;
    stream.SetPosition(context.DataOffset());
    // The form counts as loading meanwhile, so restoring the slider positions does not write
    // offsets into EditOffset through the handlers.
    ReadWithFormLoading(form, [&] { ReadComponentState(*form, stream); });
    // The matrix follows directly after the component state. A version 3 record has none, and one
    // with fewer than 64 bytes left is not read past its end; in both cases the registration the
    // form already has is kept, for a new form the identity.
    if (version == kRecordVersion && stream.GetSize() - stream.GetPosition() >= static_cast<int64_t>(kMatrixBytes)) {
      uint8_t matrix[kMatrixBytes];
      stream.ReadBuffer(matrix, sizeof matrix);
      form->CurrentRegistration = MatrixFromBytes(matrix);
    }
  };
  RegisterTreeFileKind(afOOffsetFa, std::move(record));
}

namespace {
// Runs the registration during static initialisation; the constant itself serves only as its
// carrier.
const bool kOOffsetSurfaceFeatureFormRegistered = (RegisterOffsetSurfaceForm(), true);
}  // namespace
