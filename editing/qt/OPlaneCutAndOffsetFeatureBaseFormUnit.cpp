/*
 * Runs the editor in which the user cuts a model with a plane through three balls placed on it and
 * then shells the result by an offset. Settings travel from the controls into the feature, a
 * rebuild runs either the cut alone or cut and offset together as PlaneCutOnly says, and the
 * output mesh is then recoloured for view. Mouse handlers place and drag the balls; the
 * see-through preview built from them is cached in FPreview, dropped on a change and built again
 * while drawing. FLoadingSettings and FShowing hold back the change handlers while values are set
 * from code, so that filling the form starts no rebuilds. PlaneCutOnly has to be set before each
 * rebuild, and hiding the form clears it.
 */
#include "editing/qt/OPlaneCutAndOffsetFeatureBaseFormUnit.h"

#include <GL/gl.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>

#include "editing/BallPickingUnit.h"
#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "editing/qt/OTransformationFeatureBaseFormUnit.h"
#include "editing/qt/ProgressBarGaugeUnit.h"
#include "features/AssyFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/math/ColorScaleUnit.h"
#include "geometry/voSliceUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "meshops/wyDifferenceMapComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/qeModelSizeUnit.h"
#include "platform/Gauge.h"
#include "view/ibRenderer.h"
#include "view/niColorMapUnit.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

// The texts are data as well as captions: ReduceValue is matched against them as text and read
// back with toInt, so each entry after the first must be a plain decimal number. Index 0 stands
// for a ReduceValue of 0. kReductionCount bounds the search and must grow with the list.
constexpr const char* kReductions[] = {"[NONE]", "5000", "7500", "10000", "15000", "20000", "25000"};
constexpr int kReductionCount = 7;
// The model's colour modes: its own colour, or one per vertex.
constexpr uint8_t kModelColour = 1;
constexpr uint8_t kOPlaneCutAndOffsetFeatureBaseFormVertexColours = 4;
constexpr uint32_t kPreviewVertexColour = 0x808080;
// Flag bit taken off the output's vertices and facets once the first preview is built.
constexpr uint32_t kOPlaneCutAndOffsetFeatureBaseFormWorkMarks = 0x40;
// The colour scale of the offset: millimetres either side, and the band
// around zero that counts as on the input.
constexpr float kOPlaneCutAndOffsetFeatureBaseFormScaleRange = 1.1f;
constexpr float kOPlaneCutAndOffsetFeatureBaseFormScaleTolerance = 0.01f;
constexpr const char* kCaptionKey = "OPlaneCutAndOffsetFeatureBaseForm_Offset";
constexpr const char* kShowCaptionKey = "PlaneCutAndOffsetFeatureBaseForm_Offset";
// The display flag that draws a model's boundary loops: the cut model's rim
// would hide the section line.
constexpr uint8_t kOPlaneCutAndOffsetFeatureBaseFormShowBoundaries = 0x10;
// Colours as $BBGGRR with the alpha byte on top.
constexpr TColor kOPlaneCutAndOffsetFeatureBaseFormDraggedBallColour = static_cast<TColor>(0xFF00FFFFu);
constexpr TColor kOPlaneCutAndOffsetFeatureBaseFormBallColour = static_cast<TColor>(0xFFFF0000u);
constexpr TColor kArrowColour = static_cast<TColor>(0xFF808080u);
constexpr TColor kSectionColour = static_cast<TColor>(0xFF008000u);
// Read by the layout above: alpha 0x80, blue 0x80, green 0x80, red 0x20, so the disc is about half
// see-through once blending is on.
constexpr TColor kOPlaneCutAndOffsetFeatureBaseFormDiscColour = static_cast<TColor>(0x80808020u);
constexpr uint8_t kModelTransparency = 120;

// The slider counts hundredths of a millimetre: position 10 gives "0.10" and 100 gives "1.00".
QString OffsetText(int position) {
  char text[16];
  std::snprintf(text, sizeof text, "%1.2f", position / 100.0);
  return QString::fromLatin1(text);
}

// Makes a button that stays down. Nothing here ties two such buttons together; SetOffsetDown keeps
// the pair opposite.
QToolButton* NewSpeedButton(QWidget* parent, const char* name, const char* hint, bool down) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setToolTip(QString::fromLatin1(hint));
  button->setText(QString::fromLatin1(hint));
  button->setCheckable(true);
  button->setChecked(down);
  return button;
}

}  // namespace

