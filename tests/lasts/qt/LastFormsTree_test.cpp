// A tree holding the four last forms one after the other (top cut, plane
// cut, XY sections, spline cut) saved and read back rebuilds to the same
// output: the same facet count and the same curves, by name and size.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <algorithm>
#include <string>
#include <vector>

#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "lasts/qt/OLastPlaneCutFeatureFormUnit.h"
#include "lasts/qt/OLastSplineCutFeatureFormUnit.h"
#include "lasts/qt/OLastTopCutFeatureFormUnit.h"
#include "lasts/qt/OSplineExtractionFeatureFormUnit.h"
#include "tests/lasts/qt/LastFormFixtures.h"

namespace {

// Builds a chain of four operations on one last, each inserted behind the tree item of the one
// before, and compares what they produce before and after a trip through the tree file. Every form
// is opened, given its picks and closed with OK before the next is inserted, because the next one
// works on its result. The outputs are reduced to a facet count and a sorted list of "name:points"
// texts, so two documents can be compared without sharing objects.
class LastFormsTree : public lastformfix::TLastDocumentTest {
 protected:
  void RegisterForms() override {
    RegisterLastTopCutForm();
    RegisterLastPlaneCutForm();
    RegisterSplineExtractionForm();
    RegisterLastSplineCutForm();
  }
};

struct TOutput {
  // Stays -1 when there is no form or no output model, which keeps that case apart from an empty
  // mesh with 0 facets.
  int32_t Facets = -1;
  std::vector<std::string> Curves;
  bool operator==(const TOutput&) const = default;
};

// Accepts null, so a form that was not found gives the default output instead of a crash.
TOutput OutputOf(TOFeatureForm* form) {
  TOutput out;
  if (!form || !form->GetOutputModel()) return out;
  out.Facets = form->GetOutputModel()->Facets.Count;
  for (const TSysSpline* s : *form->GetOutputModel()->Splines)
    out.Curves.push_back(s->Name + ":" + std::to_string(s->PointCount));
  // Sorting makes the comparison independent of the order in the curve list. It goes by character
  // code, so the capital in "Unnamed 1" puts it before "planecut1".
  std::sort(out.Curves.begin(), out.Curves.end());
  return out;
}

// The order is fixed: 0 top cut, 1 plane cut, 2 sections, 3 spline cut. The test relies on it when
// it takes index 3 as the end of the chain.
std::vector<TOutput> AllOutputs(TAssyForm& document) {
  std::vector<TOutput> all;
  for (auto* f : std::initializer_list<TOFeatureForm*>{editfix::FirstFormOf<TOLastTopCutFeatureForm>(document),
                                                       editfix::FirstFormOf<TOLastPlaneCutFeatureForm>(document),
                                                       editfix::FirstFormOf<TOSplineExtractionFeatureForm>(document),
                                                       editfix::FirstFormOf<TOLastSplineCutFeatureForm>(document)})
    all.push_back(OutputOf(f));
  return all;
}

TEST_F(LastFormsTree, SavedAndReadBackTheTreeRebuildsToTheSameOutput) {
  auto* top = Insert<TOLastTopCutFeatureForm>(afOLastTopCut, model);
  ASSERT_NE(top, nullptr);
  doc.EditItem(top->GetTreeItem());
  top->RayDown({4, 13, 100}, {0, 0, -1});
  top->RayDown({8, 13, -100}, {0, 0, 1});
  top->RayDown({12, 12, 100}, {0, 0, -1});
  top->BtnOKClick();
  ASSERT_TRUE(top->GetRebuildSucceeded()) << messages.LastText();

  auto* plane = Insert<TOLastPlaneCutFeatureForm>(afOLastPlaneCut, top->GetTreeItem());
  ASSERT_NE(plane, nullptr);
  doc.EditItem(plane->GetTreeItem());
  // Three picks along X give three planes, the source of planecut1 to planecut3 in the expected
  // names.
  for (float x : {20.0f, 30.0f, 40.0f}) plane->RayDown(lastformfix::Above(x, 0.2f), lastformfix::Down());
  plane->BtnOKClick();
  ASSERT_TRUE(plane->GetRebuildSucceeded()) << messages.LastText();

  auto* sections = Insert<TOSplineExtractionFeatureForm>(afOSplineExtract, plane->GetTreeItem());
  ASSERT_NE(sections, nullptr);
  doc.EditItem(sections->GetTreeItem());
  sections->ComboBoxSplineType->setCurrentIndex(3);
  sections->BtnOKClick();
  ASSERT_TRUE(sections->GetRebuildSucceeded()) << messages.LastText();

  auto* cut = Insert<TOLastSplineCutFeatureForm>(afOLastSplineCut, sections->GetTreeItem());
  ASSERT_NE(cut, nullptr);
  doc.EditItem(cut->GetTreeItem());
  cut->btnAllClick();
  // Guards the resize below: on an empty list resize(1) would add an empty name instead of keeping
  // the first picked one.
  ASSERT_FALSE(cut->PickedNames.empty());
  cut->chboxSwapSplineDirections->setChecked(true);
  cut->chboxDeleteAllSplines->setChecked(false);
  cut->chboxDeleteSplines->setChecked(true);
  cut->PickedNames.resize(1);
  cut->BtnOKClick();
  ASSERT_TRUE(cut->GetRebuildSucceeded()) << messages.LastText();

  // Rebuilds in tree order once the last edit is done, the same way the document read back is
  // rebuilt further down, so both sides are compared in the same state.
  for (int32_t i = 0; i < doc.FeatureTree.Count(); ++i) doc.RebuildItem(doc.FeatureTree.GetItem(i));
  const std::vector<TOutput> before = AllOutputs(doc);
  ASSERT_EQ(before.size(), 4u);
  // The four forms make one segment whose output is the model node behind the
  // last: the top cut off, the plane cuts and the XY section (unnamed, so
  // named by the spline cut) on it, the top curve deleted by the spline cut.
  const std::vector<std::string> expected = {"Unnamed 1", "planecut1", "planecut2", "planecut3"};
  std::vector<std::string> names;
  // Drops the point count: "planecut1:57" becomes "planecut1".
  for (const std::string& curve : before[3].Curves) names.push_back(curve.substr(0, curve.find(':')));
  EXPECT_EQ(names, expected);
  EXPECT_LT(before[3].Facets, last.Facets.Count) << "the top was cut off";

  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  for (int32_t i = 0; i < back.FeatureTree.Count(); ++i) back.RebuildItem(back.FeatureTree.GetItem(i));
  const std::vector<TOutput> after = AllOutputs(back);
  ASSERT_EQ(after.size(), 4u);
  // The checks do not stop the loop, so a failure still reports the remaining forms, with the
  // index telling which one it was.
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(after[i].Facets, before[i].Facets) << i;
    EXPECT_EQ(after[i].Curves, before[i].Curves) << i;
  }
}

}  // namespace
