/*
 * Tests the materials catalogue through saving, loading and copying, then the index rules of its
 * lists and the matching of restrictions against an ear order. FillCatalogue provides the
 * populated catalogue that the round-trip and copy tests compare through Values, while small
 * helpers reduce lists and restrictions to identifier strings. The restriction tests pass the
 * catalogue along with the order, because a category is found through the order's model. Every
 * test builds its own objects, and files are written to a temporary directory.
 */
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <functional>
#include <vector>

#include "hearing/data/CustomXMLFiles.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "support/ErrorText.h"
#include "support/TempDir.h"

namespace {

// Works through GetItem and Count, which for custom shapes cover the sequences and not the shapes.
// Shapes therefore need a separate ShapeCount check.
std::string HearingInstrumentMaterialsFileIds(const TBaseMaterialList& list) {
  std::string ids;
  for (int32_t i = 0; i < list.Count(); ++i) ids += (i ? "," : "") + list.GetItem(i)->ID;
  return ids;
}

// An empty identifier stays visible as nothing between two commas, as in "E1,,E1".
std::string RestrictionIds(const THearingInstrumentRestriction& r) {
  std::string ids;
  for (int32_t i = 0; i < r.IDCount(); ++i) ids += (i ? "," : "") + r.GetID(i);
  return ids;
}

// Appends an item and returns a pointer to it for further settings. The list keeps ownership, so
// the pointer must not be used once the item is deleted.
template <class Item>
Item* Added(TMaterialListOf<Item>& list, const std::string& id) {
  Item* item = list.Items(list.AddNew());
  item->ID = id;
  item->Name = "Name of " + id;
  return item;
}

// Adds the identifiers through AddID, which drops empty and repeated ones. A restriction holding
// such values has to be read from a file instead.
void Restrict(THearingInstrumentRestriction& r, THearingInstrumentRestrictionCategory category,
              std::vector<std::string> ids) {
  r.SetCategory(category);
  for (const std::string& id : ids) r.AddID(id);
}

// A catalogue with at least one item of every class, values away from their
// defaults and restrictions of every category.
void FillCatalogue(THearingInstrumentMaterialsFile& f) {
  TVent* vent = Added(*f.GetVents(), "V1");
  vent->FollowSurface = true;
  auto collection = std::make_unique<TCollectionVentData>();
  collection->ProfilesFile = "p.xml";
  auto profile = std::make_unique<TVentProfileItem>();
  profile->RefName = "Oval";
  profile->Position = 25;
  collection->AddProfile(std::move(profile));
  // The data is filled first and then handed over; after the move the local pointer is empty.
  vent->VentData = std::move(collection);
  Restrict(*vent->GetRestriction(), hircCategory, {"ITE", "CIC"});
  Added(*f.GetVents(), "V2")->VentData = std::make_unique<TStandardVentData>();
  TVent* bore = Added(*f.GetSoundBores(), "SB1");
  bore->SoundBore = true;
  bore->VentData = std::make_unique<TTubeVentData>();

  auto shape = std::make_unique<TShapeItem>();
  shape->ID = "CS1";
  // Nests one polymorphic object in another, so the file has to restore the concrete class on two
  // levels.
  auto onShell = std::make_unique<TstGeometryOnShellData>();
  onShell->GeometryData = std::make_unique<TgtTextData>();
  shape->ShapeData = std::move(onShell);
  f.GetCustomShapes()->AddShape(std::move(shape));
  auto sequence = std::make_unique<TSequence>();
  sequence->ID = "SEQ1";
  auto build = std::make_unique<TBuildItem>();
  // Builds refer to their shape by identifier, so this must equal the ID given to the shape above.
  build->ShapeID = "CS1";
  build->DoBuild = ot_OptionalNo;
  sequence->AddBuild(std::move(build));
  Restrict(*sequence->GetRestriction(), hircFaceplateSystem, {"E1", "E2"});
  f.GetCustomShapes()->AddSequence(std::move(sequence));

  TTipFitting* fitting = Added(*f.GetTipFittings(), "TF1");
  fitting->FittingData = std::make_unique<TftPlatauData>();
  Restrict(*fitting->GetRestriction(), hircModel, {"M1"});
  TStepVent* stepVent = Added(*f.GetStepVents(), "SV1");
  stepVent->Geometry = std::make_unique<TsvgtSVGeometryCADFileData>();
  TWaxGuard* wax = Added(*f.GetWaxGuards(), "W1");
  wax->ManufacturerID = "MF1";
  wax->SetHeight(3.5f);
  Added(*f.GetOverlays(), "O1")->Align = alignBottomRight;
  TShellThickness* thickness = Added(*f.GetShellThickness(), "DEFAULT");
  thickness->SetShellThickness(0.8f);
  Restrict(*Added(*f.GetShellThickness(), "T-S")->GetRestriction(), hircSize, {"S"});
  TLoftParameters* loft = Added(*f.GetLoftParameters(), "L1");
  loft->LoftMethod = hilm_OneSplineWide;
  loft->SetLoftParameterBottom(1.25f);
  Added(*f.GetTemplateOffset(), "TO1")->FileName = "Settings\\TemplateOffset\\a.stl";
  TShape* earmould = Added(*f.GetShapes(), "SH1");
  earmould->ExternalID = "X-SH1";
  earmould->SplineCount = 3;
  TFaceplateSystem* system = Added(*f.GetFaceplateSystems(), "E1");
  // Given without a trailing separator, which the setter adds. The round-trip test relies on that
  // when it expects Top.stl directly behind the folder.
  system->SetSTLDir("C:\\Faceplates\\E1");
  system->ValidSide = esRight;
  system->Mandrel = tcbNever;
  Restrict(*system->GetRestriction(), hircSize, {"S", "M"});
  TFaceplateSystem* binned = Added(*f.GetFaceplateSystems(), "E2");
  binned->SetInRecycleBin(/*value=*/true);
  // Contains characters that XML has to escape, so a writer that skips escaping would spoil the
  // file or the text.
  binned->Description = "old & \"quoted\" <kind>";
  THearingInstrumentModel* model = Added(*f.GetModels(), "M1");
  model->HearingInstrumentCategoryID = "ITE";
  model->DefaultShellType = hist_None;
  Added(*f.GetCategories(), "ITE")->Application = hiatVeradun;
  Added(*f.GetCategories(), "CIC");
  Added(*f.GetSizes(), "S")->InitialPlacement = ipHigh;
  TTransducer* transducer = Added(*f.GetTransducers(), "R1");
  transducer->ApplyMethod = amOnlyInside;
  Restrict(*transducer->GetRestriction(), hircFaceplateSystem, {"E1"});
  TOptionalComponent* option = Added(*f.GetOptionalComponents(), "OC1");
  option->ComponentType = oct_Telecoil;
  option->SetMaxTilt(22.5f);
  option->SubtractiveUpDirection = ud_NegativeZ;
  // Replaces the name set by Added with letters outside ASCII, to exercise the text encoding of
  // the file.
  Added(*f.GetManufacturers(), "MF1")->Name = "Měření";
  THearingInstrumentColor* color = Added(*f.GetColors(), "C1");
  color->Color = 0x0000FF;
  color->TransparencyLevel = 128;
}

}  // namespace