TOPlaneCutAndOffsetFeatureBaseForm::TOPlaneCutAndOffsetFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Initialization"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_PlaneCutAndOffset_Initialization"));
  for (QPushButton* b : {BtnOK, BtnCancel, BtnApply}) b->hide();
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);

  GroupSettings = NewGroup(ClientPanel, "GroupSettings", "Settings", "!Mordana_Common_GroupSettings");
  auto* grid = new QGridLayout(GroupSettings);
  LabelCharPoint = NewLabel(GroupSettings, "LabelCharPoint", "Template", "!OPlaneCutAndOffset_Template");
  ComboBoxTemplates = new QComboBox(GroupSettings);
  ComboBoxTemplates->setObjectName(QStringLiteral("ComboBoxTemplates"));
  ComboBoxTemplates->addItem(QStringLiteral("[NONE]"));
  grid->addWidget(LabelCharPoint, 0, 0);
  grid->addWidget(ComboBoxTemplates, 0, 1, 1, 3);
  LabelOffset =
      NewLabel(GroupSettings, "LabelOffset", "Shell offset distance", "!OPlaneCutAndOffsetFeature_OffsetDistance");
  grid->addWidget(LabelOffset, 1, 0, 1, 4);
  TrackBarOffset = new QSlider(Qt::Horizontal, GroupSettings);
  TrackBarOffset->setObjectName(QStringLiteral("TrackBarOffset"));
  // Whole steps of 0.01 mm, so 0 to 100 covers 0 to 1.00 mm and the starting value 10 matches the
  // "0.1" first shown in TntLabel1.
  TrackBarOffset->setRange(0, 100);
  TrackBarOffset->setTickInterval(5);
  TrackBarOffset->setTickPosition(QSlider::TicksBelow);
  TrackBarOffset->setValue(10);
  TntProgressBar1 = new QProgressBar(GroupSettings);
  TntProgressBar1->setObjectName(QStringLiteral("TntProgressBar1"));
  TntProgressBar1->hide();
  FGaugeWrapper = NewProgressBarGauge(TntProgressBar1);
  TntLabel1 = NewLabel(GroupSettings, "TntLabel1", "0.1", "!OPlaneCutAndOffsetFeature_0Point1");
  TntLabel4 = NewLabel(GroupSettings, "TntLabel4", "mm", "!OPlaneCutAndOffsetFeature_mm");
  grid->addWidget(TrackBarOffset, 2, 0, 1, 2);
  // Shares the grid cells of the track bar, so one of the two must be hidden whenever the other
  // shows; BtnOffsetClick swaps them.
  grid->addWidget(TntProgressBar1, 2, 0, 1, 2);
  grid->addWidget(TntLabel1, 2, 2);
  grid->addWidget(TntLabel4, 2, 3);
  BtnPlaneCut = NewSpeedButton(GroupSettings, "BtnPlaneCut", "Show plane cut", true);
  BtnOffset = NewSpeedButton(GroupSettings, "BtnOffset", "Show offset", false);
  auto* modes = new QHBoxLayout;
  modes->addWidget(BtnPlaneCut);
  modes->addWidget(BtnOffset);
  grid->addLayout(modes, 3, 0, 1, 4);
  client->addWidget(GroupSettings);

  GroupAdvanced = NewGroup(ClientPanel, "GroupAdvanced", "Advanced", "!Ostrava_Common_GroupAdvanced");
  auto* advanced = new QGridLayout(GroupAdvanced);
  TntLabel2 = NewLabel(GroupAdvanced, "TntLabel2", "Plane cut offset", "!OPlaneCutAndOffsetFeature_Offset");
  SpinOffset = new TPBNumEdit(GroupAdvanced);
  SpinOffset->setObjectName(QStringLiteral("SpinOffset"));
  SpinOffset->SetMinValue(-1e6L);
  SpinOffset->SetMaxValue(1e6L);
  SpinOffset->SetDecimals(2);
  SpinOffset->SetIncrement(1.0);
  SpinOffset->SetValue(0);
  TntLabel3 = NewLabel(GroupAdvanced, "TntLabel3", "mm", "!OPlaneCutAndOffsetFeature_mm");
  advanced->addWidget(TntLabel2, 0, 0);
  advanced->addWidget(SpinOffset, 0, 1);
  advanced->addWidget(TntLabel3, 0, 2);
  ChboxSwapCut = NewCheckBox(GroupAdvanced, "ChboxSwapCut", "Swap plane cut direction", false,
                             "!OPlaneCutAndOffsetFeature_SwapCutDirection");
  advanced->addWidget(ChboxSwapCut, 1, 0, 1, 3);
  LabelTrianglesAfter =
      NewLabel(GroupAdvanced, "LabelTrianglesAfter", "Reduce triangles", "!OPlaneCutAndOffsetFeature_ReduceTriangles");
  ComboBoxTrianglesAfter = new QComboBox(GroupAdvanced);
  ComboBoxTrianglesAfter->setObjectName(QStringLiteral("ComboBoxTrianglesAfter"));
  for (const char* item : kReductions) ComboBoxTrianglesAfter->addItem(QString::fromLatin1(item));
  // Index 3 is "10000".
  ComboBoxTrianglesAfter->setCurrentIndex(3);
  advanced->addWidget(LabelTrianglesAfter, 2, 0);
  advanced->addWidget(ComboBoxTrianglesAfter, 2, 1, 1, 2);
  ChBoxColorMap =
      NewCheckBox(GroupAdvanced, "ChBoxColorMap", "Show color map", true, "!OPlaneCutAndOffsetFeature_ShowColorMap");
  // Stays disabled until an offset has succeeded, since before that the vertices carry no offset
  // colours to show.
  ChBoxColorMap->setEnabled(false);
  advanced->addWidget(ChBoxColorMap, 3, 0, 1, 3);
  BtnClear = NewButton(GroupAdvanced, "BtnClear", "Clear", "!Mordana_OPlaneCutAndOffsetFeature_Clear");
  BtnAuto = NewButton(GroupAdvanced, "BtnAuto", "Auto", "!Mordana_OPlaneCutAndOffsetFeature_Auto");
  advanced->addWidget(BtnClear, 4, 0);
  advanced->addWidget(BtnAuto, 4, 1);
  client->addWidget(GroupAdvanced);
  FitGroups({GroupSettings, GroupAdvanced}, [this] { adjustSize(); });

  // Connected after the starting values are set, so building the form runs none of these handlers.
  // The clicked and activated signals come from the user alone, while the slider's valueChanged
  // also follows setValue in code; that is why loading needs FLoadingSettings.
  connect(BtnPlaneCut, &QToolButton::clicked, this, [this] { BtnPlaneCutClick(); });
  connect(BtnOffset, &QToolButton::clicked, this, [this] { BtnOffsetClick(); });
  connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  connect(BtnAuto, &QPushButton::clicked, this, [this] { BtnAutoClick(); });
  connect(ComboBoxTemplates, &QComboBox::activated, this, [this] { ComboBoxTemplatesSelect(); });
  connect(ComboBoxTrianglesAfter, &QComboBox::activated, this, [this] { ComboBoxTrianglesAfterSelect(); });
  connect(TrackBarOffset, &QSlider::valueChanged, this, [this] { TrackBarOffsetChange(); });
  connect(ChboxSwapCut, &QCheckBox::clicked, this, [this] { ChboxSwapCutClick(); });
  connect(ChBoxColorMap, &QCheckBox::clicked, this, [this] { ChBoxColorMapClick(); });
  SpinOffset->OnChangeValue = [this](TObject*) { SpinOffsetChange(); };
}

