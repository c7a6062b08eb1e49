// The hearing-shell customization: the ranged setters, the ID-tag text, the
// step list for an order, a file written here by the element rules (and our
// writer's file checked by xmllint and ElementTree), and the import of an
// older Custom.xml.

#include "hearing/shell/jaCustomizationUnit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "hearing/data/CustomXMLFiles.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "support/ErrorText.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

// Every published setting of a step list and the objects beside it, in file
// order: the owner (a step of the list, "" for the list itself, or an object
// of the customization), the property, its default and a value away from it.
struct TSetting {
  // A step's owner has to end in "Step", because the class name is made from it by dropping the
  // last four characters: "VentStep" gives TjaOstravaCustomizationStepVent. "Restriction" is the
  // one owner inside a list that is handled apart.
  const char* Owner;
  // Used both for the lookup by name and as the name attribute in the file, so the spelling and
  // letter case must match the file's.
  const char* Property;
  // Compared as exact text unless the property is a float, so a boolean must be spelled "False"
  // and an enumeration by its full value name.
  const char* Default;
  // Has to lie inside the setter's range and differ from Default. A refused value would leave the
  // default in place, and the load, copy and write tests that expect Other would then fail.
  const char* Other;
};

// The order matters in three ways. Entries of one owner stand together, since a change of owner
// starts a new object in both the hand-written file and the expected output. The list's own
// settings come first, outside any step object. Restriction comes last, because its item list is
// appended while its object is still open.
const TSetting kStepListSettings[] = {
    {"", "Name", "", "Left shells"},
    {"", "ID", "", "L1"},
    {"", "InRecycleBin", "False", "True"},
    {"FileFeatureStep", "ShowAdvanced", "False", "True"},
    {"FileFeatureStep", "FileName", kDefaultScannedModelFile, "c:\\scans\\ear.stl"},
    {"FileFeatureStep", "SwapNormals", "False", "True"},
    {"FileFeatureStep", "LookForZ3File", "True", "False"},
    {"FileFeatureStep", "RepairModel", "False", "True"},
    {"PlaneCutEarOffsetSurfaceStep", "ShowAdvanced", "False", "True"},
    {"PlaneCutEarOffsetSurfaceStep", "SwapCuttingDirection", "False", "True"},
    {"PlaneCutEarOffsetSurfaceStep", "Offset", "0", "0.25"},
    {"PlaneCutEarOffsetSurfaceStep", "Template", "", "T1"},
    {"PlaneCutEarOffsetSurfaceStep", "OffsetDistance", "0.1", "0.5"},
    {"PlaneCutEarOffsetSurfaceStep", "ReduceTriangles", "2", "4"},
    {"RemoveArtefactsStep", "Hidden", "False", "True"},
    {"RemoveArtefactsStep", "ShowAdvanced", "False", "True"},
    {"RemoveArtefactsStep", "AddSelection", "0", "3"},
    {"RemoveArtefactsStep", "ReverseDirection", "False", "True"},
    {"RemoveArtefactsStep", "SelectionRadius", "2", "1"},
    {"RemoveArtefactsStep", "PointDragging", "5", "7"},
    {"FilletStep", "ShowAdvanced", "False", "True"},
    {"FilletStep", "TipFitting", "", "TF1"},
    {"FilletStep", "SlideDist", "4.5", "6.5"},
    {"FilletStep", "Size", "2", "-4"},
    {"FilletStep", "Extend", "0", "1.5"},
    {"FilletStep", "SwapDirection", "False", "True"},
    {"FilletStep", "Morph", "False", "True"},
    {"FilletStep", "AutoScale", "False", "True"},
    {"FilletStep", "ScaleAlong", "1", "1.25"},
    {"FilletStep", "ScaleAcross", "1", "0.75"},
    {"StepVentStep", "Hidden", "False", "True"},
    {"StepVentStep", "StepVentID", "", "SV1"},
    {"AddRemoveMaterialStep", "Hidden", "False", "True"},
    {"AddRemoveMaterialStep", "ShowAdvanced", "True", "False"},
    {"AddRemoveMaterialStep", "AddMaterial", "0", "1"},
    {"AddRemoveMaterialStep", "Radius", "5", "8"},
    {"AddRemoveMaterialStep", "Amplitude", "0.1", "0.15"},
    {"AddRemoveMaterialStep", "Transparent", "5", "12"},
    {"ElectronicsPlacementStep", "Hidden", "False", "True"},
    {"ElectronicsPlacementStep", "ShowAdvanced", "True", "False"},
    {"ElectronicsPlacementStep", "LockToInitialPlaneCut", "False", "True"},
    {"ElectronicsPlacementStep", "MaxTilt", "5", "30"},
    {"ElectronicsPlacementStep", "CenterElectronicsInPlane", "True", "False"},
    {"ElectronicsPlacementStep", "AlongCenterLine", "0", "20"},
    {"ElectronicsPlacementStep", "PointDragging", "5", "3"},
    {"ElectronicsPlacementStep", "PlaceInitialVentFirst", "False", "True"},
    {"AddRemoveMaterial2Step", "Hidden", "False", "True"},
    {"AddRemoveMaterial2Step", "ShowAdvanced", "True", "False"},
    {"AddRemoveMaterial2Step", "AddMaterial", "0", "1"},
    {"AddRemoveMaterial2Step", "Radius", "5", "2"},
    {"AddRemoveMaterial2Step", "Amplitude", "0", "-0.05"},
    {"AddRemoveMaterial2Step", "Transparent", "5", "0"},
    {"SplineCutStep", "Hidden", "False", "True"},
    {"SplineCutStep", "ShowAdvanced", "False", "True"},
    {"SplineCutStep", "AutoPlace", "12", "20"},
    {"SplineCutStep", "PointDragging", "5", "9"},
    {"SplineCutStep", "Transparency", "0", "4"},
    {"SplineCutStep", "StepVent", "", "SV2"},
    {"SplineCutStep", "Depth", "1", "2.5"},
    {"SplineCutStep", "Rotation", "0", "45"},
    {"SplineCutStep", "InitialPlacement", "sam_None", "sam_TopHalfSTL"},
    {"ShellThicknessStep", "Hidden", "False", "True"},
    {"ShellThicknessStep", "RelativeAmplitude", "True", "False"},
    {"ShellThicknessStep", "Amplitude", "1", "120"},
    {"ShellThicknessStep", "Radius", "15", "30"},
    {"VentStep", "Hidden", "False", "True"},
    {"VentStep", "ShowAdvanced", "True", "False"},
    {"VentStep", "FilletStart", "False", "True"},
    {"VentStep", "FilletEnd", "True", "False"},
    {"VentStep", "Start3D", "False", "True"},
    {"VentStep", "End3D", "False", "True"},
    {"VentStep", "PointDragging", "5", "6"},
    {"VentStep", "Transparency", "0", "10"},
    {"VentStep", "AutoPreview", "False", "True"},
    {"TransducerExitStep", "Hidden", "False", "True"},
    {"TransducerExitStep", "ShowAdvanced", "True", "False"},
    {"TransducerExitStep", "Transparency", "0", "2"},
    {"ElectronicsPlacement2Step", "ShowAdvanced", "True", "False"},
    {"ElectronicsPlacement2Step", "OptimalTubeLength", "4", "6.5"},
    {"CustomShapesStep", "Sequence", "", "SEQ1"},
    {"SaveStep", "AutoExit", "True", "False"},
    {"Restriction", "Category", "hircCategory", "hircSize"},
};

