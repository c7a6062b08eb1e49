/*
 * Checks the property tables that classes publish about themselves and the registry that creates
 * objects from a class name. Each test class lists its members in DeclareProperties; the tests
 * then look up entries through StaticClassInfo and read or write real objects through them. Class
 * infos are compared by address, so a class must have a single one. The sample classes cover
 * inheritance, owned and plain object pointers, a class that refers to itself, a pair that refer
 * to each other, and an abstract class.
 */
#include "platform/Reflection.h"

#include <gtest/gtest.h>

#include "platform/Exceptions.h"

namespace {

// The names run from 0 in declaration order, so rcBlue has the ordinal 2 that the tests look up.
WB_ENUM(TReflColour, uint8_t, rcRed, rcGreen, rcBlue);

class TReflChild : public TPersistent {
  WB_CLASS(TReflChild, TPersistent)
  int32_t Tag = 0;
  static void DeclareProperties(TPropertyTable<TReflChild>& p) { WB_FIELD(Tag); }
};

class TReflBase : public TPersistent {
  WB_CLASS(TReflBase, TPersistent)
  int32_t Count = 0;
  bool Flag = false;
  // Lists just this class's own members. A descendant's table starts with these, so TReflDerived
  // does not repeat them.
  static void DeclareProperties(TPropertyTable<TReflBase>& p) {
    WB_FIELD(Count);
    WB_FIELD(Flag);
  }
};

class TReflDerived : public TReflBase {
  WB_CLASS(TReflDerived, TReflBase)
  TReflColour Colour = rcRed;
  TSet<TReflColour> Colours;
  float Width = 0;
  std::string Name;
  // The unique_ptr makes this an owning, writable property. The plain pointer below has the same
  // published type, but is reported as not writable.
  std::unique_ptr<TReflChild> Child;
  TReflChild* Reference = nullptr;

  double GetSize() const { return size_; }
  // Clamps negative values to 0, which lets a test tell whether a write through the table went
  // through the setter: writing -3 must read back as 0.
  void SetSize(double v) { size_ = v < 0 ? 0 : v; }
  int32_t GetVersion() const { return 7; }

  static void DeclareProperties(TPropertyTable<TReflDerived>& p) {
    WB_FIELD(Colour);
    WB_FIELD(Colours);
    WB_FIELD(Width);
    WB_FIELD(Name);
    WB_FIELD(Child);
    WB_FIELD(Reference);
    WB_PROPERTY(Size);
    // Has a getter and no setter, so the table must report it as readable but not writable.
    WB_PROPERTY_RO(Version);
  }

 private:
  double size_ = 0;
};

// A descendant that publishes nothing new and is not declared itself.
class TReflUndeclared : public TReflDerived {};

// Tree-shaped: a node publishes the next node, of its own class, and a
// pair of classes publish each other.
class TReflNode : public TPersistent {
  WB_CLASS(TReflNode, TPersistent)
  int32_t Value = 0;
  // The property type is the very class being described, so building its table must cope with a
  // reference back to itself.
  std::unique_ptr<TReflNode> Next;
  static void DeclareProperties(TPropertyTable<TReflNode>& p) {
    WB_FIELD(Value);
    WB_FIELD(Next);
  }
};

class TReflPartner;
class TReflHolder : public TPersistent {
  WB_CLASS(TReflHolder, TPersistent)
  TReflPartner* Partner = nullptr;
  // Only declared here; the body stands below TReflPartner, where that class is complete.
  static void DeclareProperties(TPropertyTable<TReflHolder>& p);
};

class TReflPartner : public TPersistent {
  WB_CLASS(TReflPartner, TPersistent)
  TReflHolder* Holder = nullptr;
  static void DeclareProperties(TPropertyTable<TReflPartner>& p) { WB_FIELD(Holder); }
};

void TReflHolder::DeclareProperties(TPropertyTable<TReflHolder>& p) { WB_FIELD(Partner); }

// Can be registered like the others, but cannot be instantiated, so creating it by name has to
// fail with an error.
class TReflAbstract : public TPersistent {
  WB_CLASS(TReflAbstract, TPersistent)
  virtual void Run() = 0;
};

}  // namespace