TOPlaneCutAndOffsetFeatureBaseForm::~TOPlaneCutAndOffsetFeatureBaseForm() = default;

TGauge* TOPlaneCutAndOffsetFeatureBaseForm::GaugeWrapper() const { return FGaugeWrapper.get(); }

// The caption is kept in a field because the colour scale does not exist while the form is hidden;
// FormShow hands it over.
void TOPlaneCutAndOffsetFeatureBaseForm::UpdateLanguage() {
  TOFeatureBaseForm::UpdateLanguage();
  if (FAssemblyForm) FColorMapCaption = FAssemblyForm->Text(kCaptionKey, "Offset");
}

void TOPlaneCutAndOffsetFeatureBaseForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureBaseForm::RegisterLanguageKeys(filter);
  if (FAssemblyForm) FAssemblyForm->RegisterText(kCaptionKey, "Offset", filter);
}

// UpdatePreview returns early while a preview exists, so whatever moves a ball or the plane must
// call this, or the old section goes on being drawn. The next draw builds the new one.
void TOPlaneCutAndOffsetFeatureBaseForm::DropPreview() { FPreview.reset(); }

// Returns what a cancel has to run: the ball state taken by KeepBallHits now, then the drop of a
// preview that may belong to later positions. Without a feature the function is empty, and calling
// an empty std::function throws, so test it first. It holds this form by pointer and must not
// outlive it.
std::function<void()> TOPlaneCutAndOffsetFeatureBaseForm::KeepForCancel() {
  TOPlaneCutAndOffsetFeature* f = Feature();
  if (!f) return {};
  std::function<void()> balls = KeepBallHits(f->BallCount(), [f](int32_t i) { return f->Ball(i); });
  return [this, balls] {
    balls();
    DropPreview();
  };
}

// Does nothing while a preview exists, or until three balls have all hit the model. The plane
// comes from balls 0, 1 and 2, in that order.
void TOPlaneCutAndOffsetFeatureBaseForm::UpdatePreview() {
  TOPlaneCutAndOffsetFeature* f = Feature();
  TSysModel* model = PickModel();
  if (FPreview || !f || !model || f->BallCount() < 3) return;
  const TssaClosestSelection *b0 = f->Ball(0), *b1 = f->Ball(1), *b2 = f->Ball(2);
  if (!b0 || !b1 || !b2 || !b0->Found || !b1->Found || !b2->Found) return;
  FPreview = MakeBallPlanePreview(*model, b0->HitPoint, b1->HitPoint, b2->HitPoint,
                                  static_cast<float>(SpinOffset->GetValue()), /*nearestOnly=*/true);
}

// Mode 0 draws the solid parts, balls and arrows; the other modes draw the blended section, disc
// and model. The colour scale comes before the test of the cut button because it belongs to the
// offset, where that button is up.
void TOPlaneCutAndOffsetFeatureBaseForm::OpenGLDraw(int32_t mode) {
  if (FColorMap && FColorMap->Visible) FColorMap->Draw(mode == 1);
  TOPlaneCutAndOffsetFeature* f = Feature();
  // Balls and preview belong to the cut; the offset shows only its colours.
  if (!f || !BtnPlaneCut->isChecked()) return;
  UpdatePreview();
  if (mode == 0) {
    glEnable(GL_LIGHTING);
    const float radius = BallRadius();
    const float offset = static_cast<float>(SpinOffset->GetValue());
    for (int32_t i = 0; i < f->BallCount(); ++i) {
      const TssaClosestSelection* b = f->Ball(i);
      if (!b || !b->Found) continue;
      DrawSphere3D(b->HitPoint,
                   i == FDragged ? kOPlaneCutAndOffsetFeatureBaseFormDraggedBallColour
                                 : kOPlaneCutAndOffsetFeatureBaseFormBallColour,
                   10, radius);
      if (!FPreview || f->BallCount() != 3) continue;
      // The arrow starts on the preview's circle in the direction of the ball and ends at the ball
      // moved along the normal by the plane offset. With centre (0,0,0), radius 5, normal (0,0,1),
      // a ball at (5,0,0) and offset 2, it runs from (5,0,0) to (5,0,2).
      const TVector3f toBall = VectorNormalize3f(VectorSub3f(b->HitPoint, FPreview->Centre));
      const TVector3f from = VectorAdd3f(FPreview->Centre, VectorScale3f(toBall, FPreview->Radius));
      DrawArrow3D(from, VectorAdd3f(b->HitPoint, VectorScale3f(FPreview->Normal, offset)), kArrowColour, kArrowColour,
                  30, 0.8f, 0.2f);
    }
    return;
  }
  if (!FPreview) return;
  // Looking down the negative z axis is the fallback when there is no assembly form to ask.
  TVector3f viewDirection{0, 0, -1};
  if (FAssemblyForm) FAssemblyForm->GetViewDirection(viewDirection);
  DrawTransparent(viewDirection);
}

