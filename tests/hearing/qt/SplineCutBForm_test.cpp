// The intersection cut form in a document: its tree-file record, written
// and read in every version, and the form's own steps (the fast mode's
// conversion, a failed rebuild).

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editing/qt/OLoftFeatureFormUnit.h"
#include "editing/qt/ivRightClickTSysSplineComponentA.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/features/StepVentFixtures.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "hearing/shell/jaCustomizationUnit.h"
#include "hearing/shell/qt/OSplineCutBFeatureFormUnit.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Registry.h"
#include "platform/Streams.h"
#include "support/TempDir.h"
#include "tests/features/HearingShellPlacementStandIn.h"
#include "tests/hearing/HearingShellSkinStandIn.h"
#include "tests/hearing/qt/ShellFormFixtures.h"
#include "tests/hearing/shell/OSplineCutBFixtures.h"
#include "tools/LoftFixtures.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

// Little-endian bytes of an independent image.
struct TSplineCutBImage {
  std::vector<uint8_t> Bytes;
  void U8(uint8_t v) { Bytes.push_back(v); }
  void U16(uint16_t v) {
    U8(uint8_t(v));
    U8(uint8_t(v >> 8));
  }
  void I32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) U8(uint8_t(u >> (8 * i)));
  }
  void F32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    I32(static_cast<int32_t>(u));
  }
  void Append(const std::vector<uint8_t>& more) { Bytes.insert(Bytes.end(), more.begin(), more.end()); }
  // A spline record of format 1: the 64-byte head and the points.
  void Spline(const TSysSpline& s) {
    I32(s.PointCount * 12 + 64);
    I32(s.PointCount);
    F32(s.GetSplineParameter());
    F32(s.GetRadius());
    F32(s.GetDragParameter());
    F32(s.GetPrecision());
    U8(s.GetClosed() ? 1 : 0);
    U8(s.AllSet ? 1 : 0);
    Bytes.resize(Bytes.size() + 38, 0);
    for (TSysVertex* v : s.Points()) {
      F32(v->X);
      F32(v->Y);
      F32(v->Z);
    }
  }
  void Vectors(const std::array<TVector3f*, 4>& v) {
    for (const TVector3f* p : v)
      for (int k = 0; k < 3; ++k) F32((*p)[k]);
  }
};

std::vector<uint8_t> SplineCutBComponentState(TOSplineCutBFeatureForm& form) {
  TMemoryStream s;
  WriteComponentState(form, s);
  return s.Bytes();
}

std::vector<uint8_t> SplineCutBSelectionStream(TvoSelectionComponentA& selection) {
  TMemoryStream s;
  selection.SaveToStream(s);
  return s.Bytes();
}

class SplineCutBFormTest : public shellformfix::TBoxShellDocumentTest {
 protected:
  void RegisterForms() override { RegisterSplineCutBForm(); }
  void SetUp() override {
    TBoxShellDocumentTest::SetUp();
    form = Insert<TOSplineCutBFeatureForm>(afOSplineCutB, model);
    ASSERT_NE(form, nullptr);
  }
  // The data block of the form's record in a fresh tree file.
  std::vector<uint8_t> RecordData(uint16_t& version) {
    file = BuildTreeFile(doc, GlobalMordanaProperty());
    at = editfix::RecordAt(file, 3, 44);
    EXPECT_GT(at, 0u);
    uint32_t length = 0;
    std::memcpy(&length, &file[at + 2], 4);
    std::memcpy(&version, &file[at + 10], 2);
    return {file.begin() + std::ptrdiff_t(at + kTreeFileDataOffset), file.begin() + std::ptrdiff_t(at + length)};
  }
  // The tree file with the form's record given another version and data,
  // read into a new document; answers whether the read was complete.
  bool ReadRecord(uint16_t version, const std::vector<uint8_t>& data) {
    uint16_t written;
    RecordData(written);
    uint32_t length = 0;
    std::memcpy(&length, &file[at + 2], 4);
    std::vector<uint8_t> changed(file.begin(), file.begin() + std::ptrdiff_t(at + kTreeFileDataOffset));
    changed.insert(changed.end(), data.begin(), data.end());
    const auto newLength = static_cast<uint32_t>(kTreeFileDataOffset + data.size());
    std::memcpy(&changed[at + 2], &newLength, 4);
    std::memcpy(&changed[at + 10], &version, 2);
    changed.insert(changed.end(), file.begin() + std::ptrdiff_t(at + length), file.end());
    back = std::make_unique<TAssyForm>();
    back->InitFeatureTree();
    return ReadTreeFileBytes(*back, changed, GlobalMordanaProperty(), "test").Complete;
  }
  TOSplineCutBFeatureForm* ReadWith(uint16_t version, const std::vector<uint8_t>& data) {
    EXPECT_TRUE(ReadRecord(version, data));
    return editfix::FirstFormOf<TOSplineCutBFeatureForm>(*back);
  }
  void FastSplines() {
    form->ChBoxFast->setChecked(true);
    for (const TVector3f& p : {TVector3f{7, 1, 0}, TVector3f{7, 2, 1}, TVector3f{7, 1, 2}})
      form->Op.BottomSpline().AddPoint(p);
    for (const TVector3f& p : {TVector3f{-7, 1, 0}, TVector3f{-7, 2, 1}, TVector3f{-7, 1, 2}, TVector3f{-7, 0, 1}})
      form->Op.TopSpline().AddPoint(p);
  }

