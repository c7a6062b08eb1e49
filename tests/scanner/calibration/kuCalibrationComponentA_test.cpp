// The calibration component: the "Calibrations" document (round trip
// checked with xmllint and Python's ElementTree, the base-name rule, the
// refusals, reading into a copy), the coordinate maps for the main axes and
// a numbered axis set, the camera geometry, the linear position for a point
// and the recomputation of calibration points.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <numbers>
#include <random>
#include <sstream>
#include <string>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "platform/Exceptions.h"
#include "scanner/calibration/AxisFixtures.h"
#include "scanner/calibration/CalibrationFixture.h"
#include "scanner/calibration/CalibrationTestSupport.h"
#include "scanner/calibration/FixedStructuredLightModel.h"
#include "scanner/calibration/ijLaserCalObjUnit.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "scanner/calibration/zeCameraModelStandardUnit.h"
#include "support/PythonCheck.h"

// Counts every allocation of the test program, so that a test can show that
// a stretch of code allocates nothing.
namespace {
// Only differences of this counter mean anything, since start-up code and the test framework
// allocate too. It is atomic because operator new may be called from more than one thread; relaxed
// order is enough for a plain count.
std::atomic<long> gAllocations{0};
}  // namespace

// Replaces the global operator new. The library's default array form forwards here, so new[] is
// counted as well. A request for zero bytes becomes one byte, because malloc(0) may return null
// and that would be taken for a failure.
void* operator new(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// The no-throw form too (a stable sort takes its buffer through it): left
// to the sanitizer's allocator, its blocks would come back through the
// free() above.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  // Null is returned to the caller on failure, as the no-throw form requires, instead of throwing.
  return std::malloc(size == 0 ? 1 : size);
}
// Blocks come from malloc above, so every replaced delete form must end in free(); the sized form
// has no use for its size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using calibtest::ExpectNear3;

