// The average-model and teeth-registration features: the mean of three
// scaled spheres (numpy), the status prefixes of the file list, two tooth
// scans fitted into an arch (numpy), the missing points of a reopened tree,
// and the list in the feature-tree block and in XML.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "editing/FeatureStreamDataUnit.h"
#include "editing/OAverageModelFeatureUnit.h"
#include "editing/OTeethRegisterFeatureUnit.h"
#include "meshops/HoleFixtures.h"
#include "meshops/puMorphComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/puUtilUnit.h"
#include "platform/ByteIO.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "scanproc/DieCastFixtures.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"
#include "view/niColorMapUnit.h"

namespace {

void SaveScaled(TSysModel& sphere, float factor, const std::string& file) {
  TSysModel m;
  m.Assign(sphere);
  for (TSysVertex* v : m.Vertices) v->SetPosition(VectorScale3f(v->Position(), factor));
  m.RecalcNormals(nullptr, true, true);
  m.SaveToSTLFile(file, nullptr);
}

// numpy's largest | |p| - Radius | over the vertices.
double NumpyLargestRadialError(const TSysModel& m, double radius) {
  std::vector<double> input{radius};
  for (TSysVertex* v : m.Vertices) input.insert(input.end(), {v->X, v->Y, v->Z});
  TTempDir dir;
  const std::vector<double> answer =
      testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + R"(
r = num()
p = np.array(data[1:]).reshape(-1, 3)
print('%.9g' % np.max(np.abs(np.linalg.norm(p, axis=1) - r)))
)",
                                    input);
  return answer.empty() ? 1e9 : answer[0];
}

}  // namespace

TEST(FileListStatus, OnlyThePrefixesTheFeaturesWriteAreStripped) {
  const struct {
    const char* Entry;
    const char* Name;
  } cases[] = {
      {"  /data/a.stl", "/data/a.stl"},
      {"Error! ;/data/a.stl", "/data/a.stl"},
      {"Time 0.123456  ;/data/a.stl", "/data/a.stl"},
      {"Time 12.000001  ;/data/x;y.stl", "/data/x;y.stl"},
      // A ";" of the name itself is the name's.
      {"/data/x;y.stl", "/data/x;y.stl"},
      {"scan;2.stl", "scan;2.stl"},
      {"Time for a;b.stl", "Time for a;b.stl"},
      {"Error! ;Error! ;a.stl", "Error! ;a.stl"},
  };
  for (const auto& c : cases) EXPECT_EQ(StripFileStatus(c.Entry), c.Name) << c.Entry;
  std::string stop;
  TpuStopWatch().StopText(stop);
  EXPECT_EQ(StripFileStatus(FileTimePrefix(stop) + "b;c.stl"), "b;c.stl") << stop;
}

TEST(AverageModelFeature, ThreeScaledSpheresAverageToTheSphere) {
  TRecordingMessageSink sink;
  TScopedMessageSink scoped{sink};
  TTempDir dir;
  TSysModel input, output;
  holefix::MakeRoundSphere(input, 3, 10.0f);
  SaveScaled(input, 0.9f, dir.File("small.stl"));
  SaveScaled(input, 1.0f, dir.File("same.stl"));
  // A ";" in a name is the name's own.
  SaveScaled(input, 1.1f, dir.File("large;1.stl"));
  TOAverageModelFeature f;
  f.SetInputModel(&input);
  f.SetOutputModel(&output);
  const std::vector<std::string> names{dir.File("small.stl"), dir.File("missing.stl"), dir.File("same.stl"),
                                       dir.File("large;1.stl")};
  f.FileList = names;
  // The mean itself first; then the second rebuild, which must find the
  // names behind the first one's prefixes, registers each file onto the
  // input first. The automatic registration leaves a sphere, which any turn
  // fits, up to 0.3 off its place, so that mean is looser.
  f.PreRegister = false;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "first rebuild" : "second rebuild, registered");
    f.Rebuild();
    ASSERT_TRUE(f.GetRebuildSucceeded());
    EXPECT_EQ(f.AveragedCount, 3);
    ASSERT_EQ(f.FileList.size(), names.size());
    EXPECT_EQ(f.FileList[1], "Error! ;" + names[1]) << "the missing file is marked and left out";
    for (size_t i : {0u, 2u, 3u}) {
      EXPECT_EQ(f.FileList[i].rfind("Time ", 0), 0u) << f.FileList[i];
      EXPECT_EQ(StripFileStatus(f.FileList[i]), names[i]) << "the name survives its prefix";
    }
    ASSERT_EQ(output.Vertices.Count, input.Vertices.Count);
    EXPECT_LT(NumpyLargestRadialError(output, 10), run == 0 ? 0.05 : 0.4);
    f.PreRegister = true;
  }
  EXPECT_GT(f.RebuildTime, 0);
  EXPECT_EQ(sink.Count(), 0u) << sink.LastText();
  // The blend works on the output: 0 gives the input back.
  TpuMorphComponentA& morph = f.MorphComponent();
  ASSERT_EQ(morph.OModel, &output);
  morph.ApplyMorph(nullptr, 0);
  TSysVertex* w = input.Vertices.First;
  for (TSysVertex* v : output.Vertices) {
    ASSERT_LT(VectorDistance3f(v->Position(), w->Position()), 1e-4f);
    w = w->Next;
  }
}

