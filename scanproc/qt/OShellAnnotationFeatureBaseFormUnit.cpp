/*
 * Lets the user look at a shell from six standard views, show or hide its parts, colour it by its
 * distance from the input model, and put notes, cutting lines and brush strokes on it. Mouse
 * events go first to the annotations in the feature's list; what none of them takes becomes a new
 * drawing, tracked from press to release by FMode, FPressX, FPressY and FPressTaken. FCurrentView
 * ties this to the view buttons: strokes and cutting lines need a chosen view. FormShow must run
 * before the mouse handlers, because it measures FBox, the box on whose surface pixels become
 * points in space.
 */
#include "scanproc/qt/OShellAnnotationFeatureBaseFormUnit.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "foundation/math/ColorScaleUnit.h"
#include "foundation/math/ibQuaternion.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "geometry/niUtilUnit.h"
#include "geometry/qeSysObjectAnnotationUnit.h"
#include "meshops/wyDifferenceMapComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/niSysObjectUnit.h"
#include "model/search/puBoundBoxRayUnit.h"
#include "scanproc/SysObjectPlaneAnnotationUnit.h"
#include "scanproc/SysObjectSketchAnnotationUnit.h"
#include "scanproc/features/OShellAnnotationFeatureUnit.h"
#include "scanproc/qt/qeAnnotationFormUnit.h"
#include "view/ibRenderer.h"
#include "view/niColorMapUnit.h"
#include "view/qt/voGroupControlUnit.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

constexpr int32_t kFallbackStrokeWidth = 3;
constexpr TColor kAboveColour = 0x00004F;
constexpr TColor kBelowColour = 0x5F003F;
// LineWidth() parses these texts, so each must be a plain whole number; QString::toInt gives 0 for
// anything else.
const char* const kLineWidths[] = {"1", "2", "5", "10", "15"};

// Being checkable also matters to UpdateComponentControls, which disables checkable buttons while
// no shell is loaded but leaves the plain ones alone.
QPushButton* ToggleButton(QWidget* parent, const char* name, const char* text) {
  QPushButton* b = NewButton(parent, name, text, nullptr);
  b->setCheckable(true);
  return b;
}

// Pixel distance, used to tell a drag from a shaky click. The callers' limit is 2: from (10,10) to
// (12,10) is exactly 2 and does not count, while (11,12) is about 2.24 away and does. Widening to
// double before subtracting avoids integer overflow.
float Distance(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return static_cast<float>(std::hypot(double(x1) - x0, double(y1) - y0));
}

}  // namespace

