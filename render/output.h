// Where umbrixwin-render's bytes go: a regular file is replaced whole, atomically; standard
// output, an open descriptor, a pipe or a character device is written to directly; nothing
// else is ever replaced.
#pragma once

#include <QByteArray>
#include <string>

namespace render {

// True when path is written through rather than replaced: "-", a name of an open descriptor
// (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N), or, after links, a FIFO or a
// character device.
bool writesThrough(const std::string& path);

// Writes bytes to path, or to standard output for "-". A regular file (or a link to one, which
// stays a link) is replaced through a temporary file in its folder, so that a failure leaves
// the old one as it was. On failure gives false with *error one line naming path and why
// (strerror's words, e.g. "No space left on device").
bool writeOutput(const std::string& path, const QByteArray& bytes, std::string* error);

}  // namespace render
