// The two container editors bound to their features: every control copies
// both ways, the tabs follow the switches, the tied switches, the enabling
// rules, the calibration file dialog and the hole-close preview.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <cstdlib>
#include <string>

#include "features/qt/SFileFeatureBaseFormUnit.h"
#include "meshops/HoleFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "scanproc/features/OHoleCloseContainerFeatureUnit.h"
#include "scanproc/features/OTriangulateContainerFeatureUnit.h"
#include "scanproc/qt/OScanContainerFeatureBaseFormsUnit.h"
#include "support/QtTestApp.h"
#include "view/ExpressionEval.h"
#include "view/qt/ValueEdits.h"

namespace {

void ScanContainerEditorsSnapshot(QWidget& form, const char* name) {
  if (const char* dir = std::getenv("WB_SCREENSHOT_DIR"))
    form.grab().save(QString::fromStdString(std::string(dir) + "/" + name));
}

// Asks whether the page's tab is offered in the bar, not whether it is the current page. A hidden
// tab keeps its index, so indexOf still finds it; a page that is not in the widget gives -1, which
// counts as not shown.
bool TabShown(QTabWidget* tabs, QWidget* page) { return tabs->isTabVisible(tabs->indexOf(page)); }

// Every check box toggled and every number moved by one step, then copied
// into the feature and back into a fresh form: what the feature got must
// fill the second form exactly as the first one showed.
template <class TForm>
void ExpectControlsCopyBothWays(TForm& form, TObject& feature) {
  // The template keyword is needed because the type of PageControl depends on TForm. Every box has
  // to leave its loaded state: a switch that is never copied would otherwise look right in the
  // second form too.
  for (QCheckBox* box : form.PageControl->template findChildren<QCheckBox*>()) box->setChecked(!box->isChecked());
  for (TPBSuperSpin* edit : form.PageControl->template findChildren<TPBSuperSpin*>()) {
    const long double v = edit->GetValue();
    // Steps down when one step up would pass the maximum: an edit at 100 with a maximum of 100
    // goes to 99. The value thus changes without being clamped back to where it was.
    edit->SetValue(v + 1 <= edit->GetMaxValue() ? v + 1 : v - 1);
  }
  form.CopySettingsToFeature();
  TForm second;
  second.SetFeature(&feature);
  // The second form is never shown, so it is filled explicitly, and its contents can come only
  // from the feature.
  second.GetSettingsFromFeature();
  for (QCheckBox* box : form.PageControl->template findChildren<QCheckBox*>()) {
    // Controls are paired by object name, so each one below PageControl needs a name of its own.
    // The comparison is with what the first form shows at the end, so switches that change each
    // other need no special treatment here.
    auto* other = second.PageControl->template findChild<QCheckBox*>(box->objectName());
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->isChecked(), box->isChecked()) << box->objectName().toStdString();
  }
  for (TPBSuperSpin* edit : form.PageControl->template findChildren<TPBSuperSpin*>()) {
    auto* other = second.PageControl->template findChild<TPBSuperSpin*>(edit->objectName());
    ASSERT_NE(other, nullptr);
    // The edits work in long double, and the tolerance allows for a feature field of lower
    // precision.
    EXPECT_NEAR(static_cast<double>(other->GetValue()), static_cast<double>(edit->GetValue()), 1e-6)
        << edit->objectName().toStdString();
  }
}

