// The loft components' grid and patch pieces.
#include "tools/qeLoftGridUnit.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/Exceptions.h"

namespace qeloft {

TOwnedGrid::TOwnedGrid(int32_t Rows, int32_t Cols)
    : Grid(Rows, Cols), Released(static_cast<size_t>(Rows) * static_cast<size_t>(Cols), 0) {}

TOwnedGrid::~TOwnedGrid() {
  for (int32_t r = 0; r < Grid.RowCount(); ++r)
    for (int32_t c = 0; c < Grid.ColCount(); ++c)
      if (!Released[static_cast<size_t>(r) * static_cast<size_t>(Grid.ColCount()) + c]) delete Grid.GetVertex(r, c);
  Grid.Clear();
}

void TOwnedGrid::Release(int32_t Row, int32_t Col) {
  Grid.GetVertex(Row, Col);  // checks the bounds
  Released[static_cast<size_t>(Row) * static_cast<size_t>(Grid.ColCount()) + Col] = 1;
}

void TOwnedGrid::FreeRemoved() {
  for (int32_t r = 0; r < Grid.RowCount(); ++r)
    for (int32_t c = 0; c < Grid.ColCount(); ++c) {
      char& Gone = Released[static_cast<size_t>(r) * static_cast<size_t>(Grid.ColCount()) + c];
      if (!Gone && Grid.GetTag(r, c) == TqeGridClass::TagRemoved) {
        delete Grid.GetVertex(r, c);
        Gone = 1;
      }
    }
}

void FillRowGaps(TqeGridClass& Grid, int32_t Row) {
  const int32_t N = Grid.ColCount();
  // The valid cells are found before any gap is filled, so that filled
  // cells do not become ends of the next gap.
  std::vector<char> Gap(static_cast<size_t>(N));
  for (int32_t k = 0; k < N; ++k) Gap[static_cast<size_t>(k)] = Grid.GetTag(Row, k) == TqeGridClass::TagGap;
  const auto Valid = [&](int32_t c) { return !Gap[static_cast<size_t>(c)] && Grid.GetTag(Row, c) == 0; };
  for (int32_t k = 0; k < N; ++k) {
    if (!Gap[static_cast<size_t>(k)]) continue;
    int32_t a = k, b = k;
    for (int32_t n = 0; n < N && !Valid(a); ++n) a = (a + N - 1) % N;
    for (int32_t n = 0; n < N && !Valid(b); ++n) b = (b + 1) % N;
    if (!Valid(a) || !Valid(b)) throw Exception("TqeGridClass: Should not go here");
    const int32_t Span = a == b ? N : (b - a + N) % N;
    const int32_t Step = (k - a + N) % N;
    const TVector3f Pa = Grid.GetPoint(Row, a), Pb = Grid.GetPoint(Row, b);
    const double f = static_cast<double>(Step) / Span;
    const TVector3f P{static_cast<float>(Pa.X + (double(Pb.X) - Pa.X) * f),
                      static_cast<float>(Pa.Y + (double(Pb.Y) - Pa.Y) * f),
                      static_cast<float>(Pa.Z + (double(Pb.Z) - Pa.Z) * f)};
    Grid.SetPointWithFacets(Row, k, Grid.GetFacets(Row, a), P);
  }
}

namespace {

constexpr double kHermite[4][4] = {{2, -2, 1, 1}, {-3, 3, -2, -1}, {0, 0, 1, 0}, {1, 0, 0, 0}};

double Component(const TVector3f& V, int32_t i) { return i == 0 ? V.X : (i == 1 ? V.Y : V.Z); }

}  // namespace

TVector3f THermitePatch::Evaluate(double s, double t) const {
  const double sv[4] = {s * s * s, s * s, s, 1};
  const double tv[4] = {t * t * t, t * t, t, 1};
  // sH = sv H and Ht = transpose(H) tv: the Hermite basis in s and in t.
  double sH[4] = {0, 0, 0, 0}, Ht[4] = {0, 0, 0, 0};
  for (int32_t c = 0; c < 4; ++c)
    for (int32_t r = 0; r < 4; ++r) {
      sH[c] += sv[r] * kHermite[r][c];
      Ht[c] += kHermite[r][c] * tv[r];
    }
  const TVector3f* G[4][4] = {
      {&A0, &A1, &U0, &U1}, {&B0, &B1, &V0, &V1}, {&S0, &S1, &W[0], &W[1]}, {&R0, &R1, &W[2], &W[3]}};
  double Out[3] = {0, 0, 0};
  for (int32_t i = 0; i < 3; ++i)
    for (int32_t r = 0; r < 4; ++r)
      for (int32_t c = 0; c < 4; ++c) Out[i] += sH[r] * Component(*G[r][c], i) * Ht[c];
  return {static_cast<float>(Out[0]), static_cast<float>(Out[1]), static_cast<float>(Out[2])};
}

void ScaleCrossTangents(THermitePatch& Patch, float WeightTop, float WeightBottom) {
  const TVector3f Chord = VectorSub3f(Patch.A1, Patch.A0);
  const double L = VectorLength3f(Chord) / 2.0;
  const TVector3f UnitChord = VectorNormalize3f(Chord);
  const auto Length = [&](const TVector3f& U, float Weight) {
    const double d = std::clamp(double(VectorDot3f(VectorNormalize3f(U), UnitChord)), -1.0, 1.0);
    return std::min(L * Weight / std::cos(std::acos(d) / 2), 20.0);
  };
  const double m0 = Length(Patch.U0, WeightTop), m1 = Length(Patch.U1, WeightBottom);
  Patch.U0 = {static_cast<float>(m0 * Patch.U0.X), static_cast<float>(m0 * Patch.U0.Y),
              static_cast<float>(m0 * Patch.U0.Z)};
  Patch.U1 = {static_cast<float>(m1 * Patch.U1.X), static_cast<float>(m1 * Patch.U1.Y),
              static_cast<float>(m1 * Patch.U1.Z)};
}

}  // namespace qeloft
