#pragma once
// The smooth operation of the operation form: the mesh that flows through
// its place in the tree is smoothed in place by one of five methods, each a
// component made for the run: lambda/mu (Taubin) smoothing, umbrella
// smoothing at a fixed level, edge swapping with smoothing, curvature
// fairing and minimum-curvature fairing.

#include <cstdint>
#include <string>

class TGauge;
class TSysModel;

struct TSmoothSettings {
  // 0 Taubin, 1 refine smooth, 2 refine with edge swapping, 3 curvature
  // fairing, 4 minimum curvature.
  int32_t Type = 0;
  int32_t Iterations = 2;
  float Lambda = 0.25f;
  float Kpb = 0.05f;
  float Level = 0.625f;
  float Curvature = 5.0f;
  bool OnlyEdgeSwapping = false;
  bool KeepBound = false;
  bool MeshOptimize = false;
  bool OnlySelected = false;
};

class TOSmoothOperation {
 public:
  // Smooths Output in place. Taubin raises the component's own text for an
  // unusable Lambda and Kpb, and CannotRebuild followed by
  // " kuSmoothComponentA1" when it fails; the other methods' results are
  // not checked. Types 0 and 1 recompute the normals.
  void Run(TSysModel& Output, TGauge* Gauge, int32_t ProgressMin, int32_t ProgressMax,
           const std::string& CannotRebuild) const;

  TSmoothSettings Settings;
};
