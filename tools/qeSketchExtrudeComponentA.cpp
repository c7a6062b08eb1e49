/*
 * Turns the sketches of the output model into wall meshes. Extrude copies a sketch into
 * ExtrudeLayers + 1 planes, lays each contour's points into a grid with one row per plane,
 * triangulates the grid into the model and, where asked, has CloseRow cap the first and last row.
 * Contours and grids are matched purely by order, so the layers must yield the same contours in
 * the same sequence. ExtrudeContourBand wraps this for a bare list of points: it builds a
 * temporary sketch, runs the component with open ends and shifts the result.
 */
#include "tools/qeSketchExtrudeComponentA.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/qe2DGridUnit.h"
#include "meshops/kuClosePlanarHoleComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "platform/Exceptions.h"

WB_REGISTER_CLASS(TqeSketchExtrudeComponentA);

namespace {

// The contours of all primitives of the sketch, in order.
std::vector<std::unique_ptr<T3DCountourList>> SketchContours(const TSysSketch& sketch) {
  TMatrix4x4f m;
  sketch.GetPlaneMatrix(m);
  std::vector<std::unique_ptr<T3DCountourList>> out;
  for (const T2DPrimitive* p : *sketch.SketchPrimitives) out.push_back(p->ToContours(m));
  return out;
}

TVector3f GridPoint(const T2DBaseGrid& g, int32_t row, int32_t col) {
  TVector3f p{};
  int32_t err = 0;
  g.GetPosition(row, col, p, err);
  return p;
}

// Closes the grid's outline of one row flat, facing away from the next row.
void CloseRow(TSysModel& model, const T2DBaseGrid& g, int32_t row, int32_t towards) {
  // The wall, and for the top possibly the bottom cap, has just added facets, so normals, links
  // and boundaries are brought up to date before closing.
  model.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  model.BuildVertexFacetLinks(/*UsePool=*/true);
  model.FindBoundaries();
  TVector3d sum{};
  for (int32_t j = 0; j < g.GetCols(); ++j) sum = VectorAdd3d(sum, Vector3fTo3d(GridPoint(g, row, j)));
  TkuClosePlanarHoleComponentA closer;
  closer.OModel = &model;
  // Points from the neighbouring row to this one: against the extrusion for row 0, along it for
  // the last row. Column 0 is enough because the layers are straight shifts of each other.
  closer.PlaneNormal = VectorNormalize3f(VectorSub3f(GridPoint(g, row, 0), GridPoint(g, towards, 0)));
  closer.PlanePoint = Vector3dTo3f(VectorScale3d(sum, 1.0 / g.GetCols()));
  closer.CreateBoundaryList = false;
  closer.SplitLongEdges = true;
  if (closer.Execute() != 0) throw Exception(closer.MessageText);
  model.Boundaries.Clear();
}

}  // namespace

int32_t TqeSketchExtrudeComponentA::Execute() {
  MessageText.clear();
  return RunGuarded([this] {
    TSysModel& model = PrepareOutputModel();
    if (Selection) return;
    // Only the sketches there before the run; none is added meanwhile.
    std::vector<const TSysSketch*> sketches;
    for (const TSysSketch* s : *model.Sketches) sketches.push_back(s);
    for (const TSysSketch* s : sketches) Extrude(model, *s);
    model.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  });
}