  TOSplineCutBFeatureForm* form = nullptr;
  std::vector<uint8_t> file;
  size_t at = 0;
  std::unique_ptr<TAssyForm> back;
};

TEST_F(SplineCutBFormTest, FastRecordHoldsTwoSplineRecordsBeforeTheID) {
  FastSplines();
  form->StepVentID = "SV\xC3\xA9";  // "SVé": three UTF-16 characters
  *form->StepVentVectors()[0] = {1, 2, 3};
  *form->StepVentVectors()[3] = {-4, 0.5f, 6};
  uint16_t version = 0;
  const std::vector<uint8_t> data = RecordData(version);
  EXPECT_EQ(version, 6);
  TSplineCutBImage want;
  want.Append(SplineCutBComponentState(*form));
  want.Spline(form->Op.BottomSpline());
  want.Spline(form->Op.TopSpline());
  want.I32(3);
  for (char16_t c : std::u16string(u"SV\u00E9")) want.U16(c);
  want.Vectors(form->StepVentVectors());
  EXPECT_EQ(data, want.Bytes);

  TOSplineCutBFeatureForm* again = ReadWith(6, data);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->ChBoxFast->isChecked());
  EXPECT_FALSE(again->ChBoxFast->isEnabled()) << "the fast mode cannot be left";
  ASSERT_EQ(again->Op.BottomSpline().PointCount, 3);
  ASSERT_EQ(again->Op.TopSpline().PointCount, 4);
  EXPECT_EQ(again->Op.TopSpline().LastPoint->Position().Y, 0);
  EXPECT_EQ(again->StepVentID, "SV\xC3\xA9");
  EXPECT_EQ(again->StepVentPlacement().DownVector.Y, 0.5f);
  EXPECT_EQ(again->StepVent().GetStepVentID(), "SV\xC3\xA9");
  EXPECT_EQ(again->CutSelection().Count, 0);
}

TEST_F(SplineCutBFormTest, SelectionRecordHoldsTheSelectionStreamAndAnEmptyID) {
  form->CutSelection().StoreClosest({0, 0, 10}, {0, 0, -1});
  ASSERT_EQ(form->CutSelection().Count, 1);
  form->Op.BottomSpline().AddPoint({1, 1, 1});
  uint16_t version = 0;
  const std::vector<uint8_t> data = RecordData(version);
  TSplineCutBImage want;
  want.Append(SplineCutBComponentState(*form));
  want.Append(SplineCutBSelectionStream(form->CutSelection()));
  want.I32(0);
  want.Vectors(form->StepVentVectors());
  EXPECT_EQ(data, want.Bytes) << "no spline records, the ID as the count 0 and no characters";

  TOSplineCutBFeatureForm* again = ReadWith(6, data);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->CutSelection().Count, 1);
  EXPECT_EQ(again->Op.BottomSpline().PointCount, 0);
  EXPECT_EQ(again->StepVentID, "");
}

TEST_F(SplineCutBFormTest, OlderVersionsRead) {
  const std::vector<uint8_t> state = SplineCutBComponentState(*form);
  const std::vector<uint8_t> selection = SplineCutBSelectionStream(form->CutSelection());
  {
    SCOPED_TRACE("version 5: the ID as an integer");
    TSplineCutBImage v5;
    v5.Append(state);
    v5.Append(selection);
    v5.I32(12);
    TVector3f vectors[4] = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}};
    v5.Vectors({&vectors[0], &vectors[1], &vectors[2], &vectors[3]});
    TOSplineCutBFeatureForm* again = ReadWith(5, v5.Bytes);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->StepVentID, "12");
    EXPECT_EQ(again->StepVentVectors()[2]->X, 3.0f);
  }
  {
    SCOPED_TRACE("version 4 ends after the selection");
    TSplineCutBImage v4;
    v4.Append(state);
    v4.Append(selection);
    TOSplineCutBFeatureForm* again = ReadWith(4, v4.Bytes);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->StepVentID, "");
  }
  for (uint16_t version : {1, 2, 3}) {
    SCOPED_TRACE(version);
    TvoSelectionComponentA stored;
    stored.StoreClosest({0, 0, 10}, {0, 0, -1});
    TSplineCutBImage old;
    old.U8(1);  // KeyFeature
    old.U8(0);  // ShowGauge
    old.U16(0);
    old.F32(0.3f);   // drag parameter: track bar position 3
    old.F32(0.25f);  // drag scale factor
    old.I32(0);
    old.I32(0);
    old.I32(0);
    old.Bytes.resize(480, 0);
    old.Append(SplineCutBSelectionStream(stored));
    TOSplineCutBFeatureForm* again = ReadWith(version, old.Bytes);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->TBSplineDragParameter->value(), 3);
    EXPECT_DOUBLE_EQ(again->EditDragScaleFactor->GetValue(), 0.25);
    EXPECT_TRUE(again->ChBoxKeyFeature->isChecked());
    EXPECT_EQ(again->CutSelection().Count, 1);
  }
}

TEST_F(SplineCutBFormTest, CutRecordsAreRefused) {
  FastSplines();
  form->StepVentID = "A";
  uint16_t version = 0;
  const std::vector<uint8_t> data = RecordData(version);
  // Cut inside the second spline record, inside the vectors, and an ID
  // longer than the record.
  std::vector<uint8_t> longID = data;
  const size_t idAt = data.size() - 48 - 2 - 4;
  longID[idAt + 2] = 0x7F;
  for (const auto& bad : {std::vector<uint8_t>(data.begin(), data.end() - 60),
                          std::vector<uint8_t>(data.begin(), data.end() - 40), longID})
    EXPECT_FALSE(ReadRecord(6, bad));
}