// Grouped by owner in the order Folders, IDTagSettings, PrinterModels, the order in which the
// written file is expected to hold the three objects.
const TSetting kFileSettings[] = {
    {"Folders", "ControlPanel", "", "c:\\Quorin\\Panel\\"},
    {"Folders", "Save", "", "c:\\Quorin\\Save\\"},
    {"Folders", "SavePrinterModel", "", "c:\\Quorin\\Print\\"},
    {"IDTagSettings", "NOCharFromEOFileName", "0", "4"},
    {"PrinterModels", "SLARotation", "pmrHorizontalFaceplate", "pmrVerticalTransducerExit"},
    {"PrinterModels", "SLSRotation", "pmrHorizontalFaceplate", "pmrVerticalTransducerExit"},
};

// Resolves an owner for either kind of holder: a step or the restriction of a step list, or one of
// the objects beside the list in a customization. An empty name means the holder itself, which is
// how the list's Name, ID and InRecycleBin are reached.
TObject& Owned(TObject& holder, const std::string& name) {
  if (name.empty()) return holder;
  TObject* owned = nullptr;
  EXPECT_TRUE(GetObjectPropertyByName(holder, name, owned)) << name;
  return *owned;
}

// Finds the type information that reading and writing by text both need. The failure message names
// the class and the property, so a misspelled table entry can be told from a wrong owner.
const TPropInfo& PropOf(const TObject& o, const std::string& name) {
  const TPropInfo* prop = FindObjectPropInfo(&o, name);
  EXPECT_NE(prop, nullptr) << o.ClassName() << "." << name;
  return *prop;
}

// The property's value compared with a text as the file writes it: floats
// by value (the file's text of a single carries its widening).
void ExpectValue(TObject& holder, const TSetting& s, const char* expected) {
  TObject& o = Owned(holder, s.Owner);
  const TPropInfo& prop = PropOf(o, s.Property);
  std::string text;
  // A failed ASSERT leaves only this helper; the calling loop goes on with the next setting.
  ASSERT_TRUE(GetPropValueText(o, prop, text));
  const std::string where = std::string(s.Owner) + "." + s.Property;
  // A single holding 0.1 widens to about 0.1000000015, so its text need not equal the table's
  // "0.1". Both texts are parsed back to singles and compared as numbers, while the other kinds
  // must match to the letter.
  if (prop.Kind == TTypeKind::tkFloat)
    EXPECT_FLOAT_EQ(std::stof(text), std::stof(expected)) << where;
  else
    EXPECT_EQ(text, expected) << where;
}

// Goes through the published property, so a ranged setter still decides whether the value is kept.
// The assertion covers only the conversion of the text: an out-of-range number such as 1.5 for
// OffsetDistance must also pass it, as the range test sends such values through here.
void SetText(TObject& holder, const char* owner, const char* property, const std::string& value) {
  TObject& o = Owned(holder, owner);
  ASSERT_TRUE(SetPropValueText(o, PropOf(o, property), value, /*utf8=*/false)) << owner << "." << property;
}

// The text starts with a space, so calls can be joined directly after an element name or after one
// another.
std::string Attr(const std::string& name, const std::string& value) {
  std::string escaped;
  // Only the ampersand and the double quote are escaped, which is enough for the values used here;
  // backslashes in the folder names go through unchanged.
  for (char c : value)
    escaped += c == '&' ? std::string("&amp;") : c == '"' ? std::string("&quot;") : std::string(1, c);
  return " " + name + "=\"" + escaped + "\"";
}

