// The document's skin and window life cycle without a window: the close
// query, the language hand-over, the close and activation hooks and the
// sort timer.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureTestSupport.h"
#include "skins/SkinUnit.h"

namespace {

// A document that records the keys registered through it and its redraws.
class TRecordingDocument : public TAssyForm {
 public:
  // The base call comes first, so the keys are still registered as usual and the list is only a
  // record beside it.
  void RegisterText(const std::string& key, const std::string& defaultText, const std::string& filter) override {
    TAssyForm::RegisterText(key, defaultText, filter);
    keys.push_back(key);
  }
  void Redraw() override {
    TAssyForm::Redraw();
    ++redraws;
  }
  std::vector<std::string> keys;
  int redraws = 0;
};

// The log belongs to the test and has to outlive the skin, because the destructor still writes
// "freed" into it. Tests therefore declare the log before the document.
class TRecordingSkin : public TSkin {
 public:
  explicit TRecordingSkin(std::vector<std::string>& log) : log_(log) {}
  ~TRecordingSkin() override { log_.push_back("freed"); }
  void UpdateLanguage() override { log_.push_back("UpdateLanguage"); }
  // Overwrites whatever the caller passed in, so the answer is the skin's alone.
  void CloseQuery(bool& canClose) override { canClose = allowClose; }
  bool allowClose = false;

 private:
  std::vector<std::string>& log_;
};

TEST(DocumentSkin, TheSkinDecidesTheCloseQuery) {
  std::vector<std::string> log;
  TRecordingDocument doc;
  bool canClose = true;
  doc.TntFormCloseQuery(canClose);
  EXPECT_TRUE(canClose) << "without a skin closing is allowed";

  doc.SetSkin(std::make_unique<TSkin>());
  // Set to false first, so that a true afterwards must come from the skin and is not left over.
  canClose = false;
  doc.TntFormCloseQuery(canClose);
  EXPECT_TRUE(canClose) << "the base skin allows it";

  doc.SetSkin(std::make_unique<TRecordingSkin>(log));
  // The variable is still true from the call above, so the refusal comes from the new skin.
  doc.TntFormCloseQuery(canClose);
  EXPECT_FALSE(canClose);
}

TEST(DocumentSkin, LanguageReachesTheFeaturesThenTheSkin) {
  std::vector<std::string> log;
  {
    TRecordingDocument doc;
    doc.InitFeatureTree();
    doc.AddFeature(afPModelFeature, nullptr, "NONE", /*asChild=*/false, /*ensureOutput=*/false);
    doc.SetSkin(std::make_unique<TSkin>());
    EXPECT_EQ(doc.GetSkin()->GetDocument(), &doc);
    doc.RegisterLanguageKeys("");
    // Guards the step back by 11 below, which would run before the start of a shorter list.
    ASSERT_GE(doc.keys.size(), 11u);
    // The last 11 keys are two of the feature, two of the skin and seven of the document, in that
    // order. Keys registered earlier are not fixed by this test.
    EXPECT_EQ(std::vector<std::string>(doc.keys.end() - 11, doc.keys.end()),
              (std::vector<std::string>{"Mordana_PModelFeature_PopupMenu_SaveAs",
                                        "Mordana_PModelFeature_PopupMenu_SetColor", "Mordana_Skin_ProcessToolBar",
                                        "Mordana_Skin_ViewToolBar", "Mordana_MainForm_SuperUser",
                                        "Mordana_MainForm_NormalUser", "Mordana_AssyForm_UnsupportedFileFormat",
                                        "Mordana_AssyForm_OverrideExistingFile", "Mordana_AssyForm_ReportNotWritten",
                                        "Mordana_AssyForm_ReportNotAReport", "Mordana_AssyForm_SaveChanges"}));

    doc.SetSkin(std::make_unique<TRecordingSkin>(log));
    doc.UpdateLanguage();
    // The skin that was replaced was a plain one, so no "freed" stands in the log yet.
    EXPECT_EQ(log, (std::vector<std::string>{"UpdateLanguage"}));
  }
  // The document went out of scope with the block above, and its skin with it.
  EXPECT_EQ(log.back(), "freed") << "the document frees its skin";
}

TEST(DocumentSkin, CloseHidesTheEditorAndActivationRedraws) {
  TRecordingDocument doc;
  std::vector<std::string> told;
  // Comparing addresses shows that the hook receives this very document.
  doc.OnDocumentClosed = [&](TAssyForm& d) { told.push_back(&d == &doc ? "closed" : "?"); };
  doc.OnDocumentActivated = [&](TAssyForm& d) { told.push_back(&d == &doc ? "activated" : "?"); };
  feature_test::TTestEditor editor(&doc);
  editor.visible = true;
  doc.SetActiveFeatureForm(&editor);

  doc.FormActivate();
  EXPECT_EQ(doc.redraws, 1);
  doc.FormClose();
  EXPECT_FALSE(editor.visible);
  EXPECT_EQ(told, (std::vector<std::string>{"activated", "closed"}));
  // The editor is declared after the document and so is destroyed first. Taking it back here keeps
  // the document from holding a pointer to a dead editor.
  doc.SetActiveFeatureForm(nullptr);
}

TEST(DocumentSkin, TheSortTimerWaitsFor200msOnceStarted) {
  TAssyForm doc;
  auto* timer = dynamic_cast<TManualTimer*>(doc.TimerSortTriangles.get());
  ASSERT_NE(timer, nullptr) << "without a window the timer is driven by hand";
  EXPECT_FALSE(timer->GetEnabled());
  EXPECT_EQ(timer->GetInterval(), 200);
  int fired = 0;
  timer->OnTimer = [&](TObject*) { ++fired; };
  // Time that passes while the timer is off is not saved up: these 400 ms give nothing, and the
  // 400 ms after it is enabled give two calls at an interval of 200, not four.
  timer->Elapse(400);
  EXPECT_EQ(fired, 0);
  timer->SetEnabled(/*value=*/true);
  timer->Elapse(400);
  EXPECT_EQ(fired, 2);
}

}  // namespace
