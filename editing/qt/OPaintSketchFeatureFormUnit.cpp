/*
 * Edits 2D polylines and ellipses on planar sketches held by the rebuilt output model. The form
 * owns the widgets and passes on the mouse, while FOperation keeps the current sketch and
 * primitive and changes them. Data goes two ways: the Show methods copy the current object into
 * the controls, and the Apply methods copy the controls back. FUpdating is held true in the first
 * direction, so that filling one control does not write half-filled settings back. FormShow has to
 * rebuild and bind FOperation to the output before editing begins, and FormHide releases the view
 * and resets the cursor.
 */
#include "editing/qt/OPaintSketchFeatureFormUnit.h"

#include <GL/gl.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>

#include "features/AssyFormUnit.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/util/FileUtils.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "platform/qt/ScreenCursorsQt.h"
#include "view/qt/ValueEdits.h"
#include "view/wyOpenGLWindowComponentA.h"

WB_REGISTER_CLASS(TOPaintSketchFeatureForm);

namespace {

// Numbers under which the constructor loads the two cursor files. The mouse handlers switch
// cursors by number too, and go back to 0 on release.
constexpr int32_t kOPaintSketchFeatureFormTranslateCursor = 12;
constexpr int32_t kOPaintSketchFeatureFormRotateCursor = 13;
constexpr const char* kNoPrimitive = "No primitives selected";

// A colour swatch that asks for a new colour when clicked.
class TColourShape : public QFrame {
 public:
  explicit TColourShape(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::Box);
    setFixedSize(40, 18);
    // A child widget does not fill its own background by default, so without this the palette
    // colour set in ShowColour would not be seen.
    setAutoFillBackground(true);
  }
  std::function<void()> OnClick;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && OnClick) OnClick();
  }
};

// The swatch is returned as a QFrame, but ConnectControls casts it back to TColourShape, so both
// colour fields must be created here.
QFrame* NewShape(QWidget* parent, const char* name) {
  auto* shape = new TColourShape(parent);
  shape->setObjectName(QString::fromLatin1(name));
  return shape;
}

// The property is the stored value that ShapeColour reads back; the palette only displays it.
// Changing a swatch in any other way would let the two drift apart.
void ShowColour(QFrame* shape, TColor colour) {
  shape->setProperty("colour", colour);
  QPalette palette = shape->palette();
  palette.setColor(QPalette::Window, QColor(ColorRed(colour), ColorGreen(colour), ColorBlue(colour)));
  shape->setPalette(palette);
}

QToolButton* NewToolButton(QWidget* parent, const char* name, const char* text, bool checkable) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(QString::fromLatin1(text));
  button->setCheckable(checkable);
  return button;
}

// The path edit and its "..." button side by side.
QWidget* PathRow(QWidget* parent, QLineEdit*& edit, const char* editName, QAbstractButton*& button,
                 const char* buttonName) {
  // The edit and the button come back through the two pointer references. The row is their Qt
  // parent and is itself a child of the given parent, so they are deleted along with it.
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  edit = new QLineEdit(row);
  edit->setObjectName(QString::fromLatin1(editName));
  auto* dots = new QPushButton(QStringLiteral("..."), row);
  dots->setObjectName(QString::fromLatin1(buttonName));
  dots->setFixedWidth(28);
  button = dots;
  layout->addWidget(edit);
  layout->addWidget(dots);
  return row;
}

}  // namespace

TOPaintSketchFeatureForm::TOPaintSketchFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Paint Sketch"));
  auto* settings = new QVBoxLayout(PanelSettings);
  auto* tools = new QHBoxLayout;
  BtnSelect = NewToolButton(PanelSettings, "BtnSelect", "Select", true);
  BtnPolyline = NewToolButton(PanelSettings, "BtnPolyline", "Polyline", true);
  BtnElipse = NewToolButton(PanelSettings, "BtnElipse", "Elipse", true);
  BtnSavePrimitivesOnSketch = NewToolButton(PanelSettings, "BtnSavePrimitivesOnSketch", "Save", true);
  BtnSavePrimitivesOnSketch->setToolTip(QStringLiteral("Save primitives on sketch"));
  BtnLoadPrimitivesOnSketch = NewToolButton(PanelSettings, "BtnLoadPrimitivesOnSketch", "Load", true);
  BtnLoadPrimitivesOnSketch->setToolTip(QStringLiteral("Load primitives on sketch"));
  // In an exclusive group, pressing one button in code releases the others. UpdateStatusBar relies
  // on this when it falls back to Select.
  auto* group = new QButtonGroup(this);
  group->setExclusive(true);
  for (QToolButton* b : {BtnSelect, BtnPolyline, BtnElipse, BtnSavePrimitivesOnSketch, BtnLoadPrimitivesOnSketch}) {
    group->addButton(b);
    tools->addWidget(b);
  }
  tools->addStretch(1);
  BtnSelect->setChecked(true);
  settings->addLayout(tools);
  // Each Build method appends to the panel's layout, so the layout has to exist first and the call
  // order is the order on screen. ConnectControls comes after them because it dereferences the
  // widgets they create.
  BuildPrimitiveControls(PanelSettings);
  BuildSketchControls(PanelSettings);
  BuildFilePanels(PanelSettings);
  settings->addStretch(1);
  StatusBar = NewLabel(PanelSettings, "StatusBar", "No primitives selected.");
  StatusBar->setFrameShape(QFrame::StyledPanel);
  settings->addWidget(StatusBar);
  ConnectControls();
  HidePrimitivePanels();
  // HidePrimitivePanels leaves the load panel alone, so it is hidden separately.
  PanelLoadPrimitives->hide();

  // The drag cursors come with the program when it has them.
  LoadScreenCursor(kOPaintSketchFeatureFormTranslateCursor, GetApplicationDir() + "Cursors/Translate.cur");
  LoadScreenCursor(kOPaintSketchFeatureFormRotateCursor, GetApplicationDir() + "Cursors/Rotate.cur");
}

