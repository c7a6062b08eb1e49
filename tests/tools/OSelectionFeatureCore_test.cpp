// The selection feature without widgets: the toolbar's buttons and the
// chosen lines decide what the controls show; the handles of circles,
// boxes and curves drag their figures; the sense, the brushes and the rims'
// switches. The view looks straight down -Z at a flat grid (see the
// fixtures), or casts the rays a test gives it.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "model/selection/SelectionFixtures.h"
#include "platform/MessageSink.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"
#include "tools/OSelectionFeatureCoreUnit.h"
#include "tools/SelectionHandlerFixtures.h"

namespace {

using selfix::FillGrid;
using selfix::Keys;
using selfix::SelectedFacets;

// Pixel rays as the fixture's view casts them, unless a test sets its own.
class TRayView : public selfix::TDownView {
 public:
  void ModelPointAt(TVector3f& origin, TVector3f& direction, TSysModel* model, int32_t x, int32_t y) override {
    if (ray) {
      origin = ray->first;
      direction = ray->second;
      return;
    }
    TDownView::ModelPointAt(origin, direction, model, x, y);
  }
  std::optional<std::pair<TVector3f, TVector3f>> ray;
};

const TssaViewState kNoView{};

// The area of the marked facets: a curve's cut changes their number.
float SelectedArea(TSysModel& model) {
  float area = 0;
  for (TSysFacet* f : model.Facets)
    if (f->Flags & 1) {
      const TVector3f a = f->Vertex[0]->Position(), b = f->Vertex[1]->Position(), c = f->Vertex[2]->Position();
      area += 0.5f * VectorLength3f(VectorCross3f(VectorSub3f(b, a), VectorSub3f(c, a)));
    }
  return area;
}

class SelectionFeatureCore : public ::testing::Test {
 protected:
  SelectionFeatureCore() : messages(sink) {
    // The grid over a second one 10 below it: figures of the volume
    // effects reach down to it.
    FillGrid(input);
    FillGrid(input, /*facingPlusZ=*/true, -10);
    feature.SetDocument(&view);
    feature.Bind(&input, &output);
    feature.OnRebuildFeature = [this] {
      ++rebuilds;
      output.Assign(input);
      feature.Engine().Execute();
    };
    output.Assign(input);
  }

  // As the main window hands the form a toolbar click: the lines first
  // lose their selection.
  void Choose(TSelectionTool tool) {
    feature.Lines().DeselectAll();
    feature.ToolbarTable().SetToolDown(tool, true);
    feature.ToolbarButtonClick(tool);
  }
  void Click(int32_t x, int32_t y, TShiftState shift = TShiftState{}) { feature.MouseDown(mbLeft, shift, x, y); }
  // Selects exactly these lines, as a click in the list does.
  void SelectLines(std::initializer_list<int32_t> lines) {
    feature.Lines().DeselectAll();
    for (int32_t i : lines) feature.Lines().SetLineSelected(i, true);
    feature.ListBoxClick();
  }
  // A left press, moves and the release along rays of the test's own.
  void Press(const TVector3f& p, const TVector3f& d) {
    view.ray = std::make_pair(p, d);
    feature.MouseDown(mbLeft, TShiftState{}, 0, 0);
  }
  void Move(const TVector3f& p, const TVector3f& d) {
    view.ray = std::make_pair(p, d);
    feature.MouseMove(Keys({ssLeft}), 0, 0);
  }
  void Release() {
    feature.MouseUp(mbLeft, TShiftState{}, 0, 0);
    view.ray.reset();
  }
  // The pending handles, in the order the line's evaluation made them.
  std::vector<TssaClosestSelection*> Handles() {
    std::vector<TssaClosestSelection*> points;
    for (TssaSelectionPtr* op = feature.Pending().First; op; op = op->Next)
      points.push_back(op->DataAs<TssaClosestSelection>());
    return points;
  }
  TssaSelectionPtr* Op(int32_t i) { return feature.Engine().GetSelection(i); }
  TssaSelectionPtr* AddCircle(TssaSelectionEffect effect = ssase_Volume, float depth = 4) {
    return feature.Engine().MarkCircle(false, {0, 0, 20}, {0, 0, -1}, 2, depth, kNoView, effect, ssaef_Facets);
  }
  TssaSelectionPtr* AddSquare(const TVector3f& a, const TVector3f& b, const TVector3f& c,
                              TssaSelectionEffect effect = ssase_ThroughAll) {
    return feature.Engine().MarkSquare(false, a, b, c, {0, 0, -1}, 3, kNoView, effect, ssaef_Facets);
  }
  const TSelectionFeatureControls& C() { return feature.Controls(); }

