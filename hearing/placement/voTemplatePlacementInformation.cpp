#include "hearing/placement/voTemplatePlacementInformation.h"

#include <pugixml.hpp>

#include "foundation/persistence/XMLUtilUnit.h"
#include "foundation/util/FileUtils.h"
#include "model/core/ijUtilUnit.h"
#include "platform/Exceptions.h"

TvoTemplatePlacementInformation::~TvoTemplatePlacementInformation() { Clear(); }

void TvoTemplatePlacementInformation::AddItem() {
  auto* item = new TvoTemplatePlacementItem();
  item->Prev = last_;
  if (last_)
    last_->Next = item;
  else
    first_ = item;
  last_ = item;
  ++count_;
}

void TvoTemplatePlacementInformation::AddNamedItem(const std::string& name) {
  AddItem();
  last_->Name = name;
}

void TvoTemplatePlacementInformation::DeleteLast() {
  TvoTemplatePlacementItem* item = last_;
  if (!item) return;
  last_ = item->Prev;
  if (last_)
    last_->Next = nullptr;
  else
    first_ = nullptr;
  delete item;
  --count_;
}

void TvoTemplatePlacementInformation::Clear() {
  while (last_) DeleteLast();
}

TvoTemplatePlacementItem* TvoTemplatePlacementInformation::FindItem(const std::string& name) const {
  for (TvoTemplatePlacementItem* item = first_; item; item = item->Next)
    if (item->Name == name) return item;
  return nullptr;
}

namespace {

std::string ChildText(pugi::xml_node parent, const char* name) { return XMLNodeText(parent.child(name)); }

bool ReadMatrix(pugi::xml_node item, const char* name, TMatrix4x4f& m) {
  pugi::xml_node element = item.child(name);
  return element && StringToMatrix(XMLNodeText(element), m);
}

}  // namespace

void TvoTemplatePlacementInformation::LoadFromFile(const std::string& fileName) {
  Clear();
  std::string path = NativePath(fileName);
  if (!FileExists(path)) return;
  TXMLHandler handler;
  try {
    if (!handler.LoadFromFile(path)) return;
  } catch (const Exception&) {
    // Not a file that can be opened: the same as a missing one.
    return;
  }
  // The document element, not the first node: a file that begins with a
  // declaration or a comment is read like any other.
  pugi::xml_node root = handler.Document().document_element();
  if (pugi::xml_node general = root.child("General")) {
    // A text that does not read leaves the rest of its vector as it was.
    StringToVector(ChildText(general, "AxisX"), AxisX);
    StringToVector(ChildText(general, "AxisY"), AxisY);
  }
  for (pugi::xml_node element : root.children("Item")) {
    AddNamedItem(ChildText(element, "Name"));
    TvoTemplatePlacementItem& item = *last_;
    if (!ReadMatrix(element, "Electronics", item.Electronics) || !ReadMatrix(element, "Extra", item.Extra) ||
        !ReadMatrix(element, "Transducer", item.Transducer))
      DeleteLast();
  }
}
