#pragma once
// The offset-surface operation of the operation form: the model that flows
// through its place in the tree becomes a surface offset along its normals,
// by one of five methods: a naive vertex offset, an offset re-triangulated
// from its reduced points (with hole closing, smoothing and reduction
// after), the decimate-and-refine pass of a template offset, and two
// iterative offsets. The components that keep state from one rebuild to the
// next (the triangulation's start direction) belong to the operation.

#include <cstdint>
#include <memory>
#include <string>

class TGauge;
class TSysModel;
class TSysSplineList;
class TkuOffsetComponentA;
class TkuOffsetSurfaceComponentA;
class TwyReduceComponentA;
class TwyTriangulateComponentA;

struct TOffsetSurfaceSettings {
  // 0 naive, 1 offset and re-triangulate, 2 template based, 3 iterative,
  // 4 iterative optimised.
  int32_t Type = 1;
  float Offset = 0.1f;
  bool CleanBadTriangles = false;
  bool AutoCalcReductionRadius = true;
  float ReductionRadius = 0.5f;
  bool PostCloseHoles = true;
  bool PostSmoothing = true;
  float PostSmoothingAccuracy = 0.02f;
  bool Reduce = false;
  int32_t ReduceTo = 16000;
  bool OnlySelected = false;
};

class TOOffsetSurfaceOperation {
 public:
  TOOffsetSurfaceOperation();
  ~TOOffsetSurfaceOperation();

  // Whether the offset runs at all: always without an input (the output is
  // then offset in place) and for the template type; otherwise only for a
  // non-zero offset of an input with facets.
  static bool Runs(const TSysModel* input, const TOffsetSurfaceSettings& settings);

  // Offsets Output (already a copy of Input, or the model itself without
  // one) by the settings' type. The gauge (may be nil) goes through fixed
  // points of 0..100. A failing component raises CannotRebuild followed by
  // its name. For type 1 Output's splines end as a copy of Splines (none
  // when nil).
  void Run(TSysModel* input, TSysModel& output, const TOffsetSurfaceSettings& settings, TGauge* gauge,
           const std::string& cannotRebuild, const TSysSplineList* splines = nullptr);

  // Every vertex of Output gets its signed distance to Reference as its
  // colour value (the difference map of a template offset).
  static void ColourByDistance(TSysModel& output, TSysModel& reference);

  std::unique_ptr<TkuOffsetSurfaceComponentA> NaiveOffset;
  std::unique_ptr<TkuOffsetComponentA> VertexOffset;
  std::unique_ptr<TwyReduceComponentA> PointReduction;
  std::unique_ptr<TwyTriangulateComponentA> Triangulation;

 private:
  void OffsetAndRetriangulate(TSysModel* input, TSysModel& output, const TOffsetSurfaceSettings& settings,
                              TGauge* gauge, const std::string& cannotRebuild, const TSysSplineList* splines);
};