  TRecordingMessageSink sink;
  TScopedMessageSink messages;
  TRayView view;
  TSysModel input, output;
  TOSelectionFeatureCore feature;
  int rebuilds = 0;
};

TEST_F(SelectionFeatureCore, EachToolbarButtonSetsTheControlsAndTheCaption) {
  using T = TSelectionTool;
  struct TCase {
    T Tool;
    int32_t Effect;
    bool EffectEnabled, RadiusEnabled, LengthEnabled, SurfaceShown;
    float Radius, Length;
    const char* Caption;
  };
  const TCase cases[] = {
      {T::Circle, 0, true, false, false, false, 0, 2, " Circle Selection "},
      {T::Circle, 2, true, false, true, false, 0, 2, " Circle Selection "},
      {T::Square, 3, true, false, true, false, 0, 2, " Square Selection "},
      {T::Closest, 0, false, false, false, false, 0, 0, " Closest Selection "},
      {T::Rim, 0, false, true, false, true, 0.4f, 0, " Rim Selection "},
      {T::Plane, 0, false, false, false, true, 0, 0, " Plane Selection "},
      {T::Spline, 0, false, false, false, false, 0.2f, 0, " Spline Selection "},
      {T::Tube, 0, false, true, false, false, 0.4f, 0, " Tube Selection "},
      {T::Paint, 0, false, true, false, false, 0.6f, 0, " Paint Selection "},
      {T::Object, 0, false, false, false, false, 0, 0, " Object Selection "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(SelectionToolButtonName(c.Tool)) + " effect " + std::to_string(c.Effect));
    feature.EffectClick(c.Effect);
    feature.OnOffChange(1);
    Choose(c.Tool);
    EXPECT_TRUE(C().PrimitivesEnabled);
    EXPECT_TRUE(C().OnOffEnabled);
    EXPECT_EQ(C().OnOff, 0) << "every tool starts selecting";
    EXPECT_EQ(C().EffectEnabled, c.EffectEnabled);
    EXPECT_EQ(C().RadiusEnabled, c.RadiusEnabled);
    EXPECT_EQ(C().TrackBarEnabled, c.RadiusEnabled);
    EXPECT_FLOAT_EQ(C().Radius, c.Radius);
    EXPECT_EQ(C().LengthEnabled, c.LengthEnabled);
    EXPECT_FLOAT_EQ(C().Length, c.Length);
    EXPECT_EQ(C().SurfaceVisible, c.SurfaceShown);
    EXPECT_EQ(C().FlatnessVisible, c.SurfaceShown);
    EXPECT_FALSE(C().AutoVisible);
    EXPECT_EQ(C().Caption, c.Caption);
    // Up again: the tool's controls no longer take input.
    feature.ToolbarTable().SetToolDown(c.Tool, false);
    feature.ToolbarButtonClick(c.Tool);
    EXPECT_FALSE(C().PrimitivesEnabled);
    EXPECT_FALSE(C().RadiusEnabled);
  }
  // The buttons that act at once leave the caption and disable the filter.
  Choose(T::Paint);
  feature.ToolbarButtonClick(T::SelectAll);
  EXPECT_EQ(C().Caption, " Paint Selection ");
  EXPECT_FALSE(C().PrimitivesEnabled);
  EXPECT_FALSE(C().OnOffEnabled);
  EXPECT_TRUE(C().ClearEnabled);
  EXPECT_EQ(SelectedFacets(output), 400);
}

TEST_F(SelectionFeatureCore, ChosenLinesGiveTheirClassCaptionAndTheControlsTheyShare) {
  TvoSelectionComponentA& engine = feature.Engine();
  AddCircle(ssase_Volume, 4);                                           // 0
  AddSquare({-3, 3, 20}, {2, -2, 20}, {-3, -2, 20});                    // 1
  engine.MarkPaint(false, {0, 0, 20}, {0, 0, -1}, 1.5f, ssaef_Facets);  // 2
  engine.MarkClosest(false, {1.5f, 1.5f, 20}, {0, 0, -1}, ssaef_Facets);
  engine.AddAll(true, ssaef_Facets);                                   // 4
  engine.AddInvert(ssaef_Facets);                                      // 5
  AddCircle(ssase_FrontFace, 0);                                       // 6
  engine.MarkPaint(true, {2, 2, 20}, {0, 0, -1}, 0.7f, ssaef_Facets);  // 7
  struct TCase {
    std::vector<int32_t> Lines;
    const char* Caption;
    bool RadiusEnabled;
    float Radius;
    bool LengthEnabled, EffectEnabled, OnOffEnabled;
    int32_t OnOff;
  };
  const TCase cases[] = {
      {{0}, " Circle Selection ", true, 2, true, true, true, 0},
      {{0, 6}, " Circle Selections ", true, 2, false, false, true, 0},
      {{1}, " Box Selection ", false, 0, false, true, true, 0},
      {{2}, " Paint Selection ", true, 1.5f, false, true, true, 0},
      {{2, 7}, " Paint Selections ", true, 0.7f, false, true, true, 1},
      {{3}, " Closest Selection ", false, 0, false, false, true, 0},
      {{4}, " All Off Selection ", false, 0, false, true, true, 1},
      {{5}, " Invert Selection ", false, 0, false, true, false, 0},
      {{0, 1}, " Mixed Selections ", false, 0, false, false, true, 0},
      {{}, " Mixed Selections ", false, 0, false, false, true, 0},
  };
  for (const TCase& c : cases) {
    std::string lines;
    for (int32_t i : c.Lines) lines += std::to_string(i) + " ";
    SCOPED_TRACE("lines " + lines);
    feature.Lines().DeselectAll();
    for (int32_t i : c.Lines) feature.Lines().SetLineSelected(i, true);
    feature.ListBoxClick();
    EXPECT_EQ(C().Caption, c.Caption);
    EXPECT_EQ(C().RadiusEnabled, c.RadiusEnabled);
    EXPECT_EQ(C().TrackBarEnabled, c.RadiusEnabled);
    if (c.RadiusEnabled) {
      EXPECT_FLOAT_EQ(C().Radius, c.Radius);
    }
    EXPECT_EQ(C().LengthEnabled, c.LengthEnabled);
    EXPECT_EQ(C().EffectEnabled, c.EffectEnabled);
    EXPECT_EQ(C().OnOffEnabled, c.OnOffEnabled);
    if (!c.Lines.empty()) {
      EXPECT_EQ(C().OnOff, c.OnOff);
    }
  }
  // A circle and a box: the circle's three handles and the box's two
  // corners; its Length waits for a volume effect.
  SelectLines({0, 1});
  EXPECT_EQ(Handles().size(), 5u);
  // The edits reach every chosen line at once.
  SelectLines({2, 7});
  feature.RadiusChange(1.25f);
  EXPECT_FLOAT_EQ(Op(2)->DataAs<TssaPaintSelection>()->PaintRadius, 1.25f);
  EXPECT_FLOAT_EQ(Op(7)->DataAs<TssaPaintSelection>()->PaintRadius, 1.25f);
  EXPECT_TRUE(C().ApplyEnabled);
  // The sense of both, with the lines written again and still chosen.
  feature.OnOffChange(1);
  EXPECT_TRUE(Op(2)->SelUnselect);
  EXPECT_EQ(feature.Lines().LineText(2), "Paint Off");
  EXPECT_TRUE(feature.Lines().IsLineSelected(2));
  EXPECT_TRUE(feature.Lines().IsLineSelected(7));
  EXPECT_EQ(C().Caption, " Paint Selections ");
}

TEST_F(SelectionFeatureCore, CtrlInvertsTheSenseTheComboChose) {
  struct TCase {
    int32_t OnOff;
    bool Ctrl, Unselect;
  };
  for (const TCase& c : {TCase{0, false, false}, TCase{0, true, true}, TCase{1, false, true}, TCase{1, true, false}}) {
    SCOPED_TRACE("combo " + std::to_string(c.OnOff) + (c.Ctrl ? " with Ctrl" : ""));
    Choose(TSelectionTool::Closest);
    feature.OnOffChange(c.OnOff);
    Click(50, 50, c.Ctrl ? Keys({ssCtrl}) : TShiftState{});
    ASSERT_NE(feature.Engine().Last, nullptr);
    EXPECT_EQ(feature.Engine().Last->SelUnselect, c.Unselect);
  }
  // The filter of new operations follows the Primitives combo, and a change
  // of it rebuilds the feature.
  feature.PrimitivesChange(1);
  EXPECT_EQ(rebuilds, 1);
  Choose(TSelectionTool::Closest);
  Click(50, 50);
  EXPECT_EQ(feature.Engine().Last->SelFilter, ssaef_Vertices);
}

TEST_F(SelectionFeatureCore, ACirclesHandlesMoveItsCentreRadiusAndLengthWithinItsDepth) {
  AddCircle(ssase_Volume, 4);
  auto* circle = Op(0)->DataAs<TssaCircleSelection>();
  ASSERT_NE(circle, nullptr);
  const float depth = circle->DepthExtent;
  ASSERT_NEAR(depth, 10, 1e-4) << "the circle reaches the lower grid";
  SelectLines({0});
  std::vector<TssaClosestSelection*> h = Handles();
  ASSERT_EQ(h.size(), 3u);
  const TVector3f centre = circle->Centre;
  EXPECT_FLOAT_EQ(h[0]->Point.X, centre.X);
  EXPECT_NEAR(VectorLength3f(VectorSub3f(h[1]->Point, centre)), 2, 1e-5);
  EXPECT_NEAR(h[2]->Point.Z - h[1]->Point.Z, -4, 1e-5);

  // The rim handle, grabbed from straight above, is pulled out to 3.
  const TVector3f out = VectorNormalize3f(VectorSub3f(h[1]->Point, centre));
  Press(VectorAdd3f(h[1]->Point, {0, 0, 30}), {0, 0, -1});
  const TVector3f to = VectorAdd3f(centre, VectorScale3f(out, 3));
  Move(VectorAdd3f(to, {0, 0, 30}), {0, 0, -1});
  Release();
  EXPECT_NEAR(circle->Radius, 3, 1e-5);
  EXPECT_NEAR(C().Radius, 3, 1e-5);
  EXPECT_TRUE(C().ApplyEnabled);
  EXPECT_NEAR(VectorLength3f(VectorSub3f(h[2]->Point, h[1]->Point)), 4, 1e-5) << "the length handle followed";

  // The length handle along rays across the circle's axis: it stops at 0.01
  // above the rim's plane and at the depth the circle found.
  struct TCase {
    float Above;  // how far above the rim's plane the ray passes
    float Length;
  };
  for (const TCase& c : {TCase{-6, 6}, TCase{3, 0.01f}, TCase{-50, depth}}) {
    SCOPED_TRACE(c.Above);
    const TVector3f at = h[2]->Point;
    Press(VectorAdd3f(at, VectorScale3f(out, 40)), VectorScale3f(out, -1));
    const TVector3f level = {at.X, at.Y, h[1]->Point.Z + c.Above};
    Move(VectorAdd3f(level, VectorScale3f(out, 40)), VectorScale3f(out, -1));
    Release();
    EXPECT_NEAR(circle->Depth, c.Length, 1e-4);
    EXPECT_NEAR(C().Length, c.Length, 1e-4);
    EXPECT_NEAR(h[2]->Point.Z, h[1]->Point.Z - c.Length, 1e-4);
  }

  // The centre carries the rim and the length handle along.
  const TVector3f rimBefore = h[1]->Point, lengthBefore = h[2]->Point;
  Press(VectorAdd3f(h[0]->Point, {0, 0, 30}), {0, 0, -1});
  Move(VectorAdd3f(h[0]->Point, {1, -1, 30}), {0, 0, -1});
  Release();
  EXPECT_NEAR(circle->Centre.X, centre.X + 1, 1e-5);
  EXPECT_NEAR(circle->Centre.Y, centre.Y - 1, 1e-5);
  EXPECT_NEAR(h[1]->Point.X, rimBefore.X + 1, 1e-5);
  EXPECT_NEAR(h[2]->Point.Y, lengthBefore.Y - 1, 1e-5);
  EXPECT_NEAR(circle->Radius, 3, 1e-5);

  // Straight down, the length handle's plane holds the ray: those moves
  // are skipped without a message, and the drag goes on.
  sink.Clear();
  const TVector3f held = h[2]->Point;
  Press(VectorAdd3f(held, {0, 0, 30}), {0, 0, -1});
  for (int i = 0; i < 5; ++i) Move(VectorAdd3f(held, {0, 0, 30.0f + i}), {0, 0, -1});
  Release();
  EXPECT_EQ(sink.Count(), 0u) << sink.LastText();
  EXPECT_NEAR(h[2]->Point.Z, held.Z, 1e-6);
}

TEST_F(SelectionFeatureCore, BoxCornerDragsKeepARectangleInTheBoxsAxes) {
  // A box turned 30 degrees about the view axis, with a length handle.
  const float c30 = std::cos(0.5235988f), s30 = std::sin(0.5235988f);
  auto turned = [&](float x, float y) { return TVector3f{x * c30 - y * s30, x * s30 + y * c30, 20}; };
  AddSquare(turned(-3, 2), turned(2, -2), turned(-3, -2), ssase_FrontFaceVolume);
  auto* square = Op(0)->DataAs<TssaSquareSelection>();
  ASSERT_NE(square, nullptr);
  SelectLines({0});
  std::vector<TssaClosestSelection*> h = Handles();
  ASSERT_EQ(h.size(), 3u);
  std::vector<double> corners;
  auto keep = [&] {
    for (const TVector3f& v : {square->Corner1, square->Corner2, square->Corner3})
      corners.insert(corners.end(), {v.X, v.Y, v.Z});
  };
  keep();
  const std::pair<int, TVector3f> drags[] = {{0, {-1, 4, 0}}, {1, {3.5f, -1, 0}}, {0, {-4, 1, 0}}, {1, {1, -3, 0}}};
  for (const auto& [handle, to] : drags) {
    const TVector3f lengthBefore = h[2]->Point, cornerBefore = h[1]->Point;
    Press(VectorAdd3f(h[static_cast<size_t>(handle)]->Point, {0, 0, 30}), {0, 0, -1});
    Move({to.X, to.Y, 50}, {0, 0, -1});
    Release();
    EXPECT_NEAR(h[static_cast<size_t>(handle)]->Point.X, to.X, 1e-5);
    const TVector3f& corner = handle == 0 ? square->Corner1 : square->Corner2;
    EXPECT_NEAR(corner.Y, to.Y, 1e-5);
    if (handle == 1) {
      EXPECT_NEAR(h[2]->Point.X - lengthBefore.X, h[1]->Point.X - cornerBefore.X, 1e-5) << "the length handle followed";
    }
    keep();
  }
  // numpy: every state's C A and C B meet at a right angle, and their
  // directions are the first box's axes.
  TTempDir dir;
  const std::string script = std::string(testsupport::kPythonNumberReader) + R"(
s = np.array(data).reshape(-1, 3, 3)
ca, cb = s[:, 0] - s[:, 2], s[:, 1] - s[:, 2]
cos = np.abs(np.sum(ca * cb, axis=1)) / (np.linalg.norm(ca, axis=1) * np.linalg.norm(cb, axis=1))
u, v = ca[0] / np.linalg.norm(ca[0]), cb[0] / np.linalg.norm(cb[0])
side = lambda w, axis: np.abs(np.sum(w * axis, axis=1)) / np.linalg.norm(w, axis=1)
print(np.degrees(np.arccos(cos.max())), side(ca, u).min(), side(cb, v).min(), np.ptp(s[:, :, 2]))
)";
  const std::vector<double> numpy = testsupport::RunPythonNumbers(dir, script, corners);
  ASSERT_EQ(numpy.size(), 4u);
  EXPECT_NEAR(numpy[0], 90, 1e-3) << "the smallest corner angle";
  EXPECT_NEAR(numpy[1], 1, 1e-6) << "C A stays on the first axis";
  EXPECT_NEAR(numpy[2], 1, 1e-6) << "C B stays on the second axis";
  EXPECT_NEAR(numpy[3], 0, 1e-6) << "the corners stay in the box's plane";
}

