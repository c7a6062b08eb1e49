/*
 * Lets the user cut the model with a plane and see the result as sketches. The controls, the mouse
 * and the tree file's extension all feed one FOperation, whose control points and selection fix
 * the plane; Settings() adds the control values each time it is called. Rebuild runs the operation
 * through the base's rebuild cycle, while the mouse handlers change the points and ask for a
 * redraw. OpenGLDraw then works out the plane afresh, so the preview can run ahead of the last
 * section. Registration happens in a static initializer at the end.
 */
#include "editing/qt/OSketchFromPlaneIntersectionFeatureFormUnit.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "platform/ByteIO.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "view/qt/ValueEdits.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TOSketchFromPlaneIntersectionFeatureForm);

namespace {

constexpr TColor kOSketchFromPlaneIntersectionFeatureFormPointColour = 0xFF0000;
constexpr TColor kDraggedPointColour = 0x00FFFF;
constexpr TColor kOSketchFromPlaneIntersectionFeatureFormDiscColour = static_cast<TColor>(0x80808020u);
constexpr float kPointRadius = 0.5f;
constexpr float kDiscRadius = 15.0f;

// Depth writes are off while the translucent disc is drawn, so it cannot hide geometry that is
// drawn after it and lies behind it. Only the depth mask is set back here: blending stays enabled,
// and culling and lighting stay disabled, so later drawing has to set what it needs.
void DrawPreviewDisc(const TVector3f& centre, const TVector3f& normal, float radius) {
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  DrawDisc3D(centre, normal, kOSketchFromPlaneIntersectionFeatureFormDiscColour, radius);
  glDepthMask(GL_TRUE);
}

}  // namespace

TOSketchFromPlaneIntersectionFeatureForm::TOSketchFromPlaneIntersectionFeatureForm(TComponent* owner,
                                                                                   TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Plane Intersection Sketch"));
  auto* settings = new QVBoxLayout(PanelSettings);
  auto* grid = new QGridLayout;
  EditMaxDeviation = NewRangeEdit<TPBNumEdit>(PanelSettings, "EditMaxDeviation", 0, 1000, 0.02, 3, 0.01);
  AddRow(grid, "LabelMaxDeviation", "Max deviation", EditMaxDeviation);
  ScrollBarMovePlane = new QScrollBar(Qt::Horizontal, PanelSettings);
  ScrollBarMovePlane->setObjectName(QStringLiteral("ScrollBarMovePlane"));
  ScrollBarMovePlane->setRange(0, 100);
  // The middle of the range is the start position, and CheckBoxXYPlaneClick returns to it. The
  // value is set before the signals are connected, so it starts no rebuild.
  ScrollBarMovePlane->setValue(50);
  AddRow(grid, "LabelMovePlane", "Move plane", ScrollBarMovePlane);
  settings->addLayout(grid);
  CheckBoxDrawGrid = NewCheckBox(PanelSettings, "CheckBoxDrawGrid", "Draw grid", false);
  CheckBoxRealTime = NewCheckBox(PanelSettings, "CheckBoxRealTime", "Update real time", false);
  CheckBoxXYPlane = NewCheckBox(PanelSettings, "CheckBoxXYPlane", "xy-plane", false);
  for (QCheckBox* box : {CheckBoxDrawGrid, CheckBoxRealTime, CheckBoxXYPlane}) settings->addWidget(box);
  settings->addStretch(1);
  // The tree file sets the controls with the loading flag up: a read
  // rebuilds and deletes nothing.
  connect(CheckBoxDrawGrid, &QCheckBox::toggled, this, [this] {
    if (!FLoading) CheckBoxDrawGridClick();
  });
  connect(CheckBoxRealTime, &QCheckBox::toggled, this, [this] {
    if (!FLoading) CheckBoxRealTimeClick();
  });
  connect(CheckBoxXYPlane, &QCheckBox::toggled, this, [this] {
    if (!FLoading) CheckBoxXYPlaneClick();
  });
  connect(ScrollBarMovePlane, &QScrollBar::valueChanged, this, [this] {
    if (!FLoading) ScrollBarMovePlaneChange();
  });
}

TOSketchFromPlaneIntersectionFeatureForm::~TOSketchFromPlaneIntersectionFeatureForm() = default;

TPlaneSketchSettings TOSketchFromPlaneIntersectionFeatureForm::Settings() const {
  TPlaneSketchSettings s;
  s.MaxDeviation = static_cast<float>(EditMaxDeviation->GetValue());
  s.Scroll = ScrollBarMovePlane->value();
  s.DrawGrid = CheckBoxDrawGrid->isChecked();
  s.XYPlane = CheckBoxXYPlane->isChecked();
  return s;
}

