// The implant cylinders editor offscreen on a cast with two posts: a pick
// registers the CAD post there, the scanned post is cut out of the cast and
// the CAD post merged in; deleting the registration gives the cast back;
// Close needs a confirmed OK and a registered cylinder.

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "platform/MessageSink.h"
#include "scanproc/features/ORegisterFeatureUnit.h"
#include "scanproc/qt/OImplantCylindersRegistrationFeatureFormUnit.h"
#include "support/QtInput.h"
#include "support/QtTestApp.h"
#include "tests/scanproc/registration/ImplantPostFixtures.h"
#include "tests/scanproc/registration/RegistrationFixtures.h"

namespace {

struct TCylinderScene {
  TAssyForm Doc;
  TPModelFeature* CastNode = nullptr;
  TSysModel Post, Output;
  posttest::TImplantCast Scan{regtest::RigidTransform({0.2f, 0, 1}, 15, {3, 2, -1})};
  TORegisterFeature Feature;
  TOImplantCylindersRegistrationFeatureForm Form;
  TCylinderScene() {
    Doc.InitFeatureTree();
    TFeatureTreeItem* item = Doc.FeatureTree.Add(nullptr, "Merged cast");
    CastNode = new TPModelFeature(&Doc);
    item->SetData(CastNode);
    CastNode->SetTreeItem(item);
    CastNode->SetState(rsBuilt);
    Cast().Assign(Scan.Cast);
    posttest::MakePostModel(Post);
    for (TSysFacet* facet : Post.Facets) facet->Flags |= 1u;
    Feature.SetInputModel(&Post);
    Feature.SetOutputModel(&Output);
    EXPECT_TRUE(Feature.SetDestinationFeature(CastNode));
    Feature.TransformType = trtymRegistration;
    Feature.RoughRegType = trrCylinder;
    Feature.CylinderOffset = 1.8;
    Feature.OnlySelectedFacets = true;
    Feature.Radius = 1;
    Feature.MatchPercentage = 20;
    Form.CastModel = &Cast();
    Form.CylinderModel = &Post;
    Form.SetFeature(&Feature);
  }
  TSysModel& Cast() { return *CastNode->GetModel(); }
  // Vertices of the scan (corners of unmarked cast facets) nearer than 0.5
  // to the CAD post placed by T.
  int ScanVerticesOnPlacedPost(const TMatrix4x4f& t) {
    TMatrix4x4f inverse = t;
    EXPECT_TRUE(MatrixInvert4x4f(inverse));
    std::set<TSysVertex*> near;
    for (TSysFacet* f : Cast().Facets) {
      if (f->Flags & 1u) continue;
      for (TSysVertex* v : f->Vertex) {
        TSysFacet* hit = nullptr;
        TVector3f at{};
        const float d =
            Post.Facets.GetSearchCube()->FindClosest(PointTransform4x4f({v->X, v->Y, v->Z}, inverse), hit, at, 1e20f);
        if (hit && std::fabs(d) < 0.5f) near.insert(v);
      }
    }
    return static_cast<int>(near.size());
  }
  int VerticesNearPost(int k) {
    int n = 0;
    for (TSysVertex* v : Cast().Vertices)
      if (posttest::LineDistance({v->X, v->Y, v->Z}, Scan.PostCentre[k], Scan.Up()) < 2.2) ++n;
    return n;
  }
};

void Snapshot(QWidget& form, const char* name) {
  if (const char* dir = std::getenv("WB_SCREENSHOT_DIR"))
    form.grab().save(QString::fromStdString(std::string(dir) + "/" + name));
}

}  // namespace

