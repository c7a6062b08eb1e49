/*
 * Lets the user pick the display language and, as administrator, the input language, or extract
 * texts into a language XML file. The constructor lays out all controls once; PrepareShow then
 * enables, hides and resizes them by user level and by whether the main window has a language
 * store. FillLanguages replaces the design lists with the real names. The button handlers run
 * through the main window's RunCommand and hand the actual work to the main window.
 */
#include "app/qt/MordanaLanguageSupportFormUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/qt/MordanaMainFormUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"

namespace {

constexpr int kWidth = 430;
// Heights of the whole dialog. The display row takes the first 40 pixels, and the panel below it
// gets what remains.
constexpr int kHeightWithUpdate = 210;
constexpr int kHeightAdministrator = 93;
constexpr int kHeightNormalUser = 67;

// Stand in the two lists from construction until FillLanguages clears them.
const char* const kDesignLanguages[] = {"English", "Danish",   "German",  "Spanish",
                                        "French",  "Japanese", "Chinese", "Taiwanese"};

// Returns the widget it was given, with its own type, so that making, naming and storing it fit in
// one expression. Without a keyword no help keyword is set.
template <class T>
T* Named(T* widget, const char* name, const char* keyword = nullptr) {
  widget->setObjectName(QString::fromLatin1(name));
  if (keyword) SetHelpKeyword(widget, QString::fromLatin1(keyword));
  return widget;
}

void SelectOrFirst(QComboBox* box, const std::string& name) {
  const int index = box->findText(QString::fromStdString(name));
  // findText gives -1 for an unknown name; the first entry is taken then, and an empty list keeps
  // -1, which means no selection.
  box->setCurrentIndex(index >= 0 ? index : (box->count() > 0 ? 0 : -1));
}

}  // namespace

