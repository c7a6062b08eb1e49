// The step rules of the hearing-shell skin: the shell style, the template
// placement for either ear (expected values from numpy), the kept
// transparencies, the change checks of the intersection cut and of the
// fillet alignment, and the list of electronics drawn turned round.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "editing/OTransformationFeatureUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/placement/voTemplatePlacementInformation.h"
#include "hearing/shell/OAddRemoveMaterialFeatureUnit.h"
#include "hearing/shell/jaCustomizationUnit.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

TEST(SkinModellingStepRules, ShellStyleFollowsTheTopFileName) {
  const struct {
    const char* name;
    uint8_t style;
  } cases[] = {{"top_FULL.stl", 2}, {"x_half.stl", 1},       {"c:\\tops\\Full.Stl", 2}, {"other.stl", 0}, {"", 3},
               {"  \t", 3},         {"half.stl_full.stl", 2}};
  for (const auto& c : cases) EXPECT_EQ(TekSkinModelling::ShellStyleOfFileName(c.name), c.style) << c.name;
}

TEST(SkinModellingStepRules, TemplateItemNameFollowsTheSize) {
  EXPECT_EQ(TekSkinModelling::TemplateShellStyleNameOf(nullptr), "Canal");
  THearingInstrumentSize size;
  const struct {
    THearingInstrumentInitialPlacement placement;
    const char* name;
  } cases[] = {{ipLow, "Canal"}, {ipMedium, "Half Concha"}, {ipHigh, "Full Concha"}};
  for (const auto& c : cases) {
    size.InitialPlacement = c.placement;
    EXPECT_EQ(TekSkinModelling::TemplateShellStyleNameOf(&size), c.name);
  }
  // A skin without an order chose no size.
  TekSkinModelling skin;
  EXPECT_EQ(skin.TemplateShellStyleName(), "Canal");
}

void ExpectMatrix(const TMatrix4x4f& m, const float (&expected)[3][4], const char* what) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m[r][c], expected[r][c], 2e-5f) << what << " row " << r << " col " << c;
  EXPECT_NEAR(m[3][3], 1.0f, 1e-6f) << what;
}

// T: 30 degrees about Z, then moved by (5, -2, 3). M: 20 degrees about Y
// with Y scaled by 1.5, moved by (1, 2, 3). The expected matrices are numpy's
// inv(T) @ M and inv(T) @ diag(-1, 1, 1, 1) @ M with the rotation columns
// re-orthonormalised (X kept; mode 2 rebuilds Z then Y, mode 1 Y then Z).
TEST(SkinModellingStepRules, TemplateMatrixMirrorsForTheRightEar) {
  const TMatrix4x4f t{{{0.8660254f, -0.5f, 0, 5}, {0.5f, 0.8660254f, 0, -2}, {0, 0, 1, 3}, {0, 0, 0, 1}}};
  const TMatrix4x4f m{{{0.9396926f, 0, 0.3420201f, 1}, {0, 1.5f, 0, 2}, {-0.3420201f, 0, 0.9396926f, 3}, {0, 0, 0, 1}}};
  const float left[3][4] = {{0.8137977f, 0.75f, 0.2961981f, -1.4641016f},
                            {-0.4698463f, 1.2990381f, -0.1710101f, 5.4641016f},
                            {-0.3420201f, 0, 0.9396926f, 0}};
  const float right2[3][4] = {{-0.8137977f, 0.5f, 0.2961981f, -3.1961524f},
                              {0.4698463f, 0.8660254f, -0.1710101f, 6.4641016f},
                              {-0.3420201f, 0, -0.9396926f, 0}};
  const float right1[3][4] = {{-0.8137977f, -0.5f, -0.2961981f, -3.1961524f},
                              {0.4698463f, -0.8660254f, 0.1710101f, 6.4641016f},
                              {-0.3420201f, 0, 0.9396926f, 0}};
  ExpectMatrix(TekSkinModelling::TemplateComponentMatrixFor(false, t, m, 2), left, "left");
  ExpectMatrix(TekSkinModelling::TemplateComponentMatrixFor(true, t, m, 2), right2, "right, mode 2");
  ExpectMatrix(TekSkinModelling::TemplateComponentMatrixFor(true, t, m, 1), right1, "right, mode 1");

  // The skin takes the ear from its plane cut.
  TekSkinModelling skin;
  TOPlaneCutAndOffsetFeature planeCut;
  skin.FPlaneCutAndOffset = &planeCut;
  TMatrix4x4f result;
  planeCut.HearingAidSide = haSide_Right;
  skin.TemplateComponentMatrix(t, m, result, 2);
  ExpectMatrix(result, right2, "right skin");
  planeCut.HearingAidSide = haSide_Left;
  skin.TemplateComponentMatrix(t, m, result, 2);
  ExpectMatrix(result, left, "left skin");
}