// A file that can not be opened gives the empty string, not an error, so a wrong name shows up
// only in the caller's comparison.
std::string FileText(const std::string& name) {
  std::ifstream in(name);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

using calibtest::MakeCalibration;

// The document with the top-level element Name removed (Text null) or given Text.
std::string EditTop(const std::string& text, const char* name, const char* value) {
  TXMLHandler h;
  EXPECT_TRUE(h.LoadFromXML(text));
  // Only the first child of that name is edited. When there is none, pugixml hands out a null node
  // on which removing and setting do nothing, and the text comes back without the edit.
  pugi::xml_node n = h.Document().document_element().child(name);
  if (value == nullptr)
    n.parent().remove_child(n);
  else
    n.text().set(value);
  return h.SaveToXML();
}

// Returns void because ASSERT_TRUE needs it. A failed assertion leaves only this helper, with the
// component unread, and the calling test goes on.
void CalibrationComponentAReadText(TkuCalibrationComponentA& c, const std::string& text) {
  TXMLHandler h;
  ASSERT_TRUE(h.LoadFromXML(text)) << h.LoadError();
  c.ReadFromXML(h);
}

// Serves as a fingerprint of a component: tests compare two of these texts to show that nothing
// that gets written has changed.
std::string DocumentText(const TkuCalibrationComponentA& c) {
  TXMLHandler h;
  c.WriteToXML(h);
  return h.SaveToXML();
}

// ---------------------------------------------------------------------------
// The document

TEST(CalibrationComponent, NewComponentIsNotValid) {
  TkuCalibrationComponentA c;
  // The defaults are pinned here: six cameras and three lasers exist from the start, yet the
  // component is not valid until calibrated models are in it.
  EXPECT_FALSE(c.IsValid());
  EXPECT_EQ(c.CameraCount(), 6);
  EXPECT_EQ(c.LaserCount(), 3);
  EXPECT_EQ(c.GetCameraModel(), ccmStandard);
  EXPECT_EQ(c.GetCalObj(), cmEpipolar);
  EXPECT_TRUE(c.WriteLogData);
  EXPECT_EQ(c.Summary->LinearLagStdDev, -1);
  EXPECT_FALSE(c.FixedStructuredLight);
  EXPECT_TRUE(MakeCalibration()->IsValid());
  c.SetGravikVersion("Gravik 4.2");
  EXPECT_EQ(c.Summary->GravikVersion, "Gravik 4.2");
}

TEST(CalibrationComponent, DocumentRoundTripsAndOutsideToolsReadIt) {
  TTempDir dir;
  auto c = MakeCalibration();
  TFixedStructuredLightModel light;
  // The line count and degree come first, since Lines[1] needs two lines, and a polynomial of
  // degree 0 has the single coefficient at index 0.
  light.SetNumberOfLines(2);
  light.SetLinePolyDegree(0);
  light.ProjectorFocalPoint = {10, -5, 2};
  light.Lines[1].Coefficients[0] = 0.3;
  c->FixedStructuredLight = std::make_unique<TFixedStructuredLightModel>(light);
  std::string saved;
  c->SaveToFile(dir.File("scan_2.xml"), saved);
  // The name is cut at the underscore, so the file on disk is not the one asked for. Later steps
  // must use the name returned in saved.
  EXPECT_EQ(saved, dir.File("scan.xml"));
  const std::string text = FileText(saved);
  EXPECT_EQ(calibtest::XmllintErrors(dir, text), "");

  TkuCalibrationComponentA b;
  b.LoadFromFile(saved);
  EXPECT_TRUE(b.IsValid());
  // Writing the loaded component must give the very same text, so numbers have to survive being
  // written and read without losing a digit that is printed.
  EXPECT_EQ(DocumentText(b), text);
  EXPECT_TRUE(b.CameraModels[0]->Valid);
  // The fixture calibrates cameras 0 and 3 only; camera 1 has no element in the document and
  // therefore stays invalid after loading.
  EXPECT_FALSE(b.CameraModels[1]->Valid);
  EXPECT_EQ(b.CameraModels[3]->LaserUsedForCalibration, 1);
  ASSERT_EQ(b.DotPlates.size(), 2u);
  EXPECT_EQ(b.DotPlates[1]->RotX, -4.5);
  ASSERT_EQ(b.RotationAxes.size(), 1u);
  EXPECT_EQ(b.RotationAxes[0]->AxisNumber, 1);
  // Numbered axes count from 1 in the document but from 0 in the vectors: LinearAxes[0] is
  // "Linear_axis_1". Dot plates differ, as their first element has no number and DotPlates[1] is
  // "Dot_plate_1".
  EXPECT_EQ(b.LinearAxes[0]->TaylorOrder, 3);
  EXPECT_EQ(b.SwingAxes[0]->TaylorOrder, 1);
  EXPECT_EQ(b.LinearLag->Lag, -0.03);
  ASSERT_TRUE(b.FixedStructuredLight);
  EXPECT_EQ(b.FixedStructuredLight->NumberOfLines, 2);

  // Python's ElementTree sees the same elements and numbers.
  const std::string script = dir.File("read.py");
  // The stream is a temporary, destroyed at the end of this statement. That flushes and closes the
  // script before Python is started on it.
  std::ofstream(script) << R"(import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
print(root.tag)
print(' '.join(child.tag for child in root))
for path in ['Linear_axis/SecondOrder_x', 'Swing_axis/Offset_y', 'Swing_axis/FirstOrderOrientation_z',
             'Rotation_axis_1/Rotation_Angle_y', 'Laser_1/Alpha', 'Camera_3/Focal_length', 'Rotation_lag/Lag',
             'Dot_plate_1/DotPlate_ZOffset', 'Linear_axis_1/ThirdOrder_z']:
    print(repr(float(root.find(path).text)))
)";
  // The output is the root's tag on one line, the child tags on the next, then one number per
  // line, and it must be read in that order.
  std::istringstream out(
      testsupport::RunCommand(std::string(testsupport::kSystemPython) + " '" + script + "' '" + saved + "'"));
  std::string tag, tags;
  std::getline(out, tag);
  std::getline(out, tags);
  EXPECT_EQ(tag, "Calibrations");
  // This fixes the order of the elements as well as their presence. Cameras 1, 2, 4 and 5 are
  // absent because only valid cameras are written.
  EXPECT_EQ(tags,
            "Camera_model Camera_0 Camera_3 Laser_0 Laser_1 Laser_2 Linear_axis Swing_axis Linear_lag Rotation_lag "
            "Dot_plate Dot_plate_1 Rotation_axis_1 Linear_axis_1 Swing_axis_1 FixedStructuredLightModel");
  // The values stand in the order of the script's paths: 2e-5 belongs to Linear_axis/SecondOrder_x
  // and the last, 2e-7, to Linear_axis_1/ThirdOrder_z.
  const double expected[] = {2e-5, 21.5, -0.001, -0.4, 0.1, 20, 0.002, -2.25, 2e-7};
  for (double e : expected) {
    double v = 0;
    // If Python failed or printed too few numbers, the extraction fails and the test stops here
    // rather than comparing a leftover zero.
    ASSERT_TRUE(out >> v);
    EXPECT_NEAR(v, e, 1e-12);
  }
}

TEST(CalibrationComponent, BaseNameIsCutInTheFileNameOnly) {
  TTempDir dir;
  // The folder name has an underscore on purpose. A cut applied to the whole path would turn
  // "run_7/plain.xml" into a file named after "run" outside the folder.
  const std::filesystem::path folder = dir.Path() / "run_7";
  std::filesystem::create_directories(folder);
  const auto c = MakeCalibration();
  const struct {
    const char* given;
    const char* written;
  } cases[] = {
      {"scan_2.xml", "scan.xml"}, {"calib.cal", "calib.xml"}, {"plain.xml", "plain.xml"},
      {"noext", "noext.xml"},     {"a_b_c.cal", "a.xml"},     {"cal.calx.xml", "cal.xml"},
  };
  // The names show where the cut falls: "a_b_c.cal" is cut at its first underscore and gives
  // "a.xml", and "cal.calx.xml" gives "cal.xml", where dropping just the last extension would have
  // left "cal.calx".
  for (const auto& k : cases) {
    std::string saved;
    c->SaveToFile((folder / k.given).string(), saved);
    EXPECT_EQ(saved, (folder / k.written).string()) << k.given;
    EXPECT_TRUE(std::filesystem::exists(saved)) << saved;
  }
}

