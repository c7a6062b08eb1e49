// The paint-sketch, plane-intersection sketch and small operation forms as
// features in a document: what each form's controls do, its departures from
// the shared cycle, its failures and faults mended, the tree-file records of
// the three stored kinds, and a picture of each form.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "editing/OperationFixtures.h"
#include "editing/qt/EditingFormFixtures.h"
#include "editing/qt/ODeleteFeatureFormUnit.h"
#include "editing/qt/OEdgeFilletFeatureFormUnit.h"
#include "editing/qt/OExtrudeSketchFeatureFormUnit.h"
#include "editing/qt/OMeshOptimizationFeatureFormUnit.h"
#include "editing/qt/OMultiplePurposeFeatureFormUnit.h"
#include "editing/qt/OPaintSketchFeatureFormUnit.h"
#include "editing/qt/OSketchFromPlaneIntersectionFeatureFormUnit.h"
#include "editing/qt/OStopFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "formats/wyCompressionComponentA.h"
#include "foundation/math/ColorScaleUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "platform/MessageSink.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "view/ExpressionEval.h"
#include "view/qt/ValueEdits.h"

namespace {

// A flat grid of N x N squares in the plane z = Z0, or the six such faces of
// a closed cube of side N (vertices shared along the edges).
void AddGridFace(TSysModel& m, std::map<std::tuple<int, int, int>, TSysVertex*>& welded, int n, int axis, int side) {
  // Turns a face position into a cube position: the face's axis gets side, and the next two axes
  // in cyclic order get i and j. With axis 1, side 12, i 3 and j 5 the vertex is (5, 12, 3).
  const auto at = [&](int i, int j) {
    int c[3];
    c[axis] = side;
    c[(axis + 1) % 3] = i;
    c[(axis + 2) % 3] = j;
    // A new key starts as a null pointer, and the reference lets the new vertex be stored in the
    // map at once. Whole-number keys match exactly, so faces that are given the same map share the
    // vertices on their common edges.
    TSysVertex*& v = welded[{c[0], c[1], c[2]}];
    if (!v) v = m.AddVertex({float(c[0]), float(c[1]), float(c[2])});
    return v;
  };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      // The corners run round one square, which the diagonal from a to c cuts into two triangles;
      // a face has 2 * n * n of them.
      TSysVertex *a = at(i, j), *b = at(i + 1, j), *c = at(i + 1, j + 1), *d = at(i, j + 1);
      // Because i and j follow the axis cyclically, the order a, b, c faces towards the positive
      // axis. That is outward on the far side; on side 0 the order is reversed so that the facets
      // face outward there too.
      if (side == 0) {
        m.AddFacet(a, c, b);
        m.AddFacet(a, d, c);
      } else {
        m.AddFacet(a, b, c);
        m.AddFacet(a, c, d);
      }
    }
}

// One face at z = 0, facing down. For n = 8 it has 81 vertices and 128 facets, all in one plane.
void MakePlate(TSysModel& m, int n) {
  std::map<std::tuple<int, int, int>, TSysVertex*> welded;
  AddGridFace(m, welded, n, 2, 0);
  m.RecalcNormals(nullptr, true, true);
}

void MakeGridCube(TSysModel& m, int n) {
  // One map serves all six faces. With a map for each face the edges would be doubled and the cube
  // would fall into six loose plates. For n = 12 the result has 866 vertices and 1728 facets.
  std::map<std::tuple<int, int, int>, TSysVertex*> welded;
  for (int axis = 0; axis < 3; ++axis)
    for (int side : {0, n}) AddGridFace(m, welded, n, axis, side);
  m.RecalcNormals(nullptr, true, true);
}

// The picture once the form's layout has taken in the panels shown last.
void Shot(QWidget& form, const std::string& name) {
  QApplication::processEvents();
  editfix::SaveShot(form, name);
}

// Stands in for the program's main window in the stop test, counting the requests to close while
// staying open.
class CloseCounter : public QMainWindow {
 public:
  int Closes = 0;

 protected:
  // Refused, as a user answering Cancel to a save question would.
  void closeEvent(QCloseEvent* event) override {
    ++Closes;
    event->ignore();
  }
};

class SketchForms : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    // The kinds are registered before the base class sets up, so they are already known to
    // whatever it prepares. The list holds plain function pointers, each called once.
    for (auto* registration :
         {RegisterPaintSketchForm, RegisterPlaneSketchForm, RegisterEdgeFilletForm, RegisterExtrudeSketchForm,
          RegisterMultiplePurposeForm, RegisterStopForm, RegisterDeleteForm, RegisterMeshOptimizationForm})
      registration();
    TDocumentFormTest::SetUp();
  }

  // Sends the model through an STL file in the test's own folder and returns the tree node that
  // forms are then inserted under. A test that opens two models has to give them different names,
  // or the second would overwrite the first one's file.
  TFeatureTreeItem* Open(TSysModel& model, const std::string& name = "ball.stl") {
    model.SaveToSTLFile(dir.File(name), nullptr);
    return OpenFile(dir.File(name));
  }
};

