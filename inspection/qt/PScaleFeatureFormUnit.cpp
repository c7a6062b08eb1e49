/*
 * Draws a ruler of Qt labels under the document's view, rescaled on each draw of the node.
 * OpenGLDraw measures how many model units lie between two pixels of the top row,
 * ComputeScaleRuler turns that length into a unit, tick positions and texts, and LayOutRuler
 * applies them to the labels. The labels have to be created on the window's panel by AttachToPanel
 * first; this is tried in the constructor and again on drawing while no panel is attached.
 */
#include "inspection/qt/PScaleFeatureFormUnit.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <cmath>

#include "features/AssyFormUnit.h"
#include "features/qt/AssyFormWindowQt.h"
#include "geometry/ImageHelpersUnit.h"
#include "platform/FormatText.h"

WB_REGISTER_CLASS(TPScaleFeatureForm);

namespace {

// The ruler's two rays are taken at these pixels of the view's top row.
constexpr int32_t kRulerStart = 23;
// With the start at 23 this makes the ruler span 377 pixels.
constexpr int32_t kRulerEnd = 400;
constexpr double kRulerPixels = kRulerEnd - kRulerStart;

// Factor converts millimetres into the unit named by Text.
struct TScaleUnit {
  const char* Text;
  double Factor;
};

// Tests run from the largest limit down, and the limits are exclusive: 1000 stays in mm, 1500
// becomes 150 cm, and 20000 becomes 20 m. A length of 0 falls through to the nm case.
TScaleUnit UnitFor(double length) {
  if (length > 10000000) return {"km.", 0.000001};
  if (length > 10000) return {"m.", 0.001};
  if (length > 1000) return {"cm.", 0.1};
  if (length < 0.0001) return {"nm.", 1000000};
  if (length < 0.1) return {"um.", 1000};
  return {"mm.", 1};
}

// The document window that shows Document; null without one.
TAssyFormWindow* WindowOf(const TAssemblyForm* document) {
  if (!document) return nullptr;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* window = qobject_cast<TAssyFormWindow*>(w); window && &window->Document() == document) return window;
  return nullptr;
}

}  // namespace

// Asks NiceScaleStep for about ten steps, and takes back the count it settles on. With a length of
// 377 and a step of 50, a step is 50 pixels wide, so the first tick stands at 50 + 23 = 73 and is
// labelled "50.00".
TScaleRulerLayout ComputeScaleRuler(double length) {
  TScaleRulerLayout layout;
  int32_t count = 10;
  layout.Step = NiceScaleStep(count, length);
  layout.Count = count;
  const TScaleUnit unit = UnitFor(length);
  layout.Unit = unit.Text;
  layout.Factor = unit.Factor;
  // A zero length would divide by zero; with 0 pixels per step every tick falls on the ruler's
  // start instead.
  const float pixelsPerStep = length > 0 ? static_cast<float>(layout.Step * kRulerPixels / length) : 0.0f;
  for (int i = 0; i < TScaleRulerLayout::kTicks; ++i) {
    // Tick i stands for step i + 1, so a count of 10 shows the nine ticks 0 to 8. The rest are
    // still filled in, but hidden.
    layout.Visible[size_t(i)] = i < count - 1;
    layout.TickLeft[size_t(i)] = static_cast<int32_t>(std::nearbyint((i + 1) * pixelsPerStep)) + kRulerStart;
    layout.Label[size_t(i)] = Format("%2.2f", {(i + 1) * unit.Factor * layout.Step});
  }
  return layout;
}

TPScaleFeatureForm::TPScaleFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TPFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Scale"));
  connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
  connect(BtnApply, &QPushButton::clicked, this, [this] { BtnApplyClick(); });
  // The window may not be found yet at this point; OpenGLDraw then attaches later.
  if (TAssyFormWindow* w = WindowOf(GetAssemblyForm())) AttachToPanel(w->PanelScaleFactor);
}

