// The last spline adjust form on the fixture last's six named curves: the
// working curves in the output while open and the six names at OK, the
// modelling edition's compact panel, a wrong number of input curves only
// warned about, a shared end point dragged moving both curves' ends, a
// point dragged into the top part staying where it was, and the record: the
// edited curves read back as the stored curves, an empty list in 576 bytes,
// a cut list a read error. On a last with a flat top part given only topCrv
// and feathCrv, the whole pre-processing with the top part.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTabWidget>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "features/wySaveqvmFileUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "geometry/niUtilUnit.h"
#include "lasts/LastCurveUnit.h"
#include "lasts/qt/OLastSplineAdjustFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Gauge.h"
#include "tests/lasts/qt/LastFormFixtures.h"

namespace {

class LastSplineAdjustForm : public lastformfix::TLastDocumentTest {
 protected:
  void RegisterForms() override { RegisterLastSplineAdjustForm(); }
  void SetUp() override {
    InsertWithLastCurves();
    for (const char* name : {"topCrv", "opticalCentreCrv"}) lastfix::DropCurve(*form->GetInputModel(), name);
    UseFixtureSettings();
    ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  }
  // The form behind the last, open, with the last's curves on its input.
  void InsertWithLastCurves() {
    TLastDocumentTest::SetUp();
    form = Insert<TOLastSplineAdjustFeatureForm>(afOLastSplineAdjust, model);
    ASSERT_NE(form, nullptr);
    doc.EditItem(form->GetTreeItem());
    ASSERT_NE(form->GetInputModel(), nullptr);
    AddLastCurves(*form->GetInputModel());
  }
  // The fixture has no cut top part and its curves are joined already.
  void UseFixtureSettings() {
    for (QCheckBox* box : {form->chboxCreateNewLastTopSpline, form->chboxConnectOpenEnds, form->chboxCreateCentreHeel,
                           form->chboxExcludeLastTopSpline, form->chboxSmoothSplines, form->chboxSimplify})
      box->setChecked(false);
    form->btnClearClick();
  }
  TSysModel& Output() { return *form->GetOutputModel(); }
  TOLastSplineAdjustFeatureForm* form = nullptr;
};

TEST_F(LastSplineAdjustForm, TheWorkingCurvesShowWhileOpenAndGetTheSixNamesAtOK) {
  ASSERT_EQ(form->WorkingCurves().SplineCount, 6);
  editfix::SaveShot(*form, "last-spline-adjust-form.png");
  EXPECT_EQ(Output().Splines->SplineCount, 6);
  form->BtnOKClick();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  for (const char* name : {"inTopCrv", "outTopCrv", "centreCrv", "heelCrv", "inFeathCrv", "outFeathCrv"})
    EXPECT_EQ(lastformfix::CurvesNamed(Output(), name), 1) << name;
}

TEST_F(LastSplineAdjustForm, TheModellingEditionShowsItsPanelAndChecksTheNamesAtOK) {
  const TGlobalMordanaProperty saved = GlobalMordanaProperty();
  GlobalMordanaProperty().Edition = 8;
  form->hide();
  doc.EditItem(form->GetTreeItem());
  EXPECT_TRUE(form->PanelSorvikModellingSkin->isVisibleTo(form));
  EXPECT_FALSE(form->TC1->isVisibleTo(form));
  EXPECT_EQ(form->height(), 207);
  EXPECT_LT(form->PanelSorvikModellingSkin->geometry().bottom(), form->height());
  editfix::SaveShot(*form, "last-spline-adjust-modelling-panel.png");
  // Curves without the six names, and no naming at OK.
  int i = 0;
  for (TSysSpline* c : *form->GetInputModel()->Splines) c->Name = "c" + std::to_string(i++);
  UseFixtureSettings();
  form->chboxSetLastSplineNames->setChecked(false);
  form->BtnOKClick();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(messages.LastText(), "Spline names not correct. Try to replace selection balls");
  GlobalMordanaProperty() = saved;
}

// With default centre and heel curves asked for, fewer than 2 or more than
// 4 input curves are only warned about: the rebuild goes on with them.
TEST_F(LastSplineAdjustForm, AWrongNumberOfInputCurvesIsAWarning) {
  const struct {
    std::vector<const char*> Keep;
    const char* Message;
  } cases[] = {{{}, "Warning: Wrong number of input splines (6)"},
               {{"inFeathCrv"}, "Warning: Wrong number of input splines (1)"}};
  for (const auto& c : cases) {
    TSysModel& in = *form->GetInputModel();
    if (!c.Keep.empty())
      for (TSysSpline* s = in.Splines->FirstSpline; s;) {
        TSysSpline* next = s->NextSpline;
        if (std::find_if(c.Keep.begin(), c.Keep.end(), [&](const char* n) { return s->Name == n; }) == c.Keep.end()) {
          in.Splines->Remove(s);
          delete s;
        }
        s = next;
      }
    const int32_t count = in.Splines->SplineCount;
    form->chboxCreateCentreHeel->setChecked(true);
    messages.Clear();
    form->btnClearClick();
    EXPECT_TRUE(form->GetRebuildSucceeded()) << c.Message;
    ASSERT_EQ(messages.Count(), 1u) << c.Message;
    EXPECT_EQ(messages.LastText(), c.Message);
    EXPECT_EQ(form->WorkingCurves().SplineCount, count) << "no default curves made";
  }
}

// The form as the modelling edition meets it: a last with a flat top part,
// given only the closed topCrv and feathCrv, every pre-processing step on.
class LastSplineAdjustTopPart : public LastSplineAdjustForm {
 protected:
  void SetUp() override {
    lastOptions.FlatTop = true;
    InsertWithLastCurves();
    TSysModel& in = *form->GetInputModel();
    for (const char* name : {"inTopCrv", "outTopCrv", "centreCrv", "heelCrv", "opticalCentreCrv"})
      lastfix::DropCurve(in, name);
    ASSERT_TRUE(CombineLastFeatherCurves(&in));
    ASSERT_EQ(in.Splines->SplineCount, 2);
    messages.Clear();
    form->btnClearClick();
  }
};

// The default centre and heel curves are made between the two, the closed
// curves split where they meet, topCrv kept out of the editing and the
// cross curves ending 0.3 short of the top part (without the top part they
// reach the rim); at OK the six names.
TEST_F(LastSplineAdjustTopPart, TheCurvesAreMadeAndTrimmedAtTheTopPart) {
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  ASSERT_NE(form->TopPart(), nullptr);
  ASSERT_GT(form->TopPart()->Facets.Count, 0);
  TSysModel top;
  top.Assign(*form->TopPart());
  const auto nearestToTop = [&](const TSysSpline& c) {
    float nearest = 1e9f;
    for (const TSysVertex* v : c.Points()) {
      TVector3f p{};
      ClosestPointOnModel(v->Position(), top, p);
      nearest = std::min(nearest, VectorLength3f(VectorSub3f(v->Position(), p)));
    }
    return nearest;
  };
  EXPECT_EQ(form->WorkingCurves().SplineCount, 4);
  EXPECT_EQ(form->WorkingCurves().FindByName("topCrv"), nullptr);
  for (const char* name : {"centreCrv", "heelCrv"}) {
    const TSysSpline* c = form->WorkingCurves().FindByName(name);
    ASSERT_NE(c, nullptr) << name;
    EXPECT_GT(nearestToTop(*c), 0.3f - 0.2f) << name;
    EXPECT_LT(nearestToTop(*c), 0.3f + 0.2f) << name << " ends at the top part";
  }
  form->BtnOKClick();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(form->GetOutputModel()->Splines->SplineCount, 6);
  for (const char* name : {"inTopCrv", "outTopCrv", "centreCrv", "heelCrv", "inFeathCrv", "outFeathCrv"})
    EXPECT_EQ(lastformfix::CurvesNamed(*form->GetOutputModel(), name), 1) << name;

  doc.EditItem(form->GetTreeItem());
  form->chboxCreateNewLastTopSpline->setChecked(false);
  form->btnClearClick();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(form->TopPart(), nullptr);
  const TSysSpline* centre = form->WorkingCurves().FindByName("centreCrv");
  ASSERT_NE(centre, nullptr);
  EXPECT_LT(nearestToTop(*centre), 0.05f) << "untrimmed, up to the rim";
}

// The document's gauge through a rebuild: from the start in equal steps of
// (end - start) / steps, as many as the rebuild counts, then the end.
TEST_F(LastSplineAdjustForm, TheGaugeStepsWithTheStagesOfTheRebuild) {
  std::vector<int32_t> positions;
  TGauge& gauge = *doc.GetGauge();
  int32_t last = gauge.GetProgress();
  doc.SetGaugeChanged([&] {
    if (gauge.GetProgress() != last) positions.push_back(last = gauge.GetProgress());
  });
  const struct {
    const char* Name;
    bool Reset, Connect;
    std::vector<int32_t> Positions;
  } cases[] = {
      {"the curves kept: 3 steps", false, false, {0, 33, 66, 99, 100}},
      {"pre-processing: 5 steps", true, false, {0, 20, 40, 60, 80, 100}},
      {"with open ends joined: 8 steps", true, true, {0, 12, 24, 36, 48, 60, 72, 84, 96, 100}},
  };
  for (const auto& c : cases) {
    form->chboxConnectOpenEnds->setChecked(c.Connect);
    gauge.SetProgress(50);
    last = 50;
    positions.clear();
    if (c.Reset)
      form->btnClearClick();
    else
      form->Rebuild();
    ASSERT_TRUE(form->GetRebuildSucceeded()) << c.Name << ": " << messages.LastText();
    EXPECT_EQ(positions, c.Positions) << c.Name;
  }
  EXPECT_EQ(form->StepCount(true, true), 2 + 5 + 1 + 2);
}

TEST_F(LastSplineAdjustForm, ASharedEndPointMovesBothCurvesEndsAndNotIntoTheTopPart) {
  ASSERT_FALSE(form->Groups().empty()) << "the fixture's curves meet at their corners";
  TSysVertex* shared = form->Groups().front().front();
  const TVector3f was = shared->Position();
  TVector3f centre{};
  int corners = 0;
  for (const TSysFacet* f : Output().Facets)
    for (const TSysVertex* v : f->Vertex) {
      centre = VectorAdd3f(centre, v->Position());
      ++corners;
    }
  centre = VectorScale3f(centre, 1.0f / float(corners));
  const TVector3f out = VectorNormalize3f(VectorSub3f(was, centre));
  ASSERT_TRUE(
      form->PressAtRay(mbLeft, TShiftState{ssLeft}, VectorAdd3f(was, VectorScale3f(out, 50)), VectorScale3f(out, -1)));
  ASSERT_EQ(form->WorkingCurves().GetSelectedPoint(), shared);
  // To a control point a few places along one of its curves (on the
  // surface).
  TVector3f target = was;
  for (const TSysSpline* c : form->WorkingCurves()) {
    std::vector<const TSysVertex*> points;
    for (const TSysVertex* v : c->Points()) points.push_back(v);
    if (points.size() < 8) continue;
    if (points.front() == shared) target = points[3]->Position();
    if (points.back() == shared) target = points[points.size() - 4]->Position();
  }
  ASSERT_GT(VectorLength3f(VectorSub3f(target, was)), 0.5f);
  const TVector3f from = VectorAdd3f(target, VectorScale3f(out, 50));
  form->DragToRay(from, VectorNormalize3f(VectorSub3f(target, from)));
  const TVector3f moved = shared->Position();
  EXPECT_GT(VectorLength3f(VectorSub3f(moved, was)), 0.5f);
  for (const TSysVertex* v : form->Groups().front())
    EXPECT_LT(VectorLength3f(VectorSub3f(v->Position(), moved)), 1e-6f) << "the group follows";
  form->Release();

  // With the whole last as the top part every place is too near it.
  auto top = std::make_unique<TSysModel>();
  top->Assign(Output());
  form->SetTopPart(std::move(top));
  ASSERT_TRUE(form->PressAtRay(mbLeft, TShiftState{ssLeft}, VectorAdd3f(moved, VectorScale3f(out, 50)),
                               VectorScale3f(out, -1)));
  form->DragToRay(VectorAdd3f(was, VectorScale3f(out, 50)), VectorScale3f(out, -1));
  EXPECT_LT(VectorLength3f(VectorSub3f(shared->Position(), moved)), 1e-6f) << "the point stays";
  form->Release();
}

TEST_F(LastSplineAdjustForm, TheRecordKeepsTheEditedCurves) {
  TSysSpline* first = form->WorkingCurves().FirstSpline;
  // Half way to its neighbour: still on the surface, and no spike.
  const TVector3f edited =
      VectorScale3f(VectorAdd3f(first->FirstPoint->Position(), first->FirstPoint->Next->Position()), 0.5f);
  first->FirstPoint->SetPosition(edited);
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  const std::vector<uint8_t> record = lastformfix::RecordBytes(file, 3, 41);
  ASSERT_GT(record.size(), 576u);
  EXPECT_EQ(record[10], 2);
  int32_t count = 0;
  std::memcpy(&count, &record[516], 4);
  EXPECT_EQ(count, 6);
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* read = editfix::FirstFormOf<TOLastSplineAdjustFeatureForm>(back);
  ASSERT_NE(read, nullptr);
  ASSERT_NE(read->StoredCurves(), nullptr);
  ASSERT_EQ(read->StoredCurves()->SplineCount, 6);
  EXPECT_LT(VectorLength3f(VectorSub3f(read->StoredCurves()->FirstSpline->FirstPoint->Position(), edited)), 1e-6f);

  // The next rebuild takes the stored curves over instead of the output's.
  auto stored = std::make_unique<TSysSplineList>();
  for (const TSysSpline* c : *read->StoredCurves()) stored->Add(TSysSpline::CreateCopy(*c, false));
  form->SetStoredCurves(std::move(stored));
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(form->StoredCurves(), nullptr) << "used once";
  bool kept = false;
  for (const TSysSpline* c : form->WorkingCurves())
    kept = kept || VectorLength3f(VectorSub3f(c->FirstPoint->Position(), edited)) < 0.05f;
  EXPECT_TRUE(kept) << "the edited point, put back on the surface";

  // A list cut short is the tree file's read error.
  const size_t at = editfix::RecordAt(file, 3, 41);
  std::vector<uint8_t> cut(file.begin(), file.begin() + std::ptrdiff_t(at));
  std::vector<uint8_t> shorter(record.begin(), record.end() - 20);
  const uint32_t length = uint32_t(shorter.size());
  std::memcpy(&shorter[2], &length, 4);
  cut.insert(cut.end(), shorter.begin(), shorter.end());
  cut.insert(cut.end(), file.begin() + std::ptrdiff_t(at + record.size()), file.end());
  TAssyForm broken;
  broken.InitFeatureTree();
  EXPECT_FALSE(ReadTreeFileBytes(broken, cut, GlobalMordanaProperty(), "test").Complete);

  // No curves: the head of the list alone.
  form->WorkingCurves().Clear();
  EXPECT_EQ(lastformfix::RecordBytes(BuildTreeFile(doc, GlobalMordanaProperty()), 3, 41).size(), 576u);
}

}  // namespace