// ---- Paint sketch

TEST_F(SketchForms, PaintSketchShowsOneDefaultSketchAndItsControlRules) {
  TSysModel ball;
  opfix::MakeScanSphere(ball, 12, 7);
  auto* form = Insert<TOPaintSketchFeatureForm>(afOPaintSketch, Open(ball));
  doc.EditItem(form->GetTreeItem());
  ASSERT_TRUE(form->isVisible());
  // No rebuild is called here: opening the form for editing has to run it.
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  TSysModel* out = form->GetOutputModel();
  ASSERT_EQ(out->Sketches->SketchCount, 1);
  // The only sketch cannot be deleted; the button comes on once a second sketch exists.
  EXPECT_FALSE(form->BtnDeleteSketch->isEnabled());
  EXPECT_TRUE(form->btnLockSketch->isEnabled());
  EXPECT_TRUE(form->BtnSelect->isChecked());
  EXPECT_EQ(form->StatusBar->text().toStdString(), "No primitives selected");
  EXPECT_FALSE(form->PanelPolyline->isVisible());

  // A polyline gets the controls' defaults; "pixels" rounds and clamps the
  // thickness, "Outline" forces pixels and locks the metric.
  form->BtnPolyline->click();
  // The operation holds its current primitive through a base type, so the cast gives null if the
  // click made another kind or none.
  auto* line = dynamic_cast<T2DPrimitivePolyLine*>(form->Operation().CurrentPrimitive);
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(form->PanelPolyline->isVisible());
  EXPECT_FLOAT_EQ(line->GetLineWidth(), 0.25f);
  EXPECT_EQ(form->StatusBar->text().toStdString(), "Set a number of control points.");
  // 25.7 is above the limit and ends at 10; 0.3 would round to 0 and is raised to 1.
  struct Row {
    double typed, shown;
  } rows[] = {{25.7, 10}, {0.3, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.typed);
    // Back to the first metric before typing, so that the value is not held to whole pixels yet
    // and the later switch to index 1 is a real change. Qt sends no change signal when the index
    // stays the same.
    form->ComboBoxThicknessMetric->setCurrentIndex(0);
    form->EditLineThickness->SetValue(r.typed);
    form->EditLineThickness->ChangeValue();
    form->ComboBoxThicknessMetric->setCurrentIndex(1);
    EXPECT_EQ(form->EditLineThickness->GetValue(), r.shown);
    EXPECT_EQ(form->EditLineThickness->GetFormatString(), "0");
    EXPECT_EQ(form->EditLineThickness->GetMaxValue(), 10);
    EXPECT_FLOAT_EQ(line->GetDrawLineWidth(), float(r.shown));
    EXPECT_TRUE(line->GetThinLine());
  }
  form->ComboBoxThicknessMetric->setCurrentIndex(0);
  EXPECT_EQ(form->EditLineThickness->GetMaxValue(), 100000);
  // The metric was just set to index 0, so finding 1 afterwards proves that the outline style
  // moved it.
  form->ComboBoxDrawStyle->setCurrentIndex(1);
  EXPECT_FALSE(form->ComboBoxThicknessMetric->isEnabled());
  EXPECT_EQ(form->ComboBoxThicknessMetric->currentIndex(), 1);
  EXPECT_TRUE(line->GetOutlineOnly());
  form->SetPrimitiveColour(0x00FF00);
  EXPECT_EQ(line->Colour, 0x00FF00);

  // "Line" is refused by a polyline of three points.
  for (const TVector2f p : {TVector2f{0, 0}, TVector2f{5, 0}, TVector2f{5, 5}}) line->AddPoint2D(p);
  form->ComboBoxPolylineEditStyle->setCurrentIndex(1);
  EXPECT_EQ(form->ComboBoxPolylineEditStyle->currentIndex(), 0);
  EXPECT_TRUE(form->ChBoxPolylineClosed->isEnabled());
  Shot(*form, "paintsketch-form.png");

  // New and Up wrap round; sketch controls write into the current sketch.
  form->BtnNewSketch->click();
  EXPECT_TRUE(form->BtnDeleteSketch->isEnabled());
  EXPECT_EQ(form->LabelSketch->text().toStdString(), "0");
  // With two sketches the label goes 0, 1 and back to 0 on the second click. Changing the sketch
  // also drops the current primitive, which belonged to the sketch left behind.
  form->SpinBtnSketchUp->click();
  EXPECT_EQ(form->LabelSketch->text().toStdString(), "1");
  EXPECT_EQ(form->Operation().CurrentPrimitive, nullptr);
  // The label shows 1, so this write must land in the last of the two sketches.
  form->EditSketchWidth->SetValue(80);
  form->EditSketchWidth->ChangeValue();
  EXPECT_EQ(out->Sketches->LastSketch->GetWidth(), 80);
  // The axis box depends on the grid box and is disabled with it. Only the second sketch loses its
  // grid, which the step back to the first one confirms.
  form->ChBoxDrawGrid->setChecked(false);
  EXPECT_FALSE(form->ChBoxDrawAxis->isEnabled());
  EXPECT_FALSE(out->Sketches->LastSketch->ShowGrid);
  form->SpinBtnSketchUp->click();
  EXPECT_EQ(form->LabelSketch->text().toStdString(), "0");
  EXPECT_TRUE(form->ChBoxDrawGrid->isChecked()) << "the first sketch's settings shown";
  form->BtnCancel->click();
  for (TSysSketch* s : *out->Sketches) EXPECT_TRUE(s->SketchVisible) << "hidden, every sketch shows again";
}

