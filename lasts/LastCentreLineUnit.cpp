// The machine line, the centre lines and the standard alignment of a last.

#include "lasts/LastCentreLineUnit.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "geometry/niUtilUnit.h"
#include "lasts/LastCurveUnit.h"
#include "lasts/LastMeasurementDefinitionsUnit.h"
#include "lasts/LastMeasuresUnit.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Exceptions.h"

namespace {

const char* const kNoCurves = "Error: Unable to find top or bottom spline";
const TVector3f kAxisX{1, 0, 0};

// Copies the points where the curve meets the plane through P with normal N and frees the list; no
// list gives an empty result.
std::vector<TVector3f> Crossings(const TSysSpline& Curve, const TVector3f& P, const TVector3f& N) {
  std::vector<TVector3f> r;
  TList* xs = SplinePlaneIntersections(Curve, P, N);
  for (int32_t i = 0; xs && i < xs->Count(); ++i) {
    TVector3f x;
    PointListItem(*xs, i, x);
    r.push_back(x);
  }
  FreePointList(xs);
  return r;
}

struct TLastCurves {
  TSysSpline* Top;
  TSysSpline* Feather;
};

TLastCurves NeedCurves(TSysModel* Model, const char* Message) {
  TLastCurves c{FindLastCurve(Model, "topCrv"), FindLastCurve(Model, "feathCrv")};
  if (!c.Top || !c.Feather) throw Exception(Message);
  return c;
}

// Summed in double to keep rounding small over many points; a curve without points gives the
// origin instead of a division by zero.
TVector3f MeanOfPoints(const TSysSpline& S) {
  TVector3d sum{0, 0, 0};
  for (const TSysVertex* v : S.Points()) sum = VectorAdd3d(sum, Vector3fTo3d(v->Position()));
  return Vector3dTo3f(VectorScale3d(sum, 1.0 / std::max(1, S.PointCount)));
}

float ClosedLength(const TSysSpline& S) {
  float len = 0;
  for (const TSysVertex* v : S.Points()) len += VectorDistance3f(v->Position(), S.NextPoint(v)->Position());
  return len;
}

float ArcAt(const TSysSpline& S, const TVector3f& P) {
  TSysVertex* v = nullptr;
  float dist = 0, len = 0;
  TVector3f q;
  ClosestPointOnSplineEx(S, P, v, dist, len, q);
  return len;
}

// The shorter way round a closed curve between two arc positions: 5 and 95 on a length of 100 are
// 10 apart, not 90.
float ShorterArc(float A, float B, float Total) {
  const float d = std::fabs(A - B);
  return std::min(d, Total - d);
}

TVector3f Transformed(const TVector3f& P, const TMatrix4x4f& M) { return PointTransform4x4f(P, M); }

// Matrix := Next x Matrix: Next is applied after what Matrix already does.
void Then(TMatrix4x4f& Matrix, const TMatrix4x4f& Next) { Matrix = MatrixMultiply4x4f(Next, Matrix); }

TMatrix4x4f Translation(const TVector3f& V) { return TranslationMatrix4x4f(V.X, V.Y, V.Z); }

}  // namespace

// Uses the first two crossings. Dir runs from the second to the first, so its sign depends on the
// order of the crossings, and callers that need a certain side have to turn it themselves.
void GetBottomCrossingMidpoint(const TSysSpline& Curve, const TVector3f& PlanePoint, const TVector3f& PlaneNormal,
                               TVector3f& Dir, TVector3f& Mid) {
  const auto xs = Crossings(Curve, PlanePoint, PlaneNormal);
  if (xs.size() < 2) throw Exception("Error: Unable to find bottom spline intersections");
  Mid = VectorScale3f(VectorAdd3f(xs[0], xs[1]), 0.5f);
  Dir = VectorNormalize3f(VectorSub3f(xs[0], xs[1]));
}

