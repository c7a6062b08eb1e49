/*
 * Edits three offset curves in a paint box and bends the model by them. The buttons and the mouse
 * handlers change FCurves, then RepaintRebuildRedraw schedules the box's painting, runs Rebuild,
 * which hands FCurves to TwistModel, and redraws the document. FBox maps between pixels and curve
 * units for both painting and picking, so a point is grabbed where it was drawn. Offsets are
 * stored relative to a base, an outline or a fixed drop, which painting adds and dragging takes
 * off again.
 */
#include "lasts/qt/OTwistFeatureFormUnit.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "lasts/Spline2DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/wyBoxUnit.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "platform/PaintTarget.h"
#include "view/qt/QPainterPaintTarget.h"

WB_REGISTER_CLASS(TOTwistFeatureForm);

namespace {

constexpr int kTwistBoxWidth = 329;
constexpr int kTwistBoxHeight = 257;
// A TColor holds blue in its high byte and red in its low byte, so 0xFF0000 is blue and 0x0000FF
// is red.
constexpr TColor kTwistBlue = 0xFF0000;
constexpr TColor kTwistGreen = 0x008000;
constexpr TColor kTwistRed = 0x0000FF;
// Painting, picking and dragging must use the same drop: a common offset of 3 is drawn at -9, and
// a drag to -9 stores 3 again.
constexpr float kTwistCommonDrop = 12.0f;
// Measured in curve units, not pixels, so its reach on the screen changes with the box's scale.
constexpr float kTwistPickDistance = 2.0f;
constexpr float kTwistDrawStep = 0.2f;
constexpr const char* kTwistNoHeel = "Unable to detect standard heel point";
constexpr const char* kTwistNoExtent = "Unable to generate the twist curves: the model has no length along X";

// The paint box's size for the mapping at any time; the drawing goes to the
// painter of the paint event while one runs.
class TTwistPaintTarget : public TPaintTarget {
 public:
  explicit TTwistPaintTarget(QWidget& box) : FBox(box) {}
  int32_t Width() const override { return FBox.width(); }
  int32_t Height() const override { return FBox.height(); }
  void SetPen(TColor c, int32_t w) override {
    if (Active) Active->SetPen(c, w);
  }
  TColor PenColour() const override { return Active ? Active->PenColour() : 0; }
  void SetBrush(TColor c) override {
    if (Active) Active->SetBrush(c);
  }
  void ClearBrush() override {
    if (Active) Active->ClearBrush();
  }
  bool HasBrush() const override { return Active && Active->HasBrush(); }
  TColor BrushColour() const override { return Active ? Active->BrushColour() : 0; }
  void Line(TPaintPoint a, TPaintPoint b) override {
    if (Active) Active->Line(a, b);
  }
  void Polyline(const std::vector<TPaintPoint>& p) override {
    if (Active) Active->Polyline(p);
  }
  void Polygon(const std::vector<TPaintPoint>& p) override {
    if (Active) Active->Polygon(p);
  }
  void Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
    if (Active) Active->Ellipse(x1, y1, x2, y2);
  }
  void Rectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
    if (Active) Active->Rectangle(x1, y1, x2, y2);
  }
  void TextOut(int32_t x, int32_t y, const std::string& t, int32_t h, TColor c) override {
    if (Active) Active->TextOut(x, y, t, h, c);
  }
  // Set only while the paint callback runs, because it points to a target on that callback's
  // stack. While it is null the drawing calls do nothing, but Width and Height still answer, which
  // lets FBox convert mouse positions between paint events.
  TPaintTarget* Active = nullptr;

 private:
  QWidget& FBox;
};

// The paint box: white, its drawing and mouse handed to the form.
class TTwistPaintBox : public QWidget {
 public:
  explicit TTwistPaintBox(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PaintBox1"));
    setFixedSize(kTwistBoxWidth, kTwistBoxHeight);
    // Without tracking, Qt sends move events only while a button is held, and the coordinate label
    // would not follow a hovering mouse.
    setMouseTracking(true);
  }
  std::function<void(QPainter&)> OnPaint;
  std::function<void(int, int)> OnDown;
  std::function<void(bool, int, int)> OnMove;
  std::function<void()> OnUp;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (OnPaint) OnPaint(painter);
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && OnDown) OnDown(e->pos().x(), e->pos().y());
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (OnMove) OnMove((e->buttons() & Qt::LeftButton) != 0, e->pos().x(), e->pos().y());
  }
  void mouseReleaseEvent(QMouseEvent*) override {
    if (OnUp) OnUp();
  }
};

}  // namespace

