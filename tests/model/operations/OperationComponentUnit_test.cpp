/*
 * Tests the base class of the mesh operations through small components that report progress, fail
 * on request or change a model. Their work runs inside RunGuarded, which turns an exception into
 * the result -1 with its text in MessageText, while 0 means success. A percentage is mapped onto
 * the component's range from ProgressStart to ProgressEnd and passed to its gauge, if it has one.
 * An outer component lends parts of its range to inner ones with ShareGauge before running them,
 * and takes over their result and message with TakeResult.
 */
#include "model/operations/OperationComponentUnit.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/util/voBasicUtilUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Gauge.h"

namespace {

// Records every position it is set to.
class TRecordingGauge : public TGauge {
 public:
  void SetProgress(int32_t value) override {
    TGauge::SetProgress(value);
    Positions.push_back(value);
  }
  std::vector<int32_t> Positions;
};

class TCancellingGauge : public TGauge {
 public:
  // Throws at the first report, before any position is stored, and so ends the work from inside
  // SetProgressPercent.
  void SetProgress(int32_t) override { throw EAbort(); }
};

// Reports 0, 50 and 100 percent, failing on request.
class TStepComponent : public TOperationComponent {
  WB_CLASS(TStepComponent, TOperationComponent)
  bool Fail = false;
  double Amount = 1;
  int32_t Execute() override {
    return RunGuarded([&] {
      SetProgressPercent(0);
      SetProgressPercent(50);
      if (Fail) throw EInvalidArgument("Step failed on purpose");
      SetProgressPercent(100);
    });
  }
  // Declaring Amount is what lets Assign copy it. Fail is not declared and so is missing from the
  // assignable names tested below.
  static void DeclareProperties(TPropertyTable<TStepComponent>& p) { WB_FIELD(Amount); }
};

// Runs two steps on the first 20 and the remaining 80 percent of its range.
class TTwoStepComponent : public TOperationComponent {
  WB_CLASS(TTwoStepComponent, TOperationComponent)
  TStepComponent First, Second;
  int32_t Execute() override {
    // The limits are fractions of the outer range, not percentages: with 100 to 200 the first step
    // gets 100 to 120.
    ShareGauge(First, 0, 0.2f);
    // A result other than 0 ends the run here, so the second step does not start after a failed
    // first one.
    if (int32_t r = TakeResult(First, First.Execute())) return r;
    ShareGauge(Second, 0.2f, 1);
    return TakeResult(Second, Second.Execute());
  }
};

}  // namespace

WB_REGISTER_CLASS(TStepComponent);
WB_REGISTER_CLASS(TTwoStepComponent);

TEST(OperationComponent, NewComponentAndBaseExecute) {
  TOperationComponent c;
  EXPECT_EQ(c.ProgressStart, 0);
  EXPECT_EQ(c.ProgressEnd, 100);
  EXPECT_FALSE(c.Selection);
  EXPECT_EQ(c.ProgressGauge, nullptr);
  EXPECT_EQ(c.IModel, nullptr);
  EXPECT_EQ(c.OModel, nullptr);
  EXPECT_EQ(c.Execute(), 0);
  EXPECT_TRUE(c.CanExecute());
  EXPECT_EQ(c.MessageText, "");
  c.ProgressStart = 7;
  c.SetProgressPercent(50);  // no gauge: nothing happens
  // Without a gauge the progress reads as ProgressStart, whatever percentage was reported.
  EXPECT_EQ(c.GetProgress(), 7);
}

// Halves round to the even neighbour: 37.5 gives 38 but 62.5 gives 62, and 0.5 gives 0.
// Percentages outside 0 to 100 are held at the ends, and a range whose end lies below its start
// stays at the start, so 60 to 20 answers 60 at 50 percent.
TEST(OperationComponent, PercentToProgressTable) {
  struct {
    int32_t start, end;
    float percent;
    int32_t expected;
  } cases[] = {
      {0, 100, 37.5f, 38}, {0, 100, 62.5f, 62}, {20, 60, 50, 40}, {0, 100, 0.5f, 0},     {0, 100, 1.5f, 2},
      {10, 30, -5, 10},    {10, 30, 250, 30},   {60, 20, 50, 60}, {0, 1000, 33.3f, 333},
  };
  TOperationComponent c;
  for (const auto& t : cases) {
    c.ProgressStart = t.start;
    c.ProgressEnd = t.end;
    EXPECT_EQ(c.PercentToProgress(t.percent), t.expected) << t.start << ".." << t.end << " at " << t.percent;
  }
}