TEST_F(SplineCutBFormTest, TickingFastTurnsTheSelectionsIntoTheSplines) {
  TSysSpline first, second;
  for (const TVector3f& p : {TVector3f{7, 1, 0}, TVector3f{7, 2, 1}, TVector3f{7, 1, 2}}) first.AddPoint(p);
  for (const TVector3f& p : {TVector3f{-7, 1, 0}, TVector3f{-7, 2, 1}, TVector3f{-7, 1, 2}}) second.AddPoint(p);
  first.SetClosed(true);
  second.SetClosed(true);
  TSysModel work;
  work.Assign(shell);
  form->CutSelection().OModel = &work;
  form->CutSelection().MarkSplineFrom(false, false, true, first, ssaef_Facets);
  form->CutSelection().MarkSplineFrom(true, false, true, second, ssaef_Facets);
  form->CutSelection().OModel = nullptr;
  ASSERT_EQ(form->CutSelection().Count, 2);
  form->ChBoxFast->click();
  EXPECT_TRUE(form->ChBoxFast->isChecked());
  EXPECT_FALSE(form->ChBoxFast->isEnabled());
  EXPECT_EQ(form->CutSelection().Count, 0);
  ASSERT_GE(form->Op.BottomSpline().PointCount, 3);
  ASSERT_GE(form->Op.TopSpline().PointCount, 3);
  EXPECT_GT(form->Op.BottomSpline().FirstPoint->X, 0) << "the first selection is the bottom spline";
  EXPECT_LT(form->Op.TopSpline().FirstPoint->X, 0);
  EXPECT_EQ(form->GetPlacedSplineCount(), 2);
  // The point menu's spline: the one with the control point nearest the ray.
  EXPECT_EQ(form->FindSplineAt({6, 1, 10}, {0, 0, -1}), &form->Op.BottomSpline());
  EXPECT_EQ(form->FindSplineAt({-3, 1, 10}, {0, 0, -1}), &form->Op.TopSpline());
}

TEST_F(SplineCutBFormTest, PointMenuTextsAreRegisteredAndFollowTheLanguage) {
  TvoMultiLanguageSupport* store = GlobalLanguageSupport();
  std::unique_ptr<TvoMultiLanguageSupport> own;
  if (store == nullptr) {
    own = std::make_unique<TvoMultiLanguageSupport>();
    store = own.get();
  }
  const TvoLanguage saved = store->GetDisplayLanguage();
  form->RegisterLanguageKeys("");
  const char* add = "Mordana_ivRightClickTSysSplineComponent_Add";
  ASSERT_NE(store->FindKey(add), nullptr);
  EXPECT_NE(store->FindKey("Mordana_ivRightClickTSysSplineComponent_Remove"), nullptr);
  store->FindKey(add)->SetText(voLanguage_German, "Einfügen");
  store->SetDisplayLanguage(voLanguage_German);
  form->UpdateLanguage();
  EXPECT_EQ(form->RightClick().AddItem()->text().toStdString(), "Einfügen");
  store->SetDisplayLanguage(saved);
  form->UpdateLanguage();
  EXPECT_EQ(form->RightClick().AddItem()->text().toStdString(), "Add");
}

// The form in a document on the full-concha pair: the joined model flows
// into it, the top and the impression are two more opened files linked as
// its references.
class SplineCutBPairFormTest : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    RegisterSplineCutBForm();
    TDocumentFormTest::SetUp();
    GlobalMordanaProperty().Edition = 0;
    GlobalMordanaProperty().UserLevel = 1;
    models.Joined->SaveToSTLFile(dir.File("joined.stl"), nullptr);
    models.Top->SaveToSTLFile(dir.File("top.stl"), nullptr);
    models.Impression->SaveToSTLFile(dir.File("impression.stl"), nullptr);
    joined = OpenFile(dir.File("joined.stl"));
    top = OpenFile(dir.File("top.stl"));
    impression = OpenFile(dir.File("impression.stl"));
    form = Insert<TOSplineCutBFeatureForm>(afOSplineCutB, joined);
    ASSERT_NE(form, nullptr);
    form->SetFullConga(true);
    form->HighlightReference(form->ListBoxFullTopReference);
    form->AddFeatureLink(top);
    form->HighlightReference(form->ListBoxExtendedImpressionReference);
    form->AddFeatureLink(impression);
  }
  splinecutbfix::TSplineCutBModels models;
  TFeatureTreeItem* joined = nullptr;
  TFeatureTreeItem* top = nullptr;
  TFeatureTreeItem* impression = nullptr;
  TOSplineCutBFeatureForm* form = nullptr;
};

