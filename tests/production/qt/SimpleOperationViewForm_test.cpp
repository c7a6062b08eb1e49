// The simple-operation form's transform, text, marker and merge tools
// through the form: picked transforms combined in pick order, typed
// matrices, the text model from the test font, the marker's coordinates and
// the merge's failures, checked against numpy, scipy and admesh where they
// can say.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "editing/FeatureMatrixUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/OFeatureFormUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Picture.h"
#include "production/qt/OSimpleOperationFeatureFormUnit.h"
#include "support/AdmeshReport.h"
#include "support/PythonCheck.h"
#include "support/RunCommand.h"
#include "support/TestFont.h"
#include "tests/editing/qt/EditingFormFixtures.h"
#include "view/qt/ValueEdits.h"

namespace {

// A transform feature that holds a fixed matrix.
class TViewFormFixedTransform : public TOFeatureForm, public IFeatureMatrix {
 public:
  // TOFeatureForm makes it a feature the document can hold, and IFeatureMatrix is the interface
  // through which GetMatrix hands out its matrix.
  explicit TViewFormFixedTransform(TAssyForm* document) : TOFeatureForm(document) {}
  void GetMatrix(TMatrix4x4f& M) const override { M = Matrix; }
  // Identity until AddTransform sets it, so a feature added without a matrix moves nothing.
  TMatrix4x4f Matrix = IdentityMatrix4x4f;
};

// Each test starts with a sphere opened from an STL file and a simple-operation form inserted on
// its node. Tests choose an operation by its caption, rebuild through Run, then compare the output
// model with the input points saved in SetUp or with figures computed in Python.
class SimpleOperationViewFormTest : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    RegisterSimpleOperationForm();
    // AddTransform asks the document for an afOTransform feature and casts the result to
    // TViewFormFixedTransform, which holds only while this class name is registered with this
    // factory.
    RegisterFeatureClass("TOTransformFeatureForm",
                         [](TAssyForm* d) { return std::make_unique<TViewFormFixedTransform>(d); });
    TDocumentFormTest::SetUp();
    TSysModel ball;
    meshfix::MakeSphere(ball, 1);
    // The ball goes through a file because the form needs a document node, and OpenFile makes one
    // from an STL.
    ball.SaveToSTLFile(dir.File("ball.stl"), nullptr);
    node = OpenFile(dir.File("ball.stl"));
    form = Insert<TOSimpleOperationFeatureForm>(afOSimpleOperation, node);
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use form without
    // checking it again.
    ASSERT_NE(form, nullptr);
    // The points are read back from the form's own input model, not from ball, so order and
    // rounding are those the output is compared with, index by index.
    for (TSysVertex* v : form->GetInputModel()->Vertices) input.push_back(v->Position());
  }
  // The registration is not tied to one test's document, so it is taken back here before the base
  // class tears down the rest.
  void TearDown() override {
    UnregisterFeatureClass("TOTransformFeatureForm");
    TDocumentFormTest::TearDown();
  }
  void Select(const char* caption) {
    // In a combo box that is not editable, setCurrentText changes nothing when no entry has that
    // text. The check on OperationCaption below therefore catches a caption that differs from the
    // form's list by even one letter.
    form->ComboBoxOperation->setCurrentText(QString::fromLatin1(caption));
    ASSERT_EQ(form->OperationCaption(), caption);
  }
  void Run(const char* caption) {
    Select(caption);
    // Messages are emptied first so that LastText afterwards can only come from this rebuild or
    // later, not from an earlier one in the same test.
    messages.Clear();
    form->Rebuild();
  }
  // Adds a transform feature holding m and returns its tree item, the handle that AddFeatureLink
  // takes. The matrix is set before the state becomes rsBuilt, so the feature never counts as
  // built with the identity.
  TFeatureTreeItem* AddTransform(const TMatrix4x4f& m) {
    auto* t = dynamic_cast<TViewFormFixedTransform*>(doc.AddFeature(afOTransform, nullptr, "NONE", false, false));
    t->Matrix = m;
    TFeatureTreeItem* item = GetFeatureInterface(t)->GetTreeItem();
    GetFeatureInterface(t)->SetState(rsBuilt);
    return item;
  }
  std::vector<TVector3f> OutputPoints() {
    std::vector<TVector3f> points;
    for (TSysVertex* v : form->GetOutputModel()->Vertices) points.push_back(v->Position());
    return points;
  }
  // For operations that must leave the geometry alone: coordinates are compared exactly, without
  // tolerance, and vertex order must be kept too.
  void ExpectOutputIsInput() {
    const std::vector<TVector3f> out = OutputPoints();
    ASSERT_EQ(out.size(), input.size());
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].X, input[i].X);
      EXPECT_EQ(out[i].Y, input[i].Y);
      EXPECT_EQ(out[i].Z, input[i].Z);
    }
  }
  // The input's points moved by numpy's product of the matrices (inverted
  // with Invert), each followed by its Euler angles from scipy in degrees.
  std::vector<double> NumpyMoved(const std::vector<TMatrix4x4f>& ms, bool invert) {
    // The script reads one flat list: three header numbers (matrix count, invert flag, point
    // count), then 16 numbers per matrix row by row, then three per point. Two matrices and n
    // points give 3 + 32 + 3n numbers. Order and counts here must stay in step with the num()
    // calls below.
    std::vector<double> in = {double(ms.size()), invert ? 1.0 : 0.0, double(input.size())};
    for (const TMatrix4x4f& m : ms)
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) in.push_back(m[r][c]);
    for (const TVector3f& p : input) in.insert(in.end(), {p.X, p.Y, p.Z});
    return testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + R"(
