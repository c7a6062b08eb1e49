// The extruded figure.
#include "tools/qeCreateGeometricFigureB.h"

#include <string>

#include "foundation/math/wyMath3DUnit.h"
#include "meshops/kuClosePlanarHoleComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "tools/qeGridClassUnit.h"

WB_REGISTER_CLASS(TqeCreateGeometricFigureB);

TqeCreateGeometricFigureB::TqeCreateGeometricFigureB() { Reset(); }

TqeCreateGeometricFigureB::~TqeCreateGeometricFigureB() = default;

// Restores the options and drops the points. Direction and OModel keep their values.
void TqeCreateGeometricFigureB::Reset() {
  Selection = false;
  RefineInput = false;
  RefineNumber = 1;
  CyclicList = true;
  Height = 1.0f;
  HeightLayers = 2;
  RemoveListOnExit = true;
  CloseBottom = true;
  CloseTop = true;
  Points.clear();
}

// The list owns these vertices; they only carry positions and are not part of the model.
void TqeCreateGeometricFigureB::AddPoint(const TVector3f& P) { Points.push_back(std::make_unique<TSysVertex>(P)); }

int32_t TqeCreateGeometricFigureB::Execute() {
  // An empty list counts as success and leaves the model and the last message untouched.
  if (Points.empty()) return 0;
  MessageText.clear();
  SetProgressPercent(0);
  try {
    if (OModel == nullptr) throw Exception("OModel = nil");
    // Refinement comes before the count check, so two points can still make a figure: in a cyclic
    // list with RefineNumber 2 they become four.
    if (RefineInput) Refine();
    if (Points.size() < 3)
      throw Exception("The figure needs at least 3 points, it has " + std::to_string(Points.size()));
    if (HeightLayers < 1) throw Exception("The figure needs at least 1 height layer");
    // Cleared only after the checks, so a figure with too few points or layers leaves the model's
    // contents alone.
    OModel->Clear();
    Build();
    SetProgressPercent(100);
    return 0;
  } catch (const std::exception& e) {
    MessageText = ExceptionMessage(e);
    ShowMessageWide(MessageText);
    // Build drops the list itself when it succeeds; this covers the runs that fail.
    if (RemoveListOnExit) Points.clear();
    return -1;
  }
}

void TqeCreateGeometricFigureB::Refine() {
  if (RefineNumber <= 0 || Points.size() <= 1) return;
  std::vector<std::unique_ptr<TSysVertex>> refined;
  refined.push_back(std::make_unique<TSysVertex>(Points[0]->Position()));
  // Adds the points after p up to step last; p itself is already in the list.
  auto segment = [&](const TVector3f& p, const TVector3f& q, int32_t last) {
    for (int32_t i = 1; i <= last; ++i)
      refined.push_back(std::make_unique<TSysVertex>(
          VectorAdd3f(p, VectorScale3f(VectorSub3f(q, p), static_cast<float>(i) / RefineNumber))));
  };
  for (size_t k = 0; k + 1 < Points.size(); ++k)
    segment(Points[k]->Position(), Points[k + 1]->Position(), RefineNumber);
  // The closing segment stops one step short, because its end is the first point again. A triangle
  // with RefineNumber 2 gives 1 + 4 + 1 = 6 points.
  if (CyclicList) segment(Points.back()->Position(), Points[0]->Position(), RefineNumber - 1);
  // The refined list replaces the input, so if it is kept, a further run refines it again.
  Points = std::move(refined);
}

