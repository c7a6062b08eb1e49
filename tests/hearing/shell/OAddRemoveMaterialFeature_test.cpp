// The add/remove material feature: a sample's bell on a flat grid, samples
// replayed on every rebuild, stroke undo and redo, and the tree-file block
// and XML form.

#include "hearing/shell/OAddRemoveMaterialFeatureUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "meshops/PlaneFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "support/PythonCheck.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

// Window point (X, Y) looks straight down on model point (X / 100, Y / 100).
class TAddRemoveMaterialTestDocument : public TAssyForm {
 public:
  // Pixels divide by 100, so (205, 203) becomes a ray from (2.05, 2.03, 10) straight down. Pixels
  // from 0 to 400 in X and Y therefore meet the test grid and larger ones pass beside it.
  void ModelPointAt(TVector3f& origin, TVector3f& direction, TSysModel* /*model*/, int32_t x, int32_t y) override {
    origin = {static_cast<float>(x) / 100.0f, static_cast<float>(y) / 100.0f, 10.0f};
    direction = {0, 0, -1};
  }
};

// Positions come in vertex order, so two snapshots can be compared index by index as long as
// nothing between them adds, removes or reorders vertices.
std::vector<TVector3f> AddRemoveMaterialPositions(const TSysModel& m) {
  std::vector<TVector3f> p;
  for (const TSysVertex* v : m.Vertices) p.push_back(v->Position());
  return p;
}

// A grid of 41 x 41 vertices 0.1 apart over [0, 4]^2, facing +z, sculpted
// without splitting, slivers, smoothing or relative moves, so that one
// sample moves the vertices by the bell alone.
struct TAddRemoveMaterialScene {
  // Members are built in this order and destroyed in reverse. The feature holds pointers to the
  // document and both models, so they are declared ahead of it and outlive it.
  TAddRemoveMaterialTestDocument Document;
  TSysModel Input, Output;
  TOAddRemoveMaterialFeature Feature{&Document};
  std::vector<std::string> Errors;
  TAddRemoveMaterialScene() {
    // 41 vertices at 0.1 spacing leave 40 gaps, which gives the side of 4.
    planefix::MakeGridMesh(Input, 41, 0.1f, [](float, float) { return 0.0f; });
    Input.RecalcNormals(nullptr, true, true);
    Feature.SetInputModel(&Input);
    Feature.SetOutputModel(&Output);
    // The handler captures this, so a scene has to stay where it was built; a copy would still
    // report into the first one's Errors.
    Feature.FOnError = [this](TObject*, const std::string& text) { Errors.push_back(text); };
    Feature.SplitLargeEdges = false;
    Feature.RemoveSlivers = false;
    Feature.Smooth = false;
    Feature.RelativeMove = false;
    Feature.Radius = 1.0f;
    Feature.Amplitude = 0.1f;
    // The first rebuild fills Output, so tests can take a flat "before" snapshot and strokes have
    // a mesh to work on.
    Feature.Rebuild();
  }
};

// A Gaussian whose deviation is a third of the radius. At d = radius it is still amplitude x
// exp(-4.5), about 0.0011 for an amplitude of 0.1, so the caller has to cut it off at the radius
// itself.
double AddRemoveMaterialBell(double amplitude, double radius, double d) {
  return amplitude * std::exp(-d * d / (2 * radius * radius / 9));
}

