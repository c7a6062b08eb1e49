#pragma once
// The root of the feature objects; it adds nothing to the persistent base.

#include "platform/Reflection.h"

class TBaseFeature : public TPersistent {
  WB_CLASS(TBaseFeature, TPersistent)
};
