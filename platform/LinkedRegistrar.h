#pragma once
// A registration that runs at start wherever its folder's library is linked,
// though nothing refers to the unit it sits in: a higher folder registering
// the service that a lower one asks for through an interface. The static
// libraries would drop such a unit; the build names wbRegistrar_<Name> as a
// symbol every program linking the folder's library must define
// (WB_REGISTRARS_<folder> in cmake/Libraries.cmake), which pulls the unit
// in. In the unit's source file, once, at namespace scope outside any
// unnamed namespace.

#define WB_LINKED_REGISTRAR(Name, ...) \
  extern "C" bool wbRegistrar_##Name;  \
  bool wbRegistrar_##Name = ((__VA_ARGS__), true)
