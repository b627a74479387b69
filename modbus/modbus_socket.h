#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "modbus/modbus_address.h"

// The few socket calls the Modbus server needs, where POSIX and Windows
// differ (closing, non-blocking mode, the error's words, the socket
// library's start): one file per system, picked in CMake. Every socket is
// non-blocking, so that no master can hold the server's thread.
namespace zelk20::modbus {

// Wide enough for a file descriptor and for Windows' SOCKET.
using SocketHandle = std::intptr_t;
inline constexpr SocketHandle no_socket = -1;

// The socket library, ready for the life of the object (WSAStartup on
// Windows); `failure` holds the system's words when it is not.
class SocketLibrary {
public:
    SocketLibrary();
    ~SocketLibrary();
    SocketLibrary(const SocketLibrary&) = delete;
    SocketLibrary& operator=(const SocketLibrary&) = delete;
    const std::string& failure() const { return failure_; }

private:
    std::string failure_;
};

struct Listening {
    SocketHandle socket = no_socket;
    std::string failure;  // the system's words when it is no_socket
};
// A listening socket bound to `address`, non-blocking, with the longest
// queue the system allows (SOMAXCONN): a burst of masters connecting at
// once is taken in whole, and the server closes those past its limit
// itself, rather than the system dropping their connects (a dropped one
// tries again only after a second).
Listening listen_on(const ModbusAddress& address);

// A waiting master's connection, non-blocking; no_socket when none waits.
SocketHandle accept_client(SocketHandle listening);

// What a receive or send did: bytes moved (> 0), or why none.
struct Transfer {
    enum class Kind : std::uint8_t { moved, would_block, closed, failed };
    Kind kind = Kind::failed;
    std::size_t bytes = 0;
};
Transfer receive_some(SocketHandle socket, std::span<std::uint8_t> buffer);
Transfer send_some(SocketHandle socket, std::span<const std::uint8_t> bytes);

void close_socket(SocketHandle socket);

// One socket to wait on, and whether it has something to read (or hung up) afterwards.
struct SocketWait {
    SocketHandle socket = no_socket;
    bool ready = false;
};
// Waits until one of `sockets` can be read or `limit` passes; sets `ready`.
void wait_readable(std::span<SocketWait> sockets, std::chrono::milliseconds limit);

}  // namespace zelk20::modbus