TEST_F(SplineCutBPairFormTest, PlacePreviewOkAndReopen) {
  ASSERT_EQ(form->ListBoxFullTopReference->count(), 1);
  ASSERT_EQ(form->ListBoxExtendedImpressionReference->count(), 1);
  EXPECT_EQ(form->HighlightedReference(), nullptr);
  ASSERT_NE(form->FullTopModel(), nullptr);
  form->ChBoxFast->click();
  form->show();
  form->BtnAutoPlace->click();
  ASSERT_GT(form->Op.BottomSpline().PointCount, 5);
  ASSERT_GT(form->Op.TopSpline().PointCount, 5);
  EXPECT_EQ(form->GetPlacedSplineCount(), 2);
  TSysModel* input = form->GetInputModel();
  TSysModel* output = form->GetOutputModel();
  ASSERT_NE(input, nullptr);
  ASSERT_NE(output, nullptr);
  EXPECT_NE(input->Facets.SearchCube, nullptr) << "kept while the form shows";
  form->BtnPreview->click();
  ASSERT_TRUE(form->Op.PreviewApplied);
  output->BuildVertexFacetLinks(true);
  output->FindBoundaries();
  EXPECT_EQ(output->Boundaries.Count, 0) << "the preview lofted the band";
  editfix::SaveShot(*form, "spline-cut-b-form.png");
  form->BtnOK->click();
  EXPECT_TRUE(form->GetRebuildSucceeded());
  // A rebuild of the hidden form frees the search cube it built, and keeps
  // one that was there.
  TSysModel* hiddenInput = form->GetInputModel();
  ASSERT_NE(hiddenInput, nullptr);
  for (const bool had : {false, true}) {
    SCOPED_TRACE(had);
    hiddenInput->Facets.FreeSearchCube();
    if (had) hiddenInput->Facets.CreateSearchCube(nullptr, 2.0f);
    form->Rebuild();
    EXPECT_TRUE(form->GetRebuildSucceeded());
    EXPECT_EQ(hiddenInput->Facets.SearchCube != nullptr, had);
  }
  TSysModel* built = form->GetOutputModel();
  ASSERT_NE(built, nullptr);
  const int32_t facets = built->Facets.Count;
  built->BuildVertexFacetLinks(true);
  built->FindBoundaries();
  EXPECT_EQ(built->Boundaries.Count, 2) << "the rebuild cuts; the loft that follows bridges";
  const int32_t bottom = form->Op.BottomSpline().PointCount;
  const TVector3f firstBottom = form->Op.BottomSpline().FirstPoint->Position();

  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* again = editfix::FirstFormOf<TOSplineCutBFeatureForm>(back);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->ListBoxFullTopReference->count(), 1) << "the links come back";
  EXPECT_EQ(again->ListBoxExtendedImpressionReference->count(), 1);
  ASSERT_EQ(again->Op.BottomSpline().PointCount, bottom);
  EXPECT_EQ(again->Op.BottomSpline().FirstPoint->Position().X, firstBottom.X);
  EXPECT_EQ(again->Op.TopSpline().PointCount, form->Op.TopSpline().PointCount);
  again->Rebuild();
  ASSERT_NE(again->GetOutputModel(), nullptr);
  EXPECT_EQ(again->GetOutputModel()->Facets.Count, facets);
}