TMordanaLanguageSupportForm::TMordanaLanguageSupportForm(TMordanaMainForm* main)
    : QDialog(main, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FMain(main) {
  setObjectName(QStringLiteral("MordanaLanguageSupportForm"));
  setWindowTitle(QStringLiteral("Language Support"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_LS_Caption"));

  LabelDisplay = Named(new QLabel(QStringLiteral("Display Language"), this), "LabelDisplay", "!Mordana_LS_Display");
  LabelDisplay->setGeometry(10, 12, 110, 20);
  ComboBoxDisplayLanguage = Named(new QComboBox(this), "ComboBoxDisplayLanguage");
  ComboBoxDisplayLanguage->setGeometry(124, 9, 180, 26);
  BtnOK = Named(new QPushButton(QStringLiteral("&OK"), this), "BtnOK", "!Mordana_LS_OK");
  BtnOK->setGeometry(kWidth - 100, 8, 90, 28);
  BtnOK->setDefault(true);

  PanelAdvanced = Named(new QWidget(this), "PanelAdvanced");
  // The panel keeps its full height of 170 in the smaller dialogs too, which simply cut it off: at
  // a height of 93 there are 53 pixels left, enough for the input row.
  PanelAdvanced->setGeometry(0, 40, kWidth, kHeightWithUpdate - 40);
  LabelInput = Named(new QLabel(QStringLiteral("Input Language"), PanelAdvanced), "LabelInput", "!Mordana_LS_Input");
  LabelInput->setGeometry(10, 6, 110, 20);
  ComboBoxInputLanguage = Named(new QComboBox(PanelAdvanced), "ComboBoxInputLanguage");
  ComboBoxInputLanguage->setGeometry(124, 3, 180, 26);
  GroupBoxXML =
      Named(new QGroupBox(QStringLiteral("Update Language XML file"), PanelAdvanced), "GroupBoxXML", "!Mordana_LS_XML");
  GroupBoxXML->setGeometry(8, 38, kWidth - 16, 124);
  auto* labelFile = Named(new QLabel(QStringLiteral("File name"), GroupBoxXML), "LabelFileName");
  labelFile->setGeometry(10, 28, 100, 20);
  EditFileName = Named(new QLineEdit(GroupBoxXML), "EditFileName");
  EditFileName->setGeometry(116, 25, 190, 24);
  BtnBrowse = Named(new QPushButton(QStringLiteral("&Browse"), GroupBoxXML), "BtnBrowse");
  BtnBrowse->setGeometry(316, 23, 90, 28);
  auto* labelMatch = Named(new QLabel(QStringLiteral("String to match"), GroupBoxXML), "LabelMatch");
  labelMatch->setGeometry(10, 60, 100, 20);
  EditMatch = Named(new QLineEdit(GroupBoxXML), "EditMatch");
  EditMatch->setGeometry(116, 57, 190, 24);
  BtnUpdate = Named(new QPushButton(QStringLiteral("&Update"), GroupBoxXML), "BtnUpdate");
  BtnUpdate->setGeometry(316, 55, 90, 28);
  // Matches the file name, which is empty at first; from then on the textChanged handler below
  // decides.
  BtnUpdate->setEnabled(false);
  ChBoxIncludeMordana =
      Named(new QCheckBox(QStringLiteral("Include Mordana information"), GroupBoxXML), "ChBoxIncludeMordana");
  ChBoxIncludeMordana->setGeometry(10, 92, 300, 22);

  for (QComboBox* box : {ComboBoxDisplayLanguage, ComboBoxInputLanguage})
    for (const char* name : kDesignLanguages) box->addItem(QString::fromLatin1(name));

  connect(BtnOK, &QPushButton::clicked, this, [this] { TMordanaMainForm::RunCommand([this] { BtnOKClick(); }); });
  connect(BtnBrowse, &QPushButton::clicked, this,
          [this] { TMordanaMainForm::RunCommand([this] { BtnBrowseClick(); }); });
  connect(BtnUpdate, &QPushButton::clicked, this,
          [this] { TMordanaMainForm::RunCommand([this] { BtnUpdateClick(); }); });
  // Trimmed, so a name of spaces alone leaves the button off.
  connect(EditFileName, &QLineEdit::textChanged, this,
          [this](const QString& text) { BtnUpdate->setEnabled(!text.trimmed().isEmpty()); });

  // BtnBrowseClick gets its file name through this member. A cancelled dialog and an empty
  // selection both return an empty string, which the caller takes as no choice.
  RunOpenDialog = [](QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::string();
    return dialog.selectedFiles().front().toStdString();
  };
  setFixedSize(kWidth, kHeightNormalUser);
}

// Two facts decide the layout. A normal user gets a height of 67, an administrator 93 with a
// language store and 210 without one. Must run before each showing, as either fact may have
// changed.
void TMordanaLanguageSupportForm::PrepareShow() {
  const bool store = FMain->LanguageStore != nullptr;
  const bool administrator = GlobalMordanaProperty().UserLevel != 0;
  LabelDisplay->setEnabled(store);
  ComboBoxDisplayLanguage->setEnabled(store);
  LabelInput->setEnabled(store && administrator);
  ComboBoxInputLanguage->setEnabled(store && administrator);
  // The normal user sees the display row alone.
  LabelInput->setVisible(administrator);
  ComboBoxInputLanguage->setVisible(administrator);
  // The XML group is for an administrator without a store; with a store the input row is enabled
  // instead, so the two are not usable together.
  const bool update = !store && administrator;
  GroupBoxXML->setEnabled(update);
  GroupBoxXML->setVisible(update);
  const int height = !administrator ? kHeightNormalUser : (update ? kHeightWithUpdate : kHeightAdministrator);
  setFixedSize(kWidth, height);
}

int TMordanaLanguageSupportForm::ShowModal() {
  PrepareShow();
  return exec();
}

void TMordanaLanguageSupportForm::FillLanguages(const std::vector<std::string>& names, const std::string& display,
                                                const std::string& input) {
  for (QComboBox* box : {ComboBoxDisplayLanguage, ComboBoxInputLanguage}) {
    box->clear();
    for (const std::string& name : names) box->addItem(QString::fromStdString(name));
  }
  // Selected after the filling, since clear() has dropped the earlier selection.
  SelectOrFirst(ComboBoxDisplayLanguage, display);
  SelectOrFirst(ComboBoxInputLanguage, input);
}

void TMordanaLanguageSupportForm::BtnOKClick() {
  const std::string& title = GlobalMordanaProperty().Title;
  // Both choices are read first: a new display language refills both lists.
  const std::string input = ComboBoxInputLanguage->currentText().toStdString();
  // A disabled list means the choice is not the user's to make, so its language is neither set nor
  // saved.
  if (ComboBoxDisplayLanguage->isEnabled()) {
    const TvoLanguage language = LanguageNameToIndex(ComboBoxDisplayLanguage->currentText().toStdString());
    FMain->SetDisplayLanguage(language);
    // Saved when the dialog is on screen; calling the handler on a hidden dialog changes the
    // language for the running program alone.
    if (isVisible()) SaveDisplayLanguage(title, language);
  }
  if (ComboBoxInputLanguage->isEnabled()) {
    // Uses the name read at the top, because SetDisplayLanguage may have refilled this list and
    // moved its selection.
    const TvoLanguage language = LanguageNameToIndex(input);
    FMain->SetInputLanguage(language);
    if (isVisible()) SaveInputLanguage(title, language);
  }
  accept();
}

void TMordanaLanguageSupportForm::BtnBrowseClick() {
  QFileDialog dialog(this, QStringLiteral("Open"));
  dialog.setObjectName(QStringLiteral("OpenDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  // Allows the name of a file that does not exist yet, which ExistingFile would refuse.
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(QStringLiteral("Language Support XML file (*.xml)"));
  dialog.setDirectory(QString::fromStdString(GlobalBaseProperty().ProgramFolder));
  if (!EditFileName->text().isEmpty()) dialog.selectFile(EditFileName->text());
  const std::string chosen = RunOpenDialog(dialog);
  // An empty result leaves the name typed earlier untouched.
  if (!chosen.empty()) EditFileName->setText(QString::fromStdString(chosen));
}

void TMordanaLanguageSupportForm::BtnUpdateClick() {
  const std::string file = EditFileName->text().toStdString();
  const std::string match = EditMatch->text().toStdString();
  FMain->ExtractDocumentKeys(file, match);
  if (ChBoxIncludeMordana->isChecked()) {
    // Goes through each window twice, once for the program's own prefix and once for the string
    // the user typed.
    for (QWidget* window : FMain->LanguageWindows()) {
      FMain->ExtractFormKeys(file, window, "Mordana");
      FMain->ExtractFormKeys(file, window, match);
    }
    FMain->ExtractDocumentKeys(file, "Mordana");
    for (const auto& [key, caption] : FMain->MenuLanguageTexts()) FMain->ExtractKey(file, key, caption);
    for (const auto& [key, text] : TMordanaMainForm::MessageLanguageTexts()) FMain->ExtractKey(file, key, text);
  }
  // Closes the dialog with the Rejected result and without going through BtnOKClick, so a language
  // chosen in the lists is not applied.
  reject();
}
