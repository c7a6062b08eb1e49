// The hearing-shell electronics form's handles read back from an off-screen
// view: three spheres in their own colours around the part, the dragged one
// yellow, none for a form the skin did not bind.

#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <map>
#include <memory>
#include <string>

#include "EditorDrawFixtures.h"
#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/DocumentSkinUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/HearingShellPlacementUnit.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "meshops/OffsetFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/TempDir.h"

namespace {

class TStandInPlacementSkin : public TDocumentSkin, public IHearingShellPlacement {
 public:
  TFeatureTreeItem* NamedItem(std::string_view name) const override {
    const auto it = Items.find(name);
    return it == Items.end() ? nullptr : it->second;
  }
  bool GetSimplifiedMode() const override { return true; }
  void SetPlacementChanged(bool) override {}
  void SetGlobalChanged(bool) override {}
  void PressViewButton() override {}
  bool GetViewMode() const override { return false; }
  void PressPlacementButton(TPlacementPart) override {}
  void GoToProcessStep(uint8_t) override {}
  std::map<std::string, TFeatureTreeItem*, std::less<>> Items;
};

int HandlePixels(const QImage& img, int r, int g, int b) { return drawfix::NearColour(img, r, g, b, 40); }

}  // namespace

TEST(TransformFormShellDraw, TheElectronicsHandlesShowInTheirColours) {
  drawfix::TFormTestScope scope;
  RegisterPartAndSourceForms();
  RegisterTransformForm();
  const TGlobalMordanaProperty saved = GlobalMordanaProperty();
  GlobalMordanaProperty().Edition = 1;
  GlobalMordanaProperty().UserLevel = 0;
  GlobalMordanaProperty().AutoRebuild = false;
  TTempDir dir;
  {
    drawfix::TEditorDrawView view(160, 8, /*accelerated=*/false);
    drawfix::LookDownZ(view.View().View());
    TDrawingDocument& doc = view.Document();
    doc.InitFeatureTree();
    TSysModel cube;
    offsetfix::MakeGridCube(cube, 2, 1.0f);
    cube.SaveToSTLFile(dir.File("cube.stl"), nullptr);
    auto* file = doc.AddFileFeatureForm(dir.File("cube.stl"));
    TFeatureTreeItem* model = GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
    auto* form =
        dynamic_cast<TOTransformFeatureForm*>(doc.InsertFeature(afOTransform, model, "NONE", false, false, true));
    ASSERT_NE(form, nullptr);
    auto owned = std::make_unique<TStandInPlacementSkin>();
    TStandInPlacementSkin* skin = owned.get();
    doc.SetSkin(std::move(owned));
    skin->Items["Transform Electronics"] = form->GetTreeItem();
    doc.EditItem(form->GetTreeItem());
    ASSERT_TRUE(form->isVisible());

    const auto draw = [form] { form->OpenGLDraw(0); };
    const QImage shown = RenderOffscreen(view.View(), draw, "transform-shell-handles");
    // The y handle blue, the x handle purple; the z handle points at the eye.
    EXPECT_GT(HandlePixels(shown, 0, 0, 255), 20);
    EXPECT_GT(HandlePixels(shown, 128, 0, 128), 20);
    EXPECT_EQ(HandlePixels(shown, 255, 255, 0), 0);
    // The grey arrows beside the handles.
    EXPECT_GT(HandlePixels(shown, 128, 128, 128), 20);
    // Dragging the y handle turns it yellow.
    ASSERT_TRUE(form->ShellMouseDown({0, 3, 50}, {0, 0, -1}));
    ASSERT_EQ(form->ShellDrag().Handle, shY);
    const QImage dragged = RenderOffscreen(view.View(), draw, "transform-shell-handles-dragged");
    EXPECT_GT(HandlePixels(dragged, 255, 255, 0), 20);
    EXPECT_EQ(HandlePixels(dragged, 0, 0, 255), 0);
    // The x and z handles' arrows keep their way while the y handle moves.
    EXPECT_NEAR(HandlePixels(dragged, 128, 128, 128), HandlePixels(shown, 128, 128, 128), 5);
    form->ShellMouseUp();

    // Place by plane on the cube's front: the three points blue, the one
    // taken for a drag yellow until the button comes up.
    skin->Items["Model 58"] = model;
    form->BtnByPlane->click();
    for (const TVector3f at : {TVector3f{0.5f, 0.5f, 50}, TVector3f{-0.5f, 0.3f, 50}, TVector3f{0, -0.5f, 50}})
      ASSERT_TRUE(form->ShellMouseDown(at, {0, 0, -1}));
    ASSERT_EQ(form->PlaceByPlanePointCount(), 3);
    const QImage points = RenderOffscreen(view.View(), draw, "transform-shell-plane-points");
    EXPECT_GT(HandlePixels(points, 0, 0, 255), 20);
    EXPECT_EQ(HandlePixels(points, 255, 255, 0), 0);
    ASSERT_TRUE(form->ShellMouseDown({0.5f, 0.5f, 50}, {0, 0, -1}));
    ASSERT_EQ(form->PlaceByPlaneDraggedPoint(), 0);
    EXPECT_GT(HandlePixels(RenderOffscreen(view.View(), draw, "transform-shell-plane-point-dragged"), 255, 255, 0), 20);
    form->ShellMouseUp();
    EXPECT_EQ(HandlePixels(RenderOffscreen(view.View(), draw), 255, 255, 0), 0);
    form->BtnPlaceByPlaneCancel->click();
    // A form the skin did not bind draws no handles.
    skin->Items.clear();
    const QImage unbound = RenderOffscreen(view.View(), draw);
    EXPECT_EQ(HandlePixels(unbound, 128, 0, 128), 0);
    EXPECT_EQ(HandlePixels(unbound, 128, 128, 128), 0);
    form->BtnCancel->click();
  }
  GlobalMordanaProperty() = saved;
}
