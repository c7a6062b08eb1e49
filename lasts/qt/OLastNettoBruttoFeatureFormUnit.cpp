/*
 * Turns a net last into a gross one along a cut line that the user places and drags on the output
 * model. Two sets of controls exist, the settings page and a compact panel; Settings() reads only
 * the page, so handlers of the compact controls copy their values there first. The enabled state
 * of BtnApply is the form's state flag: enabled means the output is the unconverted input and may
 * be edited, disabled means it holds a result. RestoreForEditing leads back from result to input,
 * and Rebuild goes forward by converting, then mapping the distance to the input for the colours.
 */
#include "lasts/qt/OLastNettoBruttoFeatureFormUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <initializer_list>

#include "features/AssyFormUnit.h"
#include "features/qt/AssyFormWindowQt.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/util/FileUtils.h"
#include "inspection/qt/ColorMapFormUnit.h"
#include "lasts/qt/LastFormPanelUnit.h"
#include "lasts/qt/LastMeasureFormUnit.h"
#include "meshops/wyDifferenceMapComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/MainThreadDispatcher.h"

WB_REGISTER_CLASS(TOLastNettoBruttoFeatureForm);

namespace {

constexpr const char* kNettoBruttoMostProminent = "Most prominent line";
constexpr const char* kNettoBruttoFixedDistance = "Fixed distance to feather line";
// Colour flags for the output: the first is set when the difference map fills the vertex values,
// and both are passed on when the colours are switched on or off.
constexpr uint8_t kNettoBruttoVertexColours = 4;
constexpr uint8_t kNettoBruttoPlainColours = 1;
// Applied to the distances of the difference map before they are compared with the sole height.
constexpr float kNettoBruttoScale = 5.0f;
constexpr float kNettoBruttoShoeSize = 37.0f;

TPBSuperSpin* NettoBruttoSpin(QWidget* parent, const char* name, double value, int decimals, double step) {
  // All distance and blend edits share the range 0 to 1000; they differ only in start value,
  // decimals and step.
  return NewRangeEdit<TPBSuperSpin>(parent, name, 0, 1000, value, decimals, step);
}

QToolButton* NettoBruttoSpeedButton(QWidget* parent, const char* name, const char* text, const char* keyword) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(QString::fromLatin1(text));
  // Checkable, so the click handlers can read the wanted state from the button instead of keeping
  // a flag of their own.
  b->setCheckable(true);
  if (keyword) SetHelpKeyword(b, QString::fromLatin1(keyword));
  return b;
}

}  // namespace

