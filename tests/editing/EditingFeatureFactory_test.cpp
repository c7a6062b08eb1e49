// The document's factory makes the editing feature objects by kind, each
// with its editor class, and a feature-tree record brings their settings
// back; the features that raise their failures do so behind their prefix.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editing/OAverageModelFeatureUnit.h"
#include "editing/OBooleanFeatureUnit.h"
#include "editing/OCurvatureFeatureUnit.h"
#include "editing/ODebugFeatureUnit.h"
#include "editing/OEarMouldOffsetFeatureUnit.h"
#include "editing/OEdgeMarkFeatureUnit.h"
#include "editing/OExtractCenterLineFeatureUnit.h"
#include "editing/OFastDecimateFeatureUnit.h"
#include "editing/OMeshStepFeaturesUnit.h"
#include "editing/OModifySilhouetteFeatureUnit.h"
#include "editing/OMorphFeatureUnit.h"
#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "editing/OPrepareCADModelFeatureUnit.h"
#include "editing/OReduceTextureSizeFeatureUnit.h"
#include "editing/ORefineFeatureUnit.h"
#include "editing/ORepairMeshFeatureUnit.h"
#include "editing/OSplineFitFeatureUnit.h"
#include "editing/OTavorApplyTextureFeatureUnit.h"
#include "editing/OTeethRegisterFeatureUnit.h"
#include "editing/OTransformationFeatureUnit.h"
#include "editing/OWarpFeatureUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "tools/OFilletFeatureUnit.h"

namespace {

// Features inserted one after the other into a document whose tree file is
// then read into a second one.
class TTreeRoundTrip {
 public:
  // Both documents get a tree before anything goes in, and the insertion point starts at the root
  // of the first one, so the first feature inserted follows the root. The second document stays
  // without features until WriteAndRead fills it.
  TTreeRoundTrip() {
    doc_.InitFeatureTree();
    target_.InitFeatureTree();
    at_ = doc_.GetRootItem();
  }
  // Each insertion moves the insertion point to the new item, so the tree order is the order of
  // the calls, which Next relies on after reading. The answer is null when the kind makes an
  // object of another class than T, so callers assert on the pointers. The default T serves a
  // feature whose own type does not matter to the test.
  template <class T = TObject>
  T* Insert(TAssyFeature kind) {
    TObject* made = doc_.InsertFeature(kind, at_, "NONE", false, false, false);
    at_ = GetFeatureInterface(made)->GetTreeItem();
    return dynamic_cast<T*>(made);
  }
  // Writes the first document's tree file and reads it into the second;
  // answers the items read.
  int32_t WriteAndRead() {
    // The bytes are kept as a member because WritesTheSameAgain compares against them later.
    first_ = BuildTreeFile(doc_, settings_);
    const TTreeFileReadResult result = ReadTreeFileBytes(target_, first_, readSettings_);
    EXPECT_TRUE(result.Complete);
    // The read cursor starts behind the root, so the first call of Next answers the first inserted
    // feature. Until this line has run the cursor is null and Next answers null.
    item_ = target_.GetRootItem()->GetNext();
    // The root is not in this number: six insertions are expected to give 6.
    return result.ItemsAdded;
  }
  // The read document's features in tree order.
  template <class T>
  T* Next() {
    // Past the last item the answer is null instead of a failure. The cursor moves on before the
    // cast, so a feature of an unexpected class gives null for that one call while the calls after
    // it still meet their own items.
    TObject* data = item_ ? item_->GetData() : nullptr;
    if (item_) item_ = item_->GetNext();
    return dynamic_cast<T*>(data);
  }
  // The read document writes the same bytes again.
  bool WritesTheSameAgain() {
    // Edition and build are taken over from the settings the first file was written with, so that
    // a difference in the bytes comes from what was read, not from these two values. Call this
    // after WriteAndRead, since the kept bytes are empty before.
    readSettings_.Edition = settings_.Edition;
    readSettings_.Build = settings_.Build;
    return BuildTreeFile(target_, readSettings_) == first_;
  }

