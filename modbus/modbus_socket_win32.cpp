#include "modbus/modbus_socket.h"

#include <vector>
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

namespace zelk20::modbus {

namespace {

// The system's words for a Winsock error.
std::string error_text(int code) {
    char* text = nullptr;
    const DWORD size = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                          FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string words = size > 0 && text ? std::string(text, size) : "Winsock error " + std::to_string(code);
    if (text) LocalFree(text);
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' || words.back() == '.')) {
        words.pop_back();
    }
    return words;
}

bool set_non_blocking(SOCKET socket) {
    u_long on = 1;
    return ioctlsocket(socket, FIONBIO, &on) == 0;
}

Transfer failed_transfer() {
    const int error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK || error == WSAEINTR) return {.kind = Transfer::Kind::would_block};
    return {.kind = Transfer::Kind::failed};
}

}  // namespace

SocketLibrary::SocketLibrary() {
    WSADATA data;
    if (const int error = WSAStartup(MAKEWORD(2, 2), &data); error != 0) failure_ = error_text(error);
}

SocketLibrary::~SocketLibrary() {
    if (failure_.empty()) WSACleanup();
}

Listening listen_on(const ModbusAddress& address) {
    sockaddr_storage place{};
    int size = 0;
    if (address.ipv6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&place);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(address.port);
        if (inet_pton(AF_INET6, address.host.c_str(), &in6->sin6_addr) != 1) return {.failure = error_text(WSAEINVAL)};
        size = sizeof(sockaddr_in6);
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&place);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(address.port);
        if (inet_pton(AF_INET, address.host.c_str(), &in4->sin_addr) != 1) return {.failure = error_text(WSAEINVAL)};
        size = sizeof(sockaddr_in);
    }
    const SOCKET socket = ::socket(place.ss_family, SOCK_STREAM, IPPROTO_TCP);
    if (socket == INVALID_SOCKET) return {.failure = error_text(WSAGetLastError())};
    // Windows lets another program bind the same port beside ours unless told not to.
    const BOOL yes = TRUE;
    setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
    if (bind(socket, reinterpret_cast<const sockaddr*>(&place), size) != 0 || listen(socket, SOMAXCONN) != 0 ||
        !set_non_blocking(socket)) {
        const int error = WSAGetLastError();
        closesocket(socket);
        return {.failure = error_text(error)};
    }
    return {.socket = static_cast<SocketHandle>(socket), .failure = {}};
}

SocketHandle accept_client(SocketHandle listening) {
    const SOCKET socket = accept(static_cast<SOCKET>(listening), nullptr, nullptr);
    if (socket == INVALID_SOCKET) return no_socket;
    if (!set_non_blocking(socket)) {
        closesocket(socket);
        return no_socket;
    }
    return static_cast<SocketHandle>(socket);
}

Transfer receive_some(SocketHandle socket, std::span<std::uint8_t> buffer) {
    const int n = recv(static_cast<SOCKET>(socket), reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0);
    if (n > 0) return {.kind = Transfer::Kind::moved, .bytes = static_cast<std::size_t>(n)};
    if (n == 0) return {.kind = Transfer::Kind::closed};
    return failed_transfer();
}

Transfer send_some(SocketHandle socket, std::span<const std::uint8_t> bytes) {
    const int n = send(static_cast<SOCKET>(socket), reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()), 0);
    if (n >= 0) return {.kind = Transfer::Kind::moved, .bytes = static_cast<std::size_t>(n)};
    return failed_transfer();
}

void close_socket(SocketHandle socket) {
    if (socket != no_socket) closesocket(static_cast<SOCKET>(socket));
}

void wait_readable(std::span<SocketWait> sockets, std::chrono::milliseconds limit) {
    std::vector<WSAPOLLFD> entries;
    entries.reserve(sockets.size());
    for (const SocketWait& wait : sockets) entries.push_back({static_cast<SOCKET>(wait.socket), POLLRDNORM, 0});
    const int ready = WSAPoll(entries.data(), static_cast<ULONG>(entries.size()), static_cast<INT>(limit.count()));
    for (std::size_t k = 0; k < sockets.size(); ++k) sockets[k].ready = ready > 0 && entries[k].revents != 0;
}

}  // namespace zelk20::modbus
