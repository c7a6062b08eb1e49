#pragma once
// A run of the hearing-shell workflow on the shipped template with the real
// features, shared by the steps test and the window test: an
// ear-impression-like body, the order's parts as the material selection
// hands them to the features, the plane cut's points and the intersection
// cut's line as a user sets them.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/SFileFeatureFormUnit.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/placement/voTemplatePlacementInformation.h"
#include "hearing/shell/qt/OSplineCutBFeatureFormUnit.h"
#include "hearing/skin/EKSkinModellingShippedFiles.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "support/TempDir.h"

namespace modellingrun {

// An ear impression about 20 x 28 mm: a canal that narrows and bends off a
// rounder concha along +Y, closed. Its sides are about half a millimetre, as
// a scan's are: the shell's inner surface lies inside the offset points by
// about side squared over the radius (point clusters, flat facets, the
// smoothing), which on sides of 0.9 mm makes a 0.6 mm wall up to 0.79 thick.
inline void MakeImpression(TSysModel& m) {
  meshfix::MakeSphere(m, 5);
  for (TSysVertex* v : m.Vertices) {
    const float t = (v->Y + 1) / 2;
    const float r = 9.0f * (1 - 0.55f * std::pow(t, 1.5f));
    const float x = r * v->X * (1 + 0.15f * std::cos(3 * 3.14159265f * t)) + 6.0f * t * t;
    v->SetPosition({x, 14.0f * v->Y, r * v->Z * 0.8f});
  }
  m.VerticesMoved();
}

// The node's model in Document's tree; null without that node.
inline TSysModel* NodeModel(TAssyForm& document, const std::string& text) {
  for (int32_t i = 0; i < document.FeatureTree.Count(); ++i)
    if (document.FeatureTree.GetItem(i)->GetText() == text)
      return document.GetItemModel(document.FeatureTree.GetItem(i));
  return nullptr;
}

// The list's first component of that class, a new one added at its end
// when it has none.
template <typename T>
T& FirstComponentOf(THearingInstrumentComponentList& list) {
  for (int32_t i = 0; i < list.Count(); ++i)
    if (auto* c = dynamic_cast<T*>(list.GetComponent(i))) return *c;
  auto* c = new T;
  list.Add(c);
  return *c;
}

// The order's parts, written to Dir as the shipped data holds them, handed
// to the features as the material selection does.
inline void PrepareOrder(TekSkinModelling& skin, TAssyForm& doc, const TTempDir& dir) {
  const auto Item = [&skin](const std::string& name) { return skin.NamedItem(name); };
  const auto Model = [&doc](const std::string& name) -> TSysModel& {
    static TSysModel none;
    TSysModel* m = NodeModel(doc, name);
    return m ? *m : none;
  };
  // The faceplate the cavities cut by, as the material selection loads it.
  ASSERT_FALSE(WriteModellingShippedFiles(dir.Path().string() + "/").empty());
  auto* faceplate = dynamic_cast<TSFileFeatureForm*>(Item("File Faceplate")->GetData());
  ASSERT_NE(faceplate, nullptr);
  faceplate->SetFileName(dir.File("Settings/Faceplates/FPS1/Top.stl"));
  faceplate->BtnOKClick();
  ASSERT_GT(Model("model 19").Facets.Count, 0);
  // The order's wax guard, which the transducer exit takes, loaded and
  // placed as the material selection does.
  auto* wax = dynamic_cast<TSFileFeatureForm*>(Item("File Wax Trap")->GetData());
  ASSERT_NE(wax, nullptr);
  wax->SetFileName(dir.File("Settings/WaxGuards/WaxGuard.stl"));
  wax->BtnOKClick();
  doc.RebuildItem(skin.NamedItem("Wax Trap Transformation"));
  ASSERT_GT(Model("model 57").Facets.Count, 0);

  // A canal instrument's electronics and transducer, as the material
  // selection gives them, put by the template's "Canal" item.
  auto* place = dynamic_cast<TOPlaceComponentsFeature*>(Item("Place Components")->GetData());
  ASSERT_NE(place, nullptr);
  // Both as eggs in the shell's cavity: the electronics 4 x 2.4 x 3 mm
  // hanging below its plane, the receiver 2 mm round in the canal.
  const auto egg = [&dir](const std::string& name, TVector3f half, float down) {
    TSysModel m;
    meshfix::MakeSphere(m, 2);
    for (TSysVertex* v : m.Vertices) v->SetPosition({half.X * v->X, half.Y * v->Y - down, half.Z * v->Z});
    m.VerticesMoved();
    m.SaveToSTLFile(dir.File(name), nullptr);
    return dir.File(name);
  };
  // Like the material selection, the order's parts go to the components
  // the tree already has (a new document's default order has both), so
  // that the steps, which take the first of each kind, meet these.
  auto& main = FirstComponentOf<THearingInstrumentMainElectronicsComponent>(place->Components());
  main.SetMandrelMode(false);
  main.UseMandrel = false;
  main.SetVisualModelWithMandrel("");
  main.SetCollisionModelWithMandrel("");
  main.SetCollisionModel("");
  main.SetVisualModel(egg("electronics.stl", {2, 1.2f, 1.5f}, 2));
  FirstComponentOf<THearingInstrumentTransducerComponent>(place->Components())
      .SetVisualModel(egg("receiver.stl", {1, 1, 1}, 0));
  skin.FTemplatePlacement = std::make_unique<TvoTemplatePlacementInformation>();
  skin.FTemplatePlacement->AddNamedItem("Canal");
  skin.FTemplatePlacement->First()->Electronics = IdentityMatrix4x4f;
  skin.FTemplatePlacement->First()->Extra = IdentityMatrix4x4f;
  skin.FTemplatePlacement->First()->Transducer = TranslationMatrix4x4f(0, 6, 0);
  skin.FPlaneCutValid = false;
}

// The template's positions are in the frame the plane cut and offset
// registers the ear into; where it registers the ear onto a shipped template
// (the modelling edition does), the items above are given through that
// registration so that the components still come to the same places on
// the ear. Call once the plane cut and offset is built.
inline void KeepTemplatePlacementOnTheEar(TekSkinModelling& skin) {
  auto* cut = dynamic_cast<TOPlaneCutAndOffsetFeature*>(skin.NamedItem("Plane Cut and Offset")->GetData());
  ASSERT_NE(cut, nullptr);
  ASSERT_TRUE(skin.FTemplatePlacement && skin.FTemplatePlacement->First());
  const TMatrix4x4f t = cut->GetTemplateTransform();
  auto* item = skin.FTemplatePlacement->First();
  item->Electronics = t;
  item->Extra = t;
  item->Transducer = MatrixMultiply4x4f(t, TranslationMatrix4x4f(0, 6, 0));
}

// Three points around the concha, a third of the way up, found by rays
// towards the body's axis; the plane cut and offset feature.
inline TOPlaneCutAndOffsetFeature* SetPlaneCutPoints(TekSkinModelling& skin, TSysModel& impression) {
  auto* cut = dynamic_cast<TOPlaneCutAndOffsetFeature*>(skin.NamedItem("Plane Cut and Offset")->GetData());
  EXPECT_NE(cut, nullptr);
  if (!cut) return nullptr;
  for (const auto& [origin, direction] :
       {std::pair{TVector3f{30, -5, 0}, TVector3f{-1, 0, 0}}, std::pair{TVector3f{-30, -5, 0}, TVector3f{1, 0, 0}},
        std::pair{TVector3f{0, -5, 30}, TVector3f{0, 0, -1}}})
    EXPECT_NE(cut->AddBall(impression, origin, direction), nullptr);
  return cut;
}

// Everything the steps need before the first one, on a bound tree: the
// impression in "File Impression", the order's parts and the plane cut's
// three points. Files go to Dir.
inline void PrepareSteps(TekSkinModelling& skin, TAssyForm& doc, const TTempDir& dir) {
  TSysModel impression;
  MakeImpression(impression);
  impression.SaveToSTLFile(dir.File("ear.stl"), nullptr);
  auto* file = dynamic_cast<TSFileFeatureForm*>(skin.NamedItem("File Impression")->GetData());
  ASSERT_NE(file, nullptr);
  file->SetFileName(dir.File("ear.stl"));
  file->BtnOKClick();
  TSysModel* ear = NodeModel(doc, "Model 1");
  ASSERT_NE(ear, nullptr);
  ASSERT_EQ(ear->Facets.Count, impression.Facets.Count);
  ASSERT_NO_FATAL_FAILURE(PrepareOrder(skin, doc, dir));
  ASSERT_NE(SetPlaneCutPoints(skin, *ear), nullptr);
}

// The intersection cut's line, drawn in its open editor: three balls
// round the canal, shot at it from outside, and the line through them.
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

}  // namespace modellingrun
