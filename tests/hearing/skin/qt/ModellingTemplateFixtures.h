#pragma once
// The shipped template tree of the hearing-shell edition for window tests:
// where a clean build leaves it, the forms of its older kinds, which a
// test binary does not pull in by itself, and what a run of its steps
// needs: an impression, a faceplate, components, the plane cut's points and
// the intersection cut's line.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "features/qt/SFileFeatureFormUnit.h"
#include "foundation/util/FileUtils.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/placement/voTemplatePlacementInformation.h"
#include "hearing/shell/qt/OSplineCutBFeatureFormUnit.h"
#include "hearing/skin/EKSkinModellingShippedFiles.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "production/qt/ODiffMapFeatureFormUnit.h"
#include "production/qt/OSimpleOperationFeatureFormUnit.h"
#include "support/TempDir.h"

namespace templatefix {

inline std::string ModellingTemplateFile() { return GetApplicationDir() + "app/ModellingTree.qvm"; }

inline void RegisterModellingTemplateForms() {
  RegisterPartAndSourceForms();
  RegisterSimpleOperationForm();
  RegisterDiffMapOperationForm();
}

// An ear impression about 20 x 28 mm: a canal that narrows and bends off a
// rounder concha along +Y, closed.
inline void MakeImpression(TSysModel& m) {
  meshfix::MakeSphere(m, 4);
  for (TSysVertex* v : m.Vertices) {
    const float t = (v->Y + 1) / 2;
    const float r = 9.0f * (1 - 0.55f * std::pow(t, 1.5f));
    const float x = r * v->X * (1 + 0.15f * std::cos(3 * 3.14159265f * t)) + 6.0f * t * t;
    v->SetPosition({x, 14.0f * v->Y, r * v->Z * 0.8f});
  }
  m.VerticesMoved();
}

// The model of a tree's item of that text; nil without one.
inline TSysModel* ModelOf(TAssyForm& doc, const std::string& text) {
  for (int32_t i = 0; i < doc.FeatureTree.Count(); ++i)
    if (doc.FeatureTree.GetItem(i)->GetText() == text) return doc.GetItemModel(doc.FeatureTree.GetItem(i));
  return nullptr;
}

// What the steps need before the first one, on a bound tree: the
// impression in "File Impression", the faceplate the cavities cut by as the
// material selection loads it, a canal instrument's electronics and
// transducer put by the template's "Canal" item, and three points of the
// plane cut around the concha, a third of the way up, found by rays
// towards the body's axis. Files go to Dir.
inline void PrepareSteps(TAssyForm& doc, TekSkinModelling& skin, const TTempDir& dir) {
  TSysModel impression;
  MakeImpression(impression);
  impression.SaveToSTLFile(dir.File("ear.stl"), nullptr);
  auto* file = dynamic_cast<TSFileFeatureForm*>(skin.NamedItem("File Impression")->GetData());
  ASSERT_NE(file, nullptr);
  file->SetFileName(dir.File("ear.stl"));
  file->BtnOKClick();
  TSysModel* ear = ModelOf(doc, "Model 1");
  ASSERT_NE(ear, nullptr);
  ASSERT_EQ(ear->Facets.Count, impression.Facets.Count);

  ASSERT_FALSE(WriteModellingShippedFiles(dir.Path().string() + "/").empty());
  auto* faceplate = dynamic_cast<TSFileFeatureForm*>(skin.NamedItem("File Faceplate")->GetData());
  ASSERT_NE(faceplate, nullptr);
  faceplate->SetFileName(dir.File("Settings/Faceplates/FPS1/Top.stl"));
  faceplate->BtnOKClick();
  ASSERT_NE(ModelOf(doc, "model 19"), nullptr);
  ASSERT_GT(ModelOf(doc, "model 19")->Facets.Count, 0);

  auto* place = dynamic_cast<TOPlaceComponentsFeature*>(skin.FPlaceComponents);
  ASSERT_NE(place, nullptr);
  place->Components().Add(new THearingInstrumentMainElectronicsComponent);
  place->Components().Add(new THearingInstrumentTransducerComponent);
  skin.FTemplatePlacement = std::make_unique<TvoTemplatePlacementInformation>();
  skin.FTemplatePlacement->AddNamedItem("Canal");
  skin.FTemplatePlacement->First()->Electronics = IdentityMatrix4x4f;
  skin.FTemplatePlacement->First()->Extra = IdentityMatrix4x4f;
  skin.FTemplatePlacement->First()->Transducer = TranslationMatrix4x4f(0, 6, 0);
  skin.FPlaneCutValid = false;

  ASSERT_NE(skin.FPlaneCutAndOffset, nullptr);
  for (const auto& [origin, direction] :
       {std::pair{TVector3f{30, -5, 0}, TVector3f{-1, 0, 0}}, std::pair{TVector3f{-30, -5, 0}, TVector3f{1, 0, 0}},
        std::pair{TVector3f{0, -5, 30}, TVector3f{0, 0, -1}}})
    ASSERT_NE(skin.FPlaneCutAndOffset->AddBall(*ear, origin, direction), nullptr);
}

// The cut line of the intersection cut's editor, open at step 9: three
// balls round the canal, shot at it from outside, and the line through
// them.
inline void DrawCutLine(TekSkinModelling& skin) {
  auto* form = dynamic_cast<TOSplineCutBFeatureForm*>(skin.FSplineCutFull);
  ASSERT_NE(form, nullptr);
  TSysModel* input = form->GetInputModel();
  ASSERT_NE(input, nullptr);
  form->Balls().IModel = nullptr;
  form->Balls().OModel = input;
  for (int k = 0; k < 3; ++k) {
    const double a = 2 * M_PI * (k + 0.2) / 3;
    const TVector3f from{float(2 + 20 * std::cos(a)), 2.0f, float(20 * std::sin(a))};
    form->Balls().MarkClosest(true, from, VectorScale3f(VectorNormalize3f({from.X - 2, 0, from.Z}), -1), ssaef_Facets);
  }
  form->Balls().OModel = nullptr;
  ASSERT_EQ(form->Balls().Count, 3);
  form->AddSplineSelectionThroughBalls();
  ASSERT_EQ(form->CutSelection().Count, 1);
}

}  // namespace templatefix
