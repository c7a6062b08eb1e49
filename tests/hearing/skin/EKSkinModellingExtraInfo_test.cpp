// The volume the hearing-shell skin shows as extra information: none up to
// step 5, then the inner shell cut by the electronics plane, and from step
// 10 the cavity of the shell cut the same way, each against Open3D's volume
// of the same half.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/PModelFeatureUnit.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

class TExtraInfoItemData : public TObject {};

// An icosphere of the radius, its facets outward or, inverted, inward.
void AddSphere(TSysModel& m, float radius, bool inward) {
  TSysModel unit;
  meshfix::MakeSphere(unit, 3);
  std::map<const TSysVertex*, TSysVertex*> of;
  for (TSysVertex* v : unit.Vertices) of[v] = m.AddVertex(VectorScale3f(v->Position(), radius));
  for (TSysFacet* f : unit.Facets) {
    TSysVertex* a = of[f->Vertex[0]];
    TSysVertex* b = of[f->Vertex[1]];
    TSysVertex* c = of[f->Vertex[2]];
    if (inward)
      m.AddFacet(a, c, b);
    else
      m.AddFacet(a, b, c);
  }
}

// Open3D's volume of the mesh's half below y = 0, capped.
double Open3DHalfVolume(const std::string& stl, const std::string& out) {
  const std::string command = "/usr/bin/python3 '" + testsupport::SourcePath("tests/hearing/skin/cut_volume_check.py") +
                              "' '" + stl + "' > '" + out + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << "needs Debian's python3-open3d and python3-numpy";
  double volume = -1;
  if (FILE* in = std::fopen(out.c_str(), "r")) {
    if (std::fscanf(in, "%lf", &volume) != 1) volume = -1;
    std::fclose(in);
  }
  return volume;
}

TEST(ModellingExtraInfo, TheVolumesOfBothPhasesEqualOpen3DsAndEarlyStepsHaveNone) {
  TTempDir dir;
  TAssyForm document;
  auto owned = std::make_unique<TekSkinModelling>();
  TekSkinModelling* skin = owned.get();
  document.SetSkin(std::move(owned));

  // "model 92" holds the inner shell; the model node after "Shell Feature"
  // the shell with its cavity.
  auto inner = std::make_unique<TPModelFeature>(&document);
  AddSphere(*inner->GetModel(), 10, /*inward=*/false);
  inner->GetModel()->SaveToSTLFile(dir.File("inner.stl"), nullptr);
  document.FeatureTree.Add(nullptr, "model 92")->SetData(inner.release());
  document.FeatureTree.Add(nullptr, "Shell Feature")->SetData(new TExtraInfoItemData);
  auto shell = std::make_unique<TPModelFeature>(&document);
  AddSphere(*shell->GetModel(), 12, /*inward=*/false);
  AddSphere(*shell->GetModel(), 8, /*inward=*/true);
  TSysModel cavity;
  AddSphere(cavity, 8, /*inward=*/false);
  cavity.SaveToSTLFile(dir.File("cavity.stl"), nullptr);
  document.FeatureTree.Add(nullptr, "Model 99")->SetData(shell.release());
  skin->BindTreeItems();

  skin->FCurrentStep = 3;
  skin->UpdateExtraInfo();
  EXPECT_EQ(skin->FNotAvailableText, "N/A");

  const struct {
    uint8_t Step;
    const char* Stl;
  } phases[] = {{7, "inner.stl"}, {12, "cavity.stl"}};
  for (const auto& phase : phases) {
    SCOPED_TRACE(static_cast<int>(phase.Step));
    skin->FCurrentStep = phase.Step;
    skin->UpdateExtraInfo();
    const std::string& text = skin->FNotAvailableText;
    ASSERT_NE(text.find(" mm\u00b3"), std::string::npos) << text;
    const double ours = std::stod(text);
    const double open3d = Open3DHalfVolume(dir.File(phase.Stl), dir.File("volume.txt"));
    ASSERT_GT(open3d, 0);
    EXPECT_NEAR(ours, open3d, open3d * 0.005) << text;
  }
  // Back to the early steps: none again.
  skin->FCurrentStep = 2;
  skin->UpdateExtraInfo();
  EXPECT_EQ(skin->FNotAvailableText, "N/A");
}

}  // namespace
