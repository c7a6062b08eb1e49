// The selection handler without widgets: toolbar buttons, clicks in a view,
// the list's lines and edits, replay, layout. The view is a document that
// looks straight down -Z at a flat grid: pixel (x, y) picks the point
// (x / 10 - 4.97, 5.07 - y / 10) of the plane z = 0, off the grid's lines.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "features/AssemblyFormUnit.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "tools/SelectionHandlerFixtures.h"
#include "tools/voSelectionHandlerCoreUnit.h"

namespace {

using selfix::FillGrid;
using selfix::Keys;
using selfix::kPixel;
using selfix::SelectedFacets;
using selfix::TDownView;
using selfix::WorldAt;

// Shared fixture: one handler wired to a view, an input grid and an output model that receives the
// replayed selection. Setting a model leaves Apply enabled until the next replay, so the
// constructor ends with RebuildSelection and each test starts with an empty list and nothing
// outstanding. Tests drive the handler as a form would (button, click, edit, list) and read the
// result back from Controls(), Lines(), SelectionComponent() and the facets marked in output.
class SelectionHandlerCore : public ::testing::Test {
 protected:
  SelectionHandlerCore() : messages(sink) {
    FillGrid(input);
    handler.SetDocument(&view);
    handler.SetIModel(&input);
    handler.SetOModel(&output);
    handler.RebuildSelection();
  }

  // The grid over a second one 10 below it: figures of the volume effects
  // keep a length up to that depth.
  void UseTwoLayers() {
    // Both calls fill the same model, so the second grid is added to the first. The added depth
    // gives figures something to reach through; with the single flat grid the depth is 0.
    FillGrid(layered);
    FillGrid(layered, /*facingPlusZ=*/true, -10);
    handler.SetIModel(&layered);
    handler.RebuildSelection();
  }

  // The tool's button goes down and is clicked.
  void Choose(TSelectionTool tool) {
    // The state must be set before the click, because the handler looks at it: with the button up
    // the same click only resets the controls. Action buttons such as SelectAll and Undo skip this
    // step and go straight to ToolbarButtonClick.
    handler.ToolbarTable().SetToolDown(tool, true);
    handler.ToolbarButtonClick(tool);
  }
  // The shift state decides the sign of the operation: with ssCtrl it unselects, without it
  // selects.
  void Click(int32_t x, int32_t y, TShiftState shift = TShiftState{}) { handler.HandleMouseDown(mbLeft, shift, x, y); }
  // Fetched anew on each call, so it follows the list as operations are added or removed. A
  // pointer kept from an earlier call goes on meaning the earlier operation.
  TssaSelectionPtr* Last() { return handler.SelectionComponent().Last; }
  // A tube through the three pixels, ended by a double click on the last.
  void DrawTube(std::pair<int32_t, int32_t> a, std::pair<int32_t, int32_t> b, std::pair<int32_t, int32_t> c) {
    // Three clicks store three points; the extra press with ssDouble ends the tube without storing
    // a fourth.
    Choose(TSelectionTool::Tube);
    for (auto [x, y] : {a, b, c}) Click(x, y);
    Click(c.first, c.second, Keys({ssDouble}));
  }

  // The order of these members matters. The sink has to exist before the scope object that is
  // built on it, and the handler comes last so that it is destroyed first, while the view and the
  // models it was given are still alive.
  TRecordingMessageSink sink;
  TScopedMessageSink messages;
  TDownView view;
  TSysModel input, output, layered;
  TvoSelectionHandlerCore handler;
};

// ---- The toolbar

TEST_F(SelectionHandlerCore, EachDrawingToolPreparesItsControls) {
  struct TCase {
    TSelectionTool Tool;
    bool EffectEnabled, LengthEnabled, LengthVisible, RadiusEnabled, FlatnessVisible;
    float Radius;
  };
  // In each row exactly one of LengthVisible and FlatnessVisible is true: the two edits take
  // turns, and Flatness appears for Rim and Plane. Radius starts at a usable value for the tools
  // that need one before the first click (0.4 for Spline and Tube, 0.6 for Paint); a circle gets
  // its radius from the drawing and starts at 0.
  const TCase cases[] = {
      {TSelectionTool::Closest, false, false, true, false, false, 0},
      {TSelectionTool::Object, false, false, true, false, false, 0},
      {TSelectionTool::Circle, true, true, true, true, false, 0},
      {TSelectionTool::Square, true, true, true, false, false, 0},
      {TSelectionTool::Rim, false, false, false, false, true, 0},
      {TSelectionTool::Plane, false, false, false, false, true, 0},
      {TSelectionTool::Spline, false, false, true, true, false, 0.4f},
      {TSelectionTool::Tube, false, false, true, true, false, 0.4f},
      {TSelectionTool::Paint, false, false, true, true, false, 0.6f},
  };
  // One handler runs through all the rows, so a row also fails if something set up for the tool
  // before it is left over.
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(SelectionToolButtonName(c.Tool)));
    Choose(c.Tool);
    const TSelectionHandlerControls& s = handler.Controls();
    EXPECT_EQ(s.EffectEnabled, c.EffectEnabled);
    // The first effect is preselected even for tools whose effect box is disabled.
    EXPECT_EQ(s.EffectIndex, 0);
    EXPECT_EQ(s.LengthEnabled, c.LengthEnabled);
    EXPECT_EQ(s.LengthVisible, c.LengthVisible);
    EXPECT_EQ(s.RadiusEnabled, c.RadiusEnabled);
    EXPECT_FLOAT_EQ(s.Radius, c.Radius);
    EXPECT_EQ(s.FlatnessVisible, c.FlatnessVisible);
    EXPECT_FLOAT_EQ(s.Flatness, 0.995f);
    // The same click with the button up is the reset alone.
    handler.ToolbarTable().SetToolDown(c.Tool, false);
    handler.ToolbarButtonClick(c.Tool);
    EXPECT_FALSE(handler.Controls().RadiusEnabled || handler.Controls().EffectEnabled ||
                 handler.Controls().FlatnessVisible);
  }
  // Choosing a drawing tool prepares the controls but adds nothing to the list; that takes a click
  // in the view.
  EXPECT_EQ(handler.SelectionComponent().Count, 0);
}