 private:
  // Two documents, so a value found in the second one came through the file and not from an object
  // still alive in the first. The pointers Insert answered belong to the first document's
  // features, and some tests still compare with them after reading.
  TAssyForm doc_, target_;
  // The item behind which the next feature goes, in the first document.
  TFeatureTreeItem* at_ = nullptr;
  // The item Next answers next, in the second document; null before reading and after the last
  // item.
  TFeatureTreeItem* item_ = nullptr;
  TGlobalMordanaProperty settings_, readSettings_;
  std::vector<uint8_t> first_;
};

// The document's feature of Kind, checked to be of ClassName, registered
// for the Insert menu, editing with Editor and named TypeName.
std::unique_ptr<TObject> ExpectKindMakesItsClass(TAssyForm& document, TAssyFeature kind, const char* className,
                                                 const char* editor, const char* typeName) {
  EXPECT_EQ(FeatureClassName(kind), className);
  EXPECT_TRUE(IsFeatureObjectKind(kind));
  // What the Insert menu asks before it offers the kind.
  EXPECT_TRUE(IsFeatureClassRegistered(className));
  // The object is made without being put into a tree, and the caller owns it through the pointer
  // returned at the end.
  std::unique_ptr<TObject> made = document.CreateFeature(kind);
  auto* feature = dynamic_cast<TOModelOperationFeature*>(made.get());
  EXPECT_NE(feature, nullptr);
  // An ASSERT cannot stand here, because it returns without a value and this function must return
  // the object. A wrong class therefore ends the checks early, and the caller has to assert on its
  // own cast before using the result.
  if (!feature) return made;
  // An empty name is a valid expectation: it stands for a feature that names no editor class.
  EXPECT_EQ(feature->FormClass(), editor);
  std::string name;
  feature->GetTypeName(name);
  EXPECT_EQ(name, typeName);
  return made;
}

}  // namespace

// Registration comes first because the helper asks the registry for the class name of each row.
// The tests register what they need themselves, so each can run alone; in a full run some kinds
// are registered more than once, which registration has to tolerate.
TEST(EditingFeatureFactory, KindsMakeTheirClassesWithTheirEditors) {
  RegisterTransformationFeatures();
  RegisterMeshStepFeatures();
  RegisterRefineFeature();
  RegisterRepairMeshFeature();
  RegisterPlaneCutAndOffsetFeature();
  struct TCase {
    TAssyFeature kind;
    const char* className;
    const char* editor;
    const char* typeName;
  };
  const TCase cases[] = {
      {afOTransformation, "TOTransformationFeature", "TOTransformationFeatureBaseForm", "Transformation"},
      {afOScaleFeature, "TOScaleFeature", "TOScaleFeatureBaseForm", "Scale"},
      {afODeleteFeature, "TODeleteFeature", "", "Delete"},
      {afOOffsetSurface, "TOOffsetSurfaceFeature", "TOOffsetSurfaceFeatureBaseForm", "Offset surface"},
      {afODecimateFeature, "TODecimateFeature", "TODecimateFeatureBaseForm", "Decimate"},
      {afORefineFeature, "TORefineFeature", "TORefineFeatureBaseForm", "Refine"},
      {afORepairMesh, "TORepairMeshFeature", "TORepairMeshFeatureBaseForm", "Repair mesh"},
      {afOPlaneCutAndOffset, "TOPlaneCutAndOffsetFeature", "TOPlaneCutAndOffsetFeatureBaseForm",
       "Plane Cut and Offset"},
  };
  // No InitFeatureTree here: making a feature by its kind needs no tree, unlike inserting one.
  TAssyForm document;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.className);
    std::unique_ptr<TObject> made = ExpectKindMakesItsClass(document, c.kind, c.className, c.editor, c.typeName);
    // The helper only records a failed cast and goes on, so the cast is repeated and asserted here
    // before the pointer is used.
    auto* feature = dynamic_cast<TOModelOperationFeature*>(made.get());
    ASSERT_NE(feature, nullptr);
    EXPECT_FALSE(feature->ErrorKey().empty());
  }
}

