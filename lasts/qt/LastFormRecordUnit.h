#pragma once
// Tree-file records of the last forms whose data is the form's
// component-state stream followed by a tail of their own (markers, a
// curve), and the OK-pressed flag that tells a form's rebuild it runs for OK.

#include <cstdint>
#include <functional>

#include "features/AssemblyFormUnit.h"
#include "features/wySaveqvmFileUnit.h"

class QWidget;
class TStream;

// The record: the header, the component-state stream, then what WriteTail
// writes; the record's length covers the tail. Read takes only Version, with
// the form's loading flag set around the stream and ReadTail. Both are
// called with the item's form (an item without one is written with its text
// alone).
using TLastFormTailWrite = std::function<void(QWidget& form, TStream& stream)>;
using TLastFormTailRead = std::function<void(QWidget& form, TStream& stream)>;
TTreeFileKindHandler LastFormRecordWithTail(TAssyFeature kind, uint16_t version, TLastFormTailWrite writeTail,
                                            TLastFormTailRead readTail);

// Sets Flag for its own lifetime (a base OK that rebuilds and hides).
class TLastFormOkPressed {
 public:
  explicit TLastFormOkPressed(bool& flag) : FFlag(flag) { FFlag = true; }
  ~TLastFormOkPressed() { FFlag = false; }
  TLastFormOkPressed(const TLastFormOkPressed&) = delete;
  TLastFormOkPressed& operator=(const TLastFormOkPressed&) = delete;

 private:
  bool& FFlag;
};
