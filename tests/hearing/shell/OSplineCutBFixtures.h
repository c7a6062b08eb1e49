#pragma once
// The intersection cut tests' full-concha pair: a tube (the impression,
// radius 5 about the y axis) joined with a wide disc (the concha top,
// radius 15, from y = 0 up), so that the seam is the circle of radius 5 at
// y = 0, a concave right-angled crease; and the two references it was
// joined from.

#include <cmath>
#include <memory>
#include <vector>

#include "model/core/kuSysCoreUnit.h"

namespace splinecutbfix {

inline constexpr int kSplineCutBSegments = 96;
inline constexpr float kSeamRadius = 5.0f;
inline constexpr float kTopRadius = 15.0f;

// One ring of a profile: radius, height and how far (in segments) its
// vertices are turned about the axis.
struct TSplineCutBRing {
  float R;
  float Y;
  double Turn = 0;
};

// A profile revolved about y; rings with R = 0 become poles. The facets face
// outward (checked by the signed volume).
inline std::unique_ptr<TSysModel> SplineCutBRevolve(const std::vector<TSplineCutBRing>& profile) {
  auto m = std::make_unique<TSysModel>();
  std::vector<std::vector<TSysVertex*>> rings;
  for (const auto& [r, y, turn] : profile) {
    std::vector<TSysVertex*> ring;
    if (r == 0) {
      ring.push_back(m->AddVertex({0, y, 0}));
    } else {
      for (int k = 0; k < kSplineCutBSegments; ++k) {
        const double a = 2 * M_PI * (k + turn) / kSplineCutBSegments;
        ring.push_back(m->AddVertex({float(r * std::cos(a)), y, float(r * std::sin(a))}));
      }
    }
    rings.push_back(ring);
  }
  for (size_t i = 0; i + 1 < rings.size(); ++i) {
    const auto& a = rings[i];
    const auto& b = rings[i + 1];
    for (int k = 0; k < kSplineCutBSegments; ++k) {
      const size_t l = size_t((k + 1) % kSplineCutBSegments), kk = size_t(k);
      if (a.size() == 1) {
        m->AddFacet(a[0], b[kk], b[l]);
      } else if (b.size() == 1) {
        m->AddFacet(a[kk], b[0], a[l]);
      } else {
        m->AddFacet(a[kk], b[kk], b[l]);
        m->AddFacet(a[kk], b[l], a[l]);
      }
    }
  }
  double volume = 0;
  for (TSysFacet* f : m->Facets) {
    const TVector3f p = f->Vertex[0]->Position(), q = f->Vertex[1]->Position(), s = f->Vertex[2]->Position();
    volume += p.X * (q.Y * s.Z - q.Z * s.Y) - p.Y * (q.X * s.Z - q.Z * s.X) + p.Z * (q.X * s.Y - q.Y * s.X);
  }
  if (volume < 0) m->FlipNormals();
  m->RecalcNormals(nullptr, true, true);
  return m;
}

// The joined model and the two references it was made of.
struct TSplineCutBModels {
  // The rings beside the seam are turned a little, so that no cross-section
  // of the crease runs exactly along edges.
  std::unique_ptr<TSysModel> Joined = SplineCutBRevolve({{0, -20},
                                                         {kSeamRadius, -20},
                                                         {kSeamRadius, -12},
                                                         {kSeamRadius, -6, 0.3},
                                                         {kSeamRadius, -3},
                                                         {kSeamRadius, -1.5f, 0.3},
                                                         {kSeamRadius, 0},
                                                         {6.5f, 0, 0.3},
                                                         {8, 0},
                                                         {11, 0, 0.3},
                                                         {kTopRadius, 0},
                                                         {kTopRadius, 10},
                                                         {0, 10}});
  // Its rings cross y = 0 exactly on the seam vertices.
  std::unique_ptr<TSysModel> Impression = SplineCutBRevolve({{0, -20}, {kSeamRadius, -20}, {kSeamRadius, 5}, {0, 5}});
  // Turned by half a segment, so that its sides meet the tube between seam vertices.
  std::unique_ptr<TSysModel> Top = SplineCutBRevolve({{0, 0}, {kTopRadius, 0, 0.5}, {kTopRadius, 10, 0.5}, {0, 10}});
};

}  // namespace splinecutbfix
