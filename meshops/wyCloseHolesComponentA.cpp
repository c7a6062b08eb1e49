#include "meshops/wyCloseHolesComponentA.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>

#include "foundation/math/ColorScaleUnit.h"
#include "geometry/qeUtilUnit.h"
#include "model/core/SysLinksGuard.h"
#include "model/core/SysScratch.h"

WB_REGISTER_CLASS(TwyCloseHolesComponentA);

namespace {

TVector3f Dir(const TSysVertexPtr* From, const TSysVertexPtr* To) {
  return VectorNormalize3f(VectorSub3f(To->Vertex->Position(), From->Vertex->Position()));
}

TVector3f Mid(const TSysVertexPtr* A, const TSysVertexPtr* B) {
  return VectorScale3f(VectorAdd3f(A->Vertex->Position(), B->Vertex->Position()), 0.5f);
}

// The normal of the first facet on the side A-B, (0, 1, 0) when it has none.
TVector3f EdgeNormal(const TSysModel& Model, TSysVertex* A, TSysVertex* B) {
  TSysFacet* f1 = nullptr;
  TSysFacet* f2 = nullptr;
  Model.Facets.GetEdgeFacets(A, B, f1, f2);
  return f1 ? f1->Normal : TVector3f{0, 1, 0};
}

// A loop of one or two nodes encloses nothing to fill: the zero-length side
// of a facet with a repeated corner, or a seam where two facets run their
// common side the same way. Scanned and exported meshes carry many; they are
// no holes left open.
bool IsHole(const TSysEdgeVertexPtrList* Loop) { return Loop->Count >= 3; }

// "Failed to rebuild wyCloseHolesComponentA: 2 loops left open (31 and
// 40 vertices)."; the sizes of the first ten.
std::string OpenLoopsMessage(const std::vector<int32_t>& Open) {
  std::string text = "Failed to rebuild wyCloseHolesComponentA: " + std::to_string(Open.size()) +
                     (Open.size() == 1 ? " loop" : " loops") + " left open (";
  const size_t shown = std::min<size_t>(Open.size(), 10);
  for (size_t i = 0; i < shown; ++i) {
    if (i > 0) text += i + 1 == Open.size() ? " and " : ", ";
    text += std::to_string(Open[i]);
  }
  if (shown < Open.size()) text += ", ...";
  return text + " vertices).";
}

}  // namespace

int32_t TwyCloseHolesComponentA::Execute() {
  MessageText.clear();
  if (OModel == nullptr) {
    MessageText = "OModel = nil";
    return -1;
  }
  if (IModel && IModel != OModel) OModel->Assign(*IModel);
  model_ = OModel;
  TSysModel& m = *OModel;
  TBorrowedVertexFacetLinks links(m);
  TSysFacet* const anchor = m.Facets.Last;
  const bool ownLoops = m.Boundaries.Count == 0;
  std::vector<int32_t> open;
  try {
    Run(open);
  } catch (const std::exception& e) {
    // A mesh whose loops cannot be found (a side of three facets) fails
    // before anything is added; whatever came later goes again.
    while (m.Facets.Last != nullptr && m.Facets.Last != anchor) m.DeleteFacet(m.Facets.Last, false);
    if (ownLoops) m.Boundaries.Clear();
    FreeCube();
    model_ = nullptr;
    MessageText = "Failed to rebuild wyCloseHolesComponentA: " + ExceptionMessage(e);
    return -1;
  }
  model_ = nullptr;
  if (open.empty()) return 0;
  MessageText = OpenLoopsMessage(open);
  return 1;
}

void TwyCloseHolesComponentA::Run(std::vector<int32_t>& Open) {
  TSysModel& m = *model_;
  // A copied model has no loops of its own yet.
  if (m.Boundaries.Count == 0) BuildBoundaryLoops(&m, m.Boundaries);
  auto chosen = [&](const TSysEdgeVertexPtrList* l) { return !Selection || l->Highlighted != 0; };
  if (LinkToOthers) {
    PrepareBridges();
    // The loops walked; a later bridge can still merge one that was left
    // open into the loop it closes, so what stayed open is counted at the
    // end, or when a record goes.
    std::unordered_set<const TSysEdgeVertexPtrList*> walked;
    // Loops that bridges split off are appended and reached by this walk.
    for (TSysEdgeVertexPtrList* l = m.Boundaries.First; l;) {
      if (chosen(l)) {
        CloseLoopIn(l);
        walked.insert(l);
      }
      TSysEdgeVertexPtrList* next = l->NextLoop;
      if (l->Count < MaxBoundarySize) {
        if (walked.erase(l) != 0 && IsHole(l)) Open.push_back(l->Count);
        FreeLoopRecord(l);
      }
      l = next;
    }
    FreeCube();
    for (TSysEdgeVertexPtrList* l : m.Boundaries)
      if (walked.count(l) != 0 && IsHole(l)) Open.push_back(l->Count);
  } else {
    for (TSysEdgeVertexPtrList* l : m.Boundaries)
      if (chosen(l) && l->Count < MaxBoundarySize) {
        CloseLoopIn(l);
        if (IsHole(l)) Open.push_back(l->Count);
      }
  }
}

