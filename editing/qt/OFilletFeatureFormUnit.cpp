/*
 * Builds a fillet between picked parts of a model, lets the user place and drag the points, and
 * previews the result. The form owns the controls, while FOperation holds the points, the preview
 * and the state of Apply; mouse events are turned into rays and handed to it. Settings go one way,
 * from the controls through FormSettings into FOperation, at a mouse press and at a rebuild. Two
 * compact panels, chosen by edition and user level, drive the same main controls instead of
 * holding settings of their own. The tree-file record stores the control values and, behind them,
 * the points.
 */
#include "editing/qt/OFilletFeatureFormUnit.h"

#include <GL/gl.h>

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>
#include <array>
#include <memory>

#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "view/qt/ValueEdits.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TOFilletFeatureForm);

namespace {

// The %s takes the reason of the failure.
constexpr const char* kOFilletFeatureFormUnableToPerform = "Unable to perform fillet (%s), try to replace objects";
// Offset in the record at which the points begin; the fixed block in front is sized to end exactly
// here.
constexpr int64_t kPointsAt = 512;

// Puts a control into the grid with a label named after it: EditGenericVersion gets
// LabelEditGenericVersion, the name Change searches for. The control must therefore have its
// object name before it comes here.
template <class T>
T* OFilletFeatureFormRow(QGridLayout* grid, T* control, const char* text, QWidget* unit = nullptr) {
  const std::string label = "Label" + control->objectName().toStdString();
  AddRow(grid, label.c_str(), text, control, unit);
  return control;
}

// Takes the starting value before the limits, whereas NewRangeEdit wants the limits first; keep
// the order in mind when moving calls between the two.
TPBNumEdit* NumEdit(QWidget* parent, const char* name, double value, double min, double max, double step) {
  return NewRangeEdit<TPBNumEdit>(parent, name, min, max, value, 2, step);
}

// Colours as $BBGGRR, the alpha byte on top.
constexpr TColor kDraggedColour = static_cast<TColor>(0xFF00FFFFu);
// Half blue and half green without red, which is a teal.
constexpr TColor kGenericFirstColour = static_cast<TColor>(0xFF808000u);
constexpr TColor kPointColour = static_cast<TColor>(0xFFFF0000u);
constexpr TColor kContourColour = static_cast<TColor>(0xFF008000u);
// The top byte 0x80 is an alpha of 128 out of 255, so a disc covers about half of what lies behind
// it.
constexpr TColor kOFilletFeatureFormDiscColour = static_cast<TColor>(0x80808020u);
constexpr TColor kArrowColour = static_cast<TColor>(0xFF808080u);
// Yellow, green and red, indexed by the number of the list in FOperation.BallPoints.
constexpr std::array<TColor, 3> kBallColours = {static_cast<TColor>(0xFF00FFFFu), static_cast<TColor>(0xFF008000u),
                                                static_cast<TColor>(0xFF0000FFu)};
constexpr float kPointRadius = 0.5f;
constexpr float kArrowLength = 2.0f;

uint8_t Edition() { return GlobalMordanaProperty().Edition; }
// Level 0 is the user who gets a compact panel in FormShow; other levels keep the full form.
bool IsNormalUser() { return GlobalMordanaProperty().UserLevel == 0; }

}  // namespace

