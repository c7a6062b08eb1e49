/*
 * Shows measures of a last for a given shoe size and draws them over the output model. Rebuild
 * hands size and output to FMeasures, computes, and ShowValues fills the rows; OpenGLDraw later
 * reads the same FMeasures, so the overlay shows the values of the latest compute. Rows,
 * FRowLabels and FRowChecks share the index of the measures list, which is why RebuildRows must
 * follow a change of definitions. The check boxes only choose what is drawn and trigger a redraw,
 * not a new compute. Static registration at the end makes the form and its tree-file record known.
 */
#include "lasts/qt/OLastMeasureFeatureFormUnit.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "features/AssyFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/niUtilUnit.h"
#include "lasts/LastMeasuresUnit.h"
#include "lasts/qt/LastFormPanelUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "view/GLOverlayDrawing.h"
#include "view/qt/ValueEdits.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TOLastMeasureFeatureForm);

namespace {

// ShowEditionLayout compares this with LastFormEdition(); in other editions the form keeps its
// tabs and buttons.
constexpr int kLastMeasureEdition = 9;
const char* const kLastMeasurePrefix = "OMeasure_";
const char* const kLastMeasureUnable = "Unable to measure last";
// RegisterLanguageKeys puts kLastMeasurePrefix before each entry to form its key, so changing a
// text here also changes the key its translation is found under. The last entry doubles as the
// failure text of Rebuild.
const char* const kLastMeasureTexts[] = {"Anatomy heel (R)",        "mm",
                                         "Anatomy ball (S)",        "Toe height (T)",
                                         "Joint girth (G)",         "Lower instep girth (I)",
                                         "Instep girth (U)",        "Joint volume (H)",
                                         "Entrance volume (D)",     "Bottom length (A)",
                                         "Bottom shank length (Q)", "Bottom width (C)",
                                         kLastMeasureUnable};

// The measure kinds the overlay draws.
enum : int32_t {
  // These numbers are the keys handed to FindByKind, so they have to agree with the kinds held in
  // the measures list and cannot be renumbered here alone.
  kLastMeasureKindJointGirth = 1,
  kLastMeasureKindLowerInstep = 2,
  kLastMeasureKindBottomLength = 3,
  kLastMeasureKindEntrance = 4,
  kLastMeasureKindJointVolume = 5,
  kLastMeasureKindBottomWidth = 6,
  kLastMeasureKindBottomShank = 7,
  kLastMeasureKindAnatomyHeel = 8,
  kLastMeasureKindAnatomyBall = 9,
  kLastMeasureKindToeHeight = 10,
  kLastMeasureKindInstepGirth = 11,
};

constexpr TColor kLastMeasureBlack = 0;

// The control point of the curve with the greatest (Highest) or smallest Y.
bool LastMeasureExtremePoint(const TSysSpline* curve, bool highest, TVector3f& p) {
  if (!curve || curve->PointCount == 0) return false;
  // The flag lets the first vertex in whatever p held on entry, so the caller's start value never
  // takes part. The comparisons are strict, so of several vertices at the same height the earliest
  // one wins.
  bool first = true;
  for (const TSysVertex* v : curve->Points())
    if (first || (highest ? v->Y > p.Y : v->Y < p.Y)) {
      p = v->Position();
      first = false;
    }
  return true;
}

// The point of the curve's control polygon at Fraction of its length.
bool LastMeasurePointAlong(const TSysSpline* curve, float fraction, TVector3f& p) {
  // Two passes: the first sums the segment lengths, the second walks the same segments until the
  // wanted length is used up. A single vertex has no segment, so at least two are required.
  if (!curve || curve->PointCount < 2) return false;
  float total = 0;
  const TSysVertex* previous = nullptr;
  for (const TSysVertex* v : curve->Points()) {
    if (previous) total += VectorLength3f(VectorSub3f(v->Position(), previous->Position()));
    previous = v;
  }
  // With vertices at 0, 4 and 10 on a line and a fraction of 0.5, left starts at 5. The first
  // segment (4) is too short and leaves 1; the second (6) holds it, giving the point at 4 + 6 *
  // 1/6 = 5.
  float left = total * fraction;
  previous = nullptr;
  for (const TSysVertex* v : curve->Points()) {
    if (previous) {
      const TVector3f d = VectorSub3f(v->Position(), previous->Position());
      const float length = VectorLength3f(d);
      // The test for a positive length skips coinciding vertices, which would otherwise lead to a
      // division by zero when left is 0.
      if (length >= left && length > 0) {
        p = VectorAdd3f(previous->Position(), VectorScale3f(d, left / length));
        return true;
      }
      left -= length;
    }
    previous = v;
  }
  // Reached when rounding leaves a small rest after the last segment, or when the whole curve has
  // no length; the end point then stands for the result.
  p = curve->LastPoint->Position();
  return true;
}

// The format must take exactly one floating-point argument. Text beyond 95 characters is cut off
// by snprintf rather than written past the buffer.
std::string LastMeasureMm(const char* format, float value) {
  char text[96];
  std::snprintf(text, sizeof text, format, static_cast<double>(value));
  return text;
}

// The joint girth's vertical offset in model units; 0 without definitions.
float LastMeasureJointOffset(const TniLastMeasurementDefinitions* definitions) {
  // The key is tested before the value is read, so definitions without it count as no offset.
  // Dividing by kLastLengthFactor is the reverse of the multiplication used below wherever a model
  // length becomes a millimetre label.
  return definitions && definitions->IsPresent("JOINTGIRTH_VERTICAL_OFFSET")
             ? GetJointGirthVerticalOffset(definitions) / kLastLengthFactor
             : 0.0f;
}

// J: where the line T-H meets the joint-girth plane lowered by the offset.
bool LastMeasureShankPoint(const TVector3f& t, const TVector3f& h, const TniLastSectionMeasure& g, float offset,
                           TVector3f& j) {
  // The offset is taken off along Y, not along the plane's normal, so for a sloping plane the
  // shift measured square to the plane is smaller than the offset.
  const TVector3f planePoint = VectorSub3f(g.PlanePoint, {0, offset, 0});
  const TVector3f th = VectorSub3f(h, t);
  const float across = VectorDot3f(th, g.PlaneNormal);
  // A line parallel to the plane has no single crossing. The negated comparison also rejects a
  // NaN, which a plain "less or equal" test would let through.
  if (!(std::fabs(across) > 1e-9f)) return false;
  // With T at x = 0, H at x = 10 and a plane at x = 4 facing along X, across is 10 and f is 0.4,
  // so J lies at x = 4. f is not limited to 0..1, so J may fall outside the stretch from T to H.
  const float f = VectorDot3f(VectorSub3f(planePoint, t), g.PlaneNormal) / across;
  j = VectorAdd3f(t, VectorScale3f(th, f));
  return true;
}

// The first crossing of the curve with the measure's plane.
bool LastMeasureCentreCrossing(const TSysSpline& centre, const TniLastSectionMeasure& m, TVector3f& p, float& arc) {
  // A normal of zero length describes no plane, so the measure is treated as having no crossing
  // and p and arc stay as they were.
  if (!(VectorLength3f(m.PlaneNormal) > 0)) return false;
  TSysVertex* v = nullptr;
  return FirstSplinePlaneCrossing(centre, m.PlanePoint, m.PlaneNormal, p, arc, v);
}

TVector3f LastMeasureUnit(const TVector3f& v) {
  // A zero vector comes back unchanged, which keeps NaN out of the drawing code that uses the
  // result as a direction.
  const float length = VectorLength3f(v);
  return length > 0 ? VectorScale3f(v, 1 / length) : v;
}

}  // namespace

