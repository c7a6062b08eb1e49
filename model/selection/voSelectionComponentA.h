#pragma once
// The selection of a model's facets, vertices and boundary loops, kept as an
// ordered, replayable list of selection operations rather than as the marked
// elements. Each operation is applied to the output model when it is added;
// Execute replays the whole list on a fresh copy of the input model, so the
// same selection is found again after an earlier feature rebuilt the model.
//
// The result is nothing but marks: bit 0 of a facet's or vertex's Flags, and
// a boundary loop's Highlighted byte. Stored operations (SelMarkSelection
// False) are kept, listed and written but never applied; only stored Closest
// operations are re-evaluated on replay, which makes the component also a
// persistent list of picked surface points.
//
// Every operation borrows the working marks (bits 0x40 and 0x80) and the
// scratch pointers of the model while it runs and leaves them clear.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/operations/OperationComponentUnit.h"
#include "platform/Color.h"

class TSysFacet;
class TSysVertex;
class TStream;
class TvoSelectionComponentA;
class TssaSelectionPtr;

WB_ENUM(TssaElementFilter, uint8_t, ssaef_Vertices, ssaef_Edges, ssaef_Boundaries, ssaef_Facets);
WB_ENUM(TssaSelectionType, uint8_t, ssast_Closest, ssast_Circle, ssast_Square, ssast_Spline, ssast_Paint, ssast_Object,
        ssast_Rim, ssast_Plane, ssast_All, ssast_Invert, ssast_Extend, ssast_Reduce);
WB_ENUM(TssaSelectionEffect, uint8_t, ssase_ThroughAll, ssase_FrontFace, ssase_Volume, ssase_FrontFaceVolume);

// The caller's view state (model-view and projection matrices as 16 doubles
// each, then the viewport as four 32-bit integers), kept byte for byte and
// never interpreted here.
using TssaViewState = std::array<uint8_t, 272>;

// The lines of a list box that shows the operations, one line per operation.
class ISelectionListBox {
 public:
  virtual ~ISelectionListBox() = default;
  virtual void AppendLine(const std::string& Text) = 0;
  virtual void DeleteLine(int32_t Index) = 0;
  virtual void ClearLines() = 0;
  virtual int32_t LineCount() const = 0;
  virtual std::string LineText(int32_t Index) const = 0;
  virtual bool IsLineSelected(int32_t Index) const = 0;
};

// ---------------------------------------------------------------------------
// Screen-handle references of the selection panels (plain records).

class TosffControlRef : public TObject {
 public:
  explicit TosffControlRef(int32_t AKind) : Kind(AKind) {}
  // 0 a circle handle, 2 a curve-point handle.
  int32_t Kind;
  TObject* Target = nullptr;
};

class TosffControlPointRef : public TObject {
 public:
  TosffControlPointRef(TObject* AOwner, int32_t AIndex) : Owner(AOwner), Index(AIndex) {}
  TObject* Owner;
  int32_t Index;
};

// A handle of a circle or square figure.
class TosffControlFigureRef : public TObject {
 public:
  TosffControlFigureRef(TObject* AOwner, int32_t AHandle) : Owner(AOwner), Handle(AHandle) {}
  TObject* Owner;
  // For a circle 0 the centre, 1 the rim.
  int32_t Handle;
  TObject* Partner = nullptr;
  int32_t Spare = 0;
};

class TosffControlCircleRef : public TosffControlFigureRef {
 public:
  using TosffControlFigureRef::TosffControlFigureRef;
};

class TosffControlSquareRef : public TosffControlFigureRef {
 public:
  using TosffControlFigureRef::TosffControlFigureRef;
};

// Per-vertex and per-facet scratch of the circle and square passes, hung in
// the vertex's LinkTarget and the facet's TraceData while a pass runs.
// The value a vertex carries in its LinkTarget while a curve, tube or rim
// operation runs.
class TssaSingle : public TObject {
 public:
  float Value = 0;
};

