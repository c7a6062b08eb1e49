/*
 * Lets the user choose one of nine shape types and its parameters, and builds that shape into the
 * model of the tree item that follows this one. The constructor creates one settings panel per
 * type and fills the controls from a default TShapeSettings; changing the type just swaps the
 * visible panel. Rebuild collects the controls into a new TShapeSettings through GetSettings,
 * hands it to Shapes.Build and turns exceptions into a message and an unfinished state. OpenGLDraw
 * later reads the spline component inside the same Shapes object to mark crossings and ring moves.
 * The type index ties the name table, the combo box and the panel list together.
 */
#include "features/qt/SShapeFeatureFormUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <exception>
#include <limits>

#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "meshops/qeCreateSplineCylinderComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"
#include "view/qt/ValueEdits.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TSShapeFeatureForm);

namespace {

// The position in this table is the type number: it becomes the combo box index, the Type of the
// settings and the index into FPanels. A new type needs its name and its panel at the same
// position in both lists.
constexpr const char* kTypeNames[kShapeTypeCount] = {
    "Cylinder", "Catmull-Rom Spline", "Geometric Figure", "Text", "LookUpTable", "Sphere", "Peak",
    "Torus",    "Blend 3 cylinders"};
// The largest float, not the largest double, because Value narrows the edits to float and a double
// beyond that range has no defined conversion.
constexpr double kUnbounded = std::numeric_limits<float>::max();

// A float edit of the form (stored as a single) showing up to four
// decimals; with Step a spin button of that step.
template <class T>
T* NewFloat(QWidget* parent, const char* name, double value, double min = -kUnbounded, double max = kUnbounded,
            double step = 0) {
  // T is a plain number edit or a spin edit. Both take the same setup calls, and the plain edits
  // simply get a step of 0.
  auto* edit = new T(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->SetFormatString("0.####");
  edit->SetMinValue(min);
  edit->SetMaxValue(max);
  edit->SetIncrement(step);
  edit->SetValue(value);
  return edit;
}

// A label and its control (and a unit) in the next row of Grid.
void Row(QGridLayout* grid, QWidget* parent, const char* text, QWidget* control, const char* unit = nullptr) {
  // The row number is read once, before anything is added, because adding a widget to a new row
  // raises rowCount. Reading it again for the control would put the control one row below its
  // label.
  const int row = grid->rowCount();
  grid->addWidget(new QLabel(QString::fromLatin1(text), parent), row, 0);
  grid->addWidget(control, row, 1);
  if (unit) grid->addWidget(new QLabel(QString::fromLatin1(unit), parent), row, 2);
}

// Three edits side by side after a label.
void VectorRow(QGridLayout* grid, QWidget* parent, const char* text, TPBNumEdit* x, TPBNumEdit* y, TPBNumEdit* z) {
  auto* box = new QWidget(parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  for (TPBNumEdit* e : {x, y, z}) {
    // The edits were created as children of the panel. They move into the box so that the grid can
    // place the three as a single control in column 1, next to the label.
    e->setParent(box);
    e->setMaximumWidth(60);
    row->addWidget(e);
  }
  Row(grid, parent, text, box);
}

// Replaces the caller's grid pointer with the new panel's grid. The constructor reuses one
// variable for all its panels, so a panel's rows have to be added before the next NewPanel call,
// or they land in the wrong grid.
QWidget* NewPanel(QWidget* parent, const char* name, QGridLayout*& grid) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QString::fromLatin1(name));
  grid = new QGridLayout(panel);
  grid->setContentsMargins(0, 4, 0, 0);
  // Column 1 holds the controls and takes the spare width, while labels and units keep their own
  // size.
  grid->setColumnStretch(1, 1);
  return panel;
}

float Value(const TFloatEdit* e) { return static_cast<float>(e->GetValue()); }

}  // namespace

