// The vertex grid of the shape generators.
#include "tools/qeGridClassUnit.h"

#include <cmath>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/Exceptions.h"

namespace {

// Holds a table of vertex pointers in which each cell's state lives in its vertex's Tag, so
// storing a point also turns the cell valid. Point reads and writes reach their cell through
// GetVertex, which checks the bounds; the row walks, the removal of short edges and the averaging
// then steer by tags and positions. The table does not record who owns the vertices. The freeing
// methods leave their pointers in place, so Clear or an end of use must follow them.
constexpr const char* kOutside = "Outside dimension of TqeGridClass";
constexpr const char* kShouldNot = "TqeGridClass: Should not go here";

TSysVertex* NewCellVertex() {
  auto* V = new TSysVertex(TqeGridClass::UnsetCoordinate, TqeGridClass::UnsetCoordinate, TqeGridClass::UnsetCoordinate);
  V->Tag = TqeGridClass::TagUnset;
  V->Value = 1.0f;
  return V;
}

// The exact comparison works because the sentinel is stored and read back unchanged. One differing
// coordinate is enough to count as a position.
bool IsUnsetPosition(const TVector3f& P) {
  return P.X == TqeGridClass::UnsetCoordinate && P.Y == TqeGridClass::UnsetCoordinate &&
         P.Z == TqeGridClass::UnsetCoordinate;
}

}  // namespace

TqeGridClass::TqeGridClass(int32_t ARows, int32_t ACols)
    : Rows(ARows), Cols(ACols), RowLength(static_cast<size_t>(ARows), 0) {
  Cells.assign(static_cast<size_t>(Rows), std::vector<TSysVertex*>(static_cast<size_t>(Cols), nullptr));
  for (int32_t c = 0; c < Cols; ++c)
    for (int32_t r = 0; r < Rows; ++r) Cell(r, c) = NewCellVertex();
}

TqeGridClass::TqeGridClass(TSysModel& Model, int32_t ARows, int32_t ACols)
    : Rows(ARows), Cols(ACols), RowLength(static_cast<size_t>(ARows), 0) {
  Cells.assign(static_cast<size_t>(Rows), std::vector<TSysVertex*>(static_cast<size_t>(Cols), nullptr));
  // Vertices join the model column by column: with 3 rows, cell (1, 2) is added as number 2 * 3 +
  // 1 = 7, counting from 0.
  for (int32_t c = 0; c < Cols; ++c)
    for (int32_t r = 0; r < Rows; ++r) {
      TSysVertex* V = Model.AddVertex({UnsetCoordinate, UnsetCoordinate, UnsetCoordinate});
      V->Tag = TagUnset;
      V->Value = 1.0f;
      Cell(r, c) = V;
    }
}

void TqeGridClass::Clear() {
  RowLength.clear();
  Cells.clear();
  Rows = 0;
  Cols = 0;
}

// Not for a grid made inside a model, whose vertices the model still holds. The cells keep
// dangling pointers afterwards, so even reading a tag is then invalid.
void TqeGridClass::FreeVertices() {
  for (auto& Row : Cells)
    for (TSysVertex* V : Row) delete V;
}

void TqeGridClass::FreeRowVertices(int32_t Row) {
  // Column 0 stands for the whole row here, so a grid without columns raises as well.
  Check(Row, 0);
  for (TSysVertex* V : Cells[static_cast<size_t>(Row)]) delete V;
}

// Reads every non-null cell's tag, so it must not run after another freeing method, nor twice on
// the same cells.
void TqeGridClass::FreeRemovedVertices() {
  for (auto& Row : Cells)
    for (TSysVertex* V : Row)
      if (V && V->Tag == TagRemoved) delete V;
}

void TqeGridClass::Check(int32_t Row, int32_t Col) const {
  if (Row < 0 || Row >= Rows || Col < 0 || Col >= Cols) throw Exception(kOutside);
}

// Unchecked, unlike GetVertex: callers run Check first or loop inside the dimensions.
TSysVertex*& TqeGridClass::Cell(int32_t Row, int32_t Col) {
  return Cells[static_cast<size_t>(Row)][static_cast<size_t>(Col)];
}

TSysVertex* TqeGridClass::GetVertex(int32_t Row, int32_t Col) const {
  Check(Row, Col);
  return Cells[static_cast<size_t>(Row)][static_cast<size_t>(Col)];
}

