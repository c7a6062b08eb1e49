#pragma once
// Curves a model carries besides its mesh: a spline is an ordered chain of
// control points (vertices linked through their own Next and Prev) with a
// curve type, and a lazily built tube mesh (its curve model) that the view
// draws. A spline list is the owning chain of splines that every model holds.
//
// Every change of the control points or of a shape setting drops the curve
// model (Invalidate); Transform can carry a valid model along instead.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/math/wyMath3DTypes.h"
#include "foundation/persistence/niPropertyUnit.h"
#include "model/core/SysLinkedList.h"
#include "platform/Color.h"
#include "platform/MouseInput.h"

class TSysVertex;
class TSysVertexList;
class TSysModel;
class TCoreRenderer;
struct TSplineTube;
template <class T>
class TObjectListOf;
template <class T>
class TPointerList;
using TList = TPointerList<void>;
class TSysFacet;
// The facet cut's methods (model/operations/puFacetCutComponentA.h).
enum TCutMethod : uint8_t;

// What the mouse editing asks of the view: the window coordinates (pixels,
// Y downwards; Z the depth) of a point of model space, and the ray in model
// space (origin, unit direction) under a window position; the document
// window's form also gets the model.
using TSplineProjectMethod = std::function<TVector3f(const TVector3f& P)>;
using TSplineUnprojectMethod = std::function<void(int32_t X, int32_t Y, TVector3f& Origin, TVector3f& Direction)>;
using TDocumentUnprojectMethod =
    std::function<void(TSysModel* Model, int32_t X, int32_t Y, TVector3f& Origin, TVector3f& Direction)>;

class TSysSplineAbstract : public TVirtualPersistent {
  WB_CLASS(TSysSplineAbstract, TVirtualPersistent)
};

class TSysSpline : public TSysSplineAbstract {
  WB_CLASS(TSysSpline, TSysSplineAbstract)
  // The defaults of a new spline; radius, line drawing and colour come from
  // the application's display settings at this moment.
  TSysSpline();
  static TSysSpline* CreateCopy(const TSysSpline& Source, bool CopyModel);
  // Frees the points, the curve model and the drag copy and unlinks the
  // spline from its neighbours; list counts are the list's business.
  ~TSysSpline() override;
  TSysSpline(const TSysSpline&) = delete;
  TSysSpline& operator=(const TSysSpline&) = delete;
  static void FreeSpline(TSysSpline*& Spline);

  void Clear();
  void Assign(const TPersistent& Source) override;
  void Assign(const TSysSpline& Source, bool CopyModel);
  void AssignProperties(const TSysSpline& Source);
  void AssignModel(const TSysSpline& Source);

  // Control points. None of these checks that a vertex passed in belongs to
  // no other chain; the spline owns what it is given.
  void AddVertex(TSysVertex* Vertex);
  TSysVertex* AddPoint(const TVector3f& P);
  void InsertVertexFirst(TSysVertex* Vertex);
  TSysVertex* InsertPointFirst(const TVector3f& P);
  void InsertVertexAfter(TSysVertex* After, TSysVertex* Vertex);
  TSysVertex* InsertPointAfter(TSysVertex* After, const TVector3f& P);
  // Unlinks (does not free) a vertex of the chain; nothing for another.
  void RemoveVertex(TSysVertex* Vertex);
  // Unlink and free without a membership test and without Invalidate.
  void UnlinkVertex(TSysVertex* Vertex);
  void DeleteVertex(TSysVertex* Vertex);
  bool Contains(const TSysVertex* Vertex) const;
  // for (TSysVertex* V : Spline.Points()): the chain from first to last, its
  // PointCount points (model/core/SysLinkedList.h says what the loop body may
  // change: it may unlink or free the point it is given, points it adds are
  // not visited).
  struct TPointRange {
    TSysVertex* First;
    int32_t Count;
    // A template so that the point's link is named only where a walk is
    // made: this header knows the vertex by its name alone.
    template <class V = TSysVertex>
    syslist::TNodeIterator<V, &V::Next> begin() const {
      return {First, Count};
    }
    syslist::TEnd end() const { return {}; }
  };
  TPointRange Points() const { return {FirstPoint, PointCount}; }
  // Wrap round on a closed spline; nil at the ends of an open one.
  TSysVertex* PrevPoint(const TSysVertex* Vertex) const;
  TSysVertex* NextPoint(const TSysVertex* Vertex) const;
  void Reverse();
  // Mean of the control points; the origin without points.
  void GetCenter(TVector3f& C) const;
  void SetSelectedPoint(TSysVertex* Vertex);
  TSysSpline* FindNextByName() const;
  void InsertSplineAfter(TSysSpline* Other);

