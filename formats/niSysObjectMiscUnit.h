#pragma once
// Point, line, circular arc and composite curve objects: exact geometry
// that exchange files put into a model beside its mesh, and the pieces of
// trimming curves in a surface's parameter plane; curves on a surface and
// the trimmed surface they bound.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/core/niSysObjectUnit.h"

class TSysObjectPoint : public TSysObject {
  WB_CLASS(TSysObjectPoint, TSysObject)
  TSysObjectPoint() = default;

  TSysObject* Clone() const override;
  using TSysObject::Assign;
  TSysObject* Assign(const TSysObject& Source) override;
  void Transform(const TMatrix4x4f& M) override;
  void Scale(float Factor) override;
  void GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ, float& MaxZ) const override;
  void Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
            TCoreRenderer* Renderer) override;
  static inline TSysObjectDrawHook<TSysObjectPoint> DrawHook = nullptr;
  // Entity 116; a display symbol is reported and left out.
  void ReadIGES(const std::function<TSysObject*(int32_t)>& CreateEntity,
                const std::function<void(std::string&)>& NextParameter) override;

  TVector3f Position{0, 0, 0};
};

class TSysObjectLine : public TSysObjectParametricCurve {
  WB_CLASS(TSysObjectLine, TSysObjectParametricCurve)
  TSysObjectLine() = default;

  TSysObject* Clone() const override;
  using TSysObject::Assign;
  TSysObject* Assign(const TSysObject& Source) override;
  void Transform(const TMatrix4x4f& M) override;
  void Scale(float Factor) override;
  void GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ, float& MaxZ) const override;
  void Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
            TCoreRenderer* Renderer) override;
  void AddToNurbsRenderer(GLUnurbs* Nurbs) override;
  static inline TSysObjectDrawHook<TSysObjectLine> DrawHook = nullptr;
  static inline TSysObjectNurbsHook<TSysObjectLine> AddToNurbsRendererHook = nullptr;
  // Entity 110, written too so that composite curves keep their lines.
  void ReadIGES(const std::function<TSysObject*(int32_t)>& CreateEntity,
                const std::function<void(std::string&)>& NextParameter) override;
  void WriteIGES(TStringList& Lines, int32_t& DInsert, int32_t& DNext, int32_t& PNext, bool Dependent) override;

  bool GetClosed() const override { return false; }
  void Evaluate(TVector3f& P, float T) const override;
  float StartParameter() const override { return 0.0f; }
  float EndParameter() const override { return 1.0f; }
  // The two end points with parameters 0 and 1.
  TSysSpline* ToSpline(float Tolerance) const override;
  TSysSpline* ToMappedSpline(const TSysObjectParameterMapping& Mapping, float Tolerance) const override;

  TVector3f StartPoint{0, 0, 0};
  TVector3f EndPoint{0, 0, 0};
};

// An arc of a circle in the XY plane of Placement, running counter-clockwise
// from StartAngle to EndAngle (radians).
class TSysObjectCircularArc : public TSysObject {
  WB_CLASS(TSysObjectCircularArc, TSysObject)
  TSysObjectCircularArc();

  TSysObject* Clone() const override;
  using TSysObject::Assign;
  TSysObject* Assign(const TSysObject& Source) override;
  void Transform(const TMatrix4x4f& M) override;
  void Scale(float Factor) override;
  void GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ, float& MaxZ) const override;
  void Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
            TCoreRenderer* Renderer) override;
  void AddToNurbsRenderer(GLUnurbs* Nurbs) override;
  static inline TSysObjectDrawHook<TSysObjectCircularArc> DrawHook = nullptr;
  static inline TSysObjectNurbsHook<TSysObjectCircularArc> AddToNurbsRendererHook = nullptr;
  // Entity 100 (centre, start and end point in a plane z = ZT); coincident
  // start and end points give a full circle.
  void ReadIGES(const std::function<TSysObject*(int32_t)>& CreateEntity,
                const std::function<void(std::string&)>& NextParameter) override;

  // Twenty points from the start to the end angle, the end raised by whole
  // turns until it is not below the start.
  std::vector<TVector3f> Polyline() const;

  TMatrix4x4f Placement;
  float StartAngle = 0.0f;
  float EndAngle = 3.1415927f;
  float Radius = 1.0f;
};

// Member curves joined end to start; members that are no parametric curve
// take no part in its range, evaluation or conversion.
class TSysObjectCompositeCurve : public TSysObjectParametricCurve {
  WB_CLASS(TSysObjectCompositeCurve, TSysObjectParametricCurve)
  TSysObjectCompositeCurve();
  ~TSysObjectCompositeCurve() override;

  TSysObject* Clone() const override;
  using TSysObject::Assign;
  TSysObject* Assign(const TSysObject& Source) override;
  void Transform(const TMatrix4x4f& M) override;
  void Scale(float Factor) override;
  void GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ, float& MaxZ) const override;
  void Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
            TCoreRenderer* Renderer) override;
  void AddToNurbsRenderer(GLUnurbs* Nurbs) override;
  // Entity 102. Members are written first as dependent entities; members
  // that write no entity are left out of the reference list.
  void ReadIGES(const std::function<TSysObject*(int32_t)>& CreateEntity,
                const std::function<void(std::string&)>& NextParameter) override;
  void WriteIGES(TStringList& Lines, int32_t& DInsert, int32_t& DNext, int32_t& PNext, bool Dependent) override;

  bool GetClosed() const override { return false; }
  // A T beyond the end leaves P unchanged.
  void Evaluate(TVector3f& P, float T) const override;
  float StartParameter() const override { return 0.0f; }
  float EndParameter() const override;
  TSysSpline* ToSpline(float Tolerance) const override;
  TSysSpline* ToMappedSpline(const TSysObjectParameterMapping& Mapping, float Tolerance) const override;

  std::unique_ptr<TSysObjectList> Curves;
};

