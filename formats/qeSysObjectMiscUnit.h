#pragma once
// The piecewise-linear curve: a polyline through points, parameterised by
// point index.

#include <cstdint>
#include <vector>

#include "model/core/niSysObjectUnit.h"

class TSysObjectPwlCurve : public TSysObjectParametricCurve {
  WB_CLASS(TSysObjectPwlCurve, TSysObjectParametricCurve)
  TSysObjectPwlCurve() = default;

  TSysObject* Clone() const override;
  using TSysObject::Assign;
  TSysObject* Assign(const TSysObject& Source) override;
  void Transform(const TMatrix4x4f& M) override;
  void Scale(float Factor) override;
  void GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ, float& MaxZ) const override;
  // An open polyline: the curve is never closed.
  void Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
            TCoreRenderer* Renderer) override;
  void AddToNurbsRenderer(GLUnurbs* Nurbs) override;
  static inline TSysObjectDrawHook<TSysObjectPwlCurve> DrawHook = nullptr;
  static inline TSysObjectNurbsHook<TSysObjectPwlCurve> AddToNurbsRendererHook = nullptr;
  // Entity 106 form 12 (interpretation flag 2, the count, the points).
  void ReadIGES(const std::function<TSysObject*(int32_t)>& CreateEntity,
                const std::function<void(std::string&)>& NextParameter) override;
  void WriteIGES(TStringList& Lines, int32_t& DInsert, int32_t& DNext, int32_t& PNext, bool Dependent) override;

  bool GetClosed() const override { return false; }
  // T is clamped to 0 .. PointCount - 1; an empty curve leaves P unchanged.
  void Evaluate(TVector3f& P, float T) const override;
  float StartParameter() const override { return 0.0f; }
  float EndParameter() const override { return static_cast<float>(PointCount - 1); }
  // One node per point, its parameter the point's index.
  TSysSpline* ToSpline(float Tolerance) const override;
  TSysSpline* ToMappedSpline(const TSysObjectParameterMapping& Mapping, float Tolerance) const override;

  // The caller sizes Points and PointCount; an index outside either is ignored.
  void SetPoint(int32_t Index, const TVector3f& P);
  TVector3f GetPoint(int32_t Index) const;

  std::vector<TVector3f> Points;
  int32_t PointCount = 0;

  // The points both counts agree on.
  int32_t UsableCount() const;
};
