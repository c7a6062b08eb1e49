/*
 * Stores a table of vertex pointers in one vector, row after row. The constructor or SetNode fills
 * the cells, SetPosition moves the vertices they point to, and Triangulate pairs neighbouring rows
 * and hands their facets to the model. A cell may stay null, so the methods that use a vertex test
 * for it first.
 */
#include "geometry/qe2DGridUnit.h"

#include <algorithm>

#include "model/core/kuSysCoreUnit.h"

T2DBaseGrid::T2DBaseGrid(TSysModel* Model, int32_t Rows, int32_t Cols, bool CreateVertices)
    : rows(std::max(Rows, 0)), cols(std::max(Cols, 0)) {
  nodes.assign(static_cast<size_t>(rows) * static_cast<size_t>(cols), nullptr);
  if (CreateVertices)
    for (TSysVertex*& node : nodes) node = Model->AddVertexXYZ(-1, -20000, -20000, -20000);
}

void T2DBaseGrid::GetPosition(int32_t Row, int32_t Col, TVector3f& P, int32_t& Err) const {
  if (!Inside(Row, Col)) {
    Err = -1;
    return;
  }
  const TSysVertex* v = nodes[Cell(Row, Col)];
  Err = v ? 0 : 1;
  if (v) P = v->Position();
}

void T2DBaseGrid::SetPosition(int32_t Row, int32_t Col, int32_t& Err, const TVector3f& P) {
  if (!Inside(Row, Col)) {
    Err = -1;
    return;
  }
  TSysVertex* v = nodes[Cell(Row, Col)];
  Err = v ? 0 : 1;
  if (v == nullptr) return;
  v->SetPosition(P);
  v->Tag = 0;
}

void T2DBaseGrid::SetNode(int32_t Row, int32_t Col, int32_t& Err, TSysVertex* Vertex) {
  Err = Inside(Row, Col) ? 0 : -1;
  if (Err == 0) nodes[Cell(Row, Col)] = Vertex;
}

TSysVertex* T2DBaseGrid::GetNode(int32_t Row, int32_t Col) const {
  return Inside(Row, Col) ? nodes[Cell(Row, Col)] : nullptr;
}

void T2DBaseGrid::Triangulate(TSysModel* Model) {
  auto add = [&](TSysVertex* a, TSysVertex* b, TSysVertex* c) {
    if (a && b && c) Model->AddFacet(a, b, c)->SetColor(Colour);
  };
  // An open grid of 4 columns has 3 cells between two rows, a closed one has 4: at j = 3, k = (3 +
  // 1) % 4 = 0 joins the last column to the first. Without columns the inner loop never runs, so
  // the modulo cannot divide by zero.
  const int32_t lastCol = Closed ? cols : cols - 1;
  for (int32_t i = 0; i + 1 < rows; ++i)
    for (int32_t j = 0; j < lastCol; ++j) {
      const int32_t k = (j + 1) % cols;
      TSysVertex* a = nodes[Cell(i, j)];
      TSysVertex* b = nodes[Cell(i, k)];
      TSysVertex* c = nodes[Cell(i + 1, k)];
      TSysVertex* d = nodes[Cell(i + 1, j)];
      if (Closed) {
        add(a, b, c);
        add(a, c, d);
      } else {
        add(a, b, d);
        add(b, c, d);
      }
    }
}
