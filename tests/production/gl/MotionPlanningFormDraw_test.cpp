// The motion-planning form on our scan-server simulator's prescan of a cup
// lying on its side (the planner's own fixture), in a document drawing into
// an off-screen view: the labels of every hole and candidate against the
// planner's report, the camera-views combo (its third item is camera 3),
// the pixel counts against the visibility calculator run directly, the
// overlay read back, the rebuild ended before the form was ever shown, and
// the 16-byte block of its record kept byte for byte.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "production/qt/OMotionPlanningFeatureFormUnit.h"
#include "scanner/planning/PlanningFixtures.h"
#include "scanner/planning/ibVisibilityCalculator.h"
#include "scanner/planning/kuMotionPlanningComponentA.h"
#include "scanproc/SimulatorScanFixtures.h"
#include "support/QtTestApp.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "tests/editing/qt/EditingFormFixtures.h"
#include "view/ExpressionEval.h"
#include "view/gl/OffscreenRender.h"
#include "view/ibCamera.h"
#include "view/qt/ValueEdits.h"

namespace {

std::string MotionPlanningLabel(const QLabel* label) { return label->text().toStdString(); }

// The text of a label after its caption (up to the first blank after it).
std::string MotionPlanningFirstValue(const std::string& text, const std::string& caption) {
  // For "Length: 12.5 mm" and the caption "Length: " this gives "12.5". A missing caption gives
  // "?", which makes the caller's search in the report fail.
  const size_t at = text.find(caption);
  if (at == std::string::npos) return "?";
  const size_t from = at + caption.size();
  // Without a later blank, find gives npos and the count becomes huge; substr then stops at the
  // end of the text.
  return text.substr(from, text.find(' ', from) - from);
}

int MotionPlanningCount(const QImage& img, const std::function<bool(const QColor&)>& pick) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += pick(img.pixelColor(x, y)) ? 1 : 0;
  return n;
}

// Each test gets its own document, off-screen view and data folder. SetUp changes process-wide
// state (environment, global properties, symbol table) that TearDown has to put back, or later
// tests would inherit it.
class MotionPlanningFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    // The diagnostic log goes below the data root: a folder of the test's.
    const char* root = std::getenv("WB_DATA_ROOT");
    // The text is copied before setenv, which may invalidate the pointer. The optional keeps "not
    // set" apart from "set to an empty text".
    savedRoot = root ? std::optional<std::string>(root) : std::nullopt;
    ::setenv("WB_DATA_ROOT", dir.File("data").c_str(), 1);
    RegisterPartAndSourceForms();
    RegisterMotionPlanningForm();
    InitGlobalSymbolTable();
    // The copy is taken before AutoRebuild is switched off, so TearDown restores the former value.
    // With it off, the tests choose when to call Rebuild.
    saved = GlobalMordanaProperty();
    GlobalMordanaProperty().AutoRebuild = false;
    off = OpenTestView(400, renderer);
    // The renderer handed out here is dropped; the pixel counts later use the one from
    // doc->GetRenderer().
    renderer.reset();
    doc = std::make_unique<TAssyForm>();
    doc->SetView(&off->View());
    doc->InitFeatureTree();
  }
  void TearDown() override {
    // The document holds a pointer to the view inside off, so it has to go first.
    doc.reset();
    off.reset();
    GlobalMordanaProperty() = saved;
    FreeGlobalSymbolTable();
    if (savedRoot)
      ::setenv("WB_DATA_ROOT", savedRoot->c_str(), 1);
    else
      ::unsetenv("WB_DATA_ROOT");
  }

  // The simulator's eight-view prescan of the cup, meshed by the planner's
  // triangulation and opened as a file; answers the model node.
  TFeatureTreeItem* OpenPrescan() {
    // Runs the simulator script, which leaves points.txt and Calibration.xml in the test's folder.
    // Its error output is joined to the normal output, so a failed load below shows the reason.
    const std::string work = dir.Path().string();
    plantest::WriteStl(dir.File("cup.stl"), plantest::Cup());
    const std::string out = testsupport::RunCommand(
        "/usr/bin/python3 '" + testsupport::SourcePath("tests/scanproc/scan_dump.py") + "' '" +
        testsupport::ToolPath("scanserver-sim") + "' '" + work + "' 0 0.01 --mesh '" + dir.File("cup.stl") + "' 2>&1");
    TSysModel mesh;
    // The function returns a value, so the ASSERT macros, which return nothing, cannot be used;
    // callers check the node instead.
    EXPECT_TRUE(scantest::LoadScanPoints(work + "/points.txt", mesh)) << out;
    // Set before Insert is called, since Insert loads a calibration only when this path is not
    // empty.
    calibrationFile = work + "/Calibration.xml";
    TkuMotionPlanningComponentA triangulator;
    // The triangulator works through this pointer and adds the facets to mesh itself, which is
    // then saved.
    triangulator.OModel = &mesh;
    triangulator.Triangulate();
    EXPECT_GT(mesh.Facets.Count, 1000);
    mesh.SaveToSTLFile(dir.File("prescan.stl"), nullptr);
    auto* file = doc->AddFileFeatureForm(dir.File("prescan.stl"));
    return GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
  }

  TOMotionPlanningFeatureForm* Insert(TFeatureTreeItem* after) {
    auto* form = dynamic_cast<TOMotionPlanningFeatureForm*>(
        doc->InsertFeature(afOMotionPlanning, after, "NONE", false, false, true));
    EXPECT_NE(form, nullptr);
    if (form && !calibrationFile.empty()) form->LoadCalibrationFile(calibrationFile);
    // Drops what was reported while inserting and loading, so that a later failure text shows
    // messages from the rebuild on.
    messages.Clear();
    return form;
  }

  TGlobalMordanaProperty saved;
  std::optional<std::string> savedRoot;
  // Members are built in this order and destroyed in reverse: scoped refers to messages and must
  // come after it.
  TRecordingMessageSink messages;
  TScopedMessageSink scoped{messages};
  TTempDir dir;
  std::string calibrationFile;
  std::unique_ptr<TRenderer> renderer;
  std::unique_ptr<TOffscreenGLView> off;
  std::unique_ptr<TAssyForm> doc;
};