TOPaintSketchFeatureForm::~TOPaintSketchFeatureForm() = default;

void TOPaintSketchFeatureForm::BuildPrimitiveControls(QWidget* p) {
  auto* grid = new QGridLayout;
  ComboBoxDrawStyle = NewComboBox(p, "ComboBoxDrawStyle", {"Normal", "Outline"}, 0);
  AddRow(grid, "LabelDrawStyle", "Draw style:", ComboBoxDrawStyle);
  EditLineThickness = NewRangeEdit<TPBSuperSpin>(p, "EditLineThickness", 0.01, 100000, 0.1, 2, 0.1);
  ComboBoxThicknessMetric = NewComboBox(p, "ComboBoxThicknessMetric", {"millimeters", "pixels"}, 0);
  AddRow(grid, "LabelLineThickness", "Line thickness:", EditLineThickness, ComboBoxThicknessMetric);
  ShapeColor = NewShape(p, "ShapeColor");
  ShowColour(ShapeColor, 0);
  AddRow(grid, "LabelColor", "Color:", ShapeColor);
  // Relies on the panel's layout being the QVBoxLayout made in the constructor; QLayout itself has
  // no addLayout.
  static_cast<QVBoxLayout*>(p->layout())->addLayout(grid);

  PanelPolyline = new QWidget(p);
  PanelPolyline->setObjectName(QStringLiteral("PanelPolyline"));
  auto* polyline = new QGridLayout(PanelPolyline);
  polyline->setContentsMargins(0, 0, 0, 0);
  EditPolylineWidth = NewRangeEdit<TPBSuperSpin>(PanelPolyline, "EditPolylineWidth", 0, 100000, 0.25, 2, 0.1);
  AddRow(polyline, "LabelPolylineWidth", "Width:", EditPolylineWidth,
         NewLabel(PanelPolyline, "LabelPolylineWidthUnit", "millimeters."));
  ComboBoxPolylineEditStyle = NewComboBox(PanelPolyline, "ComboBoxPolylineEditStyle", {"Normal", "Line"}, 0);
  AddRow(polyline, "LabelPolylineEditStyle", "Edit style:", ComboBoxPolylineEditStyle);
  ChBoxPolylineClosed = NewCheckBox(PanelPolyline, "ChBoxPolylineClosed", "Closed", false);
  polyline->addWidget(ChBoxPolylineClosed, polyline->rowCount(), 1);
  p->layout()->addWidget(PanelPolyline);

  PanelElipse = new QWidget(p);
  PanelElipse->setObjectName(QStringLiteral("PanelElipse"));
  auto* ellipse = new QGridLayout(PanelElipse);
  ellipse->setContentsMargins(0, 0, 0, 0);
  EditElipseRotation = NewRangeEdit<TPBSuperSpin>(PanelElipse, "EditElipseRotation", -6.28, 6.28, 0, 2, 0.1);
  AddRow(ellipse, "LabelElipseRotation", "Rotation:", EditElipseRotation,
         NewLabel(PanelElipse, "LabelElipseRotationUnit", "radians"));
  p->layout()->addWidget(PanelElipse);
}