TEST(TriangulateContainerEditor, TabsFollowTheSwitchesAndTheTiedPair) {
  QtTestApp();
  TOTriangulateContainerFeature feature;
  TOTriangulateContainerFeatureBaseForm form;
  EXPECT_EQ(form.windowTitle().toStdString(), "Triangulation Container ");
  form.SetFeature(&feature);
  form.Show();
  EXPECT_EQ(form.PageControl->count(), 8);
  EXPECT_EQ(form.PageControl->currentWidget(), form.TabOverview);
  // The defaults: the occlusion check is off, every other step on.
  EXPECT_FALSE(TabShown(form.PageControl, form.TabCheckOcclusion));
  for (QWidget* tab : {form.TabOverview, form.TabNeighbourhood, form.TabAlignSubscans, form.TabSwapEdges,
                       form.TabTriangulate, form.TabAverageSubscans, form.TabResolution})
    EXPECT_TRUE(TabShown(form.PageControl, tab));
  ScanContainerEditorsSnapshot(form, "triangulate-container-overview.png");

  // click() acts as a user would and emits clicked, which setChecked does not.
  form.ChBoxCheckOcclusion->click();
  EXPECT_TRUE(TabShown(form.PageControl, form.TabCheckOcclusion));
  // Unchecking Triangulate takes averaging with it; checking averaging
  // brings triangulation back.
  form.ChBoxTriangulate->click();
  EXPECT_FALSE(form.ChBoxAverageSubscans->isChecked());
  EXPECT_FALSE(TabShown(form.PageControl, form.TabTriangulate));
  EXPECT_FALSE(TabShown(form.PageControl, form.TabAverageSubscans));
  // The resolution tab does not depend on triangulation and has to survive the switch.
  EXPECT_TRUE(TabShown(form.PageControl, form.TabResolution));
  form.ChBoxAverageSubscans->click();
  EXPECT_TRUE(form.ChBoxTriangulate->isChecked());
  EXPECT_TRUE(TabShown(form.PageControl, form.TabTriangulate));
  EXPECT_TRUE(form.BtnApply->isEnabled());

  // The enabling rules of the Neighbourhood tab.
  EXPECT_TRUE(form.EditNeighbourhoodFactor->isEnabled());
  EXPECT_FALSE(form.EditDynamicLevelStereo->isEnabled());
  // Turning on the maximum edge length locks the neighbourhood factor.
  form.ChBoxEnableMaxEdgeLength->click();
  EXPECT_FALSE(form.EditNeighbourhoodFactor->isEnabled());
  form.ChBoxUseDynamicSmoothing->click();
  // The casts give the braced list a single element type; labels and edits mixed would not deduce
  // one. Each label has to be enabled together with its edit.
  for (QWidget* w :
       {static_cast<QWidget*>(form.lblDynamicLevelStereo), static_cast<QWidget*>(form.EditDynamicLevelStereo),
        static_cast<QWidget*>(form.lblDynamicLevelSingle), static_cast<QWidget*>(form.EditDynamicLevelSingle)})
    EXPECT_TRUE(w->isEnabled());
  // The page is brought to the front just for the picture; no check below depends on it.
  form.PageControl->setCurrentWidget(form.TabNeighbourhood);
  ScanContainerEditorsSnapshot(form, "triangulate-container-neighbourhood.png");
  form.PageControl->setCurrentWidget(form.TabTriangulate);
  ScanContainerEditorsSnapshot(form, "triangulate-container-triangulate.png");
  form.PageControl->setCurrentWidget(form.TabResolution);
  ScanContainerEditorsSnapshot(form, "triangulate-container-resolution.png");
  form.Hide();
}

TEST(TriangulateContainerEditor, EveryControlCopiesBothWays) {
  QtTestApp();
  TOTriangulateContainerFeature feature;
  // These values are stored before the form is attached, so the checks after Show prove that it
  // loads them from the feature.
  feature.CalibFile = "/lab/Calibration.xml";
  feature.ReduceType = 1;
  feature.NeighbourhoodIterations = 250;
  TOTriangulateContainerFeatureBaseForm form;
  form.SetFeature(&feature);
  form.Show();
  EXPECT_EQ(form.EditCalibFile->text().toStdString(), "/lab/Calibration.xml");
  EXPECT_EQ(form.ComboReduceType->currentIndex(), 1);
  EXPECT_EQ(form.ComboReduceType->currentText().toStdString(), "Optimal Point Distance");
  EXPECT_DOUBLE_EQ(static_cast<double>(form.EditNeighbourhoodFactor->GetValue()), 3.0);
  // 0.65 has no exact binary form, so it is compared with a tolerance, while 3.0 can be compared
  // exactly.
  EXPECT_NEAR(static_cast<double>(form.EditLaserHalfWidth->GetValue()), 0.65, 1e-6);
  EXPECT_NEAR(static_cast<double>(form.EditDecimatePercent->GetValue()), 25.0, 1e-6);
  ExpectControlsCopyBothWays(form, feature);
  // Integers from the numeric edits are rounded.
  form.EditNeighbourhoodIterations->SetValue(12.6L);
  form.ComboReduceType->setCurrentIndex(0);
  form.EditCalibFile->setText(QStringLiteral("/other.xml"));
  form.CopySettingsToFeature();
  EXPECT_EQ(feature.NeighbourhoodIterations, 13);
  EXPECT_EQ(feature.ReduceType, 0);
  EXPECT_EQ(feature.CalibFile, "/other.xml");
  // A stored type the list does not have shows no item.
  feature.ReduceType = 5;
  form.GetSettingsFromFeature();
  EXPECT_EQ(form.ComboReduceType->currentIndex(), -1);
  form.Hide();
}