TEST(CalibrationComponent, LoadFailuresKeepTheOldCalibration) {
  TTempDir dir;
  auto c = MakeCalibration();
  // Taken before any load, so that each refused file can be checked against the full written state
  // and not just the valid flag.
  const std::string before = DocumentText(*c);
  std::ofstream(dir.File("old.cal")) << "legacy";
  std::ofstream(dir.File("notes.txt")) << "text";
  TkuCalibrationComponentA empty;
  std::string emptySaved;
  // Saving does not require a valid calibration; the component without cameras still produces a
  // document, which is used further down.
  empty.SaveToFile(dir.File("empty.xml"), emptySaved);
  const struct {
    std::string file;
    std::string error;
  } cases[] = {
      {dir.File("old.cal"), "Unknown camera calibration model"},
      {dir.File("OLD.CAL"), "Unknown camera calibration model"},
      {dir.File("notes.txt"), "Can not load calibration files of type .txt"},
      {dir.File("missing.xml"), "The file " + dir.File("missing.xml") + " does not exist "},
  };
  // "OLD.CAL" was never created under that name. On a case-sensitive file system its message shows
  // that the extension is compared without regard to case and judged before the file's existence.
  for (const auto& k : cases) {
    EXPECT_EQ(ErrorOf([&] { c->LoadFromFile(k.file); }), k.error) << k.file;
    EXPECT_TRUE(c->IsValid());
    EXPECT_EQ(DocumentText(*c), before);
  }
  TVector3d q;
  // The maps must still work after the refusals; a half-replaced axis model could show up here as
  // a value that is not finite.
  c->ScannerToObject({10, 20, 30}, {0.5f, 3, 0.1f, 0}, q);
  EXPECT_TRUE(std::isfinite(q.X));
  // A document without cameras keeps a calibration's cameras, but gives a
  // new component none.
  c->LoadFromFile(emptySaved);
  EXPECT_TRUE(c->CameraModels[0]->Valid);
  TkuCalibrationComponentA fresh;
  // The same document loads into c but not into fresh: what counts is whether the component would
  // be valid afterwards, and fresh has no earlier cameras to fall back on.
  EXPECT_EQ(ErrorOf([&] { fresh.LoadFromFile(emptySaved); }), "No (valid) calibration parameters file found!");
  EXPECT_FALSE(fresh.LinearAxis->Valid);
}

TEST(CalibrationComponent, DocumentEdgeCases) {
  const auto source = MakeCalibration();
  const std::string text = DocumentText(*source);
  // When element and name are equal, the row edits a top-level element itself; otherwise it edits
  // the item called name inside element. An empty error means that the document must load, as
  // "StAnDaRd" does because the camera type ignores case.
  const struct {
    const char* element;
    const char* name;
    const char* value;  // nullptr removes the element
    const char* error;
  } cases[] = {
      {"Camera_model", "Camera_model", "StAnDaRd", ""},
      {"Camera_model", "Camera_model", "Pinhole",
       "kuCalibrationComponent: Unknown camera model type (Pinhole) in calibration file."},
      {"Camera_model", "Camera_model", "TSAI", "Unknown camera calibration model"},
      {"Laser_1", "Version", nullptr, "The XML-field Calibrations/Laser_1/Version does not exist."},
      {"Laser_1", "Version", "400", "Unknown laser calibration model"},
      {"Laser_1", "Version", "500", "kuCalibrationComponent: Unknown laser version 500 in calibration file."},
      {"Camera_3", "Laser_used_for_calibration", "3",
       "kuCalibrationComponent: Camera 3 is calibrated with laser 3, which does not exist."},
      {"Swing_axis", "Version", "150", "ijSwingAxisBase: Unsupported file version 150 of calibration file"},
  };
  for (const auto& k : cases) {
    auto c = MakeCalibration();
    // Acts as a marker: the document holds 21.5 for X, so afterwards 21.5 proves that the document
    // was taken over and 1 that it was not.
    c->SwingAxis->Offset = {1, 2};  // differs from the document
    const std::string edited = std::string(k.element) == k.name
                                   ? EditTop(text, k.name, k.value)
                                   : calibtest::EditItems(text, k.element, k.name, k.value);
    // ErrorOf gives "(no error)" when nothing is thrown, so the table's empty string is translated
    // before the comparison.
    EXPECT_EQ(ErrorOf([&] { CalibrationComponentAReadText(*c, edited); }),
              std::string(k.error).empty() ? "(no error)" : k.error)
        << k.element << " " << (k.value ? k.value : "-");
    // A document failing anywhere leaves every model as it was.
    EXPECT_EQ(c->SwingAxis->Offset.X, std::string(k.error).empty() ? 21.5 : 1);
    EXPECT_TRUE(c->IsValid());
  }
  // No "Camera_model" at all.
  auto c = MakeCalibration();
  EXPECT_EQ(ErrorOf([&] { CalibrationComponentAReadText(*c, EditTop(text, "Camera_model", nullptr)); }),
            "The XML-field #document/Calibrations/Camera_model does not exist.");
}

