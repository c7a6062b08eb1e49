// The hearing-shell save form: its defaults on a first run, the user's
// settings before the machine's, values missing from the key, what OK
// stores and how the groups lay out when they fold.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hearing/shell/qt/EKSkinModellingSaveFormUnit.h"
#include "platform/MessageSink.h"
#include "platform/Registry.h"
#include "support/TempDir.h"
#include "tests/hearing/shell/qt/HearingShellDialogs.h"
#include "view/qt/voGroupControlUnit.h"

namespace shelltest {
namespace {

// The value names in reading order and the form's boxes in the same order.
const char* const kValues[9] = {"MillingModel", "SLS",       "SLA",         "ModelingTree", "MaterialList",
                                "OutputModel",  "Faceplate", "Electronics", "AutoSave"};

// The stream is a temporary, so the file is written and closed by the end of the statement, before
// the caller goes on.
void WriteTextFileForTest(const std::string& fileName) { std::ofstream(fileName) << "not a folder\n"; }

// Must keep the order of kValues, because the tests pair the two by index. The eighth pair has
// different names: the components box is stored as Electronics.
std::vector<QCheckBox*> Boxes(const TEKSkinModellingSaveForm& form) {
  return {form.ChBoxMillingModel, form.ChBoxSLS,          form.ChBoxSLA,
          form.ChBoxModelingTree, form.ChBoxMaterialList, form.ChBoxOutputModel,
          form.ChBoxFaceplate,    form.ChBoxComponents,   form.ChBoxAutoSave};
}

// The boxes as 0 and 1 in reading order.
std::string States(const TEKSkinModellingSaveForm& form) {
  std::string states;
  // One character per box, so a wrong state shows up in a failure message at its position.
  for (QCheckBox* box : Boxes(form)) states += box->isChecked() ? '1' : '0';
  return states;
}

// Keeps the user's and the machine's settings in two folders of the test's own, so the tests
// neither read nor change the real ones.
class SaveForm : public HearingShellDialogTest {
 protected:
  void SetUp() override {
    HearingShellDialogTest::SetUp();
    ::setenv("XDG_CONFIG_HOME", dir.File("user").c_str(), 1);
    SetMachineRegistryFolder(dir.File("machine"));
  }
  void TearDown() override {
    SetMachineRegistryFolder("");
    HearingShellDialogTest::TearDown();
  }
  // Writes States (one digit per value in reading order; '-' leaves a value
  // out, any other character is stored as that text) to a store's key.
  static void WriteKey(TRegistryRoot root, const std::string& states) {
    TRegistry reg(root);
    // The key is created when it does not exist, so a state text without digits still leaves a key
    // behind.
    ASSERT_TRUE(reg.OpenKey(kOstravaSaveSettingsKey, true));
    for (size_t i = 0; i < states.size(); ++i) {
      // Digits are stored as integers. Another character such as x goes in as text, which gives
      // the form a value it cannot read as a number.
      if (states[i] == '0' || states[i] == '1')
        reg.WriteInteger(kValues[i], states[i] - '0');
      else if (states[i] != '-')
        reg.WriteString(kValues[i], std::string(1, states[i]));
    }
  }
  // Builds a new form on each call, so the states come from the stores and not from an earlier
  // form.
  std::string Shown() {
    TEKSkinModellingSaveForm form;
    form.show();
    const std::string states = States(form);
    form.hide();
    return states;
  }
  TTempDir dir;
};

}  // namespace

TEST_F(SaveForm, FirstRunShowsTheDefaults) {
  TEKSkinModellingSaveForm form;
  form.show();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Save"));
  EXPECT_EQ(form.EditID->text(), QStringLiteral("xxxx"));
  // Milling, SLS, SLA, tree, material list, shell, faceplate, components, auto save.
  EXPECT_EQ(States(form), "001110000");
  EXPECT_TRUE(form.BtnOK->isDefault());
  // An empty visible region would mean that a box is clipped by its group or hidden, even if it
  // counts as shown.
  for (QCheckBox* box : Boxes(form)) EXPECT_FALSE(box->visibleRegion().isEmpty()) << box->objectName().toStdString();
  SaveShot(form, "hearing-shell-SaveForm.png");

  // Emptied first, so the keys found afterwards come from this one registration.
  shell.Store.Reset();
  document.RegisterFormTexts(&form, "Ostrava_Save_");
  const std::set<std::string> keys = shell.Keys();
  // The keys do not follow the member names throughout: ChBoxSLS, for example, is listed as
  // ChkBoxOutputModelSLS.
  for (const char* key :
       {"Ostrava_Save_Caption", "Ostrava_Save_GroupSettings", "Ostrava_Save_GroupStorageFiles",
        "Ostrava_Save_GroupProductionModels", "Ostrava_Save_GroupVisualizationModels", "Ostrava_Save_LabelID",
        "Ostrava_Save_ChkBoxAutoSave", "Ostrava_Save_ChkBoxModelingTree", "Ostrava_Save_ChkBoxMaterialList",
        "Ostrava_Save_ChkBoxMillingModel", "Ostrava_Save_ChkBoxOutputModelSLS", "Ostrava_Save_ChkBoxOutputModelSLA",
        "Ostrava_Save_ChkBoxOutputModel", "Ostrava_Save_ChkBoxFaceplate", "Ostrava_Save_ChkBoxComponents",
        "Ostrava_Save_BtnOK", "Ostrava_Save_BtnCancel"})
    EXPECT_EQ(keys.count(key), 1u) << key;
  form.hide();
}

TEST_F(SaveForm, TheUsersKeyWinsOverTheMachinesAndMissingValuesKeepTheirDefaults) {
  // A null pointer means that the store gets no key at all, unlike a key without values.
  struct TCase {
    const char* Machine;
    const char* User;
    const char* Shown;
  } cases[] = {
      {"111111111", nullptr, "111111111"},      // the machine's key alone
      {"111111111", "000000001", "000000001"},  // the user's key, though the machine's differs
      {nullptr, "1--0-----", "101010000"},      // only two values: the rest keep their defaults
      {nullptr, "1x0-----1", "100110001"},      // a value that is no number is passed over too
      {nullptr, "", "001110000"},               // an empty key
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Shown);
    // The folders stay the same for the whole test, so both keys have to go before each case or
    // the last one would show through.
    TRegistry().DeleteKey(kOstravaSaveSettingsKey);
    TRegistry(TRegistryRoot::rrLocalMachine).DeleteKey(kOstravaSaveSettingsKey);
    if (c.Machine) WriteKey(TRegistryRoot::rrLocalMachine, c.Machine);
    if (c.User) WriteKey(TRegistryRoot::rrCurrentUser, c.User);
    // For 1x0-----1 over the defaults 001110000: the first value turns on, x keeps the second off,
    // the third turns off, the next five stay 11000 and the last turns on, which gives 100110001.
    EXPECT_EQ(Shown(), c.Shown);
  }
}

