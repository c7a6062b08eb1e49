/*
 * Deletes facets around chosen boundary loops and tidies what remains, driven by Execute, which
 * runs Extend and then, on request, DeleteTouchingLoops. Extend picks the loops, MarkExtension
 * gathers their facets in CollectedFacets, and DeleteCollected removes them in one go after the
 * last loop has been judged. The steps share bit 0 of the facet flags as a scratch selection, so
 * each must leave it clear for the next. Vertex marks carry the new rims from the deletion through
 * to the rebuilt loops.
 */
#include "meshops/qeExtendHolesComponentA.h"

#include <vector>

#include "geometry/BoundaryRegularizeUnit.h"
#include "geometry/kuUtilUnit.h"
#include "geometry/qeUtilUnit.h"
#include "meshops/ibSubModelSelectionComponentA.h"
#include "meshops/ijMeshCurvatureUnit.h"
#include "meshops/ijMeshPatchUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/SysScratch.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"

WB_REGISTER_CLASS(TqeExtendHolesComponentA);

TqeExtendHolesComponentA::TqeExtendHolesComponentA() { Selection = false; }

int32_t TqeExtendHolesComponentA::Execute() {
  MessageText.clear();
  try {
    // Thrown inside the try so that a missing model is reported the same way as a failure further
    // on.
    if (OModel == nullptr) throw Exception("OModel = nil");
    Extend();
    // Runs even when Extend returned early because NumExtension is 0 or less.
    if (DeleteLoops) DeleteTouchingLoops();
    return 0;
  } catch (const std::exception& e) {
    // The reason goes to the caller as well as to the operator, so that a
    // pipeline running this step can report it.
    MessageText = Format("Unable to extend holes (%s)", {std::string(e.what())});
    ShowMessageWide(MessageText);
    return -1;
  }
}

void TqeExtendHolesComponentA::Extend() {
  CollectedFacets.Clear();
  if (NumExtension <= 0) return;
  ContractSplit = true;
  TSysModel& m = *OModel;
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  BuildBoundaryLoops(&m, m.Boundaries);
  m.Facets.AndFlags(254);
  float mean = 0, deviation = 0;
  m.Facets.GetEdgeLengthStats(mean, deviation);
  for (TSysEdgeVertexPtrList* loop : m.Boundaries) {
    const bool qualifies = ThresholdType == stThresholdNumberFacets ? loop->Count <= MinBoundaryFacets
                                                                    : BoundaryLength(loop) <= MinBoundaryLength;
    // The curvature test comes last because it fills and reopens the hole; loops that fail the
    // size threshold are spared that.
    if (qualifies && (!CurvatureCheck || CurvatureTooHigh(loop))) MarkExtension(loop);
  }
  SetProgressPercent(30);

  // The new rims are those through the vertices that lose facets here; the
  // mark survives the copies of the piece selection. (Matching the loops by
  // their position in the rebuilt list would pick other loops once loops
  // have merged or pieces have gone.)
  TClearMarksOnExit<TSysVertexList> clearRims(m.Vertices, wfMark80);
  for (TSysFacet* f : CollectedFacets)
    for (TSysVertex* c : f->Vertex) c->Flags |= wfMark80;
  // The loops refer to vertices that the deletion may remove, so they are dropped first.
  m.Boundaries.Clear();
  DeleteCollected();
  SetProgressPercent(50);

  {
    TSysModel copy;
    copy.Assign(m);
    TibSubModelSelectionComponentA pieces;
    pieces.IModel = &copy;
    pieces.OModel = &m;
    pieces.Mode = MinPieceArea >= 0 ? 3 : 0;
    pieces.AreaThreshold = MinPieceArea;
    pieces.Execute();
  }
  SetProgressPercent(70);

  m.Boundaries.Clear();
  if (ContractSplit) {
    BuildBoundaryLoops(&m, m.Boundaries);
    std::vector<TSysEdgeVertexPtrList*> rims;
    for (TSysEdgeVertexPtrList* loop : m.Boundaries)
      for (TSysVertex* v : *loop)
        if (v->Flags & wfMark80) {
          rims.push_back(loop);
          break;
        }
    m.Vertices.AndFlags(~wfMark80);
    // The target lengths come from the mean edge length measured before the deletion: a mean of 2
    // passes 1 for both.
    for (TSysEdgeVertexPtrList* loop : rims)
      RegularizeBoundary(m, *loop, /*SmoothBefore=*/false, mean * 0.5f, mean * 0.5f, /*SmoothAfter=*/false, 0.85f,
                         0.99f, 0.2f);
  }
  SetProgressPercent(100);
}