TOShellAnnotationFeatureBaseForm::TOShellAnnotationFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window),
      FTextDialog(std::make_unique<TqeAnnotationForm>(this)),
      FColorMap(std::make_unique<TniColorMap>()) {
  setWindowTitle(QStringLiteral("Shell Annotations"));
  std::string depth = "Depth";
  if (FAssemblyForm) depth = FAssemblyForm->Text("Depth", "Depth");
  FColorMap->SetCaption(depth);
  FColorMap->Visible = false;

  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);

  GroupViews = NewGroup(ClientPanel, "GroupViews", "View selection", nullptr);
  auto* views = new QGridLayout(GroupViews);
  for (int32_t i = 0; i < 6; ++i) {
    const std::string name = "BtnView" + std::to_string(i + 1);
    BtnView[i] = ToggleButton(GroupViews, name.c_str(), std::to_string(i + 1).c_str());
    views->addWidget(BtnView[i], 0, i);
    // Views count from 1 while the buttons sit in an array from 0, hence i + 1. The lambda copies
    // i; a reference would dangle once the loop ends.
    connect(BtnView[i], &QPushButton::clicked, this, [this, i] { SelectView(i + 1); });
  }
  client->addWidget(GroupViews);

  GroupComponents = NewGroup(ClientPanel, "GroupComponents", "Visible components", nullptr);
  auto* comps = new QGridLayout(GroupComponents);
  BtnOutput = ToggleButton(GroupComponents, "BtnOutput", "Output");
  BtnElectronics = ToggleButton(GroupComponents, "BtnElectronics", "Electronics");
  BtnFacePlate = ToggleButton(GroupComponents, "BtnFacePlate", "FacePlate");
  BtnScan = ToggleButton(GroupComponents, "BtnScan", "Scan");
  BtnScan->setChecked(true);
  comps->addWidget(BtnOutput, 0, 0);
  comps->addWidget(BtnElectronics, 0, 1);
  comps->addWidget(BtnFacePlate, 0, 2);
  comps->addWidget(BtnScan, 0, 3);
  comps->addWidget(NewLabel(GroupComponents, "lblShellTransparency", "Shell transparency"), 1, 0, 1, 2);
  TrackShellTransparency = NewTrackBar(GroupComponents, "TrackShellTransparency", 0, 100, 10, 0);
  comps->addWidget(TrackShellTransparency, 1, 2, 1, 2);
  ChBoxDifferenceMap = NewCheckBox(GroupComponents, "ChBoxDifferenceMap", "Difference map", false);
  comps->addWidget(ChBoxDifferenceMap, 2, 0, 1, 4);
  client->addWidget(GroupComponents);
  connect(BtnOutput, &QPushButton::clicked, this, [this] { ComponentButtonClick(TShellComponents::kOutput); });
  connect(BtnElectronics, &QPushButton::clicked, this, [this] { ComponentButtonClick(TShellComponents::kComponents); });
  connect(BtnFacePlate, &QPushButton::clicked, this, [this] { ComponentButtonClick(TShellComponents::kFacePlate); });
  connect(BtnScan, &QPushButton::clicked, this, [this] { BtnScanClick(); });
  // valueChanged also fires when code moves the slider, and DifferenceMapClick relies on that. The
  // buttons and the check box use clicked, which Qt emits for the user's clicks but not for
  // setChecked().
  connect(TrackShellTransparency, &QSlider::valueChanged, this, [this] { ShellTransparencyChange(); });
  connect(ChBoxDifferenceMap, &QCheckBox::clicked, this, [this] { DifferenceMapClick(); });

  GroupSketches = NewGroup(ClientPanel, "GroupSketches", "Draw sketches", nullptr);
  auto* tools = new QGridLayout(GroupSketches);
  BtnText = ToggleButton(GroupSketches, "BtnText", "Text");
  BtnBrush = ToggleButton(GroupSketches, "BtnBrush", "Brush");
  BtnText->setChecked(true);
  tools->addWidget(BtnText, 0, 0);
  tools->addWidget(BtnBrush, 0, 1);
  tools->addWidget(NewLabel(GroupSketches, "lblLineWidth", "Line width"), 1, 0);
  ComboLineWidth = new QComboBox(GroupSketches);
  ComboLineWidth->setObjectName(QStringLiteral("ComboLineWidth"));
  for (const char* w : kLineWidths) ComboLineWidth->addItem(QString::fromLatin1(w));
  // Index 3 is the entry "10", so strokes are 10 wide until the user picks another width.
  ComboLineWidth->setCurrentIndex(3);
  tools->addWidget(ComboLineWidth, 1, 1);
  BtnColor = NewButton(GroupSketches, "BtnColor", "Color", nullptr);
  BtnUndo = NewButton(GroupSketches, "BtnUndo", "Undo", nullptr);
  BtnRedo = NewButton(GroupSketches, "BtnRedo", "Redo", nullptr);
  tools->addWidget(BtnColor, 2, 0);
  tools->addWidget(BtnUndo, 3, 0);
  tools->addWidget(BtnRedo, 3, 1);
  BtnClear = NewButton(GroupSketches, "BtnClear", "C&lear", nullptr);
  tools->addWidget(BtnClear, 4, 0, 1, 2);
  client->addWidget(GroupSketches);
  // One of the two tools is always chosen.
  connect(BtnText, &QPushButton::clicked, this, [this] {
    // Qt has already toggled the button when clicked arrives, so a second click on the chosen tool
    // has just switched it off; setting it again keeps it on.
    BtnText->setChecked(true);
    BtnBrush->setChecked(false);
  });
  connect(BtnBrush, &QPushButton::clicked, this, [this] {
    BtnBrush->setChecked(true);
    BtnText->setChecked(false);
  });
  connect(BtnColor, &QPushButton::clicked, this, [this] { BtnColorClick(); });
  connect(BtnUndo, &QPushButton::clicked, this, [this] { BtnUndoClick(); });
  connect(BtnRedo, &QPushButton::clicked, this, [this] { BtnRedoClick(); });
  connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  FitGroups({GroupViews, GroupComponents, GroupSketches}, [this] { adjustSize(); });
}

// Defined here, where the headers of the text dialog and the colour map are included:
// std::unique_ptr needs the complete types to delete them.
TOShellAnnotationFeatureBaseForm::~TOShellAnnotationFeatureBaseForm() = default;

// Null when no feature is being edited or it is of another type, so the handlers test the result.
// AddTextAnnotation does not, and relies on UserMouseUp having done so.
TOShellAnnotationFeature* TOShellAnnotationFeatureBaseForm::Feature() const {
  return dynamic_cast<TOShellAnnotationFeature*>(GetFeature());
}

TwyOpenGLWindowComponentA* TOShellAnnotationFeatureBaseForm::View() const {
  TRenderer* renderer = FAssemblyForm ? FAssemblyForm->GetRenderer() : nullptr;
  return renderer ? renderer->View : nullptr;
}

