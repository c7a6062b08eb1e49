#pragma once
// Sketch primitives: flat drawings on a rectangle of a plane in space. A
// primitive keeps its geometry in sketch coordinates (x and y in the plane,
// z = 0, origin at the centre of the sketch area); everything that meets the
// world gets the placement M that maps sketch to world coordinates, and mouse
// input arrives as a world pick ray R0 + t D (D a unit vector).
//
// Also the neutral world-space outline form the primitives turn into
// (contour lists), the owning primitive list that dispatches drawing, picking
// and the mouse, the polyline and the ellipse.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "model/core/SysLinkedList.h"
#include "platform/Color.h"
#include "platform/MouseInput.h"
#include "platform/ObjectRoot.h"

// ---------------------------------------------------------------------------
// Contour lists: intrusive doubly linked chains; owners free what they hold
// in list order.

class T3DCountourVertex : public TObject {
 public:
  explicit T3DCountourVertex(const TVector3f& Position) : Position(Position) {}
  T3DCountourVertex* Prev = nullptr;
  T3DCountourVertex* Next = nullptr;
  TVector3f Position;
};

// Closed contours run from the last vertex back to the first, which is not
// repeated at the end.
class T3DCountour : public TObject {
 public:
  T3DCountour() = default;
  ~T3DCountour() override;
  T3DCountour(const T3DCountour&) = delete;
  T3DCountour& operator=(const T3DCountour&) = delete;

  // Takes ownership and appends at the end.
  void Add(T3DCountourVertex* Vertex);
  void Add(const TVector3f& Position) { Add(new T3DCountourVertex(Position)); }

  // for (T3DCountourVertex* V : Contour), first to last (model/core/
  // SysLinkedList.h says what the loop body may change).
  syslist::TNodeIterator<T3DCountourVertex, &T3DCountourVertex::Next> begin() const { return {First, Count}; }
  syslist::TEnd end() const { return {}; }

  int32_t Count = 0;
  T3DCountour* Prev = nullptr;
  T3DCountour* Next = nullptr;
  T3DCountourVertex* First = nullptr;
  T3DCountourVertex* Last = nullptr;
  bool Closed = true;
};

class T3DCountourList : public TObject {
 public:
  T3DCountourList() = default;
  ~T3DCountourList() override;
  T3DCountourList(const T3DCountourList&) = delete;
  T3DCountourList& operator=(const T3DCountourList&) = delete;

  // Takes ownership and appends at the end.
  void Add(T3DCountour* Contour);

  // for (T3DCountour* C : List), first to last.
  syslist::TNodeIterator<T3DCountour, &T3DCountour::Next> begin() const { return {First, Count}; }
  syslist::TEnd end() const { return {}; }

  int32_t Count = 0;
  T3DCountour* First = nullptr;
  T3DCountour* Last = nullptr;
};

// ---------------------------------------------------------------------------
// The abstract primitive.

class T2DPrimitive : public TObject {
 public:
  T2DPrimitive() = default;
  ~T2DPrimitive() override = default;
  T2DPrimitive(const T2DPrimitive&) = delete;
  T2DPrimitive& operator=(const T2DPrimitive&) = delete;

