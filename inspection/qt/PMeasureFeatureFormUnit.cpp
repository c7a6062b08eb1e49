/*
 * Lets the user put two marks on the visible models and measures between them. Showing the form
 * gathers those models into one pick model; a left click then becomes a ray that places a mark or,
 * once there are two, grabs one close to it. Mouse moves drag the grabbed mark and a release lets
 * go. The marks' Found flag carries the grabbed state from the mouse handlers to the drawing,
 * which shows the distance or, during a drag, projected lengths and angles. Settings and marks go
 * into a tree-file record registered at start.
 */
#include "inspection/qt/PMeasureFeatureFormUnit.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/DocumentViewHooks.h"
#include "features/FeatureTree.h"
#include "features/qt/AssyFormWindowQt.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "inspection/qt/PresentationFormFieldsUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/FormatText.h"
#include "platform/Streams.h"
#include "view/qt/ValueEdits.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TPMeasureFeatureForm);

namespace {

// Both the registration and the lookup build their keys from this prefix, so changing it leaves
// existing translations unfound.
constexpr const char* kKeyPrefix = "Brenmark_PMeasure_";
// The texts of the result lines, translated under kKeyPrefix.
constexpr const char* kTexts[] = {"Measure start", "Measure end", "Not set", "Distance", "mm", "inch"};

// A TColor keeps red in the lowest byte, then green, then blue: 0x0000FF is pure red and 0xFF0000
// pure blue.
QColor PMeasureFeatureFormToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

void PaintPanel(QPushButton* button, TColor color) {
  // The caption stays readable on the panel's colour.
  const QColor panel = PMeasureFeatureFormToQColor(color);
  const char* text = panel.lightness() < 128 ? "white" : "black";
  button->setStyleSheet(QStringLiteral("background-color: %1; color: %2").arg(panel.name(), QLatin1String(text)));
}

// Projects the point onto the line and measures what is left over. The direction must have length
// 1, because t is not divided by its squared length. For p (3, 4, 0), the origin at zero and
// direction (1, 0, 0), t is 3, the rest is (0, 4, 0) and the result 16. The line runs both ways,
// so points behind the origin count too.
float SquaredDistanceToLine(const TVector3f& p, const TVector3f& origin, const TVector3f& direction) {
  const double vx = double(p.X) - origin.X, vy = double(p.Y) - origin.Y, vz = double(p.Z) - origin.Z;
  const double t = vx * direction.X + vy * direction.Y + vz * direction.Z;
  const double dx = vx - t * direction.X, dy = vy - t * direction.Y, dz = vz - t * direction.Z;
  return static_cast<float>(dx * dx + dy * dy + dz * dz);
}

// The coordinates widen to double before the subtraction, so close points with large coordinates
// lose no further digits in the difference.
double Distance(const TVector3f& a, const TVector3f& b) {
  const double dx = double(b.X) - a.X, dy = double(b.Y) - a.Y, dz = double(b.Z) - a.Z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

TVector3f Plus(const TVector3f& a, const TVector3f& b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }
TVector3f Minus(const TVector3f& a, const TVector3f& b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z}; }

// A position in window coordinates: X and Y in pixels counted from the lower left, Z the depth
// that Unproject needs to find the way back.
struct TWindowPoint {
  double X = 0, Y = 0, Z = 0;
};

TWindowPoint Project(const TVector3f& p, const TGLMatrices& m) {
  TWindowPoint w;
  gluProject(p.X, p.Y, p.Z, m.ModelView, m.Projection, m.Viewport, &w.X, &w.Y, &w.Z);
  return w;
}

// The inverse of Project under the same matrices. Passing on the depth of a projected point gives
// a model point at that same depth, which is how offsets in pixels become offsets in the model.
TVector3f Unproject(double x, double y, double z, const TGLMatrices& m) {
  double px = 0, py = 0, pz = 0;
  gluUnProject(x, y, z, m.ModelView, m.Projection, m.Viewport, &px, &py, &pz);
  return {static_cast<float>(px), static_cast<float>(py), static_cast<float>(pz)};
}

// Takes radians; the unit is the index in ComboBoxAngleUnit: 0 for 360 to the circle, 1 for 400
// and 2 for radians. A quarter of pi gives 45, 50 or 0.785.
std::string AngleText(double angle, int32_t unit) {
  constexpr double kPi = 3.14159265358979323846;
  if (unit == 1) return Format("%f", {angle * 200 / kPi});
  if (unit == 2) return Format("%1.3f", {angle});
  return Format("%f", {angle * 180 / kPi});
}

}  // namespace

