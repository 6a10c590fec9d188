// What a step came to: done, a failure with its DOS number (what a file
// step of the system gives), or an outcome of the program's own that has
// no DOS number. The one owner of every such outcome and of its words.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

class Result {
 public:
  enum class Kind : std::uint8_t {
    Done,
    Dos,            // a failed step: dos() is its DOS number
    LockGivenUp,    // another program held the lock for as long as the caller waited
    PathMoved,      // the path led to another file once the save was locked
    NoHome,         // no folder to keep the backups in
    NotPrivate,     // a folder of the backup store is another user's or shared
    NoneToRestore,  // the save has no backup to restore
    NoBackupMade,   // what a restore would replace could not be backed up
  };

  constexpr Result() = default;
  // A file step's number: 0 is done. Only DOS numbers come in this way.
  constexpr Result(int dosNumber)
      : kind_(dosNumber == 0 ? Kind::Done : Kind::Dos), dos_(dosNumber) {}
  constexpr explicit Result(Kind kind) : kind_(kind) {}

  constexpr Kind kind() const { return kind_; }
  constexpr bool ok() const { return kind_ == Kind::Done; }
  // The DOS number of a failed step; 0 for every other outcome.
  constexpr int dos() const { return kind_ == Kind::Dos ? dos_ : 0; }
  friend constexpr bool operator==(const Result&, const Result&) = default;

  // For the line that names the file on standard error: "the file is
  // shorter than a saved game", "locked by another program".
  const char* words() const;
  // The same in at most 20 characters, for a prompt: "disk full".
  std::string shortWords() const;

 private:
  Kind kind_ = Kind::Done;
  int dos_ = 0;
};

inline constexpr Result LockGivenUp{Result::Kind::LockGivenUp};

}  // namespace platform
