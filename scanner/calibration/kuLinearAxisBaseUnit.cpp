// The linear axis: the Taylor model, its tables, the fit parameters, the
// calibration items and the report.

#include "scanner/calibration/kuLinearAxisBaseUnit.h"

#include <cmath>
#include <optional>

#include "foundation/math/wyMath3DUnit.h"
#include "foundation/persistence/XMLUtilUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/NumberText.h"
#include "platform/Reflection.h"
#include "platform/StringList.h"
#include "scanner/calibration/CalibrationXMLUnit.h"

// Turns an axis position x into a rotation and shift by evaluating a polynomial, and serves the
// result quickly through two sampled tables. SetParameters, ReadItems, Reset and SetOrder change
// the model and end with BuildTables, which samples TransformAt into forward_ and its inverse into
// inverse_. The maps interpolate in those tables and fall back to the exact transform outside
// their range. TaylorOrder decides which terms take part in evaluation, fitting, storage and text.
// Code that writes the model fields directly must call BuildTables before mapping points.
WB_REGISTER_CLASS(TkuLinearAxisBase);

namespace {

constexpr const char* kLinearAxisBaseUnit = "kuLinearAxisBase";
// Two direction slopes, a length from order 1 on, and three values per Taylor group: order 4 has
// four groups, so 2 + 1 + 4 * 3 = 15.
constexpr int32_t kParameterCounts[7] = {2, 3, 6, 9, 15, 9, 12};

bool HasSecondOrder(uint8_t order) { return order >= 2 && order <= 6; }
bool HasThirdOrder(uint8_t order) { return order == 3 || order == 4; }
bool HasFirstRot(uint8_t order) { return order >= 4 && order <= 6; }
bool HasSecondRot(uint8_t order) { return order == 4 || order == 6; }

// One Taylor group: the _x, _y and _z elements of Name, taken only when all
// three are present.
bool ReadGroup(const TXMLHandler& handler, pugi::xml_node node, const std::string& name, TVector3d& v) {
  // All three elements are looked up before one is read, so a partial group leaves v as it was.
  for (const char* axis : {"_x", "_y", "_z"})
    if (!handler.FindChild(node, name + axis, 0)) return false;
  v = {XMLReadFloat(name + "_x", handler, node), XMLReadFloat(name + "_y", handler, node),
       XMLReadFloat(name + "_z", handler, node)};
  return true;
}

void WriteGroup(TXMLHandler& handler, pugi::xml_node node, const std::string& name, const TVector3d& v) {
  CalibrationWriteReal(handler, node, name + "_x", v.X);
  CalibrationWriteReal(handler, node, name + "_y", v.Y);
  CalibrationWriteReal(handler, node, name + "_z", v.Z);
}

std::string Triple(const char* pattern, const TVector3d& v) { return Format(pattern, {v.X, v.Y, v.Z}); }

}  // namespace

TkuLinearAxisBase::TkuLinearAxisBase() : forward_(TableSize), inverse_(TableSize) {
  SetOrder(2);
  Optimize = true;
}

int32_t TkuLinearAxisBase::ParameterCount() const {
  if (!Optimize || TaylorOrder > 6) return 0;
  return kParameterCounts[TaylorOrder];
}

void TkuLinearAxisBase::GetParameters(TParameterVector& v, int32_t index) const {
  if (!Optimize) return;
  const size_t at = PrepareParameterSlots(v, index, static_cast<size_t>(ParameterCount()), kLinearAxisBaseUnit);
  if (TaylorOrder > 6) return;
  // The direction is stored as two slopes against X, so Orientation.X must not be 0. Orientation
  // (2, 0.2, 0.1) gives 0.1 and 0.05.
  v[at] = Orientation.Y / Orientation.X;
  v[at + 1] = Orientation.Z / Orientation.X;
  if (TaylorOrder >= 1) v[at + 2] = Length;
  // Scales the small coefficients up, and SetParameters undoes it with the reciprocals: a
  // SecondOrder.X of 0.00002 is stored as 0.2.
  auto put = [&](size_t from, const TVector3d& term, double scale) {
    v[at + from] = scale * term.X;
    v[at + from + 1] = scale * term.Y;
    v[at + from + 2] = scale * term.Z;
  };
  if (HasSecondOrder(TaylorOrder)) put(3, SecondOrder, 10000);
  if (HasThirdOrder(TaylorOrder)) put(6, ThirdOrder, 1000000);
  // Only order 4 has both third-order and angle terms, so its angles start at slot 9; orders 5 and
  // 6 put them at slot 6.
  if (TaylorOrder == 4) {
    put(9, FirstOrderRot, 10000);
    put(12, SecondOrderRot, 1000000);
  } else if (HasFirstRot(TaylorOrder)) {
    put(6, FirstOrderRot, 10000);
    if (TaylorOrder == 6) put(9, SecondOrderRot, 1000000);
  }
}