// A customization file made from the element rules alone: one step list with
// every setting at its Other value (restricted to size "M" and "L") and the
// three objects beside the list.
std::string HandWrittenFile(const std::string& root = "Customization", const std::string& version = "1.0",
                            const std::string& mainName = "MainObject") {
  // An item of a list carries only a type attribute, no name. The objects that belong to a
  // property, such as the steps below, carry both.
  std::string list = "<Object" + Attr("type", "TjaOstravaCustomizationStepList") + ">";
  // The owner whose object element is open at the moment; empty while the text is directly inside
  // the list element.
  std::string openStep;
  // Does nothing when no step is open, so it can be called before the first step as well as after
  // the last.
  auto close = [&] {
    if (!openStep.empty()) list += "</Object>";
    openStep.clear();
  };
  for (const TSetting& s : kStepListSettings) {
    // The list's own settings have an empty owner, equal to the starting value, so they are
    // written without an object around them. The first entry of FileFeatureStep then opens the
    // first one.
    if (openStep != s.Owner) {
      close();
      // For example "SplineCutStep" loses its last four characters and becomes
      // TjaOstravaCustomizationStepSplineCut. Restriction has a class outside this naming pattern
      // and is given in full.
      const std::string type =
          std::string(s.Owner) == "Restriction"
              ? std::string("THearingInstrumentRestriction")
              : "TjaOstravaCustomizationStep" + std::string(s.Owner).substr(0, std::string(s.Owner).size() - 4);
      list += "<Object" + Attr("name", s.Owner) + Attr("type", type) + ">";
      openStep = s.Owner;
    }
    list += "<Property" + Attr("name", s.Property) + Attr("value", s.Other) + "/>";
  }
  // Restriction is the table's last owner and is still open here, so the items land inside it.
  // After the close they would belong to the step list instead. "M" becomes ID 0 and "L" ID 1 when
  // the file is read.
  list += Objects("Items", "TvoWideStringClass", {Prop("Value", "M"), Prop("Value", "L")});
  close();
  list += "</Object>";
  // The root name, the version and the main object's name are parameters so that the
  // malformed-file test can spoil one of them at a time and leave the rest valid.
  std::string text = "<?xml version=\"1.0\"?>\n<" + root + Attr("version", version) + ">";
  text += "<Object" + Attr("name", mainName) + Attr("type", "TjaOstravaCustomization") + ">";
  // The name occurs twice on purpose: the object is the owned list holder, and the list element
  // inside it holds the items.
  text += "<Object name=\"StepListList\" type=\"TjaOstravaCustomizationStepListList\"><List name=\"StepListList\">" +
          list + "</List></Object>";
  // These class names are the common prefix plus the whole owner name, such as
  // TjaOstravaCustomizationFolders; nothing is cut off as it is for the steps.
  for (const char* owner : {"Folders", "IDTagSettings", "PrinterModels"}) {
    text += "<Object" + Attr("name", owner) + Attr("type", std::string("TjaOstravaCustomization") + owner) + ">";
    for (const TSetting& s : kFileSettings)
      if (std::string(s.Owner) == owner) text += "<Property" + Attr("name", s.Property) + Attr("value", s.Other) + "/>";
    text += "</Object>";
  }
  return text + "</Object></" + root + ">\n";
}

}  // namespace

// Ties the table to the constructors. The later tests rely on this, since they read a refused or
// uncopied value as the table's default.
TEST(Customization, FreshObjectsHoldTheTableDefaults) {
  TjaOstravaCustomizationStepList list;
  for (const TSetting& s : kStepListSettings) ExpectValue(list, s, s.Default);
  EXPECT_EQ(list.GetRestriction()->IDCount(), 0);
  TjaOstravaCustomization c;
  EXPECT_EQ(c.GetStepListList()->Count(), 0);
  for (const TSetting& s : kFileSettings) ExpectValue(c, s, s.Default);
}

