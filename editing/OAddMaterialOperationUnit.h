#pragma once
// The add/remove-material editor without its window: the strokes the user
// sculpts with (each a stored pick ray with its parameter record), their
// capture from the mouse at most every 0.01 s, applying, replaying, undoing
// and redoing them by drag, the distance colouring of the result against
// the input, the fictive offset that collects per-vertex amounts and
// applies them as one offset at OK, and the strokes' part of the tree file.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "model/selection/voSelectionComponentA.h"

class TivAddRemoveMaterialComponentA;
class TStream;
class TSysModel;
class TwyDifferenceMapComponentA;

// One stroke's parameters; Amplitude is negative for a removing stroke.
// Persistent, so that features keep a list of them in their XML form; the
// older form's tree-file record stays its own 16-byte layout.
class TAddMaterialPars : public TVirtualPersistent {
  WB_CLASS(TAddMaterialPars, TVirtualPersistent)
 public:
  // Copies all seven from another TAddMaterialPars; other sources are
  // ignored.
  void Assign(const TPersistent& Source) override;

  float Radius = 0;
  float Amplitude = 0;
  bool SplitLargeTriangles = false;
  bool RemoveSlicers = false;
  bool RelativeMove = true;
  bool Smooth = true;
  float DestinationOffset = 0;

  static void DeclareProperties(TPropertyTable<TAddMaterialPars>& p) {
    WB_FIELD(Radius);
    WB_FIELD(Amplitude);
    WB_FIELD(SplitLargeTriangles);
    WB_FIELD(RemoveSlicers);
    WB_FIELD(RelativeMove);
    WB_FIELD(Smooth);
    WB_FIELD(DestinationOffset);
  }
};

// Hung on the last operation of a stroke: it closes the group one undo
// removes.
class TSelectionAddRemoveData : public TssaSelectionGenericData {
  WB_CLASS(TSelectionAddRemoveData, TssaSelectionGenericData)
  std::unique_ptr<TssaSelectionGenericData> Clone() const override;
  void Assign(const TPersistent& Source) override;
  bool StrokeEnd = true;
};

// Sets Sculpt up for one sample with Params around Hit's point, pushing
// along its facet's normal, every facet of the patch counting whatever its
// direction. Hit must have found a facet.
void SetUpAddMaterialSample(TivAddRemoveMaterialComponentA& sculpt, const TAddMaterialPars& params,
                            const TssaClosestSelection& hit, float maxEdgeLength, bool fictiveOffset);

// The form's controls the editor reads.
struct TAddMaterialControls {
  float Radius = 4.0f;
  float Amplitude = 0.05f;
  bool Add = true;
  bool SplitLargeTriangles = true;
  bool RemoveSlivers = true;
  bool Smooth = true;
  bool RelativeMove = false;
  bool FictiveOffset = false;
  float DestinationOffset = 0.5f;
  bool DiffMapEnabled = true;
  bool Detailed = true;
  float AcceptDist = 0.1f;
  float MaxDist = 1.0f;
  float LimitDist = 2.0f;
};

// The radius a size track bar position stands for (2, 4, 6 mm), the
// amplitude of the compact panel's amplitude bar (0.1, 0.15, 0.2 mm), and
// the positions that show a radius or an amplitude.
float RadiusOfTrackPosition(int32_t position);
float AmplitudeOfTrackPosition(int32_t position);
int32_t TrackPositionOfRadius(float radius);
int32_t TrackPositionOfAmplitude(float amplitude);

class TOAddMaterialOperation {
 public:
  // Seconds of a steady clock; tests set their own.
  using TClock = std::function<double()>;
  static constexpr double kStrokeInterval = 0.01;
  static constexpr uint8_t kDisplayPlain = 1;
  static constexpr uint8_t kDisplayVertexColours = 4;

  TOAddMaterialOperation();
  ~TOAddMaterialOperation();
  TOAddMaterialOperation(const TOAddMaterialOperation&) = delete;
  TOAddMaterialOperation& operator=(const TOAddMaterialOperation&) = delete;

