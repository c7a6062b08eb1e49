// The hearing-shell skin's steps from the initial electronics placement to
// the shell: the order of the builds on the way, the components put at the
// template once, the intersection cut's checks and the failures that send
// the user back; and the forms' side of what those steps ask of them.

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QSlider>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editing/HearingShellStepFormsUnit.h"
#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "editing/qt/OCloseModelByPlaneCutFeatureFormUnit.h"
#include "editing/qt/OLoftFeatureFormUnit.h"
#include "editing/qt/OShellFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/OFeatureUnit.h"
#include "features/PModelFeatureUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/data/wyInterfaceToCustomXMLTipFittings.h"
#include "hearing/features/OVentFeatureUnit.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"
#include "hearing/placement/OInitialPlacementFeatureUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/placement/voTemplatePlacementInformation.h"
#include "hearing/shell/OAddRemoveMaterialFeatureUnit.h"
#include "hearing/shell/jaCustomizationUnit.h"
#include "hearing/shell/qt/OSplineCutBFeatureFormUnit.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "hearing/skin/ModellingStepRecorders.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/MessageSink.h"
#include "skins/SkinTestSupport.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "tools/OFilletFeatureUnit.h"
#include "tools/OShellFeatureUnit.h"
#include "tools/qeCreateLoftComponentA.h"

