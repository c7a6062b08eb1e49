// The measurement-system editions' skins without the main window: their
// process and view buttons as the edition table has them (hidden tree
// buttons, a hidden separator, the demo's two view toggles, the convert
// skin's hidden view toolbar), the step captions of their bound forms, and
// the demo's tree without the copy of the original, which is no fault.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Reflection.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/qt/OsmarSkinConvertUnit.h"
#include "skins/qt/OsmarSkinDemoUnit.h"
#include "support/QtTestApp.h"
#include "tests/skins/SkinTestSupport.h"

namespace {

// "name/image/hint/shown/enabled" of each process button, "|size/shown" of
// a separator.
std::vector<std::string> ProcessEntries(const TSkinToolbar& bar) {
  // A null Button marks a separator. The two flags stand together at the end: "btnOsmarOpen/2/Open
  // model/10" is image 2, shown but disabled, and "01" is hidden but enabled.
  std::vector<std::string> out;
  for (const TSkinToolbarEntry& e : bar.Entries())
    out.push_back(e.Button
                      ? e.Button->Name() + "/" + std::to_string(e.Button->GetImageIndex()) + "/" + e.Button->GetHint() +
                            "/" + (e.Button->GetVisible() ? "1" : "0") + (e.Button->GetEnabled() ? "1" : "0")
                      : "|" + std::to_string(e.SeparatorSize) + "/" + (e.SeparatorVisible ? "1" : "0"));
  return out;
}

TEST(OsmarSkins, TheirProcessButtonsFollowTheEditionTable) {
  QtTestApp();
  // Declared before the skins, so it outlives them; they keep working with the host handed to them
  // here.
  TRecordingSkinHost host;
  TOsmarSkinConvert convert;
  // The host comes first, since creating the toolbars also places them in it.
  convert.SetHost(&host);
  convert.CreateToolbars();
  // The comparison covers the order of the entries as well as their contents, and the hidden
  // separator is an entry too.
  EXPECT_EQ(ProcessEntries(*convert.GetProcessToolbar()),
            (std::vector<std::string>{"btnOsmarLoadTree/0/Load tree/01", "btnOsmarSaveTree/1/Save tree/00",
                                      "btnOsmarOpen/2/Open model/10", "btnOsmarSave/3/Save model/10", "|40/0"}));
  // Counts buttons, not entries: five entries less the separator make 4, with the two hidden tree
  // buttons included.
  EXPECT_EQ(convert.GetProcessButtonCount(), 4);
  // There are no view buttons, yet the toolbar object exists and can be asked; it is merely
  // hidden.
  EXPECT_EQ(convert.GetViewButtonCount(), 0);
  EXPECT_FALSE(convert.GetViewToolbar()->GetVisible());

  TOsmarSkinDemo demo;
  demo.SetHost(&host);
  demo.CreateToolbars();
  // The image numbers do not follow the positions: the last three buttons use 5, 7 and 6.
  EXPECT_EQ(ProcessEntries(*demo.GetProcessToolbar()),
            (std::vector<std::string>{
                "btnOsmarLoadTree/0/Load tree/01", "btnOsmarSaveTree/1/Save tree/00", "btnOsmarOpen/2/Open model/10",
                "btnOsmarAddRemove/3/Add/remove material/10", "btnOsmarSilhouetteMorph/5/Modify silhouette/10",
                "btnOsmar2DSlice/7/Show 2D cross sections/10", "btnOsmarDiffMap/6/Show difference map/10", "|40/0"}));
  EXPECT_EQ(demo.GetProcessButtonCount(), 7);
  EXPECT_EQ(demo.GetViewButtonCount(), 2);
  EXPECT_TRUE(demo.GetViewToolbar()->GetVisible());
  // Each toggle has a group of its own, 1 and 2, so pressing one does not release the other. Only
  // the modified model starts pressed.
  const struct {
    TSkinButton* Button;
    int32_t Group;
    const char* Hint;
    bool Down;
  } views[] = {{demo.btnOsmarViewOriginal, 1, "Show/hide original model", false},
               {demo.btnOsmarViewModified, 2, "Show/hide modified model", true}};
  for (const auto& v : views) {
    // Stops the test before a null button would be dereferenced in the checks below.
    ASSERT_NE(v.Button, nullptr);
    EXPECT_EQ(v.Button->GetGroupIndex(), v.Group) << v.Hint;
    EXPECT_EQ(v.Button->GetImageIndex(), 8) << v.Hint;
    EXPECT_EQ(v.Button->GetHint(), v.Hint);
    EXPECT_EQ(v.Button->GetDown(), v.Down) << v.Hint;
  }
  // The host is shared by both skins, so the last placement recorded is the demo's, and its view
  // toolbar is placed last.
  EXPECT_EQ(host.Placed.back(), (std::pair<std::string, std::string>{"ViewToolBar", "Document"}));
  // Both are made by their registered names, as the main window makes them.
  EXPECT_NE(FindClassInfo("TOsmarSkinConvert"), nullptr);
  EXPECT_NE(FindClassInfo("TOsmarSkinDemo"), nullptr);
}

TEST(OsmarSkins, StepCaptionsNameTheBoundForms) {
  QtTestApp();
  // Any distinct objects stand for the bound forms.
  TObject forms[16];
  TOsmarSkinConvert convert;
  // Pointers to the skin's own slots let one loop bind the forms and another ask for their
  // captions, both in the order of the caption list. A slot added here needs its caption at the
  // same position there.
  TObject** convertSlots[] = {&convert.InputModel,   &convert.RemoveFacets, &convert.Scale,    &convert.Reduce,
                              &convert.Triangulate,  &convert.SplineClose,  &convert.Decimate, &convert.EdgeSwap,
                              &convert.ApplyTexture, &convert.SaveModel,    &convert.Model1};
  // A step is recognised by which bound object is passed, so each slot needs a different one: slot
  // 3, Reduce, gets forms[3].
  for (size_t i = 0; i < std::size(convertSlots); ++i) *convertSlots[i] = &forms[i];
  // The numbered steps are Reduce, Triangulate, SplineClose, Decimate and ApplyTexture. EdgeSwap
  // sits between steps 4 and 5 but has the plain caption, and Model1 has none.
  const std::vector<std::string> convertCaptions = {"Reading model file",
                                                    "Converting",
                                                    "Converting",
                                                    "Converting (step 1 of 5)",
                                                    "Converting (step 2 of 5)",
                                                    "Converting (step 3 of 5)",
                                                    "Converting (step 4 of 5)",
                                                    "Converting",
                                                    "Converting (step 5 of 5)",
                                                    "Saving model",
                                                    ""};
  for (size_t i = 0; i < std::size(convertSlots); ++i) {
    // Starting from "x" shows that the call sets the text even when the caption is empty, instead
    // of leaving the old value.
    std::string text = "x", plain = "x";
    convert.GetStepCaption(*convertSlots[i], text);
    convert.GetPlainStepCaption(*convertSlots[i], plain);
    EXPECT_EQ(text, convertCaptions[i]) << i;
    EXPECT_EQ(plain, "") << i;
  }

  TOsmarSkinDemo demo;
  TObject** demoSlots[] = {&demo.InputModel,    &demo.Scale,   &demo.AddRemove, &demo.SilhouetteMorph,
                           &demo.DifferenceMap, &demo.Slice2D, &demo.ModelCopy};
  for (size_t i = 0; i < std::size(demoSlots); ++i) *demoSlots[i] = &forms[i];
  // The input model is empty here because the demo gives its caption through GetPlainStepCaption
  // instead. The model copy has no caption in either.
  const std::vector<std::string> demoCaptions = {
      "", "Importing", "Add/remove material", "Modify silhouette", "Difference map", "Cross sections", ""};
  for (size_t i = 0; i < std::size(demoSlots); ++i) {
    std::string text = "x", plain = "x";
    demo.GetStepCaption(*demoSlots[i], text);
    demo.GetPlainStepCaption(*demoSlots[i], plain);
    EXPECT_EQ(text, demoCaptions[i]) << i;
    // Index 0 is the input model, the one step with a plain caption; in the convert skin, every
    // plain caption is empty.
    EXPECT_EQ(plain, i == 0 ? "Reading model file" : "") << i;
  }
}

}  // namespace
