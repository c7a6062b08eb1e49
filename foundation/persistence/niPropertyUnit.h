#pragma once
// Persistent objects and XML property files. An object is saved by walking
// the published properties of its class (platform/Reflection.h) and writing
// each as an element; reading walks the elements and sets the properties by
// name. Nested objects are created by their registered class name. Values
// that are no published property are written and read by a class's hooks
// WriteToXML and ReadFromXML with the typed helpers below.
//
// File layout: root element (the file class's identifier) with a "version"
// attribute, holding one "Object" named "MainObject"; "Object" elements carry
// "name" and "type" and hold "Property" (name, value), nested "Object", and
// the hooks' "List", "Vector", "Matrix4x4" and "String" elements.
//
// With the Utf8 option texts are stored double-encoded: the UTF-8 bytes of
// the text, each taken as one Windows-1252 character. Without it texts are
// stored as they are.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/containers/CustomObjectList.h"
#include "foundation/persistence/XMLPropertyHooks.h"
#include "platform/ObjectRoot.h"
#include "platform/Reflection.h"
#include "platform/Variant.h"

class TStream;
struct TVector3f;
struct TMatrix4x4f;

// The root of persistent objects. Descendants construct themselves completely
// in their default constructor, because the reader creates them through it.
class TVirtualPersistent : public TPersistent, public IXMLPropertyHooks {
  WB_CLASS(TVirtualPersistent, TPersistent)
  // Copies the readable, non-object published properties that both classes
  // have: all of this class's when Source is of this class or a descendant,
  // all of Source's when this class descends from Source's. Anything else
  // goes to the inherited assignment, which refuses it.
  void Assign(const TPersistent& source) override;
};

// A persistent list of persistent objects. It does not own its items: the
// holder frees them (FreeItems). Its items are saved as the "List" "Items".
class TVirtualCustomObjectList : public TObject, public TCustomObjectList, public IXMLPropertyHooks {
  WB_CLASS(TVirtualCustomObjectList, TObject)
  TVirtualCustomObjectList() : TCustomObjectList(/*ownsObjects=*/false) {}
  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;
};

// An object that is the root of one file.
class TniProp_XMLFileObject : public TVirtualPersistent {  // NOLINT(readability-identifier-naming)
  WB_CLASS(TniProp_XMLFileObject, TVirtualPersistent)
  // The root element's name and the version text the file must carry.
  virtual std::string GetFileIdentifier() const = 0;
  virtual std::string GetFileVersion() const = 0;
  virtual void LoadFromFile(const std::string& fileName);
  // A ".VXM" file is a zip container whose first entry is the document; any
  // other file is read whole. An empty Password means the configured
  // container password.
  virtual void LoadFromArchive(const std::string& fileName, const std::string& password);
  virtual void LoadFromStream(TStream& stream);
  void SaveToFile(const std::string& fileName) const;
};

// ---------------------------------------------------------------------------
// Whole documents

// Writes Obj as the "MainObject" below the root Identifier, replacing the file.
void SaveObjectToXMLFile(const std::string& fileName, const TObject* obj, const std::string& identifier,
                         const std::string& version, bool utf8);
// Reads a file into the existing Obj, whose class must be the one the file
// names; "Object to read is nil" when Obj is nil.
void ReadObjectFromXMLFile(const std::string& fileName, TObject* obj, const std::string& identifier,
                           const std::string& version, bool utf8);
void ReadObjectFromXMLStream(TStream& stream, TObject* obj, const std::string& identifier, const std::string& version,
                             bool utf8);
// Reads a file into Obj when it is set, otherwise into a new object of the
// registered class that the file names.
void LoadObjectFromXMLFile(const std::string& fileName, std::unique_ptr<TObject>& obj, const std::string& identifier,
                           const std::string& version, bool utf8);
void LoadObjectFromXMLStream(TStream& stream, std::unique_ptr<TObject>& obj, const std::string& identifier,
                             const std::string& version, bool utf8);
// The same for document text in memory.
void LoadObjectFromXMLText(const std::string& text, TObject* existing, std::unique_ptr<TObject>* created,
                           const std::string& identifier, const std::string& version, bool utf8);

// ---------------------------------------------------------------------------
// Objects and properties

void WritePublishedProperties(const TObject* obj, pugi::xml_node node, bool utf8);
void WritePropertyToXML(const TObject& obj, const TPropInfo& prop, pugi::xml_node node, bool utf8);
void ReadPublishedProperties(TObject& obj, pugi::xml_node node, bool utf8);
void ReadPropertyFromXML(TObject& obj, pugi::xml_node node, const TPropInfo& prop, bool utf8);

// Adds an "Object" element (named when Name is not empty) holding Obj.
pugi::xml_node XMLWriteObject(pugi::xml_node node, const std::string& name, const TObject* obj, bool utf8);
// Reads an "Object" element into a new object of BaseClass or a registered
// descendant; "nil" gives nullptr.
std::unique_ptr<TObject> XMLReadNewObject(pugi::xml_node node, const TClassInfo& baseClass, bool utf8);
// Reads an "Object" element into an existing object of exactly the named class.
void XMLReadExistingObject(pugi::xml_node node, TObject* obj, const TClassInfo& baseClass, bool utf8);
// Reads the child named Name into the existing Obj; nothing when absent.
void XMLReadObjectInto(pugi::xml_node node, const std::string& name, TObject* obj, const TClassInfo& baseClass,
                       bool utf8);
