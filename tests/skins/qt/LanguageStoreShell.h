#pragma once
// The main window's language store as a document reaches it, for the skin
// tests of keys and translations.

#include <QWidget>
#include <string>
#include <vector>

#include "features/DocumentViewHooks.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"

class TLanguageStoreShell : public IDocumentShell {
 public:
  TvoMultiLanguageSupport Store;
  std::string LanguageText(const std::string& key, const std::string& defaultText) const override {
    return Store.Translate(key, defaultText);
  }
  void RegisterDocumentFormTexts(TAssyForm&, TObject* form, const std::string& filter) override {
    if (auto* widget = dynamic_cast<QWidget*>(form)) CollectControlTexts(Store, widget, filter, /*overwrite=*/false);
  }
  void RegisterLanguageText(const std::string& key, const std::string& text, const std::string& filter) override {
    Store.RegisterText(key, text, filter, /*overwrite=*/true);
  }
  // The store's keys in the order they were registered.
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (int32_t i = 0; i < Store.GetCount(); ++i) keys.push_back(Store.GetKeyItem(i)->Key);
    return keys;
  }
};
