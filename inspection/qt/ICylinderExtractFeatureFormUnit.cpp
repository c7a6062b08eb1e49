/*
 * Fits a cylinder to the selected vertices of a working copy and draws the result from a cached
 * display list. Rebuild refreshes the copy, marks the vertices of the selected facets, drops the
 * cached list and calls FitCylinder, which has PrepareCylinder set the start values and then
 * copies the results into the public fields. The start values come from a plane, line or cylinder
 * feature, or from none, as the combo box text says; changing the method clears the reference.
 * DrawCylinder recompiles its list when ListValid is false, so code that changes the results has
 * to reset that flag.
 */
#include "inspection/qt/ICylinderExtractFeatureFormUnit.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <numbers>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "inspection/qeObjectUtilUnit.h"
#include "inspection/qt/ILineExtractFeatureFormUnit.h"
#include "inspection/qt/IPlaneExtractFeatureFormUnit.h"
#include "inspection/qt/InspectionFormRecordUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"
#include "tools/qt/voSelectionHandlerComponentA.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TICylinderExtractFeatureForm);

namespace {

// The cylinder is drawn a little in front of the surface it fits.
constexpr double kCylinderDepthFar = 0.9996;
// Number of sides of the drawn tube: 40 sides make 9 degrees each.
constexpr int kSlices = 40;
constexpr double kBandHeight = 0.05;
// These captions are also the keys of the methods: the code compares the combo box text with them,
// so the entries have to be built from the same constants.
const QString kSelectedOnly = QStringLiteral("Use selected only");
const QString kFromReference = QStringLiteral("Expand from reference");

// The second placeholder is filled with twelve spaces, which indent the bracketed line under the
// first.
QString ReferenceLabel(const char* kind, const char* provided) {
  return QStringLiteral("Reference: %1\n%2(%3)")
      .arg(QString::fromUtf8(kind), QString(12, QLatin1Char(' ')), QString::fromUtf8(provided));
}

// Turns the z axis onto the unit direction D.
void RotateZOnto(const TVector3d& d) {
  // The axis is z cross D and the angle is acos(D.Z): D = (1, 0, 0) gives 90 degrees about (0, 1,
  // 0). The clamp matters because rounding can push D.Z just past 1, where acos returns NaN.
  const double angle = std::acos(std::clamp(d.Z, -1.0, 1.0)) * 180 / std::numbers::pi;
  const TVector3d axis{-d.Y, d.X, 0};
  // With D along z the cross product vanishes and gives no axis to turn about. D = (0, 0, -1) is
  // then handled by a half turn about x, and D = (0, 0, 1) needs no turn.
  if (VectorLength3d(axis) > 1e-12)
    glRotated(angle, axis.X, axis.Y, axis.Z);
  else if (d.Z < 0)
    glRotated(180, 1, 0, 0);
}

}  // namespace