TEST_F(MotionPlanningFormTest, PlansTheCupAndShowsEveryHoleAndCandidateAsTheReportHasThem) {
  TFeatureTreeItem* model = OpenPrescan();
  ASSERT_NE(model, nullptr);
  auto* form = Insert(model);
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(form->Planner().GetValidCalibration());
  form->ChBoxShowGauge->setChecked(false);
  // Never shown: the rebuild still ends, the feature is not left rebuilding.
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(form->GetState(), rsBuilt);
  EXPECT_FALSE(form->GetFullRebuild());
  TkuMotionPlanningComponentA& planner = form->Planner();
  ASSERT_GE(planner.Motions.size(), 2u);
  // Holes are numbered from 0, so the highest choice is one less than their number.
  EXPECT_EQ(form->EditPlaneNumber->GetMaxValue(), static_cast<int32_t>(planner.Motions.size()) - 1);
  // The turntable's column is gone from what was planned.
  for (const TSysVertex* v : form->GetOutputModel()->Vertices)
    EXPECT_FALSE(v->X * v->X + v->Z * v->Z < 1.5f * 1.5f && v->Y <= 30) << v->X << " " << v->Y << " " << v->Z;

  std::vector<std::string> report;
  planner.ReportMotions(report);
  {
    std::ifstream log(TOMotionPlanningFeatureForm::DiagnosticLogFile());
    std::string first;
    std::getline(log, first);
    // getline removes only the line feed, so the carriage return of the log's line ending is still
    // there.
    EXPECT_EQ(first, report.front() + "\r") << "the diagnostic log holds the report";
  }
  size_t line = 0;
  for (size_t k = 0; k < planner.Motions.size(); ++k) {
    ASSERT_LT(line, report.size());
    EXPECT_EQ(report[line++], "#### HOLE " + std::to_string(k) + " ####");
    form->EditPlaneNumber->SetValue(static_cast<int32_t>(k));
    form->EditPlaneNumberChange();
    EXPECT_EQ(planner.Motions[k]->Loop->Highlighted, 1);
    const size_t candidates = planner.Motions[k]->Configurations.size();
    // The candidate range belongs to the chosen hole, so it is read after the hole change has been
    // handled.
    EXPECT_EQ(form->PBSpinEval->GetMaxValue(), static_cast<int32_t>(candidates) - 1);
    for (size_t j = 0; j < candidates; ++j, ++line) {
      SCOPED_TRACE("hole " + std::to_string(k) + " candidate " + std::to_string(j));
      form->PBSpinEval->SetValue(static_cast<int32_t>(j));
      form->EditPlaneNumberChange();
      ASSERT_LT(line, report.size());
      const std::string& r = report[line];
      const std::string cameras = form->RadioButtonCamView->text().toStdString();
      const std::string lasers = form->RadioButtonLaserView->text().toStdString();
      // rfind from position 0 tests the start of the text. The caption is 17 characters long,
      // which is what the substr below cuts off; for the laser button it cuts off 16.
      ASSERT_EQ(cameras.rfind("Optimal Cameras: ", 0), 0u);
      EXPECT_NE(r.find("Cam : " + cameras.substr(17)), std::string::npos) << r;
      EXPECT_NE(r.find("Laser : " + lasers.substr(16)), std::string::npos) << r;
      // Label and report spell their captions differently, so each value is cut out of its label
      // and looked up behind the report's own caption. The comparison is on text, so both must
      // format a number with the same digits.
      const struct {
        QLabel* Label;
        const char* Caption;
        const char* InReport;
      } values[] = {{form->LabelOptValue, "Opt. criterion: ", "Opt. criterion : "},
                    {form->Label5, "Optimal rotation: ", "Rotation : "},
                    {form->LabelOptSwing, "Optimal swing: ", "Swing : "},
                    {form->Label4, "Visibility: ", "Visibility : "},
                    {form->LabelLength, "Length: ", "Length : "},
                    {form->LabelStartLinear, "Linear motion: [", "Linear : "}};
      for (const auto& v : values) {
        const std::string value = MotionPlanningFirstValue(MotionPlanningLabel(v.Label), v.Caption);
        EXPECT_NE(r.find(v.InReport + value), std::string::npos) << MotionPlanningLabel(v.Label) << " | " << r;
      }
      EXPECT_EQ(MotionPlanningLabel(form->LabelOptCriterion),
                "Opt. criterion type: " + std::to_string(planner.Motions[k]->EvaluationMethod));
    }
  }
  // After the last candidate the counter stands on the line that separates the holes from the
  // path.
  EXPECT_EQ(report[line], " ") << "then the path";

  // Save writes the same report.
  form->SaveReport(dir.File("report.txt"));
  std::ifstream saved(dir.File("report.txt"));
  std::string text;
  size_t n = 0;
  while (std::getline(saved, text)) {
    ASSERT_LT(n, report.size());
    EXPECT_EQ(text, report[n++] + "\r");
  }
  // The loop alone would accept a file that ends too early; the equal count rules that out.
  EXPECT_EQ(n, report.size());
}

