// The document's view drawn into an off-screen view and read back: model
// nodes from file sources in both passes, the active and inactive
// background, collapsed branches, navigation, fitting, picking, the sort
// cycle on a fake clock, the frame-rate text and origin axes.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/PModelFeatureUnit.h"
#include "features/RedrawSortingUnit.h"
#include "features/SFileFeatureUnit.h"
#include "foundation/math/ibQuaternion.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "view/gl/PinGLDriver.h"
#include "view/ibRenderer.h"
#include "view/qt/OffscreenGLCanvas.h"

namespace {

constexpr int kSize = 160;
constexpr TColor kBackground = 0x00FFFF;  // yellow

class TwoDocuments : public IDocumentShell {
 public:
  bool IsActiveDocument(const TAssyForm& d) const override { return &d == active; }
  const TAssyForm* active = nullptr;
};

// An origin item's feature with fixed arrows.
class TTestOrigin : public TPFeature, public IOriginAxes {
 public:
  using TPFeature::TPFeature;
  void Rebuild() override {}
  bool OriginVisible() const override { return true; }
  float ArrowLength() const override { return 4; }
  float HeadLength() const override { return 2; }
  float HeadWidth() const override { return 1; }
  bool ColouredArrows() const override { return coloured; }
  bool ShowText() const override { return false; }
  bool coloured = false;
};

// A triangulation editor's result: one facet with its first edge marked.
class TTestTriangulate : public TPFeature, public ITriangulateOverlay {
 public:
  explicit TTestTriangulate(TAssemblyForm* document) : TPFeature(document) {
    meshfix::MakeFan(mesh, 3, /*closed=*/false);
    for (TSysVertex* v : mesh.Vertices) v->X *= 6, v->Y *= 6;
    mesh.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    for (TSysFacet* f : mesh.Facets) {
      markedFacet = f;
      break;
    }
  }
  void Rebuild() override {}
  bool ShowResult() const override { return true; }
  TSysModel* ResultMesh() const override { return const_cast<TSysModel*>(&mesh); }
  bool ShowEdges() const override { return true; }
  TTriangulateEdge EdgeKind(const TSysFacet& facet, int32_t edge) const override {
    return &facet == markedFacet && edge == 0 ? TTriangulateEdge::Marked : TTriangulateEdge::Other;
  }
  bool HasCurrentFrontEdge() const override { return false; }
  const std::vector<TVector3f>& FrontPoints(int32_t) const override { return none; }
  TSysModel mesh;
  const TSysFacet* markedFacet = nullptr;
  std::vector<TVector3f> none;
};

// The scan form's fixed zoom radius.
class TTestScanZoom : public TPFeature, public IScanZoomRadius {
 public:
  using TPFeature::TPFeature;
  void Rebuild() override {}
  double ZoomRadius() const override { return radius; }
  double radius = -1;
};

class DocumentViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    savedBase = GlobalBaseProperty();
    savedApp = GlobalMordanaProperty();
    GlobalBaseProperty().BackgroundColour = kBackground;
    GlobalBaseProperty().UseAcceleration = true;
    off = std::make_unique<TOffscreenGLView>(kSize, kSize);
    PinGLDriverModules();
    doc = std::make_unique<TAssyForm>();
    doc->InitFeatureTree();
    // No logo or corner picture in this program folder: the document goes
    // on without them, and every pixel is the scene's.
    setenv("WB_PROGRAM_DIR", tmp.Path().c_str(), 1);
    doc->SetView(&off->View());
    unsetenv("WB_PROGRAM_DIR");
  }
  void TearDown() override {
    doc.reset();
    off.reset();
    GlobalBaseProperty() = savedBase;
    GlobalMordanaProperty() = savedApp;
  }

  TwyOpenGLWindowComponentA& View() { return off->View(); }

  // A sphere of Radius around Centre, stretched StretchX along X, as a
  // binary STL file loaded by a new file source; answers its model node.
  TPModelFeature* AddSphere(const std::string& name, float radius, TVector3f centre = {}, float stretchX = 1,
                            TColor colour = RGBColor(30, 60, 210), float squashZ = 1) {
    TSysModel m;
    meshfix::MakeSphere(m, 3);
    for (TSysVertex* v : m.Vertices) {
      v->X = v->X * radius * stretchX + centre.X;
      v->Y = v->Y * radius + centre.Y;
      v->Z = v->Z * radius * squashZ + centre.Z;
    }
    m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    const std::string path = tmp.File(name + ".stl");
    m.SaveToSTLFile(path, nullptr);
    TSFileFeature* source = doc->AddFileFeature(path);
    EXPECT_NE(source, nullptr);
    auto* node = dynamic_cast<TPModelFeature*>(source->GetTreeItem()->GetFirstChild()->GetData());
    node->GetModel()->Color = colour;
    return node;
  }

  // Fits the view to the models at once (no animation).
  void Fit() {
    TObjectTransform t;
    doc->GetZoomAllTransform(t, nullptr);
    View().ObjectTransform->Assign(t);
  }

  QImage Frame(const char* name = nullptr) {
    doc->Redraw();
    QImage img = off->ToImage();
    if (name != nullptr) {
      QDir().mkpath(testsupport::TestOutputDir());
      img.mirrored().save(QString(testsupport::TestOutputDir()) + "/" + name + ".png");
    }
    return img;
  }
  static QColor Centre(const QImage& img) { return img.pixelColor(kSize / 2, kSize / 2); }
  static QColor TopLeft(const QImage& img) { return img.pixelColor(1, kSize - 2); }
  static QColor TopRight(const QImage& img) { return img.pixelColor(kSize - 2, kSize - 2); }
  static bool Is(const QColor& c, TColor w) {
    return c.red() == ColorRed(w) && c.green() == ColorGreen(w) && c.blue() == ((w >> 16) & 0xFF);
  }
  static int Covered(const QImage& img) {
    int n = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) n += Is(img.pixelColor(x, y), kBackground) ? 0 : 1;
    return n;
  }

  TGlobalBaseProperty savedBase;
  TGlobalMordanaProperty savedApp;
  TTempDir tmp;
  std::unique_ptr<TOffscreenGLView> off;
  std::unique_ptr<TAssyForm> doc;
};