// Near and Far are also input: their direction orders the crossings, and they keep their values
// when the plane misses the curve. Crossings at -3, 2 and 7 along that direction give Near the one
// at -3 and Far the one at 7; a single crossing becomes both.
void GetExtremeCrossings(const TSysSpline& Curve, const TVector3f& PlanePoint, const TVector3f& PlaneNormal,
                         TVector3f& Near, TVector3f& Far) {
  const auto xs = Crossings(Curve, PlanePoint, PlaneNormal);
  if (xs.empty()) return;
  const TVector3f d = VectorNormalize3f(VectorSub3f(Far, Near));
  float hi = -1000, lo = 1000;
  // The results wait in locals because a caller may pass the same variable as PlanePoint and Far;
  // writing Far inside the loop would move the origin of the later distances.
  TVector3f far = Far, near = Near;
  for (const TVector3f& x : xs) {
    const float t = VectorDot3f(VectorSub3f(x, PlanePoint), d);
    if (t > hi) {
      hi = t;
      far = x;
    }
    if (t < lo) {
      lo = t;
      near = x;
    }
  }
  Far = far;
  Near = near;
}

// Starts from the two feather points farthest apart and then improves the line pass by pass. With
// no iterations that first guess is the answer.
void FindMachineLine(TSysModel* Model, int32_t Iterations, TVector3f& HeelPoint, float ShoeSize, TVector3f& ToePoint,
                     TVector3f& Normal) {
  const TLastCurves c = NeedCurves(Model, kNoCurves);
  TSysVertex *a = nullptr, *b = nullptr;
  SplineFarthestPointPair(*c.Feather, a, b);
  // A curve whose points all coincide has no heel-to-toe direction.
  if (!a || !b || VectorDistance3f(a->Position(), b->Position()) <= 0) throw Exception("Error: Invalid bottom spline");
  const TVector3f k = MeanOfPoints(*c.Top);
  // The end nearer the mean of the top curve is taken as the heel; a tie goes to the first point
  // of the pair.
  const bool aNearer = VectorSqrDistance3f(a->Position(), k) <= VectorSqrDistance3f(b->Position(), k);
  HeelPoint = (aNearer ? a : b)->Position();
  ToePoint = (aNearer ? b : a)->Position();
  Normal = VectorNormalize3f(VectorCross3f(VectorSub3f(ToePoint, HeelPoint), VectorSub3f(k, HeelPoint)));
  // Size 42 gives 8, so the two cuts lie 8 and 12 ahead of the heel. The size has to be above 2
  // for them to lie ahead of it at all.
  const float e = (ShoeSize - 2) / 5;
  for (int32_t i = 0; i < Iterations; ++i) {
    const TVector3f q = VectorNormalize3f(VectorSub3f(ToePoint, HeelPoint));
    TVector3f d, m1, m2;
    GetBottomCrossingMidpoint(*c.Feather, VectorAdd3f(HeelPoint, VectorScale3f(q, e)), q, d, m1);
    GetBottomCrossingMidpoint(*c.Feather, VectorAdd3f(HeelPoint, VectorScale3f(q, 1.5f * e)), q, d, m2);
    // The new plane holds both cut midpoints and the top curve's mean. Where it meets the feather
    // curve are the next heel and toe, which change the cutting direction and so call for another
    // pass.
    Normal = VectorNormalize3f(VectorCross3f(VectorSub3f(m2, m1), VectorSub3f(k, m1)));
    GetExtremeCrossings(*c.Feather, m1, Normal, ToePoint, HeelPoint);
  }
}

