// The per-user folder that holds the lock files and sockets.
#ifndef CELLORA_INSTANCE_PRIVATE_DIR_H
#define CELLORA_INSTANCE_PRIVATE_DIR_H

#include <string>

namespace platform {

// $XDG_RUNTIME_DIR/cellora when that variable holds an absolute path, else
// /tmp/cellora-<uid>.
std::string PrivateDirPath();

// Creates path with mode 0700 if it is missing, then opens it without
// following a symbolic link and checks that it is a directory owned by the
// effective user with permission bits exactly 0700.  Returns the open
// descriptor (close-on-exec), or -1 with a one-line reason in error.
int OpenPrivateDir(const std::string &path, std::string &error);

} // namespace platform

#endif