// Works once: a null panel or a second call changes nothing, so the labels are never created
// twice. The panel is their Qt parent and deletes them.
void TPScaleFeatureForm::AttachToPanel(QWidget* panel) {
  if (!panel || FPanel) return;
  FPanel = panel;
  // Room for the ruler's 377 pixels behind its start and the labels below
  // the ticks.
  panel->setMinimumSize(kRulerEnd + 40, 40);
  panel->resize(panel->minimumSize().expandedTo(panel->size()));
  auto* picture = panel->window()->findChild<QLabel*>(QStringLiteral("ImageSeperator"));
  for (int i = 0; i < TScaleRulerLayout::kTicks; ++i) {
    // Placed by position, outside the panel's layout.
    auto* tick = new QLabel(panel);
    if (picture) {
      tick->setPixmap(picture->pixmap());
      tick->resize(picture->size());
    }
    tick->move(i * 10 + 33, 1);
    // The text is a placeholder that gives the label a size to centre with. LayOutRuler replaces
    // the text and the horizontal positions but keeps the heights 1 and 24 set here.
    auto* label = new QLabel(QStringLiteral("0.45"), panel);
    label->adjustSize();
    label->move(tick->x() - label->width() / 2, 24);
    Ticks[size_t(i)] = tick;
    Labels[size_t(i)] = label;
  }
}

void TPScaleFeatureForm::LayOutRuler(double length) {
  if (!FPanel) return;
  const TScaleRulerLayout layout = ComputeScaleRuler(length);
  if (auto* unit = FPanel->findChild<QLabel*>(QStringLiteral("LabelScaleUnit")))
    unit->setText(QString::fromStdString(layout.Unit));
  for (size_t i = 0; i < size_t(TScaleRulerLayout::kTicks); ++i) {
    Ticks[i]->setVisible(layout.Visible[i]);
    Ticks[i]->move(layout.TickLeft[i], Ticks[i]->y());
    Labels[i]->setVisible(layout.Visible[i]);
    Labels[i]->setText(QString::fromStdString(layout.Label[i]));
    // The label must be resized to its new text first, because the next line centres it under the
    // tick by its width.
    Labels[i]->adjustSize();
    Labels[i]->move(layout.TickLeft[i] - Labels[i]->width() / 2, Labels[i]->y());
  }
  FPanel->update();
}

// Issues no OpenGL calls; the draw serves as the signal that the zoom may have changed.
void TPScaleFeatureForm::OpenGLDraw(int32_t) {
  auto* document = dynamic_cast<TAssyForm*>(GetAssemblyForm());
  if (!document || !GetFeatureVisible()) return;
  if (!FPanel)
    if (TAssyFormWindow* w = WindowOf(document)) AttachToPanel(w->PanelScaleFactor);
  TVector3f a{}, b{}, direction{};
  // Just the two ray origins matter: their distance is the length that the 377 pixels cover. The
  // direction is overwritten by the second call and not used.
  document->GetMouseRay(kRulerStart, 0, a, direction);
  document->GetMouseRay(kRulerEnd, 0, b, direction);
  const double dx = double(b.X) - a.X, dy = double(b.Y) - a.Y, dz = double(b.Z) - a.Z;
  LayOutRuler(std::sqrt(dx * dx + dy * dy + dz * dz));
}

// The base class goes first because the redraw leads to OpenGLDraw, which asks GetFeatureVisible.
// The whole panel is hidden, not just the ticks.
void TPScaleFeatureForm::SetVisible(bool value) {
  TPFeatureForm::SetVisible(value);
  if (FPanel) FPanel->setVisible(value);
  Redraw();
}

void TPScaleFeatureForm::BtnApplyClick() { Redraw(); }

void TPScaleFeatureForm::BtnOKClick() {
  BtnApplyClick();
  hide();
}

void TPScaleFeatureForm::Redraw() {
  if (TAssemblyForm* document = GetAssemblyForm()) document->Redraw();
}

void RegisterScaleNodeForm() {
  RegisterFeatureClass("TPScaleFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TPScaleFeatureForm>(document); });
}

namespace {
const bool kScaleRegistered = (RegisterScaleNodeForm(), true);
}  // namespace
