// The die registration's editors in a real document window on the X server,
// driven by real X input (xdotool): picks on the view set the die and cast
// points (drawn as spheres, read back as pixels) and the three pairs of the
// point-pair registration; "&OK" of "Select Die" waits for the cast point and
// then registers the die; the merge editor's group folds by a click on its
// header. Screenshots go to the test output folder.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeView>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "features/gl/DocumentWindowFixture.h"
#include "features/qt/AssyFormWindowQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/FormatText.h"
#include "scanproc/DieCastFixtures.h"
#include "scanproc/features/OMultiPtRegisterFeatureUnit.h"
#include "scanproc/features/ORegisterFeatureUnit.h"
#include "scanproc/features/OTeethScanMergeFeatureUnit.h"
#include "scanproc/features/OTeethScanRegisterFeatureUnit.h"
#include "scanproc/gl/EditorWindowFixture.h"
#include "scanproc/qt/OMultiPtRegisterFeatureBaseFormUnit.h"
#include "scanproc/qt/ORegisterFeatureBaseFormUnit.h"
#include "scanproc/qt/OTeethScanMergeFeatureBaseFormUnit.h"
#include "scanproc/qt/OTeethScanRegisterFeatureBaseFormUnit.h"
#include "support/QtTestApp.h"
#include "support/TestPaths.h"
#include "view/qt/voGroupControlUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// The die scan lies this far beside the cast, along x.
constexpr float kAside = 24;

// The cast stands up towards the viewer: +y becomes +z.
void FaceViewer(TSysModel& m) {
  for (TSysVertex* v : m.Vertices) {
    const float y = v->Y, z = v->Z;
    v->Y = -z;
    v->Z = y;
  }
  m.RecalcNormals(nullptr, true, true);
  // The cut made while building the die filled the facet cube at the old
  // places.
  m.Facets.FreeSearchCube();
}

// Where the height field's point (x, z) lies after FaceViewer.
TVector3f Facing(float x, float z) { return {x, -z, static_cast<float>(dietest::CastHeight(x, z))}; }
TVector3f OnDie(float x, float z) { return VectorAdd3f(Facing(x, z), {kAside, 0, 0}); }

// Blue ($FF0000), red ($0000FF) or green ($008000) dominates a lit pixel.
bool Dominant(const QColor& c, TColor colour) {
  const int r = c.red(), g = c.green(), b = c.blue();
  if (colour == 0xFF0000) return b > r + 60 && b > g + 60;
  if (colour == 0x0000FF) return r > g + 60 && r > b + 60;
  return g > r + 30 && g > b + 30;
}

class TeethScanEditorPicks : public TEditorWindowTest {
 protected:
  TeethScanEditorPicks() : TEditorWindowTest(900, 480) {}
  void SetUp() override {
    TEditorWindowTest::SetUp();
    if (HasFatalFailure()) return;
    cast = AddNode("Cast", RGBColor(200, 200, 190));
    dietest::MakeCast(*cast->GetModel(), false);
    FaceViewer(*cast->GetModel());
    die = AddNode("Die", RGBColor(190, 200, 200));
    dietest::MakeCast(*die->GetModel(), true);
    FaceViewer(*die->GetModel());
    dietest::Move(*die->GetModel(), TranslationMatrix4x4f(kAside, 0, 0));
    die->GetModel()->Facets.FreeSearchCube();
    TObjectTransform t;
    Doc().GetZoomAllTransform(t, nullptr);
    View().ObjectTransform->Assign(t);
    Pump();
  }

  // A feature of the document from Input's model into the test's output,
  // linked to Linked.
  template <class Feature>
  Feature* NewFeature(TPModelFeature* input, TPModelFeature* linked) {
    auto* f = new Feature(&Doc());
    f->SetInputModel(input->GetModel());
    f->SetOutputModel(&output);
    EXPECT_TRUE(f->SetDestinationFeature(linked));
    return f;
  }

  void ClickButton(const QPushButton* button) { ClickAt(button, button->rect().center()); }
  // A click on a group's header folds or unfolds it.
  void ClickHeader(const TvoGroup* group) { ClickAt(group, QPoint(group->width() / 2, 20)); }

  void ClickView(const TVector3f& p) { ClickAt(window->GLWin, PixelOf(p)); }
  void ClickBackground() { ClickAt(window->GLWin, QPoint(8, 8)); }

