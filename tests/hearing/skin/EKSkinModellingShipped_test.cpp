// The hearing-shell edition's shipped files: well-formed XML by xmllint,
// read back through the program's own readers, the order's choices present
// in the materials file, and the models it names closed (admesh).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/util/FileUtils.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/data/wyInterfaceTo2DProfilesXMLUnit.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "hearing/orders/HollinOrderFileUnit.h"
#include "hearing/placement/voTemplatePlacementInformation.h"
#include "hearing/shell/jaCustomizationUnit.h"
#include "hearing/skin/EKSkinModellingShippedFiles.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

// Writes the whole set of shipped files into a temporary folder of its own for each fixture test,
// then judges them twice. The first test walks the returned names and hands the files to outside
// tools, turning the VRML templates into STL on the way. The second loads files by fixed names
// through the program's readers and follows references from one to the next: the default order's
// IDs into the materials, the faceplate system to its model on disk. The last test needs no files,
// as it checks only how the materials path is put together from the control panel folder and the
// program folder.
class ModellingShippedFiles : public ::testing::Test {
 protected:
  // The writer gets the folder with its closing slash. The names it returns are relative to that
  // folder, so they must go through File() before use.
  void SetUp() override { written = WriteModellingShippedFiles(dir.Path().string() + "/"); }
  std::string File(const std::string& name) const { return dir.Path().string() + "/" + name; }
  TTempDir dir;
  std::vector<std::string> written;
};

TEST_F(ModellingShippedFiles, EveryXMLFileIsWellFormedAndEveryModelClosed) {
  const bool xmllint = testsupport::HaveTool("xmllint");
  const bool admesh = testsupport::HaveTool("admesh");
  // Skipping here also passes over the file counts at the end, so a machine without the tools
  // reports a skip and not a pass.
  if (!xmllint || !admesh) GTEST_SKIP() << "xmllint and admesh are needed";
  int xml = 0;
  int stl = 0;
  int wrl = 0;
  for (const std::string& name : written) {
    if (name.ends_with(".txt")) continue;  // plain lists, read by the step rules
    std::string path = File(name);
    if (name.ends_with(".wrl")) {
      // The templates through the VRML reader, then closed as STL.
      ++wrl;
      TSysModel model;
      model.LoadFromVRML(path, nullptr, 0, 100);
      // No result of the load is looked at, so the facet count is what shows that the template was
      // really read.
      EXPECT_GT(model.Facets.Count, 1000) << name;
      // Only the path moves on to the converted copy. The name still ends in .wrl, so the file
      // falls into the STL branch below and is checked and counted there as well.
      path = File(name + ".stl");
      model.SaveToSTLFile(path, nullptr);
    }
    if (name.ends_with(".xml")) {
      ++xml;
      // The quotes keep the path one shell argument, and --nonet stops xmllint from fetching
      // anything over the network. Exit status 0 means that the file parsed.
      EXPECT_EQ(std::system(("xmllint --noout --nonet '" + path + "' 2>/dev/null").c_str()), 0) << name;
    } else {
      ++stl;
      const std::string report = testsupport::RunCommand("admesh '" + path + "'");
      // One part means a single connected shell. admesh repairs what it reads and reports the
      // repairs, so the counts below must be 0 for the file itself to be closed and consistently
      // oriented.
      EXPECT_EQ(testsupport::NumberAfter(report, "Number of parts"), 1) << name << report;
      EXPECT_EQ(testsupport::NumberAfter(report, "Total disconnected facets"), 0) << name << report;
      EXPECT_EQ(testsupport::NumberAfter(report, "Edges fixed"), 0) << name << report;
      EXPECT_EQ(testsupport::NumberAfter(report, "Backwards edges"), 0) << name << report;
      EXPECT_EQ(testsupport::NumberAfter(report, "Normals fixed"), 0) << name << report;
    }
  }
  EXPECT_EQ(xml, 5);
  // The four converted templates are included: 10 shipped STL files + 4 from VRML = 14.
  EXPECT_EQ(stl, 14);
  EXPECT_EQ(wrl, 4);
}

