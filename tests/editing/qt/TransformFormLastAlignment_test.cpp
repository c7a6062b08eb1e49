// The transform form's last-alignment and landmark types in a document:
// six landmarks picked on a ball give numpy's frame with the tragus at the
// origin (five leave it, and the prompt asks for the next), the last type
// hands its settings to the last system (a stand-in) and shows the toe
// spring it found, and OK in a last edition warns of missing points.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "editing/OTransformLastAlignmentUnit.h"
#include "editing/OperationFixtures.h"
#include "editing/qt/EditingFormFixtures.h"
#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/MessageSink.h"
#include "support/PythonCheck.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "view/ExpressionEval.h"
#include "view/qt/ValueEdits.h"

namespace {

// AlignLast appends a copy of its request at each call, so a test reads from Requests how often
// the form asked and with what settings. The answer's frame is fixed, 5 up along z, which makes
// the expected places easy to work out.
struct TFormLastSystem final : ILastSystemServices {
  std::vector<TLastAlignmentRequest> Requests;
  TLastAlignmentAnswer AlignLast(const TLastAlignmentRequest& r) override {
    Requests.push_back(r);
    // A negative toe spring stands for unknown and is answered with 3.2; a known one comes back as
    // it was sent. So a request with -1 gets 3.2, and a later one with 3.2 gets 3.2 again.
    return {TranslationMatrix4x4f(0, 0, 5), r.ToeSpring < 0 ? 3.2f : r.ToeSpring, 0.1f};
  }
  TMatrix4x4f AutomaticLastAlignment(TSysModel&, float) override { return IdentityMatrix4x4f; }
  bool DefaultAlignmentPoints(TSysModel&, TLastDefaultPoints& p) override {
    if (!HasDefaults) return false;
    p = Defaults;
    return true;
  }
  void RecordLandmarks(const std::string&, const std::array<TVector3f, 6>&) override {}
  bool HasDefaults = false;
  TLastDefaultPoints Defaults;
};

// Where a run keeps the form's pictures for a look, when asked to.
void TransformFormLastAlignmentSnapshot(QWidget& form, const char* name) {
  if (const char* dir = std::getenv("WB_SCREENSHOT_DIR"))
    form.grab().save(QString::fromStdString(std::string(dir) + "/" + name));
}

// A ray from far outside the ball towards its centre through direction D.
void PickTowardsCentre(TOTransformFeatureForm& form, const TVector3f& d) {
  // Normalizing first puts the start 40 from the centre whatever the length of d: for (1, 0, 0.1)
  // it is about (39.8, 0, 4), well outside the ball of radius 10.
  const TVector3f u = VectorNormalize3f(d);
  form.AlignmentPick(VectorScale3f(u, 40), VectorScale3f(u, -1));
}

// Each test gets a document with a ball of about radius 10 read from an STL file and a transform
// form under its model. The members' order matters: scoped refers to messages and is destroyed
// before it, and doc goes before the directory that holds its file.
class TransformFormLastAlignment : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    RegisterPartAndSourceForms();
    RegisterTransformForm();
    InitGlobalSymbolTable();
    // Taken before the first change, so that TearDown can put back the whole set, the Edition some
    // tests assign included.
    savedApp = GlobalMordanaProperty();
    GlobalMordanaProperty().AutoRebuild = false;
    GlobalMordanaProperty().AutoLoad = true;
    doc.InitFeatureTree();
    opfix::MakeScanSphere(ball, 24, 16);
    ball.SaveToSTLFile(dir.File("ball.stl"), nullptr);
    auto* file = doc.AddFileFeatureForm(dir.File("ball.stl"));
    TFeatureTreeItem* model = GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
    form = dynamic_cast<TOTransformFeatureForm*>(doc.InsertFeature(afOTransform, model, "NONE", false, false, true));
    ASSERT_NE(form, nullptr);
    form->Rebuild();
    messages.Clear();
  }
  void TearDown() override {
    // The last system is a local of the test body and already destroyed here, while doc and its
    // form live on until the fixture goes; the null keeps the registration from pointing at it.
    RegisterLastSystemServices(nullptr);
    GlobalMordanaProperty() = savedApp;
    FreeGlobalSymbolTable();
  }
  // Copies of the picked points in the coordinates of the unmoved ball. The frame is not applied,
  // so a caller that wants the place shown has to transform them by CurrentMatrix. Being copies,
  // they keep their values when a later drag moves a pick.
  std::vector<TVector3f> Hits() const {
    std::vector<TVector3f> out;
    for (int32_t i = 0; i < form->AlignmentSelection().Count; ++i)
      out.push_back(form->AlignmentSelection().GetSelection(i)->DataAs<TssaClosestSelection>()->HitPoint);
    return out;
  }

  TGlobalMordanaProperty savedApp;
  TRecordingMessageSink messages;
  TScopedMessageSink scoped{messages};
  TTempDir dir;
  TAssyForm doc;
  TSysModel ball;
  TOTransformFeatureForm* form = nullptr;
};

}  // namespace

