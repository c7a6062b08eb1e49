/*
 * Loads the native mesh library from a chosen program folder, binds its entry points and checks
 * what it answers, both directly and behind TSearch3D. The loaded library and the environment
 * variables that steer loading belong to the whole process, so the fixture unloads and clears them
 * around each test. The failure tests run from a bad folder or a bad handshake to an exception,
 * check that nothing stays bound, and some of them then load properly. The last two tests pass a
 * model through the library and compare its closest facets and vertices with those of the ordinary
 * grid.
 */
#include "model/operations/zeVarOdiUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/util/FileUtils.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SearchFixtures.h"
#include "model/search/wySearchUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "support/TempDir.h"

namespace {

// Each test starts and ends unloaded, with the program folder of its
// choice.
class NativeMeshLibrary : public ::testing::Test {
 protected:
  // The folder is read before a test can redirect WB_PROGRAM_DIR, so TestModules still starts from
  // the original one afterwards.
  NativeMeshLibrary() : buildDir_(GetApplicationDir()) { UnloadNativeMeshLibrary(); }
  // Cleaning up here rather than in the test bodies means it also happens when an ASSERT leaves a
  // test early.
  ~NativeMeshLibrary() override {
    UnloadNativeMeshLibrary();
    ::unsetenv("WB_PROGRAM_DIR");
    ::unsetenv("ZEVARODI_TEST_HANDSHAKE");
  }
  // Has an effect only on a load made while nothing is loaded, since a load on top of another does
  // nothing.
  void UseProgramFolder(const std::string& dir) { ::setenv("WB_PROGRAM_DIR", dir.c_str(), 1); }
  std::string TestModules(const char* kind) const { return buildDir_ + "testmodules/" + kind; }

