/*
 * Collects loosely related helpers that share little beyond one lazily built state holding the
 * clock calibration and the random generator. The matrix packers run through one template that
 * differs by eligibility test and vector source. The model matchers build a search cube over one
 * model and look up the other's vertices in it. The native library transfer goes through plain
 * vertex indices, which pushing stores in the vertex tags and pulling turns back into vertex
 * pointers.
 */
#include "geometry/puMiscUtilUnit.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <numbers>
#include <random>
#include <thread>
#include <unordered_set>
#include <vector>

#include "geometry/kuUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/zeVarOdiUnit.h"
#include "model/search/puCubeSearch3DUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/NumberText.h"
#include "platform/Registry.h"

namespace {

using TClock = std::chrono::steady_clock;

// Converts raw clock ticks by the clock's own period, so the result is in seconds whatever the
// tick length is.
double Seconds() {
  constexpr double kSecondsPerCount = double(TClock::period::num) / TClock::period::den;
  return double(TClock::now().time_since_epoch().count()) * kSecondsPerCount;
}

// The clock's calibration and the run-time random generator, made on first
// use.
struct TUnitState {
  double Overhead = 0;
  std::mutex RandomLock;
  std::mt19937_64 Random;

  // Overhead is still 0 while the loop runs, so Elapsed(t) gives the raw time between two
  // neighbouring clock reads. Their sum becomes the correction that later calls subtract.
  TUnitState() : Random(std::random_device{}()) {
    double s = 0;
    for (int i = 0; i < 101; ++i) {
      const double t = Elapsed(0);
      s += Elapsed(t);
    }
    // Divided by 100 for 101 calls, as the stored calibrations were.
    Overhead = s / 100;
  }
  double Elapsed(double Start) const { return Seconds() - Start - Overhead; }
};

// A function-local static is constructed once, on the first call, even when several threads arrive
// together.
TUnitState& State() {
  static TUnitState state;
  return state;
}

double Random01() {
  TUnitState& s = State();
  // Drawing a number changes the generator, so concurrent callers have to take turns.
  std::lock_guard<std::mutex> lock(s.RandomLock);
  return std::uniform_real_distribution<double>(0.0, 1.0)(s.Random);
}

int32_t StepOf(int32_t Step) { return std::max(Step, 1); }

// Packs every Step-th eligible element's vector as a column of M.
template <class List, class Eligible, class Vector>
void PackColumns(TMatrix& M, const List& L, int32_t Step, bool SelectedOnly, Eligible eligible, Vector vector) {
  const int32_t step = StepOf(Step);
  const int32_t n = L.Count;
  // Rounds up, since element 0 is taken as well: 10 elements with step 3 give 12 / 3 = 4 columns,
  // for elements 0, 3, 6 and 9.
  M.SetSize(3, (n + step - 1) / step);
  M.Fill(0);
  int32_t number = 0, col = 0;
  for (auto* e : L) {
    if (!eligible(e)) continue;
    // Counts eligible elements, not list positions, so the step applies within the selection.
    if (number++ % step != 0) continue;
    if (col >= M.Cols()) break;
    const TVector3f v = vector(e);
    for (int32_t r = 0; r < 3; ++r) M.SetValue(r, col, v[r]);
    ++col;
  }
  // The width was reserved as if every element were eligible. With 10 vertices, 4 of them selected
  // and step 2, 5 columns are reserved but 2 are filled, so the matrix ends as 3 x 2.
  if (SelectedOnly) M.SetSize(3, col);
}

}  // namespace

double HighResElapsed(double Start) { return State().Elapsed(Start); }

bool IsNonZero(double X) { return X != 0; }

double BoolToFloat(bool B) { return B ? 1 : 0; }

double Factorial(int32_t N) {
  // 170! is the largest factorial that a double holds as a finite number. For 0 and 1 the loop
  // below does not run and the result is 1.
  if (N < 0 || N > 170) throw EMathError(std::to_string(N) + " is not within the valid range of 0..170");
  double r = 1;
  for (int32_t i = 2; i <= N; ++i) r *= i;
  return r;
}

// Equal ends give Low. With High below Low the factor is negative and the result runs downwards
// from Low.
double RandomRange(double Low, double High) { return Low + Random01() * (High - Low); }