void TOPaintSketchFeatureForm::BuildSketchControls(QWidget* p) {
  auto* box = new QGroupBox(QStringLiteral("Sketch"), p);
  box->setObjectName(QStringLiteral("GroupBoxSketch"));
  auto* grid = new QGridLayout(box);
  auto* current = new QWidget(box);
  auto* row = new QHBoxLayout(current);
  row->setContentsMargins(0, 0, 0, 0);
  LabelSketch = NewLabel(current, "LabelSketch", "0");
  auto* spin = new QWidget(current);
  spin->setObjectName(QStringLiteral("SpinBtnSketch"));
  auto* arrows = new QVBoxLayout(spin);
  arrows->setContentsMargins(0, 0, 0, 0);
  arrows->setSpacing(0);
  SpinBtnSketchUp = NewToolButton(spin, "SpinBtnSketchUp", "", false);
  SpinBtnSketchUp->setArrowType(Qt::UpArrow);
  SpinBtnSketchDown = NewToolButton(spin, "SpinBtnSketchDown", "", false);
  SpinBtnSketchDown->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {SpinBtnSketchUp, SpinBtnSketchDown}) {
    b->setFixedSize(18, 11);
    arrows->addWidget(b);
  }
  BtnNewSketch = NewButton(current, "BtnNewSketch", "New", nullptr);
  BtnDeleteSketch = NewButton(current, "BtnDeleteSketch", "Delete", nullptr);
  // Starts disabled, like the lock button below; ShowSketchNumber sets both from the number of
  // sketches.
  BtnDeleteSketch->setEnabled(false);
  btnLockSketch = NewToolButton(current, "btnLockSketch", "2D", true);
  btnLockSketch->setToolTip(QStringLiteral("Lock in 2D"));
  btnLockSketch->setEnabled(false);
  row->addWidget(LabelSketch);
  row->addWidget(spin);
  row->addWidget(BtnNewSketch);
  row->addWidget(BtnDeleteSketch);
  row->addWidget(btnLockSketch);
  row->addStretch(1);
  AddRow(grid, "LabelCurrentSketch", "Current sketch:", current);
  EditSketchBorderWidth = NewSpinEdit(box, "EditSketchBorderWidth", 0, 10, 1);
  AddRow(grid, "LabelSketchBorderWidth", "Border width:", EditSketchBorderWidth,
         NewLabel(box, "LabelSketchBorderWidthUnit", "pixels."));
  ShapeSketchColor = NewShape(box, "ShapeSketchColor");
  ShowColour(ShapeSketchColor, 0);
  AddRow(grid, "LabelSketchColor", "Border color:", ShapeSketchColor);
  auto* size = new QWidget(box);
  auto* sizeRow = new QHBoxLayout(size);
  sizeRow->setContentsMargins(0, 0, 0, 0);
  EditSketchWidth = NewRangeEdit<TPBSuperSpin>(size, "EditSketchWidth", 0.01, 100000, 50, 2, 1);
  EditSketchHeight = NewRangeEdit<TPBSuperSpin>(size, "EditSketchHeight", 0.01, 100000, 50, 2, 1);
  sizeRow->addWidget(EditSketchWidth);
  sizeRow->addWidget(NewLabel(size, "LabelSketchSizeX", "X"));
  sizeRow->addWidget(EditSketchHeight);
  sizeRow->addWidget(NewLabel(size, "LabelSketchSizeUnit", "mm."));
  AddRow(grid, "LabelSketchSize", "Size:", size);
  ChBoxDrawGrid = NewCheckBox(box, "ChBoxDrawGrid", "Draw Grid", true);
  ChBoxDrawAxis = NewCheckBox(box, "ChBoxDrawAxis", "Draw Axis", true);
  grid->addWidget(ChBoxDrawGrid, grid->rowCount(), 1);
  grid->addWidget(ChBoxDrawAxis, grid->rowCount(), 1);
  EditGridSize = NewRangeEdit<TPBSuperSpin>(box, "EditGridSize", 0.01, 100000, 0.5, 2, 0.1);
  AddRow(grid, "LabelGridSize", "Grid size:", EditGridSize, NewLabel(box, "LabelGridSizeUnit", "mm."));
  p->layout()->addWidget(box);
}

void TOPaintSketchFeatureForm::BuildFilePanels(QWidget* p) {
  PanelSavePrimitives = new QGroupBox(QStringLiteral("Save 2D primitives on sketch"), p);
  PanelSavePrimitives->setObjectName(QStringLiteral("PanelSavePrimitives"));
  auto* save = new QGridLayout(PanelSavePrimitives);
  ComboBoxSave2DPrimitiveType = NewComboBox(PanelSavePrimitives, "ComboBoxSave2DPrimitiveType", {"Polyline"}, 0);
  AddRow(save, "LabelSave2DPrimitiveType", "Type", ComboBoxSave2DPrimitiveType);
  PBSuperSpinScaleOutputPrimitive =
      NewRangeEdit<TPBSuperSpin>(PanelSavePrimitives, "PBSuperSpinScaleOutputPrimitive", 0.001, 100000, 1.0, 3, 0.1);
  AddRow(save, "LabelScaleOutputPrimitive", "Scale (on save)", PBSuperSpinScaleOutputPrimitive);
  save->addWidget(PathRow(PanelSavePrimitives, EditXMLPrimitivesOutputPath, "EditXMLPrimitivesOutputPath",
                          BtnSelectXMLPrimitivesOutputFile, "BtnSelectXMLPrimitivesOutputFile"),
                  save->rowCount(), 0, 1, 2);
  BtnSave2DPrimitivesOnSketch = NewButton(PanelSavePrimitives, "BtnSave2DPrimitivesOnSketch", "Save", nullptr);
  save->addWidget(BtnSave2DPrimitivesOnSketch, save->rowCount(), 1);
  p->layout()->addWidget(PanelSavePrimitives);

  PanelLoadPrimitives = new QGroupBox(QStringLiteral("Load 2D primitives on sketch"), p);
  PanelLoadPrimitives->setObjectName(QStringLiteral("PanelLoadPrimitives"));
  auto* load = new QGridLayout(PanelLoadPrimitives);
  PBSpinLoadPrimitiveIndex = NewSpinEdit(PanelLoadPrimitives, "PBSpinLoadPrimitiveIndex", 0, 1000, 0);
  AddRow(load, "LabelLoadPrimitiveIndex", "Index", PBSpinLoadPrimitiveIndex);
  PBSuperSpinScaleInputPrimitive =
      NewRangeEdit<TPBSuperSpin>(PanelLoadPrimitives, "PBSuperSpinScaleInputPrimitive", 0.001, 100000, 1.0, 3, 0.1);
  AddRow(load, "LabelScaleInputPrimitive", "Scale (on load)", PBSuperSpinScaleInputPrimitive);
  load->addWidget(PathRow(PanelLoadPrimitives, EditXMLPrimitivesInputPath, "EditXMLPrimitivesInputPath",
                          BtnSelectXMLPrimitivesInputFile, "BtnSelectXMLPrimitivesInputFile"),
                  load->rowCount(), 0, 1, 2);
  BtnLoad2DPrimitivesOnSketch = NewButton(PanelLoadPrimitives, "BtnLoad2DPrimitivesOnSketch", "Load", nullptr);
  load->addWidget(BtnLoad2DPrimitivesOnSketch, load->rowCount(), 1);
  p->layout()->addWidget(PanelLoadPrimitives);
}