TOFilletFeatureForm::TOFilletFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Fillet"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OFillet_Caption"));
  TC1->setTabText(0, QStringLiteral("&Settings"));
  // The second tab comes from the base form, so its presence is tested before it is renamed.
  if (TC1->count() > 1) TC1->setTabText(1, QStringLiteral("&General"));
  QWidget* p = PanelSettings;
  auto* settings = new QVBoxLayout(p);
  auto* top = new QHBoxLayout;
  top->addWidget(NewLabel(p, "LabelType", "Type:"));
  // The entry order must match ftLoftFillet and ftGeneralFillet, because ComboBoxTypeChange
  // compares the index with them.
  ComboBoxType = NewComboBox(p, "ComboBoxType", {"Loft fillet", "General fillet"}, 0);
  top->addWidget(ComboBoxType, 1);
  CheckBoxSwap = NewCheckBox(p, "CheckBoxSwap", "S&wap Direction", false);
  top->addWidget(CheckBoxSwap);
  BtnClear = NewButton(p, "BtnClear", "C&lear", "!Mordana_OFillet_Clear");
  top->addWidget(BtnClear);
  settings->addLayout(top);

  GroupBoxLoftFillet = new QGroupBox(QStringLiteral(" Loft fillet parameters "), p);
  GroupBoxLoftFillet->setObjectName(QStringLiteral("GroupBoxLoftFillet"));
  QWidget* g = GroupBoxLoftFillet;
  auto* grid = new QGridLayout(g);
  PBSpinEditPlateauDistance =
      OFilletFeatureFormRow(grid, NumEdit(g, "PBSpinEditPlateauDistance", 1.0, -1000, 1000, 0.01), "Plateau distance");
  PBSpinEditWallDistance =
      OFilletFeatureFormRow(grid, NumEdit(g, "PBSpinEditWallDistance", 0.6, -1000, 1000, 0.01), "Wall distance");
  EditSubDivisions = OFilletFeatureFormRow(grid, NewSpinEdit(g, "EditSubDivisions", 0, 1000, 3), "Subdivisions");
  EditOffSetEquidistant =
      OFilletFeatureFormRow(grid, NumEdit(g, "EditOffSetEquidistant", 0.2, -1000, 1000, 0), "Boundary Offset");
  EditOffsetFactorMiddle =
      OFilletFeatureFormRow(grid, NumEdit(g, "EditOffsetFactorMiddle", 0.4, -1000, 1000, 0), "Offset Factor Middle");
  CheckBoxVertical = NewCheckBox(g, "CheckBoxVertical", "&Vertical Wall Distance", false);
  // rowCount() gives the row after the last one in the grid, so the box lands below what was added
  // so far, across both columns.
  grid->addWidget(CheckBoxVertical, grid->rowCount(), 0, 1, 2);
  ChBoxPostProcess = NewCheckBox(g, "ChBoxPostProcess", "&Post process Loft", false);
  grid->addWidget(ChBoxPostProcess, grid->rowCount(), 0, 1, 2);
  EditMinLoftEdgeLength =
      OFilletFeatureFormRow(grid, NumEdit(g, "EditMinLoftEdgeLength", 0.2, -1000, 1000, 0), "Min. Loft Edge Length");
  ChBoxGeneric = NewCheckBox(g, "ChBoxGeneric", "Generic Algorithm", true);
  grid->addWidget(ChBoxGeneric, grid->rowCount(), 0, 1, 2);
  EditExtend = OFilletFeatureFormRow(grid, NumEdit(g, "EditExtend", 0, 0, 99, 0.1),
                                     "Extend:", NewLabel(g, "LabelExtendUnit", "mm."));
  EditGenericVersion =
      OFilletFeatureFormRow(grid, NewSpinEdit(g, "EditGenericVersion", 0, 1, 0), "Generic method version");
  settings->addWidget(GroupBoxLoftFillet);

  GroupBoxGeneralFillet = new QGroupBox(QStringLiteral(" General fillet parameters "), p);
  GroupBoxGeneralFillet->setObjectName(QStringLiteral("GroupBoxGeneralFillet"));
  QWidget* h = GroupBoxGeneralFillet;
  auto* general = new QGridLayout(h);
  EditGeneralFilletRadius =
      OFilletFeatureFormRow(general, NumEdit(h, "EditGeneralFilletRadius", 0.5, 0, 1000, 0.1), "Radius");
  EditGeneralFilletSampleDistance = OFilletFeatureFormRow(
      general, NumEdit(h, "EditGeneralFilletSampleDistance", 0.1, 0, 1000, 0.02), "Sample Distance");
  RadioBtnRound = new QRadioButton(QStringLiteral("Round Fillet"), h);
  RadioBtnRound->setObjectName(QStringLiteral("RadioBtnRound"));
  RadioBtnFlat = new QRadioButton(QStringLiteral("Flat Fillet"), h);
  RadioBtnFlat->setObjectName(QStringLiteral("RadioBtnFlat"));
  // The two radio buttons share a parent, which makes them exclusive in Qt: checking one clears
  // the other.
  RadioBtnFlat->setChecked(true);
  general->addWidget(RadioBtnRound, general->rowCount(), 0, 1, 2);
  general->addWidget(RadioBtnFlat, general->rowCount(), 0, 1, 2);
  settings->addWidget(GroupBoxGeneralFillet);
  settings->addStretch(1);

  // The sliders have different ranges, 0 to 10 here and 0 to 6 for the next panel.
  PanelEKSkin = BuildCompactPanel("EKSkin", 10, TrackBarSize, CheckBoxSwapEKSkin, ButtonClearEKSkin, BtnEKSkinApply,
                                  EditEKSkinExtend);
  PanelKestrelSkin = BuildCompactPanel("Kestrel", 6, TrackBarKestrelSkin, ChBoxKestrelSwap, BtnKestrelSkinClear,
                                       BtnKestrelSkinApply, EditKestrelExtend);
  // BuildCompactPanel named the bars TrackBarEKSkin and TrackBarKestrel from its prefix; here they
  // take the names of their members.
  TrackBarSize->setObjectName(QStringLiteral("TrackBarSize"));
  TrackBarKestrelSkin->setObjectName(QStringLiteral("TrackBarKestrelSkin"));

  // Wraps a handler so that it does nothing while the form is loading. The flag is tested when the
  // signal arrives, not when the connection is made. The inner lambda takes no arguments, so Qt
  // drops those of the signal and one wrapper serves check boxes and sliders alike.
  const auto quiet = [this](auto handler) {
    return [this, handler] {
      if (!FLoading) (this->*handler)();
    };
  };
  // The value edits report through a callback instead of a Qt signal, hence the cast and the
  // separate loading test inside it.
  for (QWidget* edit : std::initializer_list<QWidget*>{PBSpinEditPlateauDistance, PBSpinEditWallDistance,
                                                       EditSubDivisions, EditOffSetEquidistant, EditOffsetFactorMiddle,
                                                       EditMinLoftEdgeLength, EditExtend, EditGenericVersion})
    if (auto* value = dynamic_cast<TValueEdit*>(edit))
      value->OnChangeValue = [this](TObject*) {
        if (!FLoading) Change();
      };
  for (QCheckBox* box : {CheckBoxVertical, ChBoxGeneric, CheckBoxSwap})
    connect(box, &QCheckBox::toggled, this, quiet(&TOFilletFeatureForm::Change));
  connect(ChBoxPostProcess, &QCheckBox::toggled, this, quiet(&TOFilletFeatureForm::ChBoxPostProcessClick));
  // Not held back during loading: the visible group has to follow the type even when a record sets
  // it.
  connect(ComboBoxType, &QComboBox::currentIndexChanged, this, [this] { ComboBoxTypeChange(); });
  for (QPushButton* clear : {BtnClear, ButtonClearEKSkin, BtnKestrelSkinClear})
    connect(clear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  for (QPushButton* apply : {BtnEKSkinApply, BtnKestrelSkinApply})
    connect(apply, &QPushButton::clicked, this, [this] { BtnApplyClick(); });
  connect(TrackBarSize, &QSlider::valueChanged, this, quiet(&TOFilletFeatureForm::TrackBarSizeChange));
  connect(TrackBarKestrelSkin, &QSlider::valueChanged, this, quiet(&TOFilletFeatureForm::TrackBarKestrelSkinChange));
  // The compact box passes its state to CheckBoxSwap, which FormSettings reads. If that state
  // really changes, its own signal then runs Change.
  for (QCheckBox* swap : {CheckBoxSwapEKSkin, ChBoxKestrelSwap})
    connect(swap, &QCheckBox::toggled, this, [this](bool on) { CheckBoxSwap->setChecked(on); });
  // The pointer is captured by value, since the callback outlives the loop variable. The compact
  // value goes into EditExtend, the one edit FormSettings reads for it.
  for (TPBNumEdit* extend : {EditEKSkinExtend, EditKestrelExtend})
    extend->OnChangeValue = [this, extend](TObject*) { EditExtend->SetValue(extend->GetValue()); };
  // These calls bring the enabled and visible states in line with the starting values. They come
  // last because they touch controls of the groups and the buttons of both panels.
  ChBoxPostProcessClick();
  Change();
  ComboBoxTypeChange();
}