// Builds a right triangle over the two marks as the viewer sees them: both are moved onto one
// plane across the normal, and the corner lies level with the start and in line with the end on
// screen. Lengths are taken in the model, angles in window pixels. It reads neither the form nor
// OpenGL's current state; the caller hands in matrices, units and scaling.
TMeasureExtraInfo ComputeMeasureExtraInfo(const TVector3f& p0, const TVector3f& p1, const TVector3f& normal,
                                          const TGLMatrices& matrices, bool inches, int32_t angleUnit, double scaling) {
  // Has to convert as InUnit does, or the figures shown during a drag would differ from the plain
  // dimension drawn after it.
  const auto inUnit = [inches, scaling](double length) { return (inches ? length / 25.4 : length) * scaling; };
  const char* unit = inches ? " inch." : " mm.";
  const auto onPlane = [&normal](const TVector3f& p) {
    // Moves the point along the normal until their dot product is 199, which holds for a normal of
    // length 1. With normal (0, 0, 1) and point (1, 2, 50), k is 149 and the point lands at (1, 2,
    // 199).
    const float k = 199 - (normal.X * p.X + normal.Y * p.Y + normal.Z * p.Z);
    return TVector3f{p.X + normal.X * k, p.Y + normal.Y * k, p.Z + normal.Z * k};
  };
  TMeasureExtraInfo info;
  info.Start = onPlane(p0);
  info.End = onPlane(p1);
  const TWindowPoint w0 = Project(info.Start, matrices);
  const TWindowPoint w1 = Project(info.End, matrices);
  const TVector3f a = Unproject(w0.X, w0.Y, w0.Z, matrices);
  // Takes the end's x with the start's y and depth, so this point lies straight across the screen
  // from the start. Only its offset from the start, itself sent through the same round trip, is
  // added to info.Start, so the rounding of that trip largely cancels out.
  const TVector3f b = Unproject(w1.X, w0.Y, w0.Z, matrices);
  info.Corner = Plus(info.Start, Minus(b, a));

  const double dp = Distance(info.Start, info.End);
  // The drawn text holds two lengths, the true distance between the marks and, after the slash,
  // the distance between their projections. The label below shows the projected one alone.
  info.DiagonalText = Format("%f/%f", {inUnit(Distance(p0, p1)), inUnit(dp)});
  info.LabelDiagonal = Format(inches ? "Diagonal: %f inch." : "Diagonal: %f mm.", {inUnit(dp)});
  // The leg from the corner to the start runs across the screen, the one to the end up or down it.
  // An end 3 to the right and 4 up in the plane gives 3 here, 4 for the vertical and 5 for the
  // diagonal.
  info.HorizontalText = Format("%f", {inUnit(Distance(info.Corner, info.Start))});
  info.LabelHorizontal = "Horizontal: " + info.HorizontalText + unit;
  info.VerticalText = Format("%f", {inUnit(Distance(info.Corner, info.End))});
  info.LabelVertical = "Vertical: " + info.VerticalText + unit;

  // The angles come from pixel distances, with the sign dropped so that the result stays between 0
  // and 90 degrees whichever way the line runs.
  const double dx = w1.X > w0.X ? w1.X - w0.X : w0.X - w1.X;
  // A span of almost no width would divide by zero, so it counts as upright and gets a right
  // angle. With 30 pixels across and 40 up, the start angle is atan(40 / 30), about 53.13 degrees.
  const double start =
      dx <= 0.0001 ? double(float(3.14159265358979323846 / 2)) : std::atan(std::fabs(w1.Y - w0.Y) / dx);
  // The acute angles of a right triangle add up to 90 degrees: 53.13 at the start leaves 36.87 at
  // the end.
  const double end = 3.14159265358979323846 / 2 - start;
  const char* degree = angleUnit == 2 ? "" : "\u00B0";
  info.AngleStartText = AngleText(start, angleUnit);
  info.AngleEndText = AngleText(end, angleUnit);
  info.LabelAngleStart = "Angle Start: " + info.AngleStartText + degree;
  info.LabelAngleEnd = "Angle End: " + info.AngleEndText + degree;

  // Window y counts upwards: both texts 5 pixels below their marks, outside
  // the span between them.
  const bool rightwards = w1.X > w0.X;
  // Works in pixels, so the gap to the marks stays the same at any zoom. With the start at x 100
  // and the end at 200, the texts begin at 56.65 and 210. Marks with equal x take the second
  // branch, which puts the start's text on the right.
  const double startX = rightwards ? w0.X - 10 - 33.35 : w0.X + 10;
  const double endX = rightwards ? w1.X + 10 : w1.X - 10 - 33.35;
  // Each anchor is its projected mark plus an offset unprojected at that mark's own depth, so the
  // text moves across the screen and not towards or away from the viewer.
  info.StartAnchor = Plus(info.Start, Minus(Unproject(startX, w0.Y - 5, w0.Z, matrices), a));
  info.EndAnchor =
      Plus(info.End, Minus(Unproject(endX, w1.Y - 5, w1.Z, matrices), Unproject(w1.X, w1.Y, w1.Z, matrices)));
  return info;
}

