#pragma once
// A mutex with a name that every program of the user sees: a lock file in
// the user's own runtime folder, held with flock while the object lives (or
// until the process ends). The lock goes with the process, so a program
// that crashed never leaves a stale mutex behind.

#include <string>

class TNamedMutex {
 public:
  TNamedMutex() = default;
  ~TNamedMutex();
  TNamedMutex(const TNamedMutex&) = delete;
  TNamedMutex& operator=(const TNamedMutex&) = delete;

  // Creates the mutex Name and takes it. Answers false when another holder
  // already has it (the mutex "already exists"); true also when no lock can
  // be had at all (no runtime folder), so that a program is never kept from
  // running by a folder it cannot use.
  bool Create(const std::string& name);
  bool Owned() const { return fd_ >= 0; }
  // The lock file of a name (characters other than letters, digits, blanks,
  // "-", "_" and "." become "_").
  static std::string FileName(const std::string& name);

 private:
  int fd_ = -1;
};
