/*
 * Tests the rename, help and warning windows, the popup menu and the colour dialog, mostly through
 * the UI service that features reach once it is installed. Calls that block, such as a modal
 * window or a menu, are answered by a zero timer queued beforehand, which runs inside the blocking
 * call's own event loop and has to close what it finds. Pictures and movies come from a temporary
 * program folder named by an environment variable, and files that would be opened by the shell are
 * recorded in a list.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <fstream>

#include "features/FeatureMenu.h"
#include "features/FeatureTestSupport.h"
#include "features/FeatureTree.h"
#include "features/qt/ErrorMessageFormUnit.h"
#include "features/qt/FeatureUIServiceQt.h"
#include "features/qt/HelpFormUnit.h"
#include "features/qt/HelpOnFormUnit.h"
#include "features/qt/RenameFeatureUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "platform/ShellOpen.h"
#include "support/QtInput.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"

namespace {

using feature_test::TTestDocument;
using feature_test::TTestOperation;

// The program folder of a test, with pictures and a movie below it.
class TProgramFolder {
 public:
  // The folder and its files are in place before the variable points to them. The value ends in a
  // slash, so a relative name can be appended to it.
  TProgramFolder() {
    std::filesystem::create_directories(dir_.Path() / "Help");
    Picture("Help/cut.png", Qt::red);
    std::ofstream(dir_.File("Help/cut.avi")) << "movie";
    ::setenv("WB_PROGRAM_DIR", (dir_.Path().string() + "/").c_str(), 1);
  }
  ~TProgramFolder() { ::unsetenv("WB_PROGRAM_DIR"); }
  std::string File(const std::string& name) const { return dir_.File(name); }
  // Returns void because the gtest ASSERT macros need that; a failure ends this method but not the
  // test that called it.
  void Picture(const std::string& name, QColor colour) const {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(dir_.File(name))));
  }

 private:
  TTempDir dir_;
};

// Opened shells are recorded instead of started.
class TOpenedFiles {
 public:
  // Answers true as if the shell had opened the target. The callback captures this, and the
  // destructor puts back the previous opener before the list goes away.
  TOpenedFiles()
      : previous_(SetShellOpener([this](const std::string& target) {
          opened.push_back(target);
          return true;
        })) {}
  ~TOpenedFiles() { SetShellOpener(previous_); }
  std::vector<std::string> opened;

 private:
  TShellOpener previous_;
};

// Must be called before the blocking call it serves. The action is copied into the timer, since
// this function has returned when it fires, but the locals that the action itself refers to must
// still be alive. The action has to close the window, or the blocking call does not return.
void WhenModal(std::function<void(QWidget*)> action) {
  QTimer::singleShot(0, [action] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    action(modal);
  });
}

// A label without a picture gives an invalid colour, which equals none of the colours a test asks
// for.
QColor CentreOf(const QLabel* label) {
  QImage image = label->pixmap().toImage();
  return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

TEST(RenameFeature, NameSelectedCancelFollowsTheTextEnterRenames) {
  QtTestApp();
  TFeatureTree tree;
  TFeatureTreeItem* item = tree.Add(nullptr, "Plane cut 1");
  TFormRenameFeature dialog;
  dialog.ShowFor(item);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_FALSE(dialog.isModal());
  EXPECT_EQ(dialog.EditText->text(), "Plane cut 1");
  EXPECT_EQ(dialog.EditText->selectedText(), "Plane cut 1");
  // Cancel is enabled while the text differs from the item's, not after a first edit: typing the
  // old name again disables it.
  EXPECT_FALSE(dialog.BtnCancel->isEnabled());
  dialog.EditText->setText("Plane cut 12");
  EXPECT_TRUE(dialog.BtnCancel->isEnabled());
  dialog.EditText->setText("Plane cut 1");  // back to the item's text
  EXPECT_FALSE(dialog.BtnCancel->isEnabled());
  PressKey(dialog.EditText, Qt::Key_Return);  // unchanged, still renames
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(item->GetText(), "Plane cut 1");

  // Names keep characters no 8-bit code page holds.
  int changes = 0;
  tree.OnItemChange = [&](TFeatureTreeItem*, TTreeItemChange) { ++changes; };
  dialog.ShowFor(item);
  dialog.EditText->setText(QString::fromUtf8("Schnitt – 左耳 ✓"));
  dialog.BtnOK->click();
  EXPECT_EQ(item->GetText(), "Schnitt – 左耳 ✓");
  // One rename sends one change notice; the count starts after the unchanged rename above and is
  // read before the Escape case.
  EXPECT_EQ(changes, 1);
  dialog.ShowFor(item);
  dialog.EditText->setText("dropped");
  PressKey(dialog.EditText, Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(item->GetText(), "Schnitt – 左耳 ✓");
}

TEST(RenameFeature, DeletingTheItemClosesTheDialog) {
  QtTestApp();
  TFeatureTree tree;
  TFeatureTreeItem* folder = tree.Add(nullptr, "Folder");
  TFeatureTreeItem* item = tree.Add(folder, "Inside");
  TFeatureTreeItem* other = tree.Add(nullptr, "Other");
  TQtFeatureUIService ui;
  ui.ShowRenameDialog(item);
  ui.ItemDeleting(other);
  EXPECT_TRUE(ui.RenameDialog().isVisible());
  // The dialog holds an item inside this folder, so the service must look at the item's parents
  // too. It is told before the tree deletes, while the item pointers are still valid. The notice
  // for the unrelated item left the dialog open.
  ui.ItemDeleting(folder);
  tree.Delete(folder);
  EXPECT_FALSE(ui.RenameDialog().isVisible());
  EXPECT_EQ(ui.RenameDialog().FItem, nullptr);
  ui.RenameDialog().BtnOKClick();  // nothing left to rename
}

TEST(HelpWindow, TogglesAndShowsItsMovieButtonOnlyWithAMovie) {
  TProgramFolder folder;
  TOpenedFiles opened;
  QtTestApp();
  TQtFeatureUIService ui;
  // Makes ui the service that the feature's ShowHelpByKey reaches. It is declared after ui, so its
  // scope ends before ui is destroyed.
  TScopedFeatureUIService installed(ui);
  TTestDocument doc;
  TTestOperation feature(&doc);
  feature.SetHelpKey("Cut", 0);
  feature.SetHelpHeader("Cutting", 0);
  feature.SetHelpDescription("Cuts the model with a plane.", 0);
  feature.SetHelpImageLarge(folder.File("Help/cut.png"), 0);
  feature.SetHelpAVI("Help\\cut.avi", 0);
  feature.SetHelpKey("Bare", 1);
  feature.SetHelpHeader("No movie", 1);

  feature.ShowHelpByKey("Cut");
  THelpOnForm& help = ui.HelpWindow();
  ASSERT_TRUE(help.isVisible());
  EXPECT_EQ(help.LabelTop->text(), "Cutting");
  EXPECT_EQ(help.LabelDescription->text(), "Cuts the model with a plane.");
  EXPECT_EQ(CentreOf(help.ImageHelp), QColor(Qt::red));
  EXPECT_TRUE(help.BtnAVI->isVisible());
  help.BtnAVI->click();  // found below the program folder
  EXPECT_EQ(opened.opened, std::vector<std::string>{folder.File("Help/cut.avi")});
  EXPECT_FALSE(ui.MovieWindow().isVisible());

  feature.ShowHelpByKey("Bare");  // open: the second request closes it
  EXPECT_FALSE(help.isVisible());
  // A request for an open window closes it, even with another key, so a second call is needed to
  // see slot 1. That slot has no picture or movie, and what slot 0 showed must be gone.
  feature.ShowHelpByKey("Bare");
  ASSERT_TRUE(help.isVisible());
  EXPECT_EQ(help.LabelTop->text(), "No movie");
  EXPECT_FALSE(help.BtnAVI->isVisible());
  EXPECT_TRUE(help.ImageHelp->pixmap().isNull());
  help.BtnOK->click();
  EXPECT_FALSE(ui.IsHelpWindowVisible());

  THelpForm& movie = ui.MovieWindow();
  movie.FAviFileName = "Help\\missing.avi";
  // No such file exists below the program folder: PlayAvi answers false and the shell is not
  // asked, so the list still has its one entry.
  EXPECT_FALSE(movie.PlayAvi());
  EXPECT_EQ(opened.opened.size(), 1u);
  movie.MediaNotify();
  EXPECT_EQ(movie.FAviFileName, "");
}

TEST(WarningWindow, PicturesAreFoundBelowTheProgramFolder) {
  TProgramFolder folder;
  folder.Picture("Help/warn.png", Qt::blue);
  QtTestApp();
  TErrorMessageForm form;
  form.SetImageFile("Help\\warn.png");  // not here, but below the program folder
  EXPECT_EQ(CentreOf(form.ImageHelp), QColor(Qt::blue));
  form.SetImageFile(folder.File("Help/cut.png"));
  EXPECT_EQ(CentreOf(form.ImageHelp), QColor(Qt::red));
  form.SetImageFile("Help\\none.png");
  EXPECT_TRUE(form.ImageHelp->pixmap().isNull());
  EXPECT_EQ(form.LabelDescription->width(), 225);
  EXPECT_EQ(form.ScrollBoxDescription->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

  // A feature's error slot opens it modally, filled.
  TQtFeatureUIService ui;
  TScopedFeatureUIService installed(ui);
  TTestDocument doc;
  TTestOperation feature(&doc);
  feature.SetErrorKey("Open", 0);
  feature.SetErrorHeader("Model is open", 0);
  feature.SetErrorDescription("Close the holes first.", 0);
  feature.SetErrorImage("Help/warn.png", 0);
  QString header, description;
  QColor picture;
  // Queued before ShowErrorByKey, which blocks until BtnOk is clicked. The texts and the colour
  // are copied out here, while the window is filled.
  WhenModal([&](QWidget* modal) {
    auto* shown = dynamic_cast<TErrorMessageForm*>(modal);
    ASSERT_NE(shown, nullptr);
    header = shown->LabelHeader->text();
    description = shown->LabelDescription->text();
    picture = CentreOf(shown->ImageHelp);
    shown->BtnOk->click();
  });
  feature.ShowErrorByKey("Open");
  EXPECT_EQ(header, "Model is open");
  EXPECT_EQ(description, "Close the holes first.");
  EXPECT_EQ(picture, QColor(Qt::blue));
}

// A document that translates windows through a language store and
// registers their texts in it.
class TTranslatingDocument : public TTestDocument {
 public:
  TvoMultiLanguageSupport store;
  void TranslateForm(TObject* control) override {
    if (auto* w = dynamic_cast<QWidget*>(control)) TranslateControl(store, w);
  }
  void RegisterFormTexts(TObject* form, const std::string& filter) override {
    if (auto* w = dynamic_cast<QWidget*>(form)) CollectControlTexts(store, w, filter, /*overwrite=*/false);
  }
};

