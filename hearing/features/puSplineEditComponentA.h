#pragma once
// The mouse handler of the curve-based shell features: it enters curves
// point by point on the model surface, closes or finishes them, drags
// control points over the surface with their neighbours following, and
// offers "Add" and "Remove" on the right button. It edits the curve list and
// the model its owner hands it and owns neither. No window code: the menu is
// a computing-side popup that the user interface presents.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/math/wyMath3DTypes.h"
#include "platform/MouseInput.h"
#include "platform/PopupMenu.h"

class TAssemblyForm;
class TSysModel;
class TSysSpline;
class TSysSplineList;
class TSysVertex;
class TSysVertexList;
class TvoMultiLanguageSupport;

class TpuSplineEditComponentA {
 public:
  TpuSplineEditComponentA();
  virtual ~TpuSplineEditComponentA();
  TpuSplineEditComponentA(const TpuSplineEditComponentA&) = delete;
  TpuSplineEditComponentA& operator=(const TpuSplineEditComponentA&) = delete;

  // X, Y in view pixels. Left: enter a point, else grab one; right: the
  // menu. True when a curve now has a selected control point.
  bool MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  bool MouseMove(TShiftState Shift, int32_t X, int32_t Y);
  bool MouseUp();

  // The menu items' handlers and the menu itself; a derived editor
  // overrides them and the items follow.
  virtual void RemovePointClick();
  virtual void AddPointClick();
  virtual void ShowMenu();
  virtual void RegisterLanguageKeys(TvoMultiLanguageSupport& Store, const std::string& Filter);
  virtual void UpdateLanguage(const TvoMultiLanguageSupport& Store);

  // The visible control point under (X, Y) that is not hidden by the surface.
  bool PickAt(int32_t X, int32_t Y, TSysVertex*& Vertex);
  // Ends the entering of every curve and starts a new one named Name.
  void NewSpline(const std::string& Name);
  void CopySpline(const TSysSpline& Source);
  void FinishLastSpline();
  void ShowAllPoints();

  float GetDragParameter() const { return FDragParameter; }
  void SetDragParameter(float Value);

  TSysSplineList* SplineList = nullptr;
  TSysModel* Model = nullptr;
  TAssemblyForm* AssemblyForm = nullptr;
  float DragScaleFactor = 0.1f;
  bool DragStartPointFixed = false;
  bool DragEndPointFixed = false;
  float MovingSplineParameter = 0.0f;
  bool SubdivideOnSurfaceWhileMoving = true;
  bool HandleAsCyclicSpline = true;
  bool HandleAsNonCyclicSpline = true;

  TPopupMenu Menu;
  static constexpr size_t kAddItem = 0;
  static constexpr size_t kRemoveItem = 1;

  // The drag snapshot (copies of the control points, each with its distance
  // along the control polygon from the grabbed point); nil when none.
  const TSysVertexList* DragSnapshot() const { return FSnapshot.get(); }
  // The current view ray, for derived editors.
  const TVector3f& RayOrigin() const { return FRayOrigin; }
  const TVector3f& RayDirection() const { return FRayDirection; }

 protected:
  bool PickControlPoint(TSysVertex*& Vertex, TSysSpline*& Spline);
  bool FindSplineUnderRay(TSysSpline*& Spline);
  bool EnterPoint();
  void BeginDrag();
  bool MoveSelectedPoint(TSysSpline& Spline);
  void DragNeighbours(TSysSpline& Spline, const TVector3f& Delta);
  // A first or last point goes only from a closed curve of more than three.
  static bool MayRemove(const TSysSpline& Spline, const TSysVertex* Point);
  void Redraw();

 private:
  bool SetRay(int32_t X, int32_t Y);

  float FDragParameter = 0.0f;
  TVector3f FRayOrigin{};
  TVector3f FRayDirection{0, 0, -1};
  int32_t FPopupX = 0;
  int32_t FPopupY = 0;
  TSysSpline* FAddSpline = nullptr;
  TSysSpline* FRemoveSpline = nullptr;
  TSysVertex* FRemovePoint = nullptr;
  float FSavedSplineParameter = 0.0f;
  TSysSpline* FSavedSpline = nullptr;
  TVector3f FDragOffset{};
  float FDragFade = 0.0f;
  float FGrabDepth = 0.0f;
  std::unique_ptr<TSysVertexList> FSnapshot;
  TSysVertex* FSnapshotPoint = nullptr;
};