TSShapeFeatureForm::TSShapeFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TSFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Shape feature"));
  // The defaults of TShapeSettings are the single source of the start values, so a changed default
  // there shows up in these controls without an edit here.
  const TShapeSettings start;
  QWidget* p = PanelSettings;
  auto* settings = new QVBoxLayout(p);
  auto* typeRow = new QHBoxLayout;
  ComboBoxType = new QComboBox(p);
  ComboBoxType->setObjectName(QStringLiteral("ComboBoxType"));
  // Adding the first item to an empty combo box selects it, so the form opens on index 0, the
  // cylinder.
  for (const char* name : kTypeNames) ComboBoxType->addItem(QString::fromLatin1(name));
  typeRow->addWidget(new QLabel(QStringLiteral("Type:"), p));
  typeRow->addWidget(ComboBoxType, 1);
  settings->addLayout(typeRow);

  QGridLayout* g = nullptr;
  PanelSettingsCylinder = NewPanel(p, "PanelSettingsCylinder", g);
  QWidget* c = PanelSettingsCylinder;
  EditCylinderTopDiameter = NewFloat<TPBNumEdit>(c, "EditCylinderTopDiameter", start.CylinderTopDiameter);
  EditCylinderBottomDiameter = NewFloat<TPBNumEdit>(c, "EditCylinderBottomDiameter", start.CylinderBottomDiameter);
  ChBoxCylinderFillet = NewCheckBox(c, "ChBoxCylinderFillet", "Apply top fillet", start.CylinderFillet);
  EditCylinderFilletRadius = NewFloat<TPBNumEdit>(c, "EditCylinderFilletRadius", start.CylinderFilletRadius);
  EditCylinderHeight = NewFloat<TPBNumEdit>(c, "EditCylinderHeight", start.CylinderHeight);
  EditCylinderSlices = new TPBSpinEdit(c);
  EditCylinderSlices->setObjectName(QStringLiteral("EditCylinderSlices"));
  // The slice count accepts the whole int32_t range, unlike the counts made with NewSpinEdit,
  // which have narrow limits such as 1 to 40.
  EditCylinderSlices->SetMinValue(std::numeric_limits<int32_t>::min());
  EditCylinderSlices->SetMaxValue(std::numeric_limits<int32_t>::max());
  EditCylinderSlices->SetValue(start.CylinderSlices);
  Row(g, c, "Top diameter", EditCylinderTopDiameter, "mm");
  Row(g, c, "Bottom diameter", EditCylinderBottomDiameter, "mm");
  g->addWidget(ChBoxCylinderFillet, g->rowCount(), 0, 1, 3);
  Row(g, c, "Fillet radius", EditCylinderFilletRadius, "mm");
  Row(g, c, "Height", EditCylinderHeight, "mm");
  Row(g, c, "Slices", EditCylinderSlices);

  PanelSettingsSpline = NewPanel(p, "PanelSettingsSpline", g);
  QWidget* s = PanelSettingsSpline;
  EditSplineCylinderDiameter = NewFloat<TPBNumEdit>(s, "EditSplineCylinderDiameter", start.SplineCylinderDiameter);
  EditSplinePointDistance = NewFloat<TPBNumEdit>(s, "EditSplinePointDistance", start.SplinePointDistance);
  ChBoxMinimizeSelfIntersection =
      NewCheckBox(s, "ChBoxMinimizeSelfIntersection", "Minimize Self Intersection", start.MinimizeSelfIntersection);
  EditMinSearchAngle = NewFloat<TPBNumEdit>(s, "EditMinSearchAngle", start.MinSearchAngle);
  Row(g, s, "Spline Cylinder Diameter", EditSplineCylinderDiameter, "mm");
  Row(g, s, "Spline Point Distance", EditSplinePointDistance, "mm");
  g->addWidget(ChBoxMinimizeSelfIntersection, g->rowCount(), 0, 1, 3);
  Row(g, s, "Min. Intersection Angle", EditMinSearchAngle, "deg.");

  PanelSettingsPolygon = NewPanel(p, "PanelSettingsPolygon", g);
  QWidget* f = PanelSettingsPolygon;
  SpinEditFigureHeight =
      NewFloat<TPBSuperSpin>(f, "SpinEditFigureHeight", start.FigureHeight, -kUnbounded, kUnbounded, 0.1);
  SpinEditFigureLayers = NewSpinEdit(f, "SpinEditFigureLayers", 1, 40, start.FigureLayers);
  ChBoxRefineInput = NewCheckBox(f, "ChBoxRefineInput", "Refine Input List", start.RefineInput);
  SpinEditRefineNumber = NewSpinEdit(f, "SpinEditRefineNumber", 0, 40, start.RefineNumber);
  ChBoxCloseBottom = NewCheckBox(f, "ChBoxCloseBottom", "Close Bottom", start.CloseBottom);
  ChBoxCloseTop = NewCheckBox(f, "ChBoxCloseTop", "Close Top", start.CloseTop);
  MemoPolygonData = new QPlainTextEdit(f);
  MemoPolygonData->setObjectName(QStringLiteral("MemoPolygonData"));
  MemoPolygonData->setMinimumHeight(80);
  // Needs MemoPolygonData to exist already, since it writes straight into it.
  SetPolygonLines(start.PolygonLines);
  EditFigureExtrudeX = NewFloat<TPBNumEdit>(f, "EditFigureExtrudeX", start.Extrude.X);
  EditFigureExtrudeY = NewFloat<TPBNumEdit>(f, "EditFigureExtrudeY", start.Extrude.Y);
  EditFigureExtrudeZ = NewFloat<TPBNumEdit>(f, "EditFigureExtrudeZ", start.Extrude.Z);
  EditFigureOffsetX = NewFloat<TPBNumEdit>(f, "EditFigureOffsetX", start.Offset.X);
  EditFigureOffsetY = NewFloat<TPBNumEdit>(f, "EditFigureOffsetY", start.Offset.Y);
  EditFigureOffsetZ = NewFloat<TPBNumEdit>(f, "EditFigureOffsetZ", start.Offset.Z);
  Row(g, f, "Figure Height [mm]", SpinEditFigureHeight);
  Row(g, f, "Layers", SpinEditFigureLayers);
  g->addWidget(ChBoxRefineInput, g->rowCount(), 0, 1, 3);
  Row(g, f, "Refine Number", SpinEditRefineNumber);
  g->addWidget(ChBoxCloseBottom, g->rowCount(), 0, 1, 3);
  g->addWidget(ChBoxCloseTop, g->rowCount(), 0, 1, 3);
  g->addWidget(MemoPolygonData, g->rowCount(), 0, 1, 3);
  VectorRow(g, f, "Extrude vector (x,y,z)", EditFigureExtrudeX, EditFigureExtrudeY, EditFigureExtrudeZ);
  VectorRow(g, f, "Offset vector (x,y,z)", EditFigureOffsetX, EditFigureOffsetY, EditFigureOffsetZ);

  PanelSettingsText = NewPanel(p, "PanelSettingsText", g);
  QWidget* t = PanelSettingsText;
  ComboBoxFont = new QComboBox(t);
  ComboBoxFont->setObjectName(QStringLiteral("ComboBoxFont"));
  // A family not installed here (a tree file's, the start value) stays as
  // its text.
  ComboBoxFont->setEditable(true);
  for (const std::string& family : ShapeFontFamilies()) ComboBoxFont->addItem(QString::fromStdString(family));
  // Works for a family missing from the list only because the box is editable: on a fixed list,
  // setCurrentText ignores a text that matches no item.
  ComboBoxFont->setCurrentText(QString::fromStdString(start.FontName));
  SpinEditFontLayers = NewSpinEdit(t, "SpinEditFontLayers", 2, 40, start.FontLayers);
  SpinEditFontHeight = NewFloat<TPBSuperSpin>(t, "SpinEditFontHeight", start.FontHeight, -kUnbounded, kUnbounded, 0.05);
  // The lower limit keeps the size above zero and equals the smallest positive value that the
  // format "0.####" can display.
  SpinEditFontSize = NewFloat<TPBSuperSpin>(t, "SpinEditFontSize", start.FontSize, 0.0001, 100, 0.5);
  EditText = new QLineEdit(QString::fromStdString(start.Text), t);
  EditText->setObjectName(QStringLiteral("EditText"));
  Row(g, t, "Font", ComboBoxFont);
  Row(g, t, "Layers", SpinEditFontLayers);
  Row(g, t, "Font Height [mm]", SpinEditFontHeight);
  Row(g, t, "Font Size [mm]", SpinEditFontSize);
  Row(g, t, "Text", EditText);

  PanelSettingsLookUpTable = NewPanel(p, "PanelSettingsLookUpTable", g);
  ChBoxSkipBoundaryFacets =
      NewCheckBox(PanelSettingsLookUpTable, "ChBoxSkipBoundaryFacets", "Skip boundary facets", true);
  g->addWidget(ChBoxSkipBoundaryFacets, 0, 0, 1, 3);

  PanelSettingsSphere = NewPanel(p, "PanelSettingsSphere", g);
  EditSphereRadius = NewFloat<TPBNumEdit>(PanelSettingsSphere, "EditSphereRadius", start.SphereRadius);
  EditSphereSampleDist = NewFloat<TPBNumEdit>(PanelSettingsSphere, "EditSphereSampleDist", start.SphereSampleDist);
  Row(g, PanelSettingsSphere, "Sphere Radius", EditSphereRadius, "mm");
  Row(g, PanelSettingsSphere, "Edge length", EditSphereSampleDist, "mm");

  PanelSettingsPeak = NewPanel(p, "PanelSettingsPeak", g);
  EditPeakSamplingDist = NewFloat<TPBNumEdit>(PanelSettingsPeak, "EditPeakSamplingDist", start.PeakSampleDist);
  Row(g, PanelSettingsPeak, "Edge length", EditPeakSamplingDist, "mm");

  PanelSettingsTorus = NewPanel(p, "PanelSettingsTorus", g);
  EditToruSampleDist = NewFloat<TPBNumEdit>(PanelSettingsTorus, "EditToruSampleDist", start.TorusSampleDist);
  EditTorusInnerRadius = NewFloat<TPBNumEdit>(PanelSettingsTorus, "EditTorusInnerRadius", start.TorusInnerRadius);
  EditTorusOuterRadius = NewFloat<TPBNumEdit>(PanelSettingsTorus, "EditTorusOuterRadius", start.TorusOuterRadius);
  Row(g, PanelSettingsTorus, "Edge length", EditToruSampleDist, "mm");
  Row(g, PanelSettingsTorus, "Inner Radius ", EditTorusInnerRadius, "mm");
  Row(g, PanelSettingsTorus, "Outer Radius", EditTorusOuterRadius, "mm");

  PanelSettingsBlend3Cyl = NewPanel(p, "PanelSettingsBlend3Cyl", g);
  EditBlendCylSampleDist =
      NewFloat<TPBNumEdit>(PanelSettingsBlend3Cyl, "EditBlendCylSampleDist", start.BlendSampleDist);
  EditBlendCylFactor = NewFloat<TPBNumEdit>(PanelSettingsBlend3Cyl, "EditBlendCylFactor", start.BlendFactor);
  Row(g, PanelSettingsBlend3Cyl, "Edge length", EditBlendCylSampleDist, "mm");
  Row(g, PanelSettingsBlend3Cyl, "Blend factor", EditBlendCylFactor, "mm");

  // The order must match kTypeNames, because ComboBoxTypeChange picks the panel by the combo box
  // index. For example, index 2 is "Geometric Figure" and PanelSettingsPolygon.
  FPanels = {PanelSettingsCylinder, PanelSettingsSpline,      PanelSettingsPolygon,
             PanelSettingsText,     PanelSettingsLookUpTable, PanelSettingsSphere,
             PanelSettingsPeak,     PanelSettingsTorus,       PanelSettingsBlend3Cyl};
  // The panels are stacked in one column, but hidden widgets take no room in a Qt layout, so the
  // visible one sits directly below the type row. The stretch after them absorbs the remaining
  // height.
  for (QWidget* panel : FPanels) settings->addWidget(panel);
  settings->addStretch(1);

  auto* advanced = new QGridLayout(PanelAdvanced);
  advanced->setColumnStretch(1, 1);
  EditCylinderMaxDeviationCylinder =
      NewFloat<TPBNumEdit>(PanelAdvanced, "EditCylinderMaxDeviationCylinder", start.Precision, 0);
  SpinEditSubDivisionText = NewSpinEdit(PanelAdvanced, "SpinEditSubDivisionText", 1, 10, start.TextSubdivision);
  Row(advanced, PanelAdvanced, "Precision", EditCylinderMaxDeviationCylinder, "mm");
  Row(advanced, PanelAdvanced, "Sub division (text)", SpinEditSubDivisionText);
  // Gives the spare height to an empty row past the last one, which keeps the two edits at the
  // top.
  advanced->setRowStretch(advanced->rowCount(), 1);

  // The signals are connected after the controls are filled, so none of the start values reach the
  // handlers. That is why the three handlers are called by hand at the end: they bring the visible
  // panel, the sample font and the enabled state in line with the controls.
  connect(ComboBoxType, &QComboBox::currentIndexChanged, this, [this] { ComboBoxTypeChange(); });
  connect(ComboBoxFont, &QComboBox::currentTextChanged, this, [this] { ComboBoxFontChange(); });
  for (QCheckBox* box :
       {ChBoxCylinderFillet, ChBoxMinimizeSelfIntersection, ChBoxRefineInput, ChBoxCloseBottom, ChBoxCloseTop})
    connect(box, &QCheckBox::toggled, this, [this] { ComboBoxRefineInputChange(); });
  ComboBoxTypeChange();
  ComboBoxFontChange();
  ComboBoxRefineInputChange();
}