TEST(AddRemoveMaterialFeature, KindNameDefaultsAndRegistration) {
  // The number is pinned, so inserting or reordering kinds ahead of this one fails here.
  EXPECT_EQ(static_cast<int>(afOAddRemoveMaterial), 149);
  EXPECT_EQ(FeatureClassName(afOAddRemoveMaterial), "TOAddRemoveMaterialFeature");
  EXPECT_TRUE(IsFeatureClassRegistered("TOAddRemoveMaterialFeature"));
  TOAddRemoveMaterialFeature f;
  std::string name;
  f.GetTypeName(name);
  EXPECT_EQ(name, "Add/remove material");
  EXPECT_EQ(f.FormClass(), "TOAddRemoveMaterialFeatureBaseForm");
  EXPECT_TRUE(f.QueryFlag());
  EXPECT_FLOAT_EQ(f.Radius, 6.0f);
  EXPECT_FLOAT_EQ(f.Amplitude, 0.05f);
  EXPECT_FLOAT_EQ(f.MaxEdgeLength, 3.0f);
  EXPECT_FALSE(f.ShowColorMap);
  EXPECT_FALSE(f.GetSelectedFacetsOnly());
  f.SetAboveMaxColor(0x123456);
  EXPECT_EQ(f.GetAboveMaxColor(), 0x123456);
  TAssyForm document;
  EXPECT_NE(dynamic_cast<TOAddRemoveMaterialFeature*>(document.CreateFeature(afOAddRemoveMaterial).get()), nullptr);
  TAddMaterialPars p;
  EXPECT_TRUE(p.RelativeMove);
  EXPECT_TRUE(p.Smooth);
  EXPECT_FLOAT_EQ(p.Radius, 0);
  // The published order the tree file and the XML form follow.
  std::vector<std::string> names;
  for (const TPropInfo* prop : TOAddRemoveMaterialFeature::StaticClassInfo().Properties()) names.push_back(prop->Name);
  // Counting 27 back from the end makes the check independent of how many properties are listed
  // before them. A property added, dropped or moved within this group shifts one of the three
  // names checked below.
  const std::vector<std::string> own(names.end() - 27, names.end());
  EXPECT_EQ(own.front(), "SelectedFacetsOnly");
  EXPECT_EQ(own[12], "Selection");
  EXPECT_EQ(own.back(), "DrawTargetSphere");
}

TEST(AddRemoveMaterialFeature, OneSampleRaisesOrLowersTheBellAroundTheHit) {
  for (const float amplitude : {0.1f, -0.15f}) {
    SCOPED_TRACE(amplitude);
    TAddRemoveMaterialScene s;
    ASSERT_TRUE(s.Feature.GetRebuildSucceeded());
    const std::vector<TVector3f> before = AddRemoveMaterialPositions(s.Output);
    // Each sample records the settings in force when it is added, so the amplitude has to be set
    // before the first AddStrokeSample.
    s.Feature.Amplitude = amplitude;
    // The first hit (2.05, 2.03) lies inside a facet, off every vertex;
    // the second ray misses the grid and changes nothing but is kept.
    s.Feature.AddStrokeSample(205, 203);
    s.Feature.CloseStroke();
    // This ray comes down at (20.5, 20.5), far outside the grid's [0, 4].
    s.Feature.AddStrokeSample(2050, 2050);
    ASSERT_EQ(s.Feature.GetSelection()->Count, 2);
    ASSERT_EQ(s.Feature.StrokeParameterCount(), 2);
    // No Rebuild has run since the samples were added: AddStrokeSample changes the output mesh at
    // once.
    std::vector<TVector3f> once = AddRemoveMaterialPositions(s.Output);
    const TVector3f centre{2.05f, 2.03f, 0};
    ASSERT_EQ(once.size(), before.size());
    // The bell by numpy: Amplitude x exp(-d^2 / (2 Radius^2 / 9)) inside
    // the radius, nothing outside, along the facets' normal +z.
    std::vector<double> input = {centre.X, centre.Y, 1.0, amplitude};
    // Four leading numbers, then three per vertex, which is the layout the script takes apart with
    // a[:4] and reshape(-1, 3).
    for (const TVector3f& p : before) input.insert(input.end(), {p.X, p.Y, p.Z});
    TTempDir dir;
    const std::vector<double> expected =
        testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + R"(
a = np.array(data)
cx, cy, r, amp = a[:4]
p = a[4:].reshape(-1, 3)
d = np.hypot(p[:, 0] - cx, p[:, 1] - cy)
w = np.where(d < r, amp * np.exp(-d * d / (2 * r * r / 9)), 0.0)
print(" ".join("%.9f" % v for v in w))
)",
                                      input);
    ASSERT_EQ(expected.size(), before.size());
    int moved = 0;
    for (size_t i = 0; i < before.size(); ++i) {
      // The grid lies at z = 0, so this spatial distance equals the in-plane distance the script
      // uses.
      const double d = VectorDistance3f(before[i], centre);
      const double w = d < 1.0 ? AddRemoveMaterialBell(amplitude, 1.0, d) : 0;
      EXPECT_NEAR(once[i].X, before[i].X, 1e-6);
      EXPECT_NEAR(once[i].Y, before[i].Y, 1e-6);
      EXPECT_NEAR(once[i].Z - before[i].Z, expected[i], 1e-5) << "vertex " << i;
      // This holds the local formula against numpy's, so a mistake in either one shows up apart
      // from a mistake in the mesh.
      EXPECT_NEAR(expected[i], w, 1e-6);
      moved += w != 0;
    }
    // A disc of radius 1 covers about 3.14 / 0.01 = 314 vertices of the grid; the bound guards
    // against a loop that compared only zeros.
    EXPECT_GT(moved, 250);
    // The rebuild replays both samples from the input to the same result.
    s.Feature.Rebuild();
    ASSERT_TRUE(s.Feature.GetRebuildSucceeded());
    const std::vector<TVector3f> again = AddRemoveMaterialPositions(s.Output);
    ASSERT_EQ(again.size(), once.size());
    for (size_t i = 0; i < once.size(); ++i) EXPECT_NEAR(again[i].Z, once[i].Z, 1e-6);
    // The ray that missed counts as a normal sample, not as an error.
    EXPECT_TRUE(s.Errors.empty());
  }
}

