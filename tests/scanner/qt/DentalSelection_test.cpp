// The dental selection's flow through the scan form and its real selection
// handler: each round marks a circle (or nothing) with the handler and ends
// with the form's Finish; what follows for each object kind, the stored
// selections, and a bite after a bridge.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <string>
#include <vector>

#include "features/FeatureTree.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "scanner/DentalSelectionSupport.h"
#include "scanner/qt/SScanFeatureFormUnit.h"
#include "scanner/qt/ScanFormTestSupport.h"
#include "scanner/scan/ScanSessionUnit.h"
#include "tools/qt/qeScanSelectionHandlerComponentA.h"

namespace {

using dentaltest::TDentalWorkflow;

constexpr const char* kNothingSelected = "Failed to start scan. No part of the model is selected";

class DentalSelection : public scanformtest::TScanFormFixture {
 protected:
  void SetUp() override {
    TScanFormFixture::SetUp();
    ASSERT_FALSE(dentaltest::SimulatorCalibration().empty());
    NewForm();
  }

  // A scan form of its own, after a dental prescan.
  void NewForm() {
    form = AddScanForm(doc);
    ASSERT_NE(form, nullptr);
    cloud = doc.GetItemModel(form->GetTreeItem()->GetNext());
    ASSERT_NE(cloud, nullptr);
    TScanSession& s = form->Session();
    s.SetOutputModel(cloud);
    s.Workflow = &workflow;
    s.Controls.ApplicationType = 4;
    s.Controls.Edit_SequenceFile = "server\\teeth\\swing\\Prescan.txt";
    ASSERT_TRUE(dentaltest::LoadSimulatorCalibration(s));
    s.Planner().AxisMin[1] = -20;
    s.Planner().AxisMax[1] = 20;
  }

  // A prescan's surface: a 10 x 10 grid of unit cells in the plane y = 8.
  void FillCloud() {
    cloud->Clear();
    std::vector<TSysVertex*> v;
    for (int j = 0; j <= 10; ++j)
      for (int i = 0; i <= 10; ++i) v.push_back(cloud->AddVertex({i - 5.0f, 8, j - 5.0f}));
    const auto at = [&](int i, int j) { return v[static_cast<size_t>(j * 11 + i)]; };
    for (int j = 0; j < 10; ++j)
      for (int i = 0; i < 10; ++i) {
        cloud->AddFacet(at(i, j), at(i + 1, j + 1), at(i + 1, j));
        cloud->AddFacet(at(i, j), at(i, j + 1), at(i + 1, j + 1));
      }
  }

  // One round on the tools that are up: the operator marks a circle of
  // radius 2 seen from above (or nothing) and presses Finish.
  void Round(bool marks) {
    TqeScanSelectionHandlerComponentA& box = *form->qeScanSelectionHandlerComponentA1;
    if (marks) {
      TssaViewState view{};
      box.SelectionComponent().MarkCircle(/*Unselect=*/false, {0.3f, 20, -0.2f}, {0, -1, 0}, 2.0f, 0, view,
                                          ssase_ThroughAll, ssaef_Facets);
      ASSERT_EQ(box.RebuildSelection(), 0) << box.GetMessageString();
    }
    form->BtnFinishSelection->click();
  }

  std::string Sent() const { return sessiontest::ReadFile(dir.File("LastMPSequenceFile.txt")); }
  void ForgetSent() const { std::remove(dir.File("LastMPSequenceFile.txt").c_str()); }

