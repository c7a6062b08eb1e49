#pragma once
// The polymorphic root of the system's objects and the base of objects that
// can be assigned from one another. Lists that own objects hold TObject
// pointers and free them through the virtual destructor.

#include <string>

class TClassInfo;

class TObject {
 public:
  TObject() = default;
  virtual ~TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;

  // The class's name as files and messages show it. Classes registered with
  // the class registry answer their registered name; others answer the
  // unqualified C++ class name.
  virtual std::string ClassName() const;

  // The class information of the object's class (platform/Reflection.h).
  // Classes declared with WB_CLASS answer their own; others their nearest
  // declared ancestor's.
  static const TClassInfo& StaticClassInfo();
  virtual const TClassInfo* ClassType() const;
  // True when the object's class is Info's class or descends from it.
  bool InheritsFrom(const TClassInfo& info) const;
};

class TPersistent : public TObject {
 public:
  using inherited = TObject;
  static const TClassInfo& StaticClassInfo();
  const TClassInfo* ClassType() const override;

  // Copies Source into this object. The default asks Source to assign itself
  // (AssignTo) and fails with EConvertError when neither side knows the other.
  virtual void Assign(const TPersistent& source);

 protected:
  virtual void AssignTo(TPersistent& dest) const;
  [[noreturn]] void AssignError(const TObject* source) const;
};
