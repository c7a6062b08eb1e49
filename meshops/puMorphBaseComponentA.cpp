/*
 * Moves the vertices of one mesh towards another by matching seven-number descriptors, and also
 * colours a mesh by its curvature. Per-vertex data objects hold the rest position, normal,
 * curvature and displacement that the routines share. A search cube must be filled from finished
 * descriptors before candidates are looked up; reverse candidates are registered next, and only
 * then can targets and displacements be computed and smoothed. Applying the morph scales the
 * stored displacements from the rest positions. The colouring needs only normals, curvatures and
 * crease flags.
 */
#include "meshops/puMorphBaseComponentA.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "foundation/math/ColorScaleUnit.h"
#include "geometry/VertexEdgeDataUnit.h"
#include "geometry/kuUtilUnit.h"
#include "geometry/pu3DUtilUnit.h"
#include "meshops/puSelfIntersectComponentA.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/puFacetIntersectUnit.h"
#include "model/search/puSearchCubeUnit.h"

namespace {

// Copies the pointers, so both lists refer to the same vertices. A null source gives an empty
// list, never null, and the other routines can dereference the result unchecked.
std::unique_ptr<TSysVertexPointerList> CopyList(const TSysVertexPointerList* source) {
  auto copy = std::make_unique<TSysVertexPointerList>();
  if (source)
    for (TSysVertex* v : *source) copy->Add(v);
  return copy;
}

}  // namespace

// The core copies the vertex data of these kinds through their copiers,
// registered here beside the constructors: whatever can make the data can
// copy it.
[[maybe_unused]] const bool gCopiersRegistered =
    (RegisterVertexDataCopier(vdkNormalData, &CopyVertexDataAs<TvdtNormalData>),
     RegisterVertexDataCopier(vdkMorphData, &CopyVertexDataAs<TvdtMorphData>), true);

TvdtNormalData::TvdtNormalData(const TvdtNormalData& Source)
    : TVeDataPermBase(), Normal(Source.Normal), Curvature(Source.Curvature) {}

TvdtMorphData::TvdtMorphData()
    : Candidates(std::make_unique<TSysVertexPointerList>()),
      ReverseCandidates(std::make_unique<TSysVertexPointerList>()) {}

// Neighbourhood is not taken over: until Reset runs on the copy, OwnerOf finds no vertex for it
// and the smoothing routines return without doing anything. The copied candidate lists still point
// to the vertices the source named.
TvdtMorphData::TvdtMorphData(const TvdtMorphData& Source)
    : TvdtNormalData(Source),
      RestPosition(Source.RestPosition),
      Displacement(Source.Displacement),
      DisplacementLength(Source.DisplacementLength),
      Candidates(CopyList(Source.Candidates.get())),
      ReverseCandidates(CopyList(Source.ReverseCandidates.get())),
      ScratchDistance(Source.ScratchDistance) {
  std::copy(std::begin(Source.Descriptor), std::end(Source.Descriptor), std::begin(Descriptor));
}

// Takes the vertex's present position as the rest position, so it has to run before anything moves
// the vertex. The normal, curvature and descriptor are left as they were.
void TvdtMorphData::Reset(TSysVertex* Vertex, int32_t Rings) {
  Neighbourhood = GetVertexRings(Vertex, Rings, 4);
  Candidates->Clear();
  ReverseCandidates->Clear();
  RestPosition = Vertex->Position();
  Displacement = {0, 0, 0};
  DisplacementLength = 0.0f;
}

// ---------------------------------------------------------------------------
// Access to the data objects

TvdtMorphData* MorphDataOf(const TSysVertex* V) {
  // The kind is compared before the cast because a vertex may carry data of another class; callers
  // get null for that as well as for no data.
  return V->Data && V->Data->Kind() == vdkMorphData ? static_cast<TvdtMorphData*>(V->Data.Get()) : nullptr;
}

// Morph data derives from normal data, so either kind can be read as normal data.
TvdtNormalData* NormalDataOf(const TSysVertex* V) {
  if (!V->Data) return nullptr;
  const uint8_t kind = V->Data->Kind();
  return kind == vdkNormalData || kind == vdkMorphData ? static_cast<TvdtNormalData*>(V->Data.Get()) : nullptr;
}

// ---------------------------------------------------------------------------
// The 7-D search cube

