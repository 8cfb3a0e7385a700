// Loaded into the built program with LD_PRELOAD: a folder on a file system without file locks
// (a network share without its lock service, some FUSE file systems), as the program meets it
// there. flock() on a file inside the folder named by RX42_TEST_NO_LOCKS_IN (its canonical path)
// fails with ENOLCK, as such a file system answers; every other call goes to the C library.

#include <dlfcn.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int flock(int fd, int operation)
{
    if (const char* folder = std::getenv("RX42_TEST_NO_LOCKS_IN")) {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        char target[PATH_MAX];
        const ssize_t n = ::readlink(link, target, sizeof target - 1);
        const std::size_t length = std::strlen(folder);
        if (n > 0 && std::size_t(n) > length) {
            target[n] = '\0';
            if (std::strncmp(target, folder, length) == 0 && target[length] == '/') {
                errno = ENOLCK;
                return -1;
            }
        }
    }
    using Flock = int (*)(int, int);
    static const Flock next = reinterpret_cast<Flock>(::dlsym(RTLD_NEXT, "flock"));
    return next(fd, operation);
}
