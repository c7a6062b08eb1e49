#pragma once
// How well scanned points agree with a reference: the output model's surface,
// fitted planes, spheres or rounded edges between planes. One signed distance
// per measured point, condensed into statistics and a distribution.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/math/ijOptimizationUnit.h"
#include "foundation/math/lyMatrixUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/OperationComponentUnit.h"

class TecPlaneExtractionComponentA;
class TewSphereExtraction;

// One measured point: its distance, whether it counts, and its plane, sphere
// or edge index. Vertex is the point the entry belongs to.
struct TDistanceEntry {
  float Distance = 0;
  uint8_t Valid = 0;
  int16_t Tag = 0;
  TSysVertex* Vertex = nullptr;
};

// A rounded edge between two planes.
class TEdge : public TObject {
 public:
  TVector3f LinePoint{};
  TVector3f Direction{};
  // Normalised sum of the two plane normals.
  TVector3f Bisector{};
  TVector3f Apex{};
  TVector3f Normal1{};
  TVector3f Normal2{};
  float Radius = 0;
  // Between the normals, radians.
  float Angle = 0;

  // The residual of P for the rounding radius R.
  double Residual(const TVector3f& P, double R) const;
};

// Fits an edge's radius: one residual per point.
class TEvalClassEdge : public TLMEvaluationClass {
 public:
  TEvalClassEdge(TEdge* AEdge, std::vector<TSysVertex*> APoints);
  void ComputeResiduals(const TParameterVector& params, TResiduals& residuals) override;

  TEdge* Edge;
  std::vector<TSysVertex*> Points;
};

class TijPointCloudQualityComponentA : public TOperationComponent {
  WB_CLASS(TijPointCloudQualityComponentA, TOperationComponent)
  TijPointCloudQualityComponentA();
  ~TijPointCloudQualityComponentA() override;

  // Runs the mode, then the statistics: 0, or 1 with the message text.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // Flag $40 on the output model's facets with a corner on an open boundary
  // (with Selection, also with a corner on an unselected facet).
  void MarkBoundaryFacets();
  // Points with a valid entry get their distance's colour; the others white.
  void ColourByDistance(float RangeA, float RangeB);
  // Condenses the distance table; also run by Execute and SetHistLimit.
  void ComputeStatistics();

  double GetHistLimit() const { return HistLimit_; }
  // Recomputes the statistics when the value changes.
  void SetHistLimit(double Value);
  TMatrix* GetPDF() const { return PDF_.get(); }
  double GetMedian() const { return Median_; }
  double GetMean() const { return Mean_; }
  double GetMeanAbs() const { return MeanAbs_; }
  double GetFrac2_5() const { return Frac2_5_; }
  double GetFrac97_5() const { return Frac97_5_; }
  double GetMinValue() const { return MinValue_; }
  double GetMaxValue() const { return MaxValue_; }
  int32_t GetPointsInHist() const { return PointsInHist_; }
  double GetMaxDistanceFound() const { return MaxDistanceFound_; }

  TSysModel* PointCloudReference = nullptr;
  double MaxDistance = 0.5;
  double Std = 0;
  // 0 reference surface, 1 planes, 4 spheres, 5 edges.
  uint8_t Mode = 0;
  TecPlaneExtractionComponentA* PlaneExtraction = nullptr;  // not owned
  TewSphereExtraction* SphereExtraction = nullptr;          // not owned
  // Only entries with this tag take part in the statistics; -1 for all.
  int32_t IndexFilter = -1;
  // Plane mode measures against the partner plane; the statistics count every
  // entry, valid or not.
  bool UsePartnerPlanes = false;
  std::vector<TDistanceEntry> Distances;
  std::vector<std::unique_ptr<TEdge>> Edges;

  static void DeclareProperties(TPropertyTable<TijPointCloudQualityComponentA>& p) {
    WB_FIELD(PointCloudReference);
    WB_FIELD(MaxDistance);
    WB_PROPERTY_RO(Median);
    WB_PROPERTY_RO(Mean);
    WB_FIELD(Std);
    WB_PROPERTY_RO(MeanAbs);
    WB_PROPERTY_RO(Frac2_5);
    WB_PROPERTY_RO(Frac97_5);
    WB_PROPERTY_RO(MinValue);
    WB_PROPERTY_RO(MaxValue);
    WB_PROPERTY_RO(PointsInHist);
    WB_PROPERTY_RO(MaxDistanceFound);
    WB_PROPERTY(HistLimit);
  }

 private:
  void MeasureReferenceSurface();
  void MeasurePlanes();
  void MeasureSpheres();
  void MeasureEdges();
  void ClearStatistics();

  double HistLimit_ = -1;
  std::unique_ptr<TMatrix> PDF_;
  double Median_ = 0, Mean_ = 0, MeanAbs_ = 0, Frac2_5_ = 0, Frac97_5_ = 0;
  double MinValue_ = 0, MaxValue_ = 0, MaxDistanceFound_ = 0;
  int32_t PointsInHist_ = 0;
};
