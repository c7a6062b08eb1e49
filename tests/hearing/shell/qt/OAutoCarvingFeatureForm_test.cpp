// The auto carving form in a document whose shell (spheres of radius 10
// and 9) has a box pushed 0.5 mm into its inner wall: the links (five lines
// at most, a transform pairing with the last model, a drop on another tab
// of the shown form ignored, "C&lear All" dropping every dependant link),
// the rebuilds (carved, too deep with its message on the shown form, "Do
// not carve", a component failure restoring the input with its message),
// showing the form never carves, and the record: the five link pairs byte
// for byte and back in their slots after reopening.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QTabWidget>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "editing/qt/EditingFormFixtures.h"
#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "hearing/shell/OAutoCarvingOperationUnit.h"
#include "hearing/shell/qt/OAutoCarvingFeatureFormUnit.h"
#include "inspection/qt/ColorMapFormUnit.h"
#include "meshops/OffsetFixtures.h"
#include "meshops/ivAutoCarvingComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Gauge.h"
#include "platform/Streams.h"
#include "view/qt/ValueEdits.h"

namespace {

// Copies the four bytes out instead of casting the pointer, so the offset need not be aligned. The
// value comes in the machine's own byte order, and the caller must leave at least four bytes
// behind the offset.
int32_t AutoCarvingFormI32At(const std::vector<uint8_t>& file, size_t at) {
  int32_t v = 0;
  std::memcpy(&v, &file[at], 4);
  return v;
}

// The vertex positions as exact triples.
std::vector<std::array<float, 3>> AutoCarvingFormPositions(TSysModel& m) {
  // Keeps the order of the vertex list and does no rounding, so comparing two results also
  // compares vertex count and order. A shell that was left alone compares equal; one moved vertex
  // is enough to make it differ.
  std::vector<std::array<float, 3>> p;
  for (TSysVertex* v : m.Vertices) p.push_back({v->X, v->Y, v->Z});
  return p;
}

// Builds one document for the tests below: three nodes of the same box, the hollow shell, the
// carving form inserted on the shell and a transform form inserted at the last box. The tests link
// boxes and the transform through AddFeatureLink, rebuild, and compare Output() with Input().
class AutoCarvingForm : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    // Both form classes are registered before InsertFeature is asked to create them further down.
    RegisterAutoCarvingForm();
    RegisterTransformForm();
    TDocumentFormTest::SetUp();
    TSysModel shell, inner, box;
    offsetfix::MakeSphere10(shell, 4);
    offsetfix::MakeSphere10(inner, 4);
    // Scaling by 0.9 turns radius 10 into 9. The copy is flipped before it is appended, so that
    // its facets face the cavity and the two spheres bound a wall 1 thick.
    for (TSysVertex* v : inner.Vertices) v->SetPosition(VectorScale3f(v->Position(), 0.9f));
    inner.FlipNormals();
    shell.AppendModel(inner, false);
    shell.RecalcNormals(nullptr, true, true);
    // The shift by 9 along x sets the cube on the inner wall, where it reaches 0.5 into the
    // material. The tests rely on that depth: a limit of 0.3 refuses the carving and a limit of
    // 1.0 allows it.
    offsetfix::MakeGridCube(box, 4, 0.5f, [](const TVector3f& p) { return TVector3f{p.X + 9, p.Y, p.Z}; });
    box.RecalcNormals(nullptr, true, true);
    shell.SaveToSTLFile(dir.File("shell.stl"), nullptr);
    box.SaveToSTLFile(dir.File("box.stl"), nullptr);
    // The same file is opened three times, which gives three tree nodes of equal shape. The link
    // tests can therefore tell slots apart by node alone.
    for (int i = 0; i < 3; ++i) models.push_back(OpenFile(dir.File("box.stl")));
    shellNode = OpenFile(dir.File("shell.stl"));
    form = Insert<TOAutoCarvingFeatureForm>(afOAutoCarving, shellNode);
    transform =
        dynamic_cast<TOTransformFeatureForm*>(doc.InsertFeature(afOTransform, models[2], "NONE", false, false, true));
    // Drops whatever the setup reported, so that the message counts in the tests start at zero.
    messages.Clear();
  }
  // Looks in the dependants list of the linked item, not in the form's own slots, and so checks
  // the other end of the link. An item without a feature interface counts as not linked.
  bool DependsOn(TFeatureTreeItem* node) {
    IFeatureInterface* f = GetItemFeatureInterface(node);
    return f && f->GetDependants()->IndexOf(form->GetTreeItem()) >= 0;
  }
  TFeatureTreeItem* TransformNode() { return transform->GetTreeItem(); }
  // The input and the output of the form.
  TSysModel& Input() { return *doc.GetItemModel(shellNode); }
  // Asks the form again on each call, so a test holds no reference across a rebuild. The pointer
  // is not checked, so an output must exist before this is used.
  TSysModel& Output() { return *form->GetOutputModel(); }

  std::vector<TFeatureTreeItem*> models;
  TFeatureTreeItem* shellNode = nullptr;
  TOAutoCarvingFeatureForm* form = nullptr;
  TOTransformFeatureForm* transform = nullptr;
};

}  // namespace