void TSShapeFeatureForm::ComboBoxTypeChange() {
  const int index = ComboBoxType->currentIndex();
  // Exactly one panel is shown for a valid index, and none if the combo box has no selection,
  // where the index is -1. Hidden panels keep their values, so switching to another type and back
  // loses no input.
  for (int i = 0; i < static_cast<int>(FPanels.size()); ++i) FPanels[size_t(i)]->setVisible(i == index);
}

// Shows the text in the chosen family as a sample. The 12 points are fixed and do not follow
// SpinEditFontSize.
void TSShapeFeatureForm::ComboBoxFontChange() { EditText->setFont(QFont(ComboBoxFont->currentText(), 12)); }

void TSShapeFeatureForm::ComboBoxRefineInputChange() {
  // Five check boxes lead here, but just ChBoxRefineInput decides, so toggling another one leaves
  // the edit as it was. A disabled refine number is still read by GetSettings.
  SpinEditRefineNumber->setEnabled(ChBoxRefineInput->isChecked());
}

std::vector<std::string> TSShapeFeatureForm::PolygonLines() const {
  std::vector<std::string> lines;
  const QString text = MemoPolygonData->toPlainText();
  // Splitting an empty text would give one empty part, so an empty memo is answered here with no
  // lines at all.
  if (text.isEmpty()) return lines;
  QStringList parts = text.split(QLatin1Char('\n'));
  // A final line break ends the last line and does not start another: "1 2\n3 4\n" splits into
  // three parts, and dropping the empty third leaves two lines. Just one part is dropped, so other
  // blank lines survive.
  if (parts.back().isEmpty()) parts.removeLast();
  for (const QString& line : parts) lines.push_back(line.toStdString());
  return lines;
}

