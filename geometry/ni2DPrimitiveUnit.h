#pragma once
// The sketch primitives beyond polylines and ellipses (a polyline drawn
// smoothed, a picture on a textured rectangle, a rendered text), the
// conversions between model splines and sketch polylines (which keep only x
// and y, inside their sketch area), the Catmull-Rom smoothing of a polyline,
// and the nearest-point queries on sketches that snap the 2-D cursor.

#include <memory>
#include <string>

#include "foundation/math/wyMath3DTypes.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "platform/Color.h"

class TPicture;
class TSysSketch;
class TSysSketchList;
class TSysSpline;
class TTextureHandler;
class TTextureImage;

// ---------------------------------------------------------------------------
// A polyline edited through its own points and drawn as the smooth curve
// through them. The owner calls UpdateSmoothed when the points changed.

class T2DPrimitiveSubdividedPolyline : public T2DPrimitivePolyLine {
 public:
  T2DPrimitiveSubdividedPolyline();

  // The copy that is drawn: this polyline smoothed at SmoothSpacing.
  T2DPrimitivePolyLine& UpdateSmoothed();
  void Draw(bool Transparent, const TMatrix4x4f& M, uint8_t Alpha) const override;
  // The points and settings; the clone's spacing is the default and its
  // smoothed copy empty until UpdateSmoothed.
  std::unique_ptr<T2DPrimitive> Clone() const override;

  float SmoothSpacing = 1;
  std::unique_ptr<T2DPrimitivePolyLine> Smoothed;
};

// ---------------------------------------------------------------------------
// A picture shown as a rectangle of Width x Height sketch units about
// Centre, its upward edge along Up, textured with an image of a texture
// handler (a counted reference). Pictures are complete from the start and
// ignore the mouse. Corners 0 .. 3 run counterclockwise from the lower left
// (with the default Up), texture coordinates from (0, 0) to the part of the
// power-of-two texture that the picture fills.

class T2DPrimitiveBitmap : public T2DPrimitive {
 public:
  T2DPrimitiveBitmap() = default;
  // Releases the image.
  ~T2DPrimitiveBitmap() override;

  bool IsComplete() const override { return true; }
  void UpdateCompleteness(bool) override {}
  bool IsMoving() const override { return false; }
  bool IsRotating() const override { return false; }
  bool IsScaling() const override { return false; }
  // On the rectangle (no area test).
  bool PickRay(const TVector3f& R0, const TVector3f& D, const TMatrix4x4f& M, TVector3f& Hit) const override;
  std::unique_ptr<T3DCountourList> ToContours(const TMatrix4x4f& M) const override;
  bool MouseDown(TMouseButton, TShiftState, const TVector3f&, const TVector3f&, const TMatrix4x4f&) override {
    return false;
  }
  bool MouseUp(TMouseButton, TShiftState, const TVector3f&, const TVector3f&, const TMatrix4x4f&) override {
    return false;
  }
  bool MouseMove(TShiftState, const TVector3f&, const TVector3f&, const TMatrix4x4f&) override { return false; }
  // In the transparent pass when Alpha > 0 or the picture has alpha of its
  // own, else in the opaque pass; unlit, the texture replacing the colour.
  // Drawn by the view (view/drawing/ni2DPrimitiveUnitDraw.h) through
  // DrawHook.
  void Draw(bool Transparent, const TMatrix4x4f& M, uint8_t Alpha) const override;
  void DrawHandles(bool, const TMatrix4x4f&, uint8_t) const override {}
  // Shares the image.
  std::unique_ptr<T2DPrimitive> Clone() const override;
  // Moves Centre; the base offset stays.
  void Translate(const TVector2f& Delta) override;
  // Turns Up counterclockwise; the base angle stays.
  void Rotate(float A) override;
  float DistanceTo(const TVector3f&, const TMatrix4x4f&) const override { return 0; }
  float Area() const override { return 0; }

  // Position in the sketch (z = 0) and texture coordinate of corner K.
  TVector3f Corner(int32_t K) const;
  TVector2f CornerTexCoord(int32_t K) const;

  // The handler releases the image; both references are cleared.
  void ReleaseImage();
  void SetTextureHandler(TTextureHandler* H);
  TTextureHandler* GetTextureHandler() const { return TextureHandler; }
  TTextureImage* GetImage() const { return Image; }
  // Takes Pixels (RGBA, allocated with new[]) as the new image of Handler.
  TTextureImage* SetImagePixels(uint8_t* Pixels, int32_t TextureWidth, int32_t TextureHeight, int32_t Format,
                                TTextureHandler* Handler);
  // A 24-bit bitmap as the picture (null for another pixel format), pixels
  // of TransparentColour see-through when asked.
  TTextureImage* SetBitmap(const TPicture& Bitmap, TTextureHandler* Handler, bool UseTransparentColour,
                           TColor TransparentColour);
  // A loaded picture (bitmap, PNG or JPEG); raises the texture conversion's
  // errors for the kinds it does not take.
  TTextureImage* SetPicture(const TPicture& Picture, TTextureHandler* Handler);
  // The picture mirrored left to right within its own width.
  void MirrorImage();
  // Height follows from the picture's aspect (0 without a picture width).
  void SetWidth(float W);