TEST(EditingFeatureFactory, TreeFileBringsTheSettingsBackByteForByte) {
  RegisterTransformationFeatures();
  RegisterMeshStepFeatures();
  RegisterRefineFeature();
  // The sink is installed before the first insertion, so the count checked after reading also
  // covers messages from inserting and from setting values. It is declared ahead of the scope
  // object that refers to it and so outlives it.
  TRecordingMessageSink sink;
  TScopedMessageSink scopedSink{sink};
  TTreeRoundTrip trip;
  auto* scale = trip.Insert<TOScaleFeature>(afOScaleFeature);
  auto* move = trip.Insert<TOTransformationFeature>(afOTransformation);
  auto* decimate = trip.Insert<TODecimateFeature>(afODecimateFeature);
  auto* refine = trip.Insert<TORefineFeature>(afORefineFeature);
  auto* offset = trip.Insert<TOOffsetSurfaceFeature>(afOOffsetSurface);
  ASSERT_TRUE(scale && move && decimate && refine && offset);
  // This feature is inserted last and not fetched with Next. It counts among the items read and
  // its record is part of the compared bytes, and being last it does not shift the features
  // fetched before it.
  trip.Insert(afODeleteFeature);
  scale->SetScaleX(-1);
  scale->SetScaleZ(2);
  // The arguments run x, y, z: 90 in the third place is read back by GetRotZ below, and the 30
  // given to the transformation in the first place by GetRotX.
  scale->SetRotationAngles(0, 0, 90);
  move->SetTransY(12.5f);
  move->SetRotationAngles(30, 0, 0);
  decimate->TrianglesAfterCount = 5000;
  refine->bTrianglesAfter = true;
  refine->OnlyNonBoundaryFacets = true;
  offset->Offset = 0.5f;

  EXPECT_EQ(trip.WriteAndRead(), 6);
  EXPECT_EQ(sink.Count(), 0u) << sink.LastText();
  // The calls must follow the order of the insertions above. Two swapped lines would give null
  // pointers, which the assertion after them catches.
  auto* scale2 = trip.Next<TOScaleFeature>();
  auto* move2 = trip.Next<TOTransformationFeature>();
  auto* decimate2 = trip.Next<TODecimateFeature>();
  auto* refine2 = trip.Next<TORefineFeature>();
  auto* offset2 = trip.Next<TOOffsetSurfaceFeature>();
  ASSERT_TRUE(scale2 && move2 && decimate2 && refine2 && offset2);
  EXPECT_FLOAT_EQ(scale2->GetScaleX(), -1);
  EXPECT_FLOAT_EQ(scale2->GetScaleZ(), 2);
  EXPECT_NEAR(scale2->GetRotZ(), 90, 1e-3);
  EXPECT_FLOAT_EQ(move2->GetTransY(), 12.5f);
  EXPECT_NEAR(move2->GetRotX(), 30, 1e-3);
  EXPECT_EQ(decimate2->TrianglesAfterCount, 5000);
  EXPECT_TRUE(refine2->bTrianglesAfter);
  EXPECT_TRUE(refine2->OnlyNonBoundaryFacets);
  EXPECT_FLOAT_EQ(offset2->Offset, 0.5f);
  // The second writing covers what the single comparisons leave out, such as the y scale or the
  // record of the delete feature: a stored value that reading changed or dropped makes the bytes
  // differ.
  EXPECT_TRUE(trip.WritesTheSameAgain());
}

namespace {

// The feature objects of the small, texture, analysis and centre-line kinds.
void RegisterSmallFeatureObjects() {
  RegisterFastDecimateFeature();
  RegisterPrepareCADModelFeature();
  RegisterDebugFeature();
  RegisterReduceTextureSizeFeature();
  RegisterTavorApplyTextureFeature();
  RegisterCurvatureFeature();
  RegisterEdgeMarkFeature();
  RegisterExtractCenterLineFeature();
}

}  // namespace