  // The models the editor works on: the output is sculpted in place, the
  // input is where every replay starts from. Either may be nil.
  void Bind(TSysModel* input, TSysModel* output);

  // Mouse handling: a left-button press adds a stroke; a move with the
  // button held adds one when more than kStrokeInterval passed since the
  // last; any release colours the result and closes the drag's group.
  void MouseDown(const TVector3f& origin, const TVector3f& direction);
  void MouseMove(const TVector3f& origin, const TVector3f& direction);
  void MouseUp();
  // A stroke along the pick ray: recorded with the controls' parameters
  // and applied at once (a ray that misses changes nothing); anything that
  // could have been redone is dropped.
  void AddStroke(const TVector3f& origin, const TVector3f& direction);
  // The mean value of the output facet under the ray, "%2.2f", or "0.00".
  std::string MaterialHeight(const TVector3f& origin, const TVector3f& direction);

  // Before a replay: colours, values and amounts cleared, links built, the
  // split length taken from the output's edges, the distance map set up.
  void Prepare();
  void PlayAll();
  void PlayNext();
  // Output back to the input, strokes kept.
  void Restart();
  // Every stroke and redo stroke dropped, output back to the input.
  void Clear();
  // One drag back / forth; false when there was nothing to move.
  bool Undo();
  bool Redo();

  // The whole rebuild of the output from the input: replays the strokes
  // and, hidden with the fictive offset, applies the amounts. A failure
  // leaves the output a copy of the input and passes the exception on.
  void Rebuild(bool visible);
  // OK: with the fictive offset the output is offset by each vertex's
  // amount and triangulated anew. Raises the offset chain's failure.
  void Ok();
  // The distance map of the output against the input (or the amounts with
  // the fictive offset) into the vertices' values.
  void UpdateValues();

  // The tree-file part after the controls: the strokes' selection stream,
  // then one 16-byte record per stroke.
  void WriteStrokes(TStream& stream) const;
  // Versions 3 to 5 at the stream's position; versions 1 and 2 with Start
  // the position of the record's own data (the controls they hold go to
  // Controls). Raises EReadError for data cut off or corrupt.
  void ReadStrokes(TStream& stream, int32_t version, int64_t start);

  bool Empty() const;
  int32_t StrokeCount() const;
  int32_t RedoCount() const;
  const TAddMaterialPars& Params(int32_t index) const { return FParams.at(static_cast<size_t>(index)); }
  TvoSelectionComponentA& Strokes() { return *FStrokes; }
  TwyDifferenceMapComponentA& DifferenceMap() { return *FDifferenceMap; }

  TAddMaterialControls Controls;
  TClock Clock;
  bool Changed = false;
  bool ApplyEnabled = true;
  bool UndoVisible = false;
  bool RedoVisible = false;
  int32_t ReplayIndex = 0;
  float SplitLength = 3.0f;

 private:
  void ApplyStroke(TssaSelectionPtr& stroke, const TAddMaterialPars& params);
  // The ray's hit on the output as it now is.
  void FindHit(TssaClosestSelection& data) const;
  void RestoreInput();
  void DropRedo();
  // Moves the last stroke with its record from one list to the other.
  static void MoveLast(TvoSelectionComponentA& from, std::vector<TAddMaterialPars>& fromParams,
                       TvoSelectionComponentA& to, std::vector<TAddMaterialPars>& toParams);
  void ApplyDisplayMode();

  TSysModel* FInput = nullptr;
  TSysModel* FOutput = nullptr;
  double FLastStrokeTime = 0;
  std::unique_ptr<TvoSelectionComponentA> FStrokes;
  std::unique_ptr<TvoSelectionComponentA> FRedoStrokes;
  std::vector<TAddMaterialPars> FParams;
  std::vector<TAddMaterialPars> FRedoParams;
  std::unique_ptr<TivAddRemoveMaterialComponentA> FSculpt;
  std::unique_ptr<TwyDifferenceMapComponentA> FDifferenceMap;
};
