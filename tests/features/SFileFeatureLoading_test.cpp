// The load-file source reads through the model loader by extension: its
// LookForZ3 and SwapNormals settings reach the loader.

#include <gtest/gtest.h>

#include "features/AssyFormUnit.h"
#include "features/PModelFeatureUnit.h"
#include "features/SFileFeatureUnit.h"
#include "formats/lyFileFormatUnit.h"
#include "formats/wyCompressionComponentA.h"
#include "model/core/MeshFixtures.h"
#include "platform/MessageSink.h"
#include "support/TempDir.h"

namespace {

TEST(SFileFeatureLoading, TheSettingsReachTheLoader) {
  TTempDir dir;
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  TAssyForm doc;
  doc.InitFeatureTree();
  TSysModel tetra, sphere;
  meshfix::MakeTetrahedron(tetra);
  meshfix::MakeSphere(sphere, 1);
  SavePLY(dir.File("cast.ply"), &tetra, nullptr);
  TwyCompressionComponentA z3;
  z3.LossLess = true;
  z3.SaveToFile(&sphere, dir.File("cast.z3"));

  TSFileFeature* source = doc.AddFileFeature(dir.File("cast.ply"));
  ASSERT_NE(source, nullptr);
  TSysModel* model = dynamic_cast<TPModelFeature*>(source->GetTreeItem()->GetFirstChild()->GetData())->GetModel();
  // Look for z3 is on after creation: the compressed twin wins.
  EXPECT_TRUE(source->GetRebuildSucceeded()) << sink.LastText();
  EXPECT_EQ(model->Facets.Count, 80);

  source->LookForZ3 = false;
  source->Rebuild();
  ASSERT_EQ(model->Facets.Count, 4);
  const float second = model->Facets.First->Vertex[1]->Y;
  source->SwapNormals = true;
  source->Rebuild();
  EXPECT_TRUE(source->GetRebuildSucceeded());
  // A flipped facet has its first two corners exchanged.
  EXPECT_EQ(model->Facets.First->Vertex[0]->Y, second);
}

}  // namespace