// Values set by name, as the file's reader sets them.
TEST(Customization, RangedSettersKeepTheOldValueOutsideTheirRange) {
  // Expected equals Value where the setter takes it, otherwise the property's default. The pairs
  // probe the limits: MaxTilt takes 90 but refuses 4, and OffsetDistance takes 1 but refuses 1.5.
  // The first material step also refuses small amounts, 0.05 but not 0.081, whereas the second one
  // starts at 0.
  struct TCase {
    const char* Step;
    const char* Property;
    const char* Value;
    const char* Expected;
  } cases[] = {
      {"PlaneCutEarOffsetSurfaceStep", "OffsetDistance", "1.5", "0.1"},
      {"PlaneCutEarOffsetSurfaceStep", "OffsetDistance", "1", "1"},
      {"ElectronicsPlacementStep", "MaxTilt", "4", "5"},
      {"ElectronicsPlacementStep", "MaxTilt", "90", "90"},
      {"ElectronicsPlacementStep", "AlongCenterLine", "26", "0"},
      {"FilletStep", "Size", "-4", "-4"},
      {"FilletStep", "Size", "11", "2"},
      {"FilletStep", "SlideDist", "0.4", "4.5"},
      {"FilletStep", "Extend", "-0.5", "0"},
      {"SplineCutStep", "AutoPlace", "4", "12"},
      {"SplineCutStep", "Transparency", "11", "0"},
      {"RemoveArtefactsStep", "AddSelection", "4", "0"},
      {"RemoveArtefactsStep", "SelectionRadius", "-1", "2"},
      {"VentStep", "PointDragging", "11", "5"},
      {"ShellThicknessStep", "Radius", "0", "15"},
      {"ShellThicknessStep", "Radius", "50", "50"},
      {"ElectronicsPlacement2Step", "OptimalTubeLength", "-1", "4"},
      {"AddRemoveMaterialStep", "Amplitude", "0.05", "0.1"},
      {"AddRemoveMaterialStep", "Amplitude", "0.081", "0.081"},
      {"AddRemoveMaterialStep", "Amplitude", "-0.13", "0.1"},
      {"AddRemoveMaterialStep", "Amplitude", "-0.12", "-0.12"},
      {"AddRemoveMaterialStep", "Amplitude", "0.205", "0.205"},
      {"AddRemoveMaterial2Step", "Amplitude", "0.21", "0"},
      {"AddRemoveMaterial2Step", "Amplitude", "0.2", "0.2"},
  };
  for (const TCase& c : cases) {
    // A new list for each case, so that a refused value shows the default and not what an earlier
    // case left. Size is set to -4 and then to 11 in the next case; on a shared list the second
    // would read -4, not 2.
    TjaOstravaCustomizationStepList list;
    SetText(list, c.Step, c.Property, c.Value);
    // ExpectValue reads only the owner and the property from the setting, so the other two fields
    // may stay empty.
    ExpectValue(list, {c.Step, c.Property, "", ""}, c.Expected);
  }
  // The shell thickness's small amplitudes need RelativeAmplitude, which the
  // file sets first.
  for (bool relative : {true, false}) {
    TjaOstravaCustomizationStepShellThickness step;
    step.RelativeAmplitude = relative;
    // With the switch on, 3 is taken; with it off, the setter refuses it and the starting
    // amplitude of 1 remains.
    step.SetAmplitude(3);
    EXPECT_EQ(step.GetAmplitude(), relative ? 3 : 1) << relative;
    // 40 is valid in both modes and gives the next step a value to fall back on that is not the
    // default.
    step.SetAmplitude(40);
    EXPECT_EQ(step.GetAmplitude(), 40) << relative;
    // 251 is too large in both modes. The result stays 40, which shows that a refusal keeps the
    // last accepted value and does not go back to the default.
    step.SetAmplitude(251);
    EXPECT_EQ(step.GetAmplitude(), 40) << relative;
  }
  TjaOstravaCustomizationIDTagSettings tags;
  // This setter differs from the ranged ones above: after 7, a value of -3 does not leave 7 but
  // gives 0, the value at which no characters are taken from the file name.
  tags.SetNOCharFromEOFileName(7);
  tags.SetNOCharFromEOFileName(-3);
  EXPECT_EQ(tags.GetNOCharFromEOFileName(), 0);
}

TEST(Customization, IDTagTextIsTheEndOfTheOrderFileName) {
  TjaOstravaCustomizationIDTagSettings tags;
  // With the count at its default of 0 the text passed as second argument is returned unchanged.
  EXPECT_EQ(tags.GetIDTagText("any/folder/AB12345.xml", "xxxx"), "xxxx");
  tags.SetNOCharFromEOFileName(4);
  // The folder and the extension are removed before counting: "AB12345.xml" becomes "AB12345",
  // whose last four characters are "2345".
  EXPECT_EQ(tags.GetIDTagText("any/folder/AB12345.xml", "xxxx"), "2345");
  // A path with backslashes has to split as well, whatever separator the platform itself uses.
  EXPECT_EQ(tags.GetIDTagText("c:\\orders\\AB12345.xml", "xxxx"), "2345");
  // The name has four characters but seven bytes in UTF-8, so counting bytes would cut into it.
  // The next check puts a fifth character in front, which must be dropped whole.
  EXPECT_EQ(tags.GetIDTagText("any/folder/Ö1ŘŽ.xml", "xxxx"), "Ö1ŘŽ") << "characters, not bytes";
  EXPECT_EQ(tags.GetIDTagText("any/folder/ĚÖ1ŘŽ.xml", "xxxx"), "Ö1ŘŽ");
  // A count larger than the name returns the whole name, not the fallback text.
  tags.SetNOCharFromEOFileName(10);
  EXPECT_EQ(tags.GetIDTagText("any/folder/AB12345.xml", "xxxx"), "AB12345");
}

