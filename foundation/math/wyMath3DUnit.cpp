#include "foundation/math/wyMath3DUnit.h"

void TVector3fClass::Assign(const TPersistent& source) {
  if (const auto* v = dynamic_cast<const TVector3fClass*>(&source)) {
    X = v->X;
    Y = v->Y;
    Z = v->Z;
    return;
  }
  TPersistent::Assign(source);
}