TEST_F(SplineCutBPairFormTest, ShellEditionKeepsTheTwoBoxesInTheRegistryAndOverlaysTheImpression) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  const std::string kept = saved ? saved : "";
  ::setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
  struct TRestoreConfig {
    std::string Kept;
    bool Had;
    ~TRestoreConfig() {
      if (Had)
        ::setenv("XDG_CONFIG_HOME", Kept.c_str(), 1);
      else
        ::unsetenv("XDG_CONFIG_HOME");
    }
  } restoreConfig{kept, saved != nullptr};
  {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Quorin\\Ostrava\\", true));
    registry.WriteBool("ShowImpression", false);
  }
  GlobalMordanaProperty().Edition = 1;
  GlobalMordanaProperty().UserLevel = 0;
  GlobalBaseProperty().UseAcceleration = true;
  TLoftParameters loft;
  loft.SetLoftParameterTop(0.5f);
  loft.SetLoftParameterBottom(3.0f);
  // The order's faceplate system has a top part: a disc of radius 9 at the
  // disc's underside, whose rim becomes the initial top spline.
  TTempDir parts;
  {
    TSysModel disc;
    TSysVertex* centre = disc.AddVertex({0, 0, 0});
    std::vector<TSysVertex*> rim;
    for (int k = 0; k < 24; ++k)
      rim.push_back(disc.AddVertex({float(9 * std::cos(M_PI * k / 12)), 0, float(9 * std::sin(M_PI * k / 12))}));
    for (size_t k = 0; k < rim.size(); ++k) disc.AddFacet(centre, rim[(k + 1) % rim.size()], rim[k]);
    disc.RecalcNormals(nullptr, true, true);
    disc.SaveToSTLFile(parts.File("Top.stl"), nullptr);
  }
  THearingInstrumentMaterialsFile materials;
  TFaceplateSystems& systems = *materials.GetFaceplateSystems();
  TFaceplateSystem* system = systems.Items(systems.AddNew());
  system->Name = "FP1";
  system->SetSTLDir(parts.Path().string() + "/");
  THNItem_Ear ear;
  ear.Electronics = std::make_unique<THNItem_Electronics>();
  ear.Electronics->ElectronicsName = "FP1";
  TjaOstravaCustomizationStepList steps;
  steps.GetSplineCutStep()->InitialPlacement = sam_TopSTL;
  auto standIn = std::make_unique<THearingShellSkinStandIn>();
  standIn->LoftParameters = &loft;
  standIn->MaterialsFile = &materials;
  standIn->OrderEar = &ear;
  standIn->StepList = &steps;
  doc.SetSkin(std::move(standIn));
  form->show();
  EXPECT_FALSE(form->cbShowImpression->isChecked()) << "the stored value wins over the default";
  ASSERT_GE(form->Op.TopSpline().PointCount, 3) << "the initial top spline from Top.stl";
  EXPECT_TRUE(form->Op.TopSet);
  for (TSysVertex* v : form->Op.TopSpline().Points()) EXPECT_NEAR(std::hypot(v->X, v->Z), 9, 1e-3);
  EXPECT_FALSE(form->ChBoxShowStepModel->isChecked()) << "no stored value: the box stays";
  EXPECT_FALSE(GlobalBaseProperty().UseAcceleration) << "off while the form shows";
  EXPECT_TRUE(form->PanelEKSkin->isVisible()) << "a normal user's whole form";
  EXPECT_TRUE(form->GroupAdvanced->GetCollapsed()) << "the spline-cut step does not show it";
  EXPECT_FALSE(form->TC1->isVisible());
  editfix::SaveShot(*form, "spline-cut-b-skin-panel.png");
  // The skin panel's help keywords.
  for (const auto& [name, keyword] : std::vector<std::pair<const char*, const char*>>{
           {"GroupSettings", "!Ostrava_SplineCut_GroupSettings"},
           {"BtnEKSkinClear", "!Ostrava_SplineCut_BtnClear"},
           {"BtnEKSkinPreview", "!Ostrava_SplineCut_Preview3"},
           {"LabelAutoplace", "!Ostrava_SplineCut_LabelAutoplace"},
           {"LabelPointDragging", "!Ostrava_SplineCut_LabelPointDragging"},
           {"LabelTransparencyEKSkin", "!Ostrava_SplineCut_LabelTransparency"},
           {"cbShowImpression", "!Ostrava_SplineCut_ChBoxShowImpression"}}) {
    auto* w = form->findChild<QWidget*>(QString::fromLatin1(name));
    ASSERT_NE(w, nullptr) << name;
    EXPECT_EQ(HelpKeyword(w).toStdString(), keyword) << name;
  }
  EXPECT_EQ(HelpKeyword(form).toStdString(), "!Mordana_OSplineCutBFF_Caption");
  ASSERT_NE(form->ImpressionOverlay(), nullptr);
  EXPECT_EQ(form->ImpressionOverlay()->Color, 0x808000u);
  EXPECT_EQ(form->ImpressionOverlay()->TransparencyLevel, 210);
  EXPECT_EQ(form->ImpressionOverlay()->Facets.Count, models.Joined->Facets.Count);
  form->ChBoxFast->click();
  form->BtnEKSkinPlace->click();
  form->BtnEKSkinPreview->click();
  EXPECT_TRUE(form->Op.PreviewApplied);
  EXPECT_FLOAT_EQ(form->Op.Settings.LoftWeightTop, 0.5f) << "the skin's loft weights";
  EXPECT_FLOAT_EQ(form->Op.Settings.LoftWeightBottom, 3.0f);
  form->ChBoxShowStepModel->click();
  {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly("SOFTWARE\\Quorin\\Ostrava\\"));
    EXPECT_TRUE(registry.ReadBool("ShowStepVentModel"));
  }
  form->BtnCancel->click();
  EXPECT_TRUE(GlobalBaseProperty().UseAcceleration) << "restored at hide";
  EXPECT_EQ(form->ImpressionOverlay(), nullptr);
  GlobalBaseProperty().UseAcceleration = false;
}

TEST_F(SplineCutBPairFormTest, SkinPanelStacksItsGroupsAndFoldsAdvancedAsTheStepSays) {
  GlobalMordanaProperty().Edition = 1;
  GlobalMordanaProperty().UserLevel = 0;
  TjaOstravaCustomizationStepList steps;
  steps.GetSplineCutStep()->ShowAdvanced = true;
  auto standIn = std::make_unique<THearingShellSkinStandIn>();
  standIn->StepList = &steps;
  doc.SetSkin(std::move(standIn));
  form->show();
  EXPECT_FALSE(form->GroupAdvanced->GetCollapsed()) << "the spline-cut step shows it";
  // Each group 5 pixels below the one before; the form ends 35 pixels below
  // the last; the settings group 5 pixels below its preview buttons, which
  // sit lower in full concha to leave room for the radius.
  const auto checkLayout = [&](int previewTop, bool radius) {
    SCOPED_TRACE(previewTop);
    for (QPushButton* b : {form->BtnEKSkinOriginal, form->BtnEKSkinPreviewSplines, form->BtnEKSkinPreview})
      EXPECT_EQ(b->y(), previewTop) << b->objectName().toStdString();
    EXPECT_EQ(form->GroupSettings->height(), previewTop + form->BtnEKSkinPreview->height() + 5);
    EXPECT_EQ(form->TrackBarAutoPlaceRadius->isVisibleTo(form), radius);
    EXPECT_EQ(form->LabelAutoplace->isVisibleTo(form), radius);
    EXPECT_EQ(form->GroupStepVent->y(), form->GroupSettings->geometry().bottom() + 1 + 5);
    EXPECT_EQ(form->GroupAdvanced->y(), form->GroupStepVent->geometry().bottom() + 1 + 5);
    EXPECT_EQ(form->height(), form->GroupAdvanced->geometry().bottom() + 1 + 35);
    EXPECT_EQ(form->PanelEKSkin->geometry(), form->rect()) << "the panel is the whole client";
    for (QPushButton* b : {form->BtnEKSkinClear, form->BtnEKSkinPlace})
      EXPECT_GT(b->y(), form->GroupAdvanced->geometry().bottom()) << b->objectName().toStdString();
  };
  checkLayout(81, true);
  editfix::SaveShot(*form, "spline-cut-b-skin-panel-advanced.png");
  const int open = form->height();
  form->GroupAdvanced->SetCollapsed(true);
  EXPECT_EQ(form->height(), open - (form->GroupAdvanced->ExpandedHeight() - TvoCustomGroup::kHeaderHeight));
  checkLayout(81, true);
  form->SetFullConga(false);
  form->SetupSkinPanel();
  checkLayout(37, false);
  editfix::SaveShot(*form, "spline-cut-b-skin-panel-plain.png");
  form->BtnCancel->click();
  // The fold is decided once per document: shown again it stays as left.
  form->GroupAdvanced->SetCollapsed(false);
  form->show();
  EXPECT_FALSE(form->GroupAdvanced->GetCollapsed());
  form->BtnCancel->click();
  GlobalBaseProperty().UseAcceleration = false;
}