// Uses the feature and FPreview without testing them; OpenGLDraw has checked both before it calls.
// Blended surfaces depend on drawing order, so the disc and the model are held as two lambdas and
// run in the order the view asks for.
void TOPlaneCutAndOffsetFeatureBaseForm::DrawTransparent(const TVector3f& viewDirection) {
  TOPlaneCutAndOffsetFeature* f = Feature();
  if (FPreview->Section) DrawSliceLayer3D(*FPreview->Section, kSectionColour, 2);
  const auto disc = [this] {
    glEnable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    // Set 0.01 back along the normal, off the plane through the centre, and 0.2 wider than the
    // circle.
    DrawDisc3D(VectorSub3f(FPreview->Centre, VectorScale3f(FPreview->Normal, 0.01f)), FPreview->Normal,
               kOPlaneCutAndOffsetFeatureBaseFormDiscColour, FPreview->Radius + 0.2f);
    glEnable(GL_LIGHTING);
  };
  const auto model = [this, &viewDirection] {
    if (!FDisplayModel) return;
    FDisplayModel->DisplayFlags &= static_cast<uint8_t>(~kOPlaneCutAndOffsetFeatureBaseFormShowBoundaries);
    // Sorted again at each draw because the order depends on where the viewer looks from.
    // FDisplayModel is the form's own copy, so neither the sorting nor the cleared flag touches
    // the feature's input.
    FDisplayModel->SortFacetsByDepth(viewDirection);
    DrawSysModel(FDisplayModel.get(), viewDirection, 1, /*Wireframe=*/false, 1, nullptr, /*Lighting=*/true, 1.0f);
  };
  // The disc goes first when it lies behind the model as seen from the
  // viewer.
  const float facing = VectorDot3f(viewDirection, FPreview->Normal);
  // With view direction (0,0,-1) and normal (0,0,-1) facing is 1: the disc goes first, or the
  // model first if the cut is swapped. Seen exactly edge on, facing is 0 and the model goes first
  // either way.
  if ((facing > 0 && !f->SwapCutDirection) || (facing < 0 && f->SwapCutDirection)) {
    disc();
    model();
  } else {
    model();
    disc();
  }
}

// Null both when no feature is attached and when it is of another type, so callers test the
// result.
TOPlaneCutAndOffsetFeature* TOPlaneCutAndOffsetFeatureBaseForm::Feature() const {
  return dynamic_cast<TOPlaneCutAndOffsetFeature*>(GetFeature());
}

// ---- Settings

void TOPlaneCutAndOffsetFeatureBaseForm::GetSettingsFromFeature() {
  TOPlaneCutAndOffsetFeature* f = Feature();
  if (!f) return;
  // Setting the slider below emits valueChanged; without the flag its handler would write
  // half-loaded values back and mark the settings as changed.
  FLoadingSettings = true;
  ChboxSwapCut->setChecked(f->SwapCutDirection);
  SpinOffset->SetValue(f->PlaneOffset);
  // Rounded, not cut off, because the float product can land just beside a whole step: 28.99999
  // must give 29, not 28. The slider holds the result within 0 to 100, so an offset of 1.5 shows
  // as 1.00.
  TrackBarOffset->setValue(static_cast<int>(std::nearbyint(f->OffsetValue * 100)));
  TntLabel1->setText(OffsetText(TrackBarOffset->value()));
  if (f->ReduceValue == 0) ComboBoxTrianglesAfter->setCurrentIndex(0);
  // A ReduceValue of 7500 selects index 2. A value that is not in the list leaves the selection as
  // it was.
  for (int i = 1; i < kReductionCount; ++i)
    if (QString::number(f->ReduceValue) == QLatin1String(kReductions[i])) ComboBoxTrianglesAfter->setCurrentIndex(i);
  // "[NONE]", then the templates on offer: the active ones, and an inactive
  // one only when it is the feature's own and allowed for the ear.
  ComboBoxTemplates->clear();
  ComboBoxTemplates->addItem(QStringLiteral("[NONE]"));
  ComboBoxTemplates->setCurrentIndex(0);
  const THearingInstrumentMaterialsFile* materials = f->MaterialsFile;
  if (materials && materials->GetTemplateOffset()) {
    const TTemplateOffsetList& list = *materials->GetTemplateOffset();
    for (int32_t i = 0; i < list.Count(); ++i) {
      const TTemplateOffset* t = list.Items(i);
      if (!t) continue;
      const bool own =
          t->ID == f->TemplateID && f->GetEar() && t->GetRestriction()->IsSatisfied(*f->GetEar(), *materials);
      if (!t->Active && !own) continue;
      // The ID travels as the item's data, so the choice is read back by ID and does not depend on
      // the name shown.
      ComboBoxTemplates->addItem(QString::fromStdString(t->Name), QString::fromStdString(t->ID));
      if (!f->TemplateID.empty() && t->ID == f->TemplateID)
        ComboBoxTemplates->setCurrentIndex(ComboBoxTemplates->count() - 1);
    }
  }
  // Still at "[NONE]" when no template is set or the feature's own is not on offer; the slider
  // then governs the offset. In the second case the next CopySettingsToFeature stores an empty
  // TemplateID.
  const bool own = ComboBoxTemplates->currentIndex() <= 0;
  for (QWidget* w : {static_cast<QWidget*>(TrackBarOffset), static_cast<QWidget*>(LabelOffset),
                     static_cast<QWidget*>(TntLabel1), static_cast<QWidget*>(TntLabel4)})
    w->setEnabled(own);
  FLoadingSettings = false;
}

