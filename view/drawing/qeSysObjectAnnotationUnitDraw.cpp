/*
 * Draws annotation labels: a white box with a frame, the text image and a leader line to the
 * anchor. DrawAnnotation decides whether a label shows and DrawLabel draws it; a label tied to a
 * marker first takes over the marker's position and then goes the same way. Placement comes before
 * all drawing, since it yields the four corners that the rest is built on. Separate depth ranges,
 * not distances, decide which part covers which.
 */
#include "view/drawing/qeSysObjectAnnotationUnitDraw.h"

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "geometry/qeSysObjectAnnotationUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/StringList.h"
#include "view/drawing/RGBAImageUnitDraw.h"
#include "view/ibRenderer.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

constexpr TColor kFrameColour = 0x000000;
constexpr TColor kHighlightColour = 0xC0C0C0;

// Gives null for a null renderer and for one that is not a TRenderer. Callers take that as having
// no view: no label is drawn, and ScreenPoint returns its point unchanged.
TwyOpenGLWindowComponentA* ViewOf(TCoreRenderer* Renderer) {
  auto* renderer = dynamic_cast<TRenderer*>(Renderer);
  return renderer != nullptr ? renderer->View : nullptr;
}

std::vector<std::string> TextLines(const std::string& Text) {
  TStringList list;
  list.SetText(Text);
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(list.Count()));
  for (const auto& entry : list) lines.push_back(entry.String);
  return lines;
}

// The window position of P under the matrices the drawing has set.
TVector3f WindowPoint(TwyOpenGLWindowComponentA& View, const TVector3f& P) {
  TVector3f w;
  View.ConvertPointF(0, P, /*SkipSetup=*/true, w);
  return w;
}

void Colour(TColor C) { glColor3ub(ColorRed(C), ColorGreen(C), ColorBlue(C)); }
void Vertex(const TVector3f& P) { glVertex3f(P.X, P.Y, P.Z); }
void Line(const TVector3f& A, const TVector3f& B) {
  glBegin(GL_LINES);
  Vertex(A);
  Vertex(B);
  glEnd();
}

// Lighting comes back on and the stipple goes off however the label's
// drawing ends.
struct TLabelStateRestore {
  TLabelStateRestore() { glDisable(GL_LIGHTING); }
  ~TLabelStateRestore() {
    glDisable(GL_LINE_STIPPLE);
    glEnable(GL_LIGHTING);
  }
  TLabelStateRestore(const TLabelStateRestore&) = delete;
  TLabelStateRestore& operator=(const TLabelStateRestore&) = delete;
};