bool TkuLinearAxisBase::SetParameters(const TParameterVector& v, int32_t index) {
  if (!Optimize) return false;
  const bool changed =
      RecordParameters(lastParameters_, v, index, static_cast<size_t>(ParameterCount()), kLinearAxisBaseUnit);
  if (TaylorOrder > 6) return changed;
  const size_t at = static_cast<size_t>(index);
  // Rebuilds the unit direction from the slopes, then stretches it by the length. Slopes 0.75 and
  // 0 with length 2 give u = (0.8, 0.6, 0) and Orientation (1.6, 1.2, 0). Order 0 has no length
  // slot and leaves Length alone.
  const TVector3d u = VectorNormalize3d({1, v[at], v[at + 1]});
  if (TaylorOrder == 0) {
    Orientation = u;
  } else {
    Length = v[at + 2];
    Orientation = {Length * u.X, Length * u.Y, Length * u.Z};
  }
  auto take = [&](size_t from, double scale) {
    return TVector3d{scale * v[at + from], scale * v[at + from + 1], scale * v[at + from + 2]};
  };
  if (HasSecondOrder(TaylorOrder)) SecondOrder = take(3, 0.0001);
  if (HasThirdOrder(TaylorOrder)) ThirdOrder = take(6, 0.000001);
  if (TaylorOrder == 4) {
    FirstOrderRot = take(9, 0.0001);
    SecondOrderRot = take(12, 0.000001);
  } else if (HasFirstRot(TaylorOrder)) {
    FirstOrderRot = take(6, 0.0001);
    if (TaylorOrder == 6) SecondOrderRot = take(9, 0.000001);
  }
  BuildTables();
  return changed;
}

void TkuLinearAxisBase::Reset() {
  Orientation = {1, 0, 0};
  Length = 1;
  SecondOrder = ThirdOrder = FirstOrderRot = SecondOrderRot = {};
  Valid = true;
  BuildTables();
}

// Terms the new order does not use keep their values and count again once a later order uses them.
void TkuLinearAxisBase::SetOrder(uint8_t order) {
  TaylorOrder = order;
  BuildTables();
}

// Length keeps its value as well. Inside the table range the maps follow the new direction only
// after a call that rebuilds the tables.
void TkuLinearAxisBase::SetOrientation(const TVector3d& o) {
  Orientation = o;
  TaylorOrder = 1;
  Valid = true;
}

TVector3d TkuLinearAxisBase::Displacement(double x) const {
  TVector3d d{x * Orientation.X, x * Orientation.Y, x * Orientation.Z};
  if (HasSecondOrder(TaylorOrder)) {
    const double x2 = x * x;
    d = {d.X + x2 * SecondOrder.X, d.Y + x2 * SecondOrder.Y, d.Z + x2 * SecondOrder.Z};
  }
  if (HasThirdOrder(TaylorOrder)) {
    const double x3 = x * x * x;
    d = {d.X + x3 * ThirdOrder.X, d.Y + x3 * ThirdOrder.Y, d.Z + x3 * ThirdOrder.Z};
  }
  return d;
}

TVector3d TkuLinearAxisBase::Angles(double x) const {
  TVector3d e{x * FirstOrderRot.X, x * FirstOrderRot.Y, x * FirstOrderRot.Z};
  if (HasSecondRot(TaylorOrder)) {
    const double x2 = x * x;
    e = {e.X + x2 * SecondOrderRot.X, e.Y + x2 * SecondOrderRot.Y, e.Z + x2 * SecondOrderRot.Z};
  }
  return e;
}