// Saving with an ellipse current says why nothing is written.
TEST_F(SketchForms, PaintSketchSaveOfAnEllipseWritesNothingAndSaysSo) {
  TSysModel ball;
  opfix::MakeScanSphere(ball, 12, 7);
  auto* form = Insert<TOPaintSketchFeatureForm>(afOPaintSketch, Open(ball));
  doc.EditItem(form->GetTreeItem());
  form->BtnElipse->click();
  EXPECT_TRUE(form->PanelElipse->isVisible());
  form->BtnSavePrimitivesOnSketch->click();
  EXPECT_TRUE(form->PanelSavePrimitives->isVisible());
  // The path is valid and lies in the test's folder, so a missing file afterwards is due to the
  // refusal and not to a bad path.
  form->EditXMLPrimitivesOutputPath->setText(QString::fromStdString(dir.File("out.xml")));
  form->BtnSave2DPrimitivesOnSketch->click();
  EXPECT_EQ(messages.LastText(), "Only polylines can be saved: the selected primitive was not written.");
  EXPECT_FALSE(std::filesystem::exists(dir.File("out.xml")));
  Shot(*form, "paintsketch-save.png");
  // The load and save panels exclude each other: opening one hides the other.
  form->BtnLoadPrimitivesOnSketch->click();
  EXPECT_TRUE(form->PanelLoadPrimitives->isVisible());
  EXPECT_FALSE(form->PanelSavePrimitives->isVisible());
  form->EditXMLPrimitivesInputPath->setText(QString::fromStdString(dir.File("missing.xml")));
  // Cleared so that the text found next can only come from the load, not from the refused save.
  messages.Clear();
  form->BtnLoad2DPrimitivesOnSketch->click();
  // A search for the text from position 0 backwards can only match at the start, so this tests the
  // beginning and leaves the reason in brackets open.
  EXPECT_EQ(messages.LastText().rfind("Unable to load polyline (", 0), 0u) << messages.LastText();
  Shot(*form, "paintsketch-load.png");
  form->BtnCancel->click();
}

// ---- Plane-intersection sketch

TEST_F(SketchForms, PlaneSketchSweepsTheXPlaneAndNeedsThreePoints) {
  TSysModel ball;
  opfix::MakeScanSphere(ball, 24, 13);
  auto* form = Insert<TOSketchFromPlaneIntersectionFeatureForm>(afOPlaneSketch, Open(ball));
  doc.EditItem(form->GetTreeItem());
  TSysModel* out = form->GetOutputModel();
  // Two points placed: Apply makes no sketch.
  ASSERT_TRUE(form->Operation().Press(*out, {0.3f, 0.2f, 50}, {0, 0, -1}));
  ASSERT_TRUE(form->Operation().Press(*out, {3.1f, 0.2f, 50}, {0, 0, -1}));
  form->BtnApplyClick();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(out->Sketches->SketchCount, 0);
  EXPECT_TRUE(form->GetShowSketches());

  // "xy-plane" forgets the points and makes the section at once; the grid
  // box shows the grid of every sketch.
  form->CheckBoxXYPlane->setChecked(true);
  EXPECT_EQ(form->Operation().PlacedCount(), 0);
  ASSERT_EQ(out->Sketches->SketchCount, 1);
  EXPECT_FALSE(out->Sketches->FirstSketch->ShowGrid);
  form->CheckBoxDrawGrid->setChecked(true);
  EXPECT_TRUE(out->Sketches->FirstSketch->ShowGrid);
  // Taken with the bar in its middle position, as the reference for the move to 80 below.
  const float middle = out->Sketches->FirstSketch->PlaneOrigin.X;
  // With real time on, moving the bar rebuilds by itself; nothing here clicks Apply after the
  // value changes.
  form->CheckBoxRealTime->setChecked(true);
  form->ScrollBarMovePlane->setValue(80);
  ASSERT_EQ(out->Sketches->SketchCount, 1) << "the rebuild replaces the sketch";
  EXPECT_GT(out->Sketches->FirstSketch->PlaneOrigin.X, middle);
  Shot(*form, "planesketch-form.png");
  // Leaving the plane mode takes its section away and puts the bar back to 50, so the earlier 80
  // does not linger.
  form->CheckBoxXYPlane->setChecked(false);
  EXPECT_EQ(out->Sketches->SketchCount, 0);
  EXPECT_EQ(form->ScrollBarMovePlane->value(), 50);
  form->BtnCancel->click();
}

