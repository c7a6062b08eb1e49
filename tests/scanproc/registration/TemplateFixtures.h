#pragma once
// The template of the template registration tests: the closed
// impression-like body along X with its design splines (two closed register
// cuts round the body, the centre-line and register dots) and a known
// function of position stored in the v texture coordinate; and scans made
// from it by a rigid pose and a mild deformation, vertex for vertex.

#include <cmath>

#include "bench/ImpressionShape.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

namespace templtest {

constexpr int kRings = 40, kSegments = 48;

// The value the template carries; slow, so that a registration error of a
// tenth of a millimetre changes it by less than 1e-3.
inline float TemplateValue(const TVector3f& p) { return 0.004f * p.X + 0.002f * p.Y - 0.05f; }

inline TVector3f RingPoint(const TSysModel& m, int ring, int segment) {
  const TSysVertex* v = m.Vertices.First->Next;
  for (int k = 0; k < (ring - 1) * kSegments + segment; ++k) v = v->Next;
  return v->Position();
}

// A closed spline round the body through the middles of the quads between
// Ring and the next ring (a curve through mesh vertices is a poor test of a
// trace).
inline void AddRingSpline(TSysModel& m, const char* name, int ring, bool reversed) {
  auto* s = new TSysSpline();
  s->Name = name;
  for (int k = 0; k < kSegments; k += 4) {
    const int j = reversed ? kSegments - 1 - k : k;
    const TVector3f a = VectorAdd3f(RingPoint(m, ring, j), RingPoint(m, ring + 1, (j + 1) % kSegments));
    s->AddPoint(VectorScale3f(a, 0.5f));
  }
  s->SetClosed(true);
  m.Splines->Add(s);
}

inline void AddDot(TSysModel& m, const char* name, const TVector3f& p) {
  auto* s = new TSysSpline();
  s->Name = name;
  s->AddPoint(p);
  m.Splines->Add(s);
}

// Bare: the body alone, as the scans are made.
inline void MakeTemplate(TSysModel& m, bool bare = false) {
  benchscan::MakeImpression(m, kRings, kSegments);
  if (bare) return;
  for (TSysFacet* f : m.Facets) {
    TVector2f uv[3];
    for (int i = 0; i < 3; ++i) uv[i] = {0.25f, 0.5f + TemplateValue(f->Vertex[i]->Position()) / 2};
    f->SetTexCoords(new TSysTexture(0, uv[0], uv[1], uv[2]));
  }
  // Both cuts keep the band between them.
  AddRingSpline(m, "RegisterCutTop", 10, false);
  AddRingSpline(m, "RegisterCutBottom", 30, true);
  AddDot(m, "CenterLineDot", RingPoint(m, 20, 0));
  AddDot(m, "RegisterDot", RingPoint(m, 5, 12));
}

// The template body bent a little (up to 0.02 mm) and then moved by Pose.
inline void MakeScan(TSysModel& m, const TMatrix4x4f& pose) {
  MakeTemplate(m, true);
  for (TSysVertex* v : m.Vertices) {
    TVector3f p = v->Position();
    p.Y += 0.02f * std::sin(0.2f * p.X);
    p.Z += 0.015f * std::cos(0.15f * p.X + 0.5f);
    v->SetPosition(PointTransform4x4f(p, pose));
  }
  m.RecalcNormals(nullptr, true, true);
}

}  // namespace templtest
