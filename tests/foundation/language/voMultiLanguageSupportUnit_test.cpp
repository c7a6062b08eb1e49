#include "foundation/language/voMultiLanguageSupportUnit.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "platform/Exceptions.h"
#include "platform/Registry.h"
#include "platform/WideException.h"
#include "support/TempDir.h"

namespace {
WB_RESOURCESTRING(LanguageTest, rsCount, "%d models in %s");
WB_RESOURCESTRING(LanguageTest, rsGreeting, "Hello");
}  // namespace

TEST(Language, NamesAndCharsets) {
  EXPECT_EQ(EnumInfo<TvoLanguage>().Count(), 66);
  EXPECT_EQ(LanguageIndexToName(voLanguage_Telugu), "Telugu");
  EXPECT_EQ(LanguageNameToIndex("german"), voLanguage_German);
  EXPECT_EQ(LanguageNameToIndex("Gujarati"), 45);
  try {
    LanguageNameToIndex("Deutsch");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Deutsch is not a valid language");
  }
  EXPECT_THROW(LanguageIndexToName(static_cast<TvoLanguage>(66)), EConvertError);
  EXPECT_EQ(LanguageCharset(voLanguage_Taiwanese), 136);
  EXPECT_EQ(LanguageCharset(voLanguage_Greek), 1);
}

TEST(LanguageStore, TranslateFallsBackToTheDefaultNotToEnglish) {
  TvoMultiLanguageSupport store;
  store.RegisterText("Key", "English text", "", /*overwrite=*/false);
  store.SetDisplayLanguage(voLanguage_German);
  EXPECT_EQ(store.Translate("Key", "default"), "default");
  EXPECT_EQ(store.Translate("Missing", "default"), "default");
  store.FindKey("Key")->SetText(voLanguage_German, "");
  EXPECT_EQ(store.Translate("Key", "default"), "default");
  store.FindKey("Key")->SetText(voLanguage_German, "Deutsch");
  EXPECT_EQ(store.Translate("Key", "default"), "Deutsch");
  EXPECT_EQ(store.GetDisplayCharset(), 1);
  store.SetDisplayLanguage(voLanguage_Japanese);
  EXPECT_EQ(store.GetDisplayCharset(), 128);
}

TEST(LanguageStore, EnglishChangesMarkTranslationsUpdated) {
  TvoMultiLanguageSupport store;
  store.RegisterText("K", "one", "", /*overwrite=*/false);
  TvoMultiLanguageSupportItem* item = store.FindKey("K");
  item->SetText(voLanguage_German, "eins");
  item->SetText(voLanguage_French, "un");
  item->SetText(voLanguage_English, "one");  // the same text changes nothing
  EXPECT_FALSE(item->FindText(voLanguage_German)->Updated);
  item->SetText(voLanguage_English, "One");
  EXPECT_TRUE(item->FindText(voLanguage_German)->Updated);
  EXPECT_TRUE(item->FindText(voLanguage_French)->Updated);
  EXPECT_FALSE(item->FindText(voLanguage_English)->Updated);
  item->SetText(voLanguage_German, "Eins");
  EXPECT_FALSE(item->FindText(voLanguage_German)->Updated);
  EXPECT_FALSE(item->AddText(voLanguage_German, "zwei"));

  EXPECT_FALSE(store.RegisterText("K", "ignored", "Other", true));  // filter not in key
  EXPECT_TRUE(store.RegisterText("K", "kept", "", false));
  EXPECT_EQ(item->GetText(voLanguage_English), "One");
  EXPECT_TRUE(store.RegisterText("K", "Replaced", "K", true));
  EXPECT_EQ(item->GetText(voLanguage_English), "Replaced");
  std::vector<std::string> languages;
  store.GetLanguages(languages);
  EXPECT_EQ(languages, (std::vector<std::string>{"English", "German", "French"}));
}

