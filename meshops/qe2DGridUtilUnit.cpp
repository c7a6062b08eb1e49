#include "meshops/qe2DGridUtilUnit.h"

#include <cmath>
#include <memory>

#include "model/core/kuSysCoreUnit.h"
#include "model/curves/voUtilPrivate.h"
#include "platform/Exceptions.h"

namespace {

bool NeverSet(const TVector3f& P) { return P.X == kGridNeverSet && P.Y == kGridNeverSet && P.Z == kGridNeverSet; }

TvoTVector2fClass* TexOf(const TSysVertex* V) { return static_cast<TvoTVector2fClass*>(V->LinkTarget); }

}  // namespace

Tqe2DGrid::Tqe2DGrid(int32_t Rows, int32_t Cols, bool OneBlock) {
  if (Rows <= 0 || Cols <= 0) return;
  rows = Rows;
  cols = Cols;
  nodes.resize(static_cast<size_t>(rows) * static_cast<size_t>(cols));
  if (OneBlock) {
    block = std::allocator<TSysVertex>().allocate(nodes.size());
    for (; blockCount < nodes.size(); ++blockCount)
      nodes[blockCount] = std::construct_at(block + blockCount, kGridNeverSet, kGridNeverSet, kGridNeverSet);
  }
  for (TSysVertex*& n : nodes) {
    if (!n) n = new TSysVertex(kGridNeverSet, kGridNeverSet, kGridNeverSet);
    n->Tag = gaUnassigned;
    n->Value = 1.0f;
  }
}

Tqe2DGrid::~Tqe2DGrid() {
  FreeUnusedNodes();
  if (!block) return;
  for (size_t k = 0; k < blockCount; ++k) {
    FreeTexCoord(block + k);
    std::destroy_at(block + k);
  }
  std::allocator<TSysVertex>().deallocate(block, blockCount);
}

void Tqe2DGrid::FreeNode(TSysVertex*& Node) {
  FreeTexCoord(Node);
  if (!block) delete Node;
  Node = nullptr;
}

void Tqe2DGrid::Clear() {
  nodes.clear();
  rows = 0;
  cols = 0;
}

void Tqe2DGrid::FreeTexCoord(TSysVertex* Node) {
  delete TexOf(Node);
  Node->LinkTarget = nullptr;
}

void Tqe2DGrid::FreeNodes() {
  for (TSysVertex*& n : nodes)
    if (n) FreeNode(n);
}

void Tqe2DGrid::FreeUnusedNodes() {
  for (TSysVertex*& n : nodes) {
    if (!n) continue;
    if (n->Tag != gaModelVertex || block) {
      FreeNode(n);
      continue;
    }
    // A model vertex keeps no pointer into work data that is about to go.
    FreeTexCoord(n);
    n = nullptr;
  }
}

void Tqe2DGrid::FreeNodesAndModelVertices(TSysModel& Model) {
  // Deleting a vertex takes its facets only through the links.
  if (!Model.LinksBuilt) Model.BuildVertexFacetLinks(/*UsePool=*/true);
  for (TSysVertex*& n : nodes) {
    if (!n) continue;
    if (n->Tag != gaModelVertex || block) {
      FreeNode(n);
      continue;
    }
    FreeTexCoord(n);
    Model.DeleteVertex(n, /*DeleteIsolated=*/false);
    n = nullptr;
  }
}

TSysVertex* Tqe2DGrid::Checked(int32_t Row, int32_t Col, int32_t& Err) const {
  if (!InGrid(Row, Col)) {
    Err = 1;
    return nullptr;
  }
  Err = 0;
  return At(Row, Col);
}

void Tqe2DGrid::SetUnassigned(int32_t Row, int32_t Col, int32_t Value, int32_t& Err) {
  TSysVertex* n = Checked(Row, Col, Err);
  if (!n) return;
  n->SetPosition({-1, -1, -1});
  n->Tag = Value;
  if (Value == gaSet) throw Exception("Should not set iAssign to 0 during hole-closing");
}

void Tqe2DGrid::ReplaceAssign(int32_t OldValue, int32_t NewValue) {
  for (TSysVertex* n : nodes)
    if (n && n->Tag == OldValue) n->Tag = NewValue;
}

