// The compare form: its answer over a table of input and reference models
// (the ordered test, the unordered one, a moved vertex, a lost facet), the
// reference pick, and its record with the link, the result not kept.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "model/core/kuSysCoreUnit.h"
#include "production/qt/OCompareFeatureFormUnit.h"
#include "tests/editing/qt/EditingFormFixtures.h"

namespace {

// A flat 4 x 4 grid of points, two facets per cell; Skip drops that facet,
// Reversed writes the facets (and so the vertices) in the other order.
void CompareFormGrid(TSysModel& m, int skip = -1, bool reversed = false) {
  TSysVertex* v[16];
  // Point i lies at column i % 4 and row i / 4: point 6 is (2, 1, 0.5).
  for (int i = 0; i < 16; ++i) v[i] = m.AddVertex({float(i % 4), float(i / 4), 0.5f});
  std::vector<std::array<int, 3>> facets;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      // a is the cell's corner with the lowest index. For x = 1, y = 2 it is 9, giving the facets
      // 9-10-14 and 9-14-13, which share the diagonal 9-14.
      const int a = 4 * y + x;
      facets.push_back({a, a + 1, a + 5});
      facets.push_back({a, a + 5, a + 4});
    }
  if (reversed) std::reverse(facets.begin(), facets.end());
  // skip counts places in the list as it stands here, so after a reversal it would name another
  // facet. The vertices are added in any case; -1 drops nothing.
  for (int i = 0; i < int(facets.size()); ++i)
    if (i != skip) m.AddFacet(v[facets[i][0]], v[facets[i][1]], v[facets[i][2]]);
}

std::string CompareFormLabel(const TOCompareFeatureForm& form) { return form.CompareResult->text().toStdString(); }

// Gives the tests models that went through an STL file, both as input and as reference, so the two
// sides of a comparison have the same history.
class CompareFormTest : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    RegisterCompareForm();
    TDocumentFormTest::SetUp();
  }
  // The model is saved and opened again instead of being handed over. STL holds facets with their
  // coordinates and no vertex list, so the facet order decides the vertex order after loading.
  // Names must differ within a test, as the files share one folder.
  TFeatureTreeItem* Open(const std::function<void(TSysModel&)>& make, const char* name) {
    TSysModel m;
    make(m);
    m.SaveToSTLFile(dir.File(name), nullptr);
    return OpenFile(dir.File(name));
  }
};

TEST_F(CompareFormTest, ResultOverATableOfModels) {
  struct TCase {
    const char* What;
    std::function<void(TSysModel&)> Input;
    int32_t Expected;
  };
  const auto plain = [](TSysModel& m) { CompareFormGrid(m); };
  const TCase cases[] = {
      {"identical", plain, TOCompareFeatureForm::kCompareEqual},
      {"the same vertices in another order", [](TSysModel& m) { CompareFormGrid(m, -1, true); },
       TOCompareFeatureForm::kCompareEqual},
      {"one vertex moved by 2e-6",
       [](TSysModel& m) {
         CompareFormGrid(m);
         // Coordinates here reach at most 3, where neighbouring floats are about 2.4e-7 apart, so
         // a shift of 2e-6 survives the rounding. The facets share the vertex, so the counts stay
         // the same.
         m.Vertices.First->Next->X += 2e-6f;
       },
       TOCompareFeatureForm::kCompareNotEqual},
      // Every vertex still has its twin in the reference: only the counts
      // tell the lost facet.
      {"an inner facet missing", [](TSysModel& m) { CompareFormGrid(m, 8); }, TOCompareFeatureForm::kCompareNotEqual},
  };
  // One reference serves all cases; the inputs get numbered names so that no case overwrites the
  // file of another.
  TFeatureTreeItem* reference = Open(plain, "reference.stl");
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TFeatureTreeItem* input = Open(c.Input, ("input" + std::to_string(n++) + ".stl").c_str());
    auto* form = Insert<TOCompareFeatureForm>(afOCompare, input);
    ASSERT_NE(form, nullptr);
    // Until a rebuild with a reference has run, the result is unknown, which is neither equal nor
    // unequal.
    EXPECT_EQ(form->GetCompareResult(), TOCompareFeatureForm::kCompareUnknown);
    EXPECT_EQ(CompareFormLabel(*form), "Compare result: N/A");
    form->AddFeatureLink(reference);
    ASSERT_EQ(form->ReferenceItem(), reference);
    form->Rebuild();
    EXPECT_TRUE(form->GetRebuildSucceeded());
    EXPECT_EQ(form->GetCompareResult(), c.Expected);
    EXPECT_EQ(CompareFormLabel(*form), c.Expected == 1 ? "Compare result: equal" : "Compare result: not equal");
    EXPECT_EQ(form->GetOutputModel()->Facets.Count, doc.GetItemModel(input)->Facets.Count)
        << "the model passes unchanged";
    // A difference is an answer and not a failure: the rebuild succeeds and no message appears.
    EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  }
}

