/*
 * Defines vectors of two to four components in single and double precision, and square matrices
 * that hold such vectors as rows, so m[r][c] picks a row and then a component. Members start at
 * zero, which makes a default matrix all zeros and not the identity. Indices are checked by assert
 * alone, so a build with NDEBUG does not check them.
 */
#pragma once
// The plain vector and matrix records of the whole system, apart from the
// routines of foundation/math/wyMath3DUnit.h, for headers that only hold or
// pass them.

#include <cassert>

// ---------------------------------------------------------------------------
// Records. Components are also addressed by index 0, 1, 2 (X, Y, Z, W).

struct TVector2f {
  float X = 0, Y = 0;
  constexpr float& operator[](int i) {
    assert(i >= 0 && i < 2 && "vector component outside the vector");
    // The components are separate members, so the index is mapped by comparison and not by pointer
    // arithmetic, which also works in constant expressions. Without the assert, every index but 0
    // yields Y.
    return i == 0 ? X : Y;
  }
  // The reference points into the vector itself, so it must not outlive a temporary.
  constexpr const float& operator[](int i) const {
    assert(i >= 0 && i < 2 && "vector component outside the vector");
    return i == 0 ? X : Y;
  }
};

struct TVector2d {
  double X = 0, Y = 0;
  constexpr double& operator[](int i) {
    assert(i >= 0 && i < 2 && "vector component outside the vector");
    return i == 0 ? X : Y;
  }
  constexpr const double& operator[](int i) const {
    assert(i >= 0 && i < 2 && "vector component outside the vector");
    return i == 0 ? X : Y;
  }
};

// Adding a member or a virtual function here would change the size of 12 bytes that is asserted
// below and shift every array read as a block.
struct TVector3f {
  float X = 0, Y = 0, Z = 0;
  constexpr float& operator[](int i) {
    assert(i >= 0 && i < 3 && "vector component outside the vector");
    // Without the assert, an index outside 0 to 2 yields Z.
    return i == 0 ? X : (i == 1 ? Y : Z);
  }
  constexpr const float& operator[](int i) const {
    assert(i >= 0 && i < 3 && "vector component outside the vector");
    return i == 0 ? X : (i == 1 ? Y : Z);
  }
};

struct TVector3d {
  double X = 0, Y = 0, Z = 0;
  constexpr double& operator[](int i) {
    assert(i >= 0 && i < 3 && "vector component outside the vector");
    return i == 0 ? X : (i == 1 ? Y : Z);
  }
  constexpr const double& operator[](int i) const {
    assert(i >= 0 && i < 3 && "vector component outside the vector");
    return i == 0 ? X : (i == 1 ? Y : Z);
  }
};

struct TVector4f {
  float X = 0, Y = 0, Z = 0, W = 0;
  constexpr float& operator[](int i) {
    assert(i >= 0 && i < 4 && "vector component outside the vector");
    // W is the fallback, so without the assert an index such as 7 reads or writes W.
    return i == 0 ? X : (i == 1 ? Y : (i == 2 ? Z : W));
  }
  constexpr const float& operator[](int i) const {
    assert(i >= 0 && i < 4 && "vector component outside the vector");
    return i == 0 ? X : (i == 1 ? Y : (i == 2 ? Z : W));
  }
};

struct TVector4d {
  double X = 0, Y = 0, Z = 0, W = 0;
  constexpr double& operator[](int i) {
    assert(i >= 0 && i < 4 && "vector component outside the vector");
    return i == 0 ? X : (i == 1 ? Y : (i == 2 ? Z : W));
  }
  constexpr const double& operator[](int i) const {
    assert(i >= 0 && i < 4 && "vector component outside the vector");
    return i == 0 ? X : (i == 1 ? Y : (i == 2 ? Z : W));
  }
};

// Arrays of vectors are read and written as blocks of three singles.
static_assert(sizeof(TVector3f) == 12 && sizeof(TVector4f) == 16, "vectors must stay packed");

// Matrices: row-major, element [row][column], acting on column vectors. A
// point P moves to M * (P, 1); the translation is the last column. A * B
// applies B first.

struct TMatrix3x3f {
  // Element m[1][2] is the Z of the second row; a column has no object of its own and must be
  // gathered from three rows.
  TVector3f Rows[3];
  constexpr TVector3f& operator[](int i) {
    // The bound follows from the array, here 36 / 12 = 3 rows; the cast to int keeps the
    // comparison with the signed index free of unsigned conversion.
    assert(i >= 0 && i < int(sizeof(Rows) / sizeof(Rows[0])) && "matrix row outside the matrix");
    return Rows[i];
  }
  constexpr const TVector3f& operator[](int i) const {
    assert(i >= 0 && i < int(sizeof(Rows) / sizeof(Rows[0])) && "matrix row outside the matrix");
    return Rows[i];
  }
};
struct TMatrix3x3d {
  TVector3d Rows[3];
  constexpr TVector3d& operator[](int i) {
    assert(i >= 0 && i < int(sizeof(Rows) / sizeof(Rows[0])) && "matrix row outside the matrix");
    return Rows[i];
  }
  constexpr const TVector3d& operator[](int i) const {
    assert(i >= 0 && i < int(sizeof(Rows) / sizeof(Rows[0])) && "matrix row outside the matrix");
    return Rows[i];
  }
};
// The translation of a point transform sits in the W of the first three rows: m[0][3], m[1][3] and
// m[2][3].
struct TMatrix4x4f {
  TVector4f Rows[4];
  constexpr TVector4f& operator[](int i) {
    assert(i >= 0 && i < int(sizeof(Rows) / sizeof(Rows[0])) && "matrix row outside the matrix");
    // Unlike the component pick of the vectors, this is a plain array access: without the assert,
    // a wrong row index leaves the matrix.
    return Rows[i];
  }
  constexpr const TVector4f& operator[](int i) const {
    assert(i >= 0 && i < int(sizeof(Rows) / sizeof(Rows[0])) && "matrix row outside the matrix");
    return Rows[i];
  }
};
struct TMatrix4x4d {
  TVector4d Rows[4];
  constexpr TVector4d& operator[](int i) {
    assert(i >= 0 && i < int(sizeof(Rows) / sizeof(Rows[0])) && "matrix row outside the matrix");
    return Rows[i];
  }
  constexpr const TVector4d& operator[](int i) const {
    assert(i >= 0 && i < int(sizeof(Rows) / sizeof(Rows[0])) && "matrix row outside the matrix");
    return Rows[i];
  }
};
// Four rows of 16 bytes and three rows of 12 bytes, with no padding between them; the double
// matrices have no such check.
static_assert(sizeof(TMatrix4x4f) == 64 && sizeof(TMatrix3x3f) == 36, "matrices must stay packed");

// The outer braces open the struct, the next pair its Rows array and the inner ones each row. As
// an inline variable it is one object shared by all the sources that include it.
inline constexpr TMatrix4x4f IdentityMatrix4x4f{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
inline constexpr TMatrix4x4d IdentityMatrix4x4d{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
inline constexpr TVector3f ZeroVector3f{0, 0, 0};