void TOShellAnnotationFeatureBaseForm::Redraw() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// Takes a view number from 1 to 6. Anything else gives null, including the -1 that
// ReleaseViewButtons leaves in FCurrentView, and so does a view in which nothing has been brushed
// since the form was shown.
TSysObjectSketchAnnotation* TOShellAnnotationFeatureBaseForm::Sketch(int32_t view) const {
  return view >= 1 && view <= 6 ? FSketches[static_cast<size_t>(view - 1)] : nullptr;
}

int32_t TOShellAnnotationFeatureBaseForm::LineWidth() const { return ComboLineWidth->currentText().toInt(); }

// ---- Show, views and components

void TOShellAnnotationFeatureBaseForm::FormShow() {
  TOFeatureBaseForm::FormShow();
  TOShellAnnotationFeature* f = Feature();
  if (f) f->Rebuild();
  UpdateComponentControls();
  // Applies the slider's present position to the shell; without a change of value the slider sends
  // no signal that would do it.
  ShellTransparencyChange();
  FBox = TpuBoundBox3f();
  if (f && f->GetInputModel()) {
    // The limits start inverted so that the first vertex replaces both. A model without vertices
    // leaves lo.X above hi.X, and FBox then stays as default constructed.
    TVector3f lo{3.4e38f, 3.4e38f, 3.4e38f}, hi{-3.4e38f, -3.4e38f, -3.4e38f};
    for (TSysVertex* v : f->GetInputModel()->Vertices) {
      lo = {std::min(lo.X, v->X), std::min(lo.Y, v->Y), std::min(lo.Z, v->Z)};
      hi = {std::max(hi.X, v->X), std::max(hi.Y, v->Y), std::max(hi.Z, v->Z)};
    }
    // Both corners are scaled by 1.2 about the origin, not about the middle of the model: an
    // extent from -10 to 20 becomes -12 to 24.
    if (lo.X <= hi.X) FBox = TpuBoundBox3f::CreateFromCorners(VectorScale3f(hi, 1.2f), VectorScale3f(lo, 1.2f));
  }
  if (FAssemblyForm) {
    // The pose at opening is the fixed reference from which SelectView works out its targets, so
    // it has to be stored before the SelectView(1) below.
    if (TwyOpenGLWindowComponentA* view = View()) FShownRotation = view->ObjectTransform->Rotation;
    FAssemblyForm->GetViewDirection(FShownViewDirection);
  }
  SelectView(1);
  // With the slots empty, the first brush stroke in a view starts a new sketch object, and Undo
  // and Redo do not reach strokes from an earlier showing.
  FSketches.fill(nullptr);
  ComputeDifferenceMap();
  FMode = dmNone;
  FPressTaken = false;
  FSavedTransparency = -1;
}

// Numbers outside 1 to 6 are ignored. The button and FCurrentView are set before the test for a
// window, so the choice counts even if there is nothing to turn.
void TOShellAnnotationFeatureBaseForm::SelectView(int32_t i) {
  TOShellAnnotationFeature* f = Feature();
  if (!f || i < 1 || i > 6) return;
  for (int32_t k = 0; k < 6; ++k) BtnView[k]->setChecked(k == i - 1);
  FCurrentView = i;
  TwyOpenGLWindowComponentA* view = View();
  if (!view) return;
  TObjectTransform target;
  target.Assign(*view->ObjectTransform);
  // The turn that takes the direction seen at opening to the wanted one is applied to the rotation
  // at opening, not to the current one. Going from view 1 to 2 and back to 1 therefore ends in the
  // same rotation, with no error building up and no influence from turning by hand in between.
  target.Rotation =
      QuaternionMultiply(QuaternionFromVectors(FShownViewDirection, f->GetViewDirection(i)), FShownRotation);
  view->AnimateTransformTo(target, /*Aligned=*/true, 0.5f);
  Redraw();
}

// With FCurrentView at -1, brushing, cutting lines, Undo and Redo do nothing until a view is
// chosen again. Moving existing annotations and placing notes by a click still work, since neither
// looks at the view.
void TOShellAnnotationFeatureBaseForm::ReleaseViewButtons() {
  for (QPushButton* b : BtnView) b->setChecked(false);
  FCurrentView = -1;
}

void TOShellAnnotationFeatureBaseForm::UpdateComponentControls() {
  TOShellAnnotationFeature* f = Feature();
  const bool loaded = f && f->Components().GetLoaded();
  // Without the shell only the push buttons stay usable.
  for (QWidget* w : ClientPanel->findChildren<QWidget*>()) {
    auto* button = qobject_cast<QPushButton*>(w);
    // This spares Color, Undo, Redo and Clear. The view, component and tool buttons are checkable
    // and follow the loaded state like the other controls.
    if (button && !button->isCheckable()) continue;
    // Disabling a group would in Qt disable everything inside it, including the push buttons just
    // spared.
    if (qobject_cast<TvoGroup*>(w)) continue;
    w->setEnabled(loaded);
  }
  if (!loaded) return;
  const TShellComponents& c = f->Components();
  BtnOutput->setChecked(c.GetFlag(TShellComponents::kOutput));
  BtnElectronics->setChecked(c.GetFlag(TShellComponents::kComponents));
  BtnFacePlate->setChecked(c.GetFlag(TShellComponents::kFacePlate));
  // The loop above has enabled the slider along with the rest, so its own condition must come
  // after it: the shell has to be visible and not coloured by the difference map.
  TrackShellTransparency->setEnabled(BtnOutput->isChecked() && !ChBoxDifferenceMap->isChecked());
}