TEST(EditingFeatureFactory, SmallFeatureKindsMakeTheirClasses) {
  RegisterSmallFeatureObjects();
  struct TCase {
    TAssyFeature kind;
    // Pins the number behind the enumerator, so a member inserted ahead of it in the enumeration
    // shows up here.
    int ordinal;
    const char* className;
    const char* editor;
    const char* typeName;
    // The caption is looked up by kind without an object, while the type name comes from the
    // object itself. The two may differ: the debug feature is captioned "Debug Operations" but
    // names its type "Unknown".
    const char* caption;
  };
  // The fast decimate names no editor class: it makes its editor itself.
  const TCase cases[] = {
      {afOFastDecimateFeature, 174, "TOFastDecimateFeature", "", "Fast Decimate", "Fast Decimate"},
      {afOPrepareCADModel, 139, "TOPrepareCADModelFeature", "TOPrepareCADModelFeatureBaseForm", "Unknown",
       "Prepeare CAD Model"},
      {afODebugFeature, 194, "TODebugFeature", "TODebugFeatureBaseForm", "Unknown", "Debug Operations"},
      {afOReduceTextureSize, 145, "TOReduceTextureSizeFeature", "TOReduceTextureSizeFeatureBaseForm",
       "Reduce texture size", "Reduce Texture Size"},
      {afOTavorApplyTexture, 144, "TOTavorApplyTextureFeature", "TOTavorApplyTextureFeatureBaseForm", "Tavor texture",
       "Tavor Apply Texture"},
      {afOCurvatureFeature, 153, "TOCurvatureFeature", "TOCurvatureFeatureBaseForm", "Curvature", "Curvature"},
      {afOEdgeMarkFeature, 164, "TOEdgeMarkFeature", "TOEdgeMarkFeatureBaseForm", "EdgeMark", "Edge Mark"},
      {afOExtractCenterLine, 146, "TOExtractCenterLineFeature", "TOExtractCenterLineFeatureBaseForm",
       "Extract Center Line", "Extract Center Line"},
  };
  TAssyForm document;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.className);
    EXPECT_EQ(static_cast<int>(c.kind), c.ordinal);
    EXPECT_EQ(GetFeatureCaption(c.kind), c.caption);
    std::unique_ptr<TObject> made = ExpectKindMakesItsClass(document, c.kind, c.className, c.editor, c.typeName);
    auto* feature = dynamic_cast<TFeature*>(made.get());
    ASSERT_NE(feature, nullptr);
    // A record without a block, as older trees wrote it, leaves the
    // defaults.
    TMemoryStream fresh, loaded, empty;
    // The defaults are taken from one new object and compared with a second one that has loaded an
    // empty stream. Equal bytes mean the load neither failed nor changed a published property.
    feature->WritePublishedProperties(fresh);
    std::unique_ptr<TObject> other = document.CreateFeature(c.kind);
    auto* reloaded = dynamic_cast<TFeature*>(other.get());
    reloaded->LoadFromStream(empty);
    reloaded->WritePublishedProperties(loaded);
    EXPECT_EQ(loaded.Bytes(), fresh.Bytes());
  }
}

TEST(EditingFeatureFactory, TheRaisingFeaturesPassAFailureOnBehindTheirPrefix) {
  struct TCase {
    std::unique_ptr<TOFeature> feature;
    const char* prefix;
    // What fails: the end of the rebuild, unless the work fails on the
    // empty model first.
    const char* reason = "no view";
  };
  // The expected message is prefix and reason joined with nothing between them: "Morph error:"
  // gives "Morph error:no view", while the debug prefix brings its own blank. The centre line
  // fails on the empty model before the end of the rebuild, so its row has its own reason, with
  // the end guess the feature starts with.
  TCase cases[] = {{std::make_unique<TOFastDecimateFeature>(), "Fast decimate error:"},
                   {std::make_unique<TOMorphFeature>(), "Morph error:"},
                   {std::make_unique<TOWarpFeature>(), "Warp error:"},
                   {std::make_unique<TOAverageModelFeature>(), "Morph error:"},
                   {std::make_unique<TOTeethRegisterFeature>(), "Morph error:"},
                   {std::make_unique<TOCurvatureFeature>(), "Curvature error:"},
                   {std::make_unique<TOEdgeMarkFeature>(), "EdgeMark error:"},
                   {std::make_unique<TOExtractCenterLineFeature>(),
                    "Extract Center Line error:", "Failed to create center line (end guess 0.00, 15.00, 0.00)"},
                   {std::make_unique<TODebugFeature>(), "Unable to rebuild Debug feature: "}};
  for (TCase& c : cases) {
    SCOPED_TRACE(c.prefix);
    TSysModel output;
    c.feature->SetOutputModel(&output);
    // What the end of the rebuild runs fails.
    c.feature->FOnChanged = [](TObject*) { throw EInvalidOperation("no view"); };
    bool reported = false;
    // The handler is there to show that it is not called: a feature that raises its failure must
    // not report it here as well, or the caller would hear of it twice.
    c.feature->FOnError = [&reported](TObject*, const std::string&) { reported = true; };
    try {
      c.feature->Rebuild();
      // Reached only when Rebuild returns normally. An exception not derived from Exception passes
      // the catch below and is reported by the test framework as a failure.
      ADD_FAILURE() << "nothing was raised";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), std::string(c.prefix) + c.reason);
    }
    EXPECT_FALSE(reported) << "a raising feature reports nothing itself";
  }
}