class TssaProjectedCoordinate : public TObject {
 public:
  float X = 0, Y = 0, Z = 0;
  bool Visible = false;
};

class TssaCandidateFacet : public TObject {
 public:
  // Faces the viewer; Normal . P + PlaneD is 0 on the facet's plane.
  TVector3f Normal{};
  float PlaneD = 0;
  TVector2f Edges[3] = {};
  TVector2f EdgeNormals[3] = {};
  float EdgeConsts[3] = {};
  int32_t InsideSigns[3] = {};
};

// Whether the projected point lies inside the facet's projected triangle.
bool CandidateFacetContainsPoint(const TssaCandidateFacet& Facet, float X, float Y);
// Whether the model point lies on the viewer's side of the facet's plane.
bool CandidateFacetIsInFront(const TssaCandidateFacet& Facet, const TVector3f& P);

// ---------------------------------------------------------------------------
// The data of the kinds of operation

class TssaSelectionData : public TVirtualPersistent {
  WB_CLASS(TssaSelectionData, TVirtualPersistent)
  // A new object of this class equal to this one.
  virtual std::unique_ptr<TssaSelectionData> NewCopy() const = 0;
};

// Data that features attach to an operation.
class TssaSelectionGenericData : public TVirtualPersistent {
  WB_CLASS(TssaSelectionGenericData, TVirtualPersistent)
  virtual std::unique_ptr<TssaSelectionGenericData> Clone() const = 0;
  void Assign(const TPersistent& Source) override;
};

// A ray and what it hit: Closest and Object operations, paint strokes.
class TssaClosestSelection : public TssaSelectionData {
  WB_CLASS(TssaClosestSelection, TssaSelectionData)
  std::unique_ptr<TssaSelectionData> NewCopy() const override;
  void Assign(const TPersistent& Source) override;
  void WriteToXML(pugi::xml_node Node) const override;
  void ReadFromXML(pugi::xml_node Node) override;

  TVector3f Point{};
  TVector3f Direction{};
  bool Found = false;
  TVector3f HitPoint{};
  TSysFacet* HitFacet = nullptr;
  TSysVertex* HitVertex = nullptr;
  // Not owned.
  TosffControlRef* ControlRef = nullptr;
};

// What the circle and the square keep of their last fit to the model.
class TssaFigureSelection : public TssaSelectionData {
  WB_CLASS(TssaFigureSelection, TssaSelectionData)
  // -1: the next evaluation fits the figure to the model again.
  float DepthExtent = 0;
  // The projected model's extent in the figure's frame.
  float MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
  // The depth of the band of the volume effects.
  float Depth = 0;
  // The last evaluation changed a facet or vertex.
  bool Found = false;
  TssaViewState View{};

 protected:
  void AssignFit(const TssaFigureSelection& Source);
};

class TssaCircleSelection : public TssaFigureSelection {
  WB_CLASS(TssaCircleSelection, TssaFigureSelection)
  std::unique_ptr<TssaSelectionData> NewCopy() const override;
  void Assign(const TPersistent& Source) override;
  void WriteToXML(pugi::xml_node Node) const override;
  void ReadFromXML(pugi::xml_node Node) override;

  TVector3f Centre{};
  TVector3f Direction{};
  float Radius = 0;

  static void DeclareProperties(TPropertyTable<TssaCircleSelection>& p) { WB_FIELD(Radius); }
};

class TssaSquareSelection : public TssaFigureSelection {
  WB_CLASS(TssaSquareSelection, TssaFigureSelection)
  std::unique_ptr<TssaSelectionData> NewCopy() const override;
  void Assign(const TPersistent& Source) override;
  void WriteToXML(pugi::xml_node Node) const override;
  void ReadFromXML(pugi::xml_node Node) override;

  // Corner1 and Corner2 end a diagonal; Corner3 is next to both.
  TVector3f Corner1{}, Corner2{}, Corner3{};
  TVector3f Direction{};
};