TEST(FeatureWindows, TranslatedThroughTheirKeysAndRegistered) {
  QtTestApp();
  TQtFeatureUIService ui;
  TTranslatingDocument doc;
  ui.RegisterHelpWindowTexts(doc, "");
  ui.RegisterWarningWindowTexts(doc, "ErrorMessageForm");
  ui.RegisterRenameDialogTexts(doc, "");
  // The fallback "?" makes a key that was not registered fail its check visibly.
  auto english = [&](const char* key) { return doc.store.Translate(key, "?"); };
  EXPECT_EQ(english("Mordana_HelpOnForm_Caption"), "Help");
  EXPECT_EQ(english("Mordana_HelpOnForm_BtnAVI"), "Watch movie");
  EXPECT_EQ(english("Mordana_ErrorMessageForm_Description"), "Description");
  EXPECT_EQ(english("Mordana_ErrorMessageForm_BtnOK"), "&Close");
  EXPECT_EQ(english("Mordana_RenameFeatureForm_Rename"), "Rename:");
  EXPECT_EQ(english("Mordana_RenameFeatureForm_Caption"), "Rename Feature");

  doc.store.FindKey("Mordana_HelpOnForm_BtnOK")->SetText(voLanguage_German, "&Schließen");
  doc.store.FindKey("Mordana_HelpOnForm_Caption")->SetText(voLanguage_German, "Hilfe");
  // Set before the window is shown, as the document translates it then. The caption and button
  // follow the language, while the header text passed in stays as given.
  doc.store.SetDisplayLanguage(voLanguage_German);
  ui.ShowHelpWindow({"Kopf", "Text", nullptr, ""}, &doc);
  EXPECT_EQ(ui.HelpWindow().BtnOK->text(), QString::fromUtf8("&Schließen"));
  EXPECT_EQ(ui.HelpWindow().windowTitle(), "Hilfe");
  EXPECT_EQ(ui.HelpWindow().LabelTop->text(), "Kopf");
  ui.HideHelpWindow();
}