TEST(EditingFeatureFactory, TheSmallFeaturesSettingsComeBackFromTheTreeFile) {
  RegisterSmallFeatureObjects();
  TRecordingMessageSink sink;
  TScopedMessageSink scopedSink{sink};
  TTreeRoundTrip trip;
  auto* fast = trip.Insert<TOFastDecimateFeature>(afOFastDecimateFeature);
  auto* prepare = trip.Insert<TOPrepareCADModelFeature>(afOPrepareCADModel);
  auto* noise = trip.Insert<TODebugFeature>(afODebugFeature);
  auto* reduce = trip.Insert<TOReduceTextureSizeFeature>(afOReduceTextureSize);
  auto* scanner = trip.Insert<TOTavorApplyTextureFeature>(afOTavorApplyTexture);
  auto* curvature = trip.Insert<TOCurvatureFeature>(afOCurvatureFeature);
  auto* edge = trip.Insert<TOEdgeMarkFeature>(afOEdgeMarkFeature);
  auto* centre = trip.Insert<TOExtractCenterLineFeature>(afOExtractCenterLine);
  ASSERT_TRUE(fast && prepare && noise && reduce && scanner && curvature && edge && centre);
  fast->iFacetCount = 1234;
  prepare->Method = pcmm_Refine;
  // One half is exact in binary floating point, so the exact comparison after reading holds even
  // if the value passes through a narrower type.
  noise->StdGauss = 0.5L;
  reduce->AutomaticSize = false;
  reduce->NewTextureWidth = 100;
  scanner->MMperPixel = 0.5f;
  curvature->Radius = 2.5f;
  edge->EdgeLength = 9;
  centre->vnEndGuess = {0, 0, 1};

  EXPECT_EQ(trip.WriteAndRead(), 8);
  EXPECT_EQ(sink.Count(), 0u) << sink.LastText();
  auto* fast2 = trip.Next<TOFastDecimateFeature>();
  auto* prepare2 = trip.Next<TOPrepareCADModelFeature>();
  auto* noise2 = trip.Next<TODebugFeature>();
  auto* reduce2 = trip.Next<TOReduceTextureSizeFeature>();
  auto* scanner2 = trip.Next<TOTavorApplyTextureFeature>();
  auto* curvature2 = trip.Next<TOCurvatureFeature>();
  auto* edge2 = trip.Next<TOEdgeMarkFeature>();
  auto* centre2 = trip.Next<TOExtractCenterLineFeature>();
  ASSERT_TRUE(fast2 && prepare2 && noise2 && reduce2 && scanner2 && curvature2 && edge2 && centre2);
  EXPECT_EQ(fast2->iFacetCount, 1234);
  EXPECT_EQ(prepare2->Method, pcmm_Refine);
  EXPECT_EQ(noise2->StdGauss, 0.5L);
  EXPECT_FALSE(reduce2->AutomaticSize);
  EXPECT_EQ(reduce2->NewTextureWidth, 100);
  EXPECT_FLOAT_EQ(scanner2->MMperPixel, 0.5f);
  EXPECT_FLOAT_EQ(curvature2->Radius, 2.5f);
  EXPECT_EQ(edge2->EdgeLength, 9);
  EXPECT_EQ(centre2->vnEndGuess.Z, 1);
  EXPECT_TRUE(trip.WritesTheSameAgain());
}