// The record keeps the controls and, behind them, the placed points: a
// reopened three-point sketch cuts where it cut. A record as version 1
// was written before (the controls alone) still reads, without points.
TEST_F(SketchForms, PlaneSketchRecordKeepsTheControlsAndThePoints) {
  TSysModel ball;
  opfix::MakeScanSphere(ball, 24, 13);
  auto* form = Insert<TOSketchFromPlaneIntersectionFeatureForm>(afOPlaneSketch, Open(ball));
  // 0.05 has no exact binary form, so the check after reading allows 1e-6 for a value kept in
  // single precision.
  form->EditMaxDeviation->SetValue(0.05);
  form->ScrollBarMovePlane->setValue(40);
  form->CheckBoxDrawGrid->setChecked(true);
  TSysModel* out = form->GetOutputModel();
  // A rebuild without placed points makes no sketch, so the one counted further down comes from
  // the three points alone.
  form->Rebuild();
  EXPECT_EQ(out->Sketches->SketchCount, 0);
  // Seen from above, the second point is offset from the first along X only and the third along Y
  // only. The three are therefore not in one line and fix a plane.
  for (const TVector3f& o : {TVector3f{0.3f, 0.2f, 50}, TVector3f{4.1f, 0.2f, 50}, TVector3f{0.3f, 4.1f, 50}})
    ASSERT_TRUE(form->Operation().Press(*out, o, {0, 0, -1}));
  form->Rebuild();
  EXPECT_EQ(out->Sketches->SketchCount, 1) << "three points make a section";

  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* read = editfix::FirstFormOf<TOSketchFromPlaneIntersectionFeatureForm>(back);
  ASSERT_NE(read, nullptr);
  EXPECT_NEAR(read->EditMaxDeviation->GetValue(), 0.05, 1e-6);
  EXPECT_EQ(read->ScrollBarMovePlane->value(), 40);
  EXPECT_TRUE(read->CheckBoxDrawGrid->isChecked());
  ASSERT_EQ(read->Operation().PlacedCount(), 3);
  for (int i = 0; i < 3; ++i) {
    // Compared exactly, since the stored coordinates must come back without any rounding.
    EXPECT_EQ(read->Operation().ControlPoints[i].X, form->Operation().ControlPoints[i].X) << i;
    EXPECT_EQ(read->Operation().ControlPoints[i].Z, form->Operation().ControlPoints[i].Z) << i;
  }
  // A placed point can still be grabbed where it lies.
  const TVector3f& first = read->Operation().ControlPoints[0];
  read->Rebuild();
  ASSERT_NE(read->GetOutputModel(), nullptr);
  EXPECT_EQ(read->GetOutputModel()->Sketches->SketchCount, 1) << "the reopened sketch cuts at the placed points";
  // The ray goes down through the first point's own X and Y. It must pick that point up, index 0,
  // and not place a fourth one.
  EXPECT_TRUE(read->Operation().Press(*read->GetOutputModel(), {first.X, first.Y, 50}, {0, 0, -1}));
  EXPECT_EQ(read->Operation().DraggedPoint, 0);
  // Ends the drag before the tree is written again. The point was not moved, so the bytes must
  // still agree.
  read->Operation().Release();
  EXPECT_EQ(BuildTreeFile(back, GlobalMordanaProperty()), file) << "written again byte for byte";

  // The record as version 1 was written: the component-state stream ends it.
  std::vector<uint8_t> older = file;
  const size_t at = editfix::RecordAt(older, 3, 55);
  ASSERT_NE(at, 0u);
  uint32_t length = 0;
  // The length lies two bytes into the record as a four-byte number. It counts from the record's
  // first byte, so at + length is where the next record begins.
  std::memcpy(&length, &older[at + 2], 4);
  const std::string last = "END_COMPONENTS\xA3";
  // The marker is turned into unsigned bytes first. Where char is signed, 0xA3 would be -93 and
  // never equal the 163 held in the file.
  const std::vector<uint8_t> end(last.begin(), last.end());
  // The search stays within this record, so a marker belonging to another one cannot be found by
  // mistake.
  const auto stop = std::search(older.begin() + static_cast<std::ptrdiff_t>(at),
                                older.begin() + static_cast<std::ptrdiff_t>(at + length), end.begin(), end.end());
  // A search that finds nothing returns the end of the range; going on from there would compute a
  // length beyond the record.
  ASSERT_NE(stop, older.begin() + static_cast<std::ptrdiff_t>(at + length));
  // The new length runs from the record's start to just behind the marker, which is 15 bytes long.
  // A marker found 200 bytes into the record gives 215.
  const auto shorter = static_cast<uint32_t>(stop - older.begin() + static_cast<std::ptrdiff_t>(end.size()) -
                                             static_cast<std::ptrdiff_t>(at));
  older.erase(older.begin() + static_cast<std::ptrdiff_t>(at + shorter),
              older.begin() + static_cast<std::ptrdiff_t>(at + length));
  // The stored length must shrink with the record, or the reader would take the following bytes as
  // part of it. The field lies before the removed part, so its position still holds after the
  // erase.
  std::memcpy(&older[at + 2], &shorter, 4);
  TAssyForm old;
  old.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(old, older, GlobalMordanaProperty(), "test").Complete);
  auto* plain = editfix::FirstFormOf<TOSketchFromPlaneIntersectionFeatureForm>(old);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->ScrollBarMovePlane->value(), 40);
  EXPECT_EQ(plain->Operation().PlacedCount(), 0);
}