TEST(Customization, FindForOrderTakesTheFirstListInUseThatMatches) {
  // A catalogue whose model "ITE-1" belongs to category "ITE".
  TTempDir dir;
  {
    // The catalogue is written by one object and read by another, so the test depends only on what
    // the file carries.
    THearingInstrumentMaterialsFile materials;
    THearingInstrumentModel* model = materials.GetModels()->Items(materials.GetModels()->AddNew());
    model->ID = "ITE-1";
    // The link the search has to follow: an order names the model "ITE-1", while a list is
    // restricted to the category "ITE".
    model->HearingInstrumentCategoryID = "ITE";
    materials.SaveToFile(dir.File("Materials.xml"));
  }
  THearingInstrumentMaterialsFile materials;
  materials.LoadFromFile(dir.File("Materials.xml"));

  TjaOstravaCustomizationStepListList lists;
  // The list is filled before it is moved into the collection, because the local pointer is empty
  // afterwards. The order of the calls below is the order of the search.
  auto add = [&](const char* id, THearingInstrumentRestrictionCategory category, std::vector<std::string> ids,
                 bool binned) {
    auto list = std::make_unique<TjaOstravaCustomizationStepList>();
    list->ID = id;
    list->InRecycleBin = binned;
    list->GetRestriction()->SetCategory(category);
    for (const std::string& item : ids) list->GetRestriction()->AddID(item);
    lists.Add(std::move(list));
  };
  // Has no IDs and stands first, yet an order of size "M" must get "FirstM". It is therefore only
  // the fallback, and no match in its own right.
  add("DEFAULT", hircCategory, {}, false);
  // Stands before "FirstM" and matches the same size, so it would be found first if lists in the
  // recycle bin were not passed over.
  add("BinnedM", hircSize, {"M"}, true);
  add("FirstM", hircSize, {"M", "S"}, false);
  add("SecondM", hircSize, {"M"}, false);
  // The only list for size "L" is in the bin, so an order of that size falls back to "DEFAULT".
  add("BinnedL", hircSize, {"L"}, true);
  add("ITE", hircCategory, {"ITE"}, false);
  add("E1", hircFaceplateSystem, {"E1"}, false);

  struct TCase {
    const char* Type;
    const char* Size;
    const char* Electronics;
    const char* Expected;
  } cases[] = {
      {"", "M", "", "FirstM"},      {"", "S", "", "FirstM"}, {"", "L", "", "DEFAULT"},   {"ITE-1", "", "", "ITE"},
      {"CIC-1", "", "", "DEFAULT"}, {"", "", "E1", "E1"},    {"", "X", "E2", "DEFAULT"},
  };
  // One order object serves all cases; each case sets all three IDs, empty ones included, so
  // nothing carries over from the case before.
  THNItem_Ear ear;
  for (const TCase& c : cases) {
    ear.HAidTypeID = c.Type;
    ear.HAidSizeID = c.Size;
    ear.ElectronicsID = c.Electronics;
    TjaOstravaCustomizationStepList* found = lists.FindForOrder(ear, materials);
    ASSERT_NE(found, nullptr) << c.Expected;
    EXPECT_EQ(found->ID, c.Expected);
  }
  EXPECT_EQ(lists.FindByID("default"), nullptr) << "letter case counts";
  // Seven lists were added, so 7 is the first index past the end; it gives null, not an error.
  EXPECT_EQ(lists.Items(7), nullptr);
  // The fallback is found by its ID and not by its place. Once renamed, it no longer serves, and
  // an order of size "L", whose only list is in the bin, finds nothing.
  lists.Items(0)->ID = "Fallback";
  ear.HAidSizeID = "L";
  EXPECT_EQ(lists.FindForOrder(ear, materials), nullptr);
  lists.Clear();
  EXPECT_EQ(lists.Count(), 0);
}

TEST(Customization, AssignCopiesSettingsButKeepsBinAndRestriction) {
  TjaOstravaCustomizationStepList source;
  for (const TSetting& s : kStepListSettings) SetText(source, s.Owner, s.Property, s.Other);
  TjaOstravaCustomizationStepList target;
  // Gives the target a restriction ID of its own, so that a copy which cleared or replaced the
  // restriction would show.
  target.GetRestriction()->AddID("Mine");
  target.Assign(source);
  for (const TSetting& s : kStepListSettings) {
    const std::string owner = s.Owner;
    // The two things that stay with the target: the source is in the bin and restricted by size,
    // but the target keeps "False" and hircCategory. Name and ID are copied like the other
    // settings.
    const bool kept = owner == "Restriction" || std::string(s.Property) == "InRecycleBin";
    ExpectValue(target, s, kept ? s.Default : s.Other);
  }
  EXPECT_EQ(target.GetRestriction()->GetID(0), "Mine");
  // A small relative shell amplitude copies after its switch; with the
  // switch off it stays refused.
  source.GetShellThicknessStep()->RelativeAmplitude = true;
  // Accepted only because the switch was turned on just before; -5 is one of the small amplitudes.
  source.GetShellThicknessStep()->SetAmplitude(-5);
  // After the first copy the target has the switch off and an amplitude of 120. The copy must set
  // the switch before the amplitude, or -5 would be refused and 120 would remain.
  target.Assign(source);
  EXPECT_EQ(target.GetShellThicknessStep()->GetAmplitude(), -5);
  // A fillet step is not a step list. Assigning it must change nothing, so the ID copied earlier
  // is still there.
  TjaOstravaCustomizationStepFillet stray;
  target.Assign(stray);
  EXPECT_EQ(target.ID, "L1") << "other sources are ignored";
}