// The document without some top-level elements.
std::string WithoutElements(std::string text, std::initializer_list<const char*> names) {
  TXMLHandler h;
  EXPECT_TRUE(h.LoadFromXML(text));
  // Each name removes one element, the first that matches; a name that is not there is passed over
  // in silence.
  for (const char* name : names) h.Document().document_element().remove_child(name);
  return h.SaveToXML();
}

// The element keeps its place and its content, only the tag changes. If from is absent, the text
// comes back without the change.
std::string Renamed(const std::string& text, const char* from, const char* to) {
  TXMLHandler h;
  EXPECT_TRUE(h.LoadFromXML(text));
  h.Document().document_element().child(from).set_name(to);
  return h.SaveToXML();
}

TEST(CalibrationComponent, NumberedListsEndAtTheFirstMissingNumber) {
  auto source = MakeCalibration();
  // Together with the fixture's own models this gives rotation axes 1 and 2 and three dot plates,
  // the last written as "Dot_plate_2".
  source->RotationAxes.push_back(std::make_unique<TzeRotationAxisBase>(2));
  source->DotPlates.push_back(std::make_unique<TijDotPlateTransform>());
  const std::string text = DocumentText(*source);
  auto c = MakeCalibration();
  // Rotation axes 1 and 3 without 2: one axis.
  CalibrationComponentAReadText(*c, Renamed(text, "Rotation_axis_2", "Rotation_axis_3"));
  // Reading stops when number 2 is not found, so the axis now numbered 3 is never reached.
  EXPECT_EQ(c->RotationAxes.size(), 1u);
  EXPECT_EQ(c->DotPlates.size(), 3u);
  // Numbered dot plates without "Dot_plate": none.
  CalibrationComponentAReadText(*c, WithoutElements(text, {"Dot_plate"}));
  EXPECT_TRUE(c->DotPlates.empty());
  // The text still holds axes 1 and 2, and the one-axis list left by the read before is replaced,
  // not added to.
  EXPECT_EQ(c->RotationAxes.size(), 2u);
  // Missing optional models keep what they had; numbered axes are replaced.
  c->SwingAxis->Offset = {1, 2};
  CalibrationComponentAReadText(
      *c, WithoutElements(text, {"Swing_axis", "Rotation_axis_1", "Camera_3", "FixedStructuredLightModel"}));
  EXPECT_EQ(c->SwingAxis->Offset.X, 1);
  // "Rotation_axis_2" is still in this text, but the count starts at 1 and ends there at once.
  EXPECT_TRUE(c->RotationAxes.empty());
  EXPECT_TRUE(c->CameraModels[3]->Valid);
}

TEST(CalibrationComponent, WritesValidCamerasAndAllLasers) {
  auto c = MakeCalibration();
  c->CameraModels[3]->SetValid(false);
  // An invalid laser is still written, unlike an invalid camera, so the document must keep all
  // three laser elements.
  c->LaserModels[2]->Valid = false;
  const std::string text = DocumentText(*c);
  EXPECT_NE(text.find("<Camera_0>"), std::string::npos);
  EXPECT_EQ(text.find("<Camera_3>"), std::string::npos);
  for (const char* laser : {"<Laser_0>", "<Laser_1>", "<Laser_2>"}) EXPECT_NE(text.find(laser), std::string::npos);
  // rfind with start position 0 can match only at the very beginning, which makes this a "starts
  // with" check.
  EXPECT_EQ(text.rfind("<Calibrations>", 0), 0u) << "no declaration before the root";
}

TEST(CalibrationComponent, ModelKindsAndInvalidate) {
  auto c = MakeCalibration();
  // Kept to show that setting the kind already in use leaves the existing model objects, and so
  // their calibration, in place.
  TkuCameraModelBase* camera = c->CameraModels[0].get();
  EXPECT_EQ(ErrorOf([&] { c->SetCameraModel(ccmStandardNonCoplanar); }), "Unknown camera calibration model");
  EXPECT_EQ(ErrorOf([&] { c->SetCalObj(cmPlanarTree); }), "Unknown laser calibration model");
  c->SetCameraModel(ccmStandard);
  c->SetCalObj(cmEpipolar);
  EXPECT_EQ(c->CameraModels[0].get(), camera);
  EXPECT_EQ(c->GetCameraModel(), ccmStandard);
  EXPECT_TRUE(c->IsValid());
  // The flags are cleared but the models stay allocated, so they can still be reached through the
  // component below.
  c->Invalidate();
  EXPECT_FALSE(c->IsValid());
  EXPECT_FALSE(c->CameraModels[0]->Valid);
  EXPECT_FALSE(c->RotationLag->Valid);
}

