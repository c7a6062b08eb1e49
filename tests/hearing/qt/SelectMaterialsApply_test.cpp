// OK of the material selection over a real document: what an unchanged
// visible form leaves alone and what it still lowers and rebuilds, the top
// plate by loft method, the initial vent first or last or gone, the shell
// thickness that sends the skin back to the initial placement, optional
// components that add no part, fixed parts bound to their reference or
// removed; the order file written back differing only in the changed field
// (compared with xmllint's canonical form).

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <string>
#include <vector>

#include "hearing/orders/HollinOrderFileUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "tests/hearing/qt/SelectMaterialsFixtures.h"
#include "tests/support/RunCommand.h"

namespace {

// Every test ends in btnUpdateClick, and what it does depends on how the form got there. A
// visible, unchanged form leaves the electronics and optional parts alone, while a hidden one
// applies the order to the files and the placement.
class SelectMaterialsApply : public selectfix::TSelectMaterialsTest {
 protected:
  // The skin's way: the order applied with the form hidden.
  void ApplyHidden() {
    // PerformUpdate has to come first. It brings the order's values into the controls, such as the
    // loft method and the mandrel box, and btnUpdateClick then works from them.
    form->PerformUpdate(false);
    form->btnUpdateClick();
  }
  // The shell already at the order's thickness: the thickness step changes
  // nothing.
  void ShellAtOrderThickness() {
    // These are the two values the thickness test below expects after OK, so applying the order
    // finds no difference. Otherwise the skin would be sent back to step 7.
    shell->SetMinimumThickness(0.6f);
    shell->SetGlobalThickness(0.8f);
  }
  TjaOstravaCustomizationStepList steps;
};

TEST_F(SelectMaterialsApply, UnchangedVisibleOkLeavesThePartsButLowersTheStepAndRebuilds) {
  ShellAtOrderThickness();
  // The step starts above 10 so that the drop to 10 can be seen. A changed thickness would have
  // taken it to 7 instead.
  host.Reached = 12;
  File(materialhost::kFileTop)->SetFileName(folder + "Top.stl");
  File(materialhost::kFileTop)->BtnOKClick();
  // Parts that an electronics update would replace: a main electronics
  // whose model is not its system's, and a chosen part with its own model.
  auto* main = new THearingInstrumentMainElectronicsComponent();
  // The ID is that of the order's system but the model is not. An electronics update would put the
  // system's Electronic.stl here, so part.stl surviving OK shows that no update ran.
  main->MaterialsID = "FS1";
  main->SetVisualModel(dir.File("part.stl"));
  place->Components().Add(main);
  AddOptional("OPT", oct_Amplifier, csOptionalOff);
  ChooseOptional("OPT");
  auto* part = new THearingInstrumentFreeFloatingComponent();
  part->MaterialsID = "OPT";
  // The option's own model is part.stl, as the reuse test below shows, so wax.stl marks this part
  // as untouched.
  part->SetVisualModel(dir.File("wax.stl"));
  place->Components().Add(part);
  // Fixed parts: one on the main electronics, one on nothing.
  auto* bound = new THearingInstrumentFixedComponent();
  // The reference is the text "Main electronics", not the ID "FS1", and it still has to resolve to
  // the component at index 0. This part has no MaterialsID, which is why the ID list checked below
  // has two spaces in a row.
  bound->ReferenceComponent = "Main electronics";
  bound->SetVisualModel(dir.File("part.stl"));
  place->Components().Add(bound);
  auto* loose = new THearingInstrumentFixedComponent();
  loose->MaterialsID = "LOOSE";
  // No component answers to this name, so OK removes the part. It stands at index 3, and the
  // receiver behind it moves from 4 to 3.
  loose->ReferenceComponent = "NOPE";
  loose->SetVisualModel(dir.File("part.stl"));
  place->Components().Add(loose);
  auto* receiver = new THearingInstrumentTransducerComponent();
  receiver->MaterialsID = "R1";
  receiver->SetVisualModel(dir.File("part.stl"));
  place->Components().Add(receiver);
  // What the placement stands on counts as built, so that it may rebuild.
  for (TFeature* f : std::initializer_list<TFeature*>{shell, vent, initial}) f->SetState(rsBuilt);
  // Cleared beforehand, so that a true value after OK can only come from a rebuild made by
  // btnUpdateClick.
  place->SetRebuildSucceeded(false);

  form->show();
  // Lets the events posted by show() run before the controls are read.
  QApplication::processEvents();
  ASSERT_EQ(form->ComboBoxLoftMethod->currentIndex(), 0) << "the skin's loft method is shown";
  form->btnUpdateClick();

  EXPECT_EQ(main->GetVisualModel(), dir.File("part.stl")) << "the electronics were left alone";
  // Applying with the form hidden would set FaceplateLogic.stl here, as the loft method test
  // expects.
  EXPECT_EQ(File(materialhost::kFileFaceplate)->GetFileName(), "");
  EXPECT_EQ(part->GetVisualModel(), dir.File("wax.stl")) << "the optional part was left alone";
  EXPECT_EQ(receiver->GetVisualModel(), dir.File("part.stl"));
  EXPECT_EQ(host.Reached, 10);
  EXPECT_TRUE(place->GetRebuildSucceeded()) << "the placement was rebuilt " << messages.LastText();
  EXPECT_EQ(ComponentIDs(), "FS1 OPT  R1 ") << "the unbound fixed part is gone";
  // The link is kept on both sides: the fixed part holds index 0 of the main electronics, and the
  // main electronics lists the fixed part's own index, 2. Removing a part in front of either would
  // have to renumber both.
  EXPECT_EQ(bound->ReferenceIndex, 0);
  EXPECT_EQ(main->GetDependants(), std::vector<int32_t>{2});
  EXPECT_EQ(initial->GetComponents().Count(), place->Components().Count());
  EXPECT_TRUE(host.StepsGoneTo.empty()) << "not opened from a step";
  EXPECT_EQ(vent->GetSelectedVentID(), "V1");
  EXPECT_FALSE(form->isVisible());
}

TEST_F(SelectMaterialsApply, TheTopPlateFollowsTheLoftMethod) {
  struct TCase {
    const char* Name;
    bool WithFullPlate;
    std::string Top;
    bool FullTop;
  };
  const TCase cases[] = {
      {"two splines without the full plate", false, "Top.stl", false},
      {"two splines with it", true, "FaceplateFull.stl", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The full plate is written only in the second pass and nothing deletes it, so the case
    // without it has to stay first in the table.
    if (c.WithFullPlate) component_test::WriteBox(folder + "FaceplateFull.stl", {-2, -1, -2}, {2, 1, 2});
    // Empties the name left by the previous pass. The top plate is filled in from the loft method
    // only when it names no file, and the assertion on 3 confirms that state before OK.
    File(materialhost::kFileTop)->SetFileName("");
    File(materialhost::kFileTop)->BtnOKClick();
    ASSERT_EQ(host.GetShellStyleModelFile(), 3) << "the top plate names no file";
    form->PerformUpdate(false);
    EXPECT_EQ(form->ComboBoxLoftMethod->currentIndex(), hilm_TwoSplines) << "the order's loft parameters";
    form->btnUpdateClick();
    EXPECT_EQ(File(materialhost::kFileTop)->GetFileName(), folder + c.Top);
    EXPECT_EQ(host.FullTop, c.FullTop);
    EXPECT_EQ(File(materialhost::kFileFaceplate)->GetFileName(), folder + "FaceplateLogic.stl");
    EXPECT_EQ(File(materialhost::kFileViewFaceplate)->GetFileName(), folder + "Faceplate.stl");
    EXPECT_EQ(File(materialhost::kFileLock)->GetFileName(), "") << "not an integrated faceplate";
  }
}

TEST_F(SelectMaterialsApply, TheInitialVentGoesFirstOrLastOrWithTheVent) {
  struct TCase {
    bool VentFirst;
    const char* Vent;
    std::string Order;
  };
  const TCase cases[] = {
      {true, "V1", "vent FS1 R1 "},
      {false, "V1", "FS1 R1 vent "},
      {false, "", "FS1 R1 "},
  };
  host.StepList = &steps;
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.VentFirst ? "first" : "last") + " vent '" + c.Vent + "'");
    // An applied order reuses the parts it finds in their places, so parts left from the previous
    // pass would keep the old order and hide the effect of PlaceInitialVentFirst. The display
    // models are emptied too, because one per component is expected afterwards.
    place->Components().Clear();
    place->DisplayModels().clear();
    place->StageModels().clear();
    steps.GetElectronicsPlacementStep()->PlaceInitialVentFirst = c.VentFirst;
    // With an empty vent ID the initial vent is left out altogether, whatever
    // PlaceInitialVentFirst says, and the vent button is hidden.
    form->Ear->VentID = c.Vent;
    ApplyHidden();
    EXPECT_EQ(ComponentIDs(), c.Order);
    EXPECT_EQ(host.Visible[materialhost::kBtnVent], std::string(c.Vent) == "V1");
    EXPECT_EQ(place->DisplayModels().size(), static_cast<size_t>(place->Components().Count()));
  }
  // The wax guard's values went to the tip fitting.
  EXPECT_FLOAT_EQ(tip.GetInnerDiameter(), 1.5f);
  EXPECT_FLOAT_EQ(tip.GetDepth(), 3.0f);
  EXPECT_FLOAT_EQ(tip.GetMaxTilt(), 12.0f);
  EXPECT_TRUE(tip.GetFillTip());
  EXPECT_EQ(File(materialhost::kFileWaxTrap)->GetFileName(), dir.File("wax.stl"));
}

