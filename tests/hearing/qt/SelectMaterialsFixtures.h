/*
 * Runs the material-selection form against a recording host in place of the full skin:
 * TMaterialHost answers the form from plain public fields and writes down what the form sets. The
 * fixture's SetUp writes the STL boxes, inserts the features into the base class's document and
 * enters their tree items in host.Items, and only then builds the form and hands it the host, the
 * catalogue and an order. SetUp does not fill the form's lists. A test first changes the order or
 * the catalogue, has the form update itself and then reads the form, the order or the host's
 * records. TearDown drops the form and the tree's pointer to the tip before the base class takes
 * the document down.
 */
#pragma once
// What the material-selection tests share: a skin stand-in over a real
// document (file features of the top plate, faceplates, lock and wax
// guard, a shell feature, a vent feature, a place-components and an
// initial-placement feature, a tip fitting), a small catalogue whose models
// and faceplate systems lie in the test's folder, and the form bound to
// both.

#include <QComboBox>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/SFileFeatureFormUnit.h"
#include "foundation/util/FileUtils.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/features/OTipFittingsFeatureUnit.h"
#include "hearing/features/OVentFeatureUnit.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "hearing/placement/ComponentFixtures.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"
#include "hearing/placement/HearingShellMaterialHostUnit.h"
#include "hearing/placement/OInitialPlacementFeatureUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/placement/qt/EKSkinModellingSelectMaterialsFormUnit.h"
#include "hearing/shell/jaCustomizationUnit.h"
#include "tests/hearing/HearingShellSkinStandIn.h"
#include "tests/hearing/qt/ShellFormFixtures.h"
#include "tests/support/TestPaths.h"
#include "tools/OShellFeatureUnit.h"

namespace selectfix {

// The skin as far as the material selection asks it: the named items, the
// reached step, the steps gone to, the buttons and what was set.
class TMaterialHost : public IHearingShellMaterialHost {
 public:
  TAssemblyForm* GetDocument() const override { return Document; }
  // Looks the name up without adding it: an unknown name gives null and leaves Items as it was, so
  // a test can take an item away by erasing its entry.
  TFeatureTreeItem* NamedItem(std::string_view nodeName) const override {
    auto found = Items.find(std::string(nodeName));
    return found == Items.end() ? nullptr : found->second;
  }
  uint8_t GetReachedStep() const override { return Reached; }
  void SetReachedStep(uint8_t step) override { Reached = step; }
  // Only records the request. Reached stays as it is until SetReachedStep is called, so the two
  // can be checked apart.
  void GoToProcessStep(uint8_t step) override { StepsGoneTo.push_back(step); }
  // Derives the style number from the top plate's file name, searched without regard to case: 3
  // for a missing item, another kind of feature or a blank name, 2 for a name containing FULL.STL,
  // 1 for HALF.STL, otherwise 0. For example "TopHalf.stl" becomes "TOPHALF.STL" and gives 1,
  // while "Top.stl" gives 0. NamedItem is called virtually, so in TSkinWithMaterialHost the skin's
  // own items decide.
  int32_t GetShellStyleModelFile() const override {
    TFeatureTreeItem* item = NamedItem(materialhost::kFileTop);
    auto* top = item ? dynamic_cast<TSFileFeatureForm*>(item->GetData()) : nullptr;
    const std::string name = top ? top->GetFileName() : std::string();
    // An empty name and one of spaces only both count as no file, since neither holds a character
    // other than a space.
    if (name.find_first_not_of(' ') == std::string::npos) return 3;
    std::string upper;
    // Shifts only a to z by 32, which keeps the result independent of the locale; other bytes pass
    // unchanged.
    for (char c : name) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (upper.find("FULL.STL") != std::string::npos) return 2;
    if (upper.find("HALF.STL") != std::string::npos) return 1;
    return 0;
  }
  void SetShellStyle(TdovComponent* component) override { Styled.push_back(component); }
  TjaOstravaCustomizationStepList* GetCustomizationStepList() const override { return StepList; }
  void SetInnerSurfaceThickness(float thickness) override { InnerThickness = thickness; }
  void SetSplineCutFullTop(bool fullTop) override { FullTop = fullTop; }
  void SetButtonVisible(std::string_view name, bool visible) override { Visible[std::string(name)] = visible; }
  void SetButtonFaceColour(std::string_view name) override { FaceColoured.emplace_back(name); }
  bool GetViewElectronicsDown() const override { return ViewElectronicsDown; }
  bool GetViewElectronicsEnabled() const override { return true; }
  void ShowAllComponents() override { ComponentsShown = 1; }
  void HideAllComponents() override { ComponentsShown = 0; }
  void UpdateFixScaleButton() override { ++ZoomLockUpdates; }
  IHearingShellMaterialHost* OtherEarHost() const override { return OtherEar; }
  IHearingShellMaterialSelection* GetMaterialSelection() const override { return Selection; }
  void RestoreImpressionCompletion() override { ++CompletionRestored; }