namespace {

void RegisterMorphAndFileListFeatures() {
  RegisterMorphFeature();
  RegisterWarpFeature();
  RegisterAverageModelFeature();
  RegisterTeethRegisterFeature();
}

}  // namespace

TEST(EditingFeatureFactory, MorphWarpAverageAndTeethKinds) {
  RegisterMorphAndFileListFeatures();
  struct TCase {
    TAssyFeature kind;
    int ordinal;
    const char* className;
    const char* editor;
    const char* typeName;
  };
  const TCase cases[] = {
      {afOMorph, 152, "TOMorphFeature", "TOMorphFeatureBaseForm", "Morph"},
      {afOWarp, 160, "TOWarpFeature", "TOWarpFeatureBaseForm", "Warp"},
      {afOAverageModel, 170, "TOAverageModelFeature", "TOAverageModelFeatureBaseForm", "Average Model"},
      {afOTeethRegisterFeature, 179, "TOTeethRegisterFeature", "TOTeethRegisterFeatureBaseForm", "Teeth Registration"},
  };
  TAssyForm document;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.className);
    EXPECT_EQ(static_cast<int>(c.kind), c.ordinal);
    EXPECT_EQ(FeatureClassName(c.kind), c.className);
    EXPECT_TRUE(IsFeatureObjectKind(c.kind));
    EXPECT_TRUE(IsFeatureClassRegistered(c.className));
    std::unique_ptr<TObject> made = document.CreateFeature(c.kind);
    // The cast asks only for a TFeature here, where the helper used by the earlier tests demands a
    // TOModelOperationFeature.
    auto* feature = dynamic_cast<TFeature*>(made.get());
    ASSERT_NE(feature, nullptr);
    EXPECT_EQ(feature->FormClass(), c.editor);
    std::string name;
    feature->GetTypeName(name);
    EXPECT_EQ(name, c.typeName);
  }
}

TEST(EditingFeatureFactory, MorphWarpAverageAndTeethComeBackWithTheirLinksAndLists) {
  RegisterMorphAndFileListFeatures();
  TRecordingMessageSink sink;
  TScopedMessageSink scopedSink{sink};
  TTreeRoundTrip trip;
  // This node is the target of the morph and warp links. It is inserted first, so it is also the
  // first feature Next answers.
  auto* node = trip.Insert<TPModelFeature>(afPModelFeature);
  auto* morph = trip.Insert<TOMorphFeature>(afOMorph);
  auto* warp = trip.Insert<TOWarpFeature>(afOWarp);
  auto* average = trip.Insert<TOAverageModelFeature>(afOAverageModel);
  auto* teeth = trip.Insert<TOTeethRegisterFeature>(afOTeethRegisterFeature);
  ASSERT_TRUE(node && morph && warp && average && teeth);
  morph->LinkFeature(node);
  warp->LinkFeature(node);
  // Checked before writing, so that a link missing after reading points to the file and not to
  // LinkFeature.
  ASSERT_EQ(morph->GetDestinationFeature(), node);
  morph->ErrorAngle = 125;
  morph->DestMatchPoint = {1, 2, 3};
  // Four points make two guides, as the count of 2 after reading shows. The last point, {0, 2, 0},
  // ends up as the target of the second guide, hence the Y of 2 at index 1.
  for (const TVector3f& p : {TVector3f{1, 0, 0}, TVector3f{2, 0, 0}, TVector3f{0, 1, 0}, TVector3f{0, 2, 0}})
    ASSERT_TRUE(warp->AddGuidePoint(p));
  average->ErrorAngle = 110;
  // The second name contains semicolons on purpose: the list has to come back as the same two
  // entries, not split at them.
  average->FileList = {"/scans/a.stl", "Error! ;/scans/b;2.stl"};
  teeth->FileList = {"/scans/tooth 11.stl"};
  // Filled so that the empty list after reading proves the points were left out; without a point
  // here that check would pass in any case.
  teeth->PointList = {{1, 2, 3}};

  EXPECT_EQ(trip.WriteAndRead(), 5);
  EXPECT_EQ(sink.Count(), 0u) << sink.LastText();
  auto* node2 = trip.Next<TPModelFeature>();
  auto* morph2 = trip.Next<TOMorphFeature>();
  auto* warp2 = trip.Next<TOWarpFeature>();
  auto* average2 = trip.Next<TOAverageModelFeature>();
  auto* teeth2 = trip.Next<TOTeethRegisterFeature>();
  ASSERT_TRUE(node2 && morph2 && warp2 && average2 && teeth2);
  // The link must lead to the node of the second document, not to the one it was set to in the
  // first.
  EXPECT_EQ(morph2->GetDestinationFeature(), node2) << "the link is turned back into the node";
  EXPECT_EQ(warp2->GetDestinationFeature(), node2);
  EXPECT_EQ(morph2->ErrorAngle, 125);
  EXPECT_EQ(morph2->DestMatchPoint.Z, 3);
  EXPECT_EQ(warp2->iGuide, 2);
  EXPECT_EQ(warp2->TargetGuides[1].Y, 2);
  EXPECT_EQ(average2->ErrorAngle, 110);
  EXPECT_EQ(average2->FileList, average->FileList);
  EXPECT_EQ(teeth2->FileList, teeth->FileList);
  EXPECT_TRUE(teeth2->PointList.empty()) << "the picked points are not stored";
  EXPECT_TRUE(trip.WritesTheSameAgain());
}

