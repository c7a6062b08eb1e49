// Helpers over the control points of splines and models.

#include "model/core/niUtilUnitSplines.h"

#include "foundation/math/wyMath3DUnit.h"

#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

// Moves, copies, scales and measures spline control points by walking their chains, and scales a
// whole model from its vertices and splines. When moving, a vertex leaves Source before it joins
// Target, and taking the first one each time keeps the order. Appending a spline to itself does
// nothing, as the loops would otherwise feed themselves.
void AppendSplineVertices(TSysSpline& Target, TSysSpline& Source, bool Move) {
  if (&Target == &Source) return;
  if (Move) {
    while (TSysVertex* v = Source.FirstPoint) {
      Source.RemoveVertex(v);
      Target.AddVertex(v);
    }
    return;
  }
  for (TSysVertex* v : Source.Points()) Target.AddPoint(v->Position());
}

void ScaleSpline(TSysSpline& Spline, float F) {
  for (TSysVertex* v : Spline.Points()) v->SetPosition(VectorScale3f(v->Position(), F));
  Spline.Invalidate();
}

void ScaleSplines(TSysSplineList& List, float F) {
  for (TSysSpline* s : List) ScaleSpline(*s, F);
}

float SplineLength(const TSysSpline& Spline) {
  if (Spline.PointCount < 2) return 0;
  double length = 0;
  for (const TSysVertex* v = Spline.FirstPoint; v->Next; v = v->Next)
    length += VectorDistance3f(v->Position(), v->Next->Position());
  // Four corners of a unit square give 3 when open and 4 when closed.
  if (Spline.GetClosed()) length += VectorDistance3f(Spline.LastPoint->Position(), Spline.FirstPoint->Position());
  return static_cast<float>(length);
}

void ScaleModelBy(TSysModel& Model, float F) {
  Model.VerticesMoved();
  for (TSysVertex* v : Model.Vertices) v->SetPosition(VectorScale3f(v->Position(), F));
  ScaleSplines(*Model.Splines, F);
}