TEST_F(SaveForm, OKStoresTheNineChoicesForTheUser) {
  // A machine key that differs from the choice makes the later check meaningful: the form must
  // come back with the user's values and not with zeros.
  WriteKey(TRegistryRoot::rrLocalMachine, "000000000");
  TEKSkinModellingSaveForm form;
  form.show();
  // Differs from both the defaults and the machine's zeros, so neither can be mistaken for the
  // stored choice.
  const std::string chosen = "110101011";
  for (size_t i = 0; i < 9; ++i) Boxes(form)[i]->setChecked(chosen[i] == '1');
  form.EditID->setText(QStringLiteral("AB12"));
  form.BtnOK->click();
  EXPECT_EQ(form.result(), mrOk);
  EXPECT_FALSE(form.isVisible());

  // Reads the store's file directly, so what is on disk is checked apart from the form's own
  // reading.
  std::ifstream in(TRegistry().StoreFileName());
  std::stringstream text;
  text << in.rdbuf();
  const std::string store = text.str();
  // In the raw string the backslashes stand as they are in the file, where the key's path is
  // written with doubled ones.
  EXPECT_NE(store.find(R"([SOFTWARE\\Quorin\\Ostrava\\SaveSettings])"), std::string::npos) << store;
  for (size_t i = 0; i < 9; ++i)
    EXPECT_NE(store.find(std::string(kValues[i]) + "=" + chosen[i] + "\n"), std::string::npos) << kValues[i] << "\n"
                                                                                               << store;
  EXPECT_EQ(store.find("AB12"), std::string::npos) << "the ID is not stored";
  EXPECT_EQ(Shown(), chosen);

  // Cancel stores nothing.
  TEKSkinModellingSaveForm second;
  second.show();
  // The box is flipped so that the form differs from the stored choice; a write by Cancel would
  // then show up below.
  second.ChBoxSLA->setChecked(!second.ChBoxSLA->isChecked());
  second.BtnCancel->click();
  EXPECT_EQ(Shown(), chosen);
}

