// The place-vent editor without a view, on an impression opened as a file
// and a copy of it as the two linked models: the source inserted into the
// tree, the tabs and their captions, the method's groups, the link list,
// Apply closing a path of more than one point only, Clear, and the
// output's transparency.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <memory>
#include <string>

#include "features/FeatureEditor.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "hearing/data/CustomXMLFiles.h"
#include "hearing/features/OVentFeatureUnit.h"
#include "hearing/features/VentFixtures.h"
#include "hearing/shell/SPlaceVentFeatureUnit.h"
#include "hearing/shell/qt/SPlaceVentFeatureBaseFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "support/TestPaths.h"
#include "tests/editing/qt/EditingFormFixtures.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

// Builds the tree for the tests: the impression read from a file, a vent operation after it whose
// model node serves as the outer model, and the place-vent feature under test.
class SPlaceVentForm : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    // The feature types are registered first, since InsertFeature is asked for them by type
    // further down.
    RegisterPlaceVentFeature();
    RegisterVentFeature();
    TDocumentFormTest::SetUp();
    ventfix::Impression()->SaveToSTLFile(dir.File("impression.stl"), nullptr);
    TFeatureTreeItem* node = OpenFile(dir.File("impression.stl"));
    // A feature object's model node after it stands for the outer model.
    auto* operation = Insert<TOVentFeature>(afOVentFeature, node);
    ASSERT_NE(operation, nullptr);
    // The operation's model node sits directly behind it in the tree, hence index + 1. A node of
    // another kind turns into null and stops the setup.
    outer = dynamic_cast<TPModelFeature*>(doc.GetItemByIndex(doc.GetFeatureIndex(operation) + 1)->GetData());
    ASSERT_NE(outer, nullptr);
    // The outer model gets the same geometry as the opened file, so both linked models are known.
    outer->GetModel()->Assign(*ventfix::Impression());
    auto* inserted = doc.InsertFeature(afSPlaceVentFeature, node, "NONE", false, false, true);
    vent = dynamic_cast<TSPlaceVentFeature*>(inserted);
    ASSERT_NE(vent, nullptr);
  }
  void TearDown() override {
    // The feature is null if SetUp stopped early. The editor is hidden before the base takes the
    // document down.
    if (vent && vent->GetForm()) vent->GetForm()->Hide();
    TDocumentFormTest::TearDown();
  }
  TSPlaceVentFeatureBaseForm* Show() { return dynamic_cast<TSPlaceVentFeatureBaseForm*>(vent->ShowForm()); }
  TPModelFeature* outer = nullptr;
  TSPlaceVentFeature* vent = nullptr;
};

}  // namespace

TEST_F(SPlaceVentForm, TabsGroupsAndLinks) {
  std::string name;
  vent->GetTypeName(name);
  EXPECT_EQ(name, "Place Vent");
  // Linked before the editor opens, so the link list already has its one entry when the form is
  // shown.
  vent->LinkFeature(outer);
  TSPlaceVentFeatureBaseForm* form = Show();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Place Vent"));
  ASSERT_EQ(form->TC1->count(), 2);
  EXPECT_EQ(form->TC1->tabText(0), QStringLiteral("Settings"));
  EXPECT_EQ(form->TC1->tabText(1), QStringLiteral("Links"));
  EXPECT_EQ(form->TC1->currentIndex(), 0);
  EXPECT_TRUE(form->BtnApply->isEnabled());
  EXPECT_EQ(form->ComboBoxVentType->count(), 4);
  EXPECT_FALSE(form->ChBoxContourRotate->isEnabled());
  // The bar counts in steps of ten: position 3 gives the output a level of 30 in the Apply test.
  EXPECT_EQ(form->TBTransparency->value(), 5);
  EXPECT_TRUE(form->GroupCircular->isVisible());
  EXPECT_FALSE(form->GroupContourShape->isVisible());
  form->ComboBoxVentMethod->setCurrentIndex(1);
  // The handler is also called directly, so the switch of groups does not depend on the combo
  // box's signal.
  form->ComboBoxVentMethodChange();
  EXPECT_FALSE(form->GroupCircular->isVisible());
  EXPECT_TRUE(form->GroupContourShape->isVisible());
  // Leaves a picture for a person to look at; nothing is checked on it.
  form->grab().save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/place-vent-form.png"));
  ASSERT_EQ(form->ListBoxFeatureLinks->count(), 1);
  EXPECT_FALSE(form->ListBoxFeatureLinks->item(0)->text().isEmpty());
}

TEST_F(SPlaceVentForm, ApplyClosesOnlyAPathOfMoreThanOnePointAndClearEmptiesIt) {
  vent->LinkFeature(outer);
  vent->SetVentXMLFileName("");
  TSPlaceVentFeatureBaseForm* form = Show();
  ASSERT_NE(form, nullptr);
  TSysSpline& path = vent->GetPath();
  path.AddPoint({0, 20, 0});
  // Calls the handler and not the button, so it also runs while the button is disabled, as it is
  // after this first call.
  form->BtnApplyClick();
  EXPECT_FALSE(path.AllSet) << "one point stays open";
  EXPECT_FALSE(form->BtnApply->isEnabled());

  // With a vent list a path of three points is closed by Apply.
  WriteTextFile(dir.File("Custom.xml"),
                CustomFile("<VentList ver=\"\"><Vent>" + Prop("ID", "STD") + "</Vent></VentList>"));
  vent->SetVentXMLFileName(dir.File("Custom.xml"));
  // The ID has to match the entry written to the list above.
  vent->SetSelectedVentID("STD");
  // These two join the point added earlier, which makes a path of three: x = 0, 2 and 4.
  path.AddPoint({2, 20, 0});
  path.AddPoint({4, 20, 0});
  form->BtnApplyClick();
  EXPECT_TRUE(path.AllSet);
  // Closing the path also marks its last point with the end colour.
  EXPECT_EQ(path.LastPoint->VertexColor, TSPlaceVentFeature::kPathEndColour);

  form->TBTransparency->setValue(3);
  ASSERT_NE(vent->GetOutputModel(), nullptr);
  EXPECT_EQ(vent->GetOutputModel()->TransparencyLevel, 30);

  form->BtnClearClick();
  EXPECT_EQ(path.PointCount, 0);
  // Clear resets the closed state along with the points, so a new path starts open.
  EXPECT_FALSE(path.AllSet);
}
