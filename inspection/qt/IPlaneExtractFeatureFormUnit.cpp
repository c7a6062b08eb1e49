/*
 * Fits a plane to part of a model and draws it as a translucent polygon with an outline. The
 * method box sets MethodCode, which decides the visible settings, whether a reference is accepted
 * and how PrepareComponent sets up the extraction component. Rebuild copies the settings into that
 * component, runs it on the working copy, stores point and normal, and then has the outline made.
 * Drawing reads this outline and keeps the fill in a display list, which Rebuild invalidates
 * through ListValid.
 */
#include "inspection/qt/IPlaneExtractFeatureFormUnit.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "inspection/qt/IPointExtractFeatureFormUnit.h"
#include "inspection/qt/InspectionFormRecordUnit.h"
#include "meshops/ecPlaneExtractionComponentA.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"
#include "tools/qt/voSelectionHandlerComponentA.h"
#include "view/qt/ValueEdits.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TIPlaneExtractFeatureForm);

namespace {

// The plane is drawn a little in front of the surface it lies on.
constexpr double kPlaneDepthFar = 0.9999;

TPBSuperSpin* NewSpin(QWidget* parent, QFormLayout* rows, const char* name, const char* caption, double value) {
  auto* edit = NewRangeEdit<TPBSuperSpin>(parent, name, -1e6, 1e6, value, -1, 0.1);
  // Free decimals.
  edit->SetFormatString("0.##########");
  rows->addRow(new QLabel(QString::fromUtf8(caption), parent), edit);
  return edit;
}

using TGLUCallback = void(APIENTRY*)();
// GLU takes its callbacks through one generic function pointer type, so the casts in FillPolygon
// switch off type checking. The signatures here have to match what GLU passes for each callback.
void APIENTRY TessBegin(GLenum type) { glBegin(type); }
void APIENTRY TessEnd() { glEnd(); }
// The pointer is the last argument given to gluTessVertex, or the one TessCombine returned. Both
// lead to three doubles.
void APIENTRY TessVertex(void* data) { glVertex3dv(static_cast<const GLdouble*>(data)); }
// Where the outline crosses itself the tessellator asks for a new vertex;
// it is kept in the polygon's store until the fill is compiled.
void APIENTRY TessCombine(GLdouble coords[3], void* /*data*/[4], GLfloat /*weight*/[4], void** out, void* polygon) {
  // Each new vertex has its own allocation. The vector may move its unique_ptrs as it grows, but
  // the coordinates stay where they are, so pointers already given to GLU remain valid.
  auto* store = static_cast<std::vector<std::unique_ptr<GLdouble[]>>*>(polygon);
  store->push_back(std::make_unique<GLdouble[]>(3));
  for (int i = 0; i < 3; ++i) store->back()[i] = coords[i];
  *out = store->back().get();
}

void FillPolygon(const std::vector<TVector3f>& outline, const TVector3f& normal) {
  // Fewer than three points enclose no area. Nothing is then emitted, and the list being compiled
  // stays empty.
  if (outline.size() < 3) return;
  // GLU keeps pointers into this array until gluTessEndPolygon, so it is filled completely before
  // the first vertex is passed and must not grow afterwards. An outline of 4 points gives 12
  // doubles, with point 2 at indexes 6 to 8.
  std::vector<GLdouble> coords;
  for (const TVector3f& p : outline)
    for (float c : {p.X, p.Y, p.Z}) coords.push_back(c);
  std::vector<std::unique_ptr<GLdouble[]>> combined;
  GLUtesselator* tess = gluNewTess();
  if (!tess) return;
  gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<TGLUCallback>(&TessBegin));
  gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<TGLUCallback>(&TessEnd));
  gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<TGLUCallback>(&TessVertex));
  // The _DATA form of the callback also receives the pointer given to gluTessBeginPolygon. That is
  // how TessCombine reaches the combined store.
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<TGLUCallback>(&TessCombine));
  // With a normal supplied, GLU does not have to work out a projection plane from the contour
  // itself.
  gluTessNormal(tess, normal.X, normal.Y, normal.Z);
  glNormal3f(normal.X, normal.Y, normal.Z);
  gluTessBeginPolygon(tess, &combined);
  gluTessBeginContour(tess);
  for (size_t i = 0; i < outline.size(); ++i) gluTessVertex(tess, &coords[3 * i], &coords[3 * i]);
  gluTessEndContour(tess);
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);
}

