#pragma once
// What the last forms share: the last editions' numbers, the user level
// that shows their compact panels, the "Brenmark_" texts and the place of a
// compact panel's form beside the document's 3-D view (left edge 60 pixels
// right of the view's left edge, bottom edge 30 pixels below its bottom).

#include <cstdint>
#include <string>

#include "foundation/math/wyMath3DTypes.h"

class QWidget;
class TColorMapForm;
class TAssemblyForm;
class TSysModel;
class TssaClosestSelection;
class TvoSelectionComponentA;

constexpr int32_t kLastScanEdition = 7;
constexpr int32_t kLastModellingEdition = 8;

// The running edition and whether the preferences hold "Normal User".
int32_t LastFormEdition();
bool LastFormNormalUser();

// The document's language text under "Brenmark_" + English (the English
// text without a document).
std::string BrenmarkText(TAssemblyForm* document, const std::string& english);
void RegisterBrenmarkText(TAssemblyForm* document, const std::string& english, const std::string& filter);

// Moves Form beside the view of the document's window; nothing when the
// document has no window.
void PlaceLastFormPanel(QWidget& form, TAssemblyForm* document);

// A last form's difference colours on Output: shown (vertex colours
// VertexColours, the colour map's scheme 3 and its window) or hidden (the
// plain colours, scheme 1, the window hidden); without an output the window
// only hides.
void ShowLastDifferenceColours(TColorMapForm& map, TSysModel* output, bool show, bool autoRange, uint8_t vertexColours,
                               uint8_t plainColours);

// The selection balls of the last forms: Closest operations of a selection
// component, each a ray and the surface point it hit.

// The ball's ray and hit; nil beyond the count or for another kind.
TssaClosestSelection* LastBall(const TvoSelectionComponentA& balls, int32_t index);
// Runs the component on Model (nothing copied into it) and deletes every
// ball whose ray missed.
void RefreshLastBalls(TvoSelectionComponentA& balls, TSysModel* model);
// The ball whose hit point lies nearest to the ray's line, with a squared
// distance below MaxSqr; -1 when none.
int32_t NearestLastBall(const TvoSelectionComponentA& balls, const TVector3f& origin, const TVector3f& direction,
                        float maxSqr);
// Where the ray first meets the model's facets; false when it misses.
bool LastRayHit(TSysModel* model, const TVector3f& origin, const TVector3f& direction, TVector3f& hit);
// The ray shifted by Offset cast on the model: on a hit the ball takes the
// shifted ray and the hit; false (the ball kept) on a miss.
bool DragLastBall(TvoSelectionComponentA& balls, int32_t index, TSysModel* model, const TVector3f& origin,
                  const TVector3f& direction, const TVector3f& offset);