TEST_F(SelectionHandlerCore, ActionButtonsAddTheirOperationAtOnce) {
  // Selected is the number of marked facets after the click, or -1 where the count isn't checked.
  // The rows build on one another: all 200 on, then all off, and Invert turns the 0 back into 200.
  struct TCase {
    TSelectionTool Tool;
    TssaSelectionType Type;
    bool Unselect;
    int Selected;
  };
  // Applied in this order on the grid of 200 facets.
  const TCase cases[] = {
      {TSelectionTool::SelectAll, ssast_All, false, 200}, {TSelectionTool::UnselectAll, ssast_All, true, 0},
      {TSelectionTool::Invert, ssast_Invert, false, 200}, {TSelectionTool::Reduce, ssast_Reduce, false, -1},
      {TSelectionTool::Extend, ssast_Extend, false, -1},
  };
  int count = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(SelectionToolButtonName(c.Tool)));
    handler.ToolbarButtonClick(c.Tool);
    // Exactly one operation is added for each click. The assertion is fatal because the lines
    // below read Last().
    ASSERT_EQ(handler.SelectionComponent().Count, ++count);
    EXPECT_EQ(Last()->SelType, c.Type);
    // SelectAll and UnselectAll share the type ssast_All and differ in this flag alone, which the
    // list shows as "All On" and "All Off".
    EXPECT_EQ(Last()->SelUnselect, c.Unselect);
    EXPECT_EQ(Last()->SelFilter, ssaef_Facets);
    if (c.Selected >= 0) {
      EXPECT_EQ(SelectedFacets(output), c.Selected);
    }
    EXPECT_TRUE(handler.Controls().ClearEnabled);
  }
  EXPECT_EQ(handler.Lines().LineCount(), count);
  EXPECT_EQ(handler.Lines().LineText(0), "All On");
  EXPECT_EQ(handler.Lines().LineText(1), "All Off");
}

TEST_F(SelectionHandlerCore, UndoRemovesTheLastOperationAndUndoOnAnEmptyListOnlyResets) {
  // A tool with enabled controls is chosen first, so that the reset done by Undo can be seen on
  // the empty list.
  Choose(TSelectionTool::Circle);
  // A marker: a successful replay sets the message to an empty text, so finding "kept" afterwards
  // shows that none ran.
  handler.MessageString = "kept";
  const int redraws = view.redraws;
  handler.ToolbarButtonClick(TSelectionTool::Undo);
  EXPECT_EQ(handler.MessageString, "kept");  // no replay
  EXPECT_FALSE(handler.Controls().EffectEnabled);
  EXPECT_EQ(view.redraws, redraws + 1);

  handler.ToolbarButtonClick(TSelectionTool::SelectAll);
  handler.ToolbarButtonClick(TSelectionTool::UnselectAll);
  // With something to remove, Undo replays at once: without UnselectAll the remaining SelectAll
  // marks all 200 facets again, and no Apply is needed.
  handler.ToolbarButtonClick(TSelectionTool::Undo);
  EXPECT_EQ(handler.SelectionComponent().Count, 1);
  EXPECT_EQ(SelectedFacets(output), 200);
  handler.ToolbarButtonClick(TSelectionTool::Undo);
  EXPECT_EQ(SelectedFacets(output), 0);
  EXPECT_FALSE(handler.Controls().ClearEnabled);
}

// ---- Clicks in the view

