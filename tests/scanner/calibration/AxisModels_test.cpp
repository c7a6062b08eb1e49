// The axis models of the calibration: the numbered rotation axis, the linear
// axis with its tables, the swing axis with its derivative, the lags, the
// dot-plate mounting and the calibration summary; their fit parameters and
// calibration items.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/Exceptions.h"
#include "platform/StringList.h"
#include "scanner/calibration/AxisFixtures.h"
#include "scanner/calibration/CalibrationTestSupport.h"
#include "scanner/calibration/ijCalibrationSummaryUnit.h"
#include "scanner/calibration/ijDotPlateTransformUnit.h"
#include "scanner/calibration/ijSwingAxisBaseUnit.h"
#include "scanner/calibration/kuLinearAxisBaseUnit.h"
#include "scanner/calibration/zeLinearLag.h"
#include "scanner/calibration/zeRotationAxisBaseUnit.h"
#include "scanner/calibration/zeRotationLag.h"

namespace {

using calibtest::CurvedLinearAxis;
using calibtest::DriftingSwingAxis;
using calibtest::EditItems;
using calibtest::ParseItems;
using calibtest::WithCommaDecimals;
using calibtest::WriteItems;

using calibtest::ExpectNear3;

// Serialises a model under a node named "Axis", the name the tests hand to ParseItems and
// EditItems, so the returned text can be edited item by item and read back.
template <class Model>
std::string Written(const Model& m) {
  return WriteItems("Axis", [&](TXMLHandler& h, pugi::xml_node n) { m.WriteToXML(h, n); });
}

// The parsed document stays in a local for the whole read because the model works on its handler
// and node. An exception from ReadFromXML passes through to the caller, which the error tests rely
// on.
template <class Model>
void ReadText(Model& m, const std::string& text) {
  calibtest::TReadDocument doc = ParseItems(text, "Axis");
  m.ReadFromXML(*doc.Handler, doc.Node);
}

// The fields are assigned directly, so UpdateFrame has to follow; the point maps work from the
// stored frame, not from the angles.
TzeRotationAxisBase TiltedRotationAxis() {
  TzeRotationAxisBase a(1);
  a.RotationAngles = {0.05, -0.4, 0.02};
  a.Offset = {12.5, -3, 40};
  a.UpdateFrame();
  return a;
}

// ---------------------------------------------------------------------------
// Rotation axis

TEST(RotationAxis, TurnMapsAndAxisPoint) {
  TzeRotationAxisBase a(2);
  EXPECT_EQ(a.AxisNumber, 2);
  EXPECT_FALSE(a.Valid);
  TVector3d q, back;
  // With the untilted frame the axis is y, and a quarter turn takes +x to +z, the opposite of a
  // right-handed turn about +y.
  a.ToAxisFrame({1, 0, 0}, q, std::numbers::pi / 2);
  ExpectNear3(q, {0, 0, 1}, 1e-15);
  a.FromAxisFrame(q, back, std::numbers::pi / 2);
  ExpectNear3(back, {1, 0, 0}, 1e-15);
  a.AxisPoint(q);
  ExpectNear3(q, {0, 1, 0}, 0);

  TzeRotationAxisBase t = TiltedRotationAxis();
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-100, 100);
  for (int i = 0; i < 100; ++i) {
    const TVector3d p{u(rng), u(rng), u(rng)};
    // The angles span about -3.3 to 3.3 rad, slightly more than a full turn, so the round trip
    // covers each quadrant.
    const double theta = u(rng) / 30;
    t.ToAxisFrame(p, q, theta);
    t.FromAxisFrame(q, back, theta);
    ExpectNear3(back, p, 1e-12);
  }
}

