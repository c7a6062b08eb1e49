// The Spline Cut form's cut line under the hearing-shell skin: the skin's
// spline copy is marked built and its model node shows a thin green tube
// along the cut spline, found through the skin's binding in either naming
// scheme; nothing happens without the skin's items or in another edition.

#include <gtest/gtest.h>
#include <QPushButton>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "editing/qt/EditingFormFixtures.h"
#include "editing/qt/OSplineCutFeatureFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "meshops/HoleFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Color.h"

namespace {

class SplineCutUnderTheSkin : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    RegisterSplineCutForm();
    TDocumentFormTest::SetUp();
    GlobalMordanaProperty().Edition = 1;
    holefix::MakeRoundSphere(sphere, 4, 10.0f);
    sphere.SaveToSTLFile(dir.File("sphere.stl"), nullptr);
    form = Insert<TOSplineCutFeatureForm>(afOSplineCut, OpenFile(dir.File("sphere.stl")));
    auto owned = std::make_unique<TekSkinModelling>();
    skin = owned.get();
    doc.SetSkin(std::move(owned));
  }
  // The spline view's copy source and its model node under the given texts.
  void AddSplineView(const std::string& copyText, const std::string& nodeText) {
    IFeatureInterface* copy =
        GetFeatureInterface(doc.AddFeature(afSCopy, nullptr, "Copy", /*asChild=*/false, /*ensureOutput=*/false));
    ASSERT_NE(copy, nullptr);
    copyItem = copy->GetTreeItem();
    copyItem->SetText(copyText);
    doc.AddFeature(afPModel, copyItem, "Model", /*asChild=*/true, /*ensureOutput=*/false);
    ASSERT_NE(copyItem->GetFirstChild(), nullptr);
    copyItem->GetFirstChild()->SetText(nodeText);
    copy->SetState(rsNeedsRebuild);
    skin->BindTreeItems();
  }
  TSysModel* Display() { return doc.GetItemModel(copyItem->GetFirstChild()); }
  // Five balls around the cap above z = 7, closed into the cut spline.
  // Laid in the open form, as the user lays them.
  void CutCap() {
    doc.EditItem(form->GetTreeItem());
    ASSERT_TRUE(form->isVisible());
    const float r = std::sqrt(100.0f - 49.0f);
    for (int i = 0; i < 5; ++i) {
      const float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / 5 + 0.1f;
      const TVector3f n = VectorNormalize3f({r * std::cos(a), r * std::sin(a), 7.0f});
      ASSERT_TRUE(form->Operation().AddBall(VectorScale3f(n, 30.0f), VectorScale3f(n, -1.0f)));
    }
    ASSERT_TRUE(form->Operation().CloseLoop(form->DragParameter()));
  }

  TSysModel sphere;
  TOSplineCutFeatureForm* form = nullptr;
  TekSkinModelling* skin = nullptr;
  TFeatureTreeItem* copyItem = nullptr;
};

TEST_F(SplineCutUnderTheSkin, AHiddenRebuildShowsTheCutLineOnTheSkinsSplineNode) {
  for (const char* copyText : {"Copy Spline", "Copy 5"}) {
    SCOPED_TRACE(copyText);
    AddSplineView(copyText, "Model 36");
    CutCap();
    // OK hides the form, which shows the line; a later hidden rebuild
    // shows it again.
    form->BtnOKClick();
    ASSERT_FALSE(form->isVisible());
    ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
    EXPECT_EQ(GetItemFeatureInterface(copyItem)->GetState(), rsBuilt);
    EXPECT_GT(Display()->Facets.Count, 0);
    GetItemFeatureInterface(copyItem)->SetState(rsNeedsRebuild);
    Display()->Clear();
    form->Rebuild();
    ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
    EXPECT_EQ(GetItemFeatureInterface(copyItem)->GetState(), rsBuilt);
    TSysModel* line = Display();
    ASSERT_NE(line, nullptr);
    EXPECT_GT(line->Facets.Count, 0);
    EXPECT_EQ(line->Color, static_cast<uint32_t>(RGBColor(0, 128, 0)));
    EXPECT_EQ(line->TransparencyLevel, 0);
    // A tube of diameter 0.1 round the cut at z = 7 on the sphere of 10.
    float zMin = 1e9f, zMax = -1e9f, rMax = 0;
    for (TSysVertex* v : line->Vertices) {
      zMin = std::min(zMin, v->Position().Z);
      zMax = std::max(zMax, v->Position().Z);
      rMax = std::max(rMax, VectorLength3f(v->Position()));
    }
    EXPECT_GT(zMin, 5.0f);
    EXPECT_LT(zMax, 9.0f);
    EXPECT_LT(rMax, 10.2f);

    // Without a cut spline the node is emptied.
    doc.EditItem(form->GetTreeItem());
    form->BtnClearClick();
    form->BtnCancel->click();
    EXPECT_EQ(Display()->Facets.Count, 0);
    doc.DeleteItem(copyItem);
  }
}

TEST_F(SplineCutUnderTheSkin, NothingChangesWithoutTheSkinsItemsOrInAnotherEdition) {
  struct TCase {
    const char* Copy;
    const char* Node;
    int32_t Edition;
  };
  // The node under another text, the copy under another text, edition 0.
  for (const TCase c :
       {TCase{"Copy Spline", "Model 35", 1}, TCase{"Copy 6", "Model 36", 1}, TCase{"Copy Spline", "Model 36", 0}}) {
    SCOPED_TRACE(std::string(c.Copy) + "/" + c.Node + "/" + std::to_string(c.Edition));
    GlobalMordanaProperty().Edition = c.Edition;
    AddSplineView(c.Copy, c.Node);
    CutCap();
    form->BtnOKClick();
    form->Rebuild();
    EXPECT_EQ(GetItemFeatureInterface(copyItem)->GetState(), rsNeedsRebuild);
    EXPECT_EQ(Display()->Facets.Count, 0);
    doc.EditItem(form->GetTreeItem());
    form->BtnClearClick();
    form->BtnCancel->click();
    doc.DeleteItem(copyItem);
  }
}

}  // namespace
