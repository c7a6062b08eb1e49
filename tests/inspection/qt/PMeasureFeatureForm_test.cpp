// The measure node without a view: marks placed, grabbed and replayed from
// pick rays straight down onto a box, the result lines, and its tree-file
// record.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "inspection/qt/PMeasureFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "view/qt/ValueEdits.h"

namespace {

// A closed box over [x0, x1] x [y0, y1] x [0, top], wound outwards.
void FillBox(TSysModel& model, float x0, float x1, float y0, float y1, float top) {
  // Bit 0 of the index picks x, bit 1 picks y and bit 2 picks z, so v[5] is (x1, y0, top). The
  // face table below depends on this numbering.
  TSysVertex* v[8];
  for (int i = 0; i < 8; ++i) v[i] = model.AddVertex({(i & 1) ? x1 : x0, (i & 2) ? y1 : y0, (i & 4) ? top : 0.0f});
  // Each row lists a face's corners anticlockwise as seen from outside. The first, 0-2-3-1, runs
  // up y and then along x, so its normal points down, out of the bottom.
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& q : quads) {
    // Each face is cut along the diagonal from its first to its third corner. Both halves keep the
    // row's order and therefore its outward winding, which gives twelve facets.
    model.AddFacet(v[q[0]], v[q[1]], v[q[2]]);
    model.AddFacet(v[q[0]], v[q[2]], v[q[3]]);
  }
}

class TMeasureDocument : public TAssyForm {
 public:
  TMeasureDocument() { InitFeatureTree(); }
  TRecordingMessageSink Messages;

 private:
  // Declared after Messages because members are built in order and destroyed in reverse: the sink
  // exists before this refers to it and outlives it.
  TScopedMessageSink scoped_{Messages};
};

// Rays start at z = 50, above the box tops used here (4 and 1), so a ray over a box meets its top
// face first and the mark's Z is that box's top.
const TVector3f kDown{0, 0, -1};
TVector3f Above(float x, float y) { return {x, y, 50}; }

class MeasureForm : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    // The settings are global to the process, so they are copied before the first change and put
    // back in TearDown. Otherwise AutoLoad, Edition or UserLevel would leak into later tests.
    savedSettings = GlobalMordanaProperty();
    GlobalMordanaProperty().AutoLoad = false;
    RegisterPartAndSourceForms();
    doc = std::make_unique<TMeasureDocument>();
  }
  void TearDown() override {
    // The document goes first, so it is torn down under the settings the test ran with.
    doc.reset();
    GlobalMordanaProperty() = savedSettings;
  }

  // A model node holding a box of the given top; answers its item.
  TFeatureTreeItem* AddBox(const std::string& name, float top, float half = 5) {
    // The box is centred on the origin in x and y: the default half of 5 covers -5 to 5, and a ray
    // at x = 20 misses it.
    TSysModel box;
    FillBox(box, -half, half, -half, half, top);
    // The box takes the route of a real file: saved as STL, then added by path. The directory
    // belongs to the fixture, so the file is still there when a tree file is read back later in
    // the same test.
    const std::string path = dir.File(name);
    box.SaveToSTLFile(path, nullptr);
    IFeatureInterface* f = GetFeatureInterface(doc->AddFileFeatureForm(path));
    // The file's own node is the parent and the model is its first child. Null comes back if the
    // file gave no feature or no tree item, which callers can assert on.
    return f && f->GetTreeItem() ? f->GetTreeItem()->GetFirstChild() : nullptr;
  }
  TPMeasureFeatureForm* AddMeasure(TMeasureDocument& document) {
    return dynamic_cast<TPMeasureFeatureForm*>(document.InsertMeasureFeature(document.FeatureTree.GetLast()));
  }
  static std::string Text(const QLabel* label) { return label->text().toStdString(); }

  TGlobalMordanaProperty savedSettings;
  std::unique_ptr<TMeasureDocument> doc;
  TTempDir dir;
};