// Makes the classes known by name. TReflUndeclared is left out of this list.
WB_REGISTER_CLASS(TReflChild);
WB_REGISTER_CLASS(TReflBase);
WB_REGISTER_CLASS(TReflDerived);
WB_REGISTER_CLASS(TReflAbstract);
WB_REGISTER_CLASS(TReflNode);
WB_REGISTER_CLASS(TReflHolder);
WB_REGISTER_CLASS(TReflPartner);

TEST(Reflection, AClassMayPublishAPropertyOfItsOwnClass) {
  const TPropInfo* next = TReflNode::StaticClassInfo().FindProperty("Next");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->ClassType, &TReflNode::StaticClassInfo());
  EXPECT_EQ(next->TypeName, "TReflNode");
  TReflNode first;
  // Ownership moves through the table into first.Next, so the node is freed together with first.
  next->SetObj(first, std::make_unique<TReflNode>());
  ASSERT_NE(first.Next, nullptr);
  EXPECT_EQ(next->GetObj(first), first.Next.get());
  EXPECT_EQ(TReflHolder::StaticClassInfo().FindProperty("Partner")->ClassType, &TReflPartner::StaticClassInfo());
  EXPECT_EQ(TReflPartner::StaticClassInfo().FindProperty("Holder")->ClassType, &TReflHolder::StaticClassInfo());
}

TEST(Reflection, PropertiesAreListedAncestorsFirstWithKindsAndTypes) {
  const TClassInfo& info = TReflDerived::StaticClassInfo();
  std::vector<std::string> names;
  for (const TPropInfo* p : info.Properties()) names.push_back(p->Name);
  // The two inherited properties come first, then the derived ones in the order in which they were
  // declared.
  EXPECT_EQ(names, (std::vector<std::string>{"Count", "Flag", "Colour", "Colours", "Width", "Name", "Child",
                                             "Reference", "Size", "Version"}));
  // The type names are the published ones, not the C++ ones: float appears as Single, bool as
  // Boolean and std::string as WideString.
  struct {
    const char* name;
    TTypeKind kind;
    const char* type;
    bool writable;
  } cases[] = {
      {"Count", TTypeKind::tkInteger, "Integer", true},
      {"Flag", TTypeKind::tkEnumeration, "Boolean", true},
      {"Colour", TTypeKind::tkEnumeration, "TReflColour", true},
      {"Colours", TTypeKind::tkSet, "set of TReflColour", true},
      {"Width", TTypeKind::tkFloat, "Single", true},
      {"Name", TTypeKind::tkWString, "WideString", true},
      {"Child", TTypeKind::tkClass, "TReflChild", true},
      {"Reference", TTypeKind::tkClass, "TReflChild", false},
      {"Size", TTypeKind::tkFloat, "Double", true},
      {"Version", TTypeKind::tkInteger, "Integer", false},
  };
  for (const auto& c : cases) {
    const TPropInfo* p = info.FindProperty(c.name);
    ASSERT_NE(p, nullptr) << c.name;
    EXPECT_EQ(p->Kind, c.kind) << c.name;
    EXPECT_EQ(p->TypeName, c.type) << c.name;
    EXPECT_TRUE(p->Readable) << c.name;
    EXPECT_EQ(p->Writable, c.writable) << c.name;
  }
  // FindProperty is case-sensitive; ignoring case takes the separate lookup on the next line.
  EXPECT_EQ(info.FindProperty("count"), nullptr);
  EXPECT_EQ(info.FindPropertyIgnoreCase("count"), info.FindProperty("Count"));
  EXPECT_EQ(TReflBase::StaticClassInfo().PropertyCount(), 2u);
}