TEST(AverageModelFeature, NoFileAveragedGivesTheInputUnsucceeded) {
  TSysModel input, output;
  holefix::MakeRoundSphere(input, 1, 10.0f);
  TOAverageModelFeature f;
  f.SetInputModel(&input);
  f.SetOutputModel(&output);
  for (const std::vector<std::string>& list : {std::vector<std::string>{}, std::vector<std::string>{"/no/such.stl"}}) {
    f.FileList = list;
    f.Rebuild();
    EXPECT_FALSE(f.GetRebuildSucceeded());
    EXPECT_EQ(f.AveragedCount, 0);
    ASSERT_EQ(output.Vertices.Count, input.Vertices.Count);
    TSysVertex* w = input.Vertices.First;
    for (TSysVertex* v : output.Vertices) {
      ASSERT_EQ(VectorDistance3f(v->Position(), w->Position()), 0) << "the input unchanged";
      w = w->Next;
    }
  }
  EXPECT_EQ(f.FileList[0], "Error! ;/no/such.stl");
}

namespace {

// The arch: a plate with two lopsided stumps at x = -6 and x = 6.
double ArchHeight(double x, double z) { return dietest::CastHeight(x - 6, z) + dietest::CastHeight(-(x + 6), z); }

// A tooth scan: the stump on one side (from a finer grid than the arch's),
// moved a little away from its place.
void MakeToothScan(TSysModel& m, bool right, const TMatrix4x4f& motion) {
  dietest::MakeHeightField(
      m, ArchHeight, [right](double x, double, double y) { return y > 0.5 && (x > 0) == right; }, 12, 0.3);
  dietest::Move(m, motion);
}

TMatrix4x4f SmallMotion(float angleDegrees, const TVector3f& shift) {
  TMatrix4x4f m = AxisAngleMatrix4x4f(VectorNormalize3f({0.3f, 1, 0.2f}), angleDegrees * 3.14159265f / 180);
  m[0].W = shift.X;
  m[1].W = shift.Y;
  m[2].W = shift.Z;
  return m;
}

}  // namespace