namespace {

// Null for a model without facets, which makes ModelBox measure the vertices instead.
const TpuBoundBox3f* FacetCubeBox(TSysModel& Model) {
  if (Model.Facets.Count == 0) return nullptr;
  return Model.Facets.GetSearchCube()->GetBoundBox();
}

TpuBoundBox3f ModelBox(TSysModel& Model) {
  if (const TpuBoundBox3f* box = FacetCubeBox(Model)) return *box;
  TpuBoundBox3f box;
  Model.Vertices.GetBounds(box.MinX, box.MaxX, box.MinY, box.MaxY, box.MinZ, box.MaxZ);
  return box;
}

// Place values of a seven-digit number in base 6, dimension 0 being the highest digit. Cells
// (1,0,0,0,0,0,2) give 46656 + 2 = 46658, and seven fives give the largest index, 279935.
constexpr int32_t kPowers[7] = {46656, 7776, 1296, 216, 36, 6, 1};
constexpr int32_t kLeafSize = 8;

// The squared 7-D distance as the candidate search has always summed it
// (double terms in dimension order, then single precision).
float DescriptorDistance(const float* A, const float* B) {
  double sq = 0;
  for (int32_t d = 0; d < 7; ++d) {
    const double diff = double(A[d]) - B[d];
    sq += diff * diff;
  }
  return static_cast<float>(sq);
}

// The best Count found so far, kept sorted by distance, then by rank
// (Collect's order), which is the order a stable sort of Collect's list by
// distance leaves.
struct TNearestSoFar {
  int32_t Count;
  int32_t Kept = 0;
  TSysVertex** Found;
  float* Distances;
  // Room for five ranks, which is why FindNearest clamps Count to 5. Found and Distances are the
  // caller's arrays and need Count places each.
  int32_t Ranks[5];

  bool Full() const { return Kept == Count; }
  void Offer(TSysVertex* V, float Distance, int32_t Rank) {
    auto before = [&](int32_t k) { return Distance < Distances[k] || (Distance == Distances[k] && Rank < Ranks[k]); };
    // Reads slot Count - 1, so Count must be at least 1; FindNearest returns early for zero.
    if (Full() && !before(Count - 1)) return;
    // A full list starts at its last slot, so the worst entry is overwritten. With Count 3 and
    // distances 1, 4, 9, an offer of 2 moves 4 over the 9 and lands in slot 1, leaving 1, 2, 4.
    int32_t at = Full() ? Count - 1 : Kept;
    while (at > 0 && before(at - 1)) {
      Found[at] = Found[at - 1];
      Distances[at] = Distances[at - 1];
      Ranks[at] = Ranks[at - 1];
      --at;
    }
    Found[at] = V;
    Distances[at] = Distance;
    Ranks[at] = Rank;
    if (!Full()) ++Kept;
  }
};

}  // namespace

T7DsearchCube::T7DsearchCube(TSysModel& Model, float MinCurvature, float MaxCurvature)
    : Box(ModelBox(Model), MinCurvature, MaxCurvature) {}

// Maps a descriptor value to one of six cells. Dimension 6 runs from -1 to 1 and is first brought
// to 0 to 1, the range the others are taken to have. There 0.5 gives 2.999995 and so cell 2, and 1
// gives cell 5; values outside the range go to the end cells.
int32_t T7DsearchCube::CellAlong(int32_t Dimension, float D) {
  const float t = Dimension == 6 ? (D + 1) / 2 : D;
  const float f = std::floor(t * 5.99999f);
  // Written as a negation because every comparison with NaN is false. Together with the test for 5
  // below, it keeps NaN, infinite and huge values away from the integer conversion, which is
  // undefined for them.
  if (!(f >= 0)) return 0;  // also NaN
  return f >= 5 ? 5 : static_cast<int32_t>(f);
}

int32_t T7DsearchCube::CellIndex(const float Descriptor[7]) {
  int32_t index = 0;
  for (int32_t d = 0; d < 7; ++d) index += CellAlong(d, Descriptor[d]) * kPowers[d];
  return index;
}

// Files the vertices that carry morph data by descriptor, then builds the tree over copies of
// those descriptors. Descriptors must be ready beforehand, and changing one later calls for
// another Fill.
void T7DsearchCube::Fill(TSysModel& Model) {
  if (Cells.empty()) Cells.resize(CellCount);
  // The lists are emptied rather than freed, so a refill can use them again.
  for (auto& cell : Cells)
    if (cell) cell->Clear();
  for (TSysVertex* v : Model.Vertices) {
    const TvdtMorphData* data = MorphDataOf(v);
    if (!data) continue;
    auto& cell = Cells[static_cast<size_t>(CellIndex(data->Descriptor))];
    if (!cell) cell = std::make_unique<TSysVertexPointerList>();
    cell->Add(v);
  }

  // The tree's entries in Collect's order, so that the rank settles ties.
  Entries.clear();
  Nodes.clear();
  TreeUsable = true;
  for (const auto& cell : Cells) {
    if (!cell) continue;
    for (TSysVertex* v : *cell) {
      TEntry e{};
      const TvdtMorphData* data = MorphDataOf(v);
      for (int32_t d = 0; d < 7; ++d) {
        e.D[d] = data->Descriptor[d];
        e.Cell[d] = static_cast<uint8_t>(CellAlong(d, e.D[d]));
        // One NaN or infinite value turns the tree off for the whole cube, since NaN breaks the
        // ordering that nth_element relies on. FindNearest then walks the cells.
        if (!std::isfinite(e.D[d])) TreeUsable = false;
      }
      // Taken before BuildNode shuffles the entries. Cells are read here by rising index, the
      // order in which Collect visits them, so comparing ranks reproduces Collect's order.
      e.Rank = static_cast<int32_t>(Entries.size());
      e.Vertex = v;
      Entries.push_back(e);
    }
  }
  if (!TreeUsable || Entries.empty()) return;
  Nodes.reserve(2 * Entries.size() / kLeafSize + 1);
  BuildNode(0, static_cast<int32_t>(Entries.size()));
}