TEST_F(MotionPlanningFormTest, CameraViewsPixelCountsAndTheOverlay) {
  TFeatureTreeItem* model = OpenPrescan();
  auto* form = Insert(model);
  ASSERT_NE(form, nullptr);
  form->ChBoxShowGauge->setChecked(false);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  TkuMotionPlanningComponentA& planner = form->Planner();
  ASSERT_FALSE(planner.Motions.empty());
  TkuCalibrationComponentA& calibration = planner.Calibration();
  TwyOpenGLWindowComponentA& view = off->View();

  // "Camera 2" is the scanner's camera 3: the simulator's head has cameras
  // 0 and 1, so its camera 1 is moved into place 3.
  ASSERT_GE(calibration.CameraModels.size(), 4u);
  // The combo's third item has index 2 but means camera 3, so place 3 needs a valid model. Place 1
  // becomes invalid meanwhile, and a form that used the wrong number could not pass by chance.
  std::swap(calibration.CameraModels[1], calibration.CameraModels[3]);
  ASSERT_TRUE(calibration.CameraIsValid(3));
  ASSERT_FALSE(calibration.CameraIsValid(1));
  TCamera expected;
  SetCameraView(3, calibration, expected);
  // The combo reacts to a change of index, and the view's camera is overwritten at once, while the
  // swapped models are still in place.
  form->ComboBoxCameraView->setCurrentIndex(2);
  EXPECT_FLOAT_EQ(view.Camera->Eye.X, expected.Eye.X);
  EXPECT_FLOAT_EQ(view.Camera->Eye.Y, expected.Eye.Y);
  EXPECT_FLOAT_EQ(view.Camera->Eye.Z, expected.Eye.Z);
  EXPECT_FLOAT_EQ(view.Camera->Target.X, expected.Target.X);
  // Swapped back, because the pixel counts and the candidate's camera below need the calibration
  // the plan was made with.
  std::swap(calibration.CameraModels[1], calibration.CameraModels[3]);

  // The pixel counts are the calculator's, run directly with the same
  // hole, camera, laser and axis position.
  form->SpinEditObjectRotation->SetValue(30);
  form->SpinEditObjectSwing->SetValue(20);
  form->SpinEditVisCamera->SetValue(0);
  form->SpinEditVisLaser->SetValue(0);
  form->SpinEditVisHole->SetValue(0);
  // The form reads hole, camera, laser, rotation and swing from the edits here, so all five are
  // set first.
  form->UpdateVisCalc();
  TibVisibilityCaculator direct;
  direct.SetOpenGLWindow(&view);
  direct.SetRenderer(doc->GetRenderer());
  direct.SetModel(form->GetOutputModel());
  direct.SetCalibration(&calibration);
  // Compute takes radians, with the swing ahead of the rotation: 20 degrees become 0.349 and 30
  // degrees 0.524. The edits hold degrees.
  direct.Compute(planner.Motions[0]->Loop, 0, 20 * std::numbers::pi / 180, 0, 30 * std::numbers::pi / 180, 0);
  direct.Release();
  EXPECT_TRUE(direct.Ok);
  // If both totals were 0, the label comparisons would agree without showing anything.
  EXPECT_GT(direct.CameraHolePixels + direct.LaserHolePixels, 0);
  EXPECT_EQ(MotionPlanningLabel(form->LabelVisiblePixelsCamera),
            "Visible pixels camera: " + std::to_string(direct.CameraVisiblePixels));
  EXPECT_EQ(MotionPlanningLabel(form->LabelTotalPixelsCamera),
            "Total pixels camera: " + std::to_string(direct.CameraHolePixels));
  EXPECT_EQ(MotionPlanningLabel(form->LabelLaserPixelsCamera),
            "Laser pixels camera: " + std::to_string(direct.LitAndSeenPixels));
  EXPECT_EQ(MotionPlanningLabel(form->LabelTotalPixelsLaser),
            "Total pixels laser: " + std::to_string(direct.LaserHolePixels));
  EXPECT_EQ(MotionPlanningLabel(form->LabelVisiblePixelsLaser),
            "Visible pixels laser: " + std::to_string(direct.LaserVisiblePixels));
  // A hole number past the plan counts nothing.
  form->SpinEditVisHole->SetValue(100);
  form->UpdateVisCalc();
  // The earlier count must be replaced by 0, not left standing in the label.
  EXPECT_EQ(MotionPlanningLabel(form->LabelTotalPixelsCamera), "Total pixels camera: 0");

  // The overlay in object coordinates (drawn as the document draws, with
  // the colour as material): from above the cut plane, and from near the
  // candidate's first camera.
  form->EditPlaneNumber->SetValue(0);
  form->EditPlaneNumberChange();
  const TkuEvalOcclusion& candidate = *planner.Motions[0]->Configurations.front();
  // The camera below is placed in object coordinates, so the view's own object transform must not
  // move the overlay.
  view.ObjectTransform->Reset();
  view.ObjectTransform->Scale = {1, 1, 1};
  TCamera& camera = *view.Camera;
  camera.Perspective = true;
  camera.FieldOfView = 25;
  camera.Aspect = 1;
  const auto draw = [form] {
    glEnable(GL_COLOR_MATERIAL);
    form->OpenGLDraw(0);
    form->OpenGLDraw(1);
    glDisable(GL_COLOR_MATERIAL);
  };
  const TVector3f bottom = planner.BottomPoint;
  camera.Eye = VectorAdd3f(bottom, VectorScale3f(planner.BottomNormal, 100));
  camera.Target = bottom;
  // The eye lies along BottomNormal from the target, so the up vector must not be parallel to that
  // normal.
  camera.Up = {0, 0, 1};
  // Red must lead both other channels by more than 60: (200, 100, 100) counts, while white and
  // grey do not.
  const auto reddish = [](const QColor& c) { return c.red() > c.green() + 60 && c.red() > c.blue() + 60; };
  form->EditShowPlane->setChecked(false);
  // The picture without the plane is the baseline: the arrows may be reddish too, so only the
  // growth of the count speaks for the plane.
  const QImage arrows = RenderOffscreen(*off, draw, "motion-planning-overlay-arrows");
  form->EditShowPlane->setChecked(true);
  const QImage plane = RenderOffscreen(*off, draw, "motion-planning-overlay-plane");
  EXPECT_GT(MotionPlanningCount(plane, reddish), MotionPlanningCount(arrows, reddish) + 5000)
      << "the cut plane's parallelogram";

  const int32_t used = candidate.FirstCamera();
  // The number is used as a camera index next, so a negative one has to stop the test here.
  ASSERT_GE(used, 0);
  TVector3d scanner;
  calibration.GetCameraPosition(used, scanner);
  TMatrix4x4f toObject;
  // The camera's position is known in scanner coordinates while the overlay is drawn in the
  // object's, so it goes through the matrix for the form's placement.
  calibration.ScannerToObjectMatrix(form->Placement(), toObject);
  const TVector3f sphere = PointTransform4x4f(Vector3dTo3f(scanner), toObject);
  // Looks down the y axis from 60 above the sphere; the up vector along z set earlier still fits.
  camera.Eye = VectorAdd3f(sphere, {0, 60, 0});
  camera.Target = sphere;
  const QImage spheres = RenderOffscreen(*off, draw, "motion-planning-overlay-camera");
  // $FFFF00 in the blue-green-red order of the program's colours.
  const auto cyan = [](const QColor& c) { return c.red() < 60 && c.green() > 150 && c.blue() > 150; };
  EXPECT_GT(MotionPlanningCount(spheres, cyan), 300) << "the used camera's sphere";

  form->resize(360, 560);
  form->show();
  QDir().mkpath(testsupport::TestOutputDir());
  // A grab shows only the current page, so each tab is brought to the front and saved under its
  // own number.
  for (int tab = 0; tab < form->TC1->count(); ++tab) {
    form->TC1->setCurrentIndex(tab);
    form->grab().save(QString(testsupport::TestOutputDir()) + "/motion-planning-form-" + QString::number(tab) + ".png");
  }
  form->BtnCancelClick();
}