TEST_F(MeasureForm, TwoClicksGiveTheMarksAndTheirDistanceAndAClickBesideAddsNothing) {
  ASSERT_NE(AddBox("box.stl", 4), nullptr);
  TPMeasureFeatureForm* form = AddMeasure(*doc);
  ASSERT_NE(form, nullptr);
  // Clicks are tested against the pick model, so it is refilled after the box has joined the tree
  // and before the first ray.
  form->RefillPickModel();
  EXPECT_EQ(Text(form->MeasureStartInfo), "Measure start: Not set");
  EXPECT_EQ(Text(form->MeasureDistanceInfo), "Distance: -");

  form->PlaceOrGrab(Above(20, 20), kDown);
  EXPECT_EQ(form->MarkCount(), 0) << "a click beside the models";
  form->PlaceOrGrab(Above(1, 2), kDown);
  EXPECT_EQ(Text(form->MeasureStartInfo), "Measure start: (1.00, 2.00, 4.00).");
  EXPECT_EQ(Text(form->MeasureEndInfo), "Measure end: Not set");
  // From (1, 2, 4) to (-3, -1, 4) is 4 in x and 3 in y, so the distance is exactly 5.
  form->PlaceOrGrab(Above(-3, -1), kDown);
  ASSERT_EQ(form->MarkCount(), 2);
  // Found tells that a mark is grabbed. Placing a mark does not set it.
  EXPECT_FALSE(form->Mark(0)->Found);
  EXPECT_FALSE(form->Mark(1)->Found);
  EXPECT_EQ(Text(form->MeasureEndInfo), "Measure end: (-3.00, -1.00, 4.00).");
  EXPECT_EQ(Text(form->MeasureDistanceInfo), Format("Distance: %f mm", {5.0}));
  EXPECT_EQ(Text(form->LabelMeasureDistanceInfoSorvik), Text(form->MeasureDistanceInfo));

  // A third click adds nothing and grabs only within 0.5 of a mark.
  form->PlaceOrGrab(Above(1.6f, 2), kDown);
  // The first mark is at x = 1, so this ray lands 0.6 away and misses the 0.5 radius; the next
  // one, at 1.4, lands 0.4 away and grabs it.
  EXPECT_EQ(form->MarkCount(), 2);
  EXPECT_FALSE(form->Mark(0)->Found);
  form->PlaceOrGrab(Above(1.4f, 2), kDown);
  EXPECT_TRUE(form->Mark(0)->Found);
  EXPECT_FALSE(form->Mark(1)->Found);

  // Dragging moves the grabbed mark along the surface; off the box it stays.
  form->DragTo(Above(2, 2), kDown);
  // The mark takes the ray's own hit point, without keeping the offset of the grab: it was caught
  // 0.4 beside its centre, yet it sits at 2 and not at 1.6.
  EXPECT_FLOAT_EQ(form->Mark(0)->HitPoint.X, 2);
  form->DragTo(Above(30, 2), kDown);
  EXPECT_FLOAT_EQ(form->Mark(0)->HitPoint.X, 2);
  form->ReleaseMarks();
  EXPECT_FALSE(form->Mark(0)->Found);

  // Reset also rewrites the result lines, so no UpdateMeasureInfo is needed before they are read.
  form->btnResetClick();
  EXPECT_EQ(form->MarkCount(), 0);
  EXPECT_EQ(Text(form->MeasureStartInfo), "Measure start: Not set");
}

TEST_F(MeasureForm, WithBothMarksEquallyCloseTheStartMarkIsGrabbed) {
  AddBox("box.stl", 4);
  TPMeasureFeatureForm* form = AddMeasure(*doc);
  form->RefillPickModel();
  form->PlaceOrGrab(Above(0, 0), kDown);
  // This is within 0.5 of the first mark, but with one mark set the click still places the second.
  // Grabbing starts once both exist.
  form->PlaceOrGrab(Above(0.4f, 0), kDown);
  // The ray lands 0.2 from each mark, a true tie, so the order in which the marks are tried
  // decides.
  form->PlaceOrGrab(Above(0.2f, 0), kDown);
  EXPECT_TRUE(form->Mark(0)->Found);
  EXPECT_FALSE(form->Mark(1)->Found);
}