from scipy.spatial.transform import Rotation
n = int(num()); inv = num() > 0; k = int(num())
M = np.eye(4)
for i in range(n):
    M = M @ np.array([num() for _ in range(16)]).reshape(4, 4)
if inv:
    M = np.linalg.inv(M)
for i in range(k):
    p = M @ np.array([num(), num(), num(), 1.0])
    print(p[0], p[1], p[2])
for a in Rotation.from_matrix(M[:3, :3]).as_euler('xyz', degrees=True):
    print(a)
)",
                                         in);
  }
  // Takes the result of NumpyMoved, whose last three numbers are angles, not a point; hence the +
  // 3 in the size check. The angles are left for the caller to compare.
  void ExpectOutputMatches(const std::vector<double>& expected) {
    const std::vector<TVector3f> out = OutputPoints();
    ASSERT_EQ(expected.size(), 3 * out.size() + 3);
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_NEAR(out[i].X, expected[3 * i], 1e-5);
      EXPECT_NEAR(out[i].Y, expected[3 * i + 1], 1e-5);
      EXPECT_NEAR(out[i].Z, expected[3 * i + 2], 1e-5);
    }
  }
  std::vector<std::string> MemoLines(QPlainTextEdit* memo) {
    std::vector<std::string> lines;
    for (const QString& l : memo->toPlainText().split(QLatin1Char('\n'))) lines.push_back(l.toStdString());
    return lines;
  }
  TFeatureTreeItem* node = nullptr;
  TOSimpleOperationFeatureForm* form = nullptr;
  std::vector<TVector3f> input;
};

// A rotation of 20 degrees about x followed by 30 about z, as the right-hand factor acts on a
// point first. With two axes involved, a swapped or transposed product shows up in the points.
TMatrix4x4f ViewFormRotation() {
  const double a = 30 * std::numbers::pi / 180, b = 20 * std::numbers::pi / 180;
  const TMatrix4x4f rz = RotationMatrixZ4x4f(float(std::sin(a)), float(std::cos(a)));
  const TMatrix4x4f rx = RotationMatrixX4x4f(float(std::sin(b)), float(std::cos(b)));
  return MatrixMultiply4x4f(rz, rx);
}

