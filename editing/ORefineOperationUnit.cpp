/*
 * Subdivides a mesh in place, leaving the splitting itself to TkuRefineComponentA and choosing the
 * facets through flag bits. Run either makes a single pass or alternates marking and refining, and
 * there the side count from MarkLongEdgeFacets decides whether another pass follows. Marking
 * overwrites bit 0, so the caller's selection waits in bit 7 until the passes are over.
 */
#include "editing/ORefineOperationUnit.h"

#include <cmath>

#include "foundation/math/wyMath3DUnit.h"
#include "meshops/kuRefineComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"

namespace {

constexpr uint32_t kSelected = 0x01;
constexpr uint32_t kKeptSelection = 0x80;

// Bit 0 of every facet becomes what bit 7 holds, or bit 7 what bit 0 holds.
void CopyFacetBit(TSysModel& Model, uint32_t From, uint32_t To) {
  for (TSysFacet* f : Model.Facets) {
    // The target bit is cleared first, so a facet without the source bit loses a stale mark: 0x80
    // copied from bit 0 to bit 7 ends as 0x00.
    f->Flags &= ~To;
    if (f->Flags & From) f->Flags |= To;
  }
}

}  // namespace

int32_t TORefineOperation::MarkLongEdgeFacets(TSysModel& Model, float Limit, bool OnlySelected) {
  int32_t count = 0;
  for (TSysFacet* f : Model.Facets) f->Flags &= ~kSelected;
  for (TSysFacet* f : Model.Facets) {
    if (OnlySelected && !(f->Flags & kKeptSelection)) continue;
    for (int32_t i = 0; i < 3; ++i) {
      const TSysVertex* a = f->Vertex[i];
      const TSysVertex* b = f->Vertex[(i + 1) % 3];
      // A side exactly as long as the limit is left alone. A side shared by two facets is met from
      // each of them and counts twice.
      if (!a || !b || VectorDistance3f(a->Position(), b->Position()) <= Limit) continue;
      f->Flags |= kSelected;
      ++count;
    }
  }
  return count;
}

int32_t TORefineOperation::RunPass(TSysModel& Output, TGauge* Gauge, int32_t From, int32_t To, bool Selection) {
  PassRanges.emplace_back(From, To);
  TkuRefineComponentA refine;
  refine.IModel = nullptr;
  refine.OModel = &Output;
  refine.ProgressGauge = Gauge;
  refine.ProgressStart = From;
  refine.ProgressEnd = To;
  refine.Selection = Selection;
  refine.SetMaxEdgeAngle(Settings.MaxEdgeAngle);
  return refine.Execute();
}

void TORefineOperation::Run(TSysModel& Output, TGauge* Gauge, int32_t ProgressMin, int32_t ProgressMax,
                            const std::string& CannotRebuild) {
  PassRanges.clear();
  const TRefineSettings& s = Settings;
  int32_t result = 0;
  if (s.Type == 0) {
    result = RunPass(Output, Gauge, ProgressMin, ProgressMax, s.OnlySelected);
  } else {
    // The selection has to be saved before the first marking wipes bit 0.
    CopyFacetBit(Output, kSelected, kKeptSelection);
    int32_t sides = MarkLongEdgeFacets(Output, s.MaxEdgeLength, s.OnlySelected);
    int32_t from = ProgressMin;
    auto to = static_cast<int32_t>(std::nearbyint((ProgressMax - ProgressMin) * 0.5 + ProgressMin));
    // Each pass gets half of the progress that is left: of 0 to 100 the first takes 0 to 50 and
    // the second 50 to 75, and the final SetProgress fills the rest.
    for (int32_t pass = 0; pass < 2 && result == 0 && sides > 0; ++pass) {
      result = RunPass(Output, Gauge, from, to, /*Selection=*/true);
      sides = MarkLongEdgeFacets(Output, s.MaxEdgeLength, s.OnlySelected);
      from = to;
      to = static_cast<int32_t>(std::nearbyint((ProgressMax - to) * 0.5 + to));
    }
    // The selection goes back before a failure is raised, so that the user
    // keeps it either way.
    CopyFacetBit(Output, kKeptSelection, kSelected);
    for (TSysFacet* f : Output.Facets) f->Flags &= ~kKeptSelection;
  }
  if (result != 0) throw Exception(CannotRebuild + " kuRefineComponentA1");
  if (Gauge) Gauge->SetProgress(ProgressMax);
  Output.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}