TEST(Customization, HandWrittenFileLoadsEveryValue) {
  TTempDir dir;
  WriteTextFile(dir.File("OstravaCustomization.xml"), HandWrittenFile());
  TjaOstravaCustomization c;
  c.LoadFromFile(dir.File("OstravaCustomization.xml"));
  // An ASSERT, because the next statement dereferences the first item.
  ASSERT_EQ(c.GetStepListList()->Count(), 1);
  TjaOstravaCustomizationStepList& list = *c.GetStepListList()->Items(0);
  for (const TSetting& s : kStepListSettings) ExpectValue(list, s, s.Other);
  EXPECT_EQ(list.GetRestriction()->IDCount(), 2);
  EXPECT_EQ(list.GetRestriction()->GetID(1), "L");
  for (const TSetting& s : kFileSettings) ExpectValue(c, s, s.Other);

  // Out-of-range values in the file leave the defaults.
  std::string text = HandWrittenFile();
  // Replaces the first occurrence and insists on finding it. If the layout of the hand-written
  // text changed, the edit would otherwise be missed and the checks would run on an unaltered
  // file.
  auto replace = [&text](const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  };
  replace("name=\"OffsetDistance\" value=\"0.5\"", "name=\"OffsetDistance\" value=\"1.5\"");
  replace("name=\"MaxTilt\" value=\"30\"", "name=\"MaxTilt\" value=\"4\"");
  // A negative count is loaded as 0, as in the direct call of the setter.
  replace("name=\"NOCharFromEOFileName\" value=\"4\"", "name=\"NOCharFromEOFileName\" value=\"-3\"");
  WriteTextFile(dir.File("Ranges.xml"), text);
  TjaOstravaCustomization ranged;
  ranged.LoadFromFile(dir.File("Ranges.xml"));
  EXPECT_FLOAT_EQ(ranged.GetStepListList()->Items(0)->GetPlaneCutEarOffsetSurfaceStep()->GetOffsetDistance(), 0.1f);
  EXPECT_EQ(ranged.GetStepListList()->Items(0)->GetElectronicsPlacementStep()->GetMaxTilt(), 5);
  EXPECT_EQ(ranged.GetIDTagSettings()->GetNOCharFromEOFileName(), 0);
}

// Each text breaks a single rule: the root's name, the version, the main object's name, the XML
// syntax, the class of a list item, the class of an owned object, or the name of an enumeration
// value.
TEST(Customization, MalformedFilesGiveClearErrors) {
  TTempDir dir;
  struct TCase {
    std::string Text;
    const char* Error;
  } cases[] = {
      {HandWrittenFile("Customisation"), "Invalid XML file identifier"},
      {HandWrittenFile("Customization", "1.1"), "Invalid XML file version"},
      {HandWrittenFile("Customization", "1.0", "Main"), "Main object not found in XML file"},
      {"<Customization version=\"1.0\"><Object name=\"MainObject\"", "Unable to load XML document ("},
      {"<Customization version=\"1.0\"><Object name=\"MainObject\" type=\"TjaOstravaCustomization\">"
       "<Object name=\"StepListList\" type=\"TjaOstravaCustomizationStepListList\"><List name=\"StepListList\">"
       "<Object type=\"TjaOstravaCustomizationStepFillet\"/></List></Object></Object></Customization>",
       "Invalid class type TjaOstravaCustomizationStepFillet"},
      {"<Customization version=\"1.0\"><Object name=\"MainObject\" type=\"TjaOstravaCustomization\">"
       "<Object name=\"Folders\" type=\"TjaOstravaCustomizationPrinterModels\"/></Object></Customization>",
       "Invalid class type TjaOstravaCustomizationPrinterModels"},
      {"<Customization version=\"1.0\"><Object name=\"MainObject\" type=\"TjaOstravaCustomization\">"
       "<Object name=\"PrinterModels\" type=\"TjaOstravaCustomizationPrinterModels\">"
       "<Property name=\"SLSRotation\" value=\"pmrSideways\"/></Object></Object></Customization>",
       "Unable to set property value pmrSideways for property SLSRotation"},
  };
  for (const TCase& c : cases) {
    WriteTextFile(dir.File("bad.xml"), c.Text);
    TjaOstravaCustomization customization;
    const std::string error = ErrorOf([&] { customization.LoadFromFile(dir.File("bad.xml")); });
    // Searching backwards from position 0 can match only at the start, so the message must begin
    // with the expected text. What follows is left open, such as the parser's own words after the
    // bracket.
    EXPECT_EQ(error.rfind(c.Error, 0), 0u) << c.Error << " | " << error;
  }
  TjaOstravaCustomization customization;
  // ErrorOf returns "(no error)" when nothing was thrown. For a missing file any message will do,
  // as long as there is one.
  EXPECT_NE(ErrorOf([&] { customization.LoadFromFile(dir.File("missing.xml")); }), "(no error)");
}

