#include "selftest/lyTestCppLibUnit.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <memory>

#include "foundation/math/lyMatrixUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/puMiscUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/zeVarOdiUnit.h"
#include "model/search/wySearchUnit.h"
#include "selftest/TestSuiteRunnerUnit.h"
#include "selftest/lyUnitTestUnit.h"

namespace {

// The grids the program's search makes of the generated models.
constexpr int32_t kCppLibFig00Grid[3] = {14, 27, 4};
constexpr int32_t kCppLibFig01Grid[3] = {14, 17, 38};
constexpr int32_t kCppLibFig06Grid[3] = {28, 27, 27};

std::string CppLibNumber(double x) {
  char buffer[32];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, x);
  return std::string(buffer, r.ptr);
}

std::string CppLibNumber(float x) {
  char buffer[32];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, x);
  return std::string(buffer, r.ptr);
}

std::string CppLibPointText(const TVector3f& P) {
  return " p:[" + CppLibNumber(P.X) + ";" + CppLibNumber(P.Y) + ";" + CppLibNumber(P.Z) + "]";
}

// A missing file leaves the model empty: the comparisons then record what
// the empty searches give. A file that is there but cannot be read raises.
void CppLibLoadModel(TSysModel& Model, const std::string& FileName) {
  Model.Clear();
  std::error_code ignored;
  if (std::filesystem::exists(FileName, ignored)) Model.LoadFromFile(FileName, nullptr, 0, 100, false);
}

struct TCppLibSearches {
  std::unique_ptr<TSearch3D> SV;
  std::unique_ptr<TSearch3D> SF;
};

void BuildSearchStructures(TUnitTest& collector, const std::string& FileName, TSysModel& Model, TCppLibSearches& S) {
  const TzeVarOdiLibrary& lib = NativeMeshLibrary();
  // The library's cubes point into the model that is about to go.
  lib.zeVarOdi_SearchCube_Clear_();
  S.SV = std::make_unique<TSearch3D>();
  S.SF = std::make_unique<TSearch3D>();
  CppLibLoadModel(Model, FileName);
  Model.RecalcNormals(nullptr, true, true);
  NumberFacets(Model, 0);
  const bool verbose = collector.VerboseTest;
  double t = HighResElapsed(0);
  S.SV->BuildForVertices(Model, false);
  if (verbose) collector.AddText("cubeV.AddModelVertices " + CppLibNumber(HighResElapsed(t)));
  t = HighResElapsed(0);
  S.SF->BuildForFacets(Model, false, nullptr, 0, 100);
  if (verbose) collector.AddText("cubeF.AddModelTriangles " + CppLibNumber(HighResElapsed(t)));
  t = HighResElapsed(0);
  lib.zeVarOdi_SearchCube_Create_VertexCube_(Model.Vertices.First, S.SV->CellSize, false);
  if (verbose) collector.AddText("zeVarOdi_SearchCube_Create_VertexCube_ " + CppLibNumber(HighResElapsed(t)));
  t = HighResElapsed(0);
  lib.zeVarOdi_SearchCube_Create_FacetCube_(Model.Facets.First, S.SF->CellSize, false);
  if (verbose) collector.AddText("zeVarOdi_SearchCube_Create_FacetCube_ " + CppLibNumber(HighResElapsed(t)));
  int32_t nx = 0, ny = 0, nz = 0;
  lib.zeVarOdi_SearchCube_VerticesGrids_(&nx, &ny, &nz);
  lib.zeVarOdi_SearchCube_FacetsGrids_(&nx, &ny, &nz);
}

// Distances without an element are far beyond any model here.
constexpr float kCppLibNoElement = 1e10f;

float CppLibFacetSqrDistance(const TVector3f& P, const TSysFacet* F) {
  if (F == nullptr) return kCppLibNoElement;
  return PointTriangleSqrDistance3f(P, F->Normal, F->Vertex[0]->Position(), 1e10f, F->Vertex[1]->Position(),
                                    F->Vertex[2]->Position());
}

void CppLibWarnings(TUnitTest& collector, const char* kind, float Dp, float Dn, const TVector3f& P) {
  if (Dp > Dn)
    collector.AddText(std::string("Warning: ") + kind + ", the program's point lies farther away " + CppLibNumber(Dp) +
                      ">" + CppLibNumber(Dn) + CppLibPointText(P));
  else if (Dn > Dp)
    collector.AddText(std::string("Warning: ") + kind + ", my point father away " + CppLibNumber(Dn) + ">" +
                      CppLibNumber(Dp) + CppLibPointText(P));
}