TOFilletFeatureForm::~TOFilletFeatureForm() = default;

// Builds one compact panel and returns its controls through the reference parameters, which are
// members of the form. The object names made from the prefix matter, because FormShow finds the
// help button and the extend row by name.
QWidget* TOFilletFeatureForm::BuildCompactPanel(const char* prefix, int32_t positions, QSlider*& bar, QCheckBox*& swap,
                                                QPushButton*& clear, QPushButton*& apply, TPBNumEdit*& extend) {
  // EKSkin already ends in Skin and gives PanelEKSkin; Kestrel gets the ending added and gives
  // PanelKestrelSkin.
  const std::string name = std::string("Panel") + prefix + (std::string(prefix) == "EKSkin" ? "" : "Skin");
  auto* panel = new QWidget(this);
  panel->setObjectName(QString::fromStdString(name));
  auto* rows = new QGridLayout(panel);
  const auto named = [prefix](const char* what) { return std::string(what) + prefix; };
  QPushButton* help = NewButton(panel, named("BtnHelp").c_str(), "Help", nullptr);
  connect(help, &QPushButton::clicked, this, [this] { ShowHelp(AsObject(), 0); });
  rows->addWidget(help, 0, 3);
  auto* labels = new QHBoxLayout;
  labels->addWidget(NewLabel(panel, named("LabelSmall").c_str(), "small"));
  labels->addStretch(1);
  labels->addWidget(NewLabel(panel, named("LabelMedium").c_str(), "medium"));
  labels->addStretch(1);
  labels->addWidget(NewLabel(panel, named("LabelLarge").c_str(), "large"));
  rows->addLayout(labels, 0, 0, 1, 3);
  bar = NewTrackBar(panel, named("TrackBar").c_str(), 0, positions, 1, 2);
  // The last column holds the buttons.
  rows->addWidget(bar, 1, 0, 1, 3);
  swap = NewCheckBox(panel, named("CheckBoxSwap").c_str(), "S&wap Direction", false);
  rows->addWidget(swap, 2, 0, 1, 2);
  clear = NewButton(panel, named("BtnClear").c_str(), "C&lear", nullptr);
  rows->addWidget(clear, 2, 3);
  rows->addWidget(NewLabel(panel, named("LabelExtend").c_str(), "Extend:"), 3, 0);
  // All three widgets of this row have Extend in their names, which is how FormShow picks them out
  // to hide them.
  extend = NewRangeEdit<TPBNumEdit>(panel, named("EditExtend").c_str(), 0, 99, 0, 2, 0.1);
  rows->addWidget(extend, 3, 1);
  rows->addWidget(NewLabel(panel, named("LabelExtendUnit").c_str(), "mm."), 3, 2);
  apply = NewButton(panel, named("BtnApply").c_str(), "&Apply ", nullptr);
  rows->addWidget(apply, 3, 3);
  // Stays hidden until ShowCompactPanel selects it.
  panel->hide();
  // The cast gives null if the form has no layout or one of another kind; the panel is then a
  // plain child that no layout places.
  if (auto* frame = qobject_cast<QBoxLayout*>(layout())) frame->addWidget(panel);
  return panel;
}