class TssaPaintSelection : public TssaSelectionData {
  WB_CLASS(TssaPaintSelection, TssaSelectionData)
  TssaPaintSelection();
  TssaPaintSelection(TSysModel* Model, bool AutoGridSize);
  ~TssaPaintSelection() override;
  std::unique_ptr<TssaSelectionData> NewCopy() const override;
  void Assign(const TPersistent& Source) override;

  // Adds one stroke point and marks it at once: the picked facet, then the
  // vertices within Radius of the hit connected to it inside the sphere.
  void AddStroke(bool Unselect, const TVector3f& P, const TVector3f& Dir, float Radius, TssaElementFilter Filter);
  // Picks every stroke point again on the inner component's output model and
  // marks it with Unselect.
  void Replay(bool Unselect);

  // One marked Closest operation per stroke point.
  std::unique_ptr<TvoSelectionComponentA> ClosestSelections;
  float PaintRadius = 0;

  static void DeclareProperties(TPropertyTable<TssaPaintSelection>& p) {
    WB_FIELD(ClosestSelections);
    WB_FIELD(PaintRadius);
  }

 private:
  void MarkStroke(class TssaSelectionPtr& Stroke);
};

class TssaPlaneSelection : public TssaSelectionData {
  WB_CLASS(TssaPlaneSelection, TssaSelectionData)
  std::unique_ptr<TssaSelectionData> NewCopy() const override;
  void Assign(const TPersistent& Source) override;
  void WriteToXML(pugi::xml_node Node) const override;
  void ReadFromXML(pugi::xml_node Node) override;

  TVector3f Point{};
  TVector3f Direction{};
  TSysFacet* HitFacet = nullptr;
  TVector3f HitPoint{};
  // The smallest dot product of unit normals that stays in the region.
  float FlatnessParameter = 0;
  bool Found = false;
  uint32_t Spare = 0;

  static void DeclareProperties(TPropertyTable<TssaPlaneSelection>& p) { WB_FIELD(FlatnessParameter); }
};

// A curve drawn on the model: closed, it selects the region on its left (or
// cuts the model along it); open, everything within Radius of it (a tube).
// The control points are kept as picked rays, so that a replay projects
// them onto the rebuilt model. The object made by the class registry (the
// XML reader's) has every field zero; Create gives the working defaults.
class TssaSplineSelection : public TssaSelectionData {
  WB_CLASS(TssaSplineSelection, TssaSelectionData)
  TssaSplineSelection();
  ~TssaSplineSelection() override;
  static std::unique_ptr<TssaSplineSelection> Create();
  // The curve with these settings through the hit points of Points'
  // operations, whose rays become the points.
  static std::unique_ptr<TssaSplineSelection> CreateWith(bool AClosed, bool ASelectSmallest, bool ACutFacets,
                                                         float ARadius, float ASplineParameter,
                                                         const TvoSelectionComponentA& Points, float APointSize,
                                                         bool ARoundEnds, float ADragParameter, float ADragScaleFactor,
                                                         float APrecision);
  // A copy of Spline (without its tube); the control points' rays, where
  // they carry one, become the points.
  static std::unique_ptr<TssaSplineSelection> CreateFromSpline(bool ASelectSmallest, const TSysSpline& ASpline,
                                                               bool ACutFacets);
  std::unique_ptr<TssaSelectionData> NewCopy() const override;
  // From another curve: its settings, a copy of its curve, points and
  // samples (the copy owns its own); the work model stays.
  void Assign(const TPersistent& Source) override;
  // One "Point" element per point.
  void WriteToXML(pugi::xml_node Node) const override;
  void ReadFromXML(pugi::xml_node Node) override;

  // Setters that keep the curve in step.
  void SetRadius(float Value);
  void SetPointSize(float Value);
  void SetPrecision(float Value);
  void SetRoundEnds(bool Value);
  void SetDragParameter(float Value);
  void SetDragScaleFactor(float Value);

