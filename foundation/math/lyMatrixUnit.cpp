#include "foundation/math/lyMatrixUnit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"

namespace {

// LU factors with partial pivoting of a square column-major array, in place.
// Answers the sign of the row permutation; Singular is set when a column has
// no non-zero pivot (the factorisation then skips that column).
struct TLuFactors {
  std::vector<double> a;
  std::vector<int32_t> pivots;
  int32_t n = 0;
  int sign = 1;
  bool singular = false;

  double At(int32_t r, int32_t c) const { return a[static_cast<size_t>(r) + static_cast<size_t>(c) * n]; }
  double& At(int32_t r, int32_t c) { return a[static_cast<size_t>(r) + static_cast<size_t>(c) * n]; }
};

TLuFactors Factorize(std::span<const double> elements, int32_t n) {
  TLuFactors lu;
  lu.a.assign(elements.begin(), elements.end());
  lu.n = n;
  lu.pivots.resize(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) {
    int32_t p = k;
    double best = std::fabs(lu.At(k, k));
    for (int32_t r = k + 1; r < n; ++r) {
      double v = std::fabs(lu.At(r, k));
      if (v > best) {
        best = v;
        p = r;
      }
    }
    lu.pivots[static_cast<size_t>(k)] = p;
    if (best == 0.0) {
      lu.singular = true;
      continue;
    }
    if (p != k) {
      lu.sign = -lu.sign;
      for (int32_t c = 0; c < n; ++c) std::swap(lu.At(k, c), lu.At(p, c));
    }
    double pivot = lu.At(k, k);
    for (int32_t r = k + 1; r < n; ++r) lu.At(r, k) /= pivot;
    for (int32_t c = k + 1; c < n; ++c) {
      double f = lu.At(k, c);
      if (f == 0.0) continue;
      for (int32_t r = k + 1; r < n; ++r) lu.At(r, c) -= lu.At(r, k) * f;
    }
  }
  return lu;
}

// IsSingular's rule on the LU factors: a pivot of at most n * 2^-52 times
// the largest element is rounding left over from an exact 0. Determinant,
// Invert and IsSingular all decide by it beyond 4 x 4, so they agree.
bool ShowsSingular(const TLuFactors& lu, std::span<const double> elements) {
  if (lu.singular) return true;
  double largest = 0.0;
  for (double e : elements) largest = std::max(largest, std::fabs(e));
  double limit = lu.n * std::numeric_limits<double>::epsilon() * largest;
  for (int32_t i = 0; i < lu.n; ++i)
    if (!(std::fabs(lu.At(i, i)) > limit)) return true;
  return false;
}

// The 3 x 3 determinant of the rows R and columns C of a column-major array,
// expanded along its first row.
double Det3(std::span<const double> e, int32_t rows, const int32_t r[3], const int32_t c[3]) {
  auto at = [&](int i, int j) {
    return e[static_cast<size_t>(r[i]) + static_cast<size_t>(c[j]) * static_cast<size_t>(rows)];
  };
  return at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) +
         at(0, 1) * (at(1, 2) * at(2, 0) - at(1, 0) * at(2, 2)) +
         at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
}

// The indexes 0 .. Size - 1 without Skip.
void OtherIndexes(int32_t size, int32_t skip, int32_t* out) {
  int32_t k = 0;
  for (int32_t i = 0; i < size; ++i)
    if (i != skip) out[k++] = i;
}

}  // namespace

TMatrix::TMatrix(int32_t rows, int32_t cols)
    : rows_(rows), cols_(cols), elements_(static_cast<size_t>(rows) * static_cast<size_t>(cols), 0.0) {}

void TMatrix::SetSize(int32_t rows, int32_t cols) {
  if (rows == rows_ && cols == cols_) return;
  if (rows == rows_) {
    // Column-major: changing only the column count moves no element.
    elements_.resize(static_cast<size_t>(rows) * static_cast<size_t>(cols), 0.0);
    cols_ = cols;
    return;
  }
  TDArray fresh(static_cast<size_t>(rows) * static_cast<size_t>(cols), 0.0);
  int32_t keepRows = std::min(rows, rows_);
  int32_t keepCols = std::min(cols, cols_);
  for (int32_t c = 0; c < keepCols; ++c)
    for (int32_t r = 0; r < keepRows; ++r)
      fresh[static_cast<size_t>(r) + static_cast<size_t>(c) * static_cast<size_t>(rows)] = GetValue(r, c);
  elements_.swap(fresh);
  rows_ = rows;
  cols_ = cols;
}

