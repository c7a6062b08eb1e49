// The scan-data point cloud object, its PTA reader and its thinning.

#include "model/core/ijSysObjectPointCloudScanDataUnit.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "foundation/math/wyMath3DUnit.h"
#include "foundation/util/FileUtils.h"
#include "model/files/PTARecords.h"
#include "model/files/SysModelFiles.h"
#include "model/search/wySearchUnit.h"
#include "platform/ByteIO.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/PointerList.h"
#include "platform/Rounding.h"
#include "platform/Streams.h"

WB_REGISTER_CLASS(TVertexScanData);
WB_REGISTER_CLASS(TSysObjectPointcloud);
WB_REGISTER_CLASS(TSysObjectPointCloudScanData);

namespace {

// Bit 6 marks a point consumed while thinning.
constexpr uint8_t kConsumed = 0x40;
// The thinning grid's cells: 50 a point, 2,000,000 at most.
constexpr int64_t kCellsPerPoint = 50;
// The cap takes over from 40,000 points on, as 40,000 x 50 = 2,000,000.
constexpr int64_t kMaxReductionCells = 2000000;

// A quality read from a file, rounded into its byte; one that is no number
// counts as the worst.
uint8_t QualityByte(float Quality) {
  // This test comes first because clamp lets a NaN through, and converting one to an integer is
  // undefined.
  if (std::isnan(Quality)) return 0;
  // Halves go to the even neighbour, so 29.5 becomes 30 and counts as good, while 28.5 becomes 28.
  // The clamp comes before the cast, as a value outside the byte's range must not be converted.
  return static_cast<uint8_t>(std::clamp(std::nearbyint(Quality), 0.0f, 255.0f));
}

void SetProgress(TGauge* Gauge, int32_t From, int32_t To, int64_t Done, int64_t Total) {
  // Done is mapped linearly into the range: 1 of 4 between 20 and 60 shows 30. A Total of 0 would
  // divide by zero and shows nothing.
  if (Gauge && Total > 0)
    Gauge->SetProgress(static_cast<int32_t>(RoundHalfEven(double(To - From) * double(Done) / double(Total) + From)));
}

}  // namespace

TSysObjectPointCloudScanData::~TSysObjectPointCloudScanData() = default;

TSysObject* TSysObjectPointCloudScanData::Clone() const {
  auto* c = new TSysObjectPointCloudScanData();
  c->Assign(*this);
  return c;
}

TSysObject* TSysObjectPointCloudScanData::Assign(const TSysObject& Source) {
  // Without this test, assigning a cloud to itself would clear the points before they are copied.
  if (&Source == this) return this;
  TSysObject::Assign(Source);
  if (auto* s = dynamic_cast<const TSysObjectPointCloudScanData*>(&Source)) {
    // Only a source that is also a scan cloud replaces the points; after any other source they
    // stay as they were.
    Points.clear();
    AppendScanDataCopies(*this, *s, /*SelectedOnly=*/false);
  }
  return this;
}

void TSysObjectPointCloudScanData::Transform(const TMatrix4x4f& M) {
  for (auto& p : Points) {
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
  // An empty cloud keeps these start values, so its minima lie above its maxima.
  MinX = MinY = MinZ = 3.4e38f;
  MaxX = MaxY = MaxZ = -3.4e38f;
  for (const auto& p : Points) {
    // The running value stands first in min and max, so a NaN coordinate loses each comparison and
    // does not spoil the bounds.
    MinX = std::min(MinX, p->X);
    MaxX = std::max(MaxX, p->X);
    MinY = std::min(MinY, p->Y);
    MaxY = std::max(MaxY, p->Y);
    MinZ = std::min(MinZ, p->Z);
    MaxZ = std::max(MaxZ, p->Z);
  }
}

void TSysObjectPointCloudScanData::Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
                                        TCoreRenderer* Renderer) {
  // Without a registered hook, nothing is drawn.
  if (DrawHook) DrawHook(*this, ViewPosition, Pass, Owner, Outline, Renderer);
}

TVector3f* TSysObjectPointCloudScanData::PointPosition(int32_t I) {
  if (I < 0 || I >= Count()) return nullptr;
  // X, Y and Z are consecutive singles, as a vector record is.
  static_assert(sizeof(TVector3f) == 3 * sizeof(float));
  // The pointer leads into the record itself, so writing through it moves the point. Records are
  // allocated one by one, so it stays valid when Points grows, but not once the point is removed.
  return reinterpret_cast<TVector3f*>(&Points[I]->X);
}

void ClearScanData(TSysObjectPointCloudScanData& Cloud) { Cloud.Points.clear(); }

