#pragma once
// The close-holes operation: six ways to repair the open boundaries of the
// model that flows through its place in the tree. Two close every hole (by
// splitting rims along chords, or by cutting corners under angle limits),
// one closes the holes the user clicked, one adds a facet between three
// clicked vertices, and two repair facet orientation by clicking: one facet
// turned over, or every facet connected to the clicked one turned to agree
// with it.
//
// The form that is the feature fills the settings and passes the view's
// pick rays; the flips of the last two modes live in the output only.

#include <cstdint>

#include "foundation/math/wyMath3DTypes.h"
#include "meshops/wyCloseHolesComponentA.h"
#include "model/selection/voSelectionComponentA.h"
#include "tools/kuCloseHolesComponentA.h"
#include "tools/wyConnectSelectedComponentA.h"

class TGauge;
class TSysFacet;
class TSysModel;

struct TCloseHolesSettings {
  // 0 all (best split), 1 all (best local angle), 2 clicked boundaries,
  // 3 three clicked vertices, 4 turn one facet, 5 orient a connected part.
  int32_t Mode = 1;
  // Degrees.
  double Angle1 = 89.9;
  double Angle2 = 120;
  bool LinkToOthers = true;
  int32_t MaxBoundarySize = 20;
};

class TOCloseHolesOperation {
 public:
  TOCloseHolesOperation();

  // The rebuild's work on Output (Input may be nil): the component of the
  // mode runs and the normals are recomputed. Hidden: the rebuild comes from
  // the tree, so the loops and the clicked items are found again on Output.
  // Raises "cannot rebuild ..." when a component fails.
  void Run(TSysModel& output, TSysModel* input, TGauge* gauge, bool hidden);
  // Output becomes a copy of Input with fresh links, every flip and
  // connection dropped; in modes 1 and 2 its loops are found and shown
  // (answered; -1 in the other modes), in modes 2 and 3 the clicks are
  // replayed.
  int32_t RefreshMode(TSysModel& input, TSysModel& output);
  // A left click's ray in modes 2 to 5 (Unselect: Ctrl held in modes 2 and
  // 3); true when the output changed or a click was recorded.
  bool Click(TSysModel& output, const TVector3f& origin, const TVector3f& direction, bool unselect);

  // The facet turned over: negated normal, corners 0 and 1 exchanged.
  static void FlipFacet(TSysFacet& facet);
  // Every facet connected to Start through shared sides is turned to agree
  // with Start; answers how many were turned. Needs the links. Walks on a
  // stack of its own, so parts of any size are fine.
  static int32_t OrientConnected(TSysModel& model, TSysFacet& start);

  TCloseHolesSettings Settings;
  TkuCloseHolesComponentA kuCloseHolesComponentA1;
  TwyCloseHolesComponentA wyCloseHolesComponentA1;
  TwyConnectSelectedComponentA wyConnectSelectedComponentA1;
  // The clicked boundaries (mode 2) or vertices (mode 3), replayable.
  TvoSelectionComponentA voSelectionComponentA1;
};
