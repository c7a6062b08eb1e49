// The "View 2D slice" form in a document window on the X server: the
// offset label, the polling of the shown model nodes, Default, saving, the
// 2-D window's state, the feature-tree record of every version, and the
// pictures of the view (the translucent disc, the 2-D window) and of the
// separate profile window, read back as pixels.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "editing/qt/EditingFormFixtures.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/FormStateStreamUnit.h"
#include "features/gl/DocumentWindowFixture.h"
#include "features/qt/AssyFormWindowQt.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "geometry/SectionFixtures.h"
#include "inspection/qt/P2DSliceFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/files/EnhancedMetafileWriter.h"
#include "platform/MessageSink.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "view/ni2DWindowUnit.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/wyOpenGLWidget.h"

namespace {

// The outer two bytes, 0xF0 and 0xD0, differ by 32. That keeps the background just outside the
// test for panel grey, which wants red and blue less than 30 apart. Its green is at most 16 above
// its red, so it does not pass for teal either.
constexpr TColor kBackground = 0xF0E0D0;

void SaveMesh(TSysModel& m, const std::string& path) {
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  m.SaveToSTLFile(path, nullptr);
}

// The offset of the first record of the slice view's kind; 0 without one.
size_t SliceRecordAt(const std::vector<uint8_t>& file) { return editfix::RecordAt(file, 1, 60); }

// Copies the bytes because a field can start at an unaligned address. The value comes out in the
// host's byte order, and four bytes must exist from at onwards.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, &b[at], 4);
  return v;
}

// Each test gets a real document window with two models loaded from disk and one slice form
// inserted behind them. Tests may change the two global settings, since SetUp copies them first
// and TearDown writes them back.
class P2DSliceForm : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    RegisterP2DSliceForm();
    savedBase = GlobalBaseProperty();
    savedApp = GlobalMordanaProperty();
    GlobalBaseProperty().BackgroundColour = kBackground;
    GlobalMordanaProperty().AutoRebuild = false;
    window = std::make_unique<TAssyFormWindow>();
    window->move(0, 0);
    ShowDocumentWindow(*window, 1000, 700);
    // A fatal failure here skips the test body but TearDown still runs, so form can be null there
    // and is checked before use.
    ASSERT_NE(Doc().GetView(), nullptr) << window->GLWin->ContextError();
    TSysModel cylinder;
    sectionfix::MakeCylinder(cylinder, 5, 20, 4, 256, /*capped=*/true);
    SaveMesh(cylinder, tmp.File("cylinder.stl"));
    TSysModel ball;
    sectionfix::MakeSphere(ball, 4, 40, 80);
    // The shift by 20 along x and 10 along z puts the ball beside the cylinder and onto the height
    // z = 10, so one level plane cuts both and the section has two separate outlines.
    for (TSysVertex* v : ball.Vertices) v->SetPosition({v->X + 20, v->Y, v->Z + 10});
    SaveMesh(ball, tmp.File("ball.stl"));
    cylinderNode = Doc().AddFileFeature(tmp.File("cylinder.stl"))->GetTreeItem()->GetFirstChild();
    ballNode = Doc().AddFileFeature(tmp.File("ball.stl"))->GetTreeItem()->GetFirstChild();
    TObjectTransform t;
    Doc().GetZoomAllTransform(t, nullptr);
    View().ObjectTransform->Assign(t);
    form = dynamic_cast<TP2DSliceFeatureForm*>(Doc().InsertView2DSliceFeature(Doc().FeatureTree.GetLast()));
    ASSERT_NE(form, nullptr);
    messages.Clear();
  }
  // The form is hidden and taken out of the document's active place while the document still
  // exists. Then the window goes, and the settings come back last, so the window's destruction
  // still runs under the test's values.
  void TearDown() override {
    if (form) form->hide();
    Doc().SetActiveFeatureForm(nullptr);
    window.reset();
    GlobalBaseProperty() = savedBase;
    GlobalMordanaProperty() = savedApp;
  }

  TAssyForm& Doc() { return window->Document(); }
  TwyOpenGLWindowComponentA& View() { return *Doc().GetView(); }
  // Keeps the event loop turning for the whole span, not just until the queue is empty, so paint
  // events and timers due in that time are delivered.
  void Pump(int ms = 80) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  // Clicks on the cylinder at height 10 from three sides.
  void PlaceAroundCylinder() {
    // Each ray starts 100 back from the axis at z = 10 and runs level towards it. For the angle
    // 0.3 the direction is about (-0.955, -0.296, 0) and the start (95.5, 29.6, 10), so the
    // cylinder of radius 5 is hit near (4.78, 1.48, 10). All three hits share z = 10, which makes
    // the cutting plane level.
    for (double a : {0.3, 2.4, 4.4}) {
      const TVector3f dir{float(-std::cos(a)), float(-std::sin(a)), 0};
      ASSERT_TRUE(form->Section().ProfileMouseDown(mbLeft, TShiftState{ssLeft},
                                                   VectorAdd3f(VectorScale3f(dir, -100), {0, 0, 10}), dir));
    }
    form->ComputeSection();
  }
  void ShowForm() {
    Doc().SetActiveFeatureForm(form);
    form->show();
    Pump();
  }
  QImage Picture(const char* name) {
    Doc().InvalidateView();
    window->GLWin->update();
    Pump(60);
    QImage img = window->GLWin->grabFramebuffer();
    QDir().mkpath(testsupport::TestOutputDir());
    img.save(QString(testsupport::TestOutputDir()) + "/" + name + ".png");
    return img;
  }
  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const TMessageRequest& r : messages.Requests()) texts.push_back(r.Text);
    return texts;
  }
  std::vector<uint8_t> TreeFile(TAssyForm& document) { return BuildTreeFile(document, GlobalMordanaProperty()); }

  TGlobalBaseProperty savedBase;
  TGlobalMordanaProperty savedApp;
  TRecordingMessageSink messages;
  TScopedMessageSink scoped{messages};
  TTempDir tmp;
  std::unique_ptr<TAssyFormWindow> window;
  TFeatureTreeItem* cylinderNode = nullptr;
  TFeatureTreeItem* ballNode = nullptr;
  TP2DSliceFeatureForm* form = nullptr;
};

}  // namespace

