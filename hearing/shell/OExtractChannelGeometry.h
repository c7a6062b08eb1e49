#pragma once
// Small geometry shared by the ear channel's tracing and placement files:
// turns, transform parts, the nearest contour's long axis and plane cuts.

#include <cmath>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/lyPCAUnit.h"
#include "geometry/voSliceUnit.h"
#include "meshops/wyPlaneCutComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/PointerList.h"

namespace extractchannel_detail {

constexpr double kPi = 3.14159265358979323846;
constexpr float kFarAway = 1000000.0f;

// Right-handed turn of V about the unit Axis by Angle (radians).
inline TVector3f TurnAbout(const TVector3f& V, const TVector3f& Axis, double Angle) {
  const double c = std::cos(Angle), s = std::sin(Angle);
  const TVector3d v = Vector3fTo3d(V), k = Vector3fTo3d(Axis);
  const double kv = k.X * v.X + k.Y * v.Y + k.Z * v.Z;
  const TVector3d kxv{k.Y * v.Z - k.Z * v.Y, k.Z * v.X - k.X * v.Z, k.X * v.Y - k.Y * v.X};
  return Vector3dTo3f({v.X * c + kxv.X * s + k.X * kv * (1 - c), v.Y * c + kxv.Y * s + k.Y * kv * (1 - c),
                       v.Z * c + kxv.Z * s + k.Z * kv * (1 - c)});
}

// The transform's rotation applied to V (translation left out).
inline TVector3f RotationOf(const TMatrix4x4f& T, const TVector3f& V) { return VectorRotate4x4f(V, T); }

// T's rotation turned in world axes about the unit Axis by Angle; the
// translation stays.
inline void TurnTransform(TMatrix4x4f& T, const TVector3f& Axis, double Angle) {
  for (int c = 0; c < 3; ++c) {
    const TVector3f col = TurnAbout({T[0][c], T[1][c], T[2][c]}, Axis, Angle);
    T[0][c] = col.X;
    T[1][c] = col.Y;
    T[2][c] = col.Z;
  }
}

inline TVector3f TranslationOf(const TMatrix4x4f& T) { return {T[0].W, T[1].W, T[2].W}; }

inline void SetTranslation(TMatrix4x4f& T, const TVector3f& P) {
  T[0].W = P.X;
  T[1].W = P.Y;
  T[2].W = P.Z;
}

// Each contour's PCA: the centre and first axis of the contour whose PCA
// centre lies nearest to P. False for an empty layer.
inline bool NearestContourAxis(const TvoSliceLayer& Layer, const TVector3f& P, TVector3f& Axis) {
  float best = kFarAway;
  bool found = false;
  for (const TvoSlice* slice : Layer) {
    TList points;
    std::vector<std::unique_ptr<TSysVertex>> owned;
    owned.reserve(size_t(slice->Count));
    for (const TvoSliceVertex* v : *slice) {
      owned.push_back(std::make_unique<TSysVertex>(v->Position));
      points.Add(owned.back().get());
    }
    TVector3f centre, a1, a2, a3;
    float e1 = 0, e2 = 0, e3 = 0;
    CalcPCAOfPoints(points, centre, e1, e2, e3, a1, a2, a3, /*DoubleCentre=*/false);
    const float d = VectorDistance3f(centre, P);
    if (d < best) {
      best = d;
      Axis = a1;
      found = true;
    }
  }
  return found;
}

// The model cut by the plane through Q with normal N (the side the normal
// points to removed), into a new model.
inline std::unique_ptr<TSysModel> CutByPlane(TSysModel& Model, const TVector3f& Q, const TVector3f& N) {
  auto out = std::make_unique<TSysModel>();
  TwyPlaneCutComponentA cut;
  cut.Selection = false;
  cut.MergeDistance = 0.001f;
  cut.PlaneCutType = pct_Normal;
  cut.RoughCut = false;
  cut.PlanePoint = Q;
  cut.PlaneNormal = N;
  cut.IModel = &Model;
  cut.OModel = out.get();
  if (cut.Execute() != 0) out->Clear();
  return out;
}

inline TVector3f VertexCentre(const TSysModel& Model) {
  double sx = 0, sy = 0, sz = 0;
  int64_t n = 0;
  for (const TSysVertex* v : Model.Vertices) {
    sx += v->X;
    sy += v->Y;
    sz += v->Z;
    ++n;
  }
  if (n == 0) return {};
  return {float(sx / double(n)), float(sy / double(n)), float(sz / double(n))};
}

}  // namespace extractchannel_detail
