// The printer-support component: settings, the run's preparation of the
// working model, the overhang regions and the four strand placement passes.
// The meshing of what is placed is in voGeneratePrinterSupportsGeometry.cpp.
#include "meshops/voGeneratePrinterSupportsComponentA.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_map>

#include "geometry/niGeometryHelpersUnit.h"
#include "meshops/MeshCheckUnit.h"
#include "meshops/MeshWorkScratch.h"
#include "meshops/voGeneratePrinterSupportsRun.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "model/search/SysSearchCubes.h"

// Turns a mesh into printer supports by finding downward-facing areas and hanging vertical strands
// from chosen vertices. Execute copies the source into WorkModel, refines and cleans it, then
// drives one TvoSupportRun through marking, region building, four placement passes and meshing
// into the output. The passes share state on the working mesh: Facet Index holds the region number
// or -1, vertex LinkTarget holds the vertex's strand, and the grid holds the strands placed so
// far. Order matters, because regions need the overhang marks and each later pass keeps clear of
// what earlier passes placed.
WB_REGISTER_CLASS(TvoGeneratePrinterSupportsComponentA);

namespace {

// Shares its bit with the visited mark below; the two don't clash because this one is set on
// facets and the other on vertices.
constexpr uint32_t kOverhang = wfMark40;  // facet: faces down within the support angle
constexpr uint32_t kGeneratePrinterSupportsComponentAExcluded =
    wfMark80;  // facet: around a vertex enclosed by the model
constexpr uint32_t kGeneratePrinterSupportsComponentAVisited = wfMark40;  // vertex: met by a region border walk
// Starting height for the searches for a lowest vertex; a vertex at or above it is not picked.
constexpr float kFar = 1000000.0f;
constexpr float kDegToRad = 0.017453292519943295f;

int32_t RegionOf(const TSysFacet* F) { return F ? F->Index : -1; }

bool IsHorizontal(const TSysFacet* F) { return std::fabs(F->Normal.Z) >= 0.999999f; }

float XYDistance(const TVector3f& A, const TVector3f& B) { return std::hypot(A.X - B.X, A.Y - B.Y); }

// The facet across F's side from corner K to corner K + 1; nil when none.
TSysFacet* Across(const TSysFacet* F, int K) {
  // K + 1 wraps round, so K = 2 asks for the side from the third corner back to the first. The
  // callers take nil as an open side.
  TSysFacetLink* n = TSysFacetList::FindNeighbour(F, F->Vertex[K], F->Vertex[(K + 1) % 3]);
  return n ? n->Facet : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Strands and the grid

float TvoStrand::Length() const { return VectorDistance3f(Vertex->Position(), EndPoint); }

TvoStrandGrid::TvoStrandGrid(float MinX, float MinY, float MaxX, float MaxY, float CellSize)
    : grid_(MinX, MinY, MaxX, MaxY, CellSize), cellSize_(CellSize) {}

// A strand falls straight down, so the X and Y of its top place it for its whole height; heights
// are compared later, by StrandClearance.
void TvoStrandGrid::Add(TvoStrand* S) { grid_.AddPoint({S->Vertex->X, S->Vertex->Y}, S); }

// Tells a search that widens ring by ring when to stop: the ring has passed the used cells on all
// four sides. With cells 0 to 9 both ways and a query at (4, 4), ring 5 still touches column 9,
// while ring 6 reaches from -2 to 10 and is outside.
bool TvoStrandGrid::RingOutside(int32_t I, int32_t J, int32_t Ring) const {
  if (grid_.Cells.empty()) return true;
  return I - Ring < grid_.MinI && I + Ring > grid_.MaxI && J - Ring < grid_.MinJ && J + Ring > grid_.MaxJ;
}

// ---------------------------------------------------------------------------
// Settings

TvoGeneratePrinterSupportsComponentA::TvoGeneratePrinterSupportsComponentA()
    : WorkModel(std::make_unique<TSysModel>()) {}

// Defaulted here, where TSysModel is a complete type, because destroying the owned WorkModel needs
// its full definition.
TvoGeneratePrinterSupportsComponentA::~TvoGeneratePrinterSupportsComponentA() = default;

// Also resets the progress range to 0..100, so a caller that wants another range must set it
// afterwards, as Assign does.
void TvoGeneratePrinterSupportsComponentA::SetProgressBar(TGauge* Gauge) {
  ProgressGauge = Gauge;
  ProgressStart = 0;
  ProgressEnd = 100;
}

// The setter accepts 0 degrees; the run reads the angle through here and so works with at least
// 0.01.
float TvoGeneratePrinterSupportsComponentA::EffectiveSupportAngle() const { return std::max(SupportAngle_, 0.01f); }

// A source of another type is left to the base class. For the same type the settings go through
// the setters, so their range rules apply here too, and a new setting must be added to this list
// or it is lost on copying. The results of a run are not taken over.
void TvoGeneratePrinterSupportsComponentA::Assign(const TPersistent& Source) {
  const auto* s = dynamic_cast<const TvoGeneratePrinterSupportsComponentA*>(&Source);
  if (!s) {
    TOperationComponent::Assign(Source);
    return;
  }
  // Leaves before the working model would be assigned from itself.
  if (s == this) return;
  WorkModel->Assign(*s->WorkModel);
  SetProgressBar(s->ProgressGauge);
  // Must follow SetProgressBar, which has just put the range back to 0..100.
  ProgressStart = s->ProgressStart;
  ProgressEnd = s->ProgressEnd;
  SetSupportAngle(s->GetSupportAngle());
  SetSupportInside(s->GetSupportInside());
  SetStrandThickness(s->GetStrandThickness());
  SetStrandSpacing(s->GetStrandSpacing());
  SetMinStrandSpacing(s->GetMinStrandSpacing());
  SetMinObjectSpacing(s->GetMinObjectSpacing());
  SetProjectionThickness(s->GetProjectionThickness());
  SetProjectionLayerDistance(s->GetProjectionLayerDistance());
  SetProjectionSteepness(s->GetProjectionSteepness());
  SetProjectionLayerHeight(s->GetProjectionLayerHeight());
  SetTopInterfaceIntersection(s->GetTopInterfaceIntersection());
  SetBottomInterfaceIntersection(s->GetBottomInterfaceIntersection());
  SetInterfaceHeight(s->GetInterfaceHeight());
  SetFoundationHeight(s->GetFoundationHeight());
  SetMaxStrandBottomAngle(s->GetMaxStrandBottomAngle());
  SetAllowBorderStrands(s->GetAllowBorderStrands());
  SetFragileAngle(s->GetFragileAngle());
  SetAreaStrandSpacing(s->GetAreaStrandSpacing());
  SetDiscardLowestPoints(s->GetDiscardLowestPoints());
  SetLocalAreaDistance(s->GetLocalAreaDistance());
  SetSplitLongEdges(s->GetSplitLongEdges());
  SetTopIntersectionExtra(s->GetTopIntersectionExtra());
  SetBottomIntersectionExtra(s->GetBottomIntersectionExtra());
  SetLowestPointsIntersection(s->GetLowestPointsIntersection());
  SetMergeFoundationParts(s->GetMergeFoundationParts());
  SetMinimumStrandHeight(s->GetMinimumStrandHeight());
  SetMaximumStrandHeight(s->GetMaximumStrandHeight());
  SetThreeDimensionalInterfaces(s->GetThreeDimensionalInterfaces());
  SetOnlySupportLowestArea(s->GetOnlySupportLowestArea());
  SetAdaptiveFoundationHeight(s->GetAdaptiveFoundationHeight());
  SetFoundationBaseInterfaces(s->GetFoundationBaseInterfaces());
  SetConstantTipPointLength(s->GetConstantTipPointLength());
  SetTopTipPointLength(s->GetTopTipPointLength());
  SetLowestPointsTipPointLength(s->GetLowestPointsTipPointLength());
  SetBottomTipPointLength(s->GetBottomTipPointLength());
}

// A value out of range falls back to the default instead of being clamped: 120 gives 55, not 90.
// NaN needs its own test because both comparisons are false for it.
void TvoGeneratePrinterSupportsComponentA::SetSupportAngle(float v) {
  SupportAngle_ = (v < 0 || v > 90 || std::isnan(v)) ? 55 : v;
}
// Written as !(v > 0) so that zero, negative values and NaN all take the default; v <= 0 would let
// NaN through. The other setters of this form rely on the same thing.
void TvoGeneratePrinterSupportsComponentA::SetStrandThickness(float v) { StrandThickness_ = (!(v > 0)) ? 0.2f : v; }
void TvoGeneratePrinterSupportsComponentA::SetStrandSpacing(float v) { StrandSpacing_ = (!(v > 0)) ? 2.0f : v; }
void TvoGeneratePrinterSupportsComponentA::SetMinStrandSpacing(float v) { MinStrandSpacing_ = (!(v > 0)) ? 0.6f : v; }
void TvoGeneratePrinterSupportsComponentA::SetMinObjectSpacing(float v) { MinObjectSpacing_ = (!(v > 0)) ? 0.6f : v; }
void TvoGeneratePrinterSupportsComponentA::SetProjectionThickness(float v) {
  ProjectionThickness_ = (!(v > 0)) ? 0.1f : v;
}
void TvoGeneratePrinterSupportsComponentA::SetProjectionLayerDistance(float v) {
  ProjectionLayerDistance_ = (!(v > 0)) ? 1.5f : v;
}
void TvoGeneratePrinterSupportsComponentA::SetProjectionSteepness(float v) {
  ProjectionSteepness_ = (v < 0 || v > 90 || std::isnan(v)) ? 45 : v;
}
void TvoGeneratePrinterSupportsComponentA::SetProjectionLayerHeight(float v) {
  ProjectionLayerHeight_ = (!(v > 0)) ? 3.5f : v;
}
void TvoGeneratePrinterSupportsComponentA::SetInterfaceHeight(float v) { InterfaceHeight_ = (!(v > 0)) ? 0.8f : v; }
void TvoGeneratePrinterSupportsComponentA::SetFoundationHeight(float v) { FoundationHeight_ = (!(v > 0)) ? 1.5f : v; }
// 90 itself is refused, which keeps the cosine taken from this angle above zero. NaN fails v < 90
// and so gets the default as well.
void TvoGeneratePrinterSupportsComponentA::SetMaxStrandBottomAngle(float v) {
  MaxStrandBottomAngle_ = (v < 0 || !(v < 90)) ? 75 : v;
}
// Both ends are excluded: 0 and 90 give 20, just as NaN does.
void TvoGeneratePrinterSupportsComponentA::SetFragileAngle(float v) {
  FragileAngle_ = (!(v > 0) || !(v < 90)) ? 20 : v;
}
void TvoGeneratePrinterSupportsComponentA::SetAreaStrandSpacing(float v) { AreaStrandSpacing_ = (!(v > 0)) ? 3.0f : v; }
void TvoGeneratePrinterSupportsComponentA::SetLocalAreaDistance(float v) { LocalAreaDistance_ = (!(v > 0)) ? 2.0f : v; }
void TvoGeneratePrinterSupportsComponentA::SetMinimumStrandHeight(float v) {
  MinimumStrandHeight_ = (v < 0 || v > 9999 || std::isnan(v)) ? 0 : v;
}
// Falls back to the top of the range, where the minimum falls back to the bottom, so a bad value
// widens the permitted heights rather than narrowing them.
void TvoGeneratePrinterSupportsComponentA::SetMaximumStrandHeight(float v) {
  MaximumStrandHeight_ = (v < 0 || v > 9999 || std::isnan(v)) ? 9999 : v;
}
void TvoGeneratePrinterSupportsComponentA::SetTopTipPointLength(float v) {
  TopTipPointLength_ = (v < 0 || std::isnan(v)) ? 0 : v;
}
void TvoGeneratePrinterSupportsComponentA::SetLowestPointsTipPointLength(float v) {
  LowestPointsTipPointLength_ = (v < 0 || std::isnan(v)) ? 0 : v;
}
void TvoGeneratePrinterSupportsComponentA::SetBottomTipPointLength(float v) {
  BottomTipPointLength_ = (v < 0 || std::isnan(v)) ? 0 : v;
}

// ---------------------------------------------------------------------------
// Execute

int32_t TvoGeneratePrinterSupportsComponentA::Execute() {
  if (!OModel) {
    MessageText = "output model is nil";
    return -1;
  }
  // The results of the previous run go first, so a run that fails before placement doesn't show
  // old strands or counts.
  PlacedStrands.clear();
  RegionCount = LinkCount = BraceCount = 0;
  PlacementSeconds = GeometrySeconds = 0;
  using TClock = std::chrono::steady_clock;
  const auto seconds = [](TClock::time_point from) {
    return std::chrono::duration<double>(TClock::now() - from).count();
  };
  const int32_t result = RunGuarded([&] {
    const TClock::time_point start = TClock::now();
    TSysModel& work = *WorkModel;
    TSysModel& out = *OModel;
    // Without an input model the output's own mesh is the source. The copy must come before
    // ClearMesh, which would otherwise empty that source; this also covers an input that is the
    // output itself.
    work.Assign(IModel ? *IModel : out);
    out.ClearMesh();
    work.BuildVertexFacetLinks(/*UsePool=*/true);
    // Runs ahead of the cleaning and the boundary search, so that the loops walked by the boundary
    // pass belong to the refined mesh.
    if (SplitLongEdges_) RefineForStrands(work);

    ForceCleanMesh(&work);
    work.FindBoundaries();
    // The run's scratch state on the working model is given back however the
    // run ends: no vertex keeps a pointer to a strand that is gone.
    TMeshWorkScratch scratch(&work);
    scratch.BorrowVertexPointers();
    scratch.BorrowFacetMarks(kOverhang | kGeneratePrinterSupportsComponentAExcluded);
    scratch.BorrowVertexMarks(kGeneratePrinterSupportsComponentAVisited);
    scratch.BorrowFacetTags(-1);
    work.MarkBoundaryVertices(0);
    // The run asks the facet cube for a ray, a box or a segment many times per
    // vertex: cells about twice the mean side keep the facets per cell alike
    // for small and large models (the default cells grow with the model).
    {
      float mean = 0, longest = 0, minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
      work.Facets.GetMeanMaxEdgeLength(mean, longest);
      work.Vertices.GetBounds(minX, maxX, minY, maxY, minZ, maxZ);
      const float extent = std::max({maxX - minX, maxY - minY, maxZ - minZ});
      // The second term limits the cube to about 256 cells along the longest side. With an extent
      // of 100, a mean side of 0.5 gives cells of 1, while a mean of 0.1 gives 0.39 instead of
      // 0.2. An empty, flat-to-a-point or non-finite model skips this step.
      if (mean > 0 && std::isfinite(extent) && extent > 0)
        work.Facets.CreateSearchCube(nullptr, std::max(2 * mean, extent / 256));
    }
    out.ClearMesh();
    // Declared after scratch and therefore destroyed before it: the run first takes its strand
    // pointers off the vertices, then scratch gives the borrowed state back.
    TvoSupportRun run(*this, work, out);
    SetProgressPercent(10);

    // Has to precede MarkOverhangFacets, which passes over excluded facets. With SupportInside on,
    // no facet is excluded here.
    if (!SupportInside_)
      for (TSysVertex* v : work.Vertices)
        if (IsVertexEnclosed(work, v))
          for (TSysFacet* f : FacetsOf(v)) f->Flags |= kGeneratePrinterSupportsComponentAExcluded;
    SetProgressPercent(30);
    run.MarkOverhangFacets();
    SetProgressPercent(40);
    RegionCount = run.BuildOverhangRegions();
    SetProgressPercent(50);
    if (OnlySupportLowestArea_) run.KeepOnlyLowestArea();
    SetProgressPercent(60);
    // The order of the passes is their priority. Lowest points get their strands first, and
    // borders, boundaries and interiors then fill the room that is left, since their clearance
    // tests see the strands already in the grid.
    run.PlaceLowestPointStrands();
    SetProgressPercent(70);
    run.PlaceRegionBorderStrands();
    SetProgressPercent(80);
    run.PlaceBoundaryStrands();
    SetProgressPercent(90);
    run.PlaceAreaStrands();
    SetProgressPercent(95);
    PlacementSeconds = seconds(start);

    const TClock::time_point meshing = TClock::now();
    run.BuildStrandGeometry();
    run.BuildLinksAndBraces();
    LinkCount = static_cast<int32_t>(run.Links.size());
    BraceCount = run.BraceCount;
    PlacedStrands.reserve(run.Strands.size());
    // Copied by value, because the strands die with the run at the end of this block. The third
    // field tells a strand that lands on the model from one that reaches the ground plane.
    for (const auto& s : run.Strands)
      PlacedStrands.push_back({s->Vertex->Position(), s->EndPoint, s->Facet != nullptr, s->Pass});

    out.Color = 0xF0CAA6;
    out.DisplayFlags |= 8;
    out.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    GeometrySeconds = seconds(meshing);
    SetProgressPercent(100);
  });
  if (result == 0) MessageText.clear();
  return result;
}

// Makes the mesh fine enough to offer vertices at the strand spacings, since strands can start at
// vertices only. Coarse edges are shortened over several passes, with slivers cleaned after each
// one, and flat undersides with sharp rims then get an extra point.
void TvoGeneratePrinterSupportsComponentA::RefineForStrands(TSysModel& Work) const {
  // Just under the smaller spacing; spacings of 3 and 2 give 1.9999.
  const float l = std::min(AreaStrandSpacing_, StrandSpacing_) - 0.0001f;
  TSliverParams slivers;
  slivers.Filter = 1;
  slivers.LineParam = 0.99f;
  slivers.CreaseParam = std::cos(1.0f * kDegToRad);
  slivers.Ratio = 0.5f;
  for (int pass = 1; pass <= 4; ++pass) {
    float mean = 0, max = 0;
    Work.Facets.GetMeanMaxEdgeLength(mean, max);
    // The first three passes approach l gradually, so very long edges aren't cut to full fineness
    // at once. With l = 2 and a longest edge of 18 the limit is 2 + 4 = 6; if 6 is then the
    // longest, the next limit is 4. The fourth pass, or a mesh already within l, uses 0.9 * l,
    // here 1.8.
    const float split = pass <= 3 && max > l ? l + std::sqrt(max - l) : 0.9f * l;
    // Selection marks brought in with the source or left by one pass must not carry into the next;
    // they are cleared once more after the loop.
    Work.Facets.AndFlags(~vfSelected);
    Work.Vertices.AndFlags(~vfSelected);
    ::SplitLongEdges(&Work, split);
    CleanSliverFacets(&Work, /*Remove=*/true, /*Colour=*/false, slivers);
  }
  Work.Facets.AndFlags(~vfSelected);
  Work.Vertices.AndFlags(~vfSelected);
  // The corner tests and Across below walk the vertex-facet links, so these must exist again if
  // the splitting or cleaning dropped them.
  if (!Work.LinksBuilt) Work.BuildVertexFacetLinks(/*UsePool=*/true);

  // A flat underside whose lowest corners are all sharp (a thin plate's
  // rim) would get no strand: a vertex in its middle gives it one.
  TSysModel probe;
  // This run serves just for its vertex tests. It places no strand, and its output is the empty
  // probe model.
  TvoSupportRun run(*this, Work, probe);
  for (TSysFacet* f : Work.Facets) {
    if (!IsHorizontal(f)) continue;
    bool fragileLow = false;
    // One corner that is both lowest and fragile is enough to make the facet a candidate.
    for (TSysVertex* c : f->Vertex) fragileLow = fragileLow || (run.IsLowestPoint(c) && run.IsFragile(c));
    if (!fragileLow) continue;
    for (int k = 0; k < 3; ++k) {
      // The split side must lie between two horizontal facets. The new midpoint is then surrounded
      // by flat facets, so it isn't fragile and can qualify as a lowest point.
      TSysFacet* g = Across(f, k);
      if (!g || !IsHorizontal(g)) continue;
      TSysVertex* a = f->Vertex[k];
      TSysVertex* b = f->Vertex[(k + 1) % 3];
      Work.SplitEdge(a, b, VectorMidpoint3f(a->Position(), b->Position()), /*UpdateNormals=*/false);
      // One split per facet is enough, and the split has changed the facet's corners, so the
      // remaining sides must not be tried.
      break;
    }
  }
  // The splits above left the normals alone; they are brought up to date once for the whole mesh.
  Work.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

// ---------------------------------------------------------------------------
// The run

TvoSupportRun::TvoSupportRun(const TvoGeneratePrinterSupportsComponentA& Owner, TSysModel& AWork, TSysModel& AOut)
    : C(Owner), Work(AWork), Out(AOut) {
  // Angles are kept as cosines so that normals can be compared directly, where a smaller cosine
  // means a larger angle. The defaults of 20 and 75 degrees give about 0.940 and 0.259.
  CosFragile = std::cos(C.GetFragileAngle() * kDegToRad);
  CosSteep = std::cos(C.GetMaxStrandBottomAngle() * kDegToRad);
  ESA = C.EffectiveSupportAngle();
  float minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
  Work.Vertices.GetBounds(minX, maxX, minY, maxY, minZ, maxZ);
  // Cells about the smallest spacing a query asks for, but never so many
  // that a huge thin model makes a huge grid.
  const float extent = std::max(maxX - minX, maxY - minY);
  // With a spacing of 0.6, a model 100 wide gets cells of 0.6 and one 4096 wide gets cells of 2.
  // The last term keeps the cell size above zero.
  const float cell = std::max({C.GetMinStrandSpacing(), extent / 2048.0f, 1e-3f});
  Grid = std::make_unique<TvoStrandGrid>(minX - cell, minY - cell, maxX + cell, maxY + cell, cell);
}

// Clears a vertex's pointer only if it still names this run's strand. The working model's vertices
// must therefore outlive the run.
TvoSupportRun::~TvoSupportRun() {
  for (const auto& s : Strands)
    if (s->Vertex->LinkTarget == s.get()) s->Vertex->LinkTarget = nullptr;
}

// ---------------------------------------------------------------------------
// Overhang regions

void TvoSupportRun::MarkOverhangFacets() {
  // A facet counts when its normal points down more steeply than the angle allows. At 55 degrees
  // the limit is about -0.574, so a normal Z of -0.7 is marked and a wall with 0 is not.
  const float limit = -std::cos(ESA * kDegToRad);
  for (TSysFacet* f : Work.Facets)
    if (!(f->Flags & kGeneratePrinterSupportsComponentAExcluded) && f->Normal.Z < limit) f->Flags |= kOverhang;
}

// Numbers the overhang facets by flood fill. The fill spreads over shared vertices rather than
// sides, so two patches that touch at one corner form one region. An explicit stack avoids deep
// recursion on large areas.
int32_t TvoSupportRun::BuildOverhangRegions() {
  for (TSysFacet* f : Work.Facets) f->Index = -1;
  int32_t regions = 0;
  std::vector<TSysFacet*> stack;
  for (TSysFacet* seed : Work.Facets) {
    if (!(seed->Flags & kOverhang) || seed->Index != -1) continue;
    seed->Index = regions;
    stack.assign(1, seed);
    while (!stack.empty()) {
      TSysFacet* f = stack.back();
      stack.pop_back();
      for (TSysVertex* c : f->Vertex)
        for (TSysFacet* g : FacetsOf(c))
          if ((g->Flags & kOverhang) && g->Index == -1) {
            g->Index = regions;
            stack.push_back(g);
          }
    }
    ++regions;
  }
  // A single facet of its region among others is no region.
  for (TSysFacet* f : Work.Facets) {
    // Applies when all three neighbours exist and none has a region; a facet with an open side is
    // kept. The number is not reused, so a region below the returned count may have no facets.
    TSysFacet* n[3] = {Across(f, 0), Across(f, 1), Across(f, 2)};
    if (n[0] && n[1] && n[2] && n[0]->Index == -1 && n[1]->Index == -1 && n[2]->Index == -1) f->Index = -1;
  }
  // A facet between two of a region's facets fills the notch.
  for (TSysFacet* f : Work.Facets) {
    if ((f->Flags & kGeneratePrinterSupportsComponentAExcluded) || f->Index != -1) continue;
    // Filling needs two sides in the same region and the third in that region or in none. Sides 4,
    // 4, -1 give 4, while 4, 4, 7 and 4, -1, -1 leave the facet out. The list is changed as it is
    // walked, so a facet filled here can help to fill a later one.
    const int32_t r0 = RegionOf(Across(f, 0)), r1 = RegionOf(Across(f, 1)), r2 = RegionOf(Across(f, 2));
    if (r0 == -1 && r1 != -1 && r1 == r2)
      f->Index = r2;
    else if (r0 != -1 && r0 == r1 && (r2 == r0 || r2 == -1))
      f->Index = r0;
    else if (r1 == -1 && r0 != -1 && r0 == r2)
      f->Index = r2;
  }
  RegionCount = regions;
  return regions;
}

// Finds the lowest vertex that belongs to a region and keeps that region alone. Lower vertices
// outside the regions don't count, and of several at equal height the first in the list decides.
// RegionCount stays as it was; the dropped regions are simply empty.
void TvoSupportRun::KeepOnlyLowestArea() {
  TSysFacet* decider = nullptr;
  float lowest = kFar;
  for (TSysVertex* v : Work.Vertices) {
    if (!(v->Z < lowest)) continue;
    for (TSysFacet* f : FacetsOf(v))
      if (f->Index != -1) {
        decider = f;
        lowest = v->Z;
        break;
      }
  }
  if (!decider) return;
  const int32_t keep = decider->Index;
  for (TSysFacet* f : Work.Facets)
    if (f->Index != keep) f->Index = -1;
}

// ---------------------------------------------------------------------------
// Vertex predicates

bool TvoSupportRun::IsLowestPoint(const TSysVertex* V) const {
  // The tolerance lets all the vertices of a level underside qualify, not just one. A vertex
  // without facets passes as well and is turned away later by CanCarryStrand.
  const float limit = V->Z - 1e-6f;
  for (TSysFacet* f : FacetsOf(V))
    for (const TSysVertex* c : f->Vertex)
      if (c->Z < limit) return false;
  return true;
}

// Compares each pair of facets at the vertex once, as After yields only the later ones. One pair
// whose normals differ by more than the fragile angle is enough: at 20 degrees, a 30 degree fold
// has a dot product of 0.866, below 0.940.
bool TvoSupportRun::IsFragile(const TSysVertex* V) const {
  const TSysFacetLinkRange r = FacetsOf(V);
  for (auto it = r.begin(); it != r.end(); ++it)
    for (TSysFacet* g : r.After(it))
      if (VectorDot3f((*it)->Normal, g->Normal) < CosFragile) return true;
  return false;
}

bool TvoSupportRun::TouchesExcluded(const TSysVertex* V) const {
  for (TSysFacet* f : FacetsOf(V))
    if (f->Flags & kGeneratePrinterSupportsComponentAExcluded) return true;
  return false;
}

// True where excluded and ordinary facets meet at the vertex; one surrounded by excluded facets
// alone is not a border.
bool TvoSupportRun::IsExcludedBorder(const TSysVertex* V) const {
  bool excluded = false, other = false;
  for (TSysFacet* f : FacetsOf(V)) ((f->Flags & kGeneratePrinterSupportsComponentAExcluded) ? excluded : other) = true;
  return excluded && other;
}

bool TvoSupportRun::IsExcludedUnderside(const TSysVertex* V) const {
  if (!TouchesExcluded(V)) return false;
  // A single vertical or upward facet disqualifies the vertex.
  for (TSysFacet* f : FacetsOf(V))
    if (!(f->Normal.Z < 0)) return false;
  return true;
}

// Away from open rims one downward facet is enough; a vertex without facets carries nothing.
bool TvoSupportRun::CanCarryStrand(const TSysVertex* V) const {
  if (!(V->Flags & vfOpenBoundary)) {
    for (TSysFacet* f : FacetsOf(V))
      if (f->Normal.Z < 0) return true;
    return false;
  }
  // At an open rim the surface must climb away from the rim, or the strand
  // would hang on the rim's outer side.
  for (TSysFacet* f : FacetsOf(V)) {
    const TSysVertex *r = nullptr, *s = nullptr;
    int rims = 0, inner = 0;
    for (const TSysVertex* c : f->Vertex) {
      if (c == V) continue;
      if (c->Flags & vfOpenBoundary) {
        r = c;
        ++rims;
      } else {
        s = c;
        ++inner;
      }
    }
    // Only a facet with one more rim corner and one inner corner shows which way the surface
    // leaves the rim. If no facet has that shape, the vertex is accepted.
    if (rims != 1 || inner != 1) continue;
    const TVector3f toS = VectorSub3f(s->Position(), V->Position());
    const TVector3f toR = VectorSub3f(r->Position(), V->Position());
    const float ls = VectorLength3f(toS), lr = VectorLength3f(toR);
    if (ls <= 1e-5f || lr <= 1e-5f) continue;
    // Compares climb per unit of length. An inner corner 1 higher at a distance of 2 gives 0.5,
    // which beats a level rim with 0; an inner corner below that rim gives a negative value and
    // refuses the vertex.
    if (!(toS.Z / ls - toR.Z / lr > 0)) return false;
  }
  return true;
}

bool TvoSupportRun::LandsOnSteepFacet(const TSysVertex* V) const {
  TSysFacet* hit = nullptr;
  TVector3f point;
  // Starts slightly below the vertex so that the search doesn't hit the vertex's own facets.
  const TVector3f start = {V->X, V->Y, V->Z - 0.01f};
  Work.Facets.GetSearchCube()->IntersectSegment(start, {0, 0, -1}, hit, point);
  // No hit means the strand reaches the ground, which is not steep. At 75 degrees a facet with
  // normal Z 0.2 is too steep, being below 0.259, and so is one that faces down.
  return hit && hit->Normal.Z < CosSteep;
}

// The vertex's facets must all lie in one and the same region. A vertex without facets is not
// interior.
bool TvoSupportRun::IsRegionInterior(const TSysVertex* V) const {
  int32_t region = -1;
  bool first = true;
  for (TSysFacet* f : FacetsOf(V)) {
    if (first)
      region = f->Index;
    else if (f->Index != region)
      return false;
    first = false;
  }
  return !first && region != -1;
}

// Fills S in either case; the answer says whether its height is within the limits, both of which
// are themselves allowed. Without a facet below, the strand ends at Z = 0 and Facet stays nil,
// which later marks it as standing on the ground.
bool TvoSupportRun::ComputeStrand(const TSysVertex* V, TvoStrand& S) const {
  S.Vertex = const_cast<TSysVertex*>(V);
  TSysFacet* hit = nullptr;
  TVector3f point;
  const TVector3f start = {V->X, V->Y, V->Z - 0.01f};
  Work.Facets.GetSearchCube()->IntersectSegment(start, {0, 0, -1}, hit, point);
  S.Facet = hit;
  S.EndPoint = hit ? point : TVector3f{V->X, V->Y, 0};
  const float length = S.Length();
  return !(length < C.GetMinimumStrandHeight()) && !(length > C.GetMaximumStrandHeight());
}

// Keeps to one strand per vertex by answering the existing one. Nil means the height is out of
// limits, and the vertex then stays free. The strands are separate heap objects, so LinkTarget
// stays valid when the Strands vector grows.
TvoStrand* TvoSupportRun::MakeStrand(TSysVertex* V) {
  if (V->LinkTarget) return static_cast<TvoStrand*>(V->LinkTarget);
  auto s = std::make_unique<TvoStrand>();
  if (!ComputeStrand(V, *s)) return nullptr;
  s->Index = static_cast<int32_t>(Strands.size());
  V->LinkTarget = s.get();
  Strands.push_back(std::move(s));
  return Strands.back().get();
}

TvoStrand* TvoSupportRun::AddStrand(TSysVertex* V, int32_t Pass) {
  // Remembered before MakeStrand sets the pointer. Without it, a strand that exists already would
  // be given a new pass number and filed in the grid twice.
  const bool had = V->LinkTarget != nullptr;
  TvoStrand* s = MakeStrand(V);
  if (s && !had) {
    s->Pass = Pass;
    Grid->Add(s);
  }
  return s;
}

// Lets the tests work on a strand that has not been placed. The answer may point to Scratch, so
// Scratch must live as long as the answer is used.
const TvoStrand* TvoSupportRun::TestStrandOf(const TSysVertex* V, TvoStrand& Scratch) const {
  if (V->LinkTarget) return static_cast<const TvoStrand*>(V->LinkTarget);
  return ComputeStrand(V, Scratch) ? &Scratch : nullptr;
}

// Distance in plan to the nearest placed strand within Reach, or -1 when there is none. A vertex
// that can't have a strand gives -1 too, so callers read a negative value as "nothing in the way"
// and leave the height check to AddStrand.
float TvoSupportRun::StrandClearance(const TSysVertex* V, float Reach) const {
  TvoStrand scratch;
  const TvoStrand* s = TestStrandOf(V, scratch);
  if (!s) return -1;
  const float top = V->Z, end = s->EndPoint.Z;
  float best = -1;
  Grid->ForEachNear(V->X, V->Y, Reach, [&](const TvoStrand* o) {
    // Strands count only where their heights overlap. For one from 10 down to 0, another from 30
    // down to 12 is ignored, however close it stands in plan.
    if (o->Vertex == V || !(o->Vertex->Z > end) || !(o->EndPoint.Z < top)) return;
    const float d = XYDistance(o->Vertex->Position(), V->Position());
    if (d <= Reach && (best < 0 || d < best)) best = d;
  });
  return best;
}

bool TvoSupportRun::CollidesWithObject(const TVector3f& Top, const TVector3f& End, float BoxTop, float BoxBottom,
                                       float Lo, float Hi) const {
  const float s = C.GetMinObjectSpacing();
  const TVector3f lo = {std::min(Top.X, End.X) - s, std::min(Top.Y, End.Y) - s, BoxBottom};
  const TVector3f hi = {std::max(Top.X, End.X) + s, std::max(Top.Y, End.Y) + s, BoxTop};
  // A strand too short for its margins gives an upside-down box and counts as free.
  if (!(hi.Z >= lo.Z)) return false;
  TList facets;
  Work.Facets.GetSearchCube()->CollectInBox(lo, hi, facets);
  for (void* item : facets) {
    const TSysFacet* f = static_cast<const TSysFacet*>(item);
    bool between = true;
    // All three corners must lie strictly between Lo and Hi. A facet that reaches past either
    // height is ignored, which keeps the surfaces at the strand's ends from counting as obstacles.
    for (const TSysVertex* c : f->Vertex) between = between && c->Z > Lo && c->Z < Hi;
    if (between && SegmentFacetDistance(Top, End, f) < s) return true;
  }
  return false;
}

bool TvoSupportRun::IsTooCloseToObject(const TSysVertex* V) const {
  TvoStrand scratch;
  const TvoStrand* s = TestStrandOf(V, scratch);
  if (!s) return false;
  const float d = C.GetLocalAreaDistance();
  const TVector3f top = V->Position(), end = s->EndPoint;
  // The ends are left out, as a strand has to come near the model there. From 10 down to 0 with a
  // distance of 2, heights 2 to 8 are tested; a strand shorter than 4 has nothing left to test.
  return CollidesWithObject(top, end, top.Z - d, end.Z + d, end.Z + d, top.Z - d);
}

bool TvoSupportRun::IsSegmentTooClose(const TVector3f& P, const TVector3f& Q) const {
  const float lo = std::min(P.Z, Q.Z), hi = std::max(P.Z, Q.Z);
  // Uses the segment's full height range, without taking the local distance off the ends as is
  // done for a strand.
  return CollidesWithObject(P, Q, hi, lo, lo, hi);
}

// ---------------------------------------------------------------------------
// Pass 1: lowest points

bool TvoSupportRun::PassesLowestPointRules(const TSysVertex* V) const {
  if (HasStrand(V) || !IsLowestPoint(V) || !CanCarryStrand(V)) return false;
  if (TouchesExcluded(V) && !(C.GetSupportInside() && IsExcludedUnderside(V))) return false;
  const float spacing = C.GetMinStrandSpacing();
  // The rules differ in kind, not just in strictness. drIfToClose looks at other strands and
  // drReduced at the model as well, while drNormal judges the shape at the vertex and the landing
  // and tests no spacing.
  switch (C.GetDiscardLowestPoints()) {
    case drNone:
      return true;
    case drIfToClose:
      return StrandClearance(V, spacing) < 0;
    case drReduced:
      return StrandClearance(V, spacing) < 0 && !IsTooCloseToObject(V);
    case drNormal:
      return !(IsExcludedBorder(V) && !C.GetAllowBorderStrands()) && !IsFragile(V) && !LandsOnSteepFacet(V);
  }
  return true;
}

void TvoSupportRun::PlaceLowestPointStrands() {
  const TvoDiscardRules rule = C.GetDiscardLowestPoints();
  const float spacing = C.GetMinStrandSpacing();
  for (TSysVertex* v : Work.Vertices) {
    if (!PassesLowestPointRules(v)) continue;
    // drNormal has already refused fragile vertices, so what follows this branch is reached with
    // drReduced and edge splitting on.
    if (rule == drNone || rule == drIfToClose || !C.GetSplitLongEdges() || !IsFragile(v)) {
      AddStrand(v, 1);
      continue;
    }
    // A sharp lowest point: on a flat underside the flat's own points carry
    // it, and on a slope a lower point nearby may carry it instead.
    bool flatWithSolidPoint = false, facesUp = false;
    for (TSysFacet* f : FacetsOf(v)) {
      facesUp = facesUp || f->Normal.Z > 0;
      if (!IsHorizontal(f)) continue;
      for (TSysVertex* c : f->Vertex) flatWithSolidPoint = flatWithSolidPoint || !IsFragile(c);
    }
    // The flat's other corner is met by this same loop in its own turn, so the sharp point needs
    // no strand of its own.
    if (flatWithSolidPoint) continue;
    if (facesUp) {
      TSysVertex* best = nullptr;
      float bestZ = kFar;
      for (TSysFacet* f : FacetsOf(v)) {
        if (!(f->Normal.Z < 0)) continue;
        for (TSysVertex* w : f->Vertex) {
          if (w == v || !(w->Z < bestZ) || !PassesLowestPointRules(w)) continue;
          const float d = StrandClearance(w, spacing);
          if ((d >= 0 && d <= spacing) || IsTooCloseToObject(w)) continue;
          best = w;
          bestZ = w->Z;
        }
      }
      // If the substitute's height is out of limits, AddStrand answers nil and the sharp point
      // itself is tried below.
      if (best && AddStrand(best, 1)) continue;
    }
    AddStrand(v, 1);
  }
}

// ---------------------------------------------------------------------------
// Pass 2: region borders

bool TvoSupportRun::IsRegionBorderVertex(const TSysVertex* V, int32_t Region) const {
  // A border vertex has a facet of the region and also either a facet outside it or a region facet
  // with an open side. All three sides of that facet are checked, including the one opposite the
  // vertex.
  bool inside = false, border = false;
  for (TSysFacet* f : FacetsOf(V)) {
    if (f->Index != Region) {
      border = true;
      continue;
    }
    inside = true;
    for (int k = 0; k < 3 && !border; ++k) border = Across(f, k) == nullptr;
  }
  return inside && border;
}

bool TvoSupportRun::IsRegionBorderEdge(TSysVertex* A, TSysVertex* B, int32_t Region) const {
  std::vector<TSysFacet*> facets;
  CollectEdgeFacets(A, B, facets);
  if (facets.empty()) return false;
  // With one facet the edge is an open rim and borders the region if that facet is in it.
  // Otherwise exactly one of the first two facets must be in the region.
  if (facets.size() == 1) return facets[0]->Index == Region;
  return (facets[0]->Index == Region) != (facets[1]->Index == Region);
}

void TvoSupportRun::PlaceRegionBorderStrands() {
  // The vertices of each region in list order: a walk never leaves the
  // vertices of its region's facets, so only they need a visited mark.
  std::unordered_map<const TSysVertex*, int32_t> ordinal;
  ordinal.reserve(static_cast<size_t>(Work.Vertices.Count));
  int32_t n = 0;
  for (TSysVertex* v : Work.Vertices) ordinal[v] = n++;
  std::vector<std::vector<TSysVertex*>> members(static_cast<size_t>(RegionCount));
  for (TSysFacet* f : Work.Facets)
    if (f->Index >= 0 && f->Index < RegionCount)
      for (TSysVertex* c : f->Vertex) members[static_cast<size_t>(f->Index)].push_back(c);

  const float spacing = C.GetStrandSpacing(), minSpacing = C.GetMinStrandSpacing();
  for (int32_t region = 0; region < RegionCount; ++region) {
    std::vector<TSysVertex*>& verts = members[static_cast<size_t>(region)];
    // Sorting by list position rather than by address makes the strands come out the same from run
    // to run. It also brings duplicates together, which the unique call below needs.
    std::sort(verts.begin(), verts.end(),
              [&](const TSysVertex* a, const TSysVertex* b) { return ordinal[a] < ordinal[b]; });
    verts.erase(std::unique(verts.begin(), verts.end()), verts.end());
    for (TSysVertex* v : verts) v->Flags &= ~kGeneratePrinterSupportsComponentAVisited;
    for (TSysVertex* start : verts) {
      if ((start->Flags & kGeneratePrinterSupportsComponentAVisited) || !IsRegionBorderVertex(start, region)) continue;
      Chains.emplace_back();
      std::vector<TSysVertex*>& chain = Chains.back();
      TSysVertex *current = start, *previous = nullptr;
      // Follows border edges from vertex to vertex, marking as it goes. The start stays unmarked
      // until the walk ends, so reaching it again closes the loop; the walk gives no strand to the
      // start itself.
      for (;;) {
        TSysVertex* next = nullptr;
        for (TSysFacet* f : FacetsOf(current)) {
          for (TSysVertex* w : f->Vertex)
            if (!(w->Flags & kGeneratePrinterSupportsComponentAVisited) && w != current && w != previous &&
                IsRegionBorderEdge(current, w, region)) {
              next = w;
              break;
            }
          if (next) break;
        }
        if (!next || next == start) break;
        next->Flags |= kGeneratePrinterSupportsComponentAVisited;
        // Spacing is measured to the chain's last strand, not to the last vertex. On a straight
        // border with points 0.8 apart and a spacing of 2, every third point qualifies, 2.4 from
        // the one before. AddStrand stands last because it changes state; a refused vertex is
        // still walked past.
        if (!HasStrand(next) && (chain.empty() || XYDistance(next->Position(), chain.back()->Position()) > spacing) &&
            !(IsExcludedBorder(next) && !C.GetAllowBorderStrands()) && !IsFragile(next) && !LandsOnSteepFacet(next) &&
            StrandClearance(next, minSpacing) < 0 && !IsTooCloseToObject(next) && AddStrand(next, 2))
          chain.push_back(next);
        previous = current;
        current = next;
      }
      start->Flags |= kGeneratePrinterSupportsComponentAVisited;
    }
  }
}

// ---------------------------------------------------------------------------
// Pass 3: model boundaries

void TvoSupportRun::PlaceBoundaryStrands() {
  const float spacing = C.GetStrandSpacing(), minSpacing = C.GetMinStrandSpacing();
  for (TSysEdgeVertexPtrList* loop : Work.Boundaries) {
    Chains.emplace_back();
    std::vector<TSysVertex*>& chain = Chains.back();
    for (TSysVertex* w : *loop) {
      // A vertex that already has a strand is skipped and doesn't join the chain, but the
      // clearance test below still sees its strand.
      if (HasStrand(w) || !CanCarryStrand(w)) continue;
      // Compares with the chain's last strand alone. Between the end of a loop and its beginning,
      // just the minimum spacing of the next test applies.
      if (!chain.empty() && !(XYDistance(w->Position(), chain.back()->Position()) > spacing)) continue;
      if (StrandClearance(w, minSpacing) >= 0 || IsTooCloseToObject(w)) continue;
      if (AddStrand(w, 3)) chain.push_back(w);
    }
  }
}

// ---------------------------------------------------------------------------
// Pass 4: region interiors

void TvoSupportRun::PlaceAreaStrands() {
  const float spacing = C.GetAreaStrandSpacing();
  for (TSysVertex* v : Work.Vertices) {
    if (!IsRegionInterior(v) || HasStrand(v)) continue;
    if ((IsExcludedBorder(v) && !C.GetAllowBorderStrands()) || IsFragile(v) || LandsOnSteepFacet(v)) continue;
    // The area spacing is the reach here, and the grid holds the strands of all the passes. The
    // interior is thus filled in list order, at a distance from border strands as well as from its
    // own.
    if (StrandClearance(v, spacing) >= 0 || IsTooCloseToObject(v)) continue;
    AddStrand(v, 4);
  }
}
