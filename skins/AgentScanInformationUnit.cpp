/*
 * Reads the agent's order and writes its result as XML, and carries messages to the agent's
 * window. Post queues a message and starts the worker on first use; Run takes the posts one at a
 * time and sends them without holding FLock. FWake tells the worker of new posts or of the end,
 * and FIdle tells Flush that the queue is empty and the last send is over.
 */
#include "skins/AgentScanInformationUnit.h"

#include <pugixml.hpp>

#include "foundation/persistence/XMLUtilUnit.h"
#include "platform/Exceptions.h"
#include "platform/LocalMessageChannel.h"
#include "platform/NumberText.h"

void ReadAgentInputFile(const std::string& path, TInputScanInformation& information) {
  TXMLHandler xml;
  if (!xml.LoadFromFile(path))
    throw Exception("The agent's input file " + path + " is no readable XML document (" + xml.LoadError() + ")");
  // The document element, even behind a declaration or a comment.
  pugi::xml_node root = xml.Document().document_element();
  // Reset only after the file has loaded: an unreadable file leaves the caller's record as it was,
  // while a readable one starts from the defaults.
  information = TInputScanInformation();
  if (xml.FindChild(root, "ver", 0)) information.Version = XMLReadInt("ver", xml, root);
  if (information.Version != 1) return;
  information.FilePath = xml.ReadRequiredText(root, "file_path", 0);
  information.OutputFilePath = xml.ReadRequiredText(root, "output_file_path", 0);
  information.AgentWindow = XMLReadInt("agent_HWND", xml, root);
}

void WriteAgentOutputFile(const std::string& path, const TOutputScanInformation& information,
                          const std::string& acquisitionDate) {
  TXMLHandler xml;
  pugi::xml_node root = xml.AddElement(pugi::xml_node(), "output_file");
  auto addTextElement = [&](const char* name, const std::string& value) {
    xml.AddElement(root, name, value);
    root.append_child(pugi::node_pcdata).set_value("\r\n\t\t");
  };
  addTextElement("ver", IntToStr(information.Version));
  addTextElement("res_code", IntToStr(information.ResultCode));
  addTextElement("res_text", information.ResultText);
  addTextElement("scan_time", IntToStr(information.ScanTime));
  addTextElement("total_time", IntToStr(information.TotalTime));
  addTextElement("acquisition_date", acquisitionDate);
  addTextElement("number_of_points", IntToStr(information.PointCount));
  xml.SaveToFile(path);
}

std::string AgentWindowPath(int32_t window) { return LocalMessageFolder() + "hwnd-" + std::to_string(window); }

TAgentMessenger::~TAgentMessenger() {
  {
    // Setting the flag under the lock keeps the worker from missing the wake-up between testing
    // its condition and going to sleep.
    std::lock_guard<std::mutex> guard(FLock);
    FStopping = true;
  }
  FWake.notify_all();
  if (FWorker.joinable()) FWorker.join();
}

void TAgentMessenger::Post(int32_t window, uint32_t message) {
  {
    std::lock_guard<std::mutex> guard(FLock);
    FQueue.push_back({window, message});
    // Under the lock, two posting threads cannot both start a worker. The new thread waits for the
    // lock in Run until this block ends.
    if (!FWorker.joinable()) FWorker = std::thread([this] { Run(); });
  }
  FWake.notify_all();
}

void TAgentMessenger::Flush() {
  std::unique_lock<std::mutex> guard(FLock);
  FIdle.wait(guard, [this] { return FQueue.empty() && !FBusy; });
}

void TAgentMessenger::Run() {
  std::unique_lock<std::mutex> guard(FLock);
  for (;;) {
    FWake.wait(guard, [this] { return FStopping || !FQueue.empty(); });
    if (FQueue.empty()) return;  // stopping, everything delivered
    const TPost post = FQueue.front();
    FQueue.pop_front();
    FBusy = true;
    const int timeout = TimeoutMs;
    // A send can take the whole time limit, and Post must get the lock meanwhile. FBusy stands for
    // the post already off the queue, so Flush still waits for it.
    guard.unlock();
    int64_t answer = 0;
    const TLocalMessage message{post.Message, 0, 0};
    const bool delivered = SendLocalMessage(AgentWindowPath(post.Window), message, answer, {}, timeout);
    if (!delivered && OnUndelivered)
      OnUndelivered("The agent's window " + std::to_string(post.Window) + " took no message " +
                    std::to_string(post.Message) + " (nobody listens on " + AgentWindowPath(post.Window) + ")");
    guard.lock();
    FBusy = false;
    if (FQueue.empty()) FIdle.notify_all();
  }
}
