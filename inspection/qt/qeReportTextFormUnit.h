#pragma once
// The editor of a report's text items: a rich edit with the three paragraph
// alignments and a font choice. OK keeps the edits in the item's stream;
// Cancel leaves the stream as it was.

#include <QDialog>
#include <string>
#include <vector>

#include "inspection/qeRichTextModel.h"

class QPushButton;
class QTextEdit;
class QToolButton;
class TMemoryStream;

class TReportTextForm : public QDialog {
  Q_OBJECT

 public:
  explicit TReportTextForm(QWidget* parent = nullptr);

  // Loads Stream (RTF; empty or null for an empty text) into the editor.
  void FormShow(const TMemoryStream* Stream);
  // Applies the aligment of the pressed button to the selected paragraphs.
  void btnLeftJustifyClick();
  // Runs the font dialog; its font goes to the selection only on OK.
  void BtnFontClick();
  // Writes the edited text as RTF into Stream and keeps its plain text.
  void BtnOKClick(TMemoryStream& Stream);
  // Shows the editor modally over Stream; true when OK stored the edits.
  bool Edit(TMemoryStream& Stream);
  // Keeps the justify buttons in step with the paragraph at the caret.
  void SyncJustifyButtons();

  static TRichText MakeTitledRichEdit(const std::vector<std::string>& Lines);

  std::string PlainText;
  QWidget* PanelTextForm = nullptr;
  QTextEdit* RichEdit = nullptr;
  QToolButton* btnLeftJustify = nullptr;
  QToolButton* btnCenterJustify = nullptr;
  QToolButton* btnRightJustify = nullptr;
  QPushButton* BtnFont = nullptr;
  QPushButton* BtnOK = nullptr;
  QPushButton* BtnCancel = nullptr;
};