// ---- The small forms

TEST_F(SketchForms, ExtrudeClearsTheSketchListOnExitAndSoExtrudesOnce) {
  TSysModel ball;
  opfix::MakeScanSphere(ball, 12, 7);
  TFeatureTreeItem* model = Open(ball);
  auto* paint = Insert<TOPaintSketchFeatureForm>(afOPaintSketch, model);
  // Inserted below the paint sketch's own node and not below the model, so that it receives the
  // output the sketch is drawn on.
  auto* extrude = Insert<TOExtrudeSketchFeatureForm>(afOExtrudeSketch, paint->GetTreeItem());
  paint->Rebuild();
  TSysModel* out = extrude->GetOutputModel();
  ASSERT_EQ(out, paint->GetOutputModel()) << "both work in place on one output";
  auto* s = out->Sketches->FirstSketch;
  // A closed square of 10 by 10 around the sketch's origin, added straight to the sketch instead
  // of being drawn through the form. The sketch's list takes over ownership with the move.
  auto square = std::make_unique<T2DPrimitivePolyLine>();
  for (const TVector2f p : {TVector2f{-5, -5}, TVector2f{5, -5}, TVector2f{5, 5}, TVector2f{-5, 5}})
    square->AddPoint2D(p);
  square->SetLineWidth(0);
  square->SetClosed(true);
  square->UpdateCompleteness(true);
  s->SketchPrimitives->Add(std::move(square));
  const int32_t before = out->Facets.Count;
  doc.EditItem(extrude->GetTreeItem());
  EXPECT_FALSE(extrude->GroupBoxSplineExtrude->isVisible());
  extrude->ComboBoxExtrudeSketchMethod->setCurrentIndex(1);
  EXPECT_TRUE(extrude->GroupBoxSplineExtrude->isVisible());
  // Back to the first method, as the Apply below is meant to extrude without a spline.
  extrude->ComboBoxExtrudeSketchMethod->setCurrentIndex(0);
  Shot(*extrude, "extrudesketch-form.png");
  extrude->BtnApply->click();
  ASSERT_TRUE(extrude->GetRebuildSucceeded()) << messages.LastText();
  const int32_t once = out->Facets.Count;
  EXPECT_GT(once, before);
  // The empty list is what makes the second Apply harmless: the facets already added stay, and no
  // sketch is left to extrude again.
  EXPECT_EQ(out->Sketches->SketchCount, 0);
  extrude->BtnApply->click();
  EXPECT_EQ(out->Facets.Count, once) << "a second Apply finds no sketch";
  extrude->BtnCancel->click();

  // Without an output model: "model is nil" after the rebuild ends.
  TOExtrudeSketchFeatureForm alone;
  alone.Rebuild();
  EXPECT_FALSE(alone.GetRebuildSucceeded());
  EXPECT_EQ(messages.LastText(), "Unable to extrude sketch (model is nil)");
}