void TOPaintSketchFeatureForm::ConnectControls() {
  // A user's press emits clicked but setChecked does not, so code can move the pressed state
  // between tools without running a tool's handler.
  connect(BtnSelect, &QToolButton::clicked, this, [this] { BtnSelectClick(); });
  connect(BtnPolyline, &QToolButton::clicked, this, [this] { BtnPolylineClick(); });
  connect(BtnElipse, &QToolButton::clicked, this, [this] { BtnElipseClick(); });
  connect(BtnSavePrimitivesOnSketch, &QToolButton::clicked, this, [this] { BtnSavePrimitivesOnSketchClick(); });
  connect(BtnLoadPrimitivesOnSketch, &QToolButton::clicked, this, [this] { BtnLoadPrimitivesOnSketchClick(); });
  // These three handlers also change other controls, so the FUpdating check inside
  // ApplyPrimitiveSettings would not be enough. Without the check here, ResetPrimitiveControls
  // switching the metric back to index 0 would run the unit change in the middle of the reset.
  connect(ComboBoxThicknessMetric, &QComboBox::currentIndexChanged, this, [this] {
    if (!FUpdating) ComboBoxThicknessMetricChange();
  });
  connect(ComboBoxDrawStyle, &QComboBox::currentIndexChanged, this, [this] {
    if (!FUpdating) ComboBoxDrawStyleChange();
  });
  connect(ComboBoxPolylineEditStyle, &QComboBox::currentIndexChanged, this, [this] {
    if (!FUpdating) ComboBoxPolylineEditStyleChange();
  });
  const auto apply = [this](TObject*) { ApplyPrimitiveSettings(); };
  for (TFloatEdit* e : {EditLineThickness, EditElipseRotation, EditPolylineWidth, PBSuperSpinScaleOutputPrimitive,
                        PBSuperSpinScaleInputPrimitive})
    e->OnChangeValue = apply;
  // Unlike clicked, toggled also fires when code changes the box, so ShowPrimitiveSettings depends
  // on the FUpdating check inside ApplyPrimitiveSettings.
  connect(ChBoxPolylineClosed, &QCheckBox::toggled, this, [this] { ApplyPrimitiveSettings(); });
  static_cast<TColourShape*>(ShapeColor)->OnClick = [this] { PickColour(ShapeColor); };
  static_cast<TColourShape*>(ShapeSketchColor)->OnClick = [this] { PickColour(ShapeSketchColor); };

  connect(SpinBtnSketchUp, &QToolButton::clicked, this, [this] { SpinBtnSketchUpClick(); });
  connect(SpinBtnSketchDown, &QToolButton::clicked, this, [this] { SpinBtnSketchDownClick(); });
  connect(BtnNewSketch, &QAbstractButton::clicked, this, [this] { BtnNewSketchClick(); });
  connect(BtnDeleteSketch, &QAbstractButton::clicked, this, [this] { BtnDeleteSketchClick(); });
  connect(btnLockSketch, &QToolButton::clicked, this, [this] { BtnLockSketchClick(); });
  const auto sketch = [this](TObject*) { ApplySketchSettings(); };
  EditSketchBorderWidth->OnChangeValue = sketch;
  for (TFloatEdit* e : {EditSketchWidth, EditSketchHeight, EditGridSize}) e->OnChangeValue = sketch;
  // The axis box is enabled only while the grid is on. Disabling it keeps its tick, so turning the
  // grid off and on again brings back the earlier choice, and ApplySketchSettings still stores
  // that tick in the meantime.
  connect(ChBoxDrawGrid, &QCheckBox::toggled, this, [this] {
    ChBoxDrawAxis->setEnabled(ChBoxDrawGrid->isChecked());
    ApplySketchSettings();
  });
  connect(ChBoxDrawAxis, &QCheckBox::toggled, this, [this] { ApplySketchSettings(); });

  connect(BtnSave2DPrimitivesOnSketch, &QAbstractButton::clicked, this, [this] { BtnSave2DPrimitivesOnSketchClick(); });
  connect(BtnLoad2DPrimitivesOnSketch, &QAbstractButton::clicked, this, [this] { BtnLoad2DPrimitivesOnSketchClick(); });
  connect(BtnSelectXMLPrimitivesOutputFile, &QAbstractButton::clicked, this, [this] {
    const QString name =
        QFileDialog::getSaveFileName(this, QStringLiteral("Select output filename"),
                                     QString::fromStdString(GetApplicationDir()), QStringLiteral("XML file (*.xml)"));
    if (!name.isEmpty()) EditXMLPrimitivesOutputPath->setText(name);
  });
  connect(BtnSelectXMLPrimitivesInputFile, &QAbstractButton::clicked, this, [this] {
    const QString name =
        QFileDialog::getOpenFileName(this, QString(), QString::fromStdString(GetApplicationDir()),
                                     QStringLiteral("All (*.xml *.dxf);;DXF (*.dxf);;XML file (*.xml)"));
    if (!name.isEmpty()) EditXMLPrimitivesInputPath->setText(name);
  });
}