// Writes all settings from the controls at once, ahead of a rebuild. It does nothing during
// loading, when the controls hold a mix of old and new values.
void TOPlaneCutAndOffsetFeatureBaseForm::CopySettingsToFeature() {
  TOPlaneCutAndOffsetFeature* f = Feature();
  if (!f || FLoadingSettings) return;
  f->SwapCutDirection = ChboxSwapCut->isChecked();
  f->PlaneOffset = static_cast<float>(SpinOffset->GetValue());
  f->OffsetValue = static_cast<float>(TrackBarOffset->value() / 100.0);
  const int reduction = ComboBoxTrianglesAfter->currentIndex();
  // "[NONE]" must be caught by its index; the other entries convert directly, so "15000" gives
  // 15000.
  f->ReduceValue = reduction <= 0 ? 0 : ComboBoxTrianglesAfter->currentText().toInt();
  f->TemplateID =
      ComboBoxTemplates->currentIndex() > 0 ? ComboBoxTemplates->currentData().toString().toStdString() : std::string();
}

// ---- Modes

void TOPlaneCutAndOffsetFeatureBaseForm::SetOffsetDown(bool down) {
  // setChecked emits no clicked signal, so this changes the pair without running either button's
  // handler.
  BtnOffset->setChecked(down);
  BtnPlaneCut->setChecked(!down);
}

void TOPlaneCutAndOffsetFeatureBaseForm::Redraw() {
  if (FAssemblyForm) FAssemblyForm->InvalidateView();
}

// Turns the offset's colours off and runs the cut alone. PlaneCutOnly must be set before
// BtnApplyClick, which would otherwise run with the mode left by the last offset.
void TOPlaneCutAndOffsetFeatureBaseForm::EnterPlaneCutMode() {
  ChBoxColorMap->setEnabled(false);
  if (FColorMap) FColorMap->Visible = false;
  if (TOPlaneCutAndOffsetFeature* f = Feature()) {
    f->PlaneCutOnly = true;
    if (TSysModel* output = f->OutputMesh()) output->ColorFlags = kModelColour;
  }
  // The cut preview; OK afterwards runs the whole operation.
  BtnApplyClick();
  // The offset is still to be run after a cut preview, so there remains something to apply.
  SetApplyEnabled(true);
  Redraw();
}

// A click on the button while it is down has already released it; SetOffsetDown presses it again,
// so it behaves like a radio button.
void TOPlaneCutAndOffsetFeatureBaseForm::BtnPlaneCutClick() {
  SetOffsetDown(false);
  EnterPlaneCutMode();
}

// Runs cut and offset together and ends in one of three ways: cancelled goes back to the cut as it
// stood, failed runs the cut again, and success shows the coloured result.
void TOPlaneCutAndOffsetFeatureBaseForm::BtnOffsetClick() {
  TOPlaneCutAndOffsetFeature* f = Feature();
  if (!f || !BtnOffset->isChecked()) return;
  SetOffsetDown(true);
  CopySettingsToFeature();
  // On this editor's gauge the progress bar stands in for the track bar
  // while the offset runs.
  const bool ownGauge = f->GetGauge() == FGaugeWrapper.get();
  if (ownGauge) {
    TrackBarOffset->hide();
    TntProgressBar1->show();
  }
  // Must come before the rebuild, which would otherwise stop at the cut.
  f->PlaneCutOnly = false;
  RebuildFeature();
  if (ownGauge) {
    TntProgressBar1->hide();
    TrackBarOffset->show();
  }
  if (RebuildCancelled()) {
    // The cut preview is back as it was.
    f->PlaneCutOnly = true;
    SetOffsetDown(false);
    Redraw();
    return;
  }
  // Tested after the cancel, which needs no new rebuild. Here the cut is run afresh, so the view
  // returns to a cut preview.
  if (!f->GetRebuildSucceeded()) {
    SetOffsetDown(false);
    EnterPlaneCutMode();
    return;
  }
  if (TSysModel* output = f->OutputMesh()) output->ColorFlags = kOPlaneCutAndOffsetFeatureBaseFormVertexColours;
  // The result now matches the settings; the setting handlers enable Apply again when one of them
  // changes.
  SetApplyEnabled(false);
  ChBoxColorMap->setEnabled(true);
  if (FColorMap) FColorMap->Visible = ChBoxColorMap->isChecked();
  ColourOffset();
  Redraw();
}