TEST_F(SelectMaterialsApply, ANewShellThicknessSendsTheSkinBackToTheInitialPlacement) {
  for (bool fromStep : {false, true}) {
    SCOPED_TRACE(fromStep ? "opened from a step" : "opened from the button");
    // Set again in each pass, because the pass before leaves the shell at the order's 0.6 and 0.8,
    // and the second pass would then find nothing to change.
    shell->SetMinimumThickness(0.3f);
    shell->SetGlobalThickness(0.5f);
    host.Reached = 12;
    host.StepsGoneTo.clear();
    // Only the jump depends on CallerForm. The reached step falls from 12 to 7 in both passes, but
    // the skin goes to step 7 only when the form was opened from a step.
    form->CallerForm = fromStep ? File(materialhost::kFileImpression) : nullptr;
    ApplyHidden();
    EXPECT_FLOAT_EQ(shell->GetGlobalThickness(), 0.8f);
    EXPECT_FLOAT_EQ(shell->GetMinimumThickness(), 0.6f);
    EXPECT_FLOAT_EQ(host.InnerThickness, 0.82f);
    EXPECT_FLOAT_EQ(initial->GlobalThickness, 0.8f);
    EXPECT_EQ(host.Reached, 7);
    EXPECT_EQ(host.StepsGoneTo, fromStep ? std::vector<int>{7} : std::vector<int>{});
  }
}