// ---- The rebuild

void TOPaintSketchFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Mode = 1;
  // The sketches are edited on the output itself.
  cycle.RestoreInput = false;
  cycle.RestoreOnFailure = false;
  cycle.Report = {TRebuildReportStyle::rsPlain, "Unable to paint sketch (%s)", ""};
  // The step works on the output it is handed and does not need FOperation to be bound; FormShow
  // runs it while FOperation has no model.
  cycle.Operate = [](TSysModel& output, TGauge*) { TOPaintSketchOperation::EnsureSketch(output); };
  cycle.AfterFinish = [this] {
    if (!FOutputModel) throw Exception("model is nil");
  };
  RunRebuildCycle(cycle);
}

void TOPaintSketchFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  BtnSelect->setChecked(true);
  // The operation lets go of its model before the rebuild, which may change or replace it, and is
  // bound to the result afterwards. BeginEditing needs that binding, and the Show calls come last
  // because they read the current sketch through FOperation.
  FOperation.SetModel(nullptr);
  Rebuild();
  FOperation.SetModel(FOutputModel);
  FOperation.BeginEditing();
  HidePrimitivePanels();
  ResetPrimitiveControls();
  ShowSketchNumber();
  ShowSketchSettings();
  Redraw();
}

void TOPaintSketchFeatureForm::FormHide() {
  TOFeatureForm::FormHide();
  FOperation.EndEditing();
  // A view left locked would no longer turn once the editor is gone.
  if (auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm))
    if (TwyOpenGLWindowComponentA* view = document->GetView()) view->RotationLocked = false;
  // This does not emit clicked, so the lock handler does not run, and the view is released
  // directly above instead. If the button stayed pressed, the next FormShow would lock the view
  // again through ShowSketchSettings.
  btnLockSketch->setChecked(false);
  SetScreenCursor(0);
  Redraw();
}

void TOPaintSketchFeatureForm::Redraw() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// ---- Primitive controls

void TOPaintSketchFeatureForm::HidePrimitivePanels() {
  PanelPolyline->hide();
  PanelElipse->hide();
  PanelSavePrimitives->hide();
}

// Puts the shared controls back to normal style, a thickness requested as 0.1 millimeters, and
// colour 0. The polyline and ellipse fields are not touched, so a new primitive takes whatever
// those last showed.
void TOPaintSketchFeatureForm::ResetPrimitiveControls() {
  // The old flag is restored rather than cleared, so that calls can nest. ShowPrimitiveSettings
  // sets it true and calls this method, which saves true and puts true back; clearing it would let
  // the caller's remaining changes write to the primitive.
  const bool updating = FUpdating;
  FUpdating = true;
  ComboBoxDrawStyle->setCurrentIndex(0);
  ComboBoxThicknessMetric->setCurrentIndex(0);
  ComboBoxThicknessMetric->setEnabled(true);
  const TThicknessEditRange mm = ThicknessForMetric(0.1, /*pixels=*/false);
  EditLineThickness->SetDecimals(mm.Decimals);
  EditLineThickness->SetIncrement(mm.Step);
  // The limits go in before the value, so that the value meets the new maximum and not one left
  // over from the other unit.
  EditLineThickness->SetMaxValue(mm.Max);
  EditLineThickness->SetValue(mm.Value);
  ShowColour(ShapeColor, 0);
  FUpdating = updating;
  UpdateStatusBar();
}

TColor TOPaintSketchFeatureForm::ShapeColour(const QFrame* shape) const { return shape->property("colour").toInt(); }

// Fills the controls from the current primitive. Hiding and resetting come first, so without a
// primitive the controls end at their defaults, and with one only the panel for its type is shown.
void TOPaintSketchFeatureForm::ShowPrimitiveSettings() {
  const bool updating = FUpdating;
  FUpdating = true;
  HidePrimitivePanels();
  ResetPrimitiveControls();
  if (T2DPrimitive* p = FOperation.CurrentPrimitive) {
    const TPaintPrimitiveSettings s = FOperation.CurrentSettings();
    ComboBoxDrawStyle->setCurrentIndex(s.OutlineOnly ? 1 : 0);
    ComboBoxThicknessMetric->setEnabled(!s.OutlineOnly);
    ComboBoxThicknessMetric->setCurrentIndex(s.Pixels ? 1 : 0);
    const TThicknessEditRange range = ThicknessForMetric(s.LineThickness, s.Pixels);
    EditLineThickness->SetDecimals(range.Decimals);
    EditLineThickness->SetIncrement(range.Step);
    EditLineThickness->SetMaxValue(range.Max);
    // The range supplies decimals, step and maximum only. The thickness shown is the primitive's
    // own number, already in its unit, whereas a change of metric shows range.Value.
    EditLineThickness->SetValue(s.LineThickness);
    ShowColour(ShapeColor, s.Colour);
    if (dynamic_cast<T2DPrimitivePolyLine*>(p)) {
      PanelPolyline->show();
      EditPolylineWidth->SetValue(s.PolylineWidth);
      ComboBoxPolylineEditStyle->setCurrentIndex(s.EditStyle == 1 ? 1 : 0);
      ChBoxPolylineClosed->setChecked(s.Closed);
      ChBoxPolylineClosed->setEnabled(s.EditStyle != 1);
    } else if (dynamic_cast<T2DPrimitiveElipse*>(p)) {
      PanelElipse->show();
      EditElipseRotation->SetValue(s.EllipseRotation);
    }
  }
  FUpdating = updating;
  UpdateStatusBar();
}