int32_t Tqe2DGrid::GetAssign(int32_t Row, int32_t Col, int32_t& Err) const {
  if (!InGrid(Row, Col)) {
    Err = 1;
    return gaUnassigned;
  }
  Err = 0;
  const TSysVertex* n = At(Row, Col);
  if (!n) throw Exception("Should not go here!!");
  return n->Tag;
}

// The Find walks visit each node of the row or column once: a row without a
// set node answers -1 instead of looping for ever.
int32_t Tqe2DGrid::FindSetLeft(int32_t Row, int32_t Col) const {
  if (!InGrid(Row, Col)) return -1;
  for (int32_t k = 0, j = Col; k < cols; ++k, j = j == 0 ? cols - 1 : j - 1)
    if (At(Row, j) && At(Row, j)->Tag == gaSet) return j;
  return -1;
}

int32_t Tqe2DGrid::FindSetRight(int32_t Row, int32_t Col) const {
  if (!InGrid(Row, Col)) return -1;
  for (int32_t k = 0, j = Col; k < cols; ++k, j = j == cols - 1 ? 0 : j + 1)
    if (At(Row, j) && At(Row, j)->Tag == gaSet) return j;
  return -1;
}

int32_t Tqe2DGrid::FindSetUp(int32_t Row, int32_t Col) const {
  if (!InGrid(Row, Col)) return -1;
  for (int32_t k = 0, i = Row; k < rows; ++k, i = i == 0 ? rows - 1 : i - 1)
    if (At(i, Col) && At(i, Col)->Tag == gaSet) return i;
  return -1;
}

int32_t Tqe2DGrid::FindSetDown(int32_t Row, int32_t Col) const {
  if (!InGrid(Row, Col)) return -1;
  for (int32_t k = 0, i = Row; k < rows; ++k, i = i == rows - 1 ? 0 : i + 1)
    if (At(i, Col) && At(i, Col)->Tag == gaSet) return i;
  return -1;
}

TVector3f Tqe2DGrid::GetPosition(int32_t Row, int32_t Col, int32_t& Err) const {
  const TSysVertex* n = Checked(Row, Col, Err);
  return n ? n->Position() : TVector3f{};
}

TSysVertex* Tqe2DGrid::GetNode(int32_t Row, int32_t Col, int32_t& Err) const { return Checked(Row, Col, Err); }

void Tqe2DGrid::SetPosition(int32_t Row, int32_t Col, const TVector3f& P, int32_t& Err) {
  if (TSysVertex* n = Checked(Row, Col, Err)) {
    n->SetPosition(P);
    n->Tag = gaSet;
  }
}

void Tqe2DGrid::SetX(int32_t Row, int32_t Col, float X, int32_t& Err) {
  if (TSysVertex* n = Checked(Row, Col, Err)) {
    n->X = X;
    n->Tag = gaSet;
  }
}

void Tqe2DGrid::SetZ(int32_t Row, int32_t Col, float Z, int32_t& Err) {
  if (TSysVertex* n = Checked(Row, Col, Err)) {
    n->Z = Z;
    n->Tag = gaSet;
  }
}

TVector2f Tqe2DGrid::GetTexCoord(int32_t Row, int32_t Col, int32_t& Err) const {
  const TSysVertex* n = Checked(Row, Col, Err);
  return n && TexOf(n) ? TexOf(n)->Value : TVector2f{};
}

bool Tqe2DGrid::HasTexCoord(int32_t Row, int32_t Col) const {
  return InGrid(Row, Col) && At(Row, Col) && TexOf(At(Row, Col));
}

void Tqe2DGrid::SetTexCoord(int32_t Row, int32_t Col, const TVector2f& UV, int32_t& Err) {
  TSysVertex* n = Checked(Row, Col, Err);
  if (!n) return;
  if (TexOf(n))
    TexOf(n)->Value = UV;
  else
    n->LinkTarget = new TvoTVector2fClass(UV);
}

float Tqe2DGrid::GetWeight(int32_t Row, int32_t Col, int32_t& Err) const {
  const TSysVertex* n = Checked(Row, Col, Err);
  return n ? n->Value : 0.0f;
}

