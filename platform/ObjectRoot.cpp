/*
 * Gives objects their class name and class information, and carries out assignment between them.
 * Assign asks the source's AssignTo, whose default calls the target's AssignError, so a pair in
 * which neither class overrides its half ends in an EConvertError naming both classes.
 */
#include "platform/ObjectRoot.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/Exceptions.h"
#include "platform/Reflection.h"

std::string TObject::ClassName() const {
  const TClassInfo* info = ClassType();
  // ClassType may answer an ancestor's information, so the registered name counts only when the
  // exact type matches.
  if (info && info->TypeId() == typeid(*this)) return info->Name();
  const char* mangled = typeid(*this).name();
  int status = 0;
  // The demangler allocates with malloc, hence free as the deleter.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  // Drops the qualification: "a::B" becomes "B".
  size_t colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

void TPersistent::Assign(const TPersistent& source) { source.AssignTo(*this); }

void TPersistent::AssignTo(TPersistent& dest) const { dest.AssignError(this); }

void TPersistent::AssignError(const TObject* source) const {
  std::string from = source ? source->ClassName() : std::string("nil");
  throw EConvertError("Cannot assign a " + from + " to a " + ClassName());
}

const TClassInfo& TObject::StaticClassInfo() {
  static const TClassInfo info("TObject", typeid(TObject), nullptr, reflection_detail::FactoryOf<TObject>(), nullptr);
  return info;
}

const TClassInfo* TObject::ClassType() const { return &TObject::StaticClassInfo(); }

bool TObject::InheritsFrom(const TClassInfo& info) const {
  const TClassInfo* own = ClassType();
  return own && own->InheritsFrom(info);
}

WB_REGISTER_CLASS(TPersistent);
const TClassInfo* TPersistent::ClassType() const { return &TPersistent::StaticClassInfo(); }
[[maybe_unused]] static const bool wbRegistered_TObject = RegisterClassInfo(TObject::StaticClassInfo());
