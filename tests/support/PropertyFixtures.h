#pragma once
// Persistent classes with a published property of every kind and hooks that
// add a vector, a matrix and a string: what the property-file tests and the
// property-file fuzz target read and write. The including file registers the
// classes (WB_REGISTER_CLASS).

#include <cstdint>
#include <memory>
#include <string>

#include <pugixml.hpp>

#include "foundation/math/wyMath3DUnit.h"
#include "foundation/persistence/niPropertyUnit.h"

namespace {

// Lists within lists do not own their items; whoever holds the outer list
// frees them all.
void FreeNestedLists(TCustomObjectList& list) {
  for (TObject* item : list)
    if (auto* inner = dynamic_cast<TVirtualCustomObjectList*>(item)) FreeNestedLists(*inner);
  list.FreeItems();
}

WB_ENUM(TPropColour, uint8_t, pcRed, pcGreen, pcBlue);

class TPropChild : public TVirtualPersistent {
  WB_CLASS(TPropChild, TVirtualPersistent)
  int32_t Tag = 0;
  std::string Label;
  static void DeclareProperties(TPropertyTable<TPropChild>& p) {
    WB_FIELD(Tag);
    WB_FIELD(Label);
  }
};

class TPropChildSpecial : public TPropChild {
  WB_CLASS(TPropChildSpecial, TPropChild)
  double Extra = 0;
  static void DeclareProperties(TPropertyTable<TPropChildSpecial>& p) { WB_FIELD(Extra); }
};

// A property of every kind, and hooks that add a vector, a matrix and a string.
class TPropEverything : public TniProp_XMLFileObject {
  WB_CLASS(TPropEverything, TniProp_XMLFileObject)
  int32_t Int = 0;
  uint8_t Small = 0;
  int64_t Big = 0;
  char Letter = 'a';
  bool Flag = false;
  TPropColour Colour = pcRed;
  TSet<TPropColour> Colours;
  float Single = 0;
  double Double = 0;
  long double Extended = 0;
  TDateTime When;
  std::string Wide;
  std::string Ansi;
  TVariant Any;
  std::unique_ptr<TPropChild> Child;
  std::unique_ptr<TPropChild> Empty;
  std::unique_ptr<TVirtualCustomObjectList> Items = std::make_unique<TVirtualCustomObjectList>();
  TVector3f Position;
  float Matrix[4][4] = {};
  std::string Note;

  ~TPropEverything() override { FreeNestedLists(*Items); }
  std::string GetFileIdentifier() const override { return "EverythingFile"; }
  std::string GetFileVersion() const override { return "1.00"; }

  void WriteToXML(pugi::xml_node node) const override {
    XMLWriteVector3f(node, "Position", Position);
    XMLWriteMatrix4x4(node, "Matrix", Matrix);
    XMLWriteWideString(node, "Note", Note, /*utf8=*/false);
  }
  void ReadFromXML(pugi::xml_node node) override {
    XMLReadVector3f(node, "Position", Position);
    XMLReadMatrix4x4(node, "Matrix", Matrix);
    XMLReadWideString(node, "Note", Note, /*utf8=*/false);
  }

  static void DeclareProperties(TPropertyTable<TPropEverything>& p) {
    WB_FIELD(Int);
    WB_FIELD(Small);
    WB_FIELD(Big);
    WB_FIELD(Letter);
    WB_FIELD(Flag);
    WB_FIELD(Colour);
    WB_FIELD(Colours);
    WB_FIELD(Single);
    WB_FIELD(Double);
    WB_FIELD(Extended);
    WB_FIELD(When);
    WB_FIELD(Wide);
    WB_ANSI_FIELD(Ansi);
    WB_FIELD(Any);
    WB_FIELD(Child);
    WB_FIELD(Empty);
    WB_FIELD_RO(Items);
  }
};

// A chain of nodes, each holding the next.
class TPropNode : public TVirtualPersistent {
  WB_CLASS(TPropNode, TVirtualPersistent)
  int32_t Value = 0;
  std::unique_ptr<TPropNode> Next;
  static void DeclareProperties(TPropertyTable<TPropNode>& p) {
    WB_FIELD(Value);
    WB_FIELD(Next);
  }
};

}  // namespace