TEST_F(SelectionHandlerCore, EachPickingToolCallsTheEngineWithTheControlsValues) {
  // Pixel (30, 40) stands for (3 - 4.97, 5.07 - 4) = (-1.97, 1.07) on the plane z = 0, which is
  // where the hit point has to lie.
  Choose(TSelectionTool::Closest);
  Click(30, 40);
  ASSERT_EQ(Last()->SelType, ssast_Closest);
  const auto* closest = Last()->DataAs<TssaClosestSelection>();
  EXPECT_TRUE(closest->Found);
  EXPECT_NEAR(closest->HitPoint.X, WorldAt(30, 40).X, 1e-5);
  EXPECT_NEAR(closest->HitPoint.Y, WorldAt(30, 40).Y, 1e-5);
  EXPECT_NEAR(closest->HitPoint.Z, 0, 1e-5);
  EXPECT_FALSE(Last()->SelUnselect);
  EXPECT_GT(SelectedFacets(output), 0);
  Click(30, 40, Keys({ssCtrl}));
  EXPECT_TRUE(Last()->SelUnselect);

  Choose(TSelectionTool::Object);
  Click(50, 50);
  EXPECT_EQ(Last()->SelType, ssast_Object);
  EXPECT_EQ(SelectedFacets(output), 200);

  // Choosing the tool puts Flatness back to 0.995, so the edit has to come after it. The value 0.9
  // differs from that preset and so proves that the click reads the control.
  Choose(TSelectionTool::Plane);
  handler.FlatnessChange(0.9f);
  Click(50, 50, Keys({ssCtrl}));
  ASSERT_EQ(Last()->SelType, ssast_Plane);
  EXPECT_FLOAT_EQ(Last()->DataAs<TssaPlaneSelection>()->FlatnessParameter, 0.9f);
  EXPECT_TRUE(Last()->SelUnselect);
  // The object pick above had marked all 200 facets; unselecting the plane takes the whole flat
  // grid away again.
  EXPECT_EQ(SelectedFacets(output), 0);

  Choose(TSelectionTool::Rim);
  handler.FlatnessChange(0.98f);
  // Kept because the click below may or may not add an operation, and Last() would otherwise be
  // the plane's.
  const int before = handler.SelectionComponent().Count;
  Click(50, 50);
  // A flat grid has no smooth region with a border; whether the engine
  // keeps the operation or refuses it, what it was given is the edits'.
  if (handler.SelectionComponent().Count > before) {
    const auto* rim = Last()->DataAs<TssaRimSelection>();
    ASSERT_NE(rim, nullptr);
    EXPECT_FLOAT_EQ(rim->Flatness, 0.98f);
    // The rim tool leaves the Radius edit disabled at 0.
    EXPECT_FLOAT_EQ(rim->InnerDistance, 0);
    EXPECT_FLOAT_EQ(rim->OuterDistance, 0);
    EXPECT_FLOAT_EQ(rim->SplineParameter, 0.25f);
    EXPECT_TRUE(rim->UsePlaneDistance);
  }

  Choose(TSelectionTool::Paint);
  Click(50, 50);
  ASSERT_EQ(Last()->SelType, ssast_Paint);
  auto* paint = Last()->DataAs<TssaPaintSelection>();
  EXPECT_FLOAT_EQ(paint->PaintRadius, 0.6f);
  const int strokes = paint->ClosestSelections->Count;
  // Dragging with the left button held extends the same paint operation by one stroke instead of
  // adding a new line to the list.
  handler.HandleMouseMove(Keys({ssLeft}), 60, 50);
  EXPECT_EQ(paint->ClosestSelections->Count, strokes + 1);
  // Without the left button a move paints nothing.
  handler.HandleMouseMove(TShiftState{}, 70, 50);
  EXPECT_EQ(paint->ClosestSelections->Count, strokes + 1);
  EXPECT_TRUE(handler.Controls().ClearEnabled);
  EXPECT_EQ(handler.Lines().LineCount(), handler.SelectionComponent().Count);
}

TEST_F(SelectionHandlerCore, CircleAndSquareArmTheViewAndBecomeOperationsWhenDrawn) {
  // The first click only arms the view. The operation is made when the view reports the second
  // point, which Finish stands in for here.
  Choose(TSelectionTool::Circle);
  Click(50, 50);
  ASSERT_EQ(view.circleStarts.size(), 1u);
  EXPECT_EQ(view.circleStarts[0].X, 50);
  EXPECT_EQ(handler.SelectionComponent().Count, 0);  // until the second click
  view.Finish({70, 50});
  ASSERT_EQ(handler.SelectionComponent().Count, 1);
  ASSERT_EQ(Last()->SelType, ssast_Circle);
  const auto* circle = Last()->DataAs<TssaCircleSelection>();
  // The two pixels are 20 apart and ten pixels make one unit, hence a radius of 2.
  EXPECT_NEAR(circle->Radius, 2.0f, 1e-5);
  EXPECT_NEAR(circle->Centre.X, WorldAt(50, 50).X, 1e-5);
  EXPECT_NEAR(circle->Direction.Z, -1, 1e-5);
  EXPECT_EQ(Last()->SelEffect, ssase_ThroughAll);
  // Through-all takes its depth from the model, and a single flat grid has none.
  EXPECT_FLOAT_EQ(circle->Depth, 0);
  EXPECT_GT(SelectedFacets(output), 0);
  EXPECT_LT(SelectedFacets(output), 200);

  // The length counts for the volume effects only; the others reach
  // through the model's depth.
  UseTwoLayers();
  // Each row enters a length of 3. The front-face row still stores 10, the distance between the
  // two layers, while both volume effects keep the 3.
  struct TCase {
    int32_t Effect;
    float Depth;
  };
  for (const TCase& c : {TCase{ssase_FrontFace, 10}, TCase{ssase_Volume, 3}, TCase{ssase_FrontFaceVolume, 3}}) {
    Choose(TSelectionTool::Square);
    // Effect and length are entered after Choose, which resets them, and before the figure is
    // finished, when they are read into the operation.
    handler.EffectChange(c.Effect);
    handler.LengthChange(3);
    Click(10, 10, Keys({ssCtrl}));
    view.Finish({40, 30});
    ASSERT_EQ(Last()->SelType, ssast_Square);
    EXPECT_EQ(Last()->SelEffect, c.Effect);
    EXPECT_TRUE(Last()->SelUnselect);
    const auto* square = Last()->DataAs<TssaSquareSelection>();
    EXPECT_FLOAT_EQ(square->Depth, c.Depth);
    // Corner1 and Corner2 are the two drawn points, (-3.97, 4.07) and (-0.97, 2.07). Corner3 takes
    // its X from the first and its Y from the second, giving (-3.97, 2.07), and so fixes the sides
    // of the rectangle.
    EXPECT_NEAR(square->Corner1.X, WorldAt(10, 10).X, 1e-5);
    EXPECT_NEAR(square->Corner2.Y, WorldAt(40, 30).Y, 1e-5);
    EXPECT_NEAR(square->Corner3.X, WorldAt(10, 30).X, 1e-5);
    EXPECT_NEAR(square->Corner3.Y, WorldAt(10, 30).Y, 1e-5);
  }
  EXPECT_EQ(view.squareStarts.size(), 3u);
  EXPECT_TRUE(handler.Controls().ClearEnabled);
}