// Builds both control sets with the same start values, so that they agree before the first edit,
// and connects them at the end, once all the controls exist.
TOLastNettoBruttoFeatureForm::TOLastNettoBruttoFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window),
      FMeasures(std::make_unique<TLastMeasureForm>(window)),
      FDifferenceMap(std::make_unique<TwyDifferenceMapComponentA>()),
      FColorMap(std::make_unique<TColorMapForm>(window)) {
  setWindowTitle(QStringLiteral("Last net to gross"));
  // The cut line is a closed loop, so its last point joins its first.
  FCutLine.SetClosed(true);
  FCutLine.PointSize = 0.3f;
  FMeasures->ShoeSize = kNettoBruttoShoeSize;
  FMeasures->hide();
  FColorMap->hide();

  // The order counts: index 1 is tested as the fixed distance method when the distance panels are
  // shown, and UpdateLanguage rewrites the items by index.
  const QStringList methods{QString::fromLatin1(kNettoBruttoMostProminent),
                            QString::fromLatin1(kNettoBruttoFixedDistance)};
  QWidget* p = PanelSettings;
  auto* settings = new QVBoxLayout(p);
  auto* top = new QGridLayout;
  editSoleHeight = NewRangeEdit<TPBNumEdit>(p, "editSoleHeight", 0, 1000, 3.0, 2);
  AddRow(top, "LabelSoleHeight", "Sole height (mm)", editSoleHeight);
  settings->addLayout(top);
  btnReset = NewButton(p, "btnReset", "Reset", nullptr);
  settings->addWidget(btnReset, 0, Qt::AlignLeft);
  auto* placement = new QGroupBox(QStringLiteral("Placement of cut line"), p);
  placement->setObjectName(QStringLiteral("GroupBoxPlacement"));
  auto* placementLayout = new QVBoxLayout(placement);
  ComboBoxPlacementMethod = NewComboBox(placement, "ComboBoxPlacementMethod", methods, 0);
  placementLayout->addWidget(ComboBoxPlacementMethod);
  PanelDistanceToFeatureLine = new QWidget(placement);
  PanelDistanceToFeatureLine->setObjectName(QStringLiteral("PanelDistanceToFeatureLine"));
  auto* distances = new QGridLayout(PanelDistanceToFeatureLine);
  EditToeDist = NettoBruttoSpin(PanelDistanceToFeatureLine, "EditToeDist", 5.0, 2, 0.01);
  EditMiddleDist = NettoBruttoSpin(PanelDistanceToFeatureLine, "EditMiddleDist", 8.0, 2, 0.01);
  EditHeelDist = NettoBruttoSpin(PanelDistanceToFeatureLine, "EditHeelDist", 8.0, 2, 0.01);
  AddRow(distances, "LabelToeDist", "Toe distance", EditToeDist);
  AddRow(distances, "LabelMiddleDist", "Middle dist.", EditMiddleDist);
  AddRow(distances, "LabelHeelDist", "Heel distance", EditHeelDist);
  placementLayout->addWidget(PanelDistanceToFeatureLine);
  // Hidden at the start because method 0 is selected and the distances belong to method 1.
  PanelDistanceToFeatureLine->hide();
  BtnPlace = NewButton(placement, "BtnPlace", "Place", nullptr);
  placementLayout->addWidget(BtnPlace, 0, Qt::AlignLeft);
  settings->addWidget(placement);
  auto* blend = new QGroupBox(QStringLiteral("Blend area size"), p);
  blend->setObjectName(QStringLiteral("GroupBoxBlend"));
  auto* blendLayout = new QGridLayout(blend);
  editBlendAreaSize = NettoBruttoSpin(blend, "editBlendAreaSize", 10.0, 1, 0.1);
  editBlendAreaSizeToe = NettoBruttoSpin(blend, "editBlendAreaSizeToe", 10.0, 1, 0.1);
  editBlendAreaSizeHeel = NettoBruttoSpin(blend, "editBlendAreaSizeHeel", 10.0, 1, 0.1);
  AddRow(blendLayout, "LabelMiddleBlend", "Middle blend", editBlendAreaSize);
  AddRow(blendLayout, "LabelToeBlend", "Toe blend", editBlendAreaSizeToe);
  AddRow(blendLayout, "LabelHeelBlend", "Heel blend", editBlendAreaSizeHeel);
  ChBoxAutoBlend = NewCheckBox(blend, "ChBoxAutoBlend", "Auto", true);
  blendLayout->addWidget(ChBoxAutoBlend, blendLayout->rowCount(), 0);
  settings->addWidget(blend);
  settings->addStretch(1);

  // The edition's compact panel.
  QWidget* e = panelSorvikNettoBruttoSkin = new QWidget(this);
  e->setObjectName(QStringLiteral("panelSorvikNettoBruttoSkin"));
  auto* panel = new QVBoxLayout(e);
  ImageNetGross = new QLabel(e);
  ImageNetGross->setObjectName(QStringLiteral("ImageNetGross"));
  panel->addWidget(ImageNetGross);
  auto* sole = new QHBoxLayout;
  sole->addWidget(NewLabel(e, "LabelInsoleHeight", "Insole height", "!Brenmark_OLastNetGross_InsoleHeight"));
  SorvikEditSoleHeight = NettoBruttoSpin(e, "SorvikEditSoleHeight", 3.0, 1, 0.1);
  sole->addWidget(SorvikEditSoleHeight);
  sole->addWidget(NewLabel(e, "LabelMm", "mm", "!Brenmark_OLastNetGross_mm"));
  panel->addLayout(sole);
  panel->addWidget(NewLabel(e, "LabelDragging", "Dragging effect", nullptr));
  ScrollBarDrag = new QScrollBar(Qt::Horizontal, e);
  ScrollBarDrag->setObjectName(QStringLiteral("ScrollBarDrag"));
  // ScrollBarDragChange divides the position by 100, so this range covers drag parameters from 0
  // to 1.
  ScrollBarDrag->setRange(0, 100);
  ScrollBarDrag->setSingleStep(3);
  ScrollBarDrag->setPageStep(5);
  panel->addWidget(ScrollBarDrag);
  auto* ends = new QHBoxLayout;
  ends->addWidget(NewLabel(e, "LabelNone", "None", "!Brenmark_OLastNetGross_None"));
  ends->addStretch(1);
  ends->addWidget(NewLabel(e, "LabelHigh", "High", "!Brenmark_OLastNetGross_High"));
  panel->addLayout(ends);
  auto* sPlacement = new QGroupBox(QStringLiteral("Placement of cut line"), e);
  sPlacement->setObjectName(QStringLiteral("SorvikGroupBoxPlacement"));
  SetHelpKeyword(sPlacement, QStringLiteral("!Brenmark_OLastNetGross_PlaceCutLine"));
  auto* sPlacementLayout = new QVBoxLayout(sPlacement);
  SorvikComboBoxPlacementMethod = NewComboBox(sPlacement, "SorvikComboBoxPlacementMethod", methods, 0);
  sPlacementLayout->addWidget(SorvikComboBoxPlacementMethod);
  SorvikPanelDistanceToFeatureLine = new QWidget(sPlacement);
  SorvikPanelDistanceToFeatureLine->setObjectName(QStringLiteral("SorvikPanelDistanceToFeatureLine"));
  auto* sDistances = new QGridLayout(SorvikPanelDistanceToFeatureLine);
  SorvikEditToeDist = NettoBruttoSpin(SorvikPanelDistanceToFeatureLine, "SorvikEditToeDist", 5.0, 1, 0.1);
  SorvikEditMiddleDist = NettoBruttoSpin(SorvikPanelDistanceToFeatureLine, "SorvikEditMiddleDist", 8.0, 1, 0.1);
  SorvikEditHeelDist = NettoBruttoSpin(SorvikPanelDistanceToFeatureLine, "SorvikEditHeelDist", 8.0, 1, 0.1);
  sDistances->addWidget(
      NewLabel(SorvikPanelDistanceToFeatureLine, "SLabelToe", "Toe distance", "!Brenmark_OLastNetGross_ToeDistance"), 0,
      0);
  sDistances->addWidget(SorvikEditToeDist, 0, 1);
  sDistances->addWidget(
      NewLabel(SorvikPanelDistanceToFeatureLine, "SLabelMiddle", "Middle dist.", "!Brenmark_OLastNetGross_MiddleDist"),
      1, 0);
  sDistances->addWidget(SorvikEditMiddleDist, 1, 1);
  sDistances->addWidget(
      NewLabel(SorvikPanelDistanceToFeatureLine, "SLabelHeel", "Heel distance", "!Brenmark_OLastNetGross_HeelDist"), 2,
      0);
  sDistances->addWidget(SorvikEditHeelDist, 2, 1);
  sPlacementLayout->addWidget(SorvikPanelDistanceToFeatureLine);
  SorvikPanelDistanceToFeatureLine->hide();
  SorvikBtnPlace = NewButton(sPlacement, "SorvikBtnPlace", "Place", "!Brenmark_OLastNetGross_Place");
  sPlacementLayout->addWidget(SorvikBtnPlace, 0, Qt::AlignLeft);
  panel->addWidget(sPlacement);
  auto* sBlend = new QGroupBox(QStringLiteral("Blend area size"), e);
  sBlend->setObjectName(QStringLiteral("SorvikGroupBoxBlend"));
  SetHelpKeyword(sBlend, QStringLiteral("!Brenmark_OLastNetGross_BlendAreaSize"));
  auto* sBlendLayout = new QGridLayout(sBlend);
  SorvikeditBlendAreaSize = NettoBruttoSpin(sBlend, "SorvikeditBlendAreaSize", 10.0, 1, 0.1);
  SorvikeditBlendAreaSizeToe = NettoBruttoSpin(sBlend, "SorvikeditBlendAreaSizeToe", 10.0, 1, 0.1);
  SorvikeditBlendAreaSizeHeel = NettoBruttoSpin(sBlend, "SorvikeditBlendAreaSizeHeel", 10.0, 1, 0.1);
  sBlendLayout->addWidget(NewLabel(sBlend, "SLabelMiddleBlend", "Middle blend", "!Brenmark_OLastNetGross_MiddleBlend"),
                          0, 0);
  sBlendLayout->addWidget(SorvikeditBlendAreaSize, 0, 1);
  sBlendLayout->addWidget(NewLabel(sBlend, "SLabelToeBlend", "Toe blend", "!Brenmark_OLastNetGross_ToeBlend"), 1, 0);
  sBlendLayout->addWidget(SorvikeditBlendAreaSizeToe, 1, 1);
  sBlendLayout->addWidget(NewLabel(sBlend, "SLabelHeelBlend", "Heel blend", "!Brenmark_OLastNetGross_HeelBlend"), 2, 0);
  sBlendLayout->addWidget(SorvikeditBlendAreaSizeHeel, 2, 1);
  SorvikChBoxAutoBlend = NewCheckBox(sBlend, "SorvikChBoxAutoBlend", "Auto", true, "!Brenmark_OLastNetGross_Auto");
  sBlendLayout->addWidget(SorvikChBoxAutoBlend, sBlendLayout->rowCount(), 0);
  panel->addWidget(sBlend);
  auto* buttons = new QHBoxLayout;
  btnLastApply = NewButton(e, "btnLastApply", "Apply", "!Brenmark_OLastNetGross_Apply");
  Button1 = NewButton(e, "Button1", "Reset", "!Brenmark_OLastNetGross_Reset");
  btnShowBlend = NewButton(e, "btnShowBlend", "Show blend", "!Brenmark_OLastNetGross_ShowBlend");
  for (QWidget* b : std::initializer_list<QWidget*>{btnLastApply, Button1, btnShowBlend}) buttons->addWidget(b);
  btnShowMeasures = NettoBruttoSpeedButton(e, "btnShowMeasures", "Show last measures", nullptr);
  btnShowMeasures->setVisible(false);
  btnShowDifference = NettoBruttoSpeedButton(e, "btnShowDifference", "Show/hide difference map", nullptr);
  buttons->addWidget(btnShowMeasures);
  buttons->addWidget(btnShowDifference);
  panel->addLayout(buttons);
  if (QLayout* frame = layout()) frame->addWidget(e);
  e->hide();
  // Auto starts ticked, so the six blend edits start disabled, the same state that
  // SorvikChBoxAutoBlendClick sets up for a ticked box.
  for (TPBSuperSpin* s : {editBlendAreaSize, editBlendAreaSizeToe, editBlendAreaSizeHeel, SorvikeditBlendAreaSize,
                          SorvikeditBlendAreaSizeToe, SorvikeditBlendAreaSizeHeel})
    EnableEdit(s, false);

  // The matching buttons of both panels run the same handlers, so the two layouts cannot drift
  // apart in behaviour.
  connect(btnReset, &QPushButton::clicked, this, [this] { btnResetClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { btnResetClick(); });
  connect(BtnPlace, &QPushButton::clicked, this, [this] { BtnPlaceClick(); });
  connect(SorvikBtnPlace, &QPushButton::clicked, this, [this] { BtnPlaceClick(); });
  connect(btnShowBlend, &QPushButton::clicked, this, [this] { btnShowBlendClick(); });
  connect(btnLastApply, &QPushButton::clicked, this, [this] { BtnApplyClick(); });
  connect(btnShowDifference, &QToolButton::clicked, this, [this] { btnShowDifferenceClick(); });
  connect(btnShowMeasures, &QToolButton::clicked, this, [this] { btnShowMeasuresClick(); });
  connect(ScrollBarDrag, &QScrollBar::valueChanged, this, [this] { ScrollBarDragChange(); });
  SorvikEditSoleHeight->OnChangeValue = [this](TObject*) { SorvikEditSoleHeightChange(); };
  // This edit shares its handler with the sole height; that works because the handler copies both
  // values.
  SorvikeditBlendAreaSize->OnChangeValue = [this](TObject*) { SorvikEditSoleHeightChange(); };
  SorvikeditBlendAreaSizeToe->OnChangeValue = [this](TObject*) { SorvikeditBlendAreaSizeToeChange(); };
  SorvikeditBlendAreaSizeHeel->OnChangeValue = [this](TObject*) { SorvikeditBlendAreaSizeHeelChange(); };
  // The three distance edits only pass their value on. They do not touch the model or the cut
  // line, so a new distance takes effect the next time the line is placed.
  SorvikEditToeDist->OnChangeValue = [this](TObject*) {
    if (!FLoading) EditToeDist->SetValue(SorvikEditToeDist->GetValue());
  };
  SorvikEditMiddleDist->OnChangeValue = [this](TObject*) {
    if (!FLoading) EditMiddleDist->SetValue(SorvikEditMiddleDist->GetValue());
  };
  SorvikEditHeelDist->OnChangeValue = [this](TObject*) {
    if (!FLoading) EditHeelDist->SetValue(SorvikEditHeelDist->GetValue());
  };
  connect(SorvikComboBoxPlacementMethod, &QComboBox::currentIndexChanged, this,
          [this] { SorvikComboBoxPlacementMethodChange(); });
  connect(ComboBoxPlacementMethod, &QComboBox::currentIndexChanged, this, [this] { ComboBoxPlacementMethodChange(); });
  connect(SorvikChBoxAutoBlend, &QCheckBox::clicked, this, [this] { SorvikChBoxAutoBlendClick(); });
  // The page's box copies its state to the compact one and then runs the compact handler, which
  // reads that box. setChecked does not emit clicked, so this does not loop.
  connect(ChBoxAutoBlend, &QCheckBox::clicked, this, [this] {
    SorvikChBoxAutoBlend->setChecked(ChBoxAutoBlend->isChecked());
    SorvikChBoxAutoBlendClick();
  });
}

TOLastNettoBruttoFeatureForm::~TOLastNettoBruttoFeatureForm() {
  // Both helpers keep plain pointers to models they do not own; these are dropped before the
  // helpers are destroyed.
  FColorMap->Model = nullptr;
  FDifferenceMap->OModel = nullptr;
}

TLastNetGrossSettings TOLastNettoBruttoFeatureForm::Settings() const {
  // A snapshot taken from the settings page alone. A value changed in the compact panel counts
  // only after its handler has copied it across.
  TLastNetGrossSettings s;
  s.SoleHeight = static_cast<float>(editSoleHeight->GetValue());
  s.PlacementMethod = ComboBoxPlacementMethod->currentIndex();
  s.ToeDist = static_cast<float>(EditToeDist->GetValue());
  s.MiddleDist = static_cast<float>(EditMiddleDist->GetValue());
  s.HeelDist = static_cast<float>(EditHeelDist->GetValue());
  s.AutoBlend = ChBoxAutoBlend->isChecked();
  s.BlendToe = static_cast<float>(editBlendAreaSizeToe->GetValue());
  s.BlendMiddle = static_cast<float>(editBlendAreaSize->GetValue());
  s.BlendHeel = static_cast<float>(editBlendAreaSizeHeel->GetValue());
  return s;
}

void TOLastNettoBruttoFeatureForm::WriteBlendSizes(const TLastNetGrossSettings& s) {
  // Sizes are written back only in automatic mode; otherwise the numbers typed by the user stay as
  // they are. Both control sets are filled so that they keep showing the same sizes.
  if (!s.AutoBlend) return;
  editBlendAreaSize->SetValue(s.BlendMiddle);
  editBlendAreaSizeToe->SetValue(s.BlendToe);
  editBlendAreaSizeHeel->SetValue(s.BlendHeel);
  SorvikeditBlendAreaSize->SetValue(s.BlendMiddle);
  SorvikeditBlendAreaSizeToe->SetValue(s.BlendToe);
  SorvikeditBlendAreaSizeHeel->SetValue(s.BlendHeel);
}

void TOLastNettoBruttoFeatureForm::RedrawView() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOLastNettoBruttoFeatureForm::SetApplyEnabled(bool enabled) {
  // Both Apply buttons change together, because the code reads only BtnApply to tell an editable
  // model from a finished result.
  BtnApply->setEnabled(enabled);
  btnLastApply->setEnabled(enabled);
}

// ---- Editing state

void TOLastNettoBruttoFeatureForm::RestoreForEditing() {
  // An enabled BtnApply means the output already is the input shape, so there is nothing to undo.
  // This makes the call cheap enough for each handler to make without checking first.
  if (BtnApply->isEnabled()) return;
  // When both pointers name the same model there is no separate copy to restore from, and
  // assigning a model to itself is avoided.
  if (FOutputModel && FInputModel && FOutputModel != FInputModel) {
    FOutputModel->Assign(*FInputModel);
    FOutputModel->RenderInvalid = 1;
  }
  // From here on the output counts as editable, and the blend lines, which belonged to the
  // previous result or preview, are removed.
  SetApplyEnabled(true);
  FUpper.Clear();
  FLower.Clear();
  RedrawView();
}

void TOLastNettoBruttoFeatureForm::PlaceCutLine(TSysModel& model) {
  // Placement uses the current settings, and afterwards the point size and the drag parameters are
  // set again on the refilled line.
  PlaceLastCutLine(model, Settings(), FCutLine);
  FCutLine.PointSize = 0.3f;
  ScrollBarDragChange();
}

void TOLastNettoBruttoFeatureForm::UpdateBlendLines() {
  if (!FOutputModel) return;
  // The settings are a local copy that goes through the update and is then written back, so that
  // in automatic mode the edits show the sizes in use.
  TLastNetGrossSettings s = Settings();
  UpdateLastBlendLines(*FOutputModel, FCutLine, s, FUpper, FLower);
  WriteBlendSizes(s);
}

// ---- Handlers

void TOLastNettoBruttoFeatureForm::btnResetClick() {
  try {
    // Unlike RestoreForEditing, this copies the input back even if BtnApply is enabled, so the cut
    // line is placed on the input shape in both states.
    if (FOutputModel && FInputModel && FOutputModel != FInputModel) {
      FOutputModel->Assign(*FInputModel);
      FOutputModel->RenderInvalid = 1;
    }
    if (FOutputModel) PlaceCutLine(*FOutputModel);
    RestoreForEditing();
  } catch (const std::exception&) {
    // Errors are dealt with here because the handler runs from a Qt signal, and Qt does not
    // support exceptions passing through its event loop.
    HandleCurrentException();
  }
  RedrawView();
}

void TOLastNettoBruttoFeatureForm::BtnPlaceClick() {
  // The reset comes first so that the line is placed on the unconverted surface and not on an
  // earlier result.
  btnResetClick();
  try {
    if (FOutputModel) PlaceCutLine(*FOutputModel);
  } catch (const std::exception&) {
    HandleCurrentException();
  }
  RedrawView();
}

void TOLastNettoBruttoFeatureForm::btnShowBlendClick() {
  // This has to come before the update: it brings back the unconverted surface and also clears
  // both blend lines, so in the other order it could wipe the new ones.
  RestoreForEditing();
  try {
    UpdateBlendLines();
  } catch (const std::exception&) {
    HandleCurrentException();
  }
  RedrawView();
}

void TOLastNettoBruttoFeatureForm::btnShowDifferenceClick() {
  // The button has already toggled when clicked arrives, so isChecked gives the state now wanted.
  ShowDifferenceColours(btnShowDifference->isChecked());
  if (FOutputModel) {
    FOutputModel->RecalcNormals(nullptr, true, true);
    // Marks the model's prepared drawing data as out of date, so the redraw that follows picks up
    // the new colours and normals.
    FOutputModel->RenderInvalid = 1;
  }
  RedrawView();
}

void TOLastNettoBruttoFeatureForm::btnShowMeasuresClick() { FMeasures->setVisible(btnShowMeasures->isChecked()); }

void TOLastNettoBruttoFeatureForm::ScrollBarDragChange() {
  // Also called by PlaceCutLine, so a newly placed line gets the drag effect of the current bar
  // position. A position of 35 gives a parameter of 0.35.
  FCutLine.DragScaleFactor = 0.1f;
  FCutLine.SetDragParameter(static_cast<float>(ScrollBarDrag->value()) / 100.0f);
  FCutLine.DragStartPointFixed = false;
  FCutLine.DragEndPointFixed = false;
}

void TOLastNettoBruttoFeatureForm::SorvikEditSoleHeightChange() {
  // A tree file sets both copies; the stored settings win.
  if (FLoading) return;
  // Serves two edits and copies both values, as it cannot tell which one changed. A shown result
  // no longer fits the new settings, so the model then goes back to the input.
  editSoleHeight->SetValue(SorvikEditSoleHeight->GetValue());
  editBlendAreaSize->SetValue(SorvikeditBlendAreaSize->GetValue());
  RestoreForEditing();
}

void TOLastNettoBruttoFeatureForm::SorvikeditBlendAreaSizeToeChange() {
  if (FLoading) return;
  editBlendAreaSizeToe->SetValue(SorvikeditBlendAreaSizeToe->GetValue());
  RestoreForEditing();
}

void TOLastNettoBruttoFeatureForm::SorvikeditBlendAreaSizeHeelChange() {
  if (FLoading) return;
  editBlendAreaSizeHeel->SetValue(SorvikeditBlendAreaSizeHeel->GetValue());
  RestoreForEditing();
}

void TOLastNettoBruttoFeatureForm::SorvikComboBoxPlacementMethodChange() {
  const int index = SorvikComboBoxPlacementMethod->currentIndex();
  // Visibility follows the index even during loading; only the copy to the settings page is held
  // back then, so that it does not overwrite the stored choice.
  SorvikPanelDistanceToFeatureLine->setVisible(index == 1);
  if (!FLoading) ComboBoxPlacementMethod->setCurrentIndex(index);
}

void TOLastNettoBruttoFeatureForm::ComboBoxPlacementMethodChange() {
  PanelDistanceToFeatureLine->setVisible(ComboBoxPlacementMethod->currentIndex() == 1);
}

void TOLastNettoBruttoFeatureForm::SorvikChBoxAutoBlendClick() {
  if (FLoading) return;
  const bool automatic = SorvikChBoxAutoBlend->isChecked();
  ChBoxAutoBlend->setChecked(automatic);
  // Typing sizes makes sense only without automatic mode, so the edits of both panels are switched
  // together, opposite to the box.
  for (TPBSuperSpin* s : {editBlendAreaSize, editBlendAreaSizeToe, editBlendAreaSizeHeel, SorvikeditBlendAreaSize,
                          SorvikeditBlendAreaSizeToe, SorvikeditBlendAreaSizeHeel})
    EnableEdit(s, !automatic);
  RestoreForEditing();
}

// ---- Showing

void TOLastNettoBruttoFeatureForm::ShowSkinPanel() {
  // The compact panel needs both this edition and a normal user; otherwise the standard tabs and
  // buttons stay in use.
  const bool compact = LastFormEdition() == kLastNetGrossEdition && LastFormNormalUser();
  panelSorvikNettoBruttoSkin->setVisible(compact);
  if (!compact) return;
  ShowPictureFile(ImageNetGross, NativePath(GetApplicationDir() + "images\\BrenmarkNetGross\\NetGross.bmp"));
  // The standard controls are hidden before adjustSize, so the form shrinks to the compact panel
  // and is placed at its final size.
  for (QWidget* w : std::initializer_list<QWidget*>{TC1, BtnOK, BtnCancel, BtnApply}) w->hide();
  panelSorvikNettoBruttoSkin->raise();
  adjustSize();
  PlaceLastFormPanel(*this, FAssemblyForm);
  RestoreForEditing();
  // Here values go the other way than in the edit handlers: the settings page holds the stored
  // values, and the compact controls are filled from it. Setting the combo box also brings the
  // distance panel in line through its change handler.
  SorvikEditSoleHeight->SetValue(editSoleHeight->GetValue());
  SorvikComboBoxPlacementMethod->setCurrentIndex(ComboBoxPlacementMethod->currentIndex());
  SorvikEditToeDist->SetValue(EditToeDist->GetValue());
  SorvikEditMiddleDist->SetValue(EditMiddleDist->GetValue());
  SorvikEditHeelDist->SetValue(EditHeelDist->GetValue());
}

void TOLastNettoBruttoFeatureForm::PlaceMeasuresWindow() {
  // Searches the application's windows for one that shows this document and has a GL view; the
  // first match is used. Without one the measures window stays where it is.
  for (QWidget* top : QApplication::topLevelWidgets())
    for (auto* window : top->findChildren<TAssyFormWindow*>()) {
      if (&window->Document() != FAssemblyForm || !window->GLWin) continue;
      QWidget* view = window->GLWin;
      // The window's lower right corner goes 3 pixels inside that of the view. For an 800 x 600
      // view at (100, 50) the corner is (897, 647), so a window of 300 x 200 moves to (597, 447).
      const QPoint corner = view->mapToGlobal(QPoint(view->width() - 3, view->height() - 3));
      const QSize size = FMeasures->frameGeometry().size();
      FMeasures->move(corner.x() - size.width(), corner.y() - size.height());
      return;
    }
}

void TOLastNettoBruttoFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  ShowSkinPanel();
  PlaceMeasuresWindow();
  // The input shape must be back before a missing cut line is placed on the output below.
  RestoreForEditing();
  try {
    // Only an empty line is placed, so a line the user has dragged survives hiding and showing the
    // form.
    if (FOutputModel && FCutLine.PointCount == 0) PlaceCutLine(*FOutputModel);
  } catch (const std::exception&) {
    HandleCurrentException();
  }
  RedrawView();
}