TEST_F(TransformFormLastAlignment, SixPickedLandmarksPutTheTragusAtTheOriginInNumpysFrame) {
  form->SelectTransformType(ttLandmarkCorrelation);
  const TVector3f directions[6] = {{0.2f, 1, 0.3f},   {-0.4f, 1, 0.1f}, {0.1f, -1, 0.2f},
                                   {-0.6f, -1, 0.4f}, {0.7f, -1, 0.3f}, {0.2f, -0.6f, -1}};
  // prompts[i] is shown after pick i and asks for pick i + 1: after the second pick, i = 1, it
  // asks for the tragus, which is point 2.
  const char* prompts[5] = {"Mark point at opposite side of bubble", "Mark point at tragus!",
                            "Mark point left of tragus", "Mark point right of tragus", "Mark point at antitragus"};
  const TVector3f first = form->GetOutputModel()->Vertices.First->Position();
  for (int i = 0; i < 5; ++i) {
    PickTowardsCentre(*form, directions[i]);
    EXPECT_EQ(form->AlignmentSelection().Count, i + 1);
    EXPECT_EQ(form->LabelCorrelationInfo->text().toStdString(), prompts[i]);
  }
  EXPECT_EQ(VectorDistance3f(form->GetOutputModel()->Vertices.First->Position(), first), 0) << "five move nothing";
  doc.EditItem(form->GetTreeItem());
  EXPECT_TRUE(form->PanelLandmarkCorrelation->isVisibleTo(form));
  TransformFormLastAlignmentSnapshot(*form, "transform-landmarks.png");
  // A ray beside the ball adds nothing.
  form->AlignmentPick({40, 40, 40}, {0, 0, -1});
  EXPECT_EQ(form->AlignmentSelection().Count, 5);
  PickTowardsCentre(*form, directions[5]);
  ASSERT_EQ(form->AlignmentSelection().Count, 6);

  const std::vector<TVector3f> hits = Hits();
  for (const TVector3f& h : hits) EXPECT_NEAR(VectorLength3f(h), 10, 0.7f) << "on the ball";
  std::vector<double> numbers;
  for (const TVector3f& p : hits) numbers.insert(numbers.end(), {p.X, p.Y, p.Z});
  TTempDir scratch;
  // The script builds the frame apart from the form's code: y runs from the tragus to the middle
  // of points 0 and 1, z is square to y and to the line from the tragus to point 5, and x
  // completes the three. The axes are the rows of the rotation and the last column is minus the
  // rotated tragus, which sends the tragus to 0. Points 3 and 4 don't enter it.
  const std::vector<double> numpy =
      testsupport::RunPythonNumbers(scratch, std::string(testsupport::kPythonNumberReader) + R"(
p = np.array(data).reshape(6, 3)
y = (p[0] + p[1]) / 2 - p[2]; y /= np.linalg.norm(y)
z = np.cross(p[5] - p[2], y); z /= np.linalg.norm(z)
x = np.cross(y, z)
r = np.array([x, y, z])
print(*np.hstack([r, -(r @ p[2])[:, None]]).reshape(-1))
)",
                                    numbers);
  ASSERT_EQ(numpy.size(), 12u);
  const TMatrix4x4f m = form->CurrentMatrix();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(m[r][c], numpy[size_t(r * 4 + c)], 1e-4) << r << "," << c;
  EXPECT_NEAR(VectorLength3f(PointTransform4x4f(hits[2], m)), 0, 1e-4f) << "the tragus at the origin";
  // This ray would meet the ball, so it is the full set of six that refuses it and not a miss.
  EXPECT_FALSE(form->AlignmentPick({0, 0, 40}, {0, 0, -1})) << "a seventh landmark is no new pick";

  // With six, a click near a landmark where it shows drags it; the release
  // finds the frame again.
  const TVector3f tragus = PointTransform4x4f(hits[2], m);
  // The ray passes 0.6 beside the landmark and grabs nothing, the next passes 0.2 beside it and
  // does, so the reach lies between the two.
  EXPECT_FALSE(form->AlignmentMouseDown(VectorAdd3f(tragus, {0.6f, 0, 30}), {0, 0, -1})) << "0.6 away";
  ASSERT_TRUE(form->AlignmentMouseDown(VectorAdd3f(tragus, {0.2f, 0, 30}), {0, 0, -1}));
  EXPECT_EQ(form->DraggedLandmark(), 2);
  ASSERT_TRUE(form->AlignmentMouseMove(VectorAdd3f(tragus, {1.2f, 0.5f, 30}), {0, 0, -1}));
  EXPECT_GT(VectorDistance3f(Hits()[2], hits[2]), 0.5f) << "the tragus follows the ray";
  ASSERT_TRUE(form->AlignmentMouseUp());
  EXPECT_EQ(form->DraggedLandmark(), -1);
  EXPECT_EQ(form->AlignmentSelection().Count, 6);
  EXPECT_NEAR(VectorLength3f(PointTransform4x4f(Hits()[2], form->CurrentMatrix())), 0, 1e-4f)
      << "the moved tragus at the origin";
  // The old tragus no longer lands on the origin, which shows that the release made a new frame
  // and did not keep the earlier one.
  EXPECT_GT(VectorDistance3f(PointTransform4x4f(hits[2], form->CurrentMatrix()), {0, 0, 0}), 0.5f);
}