TEST_F(SelectionFeatureCore, ACurvePointDragMovesTheCurveAndDropsItsTubeOnRelease) {
  Choose(TSelectionTool::Spline);
  // Counter-clockwise as the viewer sees it: the inside is marked.
  for (auto [x, y] : {std::pair{30, 70}, {70, 70}, {70, 30}, {30, 30}}) Click(x, y);
  ASSERT_EQ(feature.Pending().Count, 4);
  // Back on the first point: the next click closes the curve.
  EXPECT_TRUE(feature.MouseMove(TShiftState{}, 30, 70));
  EXPECT_TRUE(feature.Closing());
  Click(30, 70);
  ASSERT_EQ(feature.Engine().Count, 1);
  EXPECT_EQ(feature.Pending().Count, 0);
  auto* curve = Op(0)->DataAs<TssaSplineSelection>();
  ASSERT_TRUE(curve && curve->Closed);
  const float marked = SelectedArea(output);
  EXPECT_GT(marked, 0);

  SelectLines({0});
  EXPECT_EQ(C().Caption, " Spline Selection ");
  EXPECT_FALSE(C().RadiusEnabled) << "a closed curve has no radius to edit";
  ASSERT_EQ(Handles().size(), 4u);
  ASSERT_NE(feature.Core().CurveTube(*curve), nullptr);
  // The third point (70, 30) goes to (90, 10).
  const TVector3f from = selfix::WorldAt(70, 30), to = selfix::WorldAt(90, 10);
  Press(from, {0, 0, -1});
  Move(to, {0, 0, -1});
  EXPECT_NEAR(curve->Points[2]->HitPoint.X, to.X, 1e-4);
  EXPECT_NEAR(curve->Points[2]->HitPoint.Y, to.Y, 1e-4);
  EXPECT_NE(curve->WorkModel, nullptr) << "the tube stays while the point is held";
  Release();
  EXPECT_EQ(curve->WorkModel, nullptr);
  EXPECT_FALSE(curve->Built);
  EXPECT_TRUE(C().ApplyEnabled);
  // The replay follows the moved point: more of the grid lies inside.
  output.Assign(input);
  ASSERT_EQ(feature.Engine().Execute(), 0) << feature.Engine().MessageText;
  EXPECT_GT(SelectedArea(output), marked + 1);
}