void CompareSearch(TUnitTest& collector, TCppLibSearches& S, int32_t Loops, TMatrix& Times, const TVector3f& P) {
  const TzeVarOdiLibrary& lib = NativeMeshLibrary();
  const int32_t row = Times.Rows();
  Times.SetSize(row + 1, 7);
  Times.SetValue(row, 0, row);

  TSysVertex* mine = nullptr;
  double t = HighResElapsed(0);
  for (int32_t i = 0; i <= Loops; ++i) S.SV->FindClosestVertex(P, 10000, mine);
  Times.SetValue(row, 2, HighResElapsed(t));
  TSysVertex* theirs = nullptr;
  TVector3f scratch{};
  t = HighResElapsed(0);
  for (int32_t i = 0; i <= Loops; ++i) theirs = lib.zeVarOdi_SearchCube_FindClosestPoint_(&P, &scratch);
  Times.SetValue(row, 1, HighResElapsed(t));
  const float dp = mine ? VectorDistance3f(P, mine->Position()) : kCppLibNoElement;
  const float dn = theirs ? VectorDistance3f(P, theirs->Position()) : kCppLibNoElement;
  CppLibWarnings(collector, "vertex", dp, dn, P);
  if (!(dp > dn)) {
    // Both searches finding nothing is agreement too.
    bool same = (mine == nullptr) == (theirs == nullptr);
    if (same && mine != nullptr) same = mine->X == theirs->X && mine->Y == theirs->Y && mine->Z == theirs->Z;
    collector.Check(same);
  }

  TSysFacet* myFacet = nullptr;
  t = HighResElapsed(0);
  for (int32_t i = 0; i <= Loops; ++i) S.SF->FindClosestFacet(P, 10000, myFacet);
  Times.SetValue(row, 5, HighResElapsed(t));
  TSysFacet* theirFacet = nullptr;
  TVector3f q{};
  float distance = 0;
  t = HighResElapsed(0);
  for (int32_t i = 0; i <= Loops; ++i) theirFacet = lib.zeVarOdi_SearchCube_FindClosestFacet_(&P, &q, &distance);
  Times.SetValue(row, 4, HighResElapsed(t));
  CppLibWarnings(collector, "facet", CppLibFacetSqrDistance(P, myFacet), CppLibFacetSqrDistance(P, theirFacet), P);

  Times.SetValue(row, 3, Times.GetValue(row, 2) / Times.GetValue(row, 1));
  Times.SetValue(row, 6, Times.GetValue(row, 5) / Times.GetValue(row, 4));
}

// Row 0, columns 1 to Last, := the means of the other rows.
void CppLibSummaryRow(TMatrix& Times, int32_t Last) {
  const int32_t rows = Times.Rows();
  for (int32_t c = 1; c <= Last; ++c) {
    double sum = 0;
    for (int32_t r = 1; r < rows; ++r) sum += Times.GetValue(r, c);
    Times.SetValue(0, c, rows > 1 ? sum / (rows - 1) : 0.0);
  }
}

std::string CppLibColumnsText(const TMatrix& Times, int32_t First, int32_t End) {
  std::string text;
  Times.SubMatrix(0, First, Times.Rows(), End)->ToText(text);
  return text;
}

void PrintSearchTimes(TUnitTest& collector, TMatrix& Times, const std::string& Title) {
  CppLibSummaryRow(Times, 6);
  collector.AddText("\r" + Title + " vertex search \r" + CppLibColumnsText(Times, 0, 4));
  collector.AddText("\r" + Title + " facet search \r" + CppLibColumnsText(Times, 4, 7));
}

void PrintTransformTimes(TUnitTest& collector, TMatrix& Times, const std::string& Title) {
  CppLibSummaryRow(Times, 3);
  collector.AddText("\r" + Title + "Translation\r" + CppLibColumnsText(Times, 0, 4));
}

void CppLibTransfer(TUnitTest& collector, const std::string& FileName) {
  TSysModel model;
  TSysModel back;
  CppLibLoadModel(model, FileName);
  PushModelToNativeLibrary(model, false);
  PullModelFromNativeLibrary(back);
  collector.Check(ModelsEqual(model, back, nullptr, 0));
}

bool CppLibGridIs(const TSearch3D& S, const int32_t (&Expected)[3]) {
  int32_t nx = 0, ny = 0, nz = 0;
  S.GetGridSize(nx, ny, nz);
  return nx == Expected[0] && ny == Expected[1] && nz == Expected[2];
}

