#pragma once
// The transform form's undo list: while the user moves a model with the
// "Fixed" and "Free" types, the pose is recorded at most four times a
// second, at most 100 poses, and a pose the model rested at for more than
// 400 ms before the next move is marked, so that one step can jump back to
// where the model stood before the last continuous drag. The form's track
// bar is the position in the list; the list lives only while the form does.

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"

struct TUndoItem {
  TMatrix4x4f Matrix{};
  // Set when the next record came more than 400 ms after this one's check.
  bool Resting = false;
};

class TTransformUndoList {
 public:
  // A counter of Frequency ticks per second; the steady clock in
  // nanoseconds unless a test gives its own.
  using TCounter = std::function<int64_t()>;
  static constexpr int32_t kMaxItems = 100;

  TTransformUndoList();
  explicit TTransformUndoList(TCounter counter, int64_t frequency);

  // The check of one rebuild, given the track bar's Position: at most every
  // 250 ms; drops the redo tail when the user stepped back and moved on;
  // never records the same matrix twice in a row. True when an item was
  // appended: the track bar then ends at the last item.
  bool Snapshot(const TMatrix4x4f& current, int32_t position);

  // The position of the last resting item before Position (item 0 when none
  // rests); -1 when Position is below 2, which leaves it where it is.
  int32_t BackToRestingPoint(int32_t position) const;
  // The position of the next resting item after Position up to Maximum (the
  // maximum when none rests); -1 when Position is at Maximum - 1 or beyond.
  int32_t ForwardToRestingPoint(int32_t position, int32_t maximum) const;

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  const TUndoItem& Item(int32_t index) const { return FItems[static_cast<size_t>(index)]; }
  void Clear() { FItems.clear(); }
  // Starts the 250 ms period anew, as a new form does.
  void ResetClock() { FLastCheck = FCounter(); }

 private:
  std::vector<TUndoItem> FItems;
  TCounter FCounter;
  int64_t FFrequency = 1;
  int64_t FLastCheck = 0;
};