// ---------------------------------------------------------------------------
// Coordinate maps

TScanAxisPosition RandomPosition(std::mt19937& rng, uint8_t set) {
  // The rotation range goes slightly beyond a full turn from -pi to pi. The braces of the return
  // evaluate left to right, so a given seed always yields the same positions.
  std::uniform_real_distribution<float> rot(-3.2f, 3.2f), lin(-45, 45), swing(-0.6f, 0.6f);
  return {rot(rng), lin(rng), swing(rng), set};
}

TEST(CalibrationComponent, ObjectToScannerInvertsScannerToObject) {
  auto c = MakeCalibration();
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-150, 150);
  // Set 0 uses the main axes, set 1 the numbered ones that the fixture also fills.
  for (uint8_t set : {0, 1}) {
    double worst = 0;
    for (int i = 0; i < 10000; ++i) {
      const TVector3d p{u(rng), u(rng), u(rng)};
      const TScanAxisPosition pos = RandomPosition(rng, set);
      TVector3d q, back;
      c->ScannerToObject(p, pos, q);
      c->ObjectToScanner(q, pos, back);
      // The error is taken relative to the point's length, so points near and far from the origin
      // are held to the same limit.
      worst = std::max(worst, VectorDistance3d(back, p) / VectorLength3d(p));
    }
    // Cast to int because a uint8_t would be printed as a character.
    EXPECT_LT(worst, 1e-9) << static_cast<int>(set);
  }
  // A set the calibration lacks gives the zero vector both ways.
  TVector3d q{1, 1, 1};
  c->ScannerToObject({5, 6, 7}, {0.1f, 2, 0.1f, 2}, q);
  ExpectNear3(q, {0, 0, 0}, 0);
  q = {1, 1, 1};
  c->ObjectToScanner({5, 6, 7}, {0.1f, 2, 0.1f, 2}, q);
  ExpectNear3(q, {0, 0, 0}, 0);
}

TEST(CalibrationComponent, MainAxesInSteps) {
  // Only the turn: x' = cos a x - sin a z, z' = sin a x + cos a z.
  TkuCalibrationComponentA c;
  c.LinearAxis->SetOrientation({1, 0, 0});
  c.LinearAxis->BuildTables();
  c.SwingAxis->Offset = {0, 0};
  c.SwingAxis->BuildTransforms(0);
  TVector3d q;
  // With a = pi/2 the point (1, 2, 0) goes to x' = 0 and z' = 1. The angle is stored as a single,
  // about 4e-8 away from pi/2, hence the limit of 1e-7.
  c.ScannerToObject({1, 2, 0}, {static_cast<float>(std::numbers::pi / 2), 0, 0, 0}, q);
  ExpectNear3(q, {0, 2, 1}, 1e-7);
  // The linear axis moves the object by -x O before the turn.
  c.ScannerToObject({1, 2, 0}, {0, 5, 0, 0}, q);
  // X is 1 - 5 * 1 = -4. No angle is involved here, so the limit can be much tighter.
  ExpectNear3(q, {-4, 2, 0}, 1e-12);
}

TEST(CalibrationComponent, MatricesEqualThePointMaps) {
  auto c = MakeCalibration();
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-150, 150);
  for (int i = 0; i < 500; ++i) {
    const TVector3d p{u(rng), u(rng), u(rng)};
    const TScanAxisPosition pos = RandomPosition(rng, 0);
    TVector3d q, back;
    c->ScannerToObject(p, pos, q);
    // Both maps start from the same p here, so this is not a round trip; each matrix is compared
    // with its own point map.
    c->ObjectToScanner(p, pos, back);
    TMatrix4x4d m;
    c->ScannerToObjectMatrix4x4d(pos, m);
    ExpectNear3(PointTransform4x4d(p, m), q, 1e-10);
    c->ObjectToScannerMatrix4x4d(pos, m);
    ExpectNear3(PointTransform4x4d(p, m), back, 1e-10);
    TMatrix4x4f f;
    c->ScannerToObjectMatrix({pos.Rotation, pos.Linear, pos.Swing, 1}, f);  // the set is ignored
    // The single-precision matrix and point lose digits on coordinates of this size, so the limit
    // is 1e-3 instead of 1e-10.
    ExpectNear3(Vector3fTo3d(PointTransform4x4f(Vector3dTo3f(p), f)), q, 1e-3);
    c->ObjectToScannerMatrix(pos, f);
    ExpectNear3(Vector3fTo3d(PointTransform4x4f(Vector3dTo3f(p), f)), back, 1e-3);
  }
}