// Joins without a final line break, so {"a", "b"} becomes "a\nb" and PolygonLines returns the same
// two lines. An empty last entry does not survive the round trip: {"a", ""} comes back as {"a"}.
void TSShapeFeatureForm::SetPolygonLines(const std::vector<std::string>& lines) {
  QStringList parts;
  for (const std::string& line : lines) parts << QString::fromStdString(line);
  MemoPolygonData->setPlainText(parts.join(QLatin1Char('\n')));
}

// Reads the controls of hidden panels as well as the visible one, so the result carries the
// parameters of the other types too, and Type tells which shape is selected. A field added to
// TShapeSettings that should be editable needs a line here, otherwise it stays at its default
// whatever the form shows.
TShapeSettings TSShapeFeatureForm::GetSettings() const {
  TShapeSettings s;
  s.Type = ComboBoxType->currentIndex();
  s.Precision = Value(EditCylinderMaxDeviationCylinder);
  s.CylinderTopDiameter = Value(EditCylinderTopDiameter);
  s.CylinderBottomDiameter = Value(EditCylinderBottomDiameter);
  s.CylinderFillet = ChBoxCylinderFillet->isChecked();
  s.CylinderFilletRadius = Value(EditCylinderFilletRadius);
  s.CylinderHeight = Value(EditCylinderHeight);
  s.CylinderSlices = EditCylinderSlices->GetValue();
  s.SplineCylinderDiameter = Value(EditSplineCylinderDiameter);
  s.SplinePointDistance = Value(EditSplinePointDistance);
  s.MinimizeSelfIntersection = ChBoxMinimizeSelfIntersection->isChecked();
  s.MinSearchAngle = Value(EditMinSearchAngle);
  s.FigureHeight = Value(SpinEditFigureHeight);
  s.FigureLayers = SpinEditFigureLayers->GetValue();
  s.RefineInput = ChBoxRefineInput->isChecked();
  s.RefineNumber = SpinEditRefineNumber->GetValue();
  s.CloseBottom = ChBoxCloseBottom->isChecked();
  s.CloseTop = ChBoxCloseTop->isChecked();
  s.PolygonLines = PolygonLines();
  s.Extrude = {Value(EditFigureExtrudeX), Value(EditFigureExtrudeY), Value(EditFigureExtrudeZ)};
  s.Offset = {Value(EditFigureOffsetX), Value(EditFigureOffsetY), Value(EditFigureOffsetZ)};
  s.TextSubdivision = SpinEditSubDivisionText->GetValue();
  s.FontName = ComboBoxFont->currentText().toStdString();
  s.FontLayers = SpinEditFontLayers->GetValue();
  s.FontHeight = Value(SpinEditFontHeight);
  s.FontSize = Value(SpinEditFontSize);
  s.Text = EditText->text().toStdString();
  s.SphereRadius = Value(EditSphereRadius);
  s.SphereSampleDist = Value(EditSphereSampleDist);
  s.PeakSampleDist = Value(EditPeakSamplingDist);
  s.TorusSampleDist = Value(EditToruSampleDist);
  s.TorusInnerRadius = Value(EditTorusInnerRadius);
  s.TorusOuterRadius = Value(EditTorusOuterRadius);
  s.BlendSampleDist = Value(EditBlendCylSampleDist);
  s.BlendFactor = Value(EditBlendCylFactor);
  return s;
}

