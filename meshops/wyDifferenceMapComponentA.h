#pragma once
// The difference map: for every vertex of a model the signed distance to the
// nearest facet of a reference model (positive on the side its normal points
// to) goes into the vertex's Value, with the largest, mean, mean absolute,
// deviation and RMS of the distances over all vertices and over the selected
// area. The reference is copied and indexed once (SetReferenceModel); each
// run then costs one closest-facet query per vertex, its reach bounded by
// LimitDistance. The colouring settings are kept for the features; the
// component colours nothing.
//
// A vertex counts as selected when its flag bit 0 is set or any of its
// facets has bit 0 set.

#include <cstdint>
#include <memory>

#include "foundation/math/wyMath3DUnit.h"
#include "model/operations/OperationComponentUnit.h"

class TGauge;
class TSearch3D;
class TSysModel;
class TSysVertex;

class TwyDifferenceMapComponentA : public TOperationComponent {
  WB_CLASS(TwyDifferenceMapComponentA, TOperationComponent)
  TwyDifferenceMapComponentA();
  ~TwyDifferenceMapComponentA() override;

  // Always 0. Without a reference with facets nothing changes. Measures the
  // output model (copied from IModel when given); vertices no nearer than
  // MaxDistance are left out of the means, and statistics without any vertex
  // to average are 0.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // Copies Model as the reference, builds its links and indexes all its
  // facets (the gauge running From..To). 0, or -1 with the reason ("DModel =
  // nil" for a nil model).
  int32_t SetReferenceModel(TSysModel* Model, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo);
  // The signed distance from P to the nearest reference facet within the
  // reach, reach + 1 when none lies within it; 0 without a reference.
  float DistanceToReference(const TVector3f& P);
  // Vertex->Value := DistanceToReference of its position.
  void UpdateVertexDistance(TSysVertex* Vertex);
  // The deviation of the output model's vertex values with |d| < MaxDistance
  // (selected ones only with SelectedOnly) about Mean, and the RMS
  // sqrt(Mean^2 + Deviation^2); both 0 when no value counts.
  void ComputeDeviation(float& Deviation, float& RMS, float Mean, bool SelectedOnly) const;
  // The names the operation forms call: the distance of a point, and the
  // deviation and RMS about Mean recomputed from the present vertex values
  // (after the values were scaled, say).
  float DistanceAt(const TVector3f& P) { return DistanceToReference(P); }
  void ComputeSpread(float& Std, float& Rms, bool SelectedOnly, float Mean) const {
    ComputeDeviation(Std, Rms, Mean, SelectedOnly);
  }

  // The search's reach for points in the box Lo..Hi: the ceiling of
  // LimitDistance, but no farther than the diagonal of the box around those
  // points and the reference (plus 1), beyond which no facet can lie.
  int32_t ReachFor(const TVector3f& Lo, const TVector3f& Hi) const;
  // Raises for a value that is not a finite number (a reach must be a whole
  // number of units).
  void SetLimitDistance(float Value);
  float GetLimitDistance() const { return LimitDistance; }
  // Nil until a reference is set.
  const TSysModel* GetReferenceModel() const { return ReferenceModel.get(); }

  float GridSize = 1.0f;
  bool ColorVertices = true;
  float AcceptableDistance = 0.1f;
  float MaxDistance = 1.0f;
  bool Detailed = true;
  int32_t Bands = 0;
  bool Band = false;

  // Statistics of the last run.
  float MaxAbsDistance = 0;
  float MeanDistance = 0;
  float MeanAbsDistance = 0;
  float Deviation = 0;
  float RMS = 0;
  float SelectedMaxAbsDistance = 0;
  float SelectedMeanDistance = 0;
  float SelectedMeanAbsDistance = 0;
  float SelectedDeviation = 0;
  float SelectedRMS = 0;

  static void DeclareProperties(TPropertyTable<TwyDifferenceMapComponentA>& p) {
    WB_FIELD(GridSize);
    WB_FIELD(ColorVertices);
    WB_FIELD(AcceptableDistance);
    WB_FIELD(MaxDistance);
    WB_PROPERTY(LimitDistance);
    WB_FIELD(Detailed);
    WB_FIELD(Bands);
    WB_FIELD(Band);
  }

 private:
  float LimitDistance = 2.0f;
  std::unique_ptr<TSysModel> ReferenceModel;
  std::unique_ptr<TSearch3D> ReferenceSearch;
  TVector3f ReferenceLo{}, ReferenceHi{};
};