TEST(TeethRegisterFeature, TwoToothScansAreMergedIntoTheArch) {
  TTempDir dir;
  TSysModel arch, output;
  dietest::MakeHeightField(
      arch, ArchHeight, [](double, double, double) { return true; }, 12, 0.4);
  TSysModel left, right, leftPlace, rightPlace;
  MakeToothScan(left, false, SmallMotion(4, {0.4f, 0.2f, -0.3f}));
  MakeToothScan(right, true, SmallMotion(-3, {-0.3f, 0.1f, 0.4f}));
  MakeToothScan(leftPlace, false, IdentityMatrix4x4f);
  MakeToothScan(rightPlace, true, IdentityMatrix4x4f);
  left.SaveToSTLFile(dir.File("left.stl"), nullptr);
  right.SaveToSTLFile(dir.File("right.stl"), nullptr);

  // The user's selection on the arch, which the seeds' search must not
  // change.
  arch.Facets.First->Flags |= 1;
  TOTeethRegisterFeature f;
  f.SetInputModel(&arch);
  f.SetOutputModel(&output);
  f.FileList = {dir.File("left.stl"), dir.File("right.stl")};
  // Where each tooth belongs: a point on the flank of its stump.
  f.PointList = {{-6 + 3.5f, static_cast<float>(ArchHeight(-6 + 3.5, 0)), 0},
                 {6 + 3.5f, static_cast<float>(ArchHeight(6 + 3.5, 0)), 0}};
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  EXPECT_EQ(f.FileList[0], dir.File("left.stl")) << "registered without a mark";
  EXPECT_EQ(f.FileList[1], dir.File("right.stl"));
  // Measured on the arch: the finer tooth grids lie off the arch's facets
  // by a few micrometres where the stumps curve.
  EXPECT_GT(f.AbsMeanError, 0);
  EXPECT_LT(f.AbsMeanError, 0.02);
  EXPECT_TRUE(f.ColorMap().Visible);
  int32_t archSelected = 0, outputSelected = 0;
  for (TSysFacet* facet : arch.Facets) archSelected += facet->Flags & 1;
  for (TSysFacet* facet : output.Facets) outputSelected += facet->Flags & 1;
  EXPECT_EQ(archSelected, 1) << "the arch keeps its own selection";
  EXPECT_LE(outputSelected, 1) << "the teeth join unselected";
  EXPECT_EQ(output.ColorFlags, 4);
  EXPECT_LT(output.Vertices.Count, arch.Vertices.Count + left.Vertices.Count + right.Vertices.Count)
      << "arch surface under the teeth went";

  // numpy: every arch vertex outside the teeth's boxes (grown by 2) is still
  // there, and every tooth vertex, in its place, has an output vertex within
  // 0.05.
  std::vector<double> input;
  const auto add = [&input](const TSysModel& m) {
    input.push_back(m.Vertices.Count);
    for (TSysVertex* v : m.Vertices) input.insert(input.end(), {v->X, v->Y, v->Z});
  };
  add(arch);
  add(leftPlace);
  add(rightPlace);
  add(output);
  TTempDir work;
  const std::vector<double> answer =
      testsupport::RunPythonNumbers(work, std::string(testsupport::kPythonNumberReader) + R"(
def block():
    global pos
    n = int(num())
    b = np.array(data[pos:pos + 3 * n]).reshape(-1, 3)
    pos += 3 * n
    return b
arch, left, right, out = block(), block(), block(), block()
def nearest(points):
    return np.array([np.min(np.linalg.norm(out - p, axis=1)) for p in points])
outside = np.ones(len(arch), dtype=bool)
for t in (left, right):
    lo, hi = t.min(axis=0) - 2, t.max(axis=0) + 2
    outside &= ~np.all((arch >= lo) & (arch <= hi), axis=1)
print(int(outside.sum()), '%.9g' % np.max(nearest(arch[outside])))
print('%.9g' % np.max(nearest(left)), '%.9g' % np.max(nearest(right)))
)",
                                    input);
  ASSERT_EQ(answer.size(), 4u);
  EXPECT_GT(answer[0], 1000) << "arch vertices outside the boxes";
  EXPECT_LT(answer[1], 1e-6) << "the arch outside the teeth's boxes is kept";
  EXPECT_LT(answer[2], 0.05) << "the left tooth is merged in its place";
  EXPECT_LT(answer[3], 0.05) << "the right tooth is merged in its place";
}

TEST(TeethRegisterFeature, FilesWithoutPointsAndAnEmptyList) {
  TTempDir dir;
  TSysModel arch, output, tooth;
  dietest::MakeCast(arch, false, 6, 0.5);
  dietest::MakeCast(tooth, true, 6, 0.5);
  tooth.SaveToSTLFile(dir.File("tooth.stl"), nullptr);
  TOTeethRegisterFeature f;
  f.SetInputModel(&arch);
  f.SetOutputModel(&output);
  // A reopened tree has its files but none of the points.
  f.FileList = {"Error! ;" + dir.File("tooth.stl")};
  try {
    f.Rebuild();
    ADD_FAILURE() << "nothing was raised";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Morph error:No point picked for " + dir.File("tooth.stl"));
  }
  EXPECT_FALSE(f.GetRebuildSucceeded());
  // No file: the merge warns, the output is the input, nothing is measured.
  f.FileList.clear();
  f.Rebuild();
  EXPECT_FALSE(f.GetRebuildSucceeded());
  EXPECT_TRUE(std::isnan(f.AbsMeanError));
  EXPECT_EQ(output.Vertices.Count, arch.Vertices.Count);
  EXPECT_EQ(output.Facets.Count, arch.Facets.Count);
}

