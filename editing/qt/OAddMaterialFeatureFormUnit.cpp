/*
 * Lets the user add or remove material on a mesh with mouse strokes and shows the outcome as a
 * height read-out and a difference map. The settings page holds the stroke settings: FormControls
 * copies them into FOperation before strokes, replays and map updates, and the edition panels
 * write into those same controls. Mouse positions become rays on the output model, which
 * FOperation turns into strokes, and Rebuild has it work them into the output again. Showing the
 * form switches the global acceleration off and hiding it restores the saved value. The tree-file
 * record holds the component state followed by the strokes.
 */
#include "editing/qt/OAddMaterialFeatureFormUnit.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <memory>

#include "editing/qt/OTransformFeatureFormUnit.h"
#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/DocumentSkinUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/HearingShellPlacementUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "inspection/qt/ColorMapFormUnit.h"
#include "meshops/wyDifferenceMapComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "view/drawing/puCollisionBaseComponentADraw.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"

WB_REGISTER_CLASS(TOAddMaterialFeatureForm);

namespace {

// The message has no place for the failure's own text.
constexpr const char* kUnableToPerform = "Unable to perform add/remove material";
// The reader accepts versions 1 to this one and branches on them, so a change of the record's
// layout needs a new number here and a branch there.
constexpr uint16_t kVersion = 5;
constexpr uint8_t kTransparent = 64;

uint8_t Edition() { return GlobalMordanaProperty().Edition; }
// Editions 1 and 15 show their own panel to this user level alone; edition 27 shows its panel
// whatever the level.
bool IsNormalUser() { return GlobalMordanaProperty().UserLevel == 0; }

// The label names are built from the control's object name, so the control must be named before it
// comes here: "EditRadius" gives "LabelEditRadius" and "LabelEditRadiusUnit". Without a unit a
// null widget is passed on.
template <class T>
T* Row(QGridLayout* grid, T* control, const char* text, const char* unit = nullptr) {
  const std::string label = "Label" + control->objectName().toStdString();
  QWidget* parent = control->parentWidget();
  AddRow(grid, label.c_str(), text, control,
         unit ? NewLabel(parent, (label + "Unit").c_str(), unit) : static_cast<QWidget*>(nullptr));
  return control;
}

TPBNumEdit* NumEdit(QWidget* parent, const char* name, double value, double min, double max) {
  return NewRangeEdit<TPBNumEdit>(parent, name, min, max, value, 2);
}

QRadioButton* NewRadio(QWidget* parent, const char* name, const char* text, bool checked) {
  auto* radio = new QRadioButton(QString::fromLatin1(text), parent);
  radio->setObjectName(QString::fromLatin1(name));
  radio->setChecked(checked);
  return radio;
}

// "small", "medium" and "large" over a bar of three positions.
QSlider* SizeBar(QGridLayout* grid, QWidget* parent, const char* name, const char* caption) {
  // Read once, because adding widgets makes rowCount() grow: the caption and the bar share this
  // row and the three words go into the next.
  const int row = grid->rowCount();
  grid->addWidget(NewLabel(parent, (std::string("Label") + name).c_str(), caption), row, 0);
  QSlider* bar = NewTrackBar(parent, name, 0, 2, 1, 2);
  grid->addWidget(bar, row, 1, 1, 3);
  const char* words[3] = {"small", "medium", "large"};
  for (int i = 0; i < 3; ++i)
    grid->addWidget(NewLabel(parent, (std::string("Label") + name + words[i]).c_str(), words[i]), row + 1, 1 + i,
                    i == 0   ? Qt::AlignLeft
                    : i == 1 ? Qt::AlignHCenter
                             : Qt::AlignRight);
  return bar;
}

// A fixed-width font keeps the digits in place while the height changes under the mouse.
QLabel* ReadOut(QWidget* parent, const char* name) {
  QLabel* label = NewLabel(parent, name, "0.00");
  QFont font(QStringLiteral("Courier New"));
  font.setBold(true);
  label->setFont(font);
  return label;
}

}  // namespace