TEST_F(SelectionHandlerCore, AFigureNeedsAChosenEffect) {
  Choose(TSelectionTool::Square);
  // -1 means that no effect is chosen. The view still finishes its figure, but the handler drops
  // it.
  handler.EffectChange(-1);
  Click(10, 10);
  view.Finish({40, 30});
  EXPECT_EQ(handler.SelectionComponent().Count, 0);
}

TEST_F(SelectionHandlerCore, ASplineClosesOnItsFirstPointWhenThatFacesTheViewer) {
  Choose(TSelectionTool::Spline);
  for (auto [x, y] : {std::pair{20, 20}, {80, 20}, {80, 80}, {20, 80}}) Click(x, y);
  EXPECT_EQ(handler.InteractiveSelection().Count, 4);
  // A click beside the grid stores nothing.
  Click(5, 200);
  EXPECT_EQ(handler.InteractiveSelection().Count, 4);

  // Squared distances of the first point from the ray 0.49 and 0.64.
  handler.HandleMouseMove(TShiftState{}, 28, 20);
  // At pixel 28 the pointer is 8 pixels or 0.8 from the first point, squared 0.64, which is too
  // far. At pixel 27 it is 0.7, squared 0.49, and the curve may close, so the limit lies between
  // the two.
  EXPECT_FALSE(handler.Closing());
  handler.HandleMouseMove(TShiftState{}, 27, 20);
  EXPECT_TRUE(handler.Closing());
  // While Closing() is true a click ends the curve instead of storing a point: the finished spline
  // has the 4 points clicked before, and the pending points are emptied for the next curve.
  Click(27, 20);
  EXPECT_FALSE(handler.Closing());
  EXPECT_EQ(handler.InteractiveSelection().Count, 0);
  ASSERT_EQ(handler.SelectionComponent().Count, 1);
  ASSERT_EQ(Last()->SelType, ssast_Spline);
  EXPECT_FALSE(Last()->SelUnselect);
  const auto* curve = Last()->DataAs<TssaSplineSelection>();
  EXPECT_TRUE(curve->Closed);
  EXPECT_TRUE(curve->CutFacets);
  EXPECT_FLOAT_EQ(curve->Radius, 0.4f);
  EXPECT_EQ(curve->PointCount(), 4);
  EXPECT_GT(SelectedFacets(output), 0);
  EXPECT_EQ(handler.Lines().LineText(0), "Spline On");
}

TEST_F(SelectionHandlerCore, APointWhoseFacetFacesAwayIsNoClosingPoint) {
  TSysModel away, awayOut;
  // Same grid with its facets turned over, so the points picked on it belong to facets that look
  // away from the viewer.
  FillGrid(away, /*facingViewer=*/false);
  handler.SetIModel(&away);
  handler.SetOModel(&awayOut);
  handler.RebuildSelection();
  Choose(TSelectionTool::Spline);
  for (auto [x, y] : {std::pair{20, 20}, {80, 20}, {80, 80}}) Click(x, y);
  ASSERT_EQ(handler.InteractiveSelection().Count, 3);
  // The pointer is exactly on the first point, so distance can't be the reason for refusing; the
  // facing alone is.
  handler.HandleMouseMove(TShiftState{}, 20, 20);
  EXPECT_FALSE(handler.Closing());
  // Since the curve isn't closing, the click counts as an ordinary one: it stores a fourth point
  // and no operation is made.
  Click(20, 20);
  EXPECT_EQ(handler.InteractiveSelection().Count, 4);
  EXPECT_EQ(handler.SelectionComponent().Count, 0);
}