  // Curve model.
  void Invalidate();
  TSysModel* GetModel() const { return CurveModel.get(); }
  void BuildModel();
  float GetLength();
  // A new model the caller owns.
  TSysModel* CreateModelCopy();
  void Transform(const TMatrix4x4f& M, bool TransformCornerNormals, bool TransformModel);
  void Resample(int32_t N);
  void ConvertToPolyline();

  // On a mesh's surface (kuSysCoreUnitSplineSurface.cpp). Model's facet
  // search cube answers every query; a model without facets moves nothing.
  // Every control point to the surface: along the ray it was placed with
  // (UseRays, when it has one and the ray hits), else to the closest surface
  // point; with StoreFacets the facet reached joins the point's Facets
  // (a missed ray stores none).
  void ProjectPoints(TSysModel* Model, bool UseRays, bool StoreFacets);
  // When every control point lies within MaxDist of the surface: projects
  // them and updates the length; otherwise nothing changes.
  void SnapToModel(TSysModel* Model, float MaxDist);
  // CurveLength := BuildOnSurface's answer, the tube following the surface.
  void UpdateLength(TSysModel* Model);
  // Appends to Samples (new vertices; the list's owner frees them) the curve
  // sampled and moved onto the surface, each sample's facet in its
  // LinkTarget (nil on none); unless PointsOnly, rebuilds the curve model
  // along them. Answers the curve's length in space (a polyline's: its
  // polygon's; 0 without control points).
  float BuildOnSurface(TSysModel* Model, TObjectListOf<TSysVertex>& Samples, bool SnapFirst, bool SnapLast,
                       bool PointsOnly);
  // Moves the samples of an open spline onto the surface along the running
  // surface normal, the ends (SnapFirst, SnapLast) onto the boundary.
  void ProjectSamplesOpen(TSysModel* Model, TObjectListOf<TSysVertex>& Samples, bool SnapFirst, bool SnapLast);
  // A new spline (the caller's) with this one's settings and spline type 3
  // whose control points are this curve's samples; with OnSurface, the
  // samples as BuildOnSurface moves them onto the model (points only).
  TSysSpline* SampledOnSurface(TSysModel* Model, bool OnSurface);
  // The same for a closed spline: a forward and a backward pass between the
  // samples that lie on control points, the better of the two kept per
  // stretch; samples left without a facet are dropped, except the last.
  void ProjectSamplesClosed(TSysModel* Model, TObjectListOf<TSysVertex>& Samples, bool SnapFirst, bool SnapLast);

  // Tracing and cutting (kuSysCoreUnitSplineTrace.cpp).
  // Follows the samples (BuildOnSurface's, made and freed here when Samples
  // is nil) from facet to facet, one step from each sample to the next and,
  // closed, from the last back to the first. Every stretch inside a facet
  // becomes a record (entry point, exit point, entry and exit side 0..2 or
  // -1) in that facet's record list (TraceData, made on first use and then
  // added to Path); the records are the facets' until a cut frees them.
  // Clears flag bits 6 and up of the model's facets and vertices, marks the
  // facets entered with $80 and builds the vertex-facet links. StartVertex
  // is the first corner a step left from. Answers the facet where the path
  // ends; nil without a path or when a step met the border of an open mesh
  // or crossed more than 500 facets (the records so far stay). Samples that
  // reached no facet are passed over.
  TSysFacet* TraceOnModel(TSysModel* Model, TList& Path, bool SnapFirst, bool SnapLast, TSysVertex*& StartVertex,
                          TObjectListOf<TSysVertex>* Samples);
  // Cuts the model along the spline, keeping the left side; the control
  // points end projected onto the surface. Only the mesh is replaced (the
  // model's splines and settings stay); it is left as it was when the trace
  // or the cut fails. True when the model was cut.
  bool CutModel(TSysModel* Model);
  // Replaces the control points by points on the surface (the projected
  // samples with ProjectSamples, else the traced path's crossings) and makes
  // the spline a polyline. False when the trace failed.
  bool ConvertToSurfacePath(TSysModel* Model, bool ProjectSamples);
  // A new polyline spline (the caller's) with this spline's properties whose
  // points are the surface points of ConvertToSurfacePath.
  TSysSpline* CreateSurfacePathCopy(TSysModel* Model, bool ProjectSamples);