  // Every point projected onto Model (along its ray, else to the nearest
  // surface point), the curve rebuilt through the hits and sampled on the
  // surface.
  void ProjectPoints(TSysModel* Model);
  // The curve's control points (after a drag) back into picked rays; points
  // within 0.01 of the previous one are dropped.
  void RebuildPointsFromSpline(TSysModel* Model);
  // The curve through the points' hits; with a model its length too.
  void RebuildSpline(TSysModel* Model);
  void Reverse();
  void UpdateLength(TSysModel* Model);
  // The curve followed across Model, its crossings left on the facets for
  // the facet cut; true when it could be followed.
  bool TraceOnModel(TSysModel* Model, TList& Path);
  // Component cleared and given one stored Closest operation per point.
  void StorePointsIn(TvoSelectionComponentA& Component) const;
  // A closed curve's points thinned to those that shape it: the sharpest
  // turns and every point farther than Tolerance from the chord of its
  // kept neighbours.
  void SimplifyClosed(float Tolerance);

  // The view's drawing and mouse editing of the curve.
  void DrawCurve(const TVector3f& V, uint8_t Pass, bool Wireframe, int32_t LineWidth, uint8_t Transparency,
                 TCoreRenderer* Renderer);
  bool CurveMouseDown(TMouseButton Button, TShiftState Shift, const TVector3f& RayOrigin, const TVector3f& RayDirection,
                      TSysModel* Model, TObject* View, const TSplineProjectMethod& Project);
  bool CurveMouseMove(TShiftState Shift, int32_t X, int32_t Y, TSysModel* Model, TObject* View,
                      const TSplineUnprojectMethod& Unproject);
  // The points follow the curve before the drag ends.
  bool CurveMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y, TSysModel* Model);

  int32_t PointCount() const { return static_cast<int32_t>(Points.size()); }

  // Tube radius; also the curve's.
  float Radius = 0;
  float DragParameter = 0;
  float DragScaleFactor = 0;
  // Size of the drawn control points.
  float PointSize = 0;
  bool RoundEnds = false;
  float Precision = 0;
  std::unique_ptr<TSysSpline> Spline;
  bool SelectSmallest = false;
  bool CutFacets = false;
  bool Closed = false;
  // The curve's sampling step.
  float SplineParameter = 0;
  // The surface samples and the length are up to date.
  bool Built = false;
  // Point, Direction: the picked ray; HitPoint, HitFacet: its last projection.
  std::vector<std::unique_ptr<TssaClosestSelection>> Points;
  // The curve sampled on the surface; each sample's facet in its LinkTarget.
  std::unique_ptr<TObjectListOf<TSysVertex>> Samples;
  // Points were taken over; after an evaluation, a closed curve was traced.
  bool Valid = false;
  // A model a panel may hang on the data; dropped before every replay.
  std::unique_ptr<TSysModel> WorkModel;

  static void DeclareProperties(TPropertyTable<TssaSplineSelection>& p) {
    WB_FIELD(SelectSmallest);
    WB_FIELD(CutFacets);
    WB_FIELD(Closed);
    WB_FIELD(SplineParameter);
  }

 private:
  // A curve, a point list and a sample list exist.
  void EnsureParts();
};

// The band around the border of a smooth region found from one picked
// facet, between a contour inside the region and one outside it; the band
// is cut out along the two contours and selected. The contours become
// curves that a replay projects once they are fixed (SimplifyCurves).
class TssaRimSelection : public TssaSelectionData {
  WB_CLASS(TssaRimSelection, TssaSelectionData)
  TssaRimSelection();
  ~TssaRimSelection() override;
  std::unique_ptr<TssaSelectionData> NewCopy() const override;
  void Assign(const TPersistent& Source) override;
  // The ray, the parameters and, once fixed, the two curves.
  void WriteToXML(pugi::xml_node Node) const override;
  void ReadFromXML(pugi::xml_node Node) override;
  // Unless the curves are fixed already: both thinned (SimplifyClosed) and
  // fixed.
  void SimplifyCurves(float Tolerance);