TEST(AddRemoveMaterialFeature, NoSamplesGiveTheInputWithFreshNormals) {
  TAddRemoveMaterialScene s;
  ASSERT_EQ(s.Output.Vertices.Count, s.Input.Vertices.Count);
  ASSERT_EQ(s.Output.Facets.Count, s.Input.Facets.Count);
  const std::vector<TVector3f> in = AddRemoveMaterialPositions(s.Input), out = AddRemoveMaterialPositions(s.Output);
  // Comparing bytes is stricter than comparing values: even 0 turning into -0 would fail, so the
  // positions have to pass through without arithmetic.
  for (size_t i = 0; i < in.size(); ++i) EXPECT_EQ(std::memcmp(&in[i], &out[i], sizeof(TVector3f)), 0);
  for (TSysFacet* f : s.Output.Facets) EXPECT_NEAR(f->Normal.Z, 1.0f, 1e-6);
  // The side lengths 0.1 and 0.1414: mean plus 1.3 deviations.
  EXPECT_GT(s.Feature.MaxEdgeLength, 0.1f);
  // The scene never sets MaxEdgeLength, whose default is 3, so a value in this range was derived
  // from the mesh. Two sides of 0.1 to one of 0.1414 give a mean of 0.114 and a deviation of
  // 0.0195, hence about 0.139.
  EXPECT_LT(s.Feature.MaxEdgeLength, 0.16f);
}