TEST_F(AutoCarvingForm, ControlsStartAtTheirDefaults) {
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Auto Carving"));
  ASSERT_EQ(form->TC1->count(), 5);
  const char* tabs[] = {"Settings", "General", "Ref. models", "Diff Map", "DEBUG"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(form->TC1->tabText(i).toStdString(), tabs[i]) << i;
  // These values come from the form's controls. The component is looked at separately below.
  const TAutoCarvingSettings s = form->Settings();
  EXPECT_EQ(s.Radius, 4.0f);
  EXPECT_TRUE(s.AutoRadius);
  EXPECT_EQ(s.AutoRadiusFactor, 3.0f);
  EXPECT_EQ(s.AmplitudeFactor, 1.1f);
  EXPECT_EQ(s.MaxRemove, 1.0f);
  EXPECT_EQ(s.MaxAngleDegrees, 90.0f);
  EXPECT_EQ(s.Method, 3);
  EXPECT_FALSE(s.CutFacets);
  EXPECT_TRUE(s.Iterate);
  EXPECT_FALSE(s.RefineMesh);
  EXPECT_FALSE(s.DoNotCarve);
  EXPECT_EQ(s.AcceptDistance, 0.1f);
  EXPECT_EQ(s.MaxDistance, 0.5f);
  EXPECT_EQ(s.LimitDistance, 2.0f);
  EXPECT_TRUE(form->ChBoxDiffMapEnabled->isChecked());
  EXPECT_TRUE(form->ChBoxDetailed->isChecked());
  EXPECT_TRUE(form->ChBoxAutoScale->isChecked());
  EXPECT_EQ(form->ComboBoxRemove->itemText(2), QStringLiteral("Point projected to facet"));
  // The components as the form sets them up.
  EXPECT_EQ(form->Operation().Carving().GetMethod(), 2);
  // Before a rebuild the component does not yet match the controls: it has method 2, refining on
  // and iterating off, where Settings() gives 3, off and on.
  EXPECT_TRUE(form->Operation().Carving().RefineMesh);
  EXPECT_FALSE(form->Operation().Carving().Iterate);
  EXPECT_FALSE(form->GetHasBeenCarved());
  EXPECT_TRUE(IsFeatureClassRegistered(FeatureClassName(afOAutoCarving)));
  for (const int tab : {TOAutoCarvingFeatureForm::tabSettings, TOAutoCarvingFeatureForm::tabDiffMap,
                        TOAutoCarvingFeatureForm::tabDebug}) {
    form->TC1->setCurrentIndex(tab);
    editfix::SaveShot(*form, "auto-carving-form-tab" + std::to_string(tab) + ".png");
  }
}

// Runs a table of drop sequences on one form. Each case begins with the clear button, so no link
// carries over from the case before.
TEST_F(AutoCarvingForm, LinkCases) {
  struct TCase {
    const char* what;
    std::vector<int> drops;  // model index, or -1 for the transform
    bool shown;
    int tab;
    int lines;
    int references;
    int transformSlot;  // -1: none
  };
  // In the first case drops 0, 1, 2, 0, 1 fill the five slots and the last two find no room; the
  // same model may take several slots. In the second, two models and one transform make 3 lines
  // but 2 references, with the transform in slot 1.
  const TCase cases[] = {
      {"five lines then further drops ignored", {0, 1, 2, 0, 1, 2, 0}, false, 0, 5, 5, -1},
      {"a transform pairs with the second of two models", {0, 1, -1}, false, 0, 3, 2, 1},
      {"a transform before any model is ignored", {-1, 0}, false, 0, 1, 1, -1},
      {"a drop on another tab of the shown form ignored",
       {0, 1},
       true,
       TOAutoCarvingFeatureForm::tabSettings,
       0,
       0,
       -1},
      {"the shown form takes drops on its reference tab",
       {0, -1},
       true,
       TOAutoCarvingFeatureForm::tabRefModels,
       2,
       1,
       0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    form->BtnClearClick();
    if (c.shown) {
      // A hidden form takes drops whatever its tab is, so the tab matters just for the cases that
      // show the form first.
      doc.EditItem(form->GetTreeItem());
      form->TC1->setCurrentIndex(c.tab);
    }
    for (int d : c.drops) form->AddFeatureLink(d < 0 ? TransformNode() : models[size_t(d)]);
    EXPECT_EQ(form->ListBoxRefModels->count(), c.lines);
    EXPECT_EQ(form->ReferenceCount(), c.references);
    // Checks all slots, not just the expected one. With transformSlot at -1 no slot matches, so
    // each must be empty.
    for (int slot = 0; slot < TOAutoCarvingFeatureForm::kMaxReferences; ++slot)
      EXPECT_EQ(form->TransformItem(slot), slot == c.transformSlot ? TransformNode() : nullptr) << slot;
    // The drops after the loop set no tab and would be ignored by a form still shown on another
    // one.
    if (c.shown) form->hide();
  }
  // "C&lear All" drops every dependant link.
  form->BtnClearClick();
  // The links are first proved to exist; otherwise the check after clearing would also pass if no
  // drop had been taken.
  for (TFeatureTreeItem* item : {models[0], models[1], TransformNode()}) form->AddFeatureLink(item);
  ASSERT_TRUE(DependsOn(models[0]) && DependsOn(models[1]) && DependsOn(TransformNode()));
  form->BtnClearClick();
  EXPECT_FALSE(DependsOn(models[0]) || DependsOn(models[1]) || DependsOn(TransformNode()));
  EXPECT_EQ(form->ListBoxRefModels->count(), 0);
  EXPECT_EQ(form->ReferenceCount(), 0);
}

// Three rebuilds of the same form follow one another, and each starts from the settings the
// previous one left. The input positions are taken once, before the first.
TEST_F(AutoCarvingForm, RebuildCarvesOrLeavesTheShellAsItWas) {
  form->AddFeatureLink(models[0]);
  const auto input = AutoCarvingFormPositions(Input());
  // Hidden: carved, no message; the carving's share of the document's
  // gauge ends at the gauge's end.
  doc.GetGauge()->SetMinValue(0);
  // The range 0 .. 50 and the progress of 20 are chosen to show up in the component: without the
  // reset the carving would start at 20 instead of 0, and its end must be 50.
  doc.GetGauge()->SetMaxValue(50);
  doc.GetGauge()->SetProgress(20);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_TRUE(form->GetHasBeenCarved());
  EXPECT_EQ(form->Operation().Carving().ProgressStart, 0) << "the gauge is reset first";
  EXPECT_EQ(form->Operation().Carving().ProgressEnd, 50);
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  EXPECT_NE(AutoCarvingFormPositions(Output()), input) << "the wall was pushed back";

  // Deeper than allowed, on the shown form: the message, the shell as it
  // was, and still a success.
  doc.EditItem(form->GetTreeItem());
  messages.Clear();
  // The limit of 0.3 lies below the box's depth of 0.5, so the carving is refused. That is not a
  // failed rebuild: the success flag stays true while the carved flag turns false.
  form->EditMaxRemove->SetValue(0.3);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded());
  EXPECT_EQ(doc.GetGauge()->GetMaxValue(), 100) << "the shown form's gauge runs 0 .. 100";
  EXPECT_EQ(form->Operation().Carving().ProgressEnd, 100);
  EXPECT_FALSE(form->GetHasBeenCarved());
  EXPECT_EQ(AutoCarvingFormPositions(Output()), input);
  ASSERT_EQ(messages.Count(), 1u);
  // Finding the text at position 0 means the message starts with it. The remaining digits of the
  // measured depth are left open.
  EXPECT_EQ(messages.LastText().rfind("Carving Distance (0.5", 0), 0u) << messages.LastText();
  EXPECT_EQ(Output().ColorFlags, 4) << "the difference map colours the shown output";

  // Measure only.
  messages.Clear();
  // With the limit back above 0.5 the depth no longer stops the run, so the unchanged positions
  // must come from the check box.
  form->EditMaxRemove->SetValue(1.0);
  form->ChBoxDoNotCarve->setChecked(true);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded());
  // The flag is true here although no vertex moved, so it does not prove that output and input
  // differ.
  EXPECT_TRUE(form->GetHasBeenCarved());
  EXPECT_EQ(AutoCarvingFormPositions(Output()), input);
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  form->hide();
  EXPECT_EQ(Output().ColorFlags, 1);
}