void TMatrix::SetSizeZeroed(int32_t rows, int32_t cols) {
  elements_.assign(static_cast<size_t>(rows) * static_cast<size_t>(cols), 0.0);
  rows_ = rows;
  cols_ = cols;
}

void TMatrix::CopyFrom(const TMatrix& source) {
  if (&source == this) return;
  rows_ = source.rows_;
  cols_ = source.cols_;
  elements_ = source.elements_;
}

void TMatrix::Exchange(TMatrix& other) noexcept {
  std::swap(rows_, other.rows_);
  std::swap(cols_, other.cols_);
  elements_.swap(other.elements_);
}

void TMatrix::SetData(std::span<const double> values) {
  size_t n = std::min(values.size(), elements_.size());
  std::copy_n(values.begin(), n, elements_.begin());
}

void TMatrix::ToMatrix4x4f(TMatrix4x4f& m) const {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = static_cast<float>(GetValue(r, c));
}

void TMatrix::FromMatrix4x4f(const TMatrix4x4f& m) {
  SetSize(4, 4);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) SetValue(r, c, m[r][c]);
}

void TMatrix::Fill(double value) { std::fill(elements_.begin(), elements_.end(), value); }

void TMatrix::SetIdentity() {
  Fill(0.0);
  for (int32_t i = 0; i < std::min(rows_, cols_); ++i) SetValue(i, i, 1.0);
}

void TMatrix::ClearLowerTriangle() {
  for (int32_t c = 0; c < cols_; ++c)
    for (int32_t r = c + 1; r < rows_; ++r) SetValue(r, c, 0.0);
}

void TMatrix::ClearUpperTriangle() {
  for (int32_t c = 1; c < cols_; ++c)
    for (int32_t r = 0; r < std::min(c, rows_); ++r) SetValue(r, c, 0.0);
}

void TMatrix::SetSubMatrix(const TMatrix& source, int32_t row, int32_t col) {
  for (int32_t c = 0; c < source.cols_; ++c)
    for (int32_t r = 0; r < source.rows_; ++r) SetValue(row + r, col + c, source.GetValue(r, c));
}

void TMatrix::Negate() {
  for (double& e : elements_) e = -e;
}

void TMatrix::Abs() {
  for (double& e : elements_)
    if (!(e >= 0.0)) e = -e;
}

void TMatrix::Scale(double x) {
  for (double& e : elements_) e = x * e;
}

void TMatrix::Add(const TMatrix& b) {
  for (int32_t c = 0; c < cols_; ++c)
    for (int32_t r = 0; r < rows_; ++r) elements_[Index(r, c)] += b.GetValue(r, c);
}

void TMatrix::Subtract(const TMatrix& b) {
  for (int32_t c = 0; c < cols_; ++c)
    for (int32_t r = 0; r < rows_; ++r) elements_[Index(r, c)] -= b.GetValue(r, c);
}

void TMatrix::MultiplyTo(const TMatrix& b, TMatrix& product) const {
  product.SetSize(rows_, b.cols_);
  product.Fill(0.0);
  for (int32_t j = 0; j < b.cols_; ++j) {
    double* out = product.elements_.data() + static_cast<size_t>(j) * static_cast<size_t>(rows_);
    for (int32_t k = 0; k < cols_; ++k) {
      double f = b.GetValue(k, j);
      const double* col = elements_.data() + static_cast<size_t>(k) * static_cast<size_t>(rows_);
      for (int32_t i = 0; i < rows_; ++i) out[i] += col[i] * f;
    }
  }
}

