#include "foundation/language/qt/voMultiLanguageSupportQt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "support/QtTestApp.h"

namespace {

QApplication& App() { return QtTestApp(); }

// A group box with a text of its own that it translates itself.
class TOwnTextsBox : public QGroupBox, public IvoMultiLanguageWidget {
 public:
  using QGroupBox::QGroupBox;
  QLabel* Note = new QLabel("Note", this);
  void MultiLanguageSupport(TvoMultiLanguageSupport& support) override {
    Note->setText(QString::fromStdString(support.Translate("Box_Note", "Note")));
  }
  void ExtractMultiLanguageSupport(TvoMultiLanguageSupport& support, const std::string& filter) override {
    support.RegisterText("Box_Note", Note->text().toStdString(), filter, /*overwrite=*/false);
  }
};

// A small form: caption, button, check box, group box, tab page, an edit
// without keyword and a label whose key has no German text.
struct TAppFirst {
  TAppFirst() { App(); }
};

struct TForm : TAppFirst {
  QDialog Dialog;
  QPushButton* Ok = new QPushButton("&OK", &Dialog);
  QCheckBox* Check = new QCheckBox("Keep", &Dialog);
  QGroupBox* Group = new QGroupBox("Options", &Dialog);
  QTabWidget* Tabs = new QTabWidget(&Dialog);
  QWidget* Page = new QWidget;
  QLineEdit* Edit = new QLineEdit(Group);
  QLabel* Untranslated = new QLabel("Stays", &Dialog);
  TOwnTextsBox* Box = new TOwnTextsBox("Box", &Dialog);

  TForm() {
    Dialog.setWindowTitle("Settings");
    Tabs->addTab(Page, "General");
    SetHelpKeyword(&Dialog, "!Form_Caption");
    SetHelpKeyword(Ok, "!Form_BtnOK");
    Ok->setToolTip("Close the form");
    SetHelpKeyword(Check, "!Form_Keep");
    Check->setToolTip("Keep the values");
    SetHelpKeyword(Group, "!Form_Options");
    Group->setToolTip("The options");
    SetHelpKeyword(Page, "!Form_General");
    Page->setToolTip("General settings");
    SetHelpKeyword(Untranslated, "!Form_Stays");
    Untranslated->setToolTip("Tip");
    SetHelpKeyword(Edit, "help-topic");  // a real help topic: left alone
    QFont font = Ok->font();
    font.setFamily("MS Sans Serif");
    Ok->setFont(font);
  }
};

void AddGerman(TvoMultiLanguageSupport& store, const std::string& key, const std::string& text) {
  if (!store.FindKey(key)) store.AddKey(key);
  store.FindKey(key)->SetText(voLanguage_German, text);
}

}  // namespace

TEST(TranslateControl, TranslatesCaptionsAndHintsOfAForm) {
  TForm form;
  TvoMultiLanguageSupport store;
  CollectControlTexts(store, &form.Dialog, "", /*overwrite=*/false);
  EXPECT_EQ(store.FindKey("Form_BtnOK")->GetText(voLanguage_English), "&OK");
  EXPECT_EQ(store.FindKey("Form_BtnOK[HINT]")->GetText(voLanguage_English), "Close the form");
  EXPECT_EQ(store.FindKey("Form_General")->GetText(voLanguage_English), "General");
  EXPECT_EQ(store.FindKey("Form_Caption")->GetText(voLanguage_English), "Settings");
  EXPECT_EQ(store.FindKey("Form_Caption[HINT]"), nullptr) << "empty hints are not collected";
  EXPECT_NE(store.FindKey("Box_Note"), nullptr);
  EXPECT_EQ(store.FindKey("help-topic"), nullptr);

  for (auto [key, text] :
       std::initializer_list<std::pair<const char*, const char*>>{{"Form_Caption", "Einstellungen"},
                                                                  {"Form_Caption[HINT]", "Formular"},
                                                                  {"Form_BtnOK", "&Gut"},
                                                                  {"Form_BtnOK[HINT]", "Schließt das Formular"},
                                                                  {"Form_Keep", "Behalten"},
                                                                  {"Form_Keep[HINT]", "Werte behalten"},
                                                                  {"Form_Options", "Optionen"},
                                                                  {"Form_Options[HINT]", "Die Optionen"},
                                                                  {"Form_General", "Allgemein"},
                                                                  {"Form_General[HINT]", "Allgemeines"},
                                                                  {"Box_Note", "Hinweis"}})
    AddGerman(store, key, text);
  store.SetDisplayLanguage(voLanguage_German);

  EXPECT_FALSE(TranslateControl(store, &form.Dialog)) << "Form_Stays has no German text";
  EXPECT_EQ(form.Dialog.windowTitle(), "Einstellungen");
  EXPECT_EQ(form.Ok->text(), "&Gut");
  EXPECT_EQ(form.Ok->toolTip(), "Schließt das Formular");
  EXPECT_EQ(form.Check->text(), "Behalten");
  EXPECT_EQ(form.Group->title(), "Optionen");
  EXPECT_EQ(form.Tabs->tabText(0), "Allgemein");
  EXPECT_EQ(form.Page->toolTip(), "Allgemeines");
  EXPECT_EQ(form.Untranslated->text(), "Stays");
  EXPECT_EQ(form.Box->Note->text(), "Hinweis");
  EXPECT_EQ(form.Ok->font().family(), "Tahoma");
  EXPECT_TRUE(HelpKeywordIsContext(form.Ok));
  EXPECT_FALSE(HelpKeywordIsContext(form.Edit));

  AddGerman(store, "Form_Stays", "Bleibt");
  AddGerman(store, "Form_Stays[HINT]", "Hinweis");
  EXPECT_TRUE(TranslateControl(store, &form.Dialog));
  EXPECT_EQ(form.Untranslated->text(), "Bleibt");
}

TEST(CollectControlTexts, FilterAndOverwrite) {
  TForm form;
  TvoMultiLanguageSupport store;
  store.RegisterText("Form_BtnOK", "Old", "", /*overwrite=*/false);
  CollectControlTexts(store, &form.Dialog, "BtnOK", /*overwrite=*/false);
  EXPECT_EQ(store.FindKey("Form_BtnOK")->GetText(voLanguage_English), "Old");
  EXPECT_EQ(store.FindKey("Form_Keep"), nullptr) << "outside the filter";
  CollectControlTexts(store, &form.Dialog, "BtnOK", /*overwrite=*/true);
  EXPECT_EQ(store.FindKey("Form_BtnOK")->GetText(voLanguage_English), "&OK");
}