void TestCppSearch(TUnitTest& collector) {
  const TzeVarOdiLibrary& lib = NativeMeshLibrary();
  const double start = HighResElapsed(0);
  const std::string folder = TestModelFolder();
  const bool verbose = collector.VerboseTest;
  collector.SetCase("lyTestCpp Search");
  TMatrix times(1, 7);
  TSysModel model;
  TCppLibSearches s;

  collector.SetSubCase("CPP dll release mode");
  collector.Check(lib.zeVarOdi_isReleaseMode_());

  collector.SetSubCase("CPP test_fig00.stl");
  CppLibTransfer(collector, folder + "test_fig00.stl");

  collector.SetSubCase("CPP test_fig00.stl search");
  BuildSearchStructures(collector, folder + "test_fig00.stl", model, s);
  collector.Check(CppLibGridIs(*s.SV, kCppLibFig00Grid));
  for (const TVector3f& p : {TVector3f{0, 0, 0}, TVector3f{1, 1, 0.99f}, TVector3f{1, 1, 1.01f},
                             TVector3f{1.5f, 4.9f, 2}, TVector3f{9, 9, 0}, TVector3f{9, 9, 3}})
    CompareSearch(collector, s, 4, times, p);

  collector.SetSubCase("CPP test_fig01.stl search");
  BuildSearchStructures(collector, folder + "test_fig01.stl", model, s);
  collector.Check(CppLibGridIs(*s.SV, kCppLibFig01Grid));
  for (const TVector3f& p : {TVector3f{0, 0, 0}, TVector3f{1, 1, 1}, TVector3f{1.5f, 5, 2}})
    CompareSearch(collector, s, 4, times, p);

  if (verbose) {
    collector.SetSubCase("CPP efter.stl search");
    BuildSearchStructures(collector, folder + "efter.stl", model, s);
    for (const TVector3f& p : {TVector3f{0, 0, 0}, TVector3f{1, 1, 1}, TVector3f{1.5f, 5, 2}, TVector3f{3, 2, 6},
                               TVector3f{-3, -2, -6}, TVector3f{-8, -5, 6}, TVector3f{-13, 2, 6}, TVector3f{10, 9, 8}})
      CompareSearch(collector, s, 4, times, p);

    collector.SetSubCase("CPP test_fig06.stl search");
    BuildSearchStructures(collector, folder + "test_fig06.stl", model, s);
    collector.Check(CppLibGridIs(*s.SV, kCppLibFig06Grid));
    for (const TVector3f& p : {TVector3f{0, 0, 0}, TVector3f{1, 1, 1}, TVector3f{1.5f, 5, 2}, TVector3f{3, 2, 6},
                               TVector3f{-3, -2, -6}, TVector3f{-8, -5, 6}, TVector3f{10, 9, 8}})
      CompareSearch(collector, s, 4, times, p);
    for (int32_t i : {-10, -4, 2, 8})
      for (int32_t j : {-5, 1, 7})
        for (int32_t k : {-10, -4, 2, 8}) {
          collector.SetSubCase("CPP test_fig06.stl LOOP i:" + std::to_string(i) + "  j:" + std::to_string(j) +
                               "  k:" + std::to_string(k));
          CompareSearch(collector, s, 4, times,
                        TVector3f{static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)});
        }

    collector.SetSubCase("CPP test_fig06.stl");
    CppLibTransfer(collector, folder + "test_fig06.stl");
    PrintSearchTimes(collector, times, "SearchCube results");
  }

  lib.zeVarOdi_SearchCube_Clear_();
  s = TCppLibSearches();
  model.Clear();
  lib.zeVarOdi_Syscore_Clear_();
  if (verbose) collector.AddText("Time: " + CppLibNumber(HighResElapsed(start)));
}