// Builds the settings page, the difference map page and the edition panels. The map's slots are
// connected after the controls have their start values, so building the form starts no map update.
TOAddMaterialFeatureForm::TOAddMaterialFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window), FColorScale(std::make_unique<TColorMapForm>(window)) {
  setWindowTitle(QStringLiteral("Add/Remove Material"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OAddMaterialFF_Caption"));
  // Hidden but still in use: its enabled state carries FOperation.ApplyEnabled from SyncApply to
  // the next Rebuild.
  BtnApply->hide();
  QWidget* p = PanelSettings;
  auto* grid = new QGridLayout(p);
  EditRadius = Row(grid, NumEdit(p, "EditRadius", 4.0, 0, 1000000), "Radius", "mm");
  EditAmplitude = Row(grid, NumEdit(p, "EditAmplitude", 0.05, 0.01, 100), "Amplitude", "mm");
  // Qt makes radio buttons with the same parent exclude each other. Each Add/Remove pair therefore
  // has a parent of its own, and checking one button clears its partner.
  RadioBtnAdd = NewRadio(p, "RadioBtnAdd", "Add", true);
  RadioBtnRemove = NewRadio(p, "RadioBtnRemove", "Remove", false);
  grid->addWidget(RadioBtnAdd, grid->rowCount(), 0);
  // The Add button has just created a new last row, so rowCount() - 1 puts Remove beside it. The
  // panels below use the same pattern.
  grid->addWidget(RadioBtnRemove, grid->rowCount() - 1, 1);
  ChBoxSplitLargeEdges = NewCheckBox(p, "ChBoxSplitLargeEdges", "Split large triangles", true);
  ChBoxRemoveSlivers = NewCheckBox(p, "ChBoxRemoveSlivers", "Remove slivers", true);
  ChBoxSmooth = NewCheckBox(p, "ChBoxSmooth", "Smooth", true);
  ChBoxRelativeMove = NewCheckBox(p, "ChBoxRelativeMove", "Relative move", false);
  ChBoxFictiveOffset = NewCheckBox(p, "ChBoxFictiveOffset", "Fictive offset (always on/off)", false);
  for (QCheckBox* box : {ChBoxSplitLargeEdges, ChBoxRemoveSlivers, ChBoxSmooth, ChBoxRelativeMove, ChBoxFictiveOffset})
    grid->addWidget(box, grid->rowCount(), 0, 1, 3);
  EditDestinationOffset = Row(grid, NumEdit(p, "EditDestinationOffset", 0.5, 0.01, 100), "Destination offset", "mm");
  auto* buttons = new QHBoxLayout;
  BtnPlayAll = NewButton(p, "BtnPlayAll", "Play All", nullptr);
  BtnPlayNext = NewButton(p, "BtnPlayNext", "Play Next", nullptr);
  BtnClear = NewButton(p, "BtnClear", "Clear", nullptr);
  BtnRestart = NewButton(p, "BtnRestart", "Restart", nullptr);
  for (QPushButton* b : {BtnPlayAll, BtnPlayNext, BtnClear, BtnRestart}) buttons->addWidget(b);
  grid->addLayout(buttons, grid->rowCount(), 0, 1, 3);
  LabelMaterialHeight = NewLabel(p, "LabelMaterialHeight", "Material height = -");
  grid->addWidget(LabelMaterialHeight, grid->rowCount(), 0, 1, 3);
  grid->setRowStretch(grid->rowCount(), 1);

  PanelDifferenceMap = new QWidget(TC1);
  PanelDifferenceMap->setObjectName(QStringLiteral("PanelDifferenceMap"));
  TC1->addTab(PanelDifferenceMap, QStringLiteral("Difference Map"));
  auto* mapPage = new QVBoxLayout(PanelDifferenceMap);
  auto* group = new QGroupBox(QStringLiteral("Difference Map"), PanelDifferenceMap);
  group->setObjectName(QStringLiteral("GroupDifferenceMap"));
  auto* map = new QGridLayout(group);
  ChBoxDiffMapEnabled = NewCheckBox(group, "ChBoxDiffMapEnabled", "Enabled", true);
  ChBoxDetailed = NewCheckBox(group, "ChBoxDetailed", "Detailed", true);
  map->addWidget(ChBoxDiffMapEnabled, 0, 0, 1, 3);
  map->addWidget(ChBoxDetailed, 1, 0, 1, 3);
  EditAcceptDist = Row(map, NumEdit(group, "EditAcceptDist", 0.1, 0, 1000000), "Acceptable Distance", "mm");
  EditMaxDist = Row(map, NumEdit(group, "EditMaxDist", 1.0, 0, 1000000), "Max Distance", "mm");
  EditLimitDist = Row(map, NumEdit(group, "EditLimitDist", 2.0, 0, 1000000), "Limit Distance", "mm");
  ChBoxAutoScale = NewCheckBox(group, "ChBoxAutoScale", "Auto scale", false);
  map->addWidget(ChBoxAutoScale, map->rowCount(), 0, 1, 3);
  BtnUpdate = NewButton(group, "BtnUpdate", "Update", nullptr);
  map->addWidget(BtnUpdate, map->rowCount(), 0);
  mapPage->addWidget(group);
  mapPage->addStretch(1);

  BuildEditionPanels();

  connect(BtnPlayAll, &QPushButton::clicked, this, [this] { BtnPlayAllClick(); });
  connect(BtnPlayNext, &QPushButton::clicked, this, [this] { BtnPlayNextClick(); });
  connect(BtnRestart, &QPushButton::clicked, this, [this] { BtnRestartClick(); });
  connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  // The distance edits have no slot of their own. A new distance takes effect with this button or
  // when the controls are next read, for example at the end of a stroke.
  connect(BtnUpdate, &QPushButton::clicked, this, [this] { ChBoxDiffMapEnabledClick(); });
  for (QCheckBox* box : {ChBoxDiffMapEnabled, ChBoxDetailed})
    connect(box, &QCheckBox::toggled, this, [this] { ChBoxDiffMapEnabledClick(); });
  connect(TC1, &QTabWidget::currentChanged, this, [this](int index) { TC1Change(index); });
  // Qt sends currentChanged only when the page changes, so the state for the first page is set by
  // hand.
  TC1Change(TC1->currentIndex());
}

TOAddMaterialFeatureForm::~TOAddMaterialFeatureForm() = default;

// Builds the panels for editions 1, 15 and 27, all hidden until FormShow picks one. Their radio
// buttons and sliders are a second face of the settings page: the lambdas here carry a user's
// change over to it, while SyncPanelRadios and FormShow bring the page's values back.
void TOAddMaterialFeatureForm::BuildEditionPanels() {
  auto* frame = qobject_cast<QBoxLayout*>(layout());
  const auto panelOf = [this, frame](const char* name) {
    auto* panel = new QWidget(this);
    panel->setObjectName(QString::fromLatin1(name));
    panel->hide();
    // A layout that is not a box layout leaves the panel a plain child of the form, without a
    // place in the layout.
    if (frame) frame->addWidget(panel);
    return panel;
  };
  const auto mirror = [this](QRadioButton* add, QRadioButton* remove) {
    connect(add, &QRadioButton::toggled, this, [this, add] {
      // toggled fires for the button that goes off as well as for the one that goes on; the
      // isChecked test lets just the latter through.
      if (!FLoading && add->isChecked()) RadioBtnAdd->setChecked(true);
    });
    connect(remove, &QRadioButton::toggled, this, [this, remove] {
      if (!FLoading && remove->isChecked()) RadioBtnRemove->setChecked(true);
    });
  };
  const auto radiusBar = [this](QSlider* bar, uint8_t edition) {
    connect(bar, &QSlider::valueChanged, this, [this, bar, edition] {
      // All three panels exist in every edition, so the edition is tested to keep the sliders of
      // the other panels from changing the radius.
      if (!FLoading && Edition() == edition) EditRadius->SetValue(RadiusOfTrackPosition(bar->value()));
    });
  };
  const auto clearButton = [this](QWidget* parent, const char* name) {
    QPushButton* b = NewButton(parent, name, "Clear", nullptr);
    connect(b, &QPushButton::clicked, this, [this] { BtnClearClick(); });
    return b;
  };
  const auto originalButton = [this](QWidget* parent, const char* name) {
    QPushButton* b = NewButton(parent, name, "Original", nullptr);
    // pressed and released are used instead of clicked, so that the original shows for as long as
    // the button is held down.
    connect(b, &QPushButton::pressed, this, [this] { ShowOriginal(true); });
    connect(b, &QPushButton::released, this, [this] { ShowOriginal(false); });
    return b;
  };
  const auto colormapBox = [this](QWidget* parent, const char* name) {
    QCheckBox* box = NewCheckBox(parent, name, "Show colormap", true);
    // Passing the state on fires the map checkbox's own toggled signal, which updates the map. If
    // that box already has the state, Qt sends no signal and nothing is recomputed.
    connect(box, &QCheckBox::toggled, this, [this](bool on) { ChBoxDiffMapEnabled->setChecked(on); });
    return box;
  };

  // Edition 1.
  PanelAddRemoveEKSkin = panelOf("PanelAddRemoveEKSkin");
  SetHelpKeyword(PanelAddRemoveEKSkin, QStringLiteral("!Mordana_AddRemove_Caption"));
  auto* ek = new QVBoxLayout(PanelAddRemoveEKSkin);
  auto* top = new QHBoxLayout;
  BtnUndo = new QToolButton(PanelAddRemoveEKSkin);
  BtnUndo->setObjectName(QStringLiteral("BtnUndo"));
  BtnUndo->setText(QStringLiteral("Undo"));
  BtnRedo = new QToolButton(PanelAddRemoveEKSkin);
  BtnRedo->setObjectName(QStringLiteral("BtnRedo"));
  BtnRedo->setText(QStringLiteral("Redo"));
  // Both stay out of sight until a stroke, undo or redo sets their visibility from FOperation.
  BtnUndo->hide();
  BtnRedo->hide();
  connect(BtnUndo, &QToolButton::clicked, this, [this] { BtnUndoClick(); });
  connect(BtnRedo, &QToolButton::clicked, this, [this] { BtnRedoClick(); });
  top->addWidget(BtnUndo);
  top->addWidget(BtnRedo);
  top->addWidget(clearButton(PanelAddRemoveEKSkin, "BtnClearEKSkin"));
  BtnShowOriginalEKSkin = originalButton(PanelAddRemoveEKSkin, "BtnShowOriginalEKSkin");
  top->addWidget(BtnShowOriginalEKSkin);
  ek->addLayout(top);
  GroupSettings = NewGroup(PanelAddRemoveEKSkin, "GroupSettings", "Settings", "!Ostrava_AddRemove_GroupSettings");
  auto* settings = new QGridLayout(GroupSettings);
  // The top margin leaves room for the header that the group draws itself.
  settings->setContentsMargins(6, TvoCustomGroup::kHeaderHeight, 6, 6);
  EKSkinTrackBarSize = SizeBar(settings, GroupSettings, "EKSkinTrackBarSize", "Radius:");
  radiusBar(EKSkinTrackBarSize, 1);
  LabelMaterialHeightEKSkin = ReadOut(GroupSettings, "LabelMaterialHeightEKSkin");
  settings->addWidget(LabelMaterialHeightEKSkin, settings->rowCount(), 0);
  RadioBtnEKSkinAdd = NewRadio(GroupSettings, "RadioBtnEKSkinAdd", "Add", true);
  RadioBtnEKSkinRemove = NewRadio(GroupSettings, "RadioBtnEKSkinRemove", "Remove", false);
  settings->addWidget(RadioBtnEKSkinAdd, settings->rowCount(), 0);
  settings->addWidget(RadioBtnEKSkinRemove, settings->rowCount() - 1, 1);
  mirror(RadioBtnEKSkinAdd, RadioBtnEKSkinRemove);
  // The two groups keep 5 pixels between them as either folds.
  auto* groups = new QVBoxLayout;
  groups->setSpacing(5);
  groups->addWidget(GroupSettings);
  GroupAdvanced = NewGroup(PanelAddRemoveEKSkin, "GroupAdvanced", "Advanced", "!Ostrava_AddRemove_GroupAdvanced");
  auto* advanced = new QVBoxLayout(GroupAdvanced);
  advanced->setContentsMargins(6, TvoCustomGroup::kHeaderHeight, 6, 6);
  ChBoxDiffMapEnabledEKSkin = colormapBox(GroupAdvanced, "ChBoxDiffMapEnabledEKSkin");
  ChBoxEKSkinTransparent = NewCheckBox(GroupAdvanced, "ChBoxEKSkinTransparent", "Transparent", true);
  connect(ChBoxEKSkinTransparent, &QCheckBox::toggled, this, [this] { ChBoxEKSkinTransparentClick(); });
  advanced->addWidget(ChBoxDiffMapEnabledEKSkin);
  advanced->addWidget(ChBoxEKSkinTransparent);
  groups->addWidget(GroupAdvanced);
  ek->addLayout(groups);
  ek->addStretch(1);
  FitGroups({GroupSettings, GroupAdvanced}, [this] { ArrangeGroups(); });

  // Edition 15.
  PanelKestrel = panelOf("PanelKestrel");
  auto* kestrel = new QGridLayout(PanelKestrel);
  KestrelTrackBar = SizeBar(kestrel, PanelKestrel, "KestrelTrackBar", "Radius");
  radiusBar(KestrelTrackBar, 15);
  KestrelLabelMaterialHeight = ReadOut(PanelKestrel, "KestrelLabelMaterialHeight");
  kestrel->addWidget(KestrelLabelMaterialHeight, kestrel->rowCount(), 0);
  kestrel->addWidget(clearButton(PanelKestrel, "KestrelBtnClear"), kestrel->rowCount() - 1, 3);
  KestrelRadioBtnAdd = NewRadio(PanelKestrel, "KestrelRadioBtnAdd", "Add", true);
  KestrelRadioBtnRemove = NewRadio(PanelKestrel, "KestrelRadioBtnRemove", "Remove", false);
  kestrel->addWidget(KestrelRadioBtnAdd, kestrel->rowCount(), 0);
  kestrel->addWidget(KestrelRadioBtnRemove, kestrel->rowCount() - 1, 1);
  mirror(KestrelRadioBtnAdd, KestrelRadioBtnRemove);
  KestrelChBoxDiffMapEnabled = colormapBox(PanelKestrel, "KestrelChBoxDiffMapEnabled");
  kestrel->addWidget(KestrelChBoxDiffMapEnabled, kestrel->rowCount(), 0, 1, 4);

  // Edition 27.
  PanelOsmar = panelOf("PanelOsmar");
  auto* osmar = new QGridLayout(PanelOsmar);
  TrackBarOsmarRadius = SizeBar(osmar, PanelOsmar, "TrackBarOsmarRadius", "Radius");
  radiusBar(TrackBarOsmarRadius, 27);
  TrackBarOsmarAmplitude = SizeBar(osmar, PanelOsmar, "TrackBarOsmarAmplitude", "Amplitude");
  // The one panel slider for the amplitude; the other two panels leave the amplitude at the
  // settings page's value.
  connect(TrackBarOsmarAmplitude, &QSlider::valueChanged, this, [this] {
    if (!FLoading && Edition() == 27)
      EditAmplitude->SetValue(AmplitudeOfTrackPosition(TrackBarOsmarAmplitude->value()));
  });
  lblOsmarMaterialHeight = ReadOut(PanelOsmar, "lblOsmarMaterialHeight");
  osmar->addWidget(lblOsmarMaterialHeight, osmar->rowCount(), 0);
  osmar->addWidget(clearButton(PanelOsmar, "btnOsmarClear"), osmar->rowCount() - 1, 3);
  RadioBtnOsmarAdd = NewRadio(PanelOsmar, "RadioBtnOsmarAdd", "Add", true);
  RadioBtnOsmarRemove = NewRadio(PanelOsmar, "RadioBtnOsmarRemove", "Remove", false);
  osmar->addWidget(RadioBtnOsmarAdd, osmar->rowCount(), 0);
  osmar->addWidget(RadioBtnOsmarRemove, osmar->rowCount() - 1, 1);
  mirror(RadioBtnOsmarAdd, RadioBtnOsmarRemove);
  osmar->addWidget(originalButton(PanelOsmar, "BtnShowOriginalOsmar"), osmar->rowCount() - 1, 3);
}

// Shows one edition panel in place of the tabs and the buttons. A null panel hides all three and
// brings the plain dialog back.
void TOAddMaterialFeatureForm::ShowEditionPanel(QWidget* panel) {
  for (QWidget* p : {PanelAddRemoveEKSkin, PanelKestrel, PanelOsmar}) p->setVisible(p == panel);
  FEditionPanel = panel;
  // A panel is the whole client: the tabs and the buttons give way to it.
  TC1->setVisible(!panel);
  for (QPushButton* button : {BtnOK, BtnCancel}) button->setVisible(!panel);
  // The layout has to take in the new visibilities before adjustSize asks it for a size.
  if (layout()) layout()->activate();
  adjustSize();
}

// Puts the "Advanced" group 5 pixels below "Settings" and fits the panel's height to the result.
// The height is left alone unless this panel is the one shown, because the sum below measures the
// visible window.
void TOAddMaterialFeatureForm::ArrangeGroups() {
  if (PanelAddRemoveEKSkin->layout()) PanelAddRemoveEKSkin->layout()->activate();
  GroupAdvanced->move(GroupAdvanced->x(), GroupSettings->y() + GroupSettings->height() + 5);
  if (FEditionPanel != PanelAddRemoveEKSkin) return;
  // The client area ends 35 pixels below the lower group (the frame comes
  // on top of that). The window takes its layout's size, so the panel
  // gives or takes the difference.
  const int bottom = GroupAdvanced->mapTo(this, QPoint(0, GroupAdvanced->height())).y();
  // With a panel height of 300, a bottom at 360 and a window height of 420 this gives 300 + 360 +
  // 35 - 420 = 275. The panel loses 25 pixels, and the window follows to 395, which is 35 below
  // the group.
  PanelAddRemoveEKSkin->setFixedHeight(PanelAddRemoveEKSkin->height() + bottom + 35 - height());
  if (layout()) layout()->activate();
}

void TOAddMaterialFeatureForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    ShowMessageWide("Help selected");
    event->accept();
    return;
  }
  TOFeatureForm::keyPressEvent(event);
}

