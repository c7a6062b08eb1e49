/*
 * Shows the colour scale of a distance map in a small window of its own and, on demand, as a 2-D
 * sub-window in the document's 3-D view. The public fields hold the scale. UpdateModelColors
 * colours the model, takes back the range and tolerance from the colouring, and then refreshes
 * labels, drawing and sub-window. Changes made in the sub-window travel the other way, into the
 * fields and on to OnChange. Drawing and labels compute the same steps, so ticks and texts stay in
 * line.
 */
#include "inspection/qt/ColorMapFormUnit.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "features/AssyFormUnit.h"
#include "features/DocumentViewHooks.h"
#include "geometry/ImageHelpersUnit.h"
#include "view/ni2DWindowUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

constexpr float kLeastRange = 0.00001f;
constexpr int kPositive = 0;
constexpr int kNegative = TColorMapForm::kLabels / 2;
// The in-view scale: a fixed width, 20 pixels from the view's right edge
// and 50 from its bottom, a quarter of the view's height left above.
constexpr int32_t kViewScaleWidth = 120;
constexpr int32_t kViewScaleRight = 20;
constexpr int32_t kViewScaleBottom = 50;
constexpr int32_t kViewScaleBarMargin = 20;
constexpr int32_t kViewScaleBands = 8;

// The lowest byte is red, then green, then blue: 6225983 gives red 63, green 0, blue 95.
QColor ToQColor(uint32_t c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

}  // namespace

TColorMapForm::TColorMapForm(QWidget* window) : TStayOnTopForm(window) {
  setObjectName(QStringLiteral("ColorMapForm"));
  setWindowFlag(Qt::WindowCloseButtonHint, false);
  setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
  resize(136, 463);
  PaintBox1 = new QWidget(this);
  PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
  // PaintBox1 is a plain widget, so the form paints it from eventFilter instead of a paintEvent of
  // its own.
  PaintBox1->installEventFilter(this);
  for (int i = 0; i < kLabels; ++i) {
    FLabels[static_cast<size_t>(i)] = new QLabel(this);
    FLabels[static_cast<size_t>(i)]->hide();
  }
  FViewWindow = std::make_unique<Tni2DWindow>();
  FViewWindow->Visible = false;
  FViewWindow->OnColorScaleChange = [this] { ViewWindowColorScaleChange(); };
}

TColorMapForm::~TColorMapForm() {
  // The sub-window's callback points back here.
  FViewWindow->OnColorScaleChange = nullptr;
}

TColorMapScale TColorMapForm::Scale() const {
  TColorMapScale s;
  s.AutoRange = AutoRange;
  s.Tolerance = Tolerance;
  s.Range = Range;
  s.Scheme = Scheme;
  s.ColorAbove = ColorAbove;
  s.ColorBelow = ColorBelow;
  return s;
}

void TColorMapForm::UpdateModelColors() {
  if (!Model) return;
  // The colouring works on a copy of the fields. Range and Tolerance are copied back before the
  // labels are placed, as the labels and the sub-window read the fields.
  TColorMapScale s = Scale();
  ColorModelByValues(s, *Model);
  Range = s.Range;
  Tolerance = s.Tolerance;
  PlaceLabels();
  PaintBox1->update();
  SyncViewWindow();
}

int32_t TColorMapForm::ValueToY(float value) const { return ScaleValueToY(Scale(), PaintBox1->height(), value); }
float TColorMapForm::YToValue(int32_t y) const { return ScaleYToValue(Scale(), PaintBox1->height(), y); }

void TColorMapForm::showEvent(QShowEvent* event) {
  TStayOnTopForm::showEvent(event);
  // Beside the lower right corner of the main window.
  if (QWidget* main = FeatureMainWindow())
    move(main->x() + main->width() - width() - 50, main->y() + main->height() - height() - 80);
  if (Model && (Scheme == 2 || Scheme == 3)) BuildScaleTexture(Scale(), *Model);
}

void TColorMapForm::resizeEvent(QResizeEvent* event) {
  TStayOnTopForm::resizeEvent(event);
  // With the form 463 high the box is 443 high; the bound of 1 keeps the height positive on a very
  // low form. The labels follow, as their rows depend on it.
  PaintBox1->setGeometry(10, 10, 60, std::max(height() - 20, 1));
  PlaceLabels();
}

bool TColorMapForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == PaintBox1 && event->type() == QEvent::Paint) {
    PaintBox1Paint();
    return true;
  }
  return TStayOnTopForm::eventFilter(watched, event);
}

// Centres the text on the value's row, which needs adjustSize first for the label's height. Labels
// on or beyond the top and bottom edge are hidden, so values off the scale show no text.
void TColorMapForm::PlaceLabel(QLabel* label, float value) {
  const int y = ValueToY(value);
  char text[32];
  std::snprintf(text, sizeof text, "%2.3f", static_cast<double>(value));
  label->setText(QString::fromLatin1(text));
  label->adjustSize();
  label->move(PaintBox1->x() + PaintBox1->width() + 14, y + PaintBox1->y() - label->height() / 2);
  label->setVisible(y > 0 && y < PaintBox1->height());
}