// Builds a complete settings record from the controls, whatever the primitive's type, and hands it
// to the operation. An ellipse is therefore sent the polyline fields too, and a polyline the
// rotation.
void TOPaintSketchFeatureForm::ApplyPrimitiveSettings() {
  if (FUpdating) return;
  if (FOperation.CurrentPrimitive) {
    TPaintPrimitiveSettings s;
    s.OutlineOnly = ComboBoxDrawStyle->currentIndex() == 1;
    s.LineThickness = static_cast<float>(EditLineThickness->GetValue());
    s.Pixels = ComboBoxThicknessMetric->currentIndex() == 1;
    s.Colour = ShapeColour(ShapeColor);
    s.PolylineWidth = static_cast<float>(EditPolylineWidth->GetValue());
    s.EditStyle = ComboBoxPolylineEditStyle->currentIndex();
    s.Closed = ChBoxPolylineClosed->isChecked();
    s.EllipseRotation = static_cast<float>(EditElipseRotation->GetValue());
    FOperation.ApplySettings(s);
    Redraw();
  } else if (isVisible()) {
    // With nothing selected there is nowhere to store the edit, so the shared controls return to
    // their defaults and the typed value is dropped. ResetPrimitiveControls holds FUpdating, so
    // its own changes do not re-enter this method.
    HidePrimitivePanels();
    ResetPrimitiveControls();
  }
  UpdateStatusBar();
}

// After a switch of unit the edit still holds the number from the old one. ThicknessForMetric gets
// that number with the new unit and returns the value and limits to show.
void TOPaintSketchFeatureForm::ComboBoxThicknessMetricChange() {
  const TThicknessEditRange range =
      ThicknessForMetric(EditLineThickness->GetValue(), ComboBoxThicknessMetric->currentIndex() == 1);
  EditLineThickness->SetDecimals(range.Decimals);
  EditLineThickness->SetIncrement(range.Step);
  EditLineThickness->SetMaxValue(range.Max);
  EditLineThickness->SetValue(range.Value);
  ApplyPrimitiveSettings();
}

void TOPaintSketchFeatureForm::ComboBoxDrawStyleChange() {
  const bool outline = ComboBoxDrawStyle->currentIndex() == 1;
  // Outline style goes with pixels. The index is set with FUpdating held, so the combo's own
  // handler stays quiet, and the handler is then called once by hand. That also runs it when the
  // combo was already on pixels and no signal would come.
  if (outline) {
    const bool updating = FUpdating;
    FUpdating = true;
    ComboBoxThicknessMetric->setCurrentIndex(1);
    FUpdating = updating;
    ComboBoxThicknessMetricChange();
  }
  ComboBoxThicknessMetric->setEnabled(!outline);
  ApplyPrimitiveSettings();
}

void TOPaintSketchFeatureForm::ComboBoxPolylineEditStyleChange() {
  ApplyPrimitiveSettings();
  // The style is read back from the operation, so the combo shows what it holds rather than what
  // was picked. A negative mode leaves the combo alone. The Closed box is then enabled for Normal,
  // index 0, and disabled for Line.
  const int32_t mode = FOperation.CurrentEditStyle();
  const bool updating = FUpdating;
  FUpdating = true;
  if (mode >= 0) ComboBoxPolylineEditStyle->setCurrentIndex(mode == 1 ? 1 : 0);
  FUpdating = updating;
  ChBoxPolylineClosed->setEnabled(ComboBoxPolylineEditStyle->currentIndex() == 0);
}

void TOPaintSketchFeatureForm::PickColour(QFrame* shape) {
  const TColor old = ShapeColour(shape);
  const QColor chosen = QColorDialog::getColor(QColor(ColorRed(old), ColorGreen(old), ColorBlue(old)), this);
  // A cancelled dialog returns an invalid colour, and the swatch keeps its old one.
  if (!chosen.isValid()) return;
  const TColor colour = RGBColor(chosen.red(), chosen.green(), chosen.blue());
  if (shape == ShapeColor)
    SetPrimitiveColour(colour);
  else
    SetSketchBorderColour(colour);
}

void TOPaintSketchFeatureForm::SetPrimitiveColour(TColor colour) {
  ShowColour(ShapeColor, colour);
  ApplyPrimitiveSettings();
}

void TOPaintSketchFeatureForm::SetSketchBorderColour(TColor colour) {
  ShowColour(ShapeSketchColor, colour);
  // ApplySketchSettings does not carry the colour, so it is written to the sketch here.
  if (FOperation.CurrentSketch) FOperation.CurrentSketch->BorderColor = colour;
  Redraw();
}

void TOPaintSketchFeatureForm::UpdateStatusBar() {
  if (!FOperation.CurrentPrimitive) {
    if (!isVisible()) return;
    // Shown as pressed only; the tool's own work is not run again.
    if (!BtnSelect->isChecked()) BtnSelect->setChecked(true);
    StatusBar->setText(QString::fromLatin1(kNoPrimitive));
    return;
  }
  StatusBar->setText(QString::fromStdString(FOperation.StatusText()));
}

// ---- Tools