TEST_F(SelectionHandlerCore, ATubeEndsOnADoubleClick) {
  Choose(TSelectionTool::Tube);
  Click(20, 50);
  Click(50, 50);
  // A double click's first press stores its point, the second ends the tube.
  Click(80, 50);
  // Ctrl is held on this last press only, and that is enough to make the whole tube unselect.
  Click(80, 50, Keys({ssDouble, ssCtrl}));
  ASSERT_EQ(handler.SelectionComponent().Count, 1);
  EXPECT_TRUE(Last()->SelUnselect);
  const auto* curve = Last()->DataAs<TssaSplineSelection>();
  EXPECT_FALSE(curve->Closed);
  EXPECT_EQ(curve->PointCount(), 3);
  EXPECT_EQ(handler.Lines().LineText(0), "Tube Off");
  EXPECT_EQ(handler.InteractiveSelection().Count, 0);
}

// A tube of radius 0.4 lying flat on the grid, whose facets (1 mm) are
// larger than it: the grid is cut along the tube and the part within it
// selected, with no message.
TEST_F(SelectionHandlerCore, ATubeLyingFlatOnTheCoarseGridCutsIt) {
  DrawTube({20, 50}, {50, 50}, {80, 50});
  ASSERT_EQ(handler.SelectionComponent().Count, 1);
  EXPECT_EQ(handler.SelectionComponent().ErrorStage, 0) << handler.MessageString;
  EXPECT_EQ(handler.MessageString, "");
  // Nothing reached the message sink either, so the cut went through without a warning to the
  // user.
  EXPECT_EQ(sink.Count(), 0u);
  EXPECT_GT(SelectedFacets(output), 10);
  // The clicks lie on y = 0.07, from x = -2.97 to 3.03.
  for (const TSysFacet* f : output.Facets) {
    // Bit 0 of Flags marks a selected facet; the others may lie anywhere on the grid.
    if (!(f->Flags & 1)) continue;
    for (const TSysVertex* v : f->Vertex) {
      // The allowance is the tube's radius of 0.4 plus 0.01 for rounding. All three vertices are
      // checked, so a coarse facet that merely touches the tube and sticks out of it would fail.
      EXPECT_LT(std::fabs(v->Y - 0.07f), 0.41f);
      EXPECT_GT(v->X, -2.97f - 0.41f);
      EXPECT_LT(v->X, 3.03f + 0.41f);
    }
  }
}

// ---- The list and its edits