// A curve lying on a parametric surface, given twice: in the surface's
// parameter plane (x = u, y = v), where it trims the surface, and in model
// space, where it is drawn and bounded.
class TSysObjectCurveOnParametricSurface : public TSysObject {
  WB_CLASS(TSysObjectCurveOnParametricSurface, TSysObject)
  TSysObjectCurveOnParametricSurface() = default;

  TSysObject* Clone() const override;
  using TSysObject::Assign;
  // Clones both curves.
  TSysObject* Assign(const TSysObject& Source) override;
  // Transform, Scale, GetBounds and Draw act on ModelCurve only (bounds all
  // 0 without it).
  void Transform(const TMatrix4x4f& M) override;
  void Scale(float Factor) override;
  void GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ, float& MaxZ) const override;
  void Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
            TCoreRenderer* Renderer) override;
  // The parameter curve as a trimming curve.
  void AddToNurbsRenderer(GLUnurbs* Nurbs) override;

  // The parameter curve when it is a parametric curve, else nil.
  const TSysObjectParametricCurve* ParametricParameterCurve() const;
  // Entity 142: the parameter and model curves (the surface is the trimmed
  // surface's). Written only through WriteIGESOnSurface; WriteIGES raises.
  void ReadIGES(const std::function<TSysObject*(int32_t)>& CreateEntity,
                const std::function<void(std::string&)>& NextParameter) override;
  void WriteIGES(TStringList& Lines, int32_t& DInsert, int32_t& DNext, int32_t& PNext, bool Dependent) override;
  // Writes both curves and the entity as dependent entries naming the
  // surface's entry; answers the entity's entry.
  int32_t WriteIGESOnSurface(TStringList& Lines, int32_t& DInsert, int32_t& DNext, int32_t& PNext,
                             int32_t SurfaceEntry);

  std::unique_ptr<TSysObject> ParameterCurve;
  std::unique_ptr<TSysObject> ModelCurve;
};

// A parametric surface cut to the region inside an outer boundary (the
// whole domain without one) and outside its inner boundaries, all curves on
// the surface. Exchange files may name any entity as surface or boundary, so
// both are kept as plain objects and checked where they are used.
class TSysObjectTrimmedSurface : public TSysObject {
  WB_CLASS(TSysObjectTrimmedSurface, TSysObject)
  TSysObjectTrimmedSurface();
  ~TSysObjectTrimmedSurface() override;
  TSysObjectTrimmedSurface(const TSysObjectTrimmedSurface&) = delete;
  TSysObjectTrimmedSurface& operator=(const TSysObjectTrimmedSurface&) = delete;

  TSysObject* Clone() const override;
  using TSysObject::Assign;
  // Clones the base surface and every boundary.
  TSysObject* Assign(const TSysObject& Source) override;
  // On the base surface.
  void Transform(const TMatrix4x4f& M) override;
  // On the base surface and the boundaries.
  void Scale(float Factor) override;
  // The base surface's bounds; all 0 without one.
  void GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ, float& MaxZ) const override;
  // The base surface's mesh, trimmed by the outer boundary's parameter
  // curve, at this object's Accuracy. Empty when the base is no parametric
  // surface or the outer boundary is no curve on a surface with a
  // parametric parameter curve.
  TSysModel* CreateModel() const override;
  // Steered by the owner's ObjectDisplayFlags: through GLU (flag 1, or with
  // inner boundaries) with the trim loops when flag 2 is set, else the base
  // surface's trimmed tessellation. With flag 2 nothing is drawn without a
  // usable outer boundary. Trim loops that do not close (within 1e-4 of the
  // domain) draw as the trimmed tessellation. GLU errors are raised after
  // the GLU calls.
  void Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
            TCoreRenderer* Renderer) override;
  static inline TSysObjectDrawHook<TSysObjectTrimmedSurface> DrawHook = nullptr;

  // Entity 144: boundaries must be curves on a surface. Not written when the
  // base surface writes no entity.
  void ReadIGES(const std::function<TSysObject*(int32_t)>& CreateEntity,
                const std::function<void(std::string&)>& NextParameter) override;
  void WriteIGES(TStringList& Lines, int32_t& DInsert, int32_t& DNext, int32_t& PNext, bool Dependent) override;

  std::unique_ptr<TSysObject> BaseSurface;
  std::unique_ptr<TSysObject> OuterBoundary;
  // Curves on the surface, each an island cut out of the region.
  std::unique_ptr<TSysObjectList> InnerBoundaries;
  TSysObjectNurbsRenderer Nurbs;

  // The outer boundary's parameter curve when the outer boundary is usable.
  const TSysObjectParametricCurve* OuterParameterCurve() const;
};

// Whether the trim loop Boundary (a curve on a surface, its parameter curve
// one piece or a composite of pieces) joins end to start all round within
// Tolerance.
bool TrimLoopCloses(const TSysObject* Boundary, float Tolerance);
