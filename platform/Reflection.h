#pragma once
// Run-time type information of published properties and the class registry.
//
// A class that takes part (XML property files, the feature property stream,
// copying by properties, the database mapper) says so in two places:
//
//   // header
//   class TMySettings : public TVirtualPersistent {
//     WB_CLASS(TMySettings, TVirtualPersistent)
//    public:
//     int32_t Count = 0;
//     TAssyFeature Kind = afNone;            // enumerations declared with WB_ENUM
//     std::unique_ptr<TOther> Child;         // owned class-typed property
//     double GetSize() const;
//     void SetSize(double value);
//     static void DeclareProperties(TPropertyTable<TMySettings>& p) {
//       WB_FIELD(Count);
//       WB_FIELD(Kind);
//       WB_FIELD(Child);
//       WB_PROPERTY(Size);                   // GetSize / SetSize
//     }
//   };
//   // source file
//   WB_REGISTER_CLASS(TMySettings)
//
// The kind and type name of each property follow from its C++ type; a type the
// table cannot describe does not compile. Properties are listed in declaration
// order, the ancestors' first. Forgetting WB_REGISTER_CLASS is a link error.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/ClassIdentity.h"
#include "platform/ObjectRoot.h"
#include "platform/Variant.h"

// ---------------------------------------------------------------------------
// Enumerations and sets

// The value names of an enumeration, in ordinal order from MinValue.
class TEnumInfo {
 public:
  TEnumInfo(std::string typeName, int minValue, std::vector<std::string> names);
  // Parses names from the text of a declaration list ("a, b, c").
  TEnumInfo(std::string typeName, int minValue, const char* declarationList);

  const std::string& TypeName() const { return typeName_; }
  int MinValue() const { return minValue_; }
  int MaxValue() const { return minValue_ + static_cast<int>(names_.size()) - 1; }
  int Count() const { return static_cast<int>(names_.size()); }
  // The name of an ordinal; empty when the enumeration has no such value.
  std::string Name(int64_t ordinal) const;
  // The ordinal of a name compared without regard to letter case; -1 when absent.
  int64_t Find(std::string_view name) const;
  const std::vector<std::string>& Names() const { return names_; }

 private:
  std::string typeName_;
  int minValue_;
  std::vector<std::string> names_;
};

