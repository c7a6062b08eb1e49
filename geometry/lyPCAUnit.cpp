/*
 * Finds the centre and principal axes of a set of points and builds the matrix that brings a model
 * into that frame. The points are averaged, their covariance goes to a Jacobi solver, and the
 * eigenvectors are sorted by falling eigenvalue. The axes and centre then make the alignment
 * matrix, which the last routine may turn further according to the model's shape. The two point
 * routines differ in the precision of their sums, but both hand the solver a single precision
 * matrix.
 */
#include "geometry/lyPCAUnit.h"

#include <cmath>

#include "geometry/qePrincipalAxesUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

// The cast is unchecked, so the list must hold nothing but vertices.
TSysVertex* PcaVertexAt(const TList& L, int32_t i) { return static_cast<TSysVertex*>(L.Get(i)); }

// The solver counts from 1, so row and column 0 are unused, and each eigenvector is a column.
TVector3f Column(const TMatrix4x4f& V, int j) { return {V[1][j], V[2][j], V[3][j]}; }

// Sorts the solver's answer largest first; an odd permutation of its columns
// negates the third axis and its eigenvalue, so that the axes stay a rotation
// when the vector matrix is one.
void SortEigen(const float* d, const TMatrix4x4f& V, float& Eig1, float& Eig2, float& Eig3, TVector3f& Axis1,
               TVector3f& Axis2, TVector3f& Axis3) {
  const float d1 = d[1], d2 = d[2], d3 = d[3];
  // On a NaN the outputs keep whatever the caller had in them.
  if (std::isnan(d1) || std::isnan(d2) || std::isnan(d3)) return;
  int order[3];
  bool odd;
  if (d1 >= std::max(d2, d3)) {
    odd = d2 < d3;
    order[0] = 1, order[1] = odd ? 3 : 2, order[2] = odd ? 2 : 3;
  } else if (d2 >= std::max(d1, d3)) {
    // Putting 2 first is an even permutation only as 2, 3, 1. Eigenvalues 2, 5, 1 need the order
    // 2, 1, 3, which is odd, so the results are 5, 2, -1 with the third axis reversed. A caller
    // wanting the third spread must therefore ignore its sign.
    odd = d1 >= d3;
    order[0] = 2, order[1] = odd ? 1 : 3, order[2] = odd ? 3 : 1;
  } else {
    odd = d1 < d2;
    order[0] = 3, order[1] = odd ? 2 : 1, order[2] = odd ? 1 : 2;
  }
  const float sign = odd ? -1.0f : 1.0f;
  Eig1 = d[order[0]];
  Eig2 = d[order[1]];
  Eig3 = sign * d[order[2]];
  Axis1 = Column(V, order[0]);
  Axis2 = Column(V, order[1]);
  Axis3 = VectorScale3f(Column(V, order[2]), sign);
}

// The answer for fewer than two points, where no spread can be measured.
void NoSpread(float& Eig1, float& Eig2, float& Eig3, TVector3f& Axis1, TVector3f& Axis2, TVector3f& Axis3) {
  Eig1 = Eig2 = Eig3 = 0;
  Axis1 = {1, 0, 0};
  Axis2 = {0, 1, 0};
  Axis3 = {0, 0, 1};
}

void SolveAndSort(const TMatrix4x4f& Cov, float& Eig1, float& Eig2, float& Eig3, TVector3f& Axis1, TVector3f& Axis2,
                  TVector3f& Axis3) {
  float d[4] = {};
  TMatrix4x4f v{};
  int32_t nrot;
  qeJacobi(Cov, 3, d, v, nrot);
  SortEigen(d, v, Eig1, Eig2, Eig3, Axis1, Axis2, Axis3);
}

}  // namespace

void CalcPCAOfPoints(const TList& Points, TVector3f& Centre, float& Eig1, float& Eig2, float& Eig3, TVector3f& Axis1,
                     TVector3f& Axis2, TVector3f& Axis3, bool DoubleCentre) {
  const int32_t n = Points.Count();
  // Only the sum for the centre gains precision here; the deviations and the covariance below stay
  // single.
  if (DoubleCentre) {
    TVector3d s{};
    for (int32_t i = 0; i < n; ++i) s = VectorAdd3d(s, Vector3fTo3d(PcaVertexAt(Points, i)->Position()));
    Centre = n > 0 ? Vector3dTo3f(VectorScale3d(s, 1.0 / n)) : ZeroVector3f;
  } else {
    TVector3f s{};
    for (int32_t i = 0; i < n; ++i) s = VectorAdd3f(s, PcaVertexAt(Points, i)->Position());
    Centre = n > 0 ? VectorScale3f(s, 1.0f / static_cast<float>(n)) : ZeroVector3f;
  }
  // Placed after the centre, so that a single point still returns its own position.
  if (n < 2) return NoSpread(Eig1, Eig2, Eig3, Axis1, Axis2, Axis3);
  TMatrix4x4f cov{};
  for (int32_t i = 0; i < n; ++i) {
    const TVector3f d = VectorSub3f(PcaVertexAt(Points, i)->Position(), Centre);
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) cov[a + 1][b + 1] += d[a] * d[b];
  }
  cov = MatrixScale4x4f(cov, 1.0f / static_cast<float>(n - 1));
  SolveAndSort(cov, Eig1, Eig2, Eig3, Axis1, Axis2, Axis3);
}