TOTwistFeatureForm::TOTwistFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Twist"));
  QWidget* p = PanelSettings;
  auto* settings = new QVBoxLayout(p);
  auto* box = new TTwistPaintBox(p);
  PaintBox1 = box;
  settings->addWidget(PaintBox1);
  Label1 = NewLabel(p, "Label1", "Label1");
  settings->addWidget(Label1);
  Label10 = NewLabel(p, "Label10", "Heel standard spline");
  settings->addWidget(Label10);
  ListBoxHeelStandard = new QListWidget(p);
  ListBoxHeelStandard->setObjectName(QStringLiteral("ListBoxHeelStandard"));
  ListBoxHeelStandard->setFixedHeight(24);
  settings->addWidget(ListBoxHeelStandard);
  auto* buttons = new QGridLayout;
  BtnGenerate = NewButton(p, "BtnGenerate", "Generate", nullptr);
  Button1 = NewButton(p, "Button1", "Generate from std", nullptr);
  buttons->addWidget(BtnGenerate, 0, 0);
  buttons->addWidget(Button1, 0, 1);
  settings->addLayout(buttons);
  settings->addStretch(1);

  // The target is made before FBox, which takes its address, and after the box has its fixed size,
  // which the first FitToBox needs. FBox is also declared after FPaintTarget, so it is destroyed
  // first.
  FPaintTarget = std::make_unique<TTwistPaintTarget>(*PaintBox1);
  FBox = std::make_unique<TSingleBoxClass>(FPaintTarget.get());
  FBox->FitToBox({-10, -5}, {10, 5});
  box->OnPaint = [this](QPainter& painter) {
    auto& target = static_cast<TTwistPaintTarget&>(*FPaintTarget);
    TQPainterPaintTarget on(painter, PaintBox1->width(), PaintBox1->height());
    // The painter's target is a local of this callback, so Active must be cleared again before the
    // callback returns.
    target.Active = &on;
    PaintBox1Paint(target);
    target.Active = nullptr;
  };
  box->OnDown = [this](int x, int y) { PaintBox1MouseDown(x, y); };
  box->OnMove = [this](bool left, int x, int y) { PaintBox1MouseMove(left, x, y); };
  box->OnUp = [this] { PaintBox1MouseUp(); };

  connect(BtnGenerate, &QPushButton::clicked, this, [this] { BtnGenerateClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

// The box outlives the form's members (it goes with the widget tree).
TOTwistFeatureForm::~TOTwistFeatureForm() {
  // The callbacks capture this and reach FBox and FCurves. Emptied here, they are skipped by the
  // box's own tests if an event arrives once those members are gone.
  auto* box = static_cast<TTwistPaintBox*>(PaintBox1);
  box->OnPaint = nullptr;
  box->OnDown = nullptr;
  box->OnMove = nullptr;
  box->OnUp = nullptr;
}

// The input comes first, so that outlines are taken from the unbent model and not from an output
// that already carries a twist.
TSysModel* TOTwistFeatureForm::SourceModel() const { return FInputModel ? FInputModel : FOutputModel; }

TFeatureTreeItem* TOTwistFeatureForm::HeelStandard() const { return LiveLinkItem(FAssemblyForm, FHeelStandard); }

void TOTwistFeatureForm::RepaintRebuildRedraw() {
  // update() only queues a paint event; the box is painted later from the event loop and shows the
  // curves as they are then.
  PaintBox1->update();
  Rebuild();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// ---- Rebuild

void TOTwistFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsPlain, "Unable to twist using spline (%s)", ""};
  // FCurves is read when the operation runs, so an edit must be stored there before Rebuild is
  // called.
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    if (gauge) gauge->SetProgress(0);
    TwistModel(output, FCurves);
  };
  RunRebuildCycle(cycle);
}

void TOTwistFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item || TAssyForm::KindOf(item) != afPModel) return;
  // Linking leaves the curves alone; the linked model is read when Button1Click runs. The list is
  // cleared first and so shows just the latest node.
  SetFormLink(FHeelStandard, item, FTreeItem);
  ListBoxHeelStandard->clear();
  ListBoxHeelStandard->addItem(QString::fromStdString(item->GetText()));
}

// ---- The buttons

void TOTwistFeatureForm::BtnGenerateClick() {
  TSysModel* model = SourceModel();
  // Both X limits start at 0, so a missing or empty model fails the length test below just as a
  // model of no length does. Passing that test therefore also proves that model is not null.
  float x0 = 0, x1 = 0, y0, y1, z0, z1;
  if (model && model->Vertices.Count > 0) model->GetBounds(x0, x1, y0, y1, z0, z1);
  if (!(x1 > x0)) {
    // Eleven points at one X would make no curve.
    ShowMessageWide(kTwistNoExtent);
    return;
  }
  GenerateTwistOffsets(FCurves, x0, x1);
  BuildTwistContours(*model, FCurves);
  // The view gets 5 units of margin at each end: a last from 0 to 280 is shown from -5 to 285. The
  // height of 20 either way takes in the common curve's base at -12.
  FBox->FitToBox({x0 - 5, -20}, {x1 + 5, 20});
  RepaintRebuildRedraw();
}

void TOTwistFeatureForm::Button1Click() {
  // Generation runs first, so on a model with length along X the earlier edits of the curves are
  // replaced even when no heel point is found afterwards.
  BtnGenerateClick();
  TFeatureTreeItem* item = HeelStandard();
  TSysModel* standard = item && FAssemblyForm ? FAssemblyForm->GetItemModel(item) : nullptr;
  // Only the first spline is looked at. A missing link, model, spline list or first spline leaves
  // this null, which becomes index -1 and ends in the same message as a curve without a usable
  // turn.
  const TSysSpline* first = nullptr;
  if (standard && standard->Splines)
    for (const TSysSpline* sp : *standard->Splines) {
      first = sp;
      break;
    }
  const int32_t heel = first ? SharpestTurnIndex(*first) : -1;
  if (heel < 0) {
    ShowMessageWide(kTwistNoHeel);
    return;
  }
  SampleTwistHeelStandard(FCurves, *first, heel);
  RepaintRebuildRedraw();
}

// ---- The paint box

void TOTwistFeatureForm::PaintBox1Paint(TPaintTarget&) {
  // Drawing goes through FBox, whose target was fixed in the constructor, so lines reach the
  // screen only while that target's Active is set.
  const TSingleBoxClass& b = *FBox;
  b.DrawLine({10, 0}, {-10, 0}, 1, kTwistBlue);
  b.DrawLine({0, 5}, {0, -5}, 1, kTwistBlue);
  // Dividing by the scale keeps the markers the same size on the screen: at a scale of 4 the value
  // is 0.5 units. The lower limit avoids a division by zero.
  const float marker = 2.0f / std::max(b.BoxScale, 1e-6f);
  // Draws a curve as short chords at its own value plus the base: an offset of 3 over an outline
  // at 40 appears at 43. The last chord can end up to one step beyond LastKey.
  auto drawCurve = [&](const TSpline2D& curve, auto&& base, TColor colour) {
    for (float x = curve.FirstKey(); x < curve.LastKey(); x += kTwistDrawStep)
      b.DrawLine({x, curve.Evaluate(x) + base(x)},
                 {x + kTwistDrawStep, curve.Evaluate(x + kTwistDrawStep) + base(x + kTwistDrawStep)}, 2, colour);
    for (int32_t i = 0; i < curve.Count(); ++i) {
      const TSpline2DControlPoint* p = curve.Point(i);
      b.DrawCircle({p->X, p->Y + base(p->X)}, 1, marker, kTwistRed);
    }
  };
  const TLastTwistCurves& c = FCurves;
  if (c.TopOffsetCurve.Count() > 0 && c.TopContour.Count() > 0)
    drawCurve(
        c.TopOffsetCurve, [&](float x) { return c.TopContour.Evaluate(x); }, kTwistGreen);
  if (c.BottomOffsetCurve.Count() > 0 && c.BottomContour.Count() > 0)
    drawCurve(
        c.BottomOffsetCurve, [&](float x) { return c.BottomContour.Evaluate(x); }, kTwistBlue);
  if (c.CommonOffsetCurve.Count() > 0 && c.BottomContour.Count() > 0 && c.TopContour.Count() > 0)
    drawCurve(
        c.CommonOffsetCurve, [](float) { return -kTwistCommonDrop; }, kTwistBlue);
}