  // The output after a rebuild against where the die belongs: the input
  // moved back beside the cast, vertex by vertex.
  double RmsToPlace(TSysModel& output) {
    std::vector<TVector3f> place = dietest::Positions(*die->GetModel());
    for (TVector3f& p : place) p.X -= kAside;
    return dietest::RmsBetween(dietest::Positions(output), place);
  }

  TPModelFeature* cast = nullptr;
  TPModelFeature* die = nullptr;
  TSysModel output;
};

bool Near(const TVector3f& a, const TVector3f& b, float tolerance) {
  return VectorLength3f(VectorSub3f(a, b)) < tolerance;
}

TEST_F(TeethScanEditorPicks, RegisterEditorPicksDieAndCastPoints) {
  auto* f = NewFeature<TOTeethScanRegisterFeature>(die, cast);
  auto* form = Edit<TOTeethScanRegisterFeatureBaseForm>(f, afOTeethScanRegisterFeature, "Teeth Scan Register 1");
  EXPECT_EQ(form->pos(), QPoint(4, 500));
  const TVector3f dieTop = OnDie(0, 0), castTop = Facing(0, 0), castFlank = Facing(3, 0.5f);
  ClickBackground();
  EXPECT_EQ(VectorLength3f(f->InputMatchPoint) + VectorLength3f(f->DestMatchPoint), 0) << "nothing hit";
  ClickView(dieTop);
  EXPECT_TRUE(Near(f->InputMatchPoint, dieTop, 0.2f));
  ClickView(castFlank);
  EXPECT_TRUE(Near(f->DestMatchPoint, castFlank, 0.2f));
  // Only the cast under the ray: the cast point moves, the die point stays.
  ClickView(castTop);
  EXPECT_TRUE(Near(f->DestMatchPoint, castTop, 0.2f));
  EXPECT_TRUE(Near(f->InputMatchPoint, dieTop, 0.2f));
  const QImage img = Picture("teeth_register_picks");
  EXPECT_TRUE(Dominant(img.pixelColor(PixelOf(f->DestMatchPoint)), 0xFF0000)) << "cast point blue";
  EXPECT_TRUE(Dominant(img.pixelColor(PixelOf(f->InputMatchPoint)), 0x0000FF)) << "die point red";
  SaveForm(*form, "teeth_register_editor");
  // Apply registers from the two picks, shows the new error figure and
  // waits for the next change.
  ASSERT_TRUE(form->BtnApply->isEnabled());
  ClickButton(form->BtnApply);
  Pump(200);
  ASSERT_TRUE(f->GetRebuildSucceeded());
  EXPECT_LT(RmsToPlace(output), 0.03);
  EXPECT_GT(f->RegisterError, 0);
  EXPECT_EQ(form->TntLabelError->text().toStdString(), Format("Error: %.3f", {f->RegisterError}));
  EXPECT_FALSE(form->BtnApply->isEnabled());
  // The Advanced group folds by a click and the form follows it.
  ClickHeader(form->GroupAdvanced);
  EXPECT_TRUE(form->GroupAdvanced->GetCollapsed());
  EXPECT_EQ(form->frameGeometry().height(), form->GroupAdvanced->mapTo(form, QPoint(0, 0)).y() + 32 + 72);
  SaveForm(*form, "teeth_register_editor_folded");
  ClickButton(form->BtnReset);
  EXPECT_EQ(VectorLength3f(f->InputMatchPoint) + VectorLength3f(f->DestMatchPoint), 0);
}

TEST_F(TeethScanEditorPicks, SelectDieOkWaitsForTheCastPointThenRegisters) {
  auto* f = NewFeature<TOTeethScanRegisterFeature>(die, cast);
  auto* form = Edit<TOTeethScanRegisterFeaturePelvaraForm>(f, afOTeethScanRegisterFeature, "Select Die 1");
  EXPECT_FALSE(form->BtnDieOK->isEnabled());
  ClickView(OnDie(0, 0));
  EXPECT_GT(VectorLength3f(f->InputMatchPoint), 0);
  EXPECT_FALSE(form->BtnDieOK->isEnabled()) << "the die point alone";
  SaveForm(*form, "select_die_before_cast");
  ClickView(Facing(0, 0));
  EXPECT_TRUE(form->BtnDieOK->isEnabled());
  Picture("select_die_picks");
  SaveForm(*form, "select_die_after_cast");
  ClickButton(form->BtnDieOK);
  Pump(200);
  EXPECT_FALSE(form->isVisible());
  ASSERT_TRUE(f->GetRebuildSucceeded());
  EXPECT_LT(RmsToPlace(output), 0.03);
  EXPECT_EQ(VectorLength3f(f->InputMatchPoint), 0);
}