TVector3f TqeGridClass::GetPoint(int32_t Row, int32_t Col) const { return GetVertex(Row, Col)->Position(); }

TqeGridClass::TFacetRange TqeGridClass::GetFacets(int32_t Row, int32_t Col) const {
  return FacetsOf(GetVertex(Row, Col));
}

int32_t TqeGridClass::GetTag(int32_t Row, int32_t Col) const {
  const TSysVertex* V = GetVertex(Row, Col);
  if (!V) throw Exception(kShouldNot);
  return V->Tag;
}

void TqeGridClass::SetPoint(int32_t Row, int32_t Col, const TVector3f& P) { SetPointTagged(Row, Col, P, TagValid); }

void TqeGridClass::SetPointTagged(int32_t Row, int32_t Col, const TVector3f& P, int32_t Tag) {
  TSysVertex* V = GetVertex(Row, Col);
  V->SetPosition(P);
  V->Tag = Tag;
}

// One coordinate is enough to turn the cell valid, while the other two keep their old values. A
// fresh cell therefore needs SetX, SetY and SetZ before its point means anything.
void TqeGridClass::SetX(int32_t Row, int32_t Col, float Value) {
  TSysVertex* V = GetVertex(Row, Col);
  V->X = Value;
  V->Tag = TagValid;
}

void TqeGridClass::SetY(int32_t Row, int32_t Col, float Value) {
  TSysVertex* V = GetVertex(Row, Col);
  V->Y = Value;
  V->Tag = TagValid;
}

void TqeGridClass::SetZ(int32_t Row, int32_t Col, float Value) {
  TSysVertex* V = GetVertex(Row, Col);
  V->Z = Value;
  V->Tag = TagValid;
}

void TqeGridClass::SetPointWithFacets(int32_t Row, int32_t Col, TFacetRange Facets, const TVector3f& P) {
  TSysVertex* V = GetVertex(Row, Col);
  // Copied first: the source list may be the cell's own.
  std::vector<const TSysFacet*> List;
  for (TSysFacet* F : Facets) List.push_back(F);
  SetFacetLinks(V, List.data(), List.size());
  V->SetPosition(P);
  V->Tag = TagValid;
}

// The old position is lost, so a caller that still needs the point must read it before marking.
void TqeGridClass::MarkCell(int32_t Row, int32_t Col, int32_t Tag) {
  TSysVertex* V = GetVertex(Row, Col);
  V->SetPosition({-1.0f, -1.0f, -1.0f});
  V->Tag = Tag;
  if (Tag == TagValid) throw Exception(kShouldNot);
}

void TqeGridClass::ResetCell(int32_t Row, int32_t Col, int32_t Tag) {
  Check(Row, Col);
  // A reference to the table's slot, so the new vertex lands in the same cell. Pointers to the old
  // vertex held elsewhere dangle.
  TSysVertex*& V = Cell(Row, Col);
  delete V;
  V = new TSysVertex();
  V->Tag = Tag;
}

int32_t TqeGridClass::PreviousValidColumn(int32_t Row, int32_t Col) const {
  Check(Row, Col);
  const auto& Line = Cells[static_cast<size_t>(Row)];
  // Col itself is tested first, and n limits the walk to one turn. With 5 columns and only column
  // 3 valid, a start at 1 visits 1, 0, 4 and 3.
  for (int32_t n = 0, c = Col; n < Cols; ++n, c = (c == 0 ? Cols - 1 : c - 1))
    if (Line[static_cast<size_t>(c)] && Line[static_cast<size_t>(c)]->Tag == TagValid) return c;
  throw Exception(kShouldNot);
}

int32_t TqeGridClass::NextValidColumn(int32_t Row, int32_t Col) const {
  Check(Row, Col);
  const auto& Line = Cells[static_cast<size_t>(Row)];
  // The mirror walk: with 5 columns and only column 1 valid, a start at 3 visits 3, 4, 0 and 1.
  for (int32_t n = 0, c = Col; n < Cols; ++n, c = (c + 1 == Cols ? 0 : c + 1))
    if (Line[static_cast<size_t>(c)] && Line[static_cast<size_t>(c)]->Tag == TagValid) return c;
  throw Exception(kShouldNot);
}

TSysVertex* TqeGridClass::ValidVertexAtOrBefore(int32_t Row, int32_t Col) const {
  return GetVertex(Row, PreviousValidColumn(Row, Col));
}

