#include "meshops/qe2DGridUtilUnit.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <type_traits>

#include "model/core/kuSysCoreUnit.h"
#include "model/curves/voUtilPrivate.h"
#include "platform/Exceptions.h"

namespace {

bool NeverSet(const TVector3f& P) { return P.X == kGridNeverSet && P.Y == kGridNeverSet && P.Z == kGridNeverSet; }

template <class TNode>
TvoTVector2fClass* TexOf(const TNode* V) {
  return static_cast<TvoTVector2fClass*>(V->LinkTarget);
}

}  // namespace

template <class TNode>
Tqe2DGridOf<TNode>::Tqe2DGridOf(int32_t Rows, int32_t Cols, bool OneBlock) {
  if (Rows <= 0 || Cols <= 0) return;
  rows = Rows;
  cols = Cols;
  const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(cols);
  nodes.reserve(count);
  const auto fresh = [](TNode* n) {
    n->Tag = gaUnassigned;
    n->Value = 1.0f;
    return n;
  };
  if (OneBlock || !std::is_same_v<TNode, TSysVertex>) {
    block = std::allocator<TNode>().allocate(count);
    for (; blockCount < count; ++blockCount)
      nodes.push_back(fresh(std::construct_at(block + blockCount, kGridNeverSet, kGridNeverSet, kGridNeverSet)));
    return;
  }
  for (size_t k = 0; k < count; ++k) nodes.push_back(fresh(new TNode(kGridNeverSet, kGridNeverSet, kGridNeverSet)));
}

template <class TNode>
Tqe2DGridOf<TNode>::~Tqe2DGridOf() {
  if (!block) {
    FreeUnusedNodes();
    return;
  }
  // Every node lives in the block (a forgotten one lost its texture
  // coordinate then): one walk over it frees what the nodes own.
  for (size_t k = 0; k < blockCount; ++k) {
    if (block[k].LinkTarget) FreeTexCoord(block + k);
    std::destroy_at(block + k);
  }
  std::allocator<TNode>().deallocate(block, blockCount);
}

template <class TNode>
void Tqe2DGridOf<TNode>::FreeNode(TNode*& Node) {
  FreeTexCoord(Node);
  if (!block) delete Node;
  Node = nullptr;
}

template <class TNode>
void Tqe2DGridOf<TNode>::Clear() {
  nodes.clear();
  rows = 0;
  cols = 0;
}

template <class TNode>
void Tqe2DGridOf<TNode>::FreeTexCoord(TNode* Node) {
  delete TexOf(Node);
  Node->LinkTarget = nullptr;
}

template <class TNode>
void Tqe2DGridOf<TNode>::FreeNodes() {
  for (TNode*& n : nodes)
    if (n) FreeNode(n);
}