void Tqe2DGrid::SetWeight(int32_t Row, int32_t Col, float Weight, int32_t& Err) {
  if (TSysVertex* n = Checked(Row, Col, Err)) n->Value = Weight;
}

void Tqe2DGrid::SetColour(int32_t Row, int32_t Col, uint32_t Colour, int32_t& Err) {
  if (TSysVertex* n = Checked(Row, Col, Err)) n->VertexColor = Colour;
}

void Tqe2DGrid::Smooth(int32_t Window, bool Wrap) {
  // The window reads the nodes as they were before the pass: positions and
  // texture coordinates side by side, a missing node as never set.
  struct TBefore {
    TVector3f P{kGridNeverSet, kGridNeverSet, kGridNeverSet};
    TVector2f UV{};
    bool HasUV = false;
  };
  std::vector<TBefore> before(nodes.size());
  for (size_t k = 0; k < nodes.size(); ++k) {
    const TSysVertex* n = nodes[k];
    if (!n) continue;
    before[k].P = n->Position();
    if (TexOf(n)) before[k].UV = TexOf(n)->Value, before[k].HasUV = true;
  }
  int32_t err = 0;
  const int32_t r = static_cast<int32_t>(std::nearbyint((Window - 1) / 2.0));
  const int32_t firstCol = Wrap ? 0 : r, lastCol = Wrap ? cols - 1 : cols - r - 1;
  for (int32_t i = r; i <= rows - r - 1; ++i)
    for (int32_t j = firstCol; j <= lastCol; ++j) {
      if (!At(i, j)) continue;
      double sx = 0, sy = 0, sz = 0, su = 0, sv = 0;
      int32_t count = 0, texCount = 0;
      for (int32_t a = i - r; a <= i + r; ++a)
        for (int32_t b = j - r; b <= j + r; ++b) {
          int32_t c = b;
          if (Wrap) c = ((b % cols) + cols) % cols;
          if (!InGrid(a, c)) continue;
          const TBefore& w = before[static_cast<size_t>(a) * cols + c];
          if (NeverSet(w.P)) continue;
          sx += w.P.X, sy += w.P.Y, sz += w.P.Z;
          ++count;
          if (w.HasUV) {
            su += w.UV.X, sv += w.UV.Y;
            ++texCount;
          }
        }
      if (count == 0) {
        SetUnassigned(i, j, gaUnassigned, err);
        continue;
      }
      SetPosition(
          i, j, {static_cast<float>(sx / count), static_cast<float>(sy / count), static_cast<float>(sz / count)}, err);
      if (texCount > 0) SetTexCoord(i, j, {static_cast<float>(su / texCount), static_cast<float>(sv / texCount)}, err);
    }
}

void Tqe2DGrid::FloodFill(int32_t Row, int32_t Col, int32_t& Count, bool& Inside, int32_t Value) {
  struct TCell {
    int32_t Row, Col;
  };
  std::vector<TCell> stack{{Row, Col}};
  int32_t err = 0;
  while (!stack.empty()) {
    const TCell c = stack.back();
    stack.pop_back();
    if (!Inside) {
      // The calls still pending when the fill leaked mark what they reach.
      if (InGrid(c.Row, c.Col) && At(c.Row, c.Col) && At(c.Row, c.Col)->Tag == Value) {
        At(c.Row, c.Col)->Tag = gaUnassigned;
        At(c.Row, c.Col)->VertexColor = 0xFFFF00;
      }
      continue;
    }
    if (!InGrid(c.Row, c.Col)) {
      Inside = false;
      continue;
    }
    if (!At(c.Row, c.Col) || At(c.Row, c.Col)->Tag != gaUnassigned) continue;
    SetUnassigned(c.Row, c.Col, Value, err);
    ++Count;
    // Pushed in reverse, so that up is taken first, then left, right, down.
    stack.push_back({c.Row + 1, c.Col});
    stack.push_back({c.Row, c.Col + 1});
    stack.push_back({c.Row, c.Col - 1});
    stack.push_back({c.Row - 1, c.Col});
  }
}