// Takes a snapshot of the settings page, not of the edition panels, so a panel's change counts
// only once it has been passed on to the page. "Auto scale" is not part of it; UpdateColorScale
// reads that box directly.
TAddMaterialControls TOAddMaterialFeatureForm::FormControls() const {
  TAddMaterialControls c;
  c.Radius = static_cast<float>(EditRadius->GetValue());
  c.Amplitude = static_cast<float>(EditAmplitude->GetValue());
  c.Add = RadioBtnAdd->isChecked();
  c.SplitLargeTriangles = ChBoxSplitLargeEdges->isChecked();
  c.RemoveSlivers = ChBoxRemoveSlivers->isChecked();
  c.Smooth = ChBoxSmooth->isChecked();
  c.RelativeMove = ChBoxRelativeMove->isChecked();
  c.FictiveOffset = ChBoxFictiveOffset->isChecked();
  c.DestinationOffset = static_cast<float>(EditDestinationOffset->GetValue());
  c.DiffMapEnabled = ChBoxDiffMapEnabled->isChecked();
  c.Detailed = ChBoxDetailed->isChecked();
  c.AcceptDist = static_cast<float>(EditAcceptDist->GetValue());
  c.MaxDist = static_cast<float>(EditMaxDist->GetValue());
  c.LimitDist = static_cast<float>(EditLimitDist->GetValue());
  return c;
}