TEST_F(SketchForms, MeshOptimizationColoursAPlateBlueAndCubeEdgesRed) {
  TSysModel plate, cube;
  MakePlate(plate, 8);
  MakeGridCube(cube, 12);
  for (TSysModel* m : {&plate, &cube}) {
    const bool isPlate = m == &plate;
    SCOPED_TRACE(isPlate ? "plate" : "cube");
    auto* form = Insert<TOMeshOptimizationFeatureForm>(afOMeshOpt, Open(*m, isPlate ? "plate.stl" : "cube.stl"));
    form->Rebuild();
    ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
    int edges = 0, faces = 0;
    for (TSysVertex* v : form->GetOutputModel()->Vertices) {
      // The colour must follow from the value on a scale from 0, blue, to 0.3, red.
      EXPECT_EQ(v->VertexColor, ColorScaleBlueToRed(v->Value, 0, 0.3f));
      // Counts the coordinates that lie on the cube's boundary: 1 inside a face, 2 on an edge, 3
      // at a corner. (6, 6, 0) gives 1, (6, 0, 12) gives 2. The plate does not use the number.
      const int onBorder = (v->X == 0 || v->X == 12) + (v->Y == 0 || v->Y == 12) + (v->Z == 0 || v->Z == 12);
      if (isPlate) {
        // All the plate's facets lie in one plane, so even its rim must get exactly 0.
        EXPECT_EQ(v->Value, 0);
      } else if (onBorder >= 2) {
        EXPECT_GT(v->Value, 0.28f) << v->X << ' ' << v->Y << ' ' << v->Z;
        ++edges;
      } else if (onBorder == 1 && (v->X == 6) + (v->Y == 6) + (v->Z == 6) == 2) {
        EXPECT_EQ(v->VertexColor, ColorScaleBlueToRed(0, 0, 0.3f)) << "a face's middle stays blue";
        ++faces;
      }
    }
    if (!isPlate) {
      EXPECT_GT(edges, 40);
      // Exactly six also shows that the facets were joined again after the STL file, which stores
      // each triangle with its own corners. Unjoined, a centre would be counted several times.
      EXPECT_EQ(faces, 6);
    }
  }
  auto* form = editfix::FirstFormOf<TOMeshOptimizationFeatureForm>(doc);
  doc.EditItem(form->GetTreeItem());
  Shot(*form, "meshoptimization-form.png");
  form->BtnCancel->click();
}

// Shown, the form deletes the selection made on its output; hidden, the one
// its input carries.
TEST_F(SketchForms, DeleteTakesTheSelectionOfTheOutputWhileShown) {
  TSysModel plate;
  MakePlate(plate, 4);
  auto* form = Insert<TODeleteFeatureForm>(afODelete, Open(plate, "plate.stl"));
  // Asked relative to the form, because the form itself is not shown yet and isVisible would be
  // false for any control on it.
  EXPECT_FALSE(form->ChBoxOnlySelected->isVisibleTo(form));
  TSysModel* in = form->GetInputModel();
  // Bit 0 of the flags marks a selected element. One facet, one vertex and one spline point are
  // marked, to see how each kind is treated.
  in->Facets.First->Flags |= 1;
  in->Vertices.LastVertex()->Flags |= 1;
  auto* spline = new TSysSpline();
  // Only the middle one of three points is marked, so the spline must come out with two points.
  for (int i = 0; i < 3; ++i) spline->AddPoint({float(i), 0, 5})->Flags = i == 1 ? 1 : 0;
  in->Splines->Add(spline);
  // The form is still hidden, so this rebuild works from the marks on the input.
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  TSysModel* out = form->GetOutputModel();
  EXPECT_EQ(out->Facets.Count, in->Facets.Count - 1);
  EXPECT_EQ(out->Vertices.Count, in->Vertices.Count) << "a selected point of a mesh stays with its facets";
  ASSERT_EQ(out->Splines->SplineCount, 1);
  EXPECT_EQ(out->Splines->FirstSpline->PointCount, 2);

  doc.EditItem(form->GetTreeItem());
  EXPECT_FALSE(form->BtnApply->isVisible());
  TSysFacet* last = nullptr;
  // Clears the selection on the whole output and then marks its last facet alone. The input keeps
  // its own marks, which makes the two sources differ.
  for (TSysFacet* f : out->Facets) {
    f->Flags &= ~1u;
    last = f;
  }
  last->Flags |= 1;
  Shot(*form, "delete-form.png");
  form->BtnOK->click();
  // The plate has 32 facets, so 31 are left here as after the first rebuild. A deletion on top of
  // the earlier result would have left 30.
  EXPECT_EQ(out->Facets.Count, in->Facets.Count - 1) << "the output's own selection went, not the input's";
  EXPECT_EQ(out->Splines->SplineCount, 1);
}

TEST_F(SketchForms, StopPassesThroughAndClosesTheMainWindowTheUsualWay) {
  TSysModel ball;
  opfix::MakeScanSphere(ball, 12, 7);
  auto* form = Insert<TOStopFeatureForm>(afOStop, Open(ball));
  CloseCounter main;
  main.show();
  form->Rebuild();
  // Gives a queued close the chance to arrive, so the count of 0 really means that none was
  // requested.
  QApplication::processEvents();
  EXPECT_EQ(main.Closes, 0);
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, ball.Facets.Count);
  form->ChBoxStop->setChecked(true);
  form->Rebuild();
  // The rebuild only queues the close. The window hears of it when the events are next processed,
  // and by then the rebuild has finished.
  EXPECT_EQ(main.Closes, 0) << "only after the current event";
  QApplication::processEvents();
  EXPECT_EQ(main.Closes, 1);
  EXPECT_TRUE(main.isVisible()) << "the main window may refuse, keeping the documents";
  EXPECT_TRUE(form->GetRebuildSucceeded());
  doc.EditItem(form->GetTreeItem());
  Shot(*form, "stop-form.png");
  // Switched off before the form is cancelled, so that a rebuild from here on requests no further
  // close.
  form->ChBoxStop->setChecked(false);
  form->BtnCancel->click();
}