// The offsets sit in the fourth column, so matrices multiply column vectors, as in the Python
// script. Three different values, one of them negative, reveal swapped axes or signs.
TMatrix4x4f ViewFormTranslation() {
  TMatrix4x4f t = IdentityMatrix4x4f;
  t[0][3] = 1;
  t[1][3] = -2;
  t[2][3] = 3.5f;
  return t;
}

TEST_F(SimpleOperationViewFormTest, CombineTransformationsInPickOrderAndInverted) {
  const TMatrix4x4f t = ViewFormTranslation(), r = ViewFormRotation();
  TFeatureTreeItem* ti = AddTransform(t);
  TFeatureTreeItem* ri = AddTransform(r);
  Select("Combine transformations");
  // Picking the translation and then the rotation must give T * R: a point is rotated first and
  // then moved. The opposite order would rotate the offset as well, and the memo's translation
  // would no longer read 1, -2, 3.5.
  form->AddFeatureLink(ti);
  form->AddFeatureLink(ri);
  form->AddFeatureLink(node);  // not a transform: ignored
  EXPECT_EQ(form->ListBoxTransformations->count(), 2);
  Run("Combine transformations");
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  const std::vector<double> expected = NumpyMoved({t, r}, false);
  ExpectOutputMatches(expected);
  const std::vector<std::string> memo = MemoLines(form->MemoAverageTransformation);
  // One heading and three angles, then one heading and three offsets: 1 + 3 + 1 + 3 = 8 lines,
  // which fixes the indices used below.
  ASSERT_EQ(memo.size(), 8u);
  EXPECT_EQ(memo[0], "Rotation angles (x,y,z)[deg]:");
  EXPECT_EQ(memo[4], "Translation:");
  // The angles are the last three numbers of the Python result, in x, y, z order and degrees like
  // the memo.
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(std::stod(memo[1 + i]), expected[expected.size() - 3 + i], 1e-4);
  EXPECT_NEAR(std::stod(memo[5]), 1, 1e-6);
  EXPECT_NEAR(std::stod(memo[6]), -2, 1e-6);
  EXPECT_NEAR(std::stod(memo[7]), 3.5, 1e-6);

  // Clearing must empty both the visible list and the form's own links; otherwise the translation
  // would still take part in the second run.
  form->ButtonClearTransformationsClick();
  EXPECT_EQ(form->ListBoxTransformations->count(), 0);
  EXPECT_EQ(form->LinkedTransformCount(), 0);
  form->AddFeatureLink(ri);
  // Linked items are inputs of the form, which waits for them.
  GetItemFeatureInterface(ri)->SetState(rsBuilt);
  form->CheckBoxInvertTransformation->setChecked(true);
  Run("Combine transformations");
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  ExpectOutputMatches(NumpyMoved({r}, true));
}