void TOShellAnnotationFeatureBaseForm::ComponentButtonClick(int32_t slot) {
  TOShellAnnotationFeature* f = Feature();
  if (!f) return;
  // The feature's flag is flipped and the buttons are then set from the flags by
  // UpdateComponentControls, so the flags decide and a button cannot drift away from them.
  f->Components().SetFlag(slot, !f->Components().GetFlag(slot));
  if (slot == TShellComponents::kOutput) TrackShellTransparency->setEnabled(f->Components().GetFlag(slot));
  UpdateComponentControls();
  Redraw();
}

void TOShellAnnotationFeatureBaseForm::BtnScanClick() {
  if (!FTreeItem) return;
  // The scan is taken to be the item that follows this feature in the tree. The button already
  // carries its new state here, so that state is passed on as the visibility.
  if (TFeatureTreeItem* next = FTreeItem->GetNext())
    if (IFeatureInterface* node = GetFeatureInterface(next->GetData())) node->SetVisible(BtnScan->isChecked());
  Redraw();
}

void TOShellAnnotationFeatureBaseForm::ShellTransparencyChange() {
  TOShellAnnotationFeature* f = Feature();
  TSysModel* shell = f ? f->Components().GetModel(TShellComponents::kOutput) : nullptr;
  if (!shell) return;
  const int range = TrackShellTransparency->maximum() - TrackShellTransparency->minimum();
  // The position becomes a percentage of the slider's range: 35 on a range of 100 gives level 35.
  // An empty range gives 0 instead of dividing by zero.
  const double level = range > 0 ? std::nearbyint(TrackShellTransparency->value() * 100.0 / range) : 0;
  shell->TransparencyLevel = static_cast<uint8_t>(std::clamp(level, 0.0, 255.0));
  // Level 0 also switches the mode to 0. DrawComponents tests the level in the same way and sorts
  // facets just for parts above 0.
  shell->TransparencyMode = shell->TransparencyLevel == 0 ? 0 : 2;
  shell->RenderInvalid = 1;
  Redraw();
}

// Needs the shell, the output mesh and the input model. If one is missing, the switch is cleared
// and locked and the scale hidden, so that no colours of an earlier comparison are offered.
void TOShellAnnotationFeatureBaseForm::ComputeDifferenceMap() {
  TOShellAnnotationFeature* f = Feature();
  TSysModel* shell = f ? f->Components().GetModel(TShellComponents::kOutput) : nullptr;
  if (!shell || !f->OutputMesh() || !f->GetInputModel()) {
    ChBoxDifferenceMap->setChecked(false);
    ChBoxDifferenceMap->setEnabled(false);
    FColorMap->Visible = false;
    return;
  }
  TwyDifferenceMapComponentA map;
  shell->ColorFlags = 4;
  map.OModel = shell;
  map.SetReferenceModel(f->GetInputModel(), nullptr, 100, 0);
  // Must come before the colouring loop, which reads the vertex values together with the
  // acceptable and maximum distance of this comparison.
  map.Execute();
  for (TSysVertex* v : shell->Vertices)
    v->VertexColor =
        ColorScaleContinuous(0, kAboveColour, kBelowColour, v->Value, map.AcceptableDistance, map.MaxDistance, 0.3f);
  shell->RenderInvalid = 1;

  TniColorMap& c = *FColorMap;
  TwyOpenGLWindowComponentA* view = View();
  c.View = view;
  c.ColoredModel = shell;
  if (FAssemblyForm && FAssemblyForm->GetRenderer()) c.TextureHandler = FAssemblyForm->GetRenderer()->TextureHandler;
  c.ShowColorScale = true;
  c.AutoRange = false;
  // The scale gets the same limits and the same two colours as the vertices above, so it stays a
  // true key to the shell; change them in both places.
  c.ColorScale_Max = map.MaxDistance;
  c.ColorScale_Legal = map.AcceptableDistance;
  c.ColorScale_Bands = map.Band ? map.Bands : 0;
  c.AboveColor = kAboveColour;
  c.BelowColor = kBelowColour;
  c.Visible = true;
  c.UpdateColors();
  c.ScaleTopMargin = 10;
  c.ScaleBottomMargin = 10;
  c.PlaceRight();
  c.Anchors = TAnchors{akRight, akBottom};
  // The scale keeps its right and bottom edges and gives up the top half
  // and the left fifth.
  const int32_t right = c.Left + c.Width, bottom = c.Top + c.Height;
  // The right and bottom edges were taken before anything moves. For a scale at left 700, top 100,
  // 50 wide and 400 high they are 750 and 500; the top goes to 300 and the left to 710, which
  // leaves a width of 40 and a height of 200.
  c.SetTop(c.Top + c.Height / 2);
  c.SetLeft(c.Left + static_cast<int32_t>(std::nearbyint(c.Width / 5.0)));
  c.SetWidth(right - c.Left);
  c.SetHeight(bottom - c.Top);
  ChBoxDifferenceMap->setEnabled(true);
  ChBoxDifferenceMap->setChecked(true);
  // setChecked() does not emit clicked, so the handler is called directly to switch the shell and
  // the slider over to the map.
  DifferenceMapClick();
}

