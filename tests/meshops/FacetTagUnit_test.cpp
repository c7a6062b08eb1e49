// Facet tags and the 4-vector products.

#include <gtest/gtest.h>

#include "meshops/FacetTagUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

// A facet's tag is its Index field. The calls on the empty model only have to get through without
// a facet to visit.
TEST(FacetTags, SetSelectClear) {
  TSysModel empty;
  SetFacetTags(&empty, 5);
  SelectFacetsWithOtherTag(&empty, 5);

  TSysModel m;
  meshfix::MakeTetrahedron(m);
  // Starting with vfSelected and another bit set shows that neither tagging nor a selection that
  // finds no differing tag resets Flags.
  meshfix::FacetAt(m, 0)->Flags = vfSelected | 0x40;
  SetFacetTags(&m, -1);
  SelectFacetsWithOtherTag(&m, -1);
  EXPECT_EQ(meshfix::FacetAt(m, 0)->Flags, vfSelected | 0x40) << "existing bits stay";
  for (int i = 1; i < 4; ++i) EXPECT_EQ(meshfix::FacetAt(m, i)->Flags, 0u) << "same tag: nothing selected";

  // Facet 2 now differs from the tag -1 the others carry, so it alone gets selected.
  meshfix::FacetAt(m, 2)->Index = 3;
  SelectFacetsWithOtherTag(&m, -1);
  EXPECT_EQ(meshfix::FacetAt(m, 2)->Flags, vfSelected);
  EXPECT_EQ(meshfix::FacetAt(m, 1)->Flags, 0u);

  ClearFacetTags(&m);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(meshfix::FacetAt(m, i)->Index, 0);
}

TEST(FourVectorProducts, IdentityAndTranslation) {
  TMatrix4x4f id{};
  for (int i = 0; i < 4; ++i) id[i][i] = 1;
  const TVector4f v{1, 2, 3, 1};
  for (const TVector4f& r : {MatrixVectorProduct4(id, v), VectorMatrixProduct4(v, id)}) {
    EXPECT_EQ(r.X, 1.0f);
    EXPECT_EQ(r.Y, 2.0f);
    EXPECT_EQ(r.Z, 3.0f);
    EXPECT_EQ(r.W, 1.0f);
  }

  TMatrix4x4f t = id;
  // The first index is the row, so the translation sits in column 3 and the matrix-times-column
  // product adds it: X = 1 + 10 * 1 = 11.
  t[0][3] = 10;
  t[1][3] = 20;
  t[2][3] = 30;
  TVector4f mv = MatrixVectorProduct4(t, v);
  EXPECT_EQ(mv.X, 11.0f);
  EXPECT_EQ(mv.Y, 22.0f);
  EXPECT_EQ(mv.Z, 33.0f);
  EXPECT_EQ(mv.W, 1.0f);
  TVector4f vm = VectorMatrixProduct4(v, t);
  EXPECT_EQ(vm.X, 1.0f);
  EXPECT_EQ(vm.Y, 2.0f);
  EXPECT_EQ(vm.Z, 3.0f);
  // As a row vector, v meets column 3 only in W: 10 + 40 + 90 + 1 = 141.
  EXPECT_EQ(vm.W, 1 * 10 + 2 * 20 + 3 * 30 + 1.0f) << "the translation column lands in W";
}

}  // namespace
