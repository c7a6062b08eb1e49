// The reflectance forms: the calculation on a ball seen by two calibrated
// cameras under three flat lights, its definition file read back by the
// material form, the material form's rebuild, Load and Update, and the tree
// file's warning for both kinds.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <fstream>
#include <string>
#include <vector>

#include "features/FeatureUIService.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/SFileFeatureBaseFormUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/voBRDFUtilUnit.h"
#include "platform/Exceptions.h"
#include "platform/Picture.h"
#include "production/BRDFDefinitionFileUnit.h"
#include "production/qt/OBRDFMaterialFeatureFormUnit.h"
#include "production/qt/OCalculateBRDFFeatureFormUnit.h"
#include "production/qt/RegisteredPictureListQt.h"
#include "tests/editing/qt/EditingFormFixtures.h"
#include "tests/production/LightCalibrationFixtures.h"
#include "view/qt/ValueEdits.h"

namespace {

// Writes a picture of a single colour, storing each pixel as blue, green, red, the order of the
// arguments. Only 24-bit pictures are filled: for another depth the three colour arguments are
// ignored and the pixels stay as the constructor left them, which is enough for a test that only
// needs a file of the wrong depth.
void SaveFlatBRDFPicture(const std::string& file, int w, int h, uint8_t b, uint8_t g, uint8_t r, int bits = 24) {
  TPicture p(w, h, bits);
  if (bits == 24)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* px = p.ScanLine(y) + 3 * x;
        px[0] = b;
        px[1] = g;
        px[2] = r;
      }
  p.SaveToFile(file);
}