TEST(ImplantCylindersEditor, RegisterCutsTheScannedPostAndMergesTheCadPost) {
  QtTestApp();
  TRecordingMessageSink messages;
  TScopedMessageSink scoped(messages);
  TCylinderScene s;
  const int32_t castVertices = s.Cast().Vertices.Count, castFacets = s.Cast().Facets.Count;
  int accepted = 0;
  s.Feature.FOnEditAccepted = [&] { ++accepted; };
  s.Form.show();
  EXPECT_EQ(s.Form.windowTitle().toStdString(), "Implant cylinders");
  EXPECT_FALSE(s.Form.BtnApply->isVisible());
  EXPECT_FALSE(s.Form.BtnOK->isVisible());
  EXPECT_TRUE(s.Form.BtnApply->isEnabled()) << "Register follows CanRegister";
  EXPECT_FALSE(s.Form.BtnOK->isEnabled()) << "nothing registered yet";

  // Cancel would leave the workflow waiting: only Close ends the editor.
  EXPECT_FALSE(s.Form.BtnCancel->isEnabled());
  s.Form.BtnCancelClick();
  EXPECT_TRUE(s.Form.isVisible());

  // Register before any pick: the message and nothing registered.
  s.Form.RegisterCylinder();
  EXPECT_EQ(messages.LastText(), "Please select a point to start registration.");
  EXPECT_TRUE(s.Form.Registrations.empty());
  // Close confirmed but with nothing registered stays open; so does a
  // confirmation closed without OK.
  for (int answer : {mrOk, mrCancel}) {
    messages.ScriptAnswer(answer);
    s.Form.BtnCloseCylinders->click();
    EXPECT_TRUE(s.Form.isVisible());
  }
  EXPECT_EQ(accepted, 0);

  const int otherPost = s.VerticesNearPost(1);
  s.Feature.DestMatchPoint = s.Scan.WallPoint(0, 4, 0.3);
  s.Form.RegisterCylinder();
  ASSERT_EQ(s.Form.Registrations.size(), 1u);
  EXPECT_EQ(s.Form.ListBoxRegisteredCylinders->count(), 1);
  EXPECT_FALSE(s.Form.CanRegister);
  EXPECT_FALSE(s.Form.BtnApply->isEnabled());
  EXPECT_TRUE(s.Form.BtnOK->isEnabled());
  const TMatrix4x4f placed = s.Form.Registrations[0]->Transform;
  const TVector3f origin = PointTransform4x4f({0, 0, 0}, placed);
  EXPECT_LT(posttest::LineDistance(origin, s.Scan.PostCentre[0], s.Scan.Up()), 0.1);
  // The scanned wall under the placed post is gone, the other post is
  // untouched, and the CAD post's facets are in the cast, marked.
  EXPECT_EQ(s.ScanVerticesOnPlacedPost(placed), 0);
  EXPECT_EQ(s.VerticesNearPost(1), otherPost);
  int32_t marked = 0;
  for (TSysFacet* f : s.Cast().Facets) marked += (f->Flags & 1u) ? 1 : 0;
  EXPECT_EQ(marked, s.Post.Facets.Count);
  s.Form.ListBoxRegisteredCylinders->setCurrentRow(0);
  Snapshot(s.Form, "implant_cylinders.png");
  // Export writes the cast as it is now; its folder is where the next save
  // starts.
  const std::string exported = testing::TempDir() + "implant_cast_export.stl";
  s.Form.SaveDialog = [&] { return exported; };
  GlobalBaseProperty().BrowseDirSaveModel.clear();
  s.Form.BtnExport->click();
  TSysModel back;
  back.LoadFromFile(exported, nullptr, 0, 100, /*Repair=*/false);
  EXPECT_EQ(back.Facets.Count, s.Cast().Facets.Count);
  EXPECT_TRUE(std::filesystem::equivalent(GlobalBaseProperty().BrowseDirSaveModel, testing::TempDir()));
  std::remove(exported.c_str());

  // Delete takes the only cylinder back: the cast as it came, and Close
  // then leaves the form open.
  PressKey(&s.Form, Qt::Key_Delete);
  EXPECT_TRUE(s.Form.Registrations.empty());
  EXPECT_EQ(s.Form.ListBoxRegisteredCylinders->count(), 0);
  EXPECT_EQ(s.Cast().Vertices.Count, castVertices);
  EXPECT_EQ(s.Cast().Facets.Count, castFacets);
  EXPECT_GT(s.ScanVerticesOnPlacedPost(placed), 300) << "the scanned wall is back";
  EXPECT_TRUE(s.Form.CanRegister);
  messages.ScriptAnswer(mrOk);
  s.Form.BtnCloseCylinders->click();
  EXPECT_TRUE(s.Form.isVisible());

  // Registered again, a confirmed Close hides the form and calls back.
  s.Feature.DestMatchPoint = s.Scan.WallPoint(0, 4, 0.3);
  s.Form.RegisterCylinder();
  ASSERT_EQ(s.Form.Registrations.size(), 1u);
  messages.ScriptAnswer(mrOk);
  s.Form.BtnCloseCylinders->click();
  EXPECT_FALSE(s.Form.isVisible());
  EXPECT_EQ(accepted, 1);
}