TEST_F(DocumentViewTest, ModelCoversTheCentreAndOnlyTheActiveDocumentUsesTheBackgroundColour) {
  ASSERT_TRUE(doc->GetRenderer()->Usable);
  AddSphere("ball", 3);
  Fit();
  QImage img = Frame("docwindow-sphere");
  const QColor c = Centre(img);
  EXPECT_GT(c.blue(), c.red() + 40) << "the model's blue";
  EXPECT_TRUE(Is(TopLeft(img), kBackground));
  EXPECT_TRUE(Is(TopRight(img), kBackground));

  TwoDocuments shell;
  TAssyForm other;
  shell.active = &other;
  doc->Shell = &shell;
  img = Frame();
  EXPECT_TRUE(Is(TopLeft(img), 0x808080));
  EXPECT_GT(Centre(img).blue(), Centre(img).red() + 40);
}

TEST_F(DocumentViewTest, TransparentModelBlendsOverTheOpaqueOneAndCollapsingHidesAndFrees) {
  TPModelFeature* inner = AddSphere("inner", 2, {}, 1, RGBColor(0, 0, 255));
  TPModelFeature* outer = AddSphere("outer", 3, {}, 1, RGBColor(255, 0, 0));
  outer->GetModel()->TransparencyLevel = 50;
  Fit();
  QImage img = Frame("docwindow-transparent");
  QColor c = Centre(img);
  EXPECT_GT(c.red(), 40) << "the transparent red sphere in front";
  EXPECT_GT(c.blue(), 40) << "the blue sphere shows through";

  // Collapsing the outer source hides its model and frees its render data.
  TFeatureTreeItem* source = outer->GetTreeItem()->GetParent();
  ASSERT_NE(outer->GetModel()->RenderObjects[0], nullptr);
  source->SetExpanded(/*value=*/false);
  img = Frame();
  c = Centre(img);
  EXPECT_LT(c.red(), 40);
  EXPECT_EQ(outer->GetModel()->RenderObjects[0], nullptr);
  EXPECT_NE(inner->GetModel()->RenderObjects[0], nullptr);
  EXPECT_EQ(doc->PickItemAt(kSize / 2, kSize / 2), inner->GetTreeItem());
}

