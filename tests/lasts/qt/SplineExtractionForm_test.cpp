// The spline extraction form on the fixture last: one row per type (the
// curve names, profileCrv against profileCrv_, the XY sections alone
// without the cloud, nothing at all with "Find front/back" and "Keep" off),
// the extractor's settings from the form and from a linked cut (a top cut
// replacing a plane cut), the sliders and their labels, the last-scan
// edition's OK checks, the record of all three versions, and the named
// curves that the front/back and bottom types find on the fixture last.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "editing/qt/OPlaneCutFeatureFormUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "lasts/qt/OLastTopCutFeatureFormUnit.h"
#include "lasts/qt/OSplineExtractionFeatureFormUnit.h"
#include "tests/lasts/qt/LastFormFixtures.h"
#include "view/qt/ValueEdits.h"

namespace {

class SplineExtractionForm : public lastformfix::TLastDocumentTest {
 protected:
  void RegisterForms() override {
    RegisterPlaneCutForm();
    RegisterLastTopCutForm();
    RegisterSplineExtractionForm();
  }
  void SetUp() override {
    TLastDocumentTest::SetUp();
    form = Insert<TOSplineExtractionFeatureForm>(afOSplineExtract, model);
    ASSERT_NE(form, nullptr);
  }
  // Shows the form, its input given the last's curves, with the type.
  void ShowWithType(int type) {
    doc.EditItem(form->GetTreeItem());
    ASSERT_NE(form->GetInputModel(), nullptr);
    form->GetInputModel()->Splines->Clear();
    form->ComboBoxSplineType->setCurrentIndex(type);
  }
  TSysModel& Output() { return *form->GetOutputModel(); }
  TOSplineExtractionFeatureForm* form = nullptr;
};

TEST_F(SplineExtractionForm, EachTypePutsItsCurvesOnTheOutput) {
  const struct {
    const char* Name;
    int Type;
    float ContourY;
    bool Keep;
    bool FindFrontBack;
    const char* Curve;  // nil: no curve expected
    bool CurvesOnly;
    bool Empty;
  } cases[] = {
      {"contour along Z", 2, 0, true, true, "profileCrv", false, false},
      {"contour with a Y part", 2, 1, true, true, "profileCrv_", false, false},
      {"XY sections alone", 3, 0, false, true, nullptr, true, false},
      {"XY sections with the cloud", 3, 0, true, true, nullptr, false, false},
      {"nothing found, nothing kept", 0, 0, false, false, nullptr, false, true},
      {"nothing found, the cloud kept", 1, 0, true, false, nullptr, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ShowWithType(c.Type);
    form->EditContourX->SetValue(0);
    form->EditContourY->SetValue(c.ContourY);
    form->EditContourZ->SetValue(1);
    form->CheckBoxKeepPointCloud->setChecked(c.Keep);
    form->chBoxFindFrontBack->setChecked(c.FindFrontBack);
    form->Rebuild();
    ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
    if (c.Curve) {
      EXPECT_EQ(lastformfix::CurvesNamed(Output(), c.Curve), 1);
      EXPECT_EQ(lastformfix::CurvesNamed(Output(), "ProfileSpline"), 0);
    }
    if (c.Type == 3) {
      ASSERT_GT(Output().Splines->SplineCount, 0);
      for (const TSysSpline* s : *Output().Splines)
        for (const TSysVertex* v : s->Points()) EXPECT_NEAR(v->Z, 0.0f, 1e-4f);
    }
    if (c.CurvesOnly) {
      EXPECT_EQ(Output().Facets.Count, 0);
      EXPECT_EQ(Output().Vertices.Count, 0);
    }
    if (c.Keep) {
      EXPECT_EQ(Output().Facets.Count, form->GetInputModel()->Facets.Count);
    }
    if (c.Empty) {
      EXPECT_EQ(Output().Facets.Count + Output().Vertices.Count + Output().Splines->SplineCount, 0);
    }
    form->BtnCancelClick();
  }
}

TEST_F(SplineExtractionForm, TheExtractorTakesTheFormsSettingsAndTheLinkedCutsPlane) {
  auto* plane = Insert<TOPlaneCutFeatureForm>(afOPlaneCut, model);
  auto* top = Insert<TOLastTopCutFeatureForm>(afOLastTopCut, model);
  ASSERT_TRUE(plane && top);
  plane->Operation().PlanePoint = {1, 2, 3};
  plane->Operation().PlaneNormal = {0, 1, 0};
  form->AddFeatureLink(plane->GetTreeItem());
  EXPECT_EQ(form->PlaneCutItem(), plane->GetTreeItem());
  EXPECT_EQ(form->ListBoxRefPlaneCut->count(), 1);
  // The top cut's first plane from three balls on the leg.
  doc.EditItem(top->GetTreeItem());
  top->RayDown({4, 13, 100}, {0, 0, -1});
  top->RayDown({8, 13, -100}, {0, 0, 1});
  top->RayDown({12, 12, 100}, {0, 0, -1});
  top->BtnCancelClick();
  form->AddFeatureLink(top->GetTreeItem());
  EXPECT_EQ(form->PlaneCutItem(), nullptr) << "the top cut replaces the plane cut";
  EXPECT_EQ(form->LastTopCutItem(), top->GetTreeItem());
  EXPECT_EQ(form->ListBoxRefPlaneCut->count(), 0);
  EXPECT_EQ(form->listboxRefLastTopCut->count(), 1);

  ShowWithType(1);
  form->EditTraceRadius->SetValue(0.5);
  form->EditTraceRadiusBottom->SetValue(0.7);
  form->RadioButtonRobust->setChecked(true);
  form->Rebuild();
  const TecSplineExtractorComponentA& x = form->ecSplineExtractorComponentA1;
  EXPECT_FLOAT_EQ(x.TraceRadius, 0.7f) << "the bottom panel's trace radius";
  EXPECT_EQ(x.SplineType, sptLastBottomRegionGrow);
  EXPECT_TRUE(x.RestrictToHalfSpace);
  EXPECT_LT(VectorLength3f(VectorSub3f(x.RestrictPoint, top->PlaneCentre())), 1e-6f);
  EXPECT_LT(VectorLength3f(VectorSub3f(x.RestrictDirection, top->PlaneNormal())), 1e-6f);
  editfix::SaveShot(*form, "spline-extraction-form-bottom.png");

  // While the form shows another type, a dropped item is ignored.
  form->AddFeatureLink(plane->GetTreeItem());
  EXPECT_EQ(form->PlaneCutItem(), nullptr);
  form->ComboBoxSplineType->setCurrentIndex(0);
  form->TC1->setCurrentIndex(0);
  form->AddFeatureLink(plane->GetTreeItem());
  EXPECT_EQ(form->PlaneCutItem(), plane->GetTreeItem());
  form->Rebuild();
  EXPECT_FLOAT_EQ(x.TraceRadius, 0.5f);
  EXPECT_EQ(x.SplineType, sptLastFrontBack);
  EXPECT_LT(VectorLength3f(VectorSub3f(x.RestrictPoint, {1, 2, 3})), 1e-6f);
  form->BtnCancelClick();
}

TEST_F(SplineExtractionForm, TheSlidersSetTheirValuesAndLabels) {
  const struct {
    int Position;
    double Threshold, Edge;
    const char *Curvature, *EdgeLabel;
  } cases[] = {{50, 0.2, 0.2, "Minimum Curvature at spline: 1.0 mm", "Edge radius: 1.0 mm"},
               {0, 0.05, 0.1, "Minimum Curvature at spline: 0.2 mm", "Edge radius: 0.5 mm"},
               {100, 0.35, 0.3, "Minimum Curvature at spline: 1.8 mm", "Edge radius: 1.5 mm"}};
  for (const auto& c : cases) {
    form->ScrollBarLastBottomSplineCurvature->setValue(c.Position);
    form->ScrollBarLastBottomSplineCurvatureChange();
    form->ScrollBarFrontBack->setValue(c.Position);
    form->ScrollBarFrontBackChange();
    EXPECT_NEAR(static_cast<double>(form->EditCurvatureThreshold->GetValue()), c.Threshold, 1e-9);
    EXPECT_NEAR(static_cast<double>(form->EditEdgeRadius->GetValue()), c.Edge, 1e-9);
    EXPECT_EQ(form->Label7->text().toStdString(), c.Curvature);
    EXPECT_EQ(form->Label12->text().toStdString(), c.EdgeLabel);
  }
  form->ScrollBarFrontBack->setValue(10);
  form->btnSorvikSkinFBSDefaultClick();
  EXPECT_EQ(form->ScrollBarFrontBack->value(), 50);
  EXPECT_NEAR(static_cast<double>(form->EditEdgeRadius->GetValue()), 0.2, 1e-9);
}

TEST_F(SplineExtractionForm, TheLastScanEditionChecksTheCurvesAtOK) {
  GlobalMordanaProperty().Edition = 7;
  GlobalMordanaProperty().UserLevel = 1;
  const struct {
    int Type;
    const char* Message;
  } cases[] = {{1, "Unable to detect bottom spline, choose robust method"}, {0, "Unable to detect front spline"}};
  for (const auto& c : cases) {
    ShowWithType(c.Type);
    // The sections only: none of the curves looked for.
    form->chBoxFindFrontBack->setChecked(c.Type == 0);
    form->EditTraceRadius->SetValue(6.0);
    form->EditTraceRadiusBottom->SetValue(6.0);
    messages.Clear();
    form->BtnOKClick();
    EXPECT_FALSE(form->GetRebuildSucceeded());
    EXPECT_EQ(messages.LastText(), c.Message);
  }
}

TEST_F(SplineExtractionForm, TheRecordKeepsTheLinkAndReadsTheOlderBlocks) {
  auto* top = Insert<TOLastTopCutFeatureForm>(afOLastTopCut, model);
  ASSERT_NE(top, nullptr);
  form->AddFeatureLink(top->GetTreeItem());
  form->ComboBoxSplineType->setCurrentIndex(2);
  form->EditContourY->SetValue(0.5);
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  const std::vector<uint8_t> record = lastformfix::RecordBytes(file, 3, 38);
  ASSERT_FALSE(record.empty());
  EXPECT_EQ(record[10], 3);
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* read = editfix::FirstFormOf<TOSplineExtractionFeatureForm>(back);
  ASSERT_NE(read, nullptr);
  ASSERT_NE(read->LastTopCutItem(), nullptr);
  EXPECT_EQ(read->LastTopCutItem()->AbsoluteIndex(), top->GetTreeItem()->AbsoluteIndex());
  EXPECT_EQ(read->ComboBoxSplineType->currentIndex(), 2);
  EXPECT_DOUBLE_EQ(static_cast<double>(read->EditContourY->GetValue()), 0.5);
  EXPECT_EQ(lastformfix::RecordBytes(BuildTreeFile(back, GlobalMordanaProperty()), 3, 38), record);

  // Versions 1 and 2: the block of 36 and 48 bytes.
  const size_t at = editfix::RecordAt(file, 3, 38);
  for (const uint16_t version : {1, 2}) {
    std::vector<uint8_t> old(kTreeFileDataOffset + 224, 0);
    std::memcpy(old.data(), &file[at], kTreeFileDataOffset);
    const auto length = static_cast<uint32_t>(old.size());
    std::memcpy(&old[2], &length, 4);
    old[10] = uint8_t(version);
    uint8_t* h = &old[kTreeFileDataOffset];
    const float edge = 0.25f, trace = 0.9f, curvature = 0.15f, yPart = 2.0f;
    const int32_t type = 1;
    std::memcpy(h + 4, &edge, 4);
    std::memcpy(h + 8, &trace, 4);
    std::memcpy(h + 12, &type, 4);
    std::memcpy(h + 16, &curvature, 4);
    h[28] = 0;
    std::memcpy(h + 40, &yPart, 4);
    std::vector<uint8_t> bytes(file.begin(), file.begin() + std::ptrdiff_t(at));
    bytes.insert(bytes.end(), old.begin(), old.end());
    bytes.insert(bytes.end(), file.begin() + std::ptrdiff_t(at + record.size()), file.end());
    TAssyForm older;
    older.InitFeatureTree();
    ASSERT_TRUE(ReadTreeFileBytes(older, bytes, GlobalMordanaProperty(), "test").Complete) << version;
    auto* f = editfix::FirstFormOf<TOSplineExtractionFeatureForm>(older);
    ASSERT_NE(f, nullptr);
    EXPECT_FLOAT_EQ(static_cast<float>(f->EditEdgeRadius->GetValue()), edge);
    EXPECT_FLOAT_EQ(static_cast<float>(f->EditTraceRadiusBottom->GetValue()), trace);
    EXPECT_EQ(f->ComboBoxSplineType->currentIndex(), 1);
    EXPECT_FALSE(f->CheckBoxKeepPointCloud->isChecked());
    EXPECT_FLOAT_EQ(static_cast<float>(f->EditContourY->GetValue()), version == 2 ? yPart : 0.0f);
    EXPECT_EQ(f->LastTopCutItem(), nullptr);
  }

  std::vector<uint8_t> cut(file.begin(), file.begin() + std::ptrdiff_t(at + record.size() - 5));
  TAssyForm broken;
  broken.InitFeatureTree();
  EXPECT_FALSE(ReadTreeFileBytes(broken, cut, GlobalMordanaProperty(), "test").Complete);
}

TEST_F(SplineExtractionForm, TheLastScanStepsShowTheirCompactPanelsWithTheSliderSetOnce) {
  const TLastScanStepQuery saved = LastScanStepQuery();
  LastScanStepQuery() = [](TAssyFeature kind, const QObject*) { return kind == afOSplineExtract; };
  GlobalMordanaProperty().UserLevel = 0;
  GlobalMordanaProperty().Edition = 7;
  form->ComboBoxSplineType->setCurrentIndex(1);
  doc.EditItem(form->GetTreeItem());
  EXPECT_TRUE(form->PanelSplineExtrBot->isVisible());
  EXPECT_FALSE(form->PanelLastFrontBackSpline->isVisible());
  EXPECT_FALSE(form->TC1->isVisible());
  EXPECT_TRUE(form->RadioButtonRobust->isVisible()) << "the method on the panel";
  EXPECT_EQ(form->ScrollBarLastBottomSplineCurvature->value(), 83) << "(0.3 - 0.05) x 100 / 0.3, rounded";
  EXPECT_EQ(form->Label7->text().toStdString(), "Minimum Curvature at spline: 1.5 mm");
  editfix::SaveShot(*form, "spline-extraction-bottom-panel.png");
  form->BtnCancelClick();
  form->ScrollBarLastBottomSplineCurvature->setValue(10);
  doc.EditItem(form->GetTreeItem());
  EXPECT_EQ(form->ScrollBarLastBottomSplineCurvature->value(), 10) << "set the first time only";
  form->BtnCancelClick();
  LastScanStepQuery() = saved;
}

}  // namespace
namespace {

// Distance from P to the polyline of C's points.
double SplineExtractionDistanceTo(const TVector3f& p, const TSysSpline& c) {
  std::vector<TVector3f> pts;
  for (const TSysVertex* v : c.Points()) pts.push_back(v->Position());
  if (c.GetClosed() && !pts.empty()) pts.push_back(pts.front());
  double best = 1e9;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    const TVector3f ab = VectorSub3f(pts[i + 1], pts[i]);
    const float len2 = VectorDot3f(ab, ab);
    const float t = len2 > 0 ? std::clamp(VectorDot3f(VectorSub3f(p, pts[i]), ab) / len2, 0.0f, 1.0f) : 0.0f;
    best = std::min(best, double(VectorLength3f(VectorSub3f(p, VectorAdd3f(pts[i], VectorScale3f(ab, t))))));
  }
  return best;
}

// The X extent of a curve's points.
std::pair<float, float> SplineExtractionXRange(const TSysSpline& c) {
  std::pair<float, float> r{1e9f, -1e9f};
  for (const TSysVertex* v : c.Points()) r = {std::min(r.first, v->X), std::max(r.second, v->X)};
  return r;
}

// The extractor run through the form on the fixture last (its mesh, 54
// long, heel at X 0) with the form's defaults: the front/back type names one
// centre curve at the toe end and one heel curve on the fixture's heel line;
// the bottom type finds no feather edge by curvature at the defaults (the
// last-scan edition then advises the robust method) and a closed one by
// region growing.
TEST_F(SplineExtractionForm, TheNamedCurvesComeOutOnTheFixtureLast) {
  ShowWithType(0);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  ASSERT_EQ(lastformfix::CurvesNamed(Output(), "centreCrv"), 1);
  ASSERT_EQ(lastformfix::CurvesNamed(Output(), "heelCrv"), 1);
  EXPECT_EQ(Output().Facets.Count, form->GetInputModel()->Facets.Count) << "the cloud kept";
  const TSysSpline& centre = *Output().Splines->FindByName("centreCrv");
  const TSysSpline& heel = *Output().Splines->FindByName("heelCrv");
  EXPECT_FALSE(centre.GetClosed());
  EXPECT_FALSE(heel.GetClosed());
  EXPECT_GT(SplineExtractionXRange(centre).first, 27.0f) << "the centre curve at the toe half";
  EXPECT_LT(SplineExtractionXRange(heel).second, 5.0f) << "the heel curve at the heel";
  const TSysSpline* heelLine = last.Splines->FindByName("heelCrv");
  ASSERT_NE(heelLine, nullptr);
  for (const TSysVertex* v : heel.Points()) EXPECT_LT(SplineExtractionDistanceTo(v->Position(), *heelLine), 1.0);
  form->BtnCancelClick();

  GlobalMordanaProperty().Edition = 7;
  GlobalMordanaProperty().UserLevel = 1;
  ShowWithType(1);
  messages.Clear();
  form->BtnOKClick();
  EXPECT_EQ(lastformfix::CurvesNamed(Output(), "feathCrv"), 0);
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(messages.LastText(), "Unable to detect bottom spline, choose robust method");

  ShowWithType(1);
  form->RadioButtonRobust->setChecked(true);
  messages.Clear();
  form->BtnOKClick();
  EXPECT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  ASSERT_EQ(lastformfix::CurvesNamed(Output(), "feathCrv"), 1);
  const TSysSpline& feather = *Output().Splines->FindByName("feathCrv");
  EXPECT_TRUE(feather.GetClosed());
  EXPECT_GE(feather.PointCount, 10);
  // Its points are points of the last.
  for (const TSysVertex* v : feather.Points()) {
    float nearest = 1e9f;
    for (const TSysVertex* w : last.Vertices)
      nearest = std::min(nearest, VectorLength3f(VectorSub3f(v->Position(), w->Position())));
    EXPECT_LT(nearest, 1e-3f);
  }
}

}  // namespace