TEST(EditingFeatureFactory, SplineFitEarMouldAndSilhouetteKindsComeBackWithLinksCurveBallsAndDrags) {
  RegisterSplineFitFeature();
  RegisterEarMouldOffsetFeature();
  RegisterModifySilhouetteFeature();
  // The fillet is registered as well because the ear mould feature is linked to one below.
  RegisterFilletFeature();
  struct TCase {
    TAssyFeature kind;
    const char* className;
    const char* editor;
    const char* typeName;
  };
  const TCase cases[] = {
      {afOSplineFit, "TOSplineFitFeature", "TOSplineFitFeatureBaseForm", "Spline Fit"},
      {afOEarMouldOffset, "TOEarMouldOffsetFeature", "TOEarMouldOffsetFeatureBaseForm", "Ear mould offset"},
      {afOModifySilhouette, "TOModifySilhouetteFeature", "TOModifySilhouetteFeatureBaseForm", "Modify silhouette"},
  };
  TAssyForm document;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.className);
    EXPECT_EQ(FeatureClassName(c.kind), c.className);
    EXPECT_TRUE(IsFeatureClassRegistered(c.className));
    std::unique_ptr<TObject> made = document.CreateFeature(c.kind);
    auto* feature = dynamic_cast<TFeature*>(made.get());
    ASSERT_NE(feature, nullptr);
    EXPECT_EQ(feature->FormClass(), c.editor);
    std::string name;
    feature->GetTypeName(name);
    EXPECT_EQ(name, c.typeName);
  }

  TRecordingMessageSink sink;
  TScopedMessageSink scopedSink{sink};
  TTreeRoundTrip trip;
  auto* node = trip.Insert<TPModelFeature>(afPModelFeature);
  auto* fillet = trip.Insert<TOFilletFeature>(afOFilletFeature);
  auto* fit = trip.Insert<TOSplineFitFeature>(afOSplineFit);
  auto* mould = trip.Insert<TOEarMouldOffsetFeature>(afOEarMouldOffset);
  auto* outline = trip.Insert<TOModifySilhouetteFeature>(afOModifySilhouette);
  ASSERT_TRUE(node && fillet && fit && mould && outline);
  fit->SetTemplate(node);
  TSysSpline curve;
  // The last z is 10 where an even step would give 9, so the points do not lie on one line. It is
  // also the value checked at the last point after reading.
  for (const TVector3f& p : {TVector3f{1, 2, 3}, TVector3f{4, 5, 6}, TVector3f{7, 8, 10}}) curve.AddPoint(p);
  fit->SetReferenceSpline(curve);
  mould->LinkFeature(fillet);
  mould->SetSurfaceOffset(1.25f);
  mould->Debug = true;
  // The two points lie 1 apart and must stay two balls in the order they were stored: the ball at
  // index 1 is the one with x = 1.
  mould->ControlPoints->StoreClosest({0, 0, 30}, {0, 0, -1});
  mould->ControlPoints->StoreClosest({1, 0, 30}, {0, 0, -1});
  outline->Radius = 25;
  // Each x serves as both the drag's end and its radius, so the item at index 1 must show 7 in
  // both; 3 would mean the order was lost. The feature's own radius of 25 differs from both, so it
  // cannot be mistaken for an item's.
  for (float x : {3.0f, 7.0f}) {
    auto item = std::make_unique<TModifySilhouetteItem>();
    item->ptMouseEnd = {x, 1, 2};
    item->Radius = x;
    // The feature takes ownership, and item is null from here on.
    outline->AddItem(std::move(item));
  }

  EXPECT_EQ(trip.WriteAndRead(), 5);
  EXPECT_EQ(sink.Count(), 0u) << sink.LastText();
  auto* node2 = trip.Next<TPModelFeature>();
  auto* fillet2 = trip.Next<TOFilletFeature>();
  auto* fit2 = trip.Next<TOSplineFitFeature>();
  auto* mould2 = trip.Next<TOEarMouldOffsetFeature>();
  auto* outline2 = trip.Next<TOModifySilhouetteFeature>();
  ASSERT_TRUE(node2 && fillet2 && fit2 && mould2 && outline2);
  EXPECT_EQ(fit2->GetTemplate(), node2) << "the template link survives the file";
  ASSERT_NE(fit2->GetReferenceSpline(), nullptr);
  EXPECT_EQ(fit2->GetReferenceSpline()->PointCount, 3);
  EXPECT_EQ(fit2->GetReferenceSpline()->LastPoint->Z, 10);
  EXPECT_EQ(mould2->GetLink(), fillet2);
  EXPECT_FLOAT_EQ(mould2->GetSurfaceOffset(), 1.25f);
  EXPECT_TRUE(mould2->Debug);
  // The count is asserted, not merely expected, because the next line reaches for index 1. The
  // same holds for the items of the silhouette below.
  ASSERT_EQ(mould2->BallCount(), 2);
  EXPECT_EQ(mould2->Ball(1)->Point.X, 1);
  EXPECT_EQ(outline2->Radius, 25);
  ASSERT_EQ(outline2->Items.size(), 2u);
  EXPECT_EQ(outline2->Items[1]->Radius, 7);
  EXPECT_EQ(outline2->Items[1]->ptMouseEnd.X, 7);
  EXPECT_TRUE(trip.WritesTheSameAgain());
}

