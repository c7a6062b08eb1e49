#pragma once
// The operations of the simple-operation form: the captions of its
// operation list in list order (the rebuild dispatches by caption, the page
// switch by index) and the settings page each index shows.

#include <array>
#include <cstdint>
#include <string>

inline constexpr int32_t kSimpleOperationCount = 67;

// The list's captions as it shows them, index 0 to 66.
const std::array<const char*, kSimpleOperationCount>& SimpleOperationCaptions();
// The index of the first operation whose caption equals Caption (compared
// as typed); -1 for none.
int32_t SimpleOperationIndex(const std::string& caption);
// The caption of the settings page that the operation of Index shows ("45"
// for "Align subscans"); empty when it shows none.
std::string SimpleOperationPage(int32_t index);

// The operations the scanning workflow finds by their captions.
inline constexpr int32_t kSimpleOperationAlignSubscans = 53;
inline constexpr int32_t kSimpleOperationCheckOcclusion = 59;