TICylinderExtractFeatureForm::TICylinderExtractFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TIFeatureExtractionFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Cylinder extraction"));
  auto* settings = new QVBoxLayout(TabSheetSettings);
  voSelectionHandlerComponentA1 = NewSelectionHandlerBox(TabSheetSettings);

  GroupBoxCylinderRef = new QGroupBox(QStringLiteral("Cylinder reference"), TabSheetSettings);
  GroupBoxCylinderRef->setObjectName(QStringLiteral("GroupBoxCylinderRef"));
  auto* refLayout = new QVBoxLayout(GroupBoxCylinderRef);
  LabelCylinderRef = NewLabel(GroupBoxCylinderRef, "LabelCylinderRef", "Reference:");
  ReferenceList = new QListWidget(GroupBoxCylinderRef);
  ReferenceList->setObjectName(QStringLiteral("ListBoxCylRefForm"));
  ReferenceList->setFixedHeight(40);
  BtnClearCylinderRef = NewButton(GroupBoxCylinderRef, "BtnClearCylinderRef", "Clear", nullptr);
  refLayout->addWidget(LabelCylinderRef);
  refLayout->addWidget(ReferenceList);
  refLayout->addWidget(BtnClearCylinderRef, 0, Qt::AlignRight);
  // Holds the address of the link field and not its value, so a read through it gives the
  // reference of the moment.
  ReferenceLink = &RefFeatureForm1_SAVELINK;

  GroupBoxExtractionMethod = new QGroupBox(QStringLiteral("Extraction method"), TabSheetSettings);
  GroupBoxExtractionMethod->setObjectName(QStringLiteral("GroupBoxExtractionMethod"));
  auto* methodLayout = new QVBoxLayout(GroupBoxExtractionMethod);
  // Index 1 preselects expanding from a reference, so a new form needs a reference before its
  // first fit can succeed.
  ComboBoxExtractionMethod =
      NewComboBox(GroupBoxExtractionMethod, "ComboBoxExtractionMethod", {kSelectedOnly, kFromReference}, 1);
  methodLayout->addWidget(ComboBoxExtractionMethod);

  for (QWidget* w :
       std::initializer_list<QWidget*>{voSelectionHandlerComponentA1, GroupBoxCylinderRef, GroupBoxExtractionMethod})
    settings->addWidget(w);
  settings->addStretch(1);
  // Connected after the combo box got its first index, so building the form does not run the
  // handler.
  connect(ComboBoxExtractionMethod, &QComboBox::currentIndexChanged, this,
          [this] { ComboBoxExtractionMethodChange(); });
  connect(BtnClearCylinderRef, &QPushButton::clicked, this, [this] { BtnClearCylinderRefClick(); });
  KeyNewControls("ICylinderExtractFeatureForm");
}

TICylinderExtractFeatureForm::~TICylinderExtractFeatureForm() = default;

// ---- Rebuild and fit

void TICylinderExtractFeatureForm::Rebuild() {
  TIFeatureExtractionFeatureForm::Rebuild();
  // Returns before anything is touched: the earlier results, the working model and the display
  // list stay until the inputs are up to date.
  if (AnInputNeedsRebuild()) return;
  try {
    if (!SelectionModel) BindSelectionHandler(/*showToolbar=*/false);
    // Replaced before the check for a missing model, so a failure there leaves an empty working
    // model and not the one from the last run.
    WorkingModel = std::make_unique<TSysModel>();
    if (SelectionModel) WorkingModel->Assign(*SelectionModel);
    BeginRebuild(1);
    if (!SelectionModel) throw EExtraction("model is nil");
    ListValid = false;
    // The fitter is given vertices and told to use the selected ones, so the facet selection has
    // to be carried over to the vertices first.
    MarkSelectedFacetVertices(WorkingModel.get());
    const QString method = ComboBoxExtractionMethod->currentText();
    // Reset first, so that an exception in the fit cannot leave the flag of an older result. A fit
    // that returns non-zero does not throw: the flag stays false and the rebuild runs on to its
    // end.
    HasResult = false;
    if (method == kSelectedOnly || method == kFromReference) HasResult = FitCylinder() == 0;
    if (!isVisible()) HighLight_SAVE = hlt_none;
    MarkWorkingModelChanged();
    Redraw();
    EndRebuild(1);
    SetRebuildSucceeded(true);
  } catch (const Exception& e) {
    SetRebuildSucceeded(false);
    ShowMessageWide(Format("Unable to extract cylinder (%s)", {e.Message()}));
  }
}

bool TICylinderExtractFeatureForm::PrepareCylinder(TqeCylinder& cylinder) {
  cylinder.OnlySelected = true;
  // Without a reference there are no start values to hand over, and the fitter runs with
  // AlternativeFit off.
  if (ComboBoxExtractionMethod->currentText() != kFromReference) {
    cylinder.AlternativeFit = false;
    return true;
  }
  TIFeatureForm* ref = ReferenceForm();
  if (!ref) {
    ShowMessageWide("Reference not selected");
    return false;
  }
  // A plane gives a direction alone, its normal, so the cylinder is expected to stand upright on
  // it. A line or another cylinder also gives a point on the axis.
  if (auto* plane = dynamic_cast<TIPlaneExtractFeatureForm*>(ref)) {
    cylinder.SetInitialDirection(plane->PlaneNormal);
  } else if (auto* line = dynamic_cast<TILineExtractFeatureForm*>(ref)) {
    cylinder.SetInitialDirection(line->LineVector);
    cylinder.SetInitialPoint(line->LineStart);
  } else if (auto* other = dynamic_cast<TICylinderExtractFeatureForm*>(ref)) {
    cylinder.SetInitialDirection(other->CylinderAxis);
    cylinder.SetInitialPoint(other->CylinderAxisPoint);
  }
  cylinder.AlternativeFit = true;
  return true;
}