// Shifts the toe in small steps until the feather curve runs equally far from it to both sides of
// a cut behind it. The heel moves along in a local copy, so the caller's heel stays as it was.
void FindSymmetricFrontCentre(TSysModel* Model, const TniLastMeasurementDefinitions* Definitions,
                              const TVector3f& HeelPoint, TVector3f& ToePoint, TVector3f& Normal,
                              int32_t* Repetitions) {
  const TLastCurves c = NeedCurves(Model, kNoCurves);
  const float a = GetOpticalSymDist(Definitions), scale = GetLastScalingFactor(Definitions);
  TVector3f k;
  c.Top->GetCenter(k);
  TVector3f o = HeelPoint;
  const float total = ClosedLength(*c.Feather);
  TVector3f savedToe = ToePoint, savedNormal = Normal;
  int32_t count = 0;
  // At most 101 passes. If the limit ends the loop, the values saved at the start of the last pass
  // are answered and its step is dropped.
  while (count < 101) {
    ++count;
    savedToe = ToePoint;
    savedNormal = Normal;
    const TVector3f u = VectorNormalize3f(VectorSub3f(ToePoint, o));
    TVector3f dir, mid;
    // Dir and mid are not used; the call raises when there are fewer than two crossings, which
    // makes reading xs[0] and xs[1] below valid.
    GetBottomCrossingMidpoint(*c.Feather, VectorSub3f(ToePoint, VectorScale3f(u, a / scale)), u, dir, mid);
    const auto xs = Crossings(*c.Feather, VectorSub3f(ToePoint, VectorScale3f(u, a / scale)), u);
    const float at = ArcAt(*c.Feather, ToePoint);
    const float d0 = ShorterArc(at, ArcAt(*c.Feather, xs[0]), total);
    const float d1 = ShorterArc(at, ArcAt(*c.Feather, xs[1]), total);
    if (std::fabs(d0 - d1) < 0.2f) break;
    // The toe moves towards the crossing with the longer arc: at 30 and 26 it goes towards the
    // first, which shortens the 30 and lengthens the 26.
    const TVector3f target = d0 > d1 ? xs[0] : xs[1];
    ToePoint = VectorAdd3f(ToePoint, VectorScale3f(VectorNormalize3f(VectorSub3f(target, ToePoint)), 0.2f));
    Normal = VectorNormalize3f(VectorCross3f(VectorSub3f(ToePoint, o), VectorSub3f(k, o)));
    // The step follows a straight chord and leaves the curve, so both ends are put back on it
    // through the new plane.
    GetExtremeCrossings(*c.Feather, o, Normal, ToePoint, o);
  }
  ToePoint = savedToe;
  Normal = savedNormal;
  if (Repetitions) *Repetitions = count;
}

void FindSymmetricCentreLine(TSysModel* Model, int32_t Iterations, const TVector3f& HeelPoint, float ShoeSize,
                             const TVector3f& ToePoint, TVector3f& B, TVector3f& A) {
  const TLastCurves c = NeedCurves(Model, kNoCurves);
  const TVector3f s = HeelPoint, r = ToePoint;
  const TVector3f u = VectorNormalize3f(VectorSub3f(r, s));
  const float e = (ShoeSize - 2) / 5;
  TVector3f topCentre;
  c.Top->GetCenter(topCentre);
  // Where the cut at this distance misses the top curve, the cut through the curve's centre is
  // taken instead; an exception from that one reaches the caller.
  auto midpoint = [&](float along, TVector3f& dir, TVector3f& mid) {
    try {
      GetBottomCrossingMidpoint(*c.Top, VectorAdd3f(s, VectorScale3f(u, along)), u, dir, mid);
    } catch (const Exception&) {
      GetBottomCrossingMidpoint(*c.Top, topCentre, u, dir, mid);
    }
  };
  TVector3f p3, p2, q, unused;
  midpoint(e, unused, p3);
  midpoint(e + 4, q, p2);
  TVector3f n = VectorNormalize3f(VectorCross3f(q, VectorSub3f(p3, p2)));
  // The cross product's sign depends on the order of the crossings; after this n points away from
  // the heel point, so subtracting a multiple of n goes into the last.
  if (VectorDot3f(VectorSub3f(s, p3), n) > 0) n = VectorScale3f(n, -1);

  const char* const noLine = "Unable to find symmetric front center line";
  // Walks the loop's two ends along the line through S and R.
  auto balance = [&](TSysSpline& g, const TVector3f& across, TVector3f& p, TVector3f& t, float step) {
    TVector3f centre;
    g.GetCenter(centre);
    p = t = {0, 0, 0};
    GetExtremeCrossings(g, centre, across, p, t);
    for (int32_t i = 0; i < Iterations; ++i) {
      const TVector3f w = VectorNormalize3f(VectorSub3f(p, t));
      TVector3f dir, m;
      // The sign of step picks the end that the cut starts from; either way the cut lies between
      // the ends, at t + 0.8 w or p - 0.8 w.
      GetBottomCrossingMidpoint(g, VectorAdd3f(step > 0 ? t : p, VectorScale3f(w, step)), w, dir, m);
      const TVector3f l = VectorNormalize3f(VectorCross3f(VectorSub3f(m, s), VectorSub3f(r, s)));
      GetExtremeCrossings(g, m, l, p, t);
    }
  };

  TSysSpline* g = nullptr;
  if (!PlaneSectionSpline(*Model, VectorSub3f(p3, VectorScale3f(n, 2)), n, g, false) || !g) throw Exception(noLine);
  std::unique_ptr<TSysSpline> gOwner(g);
  TVector3f h;
  // (H, B): H the heel side, B the toe side; the walk starts 0.8 behind B.
  balance(*g, VectorCross3f(n, u), h, B, 0.8f);
  gOwner.reset();

  // Tilts n backwards, against the heel-to-toe direction. For n = (0, 0, 1) and u = (1, 0, 0) the
  // double product is (-1, 0, 0), and n2 becomes (-0.71, 0, 0.71), a tilt of 45 degrees.
  const TVector3f n2 = VectorNormalize3f(VectorAdd3f(n, VectorCross3f(n, VectorCross3f(n, u))));
  TSysVertex* qv = nullptr;
  NearestControlPointToPlane(*c.Top, r, u, qv);
  if (!qv) throw Exception(noLine);
  const TVector3f qp = qv->Position();
  TSysSpline* g2 = nullptr;
  // Tries the depths 2, 4 and so on to 12 and keeps the first that yields a section.
  for (int t = 2; t <= 12 && !g2; t += 2)
    if (!PlaneSectionSpline(*Model, VectorSub3f(qp, VectorScale3f(n2, float(t))), n2, g2, false)) g2 = nullptr;
  if (!g2) throw Exception(noLine);
  std::unique_ptr<TSysSpline> g2Owner(g2);
  TVector3f t2;
  // (A, T2): the walk starts 0.8 ahead of A.
  balance(*g2, VectorCross3f(n2, u), A, t2, -0.8f);
  g2Owner.reset();
  // The plane through S, A and B puts both ends on the top curve itself; if it misses the curve,
  // they stay where the sections left them.
  GetExtremeCrossings(*c.Top, B, VectorCross3f(VectorSub3f(A, B), VectorSub3f(B, s)), A, B);
}