// Rows 0, 1 and 2 become codes 0, 1 and 5. An index of -1, which Qt gives when no row is current,
// becomes 0.
uint8_t CodeOfIndex(int index) { return index == 1 ? 1 : index == 2 ? 5 : 0; }

}  // namespace

TIPlaneExtractFeatureForm::TIPlaneExtractFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TIFeatureExtractionFeatureForm(owner, creator, window),
      ecPlaneExtractionComponentA1(std::make_unique<TecPlaneExtractionComponentA>()) {
  setWindowTitle(QStringLiteral("Plane extracion"));
  TecPlaneExtractionComponentA& c = *ecPlaneExtractionComponentA1;
  // Several of these are only starting values. Rebuild overwrites the distance and angle limits
  // from the controls, so the 0.4 below gives way to the 0.7 the spin box starts with.
  // MaxNumberOfPlanes and ReducePlanePoints are not assigned again by Rebuild.
  c.ExtractionMethod = emUseSelectedOnly;
  c.MaxAlowedPointPlaneDist = 0.4f;
  c.MaxNumberOfPlanes = 10;
  c.MaxRefPlanePointDistance = 2.0f;
  c.MaxRefPlaneCoMPointDistance = 5.0f;
  c.MaxRefPlaneNormalDifference = 5.0f;
  c.ProjectPlanePoints = false;
  c.ReducePlanePoints = false;

  auto* settings = new QVBoxLayout(TabSheetSettings);
  auto* methodBox = new QGroupBox(QStringLiteral("Extraction method"), TabSheetSettings);
  methodBox->setObjectName(QStringLiteral("GroupBoxExtractionMethod"));
  auto* methodLayout = new QVBoxLayout(methodBox);
  ComboBoxPlaneExtractionMethod =
      NewComboBox(methodBox, "ComboBoxPlaneExtractionMethod",
                  {QStringLiteral("Use selected only"), QStringLiteral("Expand from selected"),
                   QStringLiteral("Expand from ref. plane")},
                  0);
  methodLayout->addWidget(ComboBoxPlaneExtractionMethod);

  GroupBoxExpandSelected = new QGroupBox(QStringLiteral("Expand from selection"), TabSheetSettings);
  GroupBoxExpandSelected->setObjectName(QStringLiteral("GroupBoxExpandSelected"));
  auto* selectedRows = new QFormLayout(GroupBoxExpandSelected);
  PBSuperSpinMaxPlaneDist =
      NewSpin(GroupBoxExpandSelected, selectedRows, "PBSuperSpinMaxPlaneDist", "Max distance to plane:", 0.7);
  PBSuperSpinMaxPointPointDist =
      NewSpin(GroupBoxExpandSelected, selectedRows, "PBSuperSpinMaxPointPointDist", "Max point - point distance:", 0.5);
  PBSuperSpinMaxNormalChange =
      NewSpin(GroupBoxExpandSelected, selectedRows, "PBSuperSpinMaxNormalChange", "Max normal change:", 0.1);

  GroupBoxExpandRef = new QGroupBox(QStringLiteral("Expand from reference plane"), TabSheetSettings);
  GroupBoxExpandRef->setObjectName(QStringLiteral("GroupBoxExpandRef"));
  auto* refRows = new QFormLayout(GroupBoxExpandRef);
  PBSuperSpinMaxDistToRefPlane =
      NewSpin(GroupBoxExpandRef, refRows, "PBSuperSpinMaxDistToRefPlane", "Max distance to plane [mm]", 1.0);
  PBSuperSpinMaxNormalDifference =
      NewSpin(GroupBoxExpandRef, refRows, "PBSuperSpinMaxNormalDifference", "Max angular difference [deg]", 5.0);
  PBSuperSpinMaxDistToRefPlaneCoM =
      NewSpin(GroupBoxExpandRef, refRows, "PBSuperSpinMaxDistToRefPlaneCoM", "Max distance to CoM [mm]", 5.0);
  PBSuperSpinMaxDistToRefPlaneCoM->setToolTip(QStringLiteral("Max. distance to Center of Mass of reference point"));

  auto* refBox = new QGroupBox(QStringLiteral("References"), TabSheetSettings);
  refBox->setObjectName(QStringLiteral("GroupBoxDistanceReferences"));
  auto* refLayout = new QVBoxLayout(refBox);
  ReferenceList = new QListWidget(refBox);
  ReferenceList->setObjectName(QStringLiteral("ListBoxPlaneExtractRefForm"));
  ReferenceList->setFixedHeight(40);
  BtnClearPlaneRef = NewButton(refBox, "BtnClearPlaneRef", "Clear", nullptr);
  refLayout->addWidget(ReferenceList);
  refLayout->addWidget(BtnClearPlaneRef, 0, Qt::AlignRight);
  // The address of the field is registered, not its value, so the reference can change later
  // without setting this again.
  ReferenceLink = &RefFeatureForm_SAVELINK;

  voSelectionHandlerComponentA1 = new TvoSelectionHandlerComponentA(TabSheetSettings);
  voSelectionHandlerComponentA1->setObjectName(QStringLiteral("voSelectionHandlerComponentA1"));
  voSelectionHandlerComponentA1->setTitle(QStringLiteral("Selections"));
  voSelectionHandlerComponentA1->setWhatsThis(QStringLiteral("!Mordana_SelectionHandler_Caption"));
  for (QWidget* w : std::initializer_list<QWidget*>{methodBox, GroupBoxExpandSelected, GroupBoxExpandRef, refBox,
                                                    voSelectionHandlerComponentA1})
    settings->addWidget(w);
  settings->addStretch(1);

  connect(ComboBoxPlaneExtractionMethod, &QComboBox::currentIndexChanged, this,
          [this] { ComboBoxPlaneExtractionMethodChange(); });
  connect(BtnClearPlaneRef, &QPushButton::clicked, this, [this] { BtnClearPlaneRefClick(); });
  // The box got its first row before the signal was connected, so the handler is called once by
  // hand to set MethodCode and hide the unused groups.
  ComboBoxPlaneExtractionMethodChange();
  KeyNewControls("IPlaneExtractFeatureForm");
}