// The measures list starts without definitions, and the rows are not built here: they come with
// RebuildRows, from the first show or from SetDefinitions.
TOLastMeasureFeatureForm::TOLastMeasureFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window), FMeasures(std::make_unique<TniLastMeasures>(nullptr)) {
  setWindowTitle(QStringLiteral("Last measure"));
  QWidget* p = PanelSettings;
  auto* settings = new QVBoxLayout(p);
  GroupBox1 = new QGroupBox(QStringLiteral("Measures"), p);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setMinimumWidth(270);
  settings->addWidget(GroupBox1);
  panelExtraInfo = new QWidget(p);
  panelExtraInfo->setObjectName(QStringLiteral("panelExtraInfo"));
  auto* extra = new QGridLayout(panelExtraInfo);
  editSize = NewRangeEdit<TPBNumEdit>(panelExtraInfo, "editSize", 0, 100, 41.0, 1);
  AddRow(extra, "LabelSize", "Shoe size", editSize);
  chboxShowExtra = NewCheckBox(panelExtraInfo, "chboxShowExtra", "Show extra measures", false);
  extra->addWidget(chboxShowExtra, extra->rowCount(), 0, 1, 2);
  chboxShowCalculations = NewCheckBox(panelExtraInfo, "chboxShowCalculations", "Show calculations", false);
  // Calculations are a detail of the extra drawing, so this box stays disabled until
  // chboxShowExtra is ticked; chboxClick and FormShow keep that rule.
  chboxShowCalculations->setEnabled(false);
  extra->addWidget(chboxShowCalculations, extra->rowCount(), 0, 1, 2);
  settings->addWidget(panelExtraInfo);
  settings->addStretch(1);
  for (QCheckBox* box : {chboxShowExtra, chboxShowCalculations})
    connect(box, &QCheckBox::clicked, this, [this] { chboxClick(); });
}

