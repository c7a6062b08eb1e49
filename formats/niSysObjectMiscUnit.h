#pragma once
// Point, line, circular arc and composite curve objects: exact geometry
// that exchange files put into a model beside its mesh, and the pieces of
// trimming curves in a surface's parameter plane.

#include <cstdint>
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