TEST(MaterialsFile, NewFileHoldsNineteenEmptyListsInOrder) {
  TTempDir dir;
  std::string file = dir.File("Materials.xml");
  THearingInstrumentMaterialsFile().SaveToFile(file);
  EXPECT_TRUE(XmllintAccepts(file)) << ReadTextFile(file);

  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(file.c_str()));
  pugi::xml_node root = doc.document_element();
  EXPECT_STREQ(root.name(), "HearingInstrumentSystemMaterials");
  EXPECT_STREQ(root.attribute("version").value(), "1.0");
  pugi::xml_node main = root.child("Object");
  EXPECT_STREQ(main.attribute("name").value(), "MainObject");
  EXPECT_STREQ(main.attribute("type").value(), "THearingInstrumentMaterialsFile");

  // Compared as a whole at the end of the test, so a changed order, name or type fails just as a
  // missing list does.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Vents", "TVentList"},
      {"SoundBores", "TSoundBoreList"},
      {"CustomShapes", "TCustomShapesList"},
      {"TipFittings", "TTipFittingsList"},
      {"StepVents", "TStepVentList"},
      {"WaxGuards", "TWaxGuards"},
      {"Overlays", "TOverlays"},
      {"ShellThickness", "TShellThicknessList"},
      {"LoftParameters", "TLoftParametersList"},
      {"TemplateOffset", "TTemplateOffsetList"},
      {"Shapes", "TShapeList"},
      {"FaceplateSystems", "TFaceplateSystems"},
      {"Models", "THearingInstrumentModels"},
      {"Categories", "THearingInstrumentCategoryList"},
      {"Sizes", "THearingInstrumentSizes"},
      {"Transducers", "TTransducers"},
      {"OptionalComponents", "TOptionalComponents"},
      {"Manufacturers", "TManufacturers"},
      {"Colors", "THearingInstrumentColorList"},
  };
  std::vector<std::pair<std::string, std::string>> found;
  for (pugi::xml_node list : main.children()) {
    found.emplace_back(list.attribute("name").value(), list.attribute("type").value());
    std::vector<std::string> inner;
    for (pugi::xml_node l : list.children()) {
      EXPECT_STREQ(l.name(), "List");
      // An empty list is still written as a List element, without children.
      EXPECT_FALSE(l.first_child()) << "an empty list";
      inner.push_back(l.attribute("name").value());
    }
    // Custom shapes keep shapes and sequences in two inner lists, whereas the other classes have a
    // single one called Items.
    EXPECT_EQ(inner, (found.back().first == "CustomShapes" ? std::vector<std::string>{"ShapeList", "SequenceList"}
                                                           : std::vector<std::string>{"Items"}))
        << found.back().first;
  }
  EXPECT_EQ(found, expected);
}