// Here the rebuild itself fails, unlike the refusal for depth, which counts as a success. In both
// cases the output must equal the input.
TEST_F(AutoCarvingForm, ComponentFailureRestoresTheInputWithItsMessage) {
  // An open patch across the wall: no closed crossing.
  TSysModel patch;
  // Two triangles sharing a diagonal run from x = 8.5 to 9.5 and so pass through the inner wall
  // near x = 9. The patch has a free border, so its crossing with the wall ends there instead of
  // closing into a loop.
  TSysVertex* v[4] = {patch.AddVertex({8.5f, -1, -1}), patch.AddVertex({9.5f, -1, -1}), patch.AddVertex({9.5f, 1, 1}),
                      patch.AddVertex({8.5f, 1, 1})};
  patch.AddFacet(v[0], v[1], v[2]);
  patch.AddFacet(v[0], v[2], v[3]);
  patch.RecalcNormals(nullptr, true, true);
  patch.SaveToSTLFile(dir.File("patch.stl"), nullptr);
  form->AddFeatureLink(OpenFile(dir.File("patch.stl")));
  // A limit this high keeps the depth refusal out of the way, leaving the open crossing as the
  // reason for the failure.
  form->EditMaxRemove->SetValue(100000);
  const auto input = AutoCarvingFormPositions(Input());
  messages.Clear();
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(AutoCarvingFormPositions(Output()), input);
  EXPECT_EQ(messages.LastText(),
            "Unable to perform Auto Carving. Unable to determine closed intersections. Try to replace objects.");
}