TEST_F(TransformFormLastAlignment, TheLastTypeTakesTheSettingsAndOkWarnsOfMissingPoints) {
  TFormLastSystem lastSystem;
  RegisterLastSystemServices(&lastSystem);
  GlobalMordanaProperty().Edition = 7;
  form->SelectTransformType(ttLastAlignment);
  form->EditShoeSize->SetValue(42);
  form->chboxToeSpringUnknown->click();
  EXPECT_FALSE(form->EditToeHeight->isEnabled());

  doc.EditItem(form->GetTreeItem());
  form->BtnOK->click();
  EXPECT_EQ(messages.LastText(), "Please place toe and heel points");
  EXPECT_FALSE(form->GetRebuildSucceeded());

  doc.EditItem(form->GetTreeItem());
  PickTowardsCentre(*form, {1, 0, 0.1f});
  EXPECT_TRUE(MatrixEquals4x4f(form->CurrentMatrix(), IdentityMatrix4x4f)) << "one point";
  // The last system is asked once both points are there; with the toe alone the matrix stays the
  // identity.
  EXPECT_TRUE(lastSystem.Requests.empty());
  form->BtnOK->click();
  EXPECT_EQ(messages.LastText(), "Please place heel point");
  EXPECT_FALSE(form->GetRebuildSucceeded());

  doc.EditItem(form->GetTreeItem());
  PickTowardsCentre(*form, {-1, 0, 0.1f});
  ASSERT_EQ(lastSystem.Requests.size(), 1u);
  EXPECT_EQ(lastSystem.Requests[0].ShoeSize, 42);
  EXPECT_EQ(lastSystem.Requests[0].ToeSpring, -1) << "unknown: found";
  EXPECT_NEAR(lastSystem.Requests[0].Toe.X, 10, 1);
  EXPECT_NEAR(lastSystem.Requests[0].Heel.X, -10, 1);
  // The edits are in mm and the system's numbers are a fifth of that: the found 3.2 shows as 3.2 *
  // 5 = 16.
  EXPECT_NEAR(form->EditToeHeight->GetValue(), 16, 1e-5) << "the found toe spring in mm";
  ASSERT_EQ(form->AlignPoints().size(), 2u);
  // AlignPoints are places on the moved ball and the request holds the unmoved ones, so the two
  // differ by the answer's 5 along z.
  EXPECT_NEAR(form->AlignPoints()[1].Z, lastSystem.Requests[0].Heel.Z + 5, 1e-4f) << "moved by the frame";
  EXPECT_FALSE(form->AlignmentPick({0, 0, 40}, {0, 0, -1})) << "two points take no third";
  EXPECT_TRUE(form->PanelSettingsAlignment->isVisibleTo(form));
  TransformFormLastAlignmentSnapshot(*form, "transform-last-settings.png");

  form->Rebuild();
  EXPECT_FLOAT_EQ(lastSystem.Requests.back().ToeSpring, 3.2f) << "kept until the next change";
  form->EditHeelHeight->SetValue(30);
  form->EditHeelHeight->ChangeValue();
  form->Rebuild();
  EXPECT_EQ(lastSystem.Requests.back().ToeSpring, -1) << "a change finds it again";
  messages.Clear();
  form->BtnOK->click();
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
}

