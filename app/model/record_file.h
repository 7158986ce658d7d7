// The record file "tl.txt": a small text-output layer (256-byte buffer) and
// the three operations the RECORD box uses. Knows nothing of the toolkit.
//
// Failures of guarded operations throw fw::Exception carrying the words
// ("Disk Full", "File not open", "File not found", ...). Nothing here
// catches them.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace room {

// The system calls beneath the text-output layer, replaceable in tests.
//
// Each call is the system call of its name, made once: a failing Open,
// Write, Close or Truncate returns -1 and leaves the error number in errno,
// as the system does. The layer sets errno to 0 before each Open and Write,
// so a -1 that sets none reads as an unknown error ("File access error") or
// a refused write.
//
// The layer does the retrying, not the seam: it repeats an Open, Write or
// Close that failed with EINTR, and hands over the rest after a short Write
// until all is taken. A Write that takes 0 bytes, or fails with anything but
// EINTR (EAGAIN too), is a refusal ("Disk Full"), not tried again. Open gets
// O_NONBLOCK | O_CLOEXEC added to its flags by the layer. IsTerminal counts
// only when it returns 1. Size and Truncate are made once, without errno:
// Size's -1 only means no size to keep, and Truncate's result is not looked
// at.
struct FileSystem {
  virtual ~FileSystem() = default;
  virtual int Open(const char* path, int flags, mode_t mode);
  virtual ssize_t Write(int fd, const void* buf, std::size_t n);
  virtual int Close(int fd);
  virtual int IsTerminal(int fd);
  // Size of the open file, or -1 when unknown or not a plain file (used to
  // keep the file at whole lines).
  virtual off_t Size(int fd);
  // Cuts the open file to length bytes; 0 or -1 with errno.
  virtual int Truncate(int fd, off_t length);
};
// Installs fs (not owned) for the record file; null restores the real one.
void SetFileSystem(FileSystem* fs);

// Switch-on when Recording is false, switch-off when true (CheckBox1Click).
void ToggleRecording();
// Switch-on: create, header and one line, close, reopen for appending.
// A failed create leaves Recording false silently.
void SwitchRecordingOn();
// Switch-off: close (hands the buffer over). Recording becomes false once the
// file is closed, also when the hand-over failed (the error is still raised).
void SwitchRecordingOff();
// Appends one data line while Recording; otherwise nothing.
void WriteRecordLine();
// Closes the file at program end if open, never throws (exit paths).
void CloseRecordFileAtExit() noexcept;

}  // namespace room