void TSShapeFeatureForm::Rebuild() {
  // Leaves before any state is changed, so an input that is not up to date does not turn into a
  // failure of this feature.
  if (AnInputNeedsRebuild()) return;
  // Success is withdrawn first and granted again as the last step of the try block, so an
  // exception anywhere between leaves the feature marked as not rebuilt.
  SetRebuildSucceeded(/*value=*/false);
  try {
    BeginRebuild(1);
    // With no tree item, or no item after it, there is nothing to build into. The block is skipped
    // and the rebuild still counts as successful.
    if (TFeatureTreeItem* next = FTreeItem ? FTreeItem->GetNext() : nullptr) {
      TSysModel* model = FAssemblyForm ? FAssemblyForm->GetItemModel(next) : nullptr;
      // A missing assembly form also ends here, since it leaves the model null. The later uses of
      // FAssemblyForm therefore need no test of their own.
      if (!model) throw Exception("the model is not defined");
      // Remembered before the build starts, so that the catch block can reach a model that Build
      // left half changed when it threw.
      FOutputModel = model;
      const bool show = Shapes.Build(GetSettings(), *model, FAssemblyForm->GetGauge());
      model->RenderInvalid = 1;
      // Build's result decides whether the model node is switched on and the view redrawn.
      // Otherwise a node the user has hidden stays hidden.
      if (show) {
        if (IFeatureInterface* node = GetItemFeatureInterface(next)) node->SetVisible(/*value=*/true);
        FAssemblyForm->Redraw();
      }
    }
    EndRebuild(1);
    SetRebuildSucceeded(/*value=*/true);
  } catch (const std::exception& e) {
    SetRebuildSucceeded(/*value=*/false);
    // A throw skips EndRebuild, so the state is set explicitly to show that the rebuild did not
    // finish.
    SetState(rsRebuilding);
    // The model may have been changed in part before the exception, so its render data is marked
    // stale on failure as well. The pointer is null if no rebuild has ever reached a model.
    if (FOutputModel) FOutputModel->RenderInvalid = 1;
    // The message comes last, when the state and the render flag are already settled.
    ShowMessageWide(Format("Unable to create shape (%s), try with some other parameters", {std::string(e.what())}));
  }
}

void TSShapeFeatureForm::OpenGLDraw(int32_t mode) {
  // Opaque marks: the first of the document's two passes draws them.
  if (mode != 0) return;
  // The marks come from the component's lists and not from the form's controls, so editing a
  // parameter does not move them until the lists themselves change.
  const TqeCreateSplineCylinderComponentA& tube = *Shapes.qeCreateSplineCylinderComponentA1;
  for (const TqeSplineCrossing& c : tube.Crossings) {
    DrawSphere3D(c.Point, 0xFF0000, 10, 0.1f);
    // The arrow starts at the disc centre and covers half the direction vector: centre (1, 0, 0)
    // with direction (0, 0, 1) puts the tip at (1, 0, 0.5).
    DrawArrow3D(c.DiscCentre, VectorAdd3f(c.DiscCentre, VectorScale3f(c.Direction, 0.5f)), 0x8000, 0x8000, 20, 0.1f,
                0.02f);
  }
  // Here the vector is drawn at full length, so the tip lies exactly at the point plus its move.
  for (const TqeSplineRingMove& m : tube.RingMoves)
    DrawArrow3D(m.Point, VectorAdd3f(m.Point, m.Vector), 0xFFFF, 0xFFFF, 20, 0.3f, 0.06f);
}
