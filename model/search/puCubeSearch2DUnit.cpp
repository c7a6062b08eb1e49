#include "model/search/puCubeSearch2DUnit.h"

#include <algorithm>
#include <cmath>

#include "model/search/puSignUnit.h"
#include "platform/Rounding.h"

namespace {

inline int32_t CubeSearch2DNearest(float x) { return RoundToIntClamped(x); }

}  // namespace

TpuSearchCube2D::TpuSearchCube2D(float MinX, float MinY, float MaxX, float MaxY, float CellSize) {
  if (!(MaxX > MinX && MaxY > MinY && CellSize > 0)) return;
  InvCellSize = 1.0f / CellSize;
  const int64_t minI = FloorToInt(MinX * InvCellSize), maxI = CeilToInt(MaxX * InvCellSize);
  const int64_t minJ = FloorToInt(MinY * InvCellSize), maxJ = CeilToInt(MaxY * InvCellSize);
  const int64_t nx = maxI - minI + 1, ny = maxJ - minJ + 1;
  // Bounds beyond 32 bits (or a count that no index can address) make no
  // grid.
  if (minI < -INT32_MAX || maxI > INT32_MAX || minJ < -INT32_MAX || maxJ > INT32_MAX || nx * ny > INT32_MAX) return;
  MinI = static_cast<int32_t>(minI);
  MaxI = static_cast<int32_t>(maxI);
  MinJ = static_cast<int32_t>(minJ);
  MaxJ = static_cast<int32_t>(maxJ);
  CellBounds = std::make_unique<TpuBoundBox2f>(float(MinI), float(MaxI), float(MinJ), float(MaxJ));
  NX = static_cast<int32_t>(nx);
  NY = static_cast<int32_t>(ny);
  CellCount = NX * NY;
  Cells.assign(static_cast<size_t>(CellCount), nullptr);
}

TpuSearchCube2D::~TpuSearchCube2D() { ClearCells(); }

void TpuSearchCube2D::ClearCells() {
  for (TCubeRefList*& c : Cells) {
    delete c;
    c = nullptr;
  }
}

void TpuSearchCube2D::AddToCell(int32_t I, int32_t J, void* Item, bool AllowDuplicates) {
  if (Cells.empty() || !Inside(I, J)) return;
  TCubeRefList*& list = Cells[static_cast<size_t>((J - MinJ) * NX + (I - MinI))];
  if (!list) list = new TCubeRefList();
  list->AddItem(Item, AllowDuplicates);
}

void TpuSearchCube2D::AddPoint(const TVector2f& P, void* Item) {
  const TVector2f s = ToCells(P);
  AddToCell(CubeSearch2DNearest(s.X), CubeSearch2DNearest(s.Y), Item, /*AllowDuplicates=*/false);
}

// ---------------------------------------------------------------------------
// Segments

void TpuSearchCube2D::AddSegment(const TVector2f& A, const TVector2f& B, void* Item, bool AddEnds) {
  VisitSegmentCells(A, B, AddEnds, [&](int32_t i, int32_t j) { AddToCell(i, j, Item, /*AllowDuplicates=*/false); });
}

bool TpuSearchCube2D::CollectAlongSegment(const TVector2f& A, const TVector2f& B, TList& List, bool Unique) {
  bool any = false;
  VisitCellsAlongSegment(A, B, [&](int32_t i, int32_t j) { any = CollectCell(i, j, List) || any; });
  if (Unique) SortUniquePointers(List);
  return any;
}

// ---------------------------------------------------------------------------
// Triangle fill

namespace {

// One edge stepped from row to row in fixed point, 100000 steps per cell.
struct TEdgeStepper {
  int64_t DX = 0, DY = 0, Err = 0;
  int32_t Step = 1;

  void Setup(const TVector2f& S, const TVector2f& E, int32_t W, int32_t Row) {
    DX = RoundToIntClamped(std::fabs(E.X - S.X) * 100000.0f);
    DY = RoundToIntClamped(std::fabs(E.Y - S.Y) * 100000.0f);
    Step = SignNonZero(E.X - S.X);
    Err = DY / 2;
    if (E.Y - S.Y > 1e-6f) {
      const float t = (Row + 0.5f - S.Y) / (E.Y - S.Y);
      // The edge's offset from column W at the middle of the row.
      const float offset = S.X + (E.X - S.X) * t - static_cast<float>(W);
      Err += int64_t(RoundToIntClamped(static_cast<float>(offset * static_cast<double>(DY)))) * Step;
    }
  }
};

}  // namespace