TEST(RotationAxis, ParametersOnlyWhenOptimizedAndRebuiltOnChange) {
  TzeRotationAxisBase a = TiltedRotationAxis();
  TParameterVector v;
  // An axis that is not being fitted takes no slots: the vector stays empty instead of receiving
  // fixed values.
  a.GetParameters(v, 0);
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(a.ParameterCount(), 0);
  a.Optimize = true;
  EXPECT_EQ(a.ParameterCount(), 6);
  // Two slots are already taken, as if by another model. The six values are added behind them,
  // giving eight: angles at 2 to 4 and offsets at 5 to 7.
  v.assign(2, 0);
  a.GetParameters(v, 2);
  ASSERT_EQ(v.size(), 8u);
  EXPECT_EQ(v[2], 0.05);
  EXPECT_EQ(v[7], 40);
  // This returns true although the values were just read from the same axis. The comparison is
  // with the last vector set, not with the fields, as the edit of RotationAngles.X below confirms.
  EXPECT_TRUE(a.SetParameters(v, 2));
  EXPECT_EQ(a.RotationAngles.X, 0.05);
  EXPECT_EQ(a.RotationAngles.Y, -0.4);
  EXPECT_EQ(a.RotationAngles.Z, 0.02);
  // The same vector again: nothing changes, the frame stays as it is even
  // though the fields were edited behind its back.
  const TMatrix4x4d frame = a.Frame();
  a.RotationAngles.X = 1;
  EXPECT_FALSE(a.SetParameters(v, 2));
  EXPECT_EQ(a.RotationAngles.X, 1);
  EXPECT_EQ(a.Frame()[0].X, frame[0].X);
  // Index 5 is start 2 plus three angles, hence Offset.X. One changed value is enough for the
  // whole vector to be taken over.
  v[5] = 1;
  EXPECT_TRUE(a.SetParameters(v, 2));
  EXPECT_EQ(a.Offset.X, 1);
  // Starting at 3 leaves five of the eight values for six parameters, so the call must throw
  // rather than read past the end.
  EXPECT_THROW(a.SetParameters(v, 3), EInvalidArgument);
  EXPECT_THROW(a.GetParameters(v, -1), EInvalidArgument);
}

TEST(RotationAxis, ItemsRoundTripAndFailWithoutChange) {
  const TzeRotationAxisBase a = TiltedRotationAxis();
  const std::string text = Written(a);
  EXPECT_NE(text.find("<Rotation_Angle_y>-0.400000000000</Rotation_Angle_y>"), std::string::npos) << text;
  // Files may carry a decimal comma, so both spellings have to give exactly the same numbers.
  for (const std::string& variant : {text, WithCommaDecimals(text)}) {
    TzeRotationAxisBase b(1);
    ReadText(b, variant);
    EXPECT_TRUE(b.Valid);
    ExpectNear3(b.RotationAngles, a.RotationAngles, 0);
    ExpectNear3(b.Offset, a.Offset, 0);
    TVector3d qa, qb;
    TzeRotationAxisBase ac = a;
    // Comparing a mapped point, not just the fields, shows that reading also rebuilt the frame.
    ac.ToAxisFrame({3, 4, 5}, qa, 0.7);
    b.ToAxisFrame({3, 4, 5}, qb, 0.7);
    ExpectNear3(qa, qb, 1e-13);
  }
  TzeRotationAxisBase c = TiltedRotationAxis();
  // Passing nullptr to EditItems removes the item. The message gives the full path of the missing
  // item, and the axis must keep its former offset and stay invalid.
  EXPECT_EQ(ErrorOf([&] { ReadText(c, EditItems(text, "Axis", "Offset_z", nullptr)); }),
            "The XML-field Calibrations/Axis/Offset_z does not exist.");
  EXPECT_FALSE(c.Valid);
  EXPECT_EQ(c.Offset.Z, 40);
  // An item that is present but is not a number raises a conversion error, a different exception
  // path from a missing item.
  EXPECT_THROW(ReadText(c, EditItems(text, "Axis", "Offset_x", "1.2.3")), EConvertError);
}

// ---------------------------------------------------------------------------
// Linear axis

TEST(LinearAxis, DefaultsMoveAlongX) {
  TkuLinearAxisBase a;
  EXPECT_FALSE(a.Valid);
  EXPECT_TRUE(a.Optimize);
  EXPECT_EQ(a.TaylorOrder, 2);
  // The step is 80 / 999: 1000 table entries spread from -40 to 40, both ends included. The
  // inverse is 999 / 80 = 12.4875.
  EXPECT_EQ(a.TableStep, 0.08008008008008008);
  EXPECT_NEAR(a.TableInvStep, 12.4875, 1e-12);
  TVector3d q;
  // The transform takes the axis movement off the point: 5 - 10 = -5.
  a.TransformPoint({5, 0, 0}, 10, q);
  ExpectNear3(q, {-5, 0, 0}, 1e-13);
}