void TestCppSearchBug(TUnitTest& collector) {
  const TzeVarOdiLibrary& lib = NativeMeshLibrary();
  const std::string folder = TestModelFolder() + "KnownProblems/";
  collector.SetCase("lyTestCpp Search bug");
  TSysModel model;
  TSysModel scan;
  std::error_code ignored;
  if (std::filesystem::exists(folder + "scannedsquare.pta", ignored))
    scan.Vertices.LoadFromFile(folder + "scannedsquare.pta", nullptr, 0, 100);
  collector.SetSubCase("CPP test_fig00.stl search");
  TCppLibSearches s;
  TMatrix times(1, 7);
  BuildSearchStructures(collector, folder + "cadsquarereg.stl", model, s);
  for (const TVector3f& p :
       {TVector3f{0, 0, 0}, TVector3f{1, 1, 0.99f}, TVector3f{1, 1, 1.01f}, TVector3f{1.5f, 4.9f, 2},
        TVector3f{-13.598f, 5.719f, -17.695f}, TVector3f{-14.598f, 5.719f, -17.695f},
        TVector3f{-15.598f, 5.719f, -17.695f}, TVector3f{-3.6685867f, 65.85361f, 11.975016f}})
    CompareSearch(collector, s, 1, times, p);
  int32_t nx = 0, ny = 0, nz = 0;
  lib.zeVarOdi_SearchCube_FacetsGrids_(&nx, &ny, &nz);
  int32_t n = 0;
  for (const TSysVertex* v : scan.Vertices) {
    if (n++ >= 1000) break;
    CompareSearch(collector, s, 1, times, v->Position());
  }
  lib.zeVarOdi_SearchCube_Clear_();
}

void TestCppTransform(TUnitTest& collector, const std::string& FileName, TMatrix& Times) {
  const TzeVarOdiLibrary& lib = NativeMeshLibrary();
  collector.SetCase("CppInterface_Transform <" + FileName + ">");
  const int32_t first = Times.Rows();
  Times.SetSize(first + 2, 4);
  Times.SetValue(first, 0, first);
  Times.SetValue(first + 1, 0, first + 1);

  TSysModel m;
  CppLibLoadModel(m, TestModelFolder() + FileName);
  PushModelToNativeLibrary(m, false);
  int32_t count = 10;
  float value = 1.0f;
  const float x0 = m.Vertices.First ? m.Vertices.First->X : 0.0f;
  double t = HighResElapsed(0);
  bool ok = lib.zeVarOdi_Test_(&count, &value);
  Times.SetValue(first, 1, HighResElapsed(t));
  collector.Check(ok);
  collector.Check(WithinTolerance(1e-4, count + x0, value));
  t = HighResElapsed(0);
  for (int32_t n = 0; n < count; ++n) m.Vertices.Translate(TVector3f{1, 2, 3});
  Times.SetValue(first, 2, HighResElapsed(t));
  Times.SetValue(first, 3, Times.GetValue(first, 2) / Times.GetValue(first, 1));
  TSysModel back;
  PullModelFromNativeLibrary(back);
  collector.Check(ModelsEqual(m, back, nullptr, 0));

  value = -1.0f;
  t = HighResElapsed(0);
  ok = lib.zeVarOdi_Test_(&count, &value);
  Times.SetValue(first + 1, 1, HighResElapsed(t));
  collector.Check(ok);
  const float c = static_cast<float>(std::cos(0.1)), s = static_cast<float>(std::sin(0.1));
  const TMatrix4x4f turn{{{1, 0, 0, -1}, {0, c, -s, -2}, {0, s, c, -3}, {0, 0, 0, 1}}};
  t = HighResElapsed(0);
  for (int32_t n = 0; n < count; ++n) m.TransformBy(turn, true);
  Times.SetValue(first + 1, 2, HighResElapsed(t));
  Times.SetValue(first + 1, 3, Times.GetValue(first + 1, 2) / Times.GetValue(first + 1, 1));
  PullModelFromNativeLibrary(back);
  collector.Check(ModelsEqual(m, back, nullptr, static_cast<float>(count * 1e-5)));
}

}  // namespace

int32_t TestCppLibCases(bool verbose) { return verbose ? 107 : 13; }

void TestCppLibName(bool /*verbose*/, std::string& name) { name = "zeVarOdiUnit"; }

void RunTestCppLib(TUnitTest& collector) {
  // Binds the library and checks the record layouts; a missing library
  // raises, which ends the run.
  LoadNativeMeshLibrary();
  collector.BeginUnit("lyTestCppLibUnit", TestCppLibCases(collector.VerboseTest));
  TestCppSearch(collector);
  if (collector.VerboseTest) {
    TestCppSearchBug(collector);
    TMatrix times(1, 4);
    for (const char* name : {"test_fig00.stl", "test_fig05.stl", "test_fig06.stl", "test_fig07.stl", "efter.stl"})
      TestCppTransform(collector, name, times);
    PrintTransformTimes(collector, times, "Translate and Transform results");
    NativeMeshLibrary().zeVarOdi_Syscore_Clear_();
  }
}
