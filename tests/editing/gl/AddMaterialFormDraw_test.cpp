// The add/remove-material form's drawing read back from an off-screen view:
// in the hearing-shell skin's "Add Material" step it shows the collisions
// found by the skin's transform steps, and nothing in view mode, in another
// step or another edition.

#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>
#include <map>
#include <memory>
#include <string>

#include "EditorDrawFixtures.h"
#include "editing/qt/OAddMaterialFeatureFormUnit.h"
#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/DocumentSkinUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/HearingShellPlacementUnit.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "geometry/SectionFixtures.h"
#include "meshops/puCollisionBaseComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "support/TempDir.h"
#include "view/ExpressionEval.h"

namespace {

// A skin the test can steer: the form finds its step through NamedItem and its mode through
// GetViewMode, and the test changes Items and ViewMode between pictures. The button and step calls
// do nothing.
class TStandInShellSkin : public TDocumentSkin, public IHearingShellPlacement {
 public:
  TFeatureTreeItem* NamedItem(std::string_view name) const override {
    // The transparent comparison of the map lets a string_view be looked up without building a
    // string; an unknown name gives null.
    const auto it = Items.find(name);
    return it == Items.end() ? nullptr : it->second;
  }
  bool GetSimplifiedMode() const override { return false; }
  void SetPlacementChanged(bool) override {}
  void SetGlobalChanged(bool) override {}
  void PressViewButton() override {}
  bool GetViewMode() const override { return ViewMode; }
  void PressPlacementButton(TPlacementPart) override {}
  void GoToProcessStep(uint8_t) override {}

  // The items are only pointed at here; they belong to the document's feature tree.
  std::map<std::string, TFeatureTreeItem*, std::less<>> Items;
  bool ViewMode = false;
};

// Yellow: red and green well above blue.
int Yellow(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      // The comparison adds 1 or 0. For example (200, 200, 100) counts, while white and grey do
      // not, as their blue is as high as the rest.
      n += c.red() > c.blue() + 80 && c.green() > c.blue() + 80;
    }
  return n;
}

}  // namespace

// One condition is changed at a time from a state that draws, so each empty picture has a single
// cause.
TEST(AddMaterialFormDraw, TheShellStepShowsTheTransformStepsCollisions) {
  drawfix::TFormTestScope scope;
  RegisterPartAndSourceForms();
  RegisterAddMaterialForm();
  RegisterTransformForm();
  const TGlobalMordanaProperty saved = GlobalMordanaProperty();
  GlobalMordanaProperty().Edition = 1;
  TTempDir dir;
  {
    // The inner block ends the view and its document while the temporary directory still exists
    // and before the global settings are put back.
    drawfix::TEditorDrawView view(160, 1);
    TDrawingDocument& doc = view.Document();
    doc.InitFeatureTree();
    TSysModel tube;
    sectionfix::MakeCylinder(tube, 5.0f, 10.0f, 11, 32, /*capped=*/true);
    tube.SaveToSTLFile(dir.File("tube.stl"), nullptr);
    auto* file = doc.AddFileFeatureForm(dir.File("tube.stl"));
    // The file's form is the parent; the model that both features are inserted on is its first
    // child in the tree.
    TFeatureTreeItem* model = GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
    auto* transform =
        dynamic_cast<TOTransformFeatureForm*>(doc.InsertFeature(afOTransform, model, "NONE", false, false, true));
    auto* form =
        dynamic_cast<TOAddMaterialFeatureForm*>(doc.InsertFeature(afOAddMaterial, model, "NONE", false, false, true));
    ASSERT_NE(transform, nullptr);
    ASSERT_NE(form, nullptr);
    auto owned = std::make_unique<TStandInShellSkin>();
    // The plain pointer is taken before the move, which leaves the unique_ptr empty; the test goes
    // on changing the skin through it.
    TStandInShellSkin* skin = owned.get();
    doc.SetSkin(std::move(owned));
    skin->Items["Add Material"] = form->GetTreeItem();
    skin->Items["Transform Transducer"] = transform->GetTreeItem();
    // One collision segment across the middle of the view.
    auto* segment = new TpuFacetIntersect();
    // The segment is put straight into the transform step's result, so the picture does not depend
    // on a collision search.
    segment->StartPoint = {-30, 0, 0};
    segment->EndPoint = {30, 0, 0};
    transform->Collision().Component.GetIntersections().Add(segment);

    const auto draw = [form] { form->OpenGLDraw(0); };
    const int shown = Yellow(RenderOffscreen(view.View(), draw, "add-material-collisions"));
    // Without a clear count here, the zeros below would prove nothing.
    EXPECT_GT(shown, 100);
    EXPECT_EQ(Yellow(RenderOffscreen(view.View(), [form] { form->OpenGLDraw(1); })), 0) << "opaque pass only";
    skin->ViewMode = true;
    EXPECT_EQ(Yellow(RenderOffscreen(view.View(), draw)), 0) << "view mode";
    skin->ViewMode = false;
    // The step's name now leads to the model's item, so the form is no longer the one the step
    // belongs to.
    skin->Items["Add Material"] = model;
    EXPECT_EQ(Yellow(RenderOffscreen(view.View(), draw)), 0) << "another step";
    skin->Items["Add Material"] = form->GetTreeItem();
    GlobalMordanaProperty().Edition = 15;
    EXPECT_EQ(Yellow(RenderOffscreen(view.View(), draw)), 0) << "another edition";
    GlobalMordanaProperty().Edition = 1;
    // With every condition back, the count must be the same as at first: the empty pictures came
    // from the conditions, and the segment was not lost on the way.
    EXPECT_EQ(Yellow(RenderOffscreen(view.View(), draw)), shown);
  }
  GlobalMordanaProperty() = saved;
}