TEST_F(SplineCutBPairFormTest, FastModePointMenuAndFullConchaRestart) {
  form->ChBoxFast->click();
  form->show();
  form->BtnAutoPlace->click();
  TSysSpline& bottom = form->Op.BottomSpline();
  ASSERT_GT(bottom.PointCount, 5);
  std::vector<TVector3f> points;
  for (TSysVertex* v : bottom.Points()) points.push_back(v->Position());
  // A ray from outside, level, through a bottom control point below the top.
  // The bottom spline runs under the top, round the tube: a ray from below
  // through one of its control points.
  const TVector3f up{0, 1, 0};
  const auto below = [](const TVector3f& at) { return VectorAdd3f(at, {0, -30, 0}); };
  ASSERT_NEAR(points[2].Y, 0, 1e-3);
  ASSERT_TRUE(form->PopupPointMenu(below(points[2]), up, {10, 10}));
  EXPECT_EQ(form->RightClick().Spline(), &bottom);
  EXPECT_TRUE(form->RightClick().Menu()->isVisible());
  ASSERT_TRUE(form->RightClick().RemoveItem()->isEnabled());
  form->Op.BottomPreviewOutOfDate = false;
  form->RightClick().RemoveItem()->trigger();
  form->RightClick().Menu()->hide();
  EXPECT_EQ(bottom.PointCount, int32_t(points.size()) - 1) << "the point under the ray removed";
  EXPECT_TRUE(form->Op.BottomPreviewOutOfDate);
  // A click in full concha starts over only beside a finished bottom spline
  // with no top spline.
  const TVector3f away = below({11, 0, 0});
  EXPECT_FALSE(form->CheckFullConchaRestart(away, up)) << "the top spline is there";
  form->Op.TopSpline().Clear();
  EXPECT_FALSE(form->CheckFullConchaRestart(below(points[4]), up)) << "a bottom spline point under the ray";
  EXPECT_TRUE(form->Op.BottomSet);
  EXPECT_TRUE(form->CheckFullConchaRestart(away, up));
  EXPECT_FALSE(form->Op.BottomSet);
  EXPECT_FALSE(form->Op.TopSet);
  form->BtnCancel->click();
}

TEST_F(SplineCutBPairFormTest, SelectionModeBallsMakeACutThatTheRebuildDeletes) {
  form->show();
  TSysModel* input = form->GetInputModel();
  ASSERT_NE(input, nullptr);
  form->Balls().IModel = nullptr;
  form->Balls().OModel = input;
  // Three balls round the tube, shot at it from outside.
  const auto from = [](int k, float y) {
    const double a = 2 * M_PI * (k + 0.2) / 3;
    return TVector3f{float(20 * std::cos(a)), y, float(20 * std::sin(a))};
  };
  const auto inward = [&](int k) {
    const TVector3f at = from(k, 0);
    return VectorScale3f(VectorNormalize3f({at.X, 0, at.Z}), -1);
  };
  for (int k = 0; k < 3; ++k) form->Balls().MarkClosest(true, from(k, -8), inward(k), ssaef_Facets);
  form->Balls().OModel = nullptr;
  ASSERT_EQ(form->Balls().Count, 3);
  // A ray over the path between two balls hovers it; one beside it does not.
  const auto hit = [&](int i) { return form->Balls().GetSelection(i)->DataAs<TssaClosestSelection>()->HitPoint; };
  const TVector3f between = VectorScale3f(VectorAdd3f(hit(0), hit(1)), 0.5f);
  EXPECT_TRUE(form->UpdateHover(VectorAdd3f(between, {0, 0, 30}), {0, 0, -1}));
  EXPECT_TRUE(form->Op.Hover);
  form->UpdateHover(VectorAdd3f(between, {0, 2, 30}), {0, 0, -1});
  EXPECT_FALSE(form->Op.Hover);
  form->AddSplineSelectionThroughBalls();
  ASSERT_EQ(form->CutSelection().Count, 1);
  EXPECT_EQ(form->Balls().Count, 0);
  EXPECT_TRUE(form->GetSplineSet());
  int selected = 0;
  for (TSysFacet* f : form->GetOutputModel()->Facets)
    if (f->Flags & 1) {
      ++selected;
      EXPECT_EQ(f->GetColor(), 255u) << "selected facets show red";
    }
  EXPECT_GT(selected, 0);
  // Full concha with one curve: the right button opens the point menu on
  // it; a left click by one of its balls goes on, one 6 mm from them all
  // starts the second curve.
  ASSERT_TRUE(form->PopupPointMenu(from(0, -8), inward(0), {10, 10}));
  EXPECT_TRUE(form->RightClick().Menu()->isVisible());
  form->RightClick().Menu()->hide();
  EXPECT_FALSE(form->CheckFullConchaRestart(from(0, -8), inward(0)));
  EXPECT_TRUE(form->GetSplineSet());
  EXPECT_FALSE(form->PopupPointMenu({40, -8, 40}, {0, 0, 1}, {10, 10})) << "a ray beside the model";
  EXPECT_TRUE(form->CheckFullConchaRestart(from(0, -14), inward(0)));
  EXPECT_FALSE(form->GetSplineSet());
  EXPECT_FALSE(form->Op.TopSet);
  form->BtnOK->click();
  EXPECT_TRUE(form->GetRebuildSucceeded());
  TSysModel* built = form->GetOutputModel();
  ASSERT_NE(built, nullptr);
  EXPECT_LT(built->Facets.Count, models.Joined->Facets.Count) << "the selected side is deleted";
  EXPECT_GT(built->Facets.Count, 0);
  built->BuildVertexFacetLinks(true);
  built->FindBoundaries();
  EXPECT_EQ(built->Boundaries.Count, 1) << "cut open along the curve";
}