TEST(LinearAxis, TablesMatchTheExactTransform) {
  for (uint8_t order : {2, 3, 4, 5, 6}) {
    SCOPED_TRACE(static_cast<int>(order));
    const TkuLinearAxisBase a = CurvedLinearAxis(order);
    double worst = 0;
    // Positions run from -45 to 44.95, past both table ends. The spacing of 0.07 differs from the
    // table step, so samples fall at varying places between entries.
    for (int i = -4500; i <= 4500; i += 7) {
      const double x = i / 100.0;
      for (const TVector3d& p : {TVector3d{100, 50, -80}, TVector3d{-60, 0, 120}}) {
        TVector3d table, back;
        a.TransformPoint(p, x, table);
        // TransformAt evaluates the model directly at x, which makes it the reference for the
        // interpolated tables.
        const TVector3d exact = PointTransform4x4d(p, a.TransformAt(x));
        worst = std::max(worst, VectorDistance3d(table, exact));
        // Tables that only shift invert exactly; turning ones only to the
        // tables' accuracy (both tables are interpolated on their own).
        a.InverseTransformPoint(table, x, back);
        ExpectNear3(back, p, order <= 3 ? 1e-12 : 1e-6);
      }
    }
    EXPECT_LT(worst, 1e-6);
  }
  // -40 and 40 lie outside the interpolated range; 0 is halfway between
  // entries 499 and 500.
  const TkuLinearAxisBase a = CurvedLinearAxis(6);
  for (double x : {-40.0, 40.0, -41.0, 55.0}) {
    // Beyond the tables the model itself is evaluated, so the matrices must be equal to the bit
    // and not merely close.
    const TMatrix4x4d t = a.ForwardTransformAt(x), e = a.TransformAt(x);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_EQ(t[r][c], e[r][c]) << x;
  }
  const TMatrix4x4d m = a.ForwardTransformAt(0);
  // Entry i belongs to position i * TableStep - 40. Position 0 gives (0 + 40) * 12.4875 = 499.5,
  // so the two neighbours weigh one half each.
  const TMatrix4x4d e0 = a.TransformAt(499 * a.TableStep - 40), e1 = a.TransformAt(500 * a.TableStep - 40);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m[r][c], 0.5 * (e0[r][c] + e1[r][c]), 1e-15);
}

TEST(LinearAxis, ModelsOfTheTaylorOrders) {
  TkuLinearAxisBase a = CurvedLinearAxis(3);
  const double x = 7;
  // The displacement is a cubic in x with one coefficient vector per power. For X at 7: 6.993 +
  // 0.00098 + 0.0000343 = 6.9940143.
  const TVector3d d = a.Displacement(x);
  ExpectNear3(d,
              {x * 0.999 + x * x * 2e-5 + x * x * x * 1e-7, x * 0.02 - x * x * 1e-5 + x * x * x * 2e-7,
               -x * 0.01 + x * x * 3e-6 - x * x * x * 1e-7},
              1e-15);
  // Orders 0 to 3 do not turn; 4 to 6 turn by Euler(E(x)).
  EXPECT_EQ(a.TransformAt(x)[0].Y, 0);
  // Order 5 turns by the first-order rotation terms only. The second-order ones are set in the
  // fixture too, but must not enter the matrix.
  a.SetOrder(5);
  const TMatrix4x4d r = EulerToMatrix4x4d(x * 1e-4, x * -2e-4, x * 5e-5);
  EXPECT_EQ(a.TransformAt(x)[0].Y, r[0].Y);
  // The counts do not grow with the order. Orders 1 to 3 add one group of three each, order 4 has
  // all five groups (15), while 5 and 6 leave out the third-order shift and have one or two
  // rotation groups (9 and 12).
  const int expected[7] = {2, 3, 6, 9, 15, 9, 12};
  for (uint8_t order = 0; order <= 7; ++order) {
    a.SetOrder(order);
    // Order 7 is no known model and must report zero parameters instead of reading past a table.
    EXPECT_EQ(a.ParameterCount(), order <= 6 ? expected[order] : 0) << static_cast<int>(order);
  }
  a.Optimize = false;
  EXPECT_EQ(a.ParameterCount(), 0);
}

