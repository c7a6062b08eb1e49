// The VRML node tree: the file object's chain, node kinds, per-class helpers
// and the recursion of the tree operations through Shapes, Appearances,
// Groups and Transforms.

#include "formats/niVRMLFileFormatUnit.h"

#include <bit>
#include <functional>

// Holds the node tree together: a doubly linked chain of top-level nodes owned by the file object,
// with the nodes below them held by unique pointers. ToModel and ResolvePaths walk the chain and
// make one virtual call per node; containers such as Shape and Group pass the call down, and a
// class without an override falls to the empty base method. A node's own name replaces the one
// handed down, so content is named by its nearest named ancestor. Slots can hold a node of another
// class, so GetKind is tested before a slot is downcast.
std::string VRMLNodeName(std::string_view Name) {
  std::string out(Name);
  for (size_t i = 0; i < out.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(out[i]);
    const bool never = c <= 0x20 || c == '"' || c == '#' || c == '\'' || c == ',' || c == '.' || c == '[' ||
                       c == '\\' || c == ']' || c == '{' || c == '}' || c == 0x7F;
    const bool notFirst = (c >= '0' && c <= '9') || c == '+' || c == '-';
    if (never || (i == 0 && notFirst)) out[i] = '_';
  }
  return out;
}

// An empty slot answers 0, so one comparison with the wanted kind rejects both a missing node and
// a node of another class.
int32_t GetKind(const TniVRMLNode* Node) { return Node ? Node->Kind() : 0; }

// ---------------------------------------------------------------------------
// Per-class helpers

size_t TniVRMLNode_Color::TKeyHash::operator()(const TVector3f& C) const {
  // +0 and -0 are one colour.
  auto bits = [](float f) { return static_cast<size_t>(std::bit_cast<uint32_t>(f == 0 ? 0.0f : f)); };
  // Each component has its own multiplier, so the same values in another order, such as (1,0,0)
  // and (0,1,0), hash differently.
  return (bits(C.X) * 0x9E3779B1u) ^ (bits(C.Y) * 0x85EBCA77u) ^ (bits(C.Z) * 0xC2B2AE3Du);
}

int32_t TniVRMLNode_Color::FindOrAddColor(const TVector3f& Colour) {
  // A shorter list means that stored positions may lie past its end, so the index is built again
  // from the start.
  if (indexed_ > colors.size()) {
    index_.clear();
    indexed_ = 0;
  }
  // Colours appended since the last call join the index; the first of equal
  // colours keeps its place.
  for (; indexed_ < colors.size(); ++indexed_) index_.emplace(colors[indexed_], static_cast<int32_t>(indexed_));
  // A colour with a NaN equals nothing, itself included.
  const bool comparable = Colour.X == Colour.X && Colour.Y == Colour.Y && Colour.Z == Colour.Z;
  if (comparable)
    if (auto found = index_.find(Colour); found != index_.end()) return found->second;
  // The new colour is not indexed here; the loop above picks it up on the next call. With one
  // indexed colour, adding a second returns 1 and leaves indexed_ at 1 while the list holds 2.
  const int32_t at = ColorCount();
  colors.push_back(Colour);
  return at;
}

void TniVRMLNode_Material::SetDefaults() {
  ambientIntensity = 0.2f;
  diffuseColor = {0.8f, 0.8f, 0.8f};
  emissiveColor = {0, 0, 0};
  shininess = 0.2f;
  specularColor = {0, 0, 0};
  transparency = 0;
}

void TniVRMLNode_Appearance::Reset() {
  texture.reset();
  textureTransform.reset();
  // An existing Material is kept and set back to its defaults; a node of another class is
  // destroyed and replaced.
  if (GetKind(material.get()) != 9) material = std::make_unique<TniVRMLNode_Material>();
  static_cast<TniVRMLNode_Material*>(material.get())->SetDefaults();
}

// The answered pointer stays owned by the slot and is valid until the slot is replaced.
TniVRMLNode_Appearance* TniVRMLNode_Shape::ResetAppearance() {
  if (GetKind(appearance.get()) != 8) appearance = std::make_unique<TniVRMLNode_Appearance>();
  auto* a = static_cast<TniVRMLNode_Appearance*>(appearance.get());
  a->Reset();
  return a;
}