void TpuSearchCube2D::AddTriangle(const TVector2f& A, const TVector2f& B, const TVector2f& C, void* Item,
                                  bool AllowDuplicates) {
  if (Cells.empty()) return;
  TVector2f p0 = ToCells(A), p1 = ToCells(B), p2 = ToCells(C);
  // A triangle that lies wholly beside the grid, or has no finite corners,
  // can enter nothing; the fill is not run for it.
  const float lx = std::min({p0.X, p1.X, p2.X}), hx = std::max({p0.X, p1.X, p2.X});
  const float ly = std::min({p0.Y, p1.Y, p2.Y}), hy = std::max({p0.Y, p1.Y, p2.Y});
  if (!(std::isfinite(lx) && std::isfinite(hx) && std::isfinite(ly) && std::isfinite(hy))) return;
  if (hx < MinI - 1 || lx > MaxI + 1 || hy < MinJ - 1 || ly > MaxJ + 1) return;
  if (p1.Y < p0.Y) std::swap(p0, p1);
  if (p2.Y < p0.Y) std::swap(p0, p2);
  if ((p2.X - p0.X) * (p1.Y - p0.Y) - (p2.Y - p0.Y) * (p1.X - p0.X) < 0) std::swap(p1, p2);

  auto visit = [&](int32_t k, int32_t row) { AddToCell(k, row, Item, AllowDuplicates); };
  // Columns From..To of a row; only the columns inside the grid can hold
  // anything, so the rest is passed over at once.
  auto fillRow = [&](int32_t from, int32_t to, int32_t row) {
    if (row < MinJ || row > MaxJ) return;
    for (int32_t k = std::max(from, MinI); k <= std::min(to, MaxI); ++k) visit(k, row);
  };
  int32_t i = CubeSearch2DNearest(p0.Y);
  int32_t L = CubeSearch2DNearest(p0.X), R = L;
  TEdgeStepper left, right;
  left.Setup(p0, p1, L, i);
  right.Setup(p0, p2, R, i);
  auto rows = [&](int32_t until) {
    while (i < until) {
      while (left.Err > left.DY) {
        left.Err -= left.DY;
        visit(L, i);
        L += left.Step;
      }
      while (right.Err > right.DY) {
        right.Err -= right.DY;
        visit(R, i);
        R += right.Step;
      }
      fillRow(L, R, i);
      ++i;
      left.Err += left.DX;
      right.Err += right.DX;
    }
  };
  // From the column W to the corner's column Q, W moving on by one step for
  // every cell visited, then the cell W ends at.
  auto corner = [&](int32_t q, int32_t& w, int32_t step) {
    const int32_t lo = std::min(q, w), hi = std::max(q, w);
    fillRow(lo, hi, i);
    w = static_cast<int32_t>(w + int64_t(hi - lo + 1) * step);
    visit(w, i);
  };

  rows(CubeSearch2DNearest(std::min(p1.Y, p2.Y)));
  int32_t top;
  if (p1.Y < p2.Y) {
    corner(CubeSearch2DNearest(p1.X), L, left.Step);
    left.Setup(p1, p2, L, i);
    top = CubeSearch2DNearest(p2.Y);
  } else {
    corner(CubeSearch2DNearest(p2.X), R, right.Step);
    right.Setup(p2, p1, R, i);
    top = CubeSearch2DNearest(p1.Y);
  }
  rows(top);
  if (p1.Y > p2.Y)
    corner(CubeSearch2DNearest(p1.X), L, left.Step);
  else
    corner(CubeSearch2DNearest(p2.X), R, right.Step);
  fillRow(L, R, i);

  // The stepping leaves some covered cells out: in its last row and in the
  // rows of the corners it does not follow the edges, so a triangle with a
  // level top edge, for one, misses the cells at the far end of that row.
  // Every cell the triangle overlaps is entered as well, row by row from the
  // triangle's exact span in the row, once.
  const TVector2f c[3] = {p0, p1, p2};
  for (int32_t j = std::max(CubeSearch2DNearest(ly), MinJ); j <= std::min(CubeSearch2DNearest(hy), MaxJ); ++j) {
    const double lo = j - 0.5, hi = j + 0.5;
    double x0 = 1e300, x1 = -1e300;
    for (int e = 0; e < 3; ++e) {
      const TVector2f& a = c[e];
      const TVector2f& b = c[(e + 1) % 3];
      const double ya = a.Y, yb = b.Y;
      if (std::max(ya, yb) < lo || std::min(ya, yb) > hi) continue;
      if (ya == yb) {
        x0 = std::min({x0, double(a.X), double(b.X)});
        x1 = std::max({x1, double(a.X), double(b.X)});
        continue;
      }
      const double slope = (double(b.X) - a.X) / (yb - ya);
      for (double y : {std::clamp(ya, lo, hi), std::clamp(yb, lo, hi)}) {
        const double x = a.X + (y - ya) * slope;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
      }
    }
    if (x0 > x1) continue;
    const int32_t k0 = std::max(CubeSearch2DNearest(static_cast<float>(x0)), MinI);
    const int32_t k1 = std::min(CubeSearch2DNearest(static_cast<float>(x1)), MaxI);
    for (int32_t k = k0; k <= k1; ++k) AddToCell(k, j, Item, /*AllowDuplicates=*/false);
  }
}

