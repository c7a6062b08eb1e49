#pragma once
// Large scans held compactly as an object of the model's object list: one
// small record per point (position, quality, flags, a normal packed into
// three signed bytes), filled from PTA files, drawn as points, transformed,
// scaled, merged and thinned.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/core/kuSysCoreAbstractUnit.h"
#include "model/core/niSysObjectUnit.h"

// One scan point.
class TVertexScanData : public TSysVertexAbstract {
  WB_CLASS(TVertexScanData, TSysVertexAbstract)
  // 0 to 255; 30 and above counts as good.
  uint8_t Quality = 0;
  // Bit 0 selected; bit 6 consumed while thinning.
  uint8_t Flags = 0;
  // The unit normal times 127, rounded.
  int8_t Normal[3] = {0, 0, 0};
};

// The abstract point cloud: points reached by index.
class TGauge;

class TSysObjectPointcloud : public TSysObject {
  WB_CLASS(TSysObjectPointcloud, TSysObject)
  virtual int32_t FirstIndex() const = 0;
  virtual int32_t LastIndex() const = 0;
  virtual int32_t NextIndex(int32_t I) const = 0;
  virtual int32_t PrevIndex(int32_t I) const = 0;
  virtual int32_t Count() const = 0;
  virtual TVector3f* PointPosition(int32_t I) = 0;

  // Red, green, blue, alpha.
  uint8_t DrawColor[4] = {0, 0, 0, 0};
  // 0 keeps the view's point size.
  uint8_t PointSize = 0;
};

class TSysObjectPointCloudScanData : public TSysObjectPointcloud {
  WB_CLASS(TSysObjectPointCloudScanData, TSysObjectPointcloud)
  TSysObjectPointCloudScanData() = default;
  ~TSysObjectPointCloudScanData() override;

  TSysObject* Clone() const override;
  using TSysObject::Assign;
  TSysObject* Assign(const TSysObject& Source) override;
  void Transform(const TMatrix4x4f& M) override;
  void Scale(float Factor) override;
  // Minima start at 3.4e38 and maxima at -3.4e38.
  void GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ, float& MaxZ) const override;
  // The points as GL points, the view's drawing (view/drawing).
  void Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
            TCoreRenderer* Renderer) override;
  static inline TSysObjectDrawHook<TSysObjectPointCloudScanData> DrawHook = nullptr;

  int32_t FirstIndex() const override { return Points.empty() ? -1 : 0; }
  int32_t LastIndex() const override { return Count() - 1; }
  int32_t NextIndex(int32_t I) const override { return I + 1; }
  int32_t PrevIndex(int32_t I) const override { return I - 1; }
  int32_t Count() const override { return static_cast<int32_t>(Points.size()); }
  TVector3f* PointPosition(int32_t I) override;

  // Appends the points with scan data of a PTA file, versions 1 to 8; the
  // records of other kinds are stepped over by their layout. A later version
  // raises "This PTA file version is not supported yet"; a file shorter than
  // its count promises, a negative count and a position that is no finite
  // number raise EReadError before anything is reserved or at that record.
  // The points read before an error stay. Qualities are rounded (halves to
  // even) and clamped to 0..255, a quality that is no number reads as 0.
  void LoadPTA(const std::string& FileName, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo);

  std::vector<std::unique_ptr<TVertexScanData>> Points;
  // The progress range of the running reduction.
  TGauge* Gauge = nullptr;
  int32_t ProgressFrom = 0;
  int32_t ProgressTo = 100;
};

void ClearScanData(TSysObjectPointCloudScanData& Cloud);
// Appends a point with the normal normalised, times 127 and rounded; answers
// its index.
int32_t AddScanDataPoint(TSysObjectPointCloudScanData& Cloud, const TVector3f& P, uint8_t Quality, const TVector3f& N);
// New copies of Source's points (only those with flag bit 0 when
// SelectedOnly) appended to Cloud.
void AppendScanDataCopies(TSysObjectPointCloudScanData& Cloud, const TSysObjectPointCloudScanData& Source,
                          bool SelectedOnly, TGauge* Gauge = nullptr, int32_t ProgressFrom = 0,
                          int32_t ProgressTo = 100);
// Moves every point of Other to the end of Cloud and frees Other; nothing
// when Other is Cloud itself.
void MergeScanDataPointCloud(TSysObjectPointCloudScanData& Cloud, TSysObjectPointCloudScanData* Other);

// Quality of a good point: this and above.
constexpr uint8_t kGoodScanQuality = 30;

uint8_t ScanDataPointQuality(const TSysObjectPointCloudScanData& Cloud, int32_t Index);
// The stored normal bytes divided by 127.
void ScanDataPointNormal(const TSysObjectPointCloudScanData& Cloud, int32_t Index, TVector3f& N);
void AndScanDataFlags(TSysObjectPointCloudScanData& Cloud, uint8_t Mask);
// Frees the points of quality below 30; the others keep their order.
void KeepGoodScanDataPoints(TSysObjectPointCloudScanData& Cloud);
// Thins the cloud, good and poor points apart: around each point not yet
// consumed, the points within 2 Radius give a weighted mean (weight
// 2 Radius - distance) of position and normal; when at least MinCount
// contributed, the mean becomes a new point with the seed's quality and the
// points within Radius are consumed. The cloud then holds the new points
// only (good ones first). Progress runs from ProgressFrom to ProgressTo.
void ReduceScanDataPointCloud(TSysObjectPointCloudScanData& Cloud, int32_t MinCount, TGauge* Gauge, float Radius,
                              int32_t ProgressFrom, int32_t ProgressTo);