TEST_F(DocumentViewTest, RightDragTurnsTheViewAndTheWheelZoomsAboutTheCentre) {
  AddSphere("long", 2, {}, 2.5f, RGBColor(30, 60, 210), 0.3f);  // no axis of symmetry: turning shows
  Fit();
  const QImage before = Frame("docwindow-before-turn");
  ASSERT_FALSE(Is(Centre(before), kBackground));
  const TShiftState right{ssRight};
  View().MouseMove({}, 40, 40);
  View().MouseDown(mbRight, right, 40, 40);
  for (int x = 46; x <= 130; x += 6) View().MouseMove(right, x, x);
  View().MouseUp(mbRight, {}, 130, 130);
  const QImage turned = Frame("docwindow-turned");
  EXPECT_FALSE(Is(Centre(turned), kBackground));
  int changed = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      changed += Is(before.pixelColor(x, y), kBackground) != Is(turned.pixelColor(x, y), kBackground) ? 1 : 0;
  EXPECT_GT(changed, 400) << "the silhouette moved";

  doc->FormMouseWheel(240);
  const QImage zoomed = Frame();
  EXPECT_FALSE(Is(Centre(zoomed), kBackground));
  EXPECT_GT(Covered(zoomed), Covered(turned) * 11 / 10);
}

TEST_F(DocumentViewTest, CtrlRightDragRotatesWhateverTheModeAndZoomAllFindsAFarModel) {
  View().NavigationMode = 3;
  doc->GLWinMouseMove(TShiftState{ssRight, ssCtrl}, 10, 10);
  EXPECT_EQ(View().NavigationMode, 2);
  doc->GLWinMouseMove(TShiftState{ssRight, ssAlt}, 10, 10);
  EXPECT_EQ(View().NavigationMode, 1);

  AddSphere("far", 3, {400, -250, 90});
  EXPECT_TRUE(Is(Centre(Frame()), kBackground));
  doc->ZoomAll();  // animates to the end before it returns
  const QImage img = Frame("docwindow-zoomall");
  EXPECT_FALSE(Is(Centre(img), kBackground));
  EXPECT_TRUE(Is(TopLeft(img), kBackground));
}

TEST_F(DocumentViewTest, PickAnswersTheModelNodeAtItsCentreAndNothingAtACorner) {
  TPModelFeature* node = AddSphere("ball", 3);
  Fit();
  Frame();
  EXPECT_EQ(doc->PickItemAt(kSize / 2, kSize / 2), node->GetTreeItem());
  EXPECT_EQ(doc->PickItemAt(2, 2), nullptr);
  node->SetVisible(/*value=*/false);
  EXPECT_EQ(doc->PickItemAt(kSize / 2, kSize / 2), nullptr);
}

TEST_F(DocumentViewTest, SortsAtMostOncePerIntervalWhileMovingAndOnceWhenStill) {
  GlobalBaseProperty().UseAcceleration = false;
  GlobalMordanaProperty().SortFacets = true;
  GlobalMordanaProperty().RealtimeSorting = false;
  GlobalMordanaProperty().SortInterval = 250;
  int64_t now = 0;
  doc->PerformanceCounter = [&] { return now; };
  doc->PerformanceFrequency = 1000;  // milliseconds
  TPModelFeature* node = AddSphere("glass", 3);
  node->GetModel()->TransparencyLevel = 50;
  Fit();
  auto* timer = dynamic_cast<TManualTimer*>(doc->TimerSortTriangles.get());
  ASSERT_NE(timer, nullptr);
  const int start = doc->GetSortCount();
  // Frames every 40 ms for 1 s: sorts when more than 250 ms have passed.
  for (now = 40; now <= 1000; now += 40) Frame();
  EXPECT_EQ(doc->GetSortCount() - start, 3);  // at 280, 560, 840
  EXPECT_TRUE(timer->GetEnabled());
  // Still: 200 ms after the last frame the timer arms one sort for the next.
  timer->Elapse(200);
  EXPECT_FALSE(timer->GetEnabled());
  now += 10;
  Frame();
  EXPECT_EQ(doc->GetSortCount() - start, 4);
  now += 10;
  Frame();
  EXPECT_EQ(doc->GetSortCount() - start, 4);
  // The accelerated renderer needs no sorting.
  GlobalBaseProperty().UseAcceleration = true;
  for (int i = 0; i < 5; ++i, now += 300) Frame();
  EXPECT_EQ(doc->GetSortCount() - start, 4);
}