// Defined here and not in the header, because the header only forward-declares TniLastMeasures and
// unique_ptr needs the complete type to delete it.
TOLastMeasureFeatureForm::~TOLastMeasureFeatureForm() = default;

void TOLastMeasureFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
  for (const char* text : kLastMeasureTexts)
    RegisterBrenmarkText(FAssemblyForm, std::string(kLastMeasurePrefix) + text, filter);
}

// ---- Rows

void TOLastMeasureFeatureForm::RebuildRows() {
  // Deleting a widget removes it from its parent's child list, so the loop runs over a copy of
  // that list. Children that are not widgets, such as a layout, are left alone.
  const QObjectList children = GroupBox1->children();
  for (QObject* child : children)
    if (child->isWidgetType()) delete child;
  // Both vectors hold plain pointers to the widgets just deleted, so they must be emptied before
  // anything reads a row again.
  FRowLabels.clear();
  FRowChecks.clear();
  // A small font, so that the captions fit the rows' 140 pixels.
  QFont small = GroupBox1->font();
  small.setPixelSize(10);
  int y = 20;
  // Rows are placed by hand, 20 pixels apart: three measures sit at y = 20, 40 and 60, and the
  // group box then gets a minimum height of 80.
  for (int32_t i = 0; i < FMeasures->Count(); ++i) {
    const TniLastMeasure* m = FMeasures->GetItem(i);
    auto* value = new QLabel(QStringLiteral("-"), GroupBox1);
    value->setObjectName(QStringLiteral("MeasureValue%1").arg(i));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setFont(small);
    value->setGeometry(190, y, 72, 17);
    // A child added to a parent that is already visible stays hidden until it is shown itself, and
    // the rows can be rebuilt while the form is open.
    value->show();
    auto* check = new QCheckBox(QString::fromStdString(m->Caption), GroupBox1);
    check->setObjectName(QStringLiteral("MeasureCheck%1").arg(i));
    // The reversed direction puts the box to the right of its caption, next to the value column.
    check->setLayoutDirection(Qt::RightToLeft);
    check->setGeometry(8, y, 140, 17);
    check->setFont(small);
    // New rows start ticked, so earlier choices are not carried over a rebuild of the rows, which
    // includes each FormShow.
    check->setChecked(true);
    check->show();
    connect(check, &QCheckBox::clicked, this, [this] { chboxClick(); });
    FRowLabels.push_back(value);
    FRowChecks.push_back(check);
    y += 20;
  }
  GroupBox1->setMinimumHeight(y);
  ShowValues();
}

void TOLastMeasureFeatureForm::ShowValues() {
  for (int32_t i = 0; i < FMeasures->Count(); ++i) {
    // Rebuild can call this before the form was ever shown, when there are values but no rows; the
    // loop then ends at once.
    if (static_cast<size_t>(i) >= FRowLabels.size() || static_cast<size_t>(i) >= FRowChecks.size()) break;
    // A negative value means there is no result and shows as a dash, while 0 is a real value and
    // shows as "0.0 mm".
    const float value = FMeasures->GetItem(i)->Value;
    FRowLabels[static_cast<size_t>(i)]->setText(value < 0 ? QStringLiteral("-")
                                                          : QString::fromStdString(LastMeasureMm("%.1f mm", value)));
  }
}

void TOLastMeasureFeatureForm::SetDefinitions(const TniLastMeasurementDefinitions* definitions) {
  // The list has to change first, since RebuildRows takes captions and row count from it.
  FMeasures->SetDefinitions(definitions);
  RebuildRows();
}