// Takes a snapshot of the main controls. The compact panels are not read, since their values have
// already been passed on to these controls.
TFilletSettings TOFilletFeatureForm::FormSettings() const {
  TFilletSettings s;
  s.TypeIndex = ComboBoxType->currentIndex();
  s.SwapDirection = CheckBoxSwap->isChecked();
  s.PlateauDistance = static_cast<float>(PBSpinEditPlateauDistance->GetValue());
  s.WallDistance = static_cast<float>(PBSpinEditWallDistance->GetValue());
  s.SubDivisions = EditSubDivisions->GetValue();
  s.BoundaryOffset = static_cast<float>(EditOffSetEquidistant->GetValue());
  s.OffsetFactorMiddle = static_cast<float>(EditOffsetFactorMiddle->GetValue());
  s.VerticalWallDistance = CheckBoxVertical->isChecked();
  s.PostProcessLoft = ChBoxPostProcess->isChecked();
  s.MinLoftEdgeLength = static_cast<float>(EditMinLoftEdgeLength->GetValue());
  s.GenericAlgorithm = ChBoxGeneric->isChecked();
  s.Extend = static_cast<float>(EditExtend->GetValue());
  s.GenericVersion = EditGenericVersion->GetValue();
  s.GeneralFilletRadius = static_cast<float>(EditGeneralFilletRadius->GetValue());
  s.GeneralFilletSampleDistance = static_cast<float>(EditGeneralFilletSampleDistance->GetValue());
  s.RoundFillet = RadioBtnRound->isChecked();
  return s;
}

// The flag is kept in FOperation besides the buttons, so ApplyEnabled answers the same whether the
// full form or a compact panel is showing.
void TOFilletFeatureForm::SetApplyEnabled(bool enabled) {
  FOperation.ApplyEnabled = enabled;
  for (QPushButton* apply : {BtnApply, BtnEKSkinApply, BtnKestrelSkinApply})
    if (apply) apply->setEnabled(enabled);
}

bool TOFilletFeatureForm::ApplyEnabled() const { return FOperation.ApplyEnabled; }

void TOFilletFeatureForm::Redraw() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// The generic algorithm rules out the vertical wall distance and brings in the version number, so
// the two controls are enabled in opposition. Finally Apply is enabled, as the shown result no
// longer matches the settings.
void TOFilletFeatureForm::Change() {
  const bool generic = ChBoxGeneric->isChecked();
  CheckBoxVertical->setEnabled(!generic);
  EditGenericVersion->setEnabled(generic);
  if (QWidget* label = findChild<QWidget*>(QStringLiteral("LabelEditGenericVersion"))) label->setEnabled(generic);
  Redraw();
  SetApplyEnabled(true);
}