// Both ends count as inside, so Tol = 0 asks for equality; a NaN or a negative Tol gives false.
bool WithinTolerance(double Tol, double Ref, double Value) { return Ref - Tol <= Value && Value <= Ref + Tol; }

bool MatricesEqual(const TMatrix& A, const TMatrix& B, double Tol) {
  if (A.Rows() != B.Rows() || A.Cols() != B.Cols()) return false;
  for (int32_t r = 0; r < A.Rows(); ++r)
    for (int32_t c = 0; c < A.Cols(); ++c)
      if (!WithinTolerance(Tol, B.GetValue(r, c), A.GetValue(r, c))) return false;
  return true;
}

int32_t CompareSingles(float A, float B) { return A > B ? 1 : A < B ? -1 : 0; }

// Rewrites row 0 alone. The other rows stay where they are, so values that shared a column before
// the sort may no longer do so.
void SortMatrixRow0(TMatrix& M) {
  if (M.Rows() < 1) return;
  std::vector<float> row;
  for (int32_t c = 0; c < M.Cols(); ++c) row.push_back(static_cast<float>(M.GetValue(0, c)));
  std::stable_sort(row.begin(), row.end(), [](float a, float b) { return CompareSingles(a, b) < 0; });
  for (int32_t c = 0; c < M.Cols(); ++c) M.SetValue(0, c, row[size_t(c)]);
}

TMatrix VertexListToMatrix(const TSysVertexList& List, bool RowPerPoint) {
  TMatrix m(RowPerPoint ? List.Count : 3, RowPerPoint ? 3 : List.Count);
  int32_t i = 0;
  for (const TSysVertex* v : List) {
    for (int32_t a = 0; a < 3; ++a)
      RowPerPoint ? m.SetValue(i, a, v->Position()[a]) : m.SetValue(a, i, v->Position()[a]);
    ++i;
  }
  return m;
}

void VerticesToMatrix(TMatrix& M, const TSysVertexList& List, int32_t Step, bool SelectedOnly) {
  PackColumns(
      M, List, Step, SelectedOnly, [&](const TSysVertex* v) { return !SelectedOnly || (v->Flags & vfSelected); },
      [](const TSysVertex* v) { return v->Position(); });
}

void FacetsToMatrix(TMatrix& M, const TSysFacetList& Facets, int32_t Step, bool SelectedOnly, bool UseNormals) {
  PackColumns(
      M, Facets, Step, SelectedOnly, [&](const TSysFacet* f) { return !SelectedOnly || (f->Flags & vfSelected); },
      [&](const TSysFacet* f) {
        if (UseNormals) return f->Normal;
        const TVector3f s =
            VectorAdd3f(VectorAdd3f(f->Vertex[0]->Position(), f->Vertex[1]->Position()), f->Vertex[2]->Position());
        // The mean of the three corners, which is the centroid of the triangle.
        return VectorScale3f(s, 1.0f / 3);
      });
}

void MatrixColumnToVector(int32_t Col, const TMatrix& M, TVector3d& V) {
  V = {M.GetValue(0, Col), M.GetValue(1, Col), M.GetValue(2, Col)};
}

void RotationMatrixXYZ(TMatrix& M, double AngleX, double AngleY, double AngleZ) {
  // The index pairs passed below, (1, 2), (2, 0) and (0, 1), are cyclic, which gives the three
  // axes the same turning sense. For 90 degrees about z, [0][1] becomes 1 and [1][0] becomes -1.
  auto rotation = [](int i, int j, double angle) {
    // Identity with [i][i] = [j][j] = cos, [i][j] = sin, [j][i] = -sin.
    TMatrix r(4, 4);
    r.SetIdentity();
    r.SetValue(i, i, std::cos(angle));
    r.SetValue(j, j, std::cos(angle));
    r.SetValue(i, j, std::sin(angle));
    r.SetValue(j, i, -std::sin(angle));
    return r;
  };
  TMatrix x = rotation(1, 2, AngleX);
  x.Multiply(rotation(2, 0, AngleY));
  x.Multiply(rotation(0, 1, AngleZ));
  // M is written last, after the product has been completed in a local matrix.
  M.SetSize(4, 4);
  M.CopyFrom(x);
}

