#pragma once
// A test surface over 0..1 x 0..1 on a grid of patches: the plane z = 0
// scaled by Size, or with Height a bump that makes the subdivision differ
// from patch to patch.

#include <cmath>
#include <cstdint>
#include <vector>

#include "formats/niSysObjectBSplineSurfaceUnit.h"
#include "formats/niSysObjectSurfacesUnit.h"
#include "formats/qeSysObjectMiscUnit.h"

class TTestSurface : public TSysObjectParametricSurface {
 public:
  TTestSurface(float ASize, float AHeight, int32_t AColumns, int32_t ARows)
      : Size(ASize), Height(AHeight), Columns(AColumns), Rows(ARows) {}
  TSysObject* Clone() const override {
    auto* c = new TTestSurface(Size, Height, Columns, Rows);
    c->Assign(*this);
    return c;
  }
  void Transform(const TMatrix4x4f&) override {}
  void GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ, float& MaxZ) const override {
    MinX = MinY = MinZ = 0;
    MaxX = MaxY = Size;
    MaxZ = Height;
  }
  void Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
            TCoreRenderer* Renderer) override {
    DrawTessellation(ViewPosition, Pass, Owner, Outline, Renderer, /*KnotLinesInFront=*/true);
  }
  void BuildPatches() override {
    std::vector<float> u, v;
    for (int32_t j = 0; j <= Columns; ++j) u.push_back(float(j) / Columns);
    for (int32_t i = 0; i <= Rows; ++i) v.push_back(float(i) / Rows);
    BuildPatchGrid(u, v);
  }
  void Evaluate(TVector3f& P, float U, float V) const override {
    P = {Size * U, Size * V, Height * std::exp(-20 * ((U - 0.3f) * (U - 0.3f) + (V - 0.6f) * (V - 0.6f)))};
  }
  float StartU() const override { return 0; }
  float EndU() const override { return 1; }
  float StartV() const override { return 0; }
  float EndV() const override { return 1; }

  float Size, Height;
  int32_t Columns, Rows;
};

// A closed polygon of N points round (Cx, Cy) in the parameter plane, the
// first point repeated at the end, counter-clockwise or clockwise.
inline TSysObjectPwlCurve* Circle(float Cx, float Cy, float R, int32_t N, bool Clockwise) {
  auto* c = new TSysObjectPwlCurve();
  for (int32_t k = 0; k <= N; ++k) {
    const float a = (Clockwise ? -1.0f : 1.0f) * 2 * 3.14159265f * float(k % N) / N;
    c->Points.push_back({Cx + R * std::cos(a), Cy + R * std::sin(a), 0});
  }
  c->PointCount = static_cast<int32_t>(c->Points.size());
  return c;
}

// The plane z = 0 over Origin .. Origin + Size in x and y as a bilinear
// B-spline surface with the domain 0..1 in U and V.
inline TSysObjectBSplineSurface* BSplinePlane(float Origin, float Size) {
  auto* s = new TSysObjectBSplineSurface();
  s->DegreeU = s->DegreeV = 1;
  s->CountU = s->CountV = 2;
  s->ResizeArrays();
  s->KnotsU = s->KnotsV = {0, 0, 1, 1};
  for (int32_t j = 0; j < 2; ++j)
    for (int32_t i = 0; i < 2; ++i) s->SetControlPoint(i, j, {Origin + Size * i, Origin + Size * j, 0});
  s->FirstU = s->FirstV = 0;
  s->LastU = s->LastV = 1;
  return s;
}
