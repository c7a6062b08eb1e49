#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FeatureTestSupport.h"
#include "features/OModelOperationFeatureUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"

namespace {

using namespace feature_test;

// Operation A, model node M, operation B, model node N, each depending on the
// one before it.
class RebuildChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    a = doc.Add(std::make_unique<TTestOperation>(&doc), "Reduce 1", afOReduce);
    m = doc.Add(std::make_unique<TTestModelNode>(&doc), "Model 1", afPModelFeature);
    b = doc.Add(std::make_unique<TTestOperation>(&doc), "Smooth 1", afOSmooth);
    n = doc.Add(std::make_unique<TTestModelNode>(&doc), "Model 2", afPModelFeature);
    TTestDocument::Chain({a, m, b, n});
  }
  void BuildAll() {
    doc.autoRebuild = true;
    a->Rebuild();
    doc.autoRebuild = false;
    for (TFeature* f :
         {static_cast<TFeature*>(a), static_cast<TFeature*>(m), static_cast<TFeature*>(b), static_cast<TFeature*>(n)})
      ASSERT_EQ(f->GetState(), rsBuilt);
    doc.log.clear();
  }

  TRecordingMessageSink sink;
  TScopedMessageSink scopedSink{sink};
  TTestDocument doc;
  TTestOperation* a;
  TTestModelNode* m;
  TTestOperation* b;
  TTestModelNode* n;
};

TEST_F(RebuildChainTest, RefusedWhileAnInputNeedsARebuild) {
  EXPECT_EQ(b->GetState(), rsNeedsRebuild);
  b->Rebuild();
  EXPECT_EQ(b->GetState(), rsNeedsRebuild);
  EXPECT_FALSE(b->GetRebuildSucceeded());
  EXPECT_TRUE(doc.log.empty());
  EXPECT_EQ(sink.Count(), 0u);
}

TEST_F(RebuildChainTest, WithoutEditorTheModelNodeBelowFollowsAndAutoRebuildTheRest) {
  a->Rebuild();
  EXPECT_TRUE(a->GetRebuildSucceeded());
  EXPECT_EQ(a->GetState(), rsBuilt);
  EXPECT_EQ(m->GetState(), rsBuilt);
  EXPECT_EQ(b->GetState(), rsNeedsRebuild);
  EXPECT_EQ(doc.log, (std::vector<std::string>{"ShowOutputOf Reduce 1", "RebuildItem Model 1"}));

  doc.autoRebuild = true;
  a->Rebuild();
  EXPECT_EQ(b->GetState(), rsBuilt);
  EXPECT_EQ(n->GetState(), rsBuilt);
  EXPECT_EQ(n->rebuilds, 1);
}

TEST_F(RebuildChainTest, AFailureStaysRebuildingAndLeavesTheDependants) {
  BuildAll();
  a->failWith = "no memory";
  a->Rebuild();
  EXPECT_EQ(a->GetState(), rsRebuilding);
  EXPECT_FALSE(a->GetRebuildSucceeded());
  EXPECT_EQ(m->GetState(), rsBuilt);
  EXPECT_EQ(m->rebuilds, 1);
  ASSERT_EQ(sink.Count(), 1u);
  EXPECT_EQ(sink.LastText(), "Unable to test: no memory");
  EXPECT_EQ(sink.Requests()[0].Type, TMsgDlgType::mtError);
}

// An operation that passes its failures on behind its prefix.
class TRaisingOperation : public TOFeature {
 public:
  TRaisingOperation(TAssemblyForm* document, std::string prefix) : TOFeature(document), prefix_(std::move(prefix)) {}
  void Rebuild() override {
    RebuildFeatureOrRaise(*this, prefix_, [this] {
      if (!failWith.empty()) throw std::runtime_error(failWith);
      SetRebuildSucceeded(/*value=*/true);
    });
  }
  std::string failWith;

 private:
  std::string prefix_;
};