void TOShellAnnotationFeatureBaseForm::DifferenceMapClick() {
  TOShellAnnotationFeature* f = Feature();
  TSysModel* shell = f ? f->Components().GetModel(TShellComponents::kOutput) : nullptr;
  if (shell) {
    if (ChBoxDifferenceMap->isChecked()) {
      shell->ColorFlags = 4;
      TrackShellTransparency->setEnabled(false);
      // The position has to be saved before the next line moves the slider. That move reaches
      // ShellTransparencyChange through valueChanged, so the shell itself loses its transparency
      // while the map is shown.
      FSavedTransparency = TrackShellTransparency->value();
      TrackShellTransparency->setValue(TrackShellTransparency->minimum());
    } else {
      shell->ColorFlags = 1;
      TrackShellTransparency->setEnabled(true);
      // -1 means that no position has been saved; the slider then stays where it is.
      if (FSavedTransparency >= 0) TrackShellTransparency->setValue(FSavedTransparency);
    }
    shell->RenderInvalid = 1;
  }
  FColorMap->Visible = ChBoxDifferenceMap->isChecked();
  Redraw();
}

// ---- Tools

bool TOShellAnnotationFeatureBaseForm::BtnUndoClick() {
  TSysObjectSketchAnnotation* s = Sketch(FCurrentView);
  // Works on the strokes of the current view alone. The result tells the caller whether something
  // was undone; false also covers no chosen view and a view without a sketch.
  const bool changed = s && s->Lines.Undo();
  if (changed) Redraw();
  return changed;
}

bool TOShellAnnotationFeatureBaseForm::BtnRedoClick() {
  TSysObjectSketchAnnotation* s = Sketch(FCurrentView);
  const bool changed = s && s->Lines.Redo();
  if (changed) Redraw();
  return changed;
}

void TOShellAnnotationFeatureBaseForm::BtnClearClick() {
  if (TOShellAnnotationFeature* f = Feature()) f->ClearAnnotations();
  Redraw();
}

void TOShellAnnotationFeatureBaseForm::BtnColorClick() {
  const QColor chosen =
      QColorDialog::getColor(QColor(ColorRed(FColour), ColorGreen(FColour), ColorBlue(FColour)), this);
  // A cancelled dialog returns an invalid colour and FColour is kept. A new colour applies from
  // the next stroke on, because UserMouseMove passes it along with a stroke's first point.
  if (chosen.isValid()) FColour = RGBColor(chosen.red(), chosen.green(), chosen.blue());
}

void TOShellAnnotationFeatureBaseForm::AnnotationEdit(TObject* sender) {
  auto* a = dynamic_cast<TSysObjectAnnotation*>(sender);
  // The view is redrawn only if EditAnnotationText reports true.
  if (a && EditAnnotationText(*FTextDialog, *a)) Redraw();
}

void TOShellAnnotationFeatureBaseForm::AnnotationDelete(TObject* sender) {
  TOShellAnnotationFeature* f = Feature();
  auto* a = dynamic_cast<TSysObject*>(sender);
  // A sender that is not in this feature's list is left alone.
  if (!f || !a || !f->GetObjects()->Contains(a)) return;
  f->GetObjects()->Delete(a);
  f->Rebuild();
  Redraw();
}

// ---- Mouse

bool TOShellAnnotationFeatureBaseForm::PickLine(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) const {
  // On false, origin and direction are left untouched. The mouse handlers can ignore the result
  // because they have already checked FAssemblyForm.
  if (!FAssemblyForm) return false;
  FAssemblyForm->WindowToWorld(origin, direction, x, y);
  return true;
}

// Gives the points where the line of sight through a pixel enters and leaves FBox, or false if it
// misses the box. Drawing uses the entry point, so strokes and cutting lines lie on the side of
// the box facing the user. The direction, if asked for, is filled in even on a miss.
bool TOShellAnnotationFeatureBaseForm::BoxCrossing(int32_t x, int32_t y, TVector3f& entry, TVector3f& exit,
                                                   TVector3f* direction) const {
  TVector3f origin, dir;
  if (!PickLine(x, y, origin, dir)) return false;
  if (direction) *direction = dir;
  return IntersectRay(FBox, origin, dir, entry, exit);
}