TEST_F(P2DSliceForm, TheOffsetLabelShowsTheTranslatedWordAndTheMillimetres) {
  ShowForm();
  PlaceAroundCylinder();
  const TVector3f before = form->Section().PlanePoint;
  form->ScrollBarOffset->setValue(25);
  EXPECT_EQ(form->lblOffset->text().toStdString(), "Offset: 25.0 mm");
  EXPECT_NEAR(VectorDistance3f(form->Section().PlanePoint, before), 5, 1e-4);
}

TEST_F(P2DSliceForm, HidingANodeOrCollapsingItsParentChangesTheStampAndDropsItsProfileAtTheNextTick) {
  ShowForm();
  form->Timer1Timer();
  PlaceAroundCylinder();
  ASSERT_EQ(form->Section().Sections.SplineCount, 2) << "the cylinder and the ball";
  const int32_t stamp = form->GetChangeStamp();
  GetFeatureInterface(ballNode->GetData())->SetVisible(false);
  form->Timer1Timer();
  EXPECT_NE(form->GetChangeStamp(), stamp);
  EXPECT_EQ(form->Section().Sections.SplineCount, 1);
  GetFeatureInterface(ballNode->GetData())->SetVisible(true);
  // The cylinder's own node stays visible here; collapsing its parent alone must take it out of
  // the section. The ball was shown again just before, so the count of 1 now stands for the other
  // model.
  cylinderNode->GetParent()->SetExpanded(false);
  form->Timer1Timer();
  EXPECT_EQ(form->Section().Sections.SplineCount, 1) << "the ball alone";
  // Without a section nothing saves and nothing is said.
  GetFeatureInterface(ballNode->GetData())->SetVisible(false);
  form->Timer1Timer();
  EXPECT_EQ(form->Section().ProfilePointCount(), 0);
  EXPECT_FALSE(form->SaveProfiles(tmp.File("none.dxf")));
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_FALSE(std::ifstream(tmp.File("none.dxf")).good());
}