TEST(MaterialsFile, RoundTripsEveryItemClassInOrder) {
  TTempDir dir;
  std::string file = dir.File("Materials.xml");
  THearingInstrumentMaterialsFile catalogue;
  FillCatalogue(catalogue);
  catalogue.SaveToFile(file);
  EXPECT_TRUE(XmllintAccepts(file)) << ReadTextFile(file);
  // The identifiers of a restriction are stored as objects of this string class, not as plain
  // text.
  EXPECT_NE(ReadTextFile(file).find("<Object type=\"TvoWideStringClass\">"), std::string::npos);

  THearingInstrumentMaterialsFile back;
  // This item must disappear, which shows that loading replaces the content instead of adding to
  // it.
  Added(*back.GetVents(), "stale");
  back.LoadFromFile(file);
  EXPECT_EQ(Values(back), Values(catalogue));
  std::vector<TBaseMaterialList*> a = catalogue.Lists(), b = back.Lists();
  // The loop below indexes both vectors with the same counter, so a wrong size has to stop the
  // test here.
  ASSERT_EQ(b.size(), 19u);
  for (size_t i = 0; i < a.size(); ++i)
    EXPECT_EQ(HearingInstrumentMaterialsFileIds(*b[i]), HearingInstrumentMaterialsFileIds(*a[i])) << i;

  EXPECT_EQ(RestrictionIds(*back.GetVents()->Items(0)->GetRestriction()), "ITE,CIC");
  EXPECT_EQ(back.GetVents()->Items(0)->GetRestriction()->GetCategory(), hircCategory);
  auto* profiles = dynamic_cast<TCollectionVentData*>(back.GetVents()->Items(0)->VentData.get());
  ASSERT_NE(profiles, nullptr);
  EXPECT_EQ(profiles->GetProfile(0)->RefName, "Oval");
  EXPECT_TRUE(back.GetVents()->Items(0)->FollowSurface);
  EXPECT_EQ(back.GetCustomShapes()->ShapeCount(), 1);
  EXPECT_EQ(back.GetCustomShapes()->GetSequence(0)->GetBuild(0)->DoBuild, ot_OptionalNo);
  // Faceplate systems use a restriction class of their own that refuses one category. Loading must
  // create that class and not the general one.
  EXPECT_EQ(back.GetFaceplateSystems()->Items(0)->GetRestriction()->ClassName(),
            "THearingInstrumentRestrictionForFaceplateSystem");
  EXPECT_EQ(back.GetFaceplateSystems()->Items(0)->TopFile(), "C:\\Faceplates\\E1\\Top.stl");
  EXPECT_EQ(back.GetManufacturers()->Items(0)->Name, "Měření");
}