TEST_F(SelectMaterialsApply, OptionalComponentsAddPartsByTheirMethod) {
  struct TCase {
    const char* Name;
    TOptionalComponentMethod Method;
    TAttachmentPoint Point;
    std::string Order;
  };
  // The passes share one placement that is not cleared, so from the second case on OPT keeps its
  // index 2 while its method and attachment point change.
  const TCase cases[] = {
      {"attached at a sound bore", ocm_Attached, at_SoundBoreStart, "FS1 R1 "},
      {"free floating", ocm_FreeFloating, at_SoundBoreStart, "FS1 R1 OPT "},
      {"attached at the vent", ocm_Attached, at_VentStart, "FS1 R1 OPT "},
      {"fixed to the electronics", ocm_Attached, at_MainElectronics, "FS1 R1 OPT "},
  };
  TOptionalComponent* o = AddOptional("OPT", oct_Amplifier, csOptionalOff);
  ChooseOptional("OPT");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    o->Method = c.Method;
    o->AttachmentPoint = c.Point;
    ApplyHidden();
    EXPECT_EQ(ComponentIDs(), c.Order);
    // Applied again, the part is reused rather than added twice.
    ApplyHidden();
    EXPECT_EQ(ComponentIDs(), c.Order);
  }
  // The last case leaves FS1 at 0, R1 at 1 and OPT at 2. Attached to the main electronics, OPT has
  // become a fixed component that refers to FS1 by name and by index.
  auto* fixed = dynamic_cast<THearingInstrumentFixedComponent*>(place->Components().GetComponent(2));
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->ReferenceComponent, "FS1");
  EXPECT_EQ(fixed->ReferenceIndex, 0);
}