// ---------------------------------------------------------------------------
// Recursion through the tree

void TniVRMLNode::AddToModel(TSysModel&, const std::string&) {}
void TniVRMLNode::ResolvePaths(const std::string&) {}

namespace {

// The result refers to one of the two arguments, so it must not outlive the node or the given
// string.
const std::string& NameOr(const TniVRMLNode& Node, const std::string& Given) {
  return Node.Name.empty() ? Given : Node.Name;
}

void EachChild(const TniVRMLNodeList& Children, const std::function<void(TniVRMLNode&)>& Do) {
  for (const TniVRMLNodePtr& child : Children)
    if (child) Do(*child);
}

}  // namespace

void TniVRMLNode_Shape::AddToModel(TSysModel& Model, const std::string& Name) {
  const std::string& name = NameOr(*this, Name);
  if (geometry) geometry->AddToModel(Model, name);
  if (appearance) appearance->AddToModel(Model, name);
}

void TniVRMLNode_Shape::ResolvePaths(const std::string& Folder) {
  if (geometry) geometry->ResolvePaths(Folder);
  if (appearance) appearance->ResolvePaths(Folder);
}

void TniVRMLNode_Appearance::AddToModel(TSysModel& Model, const std::string& Name) {
  // Only the texture adds anything to a model; the material and the texture transform are not
  // visited.
  if (texture) texture->AddToModel(Model, NameOr(*this, Name));
}

void TniVRMLNode_Appearance::ResolvePaths(const std::string& Folder) {
  for (TniVRMLNodePtr* slot : {&material, &texture, &textureTransform})
    if (*slot) (*slot)->ResolvePaths(Folder);
}

void TniVRMLNode_Group::AddToModel(TSysModel& Model, const std::string& Name) {
  const std::string& name = NameOr(*this, Name);
  EachChild(children, [&](TniVRMLNode& child) { child.AddToModel(Model, name); });
}

void TniVRMLNode_Group::ResolvePaths(const std::string& Folder) {
  EachChild(children, [&](TniVRMLNode& child) { child.ResolvePaths(Folder); });
}

void TniVRMLNode_Transform::AddToModel(TSysModel& Model, const std::string& Name) {
  const std::string& name = NameOr(*this, Name);
  EachChild(children, [&](TniVRMLNode& child) { child.AddToModel(Model, name); });
}

void TniVRMLNode_Transform::ResolvePaths(const std::string& Folder) {
  EachChild(children, [&](TniVRMLNode& child) { child.ResolvePaths(Folder); });
}

// ---------------------------------------------------------------------------
// The file object's chain

void TniVRMLfile::AddNode(TniVRMLNode* Node) {
  if (Node == nullptr) return;
  // The old links are overwritten, so a node must be out of any chain before it is added.
  Node->Prev = Last;
  Node->Next = nullptr;
  if (Last)
    Last->Next = Node;
  else
    First = Node;
  Last = Node;
  ++Count;
}

// A neighbour's link or the chain's end is moved past the node on each side. For a sole node both
// ends are moved, which leaves First and Last null.
void TniVRMLfile::RemoveNode(TniVRMLNode* Node) {
  if (Node == nullptr) return;
  if (Node->Prev)
    Node->Prev->Next = Node->Next;
  else if (First == Node)
    First = Node->Next;
  if (Node->Next)
    Node->Next->Prev = Node->Prev;
  else if (Last == Node)
    Last = Node->Prev;
  Node->Next = nullptr;
  Node->Prev = nullptr;
  --Count;
}

void TniVRMLfile::DeleteNode(TniVRMLNode* Node) {
  // Unlinking must come first, since it reads the node's links. A null node passes through both
  // steps without effect.
  RemoveNode(Node);
  delete Node;
}

void TniVRMLfile::Clear() {
  while (First) DeleteNode(First);
  Count = 0;
}

void TniVRMLfile::ResolvePaths(const std::string& Folder) {
  for (TniVRMLNode* n = First; n; n = n->Next) n->ResolvePaths(Folder);
}

void TniVRMLfile::ToModel(TSysModel& Model) {
  // The node's own name starts the handing down, and it may be empty.
  for (TniVRMLNode* n = First; n; n = n->Next) n->AddToModel(Model, n->Name);
}