TEST_F(SimpleOperationViewFormTest, TransformByMatrixTakesExactlySixteenNumbers) {
  Select("Transform by matrix");
  const char* refused[] = {"1 0 0 0 0 1 0 0 0 0 1 0 0 0 0",      // 15
                           "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 7",  // 17
                           "1 0 0 0 0 1 0 0 0 0 1 0 0 0 x 1"};   // not a number
  for (const char* text : refused) {
    form->MemoTransformMatrix->setPlainText(QString::fromLatin1(text));
    // New text makes an earlier reading stale. From the second pass on, this also shows that the
    // flag left true by the previous rebuild is reset by the edit.
    EXPECT_FALSE(form->TypedMatrixRead());
    Run("Transform by matrix");
    // A refused matrix does not fail the rebuild: the form reports the message, marks the matrix
    // as read but not valid, and passes the input through unchanged.
    EXPECT_TRUE(form->GetRebuildSucceeded()) << text;
    EXPECT_EQ(messages.LastText(), "Matrix input error.") << text;
    EXPECT_FALSE(form->TypedMatrixValid()) << text;
    EXPECT_TRUE(form->TypedMatrixRead());
    ExpectOutputIsInput();
  }
  // Commas and blanks mixed, over several lines.
  form->MemoTransformMatrix->setPlainText(QStringLiteral("1,0,0,1\n0 1, 0 ,-2\n0 0 1 3.5\n0,0,0,1"));
  // The button reads the text without a rebuild, so validity and the labels can be checked before
  // Run.
  form->ButtonReadTransformMatrixClick();
  EXPECT_TRUE(form->TypedMatrixValid());
  // Index 1 is the second row, typed as "0 1, 0 ,-2": a comma with blanks around it counts as one
  // separator, and the label shows six decimals.
  EXPECT_EQ(form->LabelTransformMatrixLine[1]->text().toStdString(), "0.000000 1.000000 0.000000 -2.000000");
  Run("Transform by matrix");
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  const std::vector<TVector3f> out = OutputPoints();
  for (size_t i = 0; i < out.size(); ++i) {
    EXPECT_FLOAT_EQ(out[i].X, input[i].X + 1);
    EXPECT_FLOAT_EQ(out[i].Y, input[i].Y - 2);
    EXPECT_FLOAT_EQ(out[i].Z, input[i].Z + 3.5f);
  }
}

TEST_F(SimpleOperationViewFormTest, MarkerCoordinatesAndTransparency) {
  Select("Draw simple vector or ball");
  form->EditDrawSimpleVectorPoint->setText(QStringLiteral("1.0  2.3  4.2"));
  // Only two numbers, so the direction is incomplete although the point is fine. The text stays in
  // place for the ball case below, which must succeed in spite of it.
  form->EditDrawSimpleVectorDirection->setText(QStringLiteral("0, 1"));
  form->ButtonDrawSimpleVectorClick();
  EXPECT_FALSE(form->MarkerValid());
  EXPECT_EQ(messages.LastText(), "Coordinates input error.");
  // The ball needs no direction.
  form->CheckBoxDrawVector->setChecked(false);
  form->CheckBoxDrawBall->setChecked(true);
  form->ButtonDrawSimpleVectorClick();
  EXPECT_TRUE(form->MarkerValid());
  EXPECT_FLOAT_EQ(form->MarkerPoint().Y, 2.3f);
  form->CheckBoxDrawVector->setChecked(true);
  form->EditDrawSimpleVectorDirection->setText(QStringLiteral("0.0,0.7071068 0.7071068"));
  form->ButtonDrawSimpleVectorClick();
  EXPECT_TRUE(form->MarkerValid());
  EXPECT_FLOAT_EQ(form->MarkerDirection().Z, 0.7071068f);
  Run("Draw simple vector or ball");
  EXPECT_TRUE(form->GetRebuildSucceeded());
  ExpectOutputIsInput();

  // The scroll position from 0 to 100 is scaled to a level from 0 to 255; the middle gives 50 *
  // 255 / 100 = 127.5, expected as 128, so truncating would fail here.
  for (const auto& [position, level] : {std::pair{0, 0}, std::pair{50, 128}, std::pair{100, 255}}) {
    form->ScrollBarTransparency->setValue(position);
    // Qt sends no valueChanged when the value set equals the current one, so the handler is called
    // directly to cover each position.
    form->ScrollBarTransparencyChange();
    EXPECT_EQ(form->GetOutputModel()->TransparencyLevel, level) << position;
  }
}