TEST_F(SelectionHandlerCore, ChoosingALineShowsItsOperation) {
  // Six operations of different kinds are built first, one list line for each, in the order of the
  // rows below. Two layers are needed so that the front-face square has a depth of 10 to show.
  UseTwoLayers();
  Choose(TSelectionTool::Circle);
  handler.EffectChange(ssase_Volume);
  handler.LengthChange(2.5f);
  Click(50, 50);
  view.Finish({60, 50});
  Choose(TSelectionTool::Square);
  handler.EffectChange(ssase_FrontFace);
  Click(10, 10);
  view.Finish({40, 30});
  Choose(TSelectionTool::Plane);
  handler.FlatnessChange(0.75f);
  Click(50, 50);
  Choose(TSelectionTool::Paint);
  Click(50, 50);
  Choose(TSelectionTool::Tube);
  Click(20, 50);
  Click(80, 50);
  Click(80, 50, Keys({ssDouble}));
  handler.ToolbarButtonClick(TSelectionTool::Invert);

  // What the controls must show for each line. Pending is the number of points put back into the
  // interactive selection: 2 for the tube, whose clicks were (20, 50) and (80, 50), and 0 for the
  // others.
  struct TCase {
    int Line;
    bool Effect, Length, Radius, Flatness;
    int EffectIndex;
    float LengthValue, RadiusValue, FlatnessValue;
    int Pending;
  };
  // The values come from the operations, not from the tool presets: the circle's radius is 10
  // pixels or 1.0, and lines without a flatness show 0 where the reset would show 0.995.
  const TCase cases[] = {
      {0, true, true, true, false, ssase_Volume, 2.5f, 1.0f, 0, 0},
      {1, true, true, false, false, ssase_FrontFace, 10, 0, 0, 0},
      {2, false, false, false, true, 0, 0, 0, 0.75f, 0},
      {3, false, false, true, false, 0, 0, 0.6f, 0, 0},
      {4, true, false, true, false, 0, 0, 0.4f, 0, 2},
      {5, false, false, false, false, 0, 0, 0, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(handler.Lines().LineText(c.Line));
    // Several lines can be selected at once, so the previous one has to be released before the
    // next is chosen.
    handler.Lines().DeselectAll();
    handler.Lines().SetLineSelected(c.Line, true);
    handler.ListBoxClick();
    const TSelectionHandlerControls& s = handler.Controls();
    EXPECT_EQ(s.EffectEnabled, c.Effect);
    EXPECT_EQ(s.EffectIndex, c.EffectIndex);
    EXPECT_EQ(s.LengthEnabled, c.Length);
    EXPECT_FLOAT_EQ(s.Length, c.LengthValue);
    EXPECT_EQ(s.RadiusEnabled, c.Radius);
    EXPECT_NEAR(s.Radius, c.RadiusValue, 1e-5);
    EXPECT_EQ(s.FlatnessVisible, c.Flatness);
    EXPECT_EQ(s.LengthVisible, !c.Flatness);
    EXPECT_FLOAT_EQ(s.Flatness, c.FlatnessValue);
    EXPECT_EQ(handler.InteractiveSelection().Count, c.Pending);
  }
  // No line chosen: the reset.
  handler.Lines().DeselectAll();
  handler.ListBoxClick();
  EXPECT_EQ(handler.InteractiveSelection().Count, 0);
  EXPECT_FLOAT_EQ(handler.Controls().Flatness, 0.995f);
}

TEST_F(SelectionHandlerCore, AnEditChangesTheChosenOperationBeyondOneMillionth) {
  // The curve's tube is a model built on request by CurveTube and kept in WorkModel, so asking
  // twice gives the same pointer. It depends on the radius and must be dropped when that changes.
  DrawTube({20, 50}, {50, 40}, {80, 50});
  auto* curve = Last()->DataAs<TssaSplineSelection>();
  TSysModel* tube = handler.CurveTube(*curve);
  ASSERT_NE(tube, nullptr);
  EXPECT_GT(tube->Facets.Count, 0);
  EXPECT_EQ(handler.CurveTube(*curve), tube);  // kept

  handler.Lines().SetLineSelected(0, true);
  handler.ListBoxClick();
  // The replay brings the handler to a known state with Apply disabled. The tube is asked for
  // again afterwards, so the comparison below doesn't rely on the pointer from before the replay.
  handler.RebuildSelection();
  tube = handler.CurveTube(*curve);
  ASSERT_FALSE(handler.Controls().ApplyEnabled);
  // Floats near 0.4 are about 3e-8 apart, so 1e-7 does give a different number. It is still below
  // the limit of one millionth and must neither mark the list as outdated nor drop the tube.
  handler.RadiusChange(0.4f + 1e-7f);
  EXPECT_FALSE(handler.Controls().ApplyEnabled);
  EXPECT_FALSE(handler.OutDated);
  EXPECT_EQ(curve->WorkModel.get(), tube);
  handler.RadiusChange(0.9f);
  EXPECT_TRUE(handler.Controls().ApplyEnabled);
  EXPECT_TRUE(handler.OutDated);
  // The kept tube had the old radius, so it goes at once; the next CurveTube call builds a new
  // one.
  EXPECT_EQ(curve->WorkModel, nullptr);
  EXPECT_FLOAT_EQ(curve->Radius, 0.9f);
  handler.ApplyClick();
  EXPECT_FALSE(handler.OutDated);

  // The operation owns its tube: Undo and Clear leave nothing behind (the
  // leak check of this build would say otherwise).
  ASSERT_NE(handler.CurveTube(*curve), nullptr);
  // From here on curve refers to an operation that was removed and must not be used; the second
  // tube is reached through Last().
  handler.ToolbarButtonClick(TSelectionTool::Undo);
  EXPECT_EQ(handler.SelectionComponent().Count, 0);
  Choose(TSelectionTool::Tube);
  Click(20, 50);
  Click(80, 50);
  Click(80, 50, Keys({ssDouble}));
  ASSERT_NE(handler.CurveTube(*Last()->DataAs<TssaSplineSelection>()), nullptr);
  handler.ClearClick();
  EXPECT_EQ(handler.SelectionComponent().Count, 0);
}

TEST_F(SelectionHandlerCore, EditsActOnlyWhileEnabledAndALineIsChosen) {
  Choose(TSelectionTool::Circle);
  Click(50, 50);
  view.Finish({60, 50});
  auto* circle = Last()->DataAs<TssaCircleSelection>();
  // Clears what drawing the circle left outstanding, so that OutDated below can only come from an
  // edit.
  handler.RebuildSelection();
  // No line chosen.
  handler.RadiusChange(3);
  EXPECT_FLOAT_EQ(circle->Radius, 1.0f);
  EXPECT_FALSE(handler.OutDated);
  handler.Lines().SetLineSelected(0, true);
  handler.ListBoxClick();
  handler.EffectChange(ssase_FrontFace);
  EXPECT_EQ(Last()->SelEffect, ssase_FrontFace);
  // Changing the effect of a chosen circle also updates the Length edit: off for the front face,
  // on again for the volume. An edit made while it is off is ignored, so Depth stays at the 0 it
  // got from the flat grid.
  EXPECT_FALSE(handler.Controls().LengthEnabled);
  EXPECT_TRUE(handler.OutDated);
  // Length is disabled for a front-face circle.
  handler.LengthChange(4);
  EXPECT_FLOAT_EQ(circle->Depth, 0);
  handler.EffectChange(ssase_Volume);
  EXPECT_TRUE(handler.Controls().LengthEnabled);
  // The value goes into the operation immediately; Apply is needed for the replay, not for storing
  // the edit.
  handler.LengthChange(4);
  EXPECT_FLOAT_EQ(circle->Depth, 4);
}

TEST_F(SelectionHandlerCore, DeleteRemovesTheChosenLinesOperations) {
  for (TSelectionTool t : {TSelectionTool::SelectAll, TSelectionTool::Invert, TSelectionTool::UnselectAll})
    handler.ToolbarButtonClick(t);
  handler.RebuildSelection();
  // Two lines that aren't neighbours: removing the first shifts the others up by one, so the
  // deletion must not take the second by its old index. Only "Invert" may be left.
  handler.Lines().SetLineSelected(0, true);
  handler.Lines().SetLineSelected(2, true);
  handler.ListBoxKeyDown(13);  // not Delete
  EXPECT_EQ(handler.SelectionComponent().Count, 3);
  handler.ListBoxKeyDown(46);
  ASSERT_EQ(handler.SelectionComponent().Count, 1);
  EXPECT_EQ(handler.Lines().LineText(0), "Invert");
  // Unlike Undo and Clear, Delete doesn't replay. The output keeps its former marks until
  // ApplyClick.
  EXPECT_TRUE(handler.Controls().ApplyEnabled);
  EXPECT_TRUE(handler.OutDated);
  EXPECT_TRUE(handler.Controls().ClearEnabled);
  EXPECT_EQ(handler.Lines().FirstSelected(), -1);
  handler.ApplyClick();
  // Invert now works on an empty selection and so marks all 200 facets.
  EXPECT_EQ(SelectedFacets(output), 200);
  handler.Lines().SetLineSelected(0, true);
  handler.ListBoxKeyDown(46);
  EXPECT_EQ(handler.SelectionComponent().Count, 0);
  EXPECT_FALSE(handler.Controls().ClearEnabled);
}

TEST_F(SelectionHandlerCore, ClearEmptiesTheListAndReplays) {
  handler.ToolbarButtonClick(TSelectionTool::SelectAll);
  EXPECT_EQ(SelectedFacets(output), 200);
  // Clear replays by itself: the marks in the output are gone without an Apply, and Apply stays
  // disabled.
  handler.ClearClick();
  EXPECT_EQ(handler.SelectionComponent().Count, 0);
  EXPECT_EQ(handler.Lines().LineCount(), 0);
  EXPECT_FALSE(handler.Controls().ClearEnabled);
  EXPECT_FALSE(handler.Controls().ApplyEnabled);
  EXPECT_EQ(SelectedFacets(output), 0);
}

TEST_F(SelectionHandlerCore, EmptyModelsKeepTheListAndSaySo) {
  handler.ToolbarButtonClick(TSelectionTool::SelectAll);
  TSysModel empty1, empty2;
  handler.SetIModel(&empty1);
  handler.SetOModel(&empty2);
  EXPECT_TRUE(handler.Controls().ApplyEnabled);
  // The failure is reported by the return value and the text, and the list survives it. Apply and
  // OutDated are still cleared, as though the replay had been done.
  EXPECT_EQ(handler.RebuildSelection(), -1);
  EXPECT_EQ(handler.MessageString, "Failed to rebuild selection: Models are empty.");
  EXPECT_EQ(handler.SelectionComponent().Count, 1);
  EXPECT_FALSE(handler.Controls().ApplyEnabled);
  EXPECT_FALSE(handler.OutDated);
  // With the real models back, the kept operation replays and the error text is emptied.
  handler.SetIModel(&input);
  handler.SetOModel(&output);
  EXPECT_EQ(handler.RebuildSelection(), 0);
  EXPECT_EQ(handler.MessageString, "");
}

TEST_F(SelectionHandlerCore, TheStreamCarriesTheListIntoAnotherHandler) {
  handler.ToolbarButtonClick(TSelectionTool::SelectAll);
  // The second operation unselects part of the grid, so the expected count depends on both
  // operations and on their order.
  Choose(TSelectionTool::Square);
  Click(10, 10, Keys({ssCtrl}));
  view.Finish({40, 30});
  const int marked = SelectedFacets(output);
  TMemoryStream stream;
  const int32_t bytes = handler.SaveToStream(stream);
  // The returned number is the full size of the stream, with nothing else written into it.
  EXPECT_EQ(bytes, stream.GetSize());

  TvoSelectionHandlerCore other;
  TSysModel out2;
  other.SetIModel(&input);
  other.SetOModel(&out2);
  // Saving leaves the position at the end, so the stream has to be rewound before it is read.
  stream.SetPosition(0);
  // Loading restores the list and its lines only; the marks in out2 appear with the replay below.
  // The second handler has no document, which shows that a replay needs just the stored operations
  // and the models.
  other.LoadFromStream(stream);
  EXPECT_EQ(other.Lines().LineCount(), 2);
  EXPECT_EQ(other.Lines().LineText(1), "Square Off");
  EXPECT_TRUE(other.Controls().ClearEnabled);
  EXPECT_EQ(other.RebuildSelection(), 0);
  EXPECT_EQ(SelectedFacets(out2), marked);
}

// ---- Language

TEST_F(SelectionHandlerCore, ALanguageRefreshKeepsTheChosenEffect) {
  TvoMultiLanguageSupport store;
  // With both controls hidden the user has no way to choose an effect again, so a refresh that
  // lost the index would leave the figure tools without effect.
  handler.SetShowEffectBox(false);
  handler.SetShowLength(false);
  Choose(TSelectionTool::Square);
  handler.UpdateLanguage(store);
  EXPECT_EQ(handler.Controls().EffectIndex, 0);
  ASSERT_EQ(handler.Controls().EffectItems.size(), 4u);
  EXPECT_EQ(handler.Controls().EffectItems[3], "Front face Volume");
  // Where the combo is hidden nothing could choose an effect again: the
  // square is still added.
  Click(10, 10);
  view.Finish({40, 30});
  EXPECT_EQ(handler.SelectionComponent().Count, 1);
  EXPECT_EQ(Last()->SelEffect, ssase_ThroughAll);

  // An index other than 0 shows that the refresh puts the chosen effect back and doesn't simply
  // select the first one.
  handler.EffectChange(ssase_Volume);
  handler.UpdateLanguage(store);
  EXPECT_EQ(handler.Controls().EffectIndex, ssase_Volume);
}

// ---- Layout

TEST(SelectionHandlerLayout, ArrangesAtThreeSizesAndSnapsBelowTheMinimum) {
  struct TCase {
    int W, H;
    bool Effect, Length;
    int ListHeight, ButtonsTop, EffectTop, RadiusTop;
  };
  // The rows are stacked from the bottom, 26 apart, and a hidden row gives its space to the list.
  // At height 201 with both shown, Length is at 171, Radius at 145 and Effect at 119; the buttons
  // stand 33 above the topmost shown row, at 86. With both hidden the buttons move down by 52 to
  // 138 and the list grows by 52, from 61 to 113.
  const TCase cases[] = {
      {187, 201, true, true, 61, 86, 119, 145},
      {187, 201, false, false, 113, 138, 145, 171},
      {300, 400, true, false, 286, 311, 344, 370},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.W) + " x " + std::to_string(c.H));
    const TSelectionHandlerLayout l = ArrangeSelectionHandler(c.W, c.H, c.Effect, c.Length, /*withFinish=*/true);
    EXPECT_FALSE(l.Snapped);
    EXPECT_EQ(l.ListBox.Left, 10);
    EXPECT_EQ(l.ListBox.Top, 20);
    EXPECT_EQ(l.ListBox.Width, c.W - 20);
    // The list starts at 20 and ends 5 above the buttons: 20 + 61 + 5 = 86 in the first row.
    EXPECT_EQ(l.ListBox.Height, c.ListHeight);
    // The buttons are fixed to the right edge, 46 apart: at a width of 187 they start at 136, 90
    // and 44.
    EXPECT_EQ(l.Clear.Left, c.W - 51);
    EXPECT_EQ(l.Apply.Left, c.W - 97);
    EXPECT_EQ(l.Finish.Left, c.W - 143);
    for (const TSelectionHandlerRect& r : {l.Clear, l.Apply, l.Finish}) EXPECT_EQ(r.Top, c.ButtonsTop);
    EXPECT_EQ(l.Effect.Left, c.W - 126);
    EXPECT_EQ(l.Effect.Top, c.EffectTop);
    EXPECT_EQ(l.Radius.Left, c.W - 78);
    EXPECT_EQ(l.Radius.Top, c.RadiusTop);
    // Flatness and Length share the bottom row, which works because the handler shows only one of
    // them at a time.
    EXPECT_EQ(l.Flatness.Top, c.H - 30);
    EXPECT_EQ(l.Length.Top, c.H - 30);
  }
  // A height of 150 is raised to the minimum of 200, while the 201 used above is left alone.
  const TSelectionHandlerLayout low = ArrangeSelectionHandler(187, 150, true, true, false);
  EXPECT_TRUE(low.Snapped);
  EXPECT_EQ(low.Height, 200);
  EXPECT_EQ(low.MinHeight, 200);
}