int32_t AddScanDataPoint(TSysObjectPointCloudScanData& Cloud, const TVector3f& P, uint8_t Quality, const TVector3f& N) {
  auto v = std::make_unique<TVertexScanData>();
  v->X = P.X;
  v->Y = P.Y;
  v->Z = P.Z;
  v->Quality = Quality;
  TVector3f n = VectorNormalize3f(N);
  // A direction that is no number (a component infinite or NaN) counts as
  // too short to have one, like a zero vector.
  if (!FinitePoint(n)) n = MakeVector3f(1, 0, 0);
  // Normalised components lie in -1..1, so the products fit a signed byte. (0.6, 0, 0.8) gives
  // 76.2, 0 and 101.6, stored as 76, 0 and 102.
  v->Normal[0] = static_cast<int8_t>(std::nearbyint(n.X * 127.0f));
  v->Normal[1] = static_cast<int8_t>(std::nearbyint(n.Y * 127.0f));
  v->Normal[2] = static_cast<int8_t>(std::nearbyint(n.Z * 127.0f));
  Cloud.Points.push_back(std::move(v));
  return Cloud.Count() - 1;
}

void AppendScanDataCopies(TSysObjectPointCloudScanData& Cloud, const TSysObjectPointCloudScanData& Source,
                          bool SelectedOnly, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo) {
  if (&Cloud == &Source) return;
  Cloud.Points.reserve(Cloud.Points.size() + Source.Points.size());
  const int64_t total = static_cast<int64_t>(Source.Points.size());
  int64_t done = 0;
  for (const auto& p : Source.Points) {
    // Skipped points are counted too, so the progress follows Source and not the number of copies.
    // The gauge is touched only once in 4096 points.
    if (++done % 4096 == 0) SetProgress(Gauge, ProgressFrom, ProgressTo, done, total);
    if (SelectedOnly && (p->Flags & 1) == 0) continue;
    auto v = std::make_unique<TVertexScanData>();
    v->X = p->X;
    v->Y = p->Y;
    v->Z = p->Z;
    v->Quality = p->Quality;
    // All flag bits are copied, so copies of selected points are selected as well.
    v->Flags = p->Flags;
    std::copy(std::begin(p->Normal), std::end(p->Normal), v->Normal);
    Cloud.Points.push_back(std::move(v));
  }
  if (Gauge) Gauge->SetProgress(ProgressTo);
}

void MergeScanDataPointCloud(TSysObjectPointCloudScanData& Cloud, TSysObjectPointCloudScanData* Other) {
  // Merging a cloud into itself would end by deleting the cloud the caller still uses.
  if (Other == nullptr || Other == &Cloud) return;
  Cloud.Points.reserve(Cloud.Points.size() + Other->Points.size());
  // The records change owner without being copied, so pointers to them stay valid. Other is left
  // with null entries, which is why it is freed right after; it must have been allocated with new.
  for (auto& p : Other->Points) Cloud.Points.push_back(std::move(p));
  delete Other;
}

uint8_t ScanDataPointQuality(const TSysObjectPointCloudScanData& Cloud, int32_t Index) {
  // A bad index raises std::out_of_range. A negative one turns into a huge size_t and fails the
  // same check.
  return Cloud.Points.at(static_cast<size_t>(Index))->Quality;
}

void ScanDataPointNormal(const TSysObjectPointCloudScanData& Cloud, int32_t Index, TVector3f& N) {
  const TVertexScanData& p = *Cloud.Points.at(static_cast<size_t>(Index));
  // Rounding to bytes leaves the length only close to 1: the bytes 76, 0, 102 come back as about
  // (0.598, 0, 0.803).
  N = MakeVector3f(p.Normal[0] / 127.0f, p.Normal[1] / 127.0f, p.Normal[2] / 127.0f);
}

void AndScanDataFlags(TSysObjectPointCloudScanData& Cloud, uint8_t Mask) {
  // Bits missing from Mask are cleared in every point; 0xFE, for instance, takes away the
  // selection alone.
  for (auto& p : Cloud.Points) p->Flags &= Mask;
}

void KeepGoodScanDataPoints(TSysObjectPointCloudScanData& Cloud) {
  std::erase_if(Cloud.Points, [](const auto& p) { return p->Quality < kGoodScanQuality; });
}

// ---------------------------------------------------------------------------
// PTA files

