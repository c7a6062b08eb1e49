// The scratch guard gives back what a run borrowed, also when the run
// throws, and frees the work objects of the vertices the run deletes.

#include <gtest/gtest.h>

#include <stdexcept>

#include "meshops/MeshWorkScratch.h"
#include "meshops/VertexTypeDataUnit.h"
#include "model/core/MeshFixtures.h"

namespace {

// Counts the live work objects, so that a leak or a double free shows.
struct TCountedData : TVertexTypeDataVertex {
  TCountedData() { ++Live; }
  ~TCountedData() override { --Live; }
  static inline int Live = 0;
};

TEST(MeshWorkScratch, EverythingBorrowedComesBackOnEveryExit) {
  TSysModel m;
  meshfix::MakeSphere(m, 1);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  int heard = 0;
  m.OnVertexRemoving = [&](TSysVertex*) { ++heard; };
  try {
    TMeshWorkScratch scratch(&m);
    scratch.AttachVertexData<TCountedData>();
    scratch.BorrowVertexMarks(wfMark40);
    scratch.BorrowFacetMarks(wfMark80);
    scratch.BorrowFacetTags(-1);
    scratch.BorrowFacetObjects();
    EXPECT_EQ(TCountedData::Live, 42);
    for (TSysVertex* v : m.Vertices) v->Flags |= wfMark40;
    for (TSysFacet* f : m.Facets) {
      f->Flags |= wfMark80;
      EXPECT_EQ(f->Index, -1);
      f->SetOwnedObject(new TCountedData());
    }
    m.DeleteVertex(m.Vertices.First, /*DeleteIsolated=*/true);
    EXPECT_EQ(heard, 1) << "the model's own handler still hears";
    EXPECT_EQ(TCountedData::Live, 41 + m.Facets.Count);
    throw std::runtime_error("cancelled");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(TCountedData::Live, 0);
  for (TSysVertex* v : m.Vertices) {
    EXPECT_EQ(v->LinkTarget, nullptr);
    EXPECT_EQ(v->Flags & wfMark40, 0u);
  }
  for (TSysFacet* f : m.Facets) {
    EXPECT_EQ(f->Flags & wfMark80, 0u);
    EXPECT_EQ(f->Index, 0);
    EXPECT_EQ(f->GetOwnedObject(), nullptr);
  }
  m.DeleteVertex(m.Vertices.First, /*DeleteIsolated=*/true);
  EXPECT_EQ(heard, 2) << "the handler is the model's again";
}

}  // namespace
