#include "editing/OCloseHolesOperationUnit.h"

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "editing/BallPickingUnit.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"

namespace {

constexpr uint8_t kShowPoints = 0x04;
constexpr uint8_t kShowBoundaries = 0x10;
constexpr double kDegree = 3.14159265358979323846 / 180.0;

// A failed closer raises what stayed undone, in the component's own words
// without the component's name, and what the user can try instead.
void RunOrRaise(TOperationComponent& component, const char* hint) {
  if (component.Execute() == 0) return;
  std::string text = component.MessageText;
  const size_t colon = text.find(": ");
  if (text.rfind("Failed to rebuild ", 0) == 0 && colon != std::string::npos) text.erase(0, colon + 2);
  while (!text.empty() && text.back() == '.') text.pop_back();
  if (text.empty()) text = "the holes could not be closed";
  throw Exception(text + "; " + hint);
}

}  // namespace

TOCloseHolesOperation::TOCloseHolesOperation() {
  kuCloseHolesComponentA1.Selection = false;
  kuCloseHolesComponentA1.MaxSizeHole = 1000;
  wyCloseHolesComponentA1.Selection = true;
  wyCloseHolesComponentA1.LinkToOthers = true;
  wyCloseHolesComponentA1.Dot1Min = 0.001f;
  wyCloseHolesComponentA1.Dot2Max = 0.2f;
  wyCloseHolesComponentA1.MaxBoundarySize = 0;
  wyConnectSelectedComponentA1.Selection = false;
  wyConnectSelectedComponentA1.SwapNormals = false;
  voSelectionComponentA1.Selection = false;
  voSelectionComponentA1.GridSize = 1.0f;
  voSelectionComponentA1.SelectBothVerticesAndFacets = false;
}