float TOLastMeasureFeatureForm::GetMeasureValue(int32_t kind) const {
  int32_t index = -1;
  const TniLastMeasure* m = FMeasures->FindByKind(kind, index);
  // The -1 for a missing kind falls in the negative range that ShowValues and the drawing code
  // treat as no value.
  return m ? m->Value : -1;
}

bool TOLastMeasureFeatureForm::Ticked(const TniLastMeasure* measure) const {
  if (!measure) return false;
  // The measure is found by address to get its row index. A measure without a row counts as not
  // ticked, so no measure label is drawn before the rows exist.
  for (int32_t i = 0; i < FMeasures->Count(); ++i)
    if (FMeasures->GetItem(i) == measure)
      return static_cast<size_t>(i) < FRowChecks.size() && FRowChecks[static_cast<size_t>(i)]->isChecked();
  return false;
}

// ---- Rebuild and buttons

void TOLastMeasureFeatureForm::SetTransparency() {
  if (!FOutputModel) return;
  FOutputModel->TransparencyLevel = chboxShowExtra->isChecked() ? kExtraTransparency : 0;
  FOutputModel->TransparencyMode = 0;
}

void TOLastMeasureFeatureForm::chboxClick() {
  // Shared by the row boxes and the two extra boxes. A redraw is enough, because the drawing code
  // reads the box states itself and the computed values do not depend on them.
  chboxShowCalculations->setEnabled(chboxShowExtra->isChecked());
  SetTransparency();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOLastMeasureFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsTranslated, std::string("Brenmark_") + kLastMeasurePrefix + kLastMeasureUnable,
                  kLastMeasureUnable};
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    if (gauge) gauge->SetProgress(0);
    FMeasures->ShoeSize = static_cast<float>(editSize->GetValue());
    // Source and target are the same model: the measures are taken from the output and written
    // back to it, and the overlay later looks up its named curves on FOutputModel.
    FMeasures->SourceModel = &output;
    FMeasures->TargetModel = &output;
    FMeasures->Compute();
    ShowValues();
    SetTransparency();
    if (gauge) gauge->SetProgress(100);
  };
  RunRebuildCycle(cycle);
}

void TOLastMeasureFeatureForm::BtnOKClick() {
  // The transparency only serves the construction drawing, so after the base class has closed the
  // form it is taken off the model that stays behind. BtnCancelClick does the same.
  TOFeatureForm::BtnOKClick();
  if (FOutputModel) FOutputModel->TransparencyLevel = 0;
}

void TOLastMeasureFeatureForm::BtnCancelClick() {
  TOFeatureForm::BtnCancelClick();
  if (FOutputModel) FOutputModel->TransparencyLevel = 0;
}

void TOLastMeasureFeatureForm::ShowEditionLayout() {
  // All three conditions must hold: this edition, a normal user and a document to place the panel
  // against. The tabs are then removed from the last index down, so that a removal does not shift
  // an index still to be visited.
  if (LastFormEdition() != kLastMeasureEdition || !LastFormNormalUser() || !FAssemblyForm) return;
  // Only the settings page, the measure rows and the extra panel under
  // them: the edition drives the form, so neither the tabs nor the buttons
  // show.
  for (int i = TC1->count() - 1; i >= 0; --i)
    if (TC1->widget(i) != PanelSettings) TC1->removeTab(i);
  // removeTab takes a page out of the tab widget without deleting it, so pointers to controls on
  // the removed pages stay valid.
  TC1->tabBar()->hide();
  TC1->setDocumentMode(true);
  for (QWidget* w : std::initializer_list<QWidget*>{BtnOK, BtnCancel, BtnApply}) w->hide();
  // The form's client area is the page.
  if (QLayout* frame = layout()) {
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    // Activating the layout applies the new margins now rather than at the next event, so
    // PlaceLastFormPanel works with settled sizes.
    frame->activate();
  }
  PlaceLastFormPanel(*this, FAssemblyForm);
}

void TOLastMeasureFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  // The layout is reduced first, then the rows are built, and last the calculations box is brought
  // in line with the extra box.
  ShowEditionLayout();
  RebuildRows();
  chboxShowCalculations->setEnabled(chboxShowExtra->isChecked());
}

// ---- The overlay

std::string TOLastMeasureFeatureForm::OverlayText(const TniLastMeasure& measure) {
  // A caption "Joint girth (G)" with the value 247.36 gives "Joint girth (G): 247.4 mm".
  return measure.Caption + ": " + LastMeasureMm("%3.1f ", measure.Value) + "mm";
}