int32_t TICylinderExtractFeatureForm::FitCylinder() {
  TqeCylinder cylinder;
  // Starts as a failure, so a missing reference takes the same path as a failed fit: the results
  // are zeroed and a non-zero code goes back.
  int32_t result = 1;
  if (PrepareCylinder(cylinder)) {
    if (WorkingModel) cylinder.AddVertexList(WorkingModel->Vertices);
    result = cylinder.Fit();
  }
  if (result != 0) {
    ClearResults();
    return result;
  }
  CylinderRadius = cylinder.Radius;
  CylinderAxisPoint = cylinder.AxisPoint;
  CylinderAxis = cylinder.AxisDirection;
  CylinderEndMax = cylinder.AxisEndMax;
  CylinderEndMin = cylinder.AxisEndMin;
  return 0;
}

void TICylinderExtractFeatureForm::ClearResults() {
  CylinderRadius = 0;
  CylinderAxisPoint = CylinderAxis = CylinderEndMax = CylinderEndMin = TVector3f{};
}

// ---- Method and reference

void TICylinderExtractFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  // A feature cannot be its own reference.
  if (!item || item == FTreeItem) return;
  const QString method = ComboBoxExtractionMethod->currentText();
  if (method != kSelectedOnly && method != kFromReference) {
    BtnClearCylinderRefClick();
    return;
  }
  const TAssyFeature kind = TAssyForm::KindOf(item);
  QString label;
  // The kind is checked and the label made before the old reference is dropped, so an item of an
  // unsuitable kind leaves the present reference in place.
  if (kind == afIPlaneExtract)
    label = ReferenceLabel("Plane", "orientation provided");
  else if (kind == afILineExtract)
    label = ReferenceLabel("Line", "orientation and center provided");
  else if (kind == afICylinderExtract)
    label = ReferenceLabel("Cylinder", "orientation and center provided");
  else
    return;
  // The reference before lets go of this form.
  DropReference(RefFeatureForm1_SAVELINK);
  if (!TakeReference(item, kind, RefFeatureForm1_SAVELINK)) {
    LabelCylinderRef->setText(QStringLiteral("Reference:"));
    return;
  }
  LabelCylinderRef->setText(label);
  if (isVisible()) SetReferenceHighlight(hlt_selected_medium);
}

void TICylinderExtractFeatureForm::BtnClearCylinderRefClick() {
  // The highlight is taken off while the link still names the feature; once the link is null there
  // is nothing left to find it by.
  SetReferenceHighlight(hlt_none);
  DropReference(RefFeatureForm1_SAVELINK);
  RefFeatureForm1_SAVELINK = nullptr;
  ReferenceList->clear();
  LabelCylinderRef->setText(QStringLiteral("Reference:"));
}

// A reference chosen under one method does not carry over to the other and has to be picked again.
void TICylinderExtractFeatureForm::ComboBoxExtractionMethodChange() { BtnClearCylinderRefClick(); }

// ---- Show and hide

void TICylinderExtractFeatureForm::FormShow() {
  TIFeatureExtractionFeatureForm::FormShow();
  ShowLinkedModelNode(false);
  SetReferenceHighlight(hlt_selected_medium);
  HighLight_SAVE = hlt_active;
  Redraw();
}

void TICylinderExtractFeatureForm::FormHide() {
  TIFeatureExtractionFeatureForm::FormHide();
  SetReferenceHighlight(hlt_none);
  HighLight_SAVE = hlt_none;
  ShowLinkedModelNode(true);
}