TIPlaneExtractFeatureForm::~TIPlaneExtractFeatureForm() = default;

// Takes the first outline only and reads the positions from its vertices on each call. The result
// is empty when the component has no outline, which leaves DrawPlane with nothing to fill or
// trace.
std::vector<TVector3f> TIPlaneExtractFeatureForm::OutlinePolygon() const {
  std::vector<TVector3f> outline;
  const auto& outlines = ecPlaneExtractionComponentA1->Outlines;
  if (!outlines.empty() && outlines.front())
    for (const TSysVertex* v : *outlines.front()) outline.push_back(v->Position());
  return outline;
}

// ---- Rebuild

void TIPlaneExtractFeatureForm::Rebuild() {
  TIFeatureExtractionFeatureForm::Rebuild();
  // Returns without reporting success or failure, since a plane computed from an outdated input
  // would be wrong.
  if (AnInputNeedsRebuild()) return;
  try {
    BeginRebuild(4);
    // Tested after BeginRebuild because that call is what provides the working copy.
    if (!SelectionModel) throw EExtraction("Model is nil.");
    TecPlaneExtractionComponentA& c = *ecPlaneExtractionComponentA1;
    // Makes the next DrawPlane compile a new fill; otherwise the old plane would stay on screen.
    ListValid = false;
    MarkSelectedFacetVertices(SelectionModel.get());
    c.IModel = nullptr;
    c.OModel = SelectionModel.get();
    c.ProgressGauge = FAssemblyForm ? FAssemblyForm->GetGauge() : nullptr;
    // The limits are read from the controls on each rebuild, so an edited value takes effect with
    // the next run.
    c.MaxAlowedPointPlaneDist = static_cast<float>(PBSuperSpinMaxPlaneDist->GetValue());
    c.MaxAlowedPointPointDist = static_cast<float>(PBSuperSpinMaxPointPointDist->GetValue());
    c.MaxNormalChange = static_cast<float>(PBSuperSpinMaxNormalChange->GetValue());
    c.MaxRefPlanePointDistance = static_cast<float>(PBSuperSpinMaxDistToRefPlane->GetValue());
    c.MaxRefPlaneNormalDifference = static_cast<float>(PBSuperSpinMaxNormalDifference->GetValue());
    c.MaxRefPlaneCoMPointDistance = static_cast<float>(PBSuperSpinMaxDistToRefPlaneCoM->GetValue());
    c.ProjectPlanePoints = false;
    // PrepareComponent switches on MethodCode, so the code is brought in line with the method box
    // first.
    ComboBoxPlaneExtractionMethodChange();
    PrepareComponent();
    // A result other than 0 means failure, with the reason in MessageText. The throw skips the
    // assignments below, so PlanePoint and PlaneNormal keep the values of the last successful run.
    if (c.Execute() != 0) throw EExtraction(c.MessageText);
    HasResult = true;
    if (!isVisible()) HighLight_SAVE = hlt_none;
    PlanePoint = c.ResultPoint;
    PlaneNormal = c.ResultNormal;
    // The outline needs the plane's points, which live in the working copy.
    c.FitPlanes();
    MarkWorkingModelChanged();
    Redraw();
    EndRebuild(4);
    SetRebuildSucceeded(true);
  } catch (const Exception& e) {
    SetRebuildSucceeded(false);
    ShowMessageWide(Format("Unable to extract plane (%s)", {e.Message()}));
  }
  // The component keeps no pointer to a copy that went.
  if (!SelectionModel) ecPlaneExtractionComponentA1->OModel = nullptr;
}