// Switches between the two colour modes without measuring again: the colours stay on the vertices.
// The map shows only while "Show offset" is down as well as the box ticked.
void TOPlaneCutAndOffsetFeatureBaseForm::ChBoxColorMapClick() {
  TOPlaneCutAndOffsetFeature* f = Feature();
  TSysModel* output = f ? f->OutputMesh() : nullptr;
  if (!output) return;
  const bool shown = BtnOffset->isChecked() && ChBoxColorMap->isChecked();
  output->ColorFlags = shown ? kOPlaneCutAndOffsetFeatureBaseFormVertexColours : kModelColour;
  if (FColorMap) FColorMap->Visible = shown;
  output->RenderInvalid = 1;
  Redraw();
}

// Measures the output against the input model and turns each output vertex's Value into a colour.
// It needs a finished offset in the output, so it runs after a successful rebuild.
void TOPlaneCutAndOffsetFeatureBaseForm::ColourOffset() {
  TOPlaneCutAndOffsetFeature* f = Feature();
  TSysModel* output = f ? f->OutputMesh() : nullptr;
  if (!output || !f->GetInputModel()) return;
  TwyDifferenceMapComponentA map;
  map.IModel = nullptr;
  map.OModel = output;
  map.Detailed = true;
  map.GridSize = 1.0f;
  map.MaxDistance = 10000.0f;
  map.SetLimitDistance(0.01f);
  map.SetReferenceModel(f->GetInputModel(), nullptr, 0, 100);
  map.Execute();
  // Colour mode 4 shows the vertex colours; the scale window draws the
  // legend of the same scale.
  for (TSysVertex* v : output->Vertices)
    v->VertexColor = ColorScaleContinuous(
        0, FColorMap ? FColorMap->AboveColor : 0x00004F, FColorMap ? FColorMap->BelowColor : 0x5F003F, v->Value,
        kOPlaneCutAndOffsetFeatureBaseFormScaleTolerance, kOPlaneCutAndOffsetFeatureBaseFormScaleRange, 0.3f);
  if (FColorMap) FColorMap->UpdateColors();
  // The vertices are coloured even when the box is unticked, so ticking it later needs just the
  // change of mode.
  output->ColorFlags = ChBoxColorMap->isChecked() ? kOPlaneCutAndOffsetFeatureBaseFormVertexColours : kModelColour;
  output->TransparencyLevel = f->GetInputModel()->TransparencyLevel;
  output->RenderInvalid = 1;
}

// ---- Controls

void TOPlaneCutAndOffsetFeatureBaseForm::ComboBoxTemplatesSelect() {
  TOPlaneCutAndOffsetFeature* f = Feature();
  const bool none = ComboBoxTemplates->currentIndex() <= 0;
  if (f) f->TemplateID = none ? std::string() : ComboBoxTemplates->currentData().toString().toStdString();
  // A template decides the offset itself.
  for (QWidget* w : {static_cast<QWidget*>(TrackBarOffset), static_cast<QWidget*>(LabelOffset),
                     static_cast<QWidget*>(TntLabel1), static_cast<QWidget*>(TntLabel4)})
    w->setEnabled(none);
  // The offset on show belongs to the old template. The button must come up, because
  // BtnOffsetClick acts on a click that presses it; left down, the next click would release it and
  // run nothing.
  BtnOffset->setChecked(false);
  SetApplyEnabled(true);
}

void TOPlaneCutAndOffsetFeatureBaseForm::TrackBarOffsetChange() {
  TntLabel1->setText(OffsetText(TrackBarOffset->value()));
  // The label is set before this test, so it follows values loaded from the feature too.
  if (FLoadingSettings) return;
  if (TOPlaneCutAndOffsetFeature* f = Feature()) f->OffsetValue = static_cast<float>(TrackBarOffset->value() / 100.0);
  BtnOffset->setChecked(false);
  SetApplyEnabled(true);
}

void TOPlaneCutAndOffsetFeatureBaseForm::ComboBoxTrianglesAfterSelect() {
  if (TOPlaneCutAndOffsetFeature* f = Feature()) {
    const int i = ComboBoxTrianglesAfter->currentIndex();
    f->ReduceValue = i <= 0 ? 0 : ComboBoxTrianglesAfter->currentText().toInt();
  }
  // As with a new template, the offset shown is out of date and the button has to be up for the
  // next click to run it.
  BtnOffset->setChecked(false);
  SetApplyEnabled(true);
}

void TOPlaneCutAndOffsetFeatureBaseForm::ChboxSwapCutClick() {
  // Stored before BtnPlaneCutClick, whose cut has to use the new direction.
  if (TOPlaneCutAndOffsetFeature* f = Feature()) f->SwapCutDirection = ChboxSwapCut->isChecked();
  BtnPlaneCutClick();
  SetApplyEnabled(true);
}

