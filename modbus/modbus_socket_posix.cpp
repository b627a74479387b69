#include "modbus/modbus_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace zelk20::modbus {

namespace {

bool set_non_blocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

Transfer failed_transfer() {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return {.kind = Transfer::Kind::would_block};
    return {.kind = Transfer::Kind::failed};
}

}  // namespace

SocketLibrary::SocketLibrary() = default;
SocketLibrary::~SocketLibrary() = default;

Listening listen_on(const ModbusAddress& address) {
    sockaddr_storage place{};
    socklen_t size = 0;
    if (address.ipv6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&place);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(address.port);
        if (::inet_pton(AF_INET6, address.host.c_str(), &in6->sin6_addr) != 1) return {.failure = std::strerror(EINVAL)};
        size = sizeof(sockaddr_in6);
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&place);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(address.port);
        if (::inet_pton(AF_INET, address.host.c_str(), &in4->sin_addr) != 1) return {.failure = std::strerror(EINVAL)};
        size = sizeof(sockaddr_in);
    }
    const int fd = ::socket(place.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {.failure = std::strerror(errno)};
    // A restarted service takes its port back at once, past connections still closing.
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&place), size) != 0 || ::listen(fd, SOMAXCONN) != 0 ||
        !set_non_blocking(fd)) {
        const int error = errno;
        ::close(fd);
        return {.failure = std::strerror(error)};
    }
    return {.socket = fd, .failure = {}};
}

SocketHandle accept_client(SocketHandle listening) {
    const int fd = ::accept4(static_cast<int>(listening), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    return fd < 0 ? no_socket : fd;
}

Transfer receive_some(SocketHandle socket, std::span<std::uint8_t> buffer) {
    const ssize_t n = ::recv(static_cast<int>(socket), buffer.data(), buffer.size(), 0);
    if (n > 0) return {.kind = Transfer::Kind::moved, .bytes = static_cast<std::size_t>(n)};
    if (n == 0) return {.kind = Transfer::Kind::closed};
    return failed_transfer();
}

Transfer send_some(SocketHandle socket, std::span<const std::uint8_t> bytes) {
    // A master gone meanwhile is an error here, not SIGPIPE.
    const ssize_t n = ::send(static_cast<int>(socket), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n >= 0) return {.kind = Transfer::Kind::moved, .bytes = static_cast<std::size_t>(n)};
    return failed_transfer();
}

void close_socket(SocketHandle socket) {
    if (socket != no_socket) ::close(static_cast<int>(socket));
}

void wait_readable(std::span<SocketWait> sockets, std::chrono::milliseconds limit) {
    std::vector<pollfd> entries;
    entries.reserve(sockets.size());
    for (const SocketWait& wait : sockets) entries.push_back({.fd = static_cast<int>(wait.socket), .events = POLLIN, .revents = 0});
    const int ready = ::poll(entries.data(), entries.size(), static_cast<int>(limit.count()));
    for (std::size_t k = 0; k < sockets.size(); ++k) sockets[k].ready = ready > 0 && entries[k].revents != 0;
}

}  // namespace zelk20::modbus