TMatrix4x4d TkuLinearAxisBase::TransformAt(double x) const {
  TMatrix4x4d m = IdentityMatrix4x4d;
  if (HasFirstRot(TaylorOrder)) {
    const TVector3d e = Angles(x);
    m = EulerToMatrix4x4d(e.X, e.Y, e.Z);
  }
  const TVector3d d = Displacement(x);
  // Written after the rotation has filled the matrix, since that assignment replaces all of it. At
  // x = 0 the shift and the angles vanish.
  m[0].W = -d.X;
  m[1].W = -d.Y;
  m[2].W = -d.Z;
  return m;
}

void TkuLinearAxisBase::BuildTables() {
  // The point maps reuse a cached matrix when x repeats, so without this the old model would live
  // on for that x.
  forwardCache_ = {};
  inverseCache_ = {};
  // This is 80 / 999: the 1000 entries bound 999 intervals, so entry 0 lies at -40 and entry 999
  // at 40.
  TableStep = 0.08008008008008008;
  TableInvStep = 1 / TableStep;
  for (int32_t i = 0; i < TableSize; ++i) {
    const size_t k = static_cast<size_t>(i);
    forward_[k] = TransformAt(i * TableStep - 40);
    inverse_[k] = forward_[k];
    MatrixInvert4x4d(inverse_[k]);
  }
}

// The table and the cache must belong together, since the cache does not record which table filled
// it.
bool TkuLinearAxisBase::CacheInterpolated(const std::vector<TMatrix4x4d>& table, TTableCache& cache, double x) const {
  bool inside = false;
  const TMatrix4x4d m = Interpolate(table, x, inside);
  if (!inside) return false;
  cache.Map = PointMapOf(m);
  cache.X = x;
  return true;
}

TMatrix4x4d TkuLinearAxisBase::Interpolate(const std::vector<TMatrix4x4d>& table, double x, bool& inside) const {
  size_t i;
  double t;
  inside = TablePosition(x, i, t);
  // Here i and t are unset. Otherwise i is at most 998, so entry i + 1 exists: x = 0 gives a =
  // 499.5, hence i = 499 and t = 0.5.
  if (!inside) return {};
  const TMatrix4x4d &m0 = table[i], &m1 = table[i + 1];
  return {LerpRow(m0[0], m1[0], t), LerpRow(m0[1], m1[1], t), LerpRow(m0[2], m1[2], t), {0, 0, 0, 1}};
}

TMatrix4x4d TkuLinearAxisBase::ForwardTransformAt(double x) const {
  bool inside = false;
  const TMatrix4x4d m = Interpolate(forward_, x, inside);
  return inside ? m : TransformAt(x);
}

// Interpolates inverted entries instead of inverting an interpolated matrix, so with angle terms
// it undoes ForwardTransformAt only approximately between entries.
TMatrix4x4d TkuLinearAxisBase::InverseTransformAt(double x) const {
  bool inside = false;
  TMatrix4x4d m = Interpolate(inverse_, x, inside);
  if (inside) return m;
  m = TransformAt(x);
  MatrixInvert4x4d(m);
  return m;
}

// ---------------------------------------------------------------------------
// Calibration items

void TkuLinearAxisBase::ReadFromXML(const TXMLHandler& handler, pugi::xml_node node) {
  // Read into a copy, so that a document failing halfway leaves the axis as
  // it was.
  TkuLinearAxisBase read(*this);
  read.ReadItems(handler, node);
  *this = std::move(read);
}