void TIPlaneExtractFeatureForm::PrepareComponent() {
  TecPlaneExtractionComponentA& c = *ecPlaneExtractionComponentA1;
  switch (MethodCode) {
    case 0:
    case 1:
      if (!voSelectionHandlerComponentA1) throw EExtraction("selection not defined");
      // Codes 0 and 1 are cast directly, so they must equal the matching TExtractionMethod values.
      // Code 5 names its enumerator instead and does not depend on the numbering.
      c.ExtractionMethod = static_cast<TExtractionMethod>(MethodCode);
      break;
    case 5: {
      if (!voSelectionHandlerComponentA1) throw EExtraction("selection not defined");
      // The cast gives null both when no reference is set and when it is a form of another class.
      auto* ref = dynamic_cast<TIPlaneExtractFeatureForm*>(ReferenceForm());
      if (!ref) throw EExtraction("reference form not defined");
      // Point and normal are copied at this moment, so a later change of the reference plane
      // reaches this one only through another Rebuild.
      c.SetReferencePlane(ref->PlanePoint, ref->PlaneNormal);
      c.ExtractionMethod = emExpandFromReference;
      break;
    }
    default:
      // CodeOfIndex yields 0, 1 or 5, so a rebuild gets here only if a new code is added there
      // without a case in this switch.
      throw EExtraction("extraction method not implemented");
  }
}

// ---- Method and reference

void TIPlaneExtractFeatureForm::ComboBoxPlaneExtractionMethodChange() {
  // Both groups are hidden before one is shown, so at most one is visible. Code 0 needs neither.
  GroupBoxExpandSelected->setVisible(false);
  GroupBoxExpandRef->setVisible(false);
  MethodCode = CodeOfIndex(ComboBoxPlaneExtractionMethod->currentIndex());
  if (MethodCode == 1) GroupBoxExpandSelected->setVisible(true);
  if (MethodCode == 5) GroupBoxExpandRef->setVisible(true);
}

void TIPlaneExtractFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  // A plane must not become its own reference, so its own tree item is turned away along with
  // null.
  if (!item || item == FTreeItem) return;
  if (MethodCode != 5) return;
  TakeReference(item, afIPlaneExtract, RefFeatureForm_SAVELINK);
}

void TIPlaneExtractFeatureForm::BtnClearPlaneRefClick() { DropReference(RefFeatureForm_SAVELINK); }

// ---- Show and hide

void TIPlaneExtractFeatureForm::FormShow() {
  TIFeatureExtractionFeatureForm::FormShow();
  // Paired with the opposite call in FormHide. The same holds for the two highlights set here,
  // which FormHide resets to none.
  ShowLinkedModelNode(false);
  HighLight_SAVE = hlt_active;
  SetReferenceHighlight(hlt_selected_medium);
  ComboBoxPlaneExtractionMethodChange();
  Redraw();
}

void TIPlaneExtractFeatureForm::FormHide() {
  TIFeatureExtractionFeatureForm::FormHide();
  ShowLinkedModelNode(true);
  HighLight_SAVE = hlt_none;
  SetReferenceHighlight(hlt_none);
}

// ---- Drawing

void TIPlaneExtractFeatureForm::OpenGLDraw(int32_t mode) {
  DrawExtraction(mode, [this] {
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The translucent fill is tested against depth but does not write it, so geometry drawn later
    // behind the plane is not cut away. Writing is switched on again after DrawPlane.
    glDepthMask(GL_FALSE);
    const TInspectionColour c = InspectionDrawColour(HighLight_SAVE);
    // The colour is set outside the display list, so a changed highlight needs no new compilation.
    glColor4ub(c.R, c.G, c.B, c.A);
    // Depths are scaled by 0.9999 while the plane is drawn: 0.5 becomes 0.49995 and wins over the
    // surface at the same place. The full range is restored below because this setting would
    // otherwise affect everything drawn afterwards.
    glDepthRange(0, kPlaneDepthFar);
    DrawPlane();
    glDepthRange(0, 1);
    glDepthMask(GL_TRUE);
  });
}

void TIPlaneExtractFeatureForm::DrawPlane() {
  const std::vector<TVector3f> outline = OutlinePolygon();
  if (!ListValid) {
    // FirstList means that no list has been generated yet, so DisplayList holds no name that could
    // be deleted.
    if (!FirstList) glDeleteLists(DisplayList, 1);
    FirstList = false;
    DisplayList = glGenLists(1);
    // GL_COMPILE records without drawing, and the glCallList below does the drawing. The vertex
    // values are copied into the list, so the temporary arrays in FillPolygon may go once it
    // returns.
    glNewList(DisplayList, GL_COMPILE);
    glDisable(GL_CULL_FACE);
    FillPolygon(outline, PlaneNormal);
    glEndList();
    ListValid = true;
  }
  glCallList(DisplayList);
  // The outline is drawn directly rather than from the list because its colour and width depend on
  // whether the tree item is selected.
  const bool selected = ItemSelected();
  const TInspectionColour line = InspectionOutlineColour(selected);
  glColor4ub(line.R, line.G, line.B, line.A);
  glLineWidth(selected ? 2.0f : 1.0f);
  glBegin(GL_LINE_LOOP);
  for (const TVector3f& p : outline) glVertex3f(p.X, p.Y, p.Z);
  glEnd();
  // Line width is global OpenGL state, so it is put back for whatever is drawn next.
  glLineWidth(1);
}

void TIPlaneExtractFeatureForm::DrawForPick() {
  // Picked where it is seen: a little in front of its surface.
  glDepthRange(0, kPlaneDepthFar);
  DrawListForPick();
  glDepthRange(0, 1);
}

// ---- Registration

void RegisterPlaneExtractForm() {
  RegisterExtractionForm<TIPlaneExtractFeatureForm>(
      "TIPlaneExtractFeatureForm", afIPlaneExtract,
      {InspectionRecordLink<TIPlaneExtractFeatureForm>("RefFeatureForm_SAVELINK",
                                                       &TIPlaneExtractFeatureForm::RefFeatureForm_SAVELINK)});
}
