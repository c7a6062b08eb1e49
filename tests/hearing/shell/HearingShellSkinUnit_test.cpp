// How the hearing-shell forms find their skin: through the document's skin,
// none for another edition's skin or no document, and a clear error for a
// caller that needs it.

#include "hearing/shell/HearingShellSkinUnit.h"

#include <gtest/gtest.h>

#include <memory>

#include "features/AssyFormUnit.h"
#include "hearing/HearingShellSkinStandIn.h"
#include "support/ErrorText.h"

TEST(HearingShellSkin, FoundThroughTheDocumentsSkinOnly) {
  EXPECT_EQ(FindHearingShellSkin(nullptr), nullptr);
  EXPECT_EQ(ErrorOf([] { RequireHearingShellSkin(nullptr); }),
            "No document: the hearing-shell modelling skin cannot be reached");

  TAssyForm document;
  EXPECT_EQ(FindHearingShellSkin(&document), nullptr) << "no skin";
  document.SetSkin(std::make_unique<TDocumentSkin>());
  EXPECT_EQ(FindHearingShellSkin(&document), nullptr) << "another edition's skin";
  EXPECT_THROW(RequireHearingShellSkin(&document), EHearingShellSkinMissing);
  EXPECT_EQ(ErrorOf([&] { RequireHearingShellSkin(&document); }),
            "The document's skin is not the hearing-shell modelling skin");

  auto standIn = std::make_unique<THearingShellSkinStandIn>();
  THearingShellSkinStandIn* skin = standIn.get();
  document.SetSkin(std::move(standIn));
  ASSERT_EQ(FindHearingShellSkin(&document), skin);
  RequireHearingShellSkin(&document).GoToProcessStep(7);
  EXPECT_EQ(skin->StepsGoneTo, std::vector<int>{7});
  EXPECT_EQ(RequireHearingShellSkin(&document).NamedItem("File Lock"), nullptr);
}