TEST_F(SelectMaterialsApply, APartOfTheSameTypeIsReusedAndChangesItsClassWithTheMethod) {
  // A floating amplifier from an earlier order, where the main electronics
  // and the receiver will go after it.
  auto* old = new THearingInstrumentFreeFloatingComponent();
  // The ID differs from the chosen option's, so the part cannot be matched by ID.
  old->MaterialsID = "EARLIER";
  old->SetMatrix(TranslationMatrix4x4f(1, 2, 3));
  place->Components().Add(old);
  TOptionalComponent* o = AddOptional("OPT", oct_Amplifier, csOptionalOff, ocm_OnSurface);
  ChooseOptional("OPT");
  ApplyHidden();
  EXPECT_EQ(ComponentIDs(), "OPT FS1 R1 ") << "taken in its place, not appended";
  // A change of method puts an object of another class at the same index, so the part is fetched
  // again rather than reached through the old pointer. The cast gives null if the class did not
  // change.
  auto* surface = dynamic_cast<THearingInstrumentGenericSurfaceComponent*>(place->Components().GetComponent(0));
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->OptionalComponentType, oct_Amplifier);
  // The selection has to refer to the stage model at the component's own index, here 0.
  EXPECT_EQ(surface->Selection->OModel, place->StageModel(0));
  EXPECT_EQ(surface->GetVisualModel(), dir.File("part.stl"));

  // Floating again: a new floating part at the surface part's pose, put at
  // its template position by the skin.
  o->Method = ocm_FreeFloating;
  ApplyHidden();
  auto* floating = dynamic_cast<THearingInstrumentFreeFloatingComponent*>(place->Components().GetComponent(0));
  ASSERT_NE(floating, nullptr);
  EXPECT_EQ(floating->MaterialsID, "OPT");
  // Exactly one entry means that only the switch back to floating asked the skin for a template
  // position. The assertion also guards the index on the next line.
  ASSERT_EQ(host.Styled.size(), 1u);
  EXPECT_EQ(host.Styled[0], floating);

  // Two of one type: each takes only the part made from it.
  AddOptional("OPT2", oct_Amplifier, csOptionalOff);
  ChooseOptional("OPT2");
  ApplyHidden();
  EXPECT_EQ(ComponentIDs(), "OPT FS1 R1 OPT2 ");
  EXPECT_EQ(place->Components().GetComponent(0), floating);
}

TEST_F(SelectMaterialsApply, TheOrderFileChangesOnlyInTheChangedField) {
  if (!testsupport::HaveTool("xmllint")) GTEST_SKIP() << "xmllint is not installed";
  const std::string file = dir.File("order.xml");
  form->Journal->Comments = "Order comment";
  form->Clinic->Comments = "Dispenser comment";
  WriteOrderFile(file, form->Ear.get(), form->Journal.get(), "left.xml", form->OptionalComponents.get(),
                 form->Clinic.get(), form->Person.get());
  // The canonical form evens out attribute order and quoting, so only differences in content
  // remain to be compared.
  const std::string before = testsupport::RunCommand("xmllint --c14n '" + file + "'");
  ASSERT_FALSE(before.empty());

  // A new form, so that everything written back has passed through ReadOrder and nothing survives
  // from the form that wrote the file. The host and the catalogue have to be given to it again
  // before the order is read.
  form = std::make_unique<TEKSkinModellingSelectMaterialsForm>();
  form->Host = &host;
  FillCatalogue(*form->MaterialsFile);
  form->SetOrderFileName(file);
  EXPECT_TRUE(form->btnUpdate->isEnabled());
  ASSERT_TRUE(form->ReadOrder());
  // OK writes the order file only when this flag is set, as the last test checks.
  form->OrderFileLoaded = true;
  form->PerformUpdate(false);
  form->ComboBoxSize->setCurrentIndex(1);
  form->ComboBoxSizeChange();
  form->btnUpdateClick();
  const std::string after = testsupport::RunCommand("xmllint --c14n '" + file + "'");
  ASSERT_NE(after, before);
  std::string restored = after;
  const size_t at = restored.find("<Size>S2</Size>");
  ASSERT_NE(at, std::string::npos) << after;
  // The replaced text is 15 characters long: 6 for the opening tag, 2 for the value and 7 for the
  // closing tag. With S1 put back, any other difference in the file fails the comparison.
  restored.replace(at, 15, "<Size>S1</Size>");
  EXPECT_EQ(restored, before);
}

