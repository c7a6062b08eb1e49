#pragma once
// TMatrix: the system's general dense matrix of doubles of any size.
//
// Elements are stored column by column: element (Row, Col) lies at index
// Row + Col * Rows. LAPACK takes this very layout, so the decompositions of
// lyLaPackUnit pass the element array directly. Operations either work in
// place or return a new matrix that the caller owns.
//
// Indexes and sizes are the caller's duty: apart from Invert (squareness) no
// operation checks them.

#include <cassert>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct TMatrix4x4f;

using TDArray = std::vector<double>;

class TMatrix {
 public:
  TMatrix() = default;
  TMatrix(int32_t rows, int32_t cols);

  int32_t Rows() const { return rows_; }
  int32_t Cols() const { return cols_; }

  // Keeps every element (r, c) that the new size still has; new elements are 0.
  // Nothing happens when the size is unchanged.
  void SetSize(int32_t rows, int32_t cols);
  // Rows x Cols with every element 0, as a new matrix of that size; the
  // element storage is kept where it is large enough.
  void SetSizeZeroed(int32_t rows, int32_t cols);
  int32_t ElementCount() const { return rows_ * cols_; }
  void CopyFrom(const TMatrix& source);
  // Swaps size and elements without copying them.
  void Exchange(TMatrix& other) noexcept;

  // The element array in storage order; writes through it change the matrix.
  // Valid until the matrix is resized or destroyed.
  std::span<double> GetData() { return elements_; }
  std::span<const double> GetData() const { return elements_; }
  // Copies the first Rows * Cols values in storage order; the size is unchanged.
  void SetData(std::span<const double> values);

  void SetValue(int32_t row, int32_t col, double value) { elements_[Index(row, col)] = value; }
  double GetValue(int32_t row, int32_t col) const { return elements_[Index(row, col)]; }

  // Rows stay rows. ToMatrix4x4f needs at least 4 x 4 and rounds to single.
  void ToMatrix4x4f(TMatrix4x4f& m) const;
  void FromMatrix4x4f(const TMatrix4x4f& m);

  void Fill(double value);
  // Ones on the main diagonal, also for non-square matrices.
  void SetIdentity();
  void ClearLowerTriangle();
  void ClearUpperTriangle();
  // Source must fit at (Row, Col).
  void SetSubMatrix(const TMatrix& source, int32_t row, int32_t col);
  void Negate();
  // Negates every element that is not >= 0 (a NaN only changes its sign bit).
  void Abs();
  void Scale(double x);
  // Element-wise over the receiver's size.
  void Add(const TMatrix& b);
  void Subtract(const TMatrix& b);

  // Product := Self * B, resized to Rows x B.Cols; Product must be a third matrix.
  void MultiplyTo(const TMatrix& b, TMatrix& product) const;
  // Product := Self * B^T, resized to Rows x B.Rows; Product must be a third matrix.
  void MultiplyTransposedTo(const TMatrix& b, TMatrix& product) const;
  // Self := Self * B.
  void Multiply(const TMatrix& b);

  void Transpose();
  // Rows Row0 .. Row1 - 1 and columns Col0 .. Col1 - 1.
  std::unique_ptr<TMatrix> SubMatrix(int32_t row0, int32_t col0, int32_t row1, int32_t col1) const;
  // Without row Row and column Col.
  std::unique_ptr<TMatrix> Minor(int32_t row, int32_t col) const;
  double Cofactor(int32_t row, int32_t col) const;
  // Cols x Rows, element (i, j) = Cofactor(j, i).
  std::unique_ptr<TMatrix> Adjugate() const;
  // Min(Rows, Cols) x 1.
  std::unique_ptr<TMatrix> DiagonalVector() const;
  // Square matrices only. Closed forms up to 4 x 4, LU factors with partial
  // pivoting beyond: exactly 0 when IsSingular holds.
  double Determinant() const;
  // In place. Raises EZeroDivide "Div non-square matrix" or, when the
  // determinant is 0 (beyond 4 x 4: when IsSingular holds), "Div by zero in
  // TMatrix.inv()"; the matrix is then unchanged.
  void Invert();

  double Sum() const;
  double RowSum(int32_t row) const;
  double ColSum(int32_t col) const;
  double Mean() const;
  std::unique_ptr<TMatrix> RowMeans() const;
  std::unique_ptr<TMatrix> ColMeans() const;
  // Observations in rows, variables in columns: Cols x Cols with divisor
  // Rows - 1; a single row or column gives its 1 x 1 variance.
  std::unique_ptr<TMatrix> Covariance() const;

  bool SameSize(const TMatrix& b) const { return rows_ == b.rows_ && cols_ == b.cols_; }
  // Same size and every element exactly equal.
  bool Equals(const TMatrix& b) const;
  bool IsSquare() const { return rows_ == cols_; }
  // Exactly equal to its transpose.
  bool IsSymmetric() const;
  // Self * Self^T is the identity within kOrthogonalTolerance per element.
  bool IsOrthogonal() const;
  // True for a non-square or empty matrix, and for a square one whose LU
  // factors (partial pivoting) have a pivot of at most n * 2^-52 times the
  // largest element in magnitude, so rounding in the elements does not hide
  // a singular matrix and the answer does not depend on the scale.
  bool IsSingular() const;

  static constexpr double kOrthogonalTolerance = 1e-10;

  // Every element in a field of the widest element's text plus one space,
  // each row ended by a carriage return.
  void ToText(std::string& s) const;

  // Text form when Ascii, binary form otherwise; raises EFCreateError or
  // EWriteError when the file cannot be written. Answers True.
  bool SaveToFile(const std::string& fileName, bool ascii) const;
  // False when the file does not exist or lacks the magic word (the matrix is
  // unchanged). A malformed or truncated file raises EReadError and leaves the
  // matrix unchanged.
  bool LoadFromFile(const std::string& fileName);

  // (A^T A + Lambda I)^-1 of the receiver A through a Cholesky factorisation;
  // raises EMathError when A^T A + Lambda I is not positive definite.
  std::unique_ptr<TMatrix> RegularizedNormalInverse(double lambda) const;

 private:
  size_t Index(int32_t row, int32_t col) const {
    assert(row >= 0 && row < rows_ && col >= 0 && col < cols_ && "matrix index outside the matrix");
    return static_cast<size_t>(row) + static_cast<size_t>(col) * static_cast<size_t>(rows_);
  }
  double LaplaceOrLuDeterminant() const;
  void InvertLarge();

  int32_t rows_ = 0;
  int32_t cols_ = 0;
  TDArray elements_;
};
