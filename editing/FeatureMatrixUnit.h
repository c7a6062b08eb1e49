#pragma once
// A feature that holds a rigid placement (the transform features) answers it
// through this, so that other features can take it as a link without knowing
// the feature's class.

#include "foundation/math/wyMath3DTypes.h"

class IFeatureMatrix {
 public:
  virtual void GetMatrix(TMatrix4x4f& M) const = 0;

 protected:
  ~IFeatureMatrix() = default;
};