TEST(LinearAxis, ParameterVectorRoundTrips) {
  for (uint8_t order = 0; order <= 6; ++order) {
    SCOPED_TRACE(static_cast<int>(order));
    TkuLinearAxisBase a = CurvedLinearAxis(order);
    // Slot 0 belongs to someone else; the axis has to write behind it, from index 1.
    TParameterVector v(1, 9);
    a.GetParameters(v, 1);
    ASSERT_EQ(v.size(), 1u + static_cast<size_t>(a.ParameterCount()));
    // The direction is stored as a ratio to its X component, which therefore must not be zero.
    EXPECT_NEAR(v[1], 0.02 / 0.999, 1e-15);
    if (order >= 2) {
      // Second-order terms are scaled by 10000 in the vector: 2e-5 becomes 0.2. SetParameters has
      // to undo the same factor.
      EXPECT_NEAR(v[4], 0.2, 1e-12);
    }
    const TkuLinearAxisBase before = a;
    EXPECT_TRUE(a.SetParameters(v, 1));
    EXPECT_FALSE(a.SetParameters(v, 1));
    // Order 0 has just two direction values and no length, so the orientation comes back at unit
    // length. The other orders restore the length of about 0.9993.
    if (order == 0) {
      EXPECT_NEAR(VectorLength3d(a.Orientation), 1, 1e-15);
    } else {
      ExpectNear3(a.Orientation, before.Orientation, 1e-15);
      EXPECT_NEAR(a.Length, before.Length, 1e-15);
    }
    // These checks run for each order, so terms the order does not use must survive SetParameters
    // unchanged as well.
    ExpectNear3(a.SecondOrder, before.SecondOrder, 1e-18);
    ExpectNear3(a.ThirdOrder, before.ThirdOrder, 1e-18);
    ExpectNear3(a.FirstOrderRot, before.FirstOrderRot, 1e-18);
    ExpectNear3(a.SecondOrderRot, before.SecondOrderRot, 1e-18);
  }
}

TEST(LinearAxis, ItemsRoundTripForEveryOrder) {
  for (uint8_t order = 1; order <= 6; ++order) {
    SCOPED_TRACE(static_cast<int>(order));
    const TkuLinearAxisBase a = CurvedLinearAxis(order);
    const std::string text = Written(a);
    // Only the groups belonging to the order are written. Reading depends on this, since it
    // derives the order from the groups it finds.
    EXPECT_EQ(text.find("ThirdOrder_x") != std::string::npos, order == 3 || order == 4);
    EXPECT_EQ(text.find("FirstOrderRot_x") != std::string::npos, order >= 4);
    for (const std::string& variant : {text, WithCommaDecimals(text)}) {
      TkuLinearAxisBase b;
      ReadText(b, variant);
      EXPECT_TRUE(b.Valid);
      EXPECT_EQ(b.TaylorOrder, order);
      EXPECT_NEAR(b.Length, a.Length, 1e-12);
      TVector3d qa, qb;
      a.TransformPoint({30, -20, 10}, 25, qa);
      // TransformPoint works from the tables, so agreement here also shows that reading refilled
      // them.
      b.TransformPoint({30, -20, 10}, 25, qb);
      ExpectNear3(qa, qb, 1e-9);
    }
  }
}

TEST(LinearAxis, OrderFollowsTheGroupsPresentAndErrorsChangeNothing) {
  // Order 4 writes all five groups, so each other order from 1 to 6 can be produced by removing
  // items.
  const std::string text = Written(CurvedLinearAxis(4));
  // One missing element drops its whole group, and a group may depend on another: without
  // FirstOrderRot the remaining SecondOrderRot is ignored (order 3), and without SecondOrder
  // everything above it is ignored (order 1).
  struct Case {
    std::vector<const char*> removed;
    int order;
  } cases[] = {
      {{}, 4},
      {{"ThirdOrder_y"}, 6},
      {{"ThirdOrder_y", "SecondOrderRot_z"}, 5},
      {{"FirstOrderRot_x"}, 3},
      {{"FirstOrderRot_x", "ThirdOrder_z"}, 2},
      {{"SecondOrder_z"}, 1},
  };
  for (const Case& c : cases) {
    std::string edited = text;
    for (const char* name : c.removed) edited = EditItems(edited, "Axis", name, nullptr);
    TkuLinearAxisBase b;
    ReadText(b, edited);
    EXPECT_EQ(b.TaylorOrder, c.order) << (c.removed.empty() ? "" : c.removed[0]);
  }
  // The target has order 3 while the text describes order 4, so a partly applied read would show
  // in TaylorOrder. Orientation, unlike the higher groups, is mandatory.
  TkuLinearAxisBase b = CurvedLinearAxis(3);
  EXPECT_EQ(ErrorOf([&] { ReadText(b, EditItems(text, "Axis", "Version", "201")); }),
            "kuLinearAxisBase: Version of calibration file is 201, it should be 200");
  EXPECT_EQ(ErrorOf([&] { ReadText(b, EditItems(text, "Axis", "Orientation_y", nullptr)); }),
            "The XML-field Calibrations/Axis/Orientation_y does not exist.");
  EXPECT_EQ(b.TaylorOrder, 3);
  EXPECT_FALSE(b.Valid);
  EXPECT_EQ(b.SecondOrder.X, 2e-5);
}