TVector3f TOLastMeasureFeatureForm::LeaderLabelPoint(const TVector3f& point, const TVector3f& centre, float pixelSize) {
  // For a point at (0, 5, 0), a centre at the origin and a pixel size of 0.1, the label goes 30 *
  // 0.1 = 3 units further out, to (0, 8, 0).
  TVector3f away = VectorSub3f(point, centre);
  const float length = VectorLength3f(away);
  away = length > 0 ? VectorScale3f(away, 1 / length) : TVector3f{0, 1, 0};
  return VectorAdd3f(point, VectorScale3f(away, 30 * pixelSize));
}

void TOLastMeasureFeatureForm::DrawLeader(TwyOpenGLWindowComponentA& view, const TVector3f& point,
                                          const TniLastMeasure& measure) {
  TVector3f centre{0, 0, 0};
  // Leaders point away from the middle of the lower instep curve, so labels fan out around the
  // last. Without that curve the origin serves as the centre.
  if (const TSysSpline* lower = FindLastCurve(FOutputModel, "lowerinstepgirthCrv")) lower->GetCenter(centre);
  // Taking the pixel size at the point itself keeps the leader about 30 pixels long on screen at
  // different zoom levels.
  const TVector3f at = LeaderLabelPoint(point, centre, PixelSizeAtPoint(point, view));
  GLDrawLine(point, at, kLastMeasureBlack, 1);
  GLDrawText3D(at, OverlayText(measure), kLastMeasureBlack, view);
}

void TOLastMeasureFeatureForm::DrawMeasures(TwyOpenGLWindowComponentA& view, bool normalPass) {
  int32_t index = -1;
  // Null stands for both "not in the list" and "not ticked", so the drawing code below needs a
  // single test. index is only there to satisfy FindByKind.
  const auto ticked = [&](int32_t kind) -> const TniLastMeasure* {
    const TniLastMeasure* m = FMeasures->FindByKind(kind, index);
    return Ticked(m) ? m : nullptr;
  };
  for (const int32_t kind : {kLastMeasureKindAnatomyHeel, kLastMeasureKindAnatomyBall}) {
    const auto* m = dynamic_cast<const TniLastHeightMeasure*>(ticked(kind));
    if (!m || !(m->Value > 0)) continue;
    GLDrawLine(m->EndA, m->EndB, kLastMeasureBlack, 1);
    // The cross product with Z gives a direction square to the edge within the XY plane. For an
    // edge of (2, 0, 0) it is (0, 2, 0), which is then scaled to the measure's value in model
    // units. Swapping EndA and EndB would turn the offset to the other side.
    TVector3f side = VectorCross3f({0, 0, 1}, VectorSub3f(m->EndA, m->EndB));
    const float length = VectorLength3f(side);
    if (length > 0) side = VectorScale3f(side, m->Value / kLastLengthFactor / length);
    const TVector3f a = VectorAdd3f(m->EndA, side), b = VectorAdd3f(m->EndB, side);
    GLDrawLine(a, b, kLastMeasureBlack, 1);
    GLDrawLine(m->EndA, a, kLastMeasureBlack, 2);
    GLDrawLine(m->EndB, b, kLastMeasureBlack, 2);
    DrawLeader(view, VectorScale3f(VectorAdd3f(a, b), 0.5f), *m);
  }
  if (const auto* m = dynamic_cast<const TniLastHeightMeasure*>(ticked(kLastMeasureKindToeHeight)); m && m->Value > 0) {
    GLDrawLine(m->EndA, m->EndB, kLastMeasureBlack, 1);
    DrawLeader(view, VectorScale3f(VectorAdd3f(m->EndA, m->EndB), 0.5f), *m);
  }
  // Each girth label hangs on the top or bottom vertex of its curve, which spreads the labels over
  // both sides of the last.
  const struct {
    int32_t Kind;
    const char* Curve;
    bool Highest;
  } girths[] = {{kLastMeasureKindJointGirth, "jointgirthCrv", true},
                {kLastMeasureKindJointVolume, "jointvolumeCrv", true},
                {kLastMeasureKindEntrance, "entrancevolumeCrv", true},
                {kLastMeasureKindLowerInstep, "lowerinstepgirthCrv", false},
                {kLastMeasureKindInstepGirth, "instepgirthCrv", false}};
  for (const auto& g : girths) {
    const TniLastMeasure* m = ticked(g.Kind);
    TVector3f p{};
    if (m && m->Value >= 0 && LastMeasureExtremePoint(FindLastCurve(FOutputModel, g.Curve), g.Highest, p))
      DrawLeader(view, p, *m);
  }
  // The bottom measures are drawn only in the pass OpenGLDraw reports with mode 0; the measures
  // above appear in other passes too.
  if (!normalPass) return;
  // Length and shank use the same curve, so different fractions, 0.25 and 0.5, keep their labels
  // apart.
  const struct {
    int32_t Kind;
    const char* Curve;
    float Fraction;
  } lengths[] = {{kLastMeasureKindBottomLength, "bottomLengthCrv", 0.25f},
                 {kLastMeasureKindBottomShank, "bottomLengthCrv", 0.5f},
                 {kLastMeasureKindBottomWidth, "bottomWidthCrv", 0.5f}};
  for (const auto& l : lengths) {
    const TniLastMeasure* m = ticked(l.Kind);
    TVector3f p{};
    if (m && m->Value >= 0 && LastMeasurePointAlong(FindLastCurve(FOutputModel, l.Curve), l.Fraction, p))
      DrawLeader(view, p, *m);
  }
}