TEST_F(SplineCutBPairFormTest, TheSkinReadsTheSelectionPointsAndTracesThemAgainOnTheInput) {
  form->show();
  TSysModel* input = form->GetInputModel();
  ASSERT_NE(input, nullptr);
  IHearingShellIntersectionCut& cut = *form;
  EXPECT_TRUE(cut.CutSelectionPoints().empty());
  form->Balls().OModel = input;
  for (int k = 0; k < 3; ++k) {
    const double a = 2 * M_PI * (k + 0.2) / 3;
    const TVector3f at{float(20 * std::cos(a)), -8, float(20 * std::sin(a))};
    form->Balls().MarkClosest(true, at, VectorScale3f(VectorNormalize3f({at.X, 0, at.Z}), -1), ssaef_Facets);
  }
  form->Balls().OModel = nullptr;
  form->AddSplineSelectionThroughBalls();
  ASSERT_EQ(form->CutSelection().Count, 1);
  const std::vector<std::vector<TVector3f>> placed = cut.CutSelectionPoints();
  ASSERT_EQ(placed.size(), 1u);
  ASSERT_EQ(placed[0].size(), 3u);
  for (const TVector3f& p : placed[0]) EXPECT_NEAR(p.Y, -8, 0.5f) << "on the tube where the balls hit";
  TSysModel* output = form->GetOutputModel();
  const int32_t facets = output->Facets.Count;
  int32_t selected = 0;
  for (TSysFacet* f : output->Facets) selected += f->Flags & 1;

  cut.RetraceCutSelections();

  // The same input gives the same points; the output keeps what it shows.
  const std::vector<std::vector<TVector3f>> again = cut.CutSelectionPoints();
  ASSERT_EQ(again.size(), 1u);
  ASSERT_EQ(again[0].size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_LT(VectorLength3f(VectorSub3f(again[0][i], placed[0][i])), 1e-3f);
  EXPECT_EQ(form->GetOutputModel(), output);
  EXPECT_EQ(output->Facets.Count, facets);
  int32_t stillSelected = 0;
  for (TSysFacet* f : output->Facets) stillSelected += f->Flags & 1;
  EXPECT_EQ(stillSelected, selected);
}

TEST_F(SplineCutBPairFormTest, ARebuildWhoseSelectionFailsNeedsRebuilding) {
  // A closed curve that crosses itself round the tube cannot cut it.
  TSysSpline crossed;
  for (int k : {0, 2, 1, 3}) {
    const double a = M_PI / 2 * k;
    crossed.AddPoint({float(5 * std::cos(a)), -8, float(5 * std::sin(a))});
  }
  crossed.SetClosed(true);
  TSysModel work;
  work.Assign(*models.Joined);
  form->CutSelection().OModel = &work;
  form->CutSelection().MarkSplineFrom(false, false, true, crossed, ssaef_Facets);
  form->CutSelection().OModel = nullptr;
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(form->GetState(), rsNeedsRebuild);
}

// The Hermite loft of the shell edition cuts the intersection cut's step
// vent into its result; a vent that cannot be cut fails the loft without a
// loft message, and outside the edition the vent is left alone.
TEST_F(SplineCutBPairFormTest, TheHermiteLoftRebuildsTheStepVentOfTheCut) {
  RegisterLoftForm();
  // The gapped capsule stood up along Y, its upper cap round (0, 6, 0).
  TSysModel gapped;
  loftfix::MakeGappedCylinder(gapped, 16, 16);
  for (TSysVertex* v : gapped.Vertices) {
    const TVector3f p = v->Position();
    v->SetPosition({p.X, p.Z, -p.Y});
  }
  gapped.RecalcNormals(nullptr, true, true);
  gapped.SaveToSTLFile(dir.File("gapped.stl"), nullptr);
  auto* loft = Insert<TOLoftFeatureForm>(afOLoft, OpenFile(dir.File("gapped.stl")));
  ASSERT_NE(loft, nullptr);
  loft->ComboBoxLoftType->setCurrentIndex(ltHermite);
  auto skin = std::make_unique<THearingShellPlacementStandIn>();
  skin->Items["Spline Cut Full"] = form->GetTreeItem();
  doc.SetSkin(std::move(skin));
  THearingInstrumentMaterialsFile materials;
  stepventfix::AddCylinderVent(materials, "SV-CYL", 0.0f);
  stepventfix::AddCadVent(materials, "SV-CAD", dir.File("missing-vent.stl"));
  form->SetMaterialsFile(&materials);

  GlobalMordanaProperty().Edition = 1;
  loft->Rebuild();
  ASSERT_TRUE(loft->GetRebuildSucceeded()) << messages.LastText();
  const int32_t lofted = loft->GetOutputModel()->Facets.Count;
  EXPECT_GT(lofted, gapped.Facets.Count) << "no vent placed: the loft alone";
  EXPECT_EQ(form->StepVent().GetOutputModel(), nullptr) << "the vent keeps no pointer to the loft's model";

  struct TCase {
    const char* Vent;
    int32_t Edition;
    bool Succeeds;
    bool Cut;
  };
  const TCase cases[] = {{"SV-CYL", 1, true, true}, {"SV-CAD", 1, false, false}, {"SV-CAD", 0, true, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Vent) + " in edition " + std::to_string(c.Edition));
    GlobalMordanaProperty().Edition = c.Edition;
    TOStepVentFeature& vent = form->StepVent();
    vent.SetStepVentID(c.Vent);
    vent.FilletFrame = IdentityMatrix4x4f;
    vent.YScale = 1;
    vent.Tilt = 0;
    vent.Direction = {1, 0, 0};
    // 0.5 above the cap, off its pole.
    vent.Position = {1.3f, 11.28f, 0.7f};
    vent.ptStepVentSel = {1.3f, 21.28f, 0.7f};
    vent.vnStepVentSel = {0, -1, 0};
    messages.Clear();
    loft->Rebuild();
    EXPECT_EQ(loft->GetRebuildSucceeded(), c.Succeeds) << messages.LastText();
    const int32_t facets = loft->GetOutputModel()->Facets.Count;
    if (c.Cut) {
      EXPECT_GT(facets, lofted) << "the vent is cut into the lofted shell";
      meshopsfix::ExpectAdmeshClosed(*loft->GetOutputModel());
    } else if (c.Succeeds) {
      EXPECT_EQ(facets, lofted);
    } else {
      EXPECT_EQ(facets, gapped.Facets.Count) << "a failed loft gives back its input";
      EXPECT_EQ(messages.LastText().find("Unable to perform loft"), std::string::npos) << "the abort is silent";
    }
  }
}

