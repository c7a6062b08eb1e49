#pragma once
// Preparing the join of two overlapping impression scans: where the second
// impression covers the first, the part of the first impression's rim that
// the overlap exposes, a six-point guide curve across it and the facets of
// the first impression around the guide points. The first impression keeps
// all its facets; the result is a facet selection and one open spline.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"

class TSysModel;

struct TMergeImpressionsResult {
  // False when the first impression has no facets (nothing was done).
  bool Ran = false;
  // The facets of the first impression found covered by the second, and the
  // box of their centroids.
  int32_t OverlapFacets = 0;
  TVector3f OverlapMin{};
  TVector3f OverlapMax{};
  // The rim points outside the shared stretches whose surface faces along y.
  std::vector<TVector3f> ExposedRimPoints;
  // The six points of the guide spline, in spline order.
  std::vector<TVector3f> GuidePoints;
  int32_t SelectedFacets = 0;
};

// Runs the merge preparation on Output (the first impression) against a
// copy of Second, which is not changed. PointFile, when not empty, receives
// the exposed rim points as a point file (chosen by its extension). Raises
// when the overlap exposes no rim point (the guide points would have
// nothing to lie on) and on the boundary tools' errors; Output then has its
// facets as they came. The working marks (facet bits 6 and 7, vertex bit 0)
// are cleared on every way out.
TMergeImpressionsResult MergeImpressions(TSysModel& Output, TSysModel& Second, const std::string& PointFile);

// The stored form of the diagnostic point file's path (below the data root).
inline constexpr const char* kMergeImpressionsPointFile = "c:\\temp\\MergeImpressionsRimPoints.asc";