TEST(TriangulateContainerEditor, BrowseAsksForAnXmlCalibrationFile) {
  QtTestApp();
  std::string askedFilter;
  bool answer = true;
  // The dialog handler is shared by the whole program, and the call returns the one it replaces so
  // that it can be put back. The lambda holds references to locals of this test, so it must not
  // stay installed after the test ends.
  TModelOpenDialog previous =
      SetModelOpenDialog([&](const std::string&, const std::string&, const std::string& filter, std::string& file) {
        askedFilter = filter;
        file = "/calibrations/Scanner7.xml";
        return answer;
      });
  TOTriangulateContainerFeature feature;
  TOTriangulateContainerFeatureBaseForm form;
  form.SetFeature(&feature);
  form.Show();
  form.BtnBrowseCalibFile->click();
  EXPECT_EQ(askedFilter, "XML files (*.xml)|*.xml");
  EXPECT_EQ(form.EditCalibFile->text().toStdString(), "/calibrations/Scanner7.xml");
  EXPECT_EQ(form.EditCalibFileShown->text().toStdString(), "/calibrations/Scanner7.xml")
      << "the occlusion tab shows the file its Browse button chose";
  EXPECT_TRUE(form.EditCalibFileShown->isReadOnly());
  // The occlusion tab is hidden by default, so the check is switched on before its page is made
  // current.
  form.ChBoxCheckOcclusion->click();
  form.PageControl->setCurrentWidget(form.TabCheckOcclusion);
  ScanContainerEditorsSnapshot(form, "triangulate-container-occlusion.png");
  form.EditCalibFile->setText(QStringLiteral("/kept.xml"));
  answer = false;
  form.BtnBrowseCalibFile2->click();
  EXPECT_EQ(form.EditCalibFile->text().toStdString(), "/kept.xml") << "a cancelled dialog changes nothing";
  // Puts the earlier handler back before askedFilter and answer go out of scope.
  SetModelOpenDialog(previous);
  form.Hide();
}

