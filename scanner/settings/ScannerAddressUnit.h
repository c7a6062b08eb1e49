#pragma once
// The IP address of a scan-server PC by its network name, looked up once
// with a short time limit so that a window asking for it is not held up by
// a slow name service. A name containing "THIS COMPUTER" (any case) is
// 127.0.0.1 without a look-up. Tests install their own resolver, so no
// look-up leaves the machine.

#include <chrono>
#include <functional>
#include <string>

// Answers whether Host was found; Address is set only then.
using TScannerAddressResolver = std::function<bool(const std::string& host, std::string& address)>;

inline constexpr std::chrono::milliseconds kScannerAddressTimeout{1500};

bool ResolveScannerAddress(const std::string& host, std::string& address);
// Installs a resolver (empty restores the system's look-up); answers the
// previous one.
TScannerAddressResolver SetScannerAddressResolver(TScannerAddressResolver resolver);
// The system's look-up on a worker thread, given up after Timeout (the
// worker then ends on its own).
bool ResolveWithTimeout(const std::string& host, std::string& address, std::chrono::milliseconds timeout);