void TMatrix::MultiplyTransposedTo(const TMatrix& b, TMatrix& product) const {
  product.SetSize(rows_, b.rows_);
  product.Fill(0.0);
  for (int32_t k = 0; k < cols_; ++k) {
    const double* col = elements_.data() + static_cast<size_t>(k) * static_cast<size_t>(rows_);
    for (int32_t j = 0; j < b.rows_; ++j) {
      double f = b.GetValue(j, k);
      double* out = product.elements_.data() + static_cast<size_t>(j) * static_cast<size_t>(rows_);
      for (int32_t i = 0; i < rows_; ++i) out[i] += col[i] * f;
    }
  }
}

void TMatrix::Multiply(const TMatrix& b) {
  TMatrix product;
  MultiplyTo(b, product);
  Exchange(product);
}

void TMatrix::Transpose() {
  if (rows_ == 1 || cols_ == 1) {
    // A row and a column with the same values share one element order.
    std::swap(rows_, cols_);
    return;
  }
  if (rows_ == cols_) {
    for (int32_t c = 1; c < cols_; ++c)
      for (int32_t r = 0; r < c; ++r) std::swap(elements_[Index(r, c)], elements_[Index(c, r)]);
    return;
  }
  TMatrix t(cols_, rows_);
  for (int32_t c = 0; c < cols_; ++c)
    for (int32_t r = 0; r < rows_; ++r) t.SetValue(c, r, GetValue(r, c));
  Exchange(t);
}

std::unique_ptr<TMatrix> TMatrix::SubMatrix(int32_t row0, int32_t col0, int32_t row1, int32_t col1) const {
  auto m = std::make_unique<TMatrix>(row1 - row0, col1 - col0);
  for (int32_t c = col0; c < col1; ++c)
    for (int32_t r = row0; r < row1; ++r) m->SetValue(r - row0, c - col0, GetValue(r, c));
  return m;
}

std::unique_ptr<TMatrix> TMatrix::Minor(int32_t row, int32_t col) const {
  auto m = std::make_unique<TMatrix>(rows_ - 1, cols_ - 1);
  for (int32_t c = 0, mc = 0; c < cols_; ++c) {
    if (c == col) continue;
    for (int32_t r = 0, mr = 0; r < rows_; ++r) {
      if (r == row) continue;
      m->SetValue(mr++, mc, GetValue(r, c));
    }
    ++mc;
  }
  return m;
}

double TMatrix::Cofactor(int32_t row, int32_t col) const {
  double d = Minor(row, col)->Determinant();
  return ((row + col) % 2 == 0) ? d : -d;
}

std::unique_ptr<TMatrix> TMatrix::Adjugate() const {
  auto m = std::make_unique<TMatrix>(cols_, rows_);
  for (int32_t i = 0; i < cols_; ++i)
    for (int32_t j = 0; j < rows_; ++j) m->SetValue(i, j, Cofactor(j, i));
  return m;
}

std::unique_ptr<TMatrix> TMatrix::DiagonalVector() const {
  int32_t n = std::min(rows_, cols_);
  auto m = std::make_unique<TMatrix>(n, 1);
  for (int32_t i = 0; i < n; ++i) m->SetValue(i, 0, GetValue(i, i));
  return m;
}

double TMatrix::Determinant() const {
  const auto& e = elements_;
  switch (rows_) {
    case 0:
      return 0.0;
    case 1:
      return e[0];
    case 2:
      return GetValue(1, 1) * GetValue(0, 0) - GetValue(0, 1) * GetValue(1, 0);
    case 3: {
      const int32_t r[3] = {0, 1, 2};
      return Det3(e, 3, r, r);
    }
    case 4: {
      // Along the first column, each minor written out.
      const int32_t cols[3] = {1, 2, 3};
      double d = 0.0;
      for (int32_t i = 0; i < 4; ++i) {
        int32_t rows[3];
        OtherIndexes(4, i, rows);
        double term = GetValue(i, 0) * Det3(e, 4, rows, cols);
        d += (i % 2 == 0) ? term : -term;
      }
      return d;
    }
    default:
      return LaplaceOrLuDeterminant();
  }
}

// Beyond 4 x 4 a cofactor expansion costs n!; LU factors give the same value
// in n^3 / 3 steps, and 0 where the expansion of a singular matrix gives 0.
double TMatrix::LaplaceOrLuDeterminant() const {
  TLuFactors lu = Factorize(elements_, rows_);
  if (ShowsSingular(lu, elements_)) return 0.0;
  double d = lu.sign;
  for (int32_t i = 0; i < rows_; ++i) d *= lu.At(i, i);
  return d;
}