void TOPaintSketchFeatureForm::BtnSelectClick() {
  BtnSelect->setChecked(true);
  // Cleared before the reset, because ResetPrimitiveControls ends in UpdateStatusBar, which looks
  // at the current primitive.
  FOperation.CurrentPrimitive = nullptr;
  HidePrimitivePanels();
  ResetPrimitiveControls();
  UpdateStatusBar();
}

void TOPaintSketchFeatureForm::BtnPolylineClick() {
  BtnPolyline->setChecked(true);
  if (!FOperation.StartPrimitive(std::make_unique<T2DPrimitivePolyLine>())) return;
  HidePrimitivePanels();
  PanelPolyline->show();
  ResetPrimitiveControls();
  // The reset controls' values are the new primitive's settings.
  ApplyPrimitiveSettings();
  ShowPrimitiveSettings();
}

void TOPaintSketchFeatureForm::BtnElipseClick() {
  BtnElipse->setChecked(true);
  if (!FOperation.StartPrimitive(std::make_unique<T2DPrimitiveElipse>())) return;
  HidePrimitivePanels();
  PanelElipse->show();
  ResetPrimitiveControls();
  // The new ellipse takes its settings from the controls. Its rotation is the last one shown,
  // since the reset does not cover that field.
  ApplyPrimitiveSettings();
  ShowPrimitiveSettings();
}

void TOPaintSketchFeatureForm::BtnSavePrimitivesOnSketchClick() {
  HidePrimitivePanels();
  ResetPrimitiveControls();
  ShowPrimitiveSettings();
  // ShowPrimitiveSettings hides the save panel and, with nothing selected, presses Select through
  // UpdateStatusBar, so the button and the panel have to be set after it. The current primitive is
  // kept, because it is the one to be saved.
  BtnSavePrimitivesOnSketch->setChecked(true);
  PanelSavePrimitives->show();
  PanelLoadPrimitives->hide();
}

void TOPaintSketchFeatureForm::BtnLoadPrimitivesOnSketchClick() {
  // Unlike saving, loading starts with nothing selected. ShowPrimitiveSettings then presses
  // Select, so Load is pressed again after it.
  FOperation.CurrentPrimitive = nullptr;
  HidePrimitivePanels();
  ResetPrimitiveControls();
  ShowPrimitiveSettings();
  BtnLoadPrimitivesOnSketch->setChecked(true);
  PanelLoadPrimitives->show();
}

// ---- Sketches

void TOPaintSketchFeatureForm::ShowSketchNumber() {
  const int32_t index = FOperation.SketchIndex();
  // A negative index is shown as 0. Deleting needs a second sketch: with one, 1 > 1 is false and
  // the button is off, so it cannot be used to remove the last sketch.
  LabelSketch->setText(QString::number(index < 0 ? 0 : index));
  BtnDeleteSketch->setEnabled(FOperation.SketchCount() > 1);
  btnLockSketch->setEnabled(FOperation.SketchCount() >= 1);
}

void TOPaintSketchFeatureForm::ShowSketchSettings() {
  const bool updating = FUpdating;
  FUpdating = true;
  if (const TSysSketch* s = FOperation.CurrentSketch) {
    ChBoxDrawGrid->setChecked(s->ShowGrid);
    ChBoxDrawAxis->setChecked(s->ShowAxes);
    EditSketchBorderWidth->SetValue(s->BorderWidth);
    EditSketchWidth->SetValue(s->GetWidth());
    EditSketchHeight->SetValue(s->GetHeight());
    EditGridSize->SetValue(s->GetGridSpacing());
    ShowColour(ShapeSketchColor, s->BorderColor);
  }
  // Repeated here because toggled fires only on a real change; if the grid box already had the
  // right state, its handler did not run.
  ChBoxDrawAxis->setEnabled(ChBoxDrawGrid->isChecked());
  FUpdating = updating;
  // Applies the lock to the sketch that is now current: with the button pressed the view turns to
  // that sketch's plane, otherwise rotation is freed.
  BtnLockSketchClick();
}

void TOPaintSketchFeatureForm::ApplySketchSettings() {
  TSysSketch* s = FOperation.CurrentSketch;
  // Without the FUpdating check, the first control filled by ShowSketchSettings would copy the
  // values still shown for the previous sketch into this one.
  if (FUpdating || !s) return;
  s->BorderWidth = EditSketchBorderWidth->GetValue();
  s->SetWidth(static_cast<float>(EditSketchWidth->GetValue()));
  s->SetHeight(static_cast<float>(EditSketchHeight->GetValue()));
  s->SetGridSpacing(static_cast<float>(EditGridSize->GetValue()));
  s->ShowGrid = ChBoxDrawGrid->isChecked();
  s->ShowAxes = ChBoxDrawAxis->isChecked();
  Redraw();
}

void TOPaintSketchFeatureForm::SpinBtnSketchDownClick() {
  FOperation.StepSketch(-1);
  // The Show methods run after the step, so they read the sketch and primitive that are now
  // current. ShowSketchSettings also moves a locked view to the new sketch.
  ShowPrimitiveSettings();
  ShowSketchNumber();
  ShowSketchSettings();
  Redraw();
}

void TOPaintSketchFeatureForm::SpinBtnSketchUpClick() {
  FOperation.StepSketch(+1);
  ShowPrimitiveSettings();
  ShowSketchNumber();
  ShowSketchSettings();
  Redraw();
}