  int32_t ImageWidth = 0;
  int32_t ImageHeight = 0;
  TVector2f Up{0, 1};
  TVector2f Centre{0, 0};
  float Width = 100;
  float Height = 100;
  bool HasAlpha = false;

  using TDrawHook = void (*)(const T2DPrimitiveBitmap& Self, bool Transparent, const TMatrix4x4f& M, uint8_t Alpha);
  static inline TDrawHook DrawHook = nullptr;

 protected:
  void CopyPictureTo(T2DPrimitiveBitmap& Target) const;

 private:
  TTextureHandler* TextureHandler = nullptr;
  TTextureImage* Image = nullptr;
};

// A picture made by rendering a text: black "Times New Roman" 20 on a
// transparent background, wrapped at 2048 pixels.
class T2DPrimitiveText : public T2DPrimitiveBitmap {
 public:
  // Nothing without a texture handler or when nothing could be rendered;
  // otherwise the new picture, and Text := S. Width and Height stay.
  void SetText(const std::string& S);
  const std::string& GetText() const { return Text; }
  std::unique_ptr<T2DPrimitive> Clone() const override;

 private:
  std::string Text;
};

inline TVector3f FlattenToXY(const TVector3f& V) { return {V.X, V.Y, 0}; }
inline TVector2f Vector3To2(const TVector3f& V) { return {V.X, V.Y}; }

// A new spline of default properties with the polyline's points (z = 0) and
// closed flag.
std::unique_ptr<TSysSpline> PolyLineToSpline(const T2DPrimitivePolyLine& PolyLine);
void CopyPolyLineToSpline(const T2DPrimitivePolyLine& PolyLine, TSysSpline& Spline);
// The spline's control points (x and y) replace the polyline's; points
// outside the sketch area are dropped. The polyline ends complete when it
// has enough points, closed as the spline is.
void SplineToPolyLine(const TSysSpline& Spline, T2DPrimitivePolyLine& PolyLine);
// A new polyline with these settings (the area set before the points, so
// that points outside it are dropped), filled from the spline.
std::unique_ptr<T2DPrimitivePolyLine> SplineToNewPolyLine(const TSysSpline& Spline, TColor Colour, int32_t BandWidth,
                                                          int32_t DrawLineWidth, int32_t AreaWidth, int32_t AreaHeight,
                                                          bool ThinLine, bool OutlineOnly);

// Replaces the points by points Spacing apart along the Catmull-Rom curve
// through them (points outside the area dropped); the closed flag stays. A
// polyline of fewer than two points is left as it is.
void SmoothPolyLineCatmullRom(T2DPrimitivePolyLine& PolyLine, float Spacing);

// The nearest point Q of the polyline's segments to P, the closing segment
// of a closed polyline included; Distance 1000 and Q (0, 0) with fewer than
// two points. The first of equally near feet wins.
void ClosestPointOnPolyLine(const T2DPrimitivePolyLine& PolyLine, const TVector2f& P, float& Distance, TVector2f& Q);
// The same over the polylines of a sketch (other kinds ignored), and over
// every sketch of a list; Distance 10000 and Q (0, 0) when there is none.
void ClosestPointOnSketch(const TSysSketch& Sketch, const TVector2f& P, float& Distance, TVector2f& Q);
void ClosestPointOnSketchesEx(const TSysSketchList& Sketches, const TVector2f& P, float& Distance, TVector2f& Q);
void ClosestPointOnSketches(const TSysSketchList& Sketches, const TVector2f& P, TVector2f& Q);
// The same for a point in space: P's x and y are taken, Q lies at z = 0.
inline void ClosestSketchPointDist(const TSysSketchList& Sketches, const TVector3f& P, float& Distance, TVector3f& Q) {
  TVector2f q;
  ClosestPointOnSketchesEx(Sketches, {P.X, P.Y}, Distance, q);
  Q = {q.X, q.Y, 0};
}
inline void ClosestSketchPoint(const TSysSketchList& Sketches, const TVector3f& P, TVector3f& Q) {
  float d;
  ClosestSketchPointDist(Sketches, P, d, Q);
}