TVector3f TqeGridClass::ValidPointAtOrBefore(int32_t Row, int32_t Col) const {
  return ValidVertexAtOrBefore(Row, Col)->Position();
}

TSysVertex* TqeGridClass::ValidVertexAtOrAfter(int32_t Row, int32_t Col) const {
  return GetVertex(Row, NextValidColumn(Row, Col));
}

TVector3f TqeGridClass::ValidPointAtOrAfter(int32_t Row, int32_t Col) const {
  return ValidVertexAtOrAfter(Row, Col)->Position();
}

void TqeGridClass::RemoveShortEdges(int32_t Row, float MinLength) {
  Check(Row, 0);
  bool Removed = true;
  // Each removal restarts the scan, since the kept cell then faces a new successor; it ends
  // because every round uses up a valid cell. Points at 0, 0.1, 0.2 and 0.5 on a line with
  // MinLength 0.15 lose only the second: 0 to 0.2 is long enough.
  while (Removed) {
    Removed = false;
    for (int32_t i = 0; i < Cols && !Removed; ++i) {
      if (GetTag(Row, i) != TagValid) continue;
      const int32_t Next = (i + 1) % Cols;
      // Cannot raise, because cell i is valid itself and the walk comes back to it at the latest.
      const int32_t Successor = NextValidColumn(Row, Next);
      // A lone valid cell has no neighbour to be too close to.
      if (Successor == i) return;
      if (VectorDistance3f(GetPoint(Row, i), GetPoint(Row, Successor)) >= MinLength) continue;
      // Gap cells between the two ends become removed too, so FillRowGaps puts no points back into
      // the closed stretch.
      for (int32_t c = Next; c != Successor; c = (c + 1) % Cols) MarkCell(Row, c, TagRemoved);
      MarkCell(Row, Successor, TagRemoved);
      Removed = true;
    }
  }
}

void TqeGridClass::AverageFilter(int32_t Window, bool Cyclic) { AverageFilterRows(Window, 0, Cyclic); }

void TqeGridClass::AverageFilterRows(int32_t Window, int32_t SkipRows, bool Cyclic) {
  if (Window < 2) return;
  // Halves round to the even number in the default rounding mode: Window 3 gives 1, 4 gives 2, and
  // 2 gives 0, which averages each cell with itself only.
  const auto h = static_cast<int32_t>(std::nearbyint((Window - 1) / 2.0));
  // The means are taken over a copy, so one pass does not feed on itself.
  std::vector<TVector3f> Copy(static_cast<size_t>(Rows) * static_cast<size_t>(Cols));
  const auto At = [this](int32_t r, int32_t c) { return static_cast<size_t>(r) * static_cast<size_t>(Cols) + c; };
  for (int32_t r = 0; r < Rows; ++r)
    for (int32_t c = 0; c < Cols; ++c) Copy[At(r, c)] = GetPoint(r, c);
  const int32_t ColFrom = Cyclic ? 0 : h;
  const int32_t ColTo = Cyclic ? Cols - 1 : Cols - h - 1;
  // Rows do not wrap, so h rows at either end stay untouched, plus SkipRows more. With 10 rows, h
  // = 1 and SkipRows = 2, rows 3 to 6 are averaged.
  for (int32_t r = h + SkipRows; r <= Rows - h - SkipRows - 1; ++r)
    for (int32_t c = ColFrom; c <= ColTo; ++c) {
      double Sum[3] = {0, 0, 0};
      int32_t Count = 0;
      for (int32_t dr = -h; dr <= h; ++dr)
        for (int32_t dc = -h; dc <= h; ++dc) {
          // The remainder keeps the sign of a negative operand, hence the second step: with 8
          // columns, -1 becomes 7.
          const int32_t cc = ((c + dc) % Cols + Cols) % Cols;
          const TVector3f& P = Copy[At(r + dr, cc)];
          if (IsUnsetPosition(P)) continue;
          Sum[0] += P.X;
          Sum[1] += P.Y;
          Sum[2] += P.Z;
          ++Count;
        }
      if (Count == 0) {
        MarkCell(r, c, TagUnset);
        continue;
      }
      // SetPoint makes the cell valid whatever its tag was, so a gap or removed cell inside the
      // range comes back to life.
      SetPoint(
          r, c,
          {static_cast<float>(Sum[0] / Count), static_cast<float>(Sum[1] / Count), static_cast<float>(Sum[2] / Count)});
    }
}
