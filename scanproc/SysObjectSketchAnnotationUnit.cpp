/*
 * Collects free-hand strokes as coloured line strips and draws them with immediate-mode OpenGL.
 * Points join the last stroke unless a new one is asked for, and undo and redo move whole strokes
 * between two stacks. The annotation draws in pass 0, while annotations are switched on and the
 * view matches its stored direction, so that direction has to be set before anything shows.
 */
#include "scanproc/SysObjectSketchAnnotationUnit.h"

#include <GL/gl.h>

#include <cmath>

#include "foundation/settings/GlobalPropertyUnit.h"

WB_REGISTER_CLASS(TSysObjectSketchAnnotation);

// With unit vectors the limit lies near 2.5 degrees: cos 2.5° is 0.99905 and passes, cos 3° is
// 0.99863 and fails. A zero direction gives a dot product of 0 and matches no view.
bool LooksAlong(const TVector3f& ViewDirection, const TVector3f& Own) {
  return std::fabs(VectorDot3f(ViewDirection, Own) - 1.0f) < 0.001f;
}

void TSketchLine::AddPoint(const TVector3f& P) {
  auto v = std::make_unique<TVector3fClass>();
  v->X = P.X;
  v->Y = P.Y;
  v->Z = P.Z;
  Points.push_back(std::move(v));
}

void TSketchLine::Draw() const {
  if (Width < 1) return;
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glColor3ub(static_cast<GLubyte>(ColorRed(Colour)), static_cast<GLubyte>(ColorGreen(Colour)),
             static_cast<GLubyte>(ColorBlue(Colour)));
  glLineWidth(static_cast<GLfloat>(Width));
  glBegin(GL_LINE_STRIP);
  for (const auto& p : Points) glVertex3f(p->X, p->Y, p->Z);
  glEnd();
  // Lighting is what the model drawing that follows expects.
  glEnable(GL_LIGHTING);
}

void TSketchLines::AddPoint(const TVector3f& P, bool NewStroke, TColor Colour, int32_t Width) {
  if (NewStroke || Lines.empty()) Lines.push_back(std::make_unique<TSketchLine>(Colour, Width));
  Lines.back()->AddPoint(P);
}

bool TSketchLines::Undo() {
  if (Lines.empty()) return false;
  // The stroke moves with its points; popping then removes just the emptied slot.
  Undone.push_back(std::move(Lines.back()));
  Lines.pop_back();
  return true;
}

bool TSketchLines::Redo() {
  if (Undone.empty()) return false;
  Lines.push_back(std::move(Undone.back()));
  Undone.pop_back();
  return true;
}

TSketchLine* TSketchLines::Item(int32_t Index) const {
  return Index >= 0 && Index < Count() ? Lines[static_cast<size_t>(Index)].get() : nullptr;
}

void TSketchLines::Draw() const {
  for (const auto& line : Lines) line->Draw();
}

TSysObject* TSysObjectSketchAnnotation::Clone() const {
  auto* o = new TSysObjectSketchAnnotation();
  o->Assign(*this);
  return o;
}

TSysObject* TSysObjectSketchAnnotation::Assign(const TSysObject& Source) {
  if (&Source == this) return this;
  TSysObject::Assign(Source);
  // A source of another class leaves the direction unchanged.
  if (auto* s = dynamic_cast<const TSysObjectSketchAnnotation*>(&Source)) ViewDirection = s->ViewDirection;
  return this;
}

void TSysObjectSketchAnnotation::Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* /*Owner*/,
                                      bool /*Outline*/, TCoreRenderer* /*Renderer*/) {
  if (Pass != 0 || !GlobalBaseProperty().ShowAnnotations || !LooksAlong(ViewPosition, ViewDirection)) return;
  Lines.Draw();
}