TEST(FileListBlocks, TheListIsUtf16AfterTheProperties) {
  TOAverageModelFeature f;
  f.ErrorAngle = 100;
  f.FileList = {"/data/ä.stl", "Time 1.000000  ;b;c.stl", ""};
  TMemoryStream stream;
  f.SaveToStream(stream);
  std::vector<uint8_t> b(static_cast<size_t>(stream.GetSize()));
  stream.SetPosition(0);
  stream.ReadBuffer(b.data(), b.size());
  EXPECT_EQ(b[0] | b[1] << 8, static_cast<int>(b.size()));
  EXPECT_EQ(b[2] | b[3] << 8, 1);
  // The text: the byte-order mark, then each entry with CR LF.
  std::u16string text = u"\uFEFF/data/\u00e4.stl\r\nTime 1.000000  ;b;c.stl\r\n\r\n";
  ASSERT_GE(b.size(), 2 * text.size());
  const size_t at = b.size() - 2 * text.size();
  for (size_t i = 0; i < text.size(); ++i) ASSERT_EQ(b[at + 2 * i] | b[at + 2 * i + 1] << 8, text[i]) << "unit " << i;

  TOAverageModelFeature g;
  b.push_back(0x7f);
  TMemoryStream in;
  in.WriteBuffer(b.data(), b.size());
  in.SetPosition(0);
  g.LoadFromStream(in);
  EXPECT_EQ(in.GetPosition(), static_cast<int64_t>(b.size() - 1));
  EXPECT_EQ(g.ErrorAngle, 100);
  EXPECT_EQ(g.FileList, f.FileList);
  // A record without a block, as older trees have, keeps the list.
  TOTeethRegisterFeature t;
  t.FileList = {"kept.stl"};
  TMemoryStream empty;
  t.LoadFromStream(empty);
  EXPECT_EQ(t.FileList, std::vector<std::string>{"kept.stl"});
  EXPECT_TRUE(t.PointList.empty());
}

TEST(FileListBlocks, ReadsEitherByteOrderAndLoneLineEnds) {
  const struct {
    std::vector<uint8_t> Bytes;
    std::vector<std::string> Lines;
  } cases[] = {
      {{0xFF, 0xFE, 'a', 0, '\r', 0, '\n', 0}, {"a"}},
      {{0xFE, 0xFF, 0, 'a', 0, '\n', 0, 'b'}, {"a", "b"}},
      {{'x', 0, '\r', 0, 'y', 0}, {"x", "y"}},
      {{0xFF, 0xFE, 'z', 0, 0x33}, {"z"}},  // an odd byte at the end
      {{}, {}},
  };
  for (const auto& c : cases) {
    TByteReader in{std::span<const uint8_t>(c.Bytes)};
    EXPECT_EQ(ReadUtf16Lines(in), c.Lines);
    EXPECT_TRUE(in.AtEnd());
  }
}

TEST(FileListBlocks, XmlStringList) {
  TOTeethRegisterFeature f;
  f.FileList = {"a.stl", "/data/ö;x.stl"};
  pugi::xml_document doc;
  pugi::xml_node node = doc.append_child("Feature");
  f.WriteToXML(node);
  pugi::xml_node list = node.child("StringList");
  ASSERT_TRUE(list);
  EXPECT_STREQ(list.attribute("name").value(), "m_Files");
  EXPECT_EQ(std::distance(list.children("String").begin(), list.children("String").end()), 2);
  TOAverageModelFeature g;
  g.FileList = {"old.stl"};
  g.ReadFromXML(node);
  EXPECT_EQ(g.FileList, f.FileList);
  // No list: nothing changes; a list of another element kind is refused.
  pugi::xml_node none = doc.append_child("Other");
  g.ReadFromXML(none);
  EXPECT_EQ(g.FileList, f.FileList);
  pugi::xml_node wrong = doc.append_child("Wrong");
  pugi::xml_node vector = wrong.append_child("Vector");
  vector.append_attribute("name") = "m_Files";
  try {
    g.ReadFromXML(wrong);
    ADD_FAILURE() << "nothing was raised";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Invalid list node for list m_Files");
  }
}