void TOPaintSketchFeatureForm::BtnNewSketchClick() {
  FOperation.NewSketch();
  ShowSketchNumber();
}

void TOPaintSketchFeatureForm::BtnDeleteSketchClick() {
  FOperation.DeleteCurrentSketch();
  ShowPrimitiveSettings();
  ShowSketchNumber();
  ShowSketchSettings();
  Redraw();
}

void TOPaintSketchFeatureForm::BtnLockSketchClick() {
  const TSysSketch* s = FOperation.CurrentSketch;
  // Releasing the button also guards the code below: s is dereferenced only while the button is
  // pressed, which can no longer be so once s is null.
  if (!s) btnLockSketch->setChecked(false);
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr;
  if (!view) return;
  if (btnLockSketch->isChecked()) {
    TObjectTransform target;
    target.Assign(*view->ObjectTransform);
    view->ComputeSketchView(target, s->AxisU, s->AxisV, s->PlaneOrigin, s->GetWidth(), s->GetHeight());
    view->AnimateTransformTo(target, /*Aligned=*/true, 0.5f);
    view->RotationLocked = true;
  } else {
    view->RotationLocked = false;
  }
}

// ---- Polyline files

void TOPaintSketchFeatureForm::BtnSave2DPrimitivesOnSketchClick() {
  TPaintSaveResult result = TPaintSaveResult::psNothing;
  try {
    // Trouble arrives in two ways: an exception, shown with its text and ending the method, or the
    // psNotAPolyline result, which shows a fixed message and still goes on to the redraw.
    result = FOperation.SavePolyline(ComboBoxSave2DPrimitiveType->currentText().toStdString(),
                                     EditXMLPrimitivesOutputPath->text().toStdString(),
                                     static_cast<float>(PBSuperSpinScaleOutputPrimitive->GetValue()));
  } catch (const std::exception& e) {
    ShowMessageWide(std::string("Unable to save polyline (") + e.what() + ")");
    return;
  }
  if (result == TPaintSaveResult::psNotAPolyline)
    ShowMessageWide("Only polylines can be saved: the selected primitive was not written.");
  Redraw();
}

void TOPaintSketchFeatureForm::BtnLoad2DPrimitivesOnSketchClick() {
  std::string error;
  if (!FOperation.LoadPolyline(EditXMLPrimitivesInputPath->text().toStdString(), PBSpinLoadPrimitiveIndex->GetValue(),
                               static_cast<float>(PBSuperSpinScaleInputPrimitive->GetValue()), error)) {
    // A failure with an empty error text ends quietly; only a filled one is shown.
    if (!error.empty()) ShowMessageWide("Unable to load polyline (" + error + ")");
    return;
  }
  Redraw();
}

// ---- The view's mouse and drawing

void TOPaintSketchFeatureForm::RayAt(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) const {
  // The defaults give a ray from the origin along negative Z when there is no assembly form to
  // ask. Otherwise ModelPointAt gets both variables to fill in for the pixel, and the direction is
  // then scaled to length 1.
  origin = {0, 0, 0};
  direction = {0, 0, -1};
  if (FAssemblyForm) FAssemblyForm->ModelPointAt(origin, direction, FOutputModel, x, y);
  direction = VectorNormalize3f(direction);
}

void TOPaintSketchFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseDown(button, shift, x, y);
  TVector3f origin, direction;
  RayAt(x, y, origin, direction);
  bool changed = false;
  // Here -1 stands for no change: the cursor is switched only if the operation writes a number of
  // 0 or more.
  int32_t cursor = -1;
  const bool redraw = FOperation.MouseDown(button, shift, origin, direction, changed, cursor);
  if (changed) ShowPrimitiveSettings();
  if (redraw) Redraw();
  if (cursor >= 0) SetScreenCursor(cursor);
  UpdateStatusBar();
}

void TOPaintSketchFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseUp(button, shift, x, y);
  SetScreenCursor(0);
  TVector3f origin, direction;
  RayAt(x, y, origin, direction);
  if (FOperation.MouseUp(button, shift, origin, direction)) Redraw();
}

bool TOPaintSketchFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  TVector3f origin, direction;
  RayAt(x, y, origin, direction);
  if (FOperation.MouseMove(shift, origin, direction)) Redraw();
  UpdateStatusBar();
  // The view keeps its own mouse behaviour.
  return false;
}

void TOPaintSketchFeatureForm::OpenGLDraw(int32_t mode) {
  const T2DPrimitive* p = FOperation.CurrentPrimitive;
  const TSysSketch* s = FOperation.CurrentSketch;
  // The primitive is placed by the sketch's plane matrix, so both must be present. The shape and
  // its handles get the same matrix and the same mode, with any nonzero mode passed as true.
  if (!p || !s) return;
  TMatrix4x4f m;
  s->GetPlaneMatrix(m);
  p->Draw(mode != 0, m, 0);
  p->DrawHandles(mode != 0, m, 0);
}

void RegisterPaintSketchForm() {
  RegisterFeatureClass("TOPaintSketchFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOPaintSketchFeatureForm>(document); });
  RegisterTreeFileKind(afOPaintSketch, OwnComponentStateRecord());
}

namespace {
// Initialising this constant runs the registration at program start. The language does not fix the
// order of globals between source files, so the registries must be usable from the first call.
const bool kOPaintSketchFeatureFormRegistered = (RegisterPaintSketchForm(), true);
}  // namespace