// Each row gets one step further than the row before: wrong root name, wrong version, no main
// object, and finally a property where a list is expected.
TEST(MaterialsFile, LoadingRejectsOtherFilesWithThePersistenceMessages) {
  struct Case {
    std::string text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"<Other version=\"1.0\"/>", "Invalid XML file identifier"},
      {"<HearingInstrumentSystemMaterials version=\"1.1\"/>", "Invalid XML file version"},
      {"<HearingInstrumentSystemMaterials version=\"1.0\"/>", "Main object not found in XML file"},
      {"<HearingInstrumentSystemMaterials version=\"1.0\"><Object name=\"MainObject\" "
       "type=\"THearingInstrumentMaterialsFile\"><Object name=\"Vents\" type=\"TVentList\"><Property "
       "name=\"Items\" value=\"\"/></Object></Object></HearingInstrumentSystemMaterials>",
       "Invalid list node for list Items"},
  };
  TTempDir dir;
  std::string file = dir.File("Materials.xml");
  for (const Case& c : cases) {
    WriteTextFile(file, c.text);
    THearingInstrumentMaterialsFile f;
    // The expected text is searched for inside the message, so the loader may put more around it.
    // If nothing is raised, the search fails and the row is reported.
    EXPECT_NE(ErrorOf([&] { f.LoadFromFile(file); }).find(c.error), std::string::npos) << c.text;
  }
}

TEST(MaterialsFile, NegativeSizesReadAsZero) {
  TTempDir dir;
  std::string file = dir.File("Materials.xml");
  // Builds one list object with a single item, so that each call supplies just the names and the
  // property text.
  auto list = [](const std::string& name, const std::string& type, const std::string& item, const std::string& props) {
    return "<Object name=\"" + name + "\" type=\"" + type + "\"><List name=\"Items\"><Object type=\"" + item + "\">" +
           props + "</Object></List></Object>";
  };
  WriteTextFile(file,
                "<HearingInstrumentSystemMaterials version=\"1.0\"><Object name=\"MainObject\" "
                "type=\"THearingInstrumentMaterialsFile\">" +
                    list("ShellThickness", "TShellThicknessList", "TShellThickness",
                         Prop("ShellThickness", "-1") + Prop("MinShellThickness", "-0.5")) +
                    list("LoftParameters", "TLoftParametersList", "TLoftParameters",
                         Prop("LoftParameterTop", "-2") + Prop("LoftParameterBottom", "-3")) +
                    list("OptionalComponents", "TOptionalComponents", "TOptionalComponent",
                         Prop("MaxTilt", "-10") + Prop("ID", "OC")) +
                    "</Object></HearingInstrumentSystemMaterials>");
  THearingInstrumentMaterialsFile f;
  f.LoadFromFile(file);
  // Negative sizes are raised to zero while loading, so -1 and -0.5 both read as 0 and no error is
  // raised.
  EXPECT_EQ(f.GetShellThickness()->Items(0)->GetShellThickness(), 0.0f);
  EXPECT_EQ(f.GetShellThickness()->Items(0)->GetMinShellThickness(), 0.0f);
  EXPECT_EQ(f.GetLoftParameters()->Items(0)->GetLoftParameterTop(), 0.0f);
  EXPECT_EQ(f.GetLoftParameters()->Items(0)->GetLoftParameterBottom(), 0.0f);
  ASSERT_EQ(HearingInstrumentMaterialsFileIds(*f.GetOptionalComponents()), "OC");
  EXPECT_EQ(f.GetOptionalComponents()->Items(0)->GetMaxTilt(), 0.0f);
  // State does not occur in the text, so it has to keep the value set at construction.
  EXPECT_EQ(f.GetOptionalComponents()->Items(0)->State, csOptionalOff) << "missing values keep their defaults";
}

