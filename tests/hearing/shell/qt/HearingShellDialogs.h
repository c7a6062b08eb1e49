#pragma once
// What the tests of the hearing-shell dialogs share: a document whose
// language store they can read (the keys its forms register, the
// translations it gives), the program folder pointed at the pictures, and
// pictures of the dialogs saved with the test output.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QDir>
#include <QWidget>
#include <set>
#include <string>

#include "features/AssyFormUnit.h"
#include "features/DocumentViewHooks.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "support/QtTestApp.h"
#include "support/TestPaths.h"

namespace shelltest {

// The main window's language store as a document reaches it.
class TStoreShell : public IDocumentShell {
 public:
  TvoMultiLanguageSupport Store;
  std::string LanguageText(const std::string& key, const std::string& defaultText) const override {
    return Store.Translate(key, defaultText);
  }
  void TranslateDocumentControl(TAssyForm&, TObject* control) override {
    TranslateControl(Store, dynamic_cast<QWidget*>(control));
  }
  void RegisterDocumentFormTexts(TAssyForm&, TObject* form, const std::string& filter) override {
    if (auto* widget = dynamic_cast<QWidget*>(form)) CollectControlTexts(Store, widget, filter, /*overwrite=*/false);
  }
  std::set<std::string> Keys() const {
    std::set<std::string> keys;
    for (int32_t i = 0; i < Store.GetCount(); ++i) keys.insert(Store.GetKeyItem(i)->Key);
    return keys;
  }
  void Translate(const std::string& key, const std::string& german) {
    Store.AddKey(key);
    Store.FindKey(key)->SetText(voLanguage_German, german);
    Store.SetDisplayLanguage(voLanguage_German);
  }
};

class HearingShellDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    document.Shell = &shell;
    // The pictures that the dialogs load lie in the sources' Images folder.
    ::setenv("WB_PROGRAM_DIR", testsupport::SourceDir(), 1);
  }
  void TearDown() override { ::unsetenv("WB_PROGRAM_DIR"); }

  static void SaveShot(QWidget& widget, const std::string& name) {
    QDir().mkpath(testsupport::TestOutputDir());
    widget.grab().save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/" + name));
  }

  TStoreShell shell;
  TAssyForm document;
};

}  // namespace shelltest