  TAssemblyForm* Document = nullptr;
  // Null stands for an order with one ear; a test with two ears points each host at the other. The
  // host does not own it, nor the document, the selection or the step list.
  TMaterialHost* OtherEar = nullptr;
  IHearingShellMaterialSelection* Selection = nullptr;
  std::map<std::string, TFeatureTreeItem*, std::less<>> Items;
  // Starts at step 1, so a test of later steps has to raise it itself.
  uint8_t Reached = 1;
  // Kept as int although the steps arrive as uint8_t, so that a failed comparison prints numbers
  // and not characters.
  std::vector<int> StepsGoneTo;
  std::vector<TdovComponent*> Styled;
  TjaOstravaCustomizationStepList* StepList = nullptr;
  // The -1 means that no thickness was set, which tells an untouched host from one that was given
  // 0.
  float InnerThickness = -1;
  bool FullTop = false;
  // Holds the last state set for each button. A button that was never set has no entry, which
  // differs from false; reading with operator[] would add one, so look up with find or count where
  // that matters.
  std::map<std::string, bool> Visible;
  std::vector<std::string> FaceColoured;
  bool ViewElectronicsDown = false;
  // Has three states: -1 while neither call has come, 1 after ShowAllComponents and 0 after
  // HideAllComponents. Only the last call shows.
  int ComponentsShown = -1;
  int ZoomLockUpdates = 0;
  int CompletionRestored = 0;
};

// The hearing-shell skin stand-in that is also the material host, for the
// step editors that ask both: the stand-in answers the names and the step
// list.
class TSkinWithMaterialHost : public THearingShellSkinStandIn, public TMaterialHost {
 public:
  TFeatureTreeItem* NamedItem(std::string_view nodeName) const override {
    return THearingShellSkinStandIn::NamedItem(nodeName);
  }
  TjaOstravaCustomizationStepList* GetCustomizationStepList() const override {
    return THearingShellSkinStandIn::GetCustomizationStepList();
  }
  void GoToProcessStep(uint8_t step) override { THearingShellSkinStandIn::GoToProcessStep(step); }
};

// A material selection that counts the refreshes of its display.
class TSelectionCounter : public IHearingShellMaterialSelection {
 public:
  void SetOrderComments(const std::string&) override {}
  void WriteOrder() override {}
  void ShowSelectionInView() override { ++Shown; }
  int Shown = 0;
};

// Adds an empty item, then fills it in place through Last(). The list owns the item; the returned
// pointer is for setting further fields and must not be deleted or used after the item leaves the
// list.
template <class T>
T* AddCatalogueItem(TMaterialListOf<T>& list, const std::string& id, const std::string& name, bool active = true) {
  list.Add(std::make_unique<T>());
  T* item = list.Last();
  item->ID = id;
  item->Name = name;
  item->Active = active;
  return item;
}

// Keeps everything the form refers to as members, so that a test can change the order, the
// catalogue or the host between two updates of the same form.
class TSelectMaterialsTest : public shellformfix::TBoxShellDocumentTest {
 protected:
  // The four registrations match the four Insert calls in SetUp, so the two places change
  // together.
  void RegisterForms() override {
    RegisterPlaceComponentsFeature();
    RegisterInitialPlacementFeature();
    RegisterVentFeature();
    RegisterShellFeature();
  }
  void SetUp() override {
    TBoxShellDocumentTest::SetUp();
    // The trailing slash is part of the value, because the file names are appended to it directly.
    folder = dir.File("FS1") + "/";
    std::filesystem::create_directories(folder);
    // FS1 is given only its folder in the catalogue, not single files, so its models have to lie
    // here under these names. All are the same box of 4 by 2 by 4, which means that sizes cannot
    // tell one file from another; compare file names instead.
    for (const char* name : {"Electronic.stl", "Electronic_offset.stl", "Faceplate.stl", "FaceplateLogic.stl",
                             "Top.stl", "TopHalf.stl", "Lock.stl", "LockPlate.stl", "SimplifiedElectronics.stl"})
      component_test::WriteBox(folder + name, {-2, -1, -2}, {2, 1, 2});
    component_test::WriteBox(dir.File("receiver.stl"), {-1, -1, -1}, {1, 1, 1});
    component_test::WriteBox(dir.File("wax.stl"), {-1, -1, -1}, {1, 1, 1});
    component_test::WriteBox(dir.File("part.stl"), {-1, -1, -1}, {1, 1, 1});

    host.Document = &doc;
    for (const char* name : {materialhost::kFileImpression, materialhost::kFileTop, materialhost::kFileFaceplate,
                             materialhost::kFileViewFaceplate, materialhost::kFileLock,
                             materialhost::kFileMegaFaceplate, materialhost::kFileWaxTrap}) {
      // The feature is created from a file that exists and then emptied and confirmed, so each one
      // starts without a file name and any name found later was set by the code under test.
      auto* file = dynamic_cast<TSFileFeatureForm*>(doc.AddFileFeatureForm(dir.File("part.stl")));
      ASSERT_NE(file, nullptr);
      file->SetFileName("");
      file->BtnOKClick();
      host.Items[name] = file->GetTreeItem();
    }
    shell = Insert<TOShellFeature>(afOShellFeature, model);
    vent = Insert<TOVentFeature>(afOVentFeature, model);
    place = Insert<TOPlaceComponentsFeature>(afOPlaceComponentsFeature, model);
    initial = Insert<TOInitialPlacementFeature>(afOInitialPlacementFeature, model);
    // A fatal assertion leaves SetUp at once, so the lines below may use all four pointers without
    // checking them.
    ASSERT_TRUE(shell && vent && place && initial);
    host.Items[materialhost::kShellFeature] = shell->GetTreeItem();
    host.Items[materialhost::kVentFeature] = vent->GetTreeItem();
    host.Items[materialhost::kPlaceComponents] = place->GetTreeItem();
    host.Items[materialhost::kInitialPlacement] = initial->GetTreeItem();
    tipItem = doc.FeatureTree.Add(doc.GetRootItem(), materialhost::kTransducerExit);
    // The tip fitting is a member of the fixture and not a form of the document, so its tree item
    // gets a borrowed pointer that TearDown has to take back.
    tipItem->SetData(&tip);
    host.Items[materialhost::kTransducerExit] = tipItem;

    // The tree's check pictures from the source tree's program folder.
    ::setenv("WB_PROGRAM_DIR", testsupport::SourceDir(), 1);
    // Has to be built while the variable is set. The variable is removed right afterwards so that
    // it does not reach other tests in the same process; a value it had before is not restored.
    form = std::make_unique<TEKSkinModellingSelectMaterialsForm>();
    ::unsetenv("WB_PROGRAM_DIR");
    form->Host = &host;
    FillCatalogue(*form->MaterialsFile);
    THNItem_Ear& ear = *form->Ear;
    // A complete order for the right ear whose IDs all exist in the catalogue, so a test needs to
    // change only the field it is about.
    ear.EarID = "E1";
    ear.Side = esRight;
    ear.HAidTypeID = "M1";
    ear.HAidSizeID = "S1";
    ear.ElectronicsID = "FS1";
    ear.PhoneID = "R1";
    ear.WaxID = "W1";
    ear.VentID = "V1";
  }
  void TearDown() override {
    // The order matters: the form goes while its host and the document still exist, then the tree
    // lets go of the tip. The check of tipItem covers a SetUp that stopped before creating it.
    form.reset();
    if (tipItem) tipItem->SetData(nullptr);
    TBoxShellDocumentTest::TearDown();
  }

