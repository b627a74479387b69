#pragma once

#include <string>
#include <vector>

// Who holds a device's advisory lock, as /proc/locks tells it: what a program
// that hides its open files still shows of holding a port. zelk20ctl monitor
// is not dumpable, so that its /proc/PID/fd is root's alone; the serial back
// end locks (flock) every port it opens.
namespace zelk20::sim {

// The PIDs that hold a flock on the file `path` names (through links); none
// when the file or /proc/locks cannot be read.
std::vector<int> lock_holders(const std::string& path);

}  // namespace zelk20::sim