void TSysObjectPointCloudScanData::LoadPTA(const std::string& FileName, TGauge* Gauge, int32_t ProgressFrom,
                                           int32_t ProgressTo) {
  const std::vector<uint8_t> bytes = ReadWholeFile(NativePath(FileName));
  TByteReader r(bytes);
  const TPTAHead head = ReadPTAHead(r);
  const int32_t version = head.Version, n = head.Count;
  if (!IsKnownPTAVersion(version)) throw Exception(kPTAUnsupported);
  if (version == 0) return;
  // The sign is tested before the cast below, which would turn a negative count into an enormous
  // one.
  if (n < 0) throw EReadError("PTA file \"" + FileName + "\" announces " + std::to_string(n) + " points");
  // The count is checked against the smallest possible record before memory is reserved, so a
  // false count cannot ask for a huge allocation.
  r.RequireItems(static_cast<uint64_t>(n), PTAMinimumRecordSize(version));
  Points.reserve(Points.size() + static_cast<size_t>(n));
  // One progress call is made for about each unit of the range: 1000 points over 0..50 give a step
  // of 20. With few points the quotient can round to 0, and the lower limit of 1 keeps the
  // remainder below from dividing by zero.
  const int32_t step =
      ProgressFrom < ProgressTo
          ? std::max<int32_t>(1, static_cast<int32_t>(RoundHalfEven(double(n) / (ProgressTo - ProgressFrom))))
          : 1;
  for (int32_t i = 0; i < n; ++i) {
    if (i % step == 0) SetProgress(Gauge, ProgressFrom, ProgressTo, i, n);
    const TVector3f p = ReadVector3f(r);
    // This comes before the kind is known, so a bad position in a record of another kind also
    // stops the reading.
    if (!FinitePoint(p)) RaiseNonFinitePoint("PTA", i);
    // Version 1 records have no kind byte, and each is read as scan data.
    if (version != 1) {
      const uint8_t kind = r.ReadU8();
      if (kind != vdkScanData) {
        // Position and kind are already read; skipping the rest puts the reader at the start of
        // the next record.
        r.Skip(PTAPayloadSize(version, kind));
        continue;
      }
    }
    // The quality precedes the normal in the file. It is read in a statement of its own because
    // C++ does not fix the order in which arguments are evaluated, and two reads inside the call
    // could swap.
    const float quality = r.ReadF32();
    AddScanDataPoint(*this, p, QualityByte(quality), ReadVector3f(r));
  }
}

// ---------------------------------------------------------------------------
// Thinning

