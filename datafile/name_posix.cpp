#include "name_posix.h"

#include "ascii_case.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>

namespace {

// Reads path's directory once, for the entries that match its last part by
// case and name something; candidates takes each with its status. False when
// the exact name is listed after all (a dangling link of that name, or one
// made since the status query), which then stands for itself.
bool find_case_matches(const char *path, std::vector<resolved_name> &candidates) {
    const std::string directory = folder_of(path);
    const char *wanted = path + directory.size();
    DIR *listing = opendir(directory.empty() ? "." : directory.c_str());
    if (listing == nullptr) {
        return false;
    }
    bool exact_listed = false;
    // readdir_r is deprecated: readdir is safe on a stream of one's own.
    // cppcheck-suppress readdirCalled
    while (const dirent *entry = readdir(listing)) {
        if (std::strcmp(entry->d_name, wanted) == 0) {
            exact_listed = true;
            break;
        }
        if (!equal_ignoring_ascii_case(entry->d_name, wanted)) {
            continue;
        }
        resolved_name candidate{directory + entry->d_name, 0, {}, {}};
        if (stat(candidate.path.c_str(), &candidate.status) != 0) {
            candidate.error = errno;
        }
        // A dangling link matches only by its name: it names no file.
        if (candidate.error != ENOENT) {
            candidates.push_back(std::move(candidate));
        }
    }
    closedir(listing);
    return !exact_listed;
}

} // namespace

std::string folder_of(const char *path) {
    const char *slash = std::strrchr(path, '/');
    return slash != nullptr ? std::string(path, slash + 1) : std::string();
}

resolved_name resolve_name(const char *path) {
    resolved_name name{path, 0, {}, {}};
    if (stat(path, &name.status) == 0) {
        return name;
    }
    name.error = errno;
    std::vector<resolved_name> candidates;
    if (name.error != ENOENT || !find_case_matches(path, candidates) || candidates.empty()) {
        return name;
    }
    if (candidates.size() == 1) {
        return std::move(candidates.front());
    }
    for (const resolved_name &candidate : candidates) {
        name.matches.push_back(candidate.path.substr(candidate.path.rfind('/') + 1));
    }
    std::sort(name.matches.begin(), name.matches.end());
    return name;
}