TEST(DependantFailureTest, KeepsItsOwnTextAndHoldsUpNoOtherDependant) {
  // An input with two dependants, the first of which raises: the input
  // built, the second dependant still gets its rebuild, and the failure's
  // text is the dependant's, whichever kind of input it came through.
  struct TCase {
    const char* Name;
    bool RaisingInput;
  };
  for (const TCase& c : {TCase{"raising input", true}, TCase{"reporting input", false}}) {
    SCOPED_TRACE(c.Name);
    TRecordingMessageSink sink;
    TScopedMessageSink scopedSink{sink};
    TTestDocument doc;
    doc.autoRebuild = true;
    TFeature* input = c.RaisingInput
                          ? static_cast<TFeature*>(doc.Add(std::make_unique<TRaisingOperation>(&doc, "First error:"),
                                                           "First", afOCurvature))
                          : doc.Add(std::make_unique<TTestOperation>(&doc), "First", afOReduce);
    auto* failing = doc.Add(std::make_unique<TRaisingOperation>(&doc, "Second error:"), "Second", afOEdgeMarkFeature);
    auto* other = doc.Add(std::make_unique<TTestOperation>(&doc), "Third", afOSmooth);
    failing->failWith = "no memory";
    input->AddDependant(failing->GetTreeItem());
    input->AddDependant(other->GetTreeItem());

    std::string raised;
    try {
      input->Rebuild();
    } catch (const EDependantRebuild& e) {
      raised = e.Message();
    }
    if (c.RaisingInput) {
      EXPECT_EQ(raised, "Second error:no memory");
      EXPECT_EQ(sink.Count(), 0u);
    } else {
      EXPECT_EQ(raised, "") << "a reporting input shows the failure itself";
      ASSERT_EQ(sink.Count(), 1u);
      EXPECT_EQ(sink.LastText(), "Second error:no memory");
    }
    EXPECT_EQ(input->GetState(), rsBuilt);
    EXPECT_TRUE(input->GetRebuildSucceeded());
    EXPECT_EQ(failing->GetState(), rsRebuilding);
    EXPECT_EQ(other->rebuilds, 1);
    EXPECT_EQ(other->GetState(), rsBuilt);
  }
}

TEST_F(RebuildChainTest, InvalidationHidesAndStopsAtFeaturesAlreadyMarked) {
  BuildAll();
  for (TFeature* f : {static_cast<TFeature*>(m), static_cast<TFeature*>(n)}) f->SetVisible(/*value=*/true);
  b->SetState(rsNeedsRebuild);
  a->InvalidateDependants();
  EXPECT_EQ(m->GetState(), rsNeedsRebuild);
  EXPECT_FALSE(m->GetVisible());
  EXPECT_EQ(n->GetState(), rsBuilt);
  EXPECT_TRUE(n->GetVisible());
}

TEST_F(RebuildChainTest, WithAnOpenEditorOnlyTheNextModelNodeIsRebuilt) {
  TTestEditor editor;
  doc.activeForm = &editor;
  doc.autoRebuild = true;
  a->Rebuild();
  EXPECT_EQ(m->rebuilds, 1);
  EXPECT_EQ(m->GetState(), rsBuilt);
  EXPECT_TRUE(m->GetVisible());
  EXPECT_EQ(b->rebuilds, 0);
  EXPECT_EQ(n->rebuilds, 0);

  // The item after B is a model node; after M (B) it is not.
  b->Rebuild();
  EXPECT_EQ(n->rebuilds, 1);
  m->Rebuild();
  EXPECT_EQ(b->rebuilds, 1);
  doc.activeForm = nullptr;
}

TEST_F(RebuildChainTest, CheckEventDecidesAloneAndChangeEventsReplaceTheFollowUp) {
  bool answer = false;
  int checks = 0;
  a->FOnCheck = [&](TObject* sender) {
    EXPECT_EQ(sender, a);
    ++checks;
    return answer;
  };
  EXPECT_FALSE(a->BeginRebuild(3));
  answer = true;
  EXPECT_TRUE(a->BeginRebuild(3));
  EXPECT_EQ(checks, 2);
  EXPECT_EQ(a->GetState(), rsNeedsRebuild);
  EXPECT_TRUE(doc.log.empty());
  a->FOnCheck = nullptr;

  std::vector<std::string> events;
  a->FOnChange = [&](TObject*) { events.push_back("change"); };
  a->FOnChanged = [&](TObject*) { events.push_back("changed"); };
  a->Rebuild();
  EXPECT_EQ(events, (std::vector<std::string>{"change", "changed"}));
  EXPECT_EQ(m->rebuilds, 0);
  EXPECT_EQ(a->GetState(), rsBuilt);

  a->FOnChange = nullptr;
  events.clear();
  a->Rebuild();
  EXPECT_EQ(events, (std::vector<std::string>{"changed"}));
  EXPECT_EQ(m->rebuilds, 1);
}

TEST_F(RebuildChainTest, ModeOneShowsTheNextItemAndHidesTheRest) {
  ASSERT_TRUE(a->BeginRebuild(1));
  EXPECT_EQ(doc.log, (std::vector<std::string>{"HideItemsAfter Model 1"}));
  EXPECT_TRUE(m->GetVisible());
  doc.log.clear();
  a->SetState(rsBuilt);
  ASSERT_TRUE(a->BeginRebuild(2));
  EXPECT_TRUE(doc.log.empty());
  EXPECT_EQ(a->GetState(), rsRebuilding);
}

