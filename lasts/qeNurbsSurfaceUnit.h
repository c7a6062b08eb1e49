#pragma once
// One trimmed B-spline surface of a last for exchange files: a surface
// fitted through points sampled evenly along section curves (the grid fit of
// formats/qeSysObjectUnitSurfaceFit.h), trimmed by a loop of 3-D curves whose
// points carry an assigned place in the surface's parameter square. The
// curves are projected onto the fitted surface from those places to give
// the trimming curve in parameter space.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include "platform/ObjectRoot.h"

class TGauge;
class TSysModel;
class TSysSpline;
class TSysSplineList;
class TSysVertex;
class TSysObject;
class TSysObjectBSplineSurfaceFit;
class TSysObjectTrimmedSurface;

// The assigned (u, v) of one trim-curve point. It hangs on the point's
// LinkTarget; the surface object that hung it there owns it.
class TUVparameterValue : public TObject {
 public:
  float U = 0.0f;
  float V = 0.0f;
};

class TqeNurbsSurface : public TObject {
 public:
  TqeNurbsSurface();
  ~TqeNurbsSurface() override;
  TqeNurbsSurface(const TqeNurbsSurface&) = delete;
  TqeNurbsSurface& operator=(const TqeNurbsSurface&) = delete;

  // Appends a copy of Spline. After the first curve, Spline is turned round
  // for the copy when its last point is nearer than its first to the last
  // point of the previous trim curve (the caller's spline ends as it came).
  // Point i of the copy's n gets u = UStart + (UEnd - UStart) i / n and v
  // alike, each clamped to 0.05 .. 0.95. A spline without points adds an
  // empty curve.
  void AddTrimCurve(TSysSpline& Spline, float UStart, float UEnd, float VStart, float VEnd);
  // Frees every (u, v) record and every trim curve.
  void ClearTrimCurves();
  // Every trim curve with points is sampled every 0.1 onto the model's
  // surface and its points are replaced by the samples, which carry no
  // (u, v) (the replaced points' records are freed).
  void ProjectTrimCurves(TSysModel* Model);
  // The surface through the sections (nil below two): SamplesU points at
  // equal arc lengths along each section (a closed one's closing segment
  // included) make one row; spans min(SpansU, round(SamplesU / k)), k = 3
  // above degree 4, else 2, and the same in v. The gauge runs from its
  // position to ProgressEnd. A grid the fit refuses raises EBSplineError.
  TSysObjectBSplineSurfaceFit* FitSurface(const TSysSplineList& Sections, bool Flip, int32_t ProgressEnd);
  // Gives a trimmed surface (anything else: nothing happens) a curve on its
  // base surface built from the trim curves: a parameter-space and a
  // model-space composite, each of one cubic fit per trim curve, the loop
  // turned to run counter-clockwise in the parameter square. Repeated points
  // and forth-and-back folds are taken out of each piece, and where a piece
  // runs on past its corner over the next one's start both are cut where
  // they meet, so that the loop does not overlap itself.
  void BuildTrimCurves(TSysObject* Surface, int32_t MaxIterations, float MaxDistance, float ToleranceA,
                       float ToleranceB);
  // The trimmed surface of FitSurface (its normals flipped with Flip) and
  // BuildTrimCurves; nil when FitSurface gives nil.
  TSysObjectTrimmedSurface* CreateTrimmedSurface(const TSysSplineList& Sections, bool Flip, int32_t ProgressEnd);

  // The record this object hung on a trim-curve point; nil when it has none
  // (a point's LinkTarget may hold something else, such as a sample's facet).
  const TUVparameterValue* ParameterValue(const TSysVertex* V) const;

  TGauge* Gauge = nullptr;
  bool ClosedU = false;
  bool ClosedV = false;
  int32_t DegreeU = 3;
  int32_t DegreeV = 3;
  int32_t SpansU = 10;
  int32_t SpansV = 10;
  int32_t SamplesU = 20;
  int32_t SamplesV = 0;
  std::unique_ptr<TSysSplineList> TrimCurves;
  // Kept for callers that hang a working curve on the object; stays empty.
  std::unique_ptr<TSysSpline> SpareSpline;

 private:
  // Frees the records of the points of one curve.
  void ReleaseRecords(const TSysSpline& Curve);

  std::unordered_map<const TSysVertex*, std::unique_ptr<TUVparameterValue>> Records;
};

// Spans of a fit direction: min(Spans, round(Samples / k)), k = 3 above
// degree 4, else 2 (halves to even).
int32_t NurbsFitSpans(int32_t Spans, int32_t Samples, int32_t Degree);