TEST(LinearAxis, ResetOrientationAndTexts) {
  TkuLinearAxisBase a = CurvedLinearAxis(2);
  a.SetOrientation({2, 0, 0});
  EXPECT_EQ(a.TaylorOrder, 1);
  EXPECT_TRUE(a.Valid);
  TVector3d q;
  a.TransformPoint({0, 0, 0}, 10, q);  // the tables still hold the old model
  // The old order 2 model still answers: 10 * 0.999 = 9.99 plus 10 * 10 * 2e-5 = 0.002.
  // SetOrientation changes the fields without refilling the tables; Reset below does refill them.
  EXPECT_NEAR(q.X, -9.99 - 100 * 2e-5, 1e-7);
  a.Reset();
  a.TransformPoint({0, 0, 0}, 10, q);
  ExpectNear3(q, {-10, 0, 0}, 1e-13);

  const TkuLinearAxisBase b = CurvedLinearAxis(4);
  std::string s;
  b.AppendParameterText(s);
  // Most groups are rounded to four decimals here, so 5e-5 shows as 0.0001 and the third-order
  // terms as zero. The report below prints the same rotation term with six decimals, as 0.000050.
  EXPECT_EQ(s,
            " LinearOrientation 0.9990 ; 0.0200 ; -0.0100 ;Length 0.9993"
            " Taylor Model, Second Order Par 0.000020, -0.000010, 0.000003"
            " Taylor Model, Third Order Par 0.0000, 0.0000, 0.0000"
            " Taylor Model, Rot Par 0.0001, -0.0002, 0.0001"
            " Taylor Model, Second Rot Par 0.0000, 0.0000, 0.0000");
  TStringList lines;
  b.WriteReport(lines);
  ASSERT_EQ(lines.Count(), 6);
  EXPECT_EQ(lines[1], " Linear Scale Factor 0.9993");
  EXPECT_EQ(lines[4], " Taylor Model, Rot Par 0.000100, -0.000200, 0.000050");
}

// ---------------------------------------------------------------------------
// Swing axis

// The point maps of both axes sum as their matrices applied to the point do,
// to the bit: the component's matrix path and its point path must not drift
// apart by rounding.
TEST(AxisPointMaps, AgreeBitForBitWithTheirMatrices) {
  std::mt19937 rng(7);
  // Positions stay within 39 of the centre so that the interpolated tables are tested, not the
  // direct evaluation beyond 40.
  std::uniform_real_distribution<double> coordinate(-150, 150), position(-39, 39), angle(-0.6, 0.6);
  const TkuLinearAxisBase linear = CurvedLinearAxis(6);
  TijSwingAxisBase swing = DriftingSwingAxis(2);
  auto expectSame = [](const TVector3d& a, const TVector3d& b) {
    EXPECT_EQ(a.X, b.X);
    EXPECT_EQ(a.Y, b.Y);
    EXPECT_EQ(a.Z, b.Z);
  };
  for (int n = 0; n < 200; ++n) {
    const TVector3d p{coordinate(rng), coordinate(rng), coordinate(rng)};
    const double x = position(rng), theta = angle(rng);
    TVector3d q;
    linear.TransformPoint(p, x, q);
    expectSame(q, PointTransform4x4d(p, linear.ForwardTransformAt(x)));
    // The inverse is applied to p itself, not to the forward result, so each map is compared with
    // its own matrix alone.
    linear.InverseTransformPoint(p, x, q);
    expectSame(q, PointTransform4x4d(p, linear.InverseTransformAt(x)));
    swing.TransformPoint(p, q, theta);
    expectSame(q, PointTransform4x4d(p, swing.ForwardTransform(theta)));
    swing.InverseTransformPoint(p, q, theta);
    expectSame(q, PointTransform4x4d(p, swing.InverseTransform(theta)));
  }
}

