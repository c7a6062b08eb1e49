// Restrictions of the catalogue items and the choice of a parameter set for
// an order.

#include <pugixml.hpp>

#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/orders/HollinItemsUnit.h"

WB_REGISTER_CLASS(THearingInstrumentRestriction);
WB_REGISTER_CLASS(THearingInstrumentRestrictionForFaceplateSystem);

void THearingInstrumentRestriction::SetCategory(THearingInstrumentRestrictionCategory value) { category_ = value; }

void THearingInstrumentRestriction::ClearIDs() { ids_.Clear(); }

// Keeps the list free of empty and repeated IDs; either is ignored silently, so callers need not
// check first.
void THearingInstrumentRestriction::AddID(const std::string& id) {
  if (!id.empty() && !ContainsID(id)) ids_.Append(std::make_unique<TvoWideStringClass>(id));
}

void THearingInstrumentRestriction::RemoveID(const std::string& id) { ids_.DeleteAt(IndexOfID(id)); }

void THearingInstrumentRestriction::DeleteID(int32_t index) { ids_.Delete(index); }

bool THearingInstrumentRestriction::ContainsID(const std::string& id) const { return IndexOfID(id) >= 0; }

std::string THearingInstrumentRestriction::GetID(int32_t index) const {
  const TvoWideStringClass* entry = ids_.At(index);
  return entry ? entry->Value : std::string();
}

int32_t THearingInstrumentRestriction::IndexOfID(const std::string& id) const {
  for (int32_t i = 0; i < ids_.Count(); ++i)
    if (ids_.GetItem(i)->Value == id) return i;
  return -1;
}

// An unrestricted item suits every order here, whereas Matches answers false for hircNone. Use
// this to ask whether an item may be used, and Matches to ask whether it was meant for the order.
bool THearingInstrumentRestriction::IsSatisfied(const THNItem_Ear& ear,
                                                const THearingInstrumentMaterialsFile& materialsFile) const {
  return category_ == hircNone || Matches(ear, materialsFile);
}

// True only for an ID listed under the current category. An unrestricted item lists nothing, so
// the Allows methods answer false for it although IsSatisfied answers true.
bool THearingInstrumentRestriction::ListsAs(THearingInstrumentRestrictionCategory category,
                                            const std::string& id) const {
  return category_ == category && ContainsID(id);
}

bool THearingInstrumentRestriction::AllowsCategory(const TBaseMaterialItem& item) const {
  return ListsAs(hircCategory, item.ID);
}

bool THearingInstrumentRestriction::AllowsModel(const TBaseMaterialItem& item) const {
  return ListsAs(hircModel, item.ID);
}

bool THearingInstrumentRestriction::AllowsFaceplateSystem(const TBaseMaterialItem& item) const {
  return ListsAs(hircFaceplateSystem, item.ID);
}

bool THearingInstrumentRestriction::AllowsSize(const TBaseMaterialItem& item) const {
  return ListsAs(hircSize, item.ID);
}

bool THearingInstrumentRestriction::Matches(const THNItem_Ear& ear,
                                            const THearingInstrumentMaterialsFile& materialsFile) const {
  switch (category_) {
    case hircCategory: {
      // Activity, the recycle bin and the model's own restriction play no part.
      const THearingInstrumentModel* model = materialsFile.GetModels()->Find(ear.HAidTypeID);
      // The order names a model, not a category, so the category is found through the model. If
      // the model is not in the catalogue, the restriction does not match.
      return model && ContainsID(model->HearingInstrumentCategoryID);
    }
    case hircModel:
      return ContainsID(ear.HAidTypeID);
    case hircSize:
      return ContainsID(ear.HAidSizeID);
    case hircFaceplateSystem:
      return ContainsID(ear.ElectronicsID);
    case hircNone:
      break;
  }
  return false;
}

void THearingInstrumentRestriction::Assign(const TPersistent& source) {
  const auto* s = AssignSource<THearingInstrumentRestriction>(source, this);
  if (!s) return;
  ClearIDs();
  SetCategory(s->category_);
  // Going through AddID drops empty and repeated IDs from the copy.
  for (int32_t i = 0; i < s->IDCount(); ++i) AddID(s->GetID(i));
}

void THearingInstrumentRestriction::WriteToXML(pugi::xml_node node) const {
  // Writes the IDs alone, not the category. The element name and the utf8 flag must agree with
  // ReadFromXML.
  XMLWriteObjectList(node, "Items", ids_, /*utf8=*/false);
}

void THearingInstrumentRestriction::ReadFromXML(pugi::xml_node node) {
  // Fills the list directly, past the checks of AddID.
  ReadItemListFromXML(node, "Items", ids_, TvoWideStringClass::StaticClassInfo(), /*utf8=*/false);
}

void THearingInstrumentRestrictionForFaceplateSystem::SetCategory(THearingInstrumentRestrictionCategory value) {
  // Relies on the order of the enumeration: a value after hircSize is ignored without notice and
  // the previous category stays, so inserting or reordering values changes what is accepted.
  if (value <= hircSize) THearingInstrumentRestriction::SetCategory(value);
}

namespace {

// The first match in list order wins, so the order of entries decides when several fit. Matches is
// used instead of IsSatisfied so that an unrestricted entry, such as the default, cannot win over
// a restricted one further down.
template <class Item>
Item* FindForOrderIn(const TMaterialListOf<Item>& list, const THNItem_Ear& ear,
                     const THearingInstrumentMaterialsFile& materialsFile) {
  for (int32_t i = 0; i < list.Count(); ++i) {
    Item* item = list.Items(i);
    if (item->GetRestriction()->Matches(ear, materialsFile)) return item;
  }
  // Null when the list has no such entry either, so callers must be ready for that.
  return list.Find("DEFAULT");
}

}  // namespace

TShellThickness* TShellThicknessList::FindForOrder(const THNItem_Ear& ear,
                                                   const THearingInstrumentMaterialsFile& materialsFile) const {
  return FindForOrderIn(*this, ear, materialsFile);
}

TLoftParameters* TLoftParametersList::FindForOrder(const THNItem_Ear& ear,
                                                   const THearingInstrumentMaterialsFile& materialsFile) const {
  return FindForOrderIn(*this, ear, materialsFile);
}