void TqeSketchExtrudeComponentA::Extrude(TSysModel& model, const TSysSketch& sketch) {
  // Other methods, or fewer than one layer, build nothing and raise no error.
  if (ExtrudeMethod != cmStraightExtrude || ExtrudeLayers < 1) return;
  std::vector<std::unique_ptr<TSysSketch>> layers;
  layers.emplace_back(TSysSketch::CreateCopy(sketch));
  const TVector3f n = VectorNormalize3f(VectorCross3f(sketch.AxisU, sketch.AxisV));
  for (int32_t k = 1; k <= ExtrudeLayers; ++k) {
    // The same axes, the origin moved along the normal.
    layers.emplace_back(TSysSketch::CreateCopy(sketch));
    // A height of 6 in 3 layers gives shifts of 2, 4 and 6; layer 0 stays in the sketch plane.
    const float shift = float(k) * ExtrudeHeight / float(ExtrudeLayers);
    layers.back()->PlaneOrigin = VectorAdd3f(sketch.PlaneOrigin, VectorScale3f(n, shift));
  }
  // One grid per contour of layer 0: a row per layer, a column per point.
  T2DGridList grids;
  const auto first = SketchContours(*layers[0]);
  // SketchContours returns one list per primitive, so index keeps step with the primitives.
  size_t index = 0;
  for (const T2DPrimitive* p : *layers[0]->SketchPrimitives) {
    for (const T3DCountour* c : *first[index]) {
      auto* g = new T2DBaseGrid(&model, ExtrudeLayers + 1, c->Count, /*CreateVertices=*/true);
      g->SetColour(p->Colour);
      g->Closed = c->Closed;
      grids.Add(g);
    }
    ++index;
  }
  for (size_t k = 0; k < layers.size(); ++k) {
    const auto contours = k == 0 ? std::vector<std::unique_ptr<T3DCountourList>>{} : SketchContours(*layers[k]);
    const auto& use = k == 0 ? first : contours;
    // Restarts at the first grid for each layer, so a contour lands in the same grid each time,
    // with the layer as its row.
    T2DBaseGrid* g = grids.First;
    for (const auto& list : use)
      for (const T3DCountour* c : *list) {
        if (!g) break;
        int32_t col = 0, err = 0;
        for (const T3DCountourVertex* v : *c) g->SetPosition(int32_t(k), col++, err, v->Position);
        g = g->Next;
      }
  }
  for (T2DBaseGrid* g = grids.First; g; g = g->Next) {
    g->Triangulate(&model);
    // A cap needs at least three points round the outline; the wall itself is kept.
    if (g->GetRows() < 2 || g->GetCols() < 3) continue;
    const int32_t last = g->GetRows() - 1;
    if (CloseExtrudeBottom == cmPlanar) CloseRow(model, *g, 0, 1);
    if (CloseExtrudeTop == cmPlanar) CloseRow(model, *g, last, last - 1);
  }
}

bool ExtrudeContourBand(const std::vector<TVector3f>& Contour, const TVector3f& Origin, const TVector3f& U,
                        const TVector3f& V, float Height, float Below, TSysModel& Out) {
  Out.Clear();
  if (Contour.size() < 3) return false;
  TSysModel sketchModel;
  auto* sketch = new TSysSketch();
  sketch->PlaneOrigin = Origin;
  sketch->AxisU = U;
  sketch->AxisV = V;
  auto line = std::make_unique<T2DPrimitivePolyLine>();
  float reach = 0;
  // With the farthest point 10 away from Origin, the sketch area below becomes 41 wide and high.
  for (const TVector3f& p : Contour) reach = std::max(reach, VectorDistance3f(p, Origin));
  // The sketch area must hold the whole outline.
  const float area = 4 * reach + 1;
  line->SetAreaWidth(area);
  line->SetAreaHeight(area);
  for (const TVector3f& p : Contour) {
    // The dot products are plane coordinates as long as U and V are unit vectors at right angles;
    // a distance out of the plane is dropped.
    const TVector3f d = VectorSub3f(p, Origin);
    line->AddPoint2D({VectorDot3f(d, U), VectorDot3f(d, V)});
  }
  line->SetLineWidth(0);
  line->SetClosed(true);
  line->UpdateCompleteness(true);
  sketch->SketchPrimitives->SetAreaWidth(area);
  sketch->SketchPrimitives->SetAreaHeight(area);
  sketch->SketchPrimitives->Add(std::move(line));
  sketchModel.Sketches->Add(sketch);
  TqeSketchExtrudeComponentA extrude;
  extrude.IModel = &sketchModel;
  extrude.OModel = &Out;
  extrude.ExtrudeMethod = cmStraightExtrude;
  extrude.ExtrudeHeight = Height;
  extrude.ExtrudeLayers = 1;
  extrude.CloseExtrudeBottom = cmNone;
  extrude.CloseExtrudeTop = cmNone;
  if (extrude.Execute() != 0) {
    Out.Clear();
    return false;
  }
  // The component worked on a copy of sketchModel, so the helper sketch came along with the mesh.
  Out.Sketches->Clear();
  const TVector3f n = VectorNormalize3f(VectorCross3f(U, V));
  // A pure translation by -Below along U x V: Height 5 and Below 2 leave the band from -2 to 3 on
  // that axis, measured from Origin.
  TMatrix4x4f down = IdentityMatrix4x4f;
  down[0].W = -Below * n.X;
  down[1].W = -Below * n.Y;
  down[2].W = -Below * n.Z;
  Out.TransformBy(down, /*TransformCornerNormals=*/true);
  return true;
}