TViewCursor TOShellAnnotationFeatureBaseForm::CursorAt(int32_t x, int32_t y) {
  TOShellAnnotationFeature* f = Feature();
  TwyOpenGLWindowComponentA* view = View();
  TVector3f origin, direction;
  if (!f || !view || !PickLine(x, y, origin, direction)) return TViewCursor::Default;
  const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
  // The first annotation in the list that matches decides. Within one annotation the label's
  // rectangle on the screen is tried first, then the marker or the two end points, and last the
  // line between them.
  for (TSysObject* o : *f->GetObjects()) {
    auto* a = dynamic_cast<TSysObjectAnnotation*>(o);
    if (!a) continue;
    if (a->ScreenMin.X <= fx && fx <= a->ScreenMax.X && a->ScreenMin.Y <= fy && fy <= a->ScreenMax.Y)
      return TViewCursor::SizeAll;
    if (auto* p = dynamic_cast<TSysObjectAnnotationPoint*>(a))
      if (PointLineDistance3f(p->UserCP->Position, origin, direction) < p->UserCP->Radius) return TViewCursor::SizeAll;
    if (auto* cut = dynamic_cast<TSysObjectPlaneAnnotation*>(a)) {
      for (int i = 0; i < 2; ++i)
        if (PointLineDistance3f(cut->EndPoint(i).Position, origin, direction) < cut->EndPoint(i).Radius) {
          TVector3f w0, w1;
          view->ConvertPointF(0, cut->EndPoint(0).Position, false, w0);
          view->ConvertPointF(0, cut->EndPoint(1).Position, false, w1);
          // The arrow follows the slope of the line in window coordinates. Ends at (100,100) and
          // (200,300) give 100 * 200 > 0 and thus SizeNESW; with the second end at (200,50) the
          // product is negative and SizeNWSE is chosen. A level or upright line gives 0 and also
          // SizeNWSE.
          return (w1.X - w0.X) * (w1.Y - w0.Y) > 0 ? TViewCursor::SizeNESW : TViewCursor::SizeNWSE;
        }
      if (cut->IsOnLine(*view, x, y)) return TViewCursor::SizeAll;
    }
  }
  return TViewCursor::Default;
}

void TOShellAnnotationFeatureBaseForm::UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOShellAnnotationFeature* f = Feature();
  TSysModel* output = f ? f->OutputMesh() : nullptr;
  if (!output || !FAssemblyForm) return;
  TVector3f origin, direction;
  PickLine(x, y, origin, direction);
  TRenderer* renderer = FAssemblyForm->GetRenderer();
  bool taken = false;
  // The press is offered in list order and the first annotation to take it ends the search, so one
  // press cannot grab two that overlap.
  for (TSysObject* o : *f->GetObjects())
    if (auto* a = dynamic_cast<TSysObjectAnnotation*>(o))
      if (a->MouseDown(button, shift, x, y, origin, direction, output, renderer)) {
        taken = true;
        break;
      }
  FPressX = FCurrentX = x;
  FPressY = FCurrentY = y;
  FPressButton = button;
  FPressTaken = taken;
  // A press starts no drawing yet. UserMouseMove decides between stroke and cutting line, and a
  // release without movement means a note.
  FMode = dmNone;
}