void TkuLinearAxisBase::ReadItems(const TXMLHandler& handler, pugi::xml_node node) {
  const std::string version = handler.ReadRequiredText(node, "Version", 0);
  const std::optional<int64_t> number = ParseInt(version);
  if (!number || *number != 200)
    throw Exception("kuLinearAxisBase: Version of calibration file is " + TextExcerpt(version) + ", it should be 200");
  // Zeroes the Taylor terms first, so that groups absent from the document do not keep values of
  // the previous model.
  Reset();
  Orientation = {XMLReadFloat("Orientation_x", handler, node), XMLReadFloat("Orientation_y", handler, node),
                 XMLReadFloat("Orientation_z", handler, node)};
  Length = VectorLength3d(Orientation);
  const bool second = ReadGroup(handler, node, "SecondOrder", SecondOrder);
  const bool third = ReadGroup(handler, node, "ThirdOrder", ThirdOrder);
  const bool firstRot = ReadGroup(handler, node, "FirstOrderRot", FirstOrderRot);
  const bool secondRot = ReadGroup(handler, node, "SecondOrderRot", SecondOrderRot);
  // The more demanding combinations are tested first, because a looser one would match them too.
  // Second, third and first rotation groups without the second rotation group give order 5, which
  // ignores the third-order term. Without SecondOrder the result is order 1, whatever else is
  // present.
  if (second && third && firstRot && secondRot)
    TaylorOrder = 4;
  else if (second && firstRot && secondRot)
    TaylorOrder = 6;
  else if (second && firstRot)
    TaylorOrder = 5;
  else if (second && third)
    TaylorOrder = 3;
  else if (second)
    TaylorOrder = 2;
  else
    TaylorOrder = 1;
  Valid = true;
  BuildTables();
}

// ReadItems infers the order from the groups written here. Orders 0 and 1 write the same items, so
// both read back as 1.
void TkuLinearAxisBase::WriteToXML(TXMLHandler& handler, pugi::xml_node node) const {
  CalibrationWriteText(handler, node, "Version", "200");
  WriteGroup(handler, node, "Orientation", Orientation);
  if (HasSecondOrder(TaylorOrder)) WriteGroup(handler, node, "SecondOrder", SecondOrder);
  if (HasThirdOrder(TaylorOrder)) WriteGroup(handler, node, "ThirdOrder", ThirdOrder);
  if (HasFirstRot(TaylorOrder)) WriteGroup(handler, node, "FirstOrderRot", FirstOrderRot);
  if (HasSecondRot(TaylorOrder)) WriteGroup(handler, node, "SecondOrderRot", SecondOrderRot);
}

// ---------------------------------------------------------------------------
// Texts

void TkuLinearAxisBase::AppendParameterText(std::string& s) const {
  s += Format(" LinearOrientation %.4f ; %.4f ; %.4f ;Length %.4f",
              {Orientation.X, Orientation.Y, Orientation.Z, VectorLength3d(Orientation)});
  if (HasSecondOrder(TaylorOrder)) s += Triple(" Taylor Model, Second Order Par %.6f, %.6f, %.6f", SecondOrder);
  if (HasThirdOrder(TaylorOrder)) s += Triple(" Taylor Model, Third Order Par %.4f, %.4f, %.4f", ThirdOrder);
  if (HasFirstRot(TaylorOrder)) s += Triple(" Taylor Model, Rot Par %.4f, %.4f, %.4f", FirstOrderRot);
  if (HasSecondRot(TaylorOrder)) s += Triple(" Taylor Model, Second Rot Par %.4f, %.4f, %.4f", SecondOrderRot);
}

void TkuLinearAxisBase::WriteReport(TStringList& lines) const {
  lines.Add(Format(" LinearOrientation %.4f ; %.4f ; %.4f ;Length %.4f",
                   {Orientation.X, Orientation.Y, Orientation.Z, VectorLength3d(Orientation)}));
  // Prints the stored Length, while the line above measures Orientation. The two agree after a
  // read and can differ after SetOrientation.
  lines.Add(Format(" Linear Scale Factor %.4f", {Length}));
  if (HasSecondOrder(TaylorOrder)) lines.Add(Triple(" Taylor Model, Second Order Par %.6f, %.6f, %.6f", SecondOrder));
  if (HasThirdOrder(TaylorOrder)) lines.Add(Triple(" Taylor Model, Third Order Par %.4f, %.4f, %.4f", ThirdOrder));
  if (HasFirstRot(TaylorOrder)) lines.Add(Triple(" Taylor Model, Rot Par %.6f, %.6f, %.6f", FirstOrderRot));
  if (HasSecondRot(TaylorOrder)) lines.Add(Triple(" Taylor Model, Second Rot Par %.6f, %.6f, %.6f", SecondOrderRot));
}