TEST(LanguageStore, LanguageFileRoundTrips) {
  TTempDir dir;
  std::string file = dir.File("lang.xml");
  TvoMultiLanguageSupport store;
  store.RegisterText("Form_Caption", "Caption", "", /*overwrite=*/false);
  store.FindKey("Form_Caption")->SetText(voLanguage_Slovak, "Titulok <ž>");
  store.FindKey("Form_Caption")->SetText(voLanguage_Gujarati, "શીર્ષક");
  store.RegisterText("Form_Caption", "New caption", "", /*overwrite=*/true);  // marks both Updated
  store.FindKey("Form_Caption")->SetText(voLanguage_Gujarati, "શીર્ષક");
  store.AddKey("Empty");
  store.FindKey("Empty")->SetText(voLanguage_German, "");
  ASSERT_TRUE(store.SaveToXML(file));
  EXPECT_FALSE(store.SaveToXML(dir.File("lang.txt")));

  TvoMultiLanguageSupport back;
  ASSERT_TRUE(back.LoadFromXML(file));
  ASSERT_NE(back.FindKey("Form_Caption"), nullptr);
  TvoMultiLanguageSupportItem* item = back.FindKey("Form_Caption");
  EXPECT_EQ(item->GetText(voLanguage_English), "New caption");
  EXPECT_EQ(item->GetText(voLanguage_Slovak), "Titulok <ž>");
  EXPECT_TRUE(item->FindText(voLanguage_Slovak)->Updated);
  EXPECT_EQ(item->GetText(voLanguage_Gujarati), "શીર્ષક");
  EXPECT_FALSE(item->FindText(voLanguage_Gujarati)->Updated);
  ASSERT_NE(back.FindKey("Empty"), nullptr);
  EXPECT_EQ(back.FindKey("Empty")->TextCount(), 1);
  // The resource strings' English texts are written too.
  ASSERT_NE(back.FindKey("LanguageTest_rsGreeting"), nullptr);
  EXPECT_EQ(back.FindKey("LanguageTest_rsGreeting")->GetText(voLanguage_English), "Hello");
}

// A whole program's texts: every key found at once, merged into a store
// that already holds some of them.
TEST(LanguageStore, ALanguageFileOfEightyThousandKeysLoads) {
  TTempDir dir;
  std::string file = dir.File("many.xml");
  constexpr int kKeys = 80'000;
  {
    TvoMultiLanguageSupport store;
    for (int i = 0; i < kKeys; ++i) {
      std::string key = "Unit" + std::to_string(i) + "_rsText";
      store.RegisterText(key, "Text " + std::to_string(i), "", /*overwrite=*/false);
      store.FindKey(key)->SetText(voLanguage_German, "Text " + std::to_string(i) + " de");
    }
    ASSERT_TRUE(store.SaveToXML(file));
  }
  TvoMultiLanguageSupport back;
  back.RegisterText("Unit7_rsText", "old", "", /*overwrite=*/false);
  back.FindKey("Unit7_rsText")->SetText(voLanguage_French, "vieux");
  ASSERT_TRUE(back.LoadFromXML(file));
  EXPECT_GE(back.GetCount(), kKeys);
  EXPECT_EQ(back.GetKeyItem(0)->Key, "Unit7_rsText");
  EXPECT_EQ(back.FindKey("Unit7_rsText")->GetText(voLanguage_French), "vieux");
  EXPECT_EQ(back.FindKey("Unit7_rsText")->GetText(voLanguage_English), "Text 7");
  EXPECT_EQ(back.FindKey("Unit79999_rsText")->GetText(voLanguage_German), "Text 79999 de");
  back.Reset();
  EXPECT_EQ(back.FindKey("Unit7_rsText"), nullptr);
}

TEST(LanguageStore, LoadingOddFiles) {
  TTempDir dir;
  auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(dir.File(name)) << text;
    return dir.File(name);
  };
  const std::string item =
      "<Item><ID>K</ID>"
      "<Language><ID>German</ID><Updated>0</Updated><Text>Hallo</Text></Language>"
      "<Language><ID>Klingon</ID><Updated>0</Updated><Text>x</Text></Language>"
      "<Language><ID>French</ID><Updated>True</Updated><Text>Salut</Text></Language>"
      "</Item>";
  TvoMultiLanguageSupport store;
  // One bad language: the others load, the answer is false.
  EXPECT_FALSE(
      store.LoadFromXML(write("a.xml", "<MultiLanguageSupport version=\"1.1\">" + item + "</MultiLanguageSupport>")));
  EXPECT_EQ(store.FindKey("K")->GetText(voLanguage_German), "Hallo");
  EXPECT_TRUE(store.FindKey("K")->FindText(voLanguage_French)->Updated);

  // A declaration before the root does not hide the items.
  TvoMultiLanguageSupport declared;
  EXPECT_TRUE(
      declared.LoadFromXML(write("b.XML",
                                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- texts -->\n"
                                 "<MultiLanguageSupport version=\"1.1\"><Item><ID>K</ID><Language><ID>German</ID>"
                                 "<Updated>-1</Updated><Text>Grüße</Text></Language></Item></MultiLanguageSupport>")));
  EXPECT_EQ(declared.FindKey("K")->GetText(voLanguage_German), "Grüße");

  // Without version the texts are UTF-8 bytes spelled one per character.
  TvoMultiLanguageSupport old;
  EXPECT_TRUE(
      old.LoadFromXML(write("c.xml",
                            "<MultiLanguageSupport><Item><ID>K</ID><Language><ID>German</ID>"
                            "<Updated>0</Updated><Text>GrÃ¼ÃŸe</Text></Language></Item></MultiLanguageSupport>")));
  EXPECT_EQ(old.FindKey("K")->GetText(voLanguage_German), "Grüße");

  // Markup nested far deeper than any text needs is walked, not recursed into.
  std::string open, close;
  for (int i = 0; i < 20'000; ++i) {
    open += "<b>";
    close += "</b>";
  }
  TvoMultiLanguageSupport deep;
  EXPECT_TRUE(deep.LoadFromXML(write("deep.xml",
                                     "<MultiLanguageSupport version=\"1.1\"><Item><ID>K</ID><Language>"
                                     "<ID>German</ID><Updated>0</Updated><Text>a" +
                                         open + "b" + close +
                                         "c</Text></Language></Item>"
                                         "</MultiLanguageSupport>")));
  EXPECT_EQ(deep.FindKey("K")->GetText(voLanguage_German), "abc");

  EXPECT_FALSE(old.LoadFromXML(dir.File("missing.xml")));
  EXPECT_FALSE(old.LoadFromXML(write("d.txt", "<MultiLanguageSupport version=\"1.1\"/>")));
  EXPECT_FALSE(old.LoadFromXML(write("e.xml", "not xml")));
}

