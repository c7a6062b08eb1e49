#pragma once
// The frame of the hearing-shell edition's warning dialogs, which explain a
// failed or skipped process step: caption "Warning", one or two pictures from
// the program folder above the text lines, and "&OK" (or the buttons a
// dialog adds), every text with a language key that begins with "Ostrava_".
// A picture that cannot be found or read leaves its place empty; the dialog
// still shows.

#include <QDialog>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/ObjectRoot.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class TAssemblyForm;

// A text line or button: its key without the prefix "Ostrava_", its text.
struct TWarningText {
  const char* Key;
  const char* Text;
};

class TEKSkinModellingWarningForm : public QDialog, public TObject {
  Q_OBJECT

 public:
  // Lines become Label1, Label2, ...; Pictures (stored names below the
  // program folder) Image1, Image2. Without an OK button the dialog adds
  // its own buttons to ButtonRow.
  TEKSkinModellingWarningForm(const char* name, const char* captionKey, std::initializer_list<TWarningText> lines,
                              std::initializer_list<const char*> pictures, bool okButton, QWidget* parent = nullptr);
  ~TEKSkinModellingWarningForm() override;

  std::vector<QLabel*> Labels;
  std::vector<QLabel*> Images;
  QPushButton* BtnOK = nullptr;

 protected:
  // A button closing the dialog with Result, added right of the others.
  QPushButton* AddButton(const char* name, const TWarningText& text, int result);
  // The label below the text lines where a dialog shows what it is given.
  QLabel* AddLine(const char* name);

 private:
  QHBoxLayout* buttonRow_ = nullptr;
  class QVBoxLayout* lines_ = nullptr;
};

// The full name of a picture that the program names in its stored form
// ("images\Ostrava\...") below the program folder, each part of the name
// matched without regard to letter case; empty when there is none.
std::string OstravaPictureFile(const std::string& stored);

// Lets Document (when given) translate Form, shows it modally and answers
// its result (mrOk, mrCancel, mrIgnore; mrCancel when closed otherwise).
int ShowWarningFormModal(TEKSkinModellingWarningForm& form, TAssemblyForm* document);