TEST_F(MotionPlanningFormTest, WithoutHolesTheHoleNumberStaysAndMovingItRebuilds) {
  // A closed box has no open edge loops, so there is nothing to plan. Its nearest point to the y
  // axis is at x = 5, z = 0, and 25 is well over the column's 1.5 * 1.5 = 2.25, so the column's
  // removal cuts no hole into it.
  TSysModel box;
  // Clear of the turntable's column, closed.
  plantest::AddBox(box, {5, 2, -5}, {15, 12, 5}, 2);
  box.SaveToSTLFile(dir.File("box.stl"), nullptr);
  auto* file = doc->AddFileFeatureForm(dir.File("box.stl"));
  // No prescan runs here to supply a calibration, so the shared one is named before Insert looks
  // for it.
  calibrationFile = plantest::SharedSimulatorCalibrationFile();
  auto* form = Insert(GetFeatureInterface(file)->GetTreeItem()->GetFirstChild());
  ASSERT_NE(form, nullptr);
  form->ChBoxShowGauge->setChecked(false);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_TRUE(form->Planner().Motions.empty());
  EXPECT_EQ(MotionPlanningLabel(form->Label4), "Visibility: ") << "the labels keep their texts";
  EXPECT_EQ(MotionPlanningLabel(form->LabelLength), "");
  // Moving the hole number without holes puts it back to 0 and rebuilds.
  std::remove(TOMotionPlanningFeatureForm::DiagnosticLogFile().c_str());
  form->EditPlaneNumber->SetValue(2);
  form->EditPlaneNumberChange();
  EXPECT_EQ(form->EditPlaneNumber->GetValue(), 0);
  // The log was deleted just before the change, so finding it again shows that this call rebuilt
  // and not the earlier Rebuild.
  EXPECT_TRUE(std::ifstream(TOMotionPlanningFeatureForm::DiagnosticLogFile()).good()) << "a rebuild ran";
  EXPECT_EQ(form->GetState(), rsBuilt);
  // The scanner-type combo hands the planner the path-planning combo's choice.
  form->ComboBoxPathPanning->setCurrentIndex(2);
  // Cleared by hand so that the 2 expected below can come only from the scanner-type combo's
  // change.
  form->Planner().PathPlanning = 0;
  form->ComboBoxScannerType->setCurrentIndex(0);
  EXPECT_EQ(form->Planner().PathPlanning, 2);
}