// Builds the node over Entries[Begin, End), which must not be empty, and returns its index. The
// slot is claimed before the children are made, which puts the root at index 0 where FindNearest
// starts.
int32_t T7DsearchCube::BuildNode(int32_t Begin, int32_t End) {
  const auto at = static_cast<int32_t>(Nodes.size());
  Nodes.emplace_back();
  TNode node;
  node.Begin = Begin;
  node.End = End;
  for (int32_t d = 0; d < 7; ++d) {
    node.Min[d] = node.Max[d] = Entries[size_t(Begin)].D[d];
    node.CellMin[d] = node.CellMax[d] = Entries[size_t(Begin)].Cell[d];
  }
  for (int32_t i = Begin + 1; i < End; ++i) {
    const TEntry& e = Entries[size_t(i)];
    for (int32_t d = 0; d < 7; ++d) {
      node.Min[d] = std::min(node.Min[d], e.D[d]);
      node.Max[d] = std::max(node.Max[d], e.D[d]);
      node.CellMin[d] = std::min(node.CellMin[d], e.Cell[d]);
      node.CellMax[d] = std::max(node.CellMax[d], e.Cell[d]);
    }
  }
  // The dimension with the widest spread is split. Entries that agree in all seven values stay in
  // one leaf however many they are, as no split would tell them apart.
  int32_t widest = 0;
  for (int32_t d = 1; d < 7; ++d)
    if (node.Max[d] - node.Min[d] > node.Max[widest] - node.Min[widest]) widest = d;
  if (End - Begin > kLeafSize && node.Max[widest] > node.Min[widest]) {
    // Both halves are non-empty, for example 9 entries become 4 and 5, so the depth grows only
    // with the logarithm of the entry count.
    const int32_t middle = Begin + (End - Begin) / 2;
    std::nth_element(Entries.begin() + Begin, Entries.begin() + middle, Entries.begin() + End,
                     [widest](const TEntry& a, const TEntry& b) { return a.D[widest] < b.D[widest]; });
    node.SplitDimension = widest;
    // Entries equal to this value may lie on either side, so it only guides which child is
    // searched first. What can be passed over is decided by the node boxes.
    node.SplitValue = Entries[size_t(middle)].D[widest];
    node.Left = BuildNode(Begin, middle);
    node.Right = BuildNode(middle, End);
  }
  // The node is filled in a local and stored last because the recursive calls append to Nodes,
  // which can move its elements and would leave a reference dangling.
  Nodes[size_t(at)] = node;
  return at;
}

// Replaces List with the vertices of the descriptor's own cell and its neighbours in every
// dimension, at most 3 to the 7th = 2187 cells. At the ends of a dimension there are two cells
// instead of three.
void T7DsearchCube::Collect(const TvdtMorphData& Data, TSysVertexPointerList& List) const {
  List.SetCount(0);
  if (Cells.empty()) return;
  int32_t lo[7], hi[7], at[7];
  for (int32_t d = 0; d < 7; ++d) {
    const int32_t c = CellAlong(d, Data.Descriptor[d]);
    lo[d] = std::max(c - 1, 0);
    hi[d] = std::min(c + 1, CellsPerDimension - 1);
    at[d] = lo[d];
  }
  // An odometer whose last digit (dimension 7) turns fastest.
  for (;;) {
    int32_t index = 0;
    for (int32_t d = 0; d < 7; ++d) index += at[d] * kPowers[d];
    if (const auto& cell = Cells[static_cast<size_t>(index)])
      for (TSysVertex* v : *cell) List.Add(v);
    int32_t d = 6;
    // Digits at their upper limit go back to the lower one and carry to the left. When even
    // dimension 0 has wrapped, d is -1 and every combination has been visited.
    while (d >= 0 && at[d] == hi[d]) {
      at[d] = lo[d];
      --d;
    }
    if (d < 0) return;
    ++at[d];
  }
}

