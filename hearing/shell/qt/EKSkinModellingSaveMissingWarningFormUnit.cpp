/*
 * Fills the shared warning dialog with a list supplied by the caller and its own Cancel and Ignore
 * buttons, and turns the modal result into a yes or no for going on with the save.
 */
#include "hearing/shell/qt/EKSkinModellingSaveMissingWarningFormUnit.h"

#include <QLabel>
#include <QPushButton>

#include "platform/MessageSink.h"

TSaveMissingWarningForm::TSaveMissingWarningForm(QWidget* parent)
    : TEKSkinModellingWarningForm("SaveMissingWarningForm", "SaveMissingWaring_Caption",
                                  {
                                      {"SaveMissingWaring_Label1", "You have skiped one or more steps from the"},
                                      {"SaveMissingWaring_Label2", "process tool bar. Thus these components"},
                                      {"SaveMissingWaring_Label3", "were no constructed:"},
                                  },
                                  {"images\\Ostrava\\SaveMissingWarning.bmp"}, /*okButton=*/false, parent) {
  // The caller's list is not translated: it carries no key.
  LabelList = AddLine("LabelList");
  // The indent sets the component names off from the sentence above them.
  LabelList->setIndent(12);
  BtnCancel = AddButton("BtnCancel", {"SaveMissingWaring_BtnCancel", "&Cancel"}, mrCancel);
  BtnCancel->setDefault(true);
  BtnIgnore = AddButton("BtnIgnore", {"SaveMissingWaring_BtnIgnore", "&Ignore"}, mrIgnore);
}

bool ShowSaveMissingWarning(const std::string& listText, TAssemblyForm* document) {
  TSaveMissingWarningForm form;
  // The list must be filled before the modal call, which returns only after the user has answered.
  form.LabelList->setText(QString::fromStdString(listText));
  // Comparing with mrIgnore makes every other result count as a refusal.
  return ShowWarningFormModal(form, document) == mrIgnore;
}