TEST(CalibrationComponent, DerivativesEqualCentralDifferences) {
  auto c = MakeCalibration();
  std::mt19937 rng(8);
  std::uniform_real_distribution<double> u(-100, 100);
  // The swing derivative turns about the axis of the angle it is taken at:
  // it is the map's derivative where the axis does not drift (order 0).
  for (uint8_t order : {2, 0}) {
    c->SwingAxis->SetOrder(order);
    for (int i = 0; i < 200; ++i) {
      const TVector3d p{u(rng), u(rng), u(rng)};
      const TScanAxisPosition pos = RandomPosition(rng, 0);
      // The error of a central difference grows with h squared: for a point 200 from the axis it
      // is about 1e-8 / 6 * 200, or 3e-7, which stays below the limit of 1e-6.
      const double h = 1e-4;
      // The main-axis map at angles in doubles (a position holds singles).
      auto mapAt = [&](double rotation, double swing) {
        TVector3d a, b;
        c->LinearAxis->TransformPoint(p, pos.Linear, a);
        c->SwingAxis->TransformPoint(a, b, swing);
        return TVector3d{std::cos(rotation) * b.X - std::sin(rotation) * b.Z, b.Y,
                         std::sin(rotation) * b.X + std::cos(rotation) * b.Z};
      };
      auto central = [&](const TVector3d& plus, const TVector3d& minus) {
        return TVector3d{(plus.X - minus.X) / (2 * h), (plus.Y - minus.Y) / (2 * h), (plus.Z - minus.Z) / (2 * h)};
      };
      TVector3d d, mapped;
      c->ScannerToObject(p, pos, mapped);
      // Shows first that the rebuilt map agrees with the component's, as otherwise the differences
      // below would prove nothing about it.
      ExpectNear3(mapAt(pos.Rotation, pos.Swing), mapped, 1e-9);
      c->RotationDerivative(p, pos, d);
      ExpectNear3(d, central(mapAt(pos.Rotation + h, pos.Swing), mapAt(pos.Rotation - h, pos.Swing)), 1e-6);
      // With order 2 the swing axis drifts with the angle, so only the rotation derivative is
      // compared in that pass.
      if (order != 0) continue;
      c->SwingDerivative(p, pos, d);
      ExpectNear3(d, central(mapAt(pos.Rotation, pos.Swing + h), mapAt(pos.Rotation, pos.Swing - h)), 1e-6);
    }
  }
}

TEST(CalibrationComponent, RotationAxes) {
  auto c = MakeCalibration();
  TVector3d d, p;
  // Number 0 is the main axis, fixed as +Y through the origin; number 1 is RotationAxes[0].
  c->GetRotationAxis(0, d, p);
  ExpectNear3(d, {0, 1, 0}, 0);
  ExpectNear3(p, {0, 0, 0}, 0);
  c->GetRotationAxis(1, d, p);
  EXPECT_NEAR(VectorLength3d(d), 1, 1e-12);
  // Points on the axis do not move when the axis turns.
  TzeRotationAxisBase& axis = *c->RotationAxes[0];
  for (double t : {-50.0, 0.0, 30.0}) {
    const TVector3d on{p.X + t * d.X, p.Y + t * d.Y, p.Z + t * d.Z};
    TVector3d q0, q1;
    axis.ToAxisFrame(on, q0, 0);
    axis.ToAxisFrame(on, q1, 1.3);
    ExpectNear3(q0, q1, 1e-10);
  }
  // The fixture has one numbered axis, so 2 is the first number out of range.
  EXPECT_EQ(ErrorOf([&] { c->GetRotationAxis(2, d, p); }), "Wrong rotation axis number.");
}

TEST(CalibrationComponent, PointMapsAllocateNothing) {
  auto c = MakeCalibration();
  std::mt19937 rng(1);
  std::uniform_real_distribution<double> u(-100, 100);
  TVector3d q, d;
  TMatrix4x4f m;
  // Read after the set-up, which does allocate. The loop must hold nothing but the maps and the
  // random numbers, since any assertion text or container in it could be counted.
  const long before = gAllocations.load();
  for (int i = 0; i < 1000; ++i) {
    const TVector3d p{u(rng), u(rng), u(rng)};
    // i % 3 also produces set 2, which the calibration lacks, so the path that returns zeros is
    // covered by the count too.
    const TScanAxisPosition pos = RandomPosition(rng, static_cast<uint8_t>(i % 3));
    c->ScannerToObject(p, pos, q);
    c->ObjectToScanner(q, pos, q);
    c->RotationDerivative(p, pos, d);
    c->SwingDerivative(p, pos, d);
    c->ScannerToObjectMatrix(pos, m);
    c->ObjectToScannerMatrix(pos, m);
  }
  EXPECT_EQ(gAllocations.load() - before, 0);
}

