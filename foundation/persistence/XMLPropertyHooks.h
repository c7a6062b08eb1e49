#pragma once
// The hooks through which a persistent class writes and reads what is no
// published property (foundation/persistence/niPropertyUnit.h has the
// property files and the typed helpers). pugixml's node is only named here.

namespace pugi {
class xml_node;
}

// The hooks that a persistent class may override. WriteToXML runs after the
// published properties have been written into the object's element,
// ReadFromXML after they have been read from it.
class IXMLPropertyHooks {
 public:
  virtual ~IXMLPropertyHooks() = default;
  virtual void WriteToXML(pugi::xml_node node) const;
  virtual void ReadFromXML(pugi::xml_node node);
};
