#pragma once
// Parametric surfaces S(u, v) as model objects: the base that turns a
// surface into a crack-free triangle mesh by adaptive subdivision of a grid
// of parameter patches, draws its knot lines and cuts the mesh along a
// trimming curve of the parameter plane; and the surface of revolution.
//
// Tessellations, patches and knot lines are caches: built on first need
// (EnsureTessellation) and freed by FreeTessellation or ClearPatches.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "model/core/niSysObjectUnit.h"

class TSysSplineList;
class TniBinaryDividedBox_FuncST;

// The object-display byte of a surface's owning model: what draws when.
inline constexpr uint8_t kObjectDisplayGLUNurbs = 1;      // surfaces through GLU NURBS
inline constexpr uint8_t kObjectDisplayTrimmed = 2;       // trimmed tessellations, trimming curves
inline constexpr uint8_t kObjectDisplayKnotLines = 4;     // knot lines
inline constexpr uint8_t kObjectDisplayBoundaryOnly = 8;  // only the four domain sides as knot lines

// The owner's ObjectDisplayFlags; without an owner trimmed tessellations
// and knot lines (2 and 4).
uint8_t SurfaceDisplayFlags(const TSysModel* Owner);
// The colour of a surface's tessellation.
inline constexpr uint32_t kTessellationGrey = 0x808080;

// Makes the box of one patch of a concrete surface (its own box class); the
// grid fills in range, corners, links and evaluation.
using TSurfacePatchFactory = std::function<std::unique_ptr<TniBinaryDividedBox_FuncST>()>;

class TSysObjectParametricSurface : public TSysObject {
  WB_CLASS(TSysObjectParametricSurface, TSysObject)
  TSysObjectParametricSurface();
  // Frees the tessellation.
  ~TSysObjectParametricSurface() override;
  TSysObjectParametricSurface(const TSysObjectParametricSurface&) = delete;
  TSysObjectParametricSurface& operator=(const TSysObjectParametricSurface&) = delete;

  // Stores Accuracy, then FreeTessellation.
  void SetAccuracy(float Value) override;
  // Scales the vertices of both tessellations and the knot lines.
  void Scale(float Factor) override;
  // A copy of the trimmed tessellation when there is one, else of the
  // tessellation (built when needed).
  TSysModel* CreateModel() const override;

  // Makes the patch grid (and an empty Tessellation) for the surface.
  virtual void BuildPatches() = 0;
  virtual void Evaluate(TVector3f& P, float U, float V) const = 0;
  // Moves every vertex (x, y, z) of Model to Evaluate(x, y), then
  // recomputes its normals.
  virtual void MapParameterModel(TSysModel& Model) const;
  virtual float StartU() const = 0;
  virtual float EndU() const = 0;
  virtual float StartV() const = 0;
  virtual float EndV() const = 0;

  // Tolerance = Accuracy when positive, else a thousandth of the bounds'
  // diagonal.
  void UpdateTolerance();
  // UpdateTolerance, then every patch subdivided into Tessellation.
  void SubdividePatches();
  // The facets of every patch added to Tessellation, its normals
  // recomputed, its colour grey.
  void TriangulatePatches();
  // BuildPatches, SubdividePatches and TriangulatePatches when there are no
  // patches yet.
  void EnsureTessellation();

  // The iso-lines along the patch boundaries into KnotLines: the rows along
  // U from bottom to top, then the columns along V from left to right; in
  // the parameter plane (u, v, 0) or on the surface.
  void BuildKnotLines(bool InParameterPlane);
  // The four domain sides (0 to 3) into KnotLines.
  void BuildBoundaryLines(bool InParameterPlane);
  // Side 0 (v = StartV), 1 (u = EndU), 2 (v = EndV) or 3 (u = StartU), in
  // rising parameter order, as a new spline the caller owns; nil for another
  // side or without patches.
  TSysSpline* BoundaryCurve(int32_t Side, bool InParameterPlane);

  // TrimmedTessellation: the tessellation cut along Curve, a closed curve in
  // the parameter plane, keeping its inside whichever way round it runs.
  // Nothing when a trimmed tessellation exists already or Curve is no
  // parametric curve. Raises "Cut spline must have at least 2 control
  // points". A failed cut leaves the trimmed tessellation empty.
  void BuildTrimmedModel(const TSysObject* Curve);