// The Boolean feature's kind makes it, and its settings and work-shape link
// come back from the tree file, which older trees lacked.
TEST(EditingFeatureFactory, BooleanKindKeepsItsSettingsAndLinkInTheTree) {
  RegisterBooleanFeature();
  EXPECT_EQ(FeatureClassName(afOBooler), "TOBooleanFeature");
  EXPECT_TRUE(IsFeatureObjectKind(afOBooler));
  TRecordingMessageSink sink;
  TScopedMessageSink scopedSink{sink};
  TTreeRoundTrip trip;
  auto* node = trip.Insert<TPModelFeature>(afPModelFeature);
  auto* boolean = trip.Insert<TOBooleanFeature>(afOBooler);
  ASSERT_TRUE(node && boolean);
  EXPECT_EQ(boolean->FormClass(), "TOBooleanFeatureBaseForm");
  boolean->LinkFeature(node);
  boolean->ComboBoxIndex = 2;
  // The two flags get opposite values, so the checks after reading would also notice if they were
  // swapped.
  boolean->CleanUp = false;
  boolean->Watertight = true;
  EXPECT_EQ(trip.WriteAndRead(), 2);
  EXPECT_EQ(sink.Count(), 0u) << sink.LastText();
  auto* node2 = trip.Next<TPModelFeature>();
  auto* boolean2 = trip.Next<TOBooleanFeature>();
  ASSERT_TRUE(node2 && boolean2);
  // The link set through LinkFeature is read back through WorkShape, and must lead to the node
  // read into the second document.
  EXPECT_EQ(boolean2->WorkShape(), node2);
  EXPECT_EQ(boolean2->ComboBoxIndex, 2);
  EXPECT_FALSE(boolean2->CleanUp);
  EXPECT_TRUE(boolean2->Watertight);
  EXPECT_TRUE(trip.WritesTheSameAgain());
}
