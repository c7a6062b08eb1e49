#pragma once
// Where an inspection's result label (its billboard) goes in the view, in
// window pixels with y upwards: a label at a fixed window place snaps to a
// window edge it comes within 20 pixels of, its leader line leaves from the
// box edge facing away from that window edge (or, unsnapped, from the edge
// whose middle is nearest the anchor), and a drag moves it by the mouse's
// steps. Nothing here draws.

#include <cstdint>

#include "foundation/math/wyMath3DUnit.h"

// How a "Fixed" label was snapped. The first edge found holds: a label
// near both the left and the top edge stays snapped left.
enum TBillboardSnap : int32_t { bsNone = 0, bsLeft = 1, bsTop = 2, bsRight = 3, bsBottom = 4 };

// The stored screen place of a "Fixed" label before it was placed.
constexpr int32_t kBillboardNotPlaced = -10000000;

// The label's location choices ("Location" group).
enum TBillboardLocation : int32_t { blDynamic = 0, blFixed = 1, blReset = 2 };

struct TBillboardCorner {
  int32_t X = 0;
  int32_t Y = 0;
  TBillboardSnap Snap = bsNone;
};

// The lower-left corner of a fixed label stored at (X, Y) whose widest line
// is TextWidthMax and whose lines with their gaps are TextHeightTotal high,
// in a view of ViewWidth x ViewHeight.
TBillboardCorner SnapFixedCorner(int32_t X, int32_t Y, int32_t TextWidthMax, int32_t TextHeightTotal, int32_t ViewWidth,
                                 int32_t ViewHeight);

// The box edges a leader line can leave from, by their middles.
enum TBillboardEdge : int32_t { beLeft = 0, beTop = 1, beRight = 2, beBottom = 3 };
// Corners are lower-left, lower-right, upper-right, upper-left.
TVector3f BillboardEdgeMiddle(TBillboardEdge Edge, const TVector3f Corners[4]);
// The edge the leader leaves from: the one facing away from a snapped-to
// window edge; unsnapped, the edge whose middle is nearest Anchor (left,
// top, right, bottom in turn, a later one winning only when strictly
// nearer).
TBillboardEdge BillboardLeaderEdge(TBillboardSnap Snap, const TVector3f& Anchor, const TVector3f Corners[4]);

// One step of a label drag with the mouse at (X, Y) (y down) that was at
// (LastX, LastY): a "Dynamic" label's offsets or a "Fixed" label's place
// (both y upwards) move by the step. Answers whether the mouse moved; the
// last position becomes (X, Y).
bool BillboardDragStep(TBillboardLocation Location, int32_t X, int32_t Y, int32_t& LastX, int32_t& LastY,
                       int32_t& OffsetX, int32_t& OffsetY, int32_t& ScreenX, int32_t& ScreenY);