TEST(SwingAxis, ResetAxisTurnsAboutItsOffsetLine) {
  TijSwingAxisBase s;
  EXPECT_FALSE(s.Valid);
  EXPECT_EQ(s.ParameterCount(), 4);
  for (double angle : {0.0, 0.3, -1.2}) {
    TVector3d q;
    // A point that lands on the origin at each angle lies on the axis. The second point, one unit
    // further along x, stays put as well, so the untouched axis runs parallel to x.
    s.TransformPoint({0, -23, 0}, q, angle);
    ExpectNear3(q, {0, 0, 0}, 1e-13);
    s.TransformPoint({1, -23, 0}, q, angle);
    ExpectNear3(q, {1, 0, 0}, 1e-13);
  }
}

TEST(SwingAxis, InverseAndDerivative) {
  for (uint8_t order : {0, 1, 2}) {
    TijSwingAxisBase s = DriftingSwingAxis(order);
    std::mt19937 rng(order);
    std::uniform_real_distribution<double> u(-80, 80);
    for (int i = 0; i < 50; ++i) {
      const TVector3d p{u(rng), u(rng), u(rng)};
      const double angle = u(rng) / 100;
      TVector3d q, back;
      s.TransformPoint(p, q, angle);
      s.InverseTransformPoint(q, back, angle);
      ExpectNear3(back, p, 1e-12);
    }
  }
  // The derivative turns about a fixed axis: it is the angle derivative
  // of the map for order 0, at the compensated angle.
  TijSwingAxisBase s = DriftingSwingAxis(0);
  const TVector3d p{10, -5, 30};
  for (double a1 : {0.0, 0.2}) {
    s.CompensateAngleCoef1 = a1;
    // The difference quotient is taken around the compensated angle because DerivativePoint
    // compensates its argument itself, while TransformPoint is handed the angle to use.
    const double angle = 0.4, used = s.CompensatedAngle(angle), h = 1e-6;
    TVector3d d, plus, minus;
    s.DerivativePoint(p, d, angle);
    s.TransformPoint(p, plus, used + h);
    s.TransformPoint(p, minus, used - h);
    ExpectNear3(d, {(plus.X - minus.X) / (2 * h), (plus.Y - minus.Y) / (2 * h), (plus.Z - minus.Z) / (2 * h)}, 1e-6);
  }
  // Back-rotation: the shift, then the turn the other way.
  TVector3d b;
  s.BackRotatePoint(p, b, 0.4);
  // Offset is a pair in the y-z plane: its X shifts y and its Y shifts z, giving (10, 16.5, 31.2).
  // A turn keeps lengths, so comparing lengths checks the shift without fixing the turn.
  TVector3d shifted{p.X, p.Y + 21.5, p.Z + 1.2};
  EXPECT_NEAR(VectorLength3d(b), VectorLength3d(shifted), 1e-12);
}

TEST(SwingAxis, ParameterVectorRoundTrips) {
  // Two direction and two offset values, then five more per order: three offset terms and two
  // orientation terms.
  const int counts[3] = {4, 9, 14};
  for (uint8_t order : {0, 1, 2}) {
    TijSwingAxisBase s = DriftingSwingAxis(order);
    EXPECT_EQ(s.ParameterCount(), counts[order]);
    TParameterVector v;
    s.GetParameters(v, 0);
    ASSERT_EQ(v.size(), static_cast<size_t>(counts[order]));
    // First-order terms are scaled by 10 and second-order ones by 100: 0.1 becomes 1.0, 0.003
    // becomes 0.03 and -0.002 becomes -0.2. The orientation terms move with the order, so an index
    // is only meaningful together with it.
    if (order >= 1) {
      EXPECT_NEAR(v[4], 1.0, 1e-15);
    }
    if (order == 1) {
      EXPECT_NEAR(v[7], 0.03, 1e-15);
    }
    if (order == 2) {
      EXPECT_NEAR(v[12], -0.2, 1e-15);
    }
    const TijSwingAxisBase before = s;
    EXPECT_TRUE(s.SetParameters(v, 0));
    EXPECT_FALSE(s.SetParameters(v, 0));
    EXPECT_NEAR(s.FirstOrderOffset.Y, before.FirstOrderOffset.Y, 1e-16);
    EXPECT_NEAR(s.SecondOrderOrientation.Y, before.SecondOrderOrientation.Y, 1e-16);
    EXPECT_EQ(s.Offset.X, 21.5);
  }
}