TEST_F(P2DSliceForm, SavingTellsWhatHappenedAndAFolderThatDoesNotExistChangesNothing) {
  ShowForm();
  form->Timer1Timer();
  PlaceAroundCylinder();
  form->editScaling->SetValue(2);
  ASSERT_TRUE(form->SaveProfiles(tmp.File("p.dxf")));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"2D profiles saved"});
  messages.Clear();
  const int32_t sections = form->Section().Sections.SplineCount;
  EXPECT_FALSE(form->SaveProfiles(tmp.File("missing/p.dxf")));
  ASSERT_EQ(MessageTexts().size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // wording of the reason is left open, and only its presence is checked.
  EXPECT_EQ(MessageTexts()[0].rfind("Unable to save file ", 0), 0u) << MessageTexts()[0];
  EXPECT_GT(MessageTexts()[0].size(), std::string("Unable to save file ").size()) << "the reason follows";
  EXPECT_EQ(form->Section().Sections.SplineCount, sections);
  EXPECT_FALSE(QDir(QString::fromStdString(tmp.File("missing"))).exists());
}

TEST_F(P2DSliceForm, DefaultOnADocumentWithoutModelsLeavesTheProfileEmpty) {
  for (TFeatureTreeItem* node : {cylinderNode, ballNode}) GetFeatureInterface(node->GetData())->SetVisible(false);
  ShowForm();
  form->btnDefault->click();
  EXPECT_EQ(form->Section().ProfilePointCount(), 0);
  EXPECT_FALSE(form->Section().HasSection());
}

TEST_F(P2DSliceForm, The2DWindowsZoomPanAndColourScaleSurviveTheFormStateOnAFreshForm) {
  // The values all differ from one another, so swapped fields would show. They are expected to
  // pass through the state unchanged, which is why even 0.3f is compared for exact equality.
  Tni2DWindow& w = form->Window2D();
  w.Scale = 2.5f;
  w.TranslationX = 3;
  w.TranslationY = -4;
  w.TranslationZ = 0.5f;
  w.ColorScale_Legal = 0.3f;
  w.ColorScale_Max = 7;
  w.ColorScale_Bands = 6;
  TP2DSliceFeatureFormState state;
  form->GetFormState(state);
  TP2DSliceFeatureForm fresh(&Doc());
  fresh.SetFormState(state);
  const Tni2DWindow& f = fresh.Window2D();
  EXPECT_EQ(f.Scale, 2.5f);
  EXPECT_EQ(f.TranslationX, 3);
  EXPECT_EQ(f.TranslationY, -4);
  EXPECT_EQ(f.TranslationZ, 0.5f);
  EXPECT_EQ(f.ColorScale_Legal, 0.3f);
  EXPECT_EQ(f.ColorScale_Max, 7);
  EXPECT_EQ(f.ColorScale_Bands, 6);
}