void TOCloseHolesOperation::Run(TSysModel& output, TSysModel* input, TGauge* gauge, bool hidden) {
  const TCloseHolesSettings& s = Settings;
  const auto angleCloser = [&](bool selection) {
    TwyCloseHolesComponentA& c = wyCloseHolesComponentA1;
    c.LinkToOthers = s.LinkToOthers;
    c.IModel = nullptr;
    c.OModel = &output;
    c.Selection = selection;
    c.ProgressGauge = gauge;
    c.Dot1Min = static_cast<float>(std::cos(s.Angle1 * kDegree));
    c.Dot2Max = static_cast<float>(-std::cos(s.Angle2 * kDegree));
    // Only the automatic mode passes the size; the clicked holes keep what
    // the closer had.
    if (!selection) c.MaxBoundarySize = s.MaxBoundarySize;
    RunOrRaise(c, "try \"Close all (best split)\" or a larger Angle 2");
  };
  const auto findLoops = [&] {
    output.BuildVertexFacetLinks(/*UsePool=*/true);
    output.Boundaries.Clear();
    output.FindBoundaries();
  };
  // The clicks are replayed where the output is, never copied over it.
  const auto replay = [&] {
    voSelectionComponentA1.IModel = nullptr;
    voSelectionComponentA1.OModel = &output;
    voSelectionComponentA1.Execute();
  };
  switch (s.Mode) {
    case 0:
      kuCloseHolesComponentA1.IModel = input;
      kuCloseHolesComponentA1.OModel = &output;
      kuCloseHolesComponentA1.ProgressGauge = gauge;
      kuCloseHolesComponentA1.Execute();
      break;
    case 1:
      if (hidden) findLoops();
      angleCloser(false);
      break;
    case 2:
      if (hidden) {
        findLoops();
        replay();
      }
      angleCloser(true);
      break;
    case 3:
      wyConnectSelectedComponentA1.IModel = nullptr;
      wyConnectSelectedComponentA1.OModel = &output;
      wyConnectSelectedComponentA1.ProgressGauge = gauge;
      replay();
      RunOrRaise(wyConnectSelectedComponentA1, "select three vertices on the rim of one hole");
      output.Vertices.AndFlags(static_cast<uint32_t>(~vfSelected));
      break;
    default:
      break;
  }
  output.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

int32_t TOCloseHolesOperation::RefreshMode(TSysModel& input, TSysModel& output) {
  input.FreeVertexFacetLinks();
  input.BuildVertexFacetLinks(/*UsePool=*/true);
  if (&output != &input) output.Assign(input);
  output.BuildVertexFacetLinks(/*UsePool=*/true);
  output.Boundaries.Clear();
  output.DisplayFlags &= static_cast<uint8_t>(~kShowBoundaries);
  voSelectionComponentA1.IModel = &input;
  voSelectionComponentA1.OModel = &output;
  int32_t loops = -1;
  const int32_t mode = Settings.Mode;
  if (mode == 1 || mode == 2) {
    output.FindBoundaries();
    loops = output.Boundaries.Count;
    output.DisplayFlags |= kShowBoundaries;
    output.BoundaryLineWidth = 3;
  }
  if (mode == 3) output.DisplayFlags |= kShowPoints;
  // Replayed in place: a copy of the input would drop the loops just found.
  if (mode == 2 || mode == 3) {
    voSelectionComponentA1.IModel = nullptr;
    voSelectionComponentA1.Execute();
    voSelectionComponentA1.IModel = &input;
  }
  return loops;
}

bool TOCloseHolesOperation::Click(TSysModel& output, const TVector3f& origin, const TVector3f& direction,
                                  bool unselect) {
  const int32_t mode = Settings.Mode;
  if (mode == 2 || mode == 3) {
    voSelectionComponentA1.IModel = nullptr;
    voSelectionComponentA1.OModel = &output;
    voSelectionComponentA1.MarkClosest(unselect, origin, direction, mode == 2 ? ssaef_Boundaries : ssaef_Vertices);
    return true;
  }
  if (mode != 4 && mode != 5) return false;
  TSysFacet* hit = nullptr;
  TVector3f point;
  // A ray that meets no facet changes nothing.
  if (!FirstFacetOnRay(output, origin, direction, hit, point)) return false;
  if (mode == 4) {
    FlipFacet(*hit);
    return true;
  }
  output.Facets.AndFlags(static_cast<uint32_t>(~wfMark40));
  output.BuildVertexFacetLinks(/*UsePool=*/true);
  OrientConnected(output, *hit);
  return true;
}

void TOCloseHolesOperation::FlipFacet(TSysFacet& facet) { facet.Flip(); }

int32_t TOCloseHolesOperation::OrientConnected(TSysModel& model, TSysFacet& start) {
  TClearMarksOnExit clear(model.Facets, wfMark40);
  // (facet, p, q): the facet is to run its side through p and q from p to
  // q. A neighbour that agrees runs a shared side the other way. Sides are
  // pushed last first, so the walk visits them in the order a recursive
  // depth-first walk would.
  std::vector<std::tuple<TSysFacet*, TSysVertex*, TSysVertex*>> stack;
  stack.emplace_back(&start, start.Vertex[0], start.Vertex[1]);
  int32_t turned = 0;
  while (!stack.empty()) {
    auto [f, p, q] = stack.back();
    stack.pop_back();
    if (f->Flags & wfMark40) continue;
    const int32_t i = f->IndexOfVertex(p);
    if (i < 3 && f->Vertex[(i + 1) % 3] != q) {
      f->Flip();
      ++turned;
    }
    f->Flags |= wfMark40;
    for (int32_t j = 2; j >= 0; --j) {
      TSysVertex* a = f->Vertex[j];
      TSysVertex* b = f->Vertex[(j + 1) % 3];
      auto across = FindNeighbourFacet(f, a, b);
      if (across && across->Facet && (across->Facet->Flags & wfMark40) == 0) stack.emplace_back(across->Facet, b, a);
    }
  }
  return turned;
}