TEST_F(TransformFormLastAlignment, TheHeelHandleTurnsByHalfTheMouseAngleAndFarPicksStartNothing) {
  TFormLastSystem lastSystem;
  RegisterLastSystemServices(&lastSystem);
  form->SelectTransformType(ttLastAlignment);
  PickTowardsCentre(*form, {1, 0, 0.1f});
  PickTowardsCentre(*form, {-1, 0, 0.1f});
  ASSERT_EQ(form->AlignPoints().size(), 2u);
  const TVector3f toe = form->AlignPoints()[0];
  // 0.6 beside the toe point, along the view's z.
  EXPECT_FALSE(form->AlignmentMouseDown(VectorAdd3f(toe, {0, 0.6f, 30}), {0, 0, -1}));
  EXPECT_FALSE(form->AlignmentMouseUp());

  const THeelFrame frame = form->HeelFrame();
  // The ray starts 30 out along frame.A and comes straight back, so it passes through frame.G
  // itself.
  ASSERT_TRUE(form->AlignmentMouseDown(VectorAdd3f(frame.G, VectorScale3f(frame.A, 30)), VectorScale3f(frame.A, -1)));
  EXPECT_TRUE(form->TurningHeel());
  const float mouse = 0.8f;
  // The mouse will go to where the handle would be at angle 0.8, worked out from the same two
  // points; the form then takes 0.8 / 2 = 0.4.
  const THeelFrame turned = ComputeHeelFrame(form->AlignPoints()[0], form->AlignPoints()[1], 38, mouse);
  const size_t before = lastSystem.Requests.size();
  ASSERT_TRUE(form->AlignmentMouseMove(VectorAdd3f(turned.G, VectorScale3f(frame.A, 30)), VectorScale3f(frame.A, -1)));
  EXPECT_NEAR(form->HeelAngle, mouse / 2, 1e-4f) << "half the mouse's turn";
  ASSERT_GT(lastSystem.Requests.size(), before);
  EXPECT_NEAR(lastSystem.Requests.back().HeelAngle, mouse / 2, 1e-4f) << "the turn rebuilds";
  EXPECT_TRUE(form->AlignmentMouseUp());
  EXPECT_FALSE(form->TurningHeel());

  // A point dragged along: its pick follows the ray and the angle is found
  // again after the release.
  ASSERT_TRUE(form->AlignmentMouseDown(VectorAdd3f(toe, {0, 0.2f, 30}), {0, 0, -1}));
  EXPECT_EQ(form->DraggedAlignPoint(), 0);
  for (QListWidget* list : {form->ListBoxAlignmentSelections, form->ListBoxLastPoints}) {
    ASSERT_EQ(list->count(), 2);
    EXPECT_TRUE(list->item(0)->isSelected()) << "the dragged point's line alone";
    EXPECT_FALSE(list->item(1)->isSelected());
  }
  // Off the ball the point stays; back on it, it follows the ray.
  ASSERT_TRUE(form->AlignmentMouseMove({40, 40, 30}, {0, 0, -1}));
  // The move is still accepted off the ball, so the drag goes on, with the point left where it
  // was.
  EXPECT_EQ(VectorDistance3f(form->AlignPoints()[0], toe), 0);
  // The -1 in x keeps the ray on the ball: the toe sits at x of about 9.95, and 1.2 to the side of
  // it a ray would miss the radius of 10, since 9.95 * 9.95 + 1.2 * 1.2 is about 100.4. At x of
  // about 8.95 it hits.
  ASSERT_TRUE(form->AlignmentMouseMove(VectorAdd3f(toe, {-1, 1.2f, 30}), {0, 0, -1}));
  EXPECT_GT(form->AlignPoints()[0].Y, toe.Y + 0.5f);
  ASSERT_TRUE(form->AlignmentMouseUp());
  EXPECT_EQ(form->AlignmentSelection().Count, 2);
  EXPECT_TRUE(form->ListBoxLastPoints->selectedItems().isEmpty()) << "released: no line picked";
  // After a moved toe the request carries the unset angle, which leaves finding it to the last
  // system.
  EXPECT_EQ(lastSystem.Requests.back().Angle, kLastAngleUnset);
  EXPECT_GT(lastSystem.Requests.back().Toe.Y, toe.Y + 0.5f) << "the toe moved with the ray";
}