void TOLastMeasureFeatureForm::DrawConstruction(TwyOpenGLWindowComponentA& view) {
  TVector3f t{}, h{};
  // Everything below hangs on the two feather ends T and H, so without them the construction is
  // left out altogether.
  if (!GetInnerFeatherEnds(FOutputModel, t, h)) return;
  const bool calculations = chboxShowCalculations->isChecked();
  const TniLastMeasurementDefinitions* definitions = FMeasures->Definitions.get();
  GLDrawLine({t.X, 0, t.Z}, {h.X, 0, h.Z}, kLastMeasureBlack, 2);
  GLDrawLine(t, {t.X, 0, t.Z}, kLastMeasureBlack, 1);
  GLDrawLine(t, h, kLastMeasureBlack, 1);
  int32_t index = -1;
  if (const auto* r =
          dynamic_cast<const TniLastHeightMeasure*>(FMeasures->FindByKind(kLastMeasureKindAnatomyHeel, index))) {
    // Taking Z from H puts both ends of the dimension at the same Z, and a and b share Y = 1, so
    // the length shown is purely the distance in X.
    const TVector3f k{r->EndA.X, r->EndA.Y, h.Z};
    GLDrawLine(k, {k.X, 1, k.Z}, kLastMeasureBlack, 1);
    const TVector3f a{k.X, 1, k.Z}, b{h.X, 1, h.Z};
    const float mm = kLastLengthFactor * VectorLength3f(VectorSub3f(a, b));
    // With calculations on, the formula is only a fixed text in front; the number is still the
    // measured distance.
    DrawDimension3D(view, a, b, LastMeasureMm(calculations ? "SHOESIZE-2 = %3.1f mm " : "%3.1f mm ", mm), 30, 0.3f,
                    0.02f, 50, kLastMeasureBlack);
    GLDrawLine(r->EndA, r->EndB, kLastMeasureBlack, 1);
  }
  if (const auto* s =
          dynamic_cast<const TniLastHeightMeasure*>(FMeasures->FindByKind(kLastMeasureKindAnatomyBall, index)))
    GLDrawLine(s->EndA, s->EndB, kLastMeasureBlack, 1);
  if (const auto* g =
          dynamic_cast<const TniLastSectionMeasure*>(FMeasures->FindByKind(kLastMeasureKindJointGirth, index))) {
    TVector3f j{};
    if (LastMeasureShankPoint(t, h, *g, LastMeasureJointOffset(definitions), j)) {
      // Both ends drop by the same h.Y + 1, so the dimension line stays parallel to H-J and
      // equally long. With h.Y = 2 and j.Y = 5 the ends land at -1 and 2.
      const TVector3f hDown{h.X, h.Y - (h.Y + 1), h.Z}, jDown{j.X, j.Y - (h.Y + 1), j.Z};
      GLDrawLine(h, hDown, kLastMeasureBlack, 1);
      GLDrawLine(j, jDown, kLastMeasureBlack, 1);
      const float mm = kLastLengthFactor * VectorLength3f(VectorSub3f(h, j));
      const std::string text = calculations && definitions
                                   ? definitions->Lookup("SHANKLENGTH") + LastMeasureMm(" = %3.1f mm ", mm)
                                   : LastMeasureMm("%3.1f mm ", mm);
      DrawDimension3D(view, hDown, jDown, text, 30, 0.3f, 0.02f, 50, kLastMeasureBlack);
    }
  }
  const TCentreConstruction c = CentreConstruction(calculations);
  if (!c.Valid) return;
  for (const TVector3f& p : {c.Joint, c.LowerInstep, c.Entrance})
    GLDrawLine(p, VectorAdd3f(p, c.Tick), kLastMeasureBlack, 1);
  DrawDimension3D(view, VectorAdd3f(c.Joint, c.Tick), VectorAdd3f(c.LowerInstep, c.Tick), c.JointLowerText, 30, 0.3f,
                  0.02f, 50, kLastMeasureBlack);
  DrawDimension3D(view, VectorAdd3f(c.LowerInstep, c.Tick), VectorAdd3f(c.Entrance, c.Tick), c.LowerEntranceText, 30,
                  0.3f, 0.02f, 50, kLastMeasureBlack);
  if (!c.HasOffset) return;
  GLDrawLine(c.J, c.U, kLastMeasureBlack, 1);
  GLDrawLine(c.U, c.Joint, kLastMeasureBlack, 1);
  // TowardToe has unit length, so this leg of the angle is 3 units long, twice the arc's radius.
  GLDrawLine(c.U, VectorAdd3f(c.U, VectorScale3f(c.TowardToe, 3)), kLastMeasureBlack, 1);
  const TVector3f toCrossing = LastMeasureUnit(VectorSub3f(c.Joint, c.U));
  constexpr int32_t kArcSegments = 10;
  constexpr float kArcRadius = 1.5f;
  GLDrawAngleArc(c.U, c.TowardToe, toCrossing, kArcRadius, kLastMeasureBlack, 1, kArcSegments, false);
  // The same arguments as for the drawn arc give its 11 points, so point 5, halfway along, puts
  // the angle text right on the arc.
  TVector3f arc[kArcSegments + 1];
  AngleArcPoints(c.U, c.TowardToe, toCrossing, kArcRadius, kArcSegments, false, arc);
  GLDrawText3D(arc[kArcSegments / 2], c.AngleText, kLastMeasureBlack, view);
  GLDrawText3D(VectorScale3f(VectorAdd3f(c.J, c.U), 0.5f), c.OffsetText, kLastMeasureBlack, view);
}