template <class TNode>
void Tqe2DGridOf<TNode>::FreeUnusedNodes() {
  for (TNode*& n : nodes) {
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

template <class TNode>
void Tqe2DGridOf<TNode>::FreeNodesAndModelVertices(TSysModel& Model) {
  // Deleting a vertex takes its facets only through the links.
  if (!Model.LinksBuilt) Model.BuildVertexFacetLinks(/*UsePool=*/true);
  for (TNode*& n : nodes) {
    if (!n) continue;
    if (n->Tag != gaModelVertex || block) {
      FreeNode(n);
      continue;
    }
    FreeTexCoord(n);
    // Samples live in a block, so only vertex nodes come here.
    if constexpr (std::is_same_v<TNode, TSysVertex>) Model.DeleteVertex(n, /*DeleteIsolated=*/false);
    n = nullptr;
  }
}

template <class TNode>
void Tqe2DGridOf<TNode>::MissingNode() {
  throw Exception("Should not go here!!");
}

template <class TNode>
void Tqe2DGridOf<TNode>::SetUnassigned(int32_t Row, int32_t Col, int32_t Value, int32_t& Err) {
  TNode* n = Checked(Row, Col, Err);
  if (!n) return;
  n->SetPosition({-1, -1, -1});
  n->Tag = Value;
  if (Value == gaSet) throw Exception("Should not set iAssign to 0 during hole-closing");
}

template <class TNode>
void Tqe2DGridOf<TNode>::ReplaceAssign(int32_t OldValue, int32_t NewValue) {
  for (TNode* n : nodes)
    if (n && n->Tag == OldValue) n->Tag = NewValue;
}

// The Find walks visit each node of the row or column once: a row without a
// set node answers -1 instead of looping for ever.
template <class TNode>
int32_t Tqe2DGridOf<TNode>::FindSetLeft(int32_t Row, int32_t Col) const {
  if (!InGrid(Row, Col)) return -1;
  for (int32_t k = 0, j = Col; k < cols; ++k, j = j == 0 ? cols - 1 : j - 1)
    if (At(Row, j) && At(Row, j)->Tag == gaSet) return j;
  return -1;
}

template <class TNode>
int32_t Tqe2DGridOf<TNode>::FindSetRight(int32_t Row, int32_t Col) const {
  if (!InGrid(Row, Col)) return -1;
  for (int32_t k = 0, j = Col; k < cols; ++k, j = j == cols - 1 ? 0 : j + 1)
    if (At(Row, j) && At(Row, j)->Tag == gaSet) return j;
  return -1;
}

template <class TNode>
int32_t Tqe2DGridOf<TNode>::FindSetUp(int32_t Row, int32_t Col) const {
  if (!InGrid(Row, Col)) return -1;
  for (int32_t k = 0, i = Row; k < rows; ++k, i = i == 0 ? rows - 1 : i - 1)
    if (At(i, Col) && At(i, Col)->Tag == gaSet) return i;
  return -1;
}

template <class TNode>
int32_t Tqe2DGridOf<TNode>::FindSetDown(int32_t Row, int32_t Col) const {
  if (!InGrid(Row, Col)) return -1;
  for (int32_t k = 0, i = Row; k < rows; ++k, i = i == rows - 1 ? 0 : i + 1)
    if (At(i, Col) && At(i, Col)->Tag == gaSet) return i;
  return -1;
}

template <class TNode>
void Tqe2DGridOf<TNode>::SetX(int32_t Row, int32_t Col, float X, int32_t& Err) {
  if (TNode* n = Checked(Row, Col, Err)) {
    n->X = X;
    n->Tag = gaSet;
  }
}

template <class TNode>
void Tqe2DGridOf<TNode>::SetZ(int32_t Row, int32_t Col, float Z, int32_t& Err) {
  if (TNode* n = Checked(Row, Col, Err)) {
    n->Z = Z;
    n->Tag = gaSet;
  }
}

template <class TNode>
TVector2f Tqe2DGridOf<TNode>::GetTexCoord(int32_t Row, int32_t Col, int32_t& Err) const {
  const TNode* n = Checked(Row, Col, Err);
  return n && TexOf(n) ? TexOf(n)->Value : TVector2f{};
}

template <class TNode>
bool Tqe2DGridOf<TNode>::HasTexCoord(int32_t Row, int32_t Col) const {
  return InGrid(Row, Col) && At(Row, Col) && TexOf(At(Row, Col));
}

template <class TNode>
void Tqe2DGridOf<TNode>::SetTexCoord(int32_t Row, int32_t Col, const TVector2f& UV, int32_t& Err) {
  TNode* n = Checked(Row, Col, Err);
  if (!n) return;
  if (TexOf(n))
    TexOf(n)->Value = UV;
  else
    n->LinkTarget = new TvoTVector2fClass(UV);
}

template <class TNode>
void Tqe2DGridOf<TNode>::SetColour(int32_t Row, int32_t Col, uint32_t Colour, int32_t& Err) {
  if (TNode* n = Checked(Row, Col, Err)) n->VertexColor = Colour;
}

template <class TNode>
void Tqe2DGridOf<TNode>::Smooth(int32_t Window, bool Wrap) {
  // The window reads the nodes as they were before the pass: positions and
  // texture coordinates side by side, a missing node as never set.
  struct TBefore {
    TVector3f P{kGridNeverSet, kGridNeverSet, kGridNeverSet};
    TVector2f UV{};
    bool HasUV = false;
  };
  // The rows and columns that hold nodes ever set: a window that misses
  // them holds none, which on a hole's grid, wide margins round a small
  // loop, is most windows. Only they are read.
  int32_t setRow0 = rows, setRow1 = -1, setCol0 = cols, setCol1 = -1;
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < cols; ++j) {
      const TNode* n = At(i, j);
      if (!n || NeverSet(n->Position())) continue;
      setRow0 = std::min(setRow0, i), setRow1 = std::max(setRow1, i);
      setCol0 = std::min(setCol0, j), setCol1 = std::max(setCol1, j);
    }
  // Wrapped windows reach round the grid: all columns are kept then.
  const int32_t keptCol0 = Wrap ? 0 : setCol0, keptCols = setRow1 < 0 ? 0 : Wrap ? cols : setCol1 - setCol0 + 1;
  const int32_t keptRows = setRow1 < 0 ? 0 : setRow1 - setRow0 + 1;
  std::vector<TBefore> before(static_cast<size_t>(keptRows) * static_cast<size_t>(keptCols));
  for (int32_t i = 0; i < keptRows; ++i)
    for (int32_t j = 0; j < keptCols; ++j) {
      const TNode* n = At(setRow0 + i, keptCol0 + j);
      if (!n) continue;
      TBefore& b = before[static_cast<size_t>(i) * keptCols + j];
      b.P = n->Position();
      if (TexOf(n)) b.UV = TexOf(n)->Value, b.HasUV = true;
    }
  // The node as it was; a node outside the kept rows and columns was never
  // set.
  const auto was = [&](int32_t Row, int32_t Col) -> const TBefore* {
    const int32_t i = Row - setRow0, j = Col - keptCol0;
    if (i < 0 || i >= keptRows || j < 0 || j >= keptCols) return nullptr;
    return &before[static_cast<size_t>(i) * keptCols + j];
  };
  int32_t err = 0;
  // A window below 1 is a window of the node alone: a negative reach would
  // start the walk outside the grid.
  const int32_t r = std::max(0, static_cast<int32_t>(std::nearbyint((Window - 1) / 2.0)));
  const int32_t firstCol = Wrap ? 0 : r, lastCol = Wrap ? cols - 1 : cols - r - 1;
  for (int32_t i = r; i <= rows - r - 1; ++i)
    for (int32_t j = firstCol; j <= lastCol; ++j) {
      if (!At(i, j)) continue;
      // Wrapped columns reach round the grid: only the rows tell.
      if (i + r < setRow0 || i - r > setRow1 || (!Wrap && (j + r < setCol0 || j - r > setCol1))) {
        SetUnassigned(i, j, gaUnassigned, err);
        continue;
      }
      double sx = 0, sy = 0, sz = 0, su = 0, sv = 0;
      int32_t count = 0, texCount = 0;
      const auto add = [&](const TBefore& w) {
        if (NeverSet(w.P)) return;
        sx += w.P.X, sy += w.P.Y, sz += w.P.Z;
        ++count;
        if (w.HasUV) {
          su += w.UV.X, sv += w.UV.Y;
          ++texCount;
        }
      };
      if (Wrap) {
        for (int32_t a = i - r; a <= i + r; ++a)
          for (int32_t b = j - r; b <= j + r; ++b) {
            const int32_t c = ((b % cols) + cols) % cols;
            if (!InGrid(a, c)) continue;
            if (const TBefore* w = was(a, c)) add(*w);
          }
      } else {
        // The window's part within the kept rows and columns, in the same
        // order: the rest was never set.
        const int32_t a0 = std::max(i - r, setRow0), a1 = std::min(i + r, setRow1);
        const int32_t b0 = std::max(j - r, setCol0), b1 = std::min(j + r, setCol1);
        for (int32_t a = a0; a <= a1; ++a) {
          const TBefore* row = &before[static_cast<size_t>(a - setRow0) * keptCols];
          for (int32_t b = b0; b <= b1; ++b) add(row[b - keptCol0]);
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

template <class TNode>
void Tqe2DGridOf<TNode>::FloodFill(int32_t Row, int32_t Col, int32_t& Count, bool& Inside, int32_t Value) {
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

template class Tqe2DGridOf<TSysVertex>;
template class Tqe2DGridOf<Tqe2DGridSample>;