// Rebuild reads the flag back from the button, so this has to run after a change to ApplyEnabled
// and before a Rebuild that should honour it.
void TOAddMaterialFeatureForm::SyncApply() { BtnApply->setEnabled(FOperation.ApplyEnabled); }

void TOAddMaterialFeatureForm::Redraw() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// Turns a window position into a ray on the output model, with a direction of unit length. Without
// a document or an output model it returns false and leaves both vectors as they were, so callers
// must test the answer before using them.
bool TOAddMaterialFeatureForm::PickRay(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) {
  if (!FAssemblyForm || !FOutputModel) return false;
  FAssemblyForm->ModelPointAt(origin, direction, FOutputModel, x, y);
  direction = VectorNormalize3f(direction);
  return true;
}

// Binds the models at the press. The moves and the release that follow do not bind again, so a
// stroke keeps working on the pair of models it began with.
void TOAddMaterialFeatureForm::StrokeDown(const TVector3f& origin, const TVector3f& direction) {
  FOperation.Bind(FInputModel, FOutputModel);
  FOperation.Controls = FormControls();
  FOperation.MouseDown(origin, direction);
  BtnUndo->setVisible(FOperation.UndoVisible);
  BtnRedo->setVisible(FOperation.RedoVisible);
  Redraw();
}