TEST(MaterialsFile, FaceplateFolderGetsOneSeparator) {
  struct Case {
    std::string dir, stored;
  };
  // A backslash is added unless the folder already ends in a slash or backslash: C:\F becomes
  // C:\F\, while /f/ stays. An empty folder stays empty, so the file name is then just Top.stl and
  // not a path from the root.
  for (const Case& c : std::vector<Case>{{"C:\\F", "C:\\F\\"}, {"C:\\F\\", "C:\\F\\"}, {"/f/", "/f/"}, {"", ""}}) {
    TFaceplateSystem system;
    system.SetSTLDir(c.dir);
    EXPECT_EQ(system.GetSTLDir(), c.stored) << c.dir;
    EXPECT_EQ(system.TopFile(), c.stored + "Top.stl") << c.dir;
    EXPECT_EQ(system.SimplifiedElectronicsOffsetFile(), c.stored + "SimplifiedElectronics_offset.stl");
  }
}

TEST(MaterialsFile, PartialCopiesLeaveDescriptionAndRecycleBin) {
  // Gives source and target opposite values in the fields where the classes differ. It takes base
  // references, so one lambda serves the three item classes.
  auto prepare = [](TBaseMaterialItem& target, TBaseMaterialItem& source) {
    source.ID = "NEW";
    source.Name = "new";
    source.Description = "source text";
    source.Active = false;
    target.Description = "target text";
    target.SetInRecycleBin(/*value=*/true);
    target.Active = true;
  };
  {
    THearingInstrumentSize source, target;
    prepare(target, source);
    source.ExternalID = "X";
    target.Assign(source);
    EXPECT_EQ(target.ID, "NEW");
    EXPECT_EQ(target.ExternalID, "X");
    // Active is where the classes part: a size takes over false from the source, whereas shell
    // thickness and loft parameters below keep the target's true.
    EXPECT_FALSE(target.Active) << "a size copies Active";
    EXPECT_EQ(target.Description, "target text");
    EXPECT_TRUE(target.GetInRecycleBin());
  }
  {
    TShellThickness source, target;
    prepare(target, source);
    source.SetMinShellThickness(0.3f);
    Restrict(*source.GetRestriction(), hircSize, {"S"});
    target.Assign(source);
    EXPECT_EQ(target.Name, "new");
    EXPECT_EQ(target.GetMinShellThickness(), 0.3f);
    // The restriction travels with the item although the description and the recycle-bin flag do
    // not.
    EXPECT_EQ(RestrictionIds(*target.GetRestriction()), "S");
    EXPECT_TRUE(target.Active);
    EXPECT_EQ(target.Description, "target text");
    EXPECT_TRUE(target.GetInRecycleBin());
  }
  {
    TLoftParameters source, target;
    prepare(target, source);
    source.LoftMethod = hilm_OneSplineNormal;
    target.Assign(source);
    EXPECT_EQ(target.LoftMethod, hilm_OneSplineNormal);
    EXPECT_TRUE(target.Active);
    EXPECT_EQ(target.Description, "target text");
    EXPECT_TRUE(target.GetInRecycleBin());
  }
}

// The reaction to a foreign class depends on the target. Shell thickness leaves itself unchanged
// without a word, and a faceplate system raises an error that names both classes.
TEST(MaterialsFile, CopiesFromOtherClasses) {
  TShellThickness thickness;
  thickness.ID = "T";
  TLoftParameters loft;
  loft.ID = "L";
  thickness.Assign(loft);
  EXPECT_EQ(thickness.ID, "T") << "ignored";
  TFaceplateSystem system;
  TTransducer transducer;
  EXPECT_EQ(ErrorOf([&] { system.Assign(transducer); }), "Cannot assign a TTransducer to a TFaceplateSystem");
}

TEST(MaterialsFile, AssignCopiesTheWholeCatalogue) {
  THearingInstrumentMaterialsFile source, copy;
  FillCatalogue(source);
  // An item that the source lacks, to show that the copy replaces the old content.
  Added(*copy.GetColors(), "gone");
  copy.Assign(source);
  EXPECT_EQ(Values(copy), Values(source));
  EXPECT_EQ(copy.GetCustomShapes()->ShapeCount(), 1);
  EXPECT_EQ(HearingInstrumentMaterialsFileIds(*copy.GetCustomShapes()), "SEQ1");
  EXPECT_EQ(copy.GetWaxGuards()->Items(0)->ManufacturerID, "MF1");
  // The vent data must be duplicated. The value comparison above cannot see this, so the pointers
  // are compared.
  EXPECT_NE(copy.GetVents()->Items(0)->VentData.get(), source.GetVents()->Items(0)->VentData.get());

  copy.Clear();
  for (TBaseMaterialList* list : copy.Lists()) EXPECT_EQ(list->Count(), 0);
  // Count covers the sequences, so the shapes need a check of their own to show that Clear removes
  // them too.
  EXPECT_EQ(copy.GetCustomShapes()->ShapeCount(), 0);
}