  // Frees both tessellations and the knot lines, then ClearPatches.
  void FreeTessellation();
  // Frees the patches (counts 0) and the knot lines.
  void ClearPatches();
  // The patch of column Column and row Row; raises for a place outside the
  // grid. SetPatch takes ownership.
  void SetPatch(int32_t Column, int32_t Row, std::unique_ptr<TniBinaryDividedBox_FuncST> Patch);
  TniBinaryDividedBox_FuncST* GetPatch(int32_t Column, int32_t Row) const;
  int32_t PatchCount() const { return static_cast<int32_t>(Patches.size()); }

  float Tolerance = 1.0f;
  int32_t PatchColumns = 0;
  int32_t PatchRows = 0;
  // Element Column + Row * PatchColumns.
  std::vector<std::unique_ptr<TniBinaryDividedBox_FuncST>> Patches;
  std::unique_ptr<TSysModel> Tessellation;
  std::unique_ptr<TSysModel> TrimmedTessellation;
  std::unique_ptr<TSysSplineList> KnotLines;

 protected:
  // The patch grid of both concrete surfaces: ClearPatches, an empty
  // Tessellation, then one patch per interval between consecutive values of
  // UValues (columns) and VValues (rows), made row by row, each row column
  // by column. A patch shares the corners of its left and lower neighbours
  // and links to them both ways; a closed direction with more than one
  // patch also joins its last patch to its first. Missing corners are new
  // vertices at Evaluate. Without NewPatch the boxes are plain callback
  // boxes. Fewer than two values in a direction give no patches.
  void BuildPatchGrid(const std::vector<float>& UValues, const std::vector<float>& VValues, bool ClosedU = false,
                      bool ClosedV = false, const TSurfacePatchFactory& NewPatch = {});

  // What both concrete surfaces draw when not through GLU: the knot lines
  // (built when missing and asked for by the display flags) in black in pass
  // 0, then the trimmed tessellation (when it exists and flag 2 is set) or
  // the tessellation as a grey mesh with the owner's display flags and
  // transparency, and with the outline switch on and flag 4 clear the
  // tessellation once more in black as outline. KnotLinesInFront is the
  // B-spline surface's way: knot lines also without the outline switch, and
  // lines and outline in front of the surface by a depth-range shift;
  // otherwise knot lines only with the outline switch.
  void DrawTessellation(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
                        TCoreRenderer* Renderer, bool KnotLinesInFront);

 public:
  // The drawing of DrawTessellation, the view's (view/drawing), installed at
  // its start; unset, nothing is drawn.
  static inline void (*DrawTessellationHook)(TSysObjectParametricSurface& Surface, const TVector3f& ViewPosition,
                                             uint8_t Pass, TSysModel* Owner, bool Outline, TCoreRenderer* Renderer,
                                             bool KnotLinesInFront) = nullptr;
};

// A generatrix curve turned about an axis: S(u, v) is the generatrix point
// at u rotated by the angle v (radians, right-handed about AxisDirection)
// about the axis through AxisPoint.
class TSysObjectSurfaceOfRevolution : public TSysObjectParametricSurface {
  WB_CLASS(TSysObjectSurfaceOfRevolution, TSysObjectParametricSurface)
  TSysObjectSurfaceOfRevolution();
  ~TSysObjectSurfaceOfRevolution() override;

  TSysObject* Clone() const override;
  using TSysObject::Assign;
  // Clones the generatrix, copies axis and angles.
  TSysObject* Assign(const TSysObject& Source) override;
  // Moves the axis and the generatrix; frees the tessellation, which no
  // longer matches.
  void Transform(const TMatrix4x4f& M) override;
  void Scale(float Factor) override;
  // The generatrix's bounds (zeros without one).
  void GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ, float& MaxZ) const override;
  void Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
            TCoreRenderer* Renderer) override;
  // Entity 120: the axis must be a line, the generatrix a parametric curve.
  void ReadIGES(const std::function<TSysObject*(int32_t)>& CreateEntity,
                const std::function<void(std::string&)>& NextParameter) override;

  // Patches between the generatrix's natural nodes in U, two rows in V.
  // None without a generatrix.
  void BuildPatches() override;
  // Leaves P unchanged without a generatrix.
  void Evaluate(TVector3f& P, float U, float V) const override;
  float StartU() const override;
  float EndU() const override;
  float StartV() const override { return StartAngle; }
  float EndV() const override { return EndAngle; }

  TVector3f AxisPoint{0, 0, 0};
  TVector3f AxisDirection{1, 0, 0};
  float StartAngle = 0.0f;
  float EndAngle = 3.1415927f;
  std::unique_ptr<TSysObjectParametricCurve> Generatrix;
};