void TOLastNettoBruttoFeatureForm::FormHide() {
  TOFeatureForm::FormHide();
  // The measures window is separate from this one and would otherwise stay open; the difference
  // colours are likewise taken off the model.
  FMeasures->hide();
  ShowDifferenceColours(false);
}

// ---- Rebuild

void TOLastNettoBruttoFeatureForm::ApplyDifferenceMap(TSysModel& output, TGauge* gauge) {
  // The map compares the output with the input, so without an input, or with one model in both
  // roles, there is nothing to compare.
  if (!FInputModel || FInputModel == &output) return;
  TwyDifferenceMapComponentA& c = *FDifferenceMap;
  c.IModel = nullptr;
  c.OModel = &output;
  c.GridSize = 1.0f;
  // Both calls report failure by a non-zero result; it is turned into an exception carrying the
  // component's message, which ends the rebuild step.
  if (c.SetReferenceModel(FInputModel, nullptr, 0, 0) != 0) throw Exception(c.MessageText);
  c.MaxDistance = 200;
  c.SetLimitDistance(200);
  c.Detailed = true;
  c.ProgressGauge = gauge;
  // The map reports into the second half of the gauge, since the conversion has already run by
  // then.
  c.ProgressStart = 50;
  c.ProgressEnd = 100;
  output.ColorFlags = kNettoBruttoVertexColours;
  if (c.Execute() != 0) throw Exception(c.MessageText);
  // Summary figures and vertex values get the same factor, so they stay comparable: a distance of
  // 0.6 becomes 3.0 in both.
  for (float* f : {&c.MaxAbsDistance, &c.MeanDistance, &c.MeanAbsDistance}) *f *= kNettoBruttoScale;
  for (TSysVertex* v : output.Vertices) v->Value *= kNettoBruttoScale;
  const float sole = static_cast<float>(editSoleHeight->GetValue());
  // A sole height of 3.0 gives a tolerance of 0.3 and a range of 3.01. The small addition keeps a
  // value equal to the sole height inside the range.
  FColorMap->Tolerance = sole / 10;
  FColorMap->Range = sole + 0.01f;
  // The component lives as long as the form, while the gauge and this output belong to the current
  // call, so neither pointer is kept.
  c.OModel = nullptr;
  c.ProgressGauge = nullptr;
}