TEST_F(TransformFormLastAlignment, TheTreeFileKeepsBothPicksAndTheRebuildGivesTheSameFile) {
  TFormLastSystem lastSystem;
  RegisterLastSystemServices(&lastSystem);
  form->SelectTransformType(ttLastAlignment);
  PickTowardsCentre(*form, {1, 0, 0.1f});
  PickTowardsCentre(*form, {-1, 0, 0.1f});
  const std::vector<TVector3f> picks = Hits();
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();

  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* f = editfix::FirstFormOf<TOTransformFeatureForm>(back);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->GetTypeIndex(), ttLastAlignment);
  // The picks are there from reading the file, before any rebuild; AlignPoints are looked at after
  // Rebuild has applied the frame.
  ASSERT_EQ(f->AlignmentSelection().Count, 2);
  f->SetIgnoreRebuildState(true);
  f->Rebuild();
  ASSERT_EQ(f->AlignPoints().size(), 2u);
  for (size_t i = 0; i < 2; ++i)
    EXPECT_NEAR(VectorDistance3f(f->AlignPoints()[i], PointTransform4x4f(picks[i], TranslationMatrix4x4f(0, 0, 5))), 0,
                1e-5f)
        << "pick " << i << " found again";
  // The vectors are compared byte for byte, so a stored value that reading or rebuilding changed
  // would show here.
  EXPECT_EQ(BuildTreeFile(back, GlobalMordanaProperty()), file);
}

TEST_F(TransformFormLastAlignment, DefaultProbesTheBallFromTheReferencePoints) {
  TFormLastSystem lastSystem;
  RegisterLastSystemServices(&lastSystem);
  form->SelectTransformType(ttLastAlignment);
  // A pick is placed first so that the click has something to remove: without it the count of 0
  // would prove nothing.
  PickTowardsCentre(*form, {0, 1, 0});
  // No reference points: the points are gone and nothing more happens.
  form->btnLastAlignmentDefault->click();
  EXPECT_EQ(form->AlignmentSelection().Count, 0);

  // F1, F2 at the toe and heel ends, T1, T2 above the middle: the toe ray
  // runs from beyond F1 towards T2 and meets the ball first on its +x side.
  lastSystem.HasDefaults = true;
  lastSystem.Defaults = {{9, 0, 0}, {-9, 0, 0}, {-2, 8, 0}, {2, 8, 0}};
  for (const int32_t heelPoint : {1, 0}) {
    form->DefaultHeelPoint = heelPoint;
    form->btnLastAlignmentDefault->click();
    // The second click replaces the points of the first: two remain on that round and not four.
    ASSERT_EQ(form->AlignmentSelection().Count, 2) << heelPoint;
    const std::vector<TVector3f> hits = Hits();
    // The line through (9, 0, 0) and (2, 8, 0) enters a ball of radius 10 near (9.9, -1.1, 0) when
    // it comes from the toe's side.
    EXPECT_GT(hits[0].X, 5) << "the toe";
    if (heelPoint == 1) {
      EXPECT_LT(hits[1].X, -5) << "heel back: from beyond F2 towards T1";
    } else {
      // Heel ball: (38 - 2) / 5 from F2 along the feather line, probed from
      // the bottom (against the side normal turned about that line).
      EXPECT_NEAR(hits[1].X, -9 + 36.0f / 5, 0.5f);
      // At x = -9 + 7.2 = -1.8 the ball's underside lies at y of about -9.8.
      EXPECT_LT(hits[1].Y, -9);
    }
  }
  EXPECT_EQ(lastSystem.Requests.back().Angle, kLastAngleUnset);
}