TEST_F(SimpleOperationViewFormTest, TextModelIsClosedAndDepthDeep) {
  const std::string font = testsupport::TestFontFile();
  if (font.empty()) GTEST_SKIP() << "the test font is missing";
  // The missing font is tried first, so the later success also shows that a failed run does not
  // block the next one.
  form->EditTTFFontFile->setText(QString::fromStdString(dir.File("missing.ttf")));
  Run("Text string to model");
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_NE(messages.LastText().find("Font file not found"), std::string::npos) << messages.LastText();

  form->EditTTFFontFile->setText(QString::fromStdString(font));
  form->EditTTFTextString->setText(QStringLiteral("HI"));
  form->PBSuperSpinTTFDepth->SetValue(2);
  Run("Text string to model");
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  TSysModel& out = *form->GetOutputModel();
  ASSERT_GT(out.Facets.Count, 0);
  // Start values far outside the model, so the first vertex replaces both. The extent along z must
  // then equal the depth of 2 set above.
  float lo = 1e9f, hi = -1e9f;
  for (TSysVertex* v : out.Vertices) {
    lo = std::min(lo, v->Z);
    hi = std::max(hi, v->Z);
  }
  EXPECT_NEAR(hi - lo, 2.0f, 1e-4f);
  // Without admesh the test ends as skipped, but the checks above have already run and their
  // failures still count.
  if (!testsupport::HaveTool("admesh")) GTEST_SKIP() << "admesh not installed";
  out.SaveToSTLFile(dir.File("text.stl"), nullptr);
  const std::string report = testsupport::RunCommand("admesh '" + dir.File("text.stl") + "'");
  // A figure of -1 would mean the report lacks that line; ruling it out first shows that admesh
  // really read the file before its repair counts are trusted.
  ASSERT_NE(testsupport::AdmeshFigure(report, "Number of facets", false), -1) << report;
  EXPECT_EQ(testsupport::AdmeshFigure(report, "Edges fixed", true), 0) << report;
  EXPECT_EQ(testsupport::AdmeshFigure(report, "Backwards edges", true), 0) << report;
}

TEST_F(SimpleOperationViewFormTest, BackgroundPictureMustBe24Bit) {
  std::vector<uint8_t> row(5 * 3);
  TPicture::FromRGB(5, 3, [&](int32_t r) {
    // Each pixel encodes its place: red is ten times the row, green is the column, blue is 7. One
    // row buffer is refilled for every row.
    for (int i = 0; i < 5; ++i) row[3 * i] = uint8_t(10 * r), row[3 * i + 1] = uint8_t(i), row[3 * i + 2] = 7;
    return row.data();
  }).SaveToFile(dir.File("rgb.bmp"));
  form->editImageFilename->setText(QString::fromStdString(dir.File("rgb.bmp")));
  Run("Backgound image");
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(form->BackgroundWidth(), 5);
  EXPECT_EQ(form->BackgroundHeight(), 3);
  const std::vector<uint8_t>& px = form->BackgroundPicture();
  // Four bytes per pixel instead of the file's three, as the form adds alpha. The first red value,
  // 20, is 10 * 2 and so belongs to the last of the three rows; byte 4 * 4 + 1 is the green of the
  // fifth pixel, column 4.
  ASSERT_EQ(px.size(), 5u * 3 * 4);
  // The bottom row first, red first, opaque.
  EXPECT_EQ(px[0], 20);
  EXPECT_EQ(px[4 * 4 + 1], 4);
  EXPECT_EQ(px[2], 7);
  EXPECT_EQ(px[3], 255);
  ExpectOutputIsInput();

  TPicture(4, 4, 8).SaveToFile(dir.File("grey.bmp"));
  form->editImageFilename->setText(QString::fromStdString(dir.File("grey.bmp")));
  Run("Backgound image");
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_NE(messages.LastText().find("Bitmap not 24 bit"), std::string::npos) << messages.LastText();
}

TEST_F(SimpleOperationViewFormTest, PagesOfTheViewTools) {
  form->resize(420, 560);
  form->show();
  for (const auto& [caption, shot] : {std::pair{"Backgound image", "simple-operation-page-33.png"},
                                      std::pair{"Transform by matrix", "simple-operation-page-56.png"},
                                      std::pair{"Draw simple vector or ball", "simple-operation-page-57.png"}}) {
    Select(caption);
    // The change handler is called directly so that the page for the selected operation is showing
    // before the picture is saved.
    form->ComboBoxOperationChange();
    editfix::SaveShot(*form, shot);
  }
  form->hide();
}