TEST_F(P2DSliceForm, TheRecordOfEveryVersionReadsAndVersion3RoundTripsByteForByte) {
  form->Timer1Timer();
  PlaceAroundCylinder();
  form->editScaling->SetValue(1.5);
  const std::vector<TVector3f> points = form->Section().ProfilePoints();
  const std::vector<uint8_t> file = TreeFile(Doc());
  const size_t at = SliceRecordAt(file);
  ASSERT_GT(at, 0u);
  // The record's length is a 32-bit number 2 bytes into it and counts the whole record; the
  // version is the byte at offset 10. Every edited copy below has to patch the length to match its
  // new size.
  const uint32_t length = U32(file, at + 2);
  EXPECT_EQ(file[at + 10], 3);
  const std::vector<uint8_t> record(file.begin() + at, file.begin() + at + length);
  // The spline record ends the record: its size field, then three points.
  const size_t spline = length - (64 + 3 * 12);
  // The spline takes 64 bytes plus 12 for each point, three floats of 4 bytes, which gives 100 for
  // three points. Its size field also holds 100, so it counts itself, and the point count follows
  // 4 bytes later.
  EXPECT_EQ(U32(record, spline), 64u + 3 * 12);
  EXPECT_EQ(U32(record, spline + 4), 3u);

  // Version 3, version 2 (the stream alone) and version 1 (nothing read).
  std::vector<uint8_t> v2 = file, v1 = file;
  // Version 2 is made by cutting the last 100 bytes, the spline, off the record. Version 1 keeps
  // just the bytes before kTreeFileDataOffset, so no data is left for the form to read.
  v2.erase(v2.begin() + at + spline, v2.begin() + at + length);
  const uint32_t length2 = static_cast<uint32_t>(spline);
  std::memcpy(&v2[at + 2], &length2, 4);
  v2[at + 10] = 2;
  v1.erase(v1.begin() + at + kTreeFileDataOffset, v1.begin() + at + length);
  const uint32_t length1 = kTreeFileDataOffset;
  std::memcpy(&v1[at + 2], &length1, 4);
  v1[at + 10] = 1;

  // A record whose spline is cut short reads what it can and says so.
  for (size_t cut : {size_t(1), size_t(40), size_t(100)}) {
    // Of the 100 spline bytes these cuts leave 99, 60 and 0: the last byte is gone, less than the
    // 64 fixed bytes is left, or the spline is missing although the version still says 3.
    std::vector<uint8_t> shortened = file;
    shortened.erase(shortened.begin() + at + length - cut, shortened.begin() + at + length);
    // The length is lowered by the cut as well; otherwise bytes of whatever follows the record
    // would be taken for the end of the spline.
    const uint32_t l = length - static_cast<uint32_t>(cut);
    std::memcpy(&shortened[at + 2], &l, 4);
    TAssyForm other;
    other.InitFeatureTree();
    TGlobalMordanaProperty settings = GlobalMordanaProperty();
    const TTreeFileReadResult read = ReadTreeFileBytes(other, shortened, settings, "cut");
    EXPECT_FALSE(read.Problems.empty()) << cut;
  }

  // The expected results by version: the points are there from version 3 on, the scaling from
  // version 2, and version 1 leaves the form at a scaling of 1.
  struct TCase {
    const char* Name;
    const std::vector<uint8_t>* Bytes;
    size_t Points;
    double Scaling;
  } cases[] = {{"version 3", &file, 3, 1.5}, {"version 2", &v2, 0, 1.5}, {"version 1", &v1, 0, 1}};
  for (const TCase& c : cases) {
    TAssyForm other;
    other.InitFeatureTree();
    // The file sources load their models as the tree is read, expanded.
    TGlobalMordanaProperty settings = GlobalMordanaProperty();
    settings.AllowFileReset = false;
    settings.AutoLoad = true;
    settings.ExpansionState = 1;
    const TTreeFileReadResult read = ReadTreeFileBytes(other, *c.Bytes, settings, c.Name);
    EXPECT_TRUE(read.Complete) << c.Name;
    EXPECT_TRUE(read.Problems.empty()) << c.Name << ": " << (read.Problems.empty() ? "" : read.Problems[0]);
    TP2DSliceFeatureForm* back = nullptr;
    for (int32_t i = 0; i < other.FeatureTree.Count(); ++i)
      if (auto* f = dynamic_cast<TP2DSliceFeatureForm*>(other.FeatureTree.GetItem(i)->GetData())) back = f;
    ASSERT_NE(back, nullptr) << c.Name;
    EXPECT_EQ(back->editScaling->GetValue(), c.Scaling) << c.Name;
    ASSERT_EQ(back->Section().ProfilePoints().size(), c.Points) << c.Name;
    if (c.Points == 0) continue;
    for (size_t i = 0; i < points.size(); ++i)
      EXPECT_EQ(VectorDistance3f(back->Section().ProfilePoints()[i], points[i]), 0) << c.Name;
    const std::vector<uint8_t> again = TreeFile(other);
    const size_t at2 = SliceRecordAt(again);
    ASSERT_GT(at2, 0u);
    EXPECT_EQ(std::vector<uint8_t>(again.begin() + at2, again.begin() + at2 + U32(again, at2 + 2)), record);
    // The section comes back at the next tick.
    EXPECT_EQ(back->GetChangeStamp(), -1);
    // The stamp of -1 shows that no tick has run on the loaded form yet; one is enough to cut the
    // section from the stored points.
    back->Timer1Timer();
    EXPECT_EQ(back->Section().ProfilePointCount(), 3);
    EXPECT_EQ(back->Section().Sections.SplineCount, 2);
  }
}

