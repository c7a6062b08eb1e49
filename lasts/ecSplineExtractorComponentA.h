#pragma once
// The named curves of a scanned last, found in its point cloud: the front
// centre line (centreCrv) and the back of the heel (heelCrv), the feather
// edge round the bottom (feathCrv, by curvature or by region growing), or
// the silhouette seen along a direction (ProfileSpline). The curves go into
// the output model as splines under those names, which the last forms and
// measures look up; a cloud in which a curve cannot be found leaves it out
// (Execute still answers 0), so callers test for the name.
//
// Execute copies IModel into OModel when both are set and works on OModel's
// vertices as a point cloud. While it runs, bit 0x40 of a vertex's flags
// marks a point as used and bit 0x80 an edge candidate, and the bottom
// types keep each point's curvature value in its Value; flags and values are
// clear again when Execute returns, also after a failure. Without OModel it
// answers -1 with "OModel = nil"; a failure (a cloud too large for its
// search grid, or too dense for the radii) answers -1 with the reason.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "model/operations/OperationComponentUnit.h"
#include "platform/PointerList.h"

class T2DPrimitivePolyLine;
class TSysSketch;
class TSysVertex;
class TSysVertexList;
class TVertexSearchCubeAbstract;

WB_ENUM(TSplineType, uint8_t, sptLastFrontBack, sptLastBottom, sptLastBottomRegionGrow, sptContour);

class TecSplineExtractorComponentA : public TOperationComponent {
  WB_CLASS(TecSplineExtractorComponentA, TOperationComponent)
  TecSplineExtractorComponentA();
  ~TecSplineExtractorComponentA() override;

  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  float TraceRadius = 1.5f;
  float EdgeRadius = 1.0f;
  float FittingRadius = 2.0f;
  float MarkRadius = 0.5f;
  float CurvatureThreshold = 0.3f;
  TSplineType SplineType = sptLastFrontBack;
  bool KeepPointCloud = false;
  bool CreateSketch = false;
  float PolylineMaxDeviation = 0.1f;

  float MinTraceCosine = 0.1f;
  bool RestrictToHalfSpace = false;
  TVector3f RestrictPoint{0, 0, 0};
  TVector3f RestrictDirection{0, 0, 0};
  TVector3f ContourDirection{0, 0, 0};
  // The sketch of the last run with CreateSketch and its polyline (owned by
  // the sketch). A caller that keeps the sketch takes it with
  // Sketch.release(); otherwise the next run or the component frees it.
  T2DPrimitivePolyLine* Polyline = nullptr;
  std::unique_ptr<TSysSketch> Sketch;

  static void DeclareProperties(TPropertyTable<TecSplineExtractorComponentA>& p) {
    WB_FIELD(TraceRadius);
    WB_FIELD(EdgeRadius);
    WB_FIELD(FittingRadius);
    WB_FIELD(MarkRadius);
    WB_FIELD(CurvatureThreshold);
    WB_FIELD(SplineType);
    WB_FIELD(KeepPointCloud);
    WB_FIELD(CreateSketch);
    WB_FIELD(PolylineMaxDeviation);
  }

  // A chain of traced points, in order.
  using TChain = std::vector<TVector3f>;
  // How the trace picks its next point.
  enum TTraceMode { tmFarthest, tmMaximumValue };

  // The chains through the candidates (their vertices' 0x40 bit is the used
  // mark, clear on entry); Cube holds the candidates. B > 0 makes the
  // stepping trace of the contour (step to the neighbour whose squared
  // distance is at least A squared and nearest to B).
  std::vector<TChain> BuildChains(const TList& Candidates, TVertexSearchCubeAbstract& Cube, TTraceMode Mode, float A,
                                  float B) const;
  // The mean of 1 - |cos| of the turns between consecutive steps; 0 for
  // fewer than three points.
  static double TurningValue(const TChain& Chain);
  // The middle eigenvalue of the points' covariance (divided by the count).
  static double MiddleSpread(const TChain& Chain);

  // Which chains become the front centre curve and the heel curve: the
  // centre is the first chain by largest X, descending, that is fair, wide
  // and long enough; the heel the first fair, narrow one among the first
  // seven by smallest X, ascending, fitted with one extra point: the first
  // point of the last chain the centre search examined. Null where none
  // qualifies; HasHeelExtra false without any chain.
  struct TFrontBackChoice {
    const TChain* Centre = nullptr;
    const TChain* Heel = nullptr;
    bool HasHeelExtra = false;
    TVector3f HeelExtra{};
  };
  static TFrontBackChoice ChooseFrontBack(const std::vector<TChain>& Chains);

 private:
  void Trace(TSysVertex* K, TVertexSearchCubeAbstract& Cube, TTraceMode Mode, float A, float B, TChain& Out) const;
  void ExtractFrontBack(TSysModel& Model);
  void ExtractBottomByCurvature(TSysModel& Model);
  void ExtractBottomByRegionGrowing(TSysModel& Model);
  void ExtractContour(TSysModel& Model);
  void MakeSketch(TSysModel& Model);
};