TEST(MaterialsLists, IndexRules) {
  THearingInstrumentMaterialsFile f;
  TWaxGuards& wax = *f.GetWaxGuards();
  for (const char* id : {"A", "B", "C"}) Added(wax, id);
  // None of these four moves has an effect: the first item cannot go up, the last cannot go down,
  // and 3 and -1 are outside the list of three.
  wax.MoveUp(0);
  wax.MoveDown(2);
  wax.MoveUp(3);
  wax.MoveDown(-1);
  EXPECT_EQ(HearingInstrumentMaterialsFileIds(wax), "A,B,C");
  // Moving index 2 up turns A,B,C into A,C,B; moving index 0 down then gives C,A,B.
  wax.MoveUp(2);
  wax.MoveDown(0);
  EXPECT_EQ(HearingInstrumentMaterialsFileIds(wax), "C,A,B");
  // Deleting at a bad index does nothing, and reading there gives null instead of an error.
  wax.Delete(5);
  EXPECT_EQ(wax.GetItem(3), nullptr);
  EXPECT_EQ(wax.Last()->ID, "B");

  TVentList& vents = *f.GetVents();
  Added(vents, "V1");
  Added(vents, "V2");
  // With two vents index 2 is invalid, so the whole exchange is dropped.
  vents.Exchange(0, 2);
  EXPECT_EQ(HearingInstrumentMaterialsFileIds(vents), "V1,V2");
  vents.Exchange(1, 0);
  EXPECT_EQ(HearingInstrumentMaterialsFileIds(vents), "V2,V1");

  TCustomShapesList& shapes = *f.GetCustomShapes();
  shapes.AddNew();
  // Custom shapes are stricter than the lists above: with one sequence present, index 1 raises an
  // error where the wax guards return null.
  EXPECT_EQ(ErrorOf([&] { shapes.GetItem(1); }), "Invalid index of hearing instrument material item");
  // ExchangeSequences ignores the bad index, while the general Exchange on the next line raises an
  // error for the same pair.
  shapes.ExchangeSequences(0, 1);
  EXPECT_NE(ErrorOf([&] { shapes.Exchange(0, 1); }), "(no error)") << "the caller must give valid indices";
  // A new tip fitting starts inactive, so code that adds one must switch it on if it is to be
  // used.
  EXPECT_EQ(f.GetTipFittings()->Items(f.GetTipFittings()->AddNew())->Active, false);
  EXPECT_EQ(f.GetVents()->GetCaption(true), "Vents");
  EXPECT_EQ(f.GetShellThickness()->GetCaption(false), "Shell thickness");
}

// Assign appends to this list and does not replace its content. Starting with A, the settings list
// adds S, and assigning the list to itself doubles A,S to A,S,A,S.
TEST(MaterialsLists, TemplateOffsetsAppendFromEitherList) {
  TTemplateOffsetList list;
  Added(list, "A");
  TvoTemplateOffsetList settings;
  auto offset = std::make_unique<TvoTemplateOffset>();
  offset->ID = "S";
  offset->FileName = "s.stl";
  settings.AddTemplateOffset(std::move(offset));
  list.Assign(settings);
  // For a self-assignment the number of items has to be fixed before copying; a loop bound by the
  // growing count would not end.
  list.Assign(list);
  EXPECT_EQ(HearingInstrumentMaterialsFileIds(list), "A,S,A,S");
  EXPECT_EQ(list.Items(1)->FileName, "s.stl");
  THearingInstrumentSizes sizes;
  list.Assign(sizes);
  EXPECT_EQ(list.Count(), 4) << "other lists are ignored";
}

// ---------------------------------------------------------------------------
// Restrictions