// Builds the pages and the compact panel, then takes the starting values from the edits and
// connects the handlers last. The pick model and the marks are created first because the closing
// UpdateMeasureInfo already asks for marks.
TPMeasureFeatureForm::TPMeasureFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TPFeatureForm(owner, creator, window),
      FPickModel(std::make_unique<TSysModel>()),
      FMarks(std::make_unique<TvoSelectionComponentA>()) {
  setWindowTitle(QStringLiteral("Measure"));
  TC1->setTabText(0, QStringLiteral("Information"));
  if (TC1->count() > 1) TC1->setTabText(1, QStringLiteral("Measure"));

  // Information
  auto* info = new QVBoxLayout(PanelSettings);
  auto* results = new QGroupBox(QStringLiteral("Measure Information"), PanelSettings);
  auto* resultLines = new QVBoxLayout(results);
  MeasureStartInfo = NewLabel(results, "MeasureStartInfo", "Measure Start: Not set.");
  MeasureEndInfo = NewLabel(results, "MeasureEndInfo", "Measure End: Not set.");
  MeasureDistanceInfo = NewLabel(results, "MeasureDistanceInfo", "Distance :");
  for (QLabel* l : {MeasureStartInfo, MeasureEndInfo, MeasureDistanceInfo}) resultLines->addWidget(l);
  info->addWidget(results);
  GroupBoxExtraInfo = new QGroupBox(QStringLiteral("Projected (2D) Extra Information"), PanelSettings);
  GroupBoxExtraInfo->setObjectName(QStringLiteral("GroupBoxExtraInfo"));
  auto* extra = new QVBoxLayout(GroupBoxExtraInfo);
  LabelExtraDiagonal = NewLabel(GroupBoxExtraInfo, "LabelExtraDiagonal", "Diagonal:");
  LabelExtraHorizontal = NewLabel(GroupBoxExtraInfo, "LabelExtraHorizontal", "Horizontal:");
  LabelExtraVertical = NewLabel(GroupBoxExtraInfo, "LabelExtraVertical", "Vertical:");
  LabelExtraAngleStart = NewLabel(GroupBoxExtraInfo, "LabelExtraAngleStart", "Angle Start:");
  LabelExtraAngleEnd = NewLabel(GroupBoxExtraInfo, "LabelExtraAngleEnd", "Angle End:");
  for (QLabel* l :
       {LabelExtraDiagonal, LabelExtraHorizontal, LabelExtraVertical, LabelExtraAngleStart, LabelExtraAngleEnd})
    extra->addWidget(l);
  // Stays hidden until a drag: DrawExtraInfo shows the group while a mark is grabbed and
  // ReleaseMarks hides it again.
  GroupBoxExtraInfo->hide();
  info->addWidget(GroupBoxExtraInfo);
  btnReset = NewButton(PanelSettings, "btnReset", "Reset", nullptr);
  info->addWidget(btnReset);
  info->addStretch(1);

  // Measure
  auto* measure = new QGridLayout(PanelAdvanced);
  ComboBoxLengthUnit = new QComboBox(PanelAdvanced);
  ComboBoxLengthUnit->setObjectName(QStringLiteral("ComboBoxLengthUnit"));
  // The order counts: index 1 is tested for inches throughout the form, and the tree-file record
  // includes this control.
  ComboBoxLengthUnit->addItems({QStringLiteral("Millimetres"), QStringLiteral("Inches")});
  ComboBoxAngleUnit = new QComboBox(PanelAdvanced);
  ComboBoxAngleUnit->setObjectName(QStringLiteral("ComboBoxAngleUnit"));
  // The order must match the unit numbers that AngleText tests, since the index is handed to it
  // unchanged.
  ComboBoxAngleUnit->addItems(
      {QStringLiteral("360\u00B0 degrees"), QStringLiteral("400\u00B0 degrees"), QStringLiteral("Radians")});
  CheckBoxEditInfo = NewCheckBox(PanelAdvanced, "CheckBoxEditInfo", "Show extra information on mark edit.", true);
  CheckBoxShowMark = NewCheckBox(PanelAdvanced, "CheckBoxShowMark", "Show text and arrow for the marks.", false);
  EditMaxWidth = NewLimitedNumEdit(PanelAdvanced, "EditMaxWidth", 1.0, 10, 1);
  editScaling = NewLimitedNumEdit(PanelAdvanced, "editScaling", 1.0, std::numeric_limits<double>::max(), 1);
  measure->addWidget(ComboBoxLengthUnit, 0, 0, 1, 3);
  measure->addWidget(ComboBoxAngleUnit, 1, 0, 1, 3);
  measure->addWidget(CheckBoxEditInfo, 2, 0, 1, 3);
  measure->addWidget(CheckBoxShowMark, 3, 0, 1, 3);
  measure->addWidget(NewLabel(PanelAdvanced, "LabelMaxWidth", "Maximum arrow width"), 4, 0);
  measure->addWidget(EditMaxWidth, 4, 1);
  measure->addWidget(NewLabel(PanelAdvanced, "LabelMaxWidthUnit", "pixels"), 4, 2);
  measure->addWidget(NewLabel(PanelAdvanced, "LabelScaling", "Scaling"), 5, 0);
  measure->addWidget(editScaling, 5, 1);
  measure->setRowStretch(6, 1);

  // Mark
  PanelExtra = new QWidget(TC1);
  PanelExtra->setObjectName(QStringLiteral("PanelExtra"));
  TC1->addTab(PanelExtra, QStringLiteral("Mark"));
  auto* mark = new QGridLayout(PanelExtra);
  EditHeadLength = NewLimitedNumEdit(PanelExtra, "EditHeadLength", 30, 100, 1);
  EditHeadWidth = NewLimitedNumEdit(PanelExtra, "EditHeadWidth", 30, 80, 0);
  EditArrowLength = NewLimitedNumEdit(PanelExtra, "EditArrowLength", 50, 1000, 1);
  EditArrowWidth = NewLimitedNumEdit(PanelExtra, "EditArrowWidth", 2, 100, 1);
  const std::pair<const char*, std::pair<TPBNumEdit*, const char*>> rows[] = {
      {"Head Length", {EditHeadLength, "%"}},
      {"Head Angle", {EditHeadWidth, "degrees"}},
      {"Arrow Length", {EditArrowLength, "pixels"}},
      {"Arrow Width", {EditArrowWidth, "%"}}};
  int row = 0;
  // Leaves row one past the last line, so the four edits take rows 0 to 3, the colour buttons row
  // 4 and the stretch row 5.
  for (const auto& [caption, edit] : rows) {
    mark->addWidget(new QLabel(QString::fromLatin1(caption), PanelExtra), row, 0);
    mark->addWidget(edit.first, row, 1);
    mark->addWidget(new QLabel(QString::fromLatin1(edit.second), PanelExtra), row, 2);
    ++row;
  }
  ButtonColorText = NewButton(PanelExtra, "ButtonColorText", "Text Color", nullptr);
  ButtonColorArrow = NewButton(PanelExtra, "ButtonColorArrow", "Arrow Color", nullptr);
  mark->addWidget(ButtonColorText, row, 0);
  mark->addWidget(ButtonColorArrow, row, 1);
  mark->setRowStretch(row + 1, 1);

  // The last-measurement edition's compact panel.
  PanelSorvikMeasurementSkin = new QWidget(this);
  PanelSorvikMeasurementSkin->setObjectName(QStringLiteral("PanelSorvikMeasurementSkin"));
  // It covers the full form.
  PanelSorvikMeasurementSkin->setAutoFillBackground(true);
  auto* compact = new QVBoxLayout(PanelSorvikMeasurementSkin);
  LabelMeasureStartInfoSorvik = NewLabel(PanelSorvikMeasurementSkin, "LabelMeasureStartInfoSorvik", "");
  LabelMeasureEndInfoSorvik = NewLabel(PanelSorvikMeasurementSkin, "LabelMeasureEndInfoSorvik", "");
  LabelMeasureDistanceInfoSorvik =
      NewLabel(PanelSorvikMeasurementSkin, "LabelMeasureDistanceInfoSorvik", "Distance : -");
  Button1 = NewButton(PanelSorvikMeasurementSkin, "Button1", "Reset", nullptr);
  for (QWidget* w : std::initializer_list<QWidget*>{LabelMeasureStartInfoSorvik, LabelMeasureEndInfoSorvik,
                                                    LabelMeasureDistanceInfoSorvik, Button1})
    compact->addWidget(w);
  PanelSorvikMeasurementSkin->hide();

  // Marks are looked up on the pick model, which has nothing to hit until FormShow fills it, so a
  // mark cannot be placed before the first show.
  FMarks->Selection = false;
  FMarks->GridSize = 0.25f;
  FMarks->SelectBothVerticesAndFacets = false;
  FMarks->IModel = nullptr;
  FMarks->OModel = FPickModel.get();

  // The edits' starting values serve as the defaults of these fields, so a default is changed in
  // one place, where the edit is created.
  FArrowLength = static_cast<float>(EditArrowLength->GetValue());
  FArrowWidth = static_cast<float>(EditArrowWidth->GetValue());
  FHeadLength = static_cast<float>(EditHeadLength->GetValue());
  FHeadAngle = static_cast<float>(EditHeadWidth->GetValue());
  PaintColorButtons();

  connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
  connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
  connect(BtnApply, &QPushButton::clicked, this, [this] { BtnApplyClick(); });
  connect(btnReset, &QPushButton::clicked, this, [this] { btnResetClick(); });
  // The compact panel's button shares the handler of the full form's Reset, so the two cannot
  // drift apart.
  connect(Button1, &QPushButton::clicked, this, [this] { btnResetClick(); });
  // The change handlers copy the edits unclamped: only the tree file clamps.
  const std::pair<TPBNumEdit*, float*> copies[] = {{EditArrowLength, &FArrowLength},
                                                   {EditArrowWidth, &FArrowWidth},
                                                   {EditHeadLength, &FHeadLength},
                                                   {EditHeadWidth, &FHeadAngle}};
  for (const auto& [edit, field] : copies) {
    // Plain copies of the pair, because a C++17 lambda cannot capture structured bindings. The
    // handler then holds the pointers by value and stays valid after the loop; the field pointer
    // aims into this form.
    TPBNumEdit* e = edit;
    float* f = field;
    e->OnChangeValue = [this, e, f](TObject*) {
      *f = static_cast<float>(e->GetValue());
      RedrawWhenVisible();
    };
  }
  // The maximum width has no field behind it; the drawing reads the edit itself, so a redraw is
  // enough.
  EditMaxWidth->OnChangeValue = [this](TObject*) { RedrawWhenVisible(); };
  connect(ComboBoxLengthUnit, &QComboBox::currentIndexChanged, this, [this] { RedrawWhenVisible(); });
  connect(CheckBoxShowMark, &QCheckBox::clicked, this, [this] { RedrawWhenVisible(); });
  const auto pickColour = [this](bool text) {
    const QColor chosen = QColorDialog::getColor(PMeasureFeatureFormToQColor(text ? FTextColor : FArrowColor), this);
    // The dialog returns an invalid colour when it is cancelled, and the old colour then stays.
    if (chosen.isValid()) {
      const TColor c = RGBColor(chosen.red(), chosen.green(), chosen.blue());
      text ? SetTextColor(c) : SetArrowColor(c);
      PaintColorButtons();
    }
    RedrawWhenVisible();
  };
  connect(ButtonColorText, &QPushButton::clicked, this, [pickColour] { pickColour(true); });
  connect(ButtonColorArrow, &QPushButton::clicked, this, [pickColour] { pickColour(false); });
  UpdateMeasureInfo();
}