TEST(LanguageStore, GlobalStoreAndResourceStrings) {
  {
    TvoMultiLanguageSupport first;
    TvoMultiLanguageSupport second;
    EXPECT_EQ(GlobalLanguageSupport(), &first);
    first.RegisterText("LanguageTest_rsGreeting", "Hello", "", /*overwrite=*/false);
    first.FindKey("LanguageTest_rsGreeting")->SetText(voLanguage_Danish, "Hej");
    first.SetDisplayLanguage(voLanguage_Danish);
    EXPECT_EQ(LoadTranslatedResString(rsGreeting), "Hej");
    first.SetDisplayLanguage(voLanguage_Dutch);
    EXPECT_EQ(LoadTranslatedResString(rsGreeting), "Hello");
    first.RegisterText("LanguageTest_rsCount", "%d models in %s", "", /*overwrite=*/false);
    first.FindKey("LanguageTest_rsCount")->SetText(voLanguage_Danish, "%d modeller i %s");
    first.SetDisplayLanguage(voLanguage_Danish);
    EXPECT_EQ(FormatTranslatedResString(rsCount, {3, "ear.stl"}), "3 modeller i ear.stl");
  }
  EXPECT_EQ(GlobalLanguageSupport(), nullptr);
  EXPECT_EQ(LoadTranslatedResString(rsGreeting), "Hello");
}

TEST(LanguageStore, LanguagesAreKeptInTheUserStore) {
  TTempDir dir;
  ::setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
  SaveDisplayLanguage("Scan", voLanguage_German);
  SaveInputLanguage("Scan", voLanguage_Japanese);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Quorin\\Scan", false));
  EXPECT_EQ(reg.ReadString("DisplayLanguage"), "German");
  EXPECT_EQ(reg.ReadString("InputLanguage"), "Japanese");
}

TEST(LanguageStore, WideExceptionsFormatTheTranslatedPattern) {
  TvoMultiLanguageSupport store;
  store.RegisterText("LanguageTest_rsCount", "%d models in %s", "", /*overwrite=*/false);
  store.FindKey("LanguageTest_rsCount")->SetText(voLanguage_Danish, "%d modeller i %s");
  store.SetDisplayLanguage(voLanguage_Danish);
  EXPECT_EQ(WideException::CreateResFmt(rsCount, {3, "ear.stl"}).Message(), "3 modeller i ear.stl");
  // A translation that asks for more than the code gives is a format error
  // naming the translated pattern; nothing past the arguments is read.
  store.FindKey("LanguageTest_rsCount")->SetText(voLanguage_Danish, "%d modeller i %s (%s)");
  try {
    (void)WideException::CreateResFmt(rsCount, {3, "ear.stl"});
    FAIL() << "no format error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Format '%d modeller i %s (%s)' invalid or incompatible with argument");
  }
  EXPECT_THROW((void)WideException::CreateFmt("%s", {}), EConvertError);
  EXPECT_THROW((void)WideException::CreateFmt("%d", {"text"}), EConvertError);
}