TEST(ReportErrorTest, TextsWithAndWithoutDocumentAndErrorEvent) {
  TRecordingMessageSink sink;
  TScopedMessageSink scopedSink(sink);

  TTestOperation alone;
  alone.ReportError("OTest_str_Error1", "Unable to test", "bad input");
  EXPECT_EQ(sink.LastText(), "Unable to test: bad input");

  // The error log keeps what the box shows.
  struct TLoggingDocument : TTestDocument {
    std::vector<std::string> logged;
    void LogError(const std::string& line, const std::string& /*senderClass*/) override { logged.push_back(line); }
  } doc;
  doc.texts["OTest_str_Error1"] = "Test impossible";
  TTestOperation withDoc(&doc);
  withDoc.SetRebuildSucceeded(/*value=*/true);
  withDoc.ReportError("OTest_str_Error1", "Unable to test", "bad input");
  EXPECT_EQ(sink.LastText(), "Test impossible: bad input");
  EXPECT_EQ(doc.logged, (std::vector<std::string>{"Test impossible: bad input"}));
  EXPECT_FALSE(withDoc.GetRebuildSucceeded());

  std::vector<std::string> received;
  withDoc.FOnError = [&](TObject* sender, const std::string& text) {
    EXPECT_EQ(sender, &withDoc);
    received.push_back(text);
  };
  withDoc.ReportError("OTest_str_Error1", "Unable to test", "x");
  EXPECT_EQ(received, (std::vector<std::string>{"Test impossible: x"}));
  EXPECT_EQ(sink.Count(), 2u);

  // A cancelled background rebuild shows no box, the event still hears it.
  withDoc.FCancelRequested = true;
  withDoc.ReportError("OTest_str_Error1", "Unable to test", "y");
  EXPECT_EQ(received.size(), 2u);
  withDoc.FOnError = nullptr;
  withDoc.ReportError("OTest_str_Error1", "Unable to test", "z");
  EXPECT_EQ(sink.Count(), 2u);
}

TEST(FeatureLinkTest, CyclesAreRefused) {
  TTestOperation a, b, c;
  EXPECT_EQ(a.AddDependantFeature(&a), 0);
  EXPECT_EQ(a.AddDependantFeature(&b), 1);
  EXPECT_EQ(a.AddDependantFeature(&b), 1);
  EXPECT_EQ(a.GetDependants()->Count(), 1);
  EXPECT_EQ(b.GetInputs()->Count(), 1);
  EXPECT_EQ(b.AddDependantFeature(&a), 0);  // direct
  EXPECT_EQ(b.AddDependantFeature(&c), 1);
  EXPECT_EQ(c.AddDependantFeature(&a), 0);  // indirect
  EXPECT_EQ(c.GetDependants()->Count(), 0);
  EXPECT_EQ(a.GetDependantFeature(0), &b);
  EXPECT_EQ(b.GetInputFeature(0), &a);
  EXPECT_EQ(a.GetDependantFeature(1), nullptr);
}

TEST(FeatureLinkTest, ACycleThroughAChainLongerThanAThousandIsFound) {
  std::vector<std::unique_ptr<TTestOperation>> chain;
  for (int i = 0; i < 1500; ++i) {
    chain.push_back(std::make_unique<TTestOperation>());
    if (i > 0) {
      ASSERT_EQ(chain[i - 1]->AddDependantFeature(chain[i].get()), 1);
    }
  }
  EXPECT_EQ(chain.back()->AddDependantFeature(chain.front().get()), 0);
  EXPECT_EQ(chain.back()->GetDependants()->Count(), 0);
  // Tear down from the end, so that no destructor walks a long chain.
  while (!chain.empty()) chain.pop_back();
}

class TLinkRecorder : public TTestOperation {
 public:
  void UnlinkFeature(TFeature* feature) override { unlinked.push_back(feature); }
  std::vector<TFeature*> unlinked;
};

TEST(FeatureLinkTest, AFeatureThatGoesUnlinksItselfFromBothSides) {
  TLinkRecorder input, dependant;
  {
    TTestOperation middle;
    input.AddDependantFeature(&middle);
    middle.AddDependantFeature(&dependant);
  }
  EXPECT_EQ(input.GetDependants()->Count(), 0);
  EXPECT_EQ(dependant.GetInputs()->Count(), 0);
  EXPECT_EQ(dependant.unlinked.size(), 1u);
  EXPECT_TRUE(input.unlinked.empty());  // the going feature's own hook ran, not the input's
}

// Runs each synchronised call at once, counting them.
class TCountingSynchronizer : public IFeatureSynchronizer {
 public:
  void Synchronize(const std::function<void()>& call) override {
    ++calls;
    call();
  }
  int calls = 0;
};

TEST_F(RebuildChainTest, OnTheRebuildThreadBeginAndEndRunThroughItsSynchronisation) {
  TCountingSynchronizer thread;
  b->FRebuildThread = &thread;
  b->Rebuild();  // refused: M needs a rebuild
  EXPECT_EQ(thread.calls, 1);
  EXPECT_EQ(b->FSyncMode, 0);
  EXPECT_EQ(b->GetState(), rsNeedsRebuild);
  m->SetState(rsBuilt);
  b->Rebuild();
  EXPECT_EQ(thread.calls, 3);
  EXPECT_EQ(b->GetState(), rsBuilt);
  EXPECT_TRUE(b->GetRebuildSucceeded());
  EXPECT_EQ(n->rebuilds, 1);
  b->FRebuildThread = nullptr;
}

}  // namespace