// Looks along w at the feather curve, finds the straight line that touches it from outside on the
// q side, and lays the new axis from the heel through the middle between that line and the
// opposite side.
void FindMachineCentreLine(TSysModel* Model, const TVector3f& HeelPoint, TVector3f& ToePoint, float ShoeSize,
                           TVector3f& Normal) {
  const TLastCurves c = NeedCurves(Model, kNoCurves);
  TVector3f o = HeelPoint;
  TVector3f p = VectorNormalize3f(VectorSub3f(ToePoint, o));
  Normal = p;
  TVector3f d, m;
  GetBottomCrossingMidpoint(*c.Feather, VectorAdd3f(o, VectorScale3f(p, (ShoeSize - 2) / 5)), p, d, m);
  TVector3f w = VectorCross3f(d, p);
  TVector3f topCentre;
  c.Top->GetCenter(topCentre);
  // Turning w towards the top curve makes q point to the same side whichever crossing came first.
  if (VectorDot3f(VectorSub3f(topCentre, o), w) < 0) w = VectorScale3f(w, -1);
  const TVector3f q = VectorCross3f(p, w);
  const TVector3f middle = VectorScale3f(VectorAdd3f(ToePoint, o), 0.5f);
  std::vector<TVector3f> pts;
  for (const TSysVertex* v : c.Feather->Points()) pts.push_back(v->Position());
  bool found = false;
  float best = 0;
  TVector3f bestP{}, bestR{}, bestN{};
  for (size_t i = 0; i < pts.size(); ++i) {
    if (VectorDot3f(VectorSub3f(pts[i], o), q) < 0) continue;
    for (size_t j = i + 1; j < pts.size(); ++j) {
      if (VectorDot3f(VectorSub3f(pts[j], o), q) < 0 || VectorDistance3f(pts[i], pts[j]) <= 1e-6f) continue;
      TVector3f n = VectorNormalize3f(VectorCross3f(VectorSub3f(pts[i], pts[j]), w));
      // With n on the q side, one signed test decides whether the whole curve lies on or behind
      // the line.
      if (VectorDot3f(n, q) < 0) n = VectorScale3f(n, -1);
      bool supporting = true;
      // The pair counts if no feather point lies in front of its line. Each pair may test every
      // point, so the time can grow with the cube of the point count.
      for (const TVector3f& v : pts)
        if (VectorDot3f(VectorSub3f(v, pts[i]), n) > 1e-6f) {
          supporting = false;
          break;
        }
      if (!supporting) continue;
      const float dist = std::fabs(VectorDot3f(VectorSub3f(middle, pts[i]), n));
      // Among several touching lines the one closest to the middle of heel and toe wins; on equal
      // distance the first found stays.
      if (!found || dist < best) {
        found = true;
        best = dist;
        bestP = pts[i];
        bestR = pts[j];
        bestN = n;
      }
    }
  }
  if (!found) throw Exception("Unable to find machine centre line");
  const TVector3f b = VectorDot3f(bestP, p) >= VectorDot3f(bestR, p) ? bestP : bestR;
  TSysVertex* cv = nullptr;
  // The plane is set 10000 out against q, so that the control point nearest to it is the curve's
  // outermost one on the other side. Without one, the axis goes through b.
  NearestControlPointToPlane(*c.Feather, VectorSub3f(middle, VectorScale3f(q, 10000)), bestN, cv);
  const TVector3f cp = cv ? cv->Position() : b;
  p = VectorNormalize3f(VectorSub3f(VectorScale3f(VectorAdd3f(b, cp), 0.5f), o));
  Normal = VectorCross3f(p, w);
  GetExtremeCrossings(*c.Feather, o, Normal, ToePoint, o);
}