TMatrix Rot3D(TSysModel* Model, double AngleX, double AngleY, double AngleZ) {
  TMatrix m;
  RotationMatrixXYZ(m, AngleX, AngleY, AngleZ);
  // Without a model this just computes the matrix, which the caller gets in either case.
  if (Model != nullptr) {
    TMatrix4x4f m4;
    m.ToMatrix4x4f(m4);
    Model->TransformBy(m4, /*TransformCornerNormals=*/true);
  }
  return m;
}

void RandomTransform(const TpuBoundBox3f& Box, TMatrix& T, TMatrix& R) {
  T.SetSize(4, 4);
  T.SetIdentity();
  const double extents[3] = {std::fabs(Box.MaxX - Box.MinX), std::fabs(Box.MaxY - Box.MinY),
                             std::fabs(Box.MaxZ - Box.MinZ)};
  // The translation sits in column 3. A box from x = 2 to x = 5 has extent 3, so its x shift is
  // drawn from -3 up to 3.
  for (int32_t r = 0; r < 3; ++r) T.SetValue(r, 3, RandomRange(-extents[r], extents[r]));
  constexpr double kHalfPi = std::numbers::pi / 2;
  // Separate statements fix the order of the draws; as arguments of one call their order of
  // evaluation would be unspecified.
  const double ax = RandomRange(-kHalfPi, kHalfPi);
  const double ay = RandomRange(-kHalfPi, kHalfPi);
  const double az = RandomRange(-kHalfPi, kHalfPi);
  RotationMatrixXYZ(R, ax, ay, az);
}

int32_t CountSelectedVertices(const TSysVertexList& List) {
  int32_t n = 0;
  for (const TSysVertex* v : List) n += (v->Flags & vfSelected) != 0;
  return n;
}

int32_t CountSelectedFacets(const TSysFacetList& Facets) {
  int32_t n = 0;
  for (const TSysFacet* f : Facets) n += (f->Flags & vfSelected) != 0;
  return n;
}

// Overwrites whatever the tags held, so numbering cannot be combined with another use of Tag on
// the same model.
void NumberVertices(TSysModel& Model, int32_t Start) {
  for (TSysVertex* v : Model.Vertices) v->Tag = Start++;
}

void NumberFacets(TSysModel& Model, int32_t Start) {
  for (TSysFacet* f : Model.Facets) f->SetSpare1(static_cast<uint32_t>(Start++));
}

std::unique_ptr<TList> ModelVerticesToList(const TSysModel& Model) {
  auto list = std::make_unique<TList>();
  for (TSysVertex* v : Model.Vertices) list->Add(v);
  return list;
}

// Compares position by position, so the same mesh with its vertices listed in another order, or
// with a facet starting at another corner, is unequal. Differing counts are refused first, which
// lets both lists be walked together.
bool ModelsEqual(const TSysModel& A, const TSysModel& B, TGauge* Gauge, float Tol) {
  if (A.Vertices.Count != B.Vertices.Count || A.Facets.Count != B.Facets.Count) return false;
  const int64_t total = int64_t(A.Vertices.Count) + A.Facets.Count;
  int64_t i = 0;
  // Moves the gauge once per 256 elements. It runs after an element has been compared, so total is
  // at least 1 when it divides. The product is formed in 64 bits to keep large meshes from
  // overflowing.
  auto tick = [&] {
    if (Gauge && ++i % 256 == 0) Gauge->SetProgress(static_cast<int32_t>(i * 101 / total));
  };
  auto near = [&](const TVector3f& p, const TVector3f& q) {
    return WithinTolerance(Tol, q.X, p.X) && WithinTolerance(Tol, q.Y, p.Y) && WithinTolerance(Tol, q.Z, p.Z);
  };
  // Both lists hold the same counts, so B's walk ends with A's.
  auto w = B.Vertices.begin();
  for (const TSysVertex* v : A.Vertices) {
    if (!near(v->Position(), (*w)->Position())) return false;
    ++w;
    tick();
  }
  auto g = B.Facets.begin();
  for (const TSysFacet* f : A.Facets) {
    for (int k = 0; k < 3; ++k)
      if (!near(f->Vertex[k]->Position(), (*g)->Vertex[k]->Position())) return false;
    ++g;
    tick();
  }
  // Reached by equal models alone; after a mismatch the gauge stays at its last value.
  if (Gauge) Gauge->SetProgress(100);
  return true;
}