void TOLastNettoBruttoFeatureForm::ShowDifferenceColours(bool show) {
  // Automatic ranging is off, in keeping with the tolerance and range that ApplyDifferenceMap
  // derives from the sole height.
  ShowLastDifferenceColours(*FColorMap, FOutputModel, show, /*autoRange=*/false, kNettoBruttoVertexColours,
                            kNettoBruttoPlainColours);
}

void TOLastNettoBruttoFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsPlain, "Unable to build last netto/brutto (%s)", ""};
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    if (gauge) gauge->SetProgress(0);
    // A rebuild of a form never shown (or read back from a tree file) has
    // no cut line yet.
    if (FCutLine.PointCount == 0) PlaceCutLine(output);
    // The settings are read once and passed through the conversion, which also fills the two blend
    // lines; the sizes are then written back from the same copy.
    TLastNetGrossSettings s = Settings();
    ApplyLastNetToGross(output, FCutLine, s, FUpper, FLower);
    WriteBlendSizes(s);
    // Marks the output as a result. The next edit or left click therefore restores the input first
    // instead of working on the converted shape.
    SetApplyEnabled(false);
    ApplyDifferenceMap(output, gauge);
    // Comes after the map, because the colours are drawn from the vertex values it has just
    // written.
    ShowDifferenceColours(btnShowDifference->isChecked());
  };
  RunRebuildCycle(cycle);
  // A cycle can end as succeeded without an output model; this turns that case into a reported
  // failure.
  if (!FOutputModel && GetRebuildSucceeded()) {
    SetRebuildSucceeded(false);
    ReportRebuildFailure(cycle.Report, "Output model is NIL");
  }
  if (!GetRebuildSucceeded()) {
    // Blend lines from a failed or earlier build would no longer match the model, so they are not
    // left in the view.
    FUpper.Clear();
    FLower.Clear();
  }
}