void CalcPCAOfPointsDouble(const TList& Points, TVector3f& Centre, float& Eig1, float& Eig2, float& Eig3,
                           TVector3f& Axis1, TVector3f& Axis2, TVector3f& Axis3) {
  const int32_t n = Points.Count();
  TVector3d c{};
  for (int32_t i = 0; i < n; ++i) c = VectorAdd3d(c, Vector3fTo3d(PcaVertexAt(Points, i)->Position()));
  if (n > 0) c = VectorScale3d(c, 1.0 / n);
  Centre = Vector3dTo3f(c);
  if (n < 2) return NoSpread(Eig1, Eig2, Eig3, Axis1, Axis2, Axis3);
  double m[3][3] = {};
  for (int32_t i = 0; i < n; ++i) {
    // Measured from the double precision c, not from the rounded Centre, so that small spreads far
    // from the origin keep their digits.
    const TVector3d d = VectorSub3d(Vector3fTo3d(PcaVertexAt(Points, i)->Position()), c);
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) m[a][b] += d[a] * d[b];
  }
  TMatrix4x4f cov{};
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) cov[a + 1][b + 1] = static_cast<float>(m[a][b] / (n - 1));
  SolveAndSort(cov, Eig1, Eig2, Eig3, Axis1, Axis2, Axis3);
}

void CalcPCA(TSysModel& Model, TVector3f& Centre, TPCAAxes& Axes, TVector3f& EigenValues) {
  // Unlike the point routines, which answer with zero spread and the coordinate axes, this one
  // raises for fewer than two vertices.
  if (Model.Vertices.Count < 2) throw Exception("lyTPCA.CalcPCA(): 3D model is empty");
  const std::unique_ptr<TList> list = VertexRingToList(Model.Vertices.First);
  CalcPCAOfPoints(*list, Centre, EigenValues.X, EigenValues.Y, EigenValues.Z, Axes[0], Axes[1], Axes[2],
                  /*DoubleCentre=*/false);
}

std::unique_ptr<TList> VertexRingToList(TSysVertex* First) {
  auto list = std::make_unique<TList>();
  TSysVertex* v = First;
  // From any vertex of a ring, not only its list's first, so the walk is
  // written out here: a ring closes at First, a plain chain ends at nil.
  while (v) {
    list->Add(v);
    v = v->Next;
    // Tested after the step, because v equals First at the start and a test in the loop head would
    // end the walk at once.
    if (v == First) break;
  }
  return list;
}

void AlignToAxesMatrix(const TPCAAxes& Axes, const TVector3f& Centre, TMatrix4x4f& M) {
  TMatrix4x4f r = IdentityMatrix4x4f;
  // With the axes as rows, each new coordinate is the dot product with one axis. The translation
  // is the right-hand factor and acts first, taking the centre to the origin.
  for (int i = 0; i < 3; ++i) r[i] = {Axes[i].X, Axes[i].Y, Axes[i].Z, 0};
  M = MatrixMultiply4x4f(r, TranslationMatrix4x4f(-Centre.X, -Centre.Y, -Centre.Z));
}

void OrientAlignedFrame(const TSysModel& Model, const TMatrix4x4f& M, TMatrix4x4f& M2) {
  M2 = M;
  if (Model.Vertices.Count == 0) return;
  // Finds both ends along x and remembers the y of each, which decides the turn about x at the
  // end.
  float xMax = -99999, xMin = 99999, yAtMax = 0, yAtMin = 0;
  for (TSysVertex* v : Model.Vertices) {
    const TVector3f p = PointTransform4x4f(v->Position(), M);
    if (p.X > xMax) xMax = p.X, yAtMax = p.Y;
    if (p.X < xMin) xMin = p.X, yAtMin = p.Y;
  }
  float plusHi = -99999, plusLo = 99999, minusHi = -99999, minusLo = 99999;
  for (TSysVertex* v : Model.Vertices) {
    const TVector3f p = PointTransform4x4f(v->Position(), M);
    // Compares the y extent in a band on either side of the origin, from 7/12 to 9/12 of the way
    // to each end. With xMax = 12 and xMin = -12 these are 7 to 9 and -9 to -7.
    if (p.X > 7.0f / 12 * xMax && p.X < 9.0f / 12 * xMax) {
      plusHi = std::max(plusHi, p.Y);
      plusLo = std::min(plusLo, p.Y);
    } else if (p.X > 9.0f / 12 * xMin && p.X < 7.0f / 12 * xMin) {
      minusHi = std::max(minusHi, p.Y);
      minusLo = std::min(minusLo, p.Y);
    }
  }
  // The side with the smaller extent is to end up at +x. A band without vertices has a large
  // negative extent and so counts as the smaller.
  const bool turnY = plusHi - plusLo > minusHi - minusLo;
  if (turnY) M2 = MatrixMultiply4x4f(RotationMatrixY4x4f(0, -1), M2);
  // Once turned about y, the former xMin end lies at +x with its y unchanged, so yAtMin is the
  // value to test. The turn about x then brings that end to positive y.
  if ((turnY ? yAtMin : yAtMax) < 0) M2 = MatrixMultiply4x4f(RotationMatrixX4x4f(0, -1), M2);
}