  TVector3f Point{};
  TVector3f Direction{};
  TSysFacet* HitFacet = nullptr;
  TVector3f HitPoint{};
  bool Found = false;
  float SplineParameter = 0.5f;
  // The smallest dot product of unit normals inside the smooth region.
  float Flatness = 0;
  // The contours' distances from the region's border, inside and outside.
  float InnerDistance = 0;
  float OuterDistance = 0;
  std::unique_ptr<TssaSplineSelection> InnerCurve;
  std::unique_ptr<TssaSplineSelection> OuterCurve;
  uint32_t Spare = 0;
  bool UseInnerCurve = false;
  bool UseOuterCurve = false;
  // The contours were made editable curves: a replay projects them instead
  // of finding them again.
  bool CurvesFixed = false;
  // Outside the region, distance is measured from the picked facet's plane.
  bool UsePlaneDistance = false;
};

// ---------------------------------------------------------------------------
// One operation

class TssaSelectionPtr : public TVirtualPersistent {
  WB_CLASS(TssaSelectionPtr, TVirtualPersistent)
  TssaSelectionPtr() = default;
  ~TssaSelectionPtr() override;

  TssaSelectionPtr* Next = nullptr;
  TssaSelectionPtr* Prev = nullptr;
  TssaElementFilter SelFilter = ssaef_Vertices;
  TssaSelectionType SelType = ssast_Closest;
  TssaSelectionEffect SelEffect = ssase_ThroughAll;
  // True: the operation clears bit 0 instead of setting it.
  bool SelUnselect = false;
  // False: a stored operation, never applied (Closest ones are still
  // evaluated on replay).
  bool SelMarkSelection = false;
  std::unique_ptr<TssaSelectionData> SelData;
  std::unique_ptr<TssaSelectionGenericData> Data;

  // The data as its kind's class; nullptr when it is of another class.
  template <class T>
  T* DataAs() const {
    return dynamic_cast<T*>(SelData.get());
  }

  static void DeclareProperties(TPropertyTable<TssaSelectionPtr>& p) {
    WB_FIELD(SelFilter);
    WB_FIELD(SelType);
    WB_FIELD(SelEffect);
    WB_FIELD(SelUnselect);
    WB_FIELD(SelMarkSelection);
    WB_FIELD(SelData);
    WB_FIELD(Data);
  }
};

// ---------------------------------------------------------------------------
// The component

class TvoSelectionComponentA : public TOperationComponent {
  WB_CLASS(TvoSelectionComponentA, TOperationComponent)
  TvoSelectionComponentA();
  ~TvoSelectionComponentA() override;
  TvoSelectionComponentA(const TvoSelectionComponentA&) = delete;
  TvoSelectionComponentA& operator=(const TvoSelectionComponentA&) = delete;

  // The list of operations -------------------------------------------------

  // Appends an empty operation; Count is raised by the routine that fills it.
  TssaSelectionPtr* AddOperation();
  // Copy False: appends Source itself, which the component then owns. Copy
  // True: appends a copy of its attributes and data. Neither applied nor listed.
  TssaSelectionPtr* AddCopyOf(TssaSelectionPtr* Source, bool Copy);
  TssaSelectionPtr* AddCopy(TssaSelectionPtr* Source, bool Copy) { return AddCopyOf(Source, Copy); }
  // Nil outside 0 .. Count - 1.
  TssaSelectionPtr* GetSelection(int32_t Index) const;
  // Raise EListError for an index outside 0 .. Count - 1.
  void Delete(int32_t Index);
  std::unique_ptr<TssaSelectionPtr> Extract(int32_t Index);
  void DeleteLast() { Delete(Count - 1); }
  std::unique_ptr<TssaSelectionPtr> ExtractLast() { return Extract(Count - 1); }
  // Deletes every operation; the marks on the output model stay.
  void ClearSelections();
  void DeleteListBoxSelected();
  void RefreshListBox();
  // With AutoGridSize and a model with facets: GridSize follows the model's
  // size and the facet search cube is rebuilt with it.
  void UpdateGridSize();