void TOAddMaterialFeatureForm::StrokeMove(const TVector3f& origin, const TVector3f& direction) {
  // The settings are read again on each move, so a change made during a stroke applies to the rest
  // of it.
  FOperation.Controls = FormControls();
  FOperation.MouseMove(origin, direction);
  BtnRedo->setVisible(FOperation.RedoVisible);
  Redraw();
}

void TOAddMaterialFeatureForm::StrokeUp() {
  FOperation.Controls = FormControls();
  FOperation.MouseUp();
  // The colours are brought up to date once per stroke, here, and not on the single moves.
  if (ChBoxDiffMapEnabled->isChecked() && FOutputModel) {
    UpdateColorScale();
    ApplyTransparency();
  }
  Redraw();
}

// In edition 1 the user's checkbox decides; in the others the output takes over the input's level,
// and without an input it keeps its own.
void TOAddMaterialFeatureForm::ApplyTransparency() {
  if (!FOutputModel) return;
  if (Edition() == 1)
    FOutputModel->TransparencyLevel = ChBoxEKSkinTransparent->isChecked() ? kTransparent : 0;
  else if (FInputModel)
    FOutputModel->TransparencyLevel = FInputModel->TransparencyLevel;
}

void TOAddMaterialFeatureForm::ShowMaterialHeight(const TVector3f& origin, const TVector3f& direction) {
  const QString text = QString::fromStdString(FOperation.MaterialHeight(origin, direction));
  LabelMaterialHeight->setText(text);
  // All the read-outs get the text, whichever panel is shown. repaint draws at once instead of
  // waiting for the event loop, so that the number keeps up with the mouse.
  for (QLabel* label : {LabelMaterialHeightEKSkin, KestrelLabelMaterialHeight, lblOsmarMaterialHeight}) {
    label->setText(text);
    label->repaint();
  }
}

void TOAddMaterialFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseDown(button, shift, x, y);
  TVector3f origin, direction;
  if (button == mbLeft && PickRay(x, y, origin, direction)) StrokeDown(origin, direction);
}

// Dragging with the left button held continues the stroke; moving with no button or modifier key
// shows the height under the mouse. Other combinations do nothing. The answer is false in every
// case, also after a stroke was continued.
bool TOAddMaterialFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  TVector3f origin, direction;
  if (!PickRay(x, y, origin, direction)) return false;
  if (shift.Contains(ssLeft))
    StrokeMove(origin, direction);
  else if (shift.Empty())
    ShowMaterialHeight(origin, direction);
  return false;
}

// The button is not tested, so the release of any mouse button goes on to StrokeUp.
void TOAddMaterialFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseUp(button, shift, x, y);
  StrokeUp();
}