TEST_F(SketchForms, MultiplePurposeConvertsTheLinkedSourcesFolder) {
  TSysModel ball, small;
  opfix::MakeScanSphere(ball, 12, 7);
  // A coarser sphere than the first, so the facet count tells the converted model from the one
  // passed through.
  opfix::MakeScanSphere(small, 8, 5);
  TFeatureTreeItem* model = Open(ball);
  auto* form = Insert<TOMultiplePurposeFeatureForm>(afOMultiplePurpose, model);
  form->Rebuild();
  EXPECT_TRUE(form->GetRebuildSucceeded());
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, ball.Facets.Count) << "without a link the model passes";

  TwyCompressionComponentA writer;
  // One good and one damaged file are placed in the folder that ball.stl was opened from; this is
  // the folder the link will point to.
  writer.SaveToFile(&small, dir.File("one.z3"));
  std::ofstream(dir.File("two.z3")) << "damaged";
  form->AddFeatureLink(model);
  EXPECT_EQ(form->ListBoxRefModel->count(), 0) << "a model node is no file source";
  // The model node hangs below the node of the file it was read from, and only that parent is
  // accepted as a link.
  TFeatureTreeItem* source = model->GetParent();
  form->AddFeatureLink(source);
  ASSERT_EQ(form->ListBoxRefModel->count(), 1);
  EXPECT_EQ(form->ListBoxRefModel->item(0)->text().toStdString(), source->GetText());
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_TRUE(std::filesystem::exists(dir.File("one.stl")));
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, small.Facets.Count);
  // The damaged file does not fail the rebuild. It is listed by name and reported in a message,
  // while the good one is still converted and becomes the output.
  ASSERT_EQ(form->LastFailures().size(), 1u);
  EXPECT_EQ(form->LastFailures()[0].File, "two.z3");
  EXPECT_NE(messages.LastText().find("two.z3"), std::string::npos) << messages.LastText();
  doc.EditItem(form->GetTreeItem());
  Shot(*form, "multiplepurpose-form.png");
  form->BtnCancel->click();
}

TEST_F(SketchForms, EdgeFilletRunsAndShowOriginalSwapsTheModelNodes) {
  TSysModel ball;
  opfix::MakeScanSphere(ball, 12, 7);
  TFeatureTreeItem* model = Open(ball);
  auto* form = Insert<TOEdgeFilletFeatureForm>(afOEdgeFillet, model);
  ball.Facets.First->Flags = 0xFF;
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  // 62 is binary 111110, so bits 1 to 5 may be set while bit 0 and everything above bit 5 must be
  // clear.
  for (TSysFacet* f : form->GetOutputModel()->Facets) EXPECT_EQ(f->Flags & ~62u, 0u);
  doc.EditItem(form->GetTreeItem());
  IFeatureInterface* above = GetItemFeatureInterface(model);
  // The node after the form's own is the model it produces; the node it was inserted under is the
  // original. The kind is checked before the node is used as a model.
  TFeatureTreeItem* belowItem = form->GetTreeItem()->GetNext();
  ASSERT_TRUE(belowItem && IsModelNodeKind(TAssyForm::KindOf(belowItem)));
  IFeatureInterface* below = GetItemFeatureInterface(belowItem);
  // Exactly one of the two nodes is visible in either state, so the original and the result are
  // never drawn over each other.
  form->SetShowOriginal(true);
  EXPECT_TRUE(above->GetVisible());
  EXPECT_FALSE(below->GetVisible());
  form->SetShowOriginal(false);
  EXPECT_FALSE(above->GetVisible());
  EXPECT_TRUE(below->GetVisible());
  Shot(*form, "edgefillet-form.png");
  form->BtnCancel->click();
}