// The last skins bind their alignment form; a stand-in binding here.
TEST_F(TransformFormLastAlignment, TheLastEditionsShowTheirPanelWithItsTwinsAndPrompt) {
  TFormLastSystem lastSystem;
  RegisterLastSystemServices(&lastSystem);
  GlobalMordanaProperty().Edition = 8;
  form->SelectTransformType(ttLastAlignment);
  doc.EditItem(form->GetTreeItem());
  // The destructor clears the global binding also when an ASSERT leaves the test early, so that
  // later tests don't find a pointer to a form that is gone.
  struct TBindLastForm {
    explicit TBindLastForm(const IFeatureEditor* f) { TransformAlignmentForms().LastAlignment = f; }
    ~TBindLastForm() { TransformAlignmentForms().LastAlignment = nullptr; }
  } bind(doc.GetActiveFeatureForm());
  ASSERT_NE(doc.GetActiveFeatureForm(), nullptr);
  // SetupForEdition goes by the binding, so it has to run after the binding is made, and again
  // below once it is cleared.
  form->SetupForEdition();
  EXPECT_TRUE(form->PanelLast->isVisibleTo(form));
  EXPECT_FALSE(form->TC1->isVisibleTo(form));
  EXPECT_EQ(form->PanelLastAlignment1->text().toStdString(), "Select toe point");
  form->PBNumEdit2->SetValue(30);
  form->PBNumEdit2->ChangeValue();
  EXPECT_NEAR(form->EditHeelHeight->GetValue(), 30, 1e-9) << "the twin copies";
  PickTowardsCentre(*form, {1, 0, 0.1f});
  EXPECT_EQ(form->PanelLastAlignment1->text().toStdString(), "Select heel point");
  PickTowardsCentre(*form, {-1, 0, 0.1f});
  EXPECT_EQ(form->PanelLastAlignment1->text().toStdString(), "Adjust toe/heel points");
  // The 30 mm typed into the twin reaches the request as 30 / 5 = 6.
  EXPECT_FLOAT_EQ(lastSystem.Requests.back().HeelSpring, 30.0f / 5);
  EXPECT_EQ(form->ListBoxLastPoints->count(), 2) << "the panel lists the points";
  // The floor under the moved ball: 2 beyond its widest x and its lowest z
  // (the ball went up by 5).
  float minX, maxX, minY, maxY, minZ, maxZ;
  form->GetOutputModel()->Vertices.GetBounds(minX, maxX, minY, maxY, minZ, maxZ);
  EXPECT_GT(minZ, -6);
  // For a ball of radius 10 raised by 5 the half sizes come to about 10 + 2 = 12 in x and 5 + 2 =
  // 7 in z.
  EXPECT_FLOAT_EQ(form->LastBoxHalfX(), std::max(std::abs(minX), std::abs(maxX)) + 2);
  EXPECT_FLOAT_EQ(form->LastBoxHalfZ(), std::abs(minZ) + 2);
  // Enter in a value edit applies: the last system is asked again, with the
  // shoe size typed.
  const size_t asked = lastSystem.Requests.size();
  form->PBNumEdit1->SetValue(41);
  form->PBNumEdit1->ChangeValue();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // sendEvent delivers at once and takes no ownership, so the event can live on the stack and the
  // new request is there on the next line.
  QApplication::sendEvent(form->PBNumEdit1, &enter);
  ASSERT_GT(lastSystem.Requests.size(), asked);
  EXPECT_EQ(lastSystem.Requests.back().ShoeSize, 41);
  TransformFormLastAlignmentSnapshot(*form, "transform-last-panel.png");
  form->ButtonLastReset->click();
  EXPECT_EQ(form->AlignmentSelection().Count, 0);
  EXPECT_EQ(form->PanelLastAlignment1->text().toStdString(), "Select toe point");

  // Another active form: the panel goes.
  TransformAlignmentForms().LastAlignment = nullptr;
  form->SetupForEdition();
  EXPECT_FALSE(form->PanelLast->isVisibleTo(form));
  EXPECT_TRUE(form->TC1->isVisibleTo(form));
}
