#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace ns {

// The file operations the system needs, on plain POSIX paths. None of them throws; each answers
// whether it did what it was asked.
class FileManager {
public:
    // Follows symbolic links, as the phone's file manager does: a dangling link does not exist.
    static bool fileExistsAtPath(const std::string& path);
    static bool isDirectoryAtPath(const std::string& path);

    // Succeeds when the directory exists afterwards (also when it was there already).
    static bool createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories,
                                      mode_t mode = 0755);

    // Removes a file, a link or a directory with everything inside; links are never followed.
    static bool removeItemAtPath(const std::string& path);

    // Moves without ever replacing what is at the destination, also across file systems.
    static bool moveItemAtPath(const std::string& src, const std::string& dst);

    // The cross-file-system half of a move: copies the tree to a destination that must not exist
    // yet, then removes the source. A failed copy removes what it made and leaves the source.
    static bool moveItemByCopying(const std::string& src, const std::string& dst);

    // Replaces the file as one step: a temporary file in the same directory is written, flushed
    // to disk and renamed over the path, so a reader sees the old or the new contents, never a part.
    // The write holds a lock (flock) on its temporary file until the rename.
    static bool writeAtomically(const std::string& path, std::string_view bytes, mode_t mode = 0644);
    // Removes the temporary files that writes of the path left behind when their process died
    // half way; answers how many went. Only safe while every writer of the path is kept out (by a
    // lock they all take), since a live write's temporary file looks the same.
    static int removeLeftoverTemporaryFiles(const std::string& path);
    // For the name of a write's temporary file, the name of the file it is for; nothing for any
    // other name.
    static std::optional<std::string> temporaryFileTarget(std::string_view name);
    // Removes the temporary file at the path when its write is no longer under way (its process
    // died, so no one holds its lock); true when it went. A write that another process begins at
    // that very moment, before it has taken its lock, may lose its file: that write then fails.
    static bool removeAbandonedTemporaryFile(const std::string& path);

    // The whole file, or nothing when it cannot be read.
    static std::optional<std::string> contentsAtPath(const std::string& path);
};

}  // namespace ns
