#pragma once
// Thinning a point set before triangulation: points closer than
// PointDistance to a cluster's seed are merged into one point at the mean of
// the cluster, with the mean scan direction and quality. The seed counts
// twice in its cluster (once as seed and once as the member it finds), so
// two points merge one third of the way from the seed.
//
// A cluster's members come in the order of the unit cells of their rounded
// coordinates (x first), list order within a cell, as a walk over a grid of
// unit cells meets them; they are found through a grid of cells as wide as
// the distance, of which only the cells that hold points exist, so far
// outliers or coordinates in micrometres cost no more memory than the
// points themselves.
//
// A plain component, not an operation: it reads IVertexList and writes
// OVertexList (both the caller's; the output's old points go). Without an
// input list the output list is reduced in place. Execute answers 0, or -1
// with the reason in MessageString.

#include <cstdint>
#include <string>

#include "platform/Component.h"
#include "platform/Gauge.h"

class TSysVertexList;

class TwyReduceComponentA : public TComponent {
  WB_CLASS(TwyReduceComponentA, TComponent)
  explicit TwyReduceComponentA(TComponent* Owner = nullptr);

  int32_t Execute();
  const std::string& GetMessageString() const { return MessageString; }

  TGauge* Gauge = nullptr;
  int32_t GaugeStartVal = 0;
  int32_t GaugeEndVal = 100;
  float PointDistance = 0.3f;
  // Only vertices with flag bit 0 take part.
  bool Selection = false;
  int32_t MinClusterSize = 1;
  // Kept for callers that set it; the result does not depend on it.
  bool WeightedMean = false;

  TSysVertexList* IVertexList = nullptr;
  TSysVertexList* OVertexList = nullptr;

  static void DeclareProperties(TPropertyTable<TwyReduceComponentA>& p) {
    WB_FIELD(Gauge);
    WB_FIELD(GaugeStartVal);
    WB_FIELD(GaugeEndVal);
    WB_FIELD(PointDistance);
    WB_FIELD(Selection);
    WB_FIELD(MinClusterSize);
    WB_PROPERTY_RO(MessageString);
    WB_FIELD(WeightedMean);
  }

 private:
  void SetProgress(double Percent) const;
  void Reduce(TSysVertexList& Input, TSysVertexList& Output);

  std::string MessageString;
};
