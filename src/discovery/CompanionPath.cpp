/*
 * Picks which copy of a sibling program to run, preferring one in the running executable's own
 * folder over the installed path, and replaces the current process with it.
 */
#include "CompanionPath.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

void companionPath(const char* name, const char* installed, char (&path)[PATH_MAX]) {
    // The kernel's link to this program, with every link on the way resolved.
    char self[PATH_MAX];
    if (::realpath("/proc/self/exe", self)) {
        if (char* slash = std::strrchr(self, '/')) {
            *slash = '\0';
            struct stat facts {};
            const int length = std::snprintf(path, PATH_MAX, "%s/%s", self, name);
            // A length of PATH_MAX or more means the joined path was cut short and could name
            // another file.
            if (length > 0 && length < PATH_MAX && ::stat(path, &facts) == 0 && S_ISREG(facts.st_mode) &&
                ::access(path, X_OK) == 0)
                return;
        }
    }
    // Overwrites whatever a rejected candidate left in the buffer.
    std::snprintf(path, PATH_MAX, "%s", installed);
}

int becomeCompanion(const char* name, const char* installed, char** argv) {
    char path[PATH_MAX];
    companionPath(name, installed, path);
    ::execv(path, argv);
    std::fprintf(stderr, "tidewell: could not start %s: %s\n", path, std::strerror(errno));
    return 1;
}