// ---------------------------------------------------------------------------
// Cameras and lasers

// A point on laser L's sheet, seen by camera I.
TVector3d OnLaser(const TkuCalibrationComponentA& c, int32_t laser, const TVector2d& q) {
  TVector3d p;
  c.LaserModels[static_cast<size_t>(laser)]->PlaneToWorld(q, p);
  return p;
}

TEST(CalibrationComponent, ImagePointsAndScannerPointsRoundTrip) {
  auto c = MakeCalibration();
  TVector3d position;
  c->GetCameraPosition(0, position);
  // The camera sits at (0, -80, 290) of laser 0's frame: 290 mm beyond the
  // plane x = -100, away from the origin.
  ExpectNear3(position, {-390, -80, 0}, 1e-9);
  TVector3f view;
  c->GetCameraViewDirection(0, view);
  // From x = -390 the camera looks along +X, towards the origin and through the plane x = -100 on
  // the way.
  EXPECT_GT(view.X, 0.9f);
  TVector3f x, y;
  c->GetCameraXAxis(0, x);
  c->GetCameraYAxis(0, y);
  EXPECT_NEAR(VectorDot3f(x, view), 0, 1e-6);
  EXPECT_NEAR(VectorDot3f(y, view), 0, 1e-6);

  for (int32_t camera : {0, 3}) {
    for (int32_t laser : {0, 1, 2}) {
      for (const TVector2d& planePoint : {TVector2d{10, 5}, TVector2d{-20, 15}}) {
        const TVector3d p = OnLaser(*c, laser, planePoint);
        TVector2d pixel;
        c->ScannerPointToImage(p, camera, pixel);
        TVector3d back;
        // A pixel alone fixes only a ray. The laser index supplies the plane that cuts it, so the
        // point comes back only if it lies on that laser's sheet.
        c->ImageToScanner(pixel, camera, back, laser);
        ExpectNear3(back, p, 1e-6);
        TScanAxisPosition pos{0.4f, 12, -0.2f, 0};
        TVector3d object, expected;
        // Must equal the triangulation followed by ScannerToObject at the same axis position.
        c->ImageToObject(pixel, camera, object, pos, laser);
        c->ScannerToObject(p, pos, expected);
        ExpectNear3(object, expected, 1e-6);
      }
    }
  }
  TVector2f pixel;
  c->ScannerPointToImage(Vector3dTo3f(OnLaser(*c, 0, {0, 0})), 0, pixel);
  EXPECT_TRUE(std::isfinite(pixel.X));
  TVector2d q;
  // Valid cameras are 0 to 5 and lasers 0 to 2, so 6 here and 3 below are the first indices past
  // the end.
  EXPECT_THROW(c->ScannerPointToImage({0, 0, 0}, 6, q), EInvalidArgument);
  EXPECT_THROW(c->ImageToScanner({0, 0}, 0, position, 3), EInvalidArgument);
  // Camera 1 was never calibrated: it has no laser.
  EXPECT_THROW(c->GetCameraPosition(1, position), EInvalidArgument);
}

TEST(CalibrationComponent, StructuredLightTakesOverTheTriangulation) {
  auto c = MakeCalibration();
  c->FixedStructuredLight = std::make_unique<TFixedStructuredLightModel>();
  TFixedStructuredLightModel& light = *c->FixedStructuredLight;
  light.SetNumberOfLines(1);
  light.SetLinePolyDegree(0);
  light.ProjectorFocalPoint = {-150, 0, 0};
  light.SetProjectorFocalLine({0, 1, 0});
  light.SetCenterAnglePlaneNormal({1, 0, 0});
  // Line 0 is then the plane x = -150 through the focal point.
  const TVector3d p{-150, 4, -6};
  TVector2d pixel;
  c->ScannerPointToImage(p, 0, pixel);
  TVector3d back;
  c->ImageToScanner(pixel, 0, back, 0);
  ExpectNear3(back, p, 1e-6);
}

