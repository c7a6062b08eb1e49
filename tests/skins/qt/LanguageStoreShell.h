#pragma once
// The main window's language store as a document reaches it, for the skin
// tests of keys and translations.

#include <QWidget>
#include <string>
#include <vector>

#include "features/DocumentViewHooks.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"

// Keeps only the keys a skin registers, in their order.
class TRegisteredKeysShell : public IDocumentShell {
 public:
  TvoMultiLanguageSupport Store;
  void RegisterLanguageText(const std::string& key, const std::string& text, const std::string& filter) override {
    Store.RegisterText(key, text, filter, /*overwrite=*/true);
  }
  // The store's keys that start with Prefix, in the order they were registered.
  std::vector<std::string> Keys(const std::string& prefix = std::string()) const {
    std::vector<std::string> keys;
    for (int32_t i = 0; i < Store.GetCount(); ++i)
      if (Store.GetKeyItem(i)->Key.rfind(prefix, 0) == 0) keys.push_back(Store.GetKeyItem(i)->Key);
    return keys;
  }
};

// The store also translates and takes the forms' control texts.
class TLanguageStoreShell : public TRegisteredKeysShell {
 public:
  std::string LanguageText(const std::string& key, const std::string& defaultText) const override {
    return Store.Translate(key, defaultText);
  }
  void RegisterDocumentFormTexts(TAssyForm&, TObject* form, const std::string& filter) override {
    if (auto* widget = dynamic_cast<QWidget*>(form)) CollectControlTexts(Store, widget, filter, /*overwrite=*/false);
  }
};