// Colours the output model through the colour scale window. The fields have to be set before
// UpdateModelColors uses them: the acceptable distance becomes the tolerance and the maximum
// distance the range. The limit distance has no part here; it goes to the difference map component
// instead.
void TOAddMaterialFeatureForm::UpdateColorScale() {
  if (!ChBoxDiffMapEnabled->isChecked() || !FOutputModel) return;
  TColorMapForm& scale = *FColorScale;
  scale.AutoRange = ChBoxAutoScale->isChecked();
  scale.Tolerance = static_cast<float>(EditAcceptDist->GetValue());
  scale.Range = static_cast<float>(EditMaxDist->GetValue());
  scale.Model = FOutputModel;
  scale.Scheme = ChBoxDetailed->isChecked() ? 1 : 0;
  scale.UpdateModelColors();
  FOutputModel->ColorFlags = TOAddMaterialOperation::kDisplayVertexColours;
}

void TOAddMaterialFeatureForm::BtnPlayAllClick() {
  FOperation.Controls = FormControls();
  FOperation.PlayAll();
  SyncApply();
  Redraw();
}

void TOAddMaterialFeatureForm::BtnPlayNextClick() {
  FOperation.Controls = FormControls();
  FOperation.PlayNext();
  Redraw();
}

void TOAddMaterialFeatureForm::BtnRestartClick() {
  FOperation.Bind(FInputModel, FOutputModel);
  FOperation.Controls = FormControls();
  FOperation.Restart();
  Redraw();
}

void TOAddMaterialFeatureForm::BtnClearClick() {
  FOperation.Bind(FInputModel, FOutputModel);
  FOperation.Controls = FormControls();
  FOperation.Clear();
  SyncApply();
  // Set directly instead of from FOperation's flags: once the strokes are cleared, neither button
  // is offered.
  BtnUndo->hide();
  BtnRedo->hide();
  Redraw();
}

// SyncApply must come before Rebuild, which takes ApplyEnabled from the button: with the old
// button state it would decide about the replay as if nothing had been undone.
void TOAddMaterialFeatureForm::BtnUndoClick() {
  FOperation.Undo();
  SyncApply();
  BtnUndo->setVisible(FOperation.UndoVisible);
  BtnRedo->setVisible(FOperation.RedoVisible);
  Rebuild();
}

// Follows the same order as BtnUndoClick, for the same reason.
void TOAddMaterialFeatureForm::BtnRedoClick() {
  FOperation.Redo();
  SyncApply();
  BtnUndo->setVisible(FOperation.UndoVisible);
  BtnRedo->setVisible(FOperation.RedoVisible);
  Rebuild();
}

void TOAddMaterialFeatureForm::TC1Change(int index) { PanelDifferenceMap->setVisible(index == tabDifferenceMap); }

// Hands the map settings to the difference map component, recomputes the values when the map is on
// and switches the model between coloured and plain display. It does nothing while a record is
// loading or before there is an output model, since setting the checkboxes also leads here.
void TOAddMaterialFeatureForm::ChBoxDiffMapEnabledClick() {
  if (FLoading || !FOutputModel) return;
  FOperation.Bind(FInputModel, FOutputModel);
  FOperation.Controls = FormControls();
  TwyDifferenceMapComponentA& map = FOperation.DifferenceMap();
  map.Detailed = ChBoxDetailed->isChecked();
  map.GridSize = 1.0f;
  map.AcceptableDistance = static_cast<float>(EditAcceptDist->GetValue());
  map.MaxDistance = static_cast<float>(EditMaxDist->GetValue());
  map.SetLimitDistance(static_cast<float>(EditLimitDist->GetValue()));
  if (ChBoxDiffMapEnabled->isChecked()) {
    FOperation.UpdateValues();
    FOutputModel->ColorFlags = TOAddMaterialOperation::kDisplayVertexColours;
  } else {
    FOutputModel->ColorFlags = TOAddMaterialOperation::kDisplayPlain;
  }
  if (FInputModel) FOutputModel->TransparencyLevel = FInputModel->TransparencyLevel;
  Redraw();
  // The colour scale is a window of its own, so it must not pop up for a form that is not on
  // screen.
  if (ChBoxDiffMapEnabled->isChecked() && isVisible()) {
    UpdateColorScale();
    FColorScale->show();
  }
}

void TOAddMaterialFeatureForm::ChBoxEKSkinTransparentClick() {
  if (!isVisible() || !FOutputModel) return;
  FOutputModel->TransparencyLevel = ChBoxEKSkinTransparent->isChecked() ? kTransparent : 0;
  // The renderer has to be told that the model changed before the redraw is asked for.
  FOutputModel->RenderInvalid = 1;
  Redraw();
}

// Swaps what is visible while "Original" is held: the item just before this form shows when
// original is true, and the first model node after it shows when original is false. Releasing the
// button calls this with false and so turns both round.
void TOAddMaterialFeatureForm::ShowOriginal(bool original) {
  if (!FAssemblyForm || !FTreeItem) return;
  if (IFeatureInterface* above = GetItemFeatureInterface(FTreeItem->GetPrev())) above->SetVisible(original);
  for (TFeatureTreeItem* item = FTreeItem->GetNext(); item; item = item->GetNext()) {
    const TAssyFeature kind = TAssyForm::KindOf(item);
    // Items of other kinds between the form and its model are passed over; the break below stops
    // at the first model, so later ones keep their visibility.
    if (kind != afPModel && kind != afPModelFeature) continue;
    if (IFeatureInterface* node = GetItemFeatureInterface(item)) node->SetVisible(!original);
    break;
  }
  Redraw();
}

