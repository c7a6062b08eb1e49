#pragma once
// The scanner side's values in the settings store (key
// "SOFTWARE\Quorin\Scanner", the user's store before the machine's): the
// default super-user password of the scan server's settings file, the
// password that guards the hidden scan settings, and the service code that
// arms the facet-model display of a scan. A value missing from both stores
// keeps the product's shipped value. Passwords are never logged or shown.

#include <cstdint>
#include <string>

inline constexpr char kScannerSettingsKey[] = "SOFTWARE\\Quorin\\Scanner";
inline constexpr char kSuperUserPasswordValue[] = "ScanServerSuperUserPassword";
inline constexpr char kScanSettingsPasswordValue[] = "ScanSettingsPassword";
inline constexpr char kFacetModelServiceCodeValue[] = "FacetModelServiceCode";

std::string ScanServerSuperUserPasswordDefault();
std::string ScanSettingsPasswordDefault();
// A four-digit number; a stored value outside 1000 to 9999 is ignored.
int32_t FacetModelServiceCode();
