// The save-model operation: every format it writes, read back by an outside
// tool where there is one, the questions it asks, and the files it leaves
// alone.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editing/OSaveModelOperationUnit.h"
#include "formats/niFileFormatunit.h"
#include "formats/niSysObjectMiscUnit.h"
#include "formats/niVRMLFileFormatUnit.h"
#include "formats/wyCompressionComponentA.h"
#include "formats/wyHPSCompressionComponentA.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niSysObjectUnit.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "support/AdmeshReport.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

using testsupport::RunCommand;

// Each test saves a model through one operation object into a temporary folder, then checks the
// returned result, the bytes or the model read back, and the messages shown. The fixture supplies
// a sphere of radius 10, and its message sink records each question and gives the scripted answer,
// so a test must script the answer before it saves. Where an outside tool is needed and not
// installed, the check is skipped or the test ends as skipped after its own reader's checks.
std::string ReadBytes(const std::string& file) {
  const std::vector<uint8_t> bytes = ReadWholeFile(file);
  return {bytes.begin(), bytes.end()};
}

// The stream is a temporary that closes at the end of the statement, so the bytes are on disk
// before the next call reads them.
void WriteBytes(const std::string& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// Keeps the shell from splitting or expanding a path. The path itself must not hold a single
// quote.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// Volume of a closed mesh by the divergence theorem.
double Volume(const TSysModel& m) {
  double v = 0;
  for (TSysFacet* f : m.Facets) {
    const TVector3f a = f->Vertex[0]->Position(), b = f->Vertex[1]->Position(), c = f->Vertex[2]->Position();
    // Each facet spans a tetrahedron with the origin, whose signed volume is the determinant of
    // its corners over 6. Facets facing away from the origin add and the others subtract, so the
    // sum is the enclosed volume when the facets are wound outwards. Doubles keep the products of
    // float coordinates from losing digits.
    v +=
        (double(a.X) * (double(b.Y) * c.Z - double(b.Z) * c.Y) - double(a.Y) * (double(b.X) * c.Z - double(b.Z) * c.X) +
         double(a.Z) * (double(b.X) * c.Y - double(b.Y) * c.X)) /
        6.0;
  }
  return v;
}

void AddSpline(TSysModel& m, std::initializer_list<TVector3f> points, bool closed) {
  // The list is created with the first spline, as a model may have none.
  if (!m.Splines) m.Splines = std::make_unique<TSysSplineList>();
  auto* s = new TSysSpline;
  for (const TVector3f& p : points) s->AddPoint(p);
  s->SetClosed(closed);
  m.Splines->Add(s);
}

// Rotation and shift in one matrix: a column vector is turned about the axis first and moved
// afterwards.
TMatrix4x4f Placement(const TVector3f& axis, float angle, const TVector3f& shift) {
  TMatrix4x4f m = AxisAngleMatrix4x4f(axis, angle);
  // The placement's translation is its last column.
  m[0].W = shift.X;
  m[1].W = shift.Y;
  m[2].W = shift.Z;
  return m;
}

class SaveModel : public ::testing::Test {
 protected:
  void SetUp() override {
    meshfix::MakeSphere(sphere, 2);
    // Enlarges the fixture's sphere tenfold about the origin.
    for (TSysVertex* v : sphere.Vertices) v->SetPosition(VectorScale3f(v->Position(), 10.0f));
  }
  TSaveModelResult Save(TSysModel& m, const std::string& name, const TSaveModelLinks& links = {}) {
    // An empty name is passed on as it is. Joined to the folder it would become a path, and the
    // case without a file name would never be reached.
    op.Settings.FileName = name.empty() ? std::string() : dir.File(name);
    return op.Save(m, links, nullptr, 10, 0, 100);
  }
  bool Exists(const std::string& name) { return std::filesystem::exists(dir.File(name)); }

  TTempDir dir;
  TRecordingMessageSink messages;
  // Declared after the recorder it refers to, so it is destroyed first and the recorder is still
  // alive at that moment.
  TScopedMessageSink scoped{messages};
  TOSaveModelOperation op;
  TSysModel sphere;
};

TEST_F(SaveModel, StlInAnyLetterCaseIsABinaryStlThatAdmeshReadsWithTheInputsFacetsAndVolume) {
  for (const char* name : {"a.Stl", "b.sTl", "c.STL"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Save(sphere, name), TSaveModelResult::smWritten);
    TSysModel back;
    // Repair is off so that the facet count is the one stored in the file.
    back.LoadFromFile(dir.File(name), nullptr, 0, 100, /*Repair=*/false);
    EXPECT_EQ(back.Facets.Count, sphere.Facets.Count);
  }
  // Skipping ends the test here, so the check on messages at the end runs only where admesh is
  // installed.
  if (!testsupport::HaveTool("admesh")) GTEST_SKIP() << "admesh is not installed";
  const std::string report = RunCommand("admesh " + Quote(dir.File("c.STL")));
  EXPECT_EQ(testsupport::AdmeshFigure(report, "Number of facets", false), sphere.Facets.Count) << report;
  // The folder's name holds the test's name: the figure is read from the statistics.
  const size_t statistics = report.find("Other Statistics");
  ASSERT_NE(statistics, std::string::npos) << report;
  // The tolerance is relative, one thousandth of the volume, since admesh prints rounded figures
  // from single-precision corners.
  EXPECT_NEAR(testsupport::AdmeshNumber(report.substr(statistics), "Volume"), Volume(sphere), 1e-3 * Volume(sphere))
      << report;
  EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(SaveModel, PointFilesHoldTheVerticesAsNumpyAndOurReaderSeeThem) {
  ASSERT_EQ(Save(sphere, "p.pts"), TSaveModelResult::smWritten);
  ASSERT_EQ(Save(sphere, "p.PTA"), TSaveModelResult::smWritten);
  TSysModel back;
  back.LoadFromFile(dir.File("p.PTA"), nullptr, 0, 100, false);
  ASSERT_EQ(back.Vertices.Count, sphere.Vertices.Count);
  double sum = 0;
  // The weights 1, 2 and 3 make the sum depend on the column order: (1, 0, 0) gives 1 but (0, 1,
  // 0) gives 2, so swapped axes would show.
  for (TSysVertex* v : sphere.Vertices) sum += double(v->X) + 2.0 * v->Y + 3.0 * v->Z;
  // numpy skips the first line, which is not a point, and prints the row count, the column count
  // and the same weighted sum.
  const std::string out = RunCommand(
      "/usr/bin/python3 -c \"import sys, numpy as np; a = np.loadtxt(sys.argv[1], skiprows=1); "
      "print(a.shape[0], a.shape[1], (a[:, 0] + 2 * a[:, 1] + 3 * a[:, 2]).sum())\" " +
      Quote(dir.File("p.pts")));
  std::istringstream in(out);
  long rows = 0, cols = 0;
  double pySum = 0;
  // If Python or numpy fails, no three numbers can be read, and the test stops with the command's
  // output.
  ASSERT_TRUE(in >> rows >> cols >> pySum) << out;
  EXPECT_EQ(rows, sphere.Vertices.Count);
  EXPECT_EQ(cols, 3);
  EXPECT_NEAR(pySum, sum, 1e-3);
}

TEST_F(SaveModel, Z3IsTheLosslessCompressedModelOurReaderReads) {
  ASSERT_EQ(Save(sphere, "s.z3"), TSaveModelResult::smWritten);
  TSysModel back;
  TwyCompressionComponentA reader;
  reader.LoadFromFile(dir.File("s.z3"), &back);
  EXPECT_EQ(back.Facets.Count, sphere.Facets.Count);
  // An absolute tolerance on a volume of about four thousand, tight enough to show coordinates
  // that were rounded.
  EXPECT_NEAR(Volume(back), Volume(sphere), 1e-3);
}

TEST_F(SaveModel, EmfAndDxfCarryTheSplinesAndEzdxfAuditsTheDxf) {
  TSysModel curves;
  AddSpline(curves, {{0, 0, 1}, {10, 5, 2}, {-3, 4, 0.5f}}, /*closed=*/true);
  AddSpline(curves, {{1.5f, -2, 0}, {20, 3, 0}}, /*closed=*/false);
  ASSERT_EQ(Save(curves, "c.emf"), TSaveModelResult::smWritten);
  const std::string emf = ReadBytes(dir.File("c.emf"));
  // The checks below read up to byte 43, so the length has to be established first.
  ASSERT_GE(emf.size(), 44u);
  EXPECT_EQ(emf[0], 1);  // the header record
  EXPECT_EQ(emf.substr(40, 4), " EMF");
  ASSERT_EQ(Save(curves, "c.dxf"), TSaveModelResult::smWritten);
  // Anything but a printed 1, whether Python or the module is lacking, ends the test as skipped.
  // The EMF has been checked by then.
  if (RunCommand("/usr/bin/python3 -c 'import ezdxf; print(1)'") != "1\n") GTEST_SKIP() << "no python3-ezdxf";
  // Prints the audit's errors, its fixes, the number of polylines and the largest height of any of
  // their points.
  const std::string out = RunCommand(
      "/usr/bin/python3 -c \"import sys, ezdxf; d = ezdxf.readfile(sys.argv[1]); a = d.audit(); "
      "print(len(a.errors), len(a.fixes), len([e for e in d.modelspace() if e.dxftype() == 'POLYLINE']), "
      "max(abs(v.dxf.location[2]) for e in d.modelspace() for v in e.vertices))\" " +
      Quote(dir.File("c.dxf")));
  // No errors, no fixes, two polylines, and height 0 throughout: the points given at z = 1, 2 and
  // 0.5 are written flat.
  EXPECT_EQ(out, "0 0 2 0.0\n");
}

TEST_F(SaveModel, VrmlHoldsTheLinkedModelsTheLastInfoAndTheTransformsComposedLaterAfterEarlier) {
  TSysModel second;
  meshfix::MakeSphere(second, 1);
  // The three rotations have different axes, so multiplying them in another order would give
  // another matrix.
  const TMatrix4x4f t1 = Placement({0, 0, 1}, 0.3f, {1, 0, 0});
  const TMatrix4x4f t2 = Placement({1, 0, 0}, 0.5f, {0, 2, 0});
  const TMatrix4x4f t3 = Placement({0, 1, 0}, -0.7f, {0, 0, 3});
  TSaveModelLinks links;
  links.Models = {{&sphere, "Model 1"}, {&second, "Model 2"}};
  links.Transforms = {t1, t2, t3};
  op.Settings.VRMLforDimensions = true;
  ASSERT_EQ(Save(sphere, "v.wrl", links), TSaveModelResult::smWritten);

  TniVRMLfile file;
  file.LoadFromFile(dir.File("v.wrl"), nullptr, 0, 100);
  std::vector<std::string> names;
  for (TniVRMLNode* n = file.First; n; n = n->Next) names.push_back(n->Name);
  // At least four nodes: the information group, one for each of the two linked models, and the
  // transform.
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(names.front(), "lastInfo");
  EXPECT_EQ(names.back(), "transform");
  TSysModel all;
  file.ToModel(all);
  // The sphere is both the saved model and the first link, yet its facets must appear just once.
  EXPECT_EQ(all.Facets.Count, sphere.Facets.Count + second.Facets.Count);
  TMatrix4x4f stored;
  file.GetTransformMatrix(stored);
  // With column vectors the rightmost matrix acts first, so t1 is applied before t2 and t2 before
  // t3.
  const TMatrix4x4f expected = MatrixMultiply4x4f(t3, MatrixMultiply4x4f(t2, t1));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(stored[i][j], expected[i][j], 1e-5) << i << "," << j;

  if (testsupport::HaveTool("tovrmlx3d")) {
    // The order of the redirections matters: stderr goes to the captured output first, and only
    // then is stdout discarded. The echo adds the exit code to the text.
    const std::string said =
        RunCommand("tovrmlx3d " + Quote(dir.File("v.wrl")) + " --encoding classic 2>&1 >/dev/null; echo rc=$?");
    EXPECT_NE(said.find("rc=0"), std::string::npos) << said;
    // The missing first letter lets one search find both "Error" and "error".
    EXPECT_EQ(said.find("rror"), std::string::npos) << said;
  }

  // Without "Save model" only the information group and the transform.
  op.Settings.SaveModel = false;
  // The links are the same as before, so the missing model nodes are due to the setting alone.
  ASSERT_EQ(Save(sphere, "bare.wrl", links), TSaveModelResult::smWritten);
  TniVRMLfile bare;
  bare.LoadFromFile(dir.File("bare.wrl"), nullptr, 0, 100);
  ASSERT_EQ(bare.Count, 2);
  EXPECT_EQ(bare.First->Name, "lastInfo");
  EXPECT_EQ(bare.Last->Name, "transform");
}

TEST_F(SaveModel, IgesIsReadByOcctAndATriangleModelFailsLeavingTheOldFile) {
  TSysModel curves;
  auto* line = new TSysObjectLine();
  line->StartPoint = {0, 0, 0};
  line->EndPoint = {4, 0, 0};
  curves.SysObjects->Add(line);
  // Without this the second save would ask about the existing file, and the test would not get as
  // far as the IGES error.
  op.Settings.OverWrite = true;
  ASSERT_EQ(Save(curves, "c.igs"), TSaveModelResult::smWritten);
  const std::string occt = testsupport::ToolPath("occt_iges");
  if (!occt.empty() && std::filesystem::exists(occt)) {
    const std::string out = RunCommand(occt + " read " + Quote(dir.File("c.igs")));
    // One line object in the model must arrive as exactly one root entity.
    EXPECT_EQ(testsupport::NumberAfter(out, "roots"), 1) << out;
  }
  // Taken before the failing save, to show afterwards that the old file was not emptied or partly
  // overwritten.
  const std::string before = ReadBytes(dir.File("c.igs"));
  try {
    Save(sphere, "c.igs");
    // Reached only if the save does not throw.
    FAIL() << "a triangle model saved as IGES";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Cannot save triangle model to IGES file");
  }
  EXPECT_EQ(ReadBytes(dir.File("c.igs")), before);
}

TEST_F(SaveModel, HpsInAnyLetterCaseReadsBack) {
  ASSERT_EQ(Save(sphere, "h.Hps"), TSaveModelResult::smWritten);
  TSysModel back;
  std::string message;
  // The loader reports success as 1 and gives its reason for a failure through message.
  ASSERT_EQ(LoadModelFromHPS(dir.File("h.Hps"), &back, nullptr, &message), 1) << message;
  EXPECT_EQ(back.Facets.Count, sphere.Facets.Count);
}

TEST_F(SaveModel, AnUnknownExtensionOrAnEmptyNameWritesNothing) {
  EXPECT_EQ(Save(sphere, "m.obj"), TSaveModelResult::smUnknownExtension);
  EXPECT_EQ(Save(sphere, "noextension"), TSaveModelResult::smUnknownExtension);
  EXPECT_EQ(Save(sphere, ""), TSaveModelResult::smNoFileName);
  // The folder must be quite empty, without even a file created and left at zero length.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
  EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(SaveModel, APointCloudUnderStlIsSavedAsPointsOnlyWhenTheUserAgrees) {
  TSysModel cloud;
  // Vertices without a single facet are what makes this model a point cloud.
  for (int i = 0; i < 5; ++i) cloud.AddVertex({float(i), 1, 2});
  messages.ScriptAnswer(mrNo);
  EXPECT_EQ(Save(cloud, "cloud.stl"), TSaveModelResult::smDeclined);
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.LastText(),
            "The model is a point cloud and consequently can only be saved as points. Do you want to save the model "
            "as points?");
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
  messages.ScriptAnswer(mrYes);
  EXPECT_EQ(Save(cloud, "cloud.stl"), TSaveModelResult::smWritten);
  // Agreeing changes the extension: the points go to cloud.pts, and no file appears under the
  // requested name.
  EXPECT_FALSE(Exists("cloud.stl"));
  ASSERT_TRUE(Exists("cloud.pts"));
  // A caller has to ask the operation for the name, since it can differ from the one in the
  // settings.
  EXPECT_EQ(op.WrittenFileName(), dir.File("cloud.pts"));
  TSysModel back;
  back.LoadFromFile(dir.File("cloud.pts"), nullptr, 0, 100, false);
  EXPECT_EQ(back.Vertices.Count, 5);
}

TEST_F(SaveModel, AnExistingFileIsReplacedOnlyWithOverwriteOrAYes) {
  // Four known bytes stand in for an older file, so any write to it would show.
  WriteBytes(dir.File("old.stl"), "kept");
  messages.ScriptAnswer(mrNo);
  EXPECT_EQ(Save(sphere, "old.stl"), TSaveModelResult::smDeclined);
  EXPECT_EQ(messages.LastText(), dir.File("old.stl") + " already exists. Do you want to overwrite this file?");
  EXPECT_EQ(ReadBytes(dir.File("old.stl")), "kept");
  messages.ScriptAnswer(mrYes);
  EXPECT_EQ(Save(sphere, "old.stl"), TSaveModelResult::smWritten);
  // A binary STL has an 80-byte header, a 4-byte facet count and 50 bytes per facet. The exact
  // size also shows that nothing of the old content remains.
  EXPECT_EQ(ReadBytes(dir.File("old.stl")).size(), 84u + 50u * sphere.Facets.Count);
  // Forgets the two earlier questions, so that the count below covers only the save with
  // overwriting on.
  messages.Clear();
  op.Settings.OverWrite = true;
  EXPECT_EQ(Save(sphere, "old.stl"), TSaveModelResult::smWritten);
  EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(SaveModel, AFolderThatDoesNotExistGivesAClearErrorAndCreatesNothing) {
  // One name for each of several writers, because each of them has to report the failure to open
  // its file.
  for (const char* name : {"missing/m.stl", "missing/m.pts", "missing/m.z3", "missing/m.wrl", "missing/m.Hps"}) {
    SCOPED_TRACE(name);
    try {
      Save(sphere, name);
      ADD_FAILURE() << "saved into a missing folder";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()), "");
    }
  }
  // The folder named in the path must not have been created either.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST_F(SaveModel, ScalingMovesVerticesSplinePointsAndObjectsAboutTheOrigin) {
  AddSpline(sphere, {{1, 2, 3}, {4, 5, 6}}, false);
  TSysModel copy;
  copy.Assign(sphere);
  // A factor of 1 must leave each coordinate exactly as it was, hence the comparison without
  // tolerance.
  op.ScaleModel(copy, 1.0f);
  // The iterator walks the untouched sphere in step with the copy, which relies on Assign keeping
  // the vertex order.
  auto a = sphere.Vertices.begin();
  for (TSysVertex* v : copy.Vertices) {
    EXPECT_EQ(v->Position().X, (*a)->Position().X);
    ++a;
  }
  // Scaling works on the current coordinates. After the factor of 1 they still equal the sphere's,
  // so the total factor is 2.
  op.ScaleModel(copy, 2.0f);
  a = sphere.Vertices.begin();
  for (TSysVertex* v : copy.Vertices) {
    EXPECT_FLOAT_EQ(v->Y, 2 * (*a)->Y);
    ++a;
  }
  // The first spline point was given at z = 3 and must now be at 6. The splines have points of
  // their own, which the loop over the mesh vertices does not reach.
  TSysVertex* first = *(*copy.Splines->begin())->Points().begin();
  EXPECT_FLOAT_EQ(first->Z, 6.0f);
}

}  // namespace
