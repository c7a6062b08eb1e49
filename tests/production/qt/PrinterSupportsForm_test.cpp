// The printer-supports form: each of its settings reaches the component
// under the component's property name, the three form-only ones reach
// nothing; its rebuild gives the facets of the component run directly and
// the placed model to the linked node; a node dropped on another page is
// not taken; saving a tree names the form among the items not saved.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>
#include <QProgressBar>
#include <QTabWidget>
#include <string>

#include "features/wySaveqvmFileUnit.h"
#include "geometry/puMiscUtilUnit.h"
#include "meshops/voGeneratePrinterSupportsComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Reflection.h"
#include "production/qt/OCreatePrinterSupportsFeatureFormUnit.h"
#include "tests/editing/qt/EditingFormFixtures.h"
#include "tests/meshops/SupportFixtures.h"
#include "view/qt/ValueEdits.h"

namespace {

// Runs the printer-supports form on a real document: SetUp saves two models as STL files, opens
// both and inserts the form on the mushroom's node. The tests then work through the form's own
// controls, push the settings down with CopySettingsToComponent or Rebuild, and read the result
// from the component, the output model or the linked node. The second model, a cube, serves as the
// output node that AddFeatureLink hands over. A settings change reaches the component through one
// of those two calls, so a check on the component has to follow one.
class PrinterSupportsFormTest : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    // Registered before the base SetUp and before Insert, so that the kind afOPrinterSupports has
    // its form by the time the tree is asked to create one.
    RegisterCreatePrinterSupportsForm();
    TDocumentFormTest::SetUp();
    // Standing on the platform, its cap overhanging the stem.
    TSysModel mushroom;
    supportfix::MakeMushroom(mushroom, /*lift=*/0);
    mushroom.SaveToSTLFile(dir.File("mushroom.stl"), nullptr);
    node = OpenFile(dir.File("mushroom.stl"));
    TSysModel other;
    supportfix::AddCube(other, 30, 0, 0, 2);
    other.SaveToSTLFile(dir.File("placed.stl"), nullptr);
    placed = OpenFile(dir.File("placed.stl"));
    form = Insert<TOCreatePrinterSupportsFeatureForm>(afOPrinterSupports, node);
    // A fatal failure in SetUp keeps googletest from running the test body, which is why the tests
    // use form without checking it again.
    ASSERT_NE(form, nullptr);
  }
  // Finds the edit by its Qt object name, searching the form's children at all depths, and gives
  // null when no child of that type has the name. The object names are therefore part of what the
  // tests rely on: renaming a control breaks the lookup and not the build.
  TPBSuperSpin* Spin(const std::string& name) { return form->findChild<TPBSuperSpin*>(QString::fromStdString(name)); }
  QCheckBox* Box(const std::string& name) { return form->findChild<QCheckBox*>(QString::fromStdString(name)); }

  // Plain pointers into the document's tree; the fixture frees none of them.
  TFeatureTreeItem* node = nullptr;
  TFeatureTreeItem* placed = nullptr;
  TOCreatePrinterSupportsFeatureForm* form = nullptr;
};