void TOPlaneCutAndOffsetFeatureBaseForm::SpinOffsetChange() {
  // Dropped even while loading, since the preview was built with the old plane offset.
  DropPreview();
  if (FLoadingSettings) return;
  if (TOPlaneCutAndOffsetFeature* f = Feature()) f->PlaneOffset = static_cast<float>(SpinOffset->GetValue());
  SetOffsetDown(false);
  // While the form is being shown, FormShow runs the cut itself, and a second one from here would
  // be wasted.
  if (!FShowing) {
    BtnPlaneCutClick();
    Redraw();
  }
}

void TOPlaneCutAndOffsetFeatureBaseForm::BtnClearClick() {
  SetOffsetDown(false);
  // Comes before the balls are cleared: a rebuild without balls places new ones, as BtnAutoClick
  // relies on, and would undo the clearing.
  EnterPlaneCutMode();
  TOPlaneCutAndOffsetFeature* f = Feature();
  if (!f) return;
  f->ClearBalls();
  // Puts the whole input back into the output, so the view shows the model uncut.
  if (TSysModel* output = f->OutputMesh(); output && f->GetInputModel()) output->Assign(*f->GetInputModel());
  f->PlaneOffset = 0;
  // Keeps SpinOffsetChange from running a cut, which would place balls again just after they were
  // removed.
  FLoadingSettings = true;
  SpinOffset->SetValue(0);
  FLoadingSettings = false;
  DropPreview();
  Redraw();
}

void TOPlaneCutAndOffsetFeatureBaseForm::BtnAutoClick() {
  TOPlaneCutAndOffsetFeature* f = Feature();
  if (!f) return;
  f->PlaneCutOnly = true;
  // The old balls must go before the rebuild, or the cut would use them instead of finding its
  // own.
  f->ClearBalls();
  // With no balls the inner cut places them itself.
  RebuildFeature();
  if (TSysModel* output = f->OutputMesh())
    output->DisplayFlags &= static_cast<uint8_t>(~kOPlaneCutAndOffsetFeatureBaseFormShowBoundaries);
  DropPreview();
  Redraw();
}

// The editor mostly works with the cut alone; clearing the flag first makes OK run cut and offset.
void TOPlaneCutAndOffsetFeatureBaseForm::BtnOKClick() {
  if (TOPlaneCutAndOffsetFeature* f = Feature()) f->PlaneCutOnly = false;
  TOFeatureBaseForm::BtnOKClick();
}

// ---- Balls

TSysModel* TOPlaneCutAndOffsetFeatureBaseForm::PickModel() const {
  // The uncut input comes first so that balls can also be put where the output has been cut away;
  // the output serves when there is no input.
  TOPlaneCutAndOffsetFeature* f = Feature();
  if (!f) return nullptr;
  return f->GetInputModel() ? f->GetInputModel() : f->OutputMesh();
}

// The feature's own radius counts only when it is marked as fixed; otherwise the size FormShow
// took from the model is used.
float TOPlaneCutAndOffsetFeatureBaseForm::BallRadius() const {
  TOPlaneCutAndOffsetFeature* f = Feature();
  return f && f->FixedControlPointRadius ? f->ControlPointRadius : FDefaultBallRadius;
}

void TOPlaneCutAndOffsetFeatureBaseForm::UserMouseDown(TMouseButton button, TShiftState /*shift*/, int32_t x,
                                                       int32_t y) {
  TOPlaneCutAndOffsetFeature* f = Feature();
  if (button != mbLeft || !FAssemblyForm || !f || !BtnPlaneCut->isChecked()) return;
  TSysModel* model = PickModel();
  if (!model) return;
  TVector3f origin, direction;
  FAssemblyForm->ModelPointAt(origin, direction, model, x, y);
  direction = VectorNormalize3f(direction);
  // The first three clicks add balls. From then on a click picks up the ball near the ray, and a
  // negative FDragged means none is held.
  if (f->BallCount() >= 3) {
    FDragged = BallNearRay(
        f->BallCount(), [f](int32_t i) { return f->Ball(i); }, origin, direction, BallRadius());
  } else if (TssaClosestSelection* b = f->AddBall(*model, origin, direction); b && b->Found) {
    // The new ball is held at once, so the user can place and adjust it in one press.
    FDragged = f->BallCount() - 1;
    DropPreview();
  } else if (b) {
    // The ball is in the list even when the ray missed the model. It is removed so that the count
    // includes hits alone and reaching three means a plane can be laid.
    f->DeleteBall(f->BallCount() - 1);
  }
  Redraw();
}

bool TOPlaneCutAndOffsetFeatureBaseForm::UserMouseMove(TShiftState shift, int32_t x, int32_t y) {
  const bool result = TOFeatureBaseForm::UserMouseMove(shift, x, y);
  TOPlaneCutAndOffsetFeature* f = Feature();
  // The base class has already handled the move, and its result is returned on each path whether
  // or not a ball is dragged.
  if (!shift.Contains(ssLeft) || !f || !FAssemblyForm || FDragged < 0 || !BtnPlaneCut->isChecked()) return result;
  TssaClosestSelection* b = f->Ball(FDragged);
  TSysModel* model = PickModel();
  if (!b || !model) return result;
  TVector3f origin, direction;
  FAssemblyForm->ModelPointAt(origin, direction, model, x, y);
  // Off the model the ball stays where it last hit.
  if (MoveBallAlongRay(*b, *model, origin, VectorNormalize3f(direction))) DropPreview();
  Redraw();
  return result;
}

