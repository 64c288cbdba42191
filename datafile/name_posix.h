// Where a game file's name is resolved on POSIX file systems, which tell
// letter case apart: a name that does not exist as written stands for the
// one entry of its directory that matches it ignoring ASCII case, if exactly
// one does, since game files copied from DOS often carry lower-case names.
// The exact name always wins, and an entry that names nothing (a dangling
// link) is no match.
#pragma once

#include <string>
#include <sys/stat.h>
#include <vector>

struct resolved_name {
    // What to open: the path as passed, or its directory plus the one entry
    // that matches it by case.
    std::string path;
    // 0 when status holds what path names; else the error of its status
    // query, ENOENT when nothing answers to the name.
    int error;
    struct stat status;
    // When several entries match by case and none exactly: their names, in
    // byte order. The name is then ambiguous, and error is ENOENT.
    std::vector<std::string> matches;
};

// The folder part of path with its slash ("saves/"), or "" for a bare name.
std::string folder_of(const char *path);

// Takes each status once: the exact name's, then, only when nothing has
// that name, each entry's that matches it by case.
resolved_name resolve_name(const char *path);
