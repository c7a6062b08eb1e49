// Scan-point clean-up, object-list and label-placement helpers.

#include "geometry/ScanPointHelpersUnit.h"

#include <cmath>
#include <pugixml.hpp>
#include <vector>

#include "geometry/kuUtilUnit.h"
#include "model/core/SysScratch.h"
#include "model/core/ijSysObjectPointCloudScanDataUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/niSysObjectUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "platform/ByteIO.h"
#include "platform/Streams.h"

namespace {

// A scratch mark that ThinVertexList clears before use, so whatever the bit held on the list's
// vertices is lost.
constexpr uint32_t kThinned = wfMark40;

// The quality of a vertex's scan data (plain or extended); false for any
// other data or none.
bool ScanQualityOf(const TSysVertex* v, float& quality) {
  if (v->Data == nullptr) return false;
  // The top bit of the kind is left out of the comparison, so data with that bit set is still
  // recognised.
  const uint8_t kind = v->Data->Kind() & 0x7F;
  if (kind != vdkScanData && kind != vdkExtendedScanData) return false;
  const auto* scan = dynamic_cast<const TScanData*>(v->Data.Get());
  if (scan == nullptr) return false;
  quality = scan->ScanQuality;
  return true;
}

int32_t Nint(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

}  // namespace

void RemoveLowQualityPoints(TSysModel& Model, int32_t Threshold) {
  // A scan shown with its facets: without the links a removed point would
  // leave its facets pointing at it.
  if (Model.Facets.Count > 0 && !Model.LinksBuilt) Model.BuildVertexFacetLinks(/*UsePool=*/false);
  // The loop deletes the vertex it stands on, so the list's iteration must tolerate the removal of
  // its current element.
  for (TSysVertex* v : Model.Vertices) {
    float q;
    // The comparison is strict: with Threshold 20 a quality of 20 stays and 19.5 goes.
    // ScanQualityOf has to come first, since q is unset when it answers false.
    if (ScanQualityOf(v, q) && q < static_cast<float>(Threshold)) Model.DeleteVertex(v, /*DeleteIsolated=*/false);
  }
  if (Model.SysObjects)
    if (TSysObjectPointCloudScanData* cloud = FindScanDataPointCloud(*Model.SysObjects)) KeepGoodScanDataPoints(*cloud);
}

void ConvertScanDataPointCloudToVertices(TSysModel& Model) {
  if (!Model.SysObjects) return;
  TSysObjectPointCloudScanData* cloud = FindScanDataPointCloud(*Model.SysObjects);
  if (cloud == nullptr) return;
  int32_t i = cloud->FirstIndex();
  const int32_t count = cloud->Count();
  // Counting k as well as following the index chain bounds the loop, and a negative index ends it
  // early.
  for (int32_t k = 0; k < count && i >= 0; ++k, i = cloud->NextIndex(i)) {
    const TVector3f* p = cloud->PointPosition(i);
    if (p == nullptr) break;
    TVector3f n;
    ScanDataPointNormal(*cloud, i, n);
    TSysVertex* v = Model.AddVertex(*p);
    v->SetScanData(n, static_cast<float>(ScanDataPointQuality(*cloud, i)));
  }
  // The cloud is deleted last because positions, normals and qualities are read from it throughout
  // the loop.
  Model.SysObjects->Delete(cloud);
}

void SplitVerticesByQuality(TSysVertexList& Good, TSysVertexList& Other, TSysModel& Model) {
  for (TSysVertex* v : Model.Vertices) {
    if (v->Data == nullptr) continue;
    float q;
    // Halves round to even, so 29.5 and 30.5 both count as 30, while 30.6 goes to Other.
    const bool good = ScanQualityOf(v, q) && std::nearbyint(q) == 30;
    (good ? Good : Other).AddCopy(*v);
  }
}

// Works in two passes, first marking the surplus vertices and then deleting the marked ones, so
// positions in the list stay stable while the spacing is worked out.
void ThinVertexList(TSysVertexList& List, int32_t Target) {
  const int32_t n = List.Count;
  if (n <= 0 || Target <= 0 || static_cast<double>(n) / Target <= 1) return;
  const double step = static_cast<double>(n) / Target;
  List.AndFlags(~kThinned);
  double threshold = 0;
  int32_t i = 0;
  for (TSysVertex* v : List) {
    // A vertex is kept whenever its index reaches the running threshold. With 10 vertices and
    // Target 4 the step is 2.5, the thresholds are 0, 2.5, 5 and 7.5, and indices 0, 3, 5 and 8
    // remain.
    if (i >= threshold)
      threshold += step;
    else
      v->Flags |= kThinned;
    ++i;
  }
  for (TSysVertex* v : List)
    if (v->Flags & kThinned) List.Delete(v);
}

void ReadRawPointFile(int32_t Offset, int32_t TailBytes, TSysVertexList& Vertices, const std::string& FileName) {
  const std::vector<uint8_t> data = ReadWholeFile(FileName);
  const int64_t size = static_cast<int64_t>(data.size());
  const int64_t last = size - TailBytes;
  // A triple is read only where all of its 12 bytes lie in the file, also
  // when the tail is shorter than a triple or Offset lies past the end.
  for (int64_t pos = Offset < 0 ? 0 : Offset; pos <= last && pos + 12 <= size; pos += 12) {
    TByteReader r(std::span<const uint8_t>(data.data() + pos, 12));
    const float x = r.ReadF32();
    const float y = r.ReadF32();
    const float z = r.ReadF32();
    Vertices.Add({x, y, z});
  }
}

void IndentXMLNode(pugi::xml_document& Doc, pugi::xml_node Node) {
  (void)Doc;
  if (!Node) return;
  int32_t depth = 0;
  // The walk also counts the document node above the root element, so depth is 1 for the root
  // element itself and two tabs are appended to it.
  for (pugi::xml_node p = Node.parent(); p; p = p.parent()) ++depth;
  // Separate text nodes, as the document's writer keeps them.
  Node.append_child(pugi::node_pcdata).set_value("\r");
  Node.append_child(pugi::node_pcdata).set_value("\n");
  for (int32_t i = 0; i <= depth; ++i) Node.append_child(pugi::node_pcdata).set_value("\t");
}

void AppendVertexCopies(TPointerList<TSysVertex>& Dest, const TPointerList<TSysVertex>& Source) {
  // Only the position is carried over; flags, scan data and facet links of the source vertex are
  // not.
  for (TSysVertex* v : Source) Dest.Add(new TSysVertex(v->Position()));
}

// Model y grows upwards and screen y downwards, hence the minus sign. With Scale 2 and Origin (1,
// 1), the point (4, 3) lands at (6, -4).
void DimensionScreenPoint(const TVector3f& P, float Scale, const TVector2f& Origin, int32_t& X, int32_t& Y) {
  X = Nint(static_cast<double>(Scale) * (P.X - Origin.X));
  Y = -Nint(static_cast<double>(Scale) * (P.Y - Origin.Y));
}

// The differences run from B to A, so a positive dx means that A lies to the right. Positions stay
// in floating point, halves included, until the single rounding at the end.
void DimensionTextPosition(const TVector3f& A, const TVector3f& B, float Scale, const TVector2f& Origin, int32_t Mode,
                           int32_t W, int32_t H, int32_t& X, int32_t& Y) {
  const double dx = static_cast<double>(A.X) - B.X;
  const double dy = static_cast<double>(A.Y) - B.Y;
  double x = 0, y = 0;
  int32_t ax, ay;
  switch (Mode) {
    case 0: {
      TVector3f m;
      MidPoint(A, B, m);
      DimensionScreenPoint(m, Scale, Origin, ax, ay);
      x = ax + H / 2.0;
      // Differences of equal sign mean a line rising to the right, whose label sits a full H above
      // the midpoint. For A (10, 10), B (0, 0), Scale 1, Origin (0, 0) and H 20, the midpoint is
      // at (5, -5) and the label at (15, -25).
      y = (dx > 0 && dy > 0) || (dx < 0 && dy < 0) ? ay - H : ay + H / 2.0;
      break;
    }
    case 1:
      // For a mostly horizontal line this picks the left end: A.X 10 and B.X 2 at equal height
      // give dx 8 > dy 0, so B; with the ends swapped, A. The label then ends at that point.
      DimensionScreenPoint(dx > dy ? B : A, Scale, Origin, ax, ay);
      if (std::fabs(dx) > std::fabs(dy)) {
        x = ax - W;
        y = ay - Nint(0.75 * H) / 2.0;
      } else {
        x = ax - W / 2.0;
        y = ay + Nint(0.75 * H);
      }
      break;
    case 2: {
      DimensionScreenPoint(B, Scale, Origin, ax, ay);
      const int32_t h2 = H / 2;
      if (std::fabs(dx) > std::fabs(dy)) {
        // Where dx outweighs dy, dx >= dy simply tests that dx is positive. A is then to the right
        // of B, so the label goes to the left of B with a gap of half the text height; otherwise
        // it goes to the right.
        x = dx >= dy ? ax - W - h2 : ax + h2;
        y = ay - H / 2.0;
      } else {
        x = ax - W / 2.0;
        y = dx >= dy ? ay + h2 : ay - H - h2;
      }
      break;
    }
    default:
      break;
  }
  X = Nint(x);
  Y = Nint(y);
}

void RefineVentContour(TPointerList<TVector3fClass>& Points, int32_t Mode, TSysModel* Model, float Factor, int32_t N) {
  // The entry point only ever handed the same arguments back to itself, so
  // it never returned; it now returns at once and the contour stays.
  (void)Points, (void)Mode, (void)Model, (void)Factor, (void)N;
}