  // Adding operations: Mark... applies at once, Store... only records (a
  // stored Closest is still evaluated). Each answers the new operation.
  TssaSelectionPtr* MarkClosest(bool Unselect, const TVector3f& P, const TVector3f& Dir, TssaElementFilter Filter);
  TssaSelectionPtr* StoreClosest(const TVector3f& P, const TVector3f& Dir);
  TssaSelectionPtr* MarkObject(bool Unselect, const TVector3f& P, const TVector3f& Dir, TssaElementFilter Filter);
  TssaSelectionPtr* MarkCircle(bool Unselect, const TVector3f& Centre, const TVector3f& Dir, float Radius, float Depth,
                               const TssaViewState& View, TssaSelectionEffect Effect, TssaElementFilter Filter);
  TssaSelectionPtr* StoreCircle(const TVector3f& Centre, const TVector3f& Dir, float Radius, float Depth,
                                const TssaViewState& View);
  TssaSelectionPtr* MarkSquare(bool Unselect, const TVector3f& Corner1, const TVector3f& Corner2,
                               const TVector3f& Corner3, const TVector3f& Dir, float Depth, const TssaViewState& View,
                               TssaSelectionEffect Effect, TssaElementFilter Filter);
  TssaSelectionPtr* StoreSquare(const TVector3f& Corner1, const TVector3f& Corner2, const TVector3f& Corner3,
                                const TVector3f& Dir, float Depth, const TssaViewState& View);
  TssaSelectionPtr* MarkPaint(bool Unselect, const TVector3f& P, const TVector3f& Dir, float Radius,
                              TssaElementFilter Filter);
  TssaSelectionPtr* StorePaint(const TVector3f& P, const TVector3f& Dir, float Radius);
  // Points: a component whose operations carry the curve's points.
  TssaSelectionPtr* MarkSpline(bool Unselect, bool Closed, bool SelectSmallest, bool CutFacets, float Radius,
                               float SplineParameter, const TvoSelectionComponentA& Points, TssaElementFilter Filter,
                               bool RoundEnds, float DragParameter, float DragScaleFactor, float PointSize,
                               float Precision);
  TssaSelectionPtr* StoreSpline(bool Closed, const TvoSelectionComponentA& Points, float Radius, float SplineParameter,
                                bool RoundEnds, float DragParameter, float DragScaleFactor, float PointSize,
                                float Precision);
  TssaSelectionPtr* MarkSplineFrom(bool Unselect, bool SelectSmallest, bool CutFacets, const TSysSpline& Spline,
                                   TssaElementFilter Filter);
  TssaSelectionPtr* MarkRim(bool Unselect, const TVector3f& P, float Flatness, float InnerDistance, float OuterDistance,
                            float SplineParameter, const TVector3f& Dir, bool InnerCurve, bool OuterCurve,
                            bool UsePlaneDistance, TssaElementFilter Filter);
  TssaSelectionPtr* StoreRim(const TVector3f& P, const TVector3f& Dir, float Flatness, float InnerDistance,
                             float OuterDistance, float SplineParameter);
  // The curve data of the operations whose point lies nearest to where the
  // line through P along Dir meets the output model; nil when it meets none
  // or an operation is not a curve.
  TssaSplineSelection* FindSplineSelectionAt(const TVector3f& P, const TVector3f& Dir) const;
  TssaSelectionPtr* MarkPlane(bool Unselect, const TVector3f& P, float Flatness, const TVector3f& Dir,
                              TssaElementFilter Filter);
  TssaSelectionPtr* StorePlane(const TVector3f& P, const TVector3f& Dir, float Flatness);
  TssaSelectionPtr* AddAll(bool Unselect, TssaElementFilter Filter);
  TssaSelectionPtr* AddInvert(TssaElementFilter Filter);
  TssaSelectionPtr* AddExtend(TssaElementFilter Filter);
  TssaSelectionPtr* AddReduce(TssaElementFilter Filter);