TEST_F(CompareFormTest, ThePickAndWhatHappensWithoutAReference) {
  const auto plain = [](TSysModel& m) { CompareFormGrid(m); };
  TFeatureTreeItem* input = Open(plain, "input.stl");
  // The first reference lacks a facet and the second equals the input, so the result itself tells
  // which of the two was used.
  TFeatureTreeItem* first = Open([](TSysModel& m) { CompareFormGrid(m, 3); }, "first.stl");
  TFeatureTreeItem* second = Open(plain, "second.stl");
  auto* form = Insert<TOCompareFeatureForm>(afOCompare, input);
  ASSERT_NE(form, nullptr);
  form->Rebuild();
  EXPECT_EQ(CompareFormLabel(*form), "Compare result: N/A") << "without a reference the label keeps its text";
  form->AddFeatureLink(first);
  form->Rebuild();
  EXPECT_EQ(form->GetCompareResult(), TOCompareFeatureForm::kCompareNotEqual);
  // The second pick replaces the first, in the list too.
  form->AddFeatureLink(second);
  // A count of 2 would mean the new pick was appended instead of replacing the old one.
  ASSERT_EQ(form->ListBoxCompareModels->count(), 1);
  EXPECT_EQ(form->ListBoxCompareModels->item(0)->text().toStdString(), second->GetText());
  EXPECT_EQ(form->ReferenceItem(), second);
  form->Rebuild();
  EXPECT_EQ(form->GetCompareResult(), TOCompareFeatureForm::kCompareEqual);
  // An operation item is no reference.
  form->AddFeatureLink(form->GetTreeItem());
  EXPECT_EQ(form->ReferenceItem(), second);

  // Shown on another tab, a picked node is not taken.
  form->show();
  // The picks above were taken while the form was hidden; the current tab counts once the form is
  // on screen.
  form->TC1->setCurrentIndex(1);
  form->AddFeatureLink(first);
  EXPECT_EQ(form->ReferenceItem(), second);
  // Back on the first tab the same pick goes through, so it was the tab that held it off and not
  // the item.
  form->TC1->setCurrentIndex(0);
  form->AddFeatureLink(first);
  EXPECT_EQ(form->ReferenceItem(), first);
  editfix::SaveShot(*form, "compare-form.png");
  form->hide();
}

TEST_F(CompareFormTest, RecordKeepsTheBoxesAndTheLinkButNotTheResult) {
  const auto plain = [](TSysModel& m) { CompareFormGrid(m); };
  TFeatureTreeItem* input = Open(plain, "input.stl");
  TFeatureTreeItem* reference = Open(plain, "reference.stl");
  auto* form = Insert<TOCompareFeatureForm>(afOCompare, input);
  ASSERT_NE(form, nullptr);
  form->ChBoxShowGauge->setChecked(false);
  form->AddFeatureLink(reference);
  form->Rebuild();
  ASSERT_EQ(form->GetCompareResult(), TOCompareFeatureForm::kCompareEqual);

  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  // The record holds the box at byte 1 and the link at byte 4 of the form's fields, which start at
  // 288.
  const size_t at = editfix::RecordAt(file, 3, 43);
  ASSERT_GT(at, 0u);
  uint32_t length = 0;
  int32_t link = 0;
  std::memcpy(&length, &file[at + 2], 4);
  EXPECT_EQ(length, 512u);
  EXPECT_EQ(file[at + 288 + 1], 0) << "Show Gauge off";
  std::memcpy(&link, &file[at + 288 + 4], 4);
  EXPECT_GT(link, 0);

  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* again = editfix::FirstFormOf<TOCompareFeatureForm>(back);
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->ChBoxShowGauge->isChecked());
  ASSERT_NE(again->ReferenceItem(), nullptr);
  EXPECT_EQ(again->ReferenceItem()->GetText(), reference->GetText());
  // The stored comparison said equal, yet the form read back starts as unknown and has to be
  // rebuilt. That rebuild also proves that the link leads to a usable model.
  EXPECT_EQ(again->GetCompareResult(), TOCompareFeatureForm::kCompareUnknown);
  EXPECT_EQ(CompareFormLabel(*again), "Compare result: N/A");
  again->Rebuild();
  EXPECT_EQ(again->GetCompareResult(), TOCompareFeatureForm::kCompareEqual);
  // Only the sizes are compared: nothing is lost or added when the tree is written again.
  EXPECT_EQ(BuildTreeFile(back, GlobalMordanaProperty()).size(), file.size());
}

}  // namespace