// Without a size the "Canal" item places each component by its own matrix
// and makes that its original position; a fixed part is left alone.
TEST(SkinModellingStepRules, ComponentsGoToTheirTemplateItem) {
  TekSkinModelling skin;
  TOPlaneCutAndOffsetFeature planeCut;
  planeCut.TemplateRegistration[0] = TranslationMatrix4x4f(0, 0, 4);
  skin.FPlaneCutAndOffset = &planeCut;
  skin.FTemplatePlacement = std::make_unique<TvoTemplatePlacementInformation>();
  skin.FTemplatePlacement->AddNamedItem("Half Concha");
  skin.FTemplatePlacement->AddNamedItem("Canal");
  TvoTemplatePlacementItem* canal = skin.FTemplatePlacement->FindItem("Canal");
  canal->Electronics = TranslationMatrix4x4f(1, 0, 0);
  canal->Transducer = TranslationMatrix4x4f(0, 2, 0);
  canal->Extra = TranslationMatrix4x4f(0, 0, 3);
  skin.FTemplatePlacement->FindItem("Half Concha")->Electronics = TranslationMatrix4x4f(9, 9, 9);

  THearingInstrumentMainElectronicsComponent electronics;
  THearingInstrumentTransducerComponent transducer;
  THearingInstrumentExtraElectronicsComponent extra;
  const struct {
    TdovFloatingComponent* component;
    TVector3f at;
  } cases[] = {{&electronics, {1, 0, -4}}, {&transducer, {0, 2, -4}}, {&extra, {0, 0, -1}}};
  for (const auto& c : cases) {
    ASSERT_TRUE(skin.PlaceComponentAtTemplate(c.component));
    const TVector3f origin = PointTransform4x4f({0, 0, 0}, c.component->GetMatrix());
    EXPECT_NEAR(origin.X, c.at.X, 1e-5f);
    EXPECT_NEAR(origin.Y, c.at.Y, 1e-5f);
    EXPECT_NEAR(origin.Z, c.at.Z, 1e-5f);
    EXPECT_NEAR(c.component->OriginalPosition[2][3], c.at.Z, 1e-5f);
  }
  THearingInstrumentFaceplateComponent faceplate;
  EXPECT_FALSE(skin.PlaceComponentAtTemplate(&faceplate));
  skin.FTemplatePlacement = std::make_unique<TvoTemplatePlacementInformation>();
  EXPECT_FALSE(skin.PlaceComponentAtTemplate(&transducer)) << "no Canal item";
}

// The main electronics' placement goes to the skin and to the
// transformations that follow it; without electronics nothing changes.
TEST(SkinModellingStepRules, PlacementMatrixFollowsTheMainElectronics) {
  TekSkinModelling skin;
  TOPlaceComponentsFeature placement;
  TOTransformationFeature top, faceplate;
  skin.FPlaceComponents = &placement;
  skin.FTopTransformation = &top;
  skin.FFaceplateTransformation = &faceplate;
  skin.UpdatePlacementMatrix();
  EXPECT_FLOAT_EQ(skin.FPlacementMatrix[0][3], 0.0f);
  auto* electronics = new THearingInstrumentMainElectronicsComponent;
  electronics->SetMatrix(TranslationMatrix4x4f(2, 3, 4));
  placement.Components().Add(electronics);
  skin.UpdatePlacementMatrix();
  EXPECT_FLOAT_EQ(skin.FPlacementMatrix[1][3], 3.0f);
  EXPECT_FLOAT_EQ(top.GetMatrix()[2][3], 4.0f);
  EXPECT_FLOAT_EQ(faceplate.GetMatrix()[0][3], 2.0f);
  // Rebuilt at once: no longer waiting for a rebuild that no step asks for.
  EXPECT_NE(top.GetState(), rsNeedsRebuild);
}

TEST(SkinModellingStepRules, StepTransparenciesAreKeptInUnitsOfFifteen) {
  TekSkinModelling skin;
  auto customization = std::make_unique<TjaOstravaCustomization>();
  customization->EnsureDefaultStepList();
  skin.SetCustomization(std::move(customization));
  TjaOstravaCustomizationStepList* steps = skin.GetCustomizationStepList();
  ASSERT_NE(steps, nullptr);
  TOAddRemoveMaterialFeature first, second;
  TSysModel in1, out1, in2, out2;
  first.SetInputModel(&in1);
  first.SetOutputModel(&out1);
  second.SetInputModel(&in2);
  second.SetOutputModel(&out2);
  skin.FAddRemoveMaterial1 = &first;
  skin.FAddRemoveMaterial2 = &second;

  // Leaving truncates; entering multiplies.
  out1.TransparencyLevel = 74;
  skin.SwapStepTransparency(6, 8);
  EXPECT_EQ(steps->GetAddRemoveMaterialStep()->Transparent, 4);
  EXPECT_EQ(in2.TransparencyLevel, steps->GetAddRemoveMaterial2Step()->Transparent * 15);
  out2.TransparencyLevel = 90;
  skin.SwapStepTransparency(8, 6);
  EXPECT_EQ(steps->GetAddRemoveMaterial2Step()->Transparent, 6);
  EXPECT_EQ(in1.TransparencyLevel, 60);
  // Steps without a kept transparency change nothing.
  in1.TransparencyLevel = 7;
  skin.SwapStepTransparency(3, 4);
  EXPECT_EQ(in1.TransparencyLevel, 7);
  EXPECT_EQ(steps->GetAddRemoveMaterialStep()->Transparent, 4);
}