// Returns how many were found, nearest first, with squared distances. Only vertices in the
// neighbouring cells qualify, so the result can be fewer than Count, or zero, even when the cube
// holds more vertices.
int32_t T7DsearchCube::FindNearest(const TvdtMorphData& Data, int32_t Count, TSysVertex** Found,
                                   float* Distances) const {
  TNearestSoFar nearest{std::clamp(Count, 0, 5), 0, Found, Distances, {}};
  if (nearest.Count == 0) return 0;
  const float* q = Data.Descriptor;
  bool finite = TreeUsable;
  for (int32_t d = 0; d < 7; ++d) finite = finite && std::isfinite(q[d]);
  if (!finite) {
    // The plain walk over the neighbouring cells, for descriptors the tree
    // cannot order.
    thread_local TSysVertexPointerList gathered;
    Collect(Data, gathered);
    int32_t& kept = nearest.Kept;
    for (TSysVertex* c : gathered) {
      // Reads the vertex's present data, where the tree search uses the copies made by Fill, so
      // filed vertices must still carry their morph data here.
      const float distance = DescriptorDistance(MorphDataOf(c)->Descriptor, q);
      // Only a strictly nearer one moves up: a NaN then holds its place, as
      // it did in the sorted list.
      int32_t at = kept;
      while (at > 0 && distance < Distances[at - 1]) --at;
      // Reached only when the list is full and nothing kept is farther than this one.
      if (at == nearest.Count) continue;
      for (int32_t k = std::min(kept, nearest.Count - 1); k > at; --k) {
        Found[k] = Found[k - 1];
        Distances[k] = Distances[k - 1];
      }
      Found[at] = c;
      Distances[at] = distance;
      kept = std::min(kept + 1, nearest.Count);
    }
    return nearest.Kept;
  }
  if (Nodes.empty()) return 0;
  uint8_t lo[7], hi[7];
  for (int32_t d = 0; d < 7; ++d) {
    const int32_t c = CellAlong(d, q[d]);
    lo[d] = static_cast<uint8_t>(std::max(c - 1, 0));
    hi[d] = static_cast<uint8_t>(std::min(c + 1, CellsPerDimension - 1));
  }
  auto inCells = [&](const uint8_t* cmin, const uint8_t* cmax) {
    for (int32_t d = 0; d < 7; ++d)
      if (cmax[d] < lo[d] || cmin[d] > hi[d]) return false;
    return true;
  };
  // The distance from q to the node's box, summed as DescriptorDistance
  // sums: every term is at most the entry's, so the rounded sum is too, and
  // a box whose bound exceeds the worst kept distance holds nothing better.
  auto bound = [&](const TNode& n) {
    double sq = 0;
    for (int32_t d = 0; d < 7; ++d) {
      double diff = 0;
      if (q[d] < n.Min[d])
        diff = double(n.Min[d]) - q[d];
      else if (q[d] > n.Max[d])
        diff = double(q[d]) - n.Max[d];
      sq += diff * diff;
    }
    return static_cast<float>(sq);
  };
  // Each step takes one node off and puts at most two on, so the stack grows by one per level.
  // Halving an int32_t range takes about 31 levels, well within 128.
  int32_t stack[128];
  int32_t top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const TNode& n = Nodes[size_t(stack[--top])];
    if (!inCells(n.CellMin, n.CellMax)) continue;
    // A box whose bound equals the worst kept distance is still searched, because an entry at that
    // same distance with a lower rank would replace the kept one.
    if (nearest.Full() && bound(n) > Distances[nearest.Count - 1]) continue;
    if (n.Left < 0) {
      for (int32_t i = n.Begin; i < n.End; ++i) {
        const TEntry& e = Entries[size_t(i)];
        // Passing the entry's cell as both limits makes this an exact membership test; for a node
        // it only tells that the ranges overlap. Without it, entries outside the cells Collect
        // reads could be returned.
        if (inCells(e.Cell, e.Cell)) nearest.Offer(e.Vertex, DescriptorDistance(e.D, q), e.Rank);
      }
      continue;
    }
    // The nearer side last on the stack, so that it is searched first.
    const bool leftFirst = q[n.SplitDimension] <= n.SplitValue;
    stack[top++] = leftFirst ? n.Right : n.Left;
    stack[top++] = leftFirst ? n.Left : n.Right;
  }
  return nearest.Kept;
}

// ---------------------------------------------------------------------------
// Unit routines on morph data

namespace {

// The mean bending towards the normal of the listed positions seen from P
// (the first listed being P's own vertex), by Count, the vertex included.
template <class PositionAt>
float MeanBending(const TVector3f& P, const TVector3f& Normal, size_t Count, PositionAt At) {
  // Each term is the offset's normal part over its squared length. On a sphere of radius 10 with
  // outward normals every term is -0.05, and 20 listed vertices, 19 of them neighbours, give -0.05
  // * 19 / 20 = -0.0475. Neighbours on the normal's side count as positive.
  double sum = 0;
  for (size_t i = 1; i < Count; ++i) {
    const TVector3f d = VectorSub3f(At(i), P);
    const double sq = VectorSqrLength3f(d);
    // A vertex on top of this one says nothing of the bending.
    if (sq > 0) sum += VectorDot3f(d, Normal) / sq;
  }
  return Count > 1 ? static_cast<float>(sum / double(Count)) : 0.0f;
}

// GetVerticesWithinRadius (stop bit 4) and the curvature over a compact
// copy of the mesh. The radius is a fixed share of the model's size, so
// every vertex reaches a fixed share of all vertices and the walk's memory
// traffic sets the pace: vertex indices and packed positions stay in the
// cache where the vertex and facet records do not. The walk visits in the
// same order, so the sums are the same.
class TRadiusWalk {
 public:
  // Needs the vertex-facet links to be built, and every corner of a linked facet to be in
  // Model.Vertices, since index.at throws otherwise. Positions and stop flags are copied, so later
  // changes to the model are not seen.
  explicit TRadiusWalk(TSysModel& Model) {
    std::unordered_map<const TSysVertex*, int32_t> index;
    index.reserve(static_cast<size_t>(Model.Vertices.Count));
    for (TSysVertex* v : Model.Vertices) {
      index.emplace(v, static_cast<int32_t>(Positions.size()));
      Positions.push_back(v->Position());
      Stops.push_back((v->Flags & 4u) != 0);
    }
    // The leading zero gives First one entry more than there are vertices, so First[x + 1] also
    // exists for the last one.
    First.push_back(0);
    for (TSysVertex* v : Model.Vertices) {
      // Only a neighbour's first appearance can list it: when it comes again
      // it is listed already or still out of reach, and the vertex itself is
      // listed before it is walked from.
      const size_t first = Corners.size();
      const int32_t self = index.at(v);
      for (TSysFacet* f : FacetsOf(v))
        for (TSysVertex* c : f->Vertex) {
          const int32_t i = index.at(c);
          if (i != self && std::find(Corners.begin() + std::ptrdiff_t(first), Corners.end(), i) == Corners.end())
            Corners.push_back(i);
        }
      First.push_back(Corners.size());
    }
    Seen.assign(Positions.size(), 0);
  }

