/*
 * Keeps the linked lists of references that grid cells hold, and decides whether a triangle
 * overlaps a unit cell centred on integer indices. Additions go through LinkFront, whatever memory
 * the reference comes from. For the triangle test the constructor derives the normals once, then
 * each cell gets the plane checks first and the edge and diagonal crossings when those leave the
 * answer open.
 */
#include "model/search/puCubeSearchUtilUnit.h"

#include "model/search/TriangleCellsUnit.h"

// ---------------------------------------------------------------------------
// Cell lists

void TCubeRefList::Clear() {
  for (TCubeRef* r : Refs()) delete r;
  First = nullptr;
  Count = 0;
}

// Entering A, B, C gives a walk of C, B, A.
void TCubeRefList::LinkFront(TCubeRef* Ref, void* Item) {
  Ref->Item = Item;
  Ref->Next = First;
  First = Ref;
  ++Count;
}

void TCubeRefList::AddRef(void* Item) { LinkFront(new TCubeRef(), Item); }

void TCubeRefList::AddStaticRef(void* Item) { LinkFront(new TStaticCubeRef(), Item); }

// Place must be aligned and large enough for a TArenaCubeRef and must outlive the reference.
void TCubeRefList::AddArenaRef(void* Place, void* Item) { LinkFront(new (Place) TArenaCubeRef(), Item); }

bool TCubeRefList::AddRefUnique(void* Item) {
  if (Contains(Item)) return false;
  AddRef(Item);
  return true;
}

bool TCubeRefList::AddStaticRefUnique(void* Item) {
  if (Contains(Item)) return false;
  AddStaticRef(Item);
  return true;
}

bool TCubeRefList::Contains(const void* Item) const {
  for (const void* item : *this)
    if (item == Item) return true;
  return false;
}

bool TCubeRefList::RemoveRef(const void* Item) {
  TCubeRef* found = nullptr;
  for (TCubeRef* r : Refs())
    if (r->Item == Item) {
      found = r;
      break;
    }
  if (!found) return false;
  // With no link backwards, the head's item moves into the found reference and the head is deleted
  // instead. Removing A from C, B, A leaves B, C, so the order can change and a pointer kept to
  // the old head is dead. Further copies of the item stay.
  TCubeRef* head = First;
  found->Item = head->Item;
  First = head->Next;
  --Count;
  delete head;
  return true;
}

// ---------------------------------------------------------------------------
// Triangle-cell test