TEST(Reflection, AccessorsReadAndWriteThroughTheTable) {
  TReflDerived o;
  const TClassInfo& info = TReflDerived::StaticClassInfo();
  info.FindProperty("Count")->SetOrd(o, 42);
  info.FindProperty("Flag")->SetOrd(o, 1);
  // Enumerations and booleans go through the ordinal accessor, here as 2 for rcBlue and 1 for true
  // above.
  info.FindProperty("Colour")->SetOrd(o, rcBlue);
  info.FindProperty("Size")->SetFloat(o, -3);  // the setter clamps
  info.FindProperty("Name")->SetStr(o, "Grüße");
  TSetBits bits;
  // Set members are bits numbered by ordinal, so rcGreen is bit 1.
  bits.set(rcGreen);
  info.FindProperty("Colours")->SetSet(o, bits);
  EXPECT_EQ(o.Count, 42);
  EXPECT_TRUE(o.Flag);
  EXPECT_EQ(o.Colour, rcBlue);
  EXPECT_EQ(o.GetSize(), 0);
  EXPECT_EQ(o.Name, "Grüße");
  EXPECT_EQ(o.Colours, TSet<TReflColour>{rcGreen});
  EXPECT_EQ(info.FindProperty("Version")->GetOrd(o), 7);

  const TPropInfo* child = info.FindProperty("Child");
  EXPECT_TRUE(child->OwnsObject);
  child->SetObj(o, std::make_unique<TReflChild>());
  ASSERT_NE(o.Child, nullptr);
  EXPECT_EQ(child->GetObj(o), o.Child.get());
  // An object of the wrong class is not stored (and not leaked).
  child->SetObj(o, std::make_unique<TReflBase>());
  // The rejected object also displaces the child stored before: the field ends up null and does
  // not keep its old value.
  EXPECT_EQ(o.Child, nullptr);
}

TEST(Reflection, RegistryCreatesOnlyRegisteredDescendantsOfTheBase) {
  // Looking up a class by name ignores case, unlike FindProperty.
  EXPECT_EQ(FindClassInfo("treflderived"), &TReflDerived::StaticClassInfo());
  auto made = CreateObjectByClassName("TReflDerived", TReflBase::StaticClassInfo());
  ASSERT_NE(dynamic_cast<TReflDerived*>(made.get()), nullptr);
  EXPECT_EQ(made->ClassName(), "TReflDerived");
  EXPECT_THROW(CreateObjectByClassName("TNoSuchClass", TObject::StaticClassInfo()), EClassNotFound);
  // The class is registered but does not descend from the requested base, which is a different
  // error from an unknown name.
  EXPECT_THROW(CreateObjectByClassName("TReflChild", TReflBase::StaticClassInfo()), EInvalidCast);
  EXPECT_THROW(CreateObjectByClassName("TReflAbstract", TObject::StaticClassInfo()), EInvalidCast);
  // With a base given, the lookup answers null for an unrelated class, where creating it throws.
  EXPECT_EQ(FindClassInfo("TReflChild", TReflBase::StaticClassInfo()), nullptr);
}

TEST(Reflection, ClassNameOfUndeclaredDescendantIsItsOwn) {
  TReflUndeclared u;
  EXPECT_EQ(u.ClassName(), "TReflUndeclared");
  // The name follows the object's actual type, while the class info is that of the nearest
  // declared ancestor. Code that compares ClassType cannot tell the two classes apart.
  EXPECT_EQ(u.ClassType(), &TReflDerived::StaticClassInfo());
  EXPECT_TRUE(u.InheritsFrom(TReflBase::StaticClassInfo()));
  TPersistent p;
  EXPECT_EQ(p.ClassName(), "TPersistent");
}

TEST(Reflection, EnumerationNamesFromTheDeclaration) {
  const TEnumInfo& e = EnumInfo<TReflColour>();
  EXPECT_EQ(e.Names(), (std::vector<std::string>{"rcRed", "rcGreen", "rcBlue"}));
  // Find ignores case and gives the ordinal, or -1 for an unknown name, so the result needs
  // checking before it is used as a value.
  EXPECT_EQ(e.Find("RCBLUE"), 2);
  EXPECT_EQ(e.Find("rcPink"), -1);
  EXPECT_EQ(e.Name(3), "");
  EXPECT_EQ(BooleanInfo().Find("true"), 1);
}