// Resetting both by hand fixes the order whatever the order in which the header declares the two
// members.
TPMeasureFeatureForm::~TPMeasureFeatureForm() {
  // The marks point into the pick model's facets.
  FMarks.reset();
  FPickModel.reset();
}

// ---- Setters

void TPMeasureFeatureForm::SetArrowLength(float value) { FArrowLength = std::fabs(value); }
// The sign is dropped before the cap, so -35 becomes 35 and -120 becomes 100. The value is a
// percentage that the drawing divides by 100, so the fraction never exceeds 1.
void TPMeasureFeatureForm::SetArrowWidth(float value) { FArrowWidth = std::min(100.0f, std::fabs(value)); }
void TPMeasureFeatureForm::SetHeadLength(float value) { FHeadLength = std::min(100.0f, std::fabs(value)); }
// In degrees and capped at 80: 85 becomes 80 and -30 becomes 30.
void TPMeasureFeatureForm::SetHeadAngle(float value) { FHeadAngle = std::min(80.0f, std::fabs(value)); }
void TPMeasureFeatureForm::SetTextColor(TColor color) { FTextColor = color; }
void TPMeasureFeatureForm::SetArrowColor(TColor color) { FArrowColor = color; }

// The colour setters store the value and leave the buttons alone, so code that changes a colour on
// the open form calls this afterwards.
void TPMeasureFeatureForm::PaintColorButtons() {
  PaintPanel(ButtonColorText, FTextColor);
  PaintPanel(ButtonColorArrow, FArrowColor);
}

// ---- Marks

int32_t TPMeasureFeatureForm::MarkCount() const { return FMarks->Count; }

// Null when the list yields no entry for the index. UpdateMeasureInfo counts on that when it asks
// for mark 0 without looking at the count first.
TssaClosestSelection* TPMeasureFeatureForm::Mark(int32_t index) const {
  TssaSelectionPtr* op = FMarks->GetSelection(index);
  return op ? op->DataAs<TssaClosestSelection>() : nullptr;
}