  // The curvature of the Index-th vertex with Normal (EstimateVertexCurvature).
  float Curvature(int32_t Index, const TVector3f& Normal, float Radius) {
    // A new number for each call makes the old marks invalid without clearing Seen. When the
    // counter wraps to 0 the marks are cleared, or ones from long ago could match again.
    if (++Epoch == 0) {
      std::fill(Seen.begin(), Seen.end(), 0u);
      Epoch = 1;
    }
    List.clear();
    List.push_back(Index);
    Seen[size_t(Index)] = Epoch;
    const TVector3f centre = Positions[size_t(Index)];
    const float r2 = Radius * Radius;
    // List is both the result and the queue and grows inside the loop, hence the index instead of
    // iterators.
    for (size_t i = 0; i < List.size(); ++i) {
      const auto x = size_t(List[i]);
      // A flagged vertex is counted but not walked past, so the curvature does not reach across a
      // crease. The starting vertex is exempt, or a crease vertex would have no neighbours.
      if (i > 0 && Stops[x]) continue;
      for (size_t k = First[x]; k < First[x + 1]; ++k) {
        const auto c = size_t(Corners[k]);
        // The distance is measured straight from the centre, not along the path, yet a vertex is
        // met only through others inside the radius. A nearby but unconnected sheet therefore adds
        // nothing.
        if (Seen[c] == Epoch || VectorSqrDistance3f(Positions[c], centre) >= r2) continue;
        Seen[c] = Epoch;
        List.push_back(int32_t(c));
      }
    }
    return MeanBending(centre, Normal, List.size(), [this](size_t i) { return Positions[size_t(List[i])]; });
  }

 private:
  std::vector<TVector3f> Positions;
  std::vector<bool> Stops;
  // The other corners of each vertex's linked facets in link and corner
  // order, each once: those of vertex i are Corners[First[i], First[i + 1]).
  std::vector<size_t> First;
  std::vector<int32_t> Corners;
  std::vector<uint32_t> Seen;
  uint32_t Epoch = 0;
  std::vector<int32_t> List;
};

}  // namespace

// Data.Normal must be set beforehand. This handles a single vertex; ComputeCurvature uses
// TRadiusWalk for a whole model.
void EstimateVertexCurvature(TvdtNormalData& Data, TSysVertex* Vertex, float Radius) {
  auto near = GetVerticesWithinRadius(Vertex, 4, Radius);
  Data.Curvature = MeanBending(Vertex->Position(), Data.Normal, size_t(near->Count()),
                               [&near](size_t i) { return near->Get(int32_t(i))->Position(); });
}

// Replaces the old candidates with up to five, nearest first. The list stays empty when the
// neighbouring cells hold no vertex.
void FindMorphCandidates(TvdtMorphData& Data, TSysVertex* Vertex, const T7DsearchCube& Cube) {
  (void)Vertex;
  constexpr int32_t kKept = 5;
  TSysVertex* best[kKept];
  float bestDistance[kKept];
  const int32_t kept = Cube.FindNearest(Data, kKept, best, bestDistance);
  TSysVertexPointerList& list = *Data.Candidates;
  list.Clear();
  for (int32_t k = 0; k < kept; ++k) list.Add(best[k]);
}

// Tells each candidate that Vertex chose it, and so writes to the data of other vertices. Calling
// it twice lists Vertex twice and doubles its weight in the mean; Reset empties the lists.
void RegisterReverseCandidates(TvdtMorphData& Data, TSysVertex* Vertex) {
  for (TSysVertex* c : *Data.Candidates)
    if (TvdtMorphData* other = MorphDataOf(c)) other->ReverseCandidates->Add(Vertex);
}