// ---- The view

void TOLastNettoBruttoFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseDown(button, shift, x, y);
  if (!FAssemblyForm || !FOutputModel) return;
  // A left click on a result first brings back the input shape, so the pick below works on the
  // surface the cut line was placed on.
  if (button == mbLeft && !BtnApply->isEnabled()) RestoreForEditing();
  TVector3f origin{}, direction{};
  FAssemblyForm->ModelPointAt(origin, direction, nullptr, x, y);
  // If the click takes hold of the cut line, the model must be editable whichever button was used;
  // after a left click this call finds nothing left to do.
  if (FCutLine.MouseDown(button, shift, origin, direction, FOutputModel, nullptr, nullptr, 0)) RestoreForEditing();
  RedrawView();
}

bool TOLastNettoBruttoFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  // Only a move with the left button held can drag the line. The result is false even after a
  // drag; a move merely causes a redraw.
  if (!FAssemblyForm || !FOutputModel || !shift.Contains(ssLeft)) return false;
  // The cut line works in screen positions and asks the callback for the matching ray into the
  // model, so it needs no knowledge of the view.
  const bool moved = FCutLine.MouseMoveInDocument(
      shift, x, y, FOutputModel, nullptr,
      [this](TSysModel* model, int32_t px, int32_t py, TVector3f& o, TVector3f& d) {
        FAssemblyForm->ModelPointAt(o, d, model, px, py);
      },
      true, true);
  if (moved) RedrawView();
  return false;
}

void TOLastNettoBruttoFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseUp(button, shift, x, y);
  // The view is redrawn only if the cut line reports that the release concerned it.
  if (FCutLine.MouseUp(button, shift, x, y, FOutputModel)) RedrawView();
}

void TOLastNettoBruttoFeatureForm::OpenGLDraw(int32_t mode) {
  TOFeatureForm::OpenGLDraw(mode);
  // The lines are drawn in the pass with mode 0 only, so other passes do not see them.
  if (mode != 0 || !FAssemblyForm) return;
  // A start value for the view direction, replaced by the document's own in the next call.
  TVector3f view{0, 0, -1};
  FAssemblyForm->GetViewDirection(view);
  if (FCutLine.PointCount > 0) {
    FCutLine.Draw(view, 0, false, 1, 0, nullptr);
    FCutLine.DrawPoints();
  }
  // Both blend lines are empty while editing unless a preview was asked for, and empty lines are
  // skipped.
  for (TSysSpline* s : {&FUpper, &FLower})
    if (s->PointCount > 0) s->Draw(view, 0, false, 1, 0, nullptr);
}

// ---- Language

void TOLastNettoBruttoFeatureForm::UpdateLanguage() {
  TOFeatureForm::UpdateLanguage();
  // With signals blocked, rewriting the items and setting the index again cannot run the change
  // handler, which would write to the settings page.
  const QSignalBlocker block(SorvikComboBoxPlacementMethod);
  const int index = SorvikComboBoxPlacementMethod->currentIndex();
  // The item positions must match the order of the method list in the constructor; only the texts
  // change, not the meaning of the index.
  SorvikComboBoxPlacementMethod->setItemText(
      0, QString::fromStdString(BrenmarkText(FAssemblyForm, kNettoBruttoMostProminent)));
  SorvikComboBoxPlacementMethod->setItemText(
      1, QString::fromStdString(BrenmarkText(FAssemblyForm, kNettoBruttoFixedDistance)));
  SorvikComboBoxPlacementMethod->setCurrentIndex(index);
}

void TOLastNettoBruttoFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
  // Registers the same two texts that UpdateLanguage looks up, so the keys on both sides come from
  // the same constants.
  for (const char* text : {kNettoBruttoMostProminent, kNettoBruttoFixedDistance})
    RegisterBrenmarkText(FAssemblyForm, text, filter);
}

// ---- Registration

void RegisterLastNettoBruttoForm() {
  // The factory creates the form with the document as its owner; the string is the name under
  // which the class is requested.
  RegisterFeatureClass("TOLastNettoBruttoFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOLastNettoBruttoFeatureForm>(document); });
  RegisterTreeFileKind(afOLastNettoBrutto, ComponentStateRecord(afOLastNettoBrutto, 1));
}

namespace {
// Runs the registration during static initialisation; the constant itself carries no information.
const bool kOLastNettoBruttoFeatureFormRegistered = (RegisterLastNettoBruttoForm(), true);
}  // namespace