TEST(HelpWindow, OverAModalDialogItStandsAboveItAndTakesTheInput) {
  QtTestApp();
  TQtFeatureUIService ui;
  TScopedFeatureUIService installed(ui);
  TTestDocument doc;
  TTestOperation feature(&doc);
  feature.SetHelpHeader("Scan settings", 0);
  QDialog settings;
  QWidget* modalWhileShown = nullptr;
  bool shown = false;
  QTimer::singleShot(0, [&] {
    feature.ShowHelp(nullptr, 0);
    // Taken before the clicks below, which close the help window and then end the dialog's exec.
    shown = ui.HelpWindow().isVisible();
    modalWhileShown = QApplication::activeModalWidget();
    ui.HelpWindow().BtnOK->click();
    settings.reject();
  });
  settings.exec();
  EXPECT_TRUE(shown);
  // The dialog would block a window that is not modal itself.
  EXPECT_EQ(modalWhileShown, &ui.HelpWindow());
  // Without a dialog it is an ordinary window again.
  feature.ShowHelp(nullptr, 0);
  // The modality follows the situation at this show, so the earlier modal state must not stick.
  EXPECT_EQ(ui.HelpWindow().windowModality(), Qt::NonModal);
  ui.HelpWindow().BtnOK->click();
}

TEST(FeatureWindows, PopupMenusClickTheChosenItem) {
  QtTestApp();
  TQtFeatureUIService ui;
  TFeatureMenu menu;
  std::vector<std::string> clicked;
  auto click = [&](TObject* sender) { clicked.push_back(static_cast<TFeatureMenuItem*>(sender)->Name); };
  menu.Add("Visible", "Visible", click)->Checked = true;
  menu.Add("Sep", "-", click);
  menu.Add("Edit", "Edit", click)->Default = true;
  menu.Add("Delete", "Delete", click);
  // A line that only informs leads with what it counts.
  menu.Add("Facets", " 1.000.000", nullptr)->Hint = "Facets";
  QStringList seen;
  QString count;
  bool bold = false, checked = false;
  QTimer::singleShot(0, [&] {
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    for (QAction* action : popup->actions()) {
      if (action->objectName() == "Facets") count = action->text();
      seen << (action->isSeparator() ? QString("-") : action->objectName());
      if (action->objectName() == "Edit") bold = action->font().bold();
      if (action->objectName() == "Visible") checked = action->isChecked();
    }
    // Makes Delete the current entry, so Return chooses it and not the default Edit.
    popup->setActiveAction(popup->findChild<QAction*>("Delete"));
    PressKey(popup, Qt::Key_Return);
  });
  ui.ShowPopupMenu(menu, 20, 20);
  EXPECT_EQ(seen, QStringList({"Visible", "-", "Edit", "Delete", "Facets"}));
  // The hint goes in front and the text's leading blank is not doubled: "Facets" and " 1.000.000"
  // give "Facets: 1.000.000".
  EXPECT_EQ(count, "Facets: 1.000.000");
  EXPECT_TRUE(bold);
  EXPECT_TRUE(checked);
  EXPECT_EQ(clicked, std::vector<std::string>{"Delete"});
}