TOLastMeasureFeatureForm::TCentreConstruction TOLastMeasureFeatureForm::CentreConstruction(bool calculations) const {
  TCentreConstruction c;
  int32_t index = -1;
  // The cast gives null for a kind that is absent and for one held by another class, so one null
  // test covers both.
  const auto section = [&](int32_t kind) {
    return dynamic_cast<const TniLastSectionMeasure*>(FMeasures->FindByKind(kind, index));
  };
  const TniLastSectionMeasure* joint = section(kLastMeasureKindJointGirth);
  const TniLastSectionMeasure* volume = section(kLastMeasureKindJointVolume);
  const TniLastSectionMeasure* lower = section(kLastMeasureKindLowerInstep);
  const TniLastSectionMeasure* entrance = section(kLastMeasureKindEntrance);
  const TSysSpline* centre = FindLastCurve(FOutputModel, "centreCrv");
  // The joint volume measure is needed only for the tick direction, yet without it the whole
  // construction stays invalid.
  if (!joint || !volume || !lower || !entrance || !centre) return c;
  if (!LastMeasureCentreCrossing(*centre, *joint, c.Joint, c.ArcJoint) ||
      !LastMeasureCentreCrossing(*centre, *lower, c.LowerInstep, c.ArcLowerInstep))
    return c;
  if (!LastMeasureCentreCrossing(*centre, *entrance, c.Entrance, c.ArcEntrance)) {
    // Short of the entrance plane: the curve's upper end and its whole length.
    const TVector3f a = centre->FirstPoint->Position(), b = centre->LastPoint->Position();
    c.Entrance = a.Y > b.Y ? a : b;
    c.ArcEntrance = SplineLengthToVertex(*centre, nullptr);
  }
  // The two plane normals are averaged and turned by 90 degrees in the XY plane: a sum along (1,
  // 0, 0) gives a tick of (0, 2, 0).
  const TVector3f sum = LastMeasureUnit(VectorAdd3f(volume->PlaneNormal, lower->PlaneNormal));
  c.Tick = VectorScale3f(TVector3f{-sum.Y, sum.X, sum.Z}, 2);
  const TniLastMeasurementDefinitions* definitions = FMeasures->Definitions.get();
  const auto label = [&](const char* key, float arcs) {
    const float mm = kLastLengthFactor * arcs;
    return calculations && definitions ? definitions->Lookup(key) + LastMeasureMm(" = %3.1f mm", mm)
                                       : LastMeasureMm("%3.1f mm", mm);
  };
  // The distances are differences of arc lengths, so they follow the curve instead of the straight
  // line: arcs of 12 and 17 give 5 units, times kLastLengthFactor.
  c.JointLowerText = label("JOINTGIRTH_LOWERINSTEP_DISTANCE", c.ArcLowerInstep - c.ArcJoint);
  c.LowerEntranceText = label("LOWERINSTEP_INSTEP_DISTANCE", c.ArcEntrance - c.ArcLowerInstep);
  // Set before the offset part, so a failure further down still leaves the two distances to be
  // drawn.
  c.Valid = true;
  TVector3f t{}, h{};
  const float offset = LastMeasureJointOffset(definitions);
  if (!definitions || !GetInnerFeatherEnds(FOutputModel, t, h) || !LastMeasureShankPoint(t, h, *joint, offset, c.J))
    return c;
  // Raising J by the offset undoes the lowering in LastMeasureShankPoint, so U lies on the
  // joint-girth plane itself.
  c.U = VectorAdd3f(c.J, {0, offset, 0});
  c.TowardToe = LastMeasureUnit(VectorSub3f(t, c.J));
  const TVector3f toCrossing = LastMeasureUnit(VectorSub3f(c.Joint, c.U));
  // Rounding can push the product of two unit vectors slightly past 1, where acos returns NaN.
  // Perpendicular directions give 0 and so 90.0 degrees.
  const float cosine = std::clamp(VectorDot3f(c.TowardToe, toCrossing), -1.0f, 1.0f);
  c.AngleDegrees = static_cast<float>(std::acos(double(cosine)) * 180.0 / M_PI);
  c.AngleText = LastMeasureMm("%3.1f", c.AngleDegrees);
  c.OffsetText = LastMeasureMm("%2.1f mm", offset * kLastLengthFactor);
  c.HasOffset = true;
  return c;
}