  virtual bool IsComplete() const = 0;
  // Allow lets the kinds that wait for the user's decision become complete.
  virtual void UpdateCompleteness(bool Allow) = 0;
  virtual bool IsMoving() const = 0;
  virtual bool IsRotating() const = 0;
  virtual bool IsScaling() const = 0;
  // Hit is the hit in sketch coordinates.
  virtual bool PickRay(const TVector3f& R0, const TVector3f& D, const TMatrix4x4f& M, TVector3f& Hit) const = 0;
  virtual void SetMode(int32_t Value) { (void)Value; }
  // The outline in world coordinates; the caller owns it.
  virtual std::unique_ptr<T3DCountourList> ToContours(const TMatrix4x4f& M) const = 0;
  // True when the primitive used the press.
  virtual bool MouseDown(TMouseButton Button, TShiftState Shift, const TVector3f& R0, const TVector3f& D,
                         const TMatrix4x4f& M) = 0;
  // True when a handle or a drag was active.
  virtual bool MouseUp(TMouseButton Button, TShiftState Shift, const TVector3f& R0, const TVector3f& D,
                       const TMatrix4x4f& M) = 0;
  // True when the primitive changed or wants a redraw.
  virtual bool MouseMove(TShiftState Shift, const TVector3f& R0, const TVector3f& D, const TMatrix4x4f& M) = 0;
  // Each kind draws only in the pass that suits it; Alpha > 0 asks for the
  // alpha byte 255 - Alpha. The drawing is the view's (view/drawing/
  // vo2DPrimitiveUnitDraw.h), set as each kind's hooks when a view is made:
  // without a window a primitive draws nothing.
  virtual void Draw(bool Transparent, const TMatrix4x4f& M, uint8_t Alpha) const = 0;
  virtual void DrawHandles(bool Transparent, const TMatrix4x4f& M, uint8_t Alpha) const = 0;
  virtual std::unique_ptr<T2DPrimitive> Clone() const = 0;
  virtual void Translate(const TVector2f& Delta);
  // About the sketch origin, radians, counterclockwise seen from +z.
  virtual void Rotate(float A);
  virtual void Scale(float Factor);
  virtual float DistanceTo(const TVector3f& P, const TMatrix4x4f& M) const = 0;
  virtual float Area() const = 0;

  float GetAreaWidth() const { return areaWidth_; }
  float GetAreaHeight() const { return areaHeight_; }
  float GetDrawLineWidth() const { return drawLineWidth_; }
  bool GetThinLine() const { return thinLine_; }
  bool GetOutlineOnly() const { return outlineOnly_; }
  float GetExtraLength() const { return extraLength_; }
  float GetPickTolerance() const { return pickTolerance_; }
  int32_t GetMode() const { return mode_; }
  bool GetMoveMode() const { return moveMode_; }
  bool GetRotateMode() const { return rotateMode_; }
  bool GetScaleMode() const { return scaleMode_; }

  // Values that are not positive store 50.
  void SetAreaWidth(float W);
  void SetAreaHeight(float H);
  // Values that are not positive store 1.
  void SetDrawLineWidth(float W);
  void SetThinLine(bool Value) { thinLine_ = Value; }
  void SetOutlineOnly(bool Value) { outlineOnly_ = Value; }
  // Values that are not positive store 0.5.
  void SetExtraLength(float Value);
  // A negative value stores 0.01.
  void SetPickTolerance(float Value);
  // Setting one whole-primitive drag mode clears the other two.
  void SetMoveMode(bool Value);
  void SetRotateMode(bool Value);
  void SetScaleMode(bool Value);

  // The settings shared by every kind (not the links, PointsEditable, the
  // accumulated transformation or the handle radius).
  void CopySettings(const T2DPrimitive& Source);
  // The sketch plane's unit normal, pointing to local -z.
  TVector3f PlaneNormal(const TMatrix4x4f& M) const;
  // P within PickTolerance of the line through A and B and between them.
  bool PointNearSegment(const TVector2f& A, const TVector2f& B, const TVector2f& P) const;
  // P strictly inside the triangle, either orientation; on an edge is outside.
  bool PointInTriangle(const TVector2f& T1, const TVector2f& T2, const TVector2f& T3, const TVector2f& P) const;
  // Highlighted := PickRay; true when it changed.
  bool UpdateHighlight(const TVector3f& R0, const TVector3f& D, const TMatrix4x4f& M);

  T2DPrimitive* Next = nullptr;
  T2DPrimitive* Prev = nullptr;
  TColor Colour = 0;
  TColor HandleColour = 0xFF0000;
  TColor SelectedHandleColour = 0xFFFF00;
  bool Lighting = false;
  bool Highlighted = false;
  TColor HighlightColour = 0xFFFF;
  bool PointsEditable = true;
  TVector2f Offset{};
  float Angle = 0;
  float ScaleFactor = 1;
  float HandleRadius = 0.25f;

 protected:
  // Where the ray meets the sketch plane, in sketch coordinates; false for a
  // ray parallel to the plane or a placement that cannot be inverted.
  bool PlaneHit(const TVector3f& R0, const TVector3f& D, const TMatrix4x4f& M, TVector3f& H) const;
  bool InsideArea(float X, float Y) const;
  // The world point Q lies near the ray (squared distance below 0.5).
  static bool NearRay(const TVector3f& Q, const TVector3f& R0, const TVector3f& D, float& SqrDistance);