TEST_F(SaveForm, AStoreThatCannotBeWrittenIsReportedAndTheSaveGoesOn) {
  // The user's settings folder is a file: the store cannot be made there.
  WriteTextFileForTest(dir.File("blocked"));
  ::setenv("XDG_CONFIG_HOME", dir.File("blocked").c_str(), 1);
  TRecordingMessageSink sink;
  // Declared after the sink, so it is destroyed before the sink it refers to.
  TScopedMessageSink scoped(sink);
  TEKSkinModellingSaveForm form;
  form.show();
  form.BtnOK->click();
  // The failed write must not hold up the save: the form still closes with OK, and the user gets
  // exactly one message.
  EXPECT_EQ(form.result(), mrOk);
  ASSERT_EQ(sink.Count(), 1u);
  EXPECT_NE(sink.LastText().find("settings store"), std::string::npos) << sink.LastText();
}

TEST_F(SaveForm, FoldedGroupsCloseUp) {
  TEKSkinModellingSaveForm form;
  form.show();
  auto bottom = [](const QWidget* w) { return w->y() + w->height(); };
  // Works out the expected places from the current geometry, so the same check fits any fold
  // state. The form ends below the lower of the two columns, with room for the button and 10
  // pixels.
  auto expectLayout = [&] {
    EXPECT_EQ(form.GroupStorageFiles->y(), bottom(form.GroupSettings) + 5);
    EXPECT_EQ(form.GroupVisualizationModels->y(), form.GroupStorageFiles->y());
    EXPECT_EQ(form.GroupProductionModels->y(), bottom(form.GroupStorageFiles) + 5);
    const int lower = std::max(bottom(form.GroupProductionModels), bottom(form.GroupVisualizationModels));
    EXPECT_EQ(form.height(), lower + form.BtnOK->height() + 10);
    EXPECT_GE(form.BtnOK->y(), lower);
    EXPECT_LE(bottom(form.BtnOK), form.height());
  };
  expectLayout();
  const int fullHeight = form.height();
  // Kept from the open layout to show that the lower group moves up when the settings group folds.
  const int productionTop = form.GroupProductionModels->y();
  form.GroupSettings->SetCollapsed(true);
  expectLayout();
  // A folded group shrinks to its header.
  EXPECT_EQ(form.GroupSettings->height(), TvoCustomGroup::kHeaderHeight);
  EXPECT_LT(form.GroupProductionModels->y(), productionTop);
  form.GroupStorageFiles->SetCollapsed(true);
  expectLayout();
  // The box keeps its place within the group, which is now too low to contain it, so it is cut off
  // and not moved.
  EXPECT_FALSE(form.GroupStorageFiles->rect().contains(form.ChBoxModelingTree->geometry())) << "folded away";
  EXPECT_FALSE(form.ChBoxSLA->visibleRegion().isEmpty());
  SaveShot(form, "hearing-shell-SaveForm-folded.png");
  form.GroupSettings->SetCollapsed(false);
  form.GroupStorageFiles->SetCollapsed(false);
  expectLayout();
  // Unfolding must bring back the exact starting height; a layout that adds up changes would drift
  // here.
  EXPECT_EQ(form.height(), fullHeight);
  form.hide();
}

}  // namespace shelltest