  TSScanFeatureForm* form = nullptr;
  TSysModel* cloud = nullptr;
  TDentalWorkflow workflow;
};

TEST_F(DentalSelection, FinishByKindAndRounds) {
  const struct {
    uint8_t kind;
    std::vector<bool> rounds;
    // The include line sent, "" for none.
    std::string include;
    const char* message;
    bool prompted;  // the tools came up for another round
    bool bridgeKept;
    uint8_t kindAfter;
  } cases[] = {
      {3, {true}, "Second bridge prescan.txt", nullptr, false, true, 3},
      {3, {false}, "", kNothingSelected, true, false, 3},
      {4, {true}, "Second cast prescan.txt", nullptr, false, false, 4},
      {5, {true}, "Second bite prescan.txt", nullptr, false, false, 5},
      {5, {false}, "", kNothingSelected, true, false, 5},
      // The first round of an impression asks for the low-resolution area.
      {7, {true}, "", nullptr, true, false, 7},
      {7, {false}, "", nullptr, true, false, 7},
      // Both areas: the high-resolution one is scanned.
      {7, {true, true}, "Second impression prescan.txt", nullptr, false, false, 7},
      // No low-resolution area: the stored high-resolution one stands in.
      {7, {true, false}, "Second impression prescan.txt", nullptr, false, false, 7},
      // Only a low-resolution area: the object becomes a low-resolution
      // impression at once.
      {7, {false, true}, "Second impression prescan LowRes.txt", nullptr, false, false, 6},
      {7, {false, false}, "", kNothingSelected, true, false, 7},
      {6, {true, true}, "Second impression prescan LowRes.txt", nullptr, false, false, 6},
      {6, {false, false}, "", kNothingSelected, true, false, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.kind) << " with " << c.rounds.size() << " rounds, first "
                                    << c.rounds.front());
    workflow = TDentalWorkflow{};
    workflow.Kind = c.kind;
    NewForm();
    messages.Clear();
    ForgetSent();
    FillCloud();
    form->Session().BeginUserSelection();
    ASSERT_TRUE(form->qeScanSelectionHandlerComponentA1->isVisibleTo(form));
    EXPECT_EQ(!form->LabelHighResSelection->isHidden(), c.kind >= 6);
    EXPECT_EQ(!form->LabelDentalSelection->isHidden(), c.kind < 6);
    for (bool marks : c.rounds) Round(marks);
    EXPECT_EQ(dentaltest::LastInclude(Sent()), c.include.empty() ? "" : "include server\\teeth\\swing\\" + c.include);
    if (c.message) {
      EXPECT_EQ(messages.LastText(), c.message);
    } else {
      EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
    }
    const TScanSession& s = form->Session();
    EXPECT_EQ(form->qeScanSelectionHandlerComponentA1->isVisibleTo(form), c.prompted);
    EXPECT_EQ(!form->BtnFinishSelection->isHidden(), c.prompted);
    EXPECT_EQ(s.BridgeSelection() != nullptr, c.bridgeKept);
    EXPECT_EQ(workflow.Kind, c.kindAfter);
    EXPECT_EQ(workflow.ImpressionSetUps, c.kindAfter == 6 && c.kind == 7 ? 1 : 0);
    EXPECT_EQ(workflow.SubTree, c.kindAfter == 6 && c.kind == 7 ? 3 : 0);
    // An impression's second round asks for the low-resolution area, again
    // after a failed one; a pending one holds the first round's area.
    const bool impression = c.kind == 6 || c.kind == 7;
    EXPECT_EQ(!form->LabelLowResSelection->isHidden(), impression && c.prompted);
    EXPECT_EQ(s.HighResolutionSelection() != nullptr, impression && c.rounds.size() == 1);
    if (!c.include.empty()) {
      // A sent prescan used up the rounds' selections, and the low-resolution
      // one is kept only for the low-resolution scan that follows.
      EXPECT_EQ(s.HighResolutionSelection(), nullptr);
      EXPECT_EQ(s.LowResolutionSelection() != nullptr, (c.rounds == std::vector<bool>{true, true}));
      EXPECT_TRUE(s.GetSelectionDone());
      EXPECT_TRUE(form->CheckBoxSelection->isChecked());
      EXPECT_FALSE(form->BtnDentalStop->isHidden());
      // The thinned surface served the selection only: the second prescan
      // adds to the prescan's own points (the surface doubles them).
      EXPECT_EQ(cloud->Vertices.Count, 121);
    }
  }
}