namespace {

// An ear order of a model, size and faceplate system.
struct TOrder {
  std::string model, size, electronics;
};

// Puts the model into HAidTypeID, the size into HAidSizeID and the faceplate system into
// ElectronicsID, the three order values that restrictions are compared with.
std::unique_ptr<THNItem_Ear> NewEar(const TOrder& order) {
  auto ear = std::make_unique<THNItem_Ear>();
  ear->HAidTypeID = order.model;
  ear->HAidSizeID = order.size;
  ear->ElectronicsID = order.electronics;
  return ear;
}

// Shorthand with positional arguments in the order model, size, electronics. Unused values are
// passed as empty strings.
std::unique_ptr<THNItem_Ear> Ear(const std::string& model, const std::string& size, const std::string& electronics) {
  return NewEar({model, size, electronics});
}

}  // namespace

TEST(Restriction, MatchesTheOrdersValueOfItsCategory) {
  THearingInstrumentMaterialsFile f;
  // Gives the category rows their lookup: an order for M1 belongs to P and one for M2 to Q.
  Added(*f.GetModels(), "M1")->HearingInstrumentCategoryID = "P";
  Added(*f.GetModels(), "M2")->HearingInstrumentCategoryID = "Q";
  // M1 still has to lead to category P, so the lookup must not skip inactive models.
  f.GetModels()->Items(0)->Active = false;
  struct Case {
    THearingInstrumentRestrictionCategory category;
    std::vector<std::string> ids;
    TOrder order;
    bool satisfied;
  };
  // The rows also fix the edge cases. Comparison is case-sensitive, so "b" does not match B. The
  // unknown model M9 has no category and fails. A size restriction without identifiers is not met
  // even by an empty size, and a value in the wrong order field does not count.
  const std::vector<Case> cases = {
      {hircNone, {}, TOrder{"", "", ""}, true},
      {hircModel, {"A", "B"}, TOrder{"B", "", ""}, true},
      {hircModel, {"A", "B"}, TOrder{"b", "", ""}, false},
      {hircCategory, {"P"}, TOrder{"M1", "", ""}, true},
      {hircCategory, {"P"}, TOrder{"M2", "", ""}, false},
      {hircCategory, {"P"}, TOrder{"M9", "", ""}, false},
      {hircSize, {}, TOrder{"", "", ""}, false},
      {hircSize, {"S"}, TOrder{"S", "M", "S"}, false},
      {hircSize, {"S"}, TOrder{"", "S", ""}, true},
      {hircFaceplateSystem, {"E1"}, TOrder{"", "", "E1"}, true},
      {hircFaceplateSystem, {"E1"}, TOrder{"E1", "E1", ""}, false},
  };
  for (const Case& c : cases) {
    THearingInstrumentRestriction r;
    Restrict(r, c.category, c.ids);
    std::unique_ptr<THNItem_Ear> ear = NewEar(c.order);
    EXPECT_EQ(r.IsSatisfied(*ear, f), c.satisfied) << c.category << " " << c.order.model;
    // The two methods differ for hircNone: an unrestricted item is satisfied by the order but does
    // not count as a match.
    EXPECT_EQ(r.Matches(*ear, f), c.satisfied && c.category != hircNone);
  }
}

TEST(Restriction, IdentifierListRules) {
  // Of the four additions the empty identifier and the second A are dropped, while "a" stays
  // because case matters.
  THearingInstrumentRestriction r;
  r.AddID("A");
  r.AddID("");
  r.AddID("A");
  r.AddID("a");
  EXPECT_EQ(RestrictionIds(r), "A,a");
  EXPECT_EQ(r.GetID(5), "");
  EXPECT_EQ(r.IndexOfID("a"), 1);
  // Removing an unknown identifier is harmless, whereas DeleteID below raises an error for index 1
  // when one identifier is left.
  r.RemoveID("x");
  r.RemoveID("A");
  EXPECT_EQ(RestrictionIds(r), "a");
  EXPECT_NE(ErrorOf([&] { r.DeleteID(1); }), "(no error)");

  TBaseMaterialItem item;
  item.ID = "a";
  r.SetCategory(hircSize);
  // Both the category and the identifier must fit. The item's identifier is in the list, but the
  // restriction is about sizes, so the other three questions are answered with no.
  EXPECT_TRUE(r.AllowsSize(item));
  EXPECT_FALSE(r.AllowsModel(item));
  EXPECT_FALSE(r.AllowsCategory(item));
  EXPECT_FALSE(r.AllowsFaceplateSystem(item));
}