  // Mouse editing in the 3-D view (kuSysCoreUnitSplineMouse.cpp). The ray
  // meets the model through its facet search cube; a ray that misses
  // changes nothing. Each answers true when something needs a redraw.
  // With the left button: while entering (AllSet off) a click appends a
  // point where the ray hits (one on the first point closes the spline when
  // HandleAsClosedSpline); when AllSet, a click near a control point selects
  // it for a drag, DragSampling above 0 sampling the curve that finely
  // until MouseUp.
  bool MouseDown(TMouseButton Button, TShiftState Shift, const TVector3f& RayOrigin, const TVector3f& RayDirection,
                 TSysModel* Model, TObject* View, const TSplineProjectMethod& Project, float DragSampling);
  // Drags the selected point to where the ray under (X, Y) meets the model,
  // its neighbours following by DragWeight; without a selection, while
  // entering a closed spline, updates the highlight of the first point.
  bool MouseMove(TShiftState Shift, int32_t X, int32_t Y, TSysModel* Model, TObject* View,
                 const TSplineUnprojectMethod& Unproject, bool InvalidateModel, bool AUpdateLength);
  // The drag of MouseMove alone, with the document window's ray.
  bool MouseMoveInDocument(TShiftState Shift, int32_t X, int32_t Y, TSysModel* Model, TObject* View,
                           const TDocumentUnprojectMethod& Unproject, bool InvalidateModel, bool AUpdateLength);
  // Ends a drag: the selection goes and the sampling comes back.
  bool MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y, TSysModel* Model);
  // DragParameter / (Distance^2 DragScaleFactor + 1).
  float DragWeight(float Distance) const;
  // The other control points at their drag copies moved by Delta times
  // their weight; the fixed ends stay.
  void DragNeighbours(const TVector3f& Delta);
  // Snapshot := a copy of every control point in order, each copy's Value
  // its distance along the control polygon from Grabbed (the shorter way
  // round on a closed spline); answers the copy of Grabbed, nil without
  // points.
  TSysVertex* BuildDragSnapshot(const TSysVertex* Grabbed, TSysVertexList& Snapshot) const;
  // The control point nearest to the ray, within PointSize of it; nil when
  // none is.
  TSysVertex* FindPointNearRay(const TVector3f& RayOrigin, const TVector3f& RayDirection, TSysModel* Model) const;
  // A new control point on the curve where the ray meets the model, after
  // the control point that precedes that place.
  void InsertPointAtRay(const TVector3f& RayOrigin, const TVector3f& RayDirection, TSysModel* Model);

  // Repair and thinning (kuSysCoreUnitSplineRepair.cpp).
  void RemoveKinks(float Threshold);
  void RemoveSpikes(bool Remove, float AngleDeg);
  void RemoveLoops(float Tolerance);
  void OffsetInPlane(const TVector3f& Normal, float Distance);
  void Simplify(float MaxSegmentLength, float Tolerance);
  void SimplifyTolerance(float Tolerance);

  // Drawing into the current OpenGL context. The view values go on to the
  // model drawing unchanged. The drawing is the view's (view/drawing),
  // installed as the hooks below; while they are unset nothing is drawn.
  void Draw(const TVector3f& V, uint8_t Pass, bool Wireframe, int32_t LineWidth, uint8_t Transparency,
            TCoreRenderer* Renderer);
  void DrawPoints() const;
  void DrawLine(int32_t LineWidth) const;
  static inline void (*DrawHook)(TSysSpline& Spline, const TVector3f& V, uint8_t Pass, bool Wireframe,
                                 int32_t LineWidth, uint8_t Transparency, TCoreRenderer* Renderer) = nullptr;
  static inline void (*DrawPointsHook)(const TSysSpline& Spline) = nullptr;
  static inline void (*DrawLineHook)(const TSysSpline& Spline, int32_t LineWidth) = nullptr;

  // The control points as "ControlPoints" after the published properties.
  void WriteToXML(pugi::xml_node Node) const override;
  // Clears first; points read before a failure stay.
  void ReadFromXML(pugi::xml_node Node) override;

  // Published properties whose setters clamp or invalidate.
  int32_t GetSplineType() const { return SplineType; }
  void SetSplineType(int32_t Value);
  bool GetClosed() const { return Closed; }
  void SetClosed(bool Value);
  float GetRadius() const { return Radius; }
  void SetRadius(float Value);
  bool GetRoundEnds() const { return RoundEnds; }
  void SetRoundEnds(bool Value);
  float GetSplineParameter() const { return SplineParameter; }
  void SetSplineParameter(float Value);
  float GetPrecision() const { return Precision; }
  void SetPrecision(float Value);
  float GetDragParameter() const { return DragParameter; }
  void SetDragParameter(float Value);

  int32_t SplineTag = 0;
  bool DrawPixels = false;
  TColor Color = 0x008000;
  bool UseVertexColor = true;
  std::string Name;
  TColor PointColor = 0xFF0000;
  TColor PointColorHigh = 0x00FFFF;
  float PointSize = 0.5f;
  bool Visible = true;
  bool PointsVisible = false;
  float DragScaleFactor = 0.1f;
  bool DragStartPointFixed = false;
  bool DragEndPointFixed = false;
  // The tube is the surface at Radius from the curve's samples rather than
  // rings about them (the next model built shows it).
  bool ImplicitSurface = false;
  bool ModelValid = false;
  float CurveLength = 0.0f;
  std::unique_ptr<TSysModel> CurveModel;
  bool AllSet = true;
  bool HandleAsClosedSpline = false;
  bool HighlightFirstControlPoint = false;
  bool HighlightLastControlPoint = false;
  int32_t PointCount = 0;
  TSysSpline* NextSpline = nullptr;
  TSysSpline* PrevSpline = nullptr;
  TSysVertex* FirstPoint = nullptr;
  TSysVertex* LastPoint = nullptr;
  std::unique_ptr<TSysVertexList> DragCopy;
  TSysVertex* DragCopyPoint = nullptr;
  TSysVertex* SelectedPoint = nullptr;
  TVector3f GrabOffset{};
  float GrabWeight = 0.0f;
  float GrabDepth = 0.0f;
  float SavedSplineParameter = 0.0f;

  static void DeclareProperties(TPropertyTable<TSysSpline>& p);

 private:
  int32_t SplineType = 0;
  bool Closed = false;
  float Radius = 0.1f;
  bool RoundEnds = false;
  float SplineParameter = 1.0f;
  float Precision = 0.01f;
  float DragParameter = 0.0f;

  // The drag of the selected point along a ray, shared by both MouseMoves.
  bool DragSelectedAlong(const TVector3f& RayOrigin, const TVector3f& RayDirection, TSysModel* Model,
                         bool InvalidateModel, bool AUpdateLength);
  // The drag copy of the control points for a drag of Candidate.
  void RebuildDragCopy(TSysVertex* Candidate);

  void BuildTube(bool FromSamples);
  // The tube set up for this spline's shape, writing CurveModel.
  void SetUpTube(TSplineTube& Tube);
  // The curve's sampling distance, widened where SplineParameter would give
  // more than a bounded number of samples; 0 when no sampling is possible.
  float SampleSpacing() const;
  // The curve of the spline's type evaluated every Spacing into Samples;
  // answers the curve's length.
  float SampleCurve(TObjectListOf<TSysVertex>& Samples, float Spacing) const;

  // The point chain seen with the field names the shared list routines use.
  struct TPointChain {
    TSysVertex*& First;
    TSysVertex*& Last;
    int32_t& Count;
  };
  TPointChain Chain() { return {FirstPoint, LastPoint, PointCount}; }
};