  float drawLineWidth_ = 0.1f;
  float areaWidth_ = 50;
  float areaHeight_ = 50;
  bool thinLine_ = false;
  bool outlineOnly_ = false;
  int32_t mode_ = 0;
  float extraLength_ = 0.01f;
  bool moveMode_ = true;
  bool rotateMode_ = false;
  bool scaleMode_ = false;
  float pickTolerance_ = 0.1f;
};

// ---------------------------------------------------------------------------
// The owning list; primitives are chained in the order of adding, so the
// last is drawn last and is the first to receive the mouse.

class T2DPrimitiveList : public TObject {
 public:
  T2DPrimitiveList() = default;
  ~T2DPrimitiveList() override;
  T2DPrimitiveList(const T2DPrimitiveList&) = delete;
  T2DPrimitiveList& operator=(const T2DPrimitiveList&) = delete;

  float GetAreaWidth() const { return areaWidth_; }
  float GetAreaHeight() const { return areaHeight_; }
  // Values that are not positive store 50; every primitive gets the value.
  void SetAreaWidth(float W);
  void SetAreaHeight(float H);

  // Abandons the primitives still unfinished after UpdateCompleteness(True),
  // then appends Primitive with the list's area. Answers the added primitive.
  T2DPrimitive* Add(std::unique_ptr<T2DPrimitive> Primitive);
  // Frees the primitive when it is in the list; nothing otherwise.
  void Delete(T2DPrimitive* Primitive);
  void Clear();
  void Assign(const T2DPrimitiveList& Source);

  // Offered from the last primitive to the first; the first that answers
  // true ends the walk.
  bool MouseDown(TMouseButton Button, TShiftState Shift, const TVector3f& R0, const TVector3f& D, const TMatrix4x4f& M);
  bool MouseUp(TMouseButton Button, TShiftState Shift, const TVector3f& R0, const TVector3f& D, const TMatrix4x4f& M);
  bool MouseMove(TShiftState Shift, const TVector3f& R0, const TVector3f& D, const TMatrix4x4f& M);
  // From the last to the first; the first whose highlight changed ends the
  // walk with true.
  bool UpdateHighlights(const TVector3f& R0, const TVector3f& D, const TMatrix4x4f& M);
  bool HighlightByRay(const TVector3f& R0, const TVector3f& D, const TMatrix4x4f& M) {
    return UpdateHighlights(R0, D, M);
  }
  void ClearHighlights();
  void ClearHighlight() { ClearHighlights(); }
  void Draw(bool Transparent, const TMatrix4x4f& M, uint8_t Alpha) const;
  void DrawHandles(bool Transparent, const TMatrix4x4f& M, uint8_t Alpha) const;
  // Without a placement: the identity.
  void DrawHandles(bool Transparent, uint8_t Alpha) const;
  void DrawHandlesInPlane(bool Transparent, const TMatrix4x4f& M, uint8_t Alpha) const {
    DrawHandles(Transparent, M, Alpha);
  }

  // for (T2DPrimitive* P : List), in the order of adding (model/core/
  // SysLinkedList.h says what the loop body may change).
  syslist::TNodeIterator<T2DPrimitive, &T2DPrimitive::Next> begin() const { return {First, Count}; }
  syslist::TEnd end() const { return {}; }

  int32_t Count = 0;
  T2DPrimitive* First = nullptr;
  T2DPrimitive* Last = nullptr;

 private:
  void Unlink(T2DPrimitive* Primitive);

  float areaWidth_ = 50;
  float areaHeight_ = 50;
};

// ---------------------------------------------------------------------------
// Polyline: a free polyline (mode 0), a straight line of two points (mode 1)
// or a single point (mode 2), open or closed, drawn, picked and outlined as a
// band of LineWidth around its centre line when that is not 0.

class T2DPrimitivePolyLine : public T2DPrimitive {
 public:
  T2DPrimitivePolyLine() = default;
  // The contour's vertices mapped by M (each vertex is moved to its mapped
  // position as well), without the area test; open, band width 0, incomplete.
  T2DPrimitivePolyLine(T3DCountour& Contour, const TMatrix4x4f& M);