TEST_F(DocumentViewTest, SkipsTheSortWhileRedrawSortingIsSuppressed) {
  GlobalBaseProperty().UseAcceleration = false;
  GlobalMordanaProperty().SortFacets = true;
  GlobalMordanaProperty().RealtimeSorting = true;
  TPModelFeature* node = AddSphere("glass", 3);
  node->GetModel()->TransparencyLevel = 50;
  Fit();
  const int start = doc->GetSortCount();
  {
    TRedrawSortingSuppression suppressed;
    Frame();
    Frame();
  }
  EXPECT_EQ(doc->GetSortCount() - start, 0);
  Frame();
  EXPECT_EQ(doc->GetSortCount() - start, 1) << "the guard cleared the switch";
}

TEST_F(DocumentViewTest, SortsAfterMonthsOfUptime) {
  GlobalBaseProperty().UseAcceleration = false;
  GlobalMordanaProperty().SortFacets = true;
  GlobalMordanaProperty().RealtimeSorting = false;
  GlobalMordanaProperty().SortInterval = 250;
  // The program's nanosecond counter, 200 days after the machine started.
  int64_t now = 200LL * 24 * 3600 * 1000000000;
  doc->PerformanceCounter = [&] { return now; };
  TPModelFeature* node = AddSphere("glass", 3);
  node->GetModel()->TransparencyLevel = 50;
  Fit();
  const int start = doc->GetSortCount();
  Frame();
  EXPECT_EQ(doc->GetSortCount() - start, 1);
  now += 100000000;  // 100 ms later
  Frame();
  EXPECT_EQ(doc->GetSortCount() - start, 1);
  now += 200000000;
  Frame();
  EXPECT_EQ(doc->GetSortCount() - start, 2);
}

TEST_F(DocumentViewTest, SortUsesTheDirectionOfTheFrameBeingDrawn) {
  GlobalBaseProperty().UseAcceleration = false;
  GlobalMordanaProperty().SortFacets = true;
  GlobalMordanaProperty().RealtimeSorting = true;
  TPModelFeature* node = AddSphere("glass", 3);
  TSysModel* model = node->GetModel();
  model->TransparencyLevel = 50;
  Fit();
  Frame();
  // A quarter turn: the depth axis goes from Z to X.
  View().ObjectTransform->Rotation = QuaternionFromAxisAngle({0, 1, 0}, 1.5707964f);
  Frame();
  TVector3f direction;
  doc->GetViewDirection(direction);
  ASSERT_GT(std::fabs(direction.X), std::fabs(direction.Z));
  std::vector<TSysFacet*> drawn;
  for (TSysFacet* f : model->Facets) drawn.push_back(f);
  // The sort is stable, so sorting again along the same direction keeps the order.
  model->SortFacetsByDepth(direction);
  std::vector<TSysFacet*> expected;
  for (TSysFacet* f : model->Facets) expected.push_back(f);
  EXPECT_EQ(drawn, expected);
}

TEST_F(DocumentViewTest, StatisticsTextShowsTheFrameRate) {
  GlobalMordanaProperty().ShowVisualisationStatistics = true;
  GlobalBaseProperty().UseAcceleration = false;
  int64_t now = 0;
  doc->PerformanceCounter = [&] { return now; };
  doc->PerformanceFrequency = 600;
  int shown = 0;
  doc->OnRefreshRate = [&] { ++shown; };
  now = 100;
  Frame();
  now = 110;
  Frame();
  EXPECT_TRUE(doc->GetRefreshRateVisible());
  EXPECT_EQ(doc->GetRefreshRateText(), "    60.0 fps ");
  EXPECT_EQ(shown, 2);
  GlobalBaseProperty().UseAcceleration = true;
  now = 130;
  Frame();
  EXPECT_EQ(doc->GetRefreshRateText(), "Acc 30.0 fps ");
}

