#pragma once
// The pick record a feature adds for each object it draws for picking.

#include <cstdint>

#include "platform/ObjectRoot.h"

class TKVXOpenGLID : public TObject {
 public:
  TKVXOpenGLID(int32_t tag, int32_t pickId, int32_t subId) : Tag(tag), PickId(pickId), SubId(subId) {}

  // The tag the document gave the feature.
  int32_t Tag;
  // The pick name under which the object was drawn.
  int32_t PickId;
  // A sub-index within the feature; 0 for a whole model.
  int32_t SubId;
};