TEST_F(SelectionFeatureCore, TrackBarAndBrushesSetTheRadiusAndEditionSevenFollowsIt) {
  feature.Edition = 7;
  feature.Engine().MarkPaint(false, {0, 0, 20}, {0, 0, -1}, 1.0f, ssaef_Facets);
  SelectLines({0});
  for (auto [position, radius] : {std::pair{0, 0.6f}, {1, 1.1f}, {2, 1.6f}}) {
    feature.TrackBarChange(position);
    EXPECT_FLOAT_EQ(C().Radius, radius);
    EXPECT_FLOAT_EQ(Op(0)->DataAs<TssaPaintSelection>()->PaintRadius, radius);
  }
  for (auto [radius, position] : {std::pair{0.89f, 0}, {0.9f, 1}, {1.29f, 1}, {1.3f, 2}, {kLargeBrushRadius, 2}}) {
    feature.RadiusChange(radius);
    feature.ListBoxClick();
    EXPECT_EQ(C().TrackBar, position) << radius;
  }
  // Elsewhere the track bar keeps its place.
  feature.Edition = 12;
  feature.RadiusChange(kSmallBrushRadius);
  feature.ListBoxClick();
  EXPECT_EQ(C().TrackBar, 2);
}

TEST_F(SelectionFeatureCore, UndoOnAnEmptyListOnlyResetsTheControls) {
  Choose(TSelectionTool::Paint);
  feature.OnOffChange(1);
  feature.ToolbarButtonClick(TSelectionTool::Undo);
  EXPECT_EQ(rebuilds, 0);
  EXPECT_EQ(feature.Engine().Count, 0);
  EXPECT_EQ(C().OnOff, 0);
  EXPECT_FALSE(C().PrimitivesEnabled);
  EXPECT_FALSE(C().ClearEnabled);
  // With operations it takes the last and rebuilds.
  feature.ToolbarButtonClick(TSelectionTool::SelectAll);
  feature.ToolbarButtonClick(TSelectionTool::Invert);
  feature.ToolbarButtonClick(TSelectionTool::Undo);
  EXPECT_EQ(rebuilds, 1);
  ASSERT_EQ(feature.Engine().Count, 1);
  EXPECT_EQ(SelectedFacets(output), 400);
  // Delete takes the chosen lines; Clear the rest.
  SelectLines({0});
  feature.ListBoxKeyDown(46);
  EXPECT_EQ(feature.Engine().Count, 0);
  EXPECT_TRUE(C().ApplyEnabled);
  feature.ToolbarButtonClick(TSelectionTool::SelectAll);
  feature.ClearClick();
  EXPECT_EQ(feature.Engine().Count, 0);
  EXPECT_FALSE(C().ApplyEnabled);
  EXPECT_FALSE(C().ClearEnabled);
  EXPECT_EQ(rebuilds, 2);
}