TEST_F(DocumentViewTest, OriginArrowsAreGreyWithoutColouredArrows) {
  auto* origin = new TTestOrigin(doc.get());
  TFeatureTreeItem* item = doc->FeatureTree.Add(nullptr, "Origin1");
  item->SetImageIndex(afPOrigin);
  item->SetData(origin);
  origin->SetTreeItem(item);
  View().ObjectTransform->Scale = {0.5f, 0.5f, 0.5f};
  // The +X cone's middle, at L + H/2 on the X axis (L = 4 * 6 / divisor).
  const float k = 6.0f / View().AxisGlyphDivisor;
  TVector3f w;
  View().ConvertPoint(0, {4 * k + k, 0, 0}, w);
  const int x = static_cast<int>(w.X), y = static_cast<int>(w.Y);
  QImage img = Frame("docwindow-origin");
  QColor c = img.pixelColor(x, y + 2);
  EXPECT_FALSE(Is(c, kBackground));
  EXPECT_LT(std::abs(c.red() - c.blue()), 12) << "grey";
  origin->coloured = true;
  img = Frame();
  c = img.pixelColor(x, y + 2);
  EXPECT_GT(c.red(), c.blue() + 40) << "red along +X";
}

TEST_F(DocumentViewTest, TriangulationResultIsGreyWithItsEdgesColouredByKind) {
  auto* form = new TTestTriangulate(doc.get());
  TFeatureTreeItem* item = doc->FeatureTree.Add(nullptr, "Triangulate 1");
  item->SetImageIndex(afOTriangulate);
  item->SetData(form);
  form->SetTreeItem(item);
  const TSysFacet* first = form->markedFacet;
  const auto at = [&](const TVector3f& p) {
    TVector3f w;
    View().ConvertPoint(0, p, w);
    return QPoint(static_cast<int>(w.X), static_cast<int>(w.Y));
  };
  const TVector3f a = first->Vertex[0]->Position(), b = first->Vertex[1]->Position(), c = first->Vertex[2]->Position();
  const QPoint inside = at(VectorScale3f(VectorAdd3f(VectorAdd3f(a, b), c), 1.0f / 3));
  const QPoint marked = at(VectorScale3f(VectorAdd3f(a, b), 0.5f));
  const QPoint other = at(VectorScale3f(VectorAdd3f(b, c), 0.5f));
  const QImage img = Frame("docwindow-triangulate");
  const QColor fill = img.pixelColor(inside);
  EXPECT_FALSE(Is(fill, kBackground));
  EXPECT_LT(std::abs(fill.red() - fill.blue()), 12) << "grey";
  EXPECT_TRUE(Is(img.pixelColor(marked), 0x000000));
  EXPECT_TRUE(Is(img.pixelColor(other), 0xFF0000)) << "blue";
}

TEST_F(DocumentViewTest, ViewPointTurnsToTheNearestSurfaceHitNotTheNearestFirstCorner) {
  // A far square facing the viewer, and nearer along the centre ray a
  // tilted facet whose first corner lies behind the square.
  TSysModel m;
  const auto facet = [&](TVector3f a, TVector3f b, TVector3f c) {
    m.AddFacet(m.AddVertex(a), m.AddVertex(b), m.AddVertex(c));
  };
  facet({-20, -20, -5}, {20, -20, -5}, {20, 20, -5});
  facet({-20, -20, -5}, {20, 20, -5}, {-20, 20, -5});
  facet({0, -20, -9}, {20, 10, 1}, {-20, 10, 1});
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  m.SaveToSTLFile(tmp.File("planes.stl"), nullptr);
  ASSERT_NE(doc->AddFileFeature(tmp.File("planes.stl")), nullptr);
  Fit();
  Frame();
  View().LastMouseX = kSize / 2;
  View().LastMouseY = kSize / 2;
  const TQuaternion before = View().ObjectTransform->Rotation;
  bool released = false;
  doc->OnViewPointReleased = [&] { released = true; };
  doc->ViewNormalToSurface();
  EXPECT_TRUE(released);
  const TQuaternion after = View().ObjectTransform->Rotation;
  // The far square faces the viewer already; only the tilted facet turns
  // the view (about the X axis).
  EXPECT_GT(std::abs(after.X - before.X) + std::abs(after.Y - before.Y) + std::abs(after.Z - before.Z), 0.1f);
}

