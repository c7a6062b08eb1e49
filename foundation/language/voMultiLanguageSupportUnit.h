#pragma once
// The translation store: keys, each with one text per language. Code asks
// for the text of a key with an English default (Translate); resource strings
// are translated under their own names (LoadTranslatedResString); forms are
// translated control by control through their "!" help keywords (the walk
// over Qt widgets is in qt/voMultiLanguageSupportQt.h). Language files are
// XML "MultiLanguageSupport" documents of version "1.1".

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>
#include "platform/FormatText.h"

#include "platform/ObjectRoot.h"
#include "platform/Reflection.h"

WB_ENUM(TvoLanguage, uint8_t, voLanguage_English, voLanguage_Danish, voLanguage_Dutch, voLanguage_German,
        voLanguage_Spanish, voLanguage_French, voLanguage_Japanese, voLanguage_Chinese, voLanguage_Taiwanese,
        voLanguage_Italian, voLanguage_Turkish, voLanguage_Arabic, voLanguage_Finnish, voLanguage_Korean,
        voLanguage_Latvian, voLanguage_Lithuanian, voLanguage_Malay, voLanguage_Norwegian, voLanguage_Polish,
        voLanguage_Portuguese, voLanguage_Romanian, voLanguage_Russian, voLanguage_Serbian, voLanguage_Slovak,
        voLanguage_Swedish, voLanguage_Thai, voLanguage_Ukrainian, voLanguage_Urdu, voLanguage_Afrikaans,
        voLanguage_Albanian, voLanguage_Armenian, voLanguage_Azeri, voLanguage_Basque, voLanguage_Belarusian,
        voLanguage_Bulgarian, voLanguage_Burmese, voLanguage_Catalan, voLanguage_Croatian, voLanguage_Czech,
        voLanguage_Estonian, voLanguage_Faeroese, voLanguage_Farsi, voLanguage_Galacian, voLanguage_Georgian,
        voLanguage_Greek, voLanguage_Gujarati, voLanguage_Hebrew, voLanguage_Hindi, voLanguage_Hungarian,
        voLanguage_Icelandic, voLanguage_Indonesian, voLanguage_Kannada, voLanguage_Konkani, voLanguage_Kyrgyz,
        voLanguage_Macedonian, voLanguage_Marathi, voLanguage_Mongolian, voLanguage_Punjabi, voLanguage_Sanskrit,
        voLanguage_Slovenian, voLanguage_Sutu, voLanguage_Swahili, voLanguage_Syriac, voLanguage_Tamil,
        voLanguage_Tatar, voLanguage_Telugu);

// The English name of a language ("German"); EConvertError "language unknown"
// for a value without name.
std::string LanguageIndexToName(TvoLanguage language);
// The language of a name compared without regard to letter case;
// EConvertError "<name> is not a valid language" otherwise.
TvoLanguage LanguageNameToIndex(const std::string& name);
// The font character set of a language's texts (Japanese 128, Chinese 134,
// Taiwanese 136, others 1).
uint8_t LanguageCharset(TvoLanguage language);

class TvoMultiLanguageSupportStringItem {
 public:
  TvoMultiLanguageSupportStringItem(TvoLanguage language, std::string text)
      : Language(language), text_(std::move(text)) {}
  const TvoLanguage Language;
  const std::string& GetText() const { return text_; }
  // Setting the text clears Updated.
  void SetText(std::string text) {
    text_ = std::move(text);
    Updated = false;
  }
  // The English text changed after this one was set: the translation needs
  // review. Always false for English.
  bool Updated = false;

 private:
  std::string text_;
};

class TvoMultiLanguageSupportItem {
 public:
  explicit TvoMultiLanguageSupportItem(std::string key) : Key(std::move(key)) {}
  const std::string Key;

  // Adds a text for a language that has none; true when added. Adding the
  // English text marks the other texts Updated.
  bool AddText(TvoLanguage language, const std::string& text);
  // Sets (or adds) the text; an English text that differs from the stored
  // one marks the other texts Updated.
  void SetText(TvoLanguage language, const std::string& text);
  // Empty when the language has no text.
  std::string GetText(TvoLanguage language) const;
  // True when the language has a text that is not blank.
  bool HasText(TvoLanguage language) const;
  TvoMultiLanguageSupportStringItem* FindText(TvoLanguage language) const;
  int32_t TextCount() const { return static_cast<int32_t>(texts_.size()); }
  // The texts in the order they were added.
  const std::vector<std::unique_ptr<TvoMultiLanguageSupportStringItem>>& Texts() const { return texts_; }