// Does nothing while the form belongs to no assembly form.
void TOSketchFromPlaneIntersectionFeatureForm::Redraw() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOSketchFromPlaneIntersectionFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Mode = 1;
  // The component makes the output a copy of the input itself.
  cycle.RestoreInput = false;
  cycle.RestoreOnFailure = false;
  cycle.Report = {TRebuildReportStyle::rsPlain, "Unable to paint sketch (%s)", ""};
  // The settings are read when the cycle calls this step, not when the cycle is put together.
  // Input and output are passed separately because the operation does its own copying.
  cycle.Operate = [this](TSysModel& output, TGauge*) {
    FOperation.Run(GetInputModel(), output, Settings());
    Redraw();
  };
  // A run that ends without an output model is turned into an exception, since the drawing and
  // mouse code depend on that model.
  cycle.AfterFinish = [this] {
    if (!FOutputModel) throw Exception("model is nil");
  };
  RunRebuildCycle(cycle);
}

// The base applies first; the flag is raised afterwards and is not lowered again in this class.
void TOSketchFromPlaneIntersectionFeatureForm::BtnApplyClick() {
  TOFeatureForm::BtnApplyClick();
  FShowSketches = true;
}

// Switches the grids on the existing output, so no new cut is needed. A later Rebuild takes the
// same state from Settings().
void TOSketchFromPlaneIntersectionFeatureForm::CheckBoxDrawGridClick() {
  if (FOutputModel) TOPlaneSketchOperation::ShowGrids(*FOutputModel, CheckBoxDrawGrid->isChecked());
  Redraw();
}

// With real-time update on, each change of the bar cuts the model again. With it off only the
// preview disc moves, and the output keeps the section of the last rebuild.
void TOSketchFromPlaneIntersectionFeatureForm::ScrollBarMovePlaneChange() {
  if (CheckBoxRealTime->isChecked()) {
    FShowSketches = true;
    Rebuild();
  } else {
    Redraw();
  }
}

// Rebuilds on unchecking as well as on checking, so a bar moved while the box was off is caught up
// with.
void TOSketchFromPlaneIntersectionFeatureForm::CheckBoxRealTimeClick() { Rebuild(); }

void TOSketchFromPlaneIntersectionFeatureForm::CheckBoxXYPlaneClick() {
  {
    // The loading flag mutes the bar's handler. Without it, moving the bar from 80 to 50 with
    // real-time update on would start a rebuild with the old points before they are dropped below.
    // The previous flag value is put back, not false, so a surrounding load stays muted.
    const bool loading = FLoading;
    FLoading = true;
    ScrollBarMovePlane->setValue(50);
    FLoading = loading;
  }
  // The two ways of defining the plane share no state: the points and the finished sketches go
  // whenever the mode changes. Only the x = constant plane can be cut at once; the three-point
  // mode first needs new points from the mouse.
  FOperation.ForgetPoints();
  if (FOutputModel) FOutputModel->Sketches->Clear();
  if (CheckBoxXYPlane->isChecked()) Rebuild();
  Redraw();
}

// ---- The view's mouse and drawing

void TOSketchFromPlaneIntersectionFeatureForm::RayAt(int32_t x, int32_t y, TVector3f& origin,
                                                     TVector3f& direction) const {
  // These defaults give a ray along negative z when there is no assembly form. Otherwise
  // ModelPointAt receives both as its results, and the direction is normalized in either case.
  origin = {0, 0, 0};
  direction = {0, 0, -1};
  if (FAssemblyForm) FAssemblyForm->ModelPointAt(origin, direction, FOutputModel, x, y);
  direction = VectorNormalize3f(direction);
}

void TOSketchFromPlaneIntersectionFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseDown(button, shift, x, y);
  // The x = constant plane has no points to place, so presses are ignored in that mode. The base
  // has already seen the event by then.
  if (CheckBoxXYPlane->isChecked() || button != mbLeft || !FOutputModel) return;
  TVector3f origin, direction;
  RayAt(x, y, origin, direction);
  if (FOperation.Press(*FOutputModel, origin, direction)) Redraw();
}

bool TOSketchFromPlaneIntersectionFeatureForm::FreeMouseMove(TShiftState /*shift*/, int32_t x, int32_t y) {
  // A negative DraggedPoint means that no point is held. The result is false after a drag too, and
  // no Rebuild is started from here.
  if (FOperation.DraggedPoint < 0 || !FOutputModel) return false;
  TVector3f origin, direction;
  RayAt(x, y, origin, direction);
  FOperation.Drag(*FOutputModel, origin, direction);
  Redraw();
  return false;
}

void TOSketchFromPlaneIntersectionFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseUp(button, shift, x, y);
  // Runs for every button and also when nothing was dragged, so a drag cannot outlast a button
  // release.
  FOperation.Release();
  Redraw();
}