  // Rebuild ----------------------------------------------------------------

  // Copies the input model into the output model when there is one and
  // replays every operation on it; 0, or -1 with MessageText.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // Applies bit 0x80 on the output model as the selection of Current; true
  // when a facet changed.
  bool ApplyMarks();

  // User texts --------------------------------------------------------------

  void UpdateLanguage(TvoMultiLanguageSupport& Support) override;
  void RegisterLanguageKeys(TvoMultiLanguageSupport& Support, const std::string& Filter) override;
  // The list line of an operation.
  std::string LineOf(const TssaSelectionPtr& Operation) const;

  // Copying and persistence --------------------------------------------------

  // From another selection component: its settings and a copy of each of its
  // operations, replacing the own ones; nothing is applied.
  void Assign(const TPersistent& Source) override;
  // One "Selection" element per operation.
  void WriteToXML(pugi::xml_node Node) const override;
  // Appends an operation per "Selection" child; nothing applied or listed.
  void ReadFromXML(pugi::xml_node Node) override;
  // The binary block form at the stream's position; answers the run's size
  // (4 for an empty selection).
  int32_t SaveToStream(TStream& Stream) const;
  // Appends the operations of a run written by SaveToStream (applying the
  // marked ones when there is an output model) and answers the sum of the
  // block sizes read. A corrupt or cut-off run raises EReadError and appends
  // nothing.
  int32_t LoadFromStream(TStream& Stream);
  // A Spline block from its size field on (offset 4) at the stream's
  // position; answers its size, 31 + 24 n. The extended form adds the
  // curve's drawing and drag settings (48 + 24 n).
  static int32_t WriteSplineBlock(bool Unselect, bool MarkSelection, const TssaSplineSelection& Curve, TStream& Stream);
  static int32_t WriteSplineBlockExt(bool Unselect, bool MarkSelection, const TssaSplineSelection& Curve,
                                     TStream& Stream);
  // Read such a block at the stream's position and append its operation
  // (marked or stored by its byte 15); answer the block's size. Raise
  // EReadError for a block cut off or corrupt, appending nothing.
  int32_t ReadSplineBlock(TssaElementFilter Filter, TStream& Stream);
  int32_t ReadSplineBlockExt(TssaElementFilter Filter, TStream& Stream);
  // The Paint block from offset 4; answers its size, 24 + 24 n.
  static int32_t WritePaintBlock(bool Unselect, bool MarkSelection, const TssaPaintSelection& Paint, TStream& Stream);
  // Reads one and appends the paint; answers the stream position past it.
  int64_t ReadPaintBlock(TssaElementFilter Filter, TStream& Stream);

  // Settings and state -------------------------------------------------------

  ISelectionListBox* ListBox = nullptr;
  // Cell size of the screen-space grid of the circle and square operations.
  float GridSize = 0.25f;
  bool SelectBothVerticesAndFacets = false;
  // 1 while a facet cut of a curve operation runs, 2 while a cavity cut runs.
  uint8_t ErrorStage = 0;
  bool AutoGridSize = false;
  int32_t Count = 0;
  TssaSelectionPtr* Current = nullptr;
  TssaSelectionPtr* First = nullptr;
  TssaSelectionPtr* Last = nullptr;

  // The user texts, by their keys' order (Texts[TextFail1] ...).
  enum TText : uint8_t {
    TextFail1,
    TextFail2,
    TextOn,
    TextOff,
    TextClosest,
    TextCircle,
    TextSquare,
    TextSpline,
    TextTube,
    TextPaint,
    TextObject,
    TextRim,
    TextPlane,
    TextAll,
    TextInvert,
    TextExtend,
    TextReduce,
    TextCount
  };
  std::array<std::string, TextCount> Texts;