TEST(OperationComponent, ExceptionsAnswerMinusOneWithTheirText) {
  TStepComponent c;
  c.Fail = true;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "Step failed on purpose");
  // A cancelling gauge stops the work the same way.
  TCancellingGauge cancel;
  TStepComponent d;
  d.ProgressGauge = &cancel;
  // The report of 0 percent already throws, so none of the later steps run.
  EXPECT_EQ(d.Execute(), -1);
  EXPECT_EQ(d.MessageText, "Operation aborted");
}

TEST(OperationComponent, NestedComponentsShareOneGauge) {
  TRecordingGauge gauge;
  TTwoStepComponent outer;
  outer.ProgressGauge = &gauge;
  outer.ProgressStart = 100;
  outer.ProgressEnd = 200;
  EXPECT_EQ(outer.Execute(), 0);
  // The first step maps 0, 50 and 100 percent onto 100 to 120, the second onto 120 to 200. 120
  // appears twice, as the end of one and the start of the other.
  EXPECT_EQ(gauge.Positions, (std::vector<int32_t>{100, 110, 120, 120, 160, 200}));
  EXPECT_EQ(outer.Second.ProgressStart, 120);
  EXPECT_EQ(outer.Second.ProgressEnd, 200);

  outer.Second.Fail = true;
  EXPECT_EQ(outer.Execute(), -1);
  EXPECT_EQ(outer.MessageText, "Step failed on purpose");
}

TEST(OperationComponent, AssignCopiesSettingsButNotModelsOrProgress) {
  TRecordingGauge gauge;
  TStepComponent a, b;
  a.Selection = true;
  a.Amount = 2.5;
  a.ProgressGauge = &gauge;
  a.ProgressEnd = 40;
  a.MessageText = "old";
  // The gauge, the range and the message belong to one run, so b keeps its own defaults for them.
  b.Assign(a);
  EXPECT_TRUE(b.Selection);
  EXPECT_EQ(b.Amount, 2.5);
  EXPECT_EQ(b.ProgressGauge, nullptr);
  EXPECT_EQ(b.ProgressEnd, 100);
  EXPECT_EQ(b.MessageText, "");
  EXPECT_EQ(GetAssignablePropertyNames(TStepComponent::StaticClassInfo()),
            (std::vector<std::string>{"Selection", "Amount"}));
}

TEST(OperationComponent, DriversCreateComponentsByClassName) {
  auto made = CreateObjectByClassName("TStepComponent", TOperationComponent::StaticClassInfo());
  auto* component = dynamic_cast<TOperationComponent*>(made.get());
  ASSERT_NE(component, nullptr);
  EXPECT_EQ(component->Execute(), 0);
  // The wrapper the forms use is a gauge too.
  TvoGaugeWrapper wrapper;
  component->ProgressGauge = &wrapper;
  component->SetProgressPercent(75);
  EXPECT_EQ(wrapper.GetProgress(), 75);
}

namespace {

// Deletes the first facet of the model it is given.
class TDropFirstFacet : public TOperationComponent {
  WB_CLASS(TDropFirstFacet, TOperationComponent)
  int32_t Execute() override {
    return RunGuarded([&] {
      // Called inside the guard, so a missing output model comes back as -1 with a message and not
      // as an exception.
      TSysModel& m = PrepareOutputModel();
      m.DeleteFacet(m.Facets.First, /*DeleteIsolatedVertices=*/true);
    });
  }
};
WB_REGISTER_CLASS(TDropFirstFacet);

TEST(OperationComponent, InputIsCopiedIntoTheOutputOrTheOutputChangedInPlace) {
  TSysModel input, output;
  meshfix::MakeTetrahedron(input);
  TDropFirstFacet drop;
  EXPECT_EQ(drop.Execute(), -1);
  EXPECT_EQ(drop.MessageText, "OModel = nil");

  drop.IModel = &input;
  drop.OModel = &output;
  EXPECT_EQ(drop.Execute(), 0);
  EXPECT_EQ(input.Facets.Count, 4);
  EXPECT_EQ(output.Facets.Count, 3);

  // With no input set, the run starts from the three facets already in the output and leaves two.
  drop.IModel = nullptr;  // chained on one model
  EXPECT_EQ(drop.Execute(), 0);
  EXPECT_EQ(output.Facets.Count, 2);
}

}  // namespace