TEST(AddRemoveMaterialFeature, UndoAndRedoMoveWholeStrokes) {
  TAddRemoveMaterialScene s;
  TOAddRemoveMaterialFeature& f = s.Feature;
  // One stroke of three samples with different radii.
  for (int k = 0; k < 3; ++k) {
    // Radii 0.5, 0.6 and 0.7 tell the records apart, so an undo and redo that reversed their order
    // would be noticed below.
    f.Radius = 0.5f + 0.1f * static_cast<float>(k);
    f.AddStrokeSample(100 + 50 * k, 200);
  }
  f.CloseStroke();
  TvoSelectionComponentA& sel = *f.GetSelection();
  ASSERT_EQ(sel.Count, 3);
  // The result says whether a further stroke remains to undo, not whether this call did anything:
  // here it takes back all three samples and still returns false.
  EXPECT_FALSE(f.UndoStroke()) << "nothing left to undo";
  EXPECT_EQ(sel.Count, 0);
  EXPECT_EQ(f.StrokeParameterCount(), 0);
  EXPECT_EQ(f.RedoSelection().Count, 3);
  for (TSysVertex* v : s.Output.Vertices) EXPECT_EQ(v->Z, 0.0f);
  // RedoStroke answers in the same way: false because the redo side is empty afterwards, although
  // the stroke was restored.
  EXPECT_FALSE(f.RedoStroke());
  ASSERT_EQ(sel.Count, 3);
  for (int k = 0; k < 3; ++k) {
    // A null here would mean the sample came back as another kind of selection, so the test stops
    // before using it.
    const auto* d = sel.GetSelection(k)->DataAs<TssaClosestSelection>();
    ASSERT_NE(d, nullptr);
    EXPECT_FLOAT_EQ(d->Point.X, static_cast<float>(100 + 50 * k) / 100.0f);
    EXPECT_FLOAT_EQ(f.GetStrokeParameters(k)->Radius, 0.5f + 0.1f * static_cast<float>(k));
  }
  float highest = 0;
  for (TSysVertex* v : s.Output.Vertices) highest = std::max(highest, v->Z);
  // The samples hit grid vertices, where the bell reaches its full 0.1, and the overlapping bells
  // of the stroke only add to that.
  EXPECT_GT(highest, 0.09f) << "the stroke is back";

  // Two strokes; undo takes the second only, and a new sample drops it for
  // good.
  f.AddStrokeSample(300, 300);
  f.AddStrokeSample(310, 300);
  f.CloseStroke();
  ASSERT_EQ(sel.Count, 5);
  // True this time, since the first stroke of three samples can still be undone.
  EXPECT_TRUE(f.UndoStroke());
  EXPECT_EQ(sel.Count, 3);
  EXPECT_EQ(f.RedoSelection().Count, 2);
  EXPECT_EQ(f.RedoParameterCount(), 2);
  // Samples and records on the redo side have to be dropped together, or a later redo would pair a
  // ray with the wrong settings.
  f.AddStrokeSample(50, 50);
  EXPECT_EQ(f.RedoSelection().Count, 0);
  EXPECT_EQ(f.RedoParameterCount(), 0);
  EXPECT_EQ(sel.Count, 4);

  // The last sample's stroke is still open here, so clearing has to work without a CloseStroke
  // before it.
  f.ClearStrokes();
  EXPECT_EQ(sel.Count, 0);
  EXPECT_EQ(f.StrokeParameterCount(), 0);
  for (TSysVertex* v : s.Output.Vertices) EXPECT_EQ(v->Z, 0.0f);
}

// The block as the file holds it, built field by field.
std::vector<uint8_t> AddRemoveMaterialStreamBytes(TMemoryStream& m) {
  std::vector<uint8_t> out(static_cast<size_t>(m.GetSize()));
  // Writing leaves the position at the end, so the stream is rewound before its whole content is
  // read.
  m.SetPosition(0);
  if (!out.empty()) m.ReadBuffer(out.data(), out.size());
  return out;
}