void TOLastMeasureFeatureForm::OpenGLDraw(int32_t mode) {
  TOFeatureForm::OpenGLDraw(mode);
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr;
  if (!view || !FOutputModel || !isVisible()) return;
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  // Depth writes are off while the overlay is drawn, so its lines do not hide what is drawn after
  // them.
  glDepthMask(GL_FALSE);
  if (chboxShowExtra->isChecked()) DrawConstruction(*view);
  DrawMeasures(*view, mode == 0);
  // This has to be switched back on: with the mask off, even clearing the depth buffer has no
  // effect.
  glDepthMask(GL_TRUE);
}

// ---- The tree-file record: the general boxes in a block to 512 bytes.

namespace {

TFixedRecordLayout LastMeasureRecordLayout() {
  TFixedRecordLayout layout;
  layout.Kind = afOLastMeasure;
  // The block is what remains of 512 bytes after the data offset, so a record keeps a fixed total
  // size.
  layout.BlockSize = static_cast<int32_t>(512 - kTreeFileDataOffset);
  using T = TFixedFieldType;
  // The byte positions belong to the stored format; moving a field would make existing records
  // read back wrongly.
  layout.Fields = {ControlField(0, T::Bool, "ChBoxKeyFeature"), ControlField(1, T::Bool, "ChBoxShowGauge"),
                   ControlField(2, T::Bool, "ChBoxOnlySelected")};
  return layout;
}

}  // namespace

void RegisterLastMeasureForm() {
  RegisterFeatureClass("TOLastMeasureFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOLastMeasureFeatureForm>(document); });
  RegisterTreeFileKind(afOLastMeasure, FixedRecord(LastMeasureRecordLayout()));
}

namespace {
// The comma expression runs the registration while static objects are initialised, so the form is
// known without an explicit call.
const bool kOLastMeasureFeatureFormRegistered = (RegisterLastMeasureForm(), true);
}  // namespace