// Named, as the test files are compiled together.
namespace modelling_steps_placement {

using modellingsteps::TStepLog;
// Features made from this template write to the one log they are given, so entries from different
// features stand in a single sequence and their order can be compared directly. TStep covers the
// steps that need nothing beyond that record.
template <class TBase>
using TRecorded = modellingsteps::TStepRecordingFeature<TBase>;
using TStep = TRecorded<TOFeature>;

// Stand-ins for the window side's forms.
class TLinkedStep : public TStep, public IHearingShellStepLinks, public IHearingShellCutCache {
 public:
  using TStep::TStep;
  // The call goes into the same log as the rebuilds, so a test can see that links are dropped
  // before the step is built again, as in "clear links Cavity Top Full Concha" followed by
  // "rebuild Cavity Top Full Concha".
  void ClearStepLinks() override { Log.push_back("clear links " + Name); }
  void ClearCutCaches() override { Log.push_back("clear caches " + Name); }
};
class TShellFormStep : public TStep, public IHearingShellTipPlane {
 public:
  using TStep::TStep;
  void SetTipPlane(const TVector3f& point, const TVector3f& normal) override {
    Point = point;
    Normal = normal;
  }
  // This thickness enters the tip plane expected for the inner shell, so changing it shifts the
  // InnerZ values of the tip plate test.
  float GetTipPlaneWallThickness() const override { return 0.8f; }
  // The normal starts at a value no step sets, so finding 0, 0, 0 later proves that SetTipPlane
  // was called with an empty plane and not that the call was left out.
  TVector3f Point{}, Normal{9, 9, 9};
};
class TCloseStep : public TStep, public IHearingShellClosingPlane {
 public:
  using TStep::TStep;
  void SetCloseOption(bool checked) override { Close = checked; }
  bool GetCloseOption() const override { return Close; }
  void SetClosingPlane(const TVector3f& point, const TVector3f& direction) override {
    Point = point;
    Direction = direction;
  }
  bool Close = false;
  TVector3f Point{}, Direction{};
};
// The skin binds the loft only as the window side's form: the form itself,
// its rebuild recorded and its optimisation outcome given.
class TLoftStep : public TOLoftFeatureForm {
 public:
  // The document argument is ignored. It is there because the fixture's Add builds each feature
  // with the same three arguments.
  TLoftStep(TAssemblyForm*, std::string name, TStepLog& log) : Name(std::move(name)), Log(log) {}
  void Rebuild() override {
    Log.push_back("rebuild " + Name);
    // A failing rebuild still logs its entry but leaves the state at rsRebuilding instead of
    // rsBuilt, so the failure shows in the state and not in the log.
    SetState(Fail ? rsRebuilding : rsBuilt);
    // The outcome is written on each rebuild, so a loft reused by several cases carries no result
    // over from the case before.
    Operation().SplineLoft().LoftOptimizationResult = AboveFaceplate ? stBoundaryPointsAboveFaceplate : stOK;
  }
  std::string Name;
  TStepLog& Log;
  bool Fail = false;
  bool AboveFaceplate = false;
};
class TCutStep : public TStep, public IHearingShellIntersectionCut {
 public:
  using TStep::TStep;
  void SetCutFullConcha(bool fullConcha) override { FullConcha = fullConcha; }
  // Each call is kept, not just the last, so a test checks both the value and that the model was
  // shown exactly once.
  void ShowCutModel(uint8_t transparency) override { Shown.push_back(transparency); }
  TSysModel* CutModel() const override { return &Model; }
  // The initial -1 means that no position has been handed over yet.
  int32_t GetSkinTransparencyPosition() const override { return Position; }
  void SetSkinTransparencyPosition(int32_t position) override { Position = position; }
  bool CutIsFast() const override { return Fast; }
  bool CutSplinesOff() const override { return Off; }
  std::vector<std::vector<TVector3f>> CutSelectionPoints() const override { return Points; }
  // Overwrites Points, so reading the selections before and after this call gives the two sets to
  // compare. A test has to fill Points again before each check.
  void RetraceCutSelections() override { Points = Retraced; }
  void SetCutPlacement(const TMatrix4x4f& placement) override { Placement = placement; }
  bool FullConcha = false;
  std::vector<int32_t> Shown;
  // Mutable because CutModel is const in the interface but hands out a pointer through which the
  // model can be changed.
  mutable TSysModel Model;
  int32_t Position = -1;
  bool Fast = true;
  bool Off = false;
  std::vector<std::vector<TVector3f>> Points, Retraced;
  TMatrix4x4f Placement = IdentityMatrix4x4f;
};

// Puts the vector into a type that gtest can compare and print. The comparison is exact, so it
// suits values that are passed through unchanged, not computed ones.
std::vector<float> Coordinates(const TVector3f& v) { return {v.X, v.Y, v.Z}; }

using TFileSource = modellingsteps::TStepsImpressionForm;

// Every feature from the impression to the shell, bound to the skin, with
// the components of a canal instrument and the template's "Canal" item.
class ModellingStepsPlacement : public ::testing::Test {
 protected:
  // The order matters: the document takes the skin first, then the tree, the components and the
  // template item are filled in, and only then does the skin bind to the tree. A test that adds a
  // node later has to call BindTreeItems again.
  void SetUp() override {
    QtTestApp();
    auto skin = std::make_unique<TekSkinModelling>();
    // The raw pointer is taken before the move, as the local unique_ptr is empty afterwards.
    Skin = skin.get();
    Document.SetSkin(std::move(skin));
    Skin->SetHost(&Host);
    Host.Active = &Document;

    // An STL file without facets: the impression names a file that exists on disk, while the
    // geometry used by the tests comes from the generated spheres.
    std::ofstream(Folder.File("ear.stl")) << "solid ear\nendsolid ear\n";
    Impression = AddSource("File Impression");
    Impression->File = Folder.File("ear.stl");
    Top = AddSource("File Top");

    PlaneCut = Add<TRecorded<TOPlaneCutAndOffsetFeature>>("Plane Cut and Offset");
    Sphere.reset(new TSysModel);
    meshfix::MakeSphere(*Sphere, 2);
    // Each ball starts 5 away from the sphere's centre, and its direction is the negated origin,
    // so it points straight at the centre: from 0, 0, 5 along 0, 0, -5. If one of them can't be
    // added, the fatal assertion stops the setup and gtest skips the test body.
    for (const TVector3f& origin : {TVector3f{0, 0, 5}, TVector3f{5, 0, 0}, TVector3f{0, 5, 0}})
      ASSERT_NE(PlaneCut->AddBall(*Sphere, origin, {-origin[0], -origin[1], -origin[2]}), nullptr);
    // Steps without a fixture member of their own are reached by name through the map. The names
    // must match the keys used in the tests, since operator[] would add a null entry for an
    // unknown one.
    for (const char* name : {"Remove Artefacts", "Step Vent 1", "Copy Inner Shell", "Copy Outer Shell", "Copy Shell",
                             "Keep Largest", "Model 7"})
      Steps[name] = Add<TStep>(name);
    Fillet = Add<TRecorded<TOFilletFeature>>("fillet Tip");
    Add<TRecorded<TOAddRemoveMaterialFeature>>("Add/Remove Material 1");
    InnerShell = Add<TShellFormStep>("Shell Inner Surface");
    // With an output model attached, the tests can read the colour and transparency that the skin
    // gives the inner shell.
    InnerShell->SetOutputModel(&InnerShellModel);
    Initial = Add<TRecorded<TOInitialPlacementFeature>>("Initial Placement");
    Place = Add<TRecorded<TOPlaceComponentsFeature>>("Place Components");
    Add<TRecorded<TOAddRemoveMaterialFeature>>("Add/Remove Material 2");
    Close = Add<TCloseStep>("Close By Plane Cut");
    Cavity = Add<TLinkedStep>("Cavity Top Full Concha");
    Above = AddNode("Model 51");
    Cut = Add<TCutStep>("Spline Cut Full");
    Below = AddNode("model 30");
    // Only the node before the cut gets geometry. The one after it stays empty, so the two differ
    // and the cut counts as having changed something.
    meshfix::MakeSphere(*Above, 1);
    Append = Add<TLinkedStep>("Append Top");
    Loft = Add<TLoftStep>("Loft");
    CutFaceplate = Add<TLinkedStep>("Cut Faceplate");
    Shell = Add<TRecorded<TOShellFeature>>("Shell Feature");
    Vent = Add<TRecorded<TOVentFeature>>("Vent Feature");

    Electronics = new THearingInstrumentMainElectronicsComponent;
    // Set on purpose, so that a test can tell whether the lock was cleared: building the initial
    // placement clears it, opening that step for editing does not.
    Electronics->LockToXZPlane = true;
    Transducer = new THearingInstrumentTransducerComponent;
    Place->Components().Add(Electronics);
    Place->Components().Add(Transducer);
    Skin->FTemplatePlacement = std::make_unique<TvoTemplatePlacementInformation>();
    Skin->FTemplatePlacement->AddNamedItem("Canal");
    TvoTemplatePlacementItem* canal = Skin->FTemplatePlacement->First();
    // The three translations differ per axis, so a mixed-up axis would show in the compared
    // positions.
    canal->Electronics = TranslationMatrix4x4f(1, 2, 3);
    canal->Extra = IdentityMatrix4x4f;
    canal->Transducer = TranslationMatrix4x4f(0, 0, -6);

    Skin->BindTreeItems();
    Skin->CreateToolbars();
    // As the start leaves it for a template whose plane cut was not set yet.
    Skin->FPlaneCutValid = false;
  }