TEST(FeatureWindows, TheColourDialogStartsAtTheColourAndAnswersTheChosenOne) {
  QtTestApp();
  TQtFeatureUIService ui;
  TColor colour = RGBColor(200, 120, 40);
  QColor started;
  WhenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QColorDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    started = dialog->currentColor();
    dialog->setCurrentColor(QColor(10, 20, 250));
    const QImage shot = dialog->grab().toImage();
    // A folder named by WB_SHOT_DIR gets the picture, to be looked at.
    if (const char* dir = std::getenv("WB_SHOT_DIR")) shot.save(QDir(dir).filePath("docmodel-colour_dialog.png"));
    // Counts pixels of exactly the new colour. More than 1000 means a real swatch and not a few
    // stray pixels; the picture is taken before accept, while the dialog is still up.
    int swatch = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) swatch += shot.pixelColor(x, y) == QColor(10, 20, 250) ? 1 : 0;
    EXPECT_GT(swatch, 1000) << "the dialog shows the colour it will answer";
    dialog->accept();
  });
  // The variable goes in as the start value and comes out as the answer: (200, 120, 40) in, (10,
  // 20, 250) out.
  ASSERT_TRUE(ui.PickColor(colour));
  EXPECT_EQ(started, QColor(200, 120, 40));
  EXPECT_EQ(colour, RGBColor(10, 20, 250));

  // Cancelled: the colour stays.
  WhenModal([](QWidget* modal) {
    qobject_cast<QColorDialog*>(modal)->setCurrentColor(Qt::green);
    PressKey(modal, Qt::Key_Escape);
  });
  // Green was set in the dialog, but Escape drops it and the variable keeps the earlier answer.
  EXPECT_FALSE(ui.PickColor(colour));
  EXPECT_EQ(colour, RGBColor(10, 20, 250));
}

}  // namespace
