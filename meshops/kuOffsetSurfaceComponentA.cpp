/*
 * Turns a mesh into its moved, turned-over counterpart through two models, the private work mesh
 * and the output. The work mesh is a copy of the input with short edges collapsed, and the output
 * gets one vertex for each of its vertices, in the same order. Records hung in LinkTarget pair the
 * two, which lets facets be rebuilt between output vertices and positions be solved again pair by
 * pair. The mesh clean-up comes last because both steps rely on that pairing.
 */
#include "meshops/kuOffsetSurfaceComponentA.h"

#include <memory>
#include <vector>

#include "geometry/kuUtilUnit.h"
#include "meshops/ComponentFailureMessage.h"
#include "meshops/ijClosestOffsetPointUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "model/search/wySearchUnit.h"

WB_REGISTER_CLASS(TkuOffsetSurfaceComponentA);

using TSurfaceOffsetVertexData = kuOffsetSurfaceComponentA::TOffsetVertexData;

namespace {

constexpr float kSolverTolerance = 0.001f;
constexpr int32_t kSolverIterations = 50;

// Reads back through TObject, the type the pointer was stored as; valid only while a run's records
// hang on the vertices.
TSurfaceOffsetVertexData* SurfaceRecord(const TSysVertex* v) {
  return static_cast<TSurfaceOffsetVertexData*>(static_cast<TObject*>(v->LinkTarget));
}

bool HasFacets(const TSysVertex* v) { return FacetCountOf(v) > 0; }

// One selected facet is enough, so vertices on the border of the selection move too and the
// unselected facets beside them stretch.
bool HasSelectedFacet(const TSysVertex* v) {
  if (!HasFacets(v)) return false;
  for (TSysFacet* f : FacetsOf(v))
    if (f->Flags & vfSelected) return true;
  return false;
}

// The run's records and a temporary input, given back however it ends.
class TSurfaceRun {
 public:
  TSurfaceRun(TSysModel& Work, TSysModel& Output) : work_(Work), output_(Output) {}
  // The body runs before records_ is destroyed, so no vertex is left pointing at a freed record.
  ~TSurfaceRun() {
    for (TSysVertex* v : work_.Vertices) v->LinkTarget = nullptr;
    for (TSysVertex* v : output_.Vertices) v->LinkTarget = nullptr;
  }
  TSurfaceRun(const TSurfaceRun&) = delete;
  TSurfaceRun& operator=(const TSurfaceRun&) = delete;

  // Each record has its own allocation, so pointers to it stay valid while the vector grows.
  TSurfaceOffsetVertexData* New() { return records_.emplace_back(std::make_unique<TSurfaceOffsetVertexData>()).get(); }

  std::unique_ptr<TSysModel> TemporaryInput;

 private:
  TSysModel& work_;
  TSysModel& output_;
  std::vector<std::unique_ptr<TSurfaceOffsetVertexData>> records_;
};

}  // namespace

TkuOffsetSurfaceComponentA::TkuOffsetSurfaceComponentA() : WorkModel(std::make_unique<TSysModel>()) {
  Selection = false;
}

// Defaulted here because deleting WorkModel needs the complete TSysModel.
TkuOffsetSurfaceComponentA::~TkuOffsetSurfaceComponentA() = default;

int32_t TkuOffsetSurfaceComponentA::Execute() {
  return RunShowingFailure([this] { Run(); }, MessageText);
}

void TkuOffsetSurfaceComponentA::Run() {
  SetProgressPercent(0);
  TSysModel* input = IModel;
  TSysModel* output = OModel;
  const bool temporary = PrepareInputModelCopy(input, output);
  TSysModel& work = *WorkModel;
  TSurfaceRun run(work, *output);
  if (temporary) run.TemporaryInput.reset(input);

  work.Assign(*input);
  work.BuildVertexFacetLinks(/*UsePool=*/true);
  int32_t found = 0, removed = 0;
  CollapseShortEdges(&work, /*CountOnly=*/false, /*ContinueAfterFirst=*/true, Offset * EqualCoordinatesFactor, found,
                     removed, Selection, 180);
  // Records are hung after the collapse, so each remaining vertex has one and the loops below need
  // no null test.
  for (TSysVertex* w : work.Vertices) {
    w->LinkTarget = static_cast<TObject*>(run.New());
    w->Flags &= ~(wfMark40 | wfMark80);
  }
  work.BuildVertexFacetLinks(/*UsePool=*/true);
  SetProgressPercent(20);

  output->ClearMesh();
  for (TSysVertex* w : work.Vertices) {
    TSurfaceOffsetVertexData* r = SurfaceRecord(w);
    TVector3f p = w->Position();
    // A vertex without facets has no normal and stays where it is.
    if (HasFacets(w)) {
      EstimateVertexNormalWeighted(w, vnwAngle, r->Normal);
      if (!Selection || HasSelectedFacet(w)) OffsetVertexPosition(w, p, RelativMaxOffset, Offset);
    }
    TSysVertex* o = output->AddVertex(p);
    TSurfaceOffsetVertexData* twin = run.New();
    twin->Vertex = w;
    twin->Normal = r->Normal;
    o->LinkTarget = static_cast<TObject*>(twin);
    r->Vertex = o;
  }
  for (TSysFacet* f : work.Facets) {
    // Corners A, B, C become A', C', B', which reverses the facet's normal.
    TSysFacet* g = output->AddFacet(SurfaceRecord(f->Vertex[0])->Vertex, SurfaceRecord(f->Vertex[2])->Vertex,
                                    SurfaceRecord(f->Vertex[1])->Vertex);
    g->Flags |= vfSelected;
    f->Flags &= ~wfMark40;
  }
  output->BuildVertexFacetLinks(/*UsePool=*/true);
  output->Facets.AndFlags(~vfSelected);
  SetProgressPercent(50);

  if (bCleanBadTriangles) {
    TSearch3D search;
    search.BuildForFacets(work, /*SelectedOnly=*/false, nullptr, 0, 100);
    TijClosestOffsetPointSolver solver;
    // Both lists are walked in step, so neither may gain, lose or reorder vertices before this
    // loop ends.
    TSysVertex* w = work.Vertices.First;
    for (TSysVertex* o : output->Vertices) {
      if (w == nullptr) break;
      TVector3f p = o->Position();
      if (solver.Find(w, search, p, Offset, kSolverTolerance, kSolverIterations) != 0) p = w->Position();
      o->SetPosition(p);
      w = work.Vertices.NextOf(w);
    }
    // The solver moved vertices after the facets were made, so their normals are computed anew.
    output->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  }
  SetProgressPercent(90);

  for (TSysVertex* v : work.Vertices) v->LinkTarget = nullptr;
  for (TSysVertex* v : output->Vertices) v->LinkTarget = nullptr;
  output->BuildVertexFacetLinks(/*UsePool=*/true);
  CleanMesh(output);
  SetProgressPercent(100);
}
