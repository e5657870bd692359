#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <variant>

namespace korvane {

// What went wrong, for a caller that decides what to do or to say by the cause: a front end that
// words its own message, a command that picks its exit status. The message says the same for a
// person; no caller reads the message to find the cause.
enum class StatusKind {
  kOk,
  kNotFound,         // the file, folder or item named does not exist
  kNotRegularFile,   // a folder, FIFO, device or socket where a file belongs (or a file where a
                     // folder belongs)
  kNoPermission,     // refused by the system (permissions, a read-only file system)
  kBadContent,       // the file or text exists but does not hold what its kind holds
  kTooLarge,         // longer than anything of its kind, and not read
  kNoSpace,          // the disk or the user's quota is full
  kBusy,             // held by another process (a lock) or in use
  kInterrupted,      // an earlier write stopped half way, or the operation was stopped
  kInvalidArgument,  // a value typed on the command line or in a box cannot be used
  kIoError,          // the system failed to read or write for another reason
  kNetwork,          // a server could not be reached or broke off
  kUnauthorized,     // a server refused the credentials
  kRateLimited,      // a server asks to wait before asking again
  kOther,            // none of the above
};

// The kind of a failed system call's errno.
StatusKind KindOfErrno(int error);

// Outcome of an operation that can fail on outside input. A failure carries its kind, the path
// concerned when there is one, and a message for a person that names the file or box concerned
// and the problem.
class Status {
 public:
  Status() = default;
  // A failure of kind kOther.
  static Status Error(std::string message) {
    return Status(StatusKind::kOther, std::move(message));
  }
  static Status Error(StatusKind kind, std::string message, std::filesystem::path path = {}) {
    return Status(kind, std::move(message), std::move(path));
  }

  bool ok() const { return kind_ == StatusKind::kOk; }
  StatusKind kind() const { return kind_; }
  const std::string& message() const { return message_; }
  // The file or folder the failure is about; empty when it is about none or the caller gave none.
  const std::filesystem::path& path() const { return path_; }

  // The same failure (kind and path) with another message, for a caller that words it for its
  // own context. An ok status stays ok.
  Status WithMessage(std::string message) const {
    if (ok()) return *this;
    return Status(kind_, std::move(message), path_);
  }

 private:
  Status(StatusKind kind, std::string message, std::filesystem::path path = {})
      : kind_(kind == StatusKind::kOk ? StatusKind::kOther : kind),
        message_(std::move(message)),
        path_(std::move(path)) {}

  StatusKind kind_ = StatusKind::kOk;
  std::string message_;
  std::filesystem::path path_;
};

// A value, or the Status that explains why there is none.
template <class T>
class StatusOr {
 public:
  StatusOr(T value) : state_(std::move(value)) {}         // NOLINT: implicit by design
  StatusOr(Status status) : state_(std::move(status)) {}  // NOLINT: must be an error

  bool ok() const { return std::holds_alternative<T>(state_); }
  const Status& status() const {
    static const Status kOk;
    return ok() ? kOk : std::get<Status>(state_);
  }
  T& value() & { return std::get<T>(state_); }
  const T& value() const& { return std::get<T>(state_); }
  T&& value() && { return std::get<T>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

 private:
  std::variant<T, Status> state_;
};

}  // namespace korvane