TEST(SwingAxis, ItemsRoundTripForEveryOrder) {
  for (uint8_t order : {0, 1, 2}) {
    SCOPED_TRACE(static_cast<int>(order));
    TijSwingAxisBase s = DriftingSwingAxis(order);
    // Both coefficients differ from the defaults 1 and 0, so a read that skipped them would be
    // noticed.
    s.CompensateAngleCoef0 = 1.01;
    s.CompensateAngleCoef1 = -0.02;
    const std::string text = Written(s);
    // The offset has no component along x. The item is still written as zero, and reading insists
    // on it, as the missing-item test shows.
    EXPECT_NE(text.find("<Offset_x>0.00</Offset_x>"), std::string::npos);
    EXPECT_EQ(text.find("FirstOrderOffset_x") != std::string::npos, order >= 1);
    EXPECT_EQ(text.find("SecondOrderOrientation_y") != std::string::npos, order == 2);
    TijSwingAxisBase b;
    ReadText(b, WithCommaDecimals(text));
    EXPECT_TRUE(b.Valid);
    EXPECT_EQ(b.TaylorOrder, order);
    EXPECT_NEAR(b.DirectionY, 0.01, 1e-12);
    EXPECT_NEAR(b.DirectionZ, -0.02, 1e-12);
    EXPECT_EQ(b.Offset.X, 21.5);
    EXPECT_EQ(b.CompensateAngleCoef0, 1.01);
    TVector3d qs, qb;
    s.TransformPoint({5, 6, 7}, qs, 0.3);
    b.TransformPoint({5, 6, 7}, qb, 0.3);
    ExpectNear3(qs, qb, 1e-10);
  }
}

TEST(SwingAxis, VersionsAndMissingItems) {
  TijSwingAxisBase s = DriftingSwingAxis(2);
  s.CompensateAngleCoef1 = 0.5;
  const std::string text = Written(s);
  // Version 200 has no angle compensation.
  std::string v200 = EditItems(text, "Axis", "Version", "200");
  v200 = EditItems(EditItems(v200, "Axis", "Compensate_angle_coef_0", nullptr), "Axis", "Compensate_angle_coef_1",
                   nullptr);
  TijSwingAxisBase b;
  // The stale 3 must be replaced by the neutral value 1 when the file has no compensation, rather
  // than survive from earlier use.
  b.CompensateAngleCoef0 = 3;
  ReadText(b, v200);
  EXPECT_EQ(b.CompensateAngleCoef0, 1);
  EXPECT_EQ(b.CompensateAngleCoef1, 0);
  EXPECT_EQ(b.TaylorOrder, 2);
  // A pair with one element missing drops its group, and the order with it.
  ReadText(b, EditItems(text, "Axis", "SecondOrderOrientation_z", nullptr));
  EXPECT_EQ(b.TaylorOrder, 1);
  // The second-order groups are complete in this text, yet without the first order they do not
  // count and the order falls to 0.
  ReadText(b, EditItems(text, "Axis", "FirstOrderOffset_y", nullptr));
  EXPECT_EQ(b.TaylorOrder, 0);

  TijSwingAxisBase c = DriftingSwingAxis(1);
  EXPECT_EQ(ErrorOf([&] { ReadText(c, EditItems(text, "Axis", "Version", "199")); }),
            "ijSwingAxisBase: Unsupported file version 199 of calibration file");
  // In the version the axis writes, the compensation items are mandatory; only version 200 may
  // lack them.
  EXPECT_EQ(ErrorOf([&] { ReadText(c, EditItems(text, "Axis", "Compensate_angle_coef_1", nullptr)); }),
            "The XML-field Calibrations/Axis/Compensate_angle_coef_1 does not exist.");
  EXPECT_EQ(ErrorOf([&] { ReadText(c, EditItems(text, "Axis", "Offset_x", nullptr)); }),
            "The XML-field Calibrations/Axis/Offset_x does not exist.");
  EXPECT_FALSE(c.Valid);
  // The text describes order 2, so order 1 here shows that none of the three failed reads was
  // applied in part.
  EXPECT_EQ(c.TaylorOrder, 1);
  EXPECT_EQ(c.Offset.X, 21.5);
}