TEST_F(MeasureForm, ScalingAndInchesScaleTheDistanceButNotTheUnitOfTheCoordinates) {
  AddBox("box.stl", 4);
  TPMeasureFeatureForm* form = AddMeasure(*doc);
  form->RefillPickModel();
  form->PlaceOrGrab(Above(1, 2), kDown);
  form->PlaceOrGrab(Above(-3, -1), kDown);
  form->editScaling->SetValue(2);
  form->ComboBoxLengthUnit->setCurrentIndex(1);
  // The lines are read after an explicit rebuild with the new scaling and unit. Scaling 2 turns
  // (1, 2, 4) into (2, 4, 8), still in model units, while the distance becomes 5 * 2 / 25.4, about
  // 0.394 inch.
  form->UpdateMeasureInfo();
  EXPECT_EQ(Text(form->MeasureStartInfo), "Measure start: (2.00, 4.00, 8.00).");
  EXPECT_EQ(Text(form->MeasureDistanceInfo), Format("Distance: %f inch", {2 * 5.0 / 25.4}));
}

TEST_F(MeasureForm, ShowingAgainReplaysTheMarksOntoTheVisibleModels) {
  TFeatureTreeItem* low = AddBox("low.stl", 1, 8);
  TFeatureTreeItem* high = AddBox("high.stl", 4);
  ASSERT_NE(low, nullptr);
  ASSERT_NE(high, nullptr);
  TPMeasureFeatureForm* form = AddMeasure(*doc);
  form->RefillPickModel();
  // The low box reaches 8 to each side and the high one 5. (1, 2) is over both, so the higher top
  // at 4 wins; (6, 6) is over the low box alone and lands at 1.
  form->PlaceOrGrab(Above(1, 2), kDown);
  form->PlaceOrGrab(Above(6, 6), kDown);
  ASSERT_EQ(form->MarkCount(), 2);
  EXPECT_FLOAT_EQ(form->Mark(0)->HitPoint.Z, 4);
  EXPECT_FLOAT_EQ(form->Mark(1)->HitPoint.Z, 1);

  // With the high box hidden, the refill casts the first mark's ray again and it falls through to
  // the low top, from z = 4 to z = 1.
  GetFeatureInterface(high->GetData())->SetVisible(false);
  form->RefillPickModel();
  EXPECT_FLOAT_EQ(form->Mark(0)->HitPoint.Z, 1);
  // Before the explicit update just the fixed 15-character prefix is checked, which leaves open
  // whether the refill has already rewritten the coordinates.
  EXPECT_EQ(Text(form->MeasureStartInfo).substr(0, 15), "Measure start: ");
  form->UpdateMeasureInfo();
  EXPECT_EQ(Text(form->MeasureStartInfo), "Measure start: (1.00, 2.00, 1.00).");
}

TEST(MeasureFormSetters, ClampToTheirLimitsAndTakeAbsoluteValues) {
  // Qt needs its application object before any widget is built, and this test has no fixture to
  // create it.
  QtTestApp();
  TPMeasureFeatureForm form;
  // Values too large stop at the limit (95 becomes 80, 150 becomes 100), while negative ones lose
  // their sign (-70 becomes 70).
  form.SetHeadAngle(95);
  form.SetArrowWidth(150);
  form.SetArrowLength(-70);
  form.SetHeadLength(-20);
  EXPECT_FLOAT_EQ(form.GetHeadAngle(), 80);
  EXPECT_FLOAT_EQ(form.GetArrowWidth(), 100);
  EXPECT_FLOAT_EQ(form.GetArrowLength(), 70);
  EXPECT_FLOAT_EQ(form.GetHeadLength(), 20);
}

// ---- The record