// Gathers the visible models anew and runs the stored marks against them. The pointers into the
// old facets have to go before Clear, or the marks would point at facets that are no longer there.
void TPMeasureFeatureForm::RefillPickModel() {
  // The marks' hit facets belong to the old pick model.
  for (int32_t i = 0; i < MarkCount(); ++i)
    if (TssaClosestSelection* m = Mark(i)) {
      m->HitFacet = nullptr;
      m->HitVertex = nullptr;
    }
  FPickModel->Clear();
  if (auto* document = dynamic_cast<TAssyForm*>(GetAssemblyForm())) {
    for (int32_t i = 0; i < document->FeatureTree.Count(); ++i) {
      TFeatureTreeItem* item = document->FeatureTree.GetItem(i);
      IFeatureInterface* f = item ? GetFeatureInterface(item->GetData()) : nullptr;
      // Hidden features are left out, so a ray passes through them to whatever is visible behind.
      if (!f || !f->GetVisible()) continue;
      const int32_t kind = item->GetImageIndex();
      // Other kinds of feature add nothing to the pick model, even when they are visible in the
      // tree.
      if (kind != afPModel && kind != afPModelFeature) continue;
      if (TSysModel* model = document->GetItemModel(item)) FPickModel->AppendModel(*model, false);
    }
  }
  // Runs the marks' stored rays on the refilled model, which gives marks read from a tree file
  // their facets and points.
  FMarks->IModel = nullptr;
  FMarks->OModel = FPickModel.get();
  FMarks->UpdateGridSize();
  FMarks->Execute();
  // Found also serves this form as the grabbed flag. Left set by the replay, it would paint the
  // marks yellow and make them follow the next drag.
  for (int32_t i = 0; i < MarkCount(); ++i)
    if (TssaClosestSelection* m = Mark(i)) m->Found = false;
}

// Adds marks until there are two; from then on a click can just grab one, and btnResetClick makes
// room for new ones. The direction needs length 1 for the distance test.
void TPMeasureFeatureForm::PlaceOrGrab(const TVector3f& origin, const TVector3f& direction) {
  if (MarkCount() >= 2) {
    int32_t grabbed = -1;
    // A squared distance, so the reach is 0.5 around the ray. A mark 0.4 away gives 0.16 and is
    // grabbed; one 0.6 away gives 0.36 and is not, nor is one at exactly 0.5.
    float best = 0.25f;
    for (int32_t i = 0; i < MarkCount(); ++i) {
      TssaClosestSelection* m = Mark(i);
      if (!m) continue;
      const float d = SquaredDistanceToLine(m->HitPoint, origin, direction);
      // A later mark takes over only when strictly closer.
      if (d < best) {
        best = d;
        grabbed = i;
      }
    }
    // One mark at most is flagged per click, so two marks close together do not move as one.
    // Without a mark in reach nothing is grabbed and the following drag moves nothing.
    if (grabbed >= 0) Mark(grabbed)->Found = true;
  } else {
    FMarks->IModel = nullptr;
    FMarks->OModel = FPickModel.get();
    TssaSelectionPtr* op = FMarks->StoreClosest(origin, direction);
    auto* m = op ? op->DataAs<TssaClosestSelection>() : nullptr;
    // A hit is kept but not grabbed, so moving on with the button down does not drag the new mark.
    // An entry without a hit is taken off again, or a click beside the models would use up one of
    // the two places.
    if (m && m->Found)
      m->Found = false;
    else if (op)
      FMarks->DeleteLast();
  }
  Redraw();
  UpdateMeasureInfo();
}

// Moves the grabbed mark to where the ray meets the pick model. With no search cube, or with
// nothing grabbed, the marks stay as they are and just the view and texts are refreshed.
void TPMeasureFeatureForm::DragTo(const TVector3f& origin, const TVector3f& direction) {
  TFacetSearchCubeAbstract* cube = FPickModel->Facets.GetSearchCube();
  // The search takes a finite stretch, so the ray is cut at a million units: direction (0, 0, -1)
  // becomes (0, 0, -1000000).
  const TVector3f segment{direction.X * 1e6f, direction.Y * 1e6f, direction.Z * 1e6f};
  for (int32_t i = 0; i < MarkCount(); ++i) {
    TssaClosestSelection* m = Mark(i);
    if (!m || !m->Found || !cube) continue;
    TSysFacet* facet = nullptr;
    TVector3f hit{};
    cube->IntersectSegment(origin, segment, facet, hit);
    if (!facet) continue;  // off the models: the mark stays
    // The ray is renewed along with the hit because the replay in RefillPickModel and the tree
    // file work from stored rays; with the old ray, the mark would jump back to where it was
    // before the drag.
    m->Point = origin;
    m->Direction = direction;
    m->HitFacet = facet;
    m->HitPoint = hit;
  }
  Redraw();
  UpdateMeasureInfo();
}

// The flags are cleared before the redraw, because DrawMeasure shows the extra group for as long
// as it finds a grabbed mark.
void TPMeasureFeatureForm::ReleaseMarks() {
  for (int32_t i = 0; i < MarkCount(); ++i)
    if (TssaClosestSelection* m = Mark(i)) m->Found = false;
  Redraw();
  GroupBoxExtraInfo->hide();
  UpdateMeasureInfo();
}

// ---- View input

void TPMeasureFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TPFeatureForm::MouseDown(button, shift, x, y);
  // Takes the left button alone: with Shift, Ctrl or a second button held, the set differs from
  // {ssLeft} and no mark is placed or grabbed.
  if (button != mbLeft || shift != TShiftState{ssLeft}) return;
  auto* document = dynamic_cast<TAssyForm*>(GetAssemblyForm());
  if (!document) return;
  TVector3f origin{}, direction{};
  document->GetMouseRay(x, y, origin, direction);
  PlaceOrGrab(origin, direction);
}