TEST(Customization, WrittenFileIsValidInTableOrderAndReadsBackEqual) {
  TTempDir dir;
  TjaOstravaCustomization c;
  // The first list keeps its defaults and the second takes the Other values. Together they show
  // that the writer leaves out no setting merely because it is at its default.
  for (int i = 0; i < 2; ++i) {
    auto list = std::make_unique<TjaOstravaCustomizationStepList>();
    if (i == 1)
      for (const TSetting& s : kStepListSettings) SetText(*list, s.Owner, s.Property, s.Other);
    // The first list is given an empty ID, which AddID ignores, so its item list is written empty;
    // the second gets one real item.
    list->GetRestriction()->AddID(i ? "M" : "");
    c.GetStepListList()->Add(std::move(list));
  }
  for (const TSetting& s : kFileSettings) SetText(c, s.Owner, s.Property, s.Other);
  const std::string file = dir.File("OstravaCustomization.xml");
  c.SaveToFile(file);

  // Without xmllint the test fails here; it is not skipped.
  ASSERT_TRUE(testsupport::HaveTool("xmllint"));
  // An exit code of 0 means the file is well-formed. Names and order are checked separately below.
  EXPECT_EQ(std::system(("xmllint --noout '" + file + "'").c_str()), 0);
  // The element names and property names in document order, by ElementTree.
  const std::string script = dir.File("order.py");
  // Prints one line for each property, named object, list and list item, depth first. List items
  // are walked with an empty owner, so a step list's own name comes out as ".Name" and a
  // restriction item's value as ".Value".
  WriteTextFile(script,
                "import sys, xml.etree.ElementTree as ET\n"
                "root = ET.parse(sys.argv[1]).getroot()\n"
                "print(root.tag, root.get('version'))\n"
                "main = root.find('Object')\n"
                "print(main.get('name'), main.get('type'))\n"
                "def walk(node, owner):\n"
                "    for child in node:\n"
                "        if child.tag == 'Property':\n"
                "            print(owner + '.' + child.get('name'))\n"
                "        elif child.tag == 'Object' and child.get('name'):\n"
                "            print('[' + child.get('name') + ':' + child.get('type') + ']')\n"
                "            walk(child, child.get('name'))\n"
                "        elif child.tag == 'List':\n"
                "            print('<' + child.get('name') + '>')\n"
                "            for item in child:\n"
                "                print('item ' + item.get('type'))\n"
                "                walk(item, '')\n"
                "walk(main, '')\n");
  const std::string printed = testsupport::RunCommand("/usr/bin/python3 '" + script + "' '" + file + "'");
  std::string expected = "Customization 1.0\nMainObject TjaOstravaCustomization\n";
  expected += "[StepListList:TjaOstravaCustomizationStepListList]\n<StepListList>\n";
  for (int i = 0; i < 2; ++i) {
    expected += "item TjaOstravaCustomizationStepList\n";
    std::string owner = "";
    for (const TSetting& s : kStepListSettings) {
      // The owner starts empty for each list, so the first three settings get no object line, just
      // as the script prints them.
      if (owner != s.Owner) {
        owner = s.Owner;
        const std::string type = owner == "Restriction"
                                     ? std::string("THearingInstrumentRestriction")
                                     : "TjaOstravaCustomizationStep" + owner.substr(0, owner.size() - 4);
        expected += "[" + owner + ":" + type + "]\n";
      }
      expected += owner + "." + s.Property + "\n";
    }
    // The first list's empty restriction item was never added.
    expected += i ? "<Items>\nitem TvoWideStringClass\n.Value\n" : "<Items>\n";
  }
  std::string owner = "";
  for (const TSetting& s : kFileSettings) {
    if (owner != s.Owner) {
      owner = s.Owner;
      expected += "[" + owner + ":TjaOstravaCustomization" + owner + "]\n";
    }
    expected += owner + "." + s.Property + "\n";
  }
  // One comparison of the whole text, so a setting that is missing, added or out of order makes it
  // fail.
  EXPECT_EQ(printed, expected);

  TjaOstravaCustomization back;
  back.LoadFromFile(file);
  EXPECT_EQ(Values(back), Values(c));
  ASSERT_EQ(back.GetStepListList()->Count(), 2);
  EXPECT_EQ(back.GetStepListList()->Items(1)->GetRestriction()->GetID(0), "M");
}

namespace {

// A Custom.xml with a default ShowTabs entry, one per size and one per
// electronics; ActivatedFeatures entries of which the size one finds the
// size list and the other (a second size) makes a list of its own; the
// ID-tag setting, folders and printer rotations.
std::string OlderCustomFile() {
  // The three properties of one older entry: what kind of reference it is, which ID it refers to,
  // and the one flag that is switched on. Flags that are not written have to come out as off after
  // the import.
  auto tabs = [](const char* type, const char* ref, const char* flag) {
    return Prop("IDReferenceType", type) + Prop("RefID", ref) + Prop(flag, "True");
  };
  return CustomFile(
      VersionedText("ShowTabsList", "1.1",
                    El("DefaultShowTabs", tabs("idrt_default", "", "ShowAdvInVent")) +
                        El("ShowTabs", tabs("idrt_HASize", "M", "ShowAdvInCanalFillet")) +
                        El("ShowTabs", tabs("idrt_Electronics", "E1", "ShowAdvInFinalElecPlacement"))) +
      VersionedText("ActivatedFeaturesList", "1.1",
                    El("DefaultActivatedFeatures", tabs("idrt_default", "", "DisableShell")) +
                        El("ActivatedFeatures", tabs("idrt_HASize", "M", "DisableSplineCut")) +
                        El("ActivatedFeatures", tabs("idrt_HASize", "XL", "DisableRemoveArtefacts"))) +
      VersionedText("IDTagSettings", "1.0", Prop("NOCharFromEOFilename", "5")) +
      VersionedText("CustomFolders", "1.1",
                    Prop("LoadImpressionDir", "c:\\Impressions\\") + Prop("SaveDir", "c:\\Shells\\") +
                        Prop("SavePrintModelDir", "c:\\Print\\")) +
      VersionedText("SLASLSModels", "1.1",
                    Prop("SLARotation", "VerticalTransducerExit") + Prop("SLSRotation", "HorizontalFaceplate")));
}

}  // namespace

