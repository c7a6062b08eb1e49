#pragma once
// The scanner side's values in the settings store (key
// "SOFTWARE\Quorin\Scanner", the user's store before the machine's): the
// default calibration file, the default super-user password of the scan
// server's settings file, the
// password that guards the hidden scan settings, and the service code that
// arms the facet-model display of a scan. A value missing from both stores
// keeps the product's shipped value. Passwords are never logged or shown.

#include <cstdint>
#include <string>

inline constexpr char kScannerSettingsKey[] = "SOFTWARE\\Quorin\\Scanner";
inline constexpr char kSuperUserPasswordValue[] = "ScanServerSuperUserPassword";
inline constexpr char kScanSettingsPasswordValue[] = "ScanSettingsPassword";
inline constexpr char kFacetModelServiceCodeValue[] = "FacetModelServiceCode";

// The scanner calibration that the program starts from where it is given
// none: the file the store names, else the shipped one (a stored path).
inline constexpr char kDefaultCalibrationFileValue[] = "DefaultCalibrationFile";
std::string DefaultCalibrationFileSetting();

std::string ScanServerSuperUserPasswordDefault();
std::string ScanSettingsPasswordDefault();
// A four-digit number; a stored value outside 1000 to 9999 is ignored.
int32_t FacetModelServiceCode();

// The limits of a scan that keep a failing or hostile scan server from
// holding the program: the most points one scan may hold, how long a
// connect to the scan server may take, and how long a scan may go without
// a point batch before it is given up. A stored value that is no number or
// out of range keeps the shipped value; 0 switches the time limits off.
inline constexpr char kMaxScanPointsValue[] = "MaxScanPoints";
inline constexpr char kScanConnectTimeoutValue[] = "ScanConnectTimeoutSeconds";
inline constexpr char kScanWatchdogValue[] = "ScanWatchdogSeconds";
inline constexpr int32_t kShippedMaxScanPoints = 10'000'000;
inline constexpr int32_t kShippedScanConnectTimeoutSeconds = 10;
inline constexpr int32_t kShippedScanWatchdogSeconds = 60;
int32_t MaxScanPointsSetting();
int32_t ScanConnectTimeoutSetting();
int32_t ScanWatchdogSetting();

// The limits of an order transfer to or from the lab's FTP server: a
// transfer that moves fewer than OrderTransferLowSpeedBytes a second for
// OrderTransferStallSeconds has stalled, and none may take longer than
// OrderTransferTimeLimitSeconds (0 switches a limit off).
inline constexpr char kOrderTransferLowSpeedValue[] = "OrderTransferLowSpeedBytes";
inline constexpr char kOrderTransferStallValue[] = "OrderTransferStallSeconds";
inline constexpr char kOrderTransferTimeLimitValue[] = "OrderTransferTimeLimitSeconds";
inline constexpr int32_t kShippedOrderTransferLowSpeedBytes = 1024;
inline constexpr int32_t kShippedOrderTransferStallSeconds = 30;
inline constexpr int32_t kShippedOrderTransferTimeLimitSeconds = 1800;
int32_t OrderTransferLowSpeedSetting();
int32_t OrderTransferStallSetting();
int32_t OrderTransferTimeLimitSetting();
