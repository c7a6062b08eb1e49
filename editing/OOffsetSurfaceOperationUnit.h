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
#include <string_view>

#include "foundation/math/wyMath3DTypes.h"

class TGauge;
class TSysModel;
class TSysSplineList;
class TkuOffsetComponentA;
class TkuOffsetSurfaceComponentA;
class TwyReduceComponentA;
class TwyTriangulateComponentA;

// The full name of one of the offset's template files below the program
// folder (RelativeName may use either separator). Only names inside that
// folder are taken; a missing file raises an Exception that names it.
std::string OffsetTemplateFile(std::string_view relativeName);

// The automatic registration of the offset templates onto an impression, in
// two halves because the shell workflow rebuilds its plane cut between them.
// The coarse half registers Registered (a copy of the impression, changed in
// place) onto the template of TemplateFile by its radial-basis model, the
// impression's cut-plane normal (nil: taken as the template's own) against
// the template's direction; it answers that transform, applies it to
// Registered and gives the template's splines to Splines. Mirror mirrors the
// template in x for the other ear.
TMatrix4x4f RegisterOnOffsetTemplate(TSysModel& registered, const std::string& templateFile, bool mirror,
                                     const TVector3f* planeNormal, TGauge* gauge, TSysSplineList& splines);
// The fine half: ICP of a copy of Registered onto the canal template;
// answers the ICP transform (to be applied after the coarse one).
TMatrix4x4f RefineOnCanalTemplate(TSysModel& registered, const std::string& canalFile, bool mirror, TGauge* gauge);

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