// Where the record's block starts in File: the bytes of the form's four
// arrow values (50, 2, 30, 30) are searched for.
size_t BlockAt(const std::vector<uint8_t>& file) {
  // The search works as long as the form still has these default arrow values; a test that changes
  // them before writing the file would not find its block.
  const float values[4] = {50, 2, 30, 30};
  uint8_t pattern[16];
  std::memcpy(pattern, values, 16);
  // The bound keeps the 16-byte compare inside the file, and a file shorter than 16 bytes skips
  // the loop. The first match wins.
  for (size_t at = 0; at + 16 <= file.size(); ++at)
    if (std::memcmp(file.data() + at, pattern, 16) == 0) return at;
  return std::string::npos;
}

// Overwrites four bytes in place without growing the file, so at + 4 must not pass its end.
void PutFloat(std::vector<uint8_t>& file, size_t at, float value) { std::memcpy(file.data() + at, &value, 4); }

TEST_F(MeasureForm, ARecordWithTwoMarksGoesBackByteForByteAndShowsTheSameLines) {
  AddBox("box.stl", 4);
  TPMeasureFeatureForm* form = AddMeasure(*doc);
  form->RefillPickModel();
  form->PlaceOrGrab(Above(1, 2), kDown);
  form->PlaceOrGrab(Above(-3, -1), kDown);
  form->editScaling->SetValue(2.5);
  form->ComboBoxAngleUnit->setCurrentIndex(2);
  form->SetTextColor(RGBColor(1, 2, 3));
  form->UpdateMeasureInfo();
  // The reader loads the box again, for the marks to land on.
  GlobalMordanaProperty().AutoLoad = true;
  // The file is built after AutoLoad is switched on, and the same settings are passed to the
  // reader and to the second write, so a difference in bytes can come from the tree alone.
  const std::vector<uint8_t> file = BuildTreeFile(*doc, GlobalMordanaProperty());

  TMeasureDocument again;
  ReadTreeFileBytes(again, file, GlobalMordanaProperty(), "test");
  // The tree holds other kinds of node too; the cast gives null for those and the loop stops at
  // the first measure form.
  TPMeasureFeatureForm* read = nullptr;
  for (int32_t i = 0; i < again.FeatureTree.Count() && !read; ++i)
    read = dynamic_cast<TPMeasureFeatureForm*>(again.FeatureTree.GetItem(i)->GetData());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->MarkCount(), 2);
  EXPECT_EQ(read->GetTextColor(), RGBColor(1, 2, 3));
  EXPECT_EQ(read->ComboBoxAngleUnit->currentIndex(), 2);
  // The marks are already counted after reading, but their rays need the reloaded box in the pick
  // model before the lines can match.
  read->RefillPickModel();
  read->UpdateMeasureInfo();
  EXPECT_EQ(Text(read->MeasureStartInfo), Text(form->MeasureStartInfo));
  EXPECT_EQ(Text(read->MeasureDistanceInfo), Text(form->MeasureDistanceInfo));
  // Written after the replay and the update, so this also shows that neither changes what is
  // stored.
  EXPECT_EQ(BuildTreeFile(again, GlobalMordanaProperty()), file);
}