TEST_F(AutoCarvingForm, ShowingTheFormNeverCarves) {
  form->AddFeatureLink(models[0]);
  form->Rebuild();
  ASSERT_TRUE(form->GetHasBeenCarved());
  // Showing the form after a carving must put the input back in the output and clear the carved
  // flag; a new carving takes another Rebuild.
  doc.EditItem(form->GetTreeItem());
  ASSERT_TRUE(form->isVisible());
  EXPECT_FALSE(form->GetHasBeenCarved());
  ASSERT_NE(form->GetInputModel(), nullptr);
  EXPECT_EQ(AutoCarvingFormPositions(Output()), AutoCarvingFormPositions(*form->GetInputModel()));
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  form->hide();
}

TEST_F(AutoCarvingForm, RecordHoldsTheFivePairsAndReadsThemBackInTheirSlots) {
  form->AddFeatureLink(models[0]);
  form->AddFeatureLink(models[1]);
  form->AddFeatureLink(TransformNode());
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  const size_t record = editfix::RecordAt(file, 3, 49);
  ASSERT_GT(record, 0u);
  uint16_t version = 0;
  std::memcpy(&version, &file[record + 10], 2);
  EXPECT_EQ(version, 1);
  // The pairs follow the form's component state, whose size is not fixed. The state is written
  // once more to a stream of its own just to learn that size.
  TMemoryStream stateStream;
  WriteComponentState(*form, stateStream);
  const size_t h = record + size_t(kTreeFileDataOffset), pairs = h + size_t(stateStream.GetSize());
  // The length field at record + 2 counts from the start of the record. The 40 bytes are five
  // pairs of two 4-byte indexes.
  EXPECT_EQ(size_t(AutoCarvingFormI32At(file, record + 2)),
            size_t(kTreeFileDataOffset) + size_t(stateStream.GetSize()) + 40);
  // Each pair is a model and its transform. The transform was dropped after the second model, so
  // it stands at index 3, which is byte 12 of the pairs; empty places hold 0.
  const int32_t want[10] = {
      models[0]->AbsoluteIndex(), 0, models[1]->AbsoluteIndex(), TransformNode()->AbsoluteIndex(), 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(AutoCarvingFormI32At(file, pairs + 4 * size_t(i)), want[i]) << i;

  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* again = editfix::FirstFormOf<TOAutoCarvingFeatureForm>(back);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->ReferenceCount(), 2);
  ASSERT_NE(again->ReferenceItem(0), nullptr);
  ASSERT_NE(again->ReferenceItem(1), nullptr);
  EXPECT_EQ(again->ReferenceItem(0)->AbsoluteIndex(), want[0]);
  EXPECT_EQ(again->ReferenceItem(1)->AbsoluteIndex(), want[2]);
  // The transform has to return to slot 1, so the empty place beside the first model must survive
  // the reading.
  EXPECT_EQ(again->TransformItem(0), nullptr);
  ASSERT_NE(again->TransformItem(1), nullptr);
  EXPECT_EQ(again->TransformItem(1)->AbsoluteIndex(), want[3]);
  EXPECT_EQ(again->ListBoxRefModels->count(), 3);
  // Cut before the pairs: an error, not a read past the record.
  std::vector<uint8_t> cut = file;
  // The length shrinks by 8, the size of one pair, and the record's last 8 bytes leave the file
  // with it. What follows the record thus still starts where the length says, and the short pair
  // list is the damage to be noticed.
  const auto length = uint32_t(AutoCarvingFormI32At(file, record + 2) - 8);
  std::memcpy(&cut[record + 2], &length, 4);
  cut.erase(cut.begin() + long(record + length), cut.begin() + long(record + length + 8));
  TAssyForm damaged;
  damaged.InitFeatureTree();
  EXPECT_FALSE(ReadTreeFileBytes(damaged, cut, GlobalMordanaProperty(), "test").Complete);
}