// ---------------------------------------------------------------------------
// Lags, dot plates, summary

TEST(AxisLag, ItemsRoundTripAndVersion) {
  TzeRotationLag r;
  EXPECT_TRUE(r.Valid);
  EXPECT_EQ(r.Lag, 0);
  r.Lag = -0.0123456789;
  const std::string text = Written(r);
  EXPECT_NE(text.find("<Lag>-0.012345678900</Lag>"), std::string::npos) << text;
  TzeLinearLag l;
  l.Valid = false;
  // The text came from a rotation lag and is read by a linear one: both share one item format and
  // one version check.
  ReadText(l, WithCommaDecimals(text));
  EXPECT_TRUE(l.Valid);
  EXPECT_EQ(l.Lag, -0.0123456789);
  l.Valid = false;
  EXPECT_EQ(ErrorOf([&] { ReadText(l, EditItems(text, "Axis", "Version", "100")); }),
            "zeLagBaseUnit: Version of calibration file is 100, it should be 200");
  EXPECT_EQ(ErrorOf([&] { ReadText(l, EditItems(text, "Axis", "Lag", nullptr)); }),
            "The XML-field Calibrations/Axis/Lag does not exist.");
  EXPECT_FALSE(l.Valid);
}

TEST(DotPlate, MissingNodeGivesTheQuarterTurnsAlone) {
  TXMLHandler h;
  TijDotPlateTransform d;
  d.RotX = 5;
  // An empty node is not an error here, unlike a node with a missing item: the angles and offsets
  // are cleared, including the 5 set before.
  d.ReadFromXML(h, {});
  EXPECT_EQ(d.RotX, 0);
  EXPECT_EQ(d.ZOffset, 0);
  // The angle is three quarter turns in radians, 3 * pi / 2, about y. With zero angles the
  // rotation is therefore not the identity.
  const TMatrix3x3f turn = AxisAngleMatrix3x3f({0, 1, 0}, 4.712389f);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(d.Rotation[r][c], turn[r][c], 1e-7);
}

TEST(DotPlate, ItemsRoundTripAndRotationIsOrthonormal) {
  TijDotPlateTransform d;
  d.RotX = 12.5;
  d.RotZ = -3.25;
  d.XOffset = 1.5;
  d.ZOffset = -7;
  // Rotation is derived from the angles and has to be rebuilt after they are assigned; reading
  // does this itself, as the exact comparison below shows.
  d.UpdateRotation();
  const std::string text = Written(d);
  TijDotPlateTransform b;
  ReadText(b, text);
  EXPECT_EQ(b.RotX, 12.5);
  EXPECT_EQ(b.RotZ, -3.25);
  EXPECT_EQ(b.XOffset, 1.5);
  EXPECT_EQ(b.ZOffset, -7);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(b.Rotation[r][c], d.Rotation[r][c]);
      double dot = 0;
      // Multiplying in double keeps rounding in the sum out of the check, so the tolerance covers
      // just the float entries. Rows must have length 1 and be perpendicular to each other.
      for (int k = 0; k < 3; ++k) dot += double(d.Rotation[r][k]) * d.Rotation[c][k];
      EXPECT_NEAR(dot, r == c ? 1 : 0, 1e-6);
    }
  EXPECT_EQ(ErrorOf([&] { ReadText(b, EditItems(text, "Axis", "DotPlate_ZOffset", nullptr)); }),
            "The XML-field Calibrations/Axis/DotPlate_ZOffset does not exist.");
  EXPECT_EQ(b.RotX, 12.5);
}

TEST(CalibrationSummary, NewSummaryHasNoLagResults) {
  TijCalibrationSummary s;
  // A standard deviation cannot be negative, so -1 marks a lag without a result and stays distinct
  // from a perfect fit of 0.
  EXPECT_EQ(s.LinearLagStdDev, -1);
  EXPECT_EQ(s.RotationLagStdDev, -1);
  EXPECT_EQ(s.GravikVersion, "");
  s.SetLinearLagStdDev(0.5);
  s.SetGravikVersion("3.1");
  EXPECT_EQ(s.LinearLagStdDev, 0.5);
  EXPECT_EQ(s.GravikVersion, "3.1");
}

}  // namespace
