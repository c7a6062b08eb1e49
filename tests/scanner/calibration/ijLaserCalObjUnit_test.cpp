// The laser calibration objects: plane geometry, the interpolated bend of
// the epipolar model, its fit parameters, its calibration items and report,
// and the legacy version line.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/Exceptions.h"
#include "platform/Reflection.h"
#include "platform/StringList.h"
#include "scanner/calibration/CalibrationTestSupport.h"
#include "scanner/calibration/ijLaserCalObjUnit.h"

namespace {

using calibtest::ParseItems;
using calibtest::WriteItems;

using calibtest::ExpectNear3;

// A tilted and turned laser whose fan apex lies off the origin, with a bend.
TijLaserCalObj BentLaser() {
  // The corrections and the plane model are plain fields, so RebuildNormalTable comes last: the
  // table has to be made from the finished plane, position and corrections.
  TijLaserCalObj l;
  l.SetAlpha(0.2);
  l.SetD(95);
  l.SetPhi(-0.15);
  l.SetPosition({-150, 10});
  const float corrections[5] = {0.004f, -0.002f, 0.001f, 0.003f, -0.001f};
  for (int i = 0; i < 5; ++i) l.InterpolArray[static_cast<size_t>(i)].Correction = corrections[i];
  l.PlaneModel = lpmNonPlanar;
  l.RebuildNormalTable();
  return l;
}

TEST(LaserPlane, PlaneXMinus100AndItsFrame) {
  TijLaserCalObj l;
  // A new laser counts from 10 and SetD adds one, which lets a holder of the old count notice the
  // change.
  EXPECT_EQ(l.ChangeCounter, 10);
  EXPECT_EQ(l.CalibrationKind(), cmEpipolar);
  l.SetD(100);
  EXPECT_EQ(l.ChangeCounter, 11);
  ExpectNear3(l.GetNormal(), {-1, 0, 0}, 0);
  TVector2d q;
  // In plane coordinates X is the world's Z and Y stays Y, so (-100, 5, 7) becomes (7, 5).
  l.WorldToPlane2D({-100, 5, 7}, q);
  EXPECT_EQ(q.X, 7);
  EXPECT_EQ(q.Y, 5);
  TVector3d p;
  l.PlaneToWorld({7, 5}, p);
  ExpectNear3(p, {-100, 5, 7}, 0);
  // The third plane coordinate runs along the normal (-1, 0, 0): 2 units off the plane X = -100
  // lead to X = -102.
  l.PlaneFrameToWorld({0, 0, 2}, p);
  ExpectNear3(p, {-102, 0, 0}, 0);
  // A direction is only turned, not shifted by D: the plane's X axis is the world's Z axis.
  ExpectNear3(l.PlaneDirectionToWorld({1, 0, 0}), {0, 0, 1}, 0);

  // A line through the plane, and one parallel to it.
  l.IntersectLine({0, 1, 2}, {-200, 3, 2}, q);
  EXPECT_NEAR(q.X, 2, 1e-12);
  EXPECT_NEAR(q.Y, 2, 1e-12);
  // Both points have X = 0, so the line keeps its distance from the plane; the answer is NaN in
  // both coordinates and no exception, so callers have to test for it.
  l.IntersectLine({0, 1, 2}, {0, 3, 2}, q);
  EXPECT_TRUE(std::isnan(q.X) && std::isnan(q.Y));
}

TEST(LaserPlane, NormalFrameAndPositionFollowTheAngles) {
  TijLaserCalObj l;
  l.SetAlpha(0.2);
  l.SetPhi(0.3);
  l.SetD(50);
  l.SetPosition({-120, 4});
  const double a = 0.2, f = 0.3;
  // With both angles at 0 this formula gives the (-1, 0, 0) of the test above.
  ExpectNear3(l.GetNormal(), {-std::cos(a) * std::cos(f), std::sin(a), std::cos(a) * std::sin(f)}, 1e-15);
  // The world point of the apex lies in the plane, at its plane coordinates.
  const TVector3d apex = l.GetPositionWorld();
  ExpectNear3(apex, l.PositionWorld, 0);
  EXPECT_NEAR(VectorDot3d(VectorSub3d(apex, l.GetPlanePoint()), l.GetNormal()), 0, 1e-12);
  TVector3d local;
  l.WorldToPlane(apex, local);
  // The way back returns the position that was set, with 0 as the distance from the plane.
  ExpectNear3(local, {-120, 4, 0}, 1e-12);

  // A plane set from one of its points and its normal, either way round.
  for (double sign : {1.0, -1.0}) {
    TijLaserCalObj m;
    const TVector3d n = l.GetNormal();
    // A normal and its opposite describe the same plane, so both must lead to the same angles and
    // to D = 50 instead of a mirrored pair.
    m.SetFromPointNormal(apex, {sign * n.X, sign * n.Y, sign * n.Z});
    EXPECT_NEAR(m.Alpha, 0.2, 1e-12);
    EXPECT_NEAR(m.Phi, 0.3, 1e-12);
    EXPECT_NEAR(m.D, 50, 1e-10);
  }
  TijLaserCalObj m;
  // The normal points against the laser's own (-1, 0, 0) and has to be flipped; the results are
  // exactly 0, 0 and 100.
  m.SetFromPointNormal({-100, 0, 0}, {1, 0, 0});
  EXPECT_EQ(m.Alpha, 0);
  EXPECT_EQ(m.Phi, 0);
  EXPECT_EQ(m.D, 100);

  TijLaserCalObj copy;
  // The normal is compared as well as D, because a copy with the right angles but a stale derived
  // frame would still be wrong.
  copy.Assign(l);
  ExpectNear3(copy.GetNormal(), l.GetNormal(), 0);
  EXPECT_EQ(copy.D, 50);
}

TEST(LaserPlane, LasersAreCreatedByClassName) {
  // The second argument names the class the result must descend from. The object comes back as a
  // plain TObject, hence the cast before use.
  std::unique_ptr<TObject> made = CreateObjectByClassName("TijLaserCalObj", TkuLaserCalObjBase::StaticClassInfo());
  auto* laser = dynamic_cast<TkuLaserCalObjBase*>(made.get());
  ASSERT_NE(laser, nullptr);
  EXPECT_EQ(laser->ParameterCount(), 3);
  // The base's own name is refused with EInvalidCast, although it is the very class passed as the
  // limit.
  EXPECT_THROW(CreateObjectByClassName("TkuLaserCalObjBase", TkuLaserCalObjBase::StaticClassInfo()), EInvalidCast);
}

TEST(LaserPlane, TheBaseKnowsNoVersionedItems) {
  // Implements just enough of the base to be created, so that the XML methods called below are the
  // base's own.
  struct TPlain : TkuLaserCalObjBase {
    int32_t ParameterCount() const override { return 0; }
    void WriteReport(TStringList&, int32_t) const override {}
    void AppendParameterText(std::string&) const override {}
    TCalObj CalibrationKind() const override { return cmPlanarTree; }
  } plain;
  TXMLHandler h;
  pugi::xml_node node = h.AddElement({}, "Laser_0");
  const std::string error = "Calibration files of type .xml are not supported for this laser calibration method.";
  EXPECT_EQ(ErrorOf([&] { plain.WriteVersionedXML(h, node); }), error);
  EXPECT_EQ(ErrorOf([&] { plain.ReadVersionedXML(h, node); }), error);
  // Its unversioned items are the plane's.
  plain.SetD(12.5);
  plain.WriteToXML(h, node);
  TPlain read;
  read.ReadFromXML(h, node);
  EXPECT_EQ(read.D, 12.5);
  // Nobody set Valid on this object; a successful read does.
  EXPECT_TRUE(read.Valid);
}

TEST(LaserInterpolation, InsideAndBeyondTheNodes) {
  TijLaserCalObj l = BentLaser();
  // Five nodes from 0.85 to 1.0 leave four intervals: 0.15 / 4 = 0.0375.
  EXPECT_FLOAT_EQ(l.InterpolStep, 0.0375f);
  struct TCase {
    float Angle;
    double Value, Slope;
  };
  const double inv = l.InterpolInvStep;
  // Between nodes the correction is linear and the slope is the difference of the neighbours over
  // the step: nodes 2 and 3 hold 0.001 and 0.003, so half way gives 0.002. Beyond either end the
  // value stays that of the end node, yet the slope is still that of the end interval, not 0.
  const TCase cases[] = {
      {0.5f, 0.004, inv * (-0.002 - 0.004)},         // below the first node
      {0.85f, 0.004, inv * (-0.002 - 0.004)},        // on it
      {1.0f, -0.001, inv * (-0.001 - 0.003)},        // on the last node
      {1.3f, -0.001, inv * (-0.001 - 0.003)},        // above it
      {0.85f + 0.0375f * 2.5f, 0.002, inv * 0.002},  // half way between nodes 2 and 3
  };
  for (const TCase& t : cases) {
    double slope;
    const double value = l.Interpolate(t.Angle, slope);
    EXPECT_NEAR(value, t.Value, 1e-6) << t.Angle;
    // A relative tolerance, because the slopes differ in size and the step is held in single
    // precision.
    EXPECT_NEAR(slope, t.Slope, 1e-4 * std::fabs(t.Slope)) << t.Angle;
    // The result is a double that holds a single-precision value; a trip through float must not
    // alter it.
    EXPECT_EQ(value, static_cast<double>(static_cast<float>(value)));
  }
}

TEST(LaserInterpolation, LocalNormalsAndTheBentSheet) {
  // Without corrections the sheet is the plane.
  TijLaserCalObj flat;
  flat.SetAlpha(0.1);
  flat.PlaneModel = lpmNonPlanar;
  flat.RebuildNormalTable();
  TVector3d n;
  // LocalNormal takes the tangent of the fan angle, not the angle.
  flat.LocalNormal(std::tan(0.9), n);
  ExpectNear3(n, flat.GetNormal(), 1e-15);
  flat.LocalNormal(5.0, n);  // outside the table
  ExpectNear3(n, flat.GetNormal(), 1e-15);

  // With corrections the table entry is the normal computed directly within
  // the table's spacing, and the sheet point lies on the line towards the
  // camera but off the base plane.
  TijLaserCalObj l = BentLaser();
  TVector3d inTable, justOutside;
  l.LocalNormal(l.TanEnd, inTable);
  l.LocalNormal(l.TanEnd + 1e-9, justOutside);
  ExpectNear3(inTable, justOutside, 1e-6);
  // The rotations take their axes unnormalised (the frame origin is part of
  // them), so a bent normal is no unit vector; only its direction counts.
  EXPECT_GT(VectorLength3d(VectorCross3d(inTable, l.GetNormal())), 1e-3);

  const TVector3d camera{80, 40, 60};
  const TVector2d q{-40, 60};  // fan angle atan(50 / 110), inside the node range
  TVector3d onPlane, onSheet;
  l.PlaneToWorld(q, onPlane);
  l.PlaneToSurface(q, camera, onSheet);
  const TVector3d along = VectorSub3d(camera, onPlane), moved = VectorSub3d(onSheet, onPlane);
  // Guards the next check, which would also pass if the point had not moved.
  EXPECT_GT(VectorLength3d(moved), 1e-3);
  // Cross product over length is the distance of the moved point from the line to the camera.
  EXPECT_NEAR(VectorLength3d(VectorCross3d(along, moved)) / VectorLength3d(along), 0, 1e-9);

  // The plane models that do not bend answer the plane point.
  l.PlaneModel = lpmPhiZero;
  l.PlaneToSurface(q, camera, onSheet);
  ExpectNear3(onSheet, onPlane, 0);
}

TEST(LaserInterpolation, SecondOrderNodesFollowTheParabola) {
  TijLaserCalObj l;
  l.PlaneModel = lpmSecondOrder;
  // In this model the rebuild also fills the nodes, from the quadratic coefficient. A new laser
  // has 0.0001, so the node at 0.85 gets 0.0001 * 0.07^2 = 4.9e-7.
  l.RebuildNormalTable();
  for (const TLaserInterpolNode& node : l.InterpolArray)
    EXPECT_FLOAT_EQ(node.Correction, static_cast<float>(0.0001 * (node.Angle - 0.78) * (node.Angle - 0.78)));
  // Reset leaves a tenth of a new laser's coefficient and refills the nodes itself; no rebuild is
  // called here.
  l.Reset();
  EXPECT_EQ(l.QuadraticCoefficient, 0.00001);
  for (const TLaserInterpolNode& node : l.InterpolArray)
    EXPECT_FLOAT_EQ(node.Correction, static_cast<float>(0.00001 * (node.Angle - 0.78) * (node.Angle - 0.78)));
}

TEST(LaserParameters, CountsScalesAndStandardDeviations) {
  struct TCase {
    TLaserPlaneModel Model;
    int32_t Count;
  };
  // The model decides which values are fitted. The bent model has five corrections and D; the
  // second-order model has alpha, D, phi and the quadratic coefficient.
  const TCase cases[] = {{lpmFullPlane, 3},
                         {lpmPhiZero, 2},
                         {lpmNonPlanar, 6},
                         {lpmBasePlaneEstimate, 2},
                         {lpmOnlyNonPlanarPar, 5},
                         {lpmSecondOrder, 4},
                         {lpmSecondOrderFreeCenter, 5}};
  for (const TCase& t : cases) {
    TijLaserCalObj l = BentLaser();
    l.PlaneModel = t.Model;
    EXPECT_EQ(l.ParameterCount(), t.Count) << int(t.Model);
    // The vector already holds one entry of somebody else's, and the laser's values start at index
    // 1. GetParameters must extend it by exactly its own count.
    TParameterVector v(1, -1);
    l.GetParameters(v, 1);
    ASSERT_EQ(v.size(), static_cast<size_t>(1 + t.Count));
    // Applying the vector to a fresh laser in the same model gives the same
    // values back.
    TijLaserCalObj m;
    // Set before SetParameters, since the model determines how the entries are read.
    m.PlaneModel = t.Model;
    m.SetParameters(v, 1);
    TParameterVector w;
    m.GetParameters(w, 1);
    for (size_t i = 1; i < v.size(); ++i) {
      EXPECT_NEAR(w[i], v[i], 1e-6) << int(t.Model) << " entry " << i;
    }
    // Count entries read from index 1 are one too few, which must raise instead of reading past
    // the end.
    EXPECT_THROW(m.SetParameters(TParameterVector(static_cast<size_t>(t.Count)), 1), EInvalidArgument);
  }

  TijLaserCalObj l = BentLaser();
  TParameterVector v;
  l.GetParameters(v, 0);
  EXPECT_NEAR(v[0], 4, 1e-6);  // 1000 w(0)
  // Index 5 is D: the five corrections come first, each multiplied by 1000, while D is passed
  // unscaled.
  EXPECT_EQ(v[5], 95);
  l.PlaneModel = lpmSecondOrder;
  // After the change of model the same indices mean other things: entry 3 was a correction and is
  // now the scaled quadratic coefficient.
  l.GetParameters(v, 0);
  EXPECT_DOUBLE_EQ(v[3], 0.1);  // 1000 qc
  // The scale is taken back on the way in: 0.3 / 1000 = 0.0003.
  l.SetParameters({0.2, 95, -0.15, 0.3}, 0);
  EXPECT_DOUBLE_EQ(l.QuadraticCoefficient, 0.0003);
  // The centre is now 0.925, the middle of the node range: (0.85 + 1.0) / 2.
  EXPECT_FLOAT_EQ(static_cast<float>(l.QuadraticCentre), 0.925f);

  l.PlaneModel = lpmNonPlanar;
  // Reading starts at index 1, so the 9 is skipped. The deviations of the corrections are divided
  // by 1000 like the corrections (5000 gives 5); that of D is taken as it is.
  l.SetStdDevs({9, 1000, 2000, 3000, 4000, 5000, 0.5}, 1);
  EXPECT_EQ(l.InterpolStdDevs[4], 5);
  EXPECT_EQ(l.DStdDev, 0.5);
  l.PlaneModel = lpmPhiZero;
  // Phi is not fitted in this model, so SetStdDevs must clear an older deviation instead of
  // leaving the 7 in place.
  l.PhiStdDev = 7;
  l.SetStdDevs({0.1, 0.2}, 0);
  EXPECT_EQ(l.AlphaStdDev, 0.1);
  EXPECT_EQ(l.PhiStdDev, 0);
  // A laser excluded from the fit contributes no parameters, whatever its model.
  l.Optimize = false;
  EXPECT_EQ(l.ParameterCount(), 0);
}

std::string LaserItems(const TijLaserCalObj& l) {
  return WriteItems("Laser_0", [&](TXMLHandler& h, pugi::xml_node node) { l.WriteVersionedXML(h, node); });
}

TEST(LaserItems, WrittenItemsReadBackWithEitherSeparator) {
  TTempDir dir;
  TijLaserCalObj written = BentLaser();
  const std::string text = LaserItems(written);
  EXPECT_NE(text.find("<Version>450</Version>"), std::string::npos) << text;
  EXPECT_NE(text.find("<d>95.000000000000</d>"), std::string::npos);
  EXPECT_NE(text.find("<InterpolArrayLength>5</InterpolArrayLength>"), std::string::npos);
  // The order of the elements is part of the format: the plane's items first, then the bend's,
  // with the nodes in ascending order.
  EXPECT_LT(text.find("<Position_y>"), text.find("<InterpolStart>"));
  EXPECT_LT(text.find("<InterpolArray3>"), text.find("<InterpolArray4>"));
  EXPECT_EQ(calibtest::XmllintErrors(dir, text), "");

  for (const std::string& variant : {text, calibtest::WithCommaDecimals(text)}) {
    auto doc = ParseItems(variant, "Laser_0");
    TijLaserCalObj read;
    const int32_t counter = read.ChangeCounter;
    read.ReadVersionedXML(*doc.Handler, doc.Node);
    EXPECT_TRUE(read.Valid);
    // The read has to raise the counter, by at least 3, so that holders of the old count see that
    // the plane has changed.
    EXPECT_GE(read.ChangeCounter, counter + 3);
    EXPECT_EQ(read.PlaneModel, lpmNonPlanar);
    EXPECT_NEAR(read.Alpha, 0.2, 1e-12);
    EXPECT_NEAR(read.Phi, -0.15, 1e-12);
    EXPECT_NEAR(read.Position.X, -150, 1e-12);
    ExpectNear3(read.PositionWorld, written.PositionWorld, 1e-9);
    ASSERT_EQ(read.InterpolArray.size(), 5u);
    // Exact, since the written digits must be enough to restore a single-precision value.
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(read.InterpolArray[i].Correction, written.InterpolArray[i].Correction);
    TVector3d a, b;
    // Compares what the laser computes, not only its fields: the sheet agrees only if the read
    // also rebuilt what is derived from the nodes.
    read.PlaneToSurface({-40, 60}, {80, 40, 60}, a);
    written.PlaneToSurface({-40, 60}, {80, 40, 60}, b);
    ExpectNear3(a, b, 1e-9);
  }
}

TEST(LaserItems, FlatSheetsReadBackAsFullPlanes) {
  // A base-plane estimate stores no nodes; nodes that are all 0 are no bend.
  TijLaserCalObj estimate = BentLaser();
  // The corrections of the bent laser are still in memory here; this model leaves them out of the
  // text.
  estimate.PlaneModel = lpmBasePlaneEstimate;
  TijLaserCalObj zeros = BentLaser();
  for (TLaserInterpolNode& node : zeros.InterpolArray) node.Correction = 0;
  for (const TijLaserCalObj* l : {&estimate, &zeros}) {
    const std::string text = LaserItems(*l);
    // One condition for both lasers: the node elements are absent for the estimate and present for
    // the laser with zero nodes.
    EXPECT_EQ(text.find("InterpolStart") == std::string::npos, l == &estimate);
    auto doc = ParseItems(text, "Laser_0");
    TijLaserCalObj read;
    read.ReadVersionedXML(*doc.Handler, doc.Node);
    // Different texts, same result: whether nodes are missing or all 0, the laser reads back as a
    // plain plane and not in the model it was written with.
    EXPECT_EQ(read.PlaneModel, lpmFullPlane);
    TVector3d onSheet, onPlane;
    read.PlaneToSurface({-40, 60}, {80, 40, 60}, onSheet);
    read.PlaneToWorld({-40, 60}, onPlane);
    ExpectNear3(onSheet, onPlane, 0);
  }
}

// The laser element of the bent laser with one element removed or replaced.
std::string EditedLaser(const std::string& name, const char* text) {
  // Each call starts from a complete laser, so the single edit is the sole cause of the error.
  return calibtest::EditItems(LaserItems(BentLaser()), "Laser_0", name, text);
}

TEST(LaserItems, BadItemsRaiseAndChangeNothing) {
  struct TCase {
    std::string Text, Error;
  };
  // A missing Version reads as empty text and fails as a number, while other missing elements are
  // named with their path. The nodes end at InterpolArray4, so a length of 6 and the largest
  // 32-bit length both fail at InterpolArray5. One node is too few, as an interval needs two.
  const TCase cases[] = {
      {EditedLaser("Version", "451"), "ijLaserCalObj: Version of calibration file is 451, it should be 450"},
      {EditedLaser("Version", "4.5"), "'4.5' is not a valid integer value"},
      {EditedLaser("Version", nullptr), "'' is not a valid integer value"},
      {EditedLaser("Position_y", nullptr), "The XML-field Calibrations/Laser_0/Position_y does not exist."},
      {EditedLaser("InterpolEnd", nullptr), "The XML-field Calibrations/Laser_0/InterpolEnd does not exist."},
      {EditedLaser("InterpolArray4", nullptr), "The XML-field Calibrations/Laser_0/InterpolArray4 does not exist."},
      {EditedLaser("InterpolArrayLength", "6"), "The XML-field Calibrations/Laser_0/InterpolArray5 does not exist."},
      {EditedLaser("InterpolArrayLength", "1"), "ijLaserCalObj: InterpolArrayLength is 1, it should be at least 2"},
      {EditedLaser("InterpolArrayLength", "2147483647"),
       "The XML-field Calibrations/Laser_0/InterpolArray5 does not exist."},
      {EditedLaser("d", "9x"), "'9x' is not a valid floating point value"},
  };
  for (const TCase& t : cases) {
    TijLaserCalObj l;
    // D = 30 differs from the 95 in the document, so a value stored before the error would show.
    l.SetD(30);
    l.Valid = true;
    const int32_t counter = l.ChangeCounter;
    auto doc = ParseItems(t.Text, "Laser_0");
    EXPECT_EQ(ErrorOf([&] { l.ReadVersionedXML(*doc.Handler, doc.Node); }), t.Error);
    EXPECT_EQ(l.D, 30);
    EXPECT_EQ(l.Alpha, 0);
    // This is the position a new laser starts with; the document holds -150.
    EXPECT_EQ(l.Position.X, 1000000);
    EXPECT_EQ(l.PlaneModel, lpmFullPlane);
    // An unchanged counter matters too: a failed read must not tell holders that the plane has
    // changed.
    EXPECT_EQ(l.ChangeCounter, counter);
    EXPECT_EQ(l.InterpolArray[0].Correction, 0);
  }

  // A laser marked as never calibrated reads, but does not become valid.
  auto doc = ParseItems(EditedLaser("d", "1000000"), "Laser_0");
  TijLaserCalObj marked;
  marked.ReadVersionedXML(*doc.Handler, doc.Node);
  EXPECT_FALSE(marked.Valid);
}

TEST(LaserReport, LinesAndParameterText) {
  TijLaserCalObj l;
  l.SetD(95);
  l.SetAlpha(0.5);
  TStringList lines;
  l.WriteReport(lines, 2);
  ASSERT_EQ(lines.Count(), 6);
  EXPECT_EQ(lines[0], "#### Laser plane 2 calibration:");
  EXPECT_EQ(lines[1], "Laser Pars:");
  EXPECT_EQ(lines[2], "d : 95.00000");
  // Angles appear in radians with degrees in brackets: 0.5 * 180 / pi = 28.64789.
  EXPECT_EQ(lines[3], "Alpha : 0.50000 (28.64789)");
  EXPECT_EQ(lines[4], "Phi   : 0.00000 (0.00000)");
  EXPECT_EQ(lines[5], " ");
  std::string s;
  l.AppendParameterText(s);
  // D, alpha and phi in that order, the angles in degrees only. The exponent has three digits on
  // every platform, and each number is followed by a space, the last one too.
  EXPECT_EQ(s, "9.50000E+001 2.86479E+001 0.00000E+000 ");
}

TEST(LaserCalVersion, TheLegacyVersionLine) {
  struct TCase {
    std::vector<std::string> Lines;
    bool Delete;
    int32_t Version, LinesLeft;
  };
  // A recognised first line gives its number and is removed only on request. Any other first line,
  // or an empty list, counts as version 100 and nothing is removed, even with Delete set.
  const TCase cases[] = {
      {{"Laser Calibration Object version: 300", "next"}, true, 300, 1},
      {{"Laser Calibration Object version: 300", "next"}, false, 300, 2},
      {{"Alpha 0.1", "next"}, true, 100, 2},
      {{}, true, 100, 0},
  };
  for (const TCase& t : cases) {
    TStringList lines;
    for (const std::string& s : t.Lines) lines.Add(s);
    EXPECT_EQ(TkuLaserCalObjBase::ReadLaserCalVersion(lines, t.Delete), t.Version);
    EXPECT_EQ(lines.Count(), t.LinesLeft);
  }
  TStringList bad;
  bad.Add("Laser Calibration Object version: three");
  EXPECT_EQ(ErrorOf([&] { TkuLaserCalObjBase::ReadLaserCalVersion(bad, true); }),
            "'three' is not a valid integer value");
  // The number is converted before the line is deleted, so a line that cannot be read stays in the
  // list.
  EXPECT_EQ(bad.Count(), 1);
}

}  // namespace