void TColorMapForm::PlaceLabels() {
  for (QLabel* label : FLabels) label->hide();
  // A range too small to draw would divide by nothing.
  if (Range < kLeastRange) Range = kLeastRange;
  int32_t ticks = 5;
  const double step = NiceScaleStep(ticks, Range);
  PlaceLabel(FLabels[kPositive], 0);
  // The bound keeps i at 19 or less, so the positive labels use entries 1 to 19 and the negative
  // ones 21 to 39. Entry 20 stays hidden, as 0 has its label in entry 0.
  for (int i = 1; i <= ticks && i < kNegative; ++i) {
    PlaceLabel(FLabels[static_cast<size_t>(kPositive + i)], static_cast<float>(i * step));
    PlaceLabel(FLabels[static_cast<size_t>(kNegative + i)], static_cast<float>(-i * step));
  }
}

void TColorMapForm::PaintBox1Paint() {
  // Runs first because it may raise Range to the least value, which Scale() and the ticks below
  // then use.
  PlaceLabels();
  QPainter painter(PaintBox1);
  const int w = PaintBox1->width();
  const int h = PaintBox1->height();
  const TColorMapScale s = Scale();
  for (int y = 1; y < h; ++y) {
    painter.setPen(ToQColor(ColorMapScaleColor(s, ScaleYToValue(s, h, y))));
    painter.drawLine(0, y, w - 20, y);
  }
  painter.setPen(Qt::black);
  painter.drawLine(0, h / 2, w, h / 2);
  int32_t ticks = 5;
  const double step = NiceScaleStep(ticks, Range);
  for (int i = 1; i <= ticks && i < kNegative; ++i)
    for (const float v : {static_cast<float>(i * step), static_cast<float>(-i * step)})
      painter.drawLine(w - 20, ValueToY(v), w, ValueToY(v));
}

// ---- The in-view scale

TwyOpenGLWindowComponentA* TColorMapForm::ActiveView() const {
  if (!Document) return nullptr;
  if (Document->Shell && (!Document->Shell->HasActiveDocument() || !Document->Shell->IsActiveDocument(*Document)))
    return nullptr;
  return Document->GetView();
}

void TColorMapForm::RedrawActiveView() {
  if (ActiveView()) Document->Redraw();
}

void TColorMapForm::ShowInView() {
  TwyOpenGLWindowComponentA* view = ActiveView();
  if (!view) return;
  Tni2DWindow& w = *FViewWindow;
  const int32_t vw = view->GetViewWidth();
  const int32_t vh = view->GetViewHeight();
  w.View = view;
  w.SetCaption("Color scale");
  w.MinWidth = kViewScaleWidth;
  w.MaxWidth = kViewScaleWidth;
  // Placed with the left and top edges held, so that the margins to the
  // right and the bottom follow; then anchored to the right, top and bottom.
  w.Anchors = TAnchors{akLeft, akTop};
  // In a view 1000 wide and 800 high, 800 - 200 - 50 gives a height of 550. If the sub-window
  // takes the size as set, its top is then 200 and its left edge 860.
  const int32_t height = vh - static_cast<int32_t>(std::nearbyint(0.25 * vh)) - kViewScaleBottom;
  w.SetWidth(kViewScaleWidth);
  w.SetHeight(height);
  w.SetTop(vh - w.Height - kViewScaleBottom);
  w.SetLeft(vw - w.Width - kViewScaleRight);
  w.Anchors = TAnchors{akTop, akRight, akBottom};
  w.ScaleTopMargin = kViewScaleBarMargin;
  w.ScaleBottomMargin = kViewScaleBarMargin;
  w.ShowColorScale = true;
  // Must be set before SyncViewWindow, which redraws the view only while the scale shows.
  w.Visible = true;
  SyncViewWindow();
}

void TColorMapForm::SyncViewWindow() {
  Tni2DWindow& w = *FViewWindow;
  w.ColorScale_Legal = Tolerance;
  w.ColorScale_Max = Range;
  w.ColorScale_Bands = Scheme == 3 ? kViewScaleBands : 0;
  if (w.Visible) RedrawActiveView();
}

void TColorMapForm::HideInView() {
  // Cleared before the redraw, so that DrawInView leaves the scale out.
  FViewWindow->Visible = false;
  RedrawActiveView();
}

void TColorMapForm::DrawInView(int32_t mode) {
  if (FViewWindow->Visible) FViewWindow->Draw(mode != 0);
}

bool TColorMapForm::ViewMouseMove(TShiftState shift, int32_t x, int32_t y) {
  return FViewWindow->MouseMove(shift, x, y);
}

bool TColorMapForm::ViewMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  return FViewWindow->MouseDown(button, shift, x, y);
}

bool TColorMapForm::ViewMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  return FViewWindow->MouseUp(button, shift, x, y);
}

// Does not recolour the model itself: the owner learns of the new values through OnChange and can
// call UpdateModelColors from there.
void TColorMapForm::ViewWindowColorScaleChange() {
  Tolerance = FViewWindow->ColorScale_Legal;
  Range = FViewWindow->ColorScale_Max;
  if (OnChange) OnChange();
}