bool TOShellAnnotationFeatureBaseForm::UserMouseMove(TShiftState shift, int32_t x, int32_t y) {
  TOShellAnnotationFeature* f = Feature();
  TSysModel* output = f ? f->OutputMesh() : nullptr;
  if (!output || !FAssemblyForm) return false;
  TwyOpenGLWindowComponentA* view = View();
  // Turning the view by hand leaves the standard view.
  if (shift.Contains(ssRight) && view && view->NavigationMode == 2 && Distance(FPressX, FPressY, x, y) > 2)
    ReleaseViewButtons();
  if (view) view->SetCursor(CursorAt(x, y));

  TVector3f origin, direction;
  PickLine(x, y, origin, direction);
  TRenderer* renderer = FAssemblyForm->GetRenderer();
  for (TSysObject* o : *f->GetObjects()) {
    auto* a = dynamic_cast<TSysObjectAnnotation*>(o);
    if (!a) continue;
    // Handed over before MouseMove runs, so that the annotation has this form's box while it
    // follows the drag. It is a pointer to the member, so a box measured anew by FormShow is seen
    // through it as well.
    if (auto* cut = dynamic_cast<TSysObjectPlaneAnnotation*>(a)) cut->BoundBox = &FBox;
    if (a->MouseMove(shift, x, y, origin, direction, output, renderer)) {
      Redraw();
      return true;
    }
  }
  // From here on something new is drawn: this takes the left button, a chosen view and a press
  // that no annotation has claimed.
  if (!shift.Contains(ssLeft) || FCurrentView < 1 || FPressTaken) return false;
  TVector3f entry, exit, pressDirection;
  if (BtnBrush->isChecked()) {
    if (FMode != dmSketch) {
      // The stroke begins at the press, not at the first move, so its start is not cut off. If the
      // press missed the box, FMode stays unchanged and the whole drag draws nothing.
      if (!BoxCrossing(FPressX, FPressY, entry, exit, &pressDirection)) return false;
      // A reference to the view's slot, so that the new sketch is remembered there. Later strokes
      // in the same view join it, which lets Undo step back through them.
      TSysObjectSketchAnnotation*& sketch = FSketches[static_cast<size_t>(FCurrentView - 1)];
      if (!sketch) {
        sketch = new TSysObjectSketchAnnotation();
        sketch->ViewDirection = pressDirection;
        f->GetObjects()->Add(sketch);
      }
      sketch->Lines.AddPoint(entry, /*NewStroke=*/true, FColour, LineWidth());
      FMode = dmSketch;
    }
    // Points outside the box are skipped without ending the stroke; it goes on when the mouse
    // comes back.
    if (BoxCrossing(x, y, entry, exit))
      Sketch(FCurrentView)->Lines.AddPoint(entry, /*NewStroke=*/false, kCuttingLineColour, kFallbackStrokeWidth);
  } else {
    if (FMode != dmCuttingLine) {
      // The line needs a drag of more than 2 pixels that began over the box. Since a note needs a
      // release on the very pixel of the press, a slip of one or two pixels makes neither.
      if (Distance(FPressX, FPressY, x, y) <= 2 || !BoxCrossing(FPressX, FPressY, entry, exit)) return false;
      FMode = dmCuttingLine;
    }
    // Outside the box the end of the preview stays at the last pixel that was inside.
    if (BoxCrossing(x, y, entry, exit)) {
      FCurrentX = x;
      FCurrentY = y;
    }
  }
  Redraw();
  return true;
}

// The caller must have checked the feature, its output mesh and FAssemblyForm. The text is asked
// for only when the click hits the mesh, and the note is created only once there is text, so an
// empty answer leaves nothing to undo.
void TOShellAnnotationFeatureBaseForm::AddTextAnnotation(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOShellAnnotationFeature* f = Feature();
  TSysModel* output = f->OutputMesh();
  TVector3f origin, direction, hit;
  PickLine(x, y, origin, direction);
  if (!IntersectRayWithModel(*output, origin, direction, hit)) return;
  const std::string text = AskAnnotationText(*FTextDialog);
  if (text.empty()) return;
  auto* note = new TSysObjectAnnotationPoint();
  note->SetText(text);
  // Both callbacks capture this form and may be called only while it exists.
  note->OnEdit = [this](TObject* sender) { AnnotationEdit(sender); };
  note->OnDelete = [this](TObject* sender) { AnnotationDelete(sender); };
  note->MouseDown(button, shift, x, y, origin, direction, output, FAssemblyForm->GetRenderer());
  f->GetObjects()->Add(note);
}

void TOShellAnnotationFeatureBaseForm::UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOShellAnnotationFeature* f = Feature();
  TSysModel* output = f ? f->OutputMesh() : nullptr;
  if (!output || !FAssemblyForm) return;
  TVector3f origin, direction;
  PickLine(x, y, origin, direction);
  TRenderer* renderer = FAssemblyForm->GetRenderer();
  bool taken = false;
  // Annotations get the release first, so that one being dragged can finish before the release is
  // read as the end of a new line or as a click.
  for (TSysObject* o : *f->GetObjects())
    if (auto* a = dynamic_cast<TSysObjectAnnotation*>(o))
      if (a->MouseUp(button, shift, x, y, origin, direction, output, renderer)) {
        taken = true;
        break;
      }
  if (!taken && FCurrentView >= 1 && !FPressTaken && FPressButton == mbLeft && FMode == dmCuttingLine) {
    // The line ends where it is released: released outside the box, it
    // makes nothing.
    TVector3f pressEntry, pressExit, endEntry, endExit, releaseDirection;
    // Both ends are worked out again from their pixels; the release position is used here, not the
    // FCurrentX and FCurrentY of the preview.
    if (BoxCrossing(FPressX, FPressY, pressEntry, pressExit) &&
        BoxCrossing(x, y, endEntry, endExit, &releaseDirection)) {
      const std::string text = AskAnnotationText(*FTextDialog);
      if (!text.empty()) {
        auto* cut = new TSysObjectPlaneAnnotation();
        cut->ViewDirection = releaseDirection;
        cut->SetText(text);
        cut->OnEdit = [this](TObject* sender) { AnnotationEdit(sender); };
        cut->OnDelete = [this](TObject* sender) { AnnotationDelete(sender); };
        cut->EndPoint(0).Position = pressEntry;
        cut->EndPoint(1).Position = endEntry;
        cut->EndPoint(0).HasBeenSet = cut->EndPoint(1).HasBeenSet = true;
        // The two entry points and the exit behind the press fix the plane: it contains the line
        // drawn and runs through the box along the line of sight at the press.
        cut->PlaneAnchor = pressExit;
        cut->BoundBox = &FBox;
        f->GetObjects()->Add(cut);
      }
    }
  } else if (!taken && !FPressTaken && button == mbLeft && x == FPressX && y == FPressY) {
    // The note is placed by the click's press: the release no longer holds
    // the left button, and a marker places itself only on a left press.
    AddTextAnnotation(button, shift + TShiftState{ssLeft}, x, y);
  }
  // Reset whichever branch ran, also after an empty text, so that OpenGLDraw stops showing the
  // preview line.
  FMode = dmNone;
  FPressTaken = false;
  Redraw();
}

