// The window side of the skin's step warnings: a warning the skin names by
// its form's class shows that dialog modally; a name without a dialog goes
// to the message sink.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <string>

#include "hearing/shell/qt/EKSkinModellingWarningFormUnit.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "hearing/skin/qt/EKSkinModellingStepWarningsQt.h"
#include "platform/MessageSink.h"
#include "support/QtTestApp.h"

namespace {

// The object name of the next modal warning, which is then closed.
void CloseNextWarning(std::string& shown) {
  QTimer::singleShot(0, [&shown] {
    auto* form = dynamic_cast<TEKSkinModellingWarningForm*>(QApplication::activeModalWidget());
    if (!form) return;
    shown = form->objectName().toStdString();
    form->reject();
  });
}

TEST(ModellingStepWarnings, EachStepWarningShowsItsDialog) {
  QtTestApp();
  TekSkinModelling skin;
  InstallModellingStepWarnings(skin);
  const std::pair<const char*, const char*> cases[] = {
      {"TMissingPlaneCutWarningForm", "MissingPlaneCutWarningForm"},
      {"TCavityWarningVentForm", "CavityWarningVentForm"},
      {"TCavityWarningElectronicsSplineForm", "CavityWarningElectronicsSplineForm"},
  };
  for (const auto& [form, objectName] : cases) {
    std::string shown;
    CloseNextWarning(shown);
    skin.ShowStepWarning(form);
    EXPECT_EQ(shown, objectName) << form;
  }

  TRecordingMessageSink messages;
  TScopedMessageSink sink(messages);
  skin.ShowStepWarning("TNoSuchWarningForm");
  EXPECT_EQ(messages.LastText(), "TNoSuchWarningForm");
}

}  // namespace