class TSysSplineListAbstract : public TVirtualPersistent {
  WB_CLASS(TSysSplineListAbstract, TVirtualPersistent)
  virtual void Clear() = 0;
};

class TSysSplineList : public TSysSplineListAbstract {
  WB_CLASS(TSysSplineList, TSysSplineListAbstract)
  TSysSplineList() = default;
  ~TSysSplineList() override;
  TSysSplineList(const TSysSplineList&) = delete;
  TSysSplineList& operator=(const TSysSplineList&) = delete;

  void Clear() override;
  void Assign(const TPersistent& Source) override;
  void Assign(const TSysSplineList& Source, bool CopyModels);
  void Add(TSysSpline* Spline);
  // Takes every spline of Other; Other is left empty.
  void AddList(TSysSplineList& Other);
  // Unlinks (does not free) a spline of the list; its links are cleared.
  // Nothing for a spline of another list.
  void Remove(TSysSpline* Spline);
  void RemoveByName(const std::string& AName);
  TSysSpline* FindByName(const std::string& AName) const;
  bool Contains(const TSysSpline* Spline) const;
  void Transform(const TMatrix4x4f& M, bool TransformCornerNormals, bool TransformModels);
  // SnapToModel and UpdateLength on every spline.
  void SnapToModel(TSysModel* Model, float MaxDist);
  void UpdateLengths(TSysModel* Model);
  // Forgets (and frees) the record lists of earlier traces, then traces the
  // splines' samples, joined in list order, as one path (closed when the
  // first spline is); the ends snap onto the border with SnapEnds. Path
  // receives the facets' record lists. True when the trace ended on a facet.
  bool TraceOnModel(TSysModel* Model, TList& Path, bool SnapEnds);
  // Cuts the model along the traced splines with the cut method (both sides
  // into one mesh for cmSplitFacets). Only the mesh is replaced; False, with
  // the mesh as it was, when the trace or a cut fails.
  bool CutModel(TSysModel* Model, TCutMethod CutMethod, bool SnapEnds);
  void ConvertToSurfacePaths(TSysModel* Model, bool ProjectSamples);
  void Draw(const TVector3f& V, uint8_t Pass, bool Wireframe, int32_t LineWidth, uint8_t Transparency,
            TCoreRenderer* Renderer);
  void DrawPoints() const;
  void DrawLines(int32_t LineWidth) const;
  void BuildModels();
  void Simplify(float MaxSegmentLength, float Tolerance);
  void ReverseAll();
  void ReverseOrder();
  // Control-point bounds; minima start at 100000 and maxima at -100000.
  void GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ, float& MaxZ) const;
  // Centre of the control polygons weighted by segment length; the plain
  // mean of the points when the polygons have no length.
  void GetCenter(TVector3f& Q) const;
  void MoveCenterToOrigin();
  // Opens a closed spline at Vertex, or splits an open one there (the
  // second part is appended to the list).
  void SplitAt(TSysSpline* Spline, TSysVertex* Vertex);

  // Mouse editing of all splines at once (kuSysCoreUnitSplineMouse.cpp).
  // Selects in every spline its control point nearest to the ray (within
  // its PointSize) and starts its drag; true when any had one.
  bool MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y, const TVector3f& RayOrigin,
                 const TVector3f& RayDirection, TSysModel* Model, TObject* View, const TSplineProjectMethod& Project);
  // MouseMove of every spline with a selected point; the last one's answer.
  bool MouseMove(TShiftState Shift, int32_t X, int32_t Y, TSysModel* Model, TObject* View,
                 const TSplineUnprojectMethod& Unproject, bool InvalidateModel, bool AUpdateLength);
  // Drops every selection (invalidating those splines); true when any was.
  bool MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  // The first spline with a selected point and that point; nil when none.
  TSysVertex* GetSelectedPoint() const;
  TSysSpline* GetSelectedSpline() const;

  void WriteToXML(pugi::xml_node Node) const override;
  void ReadFromXML(pugi::xml_node Node) override;

  static void DeclareProperties(TPropertyTable<TSysSplineList>& p) { WB_FIELD(Visible); }

  bool Visible = true;
  int32_t SplineCount = 0;
  TSysSpline* FirstSpline = nullptr;
  TSysSpline* LastSpline = nullptr;

  // for (TSysSpline* S : List); the successor is read before the body runs
  // on the next spline, so the body may not free the spline it is on.
  struct iterator {
    TSysSpline* S;
    TSysSpline* operator*() const { return S; }
    iterator& operator++();
    bool operator!=(const iterator& o) const { return S != o.S; }
  };
  iterator begin() const { return {FirstSpline}; }
  iterator end() const { return {nullptr}; }
};