// Declares an enumeration with consecutive ordinals from 0 together with its
// name table:  WB_ENUM(TRoughRegistrationType, uint8_t, trrDefault, trrCylinder);
#define WB_ENUM(Name, Underlying, ...)                   \
  enum Name : Underlying { __VA_ARGS__ };                \
  inline const TEnumInfo& EnumInfoOf(const Name*) {      \
    static const TEnumInfo info(#Name, 0, #__VA_ARGS__); \
    return info;                                         \
  }                                                      \
  static_assert(true)

// The name table of an enumeration declared elsewhere (values from MinValue on).
#define WB_ENUM_NAMES(Name, MinValue, ...)                                               \
  inline const TEnumInfo& EnumInfoOf(const Name*) {                                      \
    static const TEnumInfo info(#Name, MinValue, std::vector<std::string>{__VA_ARGS__}); \
    return info;                                                                         \
  }                                                                                      \
  static_assert(true)

// The names of Boolean, "False" and "True".
const TEnumInfo& BooleanInfo();

template <class E>
concept TNamedEnum = std::is_enum_v<E> && requires(const E* e) {
  { EnumInfoOf(e) } -> std::same_as<const TEnumInfo&>;
};

template <TNamedEnum E>
const TEnumInfo& EnumInfo() {
  return EnumInfoOf(static_cast<const E*>(nullptr));
}

// The bits of a set by ordinal; published sets persist by their members' names.
using TSetBits = std::bitset<256>;

// A set over an enumeration's ordinals (0 to 255).
template <class E>
class TSet {
 public:
  TSet() = default;
  TSet(std::initializer_list<E> members) {
    for (E m : members) Include(m);
  }
  static TSet FromBits(const TSetBits& bits) {
    TSet s;
    s.bits_ = bits;
    return s;
  }

  void Include(E m) { bits_.set(Index(m)); }
  void Exclude(E m) { bits_.reset(Index(m)); }
  bool Contains(E m) const { return bits_.test(Index(m)); }
  bool Empty() const { return bits_.none(); }
  size_t Count() const { return bits_.count(); }
  const TSetBits& Bits() const { return bits_; }

  TSet operator+(const TSet& o) const { return FromBits(bits_ | o.bits_); }
  TSet operator-(const TSet& o) const { return FromBits(bits_ & ~o.bits_); }
  TSet operator*(const TSet& o) const { return FromBits(bits_ & o.bits_); }
  friend bool operator==(const TSet&, const TSet&) = default;

 private:
  static size_t Index(E m) { return static_cast<size_t>(static_cast<int64_t>(m)) & 255u; }
  TSetBits bits_;
};

// ---------------------------------------------------------------------------
// Property descriptions

enum class TTypeKind {
  tkUnknown,
  tkInteger,
  tkChar,
  tkEnumeration,
  tkFloat,
  tkString,  // 8-bit text
  tkSet,
  tkClass,
  tkMethod,
  tkWChar,
  tkWString,
  tkVariant,
  tkInt64,
};

enum class TFloatType { ftSingle, ftDouble, ftExtended, ftDateTime };

class TClassInfo;

struct TPropInfo {
  std::string Name;
  TTypeKind Kind = TTypeKind::tkUnknown;
  // The declared type's name: "Integer", "Boolean", "Single", "WideString",
  // an enumeration's or a class's name.
  std::string TypeName;
  const TEnumInfo* EnumType = nullptr;  // enumerations and sets
  TFloatType FloatType = TFloatType::ftDouble;
  const TClassInfo* ClassType = nullptr;  // class kind: the declared class
  const TClassInfo* DeclaringClass = nullptr;
  // Class kind: storing a new object frees the one held before.
  bool OwnsObject = false;
  bool Readable = false;
  bool Writable = false;

  // The accessors of the property's kind; empty when it lacks that side.
  // Ordinals: integer, char, enumeration, Int64 kinds.
  std::function<int64_t(const TObject&)> GetOrd;
  std::function<void(TObject&, int64_t)> SetOrd;
  std::function<long double(const TObject&)> GetFloat;
  std::function<void(TObject&, long double)> SetFloat;
  std::function<std::string(const TObject&)> GetStr;  // 8-bit and wide texts, UTF-8
  std::function<void(TObject&, std::string)> SetStr;  // takes the text: pass it moved where it may be large
  std::function<TSetBits(const TObject&)> GetSet;
  std::function<void(TObject&, const TSetBits&)> SetSet;
  std::function<TVariant(const TObject&)> GetVar;
  std::function<void(TObject&, const TVariant&)> SetVar;
  std::function<TObject*(const TObject&)> GetObj;
  // Takes the object (nullptr clears); with OwnsObject the old one is freed.
  std::function<void(TObject&, std::unique_ptr<TObject>)> SetObj;
};

// ---------------------------------------------------------------------------
// Classes

class TClassInfo {
 public:
  using TFactory = TObject* (*)();
  using TDeclare = void (*)(TClassInfo&);

  TClassInfo(std::string name, const std::type_info& type, const TClassInfo* parent, TFactory factory,
             TDeclare declare);
  TClassInfo(const TClassInfo&) = delete;
  TClassInfo& operator=(const TClassInfo&) = delete;

  const std::string& Name() const { return name_; }
  const TClassInfo* Parent() const { return parent_; }
  // The C++ class described; a descendant declared without WB_CLASS has another.
  const std::type_info& TypeId() const { return *type_; }
  // True for this class and its descendants.
  bool InheritsFrom(const TClassInfo& base) const;

  // Published properties, the ancestors' first, each class's in declaration order.
  const std::vector<const TPropInfo*>& Properties() const {
    Declared();
    return all_;
  }
  size_t PropertyCount() const { return Properties().size(); }
  // Exact name comparison; nullptr when absent.
  const TPropInfo* FindProperty(std::string_view name) const;
  // Name comparison without regard to letter case; nullptr when absent.
  const TPropInfo* FindPropertyIgnoreCase(std::string_view name) const;

  // Classes that can be made without arguments (not abstract) can be created
  // by name; the caller owns the new object.
  bool CanCreate() const { return factory_ != nullptr; }
  std::unique_ptr<TObject> Create() const;

  // Used by TPropertyTable while the class is described.
  TPropInfo& AddProperty(TPropInfo info);

 private:
  std::string name_;
  const std::type_info* type_;
  const TClassInfo* parent_;
  TFactory factory_;
  // The properties are described on first use, not while the class's
  // information is made: a class may publish a property of its own class
  // (a tree's next node), whose information is then still being made.
  void Declared() const;
  TDeclare declare_;
  mutable std::once_flag declared_;
  mutable std::deque<TPropInfo> own_;
  mutable std::vector<const TPropInfo*> all_;
};

// The registry of classes by name. Registering another class under a name
// that is taken raises EInvalidOperation.
bool RegisterClassInfo(const TClassInfo& info);
// Case-insensitive lookup; nullptr when no class of that name is registered.
const TClassInfo* FindClassInfo(std::string_view name);
// A registered class of that name that descends from Base; nullptr otherwise.
const TClassInfo* FindClassInfo(std::string_view name, const TClassInfo& base);

// Creates an object of the named registered class, which must descend from
// Base. Raises EClassNotFound for an unknown name and EInvalidCast for a class
// outside Base or one that cannot be created.
std::unique_ptr<TObject> CreateObjectByClassName(std::string_view name, const TClassInfo& base);

// ASCII case-insensitive comparison (class and property names are ASCII).
bool SameName(std::string_view a, std::string_view b);

// ---------------------------------------------------------------------------
// Declaring classes and their properties

// WB_CLASS (platform/ClassIdentity.h) names the class in its body.

template <class T>
class TPropertyTable;

namespace reflection_detail {

template <class T>
concept THasOwnDeclare = requires(TPropertyTable<T>& p) {
  T::DeclareProperties(p);
};

template <class T>
void Declare(TClassInfo& info);

template <class T>
TObject* Make() {
  return new T();
}

template <class T>
constexpr TClassInfo::TFactory FactoryOf() {
  if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>)
    return nullptr;
  else
    return &Make<T>;
}

template <class X>
struct TIsUniquePtr : std::false_type {};
template <class U>
struct TIsUniquePtr<std::unique_ptr<U>> : std::true_type {
  using Element = U;
};

template <class X>
struct TIsFunction : std::false_type {};
template <class F>
struct TIsFunction<std::function<F>> : std::true_type {};

template <class X>
struct TIsSet : std::false_type {};
template <class E>
struct TIsSet<TSet<E>> : std::true_type {
  using Element = E;
};

template <class V>
constexpr bool IsObjectPointer() {
  if constexpr (std::is_pointer_v<V>)
    return std::is_base_of_v<TObject, std::remove_cv_t<std::remove_pointer_t<V>>>;
  else
    return false;
}

template <class V>
struct TObjectTypeOf {
  using Type = std::remove_cv_t<std::remove_pointer_t<V>>;
};
template <class U>
struct TObjectTypeOf<std::unique_ptr<U>> {
  using Type = std::remove_cv_t<U>;
};

// The kind, type name and tables of a value type. Unknown types do not compile.
template <class V>
void Describe(TPropInfo& p);

}  // namespace reflection_detail

// Defines the class information of a class declared with WB_CLASS and
// registers it by name. In the class's source file, once.
#define WB_REGISTER_CLASS(Name)                                                                            \
  const TClassInfo& Name::StaticClassInfo() {                                                              \
    static const TClassInfo info(#Name, typeid(Name), &Name::inherited::StaticClassInfo(),                 \
                                 reflection_detail::FactoryOf<Name>(), &reflection_detail::Declare<Name>); \
    return info;                                                                                           \
  }                                                                                                        \
  [[maybe_unused]] static const bool wbRegistered_##Name = RegisterClassInfo(Name::StaticClassInfo())

// Inside DeclareProperties(TPropertyTable<Self>& p):
#define WB_FIELD(Name) p.Field(#Name, &Self::Name)
#define WB_FIELD_RO(Name) p.ReadOnlyField(#Name, &Self::Name)
#define WB_ANSI_FIELD(Name) p.AnsiField(#Name, &Self::Name)
#define WB_PROPERTY(Name) p.Property(#Name, &Self::Get##Name, &Self::Set##Name)
#define WB_PROPERTY_RO(Name) p.ReadOnly(#Name, &Self::Get##Name)
#define WB_PROPERTY_WO(Name) p.WriteOnly(#Name, &Self::Set##Name)

// Describes the published properties of class T.
template <class T>
class TPropertyTable {
 public:
  explicit TPropertyTable(TClassInfo& info) : info_(info) {}

  // A field read and written directly. std::unique_ptr fields are owned
  // class-typed properties; plain object pointers are read-only references.
  template <class V, class C>
  requires std::is_base_of_v<C, T> TPropInfo& Field(const char* name, V C::*member) {
    if constexpr (reflection_detail::IsObjectPointer<V>()) {
      return ReadOnlyField(name, member);
    } else if constexpr (reflection_detail::TIsFunction<V>::value) {
      // Events are published but have no value to read or write.
      TPropInfo info = Base<V>(name);
      info.Readable = true;
      info.Writable = true;
      return info_.AddProperty(std::move(info));
    } else {
      return Add<V>(
          name, [member](const T& o) -> const V& { return o.*member; },
          [member](T& o, V v) { o.*member = std::move(v); });
    }
  }

  // A field that can be read only.
  template <class V, class C>
  requires std::is_base_of_v<C, T> TPropInfo& ReadOnlyField(const char* name, V C::*member) {
    return Add<V>(
        name, [member](const T& o) -> const V& { return o.*member; }, nullptr);
  }

  // An 8-bit string field (std::string fields are wide strings otherwise).
  template <class C>
  requires std::is_base_of_v<C, T> TPropInfo& AnsiField(const char* name, std::string C::*member) {
    TPropInfo& info = Field(name, member);
    info.Kind = TTypeKind::tkString;
    info.TypeName = "AnsiString";
    return info;
  }

  // A property with a getter and a setter method. A class-typed property's
  // setter takes a std::unique_ptr (the object owns what it is given).
  template <class R, class C, class A, class D>
  requires std::is_base_of_v<C, T> && std::is_base_of_v<D, T> TPropInfo& Property(const char* name,
                                                                                  R (C::*getter)() const,
                                                                                  void (D::*setter)(A)) {
    using V = std::remove_cvref_t<R>;
    using Arg = std::remove_cvref_t<A>;
    if constexpr (reflection_detail::IsObjectPointer<V>()) {
      static_assert(reflection_detail::TIsUniquePtr<Arg>::value,
                    "the setter of a class-typed property takes a std::unique_ptr");
      using U = typename reflection_detail::TIsUniquePtr<Arg>::Element;
      TPropInfo info = Base<V>(name);
      info.Readable = true;
      info.Writable = true;
      info.OwnsObject = true;
      info.GetObj = [getter](const TObject& o) -> TObject* {
        return const_cast<std::remove_cv_t<std::remove_pointer_t<V>>*>((Cast(o).*getter)());
      };
      info.SetObj = [setter](TObject& o, std::unique_ptr<TObject> v) {
        (Cast(o).*setter)(std::unique_ptr<U>(Downcast<U>(std::move(v))));
      };
      return info_.AddProperty(std::move(info));
    } else {
      static_assert(std::is_same_v<V, Arg>, "getter and setter disagree on the property's type");
      return Add<V>(
          name, [getter](const T& o) -> V { return (o.*getter)(); },
          [setter](T& o, V v) { (o.*setter)(std::move(v)); });
    }
  }

  // A property with a getter method only.
  template <class R, class C>
  requires std::is_base_of_v<C, T> TPropInfo& ReadOnly(const char* name, R (C::*getter)() const) {
    using V = std::remove_cvref_t<R>;
    if constexpr (reflection_detail::IsObjectPointer<V>()) {
      TPropInfo info = Base<V>(name);
      info.Readable = true;
      info.GetObj = [getter](const TObject& o) -> TObject* {
        return const_cast<std::remove_cv_t<std::remove_pointer_t<V>>*>((Cast(o).*getter)());
      };
      return info_.AddProperty(std::move(info));
    } else {
      return Add<V>(
          name, [getter](const T& o) -> V { return (o.*getter)(); }, nullptr);
    }
  }

  // A property with a setter method only: readers of older files may set it,
  // but it is never written, copied or shown. Simple kinds only.
  template <class C, class A>
  requires std::is_base_of_v<C, T> TPropInfo& WriteOnly(const char* name, void (C::*setter)(A)) {
    using V = std::remove_cvref_t<A>;
    static_assert(!reflection_detail::TIsUniquePtr<V>::value && !reflection_detail::IsObjectPointer<V>(),
                  "class-typed properties cannot be write-only");
    TPropInfo& info = Add<V>(
        name, [](const T&) -> V { return V{}; }, [setter](T& o, V v) { (o.*setter)(std::move(v)); });
    info.Readable = false;
    info.GetOrd = nullptr;
    info.GetFloat = nullptr;
    info.GetStr = nullptr;
    info.GetSet = nullptr;
    info.GetVar = nullptr;
    return info;
  }

 private:
  static const T& Cast(const TObject& o) { return static_cast<const T&>(o); }
  static T& Cast(TObject& o) { return static_cast<T&>(o); }

  // Hands over an object that the caller checked to be of class U.
  template <class U>
  static U* Downcast(std::unique_ptr<TObject> v) {
    if (!v) return nullptr;
    U* typed = dynamic_cast<U*>(v.get());
    if (!typed) return nullptr;      // the unique_ptr frees the stray object
    static_cast<void>(v.release());  // typed owns the object now
    return typed;
  }

  template <class V>
  TPropInfo Base(const char* name) {
    TPropInfo info;
    info.Name = name;
    info.DeclaringClass = &info_;
    reflection_detail::Describe<V>(info);
    return info;
  }

  // Get answers the value (by value or reference); Set may be empty.
  template <class V, class G>
  TPropInfo& Add(const char* name, G get, std::function<void(T&, V)> set) {
    TPropInfo info = Base<V>(name);
    info.Readable = true;
    info.Writable = static_cast<bool>(set);
    using namespace reflection_detail;
    if constexpr (std::is_same_v<V, bool> || std::is_enum_v<V> || std::is_integral_v<V>) {
      info.GetOrd = [get](const TObject& o) { return static_cast<int64_t>(get(Cast(o))); };
      if (set)
        info.SetOrd = [set](TObject& o, int64_t v) {
          if constexpr (std::is_same_v<V, bool>)
            set(Cast(o), v != 0);
          else
            set(Cast(o), static_cast<V>(v));
        };
    } else if constexpr (std::is_floating_point_v<V>) {
      info.GetFloat = [get](const TObject& o) { return static_cast<long double>(get(Cast(o))); };
      if (set) info.SetFloat = [set](TObject& o, long double v) { set(Cast(o), static_cast<V>(v)); };
    } else if constexpr (std::is_same_v<V, TDateTime>) {
      info.GetFloat = [get](const TObject& o) { return static_cast<long double>(get(Cast(o)).Value); };
      if (set) info.SetFloat = [set](TObject& o, long double v) { set(Cast(o), TDateTime{static_cast<double>(v)}); };
    } else if constexpr (std::is_same_v<V, std::string>) {
      info.GetStr = [get](const TObject& o) { return std::string(get(Cast(o))); };
      if (set) info.SetStr = [set](TObject& o, std::string v) { set(Cast(o), std::move(v)); };
    } else if constexpr (TIsSet<V>::value) {
      info.GetSet = [get](const TObject& o) { return get(Cast(o)).Bits(); };
      if (set) info.SetSet = [set](TObject& o, const TSetBits& v) { set(Cast(o), V::FromBits(v)); };
    } else if constexpr (std::is_same_v<V, TVariant>) {
      info.GetVar = [get](const TObject& o) { return TVariant(get(Cast(o))); };
      if (set) info.SetVar = [set](TObject& o, const TVariant& v) { set(Cast(o), v); };
    } else if constexpr (TIsUniquePtr<V>::value) {
      using U = typename TIsUniquePtr<V>::Element;
      info.OwnsObject = static_cast<bool>(set);
      info.GetObj = [get](const TObject& o) -> TObject* { return get(Cast(o)).get(); };
      if (set)
        info.SetObj = [set](TObject& o, std::unique_ptr<TObject> v) {
          set(Cast(o), std::unique_ptr<U>(Downcast<U>(std::move(v))));
        };
    } else if constexpr (IsObjectPointer<V>()) {
      // A reference: read into, never replaced by readers.
      info.GetObj = [get](const TObject& o) -> TObject* {
        return const_cast<std::remove_cv_t<std::remove_pointer_t<V>>*>(get(Cast(o)));
      };
    }
    return info_.AddProperty(std::move(info));
  }

  TClassInfo& info_;
};

namespace reflection_detail {

template <class V>
void Describe(TPropInfo& p) {
  using K = TTypeKind;
  if constexpr (std::is_same_v<V, bool>) {
    p.Kind = K::tkEnumeration;
    p.EnumType = &BooleanInfo();
    p.TypeName = "Boolean";
  } else if constexpr (std::is_enum_v<V>) {
    static_assert(TNamedEnum<V>, "declare the enumeration with WB_ENUM or WB_ENUM_NAMES");
    p.Kind = K::tkEnumeration;
    p.EnumType = &EnumInfo<V>();
    p.TypeName = p.EnumType->TypeName();
  } else if constexpr (std::is_same_v<V, char>) {
    p.Kind = K::tkChar;
    p.TypeName = "Char";
  } else if constexpr (std::is_same_v<V, char16_t>) {
    p.Kind = K::tkWChar;
    p.TypeName = "WideChar";
  } else if constexpr (std::is_integral_v<V> && sizeof(V) == 8) {  // NOLINT(bugprone-sizeof-expression)
    p.Kind = K::tkInt64;
    p.TypeName = "Int64";
  } else if constexpr (std::is_integral_v<V>) {
    p.Kind = K::tkInteger;
    p.TypeName = std::is_signed_v<V> ? (sizeof(V) == 1   ? "ShortInt"
                                        : sizeof(V) == 2 ? "SmallInt"
                                                         : "Integer")
                                     : (sizeof(V) == 1   ? "Byte"
                                        : sizeof(V) == 2 ? "Word"
                                                         : "Cardinal");
  } else if constexpr (std::is_same_v<V, float>) {
    p.Kind = K::tkFloat;
    p.FloatType = TFloatType::ftSingle;
    p.TypeName = "Single";
  } else if constexpr (std::is_same_v<V, double>) {
    p.Kind = K::tkFloat;
    p.FloatType = TFloatType::ftDouble;
    p.TypeName = "Double";
  } else if constexpr (std::is_same_v<V, long double>) {
    p.Kind = K::tkFloat;
    p.FloatType = TFloatType::ftExtended;
    p.TypeName = "Extended";
  } else if constexpr (std::is_same_v<V, TDateTime>) {
    p.Kind = K::tkFloat;
    p.FloatType = TFloatType::ftDateTime;
    p.TypeName = "TDateTime";
  } else if constexpr (std::is_same_v<V, std::string>) {
    p.Kind = K::tkWString;
    p.TypeName = "WideString";
  } else if constexpr (TIsSet<V>::value) {
    using E = typename TIsSet<V>::Element;
    static_assert(TNamedEnum<E>, "declare the set's enumeration with WB_ENUM or WB_ENUM_NAMES");
    p.Kind = K::tkSet;
    p.EnumType = &EnumInfo<E>();
    p.TypeName = "set of " + p.EnumType->TypeName();
  } else if constexpr (std::is_same_v<V, TVariant>) {
    p.Kind = K::tkVariant;
    p.TypeName = "Variant";
  } else if constexpr (TIsUniquePtr<V>::value || IsObjectPointer<V>()) {
    using U = typename TObjectTypeOf<V>::Type;
    static_assert(std::is_base_of_v<TObject, U>, "class-typed properties hold TObject descendants");
    p.Kind = K::tkClass;
    p.ClassType = &U::StaticClassInfo();
    p.TypeName = p.ClassType->Name();
  } else if constexpr (TIsFunction<V>::value) {
    p.Kind = K::tkMethod;
    p.TypeName = "TMethod";
  } else {
    static_assert(!std::is_same_v<V, V>, "this type cannot be a published property");
  }
}

template <class T>
void Declare(TClassInfo& info) {
  if constexpr (THasOwnDeclare<T>) {
    TPropertyTable<T> table(info);
    T::DeclareProperties(table);
  }
}

}  // namespace reflection_detail