TEST_F(PrinterSupportsFormTest, EachSettingReachesTheComponentByName) {
  // Pairs a control's object name with the component's property name. The two mostly differ by the
  // prefix alone, but not throughout: EditTopInterfaceIntersectionExtra goes with
  // TopIntersectionExtra, and ChBoxMergeFoundation with MergeFoundationParts, so the property
  // cannot be derived from the control.
  const std::pair<const char*, const char*> spins[] = {
      {"EditSupportAngle", "SupportAngle"},
      {"EditFragileAngle", "FragileAngle"},
      {"EditMinObjectSpacing", "MinObjectSpacing"},
      {"EditStrandThickness", "StrandThickness"},
      {"EditMinStrandSpacing", "MinStrandSpacing"},
      {"EditStrandSpacing", "StrandSpacing"},
      {"EditAreaStrandSpacing", "AreaStrandSpacing"},
      {"EditMaxStrandBottomAngle", "MaxStrandBottomAngle"},
      {"EditLocalAreaDistance", "LocalAreaDistance"},
      {"EditInterfaceHeight", "InterfaceHeight"},
      {"EditTopInterfaceIntersection", "TopInterfaceIntersection"},
      {"EditBottomInterfaceIntersection", "BottomInterfaceIntersection"},
      {"EditTopInterfaceIntersectionExtra", "TopIntersectionExtra"},
      {"EditBottomInterfaceIntersectionExtra", "BottomIntersectionExtra"},
      {"EditLowestPointsIntersection", "LowestPointsIntersection"},
      {"EditProjectionThickness", "ProjectionThickness"},
      {"EditProjectionLayerHeight", "ProjectionLayerHeight"},
      {"EditProjectionLayerDistance", "ProjectionLayerDistance"},
      {"EditProjectionSteepness", "ProjectionSteepness"},
      {"EditFoundationHeight", "FoundationHeight"},
  };
  const std::pair<const char*, const char*> boxes[] = {{"ChBoxSupportInside", "SupportInside"},
                                                       {"ChBoxSplitLongEdges", "SplitLongEdges"},
                                                       {"ChBoxAllowBorderStrands", "AllowBorderStrands"},
                                                       {"ChBoxMergeFoundation", "MergeFoundationParts"}};
  // 20 spins and 4 boxes. A setting added to or dropped from the tables has to change this number
  // too.
  EXPECT_EQ(std::size(spins) + std::size(boxes), 24u);
  TvoGeneratePrinterSupportsComponentA& c = form->Component();
  const TClassInfo& info = TvoGeneratePrinterSupportsComponentA::StaticClassInfo();
  // Goes through the class's property table instead of the getters, so one loop serves the whole
  // list and a renamed property fails at the lookup. Settings are copied after each change, which
  // ties a failure to the control named in the trace.
  for (const auto& [control, property] : spins) {
    SCOPED_TRACE(control);
    TPBSuperSpin* spin = Spin(control);
    ASSERT_NE(spin, nullptr);
    const TPropInfo* p = info.FindProperty(property);
    ASSERT_NE(p, nullptr);
    // An angle takes whole degrees, a length two decimals.
    const double value = spin->GetDecimals() == 0 ? 33 : 1.25;
    spin->SetValue(value);
    form->CopySettingsToComponent();
    // Compared as float, so a property stored in single precision still matches the spin's double.
    EXPECT_FLOAT_EQ(float(p->GetFloat(c)), float(value));
  }
  for (const auto& [control, property] : boxes) {
    SCOPED_TRACE(control);
    QCheckBox* box = Box(control);
    ASSERT_NE(box, nullptr);
    const TPropInfo* p = info.FindProperty(property);
    ASSERT_NE(p, nullptr);
    // Flipped rather than set to a fixed state, so the value expected is the opposite of the one
    // the form opened with.
    box->setChecked(!box->isChecked());
    form->CopySettingsToComponent();
    EXPECT_EQ(p->GetOrd(c) != 0, box->isChecked());
  }
  // The three the form keeps to itself.
  const int64_t discard = info.FindProperty("DiscardLowestPoints")->GetOrd(c);
  form->EditVerticalPlacement->SetValue(40);
  form->ChBoxDiscardLowestPoints->setChecked(false);
  form->ChBoxReducedLowestPointCheck->setChecked(false);
  form->CopySettingsToComponent();
  EXPECT_EQ(info.FindProperty("DiscardLowestPoints")->GetOrd(c), discard);
}

