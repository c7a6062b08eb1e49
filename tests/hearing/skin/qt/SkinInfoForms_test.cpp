// The skin's two information forms: their texts and keys, the glyphs drawn
// on their buttons, the answer of each button, and the collision form's
// Auto Carve that never shows while the other two close its gap.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <set>
#include <string>

#include "hearing/skin/qt/EKSkinCollisionInfoFormUnit.h"
#include "hearing/skin/qt/EKSkinLoftOptimizationInfoFormUnit.h"
#include "platform/MessageSink.h"
#include "tests/hearing/shell/qt/HearingShellDialogs.h"

namespace shelltest {
namespace {

using SkinInfoForms = HearingShellDialogTest;

// Runs Check on the modal dialog once it shows, then presses Button.
template <class Form>
void OnModal(std::function<void(Form&)> check, const char* button) {
  // The zero timer only queues the lambda, so OnModal has to be called before the dialog is shown;
  // the dialog's own event loop then runs it. Capturing by copy keeps the check and the button
  // name alive after OnModal has returned.
  QTimer::singleShot(0, [=] {
    auto* form = dynamic_cast<Form*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr) << "no modal form";
    check(*form);
    if (auto* b = form->template findChild<QToolButton*>(QString::fromLatin1(button))) {
      // The click has to end the modal loop, since the Show call in the test does not return until
      // the dialog closes.
      b->click();
    } else {
      ADD_FAILURE() << "no button " << button;
      // Closes the dialog when the button is missing, so that the test fails instead of hanging in
      // the modal loop.
      form->reject();
    }
  });
}

// The glyph's own colour in the middle of the button's upper part.
bool GlyphShows(QWidget& form, QToolButton* button, QRgb colour) {
  const QImage shot = form.grab().toImage();
  // The searched window is 32 by 40 pixels, centred across the button and starting 6 below its
  // top. In a button 170 wide it covers x 69 to 100 and y 6 to 45, mapped to the form because the
  // grab is of the whole form.
  const QPoint top = button->mapTo(&form, QPoint(button->width() / 2 - 16, 6));
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 32; ++x) {
      const QRgb p = shot.pixel(top + QPoint(x, y));
      // Each channel may differ by up to 29, which allows for blended edges. The colours asked for
      // stay distinct: the blue's red of 30 is 80 away from the grey's 110, and the green's red of
      // 40 is 70 away.
      if (std::abs(qRed(p) - qRed(colour)) < 30 && std::abs(qGreen(p) - qGreen(colour)) < 30 &&
          std::abs(qBlue(p) - qBlue(colour)) < 30)
        return true;
    }
  return false;
}

TEST_F(SkinInfoForms, LoftFormAsksToAdjustTheCut) {
  shell.Translate("Ostrava_LoftOptimizationInfo_btnIgnore", "Ignorieren");
  for (const auto& [button, result] : {std::pair{"BtnAdjust", mrOk}, std::pair{"BtnIgnore", mrCancel}}) {
    SCOPED_TRACE(button);
    // Captured by reference, which holds because the Show call blocks until the dialog closes,
    // still within this pass. It proves that the checks ran at all.
    bool shown = false;
    OnModal<TEKSkinLoftOptimizationInfoForm>(
        [&](TEKSkinLoftOptimizationInfoForm& form) {
          shown = true;
          EXPECT_EQ(form.windowTitle(), QStringLiteral("Information"));
          EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
          EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
          EXPECT_EQ(form.Label1->text(),
                    QStringLiteral("The intersection cut is above the faceplate. This may result in"));
          EXPECT_EQ(form.Label3->text(), QStringLiteral("do (adjust the intersection cut is recomented)?"));
          EXPECT_EQ(form.BtnAdjust->text(), QStringLiteral("Adjust intersection cut"));
          EXPECT_EQ(form.BtnIgnore->text(), QStringLiteral("Ignorieren")) << "translated through the document";
          EXPECT_TRUE(GlyphShows(form, form.BtnAdjust, qRgb(30, 110, 220))) << "the blue cut line";
          EXPECT_TRUE(GlyphShows(form, form.BtnIgnore, qRgb(110, 110, 110))) << "the grey arrow";
          EXPECT_FALSE(GlyphShows(form, form.BtnIgnore, qRgb(30, 110, 220)));
          SaveShot(form, "skin-loft-optimization-info.png");
          // Emptied first, so that the keys found below can only come from this registration.
          shell.Store.Reset();
          document.RegisterFormTexts(&form, "");
          const std::set<std::string> keys = shell.Keys();
          for (const char* key : {"Ostrava_LoftOptimizationInfo_Caption", "Ostrava_LoftOptimizationInfo_str1",
                                  "Ostrava_LoftOptimizationInfo_str2", "Ostrava_LoftOptimizationInfo_str3",
                                  "Ostrava_LoftOptimizationInfo_btnAdjust", "Ostrava_LoftOptimizationInfo_btnIgnore"})
            EXPECT_TRUE(keys.count(key)) << key;
          // The reset above also cleared the store the translation was put in, and the second pass
          // expects the translated button again.
          shell.Translate("Ostrava_LoftOptimizationInfo_btnIgnore", "Ignorieren");
        },
        button);
    EXPECT_EQ(ShowLoftOptimizationInfo(&document), result);
    EXPECT_TRUE(shown);
  }
}