void DrawLabel(TSysObjectAnnotation& Label, TwyOpenGLWindowComponentA& View) {
  // Needs its name: an unnamed temporary would end at once and turn lighting back on before the
  // box is drawn.
  const TLabelStateRestore restore;
  const std::vector<std::string> lines = TextLines(Label.GetText());
  // The placement moves its anchor to where the text starts; the leader
  // line keeps pointing at the real one.
  TVector3f textPoint = Label.Anchor;
  TVector3f ll, lr, ur, ul;
  if (Label.BillBoardLocation == bbDynamic) {
    PlaceAnnotationLabel(View, lines, textPoint, Label.OffsetY_SAVE, Label.OffsetX_SAVE, Label.ScreenMax,
                         Label.ScreenMin, ll, lr, ur, ul);
  } else {
    // A fixed box stays where it was last placed; one that never was goes
    // beside the anchor by the offsets, once.
    const bool placed = Label.ScreenMin.X != Label.ScreenMax.X || Label.ScreenMin.Y != Label.ScreenMax.Y;
    int32_t offsetX = Label.OffsetX_SAVE, offsetY = Label.OffsetY_SAVE;
    if (placed) {
      // Turns the stored box back into offsets from where the anchor is now, so the box stays
      // still while the anchor moves. Stored Y counts down from the top and window Y up from the
      // bottom: with height 600, ScreenMax.Y 200 and the anchor at 350, offsetY is 600 - 200 - 350
      // = 50.
      const TVector3f w = WindowPoint(View, Label.Anchor);
      offsetX = static_cast<int32_t>(std::nearbyint(Label.ScreenMin.X - w.X));
      offsetY =
          static_cast<int32_t>(std::nearbyint(static_cast<float>(View.GetViewHeight()) - Label.ScreenMax.Y - w.Y));
    }
    // The results go to locals, so a box already placed keeps its stored position.
    TVector3f screenMin, screenMax;
    PlaceAnnotationLabel(View, lines, textPoint, offsetY, offsetX, screenMax, screenMin, ll, lr, ur, ul);
    if (!placed) {
      Label.ScreenMin = screenMin;
      Label.ScreenMax = screenMax;
    }
  }
  const TColor frame = Label.Highlighted ? kHighlightColour : kFrameColour;

  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  // The box is squeezed into the front hundredth of the depth range and the frame below into the
  // front ten-thousandth. At the same corners the frame therefore wins over the box, and the box
  // wins over anything deeper than 0.01.
  glDepthRange(0, 0.01);
  Colour(0xFFFFFF);
  glBegin(GL_TRIANGLES);
  Vertex(ll);
  Vertex(lr);
  Vertex(ur);
  Vertex(ll);
  Vertex(ur);
  Vertex(ul);
  glEnd();

  glDepthRange(0, 0.0001);
  glDisable(GL_LINE_STIPPLE);
  glLineWidth(1);
  Colour(frame);
  glBegin(GL_LINE_LOOP);
  Vertex(ll);
  Vertex(lr);
  Vertex(ur);
  Vertex(ul);
  glEnd();

  const TVector3f a = WindowPoint(View, ll), b = WindowPoint(View, ur);
  const float left = std::min(a.X, b.X), right = std::max(a.X, b.X);
  const float bottom = std::min(a.Y, b.Y), top = std::max(a.Y, b.Y);
  // Centres the image: left 100, right 200 and width 60 give 100 + 40 / 2 = 120. The added 0.25
  // keeps a result such as 119.9 from being floored to 119.
  const auto x =
      static_cast<int32_t>(std::floor(left + ((right - left) - static_cast<float>(Label.TextImageWidth)) / 2 + 0.25f));
  // The same centring, measured down from the top of the view: height 600, top 500, bottom 460 and
  // image height 20 give 600 - (500 - 10) = 110.
  const auto y = static_cast<int32_t>(
      std::floor(static_cast<float>(View.GetViewHeight()) -
                 (top - ((top - bottom) - static_cast<float>(Label.TextImageHeight)) / 2) + 0.25f));
  GLDrawRGBAImage(Label.TextImage, x, y, Label.TextImageHeight, Label.TextImageWidth, View, 0.002f, 0, 0, -1, -1);

  glDepthRange(0, 1);
  const TVector3f mids[4] = {VectorMidpoint3f(ll, lr), VectorMidpoint3f(lr, ur), VectorMidpoint3f(ur, ul),
                             VectorMidpoint3f(ul, ll)};
  // The leader ends at the middle of the side nearest the anchor; on a tie the earlier entry of
  // mids wins.
  TVector3f nearest = mids[0];
  float best = VectorDistance3f(mids[0], Label.Anchor);
  for (int i = 1; i < 4; ++i) {
    const float d = VectorDistance3f(mids[i], Label.Anchor);
    if (d < best) {
      best = d;
      nearest = mids[i];
    }
  }
  // Dashed in front of everything, solid where the line is not hidden.
  glDisable(GL_BLEND);
  Colour(frame);
  glEnable(GL_LINE_STIPPLE);
  // The pattern alternates single bits and the factor stretches each to three pixels, so dashes
  // and gaps are three pixels long.
  glLineStipple(3, 0xAAAA);
  glDepthRange(0, 0.0001);
  Line(Label.Anchor, nearest);
  glDisable(GL_LINE_STIPPLE);
  // This range also stays set after the label, the same one DrawSpline leaves behind.
  glDepthRange(0.0001, 1);
  Line(Label.Anchor, nearest);
}

void DrawAnnotation(TSysObjectAnnotation& Label, const TVector3f& /*ViewPosition*/, uint8_t /*Pass*/,
                    TSysModel* /*Owner*/, bool /*Outline*/, TCoreRenderer* Renderer) {
  TwyOpenGLWindowComponentA* view = ViewOf(Renderer);
  if (!Label.Visible || view == nullptr || !GlobalBaseProperty().ShowAnnotations || Label.GetText().empty()) return;
  DrawLabel(Label, *view);
}

// The label anchored at the marker, and in the opaque pass the marker.
void DrawAnnotationPoint(TSysObjectAnnotationPoint& Label, const TVector3f& ViewPosition, uint8_t Pass,
                         TSysModel* Owner, bool Outline, TCoreRenderer* Renderer) {
  // Copied at each draw, so the label follows the marker when it is dragged.
  Label.Anchor = Label.UserCP->Position;
  // The qualified call picks the base label's Draw; an unqualified one would go to this type's
  // own, whose hook is this function.
  Label.TSysObjectAnnotation::Draw(ViewPosition, Pass, Owner, Outline, Renderer);
  if (Pass == 0 && GlobalBaseProperty().ShowAnnotations) Label.UserCP->Draw();
}

TPoint ScreenPoint(TCoreRenderer* Renderer, TPoint P) {
  if (TwyOpenGLWindowComponentA* view = ViewOf(Renderer)) P = view->ClientToScreen(P);
  return P;
}

}  // namespace

void InstallAnnotationDrawing() {
  TSysObjectAnnotation::DrawHook = &DrawAnnotation;
  TSysObjectAnnotationPoint::DrawHook = &DrawAnnotationPoint;
  TSysObjectAnnotationPoint::ClientToScreenHook = &ScreenPoint;
}