namespace {

// Returns false and leaves M untouched for an empty list, which would otherwise divide by zero.
bool MeanPosition(const TSysVertexPointerList& List, TVector3f& M) {
  if (List.IsEmpty()) return false;
  double s[3] = {0, 0, 0};
  for (TSysVertex* v : List) {
    s[0] += v->X;
    s[1] += v->Y;
    s[2] += v->Z;
  }
  const double n = List.Count();
  M = {float(s[0] / n), float(s[1] / n), float(s[2] / n)};
  return true;
}

// Sets the vector and its length together so that they cannot drift apart.
void SetDisplacement(TvdtMorphData& Data, const TVector3f& Position) {
  Data.Displacement = VectorSub3f(Position, Data.RestPosition);
  Data.DisplacementLength = VectorLength3f(Data.Displacement);
}

// The data finds its own vertex as the first entry of its ring list, so there is none before
// Reset.
TSysVertex* OwnerOf(const TvdtMorphData& Data) {
  return Data.Neighbourhood && !Data.Neighbourhood->IsEmpty() ? Data.Neighbourhood->Get(0) : nullptr;
}

}  // namespace

// The two means weigh the same whatever their counts: five candidates averaging x = 2 and one
// reverse candidate at x = 4 give x = 3. With neither, the rest position is the starting point.
// The vertex itself is not moved, only its displacement is set.
void ComputeMorphTarget(TvdtMorphData& Data, TSysModel& TargetModel, TVector3f& T) {
  TVector3f a, b;
  const bool hasA = MeanPosition(*Data.Candidates, a), hasB = MeanPosition(*Data.ReverseCandidates, b);
  if (hasA && hasB)
    T = VectorScale3f(VectorAdd3f(a, b), 0.5f);
  else if (hasA)
    T = a;
  else if (hasB)
    T = b;
  else
    T = Data.RestPosition;
  TSysFacet* facet = nullptr;
  TVector3f hit;
  // The mean of scattered vertices need not lie on the target surface, so it is moved along the
  // normal's line to the nearest hit. Without a hit the mean stands.
  if (TargetModel.Facets.Count > 0 && NearestModelHitAlongLine(T, Data.Normal, TargetModel, facet, hit)) T = hit;
  SetDisplacement(Data, T);
}

// Gives the vertex the mean offset from rest of its ring, leaving out vertices that carry a Mask
// flag. Offsets of (1,0,0) and (3,0,0) around a masked vertex give it (2,0,0). The move takes
// effect at once, so the order of calls over a mesh affects the result.
void SmoothDisplacement(TvdtMorphData& Data, uint32_t Mask) {
  TSysVertex* self = OwnerOf(Data);
  if (!self) return;
  double s[3] = {0, 0, 0};
  int32_t n = 0;
  for (TSysVertex* e : *Data.Neighbourhood) {
    if (e->Flags & Mask) continue;
    const TvdtMorphData* d = MorphDataOf(e);
    if (!d) continue;
    s[0] += double(e->X) - d->RestPosition.X;
    s[1] += double(e->Y) - d->RestPosition.Y;
    s[2] += double(e->Z) - d->RestPosition.Z;
    ++n;
  }
  // The Mask flag stays set here, so a later pass can try again once a neighbour has been filled.
  if (n == 0) return;
  const TVector3f mean{float(s[0] / n), float(s[1] / n), float(s[2] / n)};
  self->SetPosition(VectorAdd3f(Data.RestPosition, mean));
  SetDisplacement(Data, self->Position());
  // From now on this vertex counts for its neighbours, which lets valid displacements spread
  // inwards through a masked region.
  self->Flags &= ~Mask;
}

void AverageRingPosition(TvdtMorphData& Data) {
  TSysVertex* self = OwnerOf(Data);
  if (!self) return;
  const bool crease = (self->Flags & 4) != 0;
  double s[3] = {0, 0, 0};
  double n = 0;
  for (TSysVertex* e : *Data.Neighbourhood) {
    const bool eCrease = (e->Flags & 4) != 0;
    // A crease vertex averages only crease vertices, itself included, so the crease is not pulled
    // off its line. Any other vertex counts crease neighbours twice: itself at x = 0, a crease one
    // at 4 and a plain one at 1 give 9 / 4 = 2.25.
    const double w = crease ? (eCrease ? 1 : 0) : (eCrease ? 2 : 1);
    s[0] += w * e->X;
    s[1] += w * e->Y;
    s[2] += w * e->Z;
    n += w;
  }
  if (n == 0) return;
  self->SetPosition({float(s[0] / n), float(s[1] / n), float(s[2] / n)});
  SetDisplacement(Data, self->Position());
}