  static void DeclareProperties(TPropertyTable<TvoSelectionComponentA>& p) {
    WB_FIELD(GridSize);
    WB_FIELD(SelectBothVerticesAndFacets);
  }

 private:
  friend class TssaPaintSelection;
  // Links a filled operation as the newest, applies it when Apply and there
  // is an output model, counts and lists it.
  TssaSelectionPtr* Append(TssaSelectionType Type, TssaElementFilter Filter, TssaSelectionEffect Effect, bool Unselect,
                           bool MarkSelection, std::unique_ptr<TssaSelectionData> Data, bool Apply);
  void Unlink(TssaSelectionPtr* Operation);
  TssaSelectionPtr* At(int32_t Index, const char* What) const;
  // One operation on the output model, as Current; Replay adds the resets of
  // a rebuild.
  void ApplyOperation(TssaSelectionPtr& Operation, bool Replay);
  void EnsureLinks();

  // The facet of the output model that the ray from P along Dir meets
  // first, and where; nil when none.
  TSysFacet* HitAlongRay(const TVector3f& P, const TVector3f& Dir, TVector3f& Point) const;

  // The kinds (voSelectionComponentAPicks.cpp and ...Figures.cpp).
  void ApplyClosest(TssaSelectionPtr& Operation);
  void ApplyObject(TssaSelectionPtr& Operation);
  void ApplyPlane(TssaSelectionPtr& Operation);
  void ApplyAll(TssaSelectionPtr& Operation);
  void ApplyInvert(TssaSelectionPtr& Operation);
  void ApplyExtend(TssaSelectionPtr& Operation);
  void ApplyReduce(TssaSelectionPtr& Operation);
  void ApplyCircle(TssaSelectionPtr& Operation);
  void ApplySquare(TssaSelectionPtr& Operation);
  // voSelectionComponentACurves.cpp and ...Rim.cpp.
  void ApplySpline(TssaSelectionPtr& Operation);
  void ApplyRim(TssaSelectionPtr& Operation);
  // The two passes of the facet cut along the traced crossings: the left
  // side, which gets the selection, and the right side replace the output's
  // mesh. False, with the mesh as it was, when a pass failed (ErrorStage
  // then stays 1).
  bool CutAlongTrace(bool Unselect);
  // The cavity cut of the output's mesh by a tube of the curve's radius
  // around its surface samples: the inside part, which gets the selection,
  // and the outside part replace the mesh (1), each with its own rim along
  // the cut. 0 when there was nothing to
  // cut (no tube, or a tube that crosses no facet), the mesh untouched; -1,
  // with the mesh as it was, ErrorStage 2 and the reason in MessageText,
  // when a pass failed.
  int32_t CutAlongTube(const TssaSplineSelection& Curve, bool Unselect);
  // A curve read from a block, marked (and applied) or stored.
  TssaSelectionPtr* AppendCurve(std::unique_ptr<TssaSplineSelection> Curve, bool Mark, bool Unselect,
                                TssaElementFilter Filter);
};

// True when the stored point's hit lies within the squared distance of the
// line through P along Dir and its facet faces the viewer; false without a
// hit facet.
bool ClosestHitNearRay(const TssaClosestSelection& Data, const TVector3f& P, const TVector3f& Dir,
                       float MaxSqrDistance);

// The round tube of Curve's radius around its surface samples, into Tube:
// a ring tube without subdivision, its ends closed by half spheres when the
// tube is open. Answers the tube component's result (negative on failure);
// an empty Tube when the curve has fewer than two samples or no radius.
int32_t BuildCurveTube(const TssaSplineSelection& Curve, bool Closed, TSysModel& Tube);

// Draws the curve of every curve operation of the component, and a rim's
// two contours once they are fixed, into the current OpenGL context: the
// pass of the document's overlays that shows a selection being edited.
void DrawSelectionCurves(const TvoSelectionComponentA& Component, const TVector3f& V, uint8_t Pass, bool Wireframe,
                         int32_t LineWidth, uint8_t Transparency, TCoreRenderer* Renderer);
