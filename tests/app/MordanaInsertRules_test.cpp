// The insertion rules without a window: the command of each kind's Insert
// menu item and the kinds the buttons' names stand for.

#include <gtest/gtest.h>

#include "app/MordanaInsertRules.h"

TEST(InsertRules, EachKindRangeRunsItsCommandAndButtonsNameTheirKinds) {
  // Some kinds depend on the edition: afSInputFile and afNMeasures are disabled in edition 0 but
  // have commands of their own in edition 16, so both are listed twice.
  const struct {
    TAssyFeature Kind;
    int32_t Edition;
    TInsertCommand Command;
  } cases[] = {
      {afPMeasure, 0, TInsertCommand::icPrimitive},
      {afPGenerateReport, 0, TInsertCommand::icPrimitive},
      {afPModel, 0, TInsertCommand::icModel},
      {afPModelFeature, 0, TInsertCommand::icModel},
      {afSFile, 0, TInsertCommand::icOpenFiles},
      {afSFileFeature, 0, TInsertCommand::icOpenFiles},
      {afSInputFile, 0, TInsertCommand::icDisabled},
      {afSInputFile, 16, TInsertCommand::icQCSourceFile},
      {afSCopy, 0, TInsertCommand::icSourceBranch},
      {afSNewModel, 0, TInsertCommand::icSourceBranch},
      {afOReduce, 0, TInsertCommand::icOperation},
      {afODelete, 0, TInsertCommand::icOperation},
      {afORegister, 0, TInsertCommand::icInsertOperation},
      {static_cast<TAssyFeature>(82), 0, TInsertCommand::icInsertOperation},
      {afOShellAudiologistEdit, 0, TInsertCommand::icInsertOperation},
      {afSCopyFeature, 0, TInsertCommand::icInsertSource},
      {afNMeasures, 0, TInsertCommand::icDisabled},
      {afNMeasures, 16, TInsertCommand::icQCInsert},
      {afIDistMeasure, 16, TInsertCommand::icQCInsert},
      {afPPlane, 0, TInsertCommand::icDisabled},
  };
  // The message names kind and edition, since the kind alone would not tell the paired cases
  // apart.
  for (const auto& c : cases)
    EXPECT_EQ(InsertMenuCommand(c.Kind, c.Edition), c.Command) << AssyFeatureValueName(c.Kind) << " " << c.Edition;
  // What follows the three-letter prefix, written "Btn" or "btn", is the kind's name without "af":
  // "BtnOCleanup" gives afOCleanup.
  EXPECT_EQ(ButtonKind("BtnOCleanup"), afOCleanup);
  EXPECT_EQ(ButtonKind("btnOLastTopCut"), afOLastTopCut);
  EXPECT_EQ(ButtonKind("BtnP2DSlice"), afP2DSlice);
  // Here 2 characters are skipped instead, the length of "af".
  EXPECT_EQ(ButtonKind("afOPlaneCut", 2), afOPlaneCut);
  // A bare prefix and an unknown name both give afNone.
  EXPECT_EQ(ButtonKind("Btn"), afNone);
  EXPECT_EQ(ButtonKind("BtnONoSuchKind"), afNone);
}