TEST_F(PrinterSupportsFormTest, RebuildGivesTheComponentsFacetsAndThePlacedModel) {
  form->EditSupportAngle->SetValue(40);
  form->EditStrandSpacing->SetValue(1.5);
  form->AddFeatureLink(placed);
  // The last comparison of the first rebuild reads the placed node, so the link must have been
  // taken before rebuilding.
  ASSERT_EQ(form->OutputItem(), placed);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(form->ProgressBar1->value(), 0);
  TSysModel* output = form->GetOutputModel();
  ASSERT_NE(output, nullptr);
  EXPECT_GT(output->Facets.Count, 0);

  // The form's settings, taken through the component's own copy.
  TvoGeneratePrinterSupportsComponentA direct;
  direct.Assign(form->Component());
  direct.SetProgressBar(nullptr);
  // Shows that the two edits arrived. Without this, a form that copied nothing would still agree
  // with the direct run, both working from the same unchanged component.
  EXPECT_FLOAT_EQ(direct.GetSupportAngle(), 40);
  EXPECT_FLOAT_EQ(direct.GetStrandSpacing(), 1.5f);
  TSysModel input, out;
  // The direct run gets its own copies of input and output, so it leaves the document's models
  // alone. Execute reports success as 0.
  input.Assign(*doc.GetItemModel(node));
  direct.IModel = &input;
  direct.OModel = &out;
  ASSERT_EQ(direct.Execute(), 0) << direct.MessageText;
  EXPECT_TRUE(ModelsEqual(out, *output, nullptr, 0)) << out.Facets.Count << " " << output->Facets.Count;
  // This node was opened as the cube of SetUp. Matching the direct run's work model means that the
  // rebuild replaced its content.
  TSysModel* linked = doc.GetItemModel(placed);
  EXPECT_TRUE(ModelsEqual(direct.GetWorkModel(), *linked, nullptr, 0)) << "the object as placed, no supports";

  // The form-only settings change nothing.
  form->EditVerticalPlacement->SetValue(50);
  form->ChBoxDiscardLowestPoints->setChecked(false);
  form->ChBoxReducedLowestPointCheck->setChecked(false);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded());
  // Compares with the direct result computed before these three edits, so a form-only setting that
  // leaked into the component would show as a different mesh.
  EXPECT_TRUE(ModelsEqual(out, *form->GetOutputModel(), nullptr, 0));
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
}

TEST_F(PrinterSupportsFormTest, ANodeIsTakenOnTheOutputPageOnly) {
  form->show();
  form->TC1->setCurrentIndex(0);
  // With the strands page in front, the link below has to be refused: no output item and an empty
  // list box.
  form->TCSettings->setCurrentIndex(TOCreatePrinterSupportsFeatureForm::pgStrands);
  EXPECT_TRUE(form->EditStrandSpacing->isVisibleTo(form));
  EXPECT_FALSE(form->EditSupportAngle->isVisibleTo(form));
  form->AddFeatureLink(placed);
  EXPECT_EQ(form->OutputItem(), nullptr);
  EXPECT_EQ(form->ListBoxRefModel->count(), 0);
  editfix::SaveShot(*form, "printer-supports-strands.png");
  form->TCSettings->setCurrentIndex(TOCreatePrinterSupportsFeatureForm::pgOutput);
  // Offers the form's own tree item. The output page is now in front, so the refusal comes from
  // the kind of item and not from the page.
  form->AddFeatureLink(form->GetTreeItem());
  EXPECT_EQ(form->OutputItem(), nullptr) << "an operation is no model node";
  form->AddFeatureLink(placed);
  EXPECT_EQ(form->OutputItem(), placed);
  ASSERT_EQ(form->ListBoxRefModel->count(), 1);
  EXPECT_EQ(form->ListBoxRefModel->item(0)->text().toStdString(), placed->GetText());
  // Another node replaces it.
  form->AddFeatureLink(node);
  // The output is a single slot: a second link takes the place of the first and the list box stays
  // at one line.
  EXPECT_EQ(form->OutputItem(), node);
  EXPECT_EQ(form->ListBoxRefModel->count(), 1);
  editfix::SaveShot(*form, "printer-supports-output.png");
  form->hide();
}

TEST_F(PrinterSupportsFormTest, ATreeKeepsItsSettingsAndSaysEarlierVersionsWillNot) {
  form->EditStrandSpacing->SetValue(1.75);
  form->ChBoxMergeFoundation->setChecked(false);
  WriteTreeFile(doc, dir.File("tree.qvm"));
  // The save itself must have posted a message; checked first because the text is read from the
  // last one.
  ASSERT_GT(messages.Count(), 0u);
  const std::string text = messages.LastText();
  EXPECT_NE(text.find("earlier versions of this program cannot keep them and open the tree without them: "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\"" + form->GetTreeItem()->GetText() + "\""), std::string::npos) << text;

  // Reads the file into a second, freshly initialised tree, so the values checked below come from
  // the file and not from the form that wrote it.
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFile(back, dir.File("tree.qvm"), GlobalMordanaProperty()).Complete);
  auto* again = editfix::FirstFormOf<TOCreatePrinterSupportsFeatureForm>(back);
  ASSERT_NE(again, nullptr);
  EXPECT_DOUBLE_EQ(again->EditStrandSpacing->GetValue(), 1.75);
  EXPECT_FALSE(again->ChBoxMergeFoundation->isChecked());
}

}  // namespace