TEST_F(P2DSliceForm, TheViewShowsTheTranslucentDiscAndThe2DWindowWithTheProfile) {
  GetFeatureInterface(ballNode->GetData())->SetVisible(false);
  ShowForm();
  form->btnDefault->click();
  ASSERT_EQ(form->Section().ProfilePointCount(), 3);
  ASSERT_TRUE(form->Section().HasSection());
  const QImage img = Picture("p2dslice_view");
  const Tni2DWindow& w = form->Window2D();
  EXPECT_TRUE(w.Visible);
  EXPECT_EQ(w.Left + w.Width + 1, View().GetViewWidth());
  EXPECT_EQ(w.Top + w.Height, View().GetViewHeight());
  // Inside the 2-D window the panel's grey shows over the background, and
  // dark profile pixels lie on it.
  int dark = 0, panel = 0;
  // Image pixels serve directly as window coordinates, which needs a device pixel ratio of 1. The
  // top 20 rows and 2 pixels at the other sides are left out so that the rim does not count.
  for (int y = w.Top + 20; y < w.Top + w.Height - 2; ++y)
    for (int x = w.Left + 2; x < w.Left + w.Width - 2; ++x) {
      const QColor c = img.pixelColor(x, y);
      if (c.lightness() < 100) ++dark;
      if (std::abs(c.red() - c.blue()) < 30 && c.red() > 150) ++panel;
    }
  EXPECT_GT(dark, 20);
  EXPECT_GT(panel, 1000);
  // The disc tints the view teal outside the 2-D window.
  int teal = 0;
  for (int y = 0; y < w.Top; y += 2)
    for (int x = 0; x < img.width(); x += 2) {
      const QColor c = img.pixelColor(x, y);
      if (c.green() > c.red() + 30 && c.blue() > c.red() + 15) ++teal;
    }
  EXPECT_GT(teal, 50);
  // The metafile of the 2-D window.
  TMetafile* picture = nullptr;
  // Draw2D hands the metafile over through the pointer, and the caller has to delete it.
  EXPECT_TRUE(form->Draw2D(picture));
  ASSERT_NE(picture, nullptr);
  EXPECT_GT(picture->Bytes.size(), 100u);
  delete picture;
}

