#pragma once
// Meshing of a point cloud by an advancing front: from a seed triangle near
// the line of sight (or from the open boundaries of facets already there)
// the front is walked round, and each front edge gets the best third point
// among its end points' neighbours, guided by the points' scan normals. The
// caller owns the object, prepares it once and steps it until a step answers
// false.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/ClassIdentity.h"

class TGauge;
template <class T>
class TPropertyTable;

// The neighbours of one point that is not closed, and the front nodes that
// hold it.
class TwyVertexTriangulateData {
 public:
  std::vector<TSysVertex*> Neighbours;
  std::vector<TSysVertexPtr*> FrontNodes;
};

class TwyTriangulateComponentB : public TPersistent {
  WB_CLASS(TwyTriangulateComponentB, TPersistent)
  TwyTriangulateComponentB();
  ~TwyTriangulateComponentB() override;
  TwyTriangulateComponentB(const TwyTriangulateComponentB&) = delete;
  TwyTriangulateComponentB& operator=(const TwyTriangulateComponentB&) = delete;

  // Point flags.
  static constexpr uint32_t kOnFront = 0x02;
  static constexpr uint32_t kClosed = 0x04;
  static constexpr uint32_t kClassified = 0x40;
  // The state of a front node that is no longer worked on.
  static constexpr int32_t kNodeClosed = -1;

  // Classifies the facets already there, makes the front of their open
  // boundaries and the points' neighbour lists. Raises Exception "The point
  // cloud holds a point with an invalid coordinate." for a NaN or infinite
  // coordinate, before anything in the model changes.
  void Prepare(TSysModel& Model, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo);
  // Makes the seed triangle when the front is empty. False, after the message
  // kNoStartText through the message sink (unless ShowStartFailure is off),
  // when there is no seed point or it has fewer than two neighbours.
  bool Start(TSysModel& Model);
  static constexpr const char* kNoStartText = "Not enough staring vertices";
  // Off for a caller that reports a failed start itself, such as a rebuild
  // that nobody watches and that must not wait for an answer.
  bool ShowStartFailure = true;
  // Works on the current front edge; false when the front is exhausted or
  // has stalled.
  bool Step(TSysModel& Model);
  // The apex for the front edge from FrontNode to its successor, whose facet
  // is Facet; nil when no candidate scores below 1000. Every examined
  // candidate's Value records its outcome: -1 closed, -2 scan normal, -3
  // behind the edge, -4 on the edge's line, -5 / -6 beyond the neighbouring
  // front edge at the start / end, -7 a front point too flat to the edge,
  // -8 scored 1000 or more, otherwise its score.
  TSysVertex* BestThirdPoint(TSysVertexPtr* FrontNode, TSysFacet* Facet, float& Score);

  float MaxVertexDist = 1.5f;
  bool UseScanNormals = true;
  float ScanNormalDotThreshold = 0;

  TVector3f ViewDirection{0, -1, 0};
  TVector3f EyePoint{0, 1000, 0};
  // Ring of front nodes; a node's Tag is its state (kNodeClosed, or a
  // failure counter raised by 2 per failed attempt).
  TSysEdgeVertexPtrList Front;
  TSysVertexPtr* Current = nullptr;
  int32_t StallCounter = 0;

  TwyVertexTriangulateData* DataOf(const TSysVertex* V) const;

  static void DeclareProperties(TPropertyTable<TwyTriangulateComponentB>& p);

 private:
  TSysVertexPtr* InsertNode(TSysVertexPtr* After, TSysVertex* V);
  TSysVertexPtr* AppendNode(TSysVertex* V);
  void DeleteNode(TSysVertexPtr* Node);
  void CloseVertex(TSysVertex* V);
  TSysFacet* AddFrontFacet(TSysModel& Model, TSysVertex* A, TSysVertex* Apex, TSysVertex* B);

  std::unordered_map<const TSysVertex*, std::unique_ptr<TwyVertexTriangulateData>> data_;
  TSysFacet* seed_ = nullptr;
};