void TOPlaneCutAndOffsetFeatureBaseForm::UserMouseUp(TMouseButton /*button*/, TShiftState /*shift*/, int32_t /*x*/,
                                                     int32_t /*y*/) {
  // Releases the held ball. The cut runs here and not during the drag, where just the preview
  // follows; with fewer than three balls there is no plane and nothing is rebuilt.
  FDragged = -1;
  TOPlaneCutAndOffsetFeature* f = Feature();
  if (f && f->BallCount() == 3) {
    CopySettingsToFeature();
    f->PlaneCutOnly = true;
    RebuildFeature();
    DropPreview();
  }
  Redraw();
}

// ---- Show and hide

void TOPlaneCutAndOffsetFeatureBaseForm::FormShow() {
  // Stays set to the end of the method, so that a change of the plane offset on the way starts no
  // cut of its own.
  FShowing = true;
  if (FirstShow() && FAssemblyForm) FAssemblyForm->ApplyTheme(AsObject());
  FColorMap = std::make_unique<TniColorMap>();
  TOFeatureBaseForm::FormShow();
  TOPlaneCutAndOffsetFeature* f = Feature();
  FDragged = -1;
  FDisplayModel.reset();
  if (f && f->GetInputModel()) {
    // A copy of the uncut input, made see-through for the preview; the feature's model keeps its
    // own transparency and flags.
    FDisplayModel = std::make_unique<TSysModel>();
    FDisplayModel->Assign(*f->GetInputModel());
    FDisplayModel->TransparencyLevel = kModelTransparency;
  }
  if (TSysModel* model = PickModel()) FDefaultBallRadius = ModelSizeOnePercent(*model);
  // Written as a negated test so that a size that is not a number falls back to 1 as well as zero
  // or a negative one.
  if (!(FDefaultBallRadius > 0)) FDefaultBallRadius = 1;
  // The result shows in the model node after the feature.
  if (FTreeItem)
    if (TFeatureTreeItem* next = FTreeItem->GetNext(); next && IsModelNodeKind(TAssyForm::KindOf(next)))
      if (IFeatureInterface* node = GetFeatureInterface(next->GetData())) node->SetVisible(true);
  if (f) {
    // The cut preview, once.
    CopySettingsToFeature();
    f->PlaneCutOnly = true;
    RebuildFeature();
    DropPreview();
    UpdatePreview();
    if (TSysModel* output = f->OutputMesh()) {
      // Clears what earlier work left on the vertices, so the cut preview starts in one colour and
      // with a Value of 0.
      for (TSysVertex* v : output->Vertices) {
        v->VertexColor = kPreviewVertexColour;
        v->Value = 0;
        v->Tag = 0;
        v->Flags &= ~kOPlaneCutAndOffsetFeatureBaseFormWorkMarks;
      }
      for (TSysFacet* facet : output->Facets) facet->Flags &= ~kOPlaneCutAndOffsetFeatureBaseFormWorkMarks;
      output->ColorFlags = kModelColour;
    }
    // The scale of the offset, hidden until "Show offset".
    TniColorMap& c = *FColorMap;
    c.SetCaption(FColorMapCaption);
    c.ColoredModel = f->OutputMesh();
    // The scale shown with the model carries the caption of this show's
    // language; the stored one names it until then.
    c.SetCaption(FAssemblyForm ? FAssemblyForm->Text(kShowCaptionKey, "Offset") : std::string("Offset"));
    // The limits are fixed, from the same two constants ColourOffset uses, so the legend matches
    // the vertex colours. A range changed in one place must change in the other.
    c.AutoRange = false;
    c.UseTexture = false;
    c.ScaleType = 0;
    c.ColorScale_Legal = kOPlaneCutAndOffsetFeatureBaseFormScaleTolerance;
    c.ColorScale_Max = kOPlaneCutAndOffsetFeatureBaseFormScaleRange;
    if (TRenderer* renderer = FAssemblyForm ? FAssemblyForm->GetRenderer() : nullptr) {
      c.View = renderer->View;
      c.TextureHandler = renderer->TextureHandler;
    }
    c.ShowColorScale = true;
    c.Visible = false;
  }
  SetApplyEnabled(true);
  Redraw();
  FShowing = false;
}

// Outside the editor a rebuild has to run cut and offset, so PlaneCutOnly must not stay set. The
// scale, the preview and the display copy live only while the form is shown and are made anew,
// which is why other methods test them for null.
void TOPlaneCutAndOffsetFeatureBaseForm::FormHide() {
  TOFeatureBaseForm::FormHide();
  if (TOPlaneCutAndOffsetFeature* f = Feature()) {
    f->PlaneCutOnly = false;
    f->ResetOutputColours();
  }
  FColorMap.reset();
  FPreview.reset();
  FDisplayModel.reset();
}

void RegisterPlaneCutAndOffsetEditor() {
  RegisterEditingEditor<TOPlaneCutAndOffsetFeatureBaseForm>("TOPlaneCutAndOffsetFeatureBaseForm");
}

namespace {
// The comma expression registers the editor during static initialisation; the constant exists for
// that effect and its value is always true.
const bool kOPlaneCutAndOffsetFeatureBaseFormRegistered = (RegisterPlaneCutAndOffsetEditor(), true);
}  // namespace