TEST_F(MotionPlanningFormTest, RecordKeepsItsSixteenByteBlockByteForByte) {
  plantest::WriteStl(dir.File("cup.stl"), plantest::Cup());
  auto* file = doc->AddFileFeatureForm(dir.File("cup.stl"));
  TFeatureTreeItem* model = GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
  auto* form = Insert(model);
  ASSERT_NE(form, nullptr);
  form->ChBoxShowGauge->setChecked(false);
  form->ChBoxOnlySelected->setChecked(true);
  form->EditShowPlane->setChecked(true);
  // 412.5 has an exact float form and lies above 360, so the check also shows that the angle is
  // stored without being wrapped to 52.5.
  form->EditStartAngle->SetValue(412.5);
  // Only the value is set. Calling EditPlaneNumberChange without a plan would put it back to 0.
  form->EditPlaneNumber->SetValue(3);

  const std::vector<uint8_t> bytes = BuildTreeFile(*doc, GlobalMordanaProperty());
  const size_t at = editfix::RecordAt(bytes, 3, 35);
  ASSERT_GT(at, 0u);
  uint32_t length = 0;
  // The length is four bytes at offset 2 of the record, copied out because that address need not
  // be aligned. It is 288 + 512 = 800, and the block starts at offset 288.
  std::memcpy(&length, &bytes[at + 2], 4);
  EXPECT_EQ(length, 288u + 512u);
  const uint8_t* block = &bytes[at + 288];
  EXPECT_EQ(block[1], 0) << "Show Gauge off";
  EXPECT_EQ(block[2], 1) << "Only selected";
  EXPECT_EQ(block[3], 1) << "Show plane";
  float angle = 0;
  int32_t hole = 0;
  // The angle fills bytes 8 to 11 and the hole number bytes 12 to 15, the end of the block.
  std::memcpy(&angle, block + 8, 4);
  std::memcpy(&hole, block + 12, 4);
  EXPECT_FLOAT_EQ(angle, 412.5f);
  EXPECT_EQ(hole, 3);

  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, bytes, GlobalMordanaProperty(), "test").Complete);
  TOMotionPlanningFeatureForm* again = nullptr;
  // The cast gives null for items of another kind, and the loop stops at the first motion-planning
  // form.
  for (int32_t i = 0; i < back.FeatureTree.Count() && !again; ++i)
    again = dynamic_cast<TOMotionPlanningFeatureForm*>(back.FeatureTree.GetItem(i)->GetData());
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->EditShowPlane->isChecked());
  EXPECT_EQ(again->EditPlaneNumber->GetValue(), 3);
  const std::vector<uint8_t> twice = BuildTreeFile(back, GlobalMordanaProperty());
  const size_t at2 = editfix::RecordAt(twice, 3, 35);
  ASSERT_GT(at2, 0u);
  // Comparing all 16 bytes also covers byte 0 and bytes 4 to 7, which no check above looks at.
  // block points into bytes, so that vector must stay unchanged until here.
  EXPECT_EQ(std::memcmp(&twice[at2 + 288], block, 16), 0) << "the 16-byte block round-trips";
}

}  // namespace