TEST_F(ModellingShippedFiles, TheFilesReadThroughTheProgramsReaders) {
  THearingInstrumentMaterialsFile materials;
  materials.LoadFromFile(File("Settings/Materials.xml"));
  EXPECT_EQ(materials.GetModels()->Count(), 1);
  // Paths inside the settings keep backslashes, while the test opens the same files on disk with
  // forward slashes.
  EXPECT_EQ(materials.GetFaceplateSystems()->Last()->GetSTLDir(), "Settings\\Faceplates\\FPS1\\");
  ASSERT_EQ(materials.GetStepVents()->Count(), 1);
  auto* cad = dynamic_cast<TsvgtSVGeometryCADFileData*>(materials.GetStepVents()->Last()->Geometry.get());
  ASSERT_NE(cad, nullptr);
  EXPECT_EQ(cad->FileName, "Settings\\StepVents\\StepVent.stl");
  // The getters return different list types, and a braced list in a range-for needs one element
  // type, hence the casts to the common base.
  for (TBaseMaterialList* list : {static_cast<TBaseMaterialList*>(materials.GetTipFittings()),
                                  static_cast<TBaseMaterialList*>(materials.GetTemplateOffset()),
                                  static_cast<TBaseMaterialList*>(materials.GetLoftParameters()),
                                  static_cast<TBaseMaterialList*>(materials.GetOverlays()),
                                  static_cast<TBaseMaterialList*>(materials.GetWaxGuards())})
    EXPECT_EQ(list->Count(), 1) << list->GetCaption(true);

  THNItem_Ear ear;
  THNItem_Journal journal;
  THNItemList_EarOptionalComponent optional;
  THNItem_Clinic clinic;
  THNItem_Person person;
  // Fatal on failure, because the catalogue lookups below use the IDs that this call fills in.
  ASSERT_TRUE(ReadOrderFile(File("OstravaDefaultOrder.xml"), &ear, &journal, &optional, &clinic, &person));
  EXPECT_EQ(ear.ModelTree, "ModellingTree.qvm");
  // Every choice of the default order is in the shipped catalogue.
  EXPECT_NE(materials.GetModels()->FindByID(ear.HAidTypeID), nullptr);
  EXPECT_NE(materials.GetSizes()->FindByID(ear.HAidSizeID), nullptr);
  EXPECT_NE(materials.GetFaceplateSystems()->FindByID(ear.ElectronicsID), nullptr);
  EXPECT_NE(materials.GetTransducers()->FindByID(ear.PhoneID), nullptr);
  EXPECT_NE(materials.GetWaxGuards()->FindByID(ear.WaxID), nullptr);
  EXPECT_NE(materials.GetVents()->FindByID(ear.VentID), nullptr);
  // The default order is a full concha: its loft asks for two splines, and
  // its faceplate system has the full top the selection then loads, whose
  // name makes the shell style a full concha.
  TLoftParameters* loft = materials.GetLoftParameters()->FindForOrder(ear, materials);
  ASSERT_NE(loft, nullptr);
  EXPECT_EQ(loft->LoftMethod, hilm_TwoSplines);
  auto* system = dynamic_cast<TFaceplateSystem*>(materials.GetFaceplateSystems()->FindByID(ear.ElectronicsID));
  ASSERT_NE(system, nullptr);
  const std::string full = system->FaceplateFullFile();
  EXPECT_EQ(full, "Settings\\Faceplates\\FPS1\\FaceplateFull.stl");
  EXPECT_TRUE(FileExists(File("Settings/Faceplates/FPS1/FaceplateFull.stl")));
  EXPECT_EQ(TekSkinModelling::ShellStyleOfFileName(full), 2);

  TjaOstravaCustomization customization;
  customization.LoadFromFile(File("OstravaCustomization.xml"));
  EXPECT_NE(customization.GetStepListList()->FindByID("DEFAULT"), nullptr);
  EXPECT_EQ(customization.GetFolders()->ControlPanel, "");
  // File("") is the temporary folder with its closing slash and stands in for the program folder.
  EXPECT_EQ(ModellingMaterialsFileName(customization, File("")), File("Settings/Materials.xml"));

  TvoTemplatePlacementInformation placement;
  placement.LoadFromFile(File("TemplatePlacement.xml"));
  EXPECT_EQ(placement.Count(), 3);
  for (const char* name : {"Canal", "Half Concha", "Full Concha"}) EXPECT_NE(placement.FindItem(name), nullptr);
  // Column 3 holds the translation, so [1][3] is the shift along Y.
  EXPECT_FLOAT_EQ(placement.FindItem("Canal")->Transducer[1][3], 9.0f);

  T2DProfilesXML profiles(File("Primitives2D_Vent.xml"));
  EXPECT_EQ(profiles.LoadError(), "");
  const std::vector<std::string> names = ModellingVentContourNames();
  // Together with the lookups below, the equal count rules out an extra profile, as long as the
  // listed names differ.
  EXPECT_EQ(profiles.Count(), static_cast<int32_t>(names.size()));
  for (const std::string& name : names) {
    const T2DProfileItem* profile = profiles.FindProfile(name);
    ASSERT_NE(profile, nullptr) << name;
    EXPECT_TRUE(profile->Closed);
    EXPECT_EQ(profile->PointCount(), 24);
  }
  // The offset template carries its curves.
  TSysModel offset;
  offset.LoadFromVRML(File("TemplateOffsetTemplate.wrl"), nullptr, 0, 100);
  EXPECT_NE(offset.Splines->FindByName("Ring"), nullptr);
  EXPECT_NE(offset.Splines->FindByName("CenterLineDot"), nullptr);

  // The vent form's default contours, inner diameter 1.6.
  const T2DProfileItem* inner = profiles.FindProfile("Inner D shape D1.6");
  const T2DProfileItem* outer = profiles.FindProfile("Outer Elliptical rotate D1.6");
  ASSERT_TRUE(inner && outer);
  // The inner diameter 1.6 gives a radius of 0.8, reached on the X axis. The outer contour starts
  // on the Y axis at 1.6, twice that radius.
  EXPECT_NEAR(inner->GetPoint(0)->X, 0.8f, 1e-5f);
  EXPECT_NEAR(outer->GetPoint(0)->Y, 1.6f, 1e-5f) << "rotated: the first point on the Y axis";
}

TEST(ModellingMaterialsFile, TheControlPanelFolderIsResolvedAgainstTheProgramFolderWhenRelative) {
  // A drive letter maps to this root: "c:\Quorin\Panel\" loses "c:\", its backslashes turn into
  // slashes, and the rest is appended. The root must therefore end in a separator.
  const std::string root = GetDataRootDir();
  struct TCase {
    const char* ControlPanel;
    std::string File;
  };
  const TCase cases[] = {
      {"", "/prog/Settings/Materials.xml"},
      {"Panel\\", "/prog/Panel/Settings/Materials.xml"},
      {"Panel/Lab", "/prog/Panel/Lab/Settings/Materials.xml"},
      {"/opt/panel", "/opt/panel/Settings/Materials.xml"},
      {"c:\\Quorin\\Panel\\", root + "Quorin/Panel/Settings/Materials.xml"},
  };
  for (const TCase& c : cases) {
    TjaOstravaCustomization customization;
    customization.GetFolders()->ControlPanel = c.ControlPanel;
    EXPECT_EQ(ModellingMaterialsFileName(customization, "/prog/"), c.File) << c.ControlPanel;
  }
}

}  // namespace