  bool IsComplete() const override { return complete_; }
  void UpdateCompleteness(bool Allow) override;
  bool IsMoving() const override { return moving_ && moveMode_; }
  bool IsRotating() const override { return rotating_ && rotateMode_; }
  bool IsScaling() const override { return scaling_ && scaleMode_; }
  bool PickRay(const TVector3f& R0, const TVector3f& D, const TMatrix4x4f& M, TVector3f& Hit) const override;
  void SetMode(int32_t Value) override;
  std::unique_ptr<T3DCountourList> ToContours(const TMatrix4x4f& M) const override;
  bool MouseDown(TMouseButton Button, TShiftState Shift, const TVector3f& R0, const TVector3f& D,
                 const TMatrix4x4f& M) override;
  bool MouseUp(TMouseButton Button, TShiftState Shift, const TVector3f& R0, const TVector3f& D,
               const TMatrix4x4f& M) override;
  bool MouseMove(TShiftState Shift, const TVector3f& R0, const TVector3f& D, const TMatrix4x4f& M) override;
  void Draw(bool Transparent, const TMatrix4x4f& M, uint8_t Alpha) const override;
  void DrawHandles(bool Transparent, const TMatrix4x4f& M, uint8_t Alpha) const override;
  std::unique_ptr<T2DPrimitive> Clone() const override;
  void Translate(const TVector2f& Delta) override;
  void Rotate(float A) override;
  void Scale(float Factor) override;
  // 1e20 with fewer than two points.
  float DistanceTo(const TVector3f& P, const TMatrix4x4f& M) const override;
  // Signed: positive for counterclockwise points.
  float Area() const override;

  bool GetClosed() const { return closed_; }
  float GetLineWidth() const { return lineWidth_; }
  // A negative width stores 0.25.
  void SetLineWidth(float W);
  void SetClosed(bool Value);

  int32_t PointCount() const { return static_cast<int32_t>(points_.size()); }
  const std::vector<TVector3f>& Points() const { return points_; }
  // False when complete or outside the sketch area; stores (x, y, 0).
  bool AddPoint2D(const TVector2f& P);
  bool AddPoint(const TVector3f& V);
  // Moves a point to (x, y), keeping its z; false for an index out of range.
  bool SetPoint2D(int32_t Index, const TVector2f& P);
  bool SetPoint(int32_t Index, const TVector3f& V);
  // An index out of range is ignored.
  void DeletePoint(int32_t Index);
  TVector2f GetPoint2D(int32_t Index) const;
  TVector3f GetPoint(int32_t Index) const;
  void ClearPoints();
  // Every coordinate times F; ScaleFactor stays.
  void ScalePoints(float F);
  // Splits the open segments into pieces of at most MaxLength, the last two
  // of each segment sharing what is left; true when points were added.
  // Nothing for a straight line or a MaxLength that is not positive.
  bool SubdivideSegments(float MaxLength);
  void Assign(const T2DPrimitivePolyLine& Source);

  // The polyline-list file: the polyline at Index (from 0) or the last named
  // Name (or "inner " Name), and appending this one under an empty name.
  void LoadFromFile(const std::string& FileName, int32_t Index);
  void LoadFromFileByName(const std::string& FileName, const std::string& Name);
  void SaveToFile(const std::string& FileName);

  int32_t SelectedPoint = -1;
  bool FinishHover = false;
  TVector3f DragPoint{};

  using TDrawHook = void (*)(const T2DPrimitivePolyLine& Self, bool Transparent, const TMatrix4x4f& M, uint8_t Alpha);
  static inline TDrawHook DrawHook = nullptr;
  static inline TDrawHook DrawHandlesHook = nullptr;

 private:
  // The view's drawing reads the points and the band as the outline does.
  friend void Draw(const T2DPrimitivePolyLine& Self, bool Transparent, const TMatrix4x4f& M, uint8_t Alpha);
  friend void DrawHandles(const T2DPrimitivePolyLine& Self, bool Transparent, const TMatrix4x4f& M, uint8_t Alpha);