void TOFilletFeatureForm::ChBoxPostProcessClick() {
  // The minimum edge length can be edited only while post-processing is on.
  EnableEdit(EditMinLoftEdgeLength, ChBoxPostProcess->isChecked());
  SetApplyEnabled(true);
}

void TOFilletFeatureForm::ComboBoxTypeChange() {
  const int type = ComboBoxType->currentIndex();
  GroupBoxLoftFillet->setVisible(type == ftLoftFillet);
  GroupBoxGeneralFillet->setVisible(type == ftGeneralFillet);
}

// Writes the preset for the slider position into the edits rather than into FOperation, so the
// values reach the fillet by the same way as typed ones.
void TOFilletFeatureForm::TrackBarSizeChange() {
  const TFilletSizePreset& p = FilletSizePreset(TrackBarSize->value());
  PBSpinEditPlateauDistance->SetValue(p.PlateauDistance);
  PBSpinEditWallDistance->SetValue(p.WallDistance);
  EditOffSetEquidistant->SetValue(p.BoundaryOffset);
  EditOffsetFactorMiddle->SetValue(p.OffsetFactorMiddle);
}

void TOFilletFeatureForm::TrackBarKestrelSkinChange() {
  // Qt sends valueChanged only for a new value. The direct call below covers the case where the
  // other bar already stood at this position; otherwise the preset may be written twice, with the
  // same numbers. Positions 0 to 6 fit into that bar's 0 to 10.
  TrackBarSize->setValue(TrackBarKestrelSkin->value());
  TrackBarSizeChange();
}

void TOFilletFeatureForm::AddFeatureLink(TFeatureTreeItem* /*item*/) {}

void TOFilletFeatureForm::BtnClearClick() {
  // The points go first, because Rebuild runs the fillet with whatever points are left.
  FOperation.ClearPoints();
  Rebuild();
  Redraw();
}

// Returns false without an assembly form and then leaves origin and direction untouched. The
// direction comes out with length 1, so distances along the ray are in model units.
bool TOFilletFeatureForm::PickRay(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) {
  if (!FAssemblyForm) return false;
  FAssemblyForm->ModelPointAt(origin, direction, &FOperation.PickModel(), x, y);
  direction = VectorNormalize3f(direction);
  return true;
}

void TOFilletFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseDown(button, shift, x, y);
  TVector3f origin, direction;
  // The order counts: PickRay runs only for a left press with an input model, and the dereference
  // of FInputModel below relies on this test.
  if (button != mbLeft || !FInputModel || !PickRay(x, y, origin, direction)) return;
  // Refreshed before the press is handled, so that FOperation works with the values now in the
  // controls.
  FOperation.Settings = FormSettings();
  if (FOperation.MouseDown(origin, direction, *FInputModel)) {
    for (QPushButton* clear : {BtnClear, ButtonClearEKSkin, BtnKestrelSkinClear}) clear->setEnabled(true);
    SetApplyEnabled(true);
  }
  Redraw();
}

bool TOFilletFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  TVector3f origin, direction;
  // A move has no button of its own, so the drag is recognised by the left button in the shift
  // state.
  if (shift.Contains(ssLeft) && FInputModel && PickRay(x, y, origin, direction)) {
    FOperation.MouseMove(origin, direction, shift.Contains(ssCtrl), *FInputModel);
    Redraw();
  }
  return false;
}

void TOFilletFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseUp(button, shift, x, y);
  // Apply is enabled only if FOperation reports something for this release, so a plain release
  // leaves it as it was.
  if (FOperation.MouseUp()) SetApplyEnabled(true);
  Redraw();
}

