#include "sim/port_locks.h"

#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace zelk20::sim {

std::vector<int> lock_holders(const std::string& path) {
    std::vector<int> holders;
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0) return holders;
    // "1: FLOCK  ADVISORY  WRITE 24177 00:1b:4 0 EOF": the lock's number, its
    // kind, mode and access, the holder, then the file as the file system's
    // device (major and minor, hex) and inode. A waiter's line has "->" after
    // the number and is passed over.
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream words(line);
        std::string number, kind, mode, access, place;
        int pid = 0;
        if (!(words >> number >> kind >> mode >> access >> pid >> place) || kind != "FLOCK") continue;
        unsigned major = 0;
        unsigned minor = 0;
        unsigned long inode = 0;
        char colon1 = 0;
        char colon2 = 0;
        std::istringstream file_words(place);
        if (!(file_words >> std::hex >> major >> colon1 >> minor >> colon2 >> std::dec >> inode)) continue;
        if (major == ::major(file.st_dev) && minor == ::minor(file.st_dev) && inode == file.st_ino) holders.push_back(pid);
    }
    return holders;
}

}  // namespace zelk20::sim