void TwyCloseHolesComponentA::AddFacet(TSysVertex* A, TSysVertex* B, TSysVertex* C) {
  model_->AddFacet(A, B, C)->Flags |= vfSelected;
}

void TwyCloseHolesComponentA::DropNode(TSysEdgeVertexPtrList* Loop, TSysVertexPtr* Node) {
  RemoveFromCube(Node);
  Loop->Delete(Node);
}

void TwyCloseHolesComponentA::PrepareBridges() {
  int32_t index = 0;
  for (TSysEdgeVertexPtrList* l : model_->Boundaries) {
    l->Index = index;
    for (TSysVertexPtr* n : l->Nodes()) {
      n->Tag = index;
      n->Vertex->Flags &= ~vfSelected;
    }
    ++index;
  }
  nextIndex_ = index;
  BuildCube();
}

bool TwyCloseHolesComponentA::CloseLoop(TSysEdgeVertexPtrList* Loop) {
  if (Loop == nullptr) return true;
  if (model_ != nullptr) {
    CloseLoopIn(Loop);
    return Loop->Count == 0;
  }
  if (OModel == nullptr) return Loop->Count == 0;
  model_ = OModel;
  TBorrowedVertexFacetLinks links(*model_);
  struct TUnbind {
    TwyCloseHolesComponentA& c;
    ~TUnbind() {
      c.FreeCube();
      c.model_ = nullptr;
    }
  } unbind{*this};
  if (!LinkToOthers) {
    CloseLoopIn(Loop);
    return Loop->Count == 0;
  }
  PrepareBridges();
  // A bridge across the loop appends the part it splits off under a fresh
  // number; those parts belong to this hole and are closed too. (A bridge to
  // another loop frees that loop's record, so no record is held across.)
  const int32_t firstSplit = nextIndex_;
  CloseLoopIn(Loop);
  bool closed = Loop->Count == 0;
  for (TSysEdgeVertexPtrList* l = model_->Boundaries.First; l; l = l->NextLoop)
    if (l->Index >= firstSplit && l->Count > 0) {
      CloseLoopIn(l);
      closed = closed && l->Count == 0;
    }
  return closed;
}

