/*
 * Stores texts by key and language, reads and writes them as XML, and returns the text for the
 * display language or a given default. The first store constructed becomes the global one, which
 * is asked whenever a resource string is loaded. Resource strings are registered in a separate
 * table and enter a store through LoadFromDRC, which SaveToXML calls first. One lock guards the
 * global pointer and another the resource table; a store's own keys have no lock.
 */
#include "foundation/language/voMultiLanguageSupportUnit.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>

#include "foundation/persistence/XMLUtilUnit.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "platform/Registry.h"
#include "platform/WideException.h"

WB_REGISTER_CLASS(TvoMultiLanguageSupport);

namespace {

TvoMultiLanguageSupport* gGlobalStore = nullptr;
// Guards the pointer, not the store behind it, which must outlive its use by callers of
// GlobalLanguageSupport.
std::mutex gGlobalLock;

struct TResourceTable {
  std::mutex lock;
  std::map<std::string, std::string> texts;  // name -> English text
};

TResourceTable& Resources() {
  // Built on the first call, so strings registered during static initialisation of other units
  // find it ready.
  static TResourceTable table;
  return table;
}

bool IsBlank(const std::string& s) {
  // An empty string counts as blank too.
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

std::string UpperExtension(const std::string& fileName) {
  std::string ext = std::filesystem::path(fileName).extension().string();
  // Changes ASCII letters only, whatever the locale: ".xml" becomes ".XML".
  for (char& c : ext)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return ext;
}

// "0" false, other numbers true, and the Boolean names.
bool ParseUpdated(const std::string& text) {
  // Numbers are tried first, so the "-1" that SaveToXML writes reads as true.
  if (auto n = ParseInt(text)) return *n != 0;
  if (int64_t b = BooleanInfo().Find(text); b >= 0) return b != 0;
  throw EConvertError("'" + TextExcerpt(text) + "' is not a valid boolean value");
}

}  // namespace

std::string LanguageIndexToName(TvoLanguage language) {
  std::string name = EnumInfo<TvoLanguage>().Name(language);
  // Must come before the cut: substr(11) on an empty name would throw an out_of_range instead.
  // "voLanguage_Japanese" gives "Japanese", and LanguageNameToIndex puts the prefix back.
  if (name.empty()) throw EConvertError("language unknown");
  return name.substr(11);  // after "voLanguage_"
}

TvoLanguage LanguageNameToIndex(const std::string& name) {
  int64_t ord = EnumInfo<TvoLanguage>().Find("voLanguage_" + name);
  if (ord < 0 || name.empty()) throw EConvertError(TextExcerpt(name) + " is not a valid language");
  return static_cast<TvoLanguage>(ord);
}

uint8_t LanguageCharset(TvoLanguage language) {
  switch (language) {
    case voLanguage_Japanese:
      return 128;
    case voLanguage_Chinese:
      return 134;
    case voLanguage_Taiwanese:
      return 136;
    default:
      return 1;
  }
}

// ---------------------------------------------------------------------------

TvoMultiLanguageSupportStringItem* TvoMultiLanguageSupportItem::FindText(TvoLanguage language) const {
  // There is at most one entry per language, because AddText and SetText both look here before
  // adding. The entries are held by pointer, so a result stays valid when texts_ grows.
  for (const auto& t : texts_)
    if (t->Language == language) return t.get();
  return nullptr;
}

// English is the reference text: when it is added or changed, the item's texts in other languages
// are flagged.
void TvoMultiLanguageSupportItem::MarkOthersUpdated() {
  for (auto& t : texts_)
    if (t->Language != voLanguage_English) t->Updated = true;
}

bool TvoMultiLanguageSupportItem::AddText(TvoLanguage language, const std::string& text) {
  // Leaves an existing text alone, where SetText would replace it.
  if (FindText(language)) return false;
  texts_.push_back(std::make_unique<TvoMultiLanguageSupportStringItem>(language, text));
  if (language == voLanguage_English) MarkOthersUpdated();
  return true;
}

void TvoMultiLanguageSupportItem::SetText(TvoLanguage language, const std::string& text) {
  TvoMultiLanguageSupportStringItem* item = FindText(language);
  // Compared before the text is written. Setting the same English text again must not flag the
  // translations, and SaveToXML does just that with the registered resource strings at each save.
  bool changed = !item || item->GetText() != text;
  if (item)
    item->SetText(text);
  else
    texts_.push_back(std::make_unique<TvoMultiLanguageSupportStringItem>(language, text));
  if (language == voLanguage_English && changed) MarkOthersUpdated();
}

std::string TvoMultiLanguageSupportItem::GetText(TvoLanguage language) const {
  TvoMultiLanguageSupportStringItem* item = FindText(language);
  return item ? item->GetText() : std::string();
}

bool TvoMultiLanguageSupportItem::HasText(TvoLanguage language) const {
  TvoMultiLanguageSupportStringItem* item = FindText(language);
  // Stricter than a non-empty GetText: a text of spaces does not count.
  return item && !IsBlank(item->GetText());
}

// ---------------------------------------------------------------------------

void TvoMultiLanguageSupport::DeclareProperties(TPropertyTable<TvoMultiLanguageSupport>& p) {
  WB_PROPERTY(InputLanguage);
  WB_PROPERTY(DisplayLanguage);
  WB_PROPERTY_RO(Count);
  WB_PROPERTY_RO(InputCharset);
  WB_PROPERTY_RO(DisplayCharset);
  WB_ANSI_FIELD(FontName);
}

TvoMultiLanguageSupport::TvoMultiLanguageSupport() {
  {
    std::lock_guard<std::mutex> guard(gGlobalLock);
    // Later stores do not replace a living global one.
    if (!gGlobalStore) gGlobalStore = this;
  }
  Reset();
}

TvoMultiLanguageSupport::~TvoMultiLanguageSupport() {
  std::lock_guard<std::mutex> guard(gGlobalLock);
  // No other living store moves up; the next one constructed takes the place.
  if (gGlobalStore == this) gGlobalStore = nullptr;
}

TvoMultiLanguageSupport* GlobalLanguageSupport() {
  std::lock_guard<std::mutex> guard(gGlobalLock);
  return gGlobalStore;
}

void TvoMultiLanguageSupport::Reset() {
  // Set through the setters so that the character sets follow the languages.
  SetInputLanguage(voLanguage_English);
  SetDisplayLanguage(voLanguage_English);
  keys_.clear();
  // The index points into the items that keys_ has just destroyed, so the two must be cleared
  // together.
  index_.clear();
  FontName = "Tahoma";
}

void TvoMultiLanguageSupport::SetDisplayLanguage(TvoLanguage language) {
  displayLanguage_ = language;
  displayCharset_ = LanguageCharset(language);
}

void TvoMultiLanguageSupport::SetInputLanguage(TvoLanguage language) {
  inputLanguage_ = language;
  inputCharset_ = LanguageCharset(language);
}

TvoMultiLanguageSupportItem* TvoMultiLanguageSupport::GetKeyItem(int32_t index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return keys_[static_cast<size_t>(index)].get();
}

TvoMultiLanguageSupportItem* TvoMultiLanguageSupport::FindKey(const std::string& key) const {
  auto found = index_.find(key);
  return found == index_.end() ? nullptr : found->second;
}

bool TvoMultiLanguageSupport::AddKey(const std::string& key) {
  if (FindKey(key)) return false;
  // keys_ owns the items and keeps the order they were added in, which GetKeyItem and SaveToXML
  // follow. index_ holds plain pointers to them; these survive growth of keys_ because each item
  // has its own allocation.
  keys_.push_back(std::make_unique<TvoMultiLanguageSupportItem>(key));
  index_.emplace(key, keys_.back().get());
  return true;
}

std::string TvoMultiLanguageSupport::Translate(const std::string& key, const std::string& defaultText) const {
  TvoMultiLanguageSupportItem* item = FindKey(key);
  std::string text = item ? item->GetText(displayLanguage_) : std::string();
  // An unknown key, a missing language and an empty text all end in the default. English is not
  // tried in between, and a text of spaces is returned as it is.
  return text.empty() ? defaultText : text;
}

bool TvoMultiLanguageSupport::RegisterText(const std::string& key, const std::string& text, const std::string& filter,
                                           bool overwrite) {
  // False means either filtered out or newly added. True means that the key was there before,
  // whether or not its text was replaced.
  if (!filter.empty() && key.find(filter) == std::string::npos) return false;
  TvoMultiLanguageSupportItem* item = FindKey(key);
  bool existed = item != nullptr;
  if (!item) {
    AddKey(key);
    // FindKey found nothing, so AddKey has just appended this item at the end.
    item = keys_.back().get();
  }
  if (!existed || overwrite) item->SetText(voLanguage_English, text);
  return existed;
}

void TvoMultiLanguageSupport::GetLanguages(std::vector<std::string>& names) const {
  names.clear();
  std::vector<bool> seen(static_cast<size_t>(EnumInfo<TvoLanguage>().Count()), false);
  for (const auto& item : keys_)
    for (const auto& t : item->Texts())
      if (!seen[t->Language] && !IsBlank(t->GetText())) {
        seen[t->Language] = true;
        names.push_back(LanguageIndexToName(t->Language));
      }
}

bool TvoMultiLanguageSupport::LoadFromXML(const std::string& fileName) {
  std::error_code ec;
  // The error_code form makes a missing or unreachable file return false instead of throwing.
  if (!std::filesystem::is_regular_file(fileName, ec) || UpperExtension(fileName) != ".XML") return false;
  TXMLHandler xml;
  try {
    if (!xml.LoadFromFile(fileName)) return false;
  } catch (const std::exception&) {
    return false;
  }
  // The root is the document element, also when a declaration or a comment
  // comes before it.
  pugi::xml_node root = xml.Document().document_element();
  if (!root) return false;
  // The version attribute alone decides how texts are read; SaveToXML writes one, so its files are
  // taken as they stand.
  bool spelled = xml.GetAttribute(root, "version").empty();
  bool allRead = true;
  for (pugi::xml_node itemNode : root.children("Item")) {
    std::string key = xml.ReadText(itemNode, "ID", 0);
    // The store is not emptied first. For a known key this does nothing, and the file's texts
    // replace those of the same language while other languages stay.
    AddKey(key);
    TvoMultiLanguageSupportItem* item = FindKey(key);
    for (pugi::xml_node lang : itemNode.children("Language")) {
      // Caught per language entry, so an unknown language name loses that entry only and loading
      // goes on with a false result.
      try {
        TvoLanguage language = LanguageNameToIndex(xml.ReadText(lang, "ID", 0));
        std::string text = xml.ReadText(lang, "Text", 0);
        // Files without version hold UTF-8 bytes written one per character.
        item->SetText(language, spelled ? ReadUtf8SpelledAsSingleBytes(text) : text);
        // Read after the text is stored: an unreadable flag makes the result false, but the text
        // is kept.
        item->FindText(language)->Updated = ParseUpdated(xml.ReadText(lang, "Updated", 0));
      } catch (const std::exception&) {
        allRead = false;
      }
    }
  }
  return allRead;
}

bool TvoMultiLanguageSupport::SaveToXML(const std::string& fileName) {
  // Comes before the extension test, so the resource strings enter the store even when nothing is
  // written.
  LoadFromDRC(/*withTexts=*/true);
  if (UpperExtension(fileName) != ".XML") return false;
  try {
    TXMLHandler xml;
    pugi::xml_node root = xml.AddElement({}, "MultiLanguageSupport", "", "version", "1.1");
    for (const auto& item : keys_) {
      pugi::xml_node itemNode = xml.AddElement(root, "Item");
      xml.AddElement(itemNode, "ID", item->Key);
      for (const auto& t : item->Texts()) {
        pugi::xml_node lang = xml.AddElement(itemNode, "Language");
        xml.AddElement(lang, "ID", LanguageIndexToName(t->Language));
        xml.AddElement(lang, "Updated", t->Updated ? "-1" : "0");
        xml.AddElement(lang, "Text", t->GetText());
      }
    }
    xml.SaveToFile(fileName);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TvoMultiLanguageSupport::LoadFromDRC(bool withTexts) {
  if (!withTexts) return;
  TResourceTable& table = Resources();
  std::lock_guard<std::mutex> guard(table.lock);
  // Replaces English texts that were loaded or edited under the same names. The table stays locked
  // throughout, so RegisterText must not come back to RegisterResourceString, which takes the same
  // lock.
  for (const auto& [name, text] : table.texts) RegisterText(name, text, "", /*overwrite=*/true);
}

bool RegisterResourceString(const TResourceString& rs) {
  TResourceTable& table = Resources();
  std::lock_guard<std::mutex> guard(table.lock);
  // For a repeated name the first text stays, and the result is true all the same.
  table.texts.emplace(rs.Name, rs.Text);
  return true;
}

std::string LoadTranslatedResString(const TResourceString& rs) {
  TvoMultiLanguageSupport* store = GlobalLanguageSupport();
  // Without a store the string's built-in text is used.
  return store ? store->Translate(rs.Name, rs.Text) : std::string(rs.Text);
}

std::string FormatTranslatedResString(const TResourceString& rs, std::initializer_list<TFormatArg> args) {
  // The arguments are put into the translated text, so each translation has to suit the same
  // arguments as the original.
  return Format(LoadTranslatedResString(rs), args);
}

namespace {
void SaveLanguage(const std::string& appKey, const char* valueName, TvoLanguage language) {
  TRegistry reg(TRegistryRoot::rrCurrentUser);
  // When the key cannot be opened, the language is not saved and the caller is not told. It is
  // stored by name, such as "Japanese", not by number.
  if (reg.OpenKey("SOFTWARE\\Quorin\\" + appKey, /*canCreate=*/true))
    reg.WriteString(valueName, LanguageIndexToName(language));
}
}  // namespace

void SaveDisplayLanguage(const std::string& appKey, TvoLanguage language) {
  SaveLanguage(appKey, "DisplayLanguage", language);
}

void SaveInputLanguage(const std::string& appKey, TvoLanguage language) {
  SaveLanguage(appKey, "InputLanguage", language);
}

// The message is translated when the exception is made; a later change of display language does
// not alter it.
WideException::WideException(const TResourceString& rs) : Exception(LoadTranslatedResString(rs)) {}

WideException WideException::CreateResFmt(const TResourceString& rs, std::initializer_list<TFormatArg> args) {
  return WideException(FormatTranslatedResString(rs, args));
}