// ---------------------------------------------------------------------------
// Collections

bool TpuSearchCube2D::CollectCell(int32_t I, int32_t J, TList& List) {
  if (Cells.empty() || !Inside(I, J)) return false;
  const TCubeRefList* list = Cells[static_cast<size_t>((J - MinJ) * NX + (I - MinI))];
  if (!list) return false;
  for (void* item : *list) List.Add(item);
  return true;
}

bool TpuSearchCube2D::CollectAtPoint(const TVector2f& P, TList& List, bool KeepDuplicates) {
  const TVector2f s = ToCells(P);
  const int32_t i = CubeSearch2DNearest(s.X), j = CubeSearch2DNearest(s.Y);
  if (!Cells.empty() && Inside(i, j)) {
    CollectCell(i, j, List);
    if (!KeepDuplicates) SortUniquePointers(List);
  }
  return List.Count() > 0;
}

void TpuSearchCube2D::CellOf(const TVector2f& P, int32_t& I, int32_t& J) const {
  const TVector2f s = ToCells(P);
  I = CubeSearch2DNearest(s.X);
  J = CubeSearch2DNearest(s.Y);
}

bool TpuSearchCube2D::RectCells(const TVector2f& Min, const TVector2f& Max, int32_t& I0, int32_t& I1, int32_t& J0,
                                int32_t& J1) const {
  if (Cells.empty()) return false;
  const TVector2f a = ToCells(Min), b = ToCells(Max);
  I0 = std::max(CubeSearch2DNearest(a.X), MinI);
  I1 = std::min(CubeSearch2DNearest(b.X), MaxI);
  J0 = std::max(CubeSearch2DNearest(a.Y), MinJ);
  J1 = std::min(CubeSearch2DNearest(b.Y), MaxJ);
  return I0 <= I1 && J0 <= J1;
}

bool TpuSearchCube2D::CollectInRect(const TVector2f& Min, const TVector2f& Max, TList& List, bool KeepDuplicates) {
  bool any = false;
  int32_t i0 = 0, i1 = -1, j0 = 0, j1 = -1;
  if (RectCells(Min, Max, i0, i1, j0, j1)) {
    for (int32_t i = i0; i <= i1; ++i)
      for (int32_t j = j0; j <= j1; ++j) any = CollectCell(i, j, List) || any;
  }
  if (!KeepDuplicates) SortUniquePointers(List);
  return any;
}

bool TpuSearchCube2D::CollectInCircle(const TVector2f& P, TList& List, float Radius, bool KeepDuplicates) {
  bool any = false;
  if (!Cells.empty() && Radius >= 0) {
    const TVector2f pc = ToCells(P);
    const double r = double(Radius) * InvCellSize, h = r / 1.414213562373095049;
    auto range = [&](double centre, double half, int32_t lo, int32_t hi, int32_t& a, int32_t& b) {
      a = std::max(CubeSearch2DNearest(static_cast<float>(centre - half)), lo);
      b = std::min(CubeSearch2DNearest(static_cast<float>(centre + half)), hi);
      return a <= b;
    };
    int32_t ii0 = 0, ii1 = -1, ij0 = 0, ij1 = -1, oi0 = 0, oi1 = -1, oj0 = 0, oj1 = -1;
    const bool inner = range(pc.X, h, MinI, MaxI, ii0, ii1) && range(pc.Y, h, MinJ, MaxJ, ij0, ij1);
    if (inner)
      for (int32_t i = ii0; i <= ii1; ++i)
        for (int32_t j = ij0; j <= ij1; ++j) any = CollectCell(i, j, List) || any;
    if (range(pc.X, r, MinI, MaxI, oi0, oi1) && range(pc.Y, r, MinJ, MaxJ, oj0, oj1))
      for (int32_t i = oi0; i <= oi1; ++i)
        for (int32_t j = oj0; j <= oj1; ++j) {
          if (inner && ii0 <= i && i <= ii1 && ij0 <= j && j <= ij1) continue;
          // The distance to the cell's square, not to one of its corners, so
          // a cell the circle enters through the middle of a side counts.
          const double dx = std::max(0.0, std::fabs(pc.X - double(i)) - 0.5);
          const double dy = std::max(0.0, std::fabs(pc.Y - double(j)) - 0.5);
          if (dx * dx + dy * dy <= r * r) any = CollectCell(i, j, List) || any;
        }
  }
  if (!KeepDuplicates) SortUniquePointers(List);
  return any;
}

bool TpuSearchCube2D::InGrid(const TVector2f& P) const {
  return !Cells.empty() && MinI <= P.X && P.X <= MaxI && MinJ <= P.Y && P.Y <= MaxJ;
}