namespace {

struct TD3 {
  double X, Y, Z;
};

inline TD3 Sub(const TD3& a, const TD3& b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z}; }
inline TD3 Cross(const TD3& a, const TD3& b) {
  return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
inline double Dot(const TD3& a, const TD3& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
inline double Get(const TD3& a, int axis) { return axis == 0 ? a.X : axis == 1 ? a.Y : a.Z; }

// The values N . (Q - S) at the eight cell corners, corner 0 the lowest,
// corner index bits (x, y, z) from low to high.
inline void CornerValues(const TD3& n, const TD3& s, const double lo[3], double v[8]) {
  for (int c = 0; c < 8; ++c) {
    // Corner 5 is binary 101: upper x, lower y, upper z.
    const TD3 q{lo[0] + (c & 1), lo[1] + ((c >> 1) & 1), lo[2] + ((c >> 2) & 1)};
    v[c] = Dot(n, Sub(q, s));
  }
}

}  // namespace

bool TriangleOverlapsCell(const TVector3f& A, const TVector3f& B, const TVector3f& C, int32_t I, int32_t J, int32_t K) {
  return TTriangleCellTest(A, B, C).Overlaps(I, J, K);
}

TTriangleCellTest::TTriangleCellTest(const TVector3f& A, const TVector3f& B, const TVector3f& C) : A_(A), B_(B), C_(C) {
  const TVector3f* p[3] = {&A, &B, &C};
  for (int e = 0; e < 3; ++e)
    for (int a = 0; a < 3; ++a) CornerCell_[e][a] = RoundToIntClamped((*p[e])[a]);
  const TD3 a{A.X, A.Y, A.Z}, b{B.X, B.Y, B.Z}, c{C.X, C.Y, C.Z};
  const TD3 n = Cross(Sub(b, a), Sub(c, a));
  Normal_[0] = n.X, Normal_[1] = n.Y, Normal_[2] = n.Z;
  const TD3* corners[3] = {&a, &b, &c};
  for (int e = 0; e < 3; ++e) {
    // Points out of the triangle within its plane: for (0,0,0), (1,0,0), (0,1,0) the normal is
    // (0,0,1) and the first edge gives (0,-1,0). The length does not matter, as only signs are
    // read.
    const TD3 m = Cross(Sub(*corners[(e + 1) % 3], *corners[e]), n);
    EdgeNormal_[e][0] = m.X, EdgeNormal_[e][1] = m.Y, EdgeNormal_[e][2] = m.Z;
  }
}

// The cells of the triangle's corners must be settled beforehand: a small triangle wholly inside
// the cell crosses no face and can miss all four diagonals, which would end in false.
bool TTriangleCellTest::OverlapsBeyondCorners(int32_t I, int32_t J, int32_t K) const {
  const TD3 a{A_.X, A_.Y, A_.Z}, b{B_.X, B_.Y, B_.Z}, c{C_.X, C_.Y, C_.Z};
  const double lo[3] = {I - 0.5, J - 0.5, K - 0.5};
  const double centre[3] = {double(I), double(J), double(K)};
  double v[8];

  // 2. The plane misses the cell.
  const TD3 n{Normal_[0], Normal_[1], Normal_[2]};
  CornerValues(n, a, lo, v);
  // Touching the plane with corner 0 alone, the rest below, counts as a miss. A triangle without
  // area has zero normals and so all values 0, which neither rejects nor accepts here or in step
  // 3; the crossings then decide.
  bool allPos = true, allNeg = v[0] <= 0;
  for (int q = 0; q < 8; ++q) {
    allPos = allPos && v[q] > 0;
    if (q > 0) allNeg = allNeg && v[q] < 0;
  }
  if (allPos || allNeg) return false;

  // 3. Edge planes: one with the cell wholly outside rejects, all three with
  // the cell wholly inside (the triangle's prism) accept.
  const TD3* corners[3] = {&a, &b, &c};
  int inside = 0;
  for (int e = 0; e < 3; ++e) {
    CornerValues({EdgeNormal_[e][0], EdgeNormal_[e][1], EdgeNormal_[e][2]}, *corners[e], lo, v);
    bool pos = true, neg = true;
    for (int q = 0; q < 8; ++q) {
      pos = pos && v[q] > 0;
      neg = neg && v[q] < 0;
    }
    if (pos) return false;
    if (neg) ++inside;
  }
  // Enough only because step 2 has already shown that the plane meets the cell.
  if (inside == 3) return true;

  // 4. An edge crossing a cell face.
  for (int axis = 0; axis < 3; ++axis) {
    const double tol = axis == 0 ? 1e-6 : 1e-5;
    const int u = (axis + 1) % 3, w = (axis + 2) % 3;
    for (int e = 0; e < 3; ++e) {
      const TD3& s = *corners[e];
      const TD3 d = Sub(*corners[(e + 1) % 3], s);
      const double comp = Get(d, axis);
      // An edge almost parallel to the faces is skipped, which also keeps the division below away
      // from zero.
      if (!(std::fabs(comp) > tol)) continue;
      for (int side = 0; side < 2; ++side) {
        const double face = centre[axis] + (side == 0 ? -0.5 : 0.5);
        // For a cell centred on 3 the lower face is at 2.5; an edge from 2 to 6 meets it at t =
        // 0.5 / 4 = 0.125.
        const double t = (face - Get(s, axis)) / comp;
        if (!(t >= 0 && t <= 1)) continue;
        const double pu = Get(s, u) + t * Get(d, u), pw = Get(s, w) + t * Get(d, w);
        if (std::fabs(pu - centre[u]) <= 0.5 && std::fabs(pw - centre[w]) <= 0.5) return true;
      }
    }
  }

  // 5. A cell diagonal crossing the triangle.
  const float x0 = I - 0.5f, x1 = I + 0.5f, y0 = J - 0.5f, y1 = J + 0.5f, z0 = K - 0.5f, z1 = K + 0.5f;
  // A large triangle can cut through the cell while its edges pass outside, so the lines between
  // opposite cell corners are tried against its interior.
  const TVector3f diagonals[4][2] = {{{x0, y0, z0}, {x1, y1, z1}},
                                     {{x0, y0, z1}, {x1, y1, z0}},
                                     {{x0, y1, z0}, {x1, y0, z1}},
                                     {{x0, y1, z1}, {x1, y0, z0}}};
  TVector3f x;
  for (const auto& dg : diagonals)
    if (IntersectSegmentTriangle(dg[0], dg[1], A_, B_, C_, x, 0) != 0) return true;
  return false;
}