void MachineCentreFrame(TSysModel* Model, TMatrix4x4f& Matrix, float ShoeSize) {
  // Called for its own message; FindMachineLine would otherwise raise a different text for the
  // same lack of curves.
  NeedCurves(Model, "Unable to find top and bottom splines");
  TVector3f h, t, n;
  FindMachineLine(Model, 4, h, ShoeSize, t, n);
  // Refines the toe and the normal; h remains the heel of the machine line, and the frame's origin
  // lies halfway between h and the new toe.
  FindSymmetricFrontCentre(Model, nullptr, h, t, n);
  const TVector3f x = VectorNormalize3f(VectorSub3f(t, h)), z = n, y = VectorCross3f(z, x);
  InverseMatrixFromAxes(x, y, z, Matrix, VectorScale3f(VectorAdd3f(t, h), 0.5f));
}

// Builds Matrix in steps: centre the last, roll it about X, then tilt it about Z and shift it in Y
// to the wanted heights. ToeSpringAngle from 1000 up and a negative ToeHeight ask for computed
// values, which are written back. Without a model the matrix is the identity and both stay as
// given.
void ComputeLastAlignment(TSysModel* Model, const TVector3f& ToeBall, const TVector3f& HeelBall, float HeelHeight,
                          float& ToeHeight, const TVector3f& MachineLineB, const TVector3f& MachineLineA,
                          float& ToeSpringAngle, float RotationOffset, float ShoeSize, TMatrix4x4f& Matrix) {
  Matrix = IdentityMatrix4x4f;
  if (!Model) return;
  std::unique_ptr<TSysSpline> f;
  if (const TSysSpline* whole = FindLastCurve(Model, "feathCrv"))
    f.reset(TSysSpline::CreateCopy(*whole, false));
  else if (const TSysSpline* in = FindLastCurve(Model, "inFeathCrv"), *out = FindLastCurve(Model, "outFeathCrv");
           in && out)
    f.reset(JoinFeatherCurves(*in, *out));
  const TVector3f u = VectorNormalize3f(VectorSub3f(MachineLineB, MachineLineA));
  TVector3f m = VectorScale3f(VectorAdd3f(MachineLineA, MachineLineB), 0.5f);
  if (f && f->PointCount > 0) {
    float lo = 1e30f, hi = -1e30f;
    for (const TSysVertex* v : f->Points()) {
      const float t = VectorDot3f(VectorSub3f(v->Position(), MachineLineA), u);
      lo = std::min(lo, t);
      hi = std::max(hi, t);
    }
    // The middle of the curve's extent along the machine line replaces the middle of the two given
    // points: an extent from -4 to 256 gives the point 126 ahead of MachineLineA.
    m = VectorAdd3f(MachineLineA, VectorScale3f(u, (lo + hi) / 2));
  }
  Then(Matrix, Translation(VectorScale3f(m, -1)));
  Then(Matrix, RotationBetweenVectors4x4f(kAxisX, u));

  if (ToeSpringAngle >= 1000) {
    float angle = 0;
    if (f) {
      TSysSpline moved;
      for (const TSysVertex* v : f->Points()) moved.AddPoint(Transformed(v->Position(), Matrix));
      moved.SetClosed(f->GetClosed());
      const auto xs = Crossings(moved, VectorAdd3f(MachineLineA, VectorScale3f(u, (ShoeSize - 2) / 10)), kAxisX);
      if (xs.size() >= 2) {
        // The direction is taken with Z not negative, so the angle stays within a quarter turn:
        // (0, 0.6, 0.8) gives acos 0.8, about 36.9 degrees, and a negative Y makes it negative.
        const TVector3f w = xs[0].Z <= xs[1].Z ? VectorNormalize3f(VectorSub3f(xs[1], xs[0]))
                                               : VectorNormalize3f(VectorSub3f(xs[0], xs[1]));
        angle = std::acos(std::clamp(w.Z, -1.0f, 1.0f));
        if (w.Y < 0) angle = -angle;
        // Turned that way the last may stand on its head: then turn it over.
        const TMatrix4x4f turned = MatrixMultiply4x4f(RotationMatrixX4x4f(std::sin(angle), std::cos(angle)), Matrix);
        double y = 0;
        for (const TSysVertex* v : Model->Vertices) y += Transformed(v->Position(), turned).Y;
        if (Model->Vertices.Count > 0 && y / Model->Vertices.Count < 0) angle += float(M_PI);
      }
    }
    ToeSpringAngle = angle;
  }
  // The offset goes into the roll but not into the ToeSpringAngle handed back.
  const float roll = ToeSpringAngle + RotationOffset;
  Then(Matrix, RotationMatrixX4x4f(std::sin(roll), std::cos(roll)));

  // Taken after the roll, since the heights below are measured in the rolled position.
  const TVector3f toe1 = Transformed(ToeBall, Matrix), heel1 = Transformed(HeelBall, Matrix);
  const TVector3f m1 = Transformed(m, Matrix);
  // For each vertex far enough ahead of the heel, takes the line through it that touches the
  // circle of radius HeelHeight round the heel point. The largest distance of the toe point from
  // such a line becomes ToeHeight, and 0 is the least.
  if (ToeHeight < 0) {
    ToeHeight = 0;
    for (const TSysVertex* vertex : Model->Vertices) {
      const TVector3f v = Transformed(vertex->Position(), Matrix);
      if (v.X <= heel1.X + HeelHeight) continue;
      const float ox = v.X - heel1.X, oy = v.Y - heel1.Y;
      const float t = std::hypot(ox, oy);
      if (t <= 1e-6f) continue;
      const float r = HeelHeight / t, w = std::sin(std::acos(std::clamp(r, -1.0f, 1.0f)));
      // The normal of that line. With HeelHeight 3, the heel at (0, 0) and a vertex at (5, 0), r =
      // 0.6 and w = 0.8 give (0.6, -0.8), and the line passes 3 from the heel. A toe at (4, 2)
      // then needs 0.6 + 1.6 = 2.2.
      TVector3f tn{r * ox + w * oy, -ox * w + r * oy, 0};
      tn = VectorNormalize3f(tn);
      ToeHeight = std::max(ToeHeight, (v.X - toe1.X) * tn.X + (v.Y - toe1.Y) * tn.Y);
    }
  }
  TVector3f v = VectorSub3f(toe1, heel1);
  v.Z = 0;
  float beta = 0;
  if (const float len = VectorLength3f(v); len != 0) {
    const float s = (ToeHeight - HeelHeight) / len;
    // Heights 15 and 5 over a length of 200 give a sine of 0.05, about 2.9 degrees. A height
    // difference greater than the length has no such angle, and the last is then left untilted.
    beta = std::fabs(s) > 1 ? 0.0f : std::asin(s);
  }
  Then(Matrix, Translation(VectorScale3f(m1, -1)));
  Then(Matrix, RotationBetweenVectors4x4f(kAxisX, v));
  Then(Matrix, RotationMatrixZ4x4f(std::sin(beta), std::cos(beta)));
  const TVector3f toe2 = Transformed(ToeBall, Matrix), heel2 = Transformed(HeelBall, Matrix);
  // The mean of both remaining errors splits what the tilt could not settle: if the toe lacks 4
  // and the heel 6, the shift is 5 and each ends 1 off.
  Then(Matrix, TranslationMatrixY4x4f(((ToeHeight - toe2.Y) + (HeelHeight - heel2.Y)) / 2));
}
