#pragma once
// The form defaults file ("TreeDefaults"): preset control values and the
// help and error slots of a feature tree's features, kept by an edition
// outside the forms. The root element holds one "Form" element per feature,
// found by its tree item's text; below it "Component" elements (Name and
// Value of a control), "Help" and "Error" elements (the slot's key in
// "name", its texts and file names as children).
//
// A value that does not convert for its control is reported through the
// message sink and the next component is applied; nothing else stops an
// apply.

#include <string>

#include "foundation/persistence/XMLUtilUnit.h"

class IFeatureInterface;
class QObject;
class QWidget;
class TFeatureTreeItem;

class TXMLTreeDefaults : public TXMLHandler {
 public:
  TXMLTreeDefaults();

  // The root element's name.
  std::string FRootName = "TreeDefaults";

  // The document's first child of that name, made and appended when missing.
  pugi::xml_node GetRootElement();

  // Applies the file to FirstItem and every item after it in tree order:
  // a "Form" element anywhere in the document whose "name" is the item's
  // text ...
  void ApplyToTree(TFeatureTreeItem* firstItem);
  // ... or only among the root's "Form" children, by "Name".
  void ApplyToTreeByName(TFeatureTreeItem* firstItem);

  // Writes Control's value into the "Form" element of Feature's tree item
  // (found by "Name", then "name", else made with "Name"), replacing an
  // earlier value of the same control. The caller saves the file.
  void StoreControlValue(IFeatureInterface* feature, QObject* control);

  // The "Component" elements of FormElement applied to Form's controls.
  void ApplyComponents(pugi::xml_node formElement, QWidget& form);
  // The "Help" and "Error" elements applied to a feature's slots.
  void ApplyHelp(pugi::xml_node formElement, IFeatureInterface& feature);

 private:
  void ApplyToItems(TFeatureTreeItem* firstItem, bool byName);
};

// The text of a control's value as the defaults file keeps it; empty for a
// control of another class.
std::string TreeDefaultsValueText(const QObject* control);
// Sets a control from such a text; false (the control unchanged) when the
// text does not convert for the control's class.
bool ApplyTreeDefaultsValue(QObject* control, const std::string& text);