void TqeExtendHolesComponentA::MarkExtension(TSysEdgeVertexPtrList* Loop) {
  TSysModel& m = *OModel;
  for (TSysVertex* v : *Loop)
    for (TSysFacet* f : FacetsOf(v)) f->Flags |= vfSelected;
  if (NumExtension > 1) {
    TvoSelectionComponentA grow;
    grow.OModel = &m;
    // The loop's own facets are the first ring, so NumExtension 3 grows the selection twice.
    for (int32_t i = 1; i < NumExtension; ++i) grow.AddExtend(ssaef_Facets);
  }
  for (TSysFacet* f : m.Facets)
    if (f->Flags & vfSelected) {
      CollectedFacets.Add(f);
      // A bit left set would let the next CurvatureTooHigh delete this facet along with its
      // temporary filling, and would make the next loop grow from here too.
      f->Flags &= ~vfSelected;
    }
}

bool TqeExtendHolesComponentA::CurvatureTooHigh(TSysEdgeVertexPtrList* Loop) {
  TSysModel& m = *OModel;
  ijMeshPatchUnit::FillHole(&m, Loop, -1, 172, 3.4e38f);
  bool high = false;
  for (TSysVertex* v : *Loop)
    if (ijMeshCurvatureUnit::VertexCurvature(v) > MaxCurvature) {
      high = true;
      break;
    }
  // Only the facets just added are selected: this undoes the closing.
  DeleteSelectedModelFacets(&m, /*DeleteIsolatedVertices=*/false);
  m.Facets.AndFlags(~wfMark40);
  return high;
}

void TqeExtendHolesComponentA::DeleteCollected() {
  for (TSysFacet* f : CollectedFacets) f->Flags |= vfSelected;
  // Emptied before the deletion so that the list never holds pointers to deleted facets.
  CollectedFacets.Clear();
  DeleteSelectedModelFacets(OModel, /*DeleteIsolatedVertices=*/true);
}

void TqeExtendHolesComponentA::DeleteTouchingLoops() {
  TSysModel& m = *OModel;
  if (!m.LinksBuilt) m.BuildVertexFacetLinks(/*UsePool=*/true);
  BuildBoundaryLoops(&m, m.Boundaries);
  TClearMarksOnExit<TSysVertexList> clear(m.Vertices, wfMark40 | wfMark80);
  m.Vertices.AndFlags(~(wfMark40 | wfMark80));

  // Vertices met a second time, in this loop or an earlier one.
  std::vector<TVector3f> touches;
  touches.reserve(50);
  for (TSysEdgeVertexPtrList* loop : m.Boundaries) {
    // 0x80 colours the start of a loop and takes precedence over the colours given to touching and
    // deleted rims below.
    if (loop->First) loop->First->Vertex->VertexColor = 0x80;
    for (TSysVertex* v : *loop) {
      // wfMark40 means met once, wfMark80 met again. A vertex shared by two loops gets the first
      // mark in the earlier loop and the second in the later one.
      if (v->Flags & wfMark40) {
        v->Flags |= wfMark80;
        touches.push_back(v->Position());
        if (v->VertexColor != 0x80) v->VertexColor = 0x8000;
      }
      v->Flags |= wfMark40;
    }
  }
  if (touches.size() > 100 && m.Vertices.First) m.Vertices.First->VertexColor = 0x808080;

  // At each touching vertex the smallest loop through it goes.
  std::vector<TSysEdgeVertexPtrList*> doomed;
  for (const TVector3f& p : touches) {
    TSysEdgeVertexPtrList* smallest = nullptr;
    for (TSysEdgeVertexPtrList* loop : m.Boundaries) {
      const TSysVertexPtr* near = loop->FindNearest(p);
      if (near == nullptr) continue;
      const TVector3f q = near->Vertex->Position();
      // Exact comparison works because p was copied from a vertex position. If loops of 40 and 6
      // vertices meet at p, the one of 6 is chosen; on a tie the earlier loop stays.
      if (q.X == p.X && q.Y == p.Y && q.Z == p.Z && (smallest == nullptr || loop->Count < smallest->Count))
        smallest = loop;
    }
    doomed.push_back(smallest);
  }
  m.Facets.AndFlags(254);
  for (TSysEdgeVertexPtrList* loop : doomed) {
    if (loop == nullptr) continue;
    for (TSysVertex* v : *loop) {
      // Touching vertices are passed over, so facets that reach this loop only at such a vertex
      // are not selected through it.
      if (!HasFacetLinks(v) || (v->Flags & wfMark80)) continue;
      if (v->VertexColor != 0x80 && v->VertexColor != 0x8000) v->VertexColor = 0xFFFF00;
      for (TSysFacet* f : FacetsOf(v)) f->Flags |= vfSelected;
    }
  }
  // The doomed entries point to loops in this list, so it is cleared only after their last use.
  m.Boundaries.Clear();
  DeleteSelectedModelFacets(&m, /*DeleteIsolatedVertices=*/true);
  m.FreeVertexFacetLinks();
}