void MarkMorphCreases(TSysModel& Model, int32_t ChainLength, float Threshold) {
  // The marker flags value 2, which the model may already use otherwise;
  // that value is put back and the creases carry value 4.
  std::vector<bool> had2;
  had2.reserve(static_cast<size_t>(Model.Vertices.Count));
  for (TSysVertex* v : Model.Vertices) {
    had2.push_back((v->Flags & 2u) != 0);
    // Value 2 is cleared so that afterwards it can only come from the marker. Value 4 is not put
    // back, so creases marked earlier are dropped.
    v->Flags &= ~(4u | 2u);
  }
  MarkSharpEdgeChains(Model, ChainLength, Threshold);
  size_t i = 0;
  for (TSysVertex* v : Model.Vertices) {
    if (v->Flags & 2u) v->Flags |= 4u;
    // Relies on the vertex list having the same order and length as when had2 was filled.
    v->Flags = had2[i++] ? (v->Flags | 2u) : (v->Flags & ~2u);
  }
}

// ---------------------------------------------------------------------------
// The morph base

WB_REGISTER_CLASS(TpuMorphBaseComponentA);

TpuMorphBaseComponentA::TpuMorphBaseComponentA()
    : SelfIntersectionFinder(std::make_unique<TpuSelfIntersectComponentA>()) {}

TpuMorphBaseComponentA::~TpuMorphBaseComponentA() = default;

// Each vertex gets a fresh object with empty lists; Reset still has to set its ring and rest
// position.
void TpuMorphBaseComponentA::CreateMorphData(TSysModel& Model) {
  for (TSysVertex* v : Model.Vertices) v->SetData(new TvdtMorphData());
}

void TpuMorphBaseComponentA::CreateNormalData(TSysModel& Model) {
  for (TSysVertex* v : Model.Vertices) v->SetData(new TvdtNormalData());
}

// Sets the normal before the curvature that depends on it. Min and Max keep their starting values
// of 1000000 and -1000000 when no vertex carries normal data, and Mean divides by the count of all
// vertices, with data or not.
void TpuMorphBaseComponentA::ComputeCurvature(TSysModel& Model, float& Min, float Radius, float& Max, float& Mean,
                                              int32_t ProgressFrom, int32_t ProgressTo) {
  Model.BuildVertexFacetLinks(/*UsePool=*/true);
  Min = 1000000.0f;
  Max = -1000000.0f;
  double sum = 0;
  int32_t done = 0;
  const int32_t count = Model.Vertices.Count;
  TRadiusWalk walk(Model);
  for (TSysVertex* v : Model.Vertices) {
    if (TvdtNormalData* data = NormalDataOf(v)) {
      EstimateVertexNormalWeighted(v, vnwAngle, data->Normal);
      data->Curvature = walk.Curvature(done, data->Normal, Radius);
      Min = std::min(Min, data->Curvature);
      Max = std::max(Max, data->Curvature);
      sum += data->Curvature;
    }
    // Also the vertex's index in the walk, so it must advance for vertices without data too.
    ++done;
    SetProgressPercent(ProgressFrom + float(done) * float(ProgressTo - ProgressFrom) / float(count));
  }
  Mean = count > 0 ? static_cast<float>(sum / count) : 0.0f;
}

// Needs OModel. Positions are worked out from the rest position each time, so repeated calls do
// not add up: Factor 0 gives the rest shape, 0.5 half the way and 1 the full morph. Before the
// morph is ready, nothing moves but the normals and counts are still made. Returns the number of
// facets at sharp folds.
int32_t TpuMorphBaseComponentA::ApplyMorph(int32_t* SelfIntersections, float Factor) {
  TSysModel& out = *OModel;
  if (MorphReady) {
    // The textured copy is paired with the output by list position alone, so both must hold their
    // vertices in the same order.
    TSysVertex* copy = TexturedCopy ? TexturedCopy->Vertices.First : nullptr;
    int32_t left = TexturedCopy ? TexturedCopy->Vertices.Count : 0;
    for (TSysVertex* v : out.Vertices) {
      if (const TvdtMorphData* d = MorphDataOf(v))
        v->SetPosition(VectorAdd3f(d->RestPosition, VectorScale3f(d->Displacement, Factor)));
      if (copy && left > 0) {
        copy->SetPosition(v->Position());
        copy = copy->Next;
        --left;
      }
    }
    // The cubes were filed by the old positions, so they are dropped before the splines are
    // snapped to the moved surface.
    out.Vertices.FreeSearchCube();
    out.Facets.FreeSearchCube();
    MorphSplines(Factor);
    // No distance limit: every spline goes back onto the morphed surface.
    if (out.Splines && out.Facets.Count > 0) out.Splines->SnapToModel(&out, 1000000.0f);
  }
  out.RecalcNormals(nullptr, true, true);
  if (TexturedCopy) TexturedCopy->RecalcNormals(nullptr, true, true);
  if (SelfIntersections) {
    SelfIntersectionFinder->IModel = &out;
    *SelfIntersections = SelfIntersectionFinder->FindSelfIntersections(/*Store=*/false);
  }
  return FindSharpEdgeFacets(&out, 1, FoldAngle)->Count();
}

// Uses the same formula as for the mesh vertices; spline points without morph data stay where they
// are.
void TpuMorphBaseComponentA::MorphSplines(float Factor) {
  if (!OModel || !OModel->Splines) return;
  for (TSysSpline* s : *OModel->Splines)
    for (TSysVertex* p : s->Points())
      if (const TvdtMorphData* d = MorphDataOf(p))
        p->SetPosition(VectorAdd3f(d->RestPosition, VectorScale3f(d->Displacement, Factor)));
}