// Works in passes. Mode 1 draws the see-through band and returns; other modes draw the points, the
// section and the ball marks. The preview is updated before the split, so both kinds of pass use
// the current one.
void TOFilletFeatureForm::OpenGLDraw(int32_t mode) {
  TOFeatureForm::OpenGLDraw(mode);
  const bool havePreview = FOperation.UpdatePreview();
  if (mode == 1) {
    // The band through the section, see-through, its facets in depth order.
    TSysModel& band = FOperation.PreviewModel();
    if (!havePreview || band.Facets.Count == 0) return;
    // This direction stands in when there is no assembly form to ask for the view.
    TVector3f view{0, 0, -1};
    if (FAssemblyForm) FAssemblyForm->GetViewDirection(view);
    // Blending depends on the drawing order, so the facets are sorted again for the current view
    // direction.
    band.SortFacetsByDepth(view);
    glEnable(GL_CULL_FACE);
    DrawSysModel(&band, view, 1, /*Wireframe=*/false, 1, nullptr, /*Lighting=*/true, 1.0f);
    return;
  }
  glDisable(GL_BLEND);
  glEnable(GL_LIGHTING);
  glEnable(GL_CULL_FACE);
  TvoSelectionComponentA& points = FOperation.Points();
  // Marks the first point that was found, not index 0: if point 0 has no hit, point 1 takes the
  // special colour.
  bool first = true;
  for (int32_t i = 0; i < points.Count; ++i) {
    const TssaClosestSelection* p = FOperation.Point(i);
    if (!p || !p->Found) continue;
    // The first point is olive with the one-component loft fillet.
    TColor colour = first && ChBoxGeneric->isChecked() ? kGenericFirstColour : kPointColour;
    // Comes after the choice above, so a dragged point shows as dragged even if it is the first.
    if (FOperation.PointDragged(i)) colour = kDraggedColour;
    DrawSphere3D(p->HitPoint, colour, 10, kPointRadius);
    first = false;
  }
  if (havePreview) {
    DrawSlice3D(*FOperation.PreviewContour(), kContourColour, 2);
    // The cut plane, the wall plane below it and the extended plane above.
    TVector3f d = FOperation.PreviewNormal;
    // Turning the normal also swaps the sides of the wall and extend discs and the direction of
    // the arrows.
    if (CheckBoxSwap->isChecked()) d = VectorNegate3f(d);
    const TVector3f c = FOperation.PreviewCentre;
    const float r = FOperation.PreviewRadius;
    // Without culling the discs can be seen from both sides.
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawDisc3D(c, d, kOFilletFeatureFormDiscColour, r);
    // With the centre at height 10, the normal pointing up and a wall distance of 0.6, this disc
    // lies at 9.4; an extend of 2 puts the next one at 12. A negative wall distance moves the disc
    // to the other side.
    DrawDisc3D(VectorSub3f(c, VectorScale3f(d, static_cast<float>(PBSpinEditWallDistance->GetValue()))), d,
               kOFilletFeatureFormDiscColour, r);
    if (const float extend = static_cast<float>(EditExtend->GetValue()); extend > 0)
      DrawDisc3D(VectorAdd3f(c, VectorScale3f(d, extend)), d, kOFilletFeatureFormDiscColour, r);
    glEnable(GL_LIGHTING);
    glDisable(GL_BLEND);
    // Arrows from the rim towards each picked point show the side that is
    // kept.
    for (const TVector3f& p : FOperation.HitPoints()) {
      // Taking away the part along d leaves the offset within the cut plane. With d = (0, 0, 1),
      // an offset of (3, 4, 7) becomes (3, 4, 0), its unit vector is (0.6, 0.8, 0), and a radius
      // of 10 puts the start at (6, 8, 0) from the centre.
      TVector3f out = VectorSub3f(p, c);
      out = VectorSub3f(out, VectorScale3f(d, VectorDot3f(out, d)));
      // A point straight above or below the centre has no direction in the plane, and a zero
      // vector cannot be normalised.
      if (VectorSqrLength3f(out) <= 0) continue;
      const TVector3f from = VectorAdd3f(c, VectorScale3f(VectorNormalize3f(out), r));
      // The arrow runs along d, so it turns over with Swap Direction.
      DrawArrow3D(from, VectorAdd3f(from, VectorScale3f(d, kArrowLength)), kArrowColour, kArrowColour, 30, 0.5f, 0.1f);
    }
  }
  // What the rolling ball reported: half the fillet radius.
  const float ball = static_cast<float>(EditGeneralFilletRadius->GetValue()) / 2;
  // The list number also selects the colour, and that array holds three entries, so there must be
  // no more than three lists.
  for (size_t list = 0; list < FOperation.BallPoints.size(); ++list)
    for (const TVector3f& p : FOperation.BallPoints[list]) DrawSphere3D(p, kBallColours[list], 10, ball);
}