// ---- Drawing

void TICylinderExtractFeatureForm::OpenGLDraw(int32_t mode) {
  DrawExtraction(mode, [this] {
    // The tube has no caps, so its inner side can be seen and culling is off. Lighting is off so
    // that the colour set below is used as it stands.
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // A translucent surface must not write depth, or it would hide what is drawn behind it later.
    glDepthMask(GL_FALSE);
    const TInspectionColour c = InspectionDrawColour(HighLight_SAVE);
    glColor4ub(c.R, c.G, c.B, 128);
    // Scales the depths slightly towards the viewer: 0.5 becomes 0.4998, which wins against the
    // fitted surface at the same place. The full range and the depth mask are put back after
    // drawing, as OpenGL state carries over to later drawing.
    glDepthRange(0, kCylinderDepthFar);
    DrawCylinder();
    glDepthRange(0, 1);
    glDepthMask(GL_TRUE);
  });
}

void TICylinderExtractFeatureForm::DrawCylinder() {
  // The local frame starts at CylinderEndMax and its z axis runs to CylinderEndMin, so all lengths
  // below count from the maximum end.
  const TVector3d from = Vector3fTo3d(CylinderEndMax), to = Vector3fTo3d(CylinderEndMin);
  const double length = VectorDistance3d(from, to);
  GLUquadric* quadric = gluNewQuadric();
  if (!quadric) return;
  if (!ListValid) {
    // FirstList is true until a list has been generated, which keeps DisplayList from being
    // deleted before it holds a valid name.
    if (!FirstList) glDeleteLists(DisplayList, 1);
    FirstList = false;
    DisplayList = glGenLists(1);
    glNewList(DisplayList, GL_COMPILE);
    // The list leaves the cylinder's frame in place for the end bands.
    glTranslated(from.X, from.Y, from.Z);
    // Equal end points, as after ClearResults, have no direction; the test also avoids dividing by
    // zero.
    if (length > 0) RotateZOnto(VectorScale3d(VectorSub3d(to, from), 1 / length));
    glDisable(GL_CULL_FACE);
    gluCylinder(quadric, CylinderRadius, CylinderRadius, length, kSlices, 1);
    glLineWidth(2);
    glBegin(GL_LINES);
    glVertex3d(0, 0, 0);
    glVertex3d(0, 0, length);
    glEnd();
    glLineWidth(1);
    glEndList();
    ListValid = true;
  }
  // GL_COMPILE has just recorded the commands, so this call is what draws them. It also moves the
  // current matrix, so it has to come before the bands.
  glCallList(DisplayList);
  // The bands stay out of the list because their colour follows the selection and the highlight,
  // which change without a new fit.
  const TInspectionColour band = InspectionOutlineColour(ItemSelected() || HighLight_SAVE != hlt_none);
  glColor4ub(band.R, band.G, band.B, band.A);
  gluCylinder(quadric, CylinderRadius, CylinderRadius, kBandHeight, kSlices, 1);
  // Steps back by one band height so that the second band ends flush with the tube: at length 20
  // it covers 19.95 to 20.
  glTranslated(0, 0, length - kBandHeight);
  gluCylinder(quadric, CylinderRadius, CylinderRadius, kBandHeight, kSlices, 1);
  gluDeleteQuadric(quadric);
}

void TICylinderExtractFeatureForm::DrawForPick() {
  // Picking uses the same depth range as the visible drawing, so the cylinder wins over its
  // surface here as well.
  glDepthRange(0, kCylinderDepthFar);
  DrawListForPick();
  glDepthRange(0, 1);
}

// ---- Registration

void RegisterCylinderExtractForm() {
  RegisterExtractionForm<TICylinderExtractFeatureForm>(
      "TICylinderExtractFeatureForm", afICylinderExtract,
      {InspectionRecordLink<TICylinderExtractFeatureForm>("RefFeatureForm1_SAVELINK",
                                                          &TICylinderExtractFeatureForm::RefFeatureForm1_SAVELINK)});
}