  // A model node of the newer design.
  TSysModel* AddNode(const std::string& name) {
    // Node and feature are linked in both directions. The returned model is the one inside the
    // feature, so geometry put into it is what the tree node holds.
    TFeatureTreeItem* node = Document.FeatureTree.Add(nullptr, name);
    auto* model = new TPModelFeature(&Document);
    node->SetData(model);
    node->SetImageIndex(afPModelFeature);
    model->SetTreeItem(node);
    return model->GetModel();
  }
  TFileSource* AddSource(const std::string& name) {
    // A source is given no log, unlike the features made by Add, so the expected sequences list
    // none.
    auto* source = new TFileSource;
    Document.FeatureTree.Add(nullptr, name)->SetData(source);
    return source;
  }
  template <class T>
  T* Add(const std::string& name) {
    // T must have a constructor taking the document, the name and the log. The name serves both as
    // the tree item's text and as the text in the log entries.
    auto* feature = new T(&Document, name, Log);
    TFeatureTreeItem* item = Document.FeatureTree.Add(nullptr, name);
    item->SetData(feature);
    feature->SetTreeItem(item);
    // Features start out of date, so the skin has a reason to rebuild them. A test that wants a
    // step treated as finished sets rsBuilt itself.
    feature->SetState(rsNeedsRebuild);
    return feature;
  }
  // The warnings shown, by form name.
  std::vector<std::string> Warnings() const {
    std::vector<std::string> texts;
    for (const TMessageRequest& request : Messages.Requests()) texts.push_back(request.Text);
    return texts;
  }
  bool Logged(const std::string& entry) const { return std::find(Log.begin(), Log.end(), entry) != Log.end(); }

