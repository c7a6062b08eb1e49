/*
 * Gives features a window service in any kind of run: a headless one that sends warnings to the
 * message sink, a recorder that logs requests and plays back scripted answers, and the
 * process-wide slot that names the one in use. Callers go through GetFeatureUIService, which falls
 * back to the headless service while the slot is null. The recorder turns a call into a TRequest,
 * appends it under lock_, and then looks for an answer scripted beforehand. Since lock_ is not
 * recursive and Record takes it, methods that also touch other state do so in a separate locked
 * scope.
 */
#include "features/FeatureUIService.h"

#include <atomic>

#include "features/FeatureMenu.h"
#include "features/SFileKVXFeatureUnit.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"

// The name is stored only after the read succeeded, so a caller gets either a picture with both
// name and bytes or null, never a half-filled one.
std::unique_ptr<THelpPicture> THelpPicture::LoadFromFile(const std::string& fileName) {
  auto picture = std::make_unique<THelpPicture>();
  try {
    picture->Data = ReadWholeFile(fileName);
  } catch (const std::exception&) {
    return nullptr;
  }
  picture->FileName = fileName;
  return picture;
}

// Header "A" and description "B" become "A\nB"; with an empty header the description stands alone,
// without a leading line break. The picture name and the translator have no use here.
void THeadlessFeatureUIService::ShowWarningWindow(const TWarningWindowContent& content, TAssemblyForm*) {
  std::string text = content.Header;
  if (!content.Description.empty()) text += (text.empty() ? "" : "\n") + content.Description;
  MessageDlgWide(text, TMsgDlgType::mtWarning, mbOK);
}

// ---------------------------------------------------------------------------

TRecordingFeatureUIService::TRequest TRecordingFeatureUIService::Request(TRequestKind kind) {
  TRequest request;
  request.Kind = kind;
  return request;
}

// Takes lock_ itself, so a caller that still holds it would deadlock.
void TRecordingFeatureUIService::Record(TRequest request) {
  std::lock_guard<std::mutex> guard(lock_);
  requests_.push_back(std::move(request));
}

bool TRecordingFeatureUIService::IsHelpWindowVisible() {
  std::lock_guard<std::mutex> guard(lock_);
  return helpVisible_;
}

// The inner scope releases lock_ before Record takes it again. A hide is recorded even when no
// help window was visible.
void TRecordingFeatureUIService::HideHelpWindow() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    helpVisible_ = false;
  }
  Record(Request(TRequestKind::HideHelp));
}

// Keeps the picture's file name instead of its pointer, which may be gone once the call returns.
// Without a picture PictureFile stays empty.
void TRecordingFeatureUIService::ShowHelpWindow(const THelpWindowContent& content, TAssemblyForm* translator) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    helpVisible_ = true;
  }
  TRequest request = Request(TRequestKind::ShowHelp);
  request.Header = content.Header;
  request.Description = content.Description;
  if (content.Picture) request.PictureFile = content.Picture->FileName;
  request.MovieFile = content.MovieFileName;
  request.Translator = translator;
  Record(std::move(request));
}

void TRecordingFeatureUIService::ShowWarningWindow(const TWarningWindowContent& content, TAssemblyForm* translator) {
  TRequest request = Request(TRequestKind::ShowWarning);
  request.Header = content.Header;
  request.Description = content.Description;
  request.PictureFile = content.PictureFileName;
  request.Translator = translator;
  Record(std::move(request));
}

void TRecordingFeatureUIService::ShowRenameDialog(TFeatureTreeItem* item) {
  TRequest request = Request(TRequestKind::ShowRename);
  request.Item = item;
  Record(std::move(request));
}

// The item names are copied, so the record stays readable after the menu is gone.
void TRecordingFeatureUIService::ShowPopupMenu(TFeatureMenu& menu, int32_t x, int32_t y) {
  TRequest request = Request(TRequestKind::ShowPopup);
  request.X = x;
  request.Y = y;
  for (int32_t i = 0; i < menu.Count(); ++i) request.MenuItems.push_back(menu.GetItem(i)->Name);
  Record(std::move(request));
  std::string choice;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // The swap empties popupChoice_, so a choice serves one popup only, even if that menu has no
    // item of the name.
    choice.swap(popupChoice_);
  }
  // Clicked with lock_ released: a handler may call this service again, as a feature's Rename
  // click does through ShowRenameDialog, which records too.
  if (TFeatureMenuItem* item = choice.empty() ? nullptr : menu.Find(choice)) item->Click();
}

// The request is logged before the answer is looked up, so a cancelled dialog counts as well. On
// false the caller's color is left as it was.
bool TRecordingFeatureUIService::PickColor(TColor& color) {
  Record(Request(TRequestKind::PickColor));
  std::lock_guard<std::mutex> guard(lock_);
  if (!hasColorChoice_) return false;
  hasColorChoice_ = false;
  color = colorChoice_;
  return true;
}

