// The drawings of the morph, warp and teeth-registration editors read back
// from an off-screen view: the morph's match points and the arrow of a marked
// vertex, the warp's pairs as green arrows (a waiting source draws nothing),
// and the teeth output coloured by its values beside the docked colour
// scale, with the selected line's point as a blue ball.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QListWidget>

#include "EditorDrawFixtures.h"
#include "editing/OMorphFeatureUnit.h"
#include "editing/OTeethRegisterFeatureUnit.h"
#include "editing/OWarpFeatureUnit.h"
#include "editing/qt/OModelFileListFeatureBaseFormsUnit.h"
#include "editing/qt/OMorphFeatureBaseFormsUnit.h"
#include "meshops/puMorphBaseComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "view/niColorMapUnit.h"

namespace {

constexpr int kMorphFeatureEditorsDrawSize = 200;

using drawfix::Dominant;

void MorphFeatureEditorsDrawMakePlate(TSysModel& m, float half) {
  TSysVertex* a = m.AddVertex({-half, -half, 0});
  TSysVertex* b = m.AddVertex({half, -half, 0});
  TSysVertex* c = m.AddVertex({half, half, 0});
  TSysVertex* d = m.AddVertex({-half, half, 0});
  m.AddFacet(a, b, c);
  m.AddFacet(a, c, d);
  m.RecalcNormals(nullptr, true, true);
}

// Pixels of Img's columns From .. To - 1 where the channel leads.
int DominantIn(const QImage& img, int from, int to, int channel) {
  return Dominant(img.copy(from, 0, to - from, img.height()), channel);
}

}  // namespace

TEST(MorphFeatureEditorsDraw, MorphPointsAndTheArrowOfAMarkedVertex) {
  TRecordingMessageSink sink;
  TScopedMessageSink scoped{sink};
  drawfix::TEditorDrawView view(kMorphFeatureEditorsDrawSize, 1);
  TSysModel output;
  MorphFeatureEditorsDrawMakePlate(output, 0.5f);
  TOMorphFeature f(&view.Document());
  f.SetOutputModel(&output);
  // The destination's point (blue) left, the input's (red) right.
  f.DestMatchPoint = {-5, 5, 2};
  f.InputMatchPoint = {5, 5, 2};
  TOMorphFeatureBaseForm form(&view.Document());
  form.SetFeature(&f);
  form.Show();
  const auto draw = [&form] {
    form.OpenGLDraw(0);
    form.OpenGLDraw(1);
  };
  const QImage points = RenderOffscreen(view.View(), draw, "morph-editor-points");
  EXPECT_GT(DominantIn(points, 0, kMorphFeatureEditorsDrawSize / 2, 2), 50) << "the destination's point in blue";
  EXPECT_GT(DominantIn(points, kMorphFeatureEditorsDrawSize / 2, kMorphFeatureEditorsDrawSize, 0), 50)
      << "the input's point in red";
  EXPECT_EQ(DominantIn(points, 0, kMorphFeatureEditorsDrawSize / 2, 0), 0);
  // A marked vertex with a displacement straight down: a red arrow below
  // the plate at blend 0, none left at full blend.
  f.DestMatchPoint = f.InputMatchPoint = {0, 0, 0};
  TSysVertex* v = output.Vertices.First;
  auto* data = new TvdtMorphData();
  data->Displacement = {0, -8, 0};
  v->SetData(data);
  v->Flags |= 1;
  form.TntTrackBarMorph->setValue(0);
  const QImage arrow = RenderOffscreen(view.View(), draw, "morph-editor-arrow");
  EXPECT_GT(Dominant(arrow, 0), 30) << "the remaining morph as a red arrow";
  form.TntTrackBarMorph->setValue(100);
  EXPECT_EQ(Dominant(RenderOffscreen(view.View(), draw), 0), 0) << "nothing left at full blend";
  form.Hide();
}