void TMatrix::Invert() {
  if (rows_ != cols_) throw EZeroDivide("Div non-square matrix");
  const char* kSingular = "Div by zero in TMatrix.inv()";
  switch (rows_) {
    case 1:
      if (elements_[0] == 0.0) throw EZeroDivide(kSingular);
      elements_[0] = 1.0 / elements_[0];
      return;
    case 2: {
      double d = Determinant();
      if (d == 0.0) throw EZeroDivide(kSingular);
      double a00 = GetValue(0, 0), a01 = GetValue(0, 1), a10 = GetValue(1, 0), a11 = GetValue(1, 1);
      SetValue(0, 0, a11 / d);
      SetValue(0, 1, -a01 / d);
      SetValue(1, 0, -a10 / d);
      SetValue(1, 1, a00 / d);
      return;
    }
    case 3:
    case 4: {
      double d = Determinant();
      if (d == 0.0) throw EZeroDivide(kSingular);
      int32_t n = rows_;
      TDArray result(elements_.size());
      for (int32_t c = 0; c < n; ++c) {
        for (int32_t r = 0; r < n; ++r) {
          // Cofactor (c, r) of the matrix before inversion, written out.
          int32_t rows[3], cols[3];
          OtherIndexes(n, c, rows);
          OtherIndexes(n, r, cols);
          double minor;
          if (n == 3) {
            minor = elements_[Index(rows[0], cols[0])] * elements_[Index(rows[1], cols[1])] -
                    elements_[Index(rows[0], cols[1])] * elements_[Index(rows[1], cols[0])];
          } else {
            minor = Det3(elements_, 4, rows, cols);
          }
          double cofactor = ((r + c) % 2 == 0) ? minor : -minor;
          result[Index(r, c)] = cofactor / d;
        }
      }
      SetData(result);
      return;
    }
    case 0:
      throw EZeroDivide(kSingular);
    default:
      InvertLarge();
      return;
  }
}

// The adjugate over the determinant costs n! beyond 4 x 4; the LU factors give
// the same inverse in n^3 steps. Where they show the matrix singular the
// expansion's determinant would be 0.
void TMatrix::InvertLarge() {
  int32_t n = rows_;
  TLuFactors lu = Factorize(elements_, n);
  if (ShowsSingular(lu, elements_)) throw EZeroDivide("Div by zero in TMatrix.inv()");
  TDArray inverse(elements_.size(), 0.0);
  std::vector<double> x(static_cast<size_t>(n));
  for (int32_t j = 0; j < n; ++j) {
    std::fill(x.begin(), x.end(), 0.0);
    x[static_cast<size_t>(j)] = 1.0;
    for (int32_t k = 0; k < n; ++k) std::swap(x[static_cast<size_t>(k)], x[static_cast<size_t>(lu.pivots[k])]);
    for (int32_t k = 0; k < n; ++k) {
      double xk = x[static_cast<size_t>(k)];
      if (xk == 0.0) continue;
      for (int32_t r = k + 1; r < n; ++r) x[static_cast<size_t>(r)] -= lu.At(r, k) * xk;
    }
    for (int32_t k = n - 1; k >= 0; --k) {
      double xk = x[static_cast<size_t>(k)] / lu.At(k, k);
      x[static_cast<size_t>(k)] = xk;
      for (int32_t r = 0; r < k; ++r) x[static_cast<size_t>(r)] -= lu.At(r, k) * xk;
    }
    std::copy(x.begin(), x.end(), inverse.begin() + static_cast<ptrdiff_t>(j) * n);
  }
  elements_.swap(inverse);
}

double TMatrix::Sum() const {
  double s = 0.0;
  for (double e : elements_) s += e;
  return s;
}

double TMatrix::RowSum(int32_t row) const {
  double s = 0.0;
  for (int32_t c = 0; c < cols_; ++c) s += GetValue(row, c);
  return s;
}