TEST_F(SimpleOperationViewFormTest, MergeNeedsItsSecondImpression) {
  Run("Merge two impressions");
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_NE(messages.LastText().find("no second impression picked"), std::string::npos) << messages.LastText();
  ExpectOutputIsInput();
  // Any item is taken while the list is empty, whichever tab is shown.
  form->AddFeatureLink(node);
  EXPECT_EQ(form->ListBoxOtherModel->count(), 1);
  EXPECT_NE(form->SecondImpression(), nullptr);
  // The list holds a single item, so a second pick leaves the count at 1.
  form->AddFeatureLink(node->GetParent());
  EXPECT_EQ(form->ListBoxOtherModel->count(), 1);
}

// Two half-cylinder shells about z of radius 10, the second covering the
// first one's end from z = 30 to 40.
void ViewFormHalfCylinder(TSysModel& m, int z0, int z1) {
  // Vertices are stored ring by ring, 33 to a ring, so point i of ring j is v[j * 33 + i]. Here j
  // is the height starting at z0, while the facet loop below counts rings from 0.
  std::vector<TSysVertex*> v;
  for (int j = z0; j <= z1; ++j)
    for (int i = 0; i <= 32; ++i) {
      const double t = std::numbers::pi * i / 32;
      v.push_back(m.AddVertex({float(10 * std::cos(t)), float(10 * std::sin(t)), float(j)}));
    }
  for (int j = 0; j < z1 - z0; ++j)
    for (int i = 0; i < 32; ++i) {
      // Each grid cell becomes two triangles that share a diagonal and both wind so their normals
      // point away from the axis. A shell of height 40 has 40 * 32 * 2 = 2560 facets.
      m.AddFacet(v[j * 33 + i], v[j * 33 + i + 1], v[(j + 1) * 33 + i]);
      m.AddFacet(v[j * 33 + i + 1], v[(j + 1) * 33 + i + 1], v[(j + 1) * 33 + i]);
    }
}

TEST_F(SimpleOperationViewFormTest, MergeSelectsAroundAGuideSplineOnTheFirstImpression) {
  TSysModel first, second;
  ViewFormHalfCylinder(first, 0, 40);
  ViewFormHalfCylinder(second, 30, 60);
  first.SaveToSTLFile(dir.File("first.stl"), nullptr);
  second.SaveToSTLFile(dir.File("second.stl"), nullptr);
  TFeatureTreeItem* firstNode = OpenFile(dir.File("first.stl"));
  TFeatureTreeItem* secondNode = OpenFile(dir.File("second.stl"));
  auto* merge = Insert<TOSimpleOperationFeatureForm>(afOSimpleOperation, firstNode);
  ASSERT_NE(merge, nullptr);
  // Select and Run act on the fixture's form over the ball, so this second form is driven by hand.
  merge->ComboBoxOperation->setCurrentText(QStringLiteral("Merge two impressions"));
  merge->AddFeatureLink(secondNode);
  ASSERT_NE(merge->SecondImpression(), nullptr);
  merge->Rebuild();
  ASSERT_TRUE(merge->GetRebuildSucceeded()) << messages.LastText();
  TSysModel& out = *merge->GetOutputModel();
  // The rebuild only prepares the merge: the output still has the first shell's facets alone, with
  // some selected and one guide spline added.
  EXPECT_EQ(out.Facets.Count, first.Facets.Count);
  int selected = 0;
  // Bit 0 of Flags is counted as the selection mark.
  for (TSysFacet* f : out.Facets) selected += (f->Flags & 1u) != 0;
  EXPECT_GT(selected, 0);
  int splines = 0;
  // The spline list may contain null slots, so the entries are counted rather than taking the
  // list's size.
  for (TSysSpline* spline : *out.Splines) splines += spline != nullptr;
  EXPECT_EQ(splines, 1);
}

}  // namespace
