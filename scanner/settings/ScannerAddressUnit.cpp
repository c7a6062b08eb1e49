#include "scanner/settings/ScannerAddressUnit.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "foundation/util/StringUtils.h"

namespace {

std::mutex& ResolverLock() {
  static std::mutex lock;
  return lock;
}
TScannerAddressResolver& InstalledResolver() {
  static TScannerAddressResolver resolver;
  return resolver;
}

// Shared by the caller and the worker, so that a worker outliving its
// caller's wait still has somewhere to put its answer.
struct TLookup {
  std::mutex Lock;
  std::condition_variable Done;
  bool Finished = false;
  bool Found = false;
  std::string Address;
};

}  // namespace

bool ResolveWithTimeout(const std::string& host, std::string& address, std::chrono::milliseconds timeout) {
  auto lookup = std::make_shared<TLookup>();
  try {
    std::thread([lookup, host] {
      std::string found;
      const bool ok = ResolveHostAddress(host, found);
      std::lock_guard<std::mutex> guard(lookup->Lock);
      lookup->Found = ok;
      lookup->Address = found;
      lookup->Finished = true;
      lookup->Done.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  std::unique_lock<std::mutex> guard(lookup->Lock);
  if (!lookup->Done.wait_for(guard, timeout, [&] { return lookup->Finished; })) return false;
  if (lookup->Found) address = lookup->Address;
  return lookup->Found;
}

bool ResolveScannerAddress(const std::string& host, std::string& address) {
  if (UpperCaseAscii(host).find("THIS COMPUTER") != std::string::npos) {
    address = "127.0.0.1";
    return true;
  }
  TScannerAddressResolver resolver;
  {
    std::lock_guard<std::mutex> guard(ResolverLock());
    resolver = InstalledResolver();
  }
  if (resolver) return resolver(host, address);
  return ResolveWithTimeout(host, address, kScannerAddressTimeout);
}

TScannerAddressResolver SetScannerAddressResolver(TScannerAddressResolver resolver) {
  std::lock_guard<std::mutex> guard(ResolverLock());
  TScannerAddressResolver previous = std::move(InstalledResolver());
  InstalledResolver() = std::move(resolver);
  return previous;
}