// Prepares a document holding the ball and replaces the three file dialogs with functions that
// answer from the fixture's fields, so button handlers run without a window. Tests insert their
// forms under the node and set the matching answer before each click.
class BRDFFormsTest : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    RegisterBRDFMaterialForm();
    RegisterCalculateBRDFForm();
    TDocumentFormTest::SetUp();
    // The replacement reads the field when the dialog is asked for, not when it is installed, so a
    // test may fill it at any time before the click. An empty list answers false, like a cancelled
    // dialog; the two model dialogs below treat an empty name the same way.
    previousPictures = SetPictureOpenDialog([this](bool, std::vector<std::string>& files) {
      files = picked;
      return !picked.empty();
    });
    previousOpen =
        SetModelOpenDialog([this](const std::string&, const std::string&, const std::string&, std::string& file) {
          file = openAnswer;
          return !file.empty();
        });
    previousSave =
        SetModelSaveDialog([this](const std::string&, const std::string&, const std::string&, std::string& file) {
          file = saveAnswer;
          return !file.empty();
        });
    // The light scene's ball, where its two cameras look.
    TSysModel ball;
    meshfix::MakeSphere(ball, 2);
    // Scales the ball by 22.5 about the origin and then lifts it by 28.5 in Y: a vertex at (0, 1,
    // 0) goes to (0, 51, 0). X is only scaled, so its sign still tells the side towards the
    // cameras from the far side, which the colour checks rely on.
    for (TSysVertex* v : ball.Vertices) v->SetPosition({v->X * 22.5f, 28.5f + v->Y * 22.5f, v->Z * 22.5f});
    // The vertices were moved directly, so the normals are worked out again before the mesh is
    // saved.
    ball.RecalcNormals(nullptr, true, true);
    ball.SaveToSTLFile(dir.File("ball.stl"), nullptr);
    node = OpenFile(dir.File("ball.stl"));
  }
  void TearDown() override {
    // The installed functions hold a pointer to this fixture, so they must be replaced before it
    // is destroyed.
    SetPictureOpenDialog(previousPictures);
    SetModelOpenDialog(previousOpen);
    SetModelSaveDialog(previousSave);
    TDocumentFormTest::TearDown();
  }

  // Three pictures of camera 0 (lights 0, 1, 2), one of camera 1 (light 0),
  // the six light maps and the calibration.
  void SetUpCalculation(TOCalculateBRDFFeatureForm& form) {
    // One row per light, in blue, green, red order: light 0 gives red 120, green 90, blue 60. The
    // rows differ, so the three lights do not look alike to the calculation.
    const uint8_t colour[3][3] = {{60, 90, 120}, {100, 70, 50}, {40, 160, 80}};
    picked.clear();
    for (int l = 0; l < 3; ++l) {
      picked.push_back(dir.File("_0_" + std::to_string(l) + "_0_0_RGB.bmp"));
      SaveFlatBRDFPicture(picked.back(), 1280, 1024, colour[l][0], colour[l][1], colour[l][2]);
    }
    picked.push_back(dir.File("_1_9_0_0_RGB.bmp"));
    SaveFlatBRDFPicture(picked.back(), 1280, 1024, 90, 90, 90);
    // This name is offered to the form but no file is written for it; the list must turn it down
    // because its base name lacks RGB, leaving four of the five.
    picked.push_back(dir.File("_0_9_0_0_other.bmp"));
    form.Pictures().BtnAddClick();
    ASSERT_EQ(form.ListBox->count(), 4) << "only base names holding RGB";
    for (int l = 1; l < 3; ++l) {
      // Clearing first keeps the light change to one picture. The handlers are called directly, in
      // the order a user would cause them: select, click, enter the light, confirm. Items 0 and 3
      // are left out because they are meant to stay on light 0.
      form.ListBox->clearSelection();
      form.ListBox->item(l)->setSelected(true);
      form.Pictures().ListBoxClick();
      form.EditLight->SetValue(l);
      form.Pictures().HandleLightChange();
    }
    for (int l = 0; l < 3; ++l) {
      const std::string d = dir.File("diffuse" + std::to_string(l) + ".bmp");
      const std::string s = dir.File("specular" + std::to_string(l) + ".bmp");
      // The maps differ from light to light: diffuse blue runs 150, 130, 110 while red runs 100,
      // 120, 140, and specular green runs 80, 90, 100.
      SaveFlatBRDFPicture(d, 64, 32, static_cast<uint8_t>(150 - 20 * l), 120, static_cast<uint8_t>(100 + 20 * l));
      SaveFlatBRDFPicture(s, 64, 32, 90, static_cast<uint8_t>(80 + 10 * l), 100);
      form.EditLightDiffuse[l]->setText(QString::fromStdString(d));
      form.EditLightSpecular[l]->setText(QString::fromStdString(s));
    }
    form.EditCalibrationFile->setText(QString::fromStdString(scene.calibrationFile));
  }

  lightfix::TLightScene scene;
  std::vector<std::string> picked;
  // Answers for the open and save dialogs; while empty, the dialog counts as cancelled.
  std::string openAnswer, saveAnswer;
  TPictureOpenDialog previousPictures;
  TModelOpenDialog previousOpen;
  TModelSaveDialog previousSave;
  TFeatureTreeItem* node = nullptr;
};

}  // namespace