// ---- Drawing

void TOShellAnnotationFeatureBaseForm::DrawComponents(int32_t mode) {
  TOShellAnnotationFeature* f = Feature();
  if (!f || !f->Components().GetLoaded() || !FAssemblyForm) return;
  TVector3f viewDirection{0, 0, -1};
  FAssemblyForm->GetViewDirection(viewDirection);
  for (int32_t i = 0; i < 3; ++i) {
    TSysModel* m = f->Components().GetModel(i);
    if (!m || !f->Components().GetFlag(i)) continue;
    // Blended facets have to be drawn in order of depth, so the sort is done in pass 1 and just
    // for parts with some transparency.
    if (mode == 1 && m->TransparencyLevel > 0) {
      const auto now = std::chrono::steady_clock::now();
      // Doubling the elapsed time below halves the interval: with a SortInterval of 100, facets
      // are sorted again after more than 50 ms. RealtimeSorting, or no sort so far, skips the
      // wait.
      const double ms = std::chrono::duration<double, std::milli>(now - FLastSort).count();
      // Sorting is costly: between view changes it is redone only so often.
      if (GlobalMordanaProperty().RealtimeSorting || !FSorted || 2 * ms > GlobalMordanaProperty().SortInterval) {
        m->SortFacetsByDepth(viewDirection);
        FLastSort = now;
        FSorted = true;
      }
    }
    DrawSysModel(m, viewDirection, static_cast<uint8_t>(mode), false, 1, FAssemblyForm->GetRenderer(), true, 1);
  }
}

void TOShellAnnotationFeatureBaseForm::OpenGLDraw(int32_t mode) {
  TOShellAnnotationFeature* f = Feature();
  if (!f || !FAssemblyForm) return;
  DrawComponents(mode);
  // Annotations and the preview line belong to pass 0, so they are not drawn a second time in pass
  // 1.
  if (mode == 0) {
    TVector3f viewDirection{0, 0, -1};
    FAssemblyForm->GetViewDirection(viewDirection);
    f->GetObjects()->Draw(viewDirection, 0, f->GetAnnotationModel(), false, FAssemblyForm->GetRenderer());
    TVector3f a, b, exit;
    if (FMode == dmCuttingLine && BoxCrossing(FPressX, FPressY, a, exit) &&
        BoxCrossing(FCurrentX, FCurrentY, b, exit)) {
      // With lighting on, OpenGL would not take the line's colour straight from glColor. It is
      // enabled again at the end of the block for whatever is drawn next.
      glDisable(GL_LIGHTING);
      glLineWidth(1);
      glColor3ub(ColorRed(kCuttingLineColour), ColorGreen(kCuttingLineColour), ColorBlue(kCuttingLineColour));
      // Squeezes the line into the nearest sliver of the depth buffer so that the model does not
      // hide it. The full range must be restored afterwards, or later drawing would land in that
      // sliver too.
      glDepthRange(0, 0.0001);
      glBegin(GL_LINES);
      glVertex3f(a.X, a.Y, a.Z);
      glVertex3f(b.X, b.Y, b.Z);
      glEnd();
      glDepthRange(0, 1);
      glEnable(GL_LIGHTING);
    }
  }
  // Reached in both passes; the flag tells the scale whether this is pass 1.
  if (ChBoxDifferenceMap->isChecked() && FColorMap->Visible) FColorMap->Draw(mode == 1);
}

void RegisterShellAnnotationFeatureEditor() {
  RegisterFeatureEditorClass("TOShellAnnotationFeatureBaseForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TOShellAnnotationFeatureBaseForm>(document);
                             });
}

namespace {
// Registers the editor during static initialisation. The function returns nothing, so the comma
// operator supplies the value for the constant.
const bool kOShellAnnotationFeatureBaseFormRegistered = (RegisterShellAnnotationFeatureEditor(), true);
}  // namespace
