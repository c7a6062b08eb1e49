// The scanning skin's side of the agent interface: reading the agent's
// input at start-up, posting it the workflow's messages and writing its
// result file.

#include "foundation/util/FileUtils.h"
#include "platform/MessageSink.h"
#include "skins/AgentScanInformationUnit.h"
#include "skins/EKSkinScanningUnit.h"

void TekSkinScanning::ReadAgentInput(const std::string& path) {
  if (!FileExists(path)) {
    MessageBoxWide("File does not exist (" + path + ") !", std::string(), TMsgDlgType::mtInformation, mbOK);
    return;
  }
  if (!FAgentInput) FAgentInput = std::make_unique<TInputScanInformation>();
  ReadAgentInputFile(path, *FAgentInput);
  PostAgentMessage(kAgentInputRead);
}

void TekSkinScanning::WriteAgentOutput(const std::string& path, const TOutputScanInformation& information) {
  WriteAgentOutputFile(path, information, NowStamp());
}

void TekSkinScanning::PostAgentMessage(uint32_t message) {
  AgentMessenger().Post(FAgentInput ? FAgentInput->AgentWindow : 0, message);
}