void TOSketchFromPlaneIntersectionFeatureForm::OpenGLDraw(int32_t mode) {
  const TVector3f* p = FOperation.ControlPoints;
  // The cap keeps the index within the three control points, whatever the count says.
  const int32_t placed = std::min(FOperation.PlacedCount(), 3);
  const TPlaneSketchSettings settings = Settings();
  // Mode 0 draws the opaque parts: the spheres, and the sketches once they are to be shown. Other
  // modes draw the translucent disc. The spheres need no output model, but the plane does.
  if (mode == 0) {
    glDisable(GL_CULL_FACE);
    glEnable(GL_LIGHTING);
    for (int32_t i = 0; i < placed; ++i)
      DrawSphere3D(
          p[i],
          i == FOperation.DraggedPoint ? kDraggedPointColour : kOSketchFromPlaneIntersectionFeatureFormPointColour, 10,
          kPointRadius);
    if (FShowSketches && FOutputModel) FOutputModel->Sketches->Draw({0, 0, 0}, false, true, 0);
    return;
  }
  if (!FOutputModel) return;
  const TSketchPlane plane = FOperation.Plane(*FOutputModel, settings);
  if (settings.XYPlane) {
    DrawPreviewDisc(plane.Point, {1, 0, 0}, kDiscRadius);
    if (FShowSketches) FOutputModel->Sketches->Draw({0, 0, 0}, true, true, 0);
  } else if (plane.Exists) {
    // The disc grows with the triangle of points. For (0,0,0), (10,0,0) and (0,10,0) the longest
    // side is about 14.1, which gives a radius of about 29.1.
    const float longest =
        std::max({VectorDistance3f(p[0], p[1]), VectorDistance3f(p[1], p[2]), VectorDistance3f(p[2], p[0])});
    DrawPreviewDisc(plane.Point, plane.Normal, kDiscRadius + longest);
  }
}

namespace {

// Gives null when the item holds another kind of form; the hooks then write no extension or ignore
// the one read.
TOSketchFromPlaneIntersectionFeatureForm* OSketchFromPlaneIntersectionFeatureFormFormOf(TFeatureTreeItem& item) {
  return dynamic_cast<TOSketchFromPlaneIntersectionFeatureForm*>(item.GetData());
}

// The record's controls do not hold the placed points: they follow in an
// extension, the three points (nine singles) and then their picks as a
// selection stream, so that a reopened tree cuts where the points were and
// the points can still be grabbed.
TTreeFileExtensionHooks PlacedPointsExtension() {
  TTreeFileExtensionHooks hooks;
  hooks.Write = [](TFeatureTreeItem& item, const TTreeFileWriteContext&) -> std::optional<TTreeFileRecordExtension> {
    TOSketchFromPlaneIntersectionFeatureForm* form = OSketchFromPlaneIntersectionFeatureFormFormOf(item);
    if (!form) return std::nullopt;
    TOPlaneSketchOperation& operation = form->Operation();
    TMemoryStream data;
    {
      TByteWriter out(data);
      // All three points are written even if fewer are placed, so the block is always 9 x 4 = 36
      // bytes. The flush must come before the selection is saved to the same stream, or the picks
      // could land ahead of the points.
      for (const TVector3f& p : operation.ControlPoints) {
        out.WriteF32(p.X);
        out.WriteF32(p.Y);
        out.WriteF32(p.Z);
      }
      out.Flush();
    }
    operation.Selection.SaveToStream(data);
    return TTreeFileRecordExtension{1, data.TakeBytes()};
  };
  hooks.Read = [](TFeatureTreeItem& item, const TTreeFileRecordExtension& extension) {
    TOSketchFromPlaneIntersectionFeatureForm* form = OSketchFromPlaneIntersectionFeatureFormFormOf(item);
    if (!form) return;
    TOPlaneSketchOperation& operation = form->Operation();
    TReadOnlyMemoryStream data(extension.Data);
    // The points are read into a local array first and reach the operation only after all nine
    // values have been read.
    TVector3f points[3] = {};
    {
      TByteReader in(data);
      for (TVector3f& p : points) {
        p.X = in.ReadF32();
        p.Y = in.ReadF32();
        p.Z = in.ReadF32();
      }
    }
    std::copy(std::begin(points), std::end(points), operation.ControlPoints);
    operation.ForgetPoints();
    operation.Selection.IModel = nullptr;
    operation.Selection.OModel = nullptr;
    // Data that ends after the points holds no picks, so nothing is loaded. The model pointers are
    // cleared beforehand, which keeps the selection from referring to models of an earlier state.
    if (data.Remaining() > 0) operation.Selection.LoadFromStream(data);
    // The picks are not applied to a model here: each keeps its point.
    for (int32_t i = 0; i < std::min(operation.PlacedCount(), 3); ++i)
      if (TssaSelectionPtr* op = operation.Selection.GetSelection(i))
        if (auto* pick = op->DataAs<TssaClosestSelection>()) {
          pick->Found = true;
          pick->HitPoint = operation.ControlPoints[i];
        }
  };
  return hooks;
}

}  // namespace

void RegisterPlaneSketchForm() {
  RegisterFeatureClass("TOSketchFromPlaneIntersectionFeatureForm", [](TAssyForm* document) {
    return std::make_unique<TOSketchFromPlaneIntersectionFeatureForm>(document);
  });
  RegisterTreeFileKind(afOPlaneSketch, ComponentStateRecord(afOPlaneSketch, 1, nullptr, PlacedPointsExtension()));
}

namespace {
// The comma expression runs the registration during static initialization and then yields true;
// the constant itself carries no information.
const bool kOSketchFromPlaneIntersectionFeatureFormRegistered = (RegisterPlaneSketchForm(), true);
}  // namespace
