#pragma once
// Large scans held compactly as an object of the model's object list: one
// small record per point (position, quality, flags, a normal packed into
// three signed bytes), drawn as points, transformed, scaled and merged.

#include <cstdint>
#include <memory>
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
  void Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
            TCoreRenderer* Renderer) override;

  int32_t FirstIndex() const override { return Points.empty() ? -1 : 0; }
  int32_t LastIndex() const override { return Count() - 1; }
  int32_t NextIndex(int32_t I) const override { return I + 1; }
  int32_t PrevIndex(int32_t I) const override { return I - 1; }
  int32_t Count() const override { return static_cast<int32_t>(Points.size()); }
  TVector3f* PointPosition(int32_t I) override;

  std::vector<std::unique_ptr<TVertexScanData>> Points;
};

void ClearScanData(TSysObjectPointCloudScanData& Cloud);
// Appends a point with the normal normalised, times 127 and rounded; answers
// its index.
int32_t AddScanDataPoint(TSysObjectPointCloudScanData& Cloud, const TVector3f& P, uint8_t Quality, const TVector3f& N);
// New copies of Source's points (only those with flag bit 0 when
// SelectedOnly) appended to Cloud.
void AppendScanDataCopies(TSysObjectPointCloudScanData& Cloud, const TSysObjectPointCloudScanData& Source,
                          bool SelectedOnly);
// Moves every point of Other to the end of Cloud and frees Other.
void MergeScanDataPointCloud(TSysObjectPointCloudScanData& Cloud, TSysObjectPointCloudScanData* Other);