namespace {

// Moves every point, in order, into Good or Poor.
void SplitScanDataByQuality(TSysObjectPointCloudScanData& Cloud, TSysObjectPointCloudScanData& Good,
                            TSysObjectPointCloudScanData& Poor) {
  // Flags travel with the records, and each part keeps the order of the cloud.
  for (auto& p : Cloud.Points) (p->Quality >= kGoodScanQuality ? Good : Poor).Points.push_back(std::move(p));
  // The moved entries are null by now. Clearing them also makes Cloud the empty target for the new
  // points.
  Cloud.Points.clear();
}

// A point grid over Source, its items in Source's order (an item's index is
// its offset in Items).
void BuildScanDataSearch(const TSysObjectPointCloudScanData& Source, TSearch3D& Grid,
                         std::vector<TSearchPoint>& Items) {
  float minX, maxX, minY, maxY, minZ, maxZ;
  Source.GetBounds(minX, maxX, minY, maxY, minZ, maxZ);
  // The product is formed in 64 bits, since 50,000,000 points times 50 would overflow an int32_t.
  const int64_t cells = std::min<int64_t>(int64_t(Source.Count()) * kCellsPerPoint, kMaxReductionCells);
  Grid.InitPointGrid(static_cast<uint32_t>(cells), minX, maxX, minY, maxY, minZ, maxZ);
  // Items gets its full size before the grid receives addresses of its elements. Growing it later
  // could move them and leave the grid with dangling pointers.
  Items.resize(Source.Points.size());
  for (size_t i = 0; i < Items.size(); ++i) {
    const TVertexScanData& p = *Source.Points[i];
    Items[i].Position = MakeVector3f(p.X, p.Y, p.Z);
    Grid.AddPoint(Items[i].Position, &Items[i]);
  }
}

void ResampleScanData(TSysObjectPointCloudScanData& Cloud, TSearch3D& Grid, const std::vector<TSearchPoint>& Items,
                      TSysObjectPointCloudScanData& Source, int32_t ProgressFrom, int32_t ProgressTo, int32_t MinCount,
                      float Radius) {
  const double reach = 2.0 * Radius, r2 = double(Radius) * Radius;
  const int64_t n = static_cast<int64_t>(Source.Points.size());
  TList candidates;
  // No real progress value equals this, so the first one is shown.
  int32_t shown = INT32_MIN;
  for (int64_t i = 0; i < n; ++i) {
    TVertexScanData& p = *Source.Points[static_cast<size_t>(i)];
    // A consumed point no longer starts a mean, but it still contributes to the means of later
    // seeds, as the loop over the candidates does not test the flag.
    if ((p.Flags & kConsumed) == 0) {
      const TVector3f& at = Items[static_cast<size_t>(i)].Position;
      Grid.FindCandidates(at, candidates, static_cast<float>(reach));
      double weights = 0, position[3] = {0, 0, 0}, normal[3] = {0, 0, 0};
      int32_t count = 0;
      for (void* item : candidates) {
        // The grid hands back addresses of elements of Items; the offset from its start is the
        // index of the same point in Source.
        const size_t k = static_cast<size_t>(static_cast<const TSearchPoint*>(item) - Items.data());
        const TVertexScanData& s = *Source.Points[k];
        // The weight falls linearly from 2 Radius at the seed to 0 at the reach. With Radius 1, a
        // seed at x = 0 weighs 2 and a neighbour at x = 1 weighs 1, so the mean lies at x = 1/3.
        const double w = reach - std::sqrt(DistanceSqrD(at, Items[k].Position));
        // Candidates at or beyond the reach are dropped, and the negated test drops a NaN weight
        // too.
        if (!(w > 0)) continue;
        weights += w;
        position[0] += w * s.X;
        position[1] += w * s.Y;
        position[2] += w * s.Z;
        for (int c = 0; c < 3; ++c) normal[c] += w * s.Normal[c];
        ++count;
      }
      // A MinCount of 0 or less would let an empty sum through and divide by zero, hence the
      // separate test. A seed with too few neighbours adds no point and consumes none, so it is
      // missing from the result unless it contributes to another mean.
      if (count > 0 && count >= MinCount) {
        // The normals were summed as bytes scaled by 127, so this divisor removes both the weights
        // and that scale. AddScanDataPoint then normalises the mean, which is shorter than 1 where
        // the normals disagree.
        const double scale = weights * 127.0;
        AddScanDataPoint(
            Cloud,
            MakeVector3f(float(position[0] / weights), float(position[1] / weights), float(position[2] / weights)),
            p.Quality, MakeVector3f(float(normal[0] / scale), float(normal[1] / scale), float(normal[2] / scale)));
        for (void* item : candidates) {
          const size_t k = static_cast<size_t>(static_cast<const TSearchPoint*>(item) - Items.data());
          // Only points nearer than Radius are consumed. Those between Radius and 2 Radius helped
          // the mean but can still become seeds, so neighbouring means overlap.
          if (DistanceSqrD(at, Items[k].Position) < r2) Source.Points[k]->Flags |= kConsumed;
        }
      }
    }
    if (Cloud.Gauge) {
      const int32_t value =
          ProgressFrom + static_cast<int32_t>(RoundHalfEven(double(i) / double(n) * (ProgressTo - ProgressFrom)));
      // The gauge is called only when the rounded value changes, not for each point.
      if (value != shown) Cloud.Gauge->SetProgress(shown = value);
    }
  }
  if (Cloud.Gauge) Cloud.Gauge->SetProgress(ProgressTo);
}

// One quality part into Cloud; a part without points builds no grid.
void ResamplePart(TSysObjectPointCloudScanData& Cloud, TSysObjectPointCloudScanData& Part, int32_t ProgressFrom,
                  int32_t ProgressTo, int32_t MinCount, float Radius) {
  // GetBounds of an empty part would give the grid reversed limits.
  if (Part.Points.empty()) return;
  TSearch3D grid;
  std::vector<TSearchPoint> items;
  BuildScanDataSearch(Part, grid, items);
  ResampleScanData(Cloud, grid, items, Part, ProgressFrom, ProgressTo, MinCount, Radius);
}

}  // namespace

void ReduceScanDataPointCloud(TSysObjectPointCloudScanData& Cloud, int32_t MinCount, TGauge* Gauge, float Radius,
                              int32_t ProgressFrom, int32_t ProgressTo) {
  // ResampleScanData takes the gauge from the cloud, so it must be stored before the parts are
  // processed.
  Cloud.Gauge = Gauge;
  Cloud.ProgressFrom = ProgressFrom;
  Cloud.ProgressTo = ProgressTo;
  // These two own the old points and free them on return, so pointers got from PointPosition
  // earlier are no longer valid. The new points start with Flags 0, so a selection is lost.
  TSysObjectPointCloudScanData good, poor;
  SplitScanDataByQuality(Cloud, good, poor);
  const int64_t total = int64_t(good.Count()) + poor.Count();
  // Each part gets a share of the range by its number of points: 300 good and 100 poor over 0..100
  // split at 75. An empty cloud would divide by zero and takes ProgressTo instead.
  const int32_t split =
      total == 0
          ? ProgressTo
          : ProgressFrom +
                static_cast<int32_t>(RoundHalfEven(double(good.Count()) / double(total) * (ProgressTo - ProgressFrom)));
  ResamplePart(Cloud, good, ProgressFrom, split, MinCount, Radius);
  ResamplePart(Cloud, poor, split, ProgressTo, MinCount, Radius);
  if (Gauge) Gauge->SetProgress(ProgressTo);
}