double TMatrix::ColSum(int32_t col) const {
  double s = 0.0;
  for (int32_t r = 0; r < rows_; ++r) s += GetValue(r, col);
  return s;
}

double TMatrix::Mean() const {
  double f = 1.0 / (static_cast<double>(rows_) * static_cast<double>(cols_));
  double s = 0.0;
  for (double e : elements_) s += e * f;
  return s;
}

std::unique_ptr<TMatrix> TMatrix::RowMeans() const {
  auto m = std::make_unique<TMatrix>(rows_, 1);
  for (int32_t r = 0; r < rows_; ++r) m->SetValue(r, 0, RowSum(r) / cols_);
  return m;
}

std::unique_ptr<TMatrix> TMatrix::ColMeans() const {
  auto m = std::make_unique<TMatrix>(1, cols_);
  for (int32_t c = 0; c < cols_; ++c) m->SetValue(0, c, ColSum(c) / rows_);
  return m;
}

std::unique_ptr<TMatrix> TMatrix::Covariance() const {
  if (rows_ != 1 && cols_ != 1) {
    auto v = std::make_unique<TMatrix>(cols_, cols_);
    std::vector<double> mean(static_cast<size_t>(cols_));
    for (int32_t c = 0; c < cols_; ++c) mean[static_cast<size_t>(c)] = ColSum(c) / rows_;
    double f = 1.0 / (rows_ - 1);
    for (int32_t r = 0; r < rows_; ++r)
      for (int32_t k = 0; k < cols_; ++k) {
        double dk = GetValue(r, k) - mean[static_cast<size_t>(k)];
        for (int32_t l = k; l < cols_; ++l)
          v->elements_[v->Index(l, k)] += (GetValue(r, l) - mean[static_cast<size_t>(l)]) * dk * f;
      }
    for (int32_t k = 0; k < cols_; ++k)
      for (int32_t l = k + 1; l < cols_; ++l) v->SetValue(k, l, v->GetValue(l, k));
    return v;
  }
  auto v = std::make_unique<TMatrix>(1, 1);
  if (rows_ == 1 && cols_ == 1) return v;
  int32_t n = std::max(rows_, cols_);
  double m = Mean();
  double f = 1.0 / (n - 1);
  double s = 0.0;
  for (double e : elements_) s += (e - m) * (e - m) * f;
  v->SetValue(0, 0, s);
  return v;
}

bool TMatrix::Equals(const TMatrix& b) const {
  return SameSize(b) && std::equal(elements_.begin(), elements_.end(), b.elements_.begin());
}

bool TMatrix::IsSymmetric() const {
  if (rows_ != cols_) return false;
  for (int32_t c = 1; c < cols_; ++c)
    for (int32_t r = 0; r < c; ++r)
      if (!(GetValue(r, c) == GetValue(c, r))) return false;
  return true;
}

// Rounding makes Self * Self^T of an orthogonal matrix miss the identity by a
// few units in the last place, so an exact test would reject rotations.
bool TMatrix::IsOrthogonal() const {
  TMatrix p;
  MultiplyTransposedTo(*this, p);
  for (int32_t c = 0; c < rows_; ++c)
    for (int32_t r = 0; r < rows_; ++r) {
      double target = (r == c) ? 1.0 : 0.0;
      if (!(std::fabs(p.GetValue(r, c) - target) <= kOrthogonalTolerance)) return false;
    }
  return true;
}

bool TMatrix::IsSingular() const {
  if (rows_ != cols_ || rows_ == 0) return true;
  return ShowsSingular(Factorize(elements_, rows_), elements_);
}

void TMatrix::ToText(std::string& s) const {
  s.clear();
  std::vector<std::string> texts(elements_.size());
  size_t width = 0;
  for (size_t i = 0; i < elements_.size(); ++i) {
    texts[i] = FormatGeneral(elements_[i], 15);
    width = std::max(width, texts[i].size());
  }
  for (int32_t r = 0; r < rows_; ++r) {
    for (int32_t c = 0; c < cols_; ++c) {
      const std::string& t = texts[Index(r, c)];
      s += t;
      s.append(width + 1 - t.size(), ' ');
    }
    s.push_back('\r');
  }
}