// Takes one calculation form through refused input, a successful run and a failing one, and in
// between passes its saved file to a material form. The output pointer is fetched once and used
// throughout, so a rebuild has to refill that model rather than replace it.
TEST_F(BRDFFormsTest, CalculationGivesEveryFacetAMaterialAndItsFileReadsBack) {
  auto* form = Insert<TOCalculateBRDFFeatureForm>(afOCalculateBRDF, node);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle().toStdString(), "Calculate BRDF");
  ASSERT_GE(form->TC1->count(), 3);
  EXPECT_EQ(form->TC1->tabText(0).toStdString(), "Images");
  EXPECT_EQ(form->TC1->tabText(1).toStdString(), "Setup");
  EXPECT_EQ(form->TC1->tabText(2).toStdString(), "General");
  EXPECT_EQ(form->LabelRotation->text().toStdString(), "0 degrees.");
  // Nothing is listed or selected yet, so there is no picture to remove or to give a light.
  EXPECT_FALSE(form->BtnRemove->isEnabled());
  EXPECT_FALSE(form->EditLight->isEnabled());
  SetUpCalculation(*form);
  TSysModel* output = form->GetOutputModel();
  ASSERT_NE(output, nullptr);

  {
    SCOPED_TRACE("a missing light map: nothing happens, nothing is said");
    const QString kept = form->EditLightSpecular[2]->text();
    form->EditLightSpecular[2]->setText(QString::fromStdString(dir.File("none.bmp")));
    // Taken just before the rebuild, so the comparison shows that a refused calculation leaves the
    // state as it was, not merely that it did not succeed.
    const TRebuildState state = GetFeatureInterface(form)->GetState();
    form->Rebuild();
    EXPECT_EQ(GetFeatureInterface(form)->GetState(), state);
    EXPECT_FALSE(output->HasFacetBRDFs());
    EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
    // The good map goes back before the calibration file is taken away, so each refusal has a
    // single cause.
    form->EditLightSpecular[2]->setText(kept);
    const QString calibration = form->EditCalibrationFile->text();
    form->EditCalibrationFile->setText(QString::fromStdString(dir.File("none.xml")));
    form->Rebuild();
    EXPECT_FALSE(output->HasFacetBRDFs()) << "nor without the calibration file";
    EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
    form->EditCalibrationFile->setText(calibration);
  }
  editfix::SaveShot(*form, "calculate_brdf_images.png");
  form->TC1->setCurrentIndex(1);
  editfix::SaveShot(*form, "calculate_brdf_setup.png");

  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_GE(form->RefractiveIndex(), 1.0);
  EXPECT_LE(form->RefractiveIndex(), 2.0);
  // The colour expected on vertices no camera sees: 255 * (1 - Ks), rounded, in all three
  // channels. With Ks = 0.2 that is 204, or 0xCC, packed below as 0xCCCCCC. Ks has to lie between
  // 0 and 1 for the value to fit its byte.
  const uint32_t grey = static_cast<uint32_t>(std::nearbyint(255 * (1 - form->Ks())));
  int facing = 0, away = 0;
  for (TSysFacet* f : output->Facets) {
    const TSysBRDF* b = output->GetFacetBRDF(f);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->ParameterA, 20.0f);
    EXPECT_FLOAT_EQ(b->RefractiveIndex, static_cast<float>(form->RefractiveIndex()));
  }
  for (TSysVertex* v : output->Vertices) {
    EXPECT_EQ(v->LinkTarget, nullptr) << "the records are gone";
    // The cameras stand at +X; the far side faces neither.
    if (v->X < -5) {
      ++away;
      // The mask drops the top byte, so only the three colour channels are compared.
      EXPECT_EQ(v->VertexColor & 0xFFFFFFu, grey | grey << 8 | grey << 16);
    } else if (v->X > 15 && (v->VertexColor & 0xFFFFFFu) != (grey | grey << 8 | grey << 16)) {
      // Counted only when the colour differs from the grey; a vertex beyond 15 that stayed grey is
      // tolerated. The band from -5 to 15 is not judged at all, since visibility near the rim is
      // uncertain.
      ++facing;
    }
  }
  // Without a minimum count, the far side's colour check would also pass on a mesh with no
  // vertices there.
  EXPECT_GT(away, 10) << output->Vertices.Count << " vertices";
  EXPECT_GT(facing, 10) << "the seen side took colours of its own";

  saveAnswer = dir.File("ball_brdf.txt");
  form->BtnSaveClick();
  auto* material = Insert<TOBRDFMaterialFeatureForm>(afOBRDFMaterial, GetFeatureInterface(form)->GetTreeItem());
  ASSERT_NE(material, nullptr);
  // The rebuild has to come before the load: a later rebuild would discard the corner colours read
  // from the file.
  material->Rebuild();
  ASSERT_TRUE(material->GetRebuildSucceeded()) << messages.LastText();
  material->LoadDefinitionFile(saveAnswer);
  TSysModel* shown = material->GetOutputModel();
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(shown->Facets.Count, output->Facets.Count);
  // The shine edit now shows the 20 that the calculation stored as ParameterA, so the value
  // travelled through the file.
  EXPECT_EQ(material->shine->GetValue(), 20);
  // Both models are compared as definition text, which covers everything the file format holds in
  // one check.
  EXPECT_EQ(BRDFDefinitionText(*shown), BRDFDefinitionText(*output)) << "the same corner colours";

  {
    SCOPED_TRACE("a light map of another bit depth");
    SaveFlatBRDFPicture(dir.File("grey.bmp"), 16, 16, 0, 0, 0, 8);
    // Unlike a missing map, which is passed over in silence, a map that exists with the wrong
    // depth makes the rebuild fail with a message.
    form->EditLightDiffuse[1]->setText(QString::fromStdString(dir.File("grey.bmp")));
    form->Rebuild();
    EXPECT_FALSE(form->GetRebuildSucceeded());
    EXPECT_NE(messages.LastText().find("Unable to calculate BRDF (Bitmap not 24 bit)"), std::string::npos)
        << messages.LastText();
    // The failing path must clear the vertex links as well, just as the successful one does.
    for (TSysVertex* v : output->Vertices) ASSERT_EQ(v->LinkTarget, nullptr);
  }
}