TEST(SelectionToolButtons, NamesMapBothWays) {
  // The cast relies on the tools being numbered from 0 without gaps up to kSelectionToolCount. A
  // new tool needs a button name of its own, or the way back gives another tool.
  for (int i = 0; i < kSelectionToolCount; ++i) {
    const auto tool = static_cast<TSelectionTool>(i);
    EXPECT_EQ(SelectionToolOfButton(SelectionToolButtonName(tool)), tool);
  }
  EXPECT_EQ(SelectionToolOfButton(""), std::nullopt);
  // The names serve as lookup keys, so this one has to match letter for letter as written.
  EXPECT_EQ(SelectionToolButtonName(TSelectionTool::Tube), "BtnOSelectionTupe");
  TSelectionToolbarTable table;
  // Drawing tools exclude one another: Square going down releases Circle. Undo doesn't stay down,
  // and pressing it leaves Square as it was.
  table.SetToolDown(TSelectionTool::Circle, true);
  table.SetToolDown(TSelectionTool::Square, true);
  table.SetToolDown(TSelectionTool::Undo, true);
  EXPECT_FALSE(table.IsToolDown(TSelectionTool::Circle));
  EXPECT_TRUE(table.IsToolDown(TSelectionTool::Square));
  EXPECT_FALSE(table.IsToolDown(TSelectionTool::Undo));
}

}  // namespace