TEST_F(MeasureForm, ReadingClampsTheArrowValuesAndVersionOneKeepsTheScaling) {
  AddBox("box.stl", 4);
  TPMeasureFeatureForm* form = AddMeasure(*doc);
  form->editScaling->SetValue(3);
  std::vector<uint8_t> file = BuildTreeFile(*doc, GlobalMordanaProperty());
  const size_t block = BlockAt(file);
  ASSERT_NE(block, std::string::npos);
  PutFloat(file, block + 0, -60);  // arrow length
  PutFloat(file, block + 4, 150);  // arrow width
  PutFloat(file, block + 12, 95);  // head angle
  // The document is returned along with its ownership, because the forms found in its tree are
  // used while it is alive.
  const auto read = [&](const std::vector<uint8_t>& bytes) {
    auto target = std::make_unique<TMeasureDocument>();
    ReadTreeFileBytes(*target, bytes, GlobalMordanaProperty(), "test");
    return target;
  };
  {
    // The inner scope ends this document before the version 1 copy is read below.
    auto target = read(file);
    TPMeasureFeatureForm* r = nullptr;
    for (int32_t i = 0; i < target->FeatureTree.Count() && !r; ++i)
      r = dynamic_cast<TPMeasureFeatureForm*>(target->FeatureTree.GetItem(i)->GetData());
    ASSERT_NE(r, nullptr);
    EXPECT_FLOAT_EQ(r->GetArrowLength(), 60);
    EXPECT_FLOAT_EQ(r->GetArrowWidth(), 100);
    EXPECT_FLOAT_EQ(r->GetHeadAngle(), 80);
    EXPECT_DOUBLE_EQ(static_cast<double>(r->editScaling->GetValue()), 3);
  }
  // The record's version is at byte 10 of its header, 288 bytes before its block.
  const size_t version = block - kTreeFileDataOffset + 10;
  ASSERT_EQ(file[version], 2);
  // The stored scaling is still 3, but a version 1 record is read without it, so the edit stays at
  // its starting value of 1. The arrow values are clamped as before.
  file[version] = 1;
  auto target = read(file);
  TPMeasureFeatureForm* r = nullptr;
  for (int32_t i = 0; i < target->FeatureTree.Count() && !r; ++i)
    r = dynamic_cast<TPMeasureFeatureForm*>(target->FeatureTree.GetItem(i)->GetData());
  ASSERT_NE(r, nullptr);
  EXPECT_FLOAT_EQ(r->GetHeadAngle(), 80);
  EXPECT_DOUBLE_EQ(static_cast<double>(r->editScaling->GetValue()), 1);
}

}  // namespace

// ---- The projected extra information