// In the shell edition the rebuild shows the cut splines' tubes on the
// skin's spline-display node, which counts as built; with full concha off
// the top spline goes and only the bottom tube is shown.
TEST_F(SplineCutBPairFormTest, TheRebuildShowsTheSplineTubesOnTheSkinsDisplayNode) {
  TSysModel marker;
  geomfix::MakeBox(marker, {40, 40, 40}, {41, 41, 41});
  marker.SaveToSTLFile(dir.File("display.stl"), nullptr);
  TFeatureTreeItem* display = OpenFile(dir.File("display.stl"));
  auto standIn = std::make_unique<THearingShellSkinStandIn>();
  standIn->Items["Model 36"] = display;
  doc.SetSkin(std::move(standIn));
  form->ChBoxFast->click();
  form->show();
  form->BtnAutoPlace->click();
  ASSERT_GT(form->Op.TopSpline().PointCount, 2);
  form->BtnOK->click();
  ASSERT_TRUE(form->GetRebuildSucceeded());
  EXPECT_EQ(doc.GetItemModel(display)->Facets.Count, marker.Facets.Count) << "outside the edition: untouched";

  GlobalMordanaProperty().Edition = 1;
  for (const bool fullConcha : {true, false}) {
    SCOPED_TRACE(fullConcha);
    form->SetFullConga(fullConcha);
    GetItemFeatureInterface(display)->SetState(rsNeedsRebuild);
    form->Rebuild();
    ASSERT_TRUE(form->GetRebuildSucceeded());
    TSysModel* shown = doc.GetItemModel(display);
    EXPECT_EQ(GetItemFeatureInterface(display)->GetState(), rsBuilt);
    EXPECT_EQ(shown->Color, 0x8000u);
    EXPECT_EQ(shown->TransparencyLevel, 0);
    int32_t tubes = 0;
    for (TSysSpline* spline : {&form->Op.BottomSpline(), &form->Op.TopSpline()}) {
      if (spline->PointCount < 2) continue;
      spline->BuildModel();
      tubes += spline->GetModel()->Facets.Count;
      // The tube runs through the spline's points.
      for (TSysVertex* point : spline->Points()) {
        float nearest = 1e9f;
        for (TSysVertex* v : shown->Vertices)
          nearest = std::min(nearest, VectorDistance3f(v->Position(), point->Position()));
        EXPECT_LT(nearest, 1.0f);
      }
    }
    EXPECT_EQ(form->Op.TopSpline().PointCount > 0, fullConcha);
    EXPECT_GT(tubes, 0);
    EXPECT_EQ(shown->Facets.Count, tubes) << "the tubes alone, the marker gone";
  }
}

}  // namespace