TEST(Restriction, FaceplateSystemsCannotBeRestrictedToFaceplateSystems) {
  THearingInstrumentRestrictionForFaceplateSystem r;
  r.SetCategory(hircSize);
  // The refused category is ignored without an error and the previous one stays.
  r.SetCategory(hircFaceplateSystem);
  EXPECT_EQ(r.GetCategory(), hircSize);

  // Copies drop empty and repeated identifiers but keep the target's category.
  TTempDir dir;
  // The restriction is written by hand because AddID would not let an empty or repeated identifier
  // in.
  std::string file = dir.File("Materials.xml");
  WriteTextFile(file,
                "<HearingInstrumentSystemMaterials version=\"1.0\"><Object name=\"MainObject\" "
                "type=\"THearingInstrumentMaterialsFile\"><Object name=\"Vents\" type=\"TVentList\"><List "
                "name=\"Items\"><Object type=\"TVent\"><Object name=\"Restriction\" "
                "type=\"THearingInstrumentRestriction\">" +
                    Prop("Category", "hircFaceplateSystem") +
                    "<List name=\"Items\"><Object type=\"TvoWideStringClass\">" + Prop("Value", "E1") +
                    "</Object><Object type=\"TvoWideStringClass\">" + Prop("Value", "") +
                    "</Object><Object type=\"TvoWideStringClass\">" + Prop("Value", "E1") +
                    "</Object></List></Object></Object></List></Object></Object></HearingInstrumentSystemMaterials>");
  THearingInstrumentMaterialsFile f;
  f.LoadFromFile(file);
  const THearingInstrumentRestriction& read = *f.GetVents()->Items(0)->GetRestriction();
  EXPECT_EQ(RestrictionIds(read), "E1,,E1") << "kept as stored";
  // The order's electronics value is empty and equals the empty identifier, so the restriction is
  // met.
  EXPECT_TRUE(read.IsSatisfied(*Ear("", "", ""), f)) << "an empty identifier read from a file matches";
  // The source has the very category that this class refuses, so hircSize remains, and E1,,E1
  // shrinks to a single E1.
  r.Assign(read);
  EXPECT_EQ(r.GetCategory(), hircSize);
  EXPECT_EQ(RestrictionIds(r), "E1");
}

TEST(Restriction, FindForOrderPrefersMatchesThenDefault) {
  THearingInstrumentMaterialsFile f;
  TShellThicknessList& list = *f.GetShellThickness();
  Added(list, "DEFAULT");
  TShellThickness* x = Added(list, "X");
  Restrict(*x->GetRestriction(), hircSize, {"S"});
  Restrict(*Added(list, "Y")->GetRestriction(), hircSize, {"S"});
  x->SetInRecycleBin(/*value=*/true);
  // X and Y both match size S, and the earlier one in the list wins even though it is in the
  // recycle bin.
  EXPECT_EQ(list.FindForOrder(*Ear("", "S", ""), f), x) << "binned and inactive items count";
  EXPECT_EQ(list.FindForOrder(*Ear("", "M", ""), f)->ID, "DEFAULT");
  // Removes DEFAULT, the first item. Without it an order that matches nothing gets null, so
  // callers have to expect that.
  list.Delete(0);
  EXPECT_EQ(list.FindForOrder(*Ear("", "M", ""), f), nullptr);
  // Z has no restriction and would suit every order, yet the fallback goes by the identifier
  // DEFAULT and passes it over.
  Added(list, "Z");
  EXPECT_EQ(list.FindForOrder(*Ear("", "M", ""), f), nullptr) << "unrestricted items other than DEFAULT never";

  // Loft parameters follow the same rule, here with the electronics value: E1 finds the restricted
  // entry and E2 falls back to DEFAULT.
  TLoftParametersList& loft = *f.GetLoftParameters();
  Added(loft, "DEFAULT");
  Restrict(*Added(loft, "E")->GetRestriction(), hircFaceplateSystem, {"E1"});
  EXPECT_EQ(loft.FindForOrder(*Ear("", "", "E1"), f)->ID, "E");
  EXPECT_EQ(loft.FindForOrder(*Ear("", "", "E2"), f)->ID, "DEFAULT");
}