 private:
  void MarkOthersUpdated();
  std::vector<std::unique_ptr<TvoMultiLanguageSupportStringItem>> texts_;
};

class TvoMultiLanguageSupport : public TObject {
  WB_CLASS(TvoMultiLanguageSupport, TObject)
  // The first store created while there is none becomes the global store.
  TvoMultiLanguageSupport();
  ~TvoMultiLanguageSupport() override;
  TvoMultiLanguageSupport(const TvoMultiLanguageSupport&) = delete;
  TvoMultiLanguageSupport& operator=(const TvoMultiLanguageSupport&) = delete;

  // English in and out, no keys, FontName "Tahoma".
  void Reset();

  TvoLanguage GetDisplayLanguage() const { return displayLanguage_; }
  void SetDisplayLanguage(TvoLanguage language);
  TvoLanguage GetInputLanguage() const { return inputLanguage_; }
  void SetInputLanguage(TvoLanguage language);
  uint8_t GetDisplayCharset() const { return displayCharset_; }
  uint8_t GetInputCharset() const { return inputCharset_; }
  int32_t GetCount() const { return static_cast<int32_t>(keys_.size()); }
  // The font that replaces "MS Sans Serif" in translated controls.
  std::string FontName = "Tahoma";

  TvoMultiLanguageSupportItem* GetKeyItem(int32_t index) const;
  TvoMultiLanguageSupportItem* FindKey(const std::string& key) const;
  // Appends a key without texts; true when it was not there.
  bool AddKey(const std::string& key);

  // The text of Key in the display language; Default when the key or its
  // text in that language is missing or empty (the English text is no
  // fallback for another language).
  std::string Translate(const std::string& key, const std::string& defaultText) const;
  // With a Filter that Key does not contain: nothing, false. Otherwise adds
  // the key when missing and sets its English text unless the key existed
  // and Overwrite is false; answers whether the key existed.
  bool RegisterText(const std::string& key, const std::string& text, const std::string& filter, bool overwrite);
  // The names of the languages with a non-blank text, in order of first appearance.
  void GetLanguages(std::vector<std::string>& names) const;

  // Merges a language file into the store. False when the file is missing,
  // has no ".xml" extension, cannot be parsed, or one of its languages failed
  // (the others are still read).
  bool LoadFromXML(const std::string& fileName);
  // Writes every key (after registering the resource strings' English texts);
  // false when the extension is not ".xml" or writing fails.
  bool SaveToXML(const std::string& fileName);
  // Builds the resource-string map; WithTexts also registers their English
  // texts (overwriting) in this store.
  void LoadFromDRC(bool withTexts);

  static void DeclareProperties(TPropertyTable<TvoMultiLanguageSupport>& p);

 private:
  TvoLanguage inputLanguage_ = voLanguage_English;
  TvoLanguage displayLanguage_ = voLanguage_English;
  uint8_t inputCharset_ = 1;
  uint8_t displayCharset_ = 1;
  std::vector<std::unique_ptr<TvoMultiLanguageSupportItem>> keys_;
  // The items by key: a language file holds tens of thousands of keys, and
  // every one of them is looked up while it loads.
  std::unordered_map<std::string, TvoMultiLanguageSupportItem*> index_;
};

// The global store; nullptr when none exists.
TvoMultiLanguageSupport* GlobalLanguageSupport();

// A translatable text of the program, known under its stable name (the unit
// name, "_", and an identifier starting with "rs") with its English text.
// Declare in the unit's source file:
//   WB_RESOURCESTRING(voSelectionComponentA, rsFail, "Failed");
struct TResourceString {
  const char* Name;
  const char* Text;
};
bool RegisterResourceString(const TResourceString& rs);
#define WB_RESOURCESTRING(Unit, Ident, Text)                  \
  static const TResourceString Ident{#Unit "_" #Ident, Text}; \
  [[maybe_unused]] static const bool wbRegistered_##Unit##_##Ident = RegisterResourceString(Ident)

// The resource string in the display language of the global store; its own
// text when there is no store or no translation.
std::string LoadTranslatedResString(const TResourceString& rs);
// The translated resource string used as a pattern of Format (platform/FormatText.h).
std::string FormatTranslatedResString(const TResourceString& rs, std::initializer_list<TFormatArg> args);

// Keep the user's choice below SOFTWARE\Quorin\<AppKey> of the per-user store.
void SaveDisplayLanguage(const std::string& appKey, TvoLanguage language);
void SaveInputLanguage(const std::string& appKey, TvoLanguage language);