// Runs the fillet through the shared rebuild cycle. The settings are read inside Operate, when the
// operation really starts.
void TOFilletFeatureForm::Rebuild() {
  ComboBoxTypeChange();
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsPlain, kOFilletFeatureFormUnableToPerform, ""};
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    FOperation.Settings = FormSettings();
    const TFilletOutcome outcome = FOperation.Run(output, GetInputModel(), gauge);
    // Redrawn before the outcome is tested, so the view is also brought up to date when the fillet
    // fails.
    Redraw();
    // A nonzero code becomes an exception, which is how the failure and its text reach the cycle.
    if (outcome.Code != 0) throw Exception(outcome.Text);
  };
  cycle.AfterFinish = [this] {
    // Only a visible form turns Apply off; a hidden one keeps the enabled state that FormHide gave
    // it.
    if (isVisible()) SetApplyEnabled(false);
  };
  RunRebuildCycle(cycle);
}

void TOFilletFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  // Returns to the full form first, so a panel from an earlier showing does not stay if the
  // edition or user level no longer selects it.
  ShowCompactPanel(nullptr);
  const auto arrange = [this](QWidget* panel, QSlider* bar, int32_t position, QCheckBox* swap, TPBNumEdit* extend,
                              QPushButton* clear, QPushButton* apply, QPushButton* help) {
    if (!IsNormalUser()) return;
    ShowCompactPanel(panel);
    // Without the extend row the panel is 100 high, Clear and Apply
    // stacked at the right.
    for (QWidget* w : panel->findChildren<QWidget*>())
      if (w->objectName().contains(QStringLiteral("Extend"))) w->hide();
    // Both buttons leave the layout, otherwise its next pass would undo the positions given to
    // them below.
    if (QLayout* rows = panel->layout()) {
      rows->removeWidget(clear);
      rows->removeWidget(apply);
    }
    panel->setFixedHeight(100);
    // Forces the layout to run now, because the position and width of the help button are read
    // next.
    if (layout()) layout()->activate();
    // Under the help button, its width.
    for (auto [button, top] : {std::pair{clear, 38}, std::pair{apply, 68}}) {
      button->setGeometry(help ? help->x() : button->x(), top, help ? help->width() : button->width(),
                          button->sizeHint().height());
      button->raise();
    }
    GiveHelpButtonGlyph(help, GetHelpImageSmall(0));
    // With signals on, setting the bar would write a preset into the edits. A plateau distance of
    // 1.05 lying between two presets would be lost merely by showing the form.
    bar->blockSignals(true);
    bar->setValue(position);
    bar->blockSignals(false);
    // This and the swap box may fire their callbacks, which only write the same values back to the
    // main controls they came from.
    extend->SetValue(EditExtend->GetValue());
    swap->setChecked(CheckBoxSwap->isChecked());
  };
  const float plateau = static_cast<float>(PBSpinEditPlateauDistance->GetValue());
  const float wall = static_cast<float>(PBSpinEditWallDistance->GetValue());
  if (Edition() == 1) {
    arrange(PanelEKSkin, TrackBarSize, FilletSizePosition(plateau, wall), CheckBoxSwapEKSkin, EditEKSkinExtend,
            ButtonClearEKSkin, BtnEKSkinApply, PanelEKSkin->findChild<QPushButton*>(QStringLiteral("BtnHelpEKSkin")));
  } else if (Edition() == 15) {
    arrange(PanelKestrelSkin, TrackBarKestrelSkin, FilletCompactSizePosition(plateau), ChBoxKestrelSwap,
            EditKestrelExtend, BtnKestrelSkinClear, BtnKestrelSkinApply,
            PanelKestrelSkin->findChild<QPushButton*>(QStringLiteral("BtnHelpKestrel")));
    // Stands outside arrange, so it also takes effect for users who see the full form.
    EditKestrelExtend->setEnabled(false);
  }
  // Shown again, the points are found anew; the loft waits for Apply.
  SetApplyEnabled(false);
  Rebuild();
  // Has to follow Rebuild, whose AfterFinish turns Apply off on a visible form. Two points leave
  // it off, three switch it on.
  SetApplyEnabled(FOperation.Points().Count > 2);
}

// Shows the given panel and hides the other; null hides both and brings back the tabs and the
// buttons.
void TOFilletFeatureForm::ShowCompactPanel(QWidget* panel) {
  for (QWidget* p : {PanelEKSkin, PanelKestrelSkin}) p->setVisible(p == panel);
  // A panel is the whole client: the tabs and the buttons give way to it.
  TC1->setVisible(!panel);
  for (QPushButton* button : {BtnOK, BtnCancel, BtnApply}) button->setVisible(!panel);
  if (layout()) layout()->activate();
  adjustSize();
}

void TOFilletFeatureForm::FormHide() {
  TOFeatureForm::FormHide();
  SetApplyEnabled(true);
  // Preview and pick model are emptied, but the points stay, so the rebuild at the next showing
  // can use them.
  FOperation.ClearPreview();
  FOperation.PickModel().Clear();
}