// The first child of Node whose "name" attribute is Name; empty when none.
pugi::xml_node XMLFindNamedChild(pugi::xml_node node, const std::string& name);

// A "List" of unnamed "Object" elements, one per item ("nil" for empty slots).
void XMLWriteObjectList(pugi::xml_node node, const std::string& name, const TCustomObjectList& list, bool utf8);
// Replaces the items by those of the child "List" named Name; nothing when
// there is none. The old items are freed, also when the list does not own them.
void XMLReadObjectList(pugi::xml_node node, const std::string& name, TCustomObjectList& list,
                       const TClassInfo& baseClass, bool utf8);

void XMLWriteVector3f(pugi::xml_node node, const std::string& name, const TVector3f& v);
void XMLReadVector3f(pugi::xml_node node, const std::string& name, TVector3f& v);
// 4 x 4 matrices as the attributes m00 ... m33 (row, column).
void XMLWriteMatrix4x4(pugi::xml_node node, const std::string& name, const float (&m)[4][4]);
// False when no child is named Name (M unchanged).
bool XMLReadMatrix4x4(pugi::xml_node node, const std::string& name, float (&m)[4][4]);
void XMLWriteMatrix4x4f(pugi::xml_node node, const std::string& name, const TMatrix4x4f& m);
// Leaves M unchanged when no child is named Name.
void XMLReadMatrix4x4f(pugi::xml_node node, const std::string& name, TMatrix4x4f& m);
void XMLWriteWideString(pugi::xml_node node, const std::string& name, const std::string& s, bool utf8);
void XMLReadWideString(pugi::xml_node node, const std::string& name, std::string& s, bool utf8);

// The float text of property files: general form with up to 15 digits of the
// value widened to extended ("0.1" in single precision is 0.100000001490116).
std::string FloatToXMLStr(long double x);
// True when the whole text is a number ("." separator only).
bool XMLStrToDouble(const std::string& s, double& d);
bool XMLStrToSingle(const std::string& s, float& f);

// ---------------------------------------------------------------------------
// Reflection helpers

size_t GetClassPropCount(const TClassInfo* cls);
size_t GetObjectPropCount(const TObject* obj);
const TPropInfo* GetClassPropInfo(const TClassInfo* cls, size_t index);
const TPropInfo* GetObjectPropInfo(const TObject* obj, size_t index);
// Exact, case-sensitive names.
const TPropInfo* FindClassPropInfo(const TClassInfo* cls, const std::string& name);
const TPropInfo* FindObjectPropInfo(const TObject* obj, const std::string& name);

// The text form of a property; false for kinds without one or when the
// accessor raises.
bool GetPropValueText(const TObject& obj, const TPropInfo& prop, std::string& text);
bool SetPropValueText(TObject& obj, const TPropInfo& prop, const std::string& text, bool utf8);
// Variants: integers, Booleans, other enumerations by name, floats as
// doubles (date-times as dates), texts and sets as strings.
bool GetPropValueVariant(const TObject& obj, const TPropInfo& prop, TVariant& value);
bool SetPropValueVariant(TObject& obj, const TPropInfo& prop, const TVariant& value, bool utf8);
bool GetPropertyAsVariant(const TObject& obj, const std::string& name, TVariant& value);
bool SetPropertyFromVariant(TObject& obj, const std::string& name, const TVariant& value);
bool GetPropertyAsVariantAndType(const TObject& obj, const std::string& name, TVariant& value, std::string& typeName);
// As above; failures raise "Unable to get/set value for property "<name>" of class "<class>"".
TVariant GetPropertyValue(const TObject& obj, const std::string& name);
void SetPropertyValue(TObject& obj, const std::string& name, const TVariant& value);

// The object held by a class-typed property; false for other kinds.
bool GetObjectPropValue(const TObject& obj, const TPropInfo& prop, TObject*& value);
bool GetObjectPropertyByName(const TObject& obj, const std::string& name, TObject*& value);
// Stores an object in a class-typed property (which takes it); raises
// "Property <name> does not have a set method" for a read-only one.
bool SetObjectPropValue(TObject& obj, const TPropInfo& prop, std::unique_ptr<TObject> value);
bool SetObjectPropertyByName(TObject& obj, const std::string& name, std::unique_ptr<TObject> value);
// The declared class of a class-typed property; raises "Property <name> is
// not of object type" for other kinds.
const TClassInfo& GetPropClassType(const TPropInfo& prop);
const TClassInfo& FindPropClassType(const TClassInfo& cls, const std::string& name);
// Readable, non-object published properties in declaration order.
std::vector<std::string> GetAssignablePropertyNames(const TClassInfo& cls);
