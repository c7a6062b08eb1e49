/*
 * Runs real registrations with a progress form alive and checks what the form shows, then feeds
 * its histogram by hand and checks the bars. The registration calls are not handed the form: it is
 * reachable through GetRegistrationProgress from its construction until its destruction, and that
 * is how a run finds it. Histogram data takes a second path, from observations in the form's
 * Histogram to bars at the next Repaint.
 */
#include "scanproc/qt/RegistrationProgressForm.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QLineSeries>
#include <filesystem>

#include "model/core/kuSysCoreUnit.h"
#include "scanproc/registration/RegistrationFixtures.h"
#include "scanproc/registration/lyICPUnit.h"
#include "support/QtTestApp.h"
#include "support/TestPaths.h"

namespace {

TEST(TRegistrationProgressForm, ShowsARegisterModelICPRun) {
  QtTestApp();
  TSysModel fixed, moving;
  regtest::MakeTorus(fixed, 80, 32, true);
  regtest::MakeTorus(moving, 80, 32, true);
  // Both tori start out identical and the noise is 0, so the rigid move is all that the
  // registration has to undo.
  regtest::MoveWithNoise(moving, regtest::RigidTransform({1, 1, 0}, 6, {1, -1, 0.5f}), 0);
  TMatrix4x4f m = IdentityMatrix4x4f;
  {
    // The inner scope ends the form's life before the last check, which expects the global
    // progress to be null again.
    TRegistrationProgressForm form;
    EXPECT_EQ(GetRegistrationProgress(), &form);
    EXPECT_EQ(form.windowTitle(), "Aligment Progress");
    ASSERT_GT(RegisterModelICP(&fixed, &moving, 40, 0, 0, m, true, true, false, nullptr), 0);
    EXPECT_TRUE(form.isVisible());
    // Iterations count from zero: 40 passes end at 39, while each line below holds 40 points.
    EXPECT_EQ(form.ValueLabel(TRegistrationLabel::rlIterations)->text(), "39");
    EXPECT_EQ(form.ValueLabel(TRegistrationLabel::rlStepSize)->text(), "-");
    // The time itself varies between runs, so just the length of its text is checked.
    EXPECT_EQ(form.ValueLabel(TRegistrationLabel::rlElapsedTime)->text().size(), 8);
    EXPECT_TRUE(form.ValueLabel(TRegistrationLabel::rlMeanDistance)->text().contains('.'));
    EXPECT_EQ(form.Gauge()->value(), 99);
    // Three lines, one point per pass.
    for (uint32_t colour : {0x0000FFu, 0x008000u, 0xFF0000u}) {
      QLineSeries* s = form.SeriesOfColour(colour);
      ASSERT_NE(s, nullptr) << colour;
      EXPECT_EQ(s->count(), 40) << colour;
    }
    EXPECT_EQ(form.SeriesOfColour(0x008000)->name(), "Abs. mean distance");
    EXPECT_EQ(form.SeriesOfColour(0x0000FF)->name(), "Max distance");
    const std::filesystem::path out =
        std::filesystem::path(testsupport::TestOutputDir()) / "RegistrationProgressForm.png";
    std::filesystem::create_directories(out.parent_path());
    EXPECT_TRUE(form.grab().save(QString::fromStdString(out.string())));

    // The points registration hides the step-size line.
    const std::vector<TVector3f> a = {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}};
    std::vector<TVector3f> b;
    // The second set is the first shifted by 0.5 along X, with points in matching order.
    for (const TVector3f& p : a) b.push_back({p.X + 0.5f, p.Y, p.Z});
    RegisterPointsICP(a, b, 4, 0, 0, m, true, nullptr);
    EXPECT_TRUE(form.ValueLabel(TRegistrationLabel::rlStepSize)->isHidden());
  }
  EXPECT_EQ(GetRegistrationProgress(), nullptr);
}

// The histogram lists as bars: one set per list with observations, the
// weights summed per bin over the values of all lists; cleared lists take
// their bars away.
TEST(TRegistrationProgressForm, DrawsTheHistogramLists) {
  QtTestApp();
  TRegistrationProgressForm form;
  form.Repaint();
  // isHidden tells whether the group itself was hidden. isVisible would be false here in any case,
  // because the form has not been shown yet.
  EXPECT_TRUE(form.HistogramGroup()->isHidden());
  TRegistrationHistogram& h = form.Histogram;
  // Values 0 to 1 in list 0, weight 1 each; list 1 holds the top tenth
  // with weight 2.
  for (int i = 0; i < 100; ++i) h.AddObservation(0, 1, i / 99.0f);
  // These values run from 90/99, about 0.909, to 1: ten observations of weight 2, hence the sum of
  // 20.
  for (int i = 90; i < 100; ++i) h.AddObservation(1, 2, i / 99.0f);
  form.show();
  form.Repaint();
  EXPECT_FALSE(form.HistogramGroup()->isHidden());
  ASSERT_EQ(form.HistogramSeries()->count(), 2);
  QBarSet* all = form.HistogramSeries()->barSets()[0];
  QBarSet* top = form.HistogramSeries()->barSets()[1];
  EXPECT_EQ(all->label(), "List 0");
  EXPECT_EQ(top->label(), "List 1");
  ASSERT_EQ(all->count(), TRegistrationProgressForm::kHistogramBins);
  EXPECT_DOUBLE_EQ(all->sum(), 100);
  EXPECT_DOUBLE_EQ(top->sum(), 20);
  // With 20 bins, for example, each is 0.05 wide: the first takes i = 0 to 4, a weight of 5, and
  // the last takes i = 95 to 99, which is 5 times 2 in list 1.
  EXPECT_DOUBLE_EQ(all->at(0), 5);
  // Empty because the bins span the values of both lists; over its own range list 1 would start in
  // the first bin.
  EXPECT_DOUBLE_EQ(top->at(0), 0);
  EXPECT_DOUBLE_EQ(top->at(TRegistrationProgressForm::kHistogramBins - 1), 10);
  EXPECT_FALSE(h.NeedsRecompute(0));
  const std::filesystem::path out =
      std::filesystem::path(testsupport::TestOutputDir()) / "RegistrationProgressHistogram.png";
  std::filesystem::create_directories(out.parent_path());
  EXPECT_TRUE(form.grab().save(QString::fromStdString(out.string())));

  // The bars go at the Repaint, not at the Clear. The bar set pointers taken above must not be
  // used after it.
  h.Clear();
  form.Repaint();
  EXPECT_EQ(form.HistogramSeries()->count(), 0);
  EXPECT_TRUE(form.HistogramGroup()->isHidden());
}

}  // namespace