TEST(CalibrationComponent, LinearPositionPutsThePointIntoTheLaserPlane) {
  auto c = MakeCalibration();
  c->LinearAxis->SetOrientation({0.999, 0.02, -0.01});
  c->LinearAxis->BuildTables();
  const TkuLaserCalObjBase& laser = *c->LaserModels[1];
  for (const TVector3d& p : {TVector3d{-60, 10, 5}, TVector3d{-90, -20, 30}}) {
    TScanAxisPosition pos{0.3f, 0, 0.1f, 0};
    // Rotation and swing must be set beforehand, as the solution depends on them. The result is
    // rounded to a single, which is why the distance below is allowed 1e-4.
    pos.Linear = static_cast<float>(c->LinearPositionForPoint(p, 1, pos));
    TVector3d s;
    c->ObjectToScanner(p, pos, s);
    // This product is the distance of the mapped point from the laser plane along its normal, zero
    // when the point lies in the plane.
    EXPECT_NEAR(VectorDot3d(laser.GetNormal(), VectorSub3d(s, laser.GetPlanePoint())), 0, 1e-4);
    // The two positions differ only in Linear, the solved value against 7. Exact equality shows
    // that the incoming linear position plays no part.
    EXPECT_EQ(c->LinearPositionForPoint(Vector3dTo3f(p), 1, pos),
              c->LinearPositionForPoint(Vector3dTo3f(p), 1, {0.3f, 7, 0.1f, 0}));
  }
  // An axis along the laser sheet never reaches it.
  c->LinearAxis->SetOrientation({0, 1, 0});
  EXPECT_EQ(ErrorOf([&] {
              c->LinearPositionForPoint(TVector3d{1, 2, 3}, 0, {});
            }),
            "Failed to find linear motion to scan point");
}

// ---------------------------------------------------------------------------
// Scan data

TEST(CalibrationComponent, CalibrationPointsAreMappedWithTheLag) {
  auto c = MakeCalibration();
  TSysVertexList list;
  const TScanAxisPosition stored{0.5f, 10, 0.2f, 0};
  const TVector3f scanner{-95, 12, 8};
  for (float lagValue : {3.0f, 7.5f}) {
    TSysVertex* v = list.Add({0, 0, 0});
    // Attaches the calibration data to the vertex. It has to come first, because the cast below
    // relies on Data holding a TCalibData.
    v->SetCalibData(0, 0, 0, 0, 0, 0, {}, 0, -1, -1, {});
    auto& data = static_cast<TCalibData&>(*v->Data);
    data.SetAxisPosition(stored);
    data.SetScannerPoint(scanner);
    data.SetLagReference(lagValue);
  }
  // Carries no calibration data, so the mapping has to pass over it and leave its position alone.
  TSysVertex* plain = list.Add({1, 2, 3});
  const double reference = 2;
  // 0 applies the lag to the rotation, 1 to the linear axis, and 5 to neither, so the stored
  // position is then used as it is.
  for (int32_t lagAxis : {0, 1, 5}) {
    // Mapping the same list three times gives no build-up, since each run starts from the stored
    // scanner point and axis position, not from the vertex position it wrote before.
    c->MapCalibrationPoints(list, lagAxis, reference);
    TSysVertex* v = list.First;
    for (float lagValue : {3.0f, 7.5f}) {
      TScanAxisPosition pos = stored;
      // The shift is the distance from the reference times the lag: for 7.5 it is 5.5 * 0.002 =
      // 0.011, so the rotation becomes 0.489.
      if (lagAxis == 0) pos.Rotation = static_cast<float>(pos.Rotation - (lagValue - reference) * 0.002);
      // The linear lag is negative, so the position grows: for 3 it is 10 - 1 * -0.03 = 10.03.
      if (lagAxis == 1) pos.Linear = static_cast<float>(pos.Linear - (lagValue - reference) * -0.03);
      TVector3d expected;
      c->ScannerToObject(Vector3fTo3d(scanner), pos, expected);
      ExpectNear3(Vector3fTo3d(v->Position()), expected, 1e-4);
      v = v->Next;
    }
    EXPECT_EQ(plain->Position().Z, 3);
  }
}

TEST(CalibrationComponent, CalibrationVertexFromItsImagePoint) {
  auto c = MakeCalibration();
  const TVector3d p = OnLaser(*c, 1, {8, -4});
  TVector2d pixel;
  c->ScannerPointToImage(p, 3, pixel);
  TSysVertexList list;
  TSysVertex* v = list.Add({0, 0, 0});
  v->SetCalibData(0, 0, 0, 0, 0, 0, {}, 0, -1, -1, {});
  auto& data = static_cast<TCalibData&>(*v->Data);
  data.SetImagePoint({static_cast<float>(pixel.X), static_cast<float>(pixel.Y)});
  data.SetCameraIndex(3);
  data.SetLaserIndex(1);
  // Set 1 makes the recomputation go through the numbered axes instead of the main ones.
  const TScanAxisPosition pos{-0.7f, -12, 0.3f, 1};
  data.SetAxisPosition(pos);
  // Takes the stored pixel through camera 3 and laser 1 to a scanner point, then through the
  // stored axis position to the object, so all four must be set before the call.
  c->RecomputeCalibrationVertex(*v);
  TVector3d expected;
  c->ScannerToObject(p, pos, expected);
  // The pixel is stored in singles.
  ExpectNear3(Vector3fTo3d(v->Position()), expected, 1e-2);
  TSysVertex* bare = list.Add({0, 0, 0});
  // A vertex without calibration data has no pixel to start from and is refused, whereas
  // MapCalibrationPoints skips such vertices.
  EXPECT_THROW(c->RecomputeCalibrationVertex(*bare), EInvalidArgument);
}

}  // namespace