// Clear empties the handler's list and the marks; Selection hides the tools
// and brings them back.
TEST_F(DentalSelection, ClearAndSelectionButtons) {
  FillCloud();
  workflow.Kind = 4;
  form->Session().BeginUserSelection();
  TqeScanSelectionHandlerComponentA& box = *form->qeScanSelectionHandlerComponentA1;
  TssaViewState view{};
  box.SelectionComponent().MarkCircle(/*Unselect=*/false, {0.3f, 20, -0.2f}, {0, -1, 0}, 2.0f, 0, view,
                                      ssase_ThroughAll, ssaef_Facets);
  ASSERT_EQ(box.RebuildSelection(), 0);
  const auto marked = [&] {
    int n = 0;
    for (const TSysFacet* f : cloud->Facets) n += (f->Flags & 1) != 0 ? 1 : 0;
    for (const TSysVertex* v : cloud->Vertices) n += (v->Flags & 1) != 0 ? 1 : 0;
    return n;
  };
  ASSERT_GT(marked(), 0);
  form->BtnClearSelection->click();
  EXPECT_EQ(box.ListBox->count(), 0);
  EXPECT_EQ(marked(), 0);
  // Selection toggles what the operator sees.
  GlobalMordanaProperty().UserLevel = 1;  // no scan starts as the form shows
  form->show();
  form->Session().SetSelectionMode(true);
  ASSERT_TRUE(box.isVisible());
  form->ButtonSelect->click();
  EXPECT_FALSE(box.isVisibleTo(form));
  form->ButtonSelect->click();
  EXPECT_TRUE(box.isVisibleTo(form));
  EXPECT_EQ(Sent(), "");
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
}

// A calibration that cannot reach the region fails the Finish through the
// form's report, and nothing goes to the server.
TEST_F(DentalSelection, ACalibrationFailureSendsNothing) {
  // A linear axis that runs within the laser's light sheet never brings a
  // point into it.
  form->Session().Planner().Calibration().LinearAxis->Orientation = {0, 1, 0};
  FillCloud();
  workflow.Kind = 4;
  form->Session().BeginUserSelection();
  Round(true);
  EXPECT_EQ(messages.LastText(), "Failed to find linear motion to scan point");
  EXPECT_EQ(Sent(), "");
}

// A bridge's selection serves the bite scan after it once: that start is a
// second prescan of the bridge's area; the next bite starts normally.
TEST_F(DentalSelection, BiteAfterBridge) {
  TScanSession& s = form->Session();
  FillCloud();
  workflow.Kind = 3;
  s.BeginUserSelection();
  Round(true);
  ASSERT_NE(s.BridgeSelection(), nullptr);
  const std::string bridge = Sent();
  ASSERT_EQ(dentaltest::LastInclude(bridge), "include server\\teeth\\swing\\Second bridge prescan.txt");

  workflow.Kind = 5;
  cloud->Clear();  // the bite's own scan starts empty
  ForgetSent();
  s.SendStartScript();
  const std::string bite = Sent();
  EXPECT_EQ(dentaltest::LastInclude(bite), "include server\\teeth\\swing\\Second bite prescan.txt");
  EXPECT_EQ(s.BridgeSelection(), nullptr);
  EXPECT_EQ(s.GetScanState(), 4);
  // The bite's views are laid out over the bridge's area.
  const auto diameter = [](const std::string& script) {
    const size_t at = script.find("CylinderDiameter = ");
    return script.substr(at, script.find('\r', at) - at);
  };
  EXPECT_EQ(diameter(bite), diameter(bridge));

  ForgetSent();
  s.SendStartScript();
  EXPECT_EQ(dentaltest::LastInclude(Sent()), "include server\\teeth\\swing\\Prescan.txt");
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
}

}  // namespace