// Follows the settings on their two ways into the facets: a rebuild starts the materials afresh
// from the edits, while Load reads corner colours from a file and then applies the settings
// without losing them. Later blocks depend on values left by earlier ones, so their order matters.
TEST_F(BRDFFormsTest, MaterialFormAppliesItsSettingsAndLoadsAFile) {
  auto* form = Insert<TOBRDFMaterialFeatureForm>(afOBRDFMaterial, node);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle().toStdString(), "BRDF Material");
  EXPECT_EQ(form->shine->GetValue(), 50);
  EXPECT_EQ(form->phongconst->GetValue(), 1);
  EXPECT_EQ(form->mu->GetValue(), 2);
  EXPECT_EQ(TOBRDFMaterialFeatureForm::PanelColor(form->PanelLight), RGBColor(255, 255, 255));
  EXPECT_EQ(TOBRDFMaterialFeatureForm::PanelColor(form->PanelAmbient), 0);
  editfix::SaveShot(*form, "brdf_material.png");
  TSysModel* output = form->GetOutputModel();
  ASSERT_NE(output, nullptr);

  form->shine->SetValue(30);
  form->mu->SetValue(1.25);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(output->VertexProgramFlags, 17u);
  ASSERT_EQ(output->BRDFDefinitions().size(), 1u);
  EXPECT_EQ(output->BRDFDefinitions()[0]->Kind, 4);
  EXPECT_FALSE(GlobalBaseProperty().UseAcceleration) << "the switch is off again";
  for (TSysFacet* f : output->Facets) {
    const TSysBRDF* b = output->GetFacetBRDF(f);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->ParameterA, 30.0f);
    // 1.25 has an exact binary form, so plain equality holds even after narrowing to float.
    EXPECT_EQ(b->RefractiveIndex, 1.25f);
  }

  // A file written from the output with colours of its own.
  TSysModel coloured;
  coloured.Assign(*output);
  int i = 0;
  for (TSysFacet* f : coloured.Facets) {
    auto b = std::make_unique<TSysBRDF>();
    // The counter runs over all corners, so neighbours get different values: corner 2 of the
    // second facet has i = 5 and X = 0.005. The remainder keeps X below 1, starting again from 0
    // at corner 997. A shift in reading order would therefore show in the text comparison.
    for (int k = 0; k < 3; ++k, ++i) b->CornerVectors1[k] = {0.001f * static_cast<float>(i % 997), 0.5f, 0.25f};
    b->ParameterA = 12;
    coloured.SetFacetBRDF(f, std::move(b));
  }
  const std::string file = dir.File("colours.txt");
  SaveBRDFDefinitionFile(coloured, file);
  openAnswer = file;
  form->ChBoxFixedDiffuse->setChecked(true);
  TRecordingFeatureUIService ui;
  // Puts the recording service in place until the test ends; it is declared after the service it
  // refers to, so it is destroyed first.
  TScopedFeatureUIService scopedUi(ui);
  // Sets the answer the panel click will receive, so it must come before the click.
  ui.ChooseColor(RGBColor(255, 0, 51));
  form->PanelColorClick(form->PanelKd);
  EXPECT_FALSE(output->GetFacetBRDF(meshfix::FacetAt(*output, 0))->FixedDiffuse) << "ticked, not yet updated";
  form->BtnLoadClick();
  EXPECT_EQ(form->shine->GetValue(), 12);
  EXPECT_EQ(BRDFDefinitionText(*output), BRDFDefinitionText(coloured)) << "Load then Update keeps the colours";
  const TSysBRDF* first = output->GetFacetBRDF(meshfix::FacetAt(*output, 0));
  EXPECT_TRUE(first->FixedDiffuse);
  // The stored vector runs blue, green, red: the chosen blue of 51 gives X = 51 / 255 = 0.2, and
  // the red of 255 gives Z = 1.
  EXPECT_FLOAT_EQ(first->FixedDiffuseColor.X, 0.2f);
  EXPECT_FLOAT_EQ(first->FixedDiffuseColor.Z, 1.0f);
  EXPECT_FLOAT_EQ(first->DiffuseColor.Y, 1.0f);
  EXPECT_FLOAT_EQ(first->SpecularColor.Y, 0.0f);

  form->Rebuild();
  // The file had put 0.5 here, so zero shows that the corner vectors were made anew.
  EXPECT_EQ(output->GetFacetBRDF(meshfix::FacetAt(*output, 0))->CornerVectors1[2].Y, 0.0f)
      << "a rebuild drops what was read";
  // The 12 survives because Load had written it into the shine edit, from which the rebuild takes
  // it.
  EXPECT_EQ(output->GetFacetBRDF(meshfix::FacetAt(*output, 3))->ParameterA, 12.0f);
  EXPECT_FALSE(output->GetFacetBRDF(meshfix::FacetAt(*output, 0))->FixedDiffuse);

  {
    SCOPED_TRACE("a file cut short loads what it holds");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before it is loaded. Binary mode keeps the line ends as written. After the three settings
    // come the first corner's first vector and just one component of its second; the components
    // that are absent read as zero.
    std::ofstream(dir.File("short.txt"), std::ios::binary) << "7\r\n2\r\n1.5\r\n0.5 0.25 0.125\r\n0.75";
    form->LoadDefinitionFile(dir.File("short.txt"));
    const TSysBRDF* b = output->GetFacetBRDF(meshfix::FacetAt(*output, 0));
    EXPECT_EQ(b->CornerVectors1[0].Z, 0.125f);
    EXPECT_EQ(b->CornerVectors2[0].X, 0.75f);
    EXPECT_EQ(b->CornerVectors2[0].Y, 0.0f);
    EXPECT_EQ(form->mu->GetValue(), 1.5);
  }
  {
    SCOPED_TRACE("a word that is no number raises; the edits keep what came before");
    std::ofstream(dir.File("bad.txt"), std::ios::binary) << "9\r\nx\r\n";
    EXPECT_THROW(form->LoadDefinitionFile(dir.File("bad.txt")), EConvertError);
    EXPECT_EQ(form->shine->GetValue(), 9);
    // This 2 is the second number of short.txt from the block above; the failed load stopped at
    // the word before changing it.
    EXPECT_EQ(form->phongconst->GetValue(), 2);
  }
}

