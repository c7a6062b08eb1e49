#pragma once
// Small shared services around scan points and object lists: removing and
// sorting scan points by quality, turning a model's scan-data cloud into
// plain vertices, thinning a vertex list, reading a raw file of point
// triples, indenting XML while it is written, freeing lists of objects and
// copying point lists, and where a measurement line's label goes.

#include <cstdint>
#include <string>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/PointerList.h"

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

class TSysModel;
class TSysVertexList;

// Deletes every vertex whose scan data (plain or extended) has a quality
// below Threshold, keeping its neighbours; vertices without scan data stay.
// Then the model's scan-data cloud, when it has one, keeps only its points
// of quality 30 and above, whatever Threshold is.
void RemoveLowQualityPoints(TSysModel& Model, int32_t Threshold);
// Appends a vertex with scan data (the point's normal, its quality as the
// value) for each point of the model's first scan-data cloud, in order, and
// deletes the cloud; nothing without one.
void ConvertScanDataPointCloudToVertices(TSysModel& Model);
// Copies each vertex with data into Good when it is scan data whose quality
// rounds to exactly 30, else into Other; vertices without data are skipped.
void SplitVerticesByQuality(TSysVertexList& Good, TSysVertexList& Other, TSysModel& Model);
// The same split under the name the scan processing knows it by.
inline void SplitByStereoQuality(TSysVertexList& StereoList, TSysVertexList& OtherList, TSysModel& Model) {
  SplitVerticesByQuality(StereoList, OtherList, Model);
}
// Keeps about Target evenly spaced vertices, the first among them; nothing
// when the list holds no more than Target. Uses the 0x40 mark.
void ThinVertexList(TSysVertexList& List, int32_t Target);
// Adds a vertex for each little-endian float triple from byte Offset on,
// while the read position is at most the file size less TailBytes and a
// whole triple remains. EFOpenError when the file cannot be read.
void ReadRawPointFile(int32_t Offset, int32_t TailBytes, TSysVertexList& Vertices, const std::string& FileName);
// Appends to Node the text nodes "\r", "\n" and one "\t" per ancestor of
// Node plus one, so that what is added after them starts indented. Nothing
// for a nil node.
void IndentXMLNode(pugi::xml_document& Doc, pugi::xml_node Node);

// Object lists whose items the caller owns.
template <class T>
void FreeListItems(TPointerList<T>*& List, bool FreeList) {
  if (List == nullptr) return;
  for (T* item : *List) delete item;
  List->Clear();
  if (FreeList) {
    delete List;
    List = nullptr;
  }
}
template <class T>
void FreeListAndItems(TPointerList<T>* List) {
  FreeListItems(List, /*FreeList=*/true);
}
template <class T>
void ClearOrCreateList(TPointerList<T>*& List) {
  if (List == nullptr)
    List = new TPointerList<T>();
  else
    FreeListItems(List, /*FreeList=*/false);
}
class TSysVertex;
// Appends to Dest a new vertex at the position of each Source vertex; Dest
// owns them.
void AppendVertexCopies(TPointerList<TSysVertex>& Dest, const TPointerList<TSysVertex>& Source);

// Where DrawDimensionLine puts the label of the line A-B for a text of W x H
// pixels: Mode 0 beside the midpoint, 1 and 2 beside an end; (0, 0) for
// another mode. Screen points are (Nint(Scale (x - Origin.x)),
// -Nint(Scale (y - Origin.y))), Nint rounding halves to even.
void DimensionTextPosition(const TVector3f& A, const TVector3f& B, float Scale, const TVector2f& Origin, int32_t Mode,
                           int32_t W, int32_t H, int32_t& X, int32_t& Y);
void DimensionScreenPoint(const TVector3f& P, float Scale, const TVector2f& Origin, int32_t& X, int32_t& Y);

// The vent tools' contour entry point (contour points, a mode, the model, a
// factor and N). It has no defined result: it leaves the contour as it is.
void RefineVentContour(TPointerList<TVector3fClass>& Points, int32_t Mode, TSysModel* Model, float Factor, int32_t N);
