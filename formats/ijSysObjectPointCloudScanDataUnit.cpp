// The scan-data point cloud object.

#include "formats/ijSysObjectPointCloudScanDataUnit.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "foundation/math/wyMath3DUnit.h"

WB_REGISTER_CLASS(TVertexScanData);
WB_REGISTER_CLASS(TSysObjectPointcloud);
WB_REGISTER_CLASS(TSysObjectPointCloudScanData);

TSysObjectPointCloudScanData::~TSysObjectPointCloudScanData() = default;

TSysObject* TSysObjectPointCloudScanData::Clone() const {
  auto* c = new TSysObjectPointCloudScanData();
  c->Assign(*this);
  return c;
}

TSysObject* TSysObjectPointCloudScanData::Assign(const TSysObject& Source) {
  // Without this check the clear below would empty the cloud before it could be copied.
  if (&Source == this) return this;
  TSysObject::Assign(Source);
  // A source of another class passes on only its TSysObject part, and the points here stay as they
  // are.
  if (auto* s = dynamic_cast<const TSysObjectPointCloudScanData*>(&Source)) {
    Points.clear();
    AppendScanDataCopies(*this, *s, false);
  }
  return this;
}

void TSysObjectPointCloudScanData::Transform(const TMatrix4x4f& M) {
  for (auto& p : Points) {
    // All three results are computed before any is stored, since each may depend on the old X, Y
    // and Z.
    const TVector3f q = PointTransform4x4f({p->X, p->Y, p->Z}, M);
    p->X = q.X;
    p->Y = q.Y;
    p->Z = q.Z;
  }
}

void TSysObjectPointCloudScanData::Scale(float Factor) {
  for (auto& p : Points) {
    p->X *= Factor;
    p->Y *= Factor;
    p->Z *= Factor;
  }
}

void TSysObjectPointCloudScanData::GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ,
                                             float& MaxZ) const {
  // An empty cloud keeps these start values, so callers must expect minima above maxima.
  MinX = MinY = MinZ = 3.4e38f;
  MaxX = MaxY = MaxZ = -3.4e38f;
  for (const auto& p : Points) {
    MinX = std::min(MinX, p->X);
    MaxX = std::max(MaxX, p->X);
    MinY = std::min(MinY, p->Y);
    MaxY = std::max(MaxY, p->Y);
    MinZ = std::min(MinZ, p->Z);
    MaxZ = std::max(MaxZ, p->Z);
  }
}

void TSysObjectPointCloudScanData::Draw(const TVector3f& /*ViewPosition*/, uint8_t /*Pass*/, TSysModel* /*Owner*/,
                                        bool /*Outline*/, TCoreRenderer* /*Renderer*/) {
  glDisable(GL_LIGHTING);
  if (PointSize != 0) glPointSize(PointSize);
  glColor4ubv(DrawColor);
  glBegin(GL_POINTS);
  for (const auto& p : Points) glVertex3f(p->X, p->Y, p->Z);
  glEnd();
  glDisable(GL_BLEND);
}

// Null for an index outside 0 to Count() - 1. Otherwise writing through the pointer moves the
// point itself. Each point is its own allocation, so the pointer survives growth of Points but not
// removal of the point.
TVector3f* TSysObjectPointCloudScanData::PointPosition(int32_t I) {
  if (I < 0 || I >= Count()) return nullptr;
  // X, Y and Z are consecutive singles, as a vector record is.
  static_assert(sizeof(TVector3f) == 3 * sizeof(float));
  return reinterpret_cast<TVector3f*>(&Points[I]->X);
}

void ClearScanData(TSysObjectPointCloudScanData& Cloud) { Cloud.Points.clear(); }

int32_t AddScanDataPoint(TSysObjectPointCloudScanData& Cloud, const TVector3f& P, uint8_t Quality, const TVector3f& N) {
  auto v = std::make_unique<TVertexScanData>();
  v->X = P.X;
  v->Y = P.Y;
  v->Z = P.Z;
  v->Quality = Quality;
  // Unit length keeps each product within a signed byte. N = (0, 3, 4) becomes (0, 0.6, 0.8), then
  // (0, 76.2, 101.6), stored as 0, 76, 102.
  const TVector3f n = VectorNormalize3f(N);
  v->Normal[0] = static_cast<int8_t>(std::nearbyint(n.X * 127.0f));
  v->Normal[1] = static_cast<int8_t>(std::nearbyint(n.Y * 127.0f));
  v->Normal[2] = static_cast<int8_t>(std::nearbyint(n.Z * 127.0f));
  Cloud.Points.push_back(std::move(v));
  return Cloud.Count() - 1;
}

void AppendScanDataCopies(TSysObjectPointCloudScanData& Cloud, const TSysObjectPointCloudScanData& Source,
                          bool SelectedOnly) {
  // The loop below must not append to the vector it is walking.
  if (&Cloud == &Source) return;
  Cloud.Points.reserve(Cloud.Points.size() + Source.Points.size());
  for (const auto& p : Source.Points) {
    // Only bit 0 counts: flags 65 are copied, flags 64 are not. Copies keep their flags, so
    // selected points arrive selected.
    if (SelectedOnly && (p->Flags & 1) == 0) continue;
    auto v = std::make_unique<TVertexScanData>();
    v->X = p->X;
    v->Y = p->Y;
    v->Z = p->Z;
    v->Quality = p->Quality;
    v->Flags = p->Flags;
    std::copy(std::begin(p->Normal), std::end(p->Normal), v->Normal);
    Cloud.Points.push_back(std::move(v));
  }
}

// Takes ownership of Other, which must come from new and must not be used afterwards. When Other
// is Cloud itself, nothing is moved or freed.
void MergeScanDataPointCloud(TSysObjectPointCloudScanData& Cloud, TSysObjectPointCloudScanData* Other) {
  if (Other == nullptr || Other == &Cloud) return;
  Cloud.Points.reserve(Cloud.Points.size() + Other->Points.size());
  // Only the pointers move, so addresses from PointPosition stay valid, while Other is left with
  // null entries until it is deleted.
  for (auto& p : Other->Points) Cloud.Points.push_back(std::move(p));
  delete Other;
}