void TqeCreateGeometricFigureB::Build() {
  // HeightLayers counts the levels including the base, not the bands between them: 2 gives one
  // band, 3 with Height 1 puts points at 0, 0.5 and 1.
  const int32_t rows = static_cast<int32_t>(Points.size()), cols = HeightLayers;
  TqeGridClass grid(*OModel, rows, cols);
  // Unit length, so that Height alone sets how far the figure extends.
  const TVector3f d = VectorNormalize3f(Direction);
  for (int32_t j = 0; j < rows; ++j) {
    const TVector3f p = Points[static_cast<size_t>(j)]->Position();
    grid.SetPoint(j, 0, p);
    // With a single layer this loop does not run, which also avoids the division by cols - 1.
    for (int32_t k = 1; k < cols; ++k)
      grid.SetPoint(j, k, VectorAdd3f(p, VectorScale3f(d, static_cast<float>(k) / (cols - 1) * Height)));
  }
  SetProgressPercent(30);
  auto band = [&](int32_t j, int32_t j1, int32_t k) {
    OModel->AddFacet(grid.GetVertex(j, k), grid.GetVertex(j1, k), grid.GetVertex(j, k + 1));
    OModel->AddFacet(grid.GetVertex(j1, k), grid.GetVertex(j1, k + 1), grid.GetVertex(j, k + 1));
  };
  for (int32_t k = 0; k + 1 < cols; ++k) {
    for (int32_t j = 0; j + 1 < rows; ++j) band(j, j + 1, k);
    // Joins the last point to the first; an open list leaves that side without a wall.
    if (CyclicList) band(rows - 1, 0, k);
  }
  SetProgressPercent(50);
  if (CloseBottom) CloseColumn(grid, 0, true);
  // A single layer is a flat figure: one closing serves both ends.
  if (CloseTop && (cols > 1 || !CloseBottom)) CloseColumn(grid, cols - 1, false);
  // The points can go here because the grid has taken over everything needed from them.
  if (RemoveListOnExit) Points.clear();
  grid.Clear();
  OModel->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

void TqeCreateGeometricFigureB::CloseColumn(TqeGridClass& Grid, int32_t Column, bool Bottom) {
  const int32_t rows = Grid.RowCount();
  TVector3d sum{};
  // Summed in double, so that many points do not wear down the precision of the mean.
  for (int32_t j = 0; j < rows; ++j) sum = VectorAdd3d(sum, Vector3fTo3d(Grid.GetPoint(j, Column)));
  const TVector3f m = Vector3dTo3f(VectorScale3d(sum, 1.0 / rows));
  TVector3f n = VectorNormalize3f(
      VectorCross3f(VectorSub3f(Grid.GetPoint(0, Column), m), VectorSub3f(Grid.GetPoint(1, Column), m)));
  const float along = VectorDot3f(n, Direction);
  // The cross product's sign depends on the order in which the points run. It is turned here so
  // that the bottom faces against Direction and the top along it.
  if (Bottom ? along > 0 : along < 0) n = VectorScale3f(n, -1);
  TkuClosePlanarHoleComponentA closer;
  closer.OModel = OModel;
  closer.PlanePoint = m;
  closer.PlaneNormal = n;
  closer.SplitLongEdges = true;
  closer.EdgeLengthStatistics = elsCalculatedValues;
  if (Grid.ColCount() > 1) {
    closer.CreateBoundaryList = true;
  } else {
    // Without walls there is no rim to trace and no edge to measure: the
    // column is the loop, and its sides set the facets' size.
    closer.CreateBoundaryList = false;
    closer.SplitLongEdges = false;
    closer.EdgeLengthStatistics = elsConstantValues;
    // The mean side length, closing side included: a 4 by 2 rectangle gives 12 / 4 = 3.
    double perimeter = 0;
    for (int32_t j = 0; j < rows; ++j)
      perimeter += VectorLength3f(VectorSub3f(Grid.GetPoint((j + 1) % rows, Column), Grid.GetPoint(j, Column)));
    closer.MaxEgdeLength = static_cast<float>(perimeter / rows);
    OModel->BuildVertexFacetLinks(/*UsePool=*/true);
    // Old loops are removed so that the column is the only one the closer finds in the model.
    OModel->Boundaries.Clear();
    TSysEdgeVertexPtrList* loop = OModel->Boundaries.AddLoop();
    for (int32_t j = 0; j < rows; ++j) loop->Add(Grid.GetVertex(j, Column));
    // Marks the last vertex as joined to the first, since the list itself does not repeat it.
    loop->SetCircular(true);
  }
  // Passes the closer's reason up to Execute, which reports it and returns -1.
  if (closer.Execute() != 0) throw Exception(closer.MessageText);
}