bool TPMeasureFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  // Dragging needs both marks, since PlaceOrGrab grabs none before that. Unlike the press, a move
  // goes on when a modifier key joins the left button.
  if (!shift.Contains(ssLeft) || MarkCount() != 2) return false;
  auto* document = dynamic_cast<TAssyForm*>(GetAssemblyForm());
  if (!document) return false;
  TVector3f origin{}, direction{};
  document->GetMouseRay(x, y, origin, direction);
  DragTo(origin, direction);
  return false;
}

// Any button's release lets go of the marks, not just the left one's.
void TPMeasureFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TPFeatureForm::MouseUp(button, shift, x, y);
  ReleaseMarks();
}

// ---- Texts

std::string TPMeasureFeatureForm::GetText(const std::string& text) const {
  auto* document = dynamic_cast<TAssyForm*>(GetAssemblyForm());
  // The English text is both the end of the key and the fallback: "Distance" is looked up as
  // Brenmark_PMeasure_Distance and is returned as it stands when there is no shell to ask.
  if (document && document->Shell) return document->Shell->LanguageText(kKeyPrefix + text, text);
  return text;
}

void TPMeasureFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TPFeatureForm::RegisterLanguageKeys(filter);
  auto* document = dynamic_cast<TAssyForm*>(GetAssemblyForm());
  if (!document || !document->Shell) return;
  // A new text passed to GetText belongs in kTexts as well, or its key is not registered here.
  for (const char* text : kTexts) document->Shell->RegisterLanguageText(kKeyPrefix + std::string(text), text, filter);
}

// Rounded to float, the width in which the tree file keeps the value, so the figures are the same
// before saving and after loading.
double TPMeasureFeatureForm::Scaling() const { return static_cast<float>(editScaling->GetValue()); }

// Takes millimetres, converts first and scales after: 254 with inches chosen and a scaling of 2
// gives 10, then 20.
double TPMeasureFeatureForm::InUnit(double length) const {
  if (ComboBoxLengthUnit->currentIndex() == 1) length /= 25.4;
  return length * Scaling();
}

// Rewrites the result lines from the marks, so it has to run after a change to them. With one mark
// the start line is filled and the distance stays a dash.
void TPMeasureFeatureForm::UpdateMeasureInfo() {
  const double s = Scaling();
  const auto point = [s](const TVector3f& p) { return Format(": (%f, %f, %f).", {p.X * s, p.Y * s, p.Z * s}); };
  TssaClosestSelection* start = Mark(0);
  TssaClosestSelection* end = MarkCount() >= 2 ? Mark(1) : nullptr;
  const std::string startLine = GetText("Measure start") + (start ? point(start->HitPoint) : ": " + GetText("Not set"));
  std::string endLine = GetText("Measure end") + ": " + GetText("Not set");
  std::string distanceLine = GetText("Distance") + ": -";
  if (start && end) {
    endLine = GetText("Measure end") + point(end->HitPoint);
    const double d = Distance(start->HitPoint, end->HitPoint);
    const bool inches = ComboBoxLengthUnit->currentIndex() == 1;
    distanceLine = GetText("Distance") + Format(": %f ", {InUnit(d)}) + GetText(inches ? "inch" : "mm");
  }
  MeasureStartInfo->setText(QString::fromStdString(startLine));
  MeasureEndInfo->setText(QString::fromStdString(endLine));
  MeasureDistanceInfo->setText(QString::fromStdString(distanceLine));
  // The compact panel copies the finished texts, so both views agree without a second calculation.
  LabelMeasureStartInfoSorvik->setText(MeasureStartInfo->text());
  LabelMeasureEndInfoSorvik->setText(MeasureEndInfo->text());
  LabelMeasureDistanceInfoSorvik->setText(MeasureDistanceInfo->text());
}

// ---- Buttons

void TPMeasureFeatureForm::BtnOKClick() {
  BtnApplyClick();
  hide();
}

void TPMeasureFeatureForm::BtnCancelClick() { hide(); }

// The arrow's length and width are not copied here, as their change handlers have already stored
// them.
void TPMeasureFeatureForm::BtnApplyClick() {
  FHeadLength = static_cast<float>(EditHeadLength->GetValue());
  FHeadAngle = static_cast<float>(EditHeadWidth->GetValue());
  Redraw();
}

void TPMeasureFeatureForm::btnResetClick() {
  FMarks->ClearSelections();
  UpdateMeasureInfo();
  Redraw();
}

// Switches between the full form and the compact panel for edition 9 at user level 0. The panel is
// hidden first, so a form shown again under other settings comes back in full.
void TPMeasureFeatureForm::ArrangeForLastMeasurement() {
  constexpr uint8_t kLastMeasurementEdition = 9;
  PanelSorvikMeasurementSkin->hide();
  const TGlobalMordanaProperty& settings = GlobalMordanaProperty();
  const bool compact = settings.Edition == kLastMeasurementEdition && settings.UserLevel == 0;
  // The full form's layout would keep the form from shrinking to the panel.
  if (layout()) layout()->setSizeConstraint(compact ? QLayout::SetNoConstraint : QLayout::SetDefaultConstraint);
  if (!compact) return;
  PanelSorvikMeasurementSkin->show();
  // The full form's controls stay in place underneath, so the panel has to lie on top of them.
  PanelSorvikMeasurementSkin->raise();
  // Lifts a minimum size set on the form, which would otherwise stop the resize below from
  // reaching 224 by 210.
  setMinimumSize(0, 0);
  resize(224, 210);
  PanelSorvikMeasurementSkin->setGeometry(0, 0, 224, 210);
  TAssyFormWindow* window = nullptr;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* candidate = qobject_cast<TAssyFormWindow*>(w); candidate && &candidate->Document() == GetAssemblyForm())
      window = candidate;
  // Without a window for this document the panel is still shown at its size; the form just keeps
  // its position.
  if (!window) return;
  QWidget* main = window->window();
  // A dock that is not found counts as height 0, so the sum below works without it.
  const auto heightOf = [main](const char* name) {
    QWidget* dock = main ? main->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
    return dock ? dock->height() : 0;
  };
  // An embedded window reports its position relative to its parent, so the main window's is added.
  // A window that is its own top level already reports screen coordinates, and adding them again
  // would count them twice.
  const int mainLeft = main && main != window ? main->x() : 0;
  const int mainTop = main && main != window ? main->y() : 0;
  const int treeWidth = window->TreePanel ? window->TreePanel->width() : 0;
  // With the main window at x 100, the document window at 0 and a tree 250 wide, the form goes to
  // x 410. Vertically its lower edge ends 30 pixels below the document window's computed bottom:
  // the form's own height is subtracted, then 30 added.
  move(mainLeft + window->x() + treeWidth + 60,
       mainTop + heightOf("Dock972") + heightOf("Dock975") + window->y() + window->height() - height() + 30);
}