void TwyCloseHolesComponentA::CloseLoopIn(TSysEdgeVertexPtrList* Loop) {
  if (Loop->Count < 3) return;
  TSysVertexPtr* r = Loop->First;
  TSysVertexPtr* s = r->Prev;
  int32_t rounds = 0;
  bool bridge = false;
  std::vector<TSysVertexPtr*> nearby;
  while (Loop->Count > 3) {
    if (r == s) {
      ++rounds;
      if (rounds == 2) {
        if (LinkToOthers && Loop->Count > 6)
          bridge = true;
        else
          break;
      } else if (rounds >= 3) {
        break;
      }
    }
    TSysVertexPtr* b = r->Prev;
    TSysVertexPtr* x1 = r->Next;
    TSysVertexPtr* x2 = x1->Next;
    const TVector3f e0 = Dir(b, r), e1 = Dir(r, x1), e2 = Dir(x1, x2);
    const TVector3f n = EdgeNormal(*model_, r->Vertex, x1->Vertex);
    const TVector3f inward = VectorCross3f(e1, n);
    if (!bridge) {
      const float d1 = VectorDot3f(inward, VectorSub3f(b->Vertex->Position(), r->Vertex->Position()));
      const float c1 = VectorDot3f(e0, e1);
      const float d2 = VectorDot3f(inward, e2);
      const float c2 = VectorDot3f(e1, e2);
      const bool earR = d1 > Dot1Min && c1 < Dot2Max;
      const bool earX1 = d2 > Dot1Min && c2 < Dot2Max;
      const bool takeX1 = !earR || (c1 >= c2 && d2 >= Dot1Min);
      // No ear here; this also covers d2 exactly at Dot1Min, where the ear
      // at x1 is chosen but cannot be cut: moving on keeps the walk from
      // standing still on this node.
      if (takeX1 && !earX1) {
        r = x1;
        continue;
      }
      if (takeX1) {
        AddFacet(x1->Vertex, r->Vertex, x2->Vertex);
        DropNode(Loop, x1);
      } else {
        AddFacet(r->Vertex, b->Vertex, x1->Vertex);
        TSysVertexPtr* before = b->Prev;
        DropNode(Loop, r);
        r = before;
      }
      rounds = 0;
      s = r->Prev;
      continue;
    }
    // Bridge mode: the facing rim edge that scores best.
    const TVector3f q = VectorNormalize3f(inward);
    const TVector3f mid = Mid(r, x1);
    FindNearby(r->Vertex->Position(), 50, nearby, 3);
    std::unordered_set<const TSysVertexPtr*> skip;
    const TSysVertexPtr* k = r;
    for (int i = 0; i < 3; ++i) k = k->Prev;
    for (int i = 0; i < 8; ++i, k = k->Next) skip.insert(k);
    TSysVertexPtr* winner = nullptr;
    float best = 10000;
    for (TSysVertexPtr* v : nearby) {
      if (skip.count(v)) continue;
      TSysVertexPtr* vn = v->Next;
      const TVector3f mv = Mid(v, vn);
      const TVector3f f = Dir(v, vn);
      const TVector3f g = VectorNormalize3f(VectorSub3f(mv, mid));
      const TVector3f nm = EdgeNormal(*model_, v->Vertex, vn->Vertex);
      const float qg = VectorDot3f(q, g);
      const float t1 = std::fabs(qg - VectorDot3f(n, nm));
      const float t2 = std::fabs(VectorDot3f(e1, f) + 1);
      const float t3 = std::fabs(qg - 1);
      const float t4 = VectorLength3f(VectorSub3f(mv, mid));
      const float t5 = std::fabs(VectorDot3f(f, g));
      const float score = (t1 * t2 * t3 * t5 + 1) * t4;
      if (t2 < 0.4f && t3 < 1.8f && t5 < 0.4f) {
        v->Vertex->VertexColor = ColorScaleBlueToRed(score, 2, 5);
        if (score < best) {
          best = score;
          winner = v;
        }
      } else {
        v->Vertex->VertexColor = 0x8000;
      }
    }
    if (winner) {
      winner->Vertex->VertexColor = 0xFFFF;
      r->Vertex->VertexColor = 0xFF;
      JoinLoops(r, winner);
      bridge = false;
      rounds = 0;
      r = r->Prev;
      s = r;
    }
    r = r->Next;
  }
  if (Loop->Count == 3) {
    TSysVertexPtr* first = Loop->First;
    TSysVertexPtr* y = first->Next;
    AddFacet(y->Vertex, first->Vertex, y->Next->Vertex);
    while (Loop->Count > 0) DropNode(Loop, Loop->First);
  }
}

void TwyCloseHolesComponentA::JoinLoops(TSysVertexPtr* A, TSysVertexPtr* B) {
  TSysVertexPtr* an = A->Next;
  TSysVertexPtr* bn = B->Next;
  AddFacet(A->Vertex, B->Vertex, an->Vertex);
  AddFacet(A->Vertex, bn->Vertex, B->Vertex);
  A->Next = bn;
  bn->Prev = A;
  B->Next = an;
  an->Prev = B;
  TSysEdgeVertexPtrList* loopA = nullptr;
  TSysEdgeVertexPtrList* loopB = nullptr;
  for (TSysEdgeVertexPtrList* l : model_->Boundaries) {
    if (l->Index == A->Tag) loopA = l;
    if (l->Index == B->Tag) loopB = l;
  }
  auto ringCount = [](const TSysVertexPtr* start) {
    int32_t k = 1;
    for (const TSysVertexPtr* n = start->Next; n != start; n = n->Next) ++k;
    return k;
  };
  if (A->Tag == B->Tag) {
    const int32_t k = ringCount(A);
    TSysEdgeVertexPtrList* split = model_->Boundaries.AddLoop();
    split->SetCircular(/*Value=*/true);
    split->First = B;
    split->Count = (loopA ? loopA->Count : k + ringCount(B)) - k;
    // A fresh number: a count-based one could repeat a loop's that is still
    // listed once records were removed, and merge the wrong rings later.
    split->Index = nextIndex_++;
    // The part split off a chosen loop is still to be closed.
    if (loopA) split->Highlighted = loopA->Highlighted;
    for (TSysVertexPtr* n : split->Nodes()) n->Tag = split->Index;
    if (loopA) {
      loopA->First = A;
      loopA->Last = A;
      loopA->Cursor = nullptr;
      loopA->Count = k;
    }
    return;
  }
  const int32_t k = ringCount(A);
  if (loopB) {
    // The record goes without its nodes, which now belong to A's ring.
    loopB->First = loopB->Last = loopB->Cursor = nullptr;
    loopB->Count = 0;
    model_->Boundaries.Delete(loopB);
  }
  for (TSysVertexPtr* n = A->Next; n != A; n = n->Next) n->Tag = A->Tag;
  if (loopA) {
    loopA->Count = k;
    loopA->Cursor = nullptr;
  }
}