// ---- The tree-file record

namespace {

// Null when the item has no data or belongs to another kind of form; the tail functions below test
// for that.
TOFilletFeatureForm* OFilletFeatureFormFormOf(TFeatureTreeItem& item) {
  return dynamic_cast<TOFilletFeatureForm*>(item.GetData());
}

// Describes how the form is stored: a fixed block, the points as a tail, then an extension. The
// fields name controls by object name, so renaming a control breaks its link to the record. The
// extension holds one integer, two singles and five flags, 4 + 8 + 5 = 17 bytes.
TTreeFileKindHandler FilletRecord() {
  using T = TFixedFieldType;
  TFixedRecordLayout layout;
  layout.Kind = afOFillet;
  layout.WriteVersion = 3;
  layout.FirstReadVersion = 1;
  layout.LastReadVersion = 3;
  // The block reaches from the start of the data to kPointsAt. The listed fields end at byte 36,
  // the rest of the block is unassigned.
  layout.BlockSize = static_cast<int32_t>(kPointsAt - kTreeFileDataOffset);
  // Packed: the single after the post-process byte is not aligned.
  layout.Fields = {ControlField(0, T::Single, "PBSpinEditPlateauDistance"),
                   ControlField(4, T::Single, "PBSpinEditWallDistance"),
                   ControlField(8, T::Int32, "EditSubDivisions"),
                   ControlField(12, T::Single, "EditOffSetEquidistant"),
                   ControlField(16, T::Single, "EditOffsetFactorMiddle"),
                   ControlField(20, T::Bool, "ChBoxPostProcess"),
                   ControlField(21, T::Single, "EditMinLoftEdgeLength"),
                   ControlField(25, T::Bool, "CheckBoxSwap"),
                   ControlField(26, T::Bool, "CheckBoxVertical"),
                   ControlField(27, T::Bool, "ChBoxGeneric"),
                   ControlField(28, T::Single, "EditExtend", 2),
                   ControlField(32, T::Int32, "EditGenericVersion", 3)};
  layout.TailOffset = kPointsAt;
  layout.WriteTail = [](TFeatureTreeItem& item) {
    TMemoryStream stream;
    // Without a form the stream stays empty, which ReadTail takes as no points.
    if (TOFilletFeatureForm* form = OFilletFeatureFormFormOf(item)) form->Operation().Points().SaveToStream(stream);
    return stream.TakeBytes();
  };
  layout.ReadTail = [](TStream& record, TFeatureTreeItem& item) {
    TOFilletFeatureForm* form = OFilletFeatureFormFormOf(item);
    if (!form) return;
    // Kept as rays: the next rebuild finds them on the model again.
    TvoSelectionComponentA& points = form->Operation().Points();
    // Old points are removed first, so an empty tail leaves the form with none instead of those it
    // had before.
    points.ClearSelections();
    points.IModel = nullptr;
    points.OModel = nullptr;
    if (record.Remaining() > 0) points.LoadFromStream(record);
    // The output model is attached again only after loading, and PointCount is then set to match
    // the list.
    points.OModel = &form->Operation().PickModel();
    form->Operation().PointCount = points.Count;
  };
  // The record's version has no field for the type, the general fillet's
  // settings or the general check boxes: they follow the points in an
  // extension, so that a reopened general fillet stays one. A record without
  // it (older writers) keeps the defaults, the loft fillet.
  layout.Extension = FieldsExtension(
      1, 17,
      {ControlField(0, T::Int32, "ComboBoxType"), ControlField(4, T::Single, "EditGeneralFilletRadius"),
       ControlField(8, T::Single, "EditGeneralFilletSampleDistance"), ControlField(12, T::Bool, "RadioBtnRound"),
       ControlField(13, T::Bool, "RadioBtnFlat"), ControlField(14, T::Bool, "ChBoxKeyFeature"),
       ControlField(15, T::Bool, "ChBoxShowGauge"), ControlField(16, T::Bool, "ChBoxOnlySelected")});
  return LoadingFixedRecord(layout);
}

}  // namespace

void RegisterFilletForm() {
  // The string has to match the class name, as the factory finds the form by it. The document is
  // passed as the owner.
  RegisterFeatureClass("TOFilletFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOFilletFeatureForm>(document); });
  RegisterTreeFileKind(afOFillet, FilletRecord());
}

namespace {
// Its initialisation runs the registration at load time, so the factory and the tree-file registry
// have to work that early.
const bool kOFilletFeatureFormRegistered = (RegisterFilletForm(), true);
}  // namespace
