#include "scanner/settings/ScannerSettingsStoreUnit.h"

#include "platform/Registry.h"

namespace {

// The shipped values, for stores that do not hold their own.
constexpr char kShippedSuperUserPassword[] = "plorvinkel";
constexpr char kShippedScanSettingsPassword[] = "plovertanguy";
constexpr int32_t kShippedServiceCode = 2718;

bool ReadStored(const char* name, std::string& value) {
  for (TRegistryRoot root : {TRegistryRoot::rrCurrentUser, TRegistryRoot::rrLocalMachine}) {
    try {
      TRegistry store(root);
      if (store.OpenKeyReadOnly(kScannerSettingsKey) && store.ValueExists(name)) {
        value = store.ReadString(name);
        return true;
      }
    } catch (const Exception&) {
      // An unreadable store is passed over.
    }
  }
  return false;
}

}  // namespace

std::string ScanServerSuperUserPasswordDefault() {
  std::string value;
  return ReadStored(kSuperUserPasswordValue, value) ? value : kShippedSuperUserPassword;
}

std::string ScanSettingsPasswordDefault() {
  std::string value;
  return ReadStored(kScanSettingsPasswordValue, value) ? value : kShippedScanSettingsPassword;
}

int32_t FacetModelServiceCode() {
  std::string text;
  if (ReadStored(kFacetModelServiceCodeValue, text)) {
    try {
      const int32_t code = std::stoi(text);
      if (code >= 1000 && code <= 9999) return code;
    } catch (const std::exception&) {
      // Not a number: the shipped code.
    }
  }
  return kShippedServiceCode;
}