TEST_F(SelectionFeatureCore, ARimKeepsTheSurfaceSenseItWasMadeWithAndItsSwitchesTakeEffect) {
  // A box: the rim is the band around its top face's border.
  TSysModel box;
  selfix::AddBox(box, {-4, -4, -4}, {4, 4, 4});
  box.RecalcNormals(nullptr, true, true);
  output.Assign(box);
  feature.Bind(&box, &output);
  // A rim made with "Surface" checked measures along the surface, one made
  // without it in straight distances: the box shows what was chosen.
  for (bool surface : {true, false}) {
    SCOPED_TRACE(surface ? "Surface" : "straight");
    Choose(TSelectionTool::Rim);
    feature.SurfaceClick(surface);
    const int32_t before = feature.Engine().Count;
    Click(50, 50);
    ASSERT_EQ(feature.Engine().Count, before + 1) << sink.LastText();
    TssaSelectionPtr* op = feature.Engine().Last;
    ASSERT_NE(op, nullptr) << sink.LastText();
    auto* rim = op->DataAs<TssaRimSelection>();
    ASSERT_NE(rim, nullptr);
    EXPECT_EQ(rim->UsePlaneDistance, !surface);
    SelectLines({feature.Engine().Count - 1});
    EXPECT_EQ(C().Caption, " Rim Selection ");
    EXPECT_TRUE(C().SurfaceVisible && C().AutoVisible && C().FlatnessVisible);
    EXPECT_EQ(C().Surface, surface);
    EXPECT_TRUE(C().Auto);
  }
  // Unchecking Auto makes the boundaries editable curves with handles;
  // checking it again gives the automatic ones back.
  ASSERT_EQ(feature.Engine().Count, 2) << sink.LastText();
  SelectLines({1});
  auto* rim = Op(1)->DataAs<TssaRimSelection>();
  feature.AutoClick(false);
  EXPECT_TRUE(rim->CurvesFixed);
  EXPECT_FALSE(C().Auto);
  EXPECT_TRUE(C().ApplyEnabled);
  ASSERT_TRUE(rim->InnerCurve && rim->OuterCurve);
  EXPECT_GT(Handles().size(), 0u);
  EXPECT_EQ(static_cast<int32_t>(Handles().size()), rim->InnerCurve->PointCount() + rim->OuterCurve->PointCount());
  feature.AutoClick(true);
  EXPECT_FALSE(rim->CurvesFixed);
  EXPECT_TRUE(Handles().empty());
  // Surface on both chosen rims at once.
  SelectLines({0, 1});
  feature.SurfaceClick(false);
  EXPECT_TRUE(Op(0)->DataAs<TssaRimSelection>()->UsePlaneDistance);
  EXPECT_TRUE(rim->UsePlaneDistance);
  EXPECT_EQ(C().Caption, " Rim Selections ");
  EXPECT_FALSE(C().Surface);
}

}  // namespace