// Brings the settings page's choice to the three panels. The mirror slots may answer by setting
// the page's button again, but that button already has the state, so no further signal follows.
void TOAddMaterialFeatureForm::SyncPanelRadios() {
  const bool add = RadioBtnAdd->isChecked();
  for (auto [a, r] :
       {std::pair{RadioBtnEKSkinAdd, RadioBtnEKSkinRemove}, std::pair{KestrelRadioBtnAdd, KestrelRadioBtnRemove},
        std::pair{RadioBtnOsmarAdd, RadioBtnOsmarRemove}}) {
    a->setChecked(add);
    // Needed when add is false: Qt refuses to uncheck the checked button of an exclusive pair, so
    // the call above has no effect there, and it is checking Remove that clears Add.
    r->setChecked(!add);
  }
}

// Describes the rebuild to the shared cycle and supplies the step that works on the output. The
// step binds the input and the output it is given, loads the settings and lets FOperation do the
// work.
void TOAddMaterialFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  // The editor starts every replay from the input itself; a failure puts
  // the input back so that a half-sculpted model does not pass on.
  cycle.RestoreInput = false;
  cycle.RestoreOnFailure = true;
  cycle.InputCopyWhenHidden = true;
  cycle.Report = {TRebuildReportStyle::rsPlain, kUnableToPerform, ""};
  cycle.Operate = [this](TSysModel& output, TGauge*) {
    FOperation.Bind(GetInputModel(), &output);
    FOperation.Controls = FormControls();
    // A form can be rebuilt while hidden; transparency and colours are then left out, and
    // FOperation is told so through the same flag.
    const bool visible = isVisible();
    if (visible && GetInputModel()) ApplyTransparency();
    // The Apply button holds whether the strokes must be replayed: OK
    // leaves a replayed result alone.
    FOperation.ApplyEnabled = BtnApply->isEnabled();
    FOperation.Rebuild(visible);
    // The rebuild may change ApplyEnabled, so the button is brought in line for the next round.
    SyncApply();
    if (visible && ChBoxDiffMapEnabled->isChecked()) UpdateColorScale();
  };
  RunRebuildCycle(cycle);
}

void TOAddMaterialFeatureForm::OpenGLDraw(int32_t mode) {
  TOFeatureForm::OpenGLDraw(mode);
  // In the hearing-shell skin's "Add Material" step the collisions of the
  // parts placed in the shell stay in sight while the shell is sculpted.
  if (mode != 0 || Edition() != 1) return;
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  const auto* skin = document ? dynamic_cast<IHearingShellPlacement*>(document->GetSkin()) : nullptr;
  TFeatureTreeItem* own = GetTreeItem();
  // Draws on only when the skin's "Add Material" item is this very form and the skin's view mode
  // is zero; another form of the same class in the tree draws nothing extra.
  if (!skin || !own || skin->NamedItem("Add Material") != own || skin->GetViewMode()) return;
  for (const char* step : {"Transform Electronics", "Transform Extra Electronics", "Transform Transducer"}) {
    // A step that is absent, or whose item holds something other than a transform form, is passed
    // over.
    TFeatureTreeItem* item = skin->NamedItem(step);
    if (auto* transform = item ? dynamic_cast<TOTransformFeatureForm*>(item->GetData()) : nullptr)
      DrawCollisions(transform->Collision().Component, 0xFFFF, /*AsLines=*/false, 0.1f);
  }
}

void TOAddMaterialFeatureForm::BtnOKClick() {
  FOperation.Bind(FInputModel, FOutputModel);
  FOperation.Controls = FormControls();
  // Ok can raise. The message is then shown and the base class's OK handling is not reached, so
  // the user can change the settings and try again.
  try {
    FOperation.Ok();
  } catch (const Exception& e) {
    ::ShowError(std::string(kUnableToPerform) + " (" + e.Message() + ")");
    return;
  }
  TOFeatureForm::BtnOKClick();
}

// Prepares the form each time it opens: it saves and clears the global acceleration, picks the
// edition's panel, loads the panel's controls from the settings page and rebuilds. The panel is
// chosen before the rebuild, and the groups are arranged once more after it.
void TOAddMaterialFeatureForm::FormShow() {
  // FThemeApplied keeps this to the first showing, so that a later one does not undo the user's
  // folding of the group.
  if (Edition() == 1 && !FThemeApplied && FAssemblyForm) {
    // The theme reaches the edition panel through the form; the shell
    // skin's documents open with the "Advanced" group unfolded.
    FAssemblyForm->ApplyTheme(AsObject());
    FThemeApplied = true;
    auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
    GroupAdvanced->SetCollapsed(!(document && dynamic_cast<IHearingShellPlacement*>(document->GetSkin())));
  }
  TOFeatureForm::FormShow();
  // Each showing must be followed by FormHide before the next one; otherwise the false set here
  // would be saved as the value to restore.
  FSavedAcceleration = GlobalBaseProperty().UseAcceleration;
  GlobalBaseProperty().UseAcceleration = false;
  // Starts from the plain dialog, which remains when none of the cases below applies, such as
  // edition 1 with a higher user level.
  ShowEditionPanel(nullptr);
  const float radius = static_cast<float>(EditRadius->GetValue());
  if (Edition() == 1 && IsNormalUser()) {
    ShowEditionPanel(PanelAddRemoveEKSkin);
    ArrangeGroups();
    if (FInputModel) ChBoxEKSkinTransparent->setChecked(FInputModel->TransparencyLevel != 0);
  } else if (Edition() == 15 && IsNormalUser()) {
    ShowEditionPanel(PanelKestrel);
    // The slider has just three positions, so its signal would replace an exact radius with that
    // of the nearest position. Blocking it makes opening the form leave the settings untouched.
    KestrelTrackBar->blockSignals(true);
    KestrelTrackBar->setValue(TrackPositionOfRadius(radius));
    KestrelTrackBar->blockSignals(false);
  } else if (Edition() == 27) {
    ShowEditionPanel(PanelOsmar);
    for (auto [bar, position] :
         {std::pair{TrackBarOsmarRadius, TrackPositionOfRadius(radius)},
          std::pair{TrackBarOsmarAmplitude, TrackPositionOfAmplitude(static_cast<float>(EditAmplitude->GetValue()))}}) {
      bar->blockSignals(true);
      bar->setValue(position);
      bar->blockSignals(false);
    }
  }
  SyncPanelRadios();
  if (ChBoxDiffMapEnabled->isChecked()) FColorScale->show();
  Redraw();
  // Marks the strokes as due for replay. SyncApply has to carry the flag to the button before the
  // Rebuild below, which reads it from there.
  FOperation.Changed = true;
  FOperation.ApplyEnabled = true;
  SyncApply();
  if (Edition() == 1) {
    EKSkinTrackBarSize->blockSignals(true);
    EKSkinTrackBarSize->setValue(TrackPositionOfRadius(radius));
    EKSkinTrackBarSize->blockSignals(false);
  }
  Rebuild();
  // The rebuild's redraw lays the window out again.
  if (FEditionPanel == PanelAddRemoveEKSkin) ArrangeGroups();
}