TwyCloseHolesComponentA::TCell TwyCloseHolesComponentA::CellOf(const TVector3f& P) {
  // Unit cells: each coordinate rounded to the nearest integer, halves to
  // even; coordinates beyond any real model fall into the outermost cells
  // instead of overflowing, and NaN into cell 0.
  const auto c = [](float v) {
    const double r = std::nearbyint(static_cast<double>(v));
    return r != r ? int64_t{0} : static_cast<int64_t>(std::clamp(r, -1e15, 1e15));
  };
  return {c(P.X), c(P.Y), c(P.Z)};
}

bool TwyCloseHolesComponentA::InBounds(const TCell& c) const {
  return c.X >= min_.X && c.X <= max_.X && c.Y >= min_.Y && c.Y <= max_.Y && c.Z >= min_.Z && c.Z <= max_.Z;
}

void TwyCloseHolesComponentA::BuildCube() {
  if (cubeBuilt_ || model_->Boundaries.Count == 0) return;
  bool first = true;
  for (TSysEdgeVertexPtrList* l : model_->Boundaries)
    for (TSysVertex* v : *l) {
      const TCell c = CellOf(v->Position());
      if (first) {
        min_ = max_ = c;
        first = false;
      }
      min_ = {std::min(min_.X, c.X), std::min(min_.Y, c.Y), std::min(min_.Z, c.Z)};
      max_ = {std::max(max_.X, c.X), std::max(max_.Y, c.Y), std::max(max_.Z, c.Z)};
    }
  min_ = {min_.X - 1, min_.Y - 1, min_.Z - 1};
  max_ = {max_.X + 1, max_.Y + 1, max_.Z + 1};
  cube_.clear();
  for (TSysEdgeVertexPtrList* l : model_->Boundaries)
    for (TSysVertexPtr* n : l->Nodes()) cube_[CellOf(n->Vertex->Position())].push_back(n);
  cubeBuilt_ = true;
}

void TwyCloseHolesComponentA::FreeCube() {
  cube_.clear();
  cubeBuilt_ = false;
}

void TwyCloseHolesComponentA::RemoveFromCube(TSysVertexPtr* Node) {
  if (!cubeBuilt_) return;
  auto it = cube_.find(CellOf(Node->Vertex->Position()));
  if (it == cube_.end()) return;
  auto& list = it->second;
  list.erase(std::remove(list.begin(), list.end(), Node), list.end());
  if (list.empty()) cube_.erase(it);
}

void TwyCloseHolesComponentA::FreeLoopRecord(TSysEdgeVertexPtrList* Loop) {
  for (TSysVertexPtr* n : Loop->Nodes()) RemoveFromCube(n);
  model_->Boundaries.Delete(Loop);
}

void TwyCloseHolesComponentA::FindNearby(const TVector3f& P, int32_t MaxCount, std::vector<TSysVertexPtr*>& List,
                                         int32_t Radius) const {
  List.clear();
  if (!cubeBuilt_) return;
  const float h = std::max({std::fabs(P.X - std::nearbyint(P.X)), std::fabs(P.Y - std::nearbyint(P.Y)),
                            std::fabs(P.Z - std::nearbyint(P.Z))});
  const TCell o = CellOf(P);
  auto add = [&](int64_t dx, int64_t dy, int64_t dz) {
    const TCell c{o.X + dx, o.Y + dy, o.Z + dz};
    if (!InBounds(c)) return;
    if (auto it = cube_.find(c); it != cube_.end()) List.insert(List.end(), it->second.begin(), it->second.end());
  };
  for (int64_t i = 0; i <= Radius; ++i) {
    const double reach = (0.5 - h) + static_cast<double>(i);
    if (reach * reach > static_cast<double>(Radius + 1) * (Radius + 1)) break;
    if (static_cast<int32_t>(List.size()) >= MaxCount) break;
    if (i == 0) {
      add(0, 0, 0);
      continue;
    }
    for (int64_t sx : {-i, i})
      for (int64_t y = -i; y <= i; ++y)
        for (int64_t z = -i; z <= i; ++z) add(sx, y, z);
    for (int64_t sy : {-i, i})
      for (int64_t x = -i + 1; x < i; ++x)
        for (int64_t z = -i; z <= i; ++z) add(x, sy, z);
    for (int64_t sz : {-i, i})
      for (int64_t x = -i + 1; x < i; ++x)
        for (int64_t y = -i + 1; y < i; ++y) add(x, y, sz);
  }
}