namespace {

// A vertex without morph data counts as unmoved: its present position is its rest position, and
// DisplacementOf gives zero.
TVector3f RestOf(const TSysVertex* V) {
  const TvdtMorphData* d = MorphDataOf(V);
  return d ? d->RestPosition : V->Position();
}

TVector3f DisplacementOf(const TSysVertex* V) {
  const TvdtMorphData* d = MorphDataOf(V);
  return d ? d->Displacement : TVector3f{0, 0, 0};
}

}  // namespace

// Measures against the rest shape, not the present positions, so the answer stays the same after
// ApplyMorph has moved the mesh. Returns null with Q = P when no facet is nearer than 1000000; the
// first of equally near facets wins.
TSysFacet* TpuMorphBaseComponentA::FindNearestRestFacet(const TVector3f& P, TVector3f& Q) {
  Q = P;
  TSysFacet* best = nullptr;
  if (!OModel) return best;
  float bestDist = 1000000.0f;
  for (TSysFacet* f : OModel->Facets) {
    TVector3f q;
    const float d = PointTriangleDistance(P, RestOf(f->Vertex[0]), RestOf(f->Vertex[1]), RestOf(f->Vertex[2]), q);
    if (d < bestDist) {
      bestDist = d;
      best = f;
      Q = q;
    }
  }
  return best;
}

// P is a point in the space of the rest shape. Without a ready morph the result is zero, not P;
// without a facet it is P.
void TpuMorphBaseComponentA::MorphPoint(const TVector3f& P, TVector3f& Result, float Factor) {
  if (!MorphReady) {
    Result = {0, 0, 0};
    return;
  }
  TVector3f q;
  TSysFacet* f = FindNearestRestFacet(P, q);
  if (!f) {
    Result = P;
    return;
  }
  float w[3];
  TriangleBarycentric(RestOf(f->Vertex[0]), RestOf(f->Vertex[1]), RestOf(f->Vertex[2]), q, w);
  TVector3f d{0, 0, 0};
  // Blends the corner displacements by the weights of the nearest point. Weights 0.5, 0.25, 0.25
  // with x displacements 4, 0, 8 give 4, and Factor 0.5 then moves P by 2. The shift is added to P
  // itself, so its offset from the surface is kept.
  for (int32_t i = 0; i < 3; ++i) d = VectorAdd3f(d, VectorScale3f(DisplacementOf(f->Vertex[i]), w[i]));
  Result = VectorAdd3f(P, VectorScale3f(d, Factor));
}

// ---------------------------------------------------------------------------
// Curvature colouring

WB_REGISTER_CLASS(TpuCurvatureComponentA);

int32_t TpuCurvatureComponentA::Execute() {
  if (!OModel) {
    MessageText = "OModel = nil, OR DModel=nil";
    return -1;
  }
  bool pointCloud = false;
  const int32_t result = RunGuarded([this, &pointCloud] {
    TSysModel& m = PrepareOutputModel();
    if (m.IsPointCloud()) {
      // The return leaves only the lambda, so the flag carries the case out to where the message
      // and result 1 are set.
      pointCloud = true;
      return;
    }
    SetProgressPercent(0);
    if (AutomaticRadius) {
      float x0 = 0, x1 = 0, y0 = 0, y1 = 0, z0 = 0, z1 = 0;
      m.GetBounds(x0, x1, y0, y1, z0, z1);
      // A fifteenth of the bounding box diagonal: a box of 30 by 40 by 0 has a diagonal of 50 and
      // gives a radius of about 3.33.
      Radius = VectorDistance3f({x0, y0, z0}, {x1, y1, z1}) / 15.0f;
    }
    // Creases come first because their flag stops the curvature walk, and the data objects must
    // exist before ComputeCurvature, which passes over vertices without them.
    MarkMorphCreases(m, CreaseChainLength, CreaseThreshold);
    CreateNormalData(m);
    float lo = 0, hi = 0, mean = 0;
    ComputeCurvature(m, lo, Radius, hi, mean, 20, 80);
    // The two-sided scale spans the largest magnitude either way: with the
    // plain maximum a mesh that bends one way only (a sphere, all negative)
    // would get a scale turned inside out.
    const float range = std::max(std::fabs(lo), std::fabs(hi));
    for (TSysVertex* v : m.Vertices) {
      const TvdtNormalData* d = NormalDataOf(v);
      v->VertexColor =
          ColorScaleStepped(5, 0x00004F, 0x5F003F, 0, 0x7F7F7F, d ? d->Curvature : 0.0f, ColorTolerance, range);
    }
    m.ColorFlags = 4;
    m.RenderInvalid = 1;
    SetProgressPercent(100);
  });
  if (result == 0 && pointCloud) {
    MessageText = "cannot operate on point clouds";
    return 1;
  }
  return result;
}