// Undoes what showing the form changed: the colour scale window goes, the acceleration setting
// returns, and the model is displayed plain again. ApplyEnabled is set so that the next rebuild
// starts with the flag on.
void TOAddMaterialFeatureForm::FormHide() {
  TOFeatureForm::FormHide();
  FColorScale->hide();
  GlobalBaseProperty().UseAcceleration = FSavedAcceleration;
  if (FOutputModel) FOutputModel->ColorFlags = TOAddMaterialOperation::kDisplayPlain;
  FOperation.ApplyEnabled = true;
  SyncApply();
}

// ---- The tree-file record

namespace {

// Gives null when the item holds no object or one of another class; both handlers below test for
// that.
TOAddMaterialFeatureForm* FormOf(TFeatureTreeItem& item) {
  return dynamic_cast<TOAddMaterialFeatureForm*>(item.GetData());
}

// Builds the pair of handlers that store this form in a tree file. Write puts the component state
// before the strokes, and Read must take them in the same order.
TTreeFileKindHandler AddMaterialRecord() {
  TTreeFileKindHandler handler;
  handler.Write = [](TStream& stream, TFeatureTreeItem& item, const TTreeFileWriteContext&) {
    const int64_t start = stream.GetPosition();
    const std::optional<TTreeFileCode> code = GetTreeFileCode(afOAddMaterial);
    // The size is not known yet, so a header with size 0 goes first and is overwritten once the
    // data is written. A kind without a code gets zeros for its code and group.
    WriteRecordHeader(stream, 0, kVersion, code ? code->KindCode : 0, code ? code->Group : 0);
    stream.SetPosition(start + kTreeFileDataOffset);
    if (TOAddMaterialFeatureForm* form = FormOf(item)) {
      WriteComponentState(*form, stream);
      form->Operation().WriteStrokes(stream);
    }
    const int64_t end = stream.GetPosition();
    stream.SetPosition(start);
    // The size counts from the start of the header: a record from 1000 to 1500 stores 500.
    WriteRecordHeader(stream, static_cast<uint32_t>(end - start), kVersion, code ? code->KindCode : 0,
                      code ? code->Group : 0);
    // Back to the end, so that whatever is written next does not land on this record's data.
    stream.SetPosition(end);
  };
  handler.Read = [](TStream& record, TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    TOAddMaterialFeatureForm* form = FormOf(item);
    const uint16_t version = FixedRecordVersion(record);
    // An unknown version, or a record with nothing behind its header, leaves the form as it is.
    if (!form || version < 1 || version > kVersion || record.GetSize() <= context.DataOffset()) return;
    ReadWithFormLoading(form, [&] {
      record.SetPosition(context.DataOffset());
      // Versions 1 and 2 have no component state; their data at this position is left to
      // ReadStrokes.
      if (version >= 3) ReadComponentState(*form, record);
      TOAddMaterialOperation& op = form->Operation();
      // Set after the component state is read and before the strokes, so that from version 3 on
      // FOperation starts from the loaded settings.
      op.Controls = form->FormControls();
      op.ReadStrokes(record, version, context.DataOffset());
      // In the old versions the settings come out of the stroke data, so they are copied back to
      // the controls: the Add/Remove choice for both, radius and amplitude for version 2 alone.
      // Version 1 leaves those two edits as they were.
      if (version <= 2) {
        form->RadioBtnAdd->setChecked(op.Controls.Add);
        form->RadioBtnRemove->setChecked(!op.Controls.Add);
        if (version == 2) {
          form->EditRadius->SetValue(op.Controls.Radius);
          form->EditAmplitude->SetValue(op.Controls.Amplitude);
        }
      }
    });
  };
  return handler;
}

}  // namespace

// Makes the form known in two places: by class name, so that it can be created for a document, and
// by feature kind, so that its record can be written and read.
void RegisterAddMaterialForm() {
  RegisterFeatureClass("TOAddMaterialFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOAddMaterialFeatureForm>(document); });
  RegisterTreeFileKind(afOAddMaterial, AddMaterialRecord());
}

namespace {
// Initialising this constant runs the registration at program start, with no explicit call needed.
const bool kOAddMaterialFeatureFormRegistered = (RegisterAddMaterialForm(), true);
}  // namespace