std::unique_ptr<TpuSearchCube3D> CreateModelSearchCube(TSysModel& Model, const TpuBoundBox3f& Box, bool Facets,
                                                       float CellSize) {
  auto cube = std::make_unique<TpuSearchCube3D>(Box, CellSize);
  if (Facets) {
    Model.BuildVertexFacetLinks(/*UsePool=*/true);
    InsertModelFacetsIntoCube(&Model, cube.get());
  } else {
    InsertModelVerticesIntoCube(&Model, cube.get());
  }
  return cube;
}

std::unique_ptr<TpuSearchCube3D> BuildModelSearchCube(TSysModel& Model, bool Facets, float CellSize) {
  TpuBoundBox3f box;
  // The box has to cover what will be entered: the whole model's box for facets, the vertex list's
  // box otherwise.
  if (Facets)
    CalcModelBoundBox(&Model, box, /*Extend=*/false);
  else
    CalcVertexListBoundBox(Model.Vertices, box, /*Extend=*/false);
  return CreateModelSearchCube(Model, box, Facets, CellSize);
}

bool NumberMatchingVertices(TSysModel& A, TSysModel& B) {
  const std::unique_ptr<TpuSearchCube3D> cube = BuildModelSearchCube(A, /*Facets=*/false, 1);
  // Tag 0 marks a vertex of A as not yet taken, which is why the counter starts at 1.
  for (TSysVertex* v : A.Vertices) v->Tag = 0;
  int32_t counter = 1;
  TList candidates;
  for (TSysVertex* w : B.Vertices) {
    candidates.Clear();
    // The cube narrows the search to nearby vertices; the exact position test below decides.
    cube->CollectInRadius(w->Position(), candidates, 1);
    TSysVertex* twin = nullptr;
    for (void* item : candidates) {
      TSysVertex* p = static_cast<TSysVertex*>(item);
      // Skipping tagged vertices pairs duplicates one to one: two vertices of B at one point need
      // two in A, otherwise the second finds no twin. On that failure the tags given so far remain
      // in both models.
      if (p->Tag == 0 && VectorSqrDistance3f(p->Position(), w->Position()) == 0) {
        twin = p;
        break;
      }
    }
    if (!twin) return false;
    twin->Tag = w->Tag = counter++;
  }
  return true;
}

bool ModelsMatchUnordered(TSysModel& A, const TSysModel& B) {
  const std::unique_ptr<TpuSearchCube3D> cube = BuildModelSearchCube(A, /*Facets=*/false, 1);
  // Takes the place of the tags that NumberMatchingVertices uses, so neither model's numbering is
  // disturbed.
  std::unordered_set<const TSysVertex*> matched;
  TList candidates;
  for (const TSysVertex* w : B.Vertices) {
    candidates.Clear();
    cube->CollectInRadius(w->Position(), candidates, 1);
    const TSysVertex* twin = nullptr;
    for (void* item : candidates) {
      const TSysVertex* p = static_cast<const TSysVertex*>(item);
      if (!matched.count(p) && VectorSqrDistance3f(p->Position(), w->Position()) == 0) {
        twin = p;
        break;
      }
    }
    // Surplus vertices of A go unnoticed: if A has 5 vertices and B repeats 3 of them, the answer
    // is true.
    if (!twin) return false;
    matched.insert(twin);
  }
  return true;
}

bool WriteMachineRegistryFloat(const std::string& KeyPath, const std::string& Name, float Value) {
  TRegistry reg(TRegistryRoot::rrLocalMachine);
  char text[32];
  // to_chars writes the shortest text that reads back as the same float, independent of locale. It
  // adds no terminating zero, so the returned end pointer bounds the string.
  const auto end = std::to_chars(text, text + sizeof text, Value).ptr;
  // Creating the key writes the store as well: a store that cannot be
  // written is a false answer there too, not an error.
  try {
    if (!reg.OpenKey(KeyPath, /*canCreate=*/true)) return false;
    reg.WriteString(Name, std::string(text, end));
  } catch (const ERegistryException&) {
    return false;
  }
  return true;
}