  // Two Ostrava categories (C1: M1, M2 and the inactive M3; C2: M4), sizes,
  // the faceplate system FS1 in the test's folder and four more with
  // telecoil and side limits, two receivers (R9 inactive), a wax guard, a
  // vent, shell thickness and loft parameters for every order.
  void FillCatalogue(THearingInstrumentMaterialsFile& file) {
    for (auto [id, name] : {std::pair{"C1", "Custom"}, std::pair{"C2", "Canal"}})
      AddCatalogueItem(*file.GetCategories(), id, name);
    // The order of these calls is the order in the form's model list, and tests rely on it: M2 is
    // the last active model of C1 and stands at index 1.
    const auto addModel = [&](const char* id, const char* category, bool active) {
      THearingInstrumentModel* m = AddCatalogueItem(*file.GetModels(), id, std::string("Model ") + id, active);
      m->HearingInstrumentCategoryID = category;
      m->DefaultShellType = hist_Faceplate;
      m->DefaultIntegratedTelecoil = ynb_Both;
    };
    addModel("M1", "C1", true);
    addModel("M2", "C1", true);
    addModel("M3", "C1", false);
    addModel("M4", "C2", true);
    AddCatalogueItem(*file.GetSizes(), "S1", "Small");
    AddCatalogueItem(*file.GetSizes(), "S2", "Large");
    TFaceplateSystem* fs1 = AddCatalogueItem(*file.GetFaceplateSystems(), "FS1", "System one");
    fs1->SetSTLDir(folder);
    fs1->Mandrel = tcbDefaultFalse;
    // FST differs from FS1 by its telecoil and FSL by being for the left ear only, so each filter
    // can be seen to drop exactly one of them.
    const auto addSystem = [&](const char* id, bool telecoil, TEarSide side) {
      TFaceplateSystem* s = AddCatalogueItem(*file.GetFaceplateSystems(), id, std::string("System ") + id);
      s->IntegratedTelecoil = telecoil;
      s->ValidSide = side;
    };
    addSystem("FST", true, esBoth);
    addSystem("FSL", false, esLeft);
    TTransducer* r1 = AddCatalogueItem(*file.GetTransducers(), "R1", "Receiver one");
    r1->FileName = dir.File("receiver.stl");
    // Shares the receiver's file with R1, so the two differ in their being active and not in their
    // model.
    AddCatalogueItem(*file.GetTransducers(), "R9", "Old receiver", /*active=*/false)->FileName =
        dir.File("receiver.stl");
    TWaxGuard* w1 = AddCatalogueItem(*file.GetWaxGuards(), "W1", "Guard one");
    w1->FileName = dir.File("wax.stl");
    w1->SetInnerDiameter(1.5f);
    w1->SetOuterDiameter(2.5f);
    w1->SetHeight(3);
    w1->MaxTilt = 12;
    w1->FillTip = true;
    AddCatalogueItem(*file.GetVents(), "V1", "Vent one");
    TShellThickness* t = AddCatalogueItem(*file.GetShellThickness(), "DEFAULT", "Default");
    t->SetShellThickness(0.8f);
    t->SetMinShellThickness(0.6f);
    AddCatalogueItem(*file.GetLoftParameters(), "DEFAULT", "Default")->LoftMethod = hilm_TwoSplines;
  }