  TTempDir Folder;
  TRecordingSkinHost Host;
  TRecordingMessageSink Messages;
  // Sink refers to Messages, so it must be declared after it: members are destroyed in reverse
  // order, and the sink goes before the object it refers to.
  TScopedMessageSink Sink{Messages};
  TAssyForm Document;
  TekSkinModelling* Skin = nullptr;
  TFileSource* Impression = nullptr;
  TFileSource* Top = nullptr;
  std::unique_ptr<TSysModel> Sphere;
  TSysModel InnerShellModel;
  TSysModel ShellModel;
  TStepLog Log;
  std::map<std::string, TStep*> Steps;
  TRecorded<TOPlaneCutAndOffsetFeature>* PlaneCut = nullptr;
  TRecorded<TOFilletFeature>* Fillet = nullptr;
  TShellFormStep* InnerShell = nullptr;
  TRecorded<TOInitialPlacementFeature>* Initial = nullptr;
  TRecorded<TOPlaceComponentsFeature>* Place = nullptr;
  TCloseStep* Close = nullptr;
  TLinkedStep* Cavity = nullptr;
  TCutStep* Cut = nullptr;
  // The model nodes around the cut.
  TSysModel* Above = nullptr;
  TSysModel* Below = nullptr;
  TLinkedStep* Append = nullptr;
  TLoftStep* Loft = nullptr;
  TLinkedStep* CutFaceplate = nullptr;
  TRecorded<TOShellFeature>* Shell = nullptr;
  TRecorded<TOVentFeature>* Vent = nullptr;
  THearingInstrumentMainElectronicsComponent* Electronics = nullptr;
  THearingInstrumentTransducerComponent* Transducer = nullptr;
};

TEST_F(ModellingStepsPlacement, TheIntersectionCutIsReachedThroughStepsOneToEightInOrder) {
  Skin->GoToProcessStep(9);

  // Features on the way are logged as "rebuild", whereas the step the user asked for is opened and
  // logged as "edit". Hence the cut, as the target, appears only in the last entry and without a
  // rebuild.
  EXPECT_EQ(Log, (TStepLog{"rebuild Plane Cut and Offset", "rebuild Remove Artefacts", "rebuild fillet Tip",
                           "rebuild Step Vent 1", "rebuild Add/Remove Material 1",
                           // step 7
                           "rebuild Copy Inner Shell", "rebuild Shell Inner Surface", "rebuild Copy Outer Shell",
                           "rebuild Initial Placement",
                           // step 8
                           "rebuild Add/Remove Material 2",
                           // entering step 9
                           "rebuild Copy Shell", "rebuild Close By Plane Cut", "clear links Cavity Top Full Concha",
                           "rebuild Cavity Top Full Concha", "rebuild Keep Largest", "edit Spline Cut Full"}));
  ASSERT_EQ(Host.ProgressShows.size(), 2u);
  EXPECT_EQ(Host.ProgressShows[0], "Building...||9");
  EXPECT_EQ(Host.ProgressShows[1], "Preparing intersection cut...|Copy shell|4");
  // The counter runs on over both progress displays: eight for the steps passed through and four
  // for preparing the cut, which matches the 4 announced in the second display.
  EXPECT_EQ(Host.ProgressSteps, 8 + 4);
  EXPECT_FALSE(Host.ProgressVisible);
  EXPECT_EQ(Skin->FCurrentStep, 9);
  EXPECT_TRUE(Messages.Requests().empty()) << Messages.LastText();

  // Without a size the "Canal" item placed the components, once.
  EXPECT_TRUE(Skin->FPlaneCutValid);
  const TMatrix4x4f t = PlaneCut->GetTemplateTransform();
  // The expected matrices come from the skin's own function, so this checks which item and
  // transform are used, not the formula itself. Only column 3, the translation, is compared below.
  const TMatrix4x4f electronicsAt =
      TekSkinModelling::TemplateComponentMatrixFor(false, t, TranslationMatrix4x4f(1, 2, 3), 2);
  const TMatrix4x4f transducerAt =
      TekSkinModelling::TemplateComponentMatrixFor(false, t, TranslationMatrix4x4f(0, 0, -6), 2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(Electronics->GetMatrix()[i][3], electronicsAt[i][3], 1e-4f);
    EXPECT_NEAR(Electronics->OriginalPosition[i][3], electronicsAt[i][3], 1e-4f);
    EXPECT_NEAR(Transducer->GetMatrix()[i][3], transducerAt[i][3], 1e-4f);
  }
  // The initial placement works on the same components, the electronics
  // free of the plane lock.
  ASSERT_EQ(Initial->GetComponents().Count(), 2);
  // This compares pointers: both features hold the same object, so a move made in the initial
  // placement is also seen by the feature that places the components.
  EXPECT_EQ(Initial->GetComponents().GetComponent(0), Electronics);
  EXPECT_FALSE(Electronics->LockToXZPlane);
  // The intermediate build shows the inner shell more transparent than the
  // step's own entry; without a tip plate the shell keeps no tip plane.
  EXPECT_EQ(InnerShellModel.Color, 0xC0C0C0u);
  EXPECT_EQ(InnerShellModel.TransparencyLevel, 120);
  EXPECT_EQ(Coordinates(InnerShell->Normal), (std::vector<float>{0, 0, 0}));
  // Step 8 handed the electronics' placement on; a canal closes the ear and
  // cuts no top into it.
  EXPECT_NEAR(Cut->Placement[2][3], electronicsAt[2][3], 1e-4f);
  EXPECT_NEAR(Close->Point.Z, electronicsAt[2][3], 1e-4f);
  EXPECT_TRUE(Close->Close);
  EXPECT_FALSE(Cut->FullConcha);
  // Opening the cut for editing shows its model with 0. When the cut is only passed on the way to
  // a later step, the value is 50.
  EXPECT_EQ(Cut->Shown, (std::vector<int32_t>{0}));
  EXPECT_TRUE(Skin->FIntersectionCutOpened);
}

TEST_F(ModellingStepsPlacement, EnteringThePlacementAgainKeepsWhereTheUserMovedTheComponents) {
  // Setting the current step directly skips the work of steps 1 to 6, although their features
  // still need a rebuild. The log therefore starts with the copies that step 7 itself needs.
  Skin->FCurrentStep = 6;
  Skin->GoToProcessStep(7);
  EXPECT_EQ(Log, (TStepLog{"rebuild Copy Inner Shell", "rebuild Shell Inner Surface", "rebuild Copy Outer Shell",
                           "edit Initial Placement"}));
  EXPECT_EQ(Host.ProgressShows, (std::vector<std::string>{"Initial electronics placement|Preparing data|2"}));
  EXPECT_EQ(Host.ProgressSteps, 2);
  // The step's own entry uses 75, against 120 when the placement is built on the way to a later
  // step.
  EXPECT_EQ(InnerShellModel.TransparencyLevel, 75);
  EXPECT_TRUE(Electronics->LockToXZPlane) << "only the build clears the lock";

  // A position unlike the template's, so a second placement by the template would be noticed when
  // step 7 is entered again.
  Electronics->SetMatrix(TranslationMatrix4x4f(7, 7, 7));
  Skin->GoToProcessStep(7);
  EXPECT_FLOAT_EQ(Electronics->GetMatrix()[0][3], 7.0f);
}

TEST_F(ModellingStepsPlacement, TheShellStyleChoosesWhereTheTopGoes) {
  // A full concha cuts its top into the closed ear before the intersection
  // cut; the other styles append it to the cut ear.
  struct TCase {
    const char* TopFile;
    bool FullConcha;
  };
  for (const TCase& c : {TCase{"top_FULL.stl", true}, TCase{"top_HALF.stl", false}, TCase{"", false}}) {
    SCOPED_TRACE(c.TopFile);
    Top->File = c.TopFile;
    // The loop reuses one fixture, so these features must be marked out of date again before each
    // style. The list holds plain TObject pointers because the classes differ, and the state is
    // reached through the feature interface.
    for (TObject* f : std::vector<TObject*>{Steps["Keep Largest"], Cut, Append, Loft, CutFaceplate, Shell})
      GetFeatureInterface(f)->SetState(rsNeedsRebuild);
    Skin->FCurrentStep = 8;
    Skin->FIntersectionCutOpened = false;
    Log.clear();

    Skin->GoToProcessStep(10);

    EXPECT_EQ(Cut->FullConcha, c.FullConcha);
    EXPECT_EQ(Close->Close, !c.FullConcha);
    EXPECT_EQ(Logged("link Cavity Top Full Concha Model 7"), c.FullConcha);
    EXPECT_EQ(Logged("link Append Top Model 7"), !c.FullConcha);
    // The links are cleared for every style, but set again only when the top is appended, so a
    // full concha keeps no link from an earlier style.
    EXPECT_TRUE(Logged("clear links Append Top"));
    EXPECT_EQ(Log.back(), "edit Shell Feature");
    EXPECT_EQ(Skin->FCurrentStep, 10);
  }
}

TEST_F(ModellingStepsPlacement, TheShellsKeepTheCanalTipOpenBelowTheTipPlatesTop) {
  // A tip plate reaching 3 above its origin; the canal tip at z 10 along z.
  TSysModel plate;
  // The reach is measured along the plate's Y axis: the highest Y is 3, while X and Z go no
  // further than 1.
  plate.AddFacet(plate.AddVertex({0, 0, 0}), plate.AddVertex({1, 3, 0}), plate.AddVertex({0, 1, 1}));
  plate.SaveToSTLFile(Folder.File("plate.stl"), nullptr);
  Fillet->TipPoint = {0, 0, 10};
  struct TCase {
    TVector3f Direction;
    const char* Plate;
    // The expected heights are tip plus reach, less the wall and a further 0.2: 10 + 3 - 0.8 - 0.2
    // = 12.0 for the inner shell and 10 + 3 - 0.6 - 0.2 = 12.2 for the shell. A 0 means that no
    // plane is expected.
    float InnerZ, ShellZ;
  };
  // The inner shell's wall is 0.8, the shell's 0.6; no plane without a tip
  // direction or without the plate's file.
  for (const TCase& c : {TCase{{0, 0, 1}, "plate.stl", 12.0f, 12.2f}, TCase{{0, 0, 0.9f}, "plate.stl", 0, 0},
                         TCase{{0, 0, 1}, "missing.stl", 0, 0}}) {
    SCOPED_TRACE(c.Direction.Z);
    // In the second case the direction has length 0.9, which is treated like having no direction
    // at all, so both planes must come out empty.
    Fillet->PlaneNormal = c.Direction;
    Fillet->TipPlate = Folder.File(c.Plate);
    Skin->FCurrentStep = 6;
    Skin->GoToProcessStep(7);
    EXPECT_NEAR(InnerShell->Point.Z, c.InnerZ, 1e-5f);
    // InnerZ doubles as a flag: a non-zero height demands the unit normal, and zero demands the
    // empty one. This also proves that a plane from the previous case is wiped.
    EXPECT_EQ(InnerShell->Normal.Z, c.InnerZ ? 1.0f : 0.0f);
    // The cut is marked as built and opened so that the second half starts from a finished step 9
    // and goes straight on to the shell.
    Cut->SetState(rsBuilt);
    Skin->FIntersectionCutOpened = true;
    Skin->FCurrentStep = 9;
    Skin->GoToProcessStep(10);
    EXPECT_NEAR(Shell->CutPlanePoint.Z, c.ShellZ, 1e-5f);
    EXPECT_EQ(Shell->CutPlaneNormal.Z, c.ShellZ ? 1.0f : 0.0f);
  }
}

TEST_F(ModellingStepsPlacement, BuildingTheShellStepByStepWithoutAFailure) {
  // All bits are set beforehand, so the result shows that only bit 3 is touched: 0xFF without 0x08
  // is 0xF7.
  ShellModel.DisplayFlags = 0xFF;
  Shell->SetOutputModel(&ShellModel);
  Skin->FCurrentStep = 8;
  Skin->GoToProcessStep(11);
  EXPECT_EQ(ShellModel.DisplayFlags, 0xF7) << "bit 3 cleared after the shell was built";
  // With step 11 as the target, the cut and the shell are both passed and thus rebuilt, not
  // edited. The sequence ends with the shell's rebuild, so arriving at step 11 adds no entry of
  // its own.
  EXPECT_EQ(Log, (TStepLog{"rebuild Copy Shell", "rebuild Close By Plane Cut", "clear links Cavity Top Full Concha",
                           "rebuild Cavity Top Full Concha", "rebuild Keep Largest", "rebuild Spline Cut Full",
                           "clear links Append Top", "link Append Top Model 7", "rebuild Append Top", "rebuild Loft",
                           "clear caches Cut Faceplate", "rebuild Cut Faceplate", "rebuild Shell Feature"}));
  EXPECT_EQ(Cut->Shown, (std::vector<int32_t>{50}));
  EXPECT_EQ(Skin->FCurrentStep, 11);
  EXPECT_TRUE(Messages.Requests().empty()) << Messages.LastText();
}

TEST_F(ModellingStepsPlacement, AStepThatFailsSendsTheUserBackWithItsWarning) {
  // From the second add/remove material to the shell; Fail names the feature
  // that fails or the check that answers no.
  struct TCase {
    // Holds either a feature's name, which sets that feature's Fail flag, or one of three texts
    // that are matched by hand in the loop: "outdated cut", "cut changed nothing" and "adjust
    // loft".
    const char* Fail;
    // An empty text means that no particular warning is demanded, as for the failing loft. The
    // step returned to and the last log entry are still checked.
    const char* Warning;
    uint8_t Back;
    const char* Opened;
  };
  const TCase cases[] = {
      {"Close By Plane Cut", "TCavityWarningElectronicsForm", 7, "edit Initial Placement"},
      {"Cavity Top Full Concha", "TCavityWarningElectronicsForm", 7, "edit Initial Placement"},
      {"outdated cut", "TSplineCutErrorWarning2Form", 9, "edit Spline Cut Full"},
      {"Spline Cut Full", "TSplineCutErrorWarningForm", 9, "edit Spline Cut Full"},
      {"cut changed nothing", "TSplineCutErrorWarningForm", 9, "edit Spline Cut Full"},
      {"adjust loft", "TEKSkinLoftOptimizationInfoForm", 9, "edit Spline Cut Full"},
      {"Loft", "", 9, "edit Spline Cut Full"},
      {"Cut Faceplate", "TCavityWarningElectronicsForm", 7, "edit Initial Placement"},
      {"Shell Feature", "TCavityWarningElectronicsSplineForm", 7, "edit Initial Placement"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Fail);
    const std::string fail = c.Fail;
    for (TObject* f : std::vector<TObject*>{Steps["Keep Largest"], Close, Cavity, Cut, Loft, CutFaceplate, Shell})
      GetFeatureInterface(f)->SetState(rsNeedsRebuild);
    // Every flag is assigned in each round, not just the one that applies, so the failure of the
    // previous case is switched off again.
    Close->Fail = fail == Close->Name;
    Cavity->Fail = fail == Cavity->Name;
    Cut->Fail = fail == Cut->Name;
    Loft->Fail = fail == Loft->Name;
    CutFaceplate->Fail = fail == CutFaceplate->Name;
    Shell->Fail = fail == Shell->Name;
    Loft->AboveFaceplate = fail == "adjust loft";
    // The cut was placed before; a fast cut whose splines lie off is outdated.
    Skin->FIntersectionCutOpened = true;
    // The cut stays in fast mode here, where its own answer decides whether it is outdated. That
    // answer counts only because the cut is marked as opened before.
    Cut->Off = fail == "outdated cut";
    // Equal models before and after the cut stand for a cut without effect. In the other cases the
    // lower model is emptied, so it differs from the sphere above it.
    if (fail == "cut changed nothing")
      Below->Assign(*Above);
    else
      Below->Clear();
    Skin->FCurrentStep = 8;
    Log.clear();
    Messages.Clear();
    // Answer 1 to the loft's faceplate warning leads back to the cut. Answer 2, used in the test
    // after this one, lets the loft go on.
    Messages.ScriptAnswer(1);

    Skin->GoToProcessStep(11);

    const std::vector<std::string> warnings = Warnings();
    // The fatal assertion comes before front(), which must not be called on an empty vector.
    ASSERT_FALSE(warnings.empty() && *c.Warning) << "no warning";
    if (*c.Warning) {
      // Only the first warning is compared, so further messages after it would not fail the case.
      EXPECT_EQ(warnings.front(), c.Warning);
    }
    EXPECT_EQ(Skin->FCurrentStep, c.Back);
    EXPECT_EQ(Log.back(), c.Opened);
    // The shell may be rebuilt only in the case where it is itself the failing feature. In all
    // others the run has to stop before it.
    EXPECT_FALSE(Logged("rebuild Shell Feature") && fail != "Shell Feature");
  }
}

TEST_F(ModellingStepsPlacement, TheLoftGoesOnWhenTheUserIgnoresTheFaceplateWarning) {
  Loft->AboveFaceplate = true;
  // With the cut already built and step 9 current, the run covers only what step 10 needs, so the
  // single warning comes from the loft.
  Cut->SetState(rsBuilt);
  Skin->FIntersectionCutOpened = true;
  Skin->FCurrentStep = 9;
  Messages.ScriptAnswer(2);
  Skin->GoToProcessStep(10);
  EXPECT_EQ(Warnings(), (std::vector<std::string>{"TEKSkinLoftOptimizationInfoForm"}));
  EXPECT_EQ(Log.back(), "edit Shell Feature");
  EXPECT_EQ(Host.ProgressShows.back(), "Building Shell...|Preparing data|3");
}

TEST_F(ModellingStepsPlacement, TheCutIsOutdatedOnlyAfterItWasPlacedAndMovedOnTheSurface) {
  // Fast mode asks the cut; the first check records the placement.
  Cut->Off = true;
  // The first call answers false although the cut reports its splines as off, because it only
  // marks the cut as opened. The same question then gives true.
  EXPECT_FALSE(Skin->SplineCutOutdated());
  EXPECT_TRUE(Skin->FIntersectionCutOpened);
  EXPECT_TRUE(Skin->SplineCutOutdated());

  // Selection mode compares the selections before and after a new trace.
  Cut->Fast = false;
  const std::vector<std::vector<TVector3f>> placed = {{{0, 0, 0}, {10, 0, 0}}, {{0, 5, 0}}};
  struct TCase {
    TVector3f Moved;
    size_t Points;
    bool Outdated;
  };
  // A move of 2.5 is still accepted, from 10, 0, 0 to 12.5, 0, 0, while 2.6 is too far. The last
  // case moves nothing but loses a point, and a changed number of points is enough to make the cut
  // outdated.
  for (const TCase& c : {TCase{{2.5f, 0, 0}, 2, false}, TCase{{0, 2.6f, 0}, 2, true}, TCase{{0, 0, 0}, 1, true}}) {
    Cut->Points = placed;
    Cut->Retraced = placed;
    Cut->Retraced[0][1] = VectorAdd3f(placed[0][1], c.Moved);
    // Shortening to one point drops the second, moved one, so the remaining point is equal and
    // only the count differs.
    Cut->Retraced[0].resize(c.Points);
    EXPECT_EQ(Skin->SplineCutOutdated(), c.Outdated) << c.Moved.X << " " << c.Moved.Y << " " << c.Points;
  }
  Skin->FIntersectionCutOpened = false;
  EXPECT_FALSE(Skin->SplineCutOutdated()) << "the first check of a newly opened cut";
}

TEST_F(ModellingStepsPlacement, TheLoftOptimisesForElectronicsDeepBelowTheCutPlane) {
  PlaneCut->PlanePoint = {0, 1, 0};
  // The normal need not be of unit length.
  PlaneCut->PlaneNormal = {0, 4, 0};
  // Heights are taken relative to the plane at Y 1: -0.75 lies 1.75 below and is not optimised,
  // -0.8 lies 1.8 below and is, and 3 lies 2 above and is not. Without scaling the normal to unit
  // length, the distances would come out four times as large.
  for (const auto& [y, optimise] : {std::pair{-0.75f, false}, std::pair{-0.8f, true}, std::pair{3.0f, false}}) {
    Skin->FPlacementMatrix = TranslationMatrix4x4f(5, y, 5);
    Skin->UpdateLoftOptimise();
    EXPECT_EQ(Loft->ChBoxOptimize->isChecked(), optimise) << y;
  }
}

TEST_F(ModellingStepsPlacement, TheIntersectionCutKeepsItsTransparencySetting) {
  auto customization = std::make_unique<TjaOstravaCustomization>();
  // The default steps must exist before the lookup further down, which would otherwise have no
  // spline cut step to return.
  customization->EnsureDefaultStepList();
  Skin->SetCustomization(std::move(customization));
  TjaOstravaCustomizationStepSplineCut* setting = Skin->GetCustomizationStepList()->GetSplineCutStep();
  ASSERT_NE(setting, nullptr);
  Cut->Model.TransparencyLevel = 74;
  // The first argument is the step being left, the second the one entered. Leaving step 9 stores
  // the model's transparency as a slider position, here level 74 as position 4.
  Skin->SwapStepTransparency(9, 0);
  EXPECT_EQ(setting->GetTransparency(), 4);
  // Changed to 7 between leaving and entering, so the position found afterwards must come from the
  // stored setting and not from the model's level.
  setting->SetTransparency(7);
  Skin->SwapStepTransparency(0, 9);
  EXPECT_EQ(Cut->Position, 7);
}

TEST_F(ModellingStepsPlacement, TheInitialVentFollowsTheVentOrTheOlderTreesPoints) {
  auto* vent = new THearingInstrumentInitialVentComponent;
  Place->Components().Add(vent);
  // A leftover point that must disappear: the update replaces the spline's points, so the count
  // becomes 2 and not 3.
  vent->Spline->AddPoint({9, 9, 9});
  Vent->SetSelectedVentID("V2");
  for (const TVector3f& p : {TVector3f{0, 0, 1}, TVector3f{0, 1, 0}}) Vent->GetSpline()->AddPoint(p);

  Skin->UpdateInitialVentComponent();
  EXPECT_EQ(vent->Spline->PointCount, 2);
  EXPECT_TRUE(vent->Spline->AllSet);
  EXPECT_EQ(vent->VentID, "V2");

  // An older tree's points: one on the surface, one stored far off it that
  // is moved onto "model 93" along its direction, one that misses.
  TSysModel* shell = AddNode("model 93");
  meshfix::MakeSphere(*shell, 2);
  Skin->BindTreeItems();
  // Makes sure that binding again has tied the field to the new node. Otherwise the projection
  // below would have no surface to work on.
  ASSERT_EQ(Document.GetItemModel(Skin->TreeFieldItem("FNewModel93")), shell);
  Skin->FLegacyVentPoints = std::make_unique<std::vector<std::unique_ptr<TssaClosestSelection>>>();
  auto stored = [this](TVector3f point, TVector3f direction) {
    auto s = std::make_unique<TssaClosestSelection>();
    s->Point = point;
    s->Direction = direction;
    Skin->FLegacyVentPoints->push_back(std::move(s));
  };
  stored({0, 0, 1}, {0, 0, 1});
  stored({0, 0, 300}, {0, 0, -1});
  // The ray runs parallel to X at Y and Z 300, far from the unit sphere, so it hits nothing and
  // the point is left out. That gives 2 points out of 3.
  stored({300, 300, 300}, {1, 0, 0});
  Skin->UpdateInitialVentComponent();
  ASSERT_EQ(vent->Spline->PointCount, 2);
  // The vent's own last point has Z 0, so a value near 1 also shows that the older points took
  // precedence over the vent's spline. The tolerance allows for the sphere being made of flat
  // facets.
  EXPECT_NEAR(vent->Spline->LastPoint->Position().Z, 1.0f, 0.1f) << "moved onto the unit sphere's top";

  // The vent feature takes them over once.
  Skin->ApplyLegacyVentPoints();
  // The list is given up once applied, so a further call has nothing left to add to the vent.
  EXPECT_EQ(Skin->FLegacyVentPoints, nullptr);
  // The vent keeps its own 2 points and gains 1, so here the older points are appended and do not
  // replace what is there.
  EXPECT_EQ(Vent->GetSpline()->PointCount, 2 + 1) << "without model 86 only the point on the surface stays";
}

// The forms' side: what the steps set reaches the controls and settings
// that the forms' rebuilds read.
TEST(ModellingStepForms, TheFormsTakeWhatTheStepsSet) {
  // Qt needs its application object before any widget is created, so this has to come before the
  // first form.
  QtTestApp();
  TOCloseModelByPlaneCutFeatureForm close;
  // The setters are called through the interface, as the skin does it, and the results are read
  // from the form itself. This checks that the two are really connected.
  IHearingShellClosingPlane& closing = close;
  closing.SetCloseOption(true);
  EXPECT_TRUE(close.ChBoxUseTransform->isChecked());
  EXPECT_TRUE(close.Settings().UseTransform);
  closing.SetClosingPlane({1, 2, 3}, {0, 1, 0});
  EXPECT_EQ(Coordinates(close.PlanePoint), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(Coordinates(close.PlaneNormal), (std::vector<float>{0, 1, 0}));

  TOLoftFeatureForm loft;
  IHearingShellLoft& lofting = loft;
  lofting.SetOptimizeLoft(true);
  EXPECT_TRUE(loft.Settings().OptimizeEar);
  // Asked before and after the result is changed by hand, which shows that the answer is read from
  // the last optimisation and not remembered.
  EXPECT_FALSE(lofting.GetBoundaryPointsAboveFaceplate());
  loft.Operation().SplineLoft().LoftOptimizationResult = stBoundaryPointsAboveFaceplate;
  EXPECT_TRUE(lofting.GetBoundaryPointsAboveFaceplate());

  TOShellFeatureForm shell;
  IHearingShellTipPlane& tip = shell;
  shell.SetWallThickness(1.25f);
  EXPECT_FLOAT_EQ(tip.GetTipPlaneWallThickness(), 1.25f);
  tip.SetTipPlane({0, 0, 4}, {0, 0, 1});
  EXPECT_EQ(Coordinates(shell.Settings().CutPlanePoint), (std::vector<float>{0, 0, 4}));
  EXPECT_EQ(Coordinates(shell.Settings().CutPlaneNormal), (std::vector<float>{0, 0, 1}));

  TOSplineCutBFeatureForm cutForm;
  IHearingShellIntersectionCut& cut = cutForm;
  cut.SetCutFullConcha(true);
  EXPECT_TRUE(cutForm.GetFullConga());
  cut.SetSkinTransparencyPosition(6);
  EXPECT_EQ(cutForm.TrackBarEKSkinTransparency->value(), 6);
  EXPECT_EQ(cut.GetSkinTransparencyPosition(), 6);
  cut.SetCutPlacement(TranslationMatrix4x4f(0, 3, 0));
  EXPECT_FLOAT_EQ(cutForm.Op.PlacementTransform[1][3], 3.0f);
  EXPECT_EQ(cut.CutIsFast(), cutForm.IsFast());
  EXPECT_TRUE(cut.CutSelectionPoints().empty());
  TSysModel output;
  // Starts at a level other than the 50 passed below, so the check proves that the call changed
  // it. The model has to be assigned to the form first, as ShowCutModel works on the form's
  // output.
  output.TransparencyLevel = 200;
  cutForm.AssignFormModels(nullptr, &output);
  cut.ShowCutModel(50);
  EXPECT_EQ(output.Color, 0x808080u);
  EXPECT_EQ(output.TransparencyLevel, 50);
  EXPECT_EQ(output.ColorFlags, 2);
  EXPECT_EQ(cut.CutModel(), &output);
}

}  // namespace modelling_steps_placement
