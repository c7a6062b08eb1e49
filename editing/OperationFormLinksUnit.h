#pragma once
// A tree item linked to an operation form (a model node or a transform
// dropped on it): the link counts while the item is still in the document
// and still holds the feature it held when it was linked. Linking makes the
// form a dependant of the item, so that the form waits for the item and is
// rebuilt after it changes; dropping the link undoes that.

class TAssemblyForm;
class TFeatureTreeItem;
class TObject;

struct TFormLink {
  TFeatureTreeItem* Item = nullptr;
  TObject* Feature = nullptr;
};

// The linked item while the link counts; nil otherwise.
TFeatureTreeItem* LiveLinkItem(TAssemblyForm* document, const TFormLink& link);
// Link becomes Item, with Form (the form's own tree item) its dependant.
void SetFormLink(TFormLink& link, TFeatureTreeItem* item, TFeatureTreeItem* form);
// Form is no longer the linked item's dependant, and Link is empty.
void DropFormLink(TAssemblyForm* document, TFormLink& link, TFeatureTreeItem* form);