TEST(HoleCloseContainerEditor, ShowPreviewsTheBoundariesAndFollowsTheLimit) {
  QtTestApp();
  InitGlobalSymbolTable();
  TSysModel input, output;
  holefix::MakeRoundSphere(input, 4, 10.0f);
  input.BuildVertexFacetLinks(true);
  // Three separate holes, one large and two small. The default limit lets the small ones through
  // and not the large one, which gives the 3 boundaries and 2 selected expected below.
  holefix::CutHole(input, {0, 0, 10}, 6.0f);
  holefix::CutHole(input, {10, 0, 0}, 2.0f);
  holefix::CutHole(input, {0, 10, 0}, 2.0f);
  TOHoleCloseContainerFeature feature;
  feature.SetInputModel(&input);
  feature.SetOutputModel(&output);
  TOHoleCloseContainerFeatureBaseForm form;
  EXPECT_EQ(form.windowTitle().toStdString(), "Extend and Close Holes");
  form.SetFeature(&feature);
  form.Show();
  EXPECT_EQ(form.PageControl->currentIndex(), 0);
  // Nothing in the test fills the output, so Show must have run the preview.
  EXPECT_EQ(output.Facets.Count, input.Facets.Count) << "opening the editor shows the input";
  EXPECT_EQ(form.lblBoundaryCount->text().toStdString(), "3");
  EXPECT_EQ(form.lblBoundarySelected->text().toStdString(), "2");
  EXPECT_TRUE(output.DisplayFlags & 16);
  ScanContainerEditorsSnapshot(form, "hole-close-container-overview.png");
  form.PageControl->setCurrentWidget(form.TabExtendHoles);
  ScanContainerEditorsSnapshot(form, "hole-close-container-extend.png");
  form.PageControl->setCurrentWidget(form.TabCloseHoles);
  ScanContainerEditorsSnapshot(form, "hole-close-container-close.png");

  // A new limit goes to the feature at once.
  form.EditHoleExtendMaxBoundaryLength->setText(QStringLiteral("1000"));
  EXPECT_DOUBLE_EQ(feature.HoleExtendMaxBoundaryLength, 1000);
  // The limit of 1000 now admits the large hole as well, so the selection grows from 2 to 3, while
  // the total stays at 3 because it does not depend on the limit.
  EXPECT_EQ(form.lblBoundarySelected->text().toStdString(), "3");
  EXPECT_EQ(form.lblBoundaryCount->text().toStdString(), "3");
  form.Hide();
}

TEST(HoleCloseContainerEditor, EnablingRulesAndEveryControlBothWays) {
  QtTestApp();
  InitGlobalSymbolTable();
  TOHoleCloseContainerFeature feature;
  TOHoleCloseContainerFeatureBaseForm form;
  form.SetFeature(&feature);
  form.Show();
  // This editor greys out the tabs of steps that are switched off, where the triangulation editor
  // hides them, so the test asks for enabled rather than visible.
  const auto tabEnabled = [&form](QWidget* tab) {
    return form.PageControl->isTabEnabled(form.PageControl->indexOf(tab));
  };
  EXPECT_TRUE(tabEnabled(form.TabExtendHoles));
  EXPECT_TRUE(tabEnabled(form.TabCloseHoles));
  EXPECT_TRUE(form.EditIteration1Extensions->isEnabled());
  EXPECT_TRUE(form.EditIteration2Extensions->isEnabled());
  EXPECT_TRUE(form.EditRefineSmoothIterations->isEnabled());
  // The number of iterations decides how many extension edits are open: 2 opens both, 1 just the
  // first, 0 neither.
  form.EditIterations->setText(QStringLiteral("1"));
  EXPECT_TRUE(form.EditIteration1Extensions->isEnabled());
  EXPECT_FALSE(form.EditIteration2Extensions->isEnabled());
  form.EditIterations->setText(QStringLiteral("0"));
  EXPECT_FALSE(form.EditIteration1Extensions->isEnabled());
  // Back to 2, which would open both edits, so that finding them disabled below is due to the
  // extend switch.
  form.EditIterations->setText(QStringLiteral("2"));
  form.ChBoxExtendHoles->click();
  EXPECT_FALSE(tabEnabled(form.TabExtendHoles));
  EXPECT_FALSE(form.EditIteration1Extensions->isEnabled());
  EXPECT_FALSE(form.EditIteration2Extensions->isEnabled());
  form.ChBoxCloseHoles->click();
  EXPECT_FALSE(tabEnabled(form.TabCloseHoles));
  form.ChBoxAddVertices->click();
  // The smoothing edit depends on vertices being added, which the click above switched off.
  EXPECT_FALSE(form.EditRefineSmoothIterations->isEnabled());
  ExpectControlsCopyBothWays(form, feature);
  // 1.4 goes down to 1. With 12.6 going up to 13 in the other editor, this shows rounding to the
  // nearest integer in both directions.
  form.EditIterations->SetValue(1.4L);
  form.CopySettingsToFeature();
  EXPECT_EQ(feature.Iterations, 1);
  form.Hide();
}

}  // namespace