void TOTwistFeatureForm::PaintBox1MouseDown(int32_t x, int32_t y) {
  // The old pick is dropped first, so a click away from the points leaves -1 and later moves drag
  // nothing.
  FPickedCurve = FPickedPoint = -1;
  const float mx = FBox->PixelToWorldX(x), my = FBox->PixelToWorldY(y);
  // Shared by the three tests below, so the nearest point of all the curves wins: a common point
  // at 1.5 gives way to a bottom point at 0.8. The comparison is strict, so at equal distance the
  // curve tested earlier keeps the pick.
  float best = kTwistPickDistance;
  auto test = [&](int32_t curve, auto&& base) {
    const TSpline2D& s = *FCurves.OffsetCurve(curve);
    for (int32_t i = 0; i < s.Count(); ++i) {
      const TSpline2DControlPoint* p = s.Point(i);
      const float d = std::hypot(p->X - mx, p->Y + base(p->X) - my);
      if (d < best) {
        best = d;
        FPickedCurve = curve;
        FPickedPoint = i;
      }
    }
  };
  test(2, [](float) { return -kTwistCommonDrop; });
  test(1, [this](float px) { return FCurves.BottomContour.Evaluate(px); });
  test(0, [this](float px) { return FCurves.TopContour.Evaluate(px); });
}

void TOTwistFeatureForm::PaintBox1MouseMove(bool leftDown, int32_t x, int32_t y) {
  const float mx = FBox->PixelToWorldX(x), my = FBox->PixelToWorldY(y);
  char text[64];
  std::snprintf(text, sizeof text, "X:%3.3f,Y:%3.3f", double(mx), double(my));
  Label1->setText(QString::fromLatin1(text));
  // The label is already updated here, so the coordinates also follow the mouse when nothing is
  // dragged.
  if (!leftDown || FPickedCurve < 0) return;
  TSpline2D& curve = *FCurves.OffsetCurve(FPickedCurve);
  TSpline2DControlPoint* p = curve.Point(FPickedPoint);
  if (!p) return;
  // X is settled before Y, because the outline height subtracted below must be the one at the
  // clamped X, not at the mouse's X.
  p->X = ClampTwistDragX(curve, FPickedPoint, mx);
  // Undoes the base added in painting: with the mouse at 43 over an outline at 40, the stored
  // offset is 3.
  switch (FPickedCurve) {
    case 0:
      p->Y = my - FCurves.TopContour.Evaluate(p->X);
      break;
    case 1:
      p->Y = my - FCurves.BottomContour.Evaluate(p->X);
      break;
    default:
      p->Y = my + kTwistCommonDrop;
      break;
  }
  // The point was changed in place, so the curves are solved again before the repaint and the
  // rebuild use them. This happens on each move of a drag.
  for (int32_t i = 0; i < 3; ++i) FCurves.OffsetCurve(i)->Solve();
  RepaintRebuildRedraw();
}

void TOTwistFeatureForm::PaintBox1MouseUp() {
  // A release with no point picked returns here and costs no rebuild.
  if (FPickedCurve < 0) return;
  FCurves.TopOffsetCurve.Solve();
  FCurves.BottomOffsetCurve.Solve();
  FPickedCurve = FPickedPoint = -1;
  RepaintRebuildRedraw();
}

// ---- Registration

void RegisterTwistForm() {
  RegisterFeatureClass("TOTwistFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOTwistFeatureForm>(document); });
  RegisterTreeFileKind(afOTwist, ComponentStateRecord(afOTwist, 1));
}

namespace {
// The initialiser runs when the program's static objects are set up, which registers the form
// without a call from elsewhere. The comma expression turns the void call into a value for the
// constant.
const bool kOTwistFeatureFormRegistered = (RegisterTwistForm(), true);
}  // namespace