TEST_F(SkinInfoForms, CollisionFormHidesAutoCarveAndClosesTheGap) {
  const struct {
    const char* button;
    // Ignoring answers mrAbort here, whereas the loft form's BtnIgnore answers mrCancel.
    int result;
    bool autoCarve;
  } cases[] = {{"BtnTransform", mrOk, true}, {"BtnIgnore", mrAbort, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    bool shown = false;
    OnModal<TEKSkinCollisionInfoForm>(
        [&](TEKSkinCollisionInfoForm& form) {
          shown = true;
          EXPECT_EQ(form.Label2->text(),
                    QStringLiteral("with the shell. What do you want to do (Transformation is recomented)?"));
          EXPECT_FALSE(form.BtnAutoCarve->isVisible()) << "whatever its enabled state";
          // The argument of ShowCollisionInfo reaches only the enabled state, so both values are
          // run against the same hidden button.
          EXPECT_EQ(form.BtnAutoCarve->isEnabled(), c.autoCarve);
          // Laid out with Auto Carve (170 wide) between: 85 closer each.
          EXPECT_EQ(form.BtnTransform->x(), 40 + 85);
          // The distance between the two left edges falls from 350 to 180, which is the hidden
          // button's 170.
          EXPECT_EQ(form.BtnIgnore->x(), 390 - 85);
          EXPECT_TRUE(form.BtnTransform->isVisible());
          EXPECT_TRUE(form.BtnIgnore->isVisible());
          EXPECT_TRUE(GlyphShows(form, form.BtnTransform, qRgb(40, 160, 70))) << "the green part";
          EXPECT_TRUE(GlyphShows(form, form.BtnIgnore, qRgb(110, 110, 110))) << "the grey arrow";
          SaveShot(form, "skin-collision-info.png");
          shell.Store.Reset();
          document.RegisterFormTexts(&form, "");
          const std::set<std::string> keys = shell.Keys();
          // The hidden button's text is still expected among the registered keys.
          for (const char* key : {"Ostrava_CollisionsInfo_Caption", "Ostrava_CollisionsInfo_str1",
                                  "Ostrava_CollisionsInfo_str2", "Ostrava_CollisionsInfo_BtnTransform",
                                  "Ostrava_CollisionsInfo_BtnAutoCarve", "Ostrava_CollisionsInfo_BtnIgnore"})
            EXPECT_TRUE(keys.count(key)) << key;
        },
        c.button);
    EXPECT_EQ(ShowCollisionInfo(c.autoCarve, &document), c.result);
    EXPECT_TRUE(shown);
  }
  // A second show leaves the buttons where the first put them.
  TEKSkinCollisionInfoForm form;
  // FormShow is called directly, without a modal loop. If each call moved the buttons again, they
  // would end at 210 and 220 instead of 125 and 305.
  form.FormShow();
  form.FormShow();
  EXPECT_EQ(form.BtnTransform->x(), 125);
  EXPECT_EQ(form.BtnIgnore->x(), 305);
}

}  // namespace
}  // namespace shelltest