TEST_F(SelectMaterialsApply, TheWaxGuardGoesToTheWaxTrapAndTheTipFitting) {
  struct TCase {
    const char* Name;
    const char* Wax;
    std::string File;
    float Inner, Outer, Depth, Tilt;
    bool Fill;
    bool Message;
  };
  const std::string missing = dir.File("missing.stl");
  // The second case separates the two targets. A missing model file empties the wax trap and gives
  // a message, yet the tip fitting still takes the guard's dimensions. Without a guard the fitting
  // gets another set of values and no message.
  const TCase cases[] = {
      {"a guard with its file", "W1", dir.File("wax.stl"), 1.5f, 2.5f, 3, 12, true, false},
      {"a guard whose file is missing", "W2", "", 1.5f, 2.5f, 3, 12, true, true},
      {"no guard", "", "", 2.2f, 3.2f, 2, 0, false, false},
  };
  // A copy of W1 whose model file is missing.
  TWaxGuard* w2 = selectfix::AddCatalogueItem(*form->MaterialsFile->GetWaxGuards(), "W2", "Guard two");
  w2->Assign(*form->MaterialsFile->GetWaxGuards()->Find("W1"));
  // The ID and the file name are set after Assign, so that nothing brought over from W1 can
  // replace them.
  w2->ID = "W2";
  w2->FileName = missing;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Without this the third case, which expects no message, would still find the one from the
    // second.
    messages.Clear();
    form->Ear->WaxID = c.Wax;
    form->btnUpdateClick();
    EXPECT_EQ(File(materialhost::kFileWaxTrap)->GetFileName(), c.File);
    EXPECT_EQ(host.Visible[materialhost::kBtnViewWaxTrap], !c.File.empty());
    EXPECT_FLOAT_EQ(tip.GetInnerDiameter(), c.Inner);
    EXPECT_FLOAT_EQ(tip.GetOuterDiameter(), c.Outer);
    EXPECT_FLOAT_EQ(tip.GetDepth(), c.Depth);
    EXPECT_FLOAT_EQ(tip.GetMaxTilt(), c.Tilt);
    EXPECT_EQ(tip.GetFillTip(), c.Fill);
    EXPECT_EQ(messages.LastText(), c.Message ? "Error - wax guard file does not exist: " + missing : std::string());
  }
}

TEST_F(SelectMaterialsApply, TheMandrelBoxFollowsTheSystemUntilThereIsAMainElectronics) {
  struct TCase {
    TConfigBool Mandrel;
    bool Checked, Enabled;
  };
  // Always and never settle the box and disable it, while the two defaults only preset it and
  // leave the choice to the user.
  const TCase cases[] = {
      {tcbAlways, true, false},
      {tcbNever, false, false},
      {tcbDefaultTrue, true, true},
      {tcbDefaultFalse, false, true},
  };
  TFaceplateSystem* system = form->MaterialsFile->GetFaceplateSystems()->Find("FS1");
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Mandrel));
    system->Mandrel = c.Mandrel;
    form->PerformUpdate(false);
    EXPECT_EQ(form->CheckBoxUseMargins->isChecked(), c.Checked);
    EXPECT_EQ(form->CheckBoxUseMargins->isEnabled(), c.Enabled);
  }
  // OK makes the main electronics, which keeps the box's choice from then
  // on; unchecked, its mandrel mode is off.
  system->Mandrel = tcbDefaultTrue;
  form->PerformUpdate(false);
  form->btnUpdateClick();
  auto* main = dynamic_cast<THearingInstrumentMainElectronicsComponent*>(place->Components().GetComponent(0));
  ASSERT_NE(main, nullptr);
  EXPECT_TRUE(main->UseMandrel);
  EXPECT_EQ(main->GetVisualModel(), folder + "Electronic.stl");
  EXPECT_EQ(main->GetCollisionModelWithMandrel(), folder + "SimplifiedElectronics_offset.stl");
  main->UseMandrel = false;
  // On its own this setting would check the box, as in the first case of the table. The box stays
  // unchecked because the existing main electronics with UseMandrel off now decides.
  system->Mandrel = tcbAlways;
  form->PerformUpdate(false);
  EXPECT_FALSE(form->CheckBoxUseMargins->isChecked());
}

// The other ear's selection as far as this one's OK calls it.
struct TOtherEarSelection : IHearingShellMaterialSelection {
  void SetOrderComments(const std::string& comments) override { Comments = comments; }
  void WriteOrder() override { ++Writes; }
  void ShowSelectionInView() override { ++Shown; }
  std::string Comments;
  int Writes = 0;
  int Shown = 0;
};

TEST_F(SelectMaterialsApply, TheOtherEarTakesTheOrderCommentAndWritesItsOrderWithThisOne) {
  selectfix::TMaterialHost other;
  TOtherEarSelection selection;
  other.Selection = &selection;
  host.OtherEar = &other;
  form->Journal->Comments = "Both ears alike";
  for (bool loaded : {false, true}) {
    SCOPED_TRACE(loaded ? "from an order file" : "without one");
    form->OrderFileName = dir.File("this-ear.xml");
    form->OrderFileLoaded = loaded;
    // Starts the counts from zero, so that each pass sees only the calls of its own OK.
    selection = TOtherEarSelection{};
    ApplyHidden();
    EXPECT_EQ(selection.Comments, "Both ears alike");
    EXPECT_EQ(selection.Writes, loaded ? 1 : 0);
    EXPECT_EQ(selection.Shown, 1);
    // The pass without a loaded order has to run first, since the file written by the other one
    // would stay in the folder and make this check fail.
    EXPECT_EQ(FileExists(dir.File("this-ear.xml")), loaded);
  }
}

}  // namespace
