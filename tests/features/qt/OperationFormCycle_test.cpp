#include <gtest/gtest.h>

#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/FeatureUIService.h"
#include "features/qt/OFeatureFormUnit.h"
#include "features/qt/SFeatureFormUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/OperationComponentUnit.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "support/QtTestApp.h"

namespace {

// Adds one vertex to its output, or fails with its own message; remembers
// the gauge it was given.
class TAddVertexComponent : public TOperationComponent {
 public:
  int32_t Execute() override {
    gaugeSeen = ProgressGauge;
    if (ProgressGauge) ProgressGauge->SetProgress(ProgressGauge->GetProgress() + 7);
    if (fail) {
      MessageText = "no room for the vertex";
      return -1;
    }
    OModel->AddVertex({1, 2, 3});
    return 0;
  }
  bool fail = false;
  TGauge* gaugeSeen = nullptr;
};

// An operation form whose Rebuild is the shared cycle with one component.
class TCycleForm : public TOFeatureForm {
 public:
  explicit TCycleForm(TAssyForm* document) : TOFeatureForm(document) {}
  void Rebuild() override {
    ++rebuilds;
    TRebuildCycle cycle;
    cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
      ExecuteComponent(component, "wyAddVertexComponentA1", output, gauge, useComponentMessage);
    };
    cycle.Report = report;
    RunRebuildCycle(cycle);
  }
  TAddVertexComponent component;
  TRebuildReport report{TRebuildReportStyle::rsPlain, "Unable to add a vertex (%s), try again", ""};
  bool useComponentMessage = false;
  int rebuilds = 0;
};

class TCycleSource : public TSFeatureForm {
 public:
  using TSFeatureForm::TSFeatureForm;
  void Rebuild() override {
    BeginRebuild(1);
    FOutputModel->Clear();
    FOutputModel->AddVertex({0, 0, 0});
    EndRebuild(1);
    SetRebuildSucceeded(/*value=*/true);
  }
};

class OperationFormCycle : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    savedApp = GlobalMordanaProperty();
    GlobalMordanaProperty().AutoRebuild = false;
    RegisterFeatureClass("TODecimateFeatureForm", [](TAssyForm* d) { return std::make_unique<TCycleForm>(d); });
    RegisterFeatureClass("TOSmoothFeatureForm", [](TAssyForm* d) { return std::make_unique<TCycleForm>(d); });
    RegisterFeatureClass("TSShapeFeatureForm", [](TAssyForm* d) { return std::make_unique<TCycleSource>(d); });
    doc.InitFeatureTree();
    // Shape 1 > (Model 1, Decimate 1, Smooth 1, Model 2)
    source = dynamic_cast<TCycleSource*>(doc.AddFeature(afSShape, nullptr, "NONE", false, false));
    doc.InsertFeature(afPModelFeature, source->GetTreeItem(), "NONE", true, false, false);
    model1 = source->GetTreeItem()->GetFirstChild();
    source->FOutputModel = doc.GetItemModel(model1);
    form = dynamic_cast<TCycleForm*>(doc.InsertFeature(afODecimate, model1, "NONE", false, false, true));
    second = dynamic_cast<TCycleForm*>(doc.InsertFeature(afOSmooth, form->GetTreeItem(), "NONE", false, false, true));
    model2 = second->GetTreeItem()->GetNextSibling();
    source->Rebuild();
    doc.EditItem(form->GetTreeItem());
    messages.Clear();
  }
  void TearDown() override {
    for (const char* name : {"TODecimateFeatureForm", "TOSmoothFeatureForm", "TSShapeFeatureForm"})
      UnregisterFeatureClass(name);
    GlobalMordanaProperty() = savedApp;
  }
  TSysModel* Output() { return doc.GetItemModel(model2); }

  TGlobalMordanaProperty savedApp;
  TRecordingMessageSink messages;
  TScopedMessageSink scoped{messages};
  TRecordingFeatureUIService windows;
  TScopedFeatureUIService scopedWindows{windows};
  TAssyForm doc;
  TCycleSource* source = nullptr;
  TCycleForm* form = nullptr;
  TCycleForm* second = nullptr;
  TFeatureTreeItem* model1 = nullptr;
  TFeatureTreeItem* model2 = nullptr;
};

TEST_F(OperationFormCycle, ApplyTwiceEqualsOnceBecauseEveryRebuildRestoresTheInput) {
  ASSERT_EQ(form->GetInputModel(), doc.GetItemModel(model1));
  form->BtnApply->click();
  EXPECT_EQ(Output()->Vertices.Count, 2);
  form->BtnApply->click();
  EXPECT_EQ(Output()->Vertices.Count, 2);
  EXPECT_TRUE(form->GetRebuildSucceeded());
  EXPECT_EQ(form->GetState(), rsBuilt);
  EXPECT_EQ(messages.Count(), 0u);
  EXPECT_EQ(form->component.gaugeSeen, doc.GetGauge());
}