// The pick model is refilled at this point from what is visible now, before the redraw and the
// texts use the marks' points. The edits are then set from the fields, which a tree file may have
// changed while the form was hidden.
void TPMeasureFeatureForm::FormShow() {
  TPFeatureForm::FormShow();
  ArrangeForLastMeasurement();
  RefillPickModel();
  EditArrowLength->SetValue(FArrowLength);
  EditArrowWidth->SetValue(FArrowWidth);
  EditHeadLength->SetValue(FHeadLength);
  EditHeadWidth->SetValue(FHeadAngle);
  PaintColorButtons();
  Redraw();
  UpdateMeasureInfo();
}

void TPMeasureFeatureForm::Redraw() {
  if (TAssemblyForm* document = GetAssemblyForm()) document->Redraw();
}

// Settings can change while the form is hidden, and such a change does not redraw the document.
void TPMeasureFeatureForm::RedrawWhenVisible() {
  if (isVisible()) Redraw();
}

// ---- Drawing

void TPMeasureFeatureForm::OpenGLDraw(int32_t mode) {
  // Draws in mode 0 alone, so the marks and dimensions appear once and not again for other modes.
  if (mode == 0) DrawMeasure();
}

// Runs as part of the document's drawing. The spheres need no view; the labels and dimensions do,
// so without one the method ends after the spheres.
void TPMeasureFeatureForm::DrawMeasure() {
  auto* document = dynamic_cast<TAssyForm*>(GetAssemblyForm());
  TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr;
  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  for (int32_t i = 0; i < MarkCount(); ++i) {
    TssaClosestSelection* m = Mark(i);
    if (!m) continue;
    // Lighting is on for the sphere and off after it, so the lines and texts that follow keep
    // their plain colours.
    glEnable(GL_LIGHTING);
    // Yellow marks the one being dragged, blue one at rest.
    DrawSphere3D(m->HitPoint, m->Found ? RGBColor(255, 255, 0) : RGBColor(0, 0, 255), 10, 0.5f);
    glDisable(GL_LIGHTING);
  }
  if (!view) return;
  if (CheckBoxShowMark->isChecked())
    for (int32_t i = 0; i < MarkCount(); ++i)
      if (TssaClosestSelection* m = Mark(i))
        DrawLeaderLabel3D(*view, m->HitPoint, i == 1 ? "Measure end" : "Measure start", FArrowColor, FHeadAngle,
                          FHeadLength / 100, FArrowWidth / 100, FArrowLength, FTextColor);
  if (MarkCount() == 2) {
    const TVector3f& p0 = Mark(0)->HitPoint;
    const TVector3f& p1 = Mark(1)->HitPoint;
    // During a drag the projected figures take the place of the plain dimension; drawing both
    // would put two texts on the same line.
    if (CheckBoxEditInfo->isChecked() && (Mark(0)->Found || Mark(1)->Found)) {
      DrawExtraInfo(*view, p0, p1);
      return;
    }
    // The head length and arrow width are percentages in the edits and fractions here: 30 becomes
    // 0.3.
    DrawDimension3D(*view, p0, p1, Format("%f", {InUnit(Distance(p0, p1))}), FHeadAngle, FHeadLength / 100,
                    FArrowWidth / 100, static_cast<float>(EditMaxWidth->GetValue()), FArrowColor);
  }
}