TEST_F(TeethScanEditorPicks, PointPairEditorTakesThreePairsThenRegisters) {
  auto* f = NewFeature<TOMultiPtRegisterFeature>(die, cast);
  auto* form = Edit<TOMultiPtRegisterFeatureBaseForm>(f, afOMultiPtRegister, "Register 1");
  // Beside the document window, off the view.
  form->move(910, 0);
  Pump();
  const float spots[3][2] = {{0, 0}, {2.5f, 0.5f}, {-0.5f, 1.8f}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(form->CurrentPair, k);
    ClickView(OnDie(spots[k][0], spots[k][1]));
    ClickView(Facing(spots[k][0], spots[k][1]));
    EXPECT_TRUE(Near(f->InputPoints[size_t(k)], OnDie(spots[k][0], spots[k][1]), 0.2f)) << "pair " << k;
    EXPECT_TRUE(Near(f->DestPoints[size_t(k)], Facing(spots[k][0], spots[k][1]), 0.2f)) << "pair " << k;
    EXPECT_EQ(form->BtnRegister->isEnabled(), k == 2);
    if (k < 2) ClickButton(form->BtnNext);
  }
  EXPECT_FALSE(form->BtnNext->isEnabled());
  const QImage img = Picture("multi_point_picks");
  for (int k = 0; k < 3; ++k)
    EXPECT_TRUE(
        Dominant(img.pixelColor(PixelOf(f->DestPoints[size_t(k)])), TOMultiPtRegisterFeatureBaseForm::PairColour(k)))
        << "pair " << k;
  SaveForm(*form, "multi_point_editor");
  ClickButton(form->BtnRegister);
  Pump(200);
  ASSERT_TRUE(f->GetRebuildSucceeded());
  EXPECT_LT(RmsToPlace(output), 0.05);
  EXPECT_FALSE(f->PairComplete(0)) << "points cleared after Register";
  EXPECT_FALSE(form->BtnRegister->isEnabled());
}

TEST_F(TeethScanEditorPicks, MergeEditorFoldsByAClickAndIgnoresPicks) {
  auto* f = NewFeature<TOTeethScanMergeFeature>(cast, die);
  auto* form = Edit<TOTeethScanMergeFeatureBaseForm>(f, afOTeethScanMergeFeature, "Teeth Scan Merge 1");
  form->move(910, 0);
  Pump();
  ASSERT_EQ(form->ListBoxFeatureLinks->count(), 1);
  EXPECT_EQ(form->ListBoxFeatureLinks->item(0)->text().toStdString(), "Die");
  ClickView(Facing(0, 0));
  SaveForm(*form, "teeth_merge_editor");
  const int full = form->GroupSettings->height();
  ClickHeader(form->GroupSettings);
  EXPECT_EQ(form->frameGeometry().height(), 32 + 72);
  SaveForm(*form, "teeth_merge_editor_folded");
  ClickHeader(form->GroupSettings);
  EXPECT_EQ(form->frameGeometry().height(), full + 72);
  // The program's document offers no link candidate: "Add" keeps the link.
  ClickButton(form->BtnAdd);
  EXPECT_EQ(f->GetDestinationFeature(), die);
}

