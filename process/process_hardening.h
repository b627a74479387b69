#pragma once

// What zelk20ctl monitor keeps from the commands it starts and from other
// programs of its user: the broker's password and the privilege a service
// manager gives it for Modbus' port. One file per system
// (process_hardening_posix.cpp, process_hardening_win32.cpp).
namespace zelk20 {

// No other process of this user, a command this one starts among them, can
// read this one's memory: on Linux it is no longer dumpable, so that its
// /proc files (environ, mem) are root's and ptrace is refused, and no core
// file holds what it holds. Called first, before anything secret is taken in.
void keep_memory_private();

// Takes variable `name` out of the environment, its value overwritten first
// where it lies: the environment a program was started with stays in its
// memory as it came (/proc/PID/environ shows that block), and unsetenv only
// drops the pointer to it. Called before a second thread runs.
void wipe_environment_variable(const char* name);

// The programs started from now on inherit no capability: on Linux the
// ambient set, which a service manager fills so that the monitor may bind a
// port below 1024, is emptied. What this process holds itself stays.
void drop_ambient_capabilities();

}  // namespace zelk20