TEST_F(DocumentViewTest, StereoDrawsEachEyeInAlternateColumns) {
  AddSphere("ball", 3);
  Fit();
  const QImage mono = Frame();
  GlobalMordanaProperty().UseSeeReal3DDisplay = true;
  const QImage stereo = Frame("docwindow-stereo");
  // Both eyes see the sphere at the centre, in even and in odd columns.
  for (int x : {kSize / 2, kSize / 2 + 1}) {
    const QColor c = stereo.pixelColor(x, kSize / 2);
    EXPECT_GT(c.blue(), c.red() + 40) << x;
  }
  // The eyes are offset: the picture differs from the single view.
  int differing = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) differing += stereo.pixel(x, y) != mono.pixel(x, y) ? 1 : 0;
  EXPECT_GT(differing, 50);
}

TEST_F(DocumentViewTest, QCPackageFrameIsADottedGreyLineTenPixelsInside) {
  GlobalMordanaProperty().Edition = kQCPackageEdition;
  const QImage img = Frame("docwindow-qcframe");
  // The line lies on the boundary of rows 9 and 10; either may take it.
  int grey = 0;
  for (int y : {9, 10}) {
    int row = 0;
    for (int x = 10; x < kSize - 10; ++x) {
      const QColor c = img.pixelColor(x, y);
      row += (c.red() == 0xC0 && c.green() == 0xC0 && c.blue() == 0xC0) ? 1 : 0;
    }
    grey = std::max(grey, row);
  }
  EXPECT_GT(grey, 20);
  EXPECT_LT(grey, kSize - 30) << "stippled, not solid";
}

}  // namespace

// In the scanning edition the scan form's zoom radius replaces the models'
// own when the view is fitted. The screen rectangle is then that of the
// radius's ends along the models' box diagonal, 12 / sqrt(3) each way for a
// sphere seen from the front, so a sphere of radius 3 covers (3 sqrt(3) /
// 12)^2 = 3/16 of what it covers fitted to itself, and one of radius 6 four
// times that (the scale is fixed, not fitted); -1 and the other editions
// fit the models.
TEST_F(DocumentViewTest, ScanZoomRadiusFixesTheFittedScaleInTheScanningEdition) {
  auto* scan = new TTestScanZoom(doc.get());
  TFeatureTreeItem* item = doc->FeatureTree.Add(nullptr, "Scan 1");
  item->SetData(scan);
  scan->SetTreeItem(item);
  TPModelFeature* small = AddSphere("small", 3);
  Fit();
  const int own = Covered(Frame());
  ASSERT_GT(own, kSize * kSize / 4) << "a fitted sphere fills much of the view";
  GlobalMordanaProperty().Edition = 4;
  Fit();
  EXPECT_EQ(Covered(Frame()), own) << "-1 keeps the models' radius";
  scan->radius = 12;
  Fit();
  const int fixed = Covered(Frame("docwindow-zoomradius"));
  EXPECT_NEAR(fixed, own * 3.0 / 16.0, own * 3.0 / 16.0 * 0.25);
  // The other sphere at the same radius: twice as wide on the screen.
  small->SetVisible(false);
  AddSphere("large", 6);
  Fit();
  EXPECT_NEAR(Covered(Frame()), 4.0 * fixed, fixed * 0.8);
  GlobalMordanaProperty().Edition = 0;
  Fit();
  EXPECT_GT(Covered(Frame()), kSize * kSize / 4) << "other editions fit the models";
}