// The register feature's editor: the cast and an auxiliary node linked by
// clicks on their tree rows while the editor is open, the two match points
// picked on the view, then Apply registers the die with the stereo-data
// kind from the picks.
TEST_F(TeethScanEditorPicks, RegisterEditorLinksByTreeClicksPicksAndApplies) {
  TPModelFeature* aux = AddNode("Aux", RGBColor(200, 190, 200));
  dietest::MakeCast(*aux->GetModel(), true);
  aux->GetModel()->Facets.FreeSearchCube();
  auto* f = new TORegisterFeature(&Doc());
  f->SetInputModel(die->GetModel());
  f->SetOutputModel(&output);
  f->TransformType = trtewRegistration;
  f->iICPLoops = 5;
  f->Radius = 1;
  f->MatchPercentage = 10;
  auto* form = Edit<TORegisterFeatureBaseForm>(f, afORegister, "Register 1");
  EXPECT_EQ(form->pos(), QPoint(4, 500));
  // Beside the document window, so that the whole form is on the screen.
  form->move(910, 0);
  Pump();
  const auto row = [&](TPModelFeature* node) {
    return window->FeatureTree->visualRect(window->TreeModel().IndexOf(node->GetTreeItem())).center();
  };
  ClickAt(window->FeatureTree->viewport(), row(cast));
  ClickAt(window->FeatureTree->viewport(), row(aux));
  ASSERT_EQ(f->GetDestinationFeature(), cast);
  ASSERT_EQ(f->GetAuxFeature(), aux);
  ASSERT_EQ(form->ListBoxFeatureLinks->count(), 1);
  EXPECT_EQ(form->ListBoxFeatureLinks->item(0)->text().toStdString(), "Cast");
  ASSERT_EQ(form->ListBoxFeatureLinkAux->count(), 1);
  EXPECT_EQ(form->ListBoxFeatureLinkAux->item(0)->text().toStdString(), "Aux");
  // The aux node is hidden so that it does not cover the die.
  aux->SetVisible(false);
  const TVector3f dieTop = OnDie(0, 0), castTop = Facing(0, 0);
  ClickBackground();
  EXPECT_EQ(VectorLength3f(f->InputMatchPoint) + VectorLength3f(f->DestMatchPoint), 0) << "nothing hit";
  ClickView(dieTop);
  ClickView(castTop);
  EXPECT_TRUE(Near(f->InputMatchPoint, dieTop, 0.2f));
  EXPECT_TRUE(Near(f->DestMatchPoint, castTop, 0.2f));
  const QImage img = Picture("register_picks");
  EXPECT_TRUE(Dominant(img.pixelColor(PixelOf(f->DestMatchPoint)), 0xFF0000)) << "destination point blue";
  EXPECT_TRUE(Dominant(img.pixelColor(PixelOf(f->InputMatchPoint)), 0x0000FF)) << "input point red";
  SaveForm(*form, "register_editor");
  ASSERT_TRUE(form->BtnApply->isEnabled());
  ClickButton(form->BtnApply);
  Pump(200);
  ASSERT_TRUE(f->GetRebuildSucceeded());
  EXPECT_LT(RmsToPlace(output), 0.05);
  EXPECT_EQ(form->TntLabelError->text().toStdString(), Format("Error: %.3f", {f->RegisterError}));
  EXPECT_FALSE(form->BtnApply->isEnabled());
  // The auxiliary model went along by the same transform.
  EXPECT_EQ(f->AuxModelBackup->Vertices.Count, aux->GetModel()->Vertices.Count);
  EXPECT_LT(VectorDistance3f(aux->GetModel()->Vertices.First->Position(),
                             PointTransform4x4f(f->AuxModelBackup->Vertices.First->Position(), f->LastTransform)),
            1e-3);
  // The Settings group folds by a click; the form ends 72 below the
  // Advanced group, which moved up under it.
  ClickHeader(form->GroupSettings);
  EXPECT_TRUE(form->GroupSettings->GetCollapsed());
  EXPECT_EQ(form->GroupAdvanced->mapTo(form, QPoint(0, 0)).y(),
            form->GroupSettings->mapTo(form, QPoint(0, 0)).y() + 32 + 5);
  EXPECT_EQ(form->frameGeometry().height(),
            form->GroupAdvanced->mapTo(form, QPoint(0, 0)).y() + form->GroupAdvanced->height() + 72);
  SaveForm(*form, "register_editor_folded");
  ClickButton(form->BtnReset);
  EXPECT_EQ(VectorLength3f(f->InputMatchPoint) + VectorLength3f(f->DestMatchPoint), 0);
  EXPECT_LT(
      VectorDistance3f(aux->GetModel()->Vertices.First->Position(), f->AuxModelBackup->Vertices.First->Position()),
      1e-6)
      << "Reset puts the auxiliary model back";
}

}  // namespace
