/*
 * Drives a step timer and its text report with a clock that the tests set by hand. Time starts at
 * 1000 s and moves when At() is called, so totals, idle time and report lines can be checked
 * exactly. Start, Touch, StartTimer and Stop read that clock, and BuildReport or SaveReport then
 * turns the totals into lines, which the tests address by index.
 */
#include "features/TimeMeasureUnit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/DateText.h"
#include "support/TempDir.h"

namespace {

class TimeMeasureTest : public ::testing::Test {
 protected:
  // The lambda reads now at each call, so a later At() takes effect at once. now is declared
  // before measure and therefore already holds 1000 when measure is constructed.
  TimeMeasureTest() : measure({[this] { return now; }, [] { return std::chrono::system_clock::time_point{}; }}) {}
  void At(double seconds) { now = seconds; }
  std::string Line(int32_t index) { return measure.Report[index]; }

  double now = 1000;
  TTimeMeasure measure;
};

TEST_F(TimeMeasureTest, PausesLongerThanAMinuteArePassive) {
  measure.Start();
  At(1059);
  // The gap since Start is 59 s and counts as active. The next gap, 1059 to 1120, is 61 s and is
  // booked whole, not just the second above the minute.
  measure.Touch();
  EXPECT_EQ(measure.PassiveTime, 0);
  At(1120);
  measure.Touch();
  EXPECT_EQ(measure.PassiveTime, 61);
  At(1200);
  measure.BuildReport();
  // 200 s in total less 61 s passive leaves 139 s active, shown as 00 02 19.
  EXPECT_EQ(Line(4), "Total modelling time    : 00 03 20");
  EXPECT_EQ(Line(5), "Active modelling time   : 00 02 19");
  EXPECT_EQ(Line(6), "Pasive time             : 00 01 01");
}

TEST_F(TimeMeasureTest, ReportWithoutTimers) {
  measure.Start();
  At(1000 + 25 * 3600 + 61.9);  // past a day: hours go on counting
  measure.Stop();
  EXPECT_EQ(measure.TotalTime, 25 * 3600 + 61.9);
  measure.BuildReport();
  ASSERT_EQ(measure.Report.Count(), 13);
  EXPECT_EQ(Line(0), "              Quorin time measure report");
  EXPECT_EQ(Line(1), "-------------------------------------------------------");
  EXPECT_EQ(Line(2), "Date : " + ShortDateText(std::chrono::system_clock::time_point{}));
  EXPECT_EQ(Line(3).substr(0, 7), "Time : ");
  // 90061.9 s is 25 h, 1 min and 1.9 s; the fraction is cut off, not rounded.
  EXPECT_EQ(Line(4), "Total modelling time    : 25 01 01");
  EXPECT_EQ(Line(7), "");
  EXPECT_EQ(Line(8), "-------------------------------------------------------");
  EXPECT_EQ(Line(9), "                    Total   00 00 00");
  EXPECT_EQ(Line(11), "END");
}

TEST_F(TimeMeasureTest, TimersCountsAndBars) {
  measure.Start();
  measure.StartTimer("Open model");
  At(1030);
  measure.StartTimer("Cut");
  At(1060);
  measure.StartTimer("Open model");  // the same timer again
  EXPECT_EQ(measure.Timers.size(), 2u);
  // Starting a timer ends the one that runs, and a run is counted when it ends. The second run of
  // "Open model" has begun here, so the count is still 1.
  EXPECT_EQ(measure.Timers[0]->Count, 1);
  At(1121);
  measure.Stop();
  EXPECT_EQ(measure.Timers[0]->Count, 2);
  // 30 s from 1000 to 1030 plus 61 s from 1060 to 1121.
  EXPECT_EQ(measure.Timers[0]->Total, 91);
  EXPECT_EQ(measure.StepLog, "**Open model****Cut****Open model**");

  measure.StartTimer("Cut");
  At(1152);
  measure.BuildReport();
  EXPECT_EQ(Line(7), "**Open model****Cut****Open model****Cut**");
  // Open model 91 s of 121 s timer time (75 %), Cut 30 s (25 %), still running.
  EXPECT_EQ(Line(9), "               Open model   00 01 31 #2 Running=False  " + std::string(75, '#'));
  // The 31 s of the run in progress are in neither the row nor the total of 121 s. The bar is
  // rounded: 30 of 121 is 24.8 %, drawn as 25 marks.
  EXPECT_EQ(Line(10), "                      Cut   00 00 30 #1 Running=True   " + std::string(25, '#'));
  EXPECT_EQ(Line(11), "                    Total   00 02 01");
}

TEST_F(TimeMeasureTest, APauseComesOutOfARunningStep) {
  measure.Start();
  measure.StartTimer("Scan");
  At(1100);
  measure.Stop();  // Scan: 100 s
  measure.StartTimer("Scan");
  measure.Touch();  // the first 100 s had no redraw: passive
  At(1190);
  measure.Touch();  // 90 s idle: taken out of the running step in advance
  EXPECT_EQ(measure.Timers[0]->Total, 10);
  At(1200);
  measure.StartTimer("Other");
  EXPECT_EQ(measure.Timers[0]->Total, 110);  // its whole run added back
  // A pause larger than the step's total leaves the total alone.
  At(1300);
  measure.Touch();
  EXPECT_EQ(measure.Timers[1]->Total, 0);
  // 100 + 90 + 110. The last gap runs from the Touch at 1190, since starting "Other" at 1200 does
  // not count as a touch.
  EXPECT_EQ(measure.PassiveTime, 300);
}

TEST_F(TimeMeasureTest, TheReportIsSavedBesideTheTree) {
  TTempDir dir;
  measure.Start();
  At(1010);
  // No BuildReport comes before this: saving builds the report itself, with the clock at 1010.
  measure.SaveReport(dir.File("tree.txt"));
  TStringList lines;
  lines.LoadFromFile(dir.File("tree.txt"));
  EXPECT_EQ(lines.Count(), 13);
  EXPECT_EQ(lines[4], "Total modelling time    : 00 00 10");
  measure.Clear();
  EXPECT_EQ(measure.Report.Count(), 0);
  EXPECT_TRUE(measure.Timers.empty());
}

}  // namespace