// The record holds a plain pointer; once the item is removed it must not be dereferenced.
void TRecordingFeatureUIService::ItemDeleting(TFeatureTreeItem* item) {
  TRequest request = Request(TRequestKind::ItemDeleting);
  request.Item = item;
  Record(std::move(request));
}

bool TRecordingFeatureUIService::ShowSTLImportDialog(TSFileKVXFeature& feature, const std::string& modelFile) {
  TRequest request = Request(TRequestKind::ShowSTLImport);
  request.Description = modelFile;
  // Read before a scripted answer overwrites it, so the record shows the picture the dialog would
  // have started from.
  request.PictureFile = feature.TextureBitmapFilename;
  Record(std::move(request));
  std::lock_guard<std::mutex> guard(lock_);
  if (stlAnswers_.empty()) return true;
  // Copied before the erase, which would leave a reference dangling. Answers are used in the order
  // they were queued.
  const TSTLImportAnswer answer = stlAnswers_.front();
  stlAnswers_.erase(stlAnswers_.begin());
  feature.STLImportMode = static_cast<TSTLImportMode>(answer.Mode);
  feature.TextureBitmapFilename = answer.Picture;
  return answer.Accepted;
}

// Answers queue up, unlike the colour and popup choices, where a second call before use replaces
// the first.
void TRecordingFeatureUIService::AnswerSTLImport(bool accepted, uint8_t mode, const std::string& picture) {
  std::lock_guard<std::mutex> guard(lock_);
  stlAnswers_.push_back({accepted, mode, picture});
}

void TRecordingFeatureUIService::ChooseColor(TColor color) {
  std::lock_guard<std::mutex> guard(lock_);
  hasColorChoice_ = true;
  colorChoice_ = color;
}

void TRecordingFeatureUIService::RegisterHelpWindowTexts(TAssemblyForm&, const std::string& filter) {
  RecordRegistration(TRequestKind::RegisterHelpTexts, filter);
}

void TRecordingFeatureUIService::RegisterWarningWindowTexts(TAssemblyForm&, const std::string& filter) {
  RecordRegistration(TRequestKind::RegisterWarningTexts, filter);
}

void TRecordingFeatureUIService::RegisterRenameDialogTexts(TAssemblyForm&, const std::string& filter) {
  RecordRegistration(TRequestKind::RegisterRenameTexts, filter);
}

// The document is not part of the record; tests see the kind and the filter.
void TRecordingFeatureUIService::RecordRegistration(TRequestKind kind, const std::string& filter) {
  TRequest request = Request(kind);
  request.Filter = filter;
  Record(std::move(request));
}

void TRecordingFeatureUIService::ChoosePopupItem(const std::string& name) {
  std::lock_guard<std::mutex> guard(lock_);
  popupChoice_ = name;
}

// Returns a copy, so the caller can walk it while other threads go on recording.
std::vector<TRecordingFeatureUIService::TRequest> TRecordingFeatureUIService::Requests() const {
  std::lock_guard<std::mutex> guard(lock_);
  return requests_;
}

size_t TRecordingFeatureUIService::Count() const {
  std::lock_guard<std::mutex> guard(lock_);
  return requests_.size();
}

size_t TRecordingFeatureUIService::Count(TRequestKind kind) const {
  std::lock_guard<std::mutex> guard(lock_);
  size_t n = 0;
  for (const auto& r : requests_)
    if (r.Kind == kind) ++n;
  return n;
}

TRecordingFeatureUIService::TRequest TRecordingFeatureUIService::Last() const {
  std::lock_guard<std::mutex> guard(lock_);
  return requests_.empty() ? TRequest{} : requests_.back();
}

// The help window goes back to hidden without a HideHelp request being logged.
void TRecordingFeatureUIService::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  requests_.clear();
  helpVisible_ = false;
  popupChoice_.clear();
}

// ---------------------------------------------------------------------------

namespace {
// Built on first use, so it is ready even when called during static initialisation elsewhere.
THeadlessFeatureUIService& HeadlessService() {
  static THeadlessFeatureUIService service;
  return service;
}
// Not owned: whoever installs a service keeps it alive until another one replaces it.
std::atomic<IFeatureUIService*> installedService{nullptr};
}  // namespace

IFeatureUIService& GetFeatureUIService() {
  // Loaded once, so the null test and the dereference see the same pointer even if another thread
  // swaps the service in between.
  IFeatureUIService* service = installedService.load();
  return service ? *service : HeadlessService();
}

// Answers null when the headless service was in use; passing that null back restores it, which is
// how TScopedFeatureUIService nests.
IFeatureUIService* SetFeatureUIService(IFeatureUIService* service) { return installedService.exchange(service); }