TEST(AddRemoveMaterialFeature, TheTreeFileBlock) {
  TAddRemoveMaterialScene s;
  TOAddRemoveMaterialFeature& f = s.Feature;
  const float radii[3] = {0.5f, 0.75f, 1.25f};
  for (int k = 0; k < 3; ++k) {
    f.Radius = radii[k];
    // Every record differs from its neighbours in radius and offset, and the middle one lowers
    // material, so swapped records or fields cannot go unnoticed.
    f.Amplitude = k == 1 ? -0.05f : 0.08f;
    f.Smooth = k == 2;
    f.DestinationOffset = 0.25f * static_cast<float>(k);
    f.AddStrokeSample(100 + 50 * k, 150);
  }
  f.CloseStroke();
  TMemoryStream stream;
  f.SaveToStream(stream);
  const std::vector<uint8_t> block = AddRemoveMaterialStreamBytes(stream);

  // Independently: length, version, the property stream, the selection
  // stream, three 16-byte records.
  TMemoryStream props, selection;
  f.WritePublishedProperties(props);
  f.GetSelection()->SaveToStream(selection);
  // Four bytes are held free for the length and the version, since the length is known only once
  // everything else has been appended.
  std::vector<uint8_t> expected(4);
  for (uint8_t b : AddRemoveMaterialStreamBytes(props)) expected.push_back(b);
  for (uint8_t b : AddRemoveMaterialStreamBytes(selection)) expected.push_back(b);
  auto putFloat = [&](float v) {
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    expected.insert(expected.end(), b, b + 4);
  };
  // A record is two floats, four one-byte flags and a third float: 4 + 4 + 4 + 4 = 16 bytes.
  for (int k = 0; k < 3; ++k) {
    putFloat(radii[k]);
    putFloat(k == 1 ? -0.05f : 0.08f);
    expected.push_back(0);  // SplitLargeTriangles
    expected.push_back(0);  // RemoveSlicers
    expected.push_back(0);  // RelativeMove
    expected.push_back(k == 2 ? 1 : 0);
    putFloat(0.25f * static_cast<float>(k));
  }
  // The length counts the whole block, these four bytes included, low byte first: 300 bytes would
  // be stored as 0x2C, 0x01. Two bytes can express at most 65535.
  expected[0] = static_cast<uint8_t>(expected.size() & 0xFF);
  expected[1] = static_cast<uint8_t>(expected.size() >> 8);
  expected[2] = 1;
  expected[3] = 0;
  EXPECT_EQ(block, expected);

  // Read back with more bytes behind the block: three records, the
  // position at the block's end.
  TMemoryStream in;
  in.WriteBuffer(block.data(), block.size());
  // Twenty bytes are more than one record, so a loader that read to the stream's end instead of
  // the block's would find a fourth one.
  const uint8_t trailer[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  in.WriteBuffer(trailer, sizeof trailer);
  in.SetPosition(0);
  TOAddRemoveMaterialFeature back;
  back.LoadFromStream(in);
  EXPECT_EQ(in.GetPosition(), static_cast<int64_t>(block.size()));
  ASSERT_EQ(back.GetSelection()->Count, 3);
  ASSERT_EQ(back.StrokeParameterCount(), 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(back.GetStrokeParameters(k)->Radius, radii[k]);
    EXPECT_EQ(back.GetStrokeParameters(k)->Smooth, k == 2);
  }
  // This radius, 1.25 from the last pass of the loop, is the feature's own setting and travels in
  // the property stream, not in a record.
  EXPECT_FLOAT_EQ(back.Radius, f.Radius);

  // A block cut short in its records raises and leaves the feature as it
  // was.
  std::vector<uint8_t> cut(block.begin(), block.end() - 16);
  // The length is made to match the shortened block, so the only contradiction left is three
  // samples with two records.
  cut[0] = static_cast<uint8_t>(cut.size() & 0xFF);
  cut[1] = static_cast<uint8_t>(cut.size() >> 8);
  TMemoryStream short_;
  short_.WriteBuffer(cut.data(), cut.size());
  short_.SetPosition(0);
  EXPECT_THROW(back.LoadFromStream(short_), EReadError);
  // The three samples are those of the earlier successful load: the failed one must not have
  // replaced them.
  EXPECT_EQ(back.GetSelection()->Count, 3);
}

TEST(AddRemoveMaterialFeature, ACutOrDamagedBlockNeverLeavesSamplesWithoutRecords) {
  TAddRemoveMaterialScene s;
  for (int k = 0; k < 3; ++k) s.Feature.AddStrokeSample(100 + 50 * k, 150);
  s.Feature.CloseStroke();
  TMemoryStream stream;
  s.Feature.SaveToStream(stream);
  const std::vector<uint8_t> block = AddRemoveMaterialStreamBytes(stream);
  // Every cut, the length field telling the truth about it, and every byte
  // of the whole block flipped in turn: an error or a feature whose samples
  // all have records.
  for (size_t cut = 0; cut <= block.size(); ++cut) {
    // A shortened block runs once, with flip at -1 meaning no damage. The whole block runs once
    // intact and once per byte, so N bytes give 2N + 1 loads.
    for (int flip = -1; flip < (cut == block.size() ? static_cast<int>(cut) : 0); ++flip) {
      std::vector<uint8_t> bytes(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(cut));
      if (cut >= 2) {
        bytes[0] = static_cast<uint8_t>(cut & 0xFF);
        bytes[1] = static_cast<uint8_t>(cut >> 8);
      }
      // The flip comes after the length is written, so flipping byte 0 or 1 really does leave a
      // false length.
      if (flip >= 0) bytes[static_cast<size_t>(flip)] ^= 0xFF;
      TMemoryStream in;
      if (!bytes.empty()) in.WriteBuffer(bytes.data(), bytes.size());
      in.SetPosition(0);
      TOAddRemoveMaterialFeature back;
      try {
        back.LoadFromStream(in);
      } catch (const EReadError&) {
      } catch (const Exception&) {
      }
      // Checked after a throw as well, because a load that fails halfway must not leave samples
      // and records out of step.
      ASSERT_EQ(back.GetSelection()->Count, back.StrokeParameterCount()) << "cut " << cut << " flip " << flip;
    }
  }
}

TEST(AddRemoveMaterialFeature, TheXMLFormRoundTrips) {
  TAddRemoveMaterialScene s;
  TOAddRemoveMaterialFeature& f = s.Feature;
  f.Radius = 0.8f;
  f.AddStrokeSample(100, 100);
  f.Radius = 1.2f;
  f.AddStrokeSample(200, 100);
  f.CloseStroke();
  f.LimitDistance = 7.5f;
  TTempDir dir;
  const std::string file = dir.File("addremove.xml");
  SaveObjectToXMLFile(file, &f, "AddRemoveMaterial", "1", false);
  // Without xmllint only this well-formedness check is left out; the round trip below runs
  // regardless.
  if (testsupport::HaveTool("xmllint")) {
    EXPECT_EQ(std::system(("xmllint --noout --nonet '" + file + "'").c_str()), 0);
  }
  TOAddRemoveMaterialFeature back;
  ReadObjectFromXMLFile(file, &back, "AddRemoveMaterial", "1", false);
  EXPECT_FLOAT_EQ(back.LimitDistance, 7.5f);
  ASSERT_EQ(back.StrokeParameterCount(), 2);
  // Each sample keeps the radius it was added with, although the feature's own radius was 1.2 by
  // the time of saving.
  EXPECT_FLOAT_EQ(back.GetStrokeParameters(0)->Radius, 0.8f);
  EXPECT_FLOAT_EQ(back.GetStrokeParameters(1)->Radius, 1.2f);
  ASSERT_EQ(back.GetSelection()->Count, 2);
  EXPECT_FLOAT_EQ(back.GetSelection()->GetSelection(1)->DataAs<TssaClosestSelection>()->Point.X, 2.0f);
}

TEST(AddRemoveMaterialFeature, SamplesWithoutParametersAreEvaluatedButNotApplied) {
  // As an upgraded older tree hands them over: the rays first, the
  // parameters one by one.
  TAddRemoveMaterialScene s;
  TOAddRemoveMaterialFeature& f = s.Feature;
  // Storing the ray directly in the selection bypasses AddStrokeSample, so no parameter record is
  // made for it.
  f.GetSelection()->StoreClosest({2.05f, 2.03f, 10}, {0, 0, -1});
  f.GetSelection()->StoreClosest({1.05f, 1.03f, 10}, {0, 0, -1});
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  for (TSysVertex* v : s.Output.Vertices) EXPECT_EQ(v->Z, 0.0f);
  EXPECT_TRUE(f.GetSelection()->GetSelection(0)->DataAs<TssaClosestSelection>()->Found) << "the pick still runs";
  // Saved while neither sample has parameters, to give the block size that the later save is
  // compared with.
  TMemoryStream empty;
  f.SaveToStream(empty);
  TAddMaterialPars p;
  p.Radius = 0.5f;
  p.Amplitude = 0.1f;
  p.Smooth = false;
  p.RelativeMove = false;
  // Parameters belong to samples by position, so this first record goes to the first ray and the
  // second ray stays without one.
  f.AddStrokeParameters(p);
  f.Rebuild();
  float highest = 0;
  for (TSysVertex* v : s.Output.Vertices) highest = std::max(highest, v->Z);
  // The nearest vertices lie about 0.058 from the hit. With a deviation of 0.5 / 3 the bell there
  // is about 0.094, which explains the tolerance.
  EXPECT_NEAR(highest, 0.1f, 0.02f) << "the first sample only";
  // The block keeps one record per operation, empty ones for those without
  // parameters.
  TMemoryStream saved;
  f.SaveToStream(saved);
  EXPECT_EQ(saved.GetSize(), empty.GetSize());
  saved.SetPosition(0);
  TOAddRemoveMaterialFeature back;
  back.LoadFromStream(saved);
  ASSERT_EQ(back.StrokeParameterCount(), 2);
  EXPECT_FLOAT_EQ(back.GetStrokeParameters(0)->Radius, 0.5f);
  // The filler record comes back with the default radius of 0, so after loading the second sample
  // does have a record.
  EXPECT_FLOAT_EQ(back.GetStrokeParameters(1)->Radius, 0.0f);
}

TEST(AddRemoveMaterialFeature, AFailedRebuildIsReported) {
  TAddRemoveMaterialScene s;
  // The difference map refuses a limit that is no number.
  s.Feature.LimitDistance = std::nanf("");
  // The failure does not escape as an exception; it shows in the success flag and in one call of
  // the error handler.
  s.Feature.Rebuild();
  EXPECT_FALSE(s.Feature.GetRebuildSucceeded());
  ASSERT_EQ(s.Errors.size(), 1u);
  // Searching backwards from position 0 can match only at the very start, so this tests for the
  // prefix and leaves the rest of the message open.
  EXPECT_EQ(s.Errors[0].rfind("Unable to add/remove material: ", 0), 0u) << s.Errors[0];
}

TEST(AddRemoveMaterialFeature, AssignCopiesSettingsAndSamplesNotTheRedoSide) {
  TAddRemoveMaterialScene s;
  TOAddRemoveMaterialFeature& f = s.Feature;
  f.AddStrokeSample(100, 100);
  f.CloseStroke();
  f.AddStrokeSample(200, 100);
  f.CloseStroke();
  // This leaves one sample on the undo side and one on the redo side, so the counts below show
  // which of them Assign takes along.
  f.UndoStroke();
  f.DrawTargetSphere = false;
  f.LimitDistance = 3;
  TOAddRemoveMaterialFeature copy;
  copy.Assign(f);
  EXPECT_EQ(copy.GetSelection()->Count, 1);
  EXPECT_EQ(copy.StrokeParameterCount(), 1);
  EXPECT_EQ(copy.RedoSelection().Count, 0);
  EXPECT_FLOAT_EQ(copy.LimitDistance, 3);
  // The source has this flag switched off, yet the copy keeps its own value: Assign leaves
  // DrawTargetSphere out.
  EXPECT_TRUE(copy.DrawTargetSphere);
}

}  // namespace