TEST(SkinModellingStepRules, SplineSelectionChangesOnlyBeyondTwoAndAHalf) {
  const std::vector<std::vector<TVector3f>> before{{{0, 0, 0}, {10, 0, 0}}, {{1, 1, 1}}};
  const struct {
    std::vector<std::vector<TVector3f>> after;
    bool moved;
    const char* what;
  } cases[] = {
      {before, false, "unchanged"},
      {{{{0, 2.5f, 0}, {10, 0, 0}}, {{1, 1, 1}}}, false, "moved by exactly 2.5"},
      {{{{0, 0, 0}, {10, 0, 0}}, {{1, 1, 3.51f}}}, true, "moved by 2.51"},
      {{{{0, 0, 0}}, {{1, 1, 1}}}, true, "a point fewer"},
      {{{{0, 0, 0}, {10, 0, 0}}}, true, "a selection fewer"},
  };
  for (const auto& c : cases) EXPECT_EQ(TekSkinModelling::SplineSelectionsMoved(before, c.after), c.moved) << c.what;
}

TEST(SkinModellingStepRules, FilletAlignsOnlyForModerateAngles) {
  // Twice the angle in degrees, open at both ends.
  for (double alpha : {3.0, 35.0, 0.0, 40.0}) EXPECT_FALSE(TekSkinModelling::FilletAlignmentActsForAlpha(alpha));
  for (double alpha : {3.001, 20.0, 34.999}) EXPECT_TRUE(TekSkinModelling::FilletAlignmentActsForAlpha(alpha));
  const TVector3f v{0, 1, 0};
  const auto at = [](double degrees) {
    const double a = degrees * std::numbers::pi / 180.0;
    return TVector3f{static_cast<float>(std::sin(a)), static_cast<float>(std::cos(a)), 0};
  };
  EXPECT_TRUE(TekSkinModelling::FilletAlignmentActs(at(10), v));
  EXPECT_FALSE(TekSkinModelling::FilletAlignmentActs(at(1), v));
  EXPECT_FALSE(TekSkinModelling::FilletAlignmentActs(at(20), v));
  EXPECT_FALSE(TekSkinModelling::FilletAlignmentActs(v, v));
}

TEST(SkinModellingStepRules, LoftOptimisesBelowTheCutPlaneMargin) {
  EXPECT_FALSE(TekSkinModelling::LoftNeedsOptimise(-1.75f));
  EXPECT_TRUE(TekSkinModelling::LoftNeedsOptimise(-1.76f));
  EXPECT_FALSE(TekSkinModelling::LoftNeedsOptimise(3.0f));
}

TEST(SkinModellingStepRules, ElectronicsTurnWhenFirmAndCodeBothMatch) {
  const auto codes = TekSkinModelling::ParseElectronicsTurnCodes(TekSkinModelling::ShippedElectronicsTurnCodes());
  ASSERT_EQ(codes.size(), 5u);
  const struct {
    const char* file;
    bool turn;
  } cases[] = {
      {"Models/Halvard_HV-312_main.stl", true},  {"Models/Welby WB-C4.stl", true},
      {"Models/halvard_HV-312_main.stl", false},  // the words are case-sensitive
      {"Models/Welby_HV-312.stl", false},         // a code of the other firm
      {"Models/Halvard_HV-999.stl", false},      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(TekSkinModelling::ElectronicsFileNeedsTurn(c.file, codes), c.turn) << c.file;
  // Comments, blank and one-word lines carry no pair; a missing file gives none.
  EXPECT_EQ(TekSkinModelling::ParseElectronicsTurnCodes("# x\n\nHalvard\nWelby  WB-9 # y\n").size(), 1u);
  EXPECT_TRUE(TekSkinModelling::ReadElectronicsTurnCodes("/nonexistent/ElectronicsTurnCodes.txt").empty());
  // Without components nothing is turned.
  TekSkinModelling skin;
  EXPECT_FALSE(skin.ElectronicsNeedsTurn());
}

}  // namespace
