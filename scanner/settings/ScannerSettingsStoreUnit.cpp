/*
 * Answers each setting from the current user's registry store, then the machine's, and falls back
 * to a shipped constant when neither gives a usable value. ReadStored does the look-up for all of
 * them, and the numeric limits add a range check through StoredNumber. Nothing is cached, so each
 * call reads the registry again.
 */
#include "scanner/settings/ScannerSettingsStoreUnit.h"

#include "foundation/util/FileUtils.h"
#include "platform/Registry.h"

namespace {

// The shipped values, for stores that do not hold their own.
constexpr char kShippedSuperUserPassword[] = "plorvinkel";
constexpr char kShippedScanSettingsPassword[] = "plovertanguy";
constexpr int32_t kShippedServiceCode = 2718;
constexpr char kShippedDefaultCalibration[] = "c:\\Quorin\\Calibration\\Calibration.xml";

// Value is set only when the answer is true. The first store that holds the name wins, even with a
// text the caller then refuses: an out-of-range number in the user's store leads to the shipped
// value, not to the machine's.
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

std::string DefaultCalibrationFileSetting() {
  std::string value;
  return NativePath(ReadStored(kDefaultCalibrationFileValue, value) ? value : kShippedDefaultCalibration);
}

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

namespace {

int32_t StoredNumber(const char* name, int32_t shipped, int32_t lowest, int32_t highest) {
  std::string text;
  if (!ReadStored(name, text)) return shipped;
  try {
    size_t used = 0;
    // Parsing in 64 bits lets "3000000000" reach the range check instead of overflowing; a number
    // too long even for that throws and ends at the shipped value.
    const long long value = std::stoll(text, &used);
    // The whole text must be used up: "60s" gives 60 with used at 2 of 3 characters and is
    // refused.
    if (used == text.size() && value >= lowest && value <= highest) return static_cast<int32_t>(value);
  } catch (const std::exception&) {
    // Not a number: the shipped value.
  }
  return shipped;
}

}  // namespace

// The lowest value is 1, so unlike the time limits this one cannot be switched off with 0.
int32_t MaxScanPointsSetting() { return StoredNumber(kMaxScanPointsValue, kShippedMaxScanPoints, 1, 2'000'000'000); }

int32_t ScanConnectTimeoutSetting() {
  return StoredNumber(kScanConnectTimeoutValue, kShippedScanConnectTimeoutSeconds, 0, 3600);
}

int32_t ScanWatchdogSetting() { return StoredNumber(kScanWatchdogValue, kShippedScanWatchdogSeconds, 0, 86400); }

int32_t OrderTransferLowSpeedSetting() {
  return StoredNumber(kOrderTransferLowSpeedValue, kShippedOrderTransferLowSpeedBytes, 0, 1'000'000'000);
}

int32_t OrderTransferStallSetting() {
  return StoredNumber(kOrderTransferStallValue, kShippedOrderTransferStallSeconds, 0, 86400);
}

int32_t OrderTransferTimeLimitSetting() {
  return StoredNumber(kOrderTransferTimeLimitValue, kShippedOrderTransferTimeLimitSeconds, 0, 864000);
}