// Stop and Delete are fixed blocks, the plane sketch a component-state
// stream; the kinds without a file code (mesh optimisation, paint sketch,
// extrude sketch, edge fillet, multiple purpose) keep their controls in
// records of the program's own, the multiple-purpose form its link too.
TEST_F(SketchForms, TheTreeKeepsTheStoredKindsByteForByte) {
  TSysModel ball;
  opfix::MakeScanSphere(ball, 12, 7);
  TFeatureTreeItem* model = Open(ball);
  auto* optimise = Insert<TOMeshOptimizationFeatureForm>(afOMeshOpt, model);
  optimise->ChBoxKeyFeature->setChecked(true);
  auto* paint = Insert<TOPaintSketchFeatureForm>(afOPaintSketch, model);
  paint->EditGridSize->SetValue(1.25);
  paint->ComboBoxDrawStyle->setCurrentIndex(1);
  auto* extrude = Insert<TOExtrudeSketchFeatureForm>(afOExtrudeSketch, model);
  extrude->SpinEditExtrudeHeight->SetValue(3.5);
  // Toggled instead of set, so the stored state differs from the default whichever that is; the
  // chosen state is kept for the comparison after reading.
  extrude->ChBoxClearSketchListOnExit->setChecked(!extrude->ChBoxClearSketchListOnExit->isChecked());
  const bool clears = extrude->ChBoxClearSketchListOnExit->isChecked();
  auto* fillet = Insert<TOEdgeFilletFeatureForm>(afOEdgeFillet, model);
  fillet->ChBoxShowGauge->setChecked(false);
  auto* purpose = Insert<TOMultiplePurposeFeatureForm>(afOMultiplePurpose, model);
  purpose->AddFeatureLink(model->GetParent());
  ASSERT_EQ(purpose->LinkedItem(), model->GetParent());
  auto* plane = Insert<TOSketchFromPlaneIntersectionFeatureForm>(afOPlaneSketch, model);
  auto* del = Insert<TODeleteFeatureForm>(afODelete, model);
  auto* stop = Insert<TOStopFeatureForm>(afOStop, model);
  stop->ChBoxStop->setChecked(true);
  del->ChBoxShowGauge->setChecked(false);
  del->ChBoxKeyFeature->setChecked(true);
  plane->CheckBoxXYPlane->setChecked(true);
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  // Writing must raise no message, so none of the inserted kinds may be reported as one that
  // cannot be stored.
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* s = editfix::FirstFormOf<TOStopFeatureForm>(back);
  auto* d = editfix::FirstFormOf<TODeleteFeatureForm>(back);
  auto* p = editfix::FirstFormOf<TOSketchFromPlaneIntersectionFeatureForm>(back);
  ASSERT_TRUE(s && d && p);
  EXPECT_TRUE(s->ChBoxStop->isChecked());
  EXPECT_FALSE(d->GetShowGauge());
  EXPECT_TRUE(d->GetKeyFeature());
  EXPECT_TRUE(p->CheckBoxXYPlane->isChecked());
  auto* o = editfix::FirstFormOf<TOMeshOptimizationFeatureForm>(back);
  auto* ps = editfix::FirstFormOf<TOPaintSketchFeatureForm>(back);
  auto* e = editfix::FirstFormOf<TOExtrudeSketchFeatureForm>(back);
  auto* f = editfix::FirstFormOf<TOEdgeFilletFeatureForm>(back);
  auto* mp = editfix::FirstFormOf<TOMultiplePurposeFeatureForm>(back);
  ASSERT_TRUE(o && ps && e && f && mp) << "every kind without a file code is back";
  // The counts are compared first, as the loop reads both trees with the same index. Text and kind
  // are then matched node by node, which also fixes the order.
  EXPECT_EQ(back.FeatureTree.Count(), doc.FeatureTree.Count());
  for (int32_t i = 0; i < doc.FeatureTree.Count(); ++i) {
    EXPECT_EQ(back.FeatureTree.GetItem(i)->GetText(), doc.FeatureTree.GetItem(i)->GetText()) << i;
    EXPECT_EQ(TAssyForm::KindOf(back.FeatureTree.GetItem(i)), TAssyForm::KindOf(doc.FeatureTree.GetItem(i))) << i;
  }
  EXPECT_TRUE(o->ChBoxKeyFeature->isChecked());
  EXPECT_NEAR(ps->EditGridSize->GetValue(), 1.25, 1e-6);
  EXPECT_EQ(ps->ComboBoxDrawStyle->currentIndex(), 1);
  EXPECT_NEAR(e->SpinEditExtrudeHeight->GetValue(), 3.5, 1e-6);
  EXPECT_EQ(e->ChBoxClearSketchListOnExit->isChecked(), clears);
  EXPECT_FALSE(f->ChBoxShowGauge->isChecked());
  ASSERT_NE(mp->LinkedItem(), nullptr);
  EXPECT_EQ(mp->LinkedItem()->GetText(), model->GetParent()->GetText());
  // The link must lead to the node at the same position in the tree just read. Equal text alone
  // would not show that, since another node could carry the same name.
  EXPECT_EQ(mp->LinkedItem(), back.FeatureTree.GetItem(model->GetParent()->AbsoluteIndex()));
  EXPECT_EQ(BuildTreeFile(back, GlobalMordanaProperty()), file);
}

}  // namespace