TEST_F(P2DSliceForm, TheProfileWindowShowsTheSectionOnWhiteAndMeasuresOnIt) {
  GetFeatureInterface(ballNode->GetData())->SetVisible(false);
  form->chboxUseNI2DWindow->setChecked(false);
  ShowForm();
  form->btnDefault->click();
  ASSERT_TRUE(form->ProfileWindow()->isVisible());
  Pump(200);
  TwyOpenGLWidget& glw = *form->ProfileView();
  form->DrawProfileWindow();
  QImage img = glw.grabFramebuffer();
  img.save(QString(testsupport::TestOutputDir()) + "/p2dslice_profile.png");
  int white = 0, dark = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (c.lightness() > 245) ++white;
      if (c.lightness() < 120) ++dark;
    }
  EXPECT_GT(white, img.width() * img.height() / 2);
  EXPECT_GT(dark, 30);
  // Two clicks left and right of the circle put two points on it; a third
  // one away from both adds nothing.
  const int w = glw.width(), h = glw.height();
  const TShiftState left{ssLeft};
  // Each click is a press and a release at the same place, 60 pixels either side of the middle.
  // The measuring points must end up on the outline itself, not where the mouse was.
  form->ProfileWindowMouseDown(mbLeft, left, w / 2 - 60, h / 2);
  form->ProfileWindowMouseUp(mbLeft, left, w / 2 - 60, h / 2);
  form->ProfileWindowMouseDown(mbLeft, left, w / 2 + 60, h / 2);
  form->ProfileWindowMouseUp(mbLeft, left, w / 2 + 60, h / 2);
  ASSERT_EQ(form->Section().MeasureSpline.PointCount, 2);
  // The cylinder's axis at z = 10, moved into plane coordinates, is the centre of the outline. A
  // point on it lies 5 away, and the tolerance of 1e-3 allows for the outline being a polygon.
  // Points on opposite sides are nearly 10 apart, hence the limit of 9.
  const TVector3f c = PointTransform4x4f({0, 0, 10}, form->Section().WorldToPlane);
  for (TSysVertex* v : form->Section().MeasureSpline.Points()) EXPECT_NEAR(std::hypot(v->X - c.X, v->Y - c.Y), 5, 1e-3);
  EXPECT_GT(form->Section().MeasureDistance(), 9);
  // This press has no release, so Dragging being false means the press itself started nothing.
  form->ProfileWindowMouseDown(mbLeft, left, w / 2, h - 10);
  EXPECT_EQ(form->Section().MeasureSpline.PointCount, 2);
  EXPECT_FALSE(form->Section().Dragging());
  form->editScaling->SetValue(2);
  form->DrawProfileWindow();
  glw.grabFramebuffer().save(QString(testsupport::TestOutputDir()) + "/p2dslice_profile_measure.png");
}

TEST_F(P2DSliceForm, TheWorkflowEditionsShowTheCompactPanelWhoseBarDrivesTheOffset) {
  struct TCase {
    uint8_t Edition;
    int32_t UserLevel;
    bool Panel;
    float WidthFactor;
  } cases[] = {{0, 0, false, 0.6666667f},
               {6, 0, true, 0.6666667f},
               {12, 0, true, 0.6666667f},
               {12, 1, false, 0.6666667f},
               {27, 0, true, 0.45f}};
  // Edition and user level count together: 12 shows the compact panel at level 0 and not at level
  // 1. Edition 27 is the one row here with the narrower factor.
  for (const TCase& c : cases) {
    GlobalMordanaProperty().Edition = c.Edition;
    GlobalMordanaProperty().UserLevel = c.UserLevel;
    TP2DSliceFeatureForm fresh(&Doc());
    fresh.ArrangeForEdition();
    // isVisibleTo answers whether the panel would appear if the form were shown. The form is not
    // shown here, so isVisible could not tell the rows apart.
    EXPECT_EQ(fresh.panelSorvikCompareSkin->isVisibleTo(&fresh), c.Panel) << int(c.Edition);
    EXPECT_EQ(fresh.WindowWidthFactor, c.WidthFactor) << int(c.Edition);
    if (!c.Panel) continue;
    const int treeRight = window->FeatureTree->mapToGlobal(QPoint(window->FeatureTree->width(), 0)).x();
    EXPECT_EQ(fresh.pos().x(), treeRight + 60) << int(c.Edition);
    // QRect::bottom is top + height - 1, so 1 is added to get the edge. The form's frame ends 30
    // pixels below the window's lower edge.
    EXPECT_EQ(fresh.frameGeometry().bottom() + 1, window->mapToGlobal(QPoint(0, window->height())).y() + 30)
        << int(c.Edition);
  }
  form->Timer1Timer();
  PlaceAroundCylinder();
  form->ScrollBarSorvikOffset->setValue(-10);
  EXPECT_EQ(form->ScrollBarOffset->value(), -10);
  EXPECT_EQ(form->lblSorvikOffset->text().toStdString(), "Offset: -10.0 mm");
  // The compact buttons run the form's own handlers.
  form->btnSorvikClear->click();
  EXPECT_EQ(form->Section().ProfilePointCount(), 0);
  EXPECT_EQ(form->ScrollBarOffset->value(), 0);
}