TEST(Customization, ImportOfAnOlderCustomFile) {
  TTempDir dir;
  WriteTextFile(dir.File("Custom.xml"), OlderCustomFile());
  TjaOstravaCustomization c;
  // Takes the number 0 in advance, so the imported lists must start at "P_CustomizeSteps_1" and
  // not repeat an ID.
  auto existing = std::make_unique<TjaOstravaCustomizationStepList>();
  existing->ID = "P_CustomizeSteps_0";
  c.GetStepListList()->Add(std::move(existing));
  TCustomXMLImportFolders source;
  // The folder is given with its closing slash; Custom.xml lies directly in it.
  source.ShellFolder = dir.Path().string() + "/";
  source.IDPrefix = "P";
  c.ImportCustomXML(source, "c:\\Panel\\");

  // A reference into the customization, not a copy, so it also shows the lists added by the second
  // import below.
  const TjaOstravaCustomizationStepListList& lists = *c.GetStepListList();
  std::vector<std::string> ids;
  for (int32_t i = 0; i < lists.Count(); ++i) ids.push_back(lists.Items(i)->ID);
  // The existing list stays first, then come the default and the two ShowTabs entries in file
  // order. The last is the list made for size "XL", which only the activated features mention.
  EXPECT_EQ(ids, (std::vector<std::string>{"P_CustomizeSteps_0", "DEFAULT", "P_CustomizeSteps_1", "P_CustomizeSteps_2",
                                           "P_CustomizeSteps_3"}));
  const TjaOstravaCustomizationStepList& def = *lists.Items(1);
  const TjaOstravaCustomizationStepList& size = *lists.Items(2);
  const TjaOstravaCustomizationStepList& electronics = *lists.Items(3);
  const TjaOstravaCustomizationStepList& extra = *lists.Items(4);
  EXPECT_TRUE(def.GetVentStep()->ShowAdvanced);
  EXPECT_FALSE(def.GetFilletStep()->ShowAdvanced);
  EXPECT_TRUE(def.GetShellThicknessStep()->Hidden) << "the default activated features find the default list";
  EXPECT_EQ(def.GetRestriction()->GetCategory(), hircCategory);
  EXPECT_EQ(def.GetRestriction()->IDCount(), 0);
  EXPECT_TRUE(size.GetFilletStep()->ShowAdvanced);
  // A new step list has this flag at "True" by the settings table, so "False" shows that the
  // import writes the flags the file leaves out.
  EXPECT_FALSE(size.GetVentStep()->ShowAdvanced) << "a new list's own settings, not the default's";
  // The "M" entry of the activated features was merged into the list made from the "M" entry of
  // ShowTabs, so this list has the settings of both.
  EXPECT_TRUE(size.GetSplineCutStep()->Hidden);
  EXPECT_FALSE(size.GetShellThicknessStep()->Hidden);
  EXPECT_EQ(size.GetRestriction()->GetCategory(), hircSize);
  EXPECT_EQ(size.GetRestriction()->GetID(0), "M");
  EXPECT_TRUE(electronics.GetElectronicsPlacement2Step()->ShowAdvanced);
  // The reference kinds map to restriction categories: electronics to hircFaceplateSystem, size to
  // hircSize, and the default to hircCategory without an ID.
  EXPECT_EQ(electronics.GetRestriction()->GetCategory(), hircFaceplateSystem);
  EXPECT_EQ(electronics.GetRestriction()->GetID(0), "E1");
  EXPECT_TRUE(extra.GetRemoveArtefactsStep()->Hidden);
  EXPECT_FALSE(extra.GetRemoveArtefactsStep()->ShowAdvanced);
  EXPECT_EQ(extra.GetRestriction()->GetCategory(), hircSize);
  EXPECT_EQ(extra.GetRestriction()->GetID(0), "XL");
  for (int32_t i = 0; i < lists.Count(); ++i)
    EXPECT_EQ(lists.Items(i)->GetFileFeatureStep()->FileName, "c:\\Impressions\\") << "every list, old and new";
  EXPECT_EQ(c.GetIDTagSettings()->GetNOCharFromEOFileName(), 5);
  EXPECT_EQ(c.GetFolders()->Save, "c:\\Shells\\");
  EXPECT_EQ(c.GetFolders()->SavePrinterModel, "c:\\Print\\");
  EXPECT_EQ(c.GetFolders()->ControlPanel, "c:\\Panel\\");
  // The older file writes the rotation without the "pmr" prefix, so "VerticalTransducerExit" must
  // become pmrVerticalTransducerExit.
  EXPECT_EQ(c.GetPrinterModels()->SLARotation, pmrVerticalTransducerExit);
  EXPECT_EQ(c.GetPrinterModels()->SLSRotation, pmrHorizontalFaceplate);

  // Imported again: the default entry is skipped now that "DEFAULT" exists.
  c.ImportCustomXML(source, "c:\\Panel\\");
  // Five lists plus three new ones, for "M", "E1" and "XL". Only the default is recognised from
  // the first import; the others are added again under new numbers, from 4 on.
  EXPECT_EQ(lists.Count(), 8);
  EXPECT_EQ(lists.Items(5)->ID, "P_CustomizeSteps_4");
}

// The folder exists but holds no Custom.xml. The first call adds "DEFAULT" and ignores even the
// control panel folder passed in; the second finds that list and leaves the count at 1.
TEST(Customization, ImportWithoutCustomFileOnlyAddsAMissingDefault) {
  TTempDir dir;
  TCustomXMLImportFolders source;
  source.ShellFolder = dir.Path().string() + "/";
  source.IDPrefix = "P";
  TjaOstravaCustomization c;
  c.ImportCustomXML(source, "c:\\Panel\\");
  ASSERT_EQ(c.GetStepListList()->Count(), 1);
  EXPECT_EQ(c.GetStepListList()->Items(0)->ID, "DEFAULT");
  EXPECT_EQ(c.GetStepListList()->Items(0)->Name, "");
  EXPECT_EQ(c.GetFolders()->ControlPanel, "") << "nothing else is taken";
  c.ImportCustomXML(source, "c:\\Panel\\");
  EXPECT_EQ(c.GetStepListList()->Count(), 1);
}