void TPMeasureFeatureForm::DrawExtraInfo(TwyOpenGLWindowComponentA& view, const TVector3f& p0, const TVector3f& p1) {
  auto* document = dynamic_cast<TAssyForm*>(GetAssemblyForm());
  if (!document) return;
  GroupBoxExtraInfo->show();
  // Reads the matrices that OpenGL is using at this moment, so the call belongs inside the
  // drawing, with the view's transformation loaded.
  TGLMatrices matrices;
  glGetDoublev(GL_MODELVIEW_MATRIX, matrices.ModelView);
  glGetDoublev(GL_PROJECTION_MATRIX, matrices.Projection);
  glGetIntegerv(GL_VIEWPORT, matrices.Viewport);
  TVector3f direction{};
  document->GetViewDirection(direction);
  // The view direction is reversed, so the normal points back towards the viewer. Its length must
  // be 1 for the plane in ComputeMeasureExtraInfo.
  const TVector3f normal{-direction.X, -direction.Y, -direction.Z};
  const TMeasureExtraInfo info = ComputeMeasureExtraInfo(
      p0, p1, normal, matrices, ComboBoxLengthUnit->currentIndex() == 1, ComboBoxAngleUnit->currentIndex(), Scaling());
  LabelExtraDiagonal->setText(QString::fromStdString(info.LabelDiagonal));
  LabelExtraHorizontal->setText(QString::fromStdString(info.LabelHorizontal));
  LabelExtraVertical->setText(QString::fromStdString(info.LabelVertical));
  LabelExtraAngleStart->setText(QString::fromStdString(info.LabelAngleStart));
  LabelExtraAngleEnd->setText(QString::fromStdString(info.LabelAngleEnd));
  const float maxWidth = static_cast<float>(EditMaxWidth->GetValue());
  const auto dimension = [&](const TVector3f& a, const TVector3f& b, const std::string& text) {
    DrawDimension3D(view, a, b, text, FHeadAngle, FHeadLength / 100, FArrowWidth / 100, maxWidth, FArrowColor);
  };
  // The lines begin at the marks themselves, while the horizontal and vertical texts carry the
  // lengths measured between the projected points.
  dimension(p0, p1, info.DiagonalText);
  dimension(p0, info.Corner, info.HorizontalText);
  dimension(p1, info.Corner, info.VerticalText);
  glColor3ub(static_cast<GLubyte>(FTextColor & 0xFF), static_cast<GLubyte>((FTextColor >> 8) & 0xFF),
             static_cast<GLubyte>((FTextColor >> 16) & 0xFF));
  DrawText3D(info.StartAnchor, info.AngleStartText);
  DrawText3D(info.EndAnchor, info.AngleEndText);
}

// ---- Tree-file record

namespace {

// The marks' selection stream starts here, behind the block's fields.
constexpr int64_t kMarksOffset = kTreeFileDataOffset + 224;

// Null when the item holds no measure form; the record's callbacks test for it.
TPMeasureFeatureForm* MeasureOf(TFeatureTreeItem& item) { return dynamic_cast<TPMeasureFeatureForm*>(item.GetData()); }

// Describes the fixed block and the marks that follow it. The offsets are the file format: the two
// one-byte flags at 32 and 33 put the next float at 34, and the last field ends at 42, well before
// the marks at 224. Moving a field would misread existing files.
TTreeFileKindHandler MeasureFormRecord() {
  using T = TFixedFieldType;
  using F = TPMeasureFeatureForm;
  TFixedRecordLayout layout;
  layout.Kind = afPMeasure;
  layout.WriteVersion = 2;
  layout.FirstReadVersion = 1;
  layout.LastReadVersion = 2;
  TFixedField scaling = ControlField(38, T::Single, "editScaling", 2);
  // The first six fields go through the setters, so out-of-range sizes from a file are clamped on
  // reading. The others name controls by the object names given in the constructor, so a rename
  // there has to be made here too.
  layout.Fields = {
      SetterField<F>(
          0, T::Single, [](F& f) { return f.GetArrowLength(); }, [](F& f, double v) { f.SetArrowLength(float(v)); }),
      SetterField<F>(
          4, T::Single, [](F& f) { return f.GetArrowWidth(); }, [](F& f, double v) { f.SetArrowWidth(float(v)); }),
      SetterField<F>(
          8, T::Single, [](F& f) { return f.GetHeadLength(); }, [](F& f, double v) { f.SetHeadLength(float(v)); }),
      SetterField<F>(
          12, T::Single, [](F& f) { return f.GetHeadAngle(); }, [](F& f, double v) { f.SetHeadAngle(float(v)); }),
      SetterField<F>(
          16, T::Int32, [](F& f) { return f.GetTextColor(); },
          [](F& f, double v) { f.SetTextColor(static_cast<TColor>(v)); }),
      SetterField<F>(
          20, T::Int32, [](F& f) { return f.GetArrowColor(); },
          [](F& f, double v) { f.SetArrowColor(static_cast<TColor>(v)); }),
      ControlField(24, T::Int32, "ComboBoxLengthUnit"),
      ControlField(28, T::Int32, "ComboBoxAngleUnit"),
      ControlField(32, T::Bool, "CheckBoxEditInfo"),
      ControlField(33, T::Bool, "CheckBoxShowMark"),
      ControlField(34, T::Single, "EditMaxWidth"),
      scaling};
  layout.TailOffset = kMarksOffset;
  layout.WriteTail = [](TFeatureTreeItem& item) {
    TMemoryStream stream;
    if (TPMeasureFeatureForm* form = MeasureOf(item)) form->GetMarks().SaveToStream(stream);
    return stream.TakeBytes();
  };
  layout.ReadTail = [](TStream& record, TFeatureTreeItem& item) {
    TPMeasureFeatureForm* form = MeasureOf(item);
    // A record that ends before the marks leaves the form's present marks alone.
    if (!form || record.Remaining() <= 0) return;
    TvoSelectionComponentA& marks = form->GetMarks();
    // The loaded marks replace the old ones; added to them, they could exceed the two that the
    // form works with.
    marks.ClearSelections();
    // Stored rays only: the next show replays them on the visible models.
    marks.IModel = nullptr;
    marks.OModel = nullptr;
    marks.LoadFromStream(record);
    marks.OModel = &form->GetPickModel();
  };
  // The labels do not follow the marks by themselves, so they are rewritten from the values just
  // read.
  layout.AfterRead = [](TFeatureTreeItem& item) {
    if (TPMeasureFeatureForm* form = MeasureOf(item)) form->UpdateMeasureInfo();
  };
  return FixedRecord(layout);
}

}  // namespace

// Makes the class creatable by name for a document, which becomes the form's owner, and ties the
// record to the afPMeasure kind.
void RegisterMeasureForm() {
  RegisterFeatureClass("TPMeasureFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TPMeasureFeatureForm>(document); });
  RegisterTreeFileKind(afPMeasure, MeasureFormRecord());
}

namespace {
// Runs the registration while the program's static objects are set up; the comma expression merely
// gives the constant a value to hold.
const bool kMeasureRegistered = (RegisterMeasureForm(), true);
}  // namespace