namespace {

// A view looking down -Z at the plane z = 199 with one model unit a pixel:
// an orthographic projection over a 200 x 200 viewport centred on the origin.
TGLMatrices DownView() {
  TGLMatrices m;
  // Every fifth entry is the diagonal of a 4 x 4 matrix, which makes this the identity. Entries
  // not written here rely on TGLMatrices starting out as zeros.
  for (int i = 0; i < 4; ++i) m.ModelView[i * 5] = 1;
  // Maps x from -100..100 to -1..1, which the 200-pixel viewport spreads out again, so distances
  // in the tests read directly as pixels.
  m.Projection[0] = 2.0 / 200;
  m.Projection[5] = 2.0 / 200;
  m.Projection[10] = -2.0 / 1000;
  m.Projection[15] = 1;
  m.Viewport[2] = 200;
  m.Viewport[3] = 200;
  return m;
}

TEST(MeasureExtraInfo, MarksInOneWindowColumnGiveNinetyAndZeroDegrees) {
  // The last three arguments choose inches over millimetres, the angle unit (0 degrees, 1 grads, 2
  // radians) and the scaling. Both marks have x = 3, so the split is 0 across and 30 up: a
  // division by the width must still give 90 degrees. Their depths, 4 and 0, are replaced by the
  // plane's 199.
  const TMeasureExtraInfo info = ComputeMeasureExtraInfo({3, -10, 4}, {3, 20, 0}, {0, 0, 1}, DownView(), false, 0, 1);
  EXPECT_EQ(info.LabelAngleStart, "Angle Start: " + Format("%f", {90.0}) + "\u00B0");
  EXPECT_EQ(info.LabelAngleEnd, "Angle End: " + Format("%f", {0.0}) + "\u00B0");
  EXPECT_FLOAT_EQ(info.Start.Z, 199);
  EXPECT_FLOAT_EQ(info.End.Z, 199);
  EXPECT_EQ(info.LabelVertical, "Vertical: " + Format("%f", {30.0}) + " mm.");
}

TEST(MeasureExtraInfo, TheSplitAndTheAnglesInEachUnit) {
  // 30 across and 40 up on the screen: the corner is at the start's height
  // and the end's column.
  const TVector3f p0{-10, -20, 0}, p1{20, 20, 5};
  const TMeasureExtraInfo deg = ComputeMeasureExtraInfo(p0, p1, {0, 0, 1}, DownView(), false, 0, 1);
  EXPECT_NEAR(deg.Corner.X, 20, 1e-3);
  EXPECT_NEAR(deg.Corner.Y, -20, 1e-3);
  EXPECT_EQ(deg.LabelHorizontal, "Horizontal: " + Format("%f", {30.0}) + " mm.");
  EXPECT_EQ(deg.LabelDiagonal, Format("Diagonal: %f mm.", {50.0}));
  // The first figure is the distance in space, the root of 30² + 40² + 5² = 2525, about 50.25; the
  // second is the length on the screen, 50, without the depth.
  EXPECT_EQ(deg.DiagonalText, Format("%f/%f", {std::sqrt(2525.0), 50.0}));
  // The angle at the start is opposite the 40 side: about 0.927 radians, 53.13 degrees or 59.03
  // grads.
  const double start = std::atan(40.0 / 30.0);
  EXPECT_EQ(deg.AngleStartText, Format("%f", {start * 180 / 3.14159265358979323846}));
  const TMeasureExtraInfo grad = ComputeMeasureExtraInfo(p0, p1, {0, 0, 1}, DownView(), true, 1, 2);
  EXPECT_EQ(grad.AngleStartText, Format("%f", {start * 200 / 3.14159265358979323846}));
  // Length unit and scaling combine: 30 / 25.4 * 2 is about 2.362 inch.
  EXPECT_EQ(grad.LabelHorizontal, "Horizontal: " + Format("%f", {30.0 / 25.4 * 2}) + " inch.");
  const TMeasureExtraInfo rad = ComputeMeasureExtraInfo(p0, p1, {0, 0, 1}, DownView(), false, 2, 1);
  EXPECT_EQ(rad.LabelAngleStart, "Angle Start: " + Format("%1.3f", {start}));
  // Radians print as "0.927", five characters, and their label has no degree sign.
  EXPECT_EQ(rad.AngleStartText.size(), 5u) << "three decimals";
  // The end lies to the right: its text 10 pixels right of it, the start's
  // 43.35 to the left, both 5 below.
  EXPECT_NEAR(rad.StartAnchor.X, -10 - 43.35, 1e-3);
  EXPECT_NEAR(rad.EndAnchor.X, 30, 1e-3);
  EXPECT_NEAR(rad.EndAnchor.Y, 15, 1e-3);
}

}  // namespace

namespace {

TEST_F(MeasureForm, TheLastMeasurementEditionShowsANormalUserTheCompactPanel) {
  TPMeasureFeatureForm* form = AddMeasure(*doc);
  struct Case {
    uint8_t Edition;
    int32_t UserLevel;
    // The second and third cases each change one condition of the first, so the compact panel
    // needs both edition 9 and user level 0.
    bool Compact;
  } cases[] = {{9, 0, true}, {9, 1, false}, {0, 0, false}};
  for (const Case& c : cases) {
    GlobalMordanaProperty().Edition = c.Edition;
    GlobalMordanaProperty().UserLevel = c.UserLevel;
    // The settings must be in place before this call, since showing the form is what picks the
    // panel.
    form->show();
    EXPECT_EQ(form->PanelSorvikMeasurementSkin->isVisibleTo(form), c.Compact) << int(c.Edition) << c.UserLevel;
    if (c.Compact) {
      EXPECT_EQ(form->width(), 224);
      EXPECT_EQ(form->height(), 210);
      EXPECT_EQ(Text(form->LabelMeasureDistanceInfoSorvik), "Distance: -");
    }
    // Qt sends no new show event to a widget that is already visible, so the form is hidden before
    // the next case.
    form->hide();
  }
}

}  // namespace
