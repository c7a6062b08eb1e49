#pragma once
// The transform form's three section views without a window: "Front",
// "Side" and "Top" cut the moved model by its own xy-, yz- and xz-planes and
// show the cuts flat, so that the moved model stays put in each view while
// the reference models move past it. Here: the frames of the views, the
// sketches of the sections, the windows' layout in the 3-D view and the
// motion of a drag in a view.

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/math/wyMath3DTypes.h"
#include "platform/Color.h"

class TSysModel;
class TSysSketch;

enum T2DView : uint8_t { vwFront, vwSide, vwTop };
constexpr int32_t k2DViewCount = 3;

// A view's plane and its 2-D frame: a point P lies at ((P - Origin) . U,
// (P - Origin) . V) in the view; W is the plane's normal.
struct T2DViewFrame {
  TVector3f Origin{}, U{}, V{}, W{};
  TVector3f Normal{};
};

// The frame of a view in the model's own coordinates (for the cached
// sections of the moved model).
T2DViewFrame ModelViewFrame(T2DView view);
// The frame of a view for the model moved by M.
T2DViewFrame PoseViewFrame(T2DView view, const TMatrix4x4f& m);

// An empty sketch of the views' kind: at the origin, 10000 by 10000, blue
// border, grid every 2.
std::unique_ptr<TSysSketch> NewViewSketch();
// Appends the section loops of Model by the frame's plane to Sketch as open
// polylines of the given colour and width, mapped into the frame. Answers
// the number of loops.
int32_t AddSectionPolylines(TSysSketch& sketch, TSysModel& model, const T2DViewFrame& frame, TColor colour,
                            float width);

// The same sketch and sections with each editor's own border, grid and
// line settings.
struct T2DViewSketchStyle {
  TColor Border = 0xFF0000;
  int32_t BorderWidth = 1;
  float GridSpacing = 2;
  TColor GridColour = 0x60A0A0A0;
  bool ShowAxes = true;
};
std::unique_ptr<TSysSketch> NewViewSketch(const T2DViewSketchStyle& style);
struct T2DSectionLineStyle {
  TColor Colour = 0;
  float DrawLineWidth = 1;
  // The band around the centre line (0 none).
  float BandWidth = 0;
  // The sketch area a point must lie in.
  float AreaWidth = 50, AreaHeight = 50;
  bool ThinLine = false;
  bool OutlineOnly = false;
  // Closed section loops drawn closed (else their last side is missing).
  bool CloseLoops = false;
};
int32_t AddSectionPolylines(TSysSketch& sketch, TSysModel& model, const T2DViewFrame& frame,
                            const T2DSectionLineStyle& style);

// Where the three windows go in a view of Width x Height pixels: each
// Side x Side at the top right, one below the other; with the plane lock
// only "Top", at the top.
struct T2DViewRect {
  int32_t Left = 0, Top = 0, Size = 0;
  bool Visible = false;
};
std::array<T2DViewRect, k2DViewCount> Layout2DViews(int32_t width, int32_t height, bool planeLock);

// The pose after a drag in a view from Start to P (points of the view's
// plane): a translation along the view's axes, or with Rotate a turn about
// the view's normal through the model's origin by the angle between them
// seen from the window's origin.
TMatrix4x4f DragIn2DView(T2DView view, const TMatrix4x4f& startMatrix, const TVector3f& start, const TVector3f& p,
                         bool rotate);