TEST_F(OperationFormCycle, AFailureRestoresTheInputAndReportsInTheFormsStyle) {
  struct TCase {
    TRebuildReport Report;
    bool ComponentMessage;
    std::string Shown;
  };
  const std::vector<TCase> cases = {
      {{TRebuildReportStyle::rsPlain, "Unable to add a vertex (%s), try again", ""},
       false,
       "Unable to add a vertex (cannot rebuild wyAddVertexComponentA1), try again"},
      {{TRebuildReportStyle::rsPlain, "Unable to add a vertex (%s)", ""},
       true,
       "Unable to add a vertex (no room for the vertex)"},
      {{TRebuildReportStyle::rsTranslated, "Mordana_OAddVertex_UnableToPerform", "Unable to perform adding"},
       false,
       "Unable to perform adding (cannot rebuild wyAddVertexComponentA1)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Shown);
    form->BtnApply->click();  // a good build first: the failure must undo it
    ASSERT_EQ(Output()->Vertices.Count, 2);
    form->report = c.Report;
    form->useComponentMessage = c.ComponentMessage;
    form->component.fail = true;
    messages.Clear();
    form->Rebuild();
    EXPECT_EQ(Output()->Vertices.Count, 1);
    EXPECT_FALSE(form->GetRebuildSucceeded());
    // A rebuild the document started stays rsRebuilding.
    EXPECT_EQ(form->GetState(), rsRebuilding);
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.LastText(), c.Shown);
    form->component.fail = false;
  }
}

// The program's error log as the document hands it lines.
struct TLoggedLines : IDocumentShell {
  std::vector<std::string> Lines;
  void LogError(const std::string& line, const std::string& /*senderClass*/) override { Lines.push_back(line); }
};

TEST_F(OperationFormCycle, TheLevelDependentStyleShowsTheAdministratorTheMessageAndANormalUserSlotZeroWhenFilled) {
  TLoggedLines log;
  doc.Shell = &log;
  form->report = {TRebuildReportStyle::rsLevelDependent, "Unable to add a vertex (%s)", ""};
  form->component.fail = true;
  GlobalMordanaProperty().UserLevel = 1;
  form->Rebuild();
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.LastText(), "Unable to add a vertex (cannot rebuild wyAddVertexComponentA1)");

  EXPECT_EQ(windows.Count(TRecordingFeatureUIService::TRequestKind::ShowWarning), 0u);

  // A normal user: the message while no skin filled slot 0 (a failure is
  // never silent), the slot once one did.
  GlobalMordanaProperty().UserLevel = 0;
  messages.Clear();
  form->Rebuild();
  ASSERT_EQ(messages.Count(), 1u);
  EXPECT_EQ(messages.LastText(), "Unable to add a vertex (cannot rebuild wyAddVertexComponentA1)");
  EXPECT_EQ(windows.Count(TRecordingFeatureUIService::TRequestKind::ShowWarning), 0u);
  messages.Clear();
  form->SetErrorKey("AddVertexFailed", 0);
  form->SetErrorHeader("The vertex could not be added", 0);
  form->Rebuild();
  EXPECT_EQ(messages.Count(), 0u);
  ASSERT_EQ(windows.Count(TRecordingFeatureUIService::TRequestKind::ShowWarning), 1u);
  EXPECT_EQ(windows.Last().Header, "The vertex could not be added");
  EXPECT_EQ(Output()->Vertices.Count, 1);
  // Every failure shown is logged too, also where a normal user's slot
  // shows less; a silent report is not.
  form->report.Style = TRebuildReportStyle::rsSilent;
  form->Rebuild();
  EXPECT_EQ(log.Lines, std::vector<std::string>(3, "Unable to add a vertex (cannot rebuild wyAddVertexComponentA1)"));
  doc.Shell = nullptr;
}

TEST_F(OperationFormCycle, AnInputThatNeedsRebuildingLeavesEverythingAlone) {
  form->BtnApply->click();
  ASSERT_EQ(Output()->Vertices.Count, 2);
  IFeatureInterface* node = GetItemFeatureInterface(model1);
  ASSERT_NE(node, nullptr);
  node->SetState(rsNeedsRebuild);
  doc.GetItemModel(model1)->AddVertex({5, 5, 5});
  form->component.fail = true;
  const TRebuildState before = form->GetState();
  form->Rebuild();
  EXPECT_EQ(Output()->Vertices.Count, 2);
  EXPECT_EQ(form->GetState(), before);
  EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(OperationFormCycle, WithoutShowGaugeTheComponentGetsNoGaugeAndTheMainGaugeStaysPut) {
  form->SetShowGauge(false);
  doc.GetGauge()->SetProgress(3);
  form->Rebuild();
  EXPECT_EQ(form->component.gaugeSeen, nullptr);
  EXPECT_EQ(doc.GetGauge()->GetProgress(), 3);
  form->SetShowGauge(true);
  form->Rebuild();
  EXPECT_EQ(form->component.gaugeSeen, doc.GetGauge());
  EXPECT_EQ(doc.GetGauge()->GetProgress(), 10);
}

TEST_F(OperationFormCycle, AFormWithoutInputMakesAndFreesItsOwnCopyEachTimeItShows) {
  form->BtnOK->click();
  ASSERT_EQ(Output()->Vertices.Count, 2);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    doc.EditItem(second->GetTreeItem());
    ASSERT_TRUE(second->isVisible());
    ASSERT_TRUE(second->OwnsInput());
    EXPECT_EQ(second->GetInputModel()->Vertices.Count, 2);
    // It works in place on the output, always from the copy.
    second->BtnApply->click();
    second->BtnApply->click();
    EXPECT_EQ(Output()->Vertices.Count, 3);
    second->BtnCancel->click();
    EXPECT_FALSE(second->OwnsInput());
    EXPECT_EQ(second->GetInputModel(), nullptr);
    // Cancel keeps what Apply built; the next show starts from it.
    Output()->Assign(*doc.GetItemModel(model1));
    form->Rebuild();
  }
}

}  // namespace