  // The two sides of the band around Pts (half width Half, plane normal N):
  // for a closed ring the offset corners at points 1 .. n-1, 0, each from its
  // two neighbours; for an open chain the ends offset along the first and the
  // last segment and the corners between them. Needs two points.
  static void BandSides(const std::vector<TVector3f>& Pts, bool Ring, const TVector3f& N, float Half,
                        std::vector<TVector3f>& L, std::vector<TVector3f>& R);
  // The open band as one loop: along the left side and back along the right.
  static std::vector<TVector3f> BandLoop(const std::vector<TVector3f>& L, const std::vector<TVector3f>& R);
  std::vector<TVector3f> WorldPoints(const TMatrix4x4f& M) const;
  bool ClosedAndComplete() const { return closed_ && complete_; }
  // The point that finishes an incomplete polyline: the first when closed,
  // else the last.
  int32_t FinishingIndex() const;
  bool FinishingPointNearRay(const TVector3f& R0, const TVector3f& D, const TMatrix4x4f& M) const;
  void StartDrag(const TVector3f& R0, const TVector3f& D, const TMatrix4x4f& M);

  bool closed_ = false;
  float lineWidth_ = 0.25f;
  bool complete_ = false;
  std::vector<TVector3f> points_;
  bool moving_ = false;
  bool rotating_ = false;
  bool scaling_ = false;
};

// ---------------------------------------------------------------------------
// Ellipse (mode 0) or circle (mode 1): a centre, signed radii along its own
// rotated axes and a rotation angle, drawn and outlined as a 24-gon.

class T2DPrimitiveElipse : public T2DPrimitive {
 public:
  T2DPrimitiveElipse() = default;

  bool IsComplete() const override { return complete_; }
  void UpdateCompleteness(bool Allow) override;
  bool IsMoving() const override { return moving_ && moveMode_; }
  bool IsRotating() const override { return rotating_ && rotateMode_; }
  bool IsScaling() const override { return scaling_ && scaleMode_; }
  bool PickRay(const TVector3f& R0, const TVector3f& D, const TMatrix4x4f& M, TVector3f& Hit) const override;
  void SetMode(int32_t Value) override;
  std::unique_ptr<T3DCountourList> ToContours(const TMatrix4x4f& M) const override;
  bool MouseDown(TMouseButton Button, TShiftState Shift, const TVector3f& R0, const TVector3f& D,
                 const TMatrix4x4f& M) override;
  bool MouseUp(TMouseButton Button, TShiftState Shift, const TVector3f& R0, const TVector3f& D,
               const TMatrix4x4f& M) override;
  bool MouseMove(TShiftState Shift, const TVector3f& R0, const TVector3f& D, const TMatrix4x4f& M) override;
  void Draw(bool Transparent, const TMatrix4x4f& M, uint8_t Alpha) const override;
  void DrawHandles(bool Transparent, const TMatrix4x4f& M, uint8_t Alpha) const override;
  std::unique_ptr<T2DPrimitive> Clone() const override;
  void Translate(const TVector2f& Delta) override;
  // About the ellipse's own centre.
  void Rotate(float A) override;
  float DistanceTo(const TVector3f& P, const TMatrix4x4f& M) const override;
  float Area() const override;

  float GetEllipseAngle() const { return ellipseAngle_; }
  // Reduced by whole turns toward 0.
  void SetEllipseAngle(float A);
  // The radius handle in sketch coordinates.
  TVector3f HandlePoint() const;
  static constexpr int32_t SegmentCount() { return 24; }
  // Outline point K (0 .. 23) in sketch coordinates.
  TVector3f OutlinePoint(int32_t K) const;

  TVector3f Centre{};
  float RadiusX = 0;
  float RadiusY = 0;
  // -1 none, 0 the centre, 1 the radius handle.
  int32_t SelectedHandle = -1;
  TVector3f DragPoint{};

  using TDrawHook = void (*)(const T2DPrimitiveElipse& Self, bool Transparent, const TMatrix4x4f& M, uint8_t Alpha);
  static inline TDrawHook DrawHook = nullptr;
  static inline TDrawHook DrawHandlesHook = nullptr;

 private:
  // The view's drawing.
  friend void Draw(const T2DPrimitiveElipse& Self, bool Transparent, const TMatrix4x4f& M, uint8_t Alpha);
  friend void DrawHandles(const T2DPrimitiveElipse& Self, bool Transparent, const TMatrix4x4f& M, uint8_t Alpha);

  TVector3f Rotated(float X, float Y) const;
  void RadiiFrom(const TVector3f& H);

  float ellipseAngle_ = 0;
  bool complete_ = false;
  bool moving_ = false;
  bool rotating_ = false;
  bool scaling_ = false;
};
