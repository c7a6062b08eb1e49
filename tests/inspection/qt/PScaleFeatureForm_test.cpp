// The scale node's ruler: unit, ticks and labels for the length 377 pixels
// of the view cover, laid out on a stand-in of the document window's panel.

#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "inspection/qt/PScaleFeatureFormUnit.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"
#include "support/QtTestApp.h"

namespace {

// Label and Visible are parallel arrays, so index i must mean the same tick in both. The order is
// kept, which lets the tests read front() and back() as the first and last tick shown.
std::vector<std::string> VisibleLabels(const TScaleRulerLayout& layout) {
  std::vector<std::string> labels;
  for (size_t i = 0; i < layout.Label.size(); ++i)
    if (layout.Visible[i]) labels.push_back(layout.Label[i]);
  return labels;
}

TEST(ScaleRuler, TheUnitFollowsTheLengthAndTheLabelsItsFactor) {
  const TScaleRulerLayout mm = ComputeScaleRuler(50);
  EXPECT_EQ(mm.Unit, "mm.");
  const std::vector<std::string> labels = VisibleLabels(mm);
  // Steps of 5 divide the length 50 into ten parts. Only the nine multiples inside it are shown,
  // 5.00 to 45.00, and none at 50.
  ASSERT_EQ(labels.size(), 9u);
  EXPECT_EQ(labels.front(), "5.00");
  EXPECT_EQ(labels.back(), "45.00");
  // 5 units are 37.7 pixels: ticks at 23 + round(37.7 (i + 1)).
  EXPECT_EQ(mm.TickLeft[0], 23 + 38);
  // 37.7 * 2 = 75.4 rounds to 75. Adding up the rounded step would give 38 + 38 = 76, so each tick
  // has to be rounded from the exact product.
  EXPECT_EQ(mm.TickLeft[1], 23 + 75);

  const TScaleRulerLayout cm = ComputeScaleRuler(2000);
  EXPECT_EQ(cm.Unit, "cm.");
  EXPECT_EQ(cm.Label[0], Format("%2.2f", {cm.Step / 10}));

  struct Case {
    double Length;
    const char* Unit;
  } cases[] = {{0.00005, "nm."}, {0.05, "um."}, {5000, "cm."}, {50000, "m."}, {2e7, "km."}, {0.5, "mm."}};
  for (const Case& c : cases) EXPECT_EQ(ComputeScaleRuler(c.Length).Unit, c.Unit) << c.Length;
}

TEST(ScaleRuler, ACountOfOneOrLessShowsNoTick) {
  const TScaleRulerLayout none = ComputeScaleRuler(0);
  EXPECT_LE(none.Count, 1);
  EXPECT_TRUE(VisibleLabels(none).empty());
}

// Messages is declared before scoped_, so the sink exists when the scope takes it and outlives it
// on destruction. The constructor body runs after both.
class TScaleDocument : public TAssyForm {
 public:
  TScaleDocument() { InitFeatureTree(); }
  TRecordingMessageSink Messages;

 private:
  TScopedMessageSink scoped_{Messages};
};

TEST(ScaleForm, TheTicksSitOnThePanelAndHidingTheNodeHidesIt) {
  QtTestApp();
  TScaleDocument doc;
  auto* form = dynamic_cast<TPScaleFeatureForm*>(doc.InsertScaleFeature(doc.FeatureTree.GetLast()));
  ASSERT_NE(form, nullptr);
  QWidget window;
  auto* panel = new QWidget(&window);
  auto* unit = new QLabel(QStringLiteral("mm."), panel);
  unit->setObjectName(QStringLiteral("LabelScaleUnit"));
  form->AttachToPanel(panel);
  form->LayOutRuler(1500);
  EXPECT_EQ(unit->text().toStdString(), "cm.");
  const TScaleRulerLayout layout = ComputeScaleRuler(1500);
  for (size_t i = 0; i < layout.Label.size(); ++i) {
    EXPECT_EQ(form->Ticks[i]->parentWidget(), panel);
    // The window is never shown, so isVisible() would be false for every tick. isVisibleTo(panel)
    // asks only about the tick's own state below the panel.
    EXPECT_EQ(form->Ticks[i]->isVisibleTo(panel), layout.Visible[i]) << i;
    EXPECT_EQ(form->Ticks[i]->x(), layout.TickLeft[i]);
    EXPECT_EQ(form->Labels[i]->text().toStdString(), layout.Label[i]);
    // The label is centred on its tick with integer division: a width of 25 puts it 12 pixels to
    // the left.
    EXPECT_EQ(form->Labels[i]->x(), layout.TickLeft[i] - form->Labels[i]->width() / 2);
  }
  form->SetVisible(true);
  EXPECT_TRUE(panel->isVisibleTo(&window));
  form->SetVisible(false);
  EXPECT_FALSE(panel->isVisibleTo(&window));
}

}  // namespace
