/*
 * Carries default values and help texts between an XML document and the feature forms of a tree.
 * Applying walks the items, finds the Form element named like the item's text, converts the Value
 * texts of its Component elements for the controls they name, and hands Help and Error elements to
 * the feature. Storing goes the other way for one control and adds the elements that do not exist
 * yet. Both directions choose the text form by the control's class, so TreeDefaultsValueText and
 * ApplyTreeDefaultsValue must change together.
 */
#include "features/qt/XMLTreeDefaultsUnit.h"

#include <QObject>
#include <QWidget>
#include <limits>
#include <optional>

#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FormControlsQt.h"
#include "platform/CodePage.h"
#include "platform/MessageSink.h"
#include "platform/NumberText.h"

namespace {

// Parses in 64 bits and then checks the range, so that 3000000000 is refused instead of wrapping
// to a negative number.
std::optional<int32_t> ToInt(const std::string& text) {
  std::optional<int64_t> v = ParseInt(text);
  if (!v || *v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(*v);
}

// "True" and "False" in any letter case, or a number that is true unless 0.
std::optional<bool> ToBool(const std::string& text) {
  if (SameName(text, "True")) return true;
  if (SameName(text, "False")) return false;
  // Also takes the "-1" that TreeDefaultsValueText writes for a checked box: it is not 0 and so
  // reads as true.
  if (std::optional<double> v = ParseFloat(text)) return *v != 0;
  return std::nullopt;
}

std::string ChildText(const TXMLHandler& xml, pugi::xml_node parent, const char* name) {
  return xml.ReadText(parent, name, 0);
}

}  // namespace

// A control class without a value form gives an empty text.
std::string TreeDefaultsValueText(const QObject* c) {
  using K = TFormControlClass;
  switch (FormControlClass(c)) {
    case K::NumEdit:
    case K::SuperSpin:
      return FormatGeneral(ControlFloat(c));
    case K::SpinEdit:
    case K::ComboBox:
    case K::RadioGroup:
    case K::ScrollBar:
    case K::TrackBar:
      return IntToStr(ControlInt(c));
    case K::CheckBox:
    case K::RadioButton:
      return ControlChecked(c) ? "-1" : "0";
    case K::Edit:
      return ControlText(c);
    default:
      return std::string();
  }
}

// Answers false only for a text that does not parse, and then leaves the control unchanged. An
// edit field takes any text.
bool ApplyTreeDefaultsValue(QObject* c, const std::string& text) {
  using K = TFormControlClass;
  switch (FormControlClass(c)) {
    case K::NumEdit:
    case K::SuperSpin: {
      std::optional<double> v = ParseFloat(text);
      if (!v) return false;
      SetControlFloat(c, *v);
      return true;
    }
    case K::SpinEdit:
    case K::ComboBox:
    case K::RadioGroup:
    case K::ScrollBar:
    case K::TrackBar: {
      std::optional<int32_t> v = ToInt(text);
      if (!v) return false;
      SetControlInt(c, *v);
      return true;
    }
    case K::CheckBox:
    case K::RadioButton: {
      std::optional<bool> v = ToBool(text);
      if (!v) return false;
      SetControlChecked(c, *v);
      return true;
    }
    case K::Edit:
      SetControlText(c, text);
      return true;
    default:
      return true;  // a control the file has no value form for keeps its value
  }
}

TXMLTreeDefaults::TXMLTreeDefaults() = default;

// Adds the root element when the document has none, so even a lookup through here can change the
// document.
pugi::xml_node TXMLTreeDefaults::GetRootElement() {
  pugi::xml_node root = Document().child(FRootName.c_str());
  if (!root) root = Document().append_child(FRootName.c_str());
  return root;
}

void TXMLTreeDefaults::ApplyToTree(TFeatureTreeItem* firstItem) { ApplyToItems(firstItem, /*byName=*/false); }

void TXMLTreeDefaults::ApplyToTreeByName(TFeatureTreeItem* firstItem) { ApplyToItems(firstItem, /*byName=*/true); }

// The item's text is the key, so items with the same text get the same defaults. An item without a
// Form element is passed over.
void TXMLTreeDefaults::ApplyToItems(TFeatureTreeItem* firstItem, bool byName) {
  pugi::xml_node root = byName ? GetRootElement() : pugi::xml_node();
  for (TFeatureTreeItem* item = firstItem; item; item = item->GetNext()) {
    // XML attribute names are case-sensitive, so the two ways differ: by name, "Name" is matched
    // below the root element; otherwise "name" is looked up.
    pugi::xml_node form = byName ? FindChildByAttribute(root, "Form", "Name", item->GetText())
                                 : FindElementByAttribute("Form", "name", item->GetText());
    if (!form) continue;
    TObject* data = item->GetData();
    // The two steps are independent: data that is both a widget and a feature gets values and
    // help.
    if (auto* widget = dynamic_cast<QWidget*>(data)) ApplyComponents(form, *widget);
    if (IFeatureInterface* feature = GetFeatureInterface(data)) ApplyHelp(form, *feature);
  }
}

void TXMLTreeDefaults::ApplyComponents(pugi::xml_node formElement, QWidget& form) {
  for (pugi::xml_node component : formElement.children("Component")) {
    std::string name = GetAttribute(component, "Name");
    std::string value = GetAttribute(component, "Value");
    QObject* control = FindFormComponent(form, name);
    // A component whose control the form does not have is skipped without a word. Only a refused
    // value is reported, and the loop then goes on with the next one.
    if (!control || ApplyTreeDefaultsValue(control, value)) continue;
    ShowMessageWide("Form defaults: '" + value + "' is not a valid value for " + name + " of \"" +
                    GetAttribute(formElement, "Name") + GetAttribute(formElement, "name") + "\"");
  }
}

// An element's place among its siblings of the same name is its index: two Help elements fill
// entries 0 and 1, and later entries are not touched. Keys and file names are narrowed to the code
// page, while headers and descriptions are passed on as read.
void TXMLTreeDefaults::ApplyHelp(pugi::xml_node formElement, IFeatureInterface& feature) {
  int32_t i = 0;
  for (pugi::xml_node help : formElement.children("Help")) {
    feature.SetHelpKey(NarrowToCodePage(GetAttribute(help, "name")), i);
    feature.SetHelpHeader(ChildText(*this, help, "Header"), i);
    feature.SetHelpDescription(ChildText(*this, help, "Description"), i);
    feature.SetHelpImageLarge(NarrowToCodePage(ChildText(*this, help, "ImageLarge")), i);
    feature.SetHelpAVI(NarrowToCodePage(ChildText(*this, help, "AVI")), i);
    feature.SetHelpImageSmall(NarrowToCodePage(ChildText(*this, help, "ImageSmall")), i);
    ++i;
  }
  // Errors are numbered on their own, again from 0.
  i = 0;
  for (pugi::xml_node error : formElement.children("Error")) {
    feature.SetErrorKey(NarrowToCodePage(GetAttribute(error, "name")), i);
    feature.SetErrorHeader(ChildText(*this, error, "Header"), i);
    feature.SetErrorDescription(ChildText(*this, error, "Description"), i);
    feature.SetErrorImage(NarrowToCodePage(ChildText(*this, error, "Image")), i);
    ++i;
  }
}

// Changes only the document in memory; nothing is saved here.
void TXMLTreeDefaults::StoreControlValue(IFeatureInterface* feature, QObject* control) {
  if (!feature || !control) return;
  pugi::xml_node root = GetRootElement();
  // A feature without a tree item is filed under the empty name.
  std::string text = feature->GetTreeItem() ? feature->GetTreeItem()->GetText() : std::string();
  pugi::xml_node form = FindChildByAttribute(root, "Form", "Name", text);
  // Tries the other spelling before adding a form, so that an existing one is reused. A new form
  // gets "Name", the spelling ApplyToTreeByName looks for.
  if (!form) form = FindChildByAttribute(root, "Form", "name", text);
  if (!form) form = AddElement(root, "Form", "", "Name", text);
  // The object name is the key, so a control that was renamed gets a new Component element.
  std::string name = control->objectName().toStdString();
  pugi::xml_node component = FindChildByAttribute(form, "Component", "Name", name);
  if (!component) component = AddElement(form, "Component", "", "Name", name);
  AddAttribute(component, "Value", TreeDefaultsValueText(control));
}
