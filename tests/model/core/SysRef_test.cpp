#include "model/core/SysRef.h"

#include <gtest/gtest.h>

#include "foundation/containers/RecordRegion.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

// An edge class of its own size, as components derive them.
class TLargerEdge : public TSysEdge {
 public:
  double Extra[5] = {};
};

// Both forms name what they were given: records the model makes, a record
// on the stack, nil, a derived record through its base.
template <bool Compact>
void ExpectRoundTrips() {
  TSysModel m;
  TSysVertex* made = m.AddVertexXYZ(-1, 1, 2, 3);
  TSysVertex onStack(4, 5, 6);
  TSysRef<TSysVertex, Compact> r;
  EXPECT_EQ(r.Get(), nullptr);
  for (TSysVertex* p : {made, &onStack, static_cast<TSysVertex*>(nullptr), made}) {
    r = p;
    EXPECT_EQ(r.Get(), p);
    EXPECT_EQ(static_cast<TSysVertex*>(r), p);
  }
  TSysRef<TSysVertex, Compact> same(&onStack);
  r = &onStack;
  EXPECT_EQ(r->X, 4.0f);
  EXPECT_EQ((*same).Y, 5.0f);
  r = nullptr;
  EXPECT_FALSE(r);
  // A choice between a reference and a pointer is a pointer.
  TSysVertex* chosen = r ? r : made;
  EXPECT_EQ(chosen, made);

  TSysEdge* edge = new TLargerEdge();
  TSysRef<TSysEdge, Compact> e(edge);
  EXPECT_EQ(e.Get(), edge);
  delete edge;
}

TEST(SysRef, BothFormsNameWhatTheyWereGiven) {
  ExpectRoundTrips<true>();
  ExpectRoundTrips<false>();
  EXPECT_EQ(sizeof(TSysRef<TSysVertex, true>), 4u);
  EXPECT_EQ(sizeof(TSysRef<TSysVertex, false>), sizeof(void*));
}

// Where references are compact, every record the model makes lies in the
// range, so that none takes an entry of the table of outside addresses.
TEST(SysRef, RecordsTheModelMakesLieInTheRange) {
  if (!recordregion::kCompact) GTEST_SKIP() << "this build keeps plain pointers";
  TSysModel m;
  TSysVertex* a = m.AddVertexXYZ(-1, 0, 0, 0);
  TSysVertex* b = m.AddVertexXYZ(-1, 1, 0, 0);
  TSysVertex* c = m.AddVertexXYZ(-1, 0, 1, 0);
  TSysFacet* f = m.AddFacet(a, b, c);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  m.BuildEdgeList();
  for (const void* p :
       {static_cast<const void*>(a), static_cast<const void*>(f), static_cast<const void*>(m.EdgeList->First)})
    EXPECT_TRUE(recordregion::Holds(p));
  TSysEdge* edge = new TLargerEdge();
  EXPECT_TRUE(recordregion::Holds(edge));
  delete edge;
}

}  // namespace
