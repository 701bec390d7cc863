#pragma once
// For tests: a lock held by another process. A child process takes the lock,
// says so through a pipe, and holds it until the test releases it (the child
// then exits) or kills it, as a crash would end it. The test waits for the
// child's word, never for a time.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <functional>
#include <stdexcept>

namespace dorven::platform::testing {

class LockHolder {
 public:
  // Runs take in a child process. take takes its lock and calls hold() while
  // it holds it; hold returns when the test lets go. Returns once the child
  // holds the lock.
  explicit LockHolder(const std::function<void(const std::function<void()>& hold)>& take) {
    int ready[2];
    int release[2];
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "no pipe";
      return;
    }
    child_ = ::fork();
    if (child_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      try {
        take([&] {
          const char yes = 'y';
          (void)!::write(ready[1], &yes, 1);
          char ignored;
          // Ends when the test closes its end, or itself ends.
          while (::read(release[0], &ignored, 1) > 0) {
          }
        });
      } catch (const std::exception&) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char word = 'n';
    const bool held = ::read(ready[0], &word, 1) == 1 && word == 'y';
    ::close(ready[0]);
    if (!held) ADD_FAILURE() << "the holding process could not take its lock";
  }

  ~LockHolder() { end(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  // The holder lets go of the lock and exits.
  void release() {
    if (release_ >= 0) ::close(release_);
    release_ = -1;
    end();
  }

  // The holder is killed in the middle of its work.
  void kill() {
    if (child_ > 0) ::kill(child_, SIGKILL);
    end();
  }

 private:
  void end() {
    if (release_ >= 0) ::close(release_);
    release_ = -1;
    if (child_ > 0) ::waitpid(child_, nullptr, 0);
    child_ = -1;
  }

  pid_t child_ = -1;
  int release_ = -1;
};

// Takes a POSIX record lock (fcntl, owned by the process, as a file server
// sets it for a Windows client) of type F_RDLCK or F_WRLCK on bytes
// [start, start + length) of the file, length 0 meaning to the end and beyond.
// Throws when it cannot.
inline void lockRecord(int fd, short type, off_t start, off_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  if (::fcntl(fd, F_SETLK, &lock) != 0) throw std::runtime_error("no record lock");
}

}  // namespace dorven::platform::testing
