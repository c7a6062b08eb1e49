/*
 * Rebuild copies the selection's model into WorkingModel, projects the control points of the
 * selection's first spline onto that copy and marks the display list stale. Drawing compiles the
 * list again on demand from Splines(), one sphere a control point, and replays it until the next
 * rebuild. FirstOperation ties the two halves together: Rebuild records it, and Splines() returns
 * nothing once that operation has left the selection. The splines belong to the selection's
 * operations; the form only borrows pointers to them.
 */
#include "inspection/qt/ISplineExtractFeatureFormUnit.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QVBoxLayout>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "inspection/qt/InspectionFormRecordUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"
#include "tools/qt/voSelectionHandlerComponentA.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TISplineExtractFeatureForm);

namespace {

constexpr double kSphereRadius = 1.0;
constexpr int kSphereDivisions = 15;

// Null for a null operation as well as for one whose data is no spline, so callers need a single
// test.
TSysSpline* SplineOf(const TssaSelectionPtr* op) {
  const auto* data = op ? op->DataAs<TssaSplineSelection>() : nullptr;
  return data ? data->Spline.get() : nullptr;
}

}  // namespace

TISplineExtractFeatureForm::TISplineExtractFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TIFeatureExtractionFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("ISplineExtractFeatureForm"));
  auto* settings = new QVBoxLayout(TabSheetSettings);
  voSelectionHandlerComponentA1 = NewSelectionHandlerBox(TabSheetSettings);
  settings->addWidget(voSelectionHandlerComponentA1);
  settings->addStretch(1);
  KeyNewControls("ISplineExtractFeatureForm");
}

TISplineExtractFeatureForm::~TISplineExtractFeatureForm() = default;

std::vector<TSysSpline*> TISplineExtractFeatureForm::Splines() const {
  std::vector<TSysSpline*> splines;
  if (!FirstOperation || !voSelectionHandlerComponentA1) return splines;
  // An operation deleted since the rebuild leaves FirstOperation stale: it
  // is followed only when it is still one of the selection's.
  TssaSelectionPtr* op = voSelectionHandlerComponentA1->SelectionComponent().First;
  while (op && op != FirstOperation) op = op->Next;
  // With operations A, B, C and FirstOperation A, all three are visited. Once A is deleted the
  // search above ends at null, this loop does not run and the result is empty.
  for (; op; op = op->Next)
    if (TSysSpline* s = SplineOf(op)) splines.push_back(s);
  return splines;
}

// ---- Rebuild

void TISplineExtractFeatureForm::Rebuild() {
  TIFeatureExtractionFeatureForm::Rebuild();
  // Leaves the previous working model, list and FirstOperation as they were.
  if (AnInputNeedsRebuild()) return;
  try {
    if (!SelectionModel) BindSelectionHandler(/*showToolbar=*/false);
    WorkingModel = std::make_unique<TSysModel>();
    if (SelectionModel) {
      WorkingModel->Assign(*SelectionModel);
      WorkingModel->BuildVertexFacetLinks(/*UsePool=*/true);
      WorkingModel->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    }
    BeginRebuild(1);
    if (!SelectionModel) throw EExtraction("Model is nil.");
    // The projection below changes what the spheres must show, so the compiled list may not be
    // replayed.
    ListValid = false;
    FirstOperation = voSelectionHandlerComponentA1->SelectionComponent().First;
    HasResult = true;
    // An empty selection, or a first operation without a spline, still counts as a successful
    // rebuild.
    if (TSysSpline* spline = SplineOf(FirstOperation)) {
      // The facets recorded last time were those of the working copy just
      // replaced.
      for (TSysVertex* v : spline->Points()) v->Facets.Clear();
      spline->ProjectPoints(WorkingModel.get(), /*UseRays=*/false, /*StoreFacets=*/true);
    }
    MarkWorkingModelChanged();
    EndRebuild(1);
    SetRebuildSucceeded(true);
  } catch (const Exception& e) {
    SetRebuildSucceeded(false);
    ShowMessageWide(Format("Unable to extract spline (%s)", {e.Message()}));
  }
}

// ---- Drawing

void TISplineExtractFeatureForm::OpenGLDraw(int32_t mode) {
  DrawExtraction(mode, [this] {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_LIGHTING);
    // With lighting on, glColor reaches the surface only through colour material; alpha 128 of 255
    // makes the spheres about half transparent.
    glEnable(GL_COLOR_MATERIAL);
    const TInspectionColour c = InspectionDrawColour(HighLight_SAVE);
    glColor4ub(c.R, c.G, c.B, 128);
    DrawSpline();
  });
}

void TISplineExtractFeatureForm::DrawSpline() {
  if (!ListValid) {
    GLUquadric* quadric = gluNewQuadric();
    // ListValid stays false here, so the next draw tries again.
    if (!quadric) return;
    // FirstList is true until a list has been generated; before that DisplayList names nothing to
    // delete.
    if (!FirstList) glDeleteLists(DisplayList, 1);
    FirstList = false;
    DisplayList = glGenLists(1);
    glNewList(DisplayList, GL_COMPILE);
    // No colour is recorded in the list, so a change of highlight needs no recompiling.
    for (TSysSpline* spline : Splines())
      for (TSysVertex* v : spline->Points()) {
        glPushMatrix();
        glTranslatef(v->X, v->Y, v->Z);
        gluSphere(quadric, kSphereRadius, kSphereDivisions, kSphereDivisions);
        glPopMatrix();
      }
    glEndList();
    // The list holds the emitted geometry, not the quadric, which can therefore go at once.
    gluDeleteQuadric(quadric);
    ListValid = true;
  }
  glCallList(DisplayList);
}

void TISplineExtractFeatureForm::DrawForPick() { DrawListForPick(); }

// ---- Registration

void RegisterSplineExtractForm() {
  RegisterExtractionForm<TISplineExtractFeatureForm>("TISplineExtractFeatureForm", afISplineExtract);
}