TEST_F(AutoCarvingForm, ShowOriginalAndAPressWithoutAReference) {
  doc.EditItem(form->GetTreeItem());
  // No reference is linked yet, so the press has nothing to work on and must answer with the
  // message. The same press after a link, at the end of the test, must stay silent.
  form->MouseDown(mbLeft, TShiftState{ssLeft}, 10, 10);
  EXPECT_EQ(messages.LastText(), TOAutoCarvingFeatureForm::kNoReferenceText);
  TFeatureTreeItem* below = NearestModelNode(form->GetTreeItem(), +1);
  ASSERT_NE(below, nullptr);
  // Holding the button swaps visibility between the input node and the model node below the form;
  // releasing it swaps them back.
  form->BtnShowOriginalMouseDown();
  EXPECT_TRUE(form->ShowingOriginal());
  EXPECT_TRUE(GetItemFeatureInterface(shellNode)->GetVisible());
  EXPECT_FALSE(GetItemFeatureInterface(below)->GetVisible());
  form->BtnShowOriginalMouseUp();
  EXPECT_FALSE(GetItemFeatureInterface(shellNode)->GetVisible());
  EXPECT_TRUE(GetItemFeatureInterface(below)->GetVisible());
  messages.Clear();
  form->AddFeatureLink(models[0]);
  // A shown form takes drops on this tab, so the link is given again after the switch.
  form->TC1->setCurrentIndex(TOAutoCarvingFeatureForm::tabRefModels);
  form->AddFeatureLink(models[0]);
  form->MouseDown(mbLeft, TShiftState{ssLeft}, 10, 10);
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  form->hide();
}

TEST_F(AutoCarvingForm, DifferenceMapBoxColoursTheOutputOrNot) {
  // Linked while the form is still hidden, when the current tab does not matter.
  form->AddFeatureLink(models[0]);
  doc.EditItem(form->GetTreeItem());
  form->TC1->setCurrentIndex(TOAutoCarvingFeatureForm::tabDiffMap);
  form->Rebuild();
  ASSERT_TRUE(form->GetHasBeenCarved()) << messages.LastText();
  // Value holds each vertex's measured difference. Had the output been measured against itself,
  // the largest would be about 0 rather than above 0.2.
  float deepest = 0;
  for (TSysVertex* v : Output().Vertices) deepest = std::max(deepest, std::abs(v->Value));
  EXPECT_GT(deepest, 0.2f) << "measured against the input after carving";
  // The clicks recolour the output at once, without a rebuild: 1 is the flag without the map and 4
  // the flag with it.
  form->ChBoxDiffMapEnabled->click();
  EXPECT_EQ(Output().ColorFlags, 1);
  form->ChBoxDiffMapEnabled->click();
  EXPECT_EQ(Output().ColorFlags, 4);
  EXPECT_TRUE(form->ColorMap().isVisible());
  // Compares addresses: the colour map must work on the very model the form puts out, not on a
  // copy.
  EXPECT_EQ(form->ColorMap().Model, &Output());
  form->hide();
  EXPECT_FALSE(form->ColorMap().isVisible());
  EXPECT_EQ(Output().ColorFlags, 1);
}