// Writes a tree with a material form nested under a calculation form, then reads it into a second
// document. The warning must name both kinds, yet both items must come back.
TEST_F(BRDFFormsTest, TreeFileWarnsThatNeitherKindHasARecordOfItsOwn) {
  auto* calc = Insert<TOCalculateBRDFFeatureForm>(afOCalculateBRDF, node);
  ASSERT_NE(calc, nullptr);
  auto* material = Insert<TOBRDFMaterialFeatureForm>(afOBRDFMaterial, GetFeatureInterface(calc)->GetTreeItem());
  ASSERT_NE(material, nullptr);
  // Earlier messages are dropped, so the text checked next can only come from writing the tree
  // file.
  messages.Clear();
  WriteTreeFile(doc, dir.File("tree.qvm"));
  EXPECT_NE(messages.LastText().find("Calculate BRDF"), std::string::npos) << messages.LastText();
  EXPECT_NE(messages.LastText().find("BRDF Material"), std::string::npos) << messages.LastText();
  // This version reads the items back (without their settings: the kinds
  // have no record of their own).
  TAssyForm again;
  // The second document needs its feature tree set up before the file can be read into it.
  again.InitFeatureTree();
  EXPECT_TRUE(ReadTreeFile(again, dir.File("tree.qvm")).Complete);
  auto* materialBack = editfix::FirstFormOf<TOBRDFMaterialFeatureForm>(again);
  auto* calcBack = editfix::FirstFormOf<TOCalculateBRDFFeatureForm>(again);
  ASSERT_NE(materialBack, nullptr);
  ASSERT_NE(calcBack, nullptr);
}