TEST(MorphFeatureEditorsDraw, WarpPairsAsGreenArrows) {
  drawfix::TEditorDrawView view(kMorphFeatureEditorsDrawSize, 1);
  TOWarpFeature f(&view.Document());
  TOWarpFeatureBaseForm form(&view.Document());
  form.SetFeature(&f);
  form.Show();
  const auto draw = [&form] { form.OpenGLDraw(0); };
  ASSERT_TRUE(f.AddGuidePoint({-5, -5, 0}));
  EXPECT_EQ(Dominant(RenderOffscreen(view.View(), draw), 1), 0) << "a source alone draws nothing";
  ASSERT_TRUE(f.AddGuidePoint({-5, 5, 0}));
  const QImage one = RenderOffscreen(view.View(), draw, "warp-editor-pairs");
  EXPECT_GT(DominantIn(one, 0, kMorphFeatureEditorsDrawSize / 2, 1), 30) << "the pair's green arrow on the left";
  EXPECT_EQ(DominantIn(one, kMorphFeatureEditorsDrawSize / 2, kMorphFeatureEditorsDrawSize, 1), 0);
  form.Hide();
}

TEST(MorphFeatureEditorsDraw, TeethValuesColourScaleAndPoint) {
  drawfix::TEditorDrawView view(kMorphFeatureEditorsDrawSize, 1);
  TSysModel input, output;
  MorphFeatureEditorsDrawMakePlate(input, 8);
  output.Assign(input);
  // Values below the tolerance on the left, above the range on the right.
  for (TSysVertex* v : output.Vertices) v->Value = v->X < 0 ? -0.05f : 0.05f;
  TOTeethRegisterFeature f(&view.Document());
  f.SetInputModel(&input);
  f.SetOutputModel(&output);
  f.FileList = {"/scans/11.stl"};
  f.PointList = {{4, 4, 1}};
  TOTeethRegisterFeatureBaseForm form(&view.Document());
  form.SetFeature(&f);
  form.Show();
  form.TntListBox1->item(0)->setSelected(true);
  f.ShowValueColours(true);
  ASSERT_EQ(f.ColorMap().View, &view.View().View());
  EXPECT_EQ(output.ColorFlags, 4);
  const auto draw = [&form] {
    form.OpenGLDraw(0);
    form.OpenGLDraw(1);
  };
  const QImage shown = RenderOffscreen(view.View(), draw, "teeth-editor-colours");
  // The window of the scale, 120 wide, 20 from the right side.
  int framed = 0;
  for (int y = 0; y < kMorphFeatureEditorsDrawSize; ++y)
    framed += shown.pixelColor(kMorphFeatureEditorsDrawSize - 25, y).lightness() <
                      shown.pixelColor(kMorphFeatureEditorsDrawSize - 15, y).lightness()
                  ? 1
                  : 0;
  EXPECT_GT(framed, kMorphFeatureEditorsDrawSize / 4) << "the colour scale docked at the right side";
  // The output in the scale's colours: below it blue on the left, above it
  // red on the right.
  EXPECT_GT(DominantIn(shown, 20, 50, 2), 500);
  EXPECT_GT(DominantIn(shown, 150, 170, 0), 500);
  EXPECT_EQ(DominantIn(shown, 20, 50, 0), 0);
  f.ShowValueColours(false);
  EXPECT_EQ(output.ColorFlags, 1);
  // Hidden, the scale draws nothing and the output its own colour (which
  // the document draws): only the blue ball of the selected line is left.
  const QImage hidden = RenderOffscreen(view.View(), draw, "teeth-editor-point");
  EXPECT_EQ(Dominant(hidden, 0), 0);
  EXPECT_GT(Dominant(hidden, 2), 30) << "the selected line's point";
  EXPECT_EQ(DominantIn(hidden, 0, kMorphFeatureEditorsDrawSize / 2, 2), 0) << "at (4, 4)";
  form.Hide();
}
