#pragma once
// The hooks through which a persistent class writes and reads what is no
// published property (foundation/persistence/niPropertyUnit.h has the
// property files and the typed helpers). pugixml's node is only named here.

namespace pugi {
class xml_node;
}
class TObject;
class TClassInfo;

// The hooks that a persistent class may override. WriteToXML runs after the
// published properties have been written into the object's element,
// ReadFromXML after they have been read from it.
class IXMLPropertyHooks {
 public:
  virtual ~IXMLPropertyHooks() = default;
  virtual void WriteToXML(pugi::xml_node node) const;
  virtual void ReadFromXML(pugi::xml_node node);
};

// The same hooks for a class that does without the interface: a record made
// by the million (the mesh vertex) would pay a second virtual table pointer
// in every instance. Registered once for the class, they serve it and its
// descendants; an object that has the interface uses that.
struct TXMLPropertyHookFunctions {
  void (*Write)(const TObject& Obj, pugi::xml_node Node);
  void (*Read)(TObject& Obj, pugi::xml_node Node);
};
void RegisterXMLPropertyHooks(const TClassInfo& Class, TXMLPropertyHookFunctions Hooks);