  // Has to end in a separator, because module names are appended to it directly.
  std::string buildDir_;
};

TEST_F(NativeMeshLibrary, LoadsOnceAndAnswersItsSelfTests) {
  LoadNativeMeshLibrary();
  ASSERT_TRUE(NativeMeshLibraryLoaded());
  // The leading :: is needed: inside the test the bare name means the fixture class, not the
  // function that gives the bound entry points.
  const TzeVarOdiLibrary& lib = ::NativeMeshLibrary();
  // The address is copied out first, so that the check after the second load compares against the
  // earlier value.
  auto* clear = lib.zeVarOdi_Syscore_Clear_;
  LoadNativeMeshLibrary();
  EXPECT_EQ(::NativeMeshLibrary().zeVarOdi_Syscore_Clear_, clear) << "a second load does nothing";
  EXPECT_EQ(NativeMeshLibraryPath(), buildDir_ + "zeVarOdi.so");
  EXPECT_TRUE(lib.zeVarOdi_isReleaseMode_());
  EXPECT_EQ(lib.zeVarOdi_Syscore_Save_(), 0);
  EXPECT_EQ(lib.zeVarOdi_Syscore_Load_(), 0);

  TSysModel m;
  m.AddVertex({2.5f, 1, 1});
  m.AddVertex({3, 1, 1});
  lib.zeVarOdi_Syscore_Clear_();
  lib.zeVarOdi_Syscore_ReadVertices_(m.Vertices.First);
  // The expected answer, 42.5, equals this 40 plus the first vertex's X of 2.5.
  int32_t count = 40;
  float value = 0;
  EXPECT_TRUE(lib.zeVarOdi_Test_(&count, &value));
  EXPECT_NEAR(value, 42.5f, 1e-4);
  // No cube yet: the finds answer nil.
  lib.zeVarOdi_SearchCube_Clear_();
  const TVector3f p{0, 0, 0};
  TVector3f q;
  // Starts at 5 so that the zero checked below shows the call writes the distance even when it
  // finds nothing.
  float d = 5;
  EXPECT_EQ(lib.zeVarOdi_SearchCube_FindClosestFacet_(&p, &q, &d), nullptr);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(lib.zeVarOdi_SearchCube_FindClosestPoint_(&p, &q), nullptr);
}

TEST_F(NativeMeshLibrary, MissingModuleIsReportedAndRetried) {
  TTempDir empty;
  UseProgramFolder(empty.Path().string());
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  // The answer to the box picks the exception: mrOk ends in EAbort, mrCancel further down in
  // EExternal carrying the text shown.
  sink.ScriptAnswer(mrOk);
  EXPECT_THROW(LoadNativeMeshLibrary(), EAbort);
  ASSERT_EQ(sink.Count(), 1u);
  // Taken as a copy, because the text is still compared after the next load has recorded another
  // request.
  const TMessageRequest r = sink.Requests()[0];
  EXPECT_EQ(r.Text, "Error: lyCppUnit.DLL could not be loaded");
  EXPECT_EQ(r.Caption, "Error loading DLL");
  EXPECT_EQ(r.Buttons, TMsgDlgButtons(mbOK | mbCancel));
  EXPECT_FALSE(NativeMeshLibraryLoaded());

  sink.ScriptAnswer(mrCancel);
  try {
    LoadNativeMeshLibrary();
    FAIL() << "no error";
  } catch (const EExternal& e) {
    EXPECT_EQ(e.Message(), r.Text);
  }
  // The next call tries again, and finds the module once it is there.
  ::unsetenv("WB_PROGRAM_DIR");
  LoadNativeMeshLibrary();
  EXPECT_TRUE(NativeMeshLibraryLoaded());
  // One box for each of the two failed loads; the successful one adds none.
  EXPECT_EQ(sink.Count(), 2u);
}

TEST_F(NativeMeshLibrary, MissingEntryPointLeavesItUnbound) {
  UseProgramFolder(TestModules("missing"));
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  sink.ScriptAnswer(mrCancel);
  try {
    LoadNativeMeshLibrary();
    FAIL() << "no error";
  } catch (const EExternal& e) {
    EXPECT_EQ(e.Message(), "Error: entry point [zeVarOdi_SearchCube_Count_] could not be located in zeVarOdi.so");
  }
  EXPECT_EQ(sink.LastText(), "Error: entry point [zeVarOdi_SearchCube_Count_] could not be located in zeVarOdi.so");
  EXPECT_FALSE(NativeMeshLibraryLoaded());
  // This entry point is not the one reported as absent, so a null here shows that binding is all
  // or nothing.
  EXPECT_EQ(::NativeMeshLibrary().zeVarOdi_Syscore_Clear_, nullptr) << "nothing stays half bound";
}

TEST_F(NativeMeshLibrary, WrongHandshakeAnswersAreRefused) {
  UseProgramFolder(TestModules("faults"));
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  struct TCase {
    const char* Answer;
    std::string Text;
  };
  // Of the codes tried, -3 and -1 share the message on basic types, while 7 and -5 are quoted back
  // in the one on record sizes.
  const TCase cases[] = {
      {"-3", "Size differences in int,float,doubles or pointers"},
      {"-1", "Size differences in int,float,doubles or pointers"},
      {"7", "The record structure sizes of the program and zeVarOdi.so differ (7)"},
      {"-5", "The record structure sizes of the program and zeVarOdi.so differ (-5)"},
      {"answer", "The vertex record layouts of the program and zeVarOdi.so differ"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Answer);
    ::setenv("ZEVARODI_TEST_HANDSHAKE", c.Answer, 1);
    try {
      LoadNativeMeshLibrary();
      FAIL() << "no error";
    } catch (const EExternal& e) {
      EXPECT_EQ(e.Message(), c.Text);
    }
    // The next case relies on this too: with a library still loaded, its load would return at once
    // and run into FAIL.
    EXPECT_FALSE(NativeMeshLibraryLoaded()) << "a refused library is not used later";
  }
  EXPECT_EQ(sink.Count(), 0u) << "handshake errors raise without a message box";
  // The same module with a good answer loads on the next call.
  ::unsetenv("ZEVARODI_TEST_HANDSHAKE");
  LoadNativeMeshLibrary();
  EXPECT_TRUE(NativeMeshLibraryLoaded());
}

TEST_F(NativeMeshLibrary, ModelMovedInAndOutKeepsCountsAndPositions) {
  LoadNativeMeshLibrary();
  const TzeVarOdiLibrary& lib = ::NativeMeshLibrary();
  TSysModel m;
  searchfix::MakeMesh(m, searchfix::TShape::ScanSphere, 600, 3);
  lib.zeVarOdi_Syscore_Clear_();
  lib.zeVarOdi_Syscore_ReadVertices_(m.Vertices.First);
  int32_t tag = 0;
  // Facets are handed over by vertex index, so the tags must number the vertices in list order
  // from 0. The loop leaves tag equal to the vertex count, one past the last valid index.
  for (TSysVertex* v = m.Vertices.First; v; v = m.Vertices.NextOf(v)) v->Tag = tag++;
  for (TSysFacet* f : m.Facets)
    lib.zeVarOdi_Syscore_PushBackFacet_(f->Vertex[0]->Tag, f->Vertex[1]->Tag, f->Vertex[2]->Tag, f);
  lib.zeVarOdi_Syscore_PushBackFacet_(0, 1, tag, m.Facets.First);  // no such vertex: ignored

  TSysModel out;
  const int32_t nv = lib.zeVarOdi_Syscore_GetSizeVertices_(), nf = lib.zeVarOdi_Syscore_GetSizeFacets_();
  ASSERT_EQ(nv, m.Vertices.Count);
  // Also proves that the facet pushed with the bad index was dropped; otherwise nf would be one
  // larger.
  ASSERT_EQ(nf, m.Facets.Count);
  std::vector<TSysVertex*> made;
  for (int32_t i = 0; i < nv; ++i) {
    float x, y, z;
    lib.zeVarOdi_Syscore_GetVertex_(i, &x, &y, &z);
    // Kept in index order, so the indices from GetFacet_ lead straight to the new vertices.
    made.push_back(out.AddVertex({x, y, z}));
  }
  for (int32_t i = 0; i < nf; ++i) {
    int32_t a, b, c;
    lib.zeVarOdi_Syscore_GetFacet_(i, &a, &b, &c);
    out.AddFacet(made[size_t(a)], made[size_t(b)], made[size_t(c)]);
  }
  EXPECT_EQ(out.Vertices.Count, m.Vertices.Count);
  EXPECT_EQ(out.Facets.Count, m.Facets.Count);
  // Exact equality is meant: coordinates must come back unchanged, not merely close.
  auto same = [](const TVector3f& a, const TVector3f& b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; };
  const std::vector<TVector3f> before = searchfix::Positions(m.Vertices), after = searchfix::Positions(out.Vertices);
  for (size_t i = 0; i < before.size(); ++i) ASSERT_TRUE(same(before[i], after[i])) << i;
  // Both lists are walked in step, so facet order and the order of corners must survive as well.
  TSysFacet* g = out.Facets.First;
  for (TSysFacet* f = m.Facets.First; f; f = f->Next, g = g->Next)
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(same(g->Vertex[k]->Position(), f->Vertex[k]->Position()));
}

TEST_F(NativeMeshLibrary, ClosestAnswersEqualTheSearchObjects) {
  TSysModel m;
  searchfix::MakeMesh(m, searchfix::TShape::ScanSphere, 3000, 5);
  for (bool selectedOnly : {false, true}) {
    SCOPED_TRACE(selectedOnly ? "selected only" : "all");
    // n runs on from the facets into the vertices without a reset. In the selected pass facets
    // with even n and vertices with n divisible by 3 are flagged; in the other pass all are.
    int32_t n = 0;
    for (TSysFacet* f = m.Facets.First; f; f = f->Next, ++n) f->Flags = selectedOnly && n % 2 ? 0 : 1;
    for (TSysVertex* v = m.Vertices.First; v; v = m.Vertices.NextOf(v), ++n) v->Flags = selectedOnly && n % 3 ? 0 : 1;
    TSearch3D grid, native;
    native.SetUseNativeLibrary(/*Value=*/true);
    ASSERT_EQ(grid.BuildForFacets(m, selectedOnly, nullptr, 0, 100), 0);
    ASSERT_EQ(native.BuildForFacets(m, selectedOnly, nullptr, 0, 100), 0);
    // Without these checks the comparison could pass by setting the grid search against itself.
    EXPECT_TRUE(native.UsingNativeLibrary);
    EXPECT_EQ(native.Grid, nullptr);
    EXPECT_GT(native.GetGridSizeX(), 0);
    const std::vector<TVector3f> queries = searchfix::MakeQueries(searchfix::Positions(m.Vertices), 300, 6);
    for (const TVector3f& p : queries) {
      TSysFacet *f, *g;
      const float a = grid.FindClosestFacet(p, 1000, f), b = native.FindClosestFacet(p, 1000, g);
      ASSERT_NE(g, nullptr);
      // Signs are ignored and the tolerance grows with distance: 1e-4 at 0, about 0.01 at 100.
      EXPECT_NEAR(std::fabs(a), std::fabs(b), 1e-4 * (1 + std::fabs(a)));
      // On a tie, as at a shared edge, either facet is right, so the squared distances are
      // compared instead.
      if (f != g) {
        EXPECT_NEAR(std::fabs(PointTriangleSqrDistance3f(p, f->Normal, f->Vertex[0]->Position(), 1e30f,
                                                         f->Vertex[1]->Position(), f->Vertex[2]->Position()) -
                              PointTriangleSqrDistance3f(p, g->Normal, g->Vertex[0]->Position(), 1e30f,
                                                         g->Vertex[1]->Position(), g->Vertex[2]->Position())),
                    0, 1e-3)
            << "different facets only at equal distance";
      }
    }
    // The same two objects are rebuilt for vertices, so this also covers reuse after a facet
    // build.
    ASSERT_EQ(grid.BuildForVertices(m, selectedOnly), 0);
    ASSERT_EQ(native.BuildForVertices(m, selectedOnly), 0);
    for (const TVector3f& p : queries) {
      TSysVertex *v, *w;
      const float a = grid.FindClosestVertex(p, 1000, v), b = native.FindClosestVertex(p, 1000, w);
      ASSERT_NE(w, nullptr);
      EXPECT_FLOAT_EQ(a, b);
      // Checked only here because in the other pass every vertex carries the flag.
      if (selectedOnly) {
        EXPECT_TRUE(w->Flags & 1);
      }
    }
  }
}

}  // namespace
