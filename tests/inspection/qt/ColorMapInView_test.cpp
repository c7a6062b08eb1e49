// The colour map's scale docked in the document's view: where it sits on a
// 1000 x 800 view, the bands it is given by scheme, a drag on its bar that
// hands the new range back once, and nothing without an active document.

#include <gtest/gtest.h>

#include "features/AssyFormUnit.h"
#include "features/DocumentViewHooks.h"
#include "inspection/qt/ColorMapFormUnit.h"
#include "support/QtTestApp.h"
#include "view/ni2DWindowUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// The application comes first: the form is a widget.
struct TColorMapInViewApp {
  // Bases are constructed before members, so this constructor runs ahead of form in the fixture
  // below; SetUp would be too late, since form already exists by then.
  TColorMapInViewApp() { QtTestApp(); }
};

class ColorMapInView : public ::testing::Test, private TColorMapInViewApp {
 protected:
  void SetUp() override {
    view.FixedViewWidth = 1000;
    view.FixedViewHeight = 800;
    doc.SetView(&view);
    form.Document = &doc;
  }
  void TearDown() override { doc.SetView(nullptr); }

  // Destruction runs backwards: form goes first, while the document it points at is still alive,
  // and view goes last, after TearDown has detached it from doc.
  TwyOpenGLWindowComponentA view;
  TAssyForm doc;
  TColorMapForm form;
};

TEST_F(ColorMapInView, ShowInViewDocksAtTheRightEdgeAnchoredRightTopAndBottom) {
  form.Tolerance = 0.2f;
  form.Range = 1.5f;
  form.ShowInView();
  const Tni2DWindow& w = form.ViewWindow();
  EXPECT_TRUE(w.Visible);
  EXPECT_EQ(w.View, &view);
  EXPECT_EQ(w.GetCaption(), "Color scale");
  // 860 = 1000 - 120 - 20, which leaves a gap of 20 to the right edge; the top of 200 is the same
  // quarter of 800 that enters the height.
  EXPECT_EQ(w.Left, 860);
  EXPECT_EQ(w.Top, 200);
  EXPECT_EQ(w.Width, 120);
  EXPECT_EQ(w.Height, 550) << "800 - round(0.25 x 800) - 50";
  EXPECT_EQ(w.MinWidth, 120);
  EXPECT_EQ(w.MaxWidth, 120);
  EXPECT_TRUE((w.Anchors == TAnchors{akTop, akRight, akBottom}));
  EXPECT_EQ(w.ScaleTopMargin, 20);
  EXPECT_EQ(w.ScaleBottomMargin, 20);
  EXPECT_TRUE(w.ShowColorScale);
  EXPECT_FLOAT_EQ(w.ColorScale_Legal, 0.2f);
  EXPECT_FLOAT_EQ(w.ColorScale_Max, 1.5f);
  // A taller view keeps the window at the right edge and 50 above the bottom.
  view.FixedViewWidth = 1200;
  view.FixedViewHeight = 900;
  // Realign applies the new view size. The width is held at 120, so Left becomes 1200 - 120 - 20 =
  // 1060, while the bottom moves from 750 to 900 - 50 = 850.
  form.ViewWindow().Realign();
  EXPECT_EQ(w.Left, 1060);
  EXPECT_EQ(w.Width, 120);
  EXPECT_EQ(w.Top + w.Height, 850);
  form.HideInView();
  EXPECT_FALSE(w.Visible);
}

TEST_F(ColorMapInView, SyncGivesEightBandsForTheBandedSchemeOnly) {
  form.ShowInView();
  for (const int32_t scheme : {0, 1, 2, 3}) {
    form.Scheme = scheme;
    // The tolerance differs for each scheme, from 0.05 up to 0.2, so a sync that kept the former
    // value would fail the check below.
    form.Tolerance = 0.05f * float(scheme + 1);
    form.SyncViewWindow();
    EXPECT_EQ(form.ViewWindow().ColorScale_Bands, scheme == 3 ? 8 : 0) << scheme;
    EXPECT_FLOAT_EQ(form.ViewWindow().ColorScale_Legal, form.Tolerance) << scheme;
  }
}

TEST_F(ColorMapInView, ADragOnTheBarChangesTheRangeAndCallsOnChangeOnce) {
  int changes = 0;
  form.OnChange = [&] { ++changes; };
  form.Tolerance = 0.1f;
  form.Range = 1.0f;
  form.ShowInView();
  const Tni2DWindow& w = form.ViewWindow();
  // With the window at Left 860 and Top 200 the press falls at (930, 300), below the top margin of
  // 20, and the move ends at y = 340.
  const int32_t x = w.Left + w.Width - 50;
  const int32_t y = w.Top + 100;
  EXPECT_FALSE(form.ViewMouseDown(mbLeft, {ssLeft}, 20, 20)) << "outside the scale";
  ASSERT_TRUE(form.ViewMouseDown(mbLeft, {ssLeft}, x, y));
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(form.ViewMouseMove({ssLeft}, x, y + 40));
  EXPECT_EQ(changes, 1);
  EXPECT_NE(form.Range, 1.0f);
  EXPECT_FLOAT_EQ(form.Range, w.ColorScale_Max);
  EXPECT_FLOAT_EQ(form.Tolerance, w.ColorScale_Legal);
  EXPECT_TRUE(form.ViewMouseUp(mbLeft, {}, x, y + 40));
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(form.ViewMouseMove({}, x, y + 60)) << "the drag has ended";
  EXPECT_EQ(changes, 1);
}

TEST_F(ColorMapInView, WithoutAnActiveDocumentOrViewNothingShows) {
  // The first test sets no shell and its window shows, so the refusal here comes from
  // IsActiveDocument. The pointer is cleared further down before this local object goes, as doc
  // outlives it.
  struct TInactiveShell : IDocumentShell {
    bool IsActiveDocument(const TAssyForm&) const override { return false; }
  } shell;
  doc.Shell = &shell;
  form.ShowInView();
  EXPECT_FALSE(form.ViewWindow().Visible) << "not the active document";
  doc.Shell = nullptr;
  doc.SetView(nullptr);
  form.ShowInView();
  EXPECT_FALSE(form.ViewWindow().Visible) << "no view";
  form.Document = nullptr;
  form.ShowInView();
  EXPECT_FALSE(form.ViewWindow().Visible) << "no document";
  EXPECT_EQ(form.ViewWindow().View, nullptr);
  EXPECT_FALSE(form.ViewMouseDown(mbLeft, {ssLeft}, 900, 400));
}

}  // namespace
