#pragma once
// The class identity part of the reflection layer: WB_CLASS gives a class
// its name, its base and its class information. A header that only declares
// such classes needs this; the property tables, the class registry and
// WB_REGISTER_CLASS are in platform/Reflection.h, which the class's source
// file and the code that walks properties include.

#include "platform/ObjectRoot.h"

// In the class body, first: names the class and its base and gives it class
// information. Leaves the access at public.
#define WB_CLASS(Name, Base)                  \
 public:                                      \
  using Self = Name;                          \
  using inherited = Base;                     \
  static const TClassInfo& StaticClassInfo(); \
  const TClassInfo* ClassType() const override { return &Name::StaticClassInfo(); }