  // Call it before the update that should list the part. Without a restriction the part is not
  // tied to a model, size or system; use the returned pointer to add one.
  TOptionalComponent* AddOptional(const std::string& id, TOptionalComponentType type, TComponentState state,
                                  TOptionalComponentMethod method = ocm_FreeFloating) {
    TOptionalComponent* o = AddCatalogueItem(*form->MaterialsFile->GetOptionalComponents(), id, "Part " + id);
    o->ComponentType = type;
    o->State = state;
    o->Method = method;
    o->VisualModel = dir.File("part.stl");
    return o;
  }
  // Puts the part into the order's choice directly, past the tree. The record takes the ear's ID
  // as it is at this moment, so change EarID first if a test needs another.
  void ChooseOptional(const std::string& id) {
    auto* record = form->OptionalComponents->GetItem(form->OptionalComponents->AddNew());
    record->OptionalComponentID = id;
    record->EarID = form->Ear->EarID;
  }
  // The texts of a list's entries.
  static std::vector<std::string> Entries(const QComboBox* list) {
    std::vector<std::string> texts;
    for (int i = 0; i < list->count(); ++i) texts.push_back(list->itemText(i).toStdString());
    return texts;
  }
  // A name that was never entered in Items throws from at(), while an item holding something other
  // than a file feature gives null.
  TSFileFeatureForm* File(const char* name) const {
    return dynamic_cast<TSFileFeatureForm*>(host.Items.at(name)->GetData());
  }
  // The materials IDs of the placement components in order.
  std::string ComponentIDs() const {
    std::string ids;
    for (int32_t i = 0; i < place->Components().Count(); ++i) {
      TdovComponent* c = place->Components().GetComponent(i);
      ids += (c->GetComponentType() == ctCUSTOM3 ? std::string("vent") : c->MaterialsID) + " ";
    }
    return ids;
  }

  std::string folder;
  TMaterialHost host;
  TOShellFeature* shell = nullptr;
  TOVentFeature* vent = nullptr;
  TOPlaceComponentsFeature* place = nullptr;
  TOInitialPlacementFeature* initial = nullptr;
  TOTipFittingsFeature tip;
  TFeatureTreeItem* tipItem = nullptr;
  // Declared last and so destroyed first, before the host it points to, should it still exist when
  // the members go.
  std::unique_ptr<TEKSkinModellingSelectMaterialsForm> form;
};

}  // namespace selectfix