bool ReadMachineRegistryFloat(float& Value, const std::string& KeyPath, const std::string& Name) {
  // Set first so that each failing path leaves -1. A stored -1 looks the same, so callers need the
  // return value to tell them apart.
  Value = -1;
  TRegistry reg(TRegistryRoot::rrLocalMachine);
  if (!reg.OpenKeyReadOnly(KeyPath) || !reg.ValueExists(Name)) return false;
  const std::optional<double> v = ParseFloat(reg.ReadString(Name));
  if (!v) return false;
  Value = static_cast<float>(*v);
  return true;
}

bool WriteTriggerAndWait(const std::string& TriggerFile, const std::string& AnswerFile, int32_t TimeoutMs) {
  // The old answer has to go before the trigger is written; removed later, it could be mistaken
  // for the new answer, or the new answer could be deleted.
  std::error_code ignored;
  std::filesystem::remove(AnswerFile, ignored);
  {
    std::ofstream out(TriggerFile, std::ios::binary | std::ios::trunc);
    out << "% dummy sync text\r\n";
    if (!out.flush()) return false;
  }
  const auto deadline = TClock::now() + std::chrono::milliseconds(std::max(TimeoutMs, 0));
  for (;;) {
    // Looks before checking the time, so a timeout of 0 still gets one look. Sleeps are not
    // shortened: with 300 ms the looks come at about 0, 250 and 500 ms, and the last one can still
    // succeed.
    if (std::filesystem::exists(AnswerFile, ignored)) return true;
    if (TClock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
}

void PushModelToNativeLibrary(TSysModel& Model, bool VerticesOnly) {
  LoadNativeMeshLibrary();
  const TzeVarOdiLibrary& lib = NativeMeshLibrary();
  lib.zeVarOdi_Syscore_Clear_();
  lib.zeVarOdi_Syscore_ReadVertices_(Model.Vertices.First);
  if (VerticesOnly) return;
  // Facets are passed as vertex numbers, so the tags must equal the 0-based list positions before
  // the loop. With VerticesOnly the function has already returned and the tags stay untouched.
  NumberVertices(Model, 0);
  for (TSysFacet* f : Model.Facets)
    lib.zeVarOdi_Syscore_PushBackFacet_(f->Vertex[0]->Tag, f->Vertex[1]->Tag, f->Vertex[2]->Tag, f);
}

void PullModelFromNativeLibrary(TSysModel& Model) {
  LoadNativeMeshLibrary();
  const TzeVarOdiLibrary& lib = NativeMeshLibrary();
  // A negative size counts as empty, which keeps the casts to size_t below from turning it into a
  // huge length.
  const int32_t nv = std::max(lib.zeVarOdi_Syscore_GetSizeVertices_(), 0);
  const int32_t nf = std::max(lib.zeVarOdi_Syscore_GetSizeFacets_(), 0);
  std::vector<TVector3f> points(static_cast<size_t>(nv));
  for (int32_t i = 0; i < nv; ++i) {
    TVector3f& p = points[size_t(i)];
    lib.zeVarOdi_Syscore_GetVertex_(i, &p.X, &p.Y, &p.Z);
  }
  std::vector<std::array<int32_t, 3>> facets(static_cast<size_t>(nf));
  for (int32_t i = 0; i < nf; ++i) {
    std::array<int32_t, 3>& c = facets[size_t(i)];
    lib.zeVarOdi_Syscore_GetFacet_(i, &c[0], &c[1], &c[2]);
    for (int32_t k : c)
      if (k < 0 || k >= nv)
        throw EExternal("The native mesh library's facet " + std::to_string(i) + " names vertex " + std::to_string(k) +
                        " of " + std::to_string(nv));
  }
  // Everything has been read and checked by now, so a refused facet leaves the old contents in
  // place.
  Model.Clear();
  std::vector<TSysVertex*> vertices;
  vertices.reserve(points.size());
  // Keeps the new vertices in library order, so a facet's indices select the right pointers below.
  for (const TVector3f& p : points) vertices.push_back(Model.AddVertexXYZ(0, p.X, p.Y, p.Z));
  for (const auto& c : facets) Model.AddFacet(vertices[size_t(c[0])], vertices[size_t(c[1])], vertices[size_t(c[2])]);
}
